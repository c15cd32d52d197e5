// A box showing one line of text, placed by its top-left corner and sized to
// the rendered text, with an optional blurred drop shadow drawn after it as
// its child. Owns its Label and its shadow, and the text texture it made,
// which it hands back to the material manager when replaced or destroyed;
// the manager deletes it once no entity draws with it any more. Engine
// thread; needs the renderer for textures.
#pragma once

#include <memory>

#include "ZarnLabel.h"
#include "ZarnScreenShape.h"

namespace Zarnock {

class ScreenImage;

class ScreenLabel : public ScreenShape {
public:
    // The font by name as the font manager finds it. Without a usable font
    // the label has no texture and stays a 1 x 1 box; a text whose texture
    // the renderer refuses (wider than its largest) leaves none either.
    ScreenLabel(const String& text, int size, const String& fontName = "sans",
                int antiAliasMode = ANTIALIAS_LIGHT);
    ~ScreenLabel() override;

    // Renders the text into a new texture, even when it is unchanged.
    void setText(const String& text);
    String getText() const { return label->getText(); }
    Label* getLabel() const { return label.get(); }

    // Makes or replaces the shadow: the text blurred by the whole part of
    // blur, tinted with the colour, its corner offset from the label's.
    void addDropShadow(Color color, Number blur, Number offsetX, Number offsetY);
    ScreenImage* getDropShadow() const { return dropShadowImage.get(); }

    // A label without a texture shows no text, so it draws nothing, where a
    // shape would fill its box in its colour.
    void Render() override;

private:
    std::unique_ptr<Label> label;
    std::unique_ptr<ScreenImage> dropShadowImage;
    // The texture the last setText made: the only one the label deletes, so
    // a texture given through setTexture, which others may share, survives.
    Texture* textTexture = nullptr;
};

}  // namespace Zarnock
