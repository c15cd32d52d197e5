#include "ZarnScreenSprite.h"

#include <climits>
#include <cstdlib>

#include "ZarnCore.h"
#include "ZarnCoreServices.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

// The leading decimal integer as atoi reads it, held to the int range
// (atoi itself gives no defined result past it).
int leadingInteger(const String& piece)
{
    const long value = std::strtol(piece.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace

ScreenSprite::ScreenSprite(const String& fileName, Number newSpriteWidth, Number newSpriteHeight)
    : ScreenShape(SHAPE_BOX, newSpriteWidth, newSpriteHeight, 0, 0),
      spriteWidth(newSpriteWidth),
      spriteHeight(newSpriteHeight)
{
    loadTexture(fileName);
    const Vector2 sheet = sheetSize();
    spriteUVWidth = 1.0 / (sheet.x / newSpriteWidth);
    spriteUVHeight = 1.0 / (sheet.y / newSpriteHeight);
}

ScreenSprite::~ScreenSprite() = default;

Vector2 ScreenSprite::sheetSize() const
{
    if (!texture)
        return Vector2(1, 1);
    return Vector2(texture->getWidth(), texture->getHeight());
}

// A cell wider than the sheet, or a size that is no size, leaves rows one
// cell wide: the row arithmetic must never divide by zero.
int ScreenSprite::cellsPerRow() const
{
    const Number cells = sheetSize().x / spriteWidth;
    if (!(cells >= 1))
        return 1;
    return cells >= INT_MAX ? INT_MAX : static_cast<int>(cells);
}

void ScreenSprite::addAnimation(const String& name, const String& frames, Number speed)
{
    auto animation = std::make_unique<SpriteAnimation>();
    const int perRow = cellsPerRow();
    for (const String& piece : frames.split(",")) {
        const int cell = leadingInteger(piece);
        animation->framesOffsets.emplace_back((cell % perRow) * spriteUVWidth,
                                              (cell / perRow) * spriteUVHeight);
    }
    animation->speed = speed;
    animation->name = name;
    animation->numFrames = static_cast<int>(animation->framesOffsets.size());
    animations.push_back(std::move(animation));
}

void ScreenSprite::playAnimation(const String& name, int startFrame, bool once)
{
    paused = false;
    for (const std::unique_ptr<SpriteAnimation>& animation : animations) {
        if (animation->name != name)
            continue;
        if (animation.get() == currentAnimation)
            return;
        currentAnimation = animation.get();
        currentFrame = (startFrame >= 0 && startFrame < animation->numFrames) ? startFrame : 0;
        playingOnce = once;
        lastTick = 0;
    }
}

void ScreenSprite::Update()
{
    Core* core = CoreServices::getInstance()->getCore();
    if (!currentAnimation || !core)
        return;
    const Number now = core->getTicksFloat();
    // The millisecond counter wraps; time from before the wrap would hold
    // the sprite still until the counter came round again.
    if (now < lastTick)
        lastTick = now;
    if (paused || !(now - lastTick > currentAnimation->speed))
        return;
    int next = currentFrame + 1;
    if (next >= currentAnimation->numFrames) {
        // Played once, the last frame stays shown; the frame index never
        // passes the end of the list.
        if (playingOnce)
            return;
        next = 0;
    }
    currentFrame = next;
    showFrame(currentFrame);
    lastTick = now;
}

void ScreenSprite::showFrame(int frame)
{
    const Vector2& offset = currentAnimation->framesOffsets[frame];
    setBoxTexCoords(offset.x, 1 - offset.y, offset.x + spriteUVWidth,
                    1 - offset.y - spriteUVHeight);
    mesh->arrayDirty[TEXCOORD_ARRAY] = true;
}

}  // namespace Zarnock
