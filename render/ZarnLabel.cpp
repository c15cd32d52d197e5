#include "ZarnLabel.h"

#include <algorithm>
#include <climits>

namespace Zarnock {

namespace {

// FreeType clamps larger pixel sizes to this, which would put the baseline
// (row `size`) far below glyphs drawn at the clamped size.
constexpr int MAX_PIXEL_SIZE = 0xFFFF;
constexpr int TAB_SPACES = 4;
constexpr int WIDTH_PADDING = 5;

// The font's face set to `size` pixels high, or null when nothing can be
// drawn with that font at that size.
FT_Face sizedFace(Font* font, int size)
{
    if (!font || !font->isValid() || size < 1 || size > MAX_PIXEL_SIZE)
        return nullptr;
    FT_Face face = font->getFace();
    if (FT_Set_Pixel_Sizes(face, 0, size) != 0)
        return nullptr;
    return face;
}

long long kerning(FT_Face face, FT_UInt previous, FT_UInt index)
{
    FT_Vector delta{};
    if (previous == 0 || index == 0 ||
        FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return delta.x >> 6;
}

int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Row r counted from the top, whichever way the bitmap flows in memory.
const unsigned char* bitmapRow(const FT_Bitmap& bitmap, unsigned int r)
{
    const long long pitch = bitmap.pitch;
    const unsigned char* top = bitmap.buffer + (pitch < 0 ? -pitch * (bitmap.rows - 1LL) : 0);
    return top + r * pitch;
}

}  // namespace

// The glyph in the face's slot after a load: its advance in whole pixels and,
// when it was rendered, its bitmap (the slot's own, valid until the face
// loads another glyph) and where that sits.
struct Label::Glyph {
    long long advance = 0;
    const FT_Bitmap* bitmap = nullptr;
    int left = 0;
    int top = 0;
};

Label::Label(Font* newFont, const String& newText, int newSize, int newAntiAliasMode)
    : antiAliasMode(newAntiAliasMode), size(newSize), font(newFont)
{
    setPixelType(PIXEL_RGBA);
    setText(newText);
}

Label::Glyph Label::loadGlyph(FT_Face face, FT_UInt index, bool render) const
{
    Glyph glyph;
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = slot->advance.x >> 6;
    if (!render || (antiAliasMode != ANTIALIAS_LIGHT && antiAliasMode != ANTIALIAS_NONE))
        return glyph;
    const FT_Render_Mode mode =
        antiAliasMode == ANTIALIAS_LIGHT ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_MONO;
    if (FT_Render_Glyph(slot, mode) != 0)
        return glyph;
    glyph.bitmap = &slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    return glyph;
}

int Label::getTextWidth(Font* measuredFont, const String& measuredText, int pixels) const
{
    FT_Face face = sizedFace(measuredFont, pixels);
    if (!face)
        return 0;
    const long long spaceAdvance = loadGlyph(face, FT_Get_Char_Index(face, ' '), false).advance;
    long long measured = WIDTH_PADDING;
    for (const wchar16 code : utf8toCharacterCodes(measuredText.getSTLString()))
        measured += code == '\t' ? TAB_SPACES * spaceAdvance
                                 : loadGlyph(face, FT_Get_Char_Index(face, code), false).advance;
    return clampToInt(measured);
}

// A tab is looked up as its own code here, not as spaces.
int Label::getTextHeight(Font* measuredFont, const String& measuredText, int pixels) const
{
    FT_Face face = sizedFace(measuredFont, pixels);
    if (!face)
        return 0;
    int measured = 0;
    for (const wchar16 code : utf8toCharacterCodes(measuredText.getSTLString())) {
        const Glyph glyph = loadGlyph(face, FT_Get_Char_Index(face, code), true);
        if (glyph.bitmap)
            measured = std::max(measured, glyph.top);
    }
    return measured;
}

void Label::setText(const String& newText)
{
    text = newText;
    FT_Face face = sizedFace(font, size);
    if (!face)
        return;
    // Measuring leaves the face at `size` for the drawing below.
    const int w = getTextWidth(font, text, size);
    const int h = getTextHeight(font, text, size);
    textHeight = 0;
    createEmpty(w, h + size);

    const FT_UInt spaceIndex = FT_Get_Char_Index(face, ' ');
    const long long spaceAdvance = loadGlyph(face, spaceIndex, false).advance;
    long long penX = 0;
    FT_UInt previous = 0;
    for (const wchar16 code : utf8toCharacterCodes(text.getSTLString())) {
        if (code == '\t') {
            penX += TAB_SPACES * spaceAdvance;
            previous = spaceIndex;
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, code);
        penX += kerning(face, previous, index);
        const Glyph glyph = loadGlyph(face, index, true);
        if (glyph.bitmap) {
            drawBitmap(*glyph.bitmap, penX + glyph.left, static_cast<long long>(size) - glyph.top);
            textHeight = std::max<Number>(textHeight, glyph.top);
        }
        penX += glyph.advance;
        previous = index;
    }
    textWidth = static_cast<Number>(penX);
}

// Copies one glyph bitmap with its top-left pixel at (left, top), clipped to
// the image: overhangs, kerning to the left and glyphs below the last row all
// reach past it. Grey bitmaps give their coverage bytes and one-bit bitmaps 0
// or 255, whichever mode was asked (a font's embedded bitmaps keep their
// own); other pixel modes are skipped. Light mode keeps the first coverage a
// pixel got; mono mode overwrites.
void Label::drawBitmap(const FT_Bitmap& bitmap, long long left, long long top)
{
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!imageData || (!gray && bitmap.pixel_mode != FT_PIXEL_MODE_MONO))
        return;
    const long long firstRow = std::max(0LL, -top);
    const long long endRow = std::min<long long>(bitmap.rows, static_cast<long long>(height) - top);
    const long long firstColumn = std::max(0LL, -left);
    const long long endColumn =
        std::min<long long>(bitmap.width, static_cast<long long>(width) - left);
    unsigned char* pixels = reinterpret_cast<unsigned char*>(imageData);
    for (long long r = firstRow; r < endRow; r++) {
        const unsigned char* source = bitmapRow(bitmap, r);
        const long long rowStart = (top + r) * width + left;
        for (long long c = firstColumn; c < endColumn; c++) {
            const unsigned char coverage =
                gray ? source[c] : ((source[c >> 3] >> (7 - (c & 7))) & 1) * 255;
            unsigned char* pixel = pixels + (rowStart + c) * 4;
            pixel[0] = pixel[1] = pixel[2] = 255;
            if (antiAliasMode == ANTIALIAS_NONE || pixel[3] == 0)
                pixel[3] = coverage;
        }
    }
}

}  // namespace Zarnock
