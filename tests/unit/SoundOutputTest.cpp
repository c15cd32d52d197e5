// What reaches the output, measured in the mix that OpenAL Soft's wave
// driver writes to a file. OpenAL Soft reads its configuration once per
// process, so each case plays in a fresh child (a death test re-runs this
// program) that points ALSOFT_CONF at a wave configuration and drops the
// ALSOFT_DRIVERS=null that every test gets; the parent reads the file. The
// wave driver mixes in real time, but a loaded machine starts a sound late
// and runs the mixer late, in bursts: a child lets the output mix for a span
// of the device's own clock, and the parent finds the tone in the file.
#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LittleEndianBytes.h"
#include "SoundFiles.h"
#include "ZarnSceneSound.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"

using namespace Zarnock;

namespace {

constexpr int OUTPUT_RATE = 22050;

// Seconds the current context's device has mixed since it opened, which is
// where in the file what plays now is heard.
double mixedSeconds()
{
    ALCint64SOFT nanoseconds = 0;
    alcGetInteger64vSOFT(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_CLOCK_SOFT, 1,
                         &nanoseconds);
    return double(nanoseconds) / 1e9;
}

// Waits while the output mixes `seconds` more of what plays, however slowly
// the mixer gets through them. Only a mixer that stopped for good reaches
// the deadline.
void mixFor(double seconds)
{
    const double until = mixedSeconds() + seconds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (mixedSeconds() < until && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A tenth of a second of a 440 Hz tone, mono 16-bit at 22050 Hz, to loop.
std::string toneWav()
{
    WavShape shape;
    shape.bitsPerSample = 16;
    return wavFile(shape, toneSamples16(2205, 1, 22050, 440, 0.5)).save("tone.wav");
}

// Silence is the output's dither, below one step in level; a tone at half
// scale mixes to thousands.
constexpr double HEARD = 1000;
constexpr double SILENT = 10;
// The span, in seconds, over which the start and the end of a tone are found.
constexpr double EDGE = 0.02;

// Where a tone is heard in a mix, in seconds; -1 for a tone never heard.
struct Heard {
    double from = -1, to = -1;
    double length() const { return to - from; }
};

// The mix as two channels of 16-bit samples.
struct Mix {
    std::vector<double> left, right;

    // Root mean square of one channel between two times in seconds.
    double level(const std::vector<double>& channel, double from, double to) const
    {
        const size_t begin = size_t(from * OUTPUT_RATE);
        const size_t end = std::min(channel.size(), size_t(to * OUTPUT_RATE));
        double sum = 0;
        for (size_t i = begin; i < end; ++i)
            sum += channel[i] * channel[i];
        return end > begin ? std::sqrt(sum / double(end - begin)) : -1;
    }
    double leftLevel(double from, double to) const { return level(left, from, to); }
    double rightLevel(double from, double to) const { return level(right, from, to); }
    // The louder and the quieter channel between two times.
    double louder(double from, double to) const
    {
        return std::max(leftLevel(from, to), rightLevel(from, to));
    }
    double quieter(double from, double to) const
    {
        return std::min(leftLevel(from, to), rightLevel(from, to));
    }
    // The start of the first or the last span of EDGE seconds whose louder
    // channel is heard, in steps of a hundredth; -1 for none.
    double firstHeard() const
    {
        for (double from = 0; from + EDGE <= duration(); from += 0.01) {
            if (louder(from, from + EDGE) > HEARD)
                return from;
        }
        return -1;
    }
    double lastHeard() const
    {
        for (double from = duration() - EDGE; from >= 0; from -= 0.01) {
            if (louder(from, from + EDGE) > HEARD)
                return from;
        }
        return -1;
    }
    // From the first to the last moment a tone is heard.
    Heard tone() const
    {
        const double first = firstHeard();
        return first < 0 ? Heard{} : Heard{first, lastHeard() + EDGE};
    }
    double duration() const { return double(left.size()) / OUTPUT_RATE; }
};

std::uint32_t little(const std::string& bytes, size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

// Finds the fmt and data chunks of the driver's file; empty on a surprise.
Mix readMix(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(file), {});
    Mix mix;
    size_t at = 12, channels = 0, bits = 0;
    while (at + 8 <= bytes.size()) {
        const std::string tag = bytes.substr(at, 4);
        const size_t size = std::min<size_t>(little(bytes, at + 4, 4), bytes.size() - at - 8);
        if (tag == "fmt ") {
            channels = little(bytes, at + 10, 2);
            bits = little(bytes, at + 22, 2);
        } else if (tag == "data" && channels == 2 && bits == 16) {
            for (size_t i = at + 8; i + 4 <= at + 8 + size; i += 4) {
                mix.left.push_back(std::int16_t(little(bytes, i, 2)));
                mix.right.push_back(std::int16_t(little(bytes, i + 2, 2)));
            }
        }
        at += 8 + size + (size & 1);
    }
    return mix;
}

class SoundOutputTest : public testing::Test {
protected:
    // Plays `script` in a child whose output is the wave file; its mix.
    Mix play(const char* name, void (*script)())
    {
        const std::string out = testing::TempDir() + name + "-mix.wav";
        const std::string config = WavBytes()
                                       .raw(
                                           "[general]\ndrivers = wave\nchannels = stereo\n"
                                           "sample-type = int16\nfrequency = 22050\n"
                                           "hrtf = false\n[wave]\nfile = " +
                                           out + "\n")
                                       .save(std::string(name) + "-alsoft.conf");
        std::remove(out.c_str());
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                unsetenv("ALSOFT_DRIVERS");
                setenv("ALSOFT_CONF", config.c_str(), 1);
                // The manager closes the device at the end of the scope, which
                // completes the file.
                {
                    SoundManager output;
                    if (!output.isOpen())
                        _exit(2);
                    script();
                }
                _exit(0);
            },
            testing::ExitedWithCode(0), "");
        return readMix(out);
    }
};

// How long a script plays a sound, then lets the output go on without it.
constexpr double PLAYED = 0.4;
constexpr double AFTER = 0.5;
// How much longer than it was played a tone may be heard: the mixer may mix
// on in a burst before the script stops the sound.
constexpr double LATE = 0.2;

TEST_F(SoundOutputTest, APlayedSoundIsHeardUntilItIsStopped)
{
    const Mix mix = play("stop", [] {
        Sound sound(toneWav());
        sound.Play(true);
        mixFor(PLAYED);
        sound.Stop();
        mixFor(AFTER);
    });
    const Heard tone = mix.tone();
    ASSERT_GE(tone.from, 0) << "the tone is heard";
    EXPECT_GT(mix.quieter(tone.from + EDGE, tone.to - EDGE), HEARD) << "on both channels";
    EXPECT_GE(tone.length(), PLAYED - EDGE) << "as long as it played";
    EXPECT_LE(tone.length(), PLAYED + LATE) << "and no longer";
    EXPECT_GE(mix.duration() - tone.to, AFTER - EDGE) << "the output went on after the tone";
    EXPECT_LT(mix.louder(tone.to + EDGE, mix.duration()), SILENT) << "in silence";
}

TEST_F(SoundOutputTest, ASoundAtVolumeZeroOrNeverStartedIsNotHeard)
{
    const Mix mix = play("volume", [] {
        Sound quiet(toneWav());
        Sound idle(toneWav());
        quiet.setVolume(0);
        quiet.Play(true);
        mixFor(PLAYED);
    });
    ASSERT_GE(mix.duration(), PLAYED) << "the wave driver wrote no mix";
    EXPECT_LT(mix.louder(0, mix.duration()), SILENT);
}

TEST_F(SoundOutputTest, AnOggVorbisSoundIsHeard)
{
    const Mix mix = play("ogg", [] {
        Sound sound(saveOggTone("tone.ogg", 22050, 2, 22050, 440));
        sound.Play(false);
        mixFor(PLAYED);
    });
    const Heard tone = mix.tone();
    ASSERT_GE(tone.from, 0) << "the tone is heard";
    EXPECT_GE(tone.length(), PLAYED - EDGE) << "for as long as the output went on";
    EXPECT_GT(mix.quieter(tone.from + EDGE, tone.to - EDGE), HEARD) << "on both channels";
}

// The listener stands at the origin facing -z with +y up, so +x is its right.
TEST_F(SoundOutputTest, PanningFollowsTheSoundEntity)
{
    const Mix mix = play("pan", [] {
        SceneSound entity(toneWav(), 1, 100);
        entity.setPosition(-5, 0, 0);
        entity.rebuildTransformMatrix();
        entity.Update();
        entity.getSound()->Play(true);
        mixFor(PLAYED);
        entity.setPosition(5, 0, 0);
        entity.rebuildTransformMatrix();
        entity.Update();
        mixFor(PLAYED);
    });
    // Each place was mixed for PLAYED seconds: the tone's first span is
    // before the move and its last after it.
    constexpr double SPAN = 0.1;
    const Heard tone = mix.tone();
    ASSERT_GE(tone.from, 0) << "the tone is heard";
    ASSERT_GE(tone.length(), 2 * PLAYED - EDGE) << "the tone is heard on after the move";
    const double first = tone.from + EDGE, last = tone.to - EDGE - SPAN;
    EXPECT_GT(mix.leftLevel(first, first + SPAN), 3 * mix.rightLevel(first, first + SPAN))
        << "a sound on the left";
    EXPECT_GT(mix.rightLevel(last, last + SPAN), 3 * mix.leftLevel(last, last + SPAN))
        << "the same sound moved to the right";
}

}  // namespace
