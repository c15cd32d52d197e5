// Screen entities clipped by masks, drawn in whole engine-shaped frames (the
// renderer's frame, with batching) on a 64 x 64 offscreen context: a masked
// box shows only behind its mask, and a box drawn after a masked entity, in
// the same frame or the next, with the depth test or without, shows whole,
// whether the masked entity drew or showed nothing. A picture of the clipped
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

// A square of pixels, y from the top.
struct PixelSquare {
    int left = 0;
    int top = 0;
    int side = 0;
    int area() const { return side * side; }
};

// The masked entity's box, its mask's and the box drawn after them: the plain
// box covers part of the mask, the mask part of the masked box.
constexpr int MASKED_CENTRE = 20;
constexpr int MASKED_SIDE = 24;
constexpr int MASK_SIDE = 16;
constexpr int PLAIN_CENTRE = 28;
constexpr int PLAIN_SIDE = 24;
constexpr PixelSquare PLAIN_BOX{PLAIN_CENTRE - PLAIN_SIDE / 2, PLAIN_CENTRE - PLAIN_SIDE / 2,
                                PLAIN_SIDE};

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

    int pixelsOfColour(const PixelSquare& square, const Rgba& colour) const
    {
        int count = 0;
        for (int y = square.top; y < square.top + square.side; ++y) {
            for (int x = square.left; x < square.left + square.side; ++x)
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
    const PixelSquare insideMask{maskFirst, maskFirst, PLAIN_BOX.left - maskFirst};
    const PixelSquare beyondMask{maskedFirst, maskedFirst, maskFirst - maskedFirst};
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
