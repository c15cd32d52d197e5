// A screen particle emitter drawn through the OpenGL renderer on a 64 x 64
// offscreen context: every particle shows its texture where its body is,
// before and after a frame moves them, and nothing is drawn away from them.
// A picture is saved as "screen_particles.png" for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GLScreenServicesContext.h"
#include "ZarnImage.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnScreen.h"
#include "ZarnTimer.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

const Rgba ORANGE{255, 128, 0, 255};
// A one-colour texture through the texture filter rounds by a level or two.
constexpr int ROUNDING = 2;

}  // namespace

class ParticleDrawTest : public GLScreenServicesContext {
protected:
    ParticleDrawTest() : GLScreenServicesContext(64, 64) {}

    void SetUp() override
    {
        GLScreenServicesContext::SetUp();
        if (!IsSkipped() && !services->getMaterialManager())
            GTEST_SKIP() << "the core services have no material manager to make textures";
    }

    std::string writeOrangePng()
    {
        const std::string path = ::testing::TempDir() + "particle_orange.png";
        Image image(4, 4, PIXEL_RGBA);
        image.fill(1, 128 / 255.0, 0, 1);
        EXPECT_TRUE(image.savePNG(path));
        return path;
    }

    void drawFrame(Screen& screen)
    {
        clearTo(0, 0, 0);
        renderer.setOrthoMode(0, 0);
        screen.Render();
    }

    // Every particle's centre shows the texture.
    void expectParticlesShown(const ParticleEmitter& emitter, const char* when)
    {
        for (const Particle* particle : emitter.getParticles()) {
            const Vector3 at = particle->liveBody()->getPosition();
            const int x = static_cast<int>(std::lround(at.x));
            const int y = static_cast<int>(std::lround(at.y));
            EXPECT_TRUE(pixelNear(pixelFromTop(x, y), ORANGE, ROUNDING))
                << when << " at (" << x << ", " << y << ")";
        }
    }
};

TEST_F(ParticleDrawTest, AScreenEmittersParticlesShowTheirTextureWhereTheirBodiesAre)
{
    Screen screen;
    screen.setRenderer(&renderer);
    // Born in a 40 x 20 box around the centre, falling towards the bottom.
    ScreenParticleEmitter emitter(writeOrangePng(), &screen, PARTICLE_BILLBOARD, EMITTER_CONTINUOUS,
                                  100, 6, Vector3(8, 0, 0), Vector3(0, -40, 0), Vector3(0, 0, 0),
                                  Vector3(40, 20, 0));
    screen.addChild(&emitter);
    emitter.setPosition(32, 32);
    emitter.setRotationSpeed(0);
    emitter.Trigger();

    drawFrame(screen);
    expectParticlesShown(emitter, "at birth");
    EXPECT_TRUE(pixelNear(pixelFromTop(1, 62), BLACK, 0)) << "far from every birth";

    Timer* timer = emitter.getEmitterTimer();
    timer->Update(1000);
    timer->Update(1250);
    drawFrame(screen);
    const Particle* first = emitter.getParticles()[0];
    EXPECT_NEAR(first->velVector.y, 10, 1e-9);
    expectParticlesShown(emitter, "after a frame");
    EXPECT_TRUE(pixelNear(pixelFromTop(1, 1), BLACK, 0));

    std::unique_ptr<Image> picture(renderer.renderScreenToImage());
    savePictureForReview(*picture, "screen_particles.png");
    screen.removeChild(&emitter);
}
