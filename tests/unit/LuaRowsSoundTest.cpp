// The rows of sounds, the sound manager and the scene and screen sound
// entities, called from real Lua on OpenAL Soft's null driver: the loop
// flag's kinds, buffer and source numbers in new cells, copied vectors, and
// the entities' sounds reached through their handles.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "LuaTestState.h"
#include "SceneTestRig.h"
#include "SoundFiles.h"
#include "ZarnLuaBinding.h"
#include "ZarnSceneSound.h"
#include "ZarnScreenSound.h"
#include "ZarnSound.h"

using namespace Zarnock;

namespace {

class LuaRowsSoundTest : public SceneTestRig {
protected:
    void SetUp() override
    {
        // Every test needs a current OpenAL context, so without one the setup stops here.
        ASSERT_NE(alcGetCurrentContext(), nullptr) << "ALSOFT_DRIVERS=null gives a device";
        lua.openZarncore();
        // A WAV file is written for the sound to load, and its path is also used by tests that
        // load it again.
        const std::string path = wavFile({}, std::string(2000, 'a')).save("rows.wav");
        // The long bracket string keeps quotes and backslashes in the path from needing escapes.
        run("path = [[" + path + "]]");
        run("s = Z.Sound(path)");
        sound = static_cast<Sound*>(lua.handle("s"));
    }
    void TearDown() override
    {
        // Deleting the sound writes to stderr, and that output is captured and dropped. lua.run is
        // used so a failure here does not assert in TearDown.
        testing::internal::CaptureStderr();
        lua.run("Z.delete_Sound(s)");
        testing::internal::GetCapturedStderr();
    }

    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // The 4-byte AL name in the cell a row returned; the cell is the
    // script's, so the test frees it.
    ALuint takeCell(const char* name)
    {
        // The unique_ptr frees the cell when the function returns.
        std::unique_ptr<ValueCell> cell(static_cast<ValueCell*>(lua.handle(name)));
        ALuint value = 0;
        // The AL name is copied out of the first bytes of the cell.
        std::memcpy(&value, cell.get(), sizeof value);
        return value;
    }

    ALint sourceInt(ALuint source, ALenum property)
    {
        // The value starts at -1, so a failed query shows as -1 instead of a real property value.
        ALint value = -1;
        alGetSourcei(source, property, &value);
        return value;
    }

    LuaTestState lua;
    Sound* sound = nullptr;
};

TEST_F(LuaRowsSoundTest, PlayLoopsOnlyForTrue)
{
    struct PlayCase {
        const char* call;
        ALint looping;
    };
    // Each non-true call follows a true one, so each false case starts from a looping source. The
    // number 1 counts as not true.
    const PlayCase cases[] = {
        {"Z.Sound_Play(s, true)", AL_TRUE}, {"Z.Sound_Play(s)", AL_FALSE},
        {"Z.Sound_Play(s, true)", AL_TRUE}, {"Z.Sound_Play(s, 1)", AL_FALSE},
        {"Z.Sound_Play(s, true)", AL_TRUE}, {"Z.Sound_Play(s, false)", AL_FALSE},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.call);
        run(c.call);
        EXPECT_EQ(sourceInt(sound->getSoundSource(), AL_LOOPING), c.looping);
        run("playing = Z.Sound_isPlaying(s)");
        lua.expect({{"playing", true}});
    }
    run("Z.Sound_Stop(s); playing = Z.Sound_isPlaying(s)");
    lua.expect({{"playing", false}});
}

TEST_F(LuaRowsSoundTest, LoadedBuffersComeInNewCellsThatGenSourceReads)
{
    // Each loadWAV call returns a new cell with a new buffer. The Ogg file does not exist, and
    // GenSource makes a new source bound to buffer a.
    run("a = Z.Sound_loadWAV(s, path); b = Z.Sound_loadWAV(s, path); "
        "o = Z.Sound_loadOGG(s, 'missing.ogg'); src = Z.Sound_GenSource(s, a)");
    EXPECT_NE(lua.handle("a"), lua.handle("b"));
    const ALuint a = takeCell("a"), b = takeCell("b"), o = takeCell("o");
    EXPECT_TRUE(alIsBuffer(a));
    EXPECT_TRUE(alIsBuffer(b));
    EXPECT_NE(a, b);
    EXPECT_TRUE(alIsBuffer(o)) << "the Ogg loader makes its buffer first";
    const ALuint source = takeCell("src");
    ASSERT_TRUE(alIsSource(source));
    EXPECT_NE(source, sound->getSoundSource());
    EXPECT_EQ(ALuint(sourceInt(source, AL_BUFFER)), a);
    // The test made these AL objects through the script and deletes them itself. The final error
    // check shows those deletions raised no error.
    alDeleteSources(1, &source);
    for (ALuint buffer : {a, b, o})
        alDeleteBuffers(1, &buffer);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(LuaRowsSoundTest, VectorArgumentsAreCopied)
{
    // The vector is changed and deleted right after it is passed, so the source keeping 1, 2, 3
    // shows the sound took a copy.
    run("Z.Sound_setIsPositional(s, true); v = Z.Vector3(1, 2, 3); "
        "Z.Sound_setSoundPosition(s, v); Z.Vector3_set(v, 9, 9, 9); Z.delete_Vector3(v)");
    float position[3] = {};
    alGetSourcefv(sound->getSoundSource(), AL_POSITION, position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 2.0f);
    EXPECT_EQ(position[2], 3.0f);
}

TEST_F(LuaRowsSoundTest, NumbersReachTheSource)
{
    // setPositionalProperties takes the reference distance and then the maximum distance.
    run("Z.Sound_setVolume(s, 0.5); Z.Sound_setPitch(s, 2); "
        "Z.Sound_setPositionalProperties(s, 3, 30)");
    const ALuint source = sound->getSoundSource();
    for (auto [property, expected] :
         {std::pair{AL_GAIN, 0.5f}, std::pair{AL_PITCH, 2.0f},
          std::pair{AL_REFERENCE_DISTANCE, 3.0f}, std::pair{AL_MAX_DISTANCE, 30.0f}}) {
        ALfloat value = 0;
        alGetSourcef(source, property, &value);
        EXPECT_EQ(value, expected) << property;
    }
}

TEST_F(LuaRowsSoundTest, ErrorRowsLogThroughTheSound)
{
    testing::internal::CaptureStderr();
    // The format string comes out with its prefix and unchanged. A true check logs nothing, a
    // false check logs its message, and checkALError with no pending error logs nothing.
    run("Z.Sound_soundError(s, '%s %n'); Z.Sound_soundCheck(s, true, 'quiet'); "
        "Z.Sound_soundCheck(s, false, 'loud'); Z.Sound_checkALError(s, 'none')");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SOUND ERROR: %s %n\nSOUND ERROR: loud\n");
    // lua.run is used because each of these scripts is expected to fail.
    EXPECT_NE(lua.run("Z.Sound_soundCheck(s, 'loud')"), "") << "both arguments are required";
    EXPECT_NE(lua.run("Z.Sound_setIsPositional(s)"), "") << "the flag is required";
}

TEST_F(LuaRowsSoundTest, ScriptManagerLeavesTheEnginesOutputAlone)
{
    ALCcontext* engine = alcGetCurrentContext();
    testing::internal::CaptureStderr();
    // The manager made by the script logs the already-initialized line twice. Its listener
    // settings still reach the current listener.
    run("m = Z.SoundManager(); Z.SoundManager_initAL(m); "
        "v = Z.Vector3(0, 0, -3); Z.SoundManager_setListenerOrientation(m, v); "
        "Z.SoundManager_setListenerPosition(m, v); Z.SoundManager_setGlobalVolume(m, 0.25); "
        "Z.delete_Vector3(v); Z.delete_SoundManager(m)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "AL already initialized\nAL already initialized\n");
    // The engine's context stays current after the script's manager is deleted.
    EXPECT_EQ(alcGetCurrentContext(), engine);
    float orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    // The listener orientation is the at vector followed by the up vector. The at vector's z is -3
    // from the script's vector, and the up vector's y is 1.
    EXPECT_EQ(orientation[2], -3.0f);
    EXPECT_EQ(orientation[4], 1.0f);
    ALfloat gain = 0;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.25f);
    run("s2 = Z.Sound(path); Z.Sound_Play(s2); playing = Z.Sound_isPlaying(s2)");
    lua.expect({{"playing", true, "sounds still play on the engine's output"}});
    testing::internal::CaptureStderr();
    run("Z.delete_Sound(s2)");
    testing::internal::GetCapturedStderr();
}

TEST_F(LuaRowsSoundTest, EntityRowsHandOutTheirSounds)
{
    // The same script is built for the Scene and Screen kinds by splicing the kind into each Z
    // name.
    for (const std::string kind : {"Scene", "Screen"}) {
        SCOPED_TRACE(kind);
        run("e = Z." + kind + "Sound(path, 1, 50); es = Z." + kind +
            "Sound_getSound(e); "
            "Z.Sound_Play(es, true); Z.Entity_setPosition(e, 4, 0, 0); "
            "Z.Entity_rebuildTransformMatrix(e); Z." +
            kind +
            "Sound_Update(e); "
            "l = Z." +
            kind +
            "SoundListener(); Z.Entity_setPosition(l, 0, 0, 2); "
            "Z.Entity_rebuildTransformMatrix(l); Z." +
            kind + "SoundListener_Update(l)");
        auto* played = static_cast<Sound*>(lua.handle("es"));
        ASSERT_NE(played, nullptr);
        EXPECT_TRUE(played->isPlaying());
        EXPECT_EQ(played, kind == "Scene" ? static_cast<SceneSound*>(lua.handle("e"))->getSound()
                                          : static_cast<ScreenSound*>(lua.handle("e"))->getSound());
        const ALuint source = played->getSoundSource();
        float position[3] = {};
        alGetSourcefv(source, AL_POSITION, position);
        // The entity was moved to x = 4, and its Update copied that into the source position.
        EXPECT_EQ(position[0], 4.0f) << "Update placed the source";
        alGetListenerfv(AL_POSITION, position);
        EXPECT_EQ(position[2], 2.0f) << "Update placed the listener";
        testing::internal::CaptureStderr();
        run("Z.delete_" + kind + "Sound(e); Z.delete_" + kind + "SoundListener(l)");
        // Deleting the entity logs one line for its sound.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "destroying sound...\n");
        // The sound's AL source is gone once the entity is deleted, which shows the sound was
        // deleted along with it.
        EXPECT_FALSE(alIsSource(source)) << "the virtual destructor deleted the sound";
    }
}

TEST_F(LuaRowsSoundTest, ConstructorsCheckTheirArguments)
{
    // Each call leaves out an argument or gives one of the wrong type, so each must return an
    // error.
    for (const char* call : {"Z.Sound()", "Z.Sound(1 == 1)", "Z.SceneSound(path, 1)",
                             "Z.ScreenSound(path)", "Z.Sound_GenSource(s)"}) {
        EXPECT_NE(lua.run(call), "") << call;
    }
}

}  // namespace
