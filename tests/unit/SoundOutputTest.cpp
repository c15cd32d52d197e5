// What reaches the output, measured in the mix that OpenAL Soft's wave
// driver writes to a file. OpenAL Soft reads its configuration once per
// process, so each case plays in a fresh child (a death test re-runs this
// program) that points ALSOFT_CONF at a wave configuration and drops the
// ALSOFT_DRIVERS=null that every test gets; the parent reads the file. The
// wave driver writes in real time from the moment the output opens, so a
// time in the file is a time since the sound manager was made.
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

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A tenth of a second of a 440 Hz tone, mono 16-bit at 22050 Hz, to loop.
std::string toneWav()
{
    WavShape shape;
    shape.bitsPerSample = 16;
    return wavFile(shape, toneSamples16(2205, 1, 22050, 440, 0.5)).save("tone.wav");
}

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
    // The start of the first or the last span of `length` seconds whose
    // louder channel passes `threshold`, in steps of a hundredth; -1 for none.
    double firstLouder(double length, double threshold) const
    {
        for (double from = 0; from + length <= duration(); from += 0.01) {
            if (louder(from, from + length) > threshold)
                return from;
        }
        return -1;
    }
    double lastLouder(double length, double threshold) const
    {
        for (double from = duration() - length; from >= 0; from -= 0.01) {
            if (louder(from, from + length) > threshold)
                return from;
        }
        return -1;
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

// Silence is the output's dither, below one step in level; a tone at half
// scale mixes to thousands.
constexpr double HEARD = 1000;
constexpr double SILENT = 10;

TEST_F(SoundOutputTest, APlayedSoundIsHeardUntilItIsStopped)
{
    const Mix mix = play("stop", [] {
        Sound sound(toneWav());
        sound.Play(true);
        sleepMs(400);
        sound.Stop();
        sleepMs(500);
    });
    ASSERT_GT(mix.left.size(), size_t(0.8 * OUTPUT_RATE)) << "the wave driver wrote no mix";
    EXPECT_GT(mix.quieter(0.1, 0.3), HEARD);
    EXPECT_LT(mix.louder(0.6, 0.85), SILENT);
}

TEST_F(SoundOutputTest, ASoundAtVolumeZeroOrNeverStartedIsNotHeard)
{
    const Mix mix = play("volume", [] {
        Sound quiet(toneWav());
        Sound idle(toneWav());
        quiet.setVolume(0);
        quiet.Play(true);
        sleepMs(400);
    });
    ASSERT_GT(mix.left.size(), size_t(0.3 * OUTPUT_RATE)) << "the wave driver wrote no mix";
    EXPECT_LT(mix.louder(0, 0.35), SILENT);
}

TEST_F(SoundOutputTest, AnOggVorbisSoundIsHeard)
{
    const Mix mix = play("ogg", [] {
        Sound sound(saveOggTone("tone.ogg", 22050, 2, 22050, 440));
        sound.Play(false);
        sleepMs(400);
    });
    ASSERT_GT(mix.left.size(), size_t(0.3 * OUTPUT_RATE)) << "the wave driver wrote no mix";
    EXPECT_GT(mix.quieter(0.1, 0.3), HEARD);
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
        sleepMs(400);
        entity.setPosition(5, 0, 0);
        entity.rebuildTransformMatrix();
        entity.Update();
        sleepMs(400);
    });
    ASSERT_GT(mix.left.size(), size_t(0.7 * OUTPUT_RATE)) << "the wave driver wrote no mix";
    // The mix is in the order it was rendered: its first tone was rendered
    // before the move and its last after it, however late a loaded machine
    // rendered either, where fixed times in the file could straddle the move.
    constexpr double SPAN = 0.1;
    const double first = mix.firstLouder(SPAN, HEARD), last = mix.lastLouder(SPAN, HEARD);
    ASSERT_GE(first, 0) << "the tone is heard";
    ASSERT_GE(last, first + 0.3) << "the tone is heard on after the move";
    EXPECT_GT(mix.leftLevel(first, first + SPAN), 3 * mix.rightLevel(first, first + SPAN))
        << "a sound on the left";
    EXPECT_GT(mix.rightLevel(last, last + SPAN), 3 * mix.leftLevel(last, last + SPAN))
        << "the same sound moved to the right";
}

}  // namespace
