// Scene and screen sounds and their listeners: what reaches the source and
// the listener from the entity's world matrix, on OpenAL Soft's null driver
// (the services' sound manager opens it).
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneTestRig.h"
#include "OpenALValues.h"
#include "SoundFiles.h"
#include "ZarnSceneSound.h"
#include "ZarnScreenSound.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"

using namespace Zarnock;

namespace {

using Floats = std::vector<float>;

// Fills ml in list order, so sixteen values read row by row, as the placements are written.
Matrix4 rowsMatrix(std::initializer_list<Number> values)
{
    Matrix4 m;
    int i = 0;
    for (Number v : values)
        m.ml[i++] = v;
    return m;
}

// A matrix set whole lasts until a setter changes the entity; a new entity
// is built first, or its first reading would build it over the matrix.
void setWorldMatrix(Entity& entity, const Matrix4& world)
{
    entity.rebuildTransformMatrix();
    entity.setTransformByMatrixPure(world);
}

class SoundEntityTest : public SceneTestRig {
protected:
    void SetUp() override
    {
        ASSERT_NE(alcGetCurrentContext(), nullptr) << "ALSOFT_DRIVERS=null gives a device";
        // Each test writes this small WAV file, and every sound entity in the test opens it.
        path = wavFile({}, std::string(300, 'a')).save("entity.wav");
    }
    std::string path;
};

// position and facing are the floats the source or listener should receive, compared exactly.
struct PlacementCase {
    const char* name;
    Matrix4 world;
    Floats position;
    Floats facing;
};

// Rows are x, y, z axes and the translation, used with row vectors.
const PlacementCase placements[] = {
    {"unrotated at (3, 4, 5)",
     rowsMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}),
     {3, 4, 5},
     {0, 0, -1}},
    {"third row along +x",
     rowsMatrix({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}),
     {0, 0, 0},
     {-1, 0, 0}},
    {"scaled by 2: facing of length 2",
     rowsMatrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -1, 0.5, 0, 1}),
     {-1, 0.5, 0},
     {0, 0, -2}},
    {"turned a quarter about y",
     rowsMatrix({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 7, 0, -7, 1}),
     {7, 0, -7},
     {1, 0, 0}},
};

TEST_F(SoundEntityTest, SceneSoundFeedsItsSourceFromTheWorldMatrix)
{
    for (const PlacementCase& c : placements) {
        SCOPED_TRACE(c.name);
        SceneSound entity(path, 1, 100);
        setWorldMatrix(entity, c.world);
        // Values are read after Update, which passes the world matrix on to the source.
        entity.Update();
        EXPECT_EQ(sourceVector(*entity.getSound(), AL_POSITION), c.position);
        // Facing is the third row negated, so the first case's (0, 0, 1) becomes (0, 0, -1) and
        // the scaled case's (0, 0, 2) becomes (0, 0, -2).
        EXPECT_EQ(sourceVector(*entity.getSound(), AL_DIRECTION), c.facing);
        EXPECT_EQ(sourceVector(*entity.getSound(), AL_VELOCITY), (Floats{0, 0, 0}));
    }
}

TEST_F(SoundEntityTest, SceneSoundFollowsItsParent)
{
    SceneEntity parent;
    parent.setPosition(10, 0, 0);
    // The parent's matrix is built before the child's, so the child's (0, 2, 0) adds to the
    // parent's (10, 0, 0).
    parent.rebuildTransformMatrix();
    SceneSound entity(path, 1, 100);
    entity.setParentEntity(&parent);
    entity.setPosition(0, 2, 0);
    entity.rebuildTransformMatrix();
    entity.Update();
    EXPECT_EQ(sourceVector(*entity.getSound(), AL_POSITION), (Floats{10, 2, 0}));
    entity.setParentEntity(nullptr);
}

// A scene's update places a sound where its carrier is drawn in that frame,
// when a room's onUpdate has just moved the carrier.
TEST_F(SoundEntityTest, ASceneSoundIsPlacedWhereItsCarrierIsDrawnThatFrame)
{
    Scene scene(true);
    SceneEntity carrier;
    SceneSound sound(path, 1, 100);
    carrier.addChild(&sound);
    scene.addEntity(&carrier);
    // Each frame starts from the identity, so the drawn matrix is the carrier's alone.
    renderer.loadIdentity();
    scene.Render(nullptr);
    // Moved between frames, as a room's onUpdate would move it, so the second Render must place
    // the sound at x = 5 within that frame.
    carrier.setPosition(5, 0, 0);
    renderer.loadIdentity();
    scene.Render(nullptr);
    EXPECT_EQ(sound.getConcatenatedMatrix().getPosition().x, 5) << "drawn there";
    EXPECT_EQ(sourceVector(*sound.getSound(), AL_POSITION), (Floats{5, 0, 0}));
    // Removed here so that carrier, which is destroyed after sound, holds no pointer to it.
    carrier.removeChild(&sound);
}

TEST_F(SoundEntityTest, SoundEntitiesOwnAPositionalSoundWithTheirDistances)
{
    // The last two arguments are the reference and maximum distances, read back below for the
    // screen sound.
    SceneSound scene(path, 2, 40);
    ScreenSound screen(path, 3, 60);
    for (Sound* sound : {scene.getSound(), screen.getSound()}) {
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->getIsPositional());
        EXPECT_FALSE(sound->isPlaying()) << "made, not started";
        ALint relative = -1;
        alGetSourcei(sound->getSoundSource(), AL_SOURCE_RELATIVE, &relative);
        // AL_SOURCE_RELATIVE false means the source position is in world space, not relative to
        // the listener.
        EXPECT_EQ(relative, AL_FALSE);
    }
    ALfloat reference = 0, maximum = 0;
    alGetSourcef(screen.getSound()->getSoundSource(), AL_REFERENCE_DISTANCE, &reference);
    alGetSourcef(screen.getSound()->getSoundSource(), AL_MAX_DISTANCE, &maximum);
    EXPECT_EQ(reference, 3.0f);
    EXPECT_EQ(maximum, 60.0f);
}

// A sound made non-positional stays at the listener whatever its entity does.
TEST_F(SoundEntityTest, NonPositionalSoundIgnoresItsEntity)
{
    ScreenSound entity(path, 1, 100);
    entity.getSound()->setIsPositional(false);
    setWorldMatrix(entity, placements[0].world);
    entity.Update();
    // Both stay zero although the world matrix puts the entity at (3, 4, 5).
    EXPECT_EQ(sourceVector(*entity.getSound(), AL_POSITION), (Floats{0, 0, 0}));
    EXPECT_EQ(sourceVector(*entity.getSound(), AL_DIRECTION), (Floats{0, 0, 0}));
}

TEST_F(SoundEntityTest, ListenersMoveTheOneListenerAndKeepUpAtY)
{
    SceneSoundListener scene;
    ScreenSoundListener screen;
    for (const PlacementCase& c : placements) {
        SCOPED_TRACE(c.name);
        // Both listener kinds drive the one OpenAL listener, so each is checked right after its
        // own Update.
        for (Entity* listener : {static_cast<Entity*>(&scene), static_cast<Entity*>(&screen)}) {
            setWorldMatrix(*listener, c.world);
            listener->Update();
            EXPECT_EQ(listenerValues(AL_POSITION, 3), c.position);
            // Orientation is the facing vector followed by a fixed up of (0, 1, 0), even for the
            // scaled matrix whose y row is (0, 2, 0).
            EXPECT_EQ(listenerValues(AL_ORIENTATION, 6),
                      (Floats{c.facing[0], c.facing[1], c.facing[2], 0, 1, 0}));
        }
    }
}

TEST_F(SoundEntityTest, ScreenSoundUsesScreenCoordinatesUnchanged)
{
    ScreenSound entity(path, 1, 1000);
    entity.setPosition(120, 80, 0);
    entity.rebuildTransformMatrix();
    entity.Update();
    EXPECT_EQ(sourceVector(*entity.getSound(), AL_POSITION), (Floats{120, 80, 0}));
    // With no rotation, facing is the negated z row (0, 0, 1).
    EXPECT_EQ(sourceVector(*entity.getSound(), AL_DIRECTION), (Floats{0, 0, -1}));
}

TEST_F(SoundEntityTest, DeletingASoundEntityReleasesItsSource)
{
    for (bool scene : {true, false}) {
        SCOPED_TRACE(scene ? "scene sound" : "screen sound");
        // Deleted through Entity*, so releasing the source must happen in the destructor reached
        // through that pointer.
        Entity* entity = scene ? static_cast<Entity*>(new SceneSound(path, 1, 10))
                               : static_cast<Entity*>(new ScreenSound(path, 1, 10));
        Sound* sound = scene ? static_cast<SceneSound*>(entity)->getSound()
                             : static_cast<ScreenSound*>(entity)->getSound();
        const ALuint source = sound->getSoundSource();
        // Playing first shows that a source still in use is released.
        sound->Play(true);
        ASSERT_TRUE(alIsSource(source));
        // Stderr is captured so that the destructor's one message can be checked exactly.
        testing::internal::CaptureStderr();
        delete entity;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "destroying sound...\n");
        EXPECT_FALSE(alIsSource(source));
    }
}

// The free functions used for placement: the translation row gives the position and the negated z
// row gives the facing.
TEST(SoundPlacement, PositionAndFacingComeFromTheMatrixRows)
{
    const Matrix4 world = rowsMatrix({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1});
    const Vector3 position = soundPositionOf(world);
    const Vector3 facing = soundFacingOf(world);
    EXPECT_EQ((Floats{float(position.x), float(position.y), float(position.z)}),
              (Floats{10, 11, 12}));
    // (7, 8, 9) negated and not normalised.
    EXPECT_EQ((Floats{float(facing.x), float(facing.y), float(facing.z)}), (Floats{-7, -8, -9}));
    // A NaN in the z row comes out as NaN, unchecked.
    const Vector3 nan =
        soundFacingOf(rowsMatrix({1, 0, 0, 0, 0, 1, 0, 0, NAN, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(std::isnan(nan.x)) << "passed on as it is";
}

}  // namespace
