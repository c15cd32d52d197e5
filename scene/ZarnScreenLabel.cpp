#include "ZarnScreenLabel.h"

#include <climits>
#include <cmath>

#include "ZarnCoreServices.h"
#include "ZarnFontManager.h"
#include "ZarnMaterialManager.h"
#include "ZarnScreenImage.h"

namespace Zarnock {

namespace {

// The blur radius is the whole part of a script's number; what no radius
// can mean (NaN, negative) blurs nothing.
int blurRadius(Number blur)
{
    if (!(blur > 0))
        return 0;
    return blur >= INT_MAX ? INT_MAX : static_cast<int>(blur);
}

Font* findFont(const String& fontName)
{
    FontManager* fonts = CoreServices::getInstance()->getFontManager();
    return fonts ? fonts->getFontByName(fontName) : nullptr;
}

}  // namespace

ScreenLabel::ScreenLabel(const String& text, int size, const String& fontName, int antiAliasMode)
    : ScreenShape(SHAPE_BOX, 1, 1, 0, 0),
      label(std::make_unique<Label>(findFont(fontName), text, size, antiAliasMode))
{
    setText(text);
    // Label rows run from the top: the first row shows at the top edge.
    getShapePolygon()->flipUVY();
    positionMode = POSITION_CORNER;
    colorAffectsChildren = false;
}

// The text texture goes back with the label (an entity that shares it keeps
// it until it lets go): a room's labels die with it, and left with the
// material manager they would pile up with every room change.
ScreenLabel::~ScreenLabel()
{
    releaseTexture(textTexture);
}

void ScreenLabel::setText(const String& text)
{
    label->setText(text);
    releaseTexture(textTexture);
    texture = nullptr;
    Font* font = label->getFont();
    if (!font || !font->isValid())
        return;
    textTexture = loadTexture(label.get());
    setShapeSize(label->getWidth(), label->getHeight());
}

void ScreenLabel::Render()
{
    if (texture)
        ScreenShape::Render();
}

void ScreenLabel::addDropShadow(Color shadowColor, Number blur, Number offsetX, Number offsetY)
{
    if (dropShadowImage) {
        removeChild(dropShadowImage.get());
        dropShadowImage.reset();
    }
    Image blurred(*label);
    blurred.fastBlur(blurRadius(blur));
    dropShadowImage = std::make_unique<ScreenImage>(&blurred);
    addChild(dropShadowImage.get());
    dropShadowImage->setColor(shadowColor);
    dropShadowImage->setPositionMode(POSITION_CORNER);
    dropShadowImage->setPosition(offsetX, offsetY);
    dropShadowImage->getMesh()->getPolygon(0)->flipUVY();
}

}  // namespace Zarnock
