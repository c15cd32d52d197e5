// The sound manager on OpenAL Soft's null driver (a silent working device),
// and without any usable driver in a child process.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OpenALValues.h"
#include "ZarnSceneSound.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"

using namespace Zarnock;

namespace {

TEST(SoundManager, OpeningSetsUpTheListenerAndLogsOneLine)
{
    testing::internal::CaptureStderr();
    SoundManager manager;
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(manager.isOpen()) << "ALSOFT_DRIVERS=null gives a working device";
    EXPECT_EQ(log, "OpenAL initialized...\n");
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(listenerValues(AL_POSITION, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(listenerValues(AL_VELOCITY, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(listenerValues(AL_ORIENTATION, 6), (std::vector<float>{0, 0, -1, 0, 1, 0}));
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
}

TEST(SoundManager, ClosingLeavesNoContextCurrent)
{
    auto* manager = new SoundManager();
    ASSERT_TRUE(manager->isOpen());
    delete manager;
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // A later manager opens the output afresh, without the "already" line.
    testing::internal::CaptureStderr();
    SoundManager next;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OpenAL initialized...\n");
}

struct ListenerCase {
    const char* name;
    void (*apply)(SoundManager&);
    ALenum property;
    std::vector<float> expected;
};

TEST(SoundManager, ListenerSettersReachOpenAL)
{
    const ListenerCase cases[] = {
        {"position",
         [](SoundManager& m) { m.setListenerPosition(Vector3(3, 4, 5)); },
         AL_POSITION,
         {3, 4, 5}},
        {"position narrowed to single precision",
         [](SoundManager& m) { m.setListenerPosition(Vector3(0.1, -1e-3, 1e6)); },
         AL_POSITION,
         {0.1f, -1e-3f, 1e6f}},
        {"orientation keeps the up vector",
         [](SoundManager& m) { m.setListenerOrientation(Vector3(-1, 0, 0)); },
         AL_ORIENTATION,
         {-1, 0, 0, 0, 1, 0}},
        {"unnormalised facing is passed as it is",
         [](SoundManager& m) { m.setListenerOrientation(Vector3(0, 0, -2)); },
         AL_ORIENTATION,
         {0, 0, -2, 0, 1, 0}},
        {"silence", [](SoundManager& m) { m.setGlobalVolume(0); }, AL_GAIN, {0}},
        {"half volume", [](SoundManager& m) { m.setGlobalVolume(0.5); }, AL_GAIN, {0.5f}},
        {"default volume", [](SoundManager& m) { m.setGlobalVolume(1); }, AL_GAIN, {1}},
    };
    SoundManager manager;
    ASSERT_TRUE(manager.isOpen());
    for (const ListenerCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(manager);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        EXPECT_EQ(listenerValues(c.property, int(c.expected.size())), c.expected);
    }
}

// Sounds keep the source numbers of the context they were made on, so
// neither a second initAL nor a script's own manager may switch contexts.
TEST(SoundManager, OpeningAgainWhileAnOutputIsOpenKeepsIt)
{
    SoundManager manager;
    ALCcontext* first = alcGetCurrentContext();
    ASSERT_NE(first, nullptr);

    testing::internal::CaptureStderr();
    manager.initAL();
    auto* another = new SoundManager();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(log, "AL already initialized\nAL already initialized\n");
    EXPECT_FALSE(another->isOpen());
    EXPECT_EQ(alcGetCurrentContext(), first);
    delete another;
    EXPECT_EQ(alcGetCurrentContext(), first);
    ALuint source = 0;
    alGenSources(1, &source);
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "the first context still serves";
    alDeleteSources(1, &source);
}

// OpenAL Soft reads its driver list once per process, so the failure runs in
// a fresh child that sees only a driver that does not exist. Sounds made
// then are quiet but for the files that cannot be opened, and their
// farewells.
TEST(SoundManagerDeathTest, WithoutAnyDeviceStartUpLogsTheFailureAndStaysSilent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            SoundManager manager;
            manager.setListenerPosition(Vector3(1, 2, 3));
            manager.setGlobalVolume(0.5);
            {
                Sound sound("no-such-file.wav");
                SceneSound entity("no-such-file.ogg", 1, 10);
                entity.Update();
                entity.getSound()->Play(true);
                sound.Play(false);
                if (sound.isPlaying() || sound.getSoundSource() != 0)
                    _exit(3);
            }
            manager.closeOutput();
            _exit(manager.isOpen() ? 1 : 0);
        },
        testing::ExitedWithCode(0),
        "^InitializeAL: Cannot open preferred device\n"
        "SOUND ERROR: LoadWav: Could not load wav from no-such-file.wav\n"
        "SOUND ERROR: Error loading OGG file!\n\n"
        "destroying sound...\ndestroying sound...\n$");
}

}  // namespace
