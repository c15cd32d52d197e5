// A box that shows one cell of a sprite-sheet texture at a time and steps
// through named animations of cells on the core's clock, at most one frame an
// update. Cells are numbered row by row from the sheet's top-left cell. The
// sprite owns its animation records; the texture stays with the material
// manager. Engine thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnScreenShape.h"
#include "ZarnVector2.h"

namespace Zarnock {

class SpriteAnimation {
public:
    Number speed = 0;  // seconds a frame
    String name;
    int numFrames = 0;
    // The texture-coordinate offset of each frame's cell, one per frame.
    std::vector<Vector2> framesOffsets;
};

class ScreenSprite : public ScreenShape {
public:
    // A box of the cell size, centred on its position, showing the whole
    // sheet until the first frame step. Without a texture the sheet counts
    // as 1 x 1 pixel.
    ScreenSprite(const String& fileName, Number spriteWidth, Number spriteHeight);
    ~ScreenSprite() override;

    // frames: cell numbers separated by ","; every piece is a frame, an empty
    // or non-numeric one cell 0. A name already present is added again.
    void addAnimation(const String& name, const String& frames, Number speed);
    // Unpauses. Choosing the current animation changes nothing else; another
    // starts at startFrame (0 when out of range), its first step showing the
    // frame after it. With several of the name, the last one is chosen.
    void playAnimation(const String& name, int startFrame, bool once);
    // A paused sprite keeps its frame and its last step time.
    void Pause(bool pause) { paused = pause; }
    // Steps one frame once more than the animation's speed has passed since
    // the last step; an animation played once stays on its last frame.
    void Update() override;

    SpriteAnimation* getCurrentAnimation() const { return currentAnimation; }
    int getCurrentFrame() const { return currentFrame; }
    bool isPaused() const { return paused; }

protected:
    bool paused = false;
    Number spriteWidth = 0;
    Number spriteHeight = 0;
    bool playingOnce = false;
    Number lastTick = 0;
    Number spriteUVWidth = 0;
    Number spriteUVHeight = 0;
    int currentFrame = 0;
    SpriteAnimation* currentAnimation = nullptr;
    // Records stay where they are while the list grows: currentAnimation
    // points into it.
    std::vector<std::unique_ptr<SpriteAnimation>> animations;

private:
    Vector2 sheetSize() const;
    int cellsPerRow() const;
    void showFrame(int frame);
};

}  // namespace Zarnock
