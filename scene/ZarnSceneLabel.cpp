#include "ZarnSceneLabel.h"

#include "ZarnCoreServices.h"
#include "ZarnFontManager.h"
#include "ZarnLabel.h"
#include "ZarnMaterialManager.h"
#include "ZarnMesh.h"
#include "ZarnShaderBinding.h"

namespace Zarnock {

namespace {

Font* findFont(const String& fontName)
{
    FontManager* fonts = CoreServices::getInstance()->getFontManager();
    return fonts ? fonts->getFontByName(fontName) : nullptr;
}

MaterialManager* materialManager()
{
    return CoreServices::getInstance()->getMaterialManager();
}

// Above FreeType's largest pixel size; the Label draws nothing at it.
constexpr int UNDRAWABLE_SIZE = 65536;

}  // namespace

int SceneLabel::sizeFromNumber(Number size)
{
    return truncateToRange(size, 0, UNDRAWABLE_SIZE);
}

SceneLabel::SceneLabel(const String& fontName, const String& text, int size, Number newScale,
                       int antiAliasMode)
    : ScenePrimitive(PRIMITIVE_PLANE, 1, 1, 1, 0, 0),
      labelScale(newScale),
      label(std::make_unique<Label>(findFont(fontName), text, size, antiAliasMode))
{
    setText(text);
}

SceneLabel::~SceneLabel()
{
    releaseTexture(textTexture);
}

void SceneLabel::setText(const String& text)
{
    releaseTexture(textTexture);
    label->setText(text);
    const bool hasPixels = label->getPixels() && label->getWidth() > 0 && label->getHeight() > 0;
    if (hasPixels && materialManager())
        textTexture = materialManager()->createTextureFromImage(label.get(), false, true);
    // A texture set from outside is replaced, never deleted: it is not ours.
    texture = textTexture;
    showTextTexture();
    replacePlane();
}

void SceneLabel::Render()
{
    if (texture)
        ScenePrimitive::Render();
}

void SceneLabel::showTextTexture()
{
    if (!material || !localShaderOptions)
        return;
    localShaderOptions->clearTexture("diffuse");
    if (texture)
        localShaderOptions->addTexture("diffuse", texture);
}

// The bounding box stays that of the first 1 x 1 plane; only the radius
// follows the text.
void SceneLabel::replacePlane()
{
    const Number width = label->getWidth() * labelScale;
    const Number height = label->getHeight() * labelScale;
    if (ownsMesh)
        delete mesh;
    mesh = new Mesh(MESH_QUADS);
    ownsMesh = true;
    mesh->createPlane(width, height);
    // Label rows run from the top: flip v so the text reads upright.
    for (unsigned int i = 0; i < mesh->getPolygonCount(); ++i)
        mesh->getPolygon(i)->flipUVY();
    mesh->arrayDirty[TEXCOORD_ARRAY] = true;
    setBBoxRadius(width);
    if (useVertexBuffer)
        cacheToVertexBuffer(true);
}

}  // namespace Zarnock
