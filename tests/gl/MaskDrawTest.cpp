// Screen entities clipped by masks, drawn in whole engine-shaped frames (the
// renderer's frame, with batching) on a 64 x 64 offscreen context: a masked
// box shows only behind its mask, and a box drawn after a masked entity, in
// the same frame or the next, with the depth test or without, shows whole,
// whether the masked entity drew or showed nothing. A masked entity's child,
// and rows masked by one clip, show only behind it. A picture of the clipped
// box is saved for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLScreenServicesContext.h"
#include "TestFonts.h"
#include "ZarnFontManager.h"
#include "ZarnImage.h"
#include "ZarnScreen.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenMesh.h"
#include "ZarnScreenShape.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

constexpr int SIDE = 64;
constexpr int EXACT = 0;

// A rectangle of pixels, y from the top.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int area() const { return width * height; }
};

// The masked entity's box, its mask's and the box drawn after them: the plain
// box covers part of the mask, the mask part of the masked box.
constexpr int MASKED_CENTRE = 20;
constexpr int MASKED_SIDE = 24;
constexpr int MASK_SIDE = 16;
constexpr int PLAIN_CENTRE = 28;
constexpr int PLAIN_SIDE = 24;
constexpr PixelRect PLAIN_BOX{PLAIN_CENTRE - PLAIN_SIDE / 2, PLAIN_CENTRE - PLAIN_SIDE / 2,
                              PLAIN_SIDE, PLAIN_SIDE};

// Where the plain box is listed, and whether it has the depth test on.
struct Placement {
    const char* name;
    bool first;  // it draws after the masked entity only in the next frame
    bool depthTested;
};
constexpr Placement LAST{"the box last", false, false};
constexpr Placement LAST_DEPTH_TESTED{"the box last, depth-tested", false, true};
constexpr Placement FIRST{"the box first", true, false};

}  // namespace

class MaskDrawTest : public GLScreenServicesContext {
protected:
    MaskDrawTest() : GLScreenServicesContext(SIDE, SIDE) {}

    // The screen registers with the services, which the base makes.
    void SetUp() override
    {
        GLScreenServicesContext::SetUp();
        if (IsSkipped())
            return;
        screen = std::make_unique<Screen>();
        mask.setPosition(MASKED_CENTRE, MASKED_CENTRE);
        plain.setPosition(PLAIN_CENTRE, PLAIN_CENTRE);
        plain.setColor(0, 1, 0, 1);
    }

    void TearDown() override
    {
        screen.reset();
        GLScreenServicesContext::TearDown();
    }

    // Masks the entity as the README's clipping does: the mask stands in
    // front of it with the depth test on, listed by the screen after it.
    void addMasked(ScreenEntity& masked, const Placement& placement)
    {
        masked.setMask(&mask);
        mask.setPositionZ(0.5);
        mask.depthTest = true;
        plain.depthTest = placement.depthTested;
        if (placement.first)
            screen->addChild(&plain);
        screen->addChild(&masked);
        screen->addChild(&mask);
        if (!placement.first)
            screen->addChild(&plain);
    }

    void removeMasked(ScreenEntity& masked)
    {
        screen->removeChild(&masked);
        screen->removeChild(&mask);
        screen->removeChild(&plain);
    }

    // Two whole frames, the pixels of the second read back: the screen builds
    // the mask's matrix only when its turn comes, after the masked entity's.
    void drawTwoFrames()
    {
        for (int frame = 0; frame < 2; ++frame) {
            renderer.BeginRender();
            clearTo(0, 0, 0);
            renderer.setOrthoMode(0, 0);
            screen->Render();
            renderer.setPerspectiveMode();
            renderer.EndRender();
        }
    }

    int pixelsOfColour(const PixelRect& rect, const Rgba& colour) const
    {
        int count = 0;
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            for (int x = rect.left; x < rect.left + rect.width; ++x)
                count += pixelNear(pixelFromTop(x, y), colour, EXACT) ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<Screen> screen;
    ScreenShape mask{SHAPE_BOX, MASK_SIDE, MASK_SIDE, 0, 0};
    ScreenShape plain{SHAPE_BOX, PLAIN_SIDE, PLAIN_SIDE, 0, 0};
};

// The box covers the mask's place and beyond: inside the mask and outside
// the plain box it shows, outside the mask it does not.
TEST_F(MaskDrawTest, AMaskedBoxShowsOnlyBehindItsMaskAndThePlainBoxShowsWhole)
{
    const int maskFirst = MASKED_CENTRE - MASK_SIDE / 2;
    const int maskedFirst = MASKED_CENTRE - MASKED_SIDE / 2;
    const int insideSide = PLAIN_BOX.left - maskFirst;
    const int beyondSide = maskFirst - maskedFirst;
    const PixelRect insideMask{maskFirst, maskFirst, insideSide, insideSide};
    const PixelRect beyondMask{maskedFirst, maskedFirst, beyondSide, beyondSide};
    ScreenShape masked(SHAPE_BOX, MASKED_SIDE, MASKED_SIDE, 0, 0);
    masked.setPosition(MASKED_CENTRE, MASKED_CENTRE);
    masked.setColor(1, 0, 0, 1);
    for (const Placement& placement : {LAST, LAST_DEPTH_TESTED}) {
        SCOPED_TRACE(placement.name);
        addMasked(masked, placement);
        drawTwoFrames();
        EXPECT_EQ(pixelsOfColour(insideMask, RED), insideMask.area());
        EXPECT_EQ(pixelsOfColour(beyondMask, BLACK), beyondMask.area());
        EXPECT_EQ(pixelsOfColour(PLAIN_BOX, GREEN), PLAIN_BOX.area());
        removeMasked(masked);
    }
    std::unique_ptr<Image> picture(renderer.renderScreenToImage());
    savePictureForReview(*picture, "mask_clipped_box.png");
}

// Each way a masked entity may show nothing: most draw nothing at all between
// their mask and the next entity; a label with no text draws its blank box.
TEST_F(MaskDrawTest, ABoxDrawnAfterAMaskedEntityThatShowsNothingShowsWhole)
{
    if (std::filesystem::exists(TestFonts::kSans))
        services->getFontManager()->registerFont("sans", TestFonts::kSans);
    using Entities = std::vector<std::unique_ptr<ScreenEntity>>;
    // Makes the entities of the case; the first is the one masked.
    struct Case {
        const char* name;
        std::function<void(Entities&)> make;
    };
    const auto addBox = [](Entities& made) {
        auto* shape = new ScreenShape(SHAPE_BOX, MASKED_SIDE, MASKED_SIDE, 0, 0);
        shape->setPosition(MASKED_CENTRE, MASKED_CENTRE);
        shape->setColor(1, 0, 0, 1);
        made.emplace_back(shape);
        return shape;
    };
    const Case cases[] = {
        {"hidden", [&](Entities& made) { addBox(made)->visible = false; }},
        {"hidden, and so its child",
         [&](Entities& made) {
             ScreenShape* parent = addBox(made);
             parent->visible = false;
             parent->addChild(addBox(made));
         }},
        {"disabled", [&](Entities& made) { addBox(made)->enabled = false; }},
        {"a label with no text",
         [](Entities& made) { made.push_back(std::make_unique<ScreenLabel>("", 12, "sans")); }},
        {"a mesh with no polygons",
         [](Entities& made) { made.push_back(std::make_unique<ScreenMesh>(MESH_QUADS)); }},
    };
    for (const Case& c : cases) {
        for (const Placement& placement : {LAST, LAST_DEPTH_TESTED, FIRST}) {
            SCOPED_TRACE(std::string(c.name) + ", " + placement.name);
            Entities made;
            c.make(made);
            addMasked(*made.front(), placement);
            drawTwoFrames();
            EXPECT_EQ(pixelsOfColour(PLAIN_BOX, GREEN), PLAIN_BOX.area());
            removeMasked(*made.front());
        }
    }
}

namespace {

// A clip 24 x 48 standing over the left of the entities it masks, which lie
// across its right edge (x 32).
constexpr int CLIP_WIDTH = 24;
constexpr int CLIP_HEIGHT = 48;
constexpr int CLIP_CENTRE_X = 20;
constexpr int CLIP_RIGHT = CLIP_CENTRE_X + CLIP_WIDTH / 2;
constexpr int CLIPPED_CENTRE = 32;

// The part of a box centred at (x, y) that lies inside the clip (to its
// right edge), and the part beyond it.
PixelRect insideClip(int x, int y, int width, int height)
{
    return {x - width / 2, y - height / 2, CLIP_RIGHT - (x - width / 2), height};
}

PixelRect beyondClip(int x, int y, int width, int height)
{
    return {CLIP_RIGHT, y - height / 2, x + width / 2 - CLIP_RIGHT, height};
}

}  // namespace

// A masked entity's child, at its parent's origin across the clip's edge,
// shows only inside the clip, however it came by the mask: added after the
// README's steps, or between setMask and them (so that the steps come again
// after it). The parent is a white box clipped alike, or a plain entity that
// draws nothing itself, as the container of a list is.
TEST_F(MaskDrawTest, AMaskedEntitysChildShowsOnlyInsideTheOneMask)
{
    constexpr int PARENT_WIDTH = 40;
    constexpr int PARENT_HEIGHT = 16;
    constexpr int CHILD_SIDE = 12;
    struct Case {
        const char* name;
        bool plainParent;
        bool childBeforeSteps;
    };
    const Case cases[] = {
        {"a box, its child added after the steps", false, false},
        {"a box, its child added before the steps", false, true},
        {"a plain entity, its child added after the steps", true, false},
        {"a plain entity, its child added before the steps", true, true},
    };
    // The child covers the middle of its parent; beyond the clip neither shows.
    const PixelRect childInside =
        insideClip(CLIPPED_CENTRE, CLIPPED_CENTRE, CHILD_SIDE, CHILD_SIDE);
    PixelRect parentInside =
        insideClip(CLIPPED_CENTRE, CLIPPED_CENTRE, PARENT_WIDTH, PARENT_HEIGHT);
    parentInside.width = childInside.left - parentInside.left;
    const PixelRect beyond =
        beyondClip(CLIPPED_CENTRE, CLIPPED_CENTRE, PARENT_WIDTH, PARENT_HEIGHT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenShape clip(SHAPE_BOX, CLIP_WIDTH, CLIP_HEIGHT, 0, 0);
        clip.setPosition(CLIP_CENTRE_X, CLIPPED_CENTRE);
        std::unique_ptr<ScreenEntity> parent;
        if (c.plainParent)
            parent = std::make_unique<ScreenEntity>();
        else
            parent = std::make_unique<ScreenShape>(SHAPE_BOX, PARENT_WIDTH, PARENT_HEIGHT, 0, 0);
        parent->setPosition(CLIPPED_CENTRE, CLIPPED_CENTRE);
        ScreenShape child(SHAPE_BOX, CHILD_SIDE, CHILD_SIDE, 0, 0);
        child.setColor(1, 0, 0, 1);

        screen->addChild(parent.get());
        parent->setMask(&clip);
        if (c.childBeforeSteps)
            parent->addChild(&child);
        clip.setPositionZ(0.5);
        clip.depthTest = true;
        screen->addChild(&clip);
        if (!c.childBeforeSteps)
            parent->addChild(&child);
        drawTwoFrames();

        EXPECT_EQ(pixelsOfColour(childInside, RED), childInside.area());
        EXPECT_EQ(pixelsOfColour(beyond, BLACK), beyond.area());
        if (!c.plainParent) {
            EXPECT_EQ(pixelsOfColour(parentInside, WHITE), parentInside.area());
        }
        screen->removeChild(parent.get());
        screen->removeChild(&clip);
    }
}

// Rows of a list, each masked by the list's one clip, drawn one after another
// under it: each shows only inside the clip, and a depth-tested box listed
// between them, across the clip's edge, shows whole.
TEST_F(MaskDrawTest, RowsMaskedByOneClipShowOnlyInsideItAndABoxBetweenThemShowsWhole)
{
    constexpr int ROW_WIDTH = 40;
    constexpr int ROW_HEIGHT = 8;
    constexpr int ROW_TOPS[] = {16, 24, 48};
    constexpr int BOX_SIDE = 8;
    const PixelRect box{CLIP_RIGHT - BOX_SIDE / 2, 36, BOX_SIDE, BOX_SIDE};
    for (const bool boxBetween : {false, true}) {
        SCOPED_TRACE(boxBetween ? "a box between the rows" : "the rows together");
        ScreenShape clip(SHAPE_BOX, CLIP_WIDTH, CLIP_HEIGHT, 0, 0);
        clip.setPosition(CLIP_CENTRE_X, CLIPPED_CENTRE);
        ScreenShape plainBox(SHAPE_BOX, BOX_SIDE, BOX_SIDE, 0, 0);
        plainBox.setPosition(box.left + BOX_SIDE / 2, box.top + BOX_SIDE / 2);
        plainBox.setColor(0, 1, 0, 1);
        std::vector<std::unique_ptr<ScreenShape>> rows;
        for (const int top : ROW_TOPS) {
            rows.push_back(std::make_unique<ScreenShape>(SHAPE_BOX, ROW_WIDTH, ROW_HEIGHT, 0, 0));
            rows.back()->setPosition(CLIPPED_CENTRE, top + ROW_HEIGHT / 2);
            rows.back()->setColor(1, 0, 0, 1);
            rows.back()->setMask(&clip);
            screen->addChild(rows.back().get());
            if (boxBetween && rows.size() == 2)
                screen->addChild(&plainBox);
        }
        clip.setPositionZ(0.5);
        clip.depthTest = true;
        screen->addChild(&clip);
        drawTwoFrames();

        for (const int top : ROW_TOPS) {
            const int centre = top + ROW_HEIGHT / 2;
            const PixelRect inside = insideClip(CLIPPED_CENTRE, centre, ROW_WIDTH, ROW_HEIGHT);
            const PixelRect beyond = beyondClip(CLIPPED_CENTRE, centre, ROW_WIDTH, ROW_HEIGHT);
            EXPECT_EQ(pixelsOfColour(inside, RED), inside.area()) << "row at " << top;
            EXPECT_EQ(pixelsOfColour(beyond, BLACK), beyond.area()) << "row at " << top;
        }
        if (boxBetween) {
            EXPECT_EQ(pixelsOfColour(box, GREEN), box.area());
        }
        for (const auto& row : rows)
            screen->removeChild(row.get());
        screen->removeChild(&plainBox);
        screen->removeChild(&clip);
    }
}
