// One line of text rendered white into an RGBA image, coverage in alpha.
// Unlike other images its rows run from the top, so whoever shows a label
// flips the v texture coordinate; the baseline lies on row `size`. The label
// does not own its font and shares the font's face (it sets the pixel size
// on every use). No GL context needed; one engine thread.
#pragma once

#include "ZarnFont.h"
#include "ZarnImage.h"
#include "ZarnString.h"

namespace Zarnock {

// Any other mode measures the text but draws nothing.
enum LabelAntiAliasMode : int { ANTIALIAS_LIGHT = 0, ANTIALIAS_NONE = 1 };

class Label : public Image {
public:
    Label(Font* font, const String& text, int size, int antiAliasMode);
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
    ~Label() override = default;

    // Renders the text into a fresh image of the measured size. Without a
    // valid font, or with a size FreeType cannot draw (below 1 or above
    // 65535), only the text changes.
    void setText(const String& newText);
    const String& getText() const { return text; }
    Font* getFont() const { return font; }

    // The text is UTF-8, one glyph a character (utf8toCharacterCodes): a
    // byte that starts no well-formed sequence is a character of its own, its
    // Latin-1 code point, and one above U+FFFF is U+FFFD. A tab is four
    // spaces. The width is the sum of the advances plus 5, kerning left out;
    // the height is the largest glyph top above the baseline, at least 0.
    // Both are 0 for a font or size that cannot be drawn.
    int getTextWidth(Font* measuredFont, const String& measuredText, int pixelSize) const;
    int getTextHeight(Font* measuredFont, const String& measuredText, int pixelSize) const;

    // Of the last rendering: the pen position after the last character
    // (kerning included) and the largest glyph top.
    Number getTextWidth() const { return textWidth; }
    Number getTextHeight() const { return textHeight; }

private:
    struct Glyph;
    Glyph loadGlyph(FT_Face face, FT_UInt index, bool render) const;
    void drawBitmap(const FT_Bitmap& bitmap, long long left, long long top);

    Number textWidth = 0;
    Number textHeight = 0;
    int antiAliasMode = ANTIALIAS_LIGHT;
    int size = 0;
    String text;
    Font* font = nullptr;
};

}  // namespace Zarnock
