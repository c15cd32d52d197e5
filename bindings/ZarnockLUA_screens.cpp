// Rows of the 2D screen classes.
#include "ZarnBezierCurve.h"
#include "ZarnLuaBinding.h"
#include "ZarnScreen.h"
#include "ZarnScreenCurve.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenEvent.h"
#include "ZarnScreenImage.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenLine.h"
#include "ZarnScreenManager.h"
#include "ZarnScreenMesh.h"
#include "ZarnScreenShape.h"
#include "ZarnScreenSprite.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

namespace {

// Key codes and characters cross as handles to cells of their own width.
using KeyArgs = Args<Cell<ZarnKEY>, Cell<wchar16>>;

}  // namespace

// Assigning ScreenEntity zindex from a script goes through setZIndex, while reading it takes the
// field directly; ScreenShape strokeColor has only a getter, so scripts change it with
// setStrokeColor. The pick casts choose one overload by signature: the two-Number setPosition and
// setScale, and the String form of loadTexture. Defaults fill omitted trailing arguments: nullptr
// for setRenderer, focusChild and setTexture, 1.0 for setNormalizedCoordinates, "sans" and
// ANTIALIAS_LIGHT for ScreenLabel, and 0 for the four Number parameters of ScreenShape, so a call
// with its int alone gives all four 0. cmpZindex is static and takes no instance.
const Row screenRows[] = {
    {"Screen_get_enabled", getter<&Screen::enabled>},
    {"Screen_get_ownsChildren", getter<&Screen::ownsChildren>},
    {"Screen_set_enabled", setter<&Screen::enabled>},
    {"Screen_set_ownsChildren", setter<&Screen::ownsChildren>},
    {"Screen", constructor<Screen()>},
    {"Screen_addChild", method<&Screen::addChild>},
    {"Screen_removeChild", method<&Screen::removeChild>},
    {"Screen_setScreenOffset", method<&Screen::setScreenOffset>},
    {"Screen_getScreenOffset", method<&Screen::getScreenOffset>},
    {"Screen_Shutdown", method<&Screen::Shutdown>},
    {"Screen_Update", method<&Screen::Update>},
    {"Screen_getEntityAt", method<&Screen::getEntityAt>},
    {"Screen_Render", method<&Screen::Render>},
    {"Screen_setRenderer", method<&Screen::setRenderer, Defaults<nullptr>>},
    {"Screen_setNormalizedCoordinates",
     method<&Screen::setNormalizedCoordinates, Defaults<Real(1.0)>>},
    {"Screen_setScreenShader", method<&Screen::setScreenShader>},
    {"Screen_clearScreenShader", method<&Screen::clearScreenShader>},
    {"Screen_getHighestZIndex", method<&Screen::getHighestZIndex>},
    {"Screen_sortChildren", method<&Screen::sortChildren>},
    {"Screen_cmpZindex", staticMethod<&Screen::cmpZindex>},
    {"Screen_handleInputEvent", method<&Screen::handleInputEvent>},
    {"Screen_hasFilterShader", method<&Screen::hasFilterShader>},
    {"Screen_drawFilter", method<&Screen::drawFilter>},
    {"Screen_usesNormalizedCoordinates", method<&Screen::usesNormalizedCoordinates>},
    {"Screen_getYCoordinateSize", method<&Screen::getYCoordinateSize>},
    {"Screen_getRootEntity", method<&Screen::getRootEntity>},
    {"Screen_getScreenShaderMaterial", method<&Screen::getScreenShaderMaterial>},
    {"delete_Screen", destructor<Screen>},

    {"ScreenCurve", constructor<ScreenCurve(BezierCurve*, int)>},
    {"delete_ScreenCurve", destructor<ScreenCurve>},

    {"ScreenEntity_get_hasFocus", getter<&ScreenEntity::hasFocus>},
    {"ScreenEntity_get_blockMouseInput", getter<&ScreenEntity::blockMouseInput>},
    {"ScreenEntity_get_zindex", getter<&ScreenEntity::zindex>},
    {"ScreenEntity_get_snapToPixels", getter<&ScreenEntity::snapToPixels>},
    {"ScreenEntity_get_processInputEvents", getter<&ScreenEntity::processInputEvents>},
    {"ScreenEntity_set_hasFocus", setter<&ScreenEntity::hasFocus>},
    {"ScreenEntity_set_blockMouseInput", setter<&ScreenEntity::blockMouseInput>},
    {"ScreenEntity_set_zindex", setter<&ScreenEntity::setZIndex>},
    {"ScreenEntity_set_snapToPixels", setter<&ScreenEntity::snapToPixels>},
    {"ScreenEntity_set_processInputEvents", setter<&ScreenEntity::processInputEvents>},
    {"ScreenEntity", constructor<ScreenEntity()>},
    {"ScreenEntity_setPosition", method<pick<void(Number, Number)>(&ScreenEntity::setPosition)>},
    {"ScreenEntity_setScale", method<pick<void(Number, Number)>(&ScreenEntity::setScale)>},
    {"ScreenEntity_setRotation", method<&ScreenEntity::setRotation>},
    {"ScreenEntity_getRotation", method<&ScreenEntity::getRotation>},
    {"ScreenEntity__onMouseDown", method<&ScreenEntity::_onMouseDown>},
    {"ScreenEntity__onMouseUp", method<&ScreenEntity::_onMouseUp>},
    {"ScreenEntity__onMouseMove", method<&ScreenEntity::_onMouseMove>},
    {"ScreenEntity__onMouseWheelUp", method<&ScreenEntity::_onMouseWheelUp>},
    {"ScreenEntity__onMouseWheelDown", method<&ScreenEntity::_onMouseWheelDown>},
    {"ScreenEntity_onMouseDown", method<&ScreenEntity::onMouseDown>},
    {"ScreenEntity_onMouseUp", method<&ScreenEntity::onMouseUp>},
    {"ScreenEntity_onMouseMove", method<&ScreenEntity::onMouseMove>},
    {"ScreenEntity_onMouseWheelUp", method<&ScreenEntity::onMouseWheelUp>},
    {"ScreenEntity_onMouseWheelDown", method<&ScreenEntity::onMouseWheelDown>},
    {"ScreenEntity__onKeyDown", method<&ScreenEntity::_onKeyDown, KeyArgs>},
    {"ScreenEntity__onKeyUp", method<&ScreenEntity::_onKeyUp, KeyArgs>},
    {"ScreenEntity_onKeyDown", method<&ScreenEntity::onKeyDown, KeyArgs>},
    {"ScreenEntity_onKeyUp", method<&ScreenEntity::onKeyUp, KeyArgs>},
    {"ScreenEntity_hitTest", method<&ScreenEntity::hitTest>},
    {"ScreenEntity_buildPositionMatrix", method<&ScreenEntity::buildPositionMatrix>},
    {"ScreenEntity_adjustMatrixForChildren", method<&ScreenEntity::adjustMatrixForChildren>},
    {"ScreenEntity_getWidth", method<&ScreenEntity::getWidth>},
    {"ScreenEntity_getHeight", method<&ScreenEntity::getHeight>},
    {"ScreenEntity_setWidth", method<&ScreenEntity::setWidth>},
    {"ScreenEntity_setHeight", method<&ScreenEntity::setHeight>},
    {"ScreenEntity_onGainFocus", method<&ScreenEntity::onGainFocus>},
    {"ScreenEntity_onLoseFocus", method<&ScreenEntity::onLoseFocus>},
    {"ScreenEntity_startDrag", method<&ScreenEntity::startDrag>},
    {"ScreenEntity_stopDrag", method<&ScreenEntity::stopDrag>},
    {"ScreenEntity_setBlendingMode", method<&ScreenEntity::setBlendingMode>},
    {"ScreenEntity_setPositionMode", method<&ScreenEntity::setPositionMode>},
    {"ScreenEntity_setDragLimits", method<&ScreenEntity::setDragLimits>},
    {"ScreenEntity_clearDragLimits", method<&ScreenEntity::clearDragLimits>},
    {"ScreenEntity_focusChild", method<&ScreenEntity::focusChild, Defaults<nullptr>>},
    {"ScreenEntity_focusNextChild", method<&ScreenEntity::focusNextChild>},
    {"ScreenEntity_getPosition2D", method<&ScreenEntity::getPosition2D>},
    {"ScreenEntity_isFocusable", method<&ScreenEntity::isFocusable>},
    {"delete_ScreenEntity", destructor<ScreenEntity>},

    {"ScreenEvent", constructor<ScreenEvent()>},
    {"delete_ScreenEvent", destructor<ScreenEvent>},

    {"ScreenImage", constructor<ScreenImage(const String&)>},
    {"ScreenImage_setImageCoordinates", method<&ScreenImage::setImageCoordinates>},
    {"ScreenImage_getImageWidth", method<&ScreenImage::getImageWidth>},
    {"ScreenImage_getImageHeight", method<&ScreenImage::getImageHeight>},
    {"delete_ScreenImage", destructor<ScreenImage>},

    {"ScreenLabel", constructor<ScreenLabel(const String&, int, const String&, int),
                                Defaults<Text{"sans"}, int(ANTIALIAS_LIGHT)>>},
    {"ScreenLabel_addDropShadow", method<&ScreenLabel::addDropShadow>},
    {"ScreenLabel_setText", method<&ScreenLabel::setText>},
    {"ScreenLabel_getText", method<&ScreenLabel::getText, Returns<NewString>>},
    {"ScreenLabel_getLabel", method<&ScreenLabel::getLabel>},
    {"delete_ScreenLabel", destructor<ScreenLabel>},

    {"ScreenLine", constructor<ScreenLine(Vector2*, Vector2*)>},
    {"ScreenLine_Update", method<&ScreenLine::Update>},
    {"ScreenLine_Render", method<&ScreenLine::Render>},
    {"ScreenLine_setLineWidth", method<&ScreenLine::setLineWidth>},
    {"delete_ScreenLine", destructor<ScreenLine>},

    {"ScreenManager", constructor<ScreenManager()>},
    {"ScreenManager_removeScreen", method<&ScreenManager::removeScreen>},
    {"ScreenManager_addScreen", method<&ScreenManager::addScreen>},
    {"ScreenManager_Update", method<&ScreenManager::Update>},
    {"delete_ScreenManager", destructor<ScreenManager>},

    {"ScreenMesh", constructor<ScreenMesh(const String&)>},
    {"ScreenMesh_Render", method<&ScreenMesh::Render>},
    {"ScreenMesh_getMesh", method<&ScreenMesh::getMesh>},
    {"ScreenMesh_getTexture", method<&ScreenMesh::getTexture>},
    {"ScreenMesh_loadTexture", method<pick<Texture*(const String&)>(&ScreenMesh::loadTexture)>},
    {"ScreenMesh_setTexture", method<&ScreenMesh::setTexture, Defaults<nullptr>>},
    {"delete_ScreenMesh", destructor<ScreenMesh>},

    {"ScreenShape_get_strokeEnabled", getter<&ScreenShape::strokeEnabled>},
    {"ScreenShape_get_strokeColor", getter<&ScreenShape::strokeColor>},
    {"ScreenShape_get_lineSmooth", getter<&ScreenShape::lineSmooth>},
    {"ScreenShape_set_strokeEnabled", setter<&ScreenShape::strokeEnabled>},
    {"ScreenShape_set_lineSmooth", setter<&ScreenShape::lineSmooth>},
    {"ScreenShape", constructor<ScreenShape(int, Number, Number, Number, Number),
                                Defaults<Real(0), Real(0), Real(0), Real(0)>>},
    {"ScreenShape_Render", method<&ScreenShape::Render>},
    {"ScreenShape_setStrokeColor", method<&ScreenShape::setStrokeColor>},
    {"ScreenShape_setStrokeWidth", method<&ScreenShape::setStrokeWidth>},
    {"ScreenShape_setGradient", method<&ScreenShape::setGradient>},
    {"ScreenShape_clearGradient", method<&ScreenShape::clearGradient>},
    {"ScreenShape_setShapeSize", method<&ScreenShape::setShapeSize>},
    {"ScreenShape_addShapePoint", method<&ScreenShape::addShapePoint>},
    {"delete_ScreenShape", destructor<ScreenShape>},

    {"ScreenSprite", constructor<ScreenSprite(const String&, Number, Number)>},
    {"ScreenSprite_addAnimation", method<&ScreenSprite::addAnimation>},
    {"ScreenSprite_playAnimation", method<&ScreenSprite::playAnimation>},
    {"ScreenSprite_Update", method<&ScreenSprite::Update>},
    {"ScreenSprite_Pause", method<&ScreenSprite::Pause>},
    {"delete_ScreenSprite", destructor<ScreenSprite>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
