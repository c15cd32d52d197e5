// A primitive plane in the x-z plane showing one line of text: a Label renders
// the text, a texture of the material manager shows it, and the plane is the
// text image's size times the scale. The scene label owns its Label and the
// text textures it makes, which the material manager deletes once they are
// handed back and no entity draws with them; it never deletes a texture it
// did not make. Main thread.
#pragma once

#include <memory>

#include "ZarnScenePrimitive.h"

namespace Zarnock {

class Label;

class SceneLabel : public ScenePrimitive {
public:
    // The font by name from the services' font manager, the first valid one
    // for a name that is not registered.
    SceneLabel(const String& fontName, const String& text, int size, Number scale,
               int antiAliasMode);
    ~SceneLabel() override;

    // Renders the text into a new texture and a new plane of its size; the
    // previous text texture goes back to the material manager. Text that
    // renders to no pixels (no font) leaves the label without a texture.
    void setText(const String& text);
    Label* getLabel() const { return label.get(); }

    // A label without a texture (no font, or a text wider than the largest
    // texture the renderer takes) shows no text, so it draws nothing, where
    // a plane would be drawn in its colour.
    void Render() override;

    // The whole part of a script's pixel size. Sizes no font can draw (NaN,
    // below 1, huge) stay sizes that draw nothing.
    static int sizeFromNumber(Number size);

    // World units per texture pixel.
    Number labelScale = 1;

private:
    void showTextTexture();
    void replacePlane();

    std::unique_ptr<Label> label;
    // The texture this label made for its text; the only one it deletes.
    Texture* textTexture = nullptr;
};

}  // namespace Zarnock
