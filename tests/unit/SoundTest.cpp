// Sounds on OpenAL Soft's null driver (a silent device that really mixes):
// the WAV reader's header paths with their exact log lines, Ogg Vorbis files
// encoded by the test, malformed files, and what the source is told. The
// samples a sound plays are read back from OpenAL Soft's loopback device.
#include <AL/al.h>
#include <AL/alc.h>
#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <physfs.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OpenALValues.h"
#include "SoundFiles.h"
#include "ZarnResourceManager.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"

using namespace Zarnock;

namespace {

// What OpenAL holds in the buffer attached to a sound's source.
struct BufferInfo {
    ALint size = -1, frequency = -1, bits = -1, channels = -1;
    bool operator==(const BufferInfo&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BufferInfo& b)
{
    return out << "{size " << b.size << ", " << b.frequency << " Hz, " << b.bits << " bits, "
               << b.channels << " channels}";
}

ALuint bufferOf(const Sound& sound)
{
    ALint buffer = 0;
    alGetSourcei(sound.getSoundSource(), AL_BUFFER, &buffer);
    return ALuint(buffer);
}

BufferInfo infoOf(ALuint buffer)
{
    BufferInfo info;
    alGetBufferi(buffer, AL_SIZE, &info.size);
    alGetBufferi(buffer, AL_FREQUENCY, &info.frequency);
    alGetBufferi(buffer, AL_BITS, &info.bits);
    alGetBufferi(buffer, AL_CHANNELS, &info.channels);
    return info;
}

class SoundTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(output.isOpen()) << "ALSOFT_DRIVERS=null gives a device"; }

    // Makes the sound with the log captured; the log is kept in `log`.
    std::unique_ptr<Sound> load(const std::string& path)
    {
        testing::internal::CaptureStderr();
        auto sound = std::make_unique<Sound>(path);
        log = testing::internal::GetCapturedStderr();
        return sound;
    }

    SoundManager output;
    std::string log;
};

std::string bytes(size_t count, char value)
{
    return std::string(count, value);
}

struct WavCase {
    const char* name;
    WavShape shape;
    std::string samples;
    // Log lines, each with the file's path appended to it.
    std::vector<std::string> errors;
    BufferInfo buffer;
};

TEST_F(SoundTest, WavHeadersAreCheckedInOrderAndTheirSamplesUploaded)
{
    const std::string NOT_A_WAV = "Wrong wav file format. This file is not a .wav file ";
    const std::string LOADWAV = "LoadWav: " + NOT_A_WAV;
    const std::string CANNOT_READ = "LoadWav: Cannot read wav file ";
    using S = WavShape&;
    const WavCase cases[] = {
        {"canonical mono 8-bit", {}, bytes(22050, 'a'), {}, {22050, 22050, 8, 1}},
        {"stereo 16-bit",
         wavShape([](S s) { s.channels = 2, s.sampleRate = 44100, s.bitsPerSample = 16; }),
         bytes(400, 1),
         {},
         {400, 44100, 16, 2}},
        {"mono 16-bit",
         wavShape([](S s) { s.bitsPerSample = 16; }),
         bytes(10, 1),
         {},
         {10, 22050, 16, 1}},
        {"stereo 8-bit",
         wavShape([](S s) { s.channels = 2; }),
         bytes(10, 1),
         {},
         {10, 22050, 8, 2}},
        // Beyond stereo, OpenAL Soft's multi-channel formats take the WAV order.
        {"quad 16-bit",
         wavShape([](S s) { s.channels = 4, s.bitsPerSample = 16; }),
         bytes(40, 1),
         {},
         {40, 22050, 16, 4}},
        {"5.1 8-bit", wavShape([](S s) { s.channels = 6; }), bytes(30, 1), {}, {30, 22050, 8, 6}},
        {"7.1 16-bit with a partial frame",
         wavShape([](S s) { s.channels = 8, s.bitsPerSample = 16; }),
         bytes(40, 1),
         {},
         {32, 22050, 16, 8}},
        // No OpenAL format has these; as stereo they would mix the channels up.
        {"3 channels",
         wavShape([](S s) { s.channels = 3, s.bitsPerSample = 16; }),
         bytes(12, 1),
         {"LoadWav: Cannot play 3 channels: "},
         {0, 0, 0, 0}},
        {"5 channels",
         wavShape([](S s) { s.channels = 5; }),
         bytes(10, 1),
         {"LoadWav: Cannot play 5 channels: "},
         {0, 0, 0, 0}},
        {"no channels",
         wavShape([](S s) { s.channels = 0; }),
         bytes(10, 1),
         {"LoadWav: Cannot play 0 channels: "},
         {0, 0, 0, 0}},
        // G.711 codes expand to 16-bit samples, two bytes for each code.
        {"mu-law mono",
         wavShape([](S s) { s.audioFormat = 7, s.sampleRate = 8000; }),
         bytes(30, 1),
         {},
         {60, 8000, 16, 1}},
        {"A-law stereo with a partial frame",
         wavShape([](S s) { s.audioFormat = 6, s.channels = 2; }),
         bytes(31, 1),
         {},
         {60, 22050, 16, 2}},
        {"mu-law of 16 bits",
         wavShape([](S s) { s.audioFormat = 7, s.bitsPerSample = 16; }),
         bytes(30, 1),
         {"LoadWav: Wrong wav file format. Only 8-bit mu-law and A-law samples can be played: "},
         {0, 0, 0, 0}},
        // The extensible header names its coding in a sub-format GUID.
        {"extensible PCM stereo 16-bit",
         extensibleShape(wavShape([](S s) { s.channels = 2, s.bitsPerSample = 16; }), 1),
         bytes(40, 1),
         {},
         {40, 22050, 16, 2}},
        {"extensible PCM 5.1 16-bit",
         extensibleShape(wavShape([](S s) { s.channels = 6, s.bitsPerSample = 16; }), 1),
         bytes(48, 1),
         {},
         {48, 22050, 16, 6}},
        {"extensible mu-law", extensibleShape({}, 7), bytes(30, 1), {}, {60, 22050, 16, 1}},
        {"extensible floating point",
         extensibleShape(wavShape([](S s) { s.bitsPerSample = 32; }), 3),
         bytes(32, 1),
         {LOADWAV + "(audio format is not PCM): "},
         {0, 0, 0, 0}},
        {"extensible ambisonic PCM",
         extensibleShape(wavShape([](S s) { s.channels = 4, s.bitsPerSample = 16; }), 1,
                         std::string("\x21\x07\xd3\x11\x86\x44\xc8\xc1\xca\x00\x00\x00", 12)),
         bytes(32, 1),
         {LOADWAV + "(audio format is not PCM): "},
         {0, 0, 0, 0}},
        {"extensible without room for its sub-format",
         wavShape([](S s) { s.audioFormat = 0xFFFE, s.fmtSize = 18; }),
         bytes(30, 1),
         {LOADWAV + "(audio format is not PCM): "},
         {0, 0, 0, 0}},
        // Editors write these; they play as written, without a message.
        {"fmt chunk of 18 bytes",
         wavShape([](S s) { s.fmtSize = 18; }),
         bytes(30, 1),
         {},
         {30, 22050, 8, 1}},
        {"fmt chunk of 40 bytes",
         wavShape([](S s) { s.fmtSize = 40, s.bitsPerSample = 16; }),
         bytes(30, 1),
         {},
         {30, 22050, 16, 1}},
        {"odd LIST chunk before data",
         wavShape([](S s) {
             s.chunksBeforeData = riffChunk("LIST", "INFOx") + riffChunk("fact", "1234");
         }),
         bytes(30, 1),
         {},
         {30, 22050, 8, 1}},
        // Bytes that make no whole frame are left out rather than refused.
        {"data size beyond the file",
         wavShape([](S s) { s.bitsPerSample = 16, s.dataSize = 1000; }),
         bytes(7, 1),
         {},
         {6, 22050, 16, 1}},
        {"data size of partial frames",
         wavShape([](S s) { s.channels = 2, s.bitsPerSample = 16; }),
         bytes(10, 1),
         {},
         {8, 22050, 16, 2}},
        {"data size shorter than the samples",
         wavShape([](S s) { s.dataSize = 5; }),
         bytes(30, 1),
         {},
         {5, 22050, 8, 1}},
        {"no RIFF magic",
         wavShape([](S s) { s.riff = "RIFX"; }),
         bytes(4, 1),
         {LOADWAV + "(no RIFF magic): "},
         {4, 22050, 8, 1}},
        {"no WAVE format",
         wavShape([](S s) { s.wave = "AVI "; }),
         bytes(4, 1),
         {LOADWAV + "(no WAVE format): "},
         {4, 22050, 8, 1}},
        {"no fmt chunk",
         wavShape([](S s) { s.fmt = "fmt\t"; }),
         bytes(4, 1),
         {LOADWAV + "(no 'fmt ' subchunk): "},
         {4, 22050, 8, 1}},
        // ADPCM and floating point would play as noise.
        {"ADPCM",
         wavShape([](S s) { s.audioFormat = 2, s.bitsPerSample = 4; }),
         bytes(4, 1),
         {LOADWAV + "(audio format is not PCM): "},
         {0, 0, 0, 0}},
        {"floating point",
         wavShape([](S s) { s.audioFormat = 3, s.bitsPerSample = 32; }),
         bytes(32, 1),
         {LOADWAV + "(audio format is not PCM): "},
         {0, 0, 0, 0}},
        // The message has no "LoadWav: " prefix; 16 bytes are read all the same.
        {"fmt chunk too small",
         wavShape([](S s) { s.fmtSize = 14; }),
         bytes(4, 1),
         {NOT_A_WAV + "('fmt ' chunk too small, truncated file?): "},
         {4, 22050, 8, 1}},
        {"24-bit depth stays silent",
         wavShape([](S s) { s.bitsPerSample = 24; }),
         bytes(30, 1),
         {"LoadWav: Wrong wav file format. Only 8 and 16 bits per sample can be played: "},
         {0, 0, 0, 0}},
        {"32-bit depth stays silent",
         wavShape([](S s) { s.bitsPerSample = 32; }),
         bytes(32, 1),
         {"LoadWav: Wrong wav file format. Only 8 and 16 bits per sample can be played: "},
         {0, 0, 0, 0}},
        // The search ends at the end of the file, where the next tag and size
        // cannot be read.
        {"chunk size beyond the file",
         wavShape([](S s) { s.chunksBeforeData = std::string("LIST") + "\xf0\xff\xff\xff"; }),
         bytes(30, 1),
         {CANNOT_READ, LOADWAV + "(no data subchunk): ", CANNOT_READ},
         {0, 0, 0, 0}},
        // With its pad byte the size no longer fits 32 bits.
        {"odd chunk size at the 32-bit limit",
         wavShape([](S s) { s.chunksBeforeData = std::string("LIST") + "\xff\xff\xff\xff"; }),
         bytes(30, 1),
         {CANNOT_READ, LOADWAV + "(no data subchunk): ", CANNOT_READ},
         {0, 0, 0, 0}},
    };
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wavFile(c.shape, c.samples).save("case.wav");
        auto sound = load(path);
        std::string expected;
        for (const std::string& error : c.errors)
            expected += "SOUND ERROR: " + error + path + "\n";
        EXPECT_EQ(log, expected);
        const ALuint buffer = bufferOf(*sound);
        ASSERT_NE(buffer, 0u);
        // An empty buffer reads back OpenAL's own defaults beside size 0.
        BufferInfo got = infoOf(buffer);
        if (got.size == 0)
            got.frequency = got.bits = got.channels = 0;
        EXPECT_EQ(got, c.buffer);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
}

// A header cut short reports every read that came up empty, in order, and
// the checks that its zero fields then fail; nothing is uploaded.
TEST_F(SoundTest, TruncatedWavReportsEachMissingField)
{
    const std::string whole = wavFile({}, bytes(30, 1)).bytes;
    const std::string path = WavBytes().raw(whole.substr(0, 18)).save("short.wav");
    auto sound = load(path);
    const std::string cannotRead = "SOUND ERROR: LoadWav: Cannot read wav file " + path + "\n";
    const std::string prefix =
        "SOUND ERROR: LoadWav: Wrong wav file format. This file is not a .wav file ";
    // "RIFF", size, "WAVE", "fmt " and two bytes of the fmt size are there;
    // then come the fmt size, audio format, channels, sample rate, bits per
    // sample, "data" tag and data size.
    EXPECT_EQ(log, cannotRead +
                       "SOUND ERROR: Wrong wav file format. This file is not a .wav file ('fmt ' "
                       "chunk too small, truncated file?): " +
                       path + "\n" + cannotRead + prefix + "(audio format is not PCM): " + path +
                       "\n" + cannotRead + cannotRead + cannotRead + cannotRead + prefix +
                       "(no data subchunk): " + path + "\n" + cannotRead);
    EXPECT_EQ(infoOf(bufferOf(*sound)).size, 0);
}

TEST_F(SoundTest, MissingWavFileGivesASoundWithoutBuffer)
{
    auto sound = load("no-such-file.wav");
    EXPECT_EQ(log, "SOUND ERROR: LoadWav: Could not load wav from no-such-file.wav\n");
    EXPECT_NE(sound->getSoundSource(), 0u);
    EXPECT_EQ(bufferOf(*sound), 0u);
    sound->Play(false);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundTest, OggVorbisIsDecodedTo16BitSamples)
{
    struct OggCase {
        const char* name;
        std::string fileName;
        int channels;
    };
    const OggCase cases[] = {
        {"mono", "tone.ogg", 1},
        {"stereo", "tone.ogg", 2},
        {"upper-case extension", "TONE.OGG", 1},
        {"dots before the extension", "a.wav.ogg", 1},
        {"quad", "tone.ogg", 4},
        {"5.1", "tone.ogg", 6},
        {"6.1", "tone.ogg", 7},
        {"7.1", "tone.ogg", 8},
    };
    for (const OggCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = saveOggTone(c.fileName, 5000, c.channels, 22050, 440);
        auto sound = load(path);
        EXPECT_EQ(log, "");
        EXPECT_EQ(infoOf(bufferOf(*sound)),
                  (BufferInfo{5000 * 2 * c.channels, 22050, 16, c.channels}));
    }
}

// No OpenAL format has these; as stereo they would mix the channels up.
TEST_F(SoundTest, OggOfChannelsWithoutAFormatLoadsNothing)
{
    for (int channels : {3, 5}) {
        SCOPED_TRACE(channels);
        const std::string path = saveOggTone("odd.ogg", 5000, channels, 22050, 440);
        auto sound = load(path);
        EXPECT_EQ(log, "SOUND ERROR: LoadOgg: Cannot play " + std::to_string(channels) +
                           " channels: " + path + "\n");
        const ALuint buffer = bufferOf(*sound);
        EXPECT_NE(buffer, 0u);
        EXPECT_EQ(infoOf(buffer).size, 0);
    }
}

// One buffer holds one format: a chained file plays its streams while they
// share the first one's channels and rate, and stops at one that does not.
TEST_F(SoundTest, ChainedOggPlaysUpToAStreamOfAnotherFormat)
{
    struct ChainCase {
        const char* name;
        std::vector<OggTone> streams;
        bool changes;
        BufferInfo buffer;
    };
    const ChainCase cases[] = {
        {"one format throughout",
         {{3000, 1, 22050}, {2000, 1, 22050}},
         false,
         {10000, 22050, 16, 1}},
        {"channels change",
         {{3000, 1, 22050}, {2000, 1, 22050}, {1000, 2, 22050}, {500, 1, 22050}},
         true,
         {10000, 22050, 16, 1}},
        {"rate changes", {{3000, 2, 22050}, {1000, 2, 44100}}, true, {12000, 22050, 16, 2}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = saveOgg("chain.ogg", c.streams);
        auto sound = load(path);
        EXPECT_EQ(log, c.changes ? "SOUND ERROR: LoadOgg: A chained stream changes channels or "
                                   "rate; only the samples before it play: " +
                                       path + "\n"
                                 : "");
        EXPECT_EQ(infoOf(bufferOf(*sound)), c.buffer);
    }
}

// The file layer's archive files answer a seek with a nonzero value where a
// native file answers 0; vorbisfile must read both.
TEST_F(SoundTest, OggVorbisIsReadFromAMountedArchive)
{
    const std::filesystem::path folder = testing::TempDir() + "sound-archive";
    std::filesystem::create_directories(folder);
    std::filesystem::rename(saveOggTone("inner.ogg", 3000, 1, 22050, 440), folder / "inner.ogg");
    ResourceManager resources;
    ASSERT_NE(PHYSFS_mount(folder.c_str(), "mounted", 1), 0);
    auto sound = load("mounted/inner.ogg");
    PHYSFS_unmount(folder.c_str());
    EXPECT_EQ(log, "");
    EXPECT_EQ(infoOf(bufferOf(*sound)), (BufferInfo{6000, 22050, 16, 1}));
}

TEST_F(SoundTest, UnreadableOggFilesGiveAnEmptyBufferAndOneMessage)
{
    const std::string ogg = [] {
        std::ifstream file(saveOggTone("whole.ogg", 20000, 1, 22050, 440), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    struct BadCase {
        const char* name;
        std::string path;
    };
    const BadCase cases[] = {
        {"junk", WavBytes().raw("this is no ogg file at all, just text").save("junk.ogg")},
        {"empty", WavBytes().save("empty.ogg")},
        {"a WAV named .ogg", wavFile({}, bytes(30, 1)).save("wave.ogg")},
        {"only the first page", WavBytes().raw(ogg.substr(0, 60)).save("cut.ogg")},
        {"missing", "no-such-file.ogg"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto sound = load(c.path);
        EXPECT_EQ(log, "SOUND ERROR: Error loading OGG file!\n\n");
        const ALuint buffer = bufferOf(*sound);
        EXPECT_NE(buffer, 0u) << "the buffer is made before the file is read";
        EXPECT_EQ(infoOf(buffer).size, 0);
    }
}

TEST_F(SoundTest, OggCutShortGivesTheSamplesBeforeTheCut)
{
    // Ten seconds make many pages; the cut falls inside one of them.
    const std::string path = saveOggTone("long.ogg", 220500, 1, 22050, 440);
    std::ifstream file(path, std::ios::binary);
    const std::string ogg(std::istreambuf_iterator<char>(file), {});
    auto sound = load(WavBytes().raw(ogg.substr(0, ogg.size() * 3 / 4)).save("cut.ogg"));
    EXPECT_EQ(log, "");
    const ALint size = infoOf(bufferOf(*sound)).size;
    EXPECT_GT(size, 220500 / 2);
    EXPECT_LT(size, 220500 * 2);
    EXPECT_EQ(size % 2, 0);
}

TEST_F(SoundTest, OtherExtensionsLoadNothingAndSayNothing)
{
    const std::string wav = wavFile({}, bytes(30, 1)).bytes;
    for (const char* name : {"tone.Ogg", "tone.Wav", "tone", "tone.wav.txt", "tone."}) {
        SCOPED_TRACE(name);
        auto sound = load(WavBytes().raw(wav).save(name));
        EXPECT_EQ(log, "");
        EXPECT_NE(sound->getSoundSource(), 0u);
        EXPECT_EQ(bufferOf(*sound), 0u);
    }
}

TEST_F(SoundTest, PositionalSettersActOnlyWhilePositional)
{
    auto sound = load(wavFile({}, bytes(30, 1)).save("p.wav"));
    ALint relative = -1;
    alGetSourcei(sound->getSoundSource(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, AL_TRUE);

    sound->setSoundPosition(Vector3(1, 2, 3));
    sound->setSoundVelocity(Vector3(4, 5, 6));
    EXPECT_EQ(sourceVector(*sound, AL_POSITION), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(sourceVector(*sound, AL_VELOCITY), (std::vector<float>{0, 0, 0}));

    sound->setIsPositional(true);
    sound->setSoundPosition(Vector3(1, 2, 0.1));
    sound->setSoundVelocity(Vector3(4, 5, 6));
    sound->setSoundDirection(Vector3(0, 0, -2));
    alGetSourcei(sound->getSoundSource(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, AL_FALSE);
    EXPECT_EQ(sourceVector(*sound, AL_POSITION), (std::vector<float>{1, 2, 0.1f}));
    EXPECT_EQ(sourceVector(*sound, AL_DIRECTION), (std::vector<float>{0, 0, -2}));

    sound->setIsPositional(false);
    alGetSourcei(sound->getSoundSource(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, AL_TRUE);
    for (ALenum property : {AL_POSITION, AL_VELOCITY, AL_DIRECTION})
        EXPECT_EQ(sourceVector(*sound, property), (std::vector<float>{0, 0, 0}));
}

TEST_F(SoundTest, PlayingLoopsOnlyWhenAskedAndEndsByItself)
{
    // A tenth of a second at 22050 Hz.
    auto sound = load(wavFile({}, bytes(2205, 'a')).save("short.wav"));
    sound->setPositionalProperties(2, 50);
    sound->setVolume(0.25);
    sound->setPitch(1.5);
    ALfloat value = 0;
    alGetSourcef(sound->getSoundSource(), AL_MAX_DISTANCE, &value);
    EXPECT_EQ(value, 50.0f) << "distances apply to a sound that is not positional too";

    sound->Play(true);
    ALint looping = -1;
    alGetSourcei(sound->getSoundSource(), AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_TRUE(sound->isPlaying());
    sound->Stop();
    EXPECT_FALSE(sound->isPlaying());

    sound->Play(false);
    alGetSourcei(sound->getSoundSource(), AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE);
    EXPECT_TRUE(sound->isPlaying());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sound->isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sound->isPlaying()) << "the null driver mixes in real time";
}

TEST_F(SoundTest, DestroyingASoundReleasesItsSourceAndBuffer)
{
    auto sound = load(wavFile({}, bytes(30, 1)).save("d.wav"));
    const ALuint source = sound->getSoundSource();
    const ALuint buffer = bufferOf(*sound);
    ASSERT_TRUE(alIsSource(source));
    ASSERT_TRUE(alIsBuffer(buffer));
    sound->Play(true);
    testing::internal::CaptureStderr();
    sound.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "destroying sound...\n");
    EXPECT_FALSE(alIsSource(source));
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// A buffer that a further source still holds cannot go with the sound; the
// refusal is not reported, and the other source keeps playing it.
TEST_F(SoundTest, ABufferSharedWithAnotherSourceOutlivesTheSound)
{
    auto sound = load(wavFile({}, bytes(30, 1)).save("s.wav"));
    const ALuint buffer = bufferOf(*sound);
    const ALuint other = sound->GenSource(buffer);
    testing::internal::CaptureStderr();
    sound.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "destroying sound...\n");
    EXPECT_TRUE(alIsBuffer(buffer));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alDeleteSources(1, &other);
    alDeleteBuffers(1, &buffer);
}

// OpenAL makes a limited number of sources. A sound that gets none cannot
// hand its loaded buffer on, so the buffer goes with the sound.
TEST_F(SoundTest, ASoundWithoutASourceReleasesItsBuffer)
{
    const std::string path = wavFile({}, bytes(30, 1)).save("many.wav");
    std::vector<ALuint> sources;
    for (ALuint source = 0; sources.size() < 100000; sources.push_back(source)) {
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
    }
    // The name the sound's buffer will get: OpenAL hands out the lowest free
    // one, so a leaked buffer would still answer to it.
    ALuint probe = 0;
    alGenBuffers(1, &probe);
    alDeleteBuffers(1, &probe);
    auto sound = load(path);
    EXPECT_NE(log.find("SOUND ERROR: Generating sources: "), std::string::npos) << log;
    EXPECT_EQ(sound->getSoundSource(), 0u);
    EXPECT_FALSE(alIsBuffer(probe)) << "the buffer no source took is released";
    testing::internal::CaptureStderr();
    sound.reset();
    testing::internal::GetCapturedStderr();
    alDeleteSources(ALsizei(sources.size()), sources.data());
    alGetError();
}

TEST_F(SoundTest, ErrorsAreReportedWithTheOperationAndClearedBeforeNewSources)
{
    auto sound = load(wavFile({}, bytes(30, 1)).save("e.wav"));
    testing::internal::CaptureStderr();
    alSourcei(0, AL_LOOPING, 1);  // leaves AL_INVALID_NAME pending
    const ALuint source = sound->GenSource();
    alSourcef(sound->getSoundSource(), AL_GAIN, -1);
    sound->checkALError("Setting gain");
    sound->checkALError("Nothing pending");
    sound->soundCheck(true, "not said");
    sound->soundCheck(false, "said");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SOUND ERROR: Setting gain: AL error: an invalid value was passed to an OpenAL "
              "function\nSOUND ERROR: said\n");
    alDeleteSources(1, &source);
}

// Without an output a sound reads nothing, and says only that a file cannot
// be opened, so a wrong name still shows on a machine without sound.
TEST(SoundWithoutOutput, OnlyAFileThatCannotBeOpenedIsReported)
{
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    const std::string path = wavFile({}, bytes(30, 1)).save("quiet.wav");
    const std::string junk = "neither a WAV nor an Ogg file";
    const std::string badWav = WavBytes().raw(junk).save("bad.wav");
    const std::string badOgg = WavBytes().raw(junk).save("bad.ogg");
    testing::internal::CaptureStderr();
    {
        Sound sound(path);
        Sound unreadableWav(badWav);
        Sound unreadableOgg(badOgg);
        Sound missingWav("missing.wav");
        Sound missingOgg("missing.ogg");
        sound.setIsPositional(true);
        sound.setSoundPosition(Vector3(1, 2, 3));
        sound.Play(true);
        EXPECT_FALSE(sound.isPlaying());
        sound.Stop();
        EXPECT_EQ(sound.getSoundSource(), 0u);
        EXPECT_EQ(sound.loadWAV(path), 0u);
        EXPECT_EQ(sound.loadOGG(badOgg), 0u);
        EXPECT_EQ(sound.GenSource(7), 0u);
    }
    std::string farewells;
    for (int i = 0; i < 5; ++i)
        farewells += "destroying sound...\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SOUND ERROR: LoadWav: Could not load wav from missing.wav\n"
              "SOUND ERROR: Error loading OGG file!\n\n" +
                  farewells);
}

// OpenAL Soft's loopback device mixes on demand into memory. A source with
// direct channels hands each of its channels unchanged to the output channel
// of the same speaker, so each output channel shows the samples the sound
// holds for that speaker. The output's layout is the sound's, at 22050 Hz.
class SpeakerOutput {
public:
    explicit SpeakerOutput(ALCint layout)
    {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return;
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     layout,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_SHORT_SOFT,
                                     ALC_FREQUENCY,
                                     RATE,
                                     0};
        context = device ? alcCreateContext(device, attributes) : nullptr;
        if (context)
            alcMakeContextCurrent(context);
    }
    ~SpeakerOutput()
    {
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
    }
    SpeakerOutput(const SpeakerOutput&) = delete;
    SpeakerOutput& operator=(const SpeakerOutput&) = delete;

    bool isOpen() const { return context && alIsExtensionPresent("AL_SOFT_direct_channels"); }

    // Plays the sound and mixes `frames` frames: one run of samples for each
    // of the `channels` output channels.
    std::vector<std::vector<int>> play(Sound& sound, int channels, int frames)
    {
        alSourcei(sound.getSoundSource(), AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        sound.Play(false);
        std::vector<std::int16_t> mixed(size_t(channels * frames));
        alcRenderSamplesSOFT(device, mixed.data(), frames);
        std::vector<std::vector<int>> runs(static_cast<size_t>(channels));
        for (size_t i = 0; i < mixed.size(); ++i)
            runs[i % size_t(channels)].push_back(mixed[i]);
        return runs;
    }

    static constexpr int RATE = 22050;

private:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

// Every channel of a 5.1 file holds one code throughout; each speaker must
// get that code's value from the G.711 tables, on its own channel. The mix
// fades in over its first frames and is off by a few steps near full scale,
// far less than the nearest other code.
TEST(SoundSamples, MuLawAndALawExpandToTheirLinearValuesOnTheirOwnChannels)
{
    SpeakerOutput output(ALC_5POINT1_SOFT);
    if (!output.isOpen())
        GTEST_SKIP() << "OpenAL has no loopback device with direct channels here";
    struct CodingCase {
        const char* name;
        std::uint16_t audioFormat;
        std::array<unsigned char, 6> codes;
        std::array<int, 6> values;
    };
    const CodingCase cases[] = {
        {"mu-law",
         7,
         {0x00, 0x0F, 0x23, 0x55, 0x80, 0xAA},
         {-32124, -16764, -7164, -716, 32124, 5372}},
        {"A-law", 6, {0x00, 0x0F, 0x23, 0x55, 0xAA, 0xD5}, {-5504, -6784, -23040, -8, 32256, 8}},
    };
    for (const CodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string codes;
        for (int frame = 0; frame < 2000; ++frame)
            codes.append(c.codes.begin(), c.codes.end());
        WavShape shape;
        shape.audioFormat = c.audioFormat;
        shape.channels = 6;
        shape.sampleRate = SpeakerOutput::RATE;
        testing::internal::CaptureStderr();
        Sound sound(wavFile(shape, codes).save("coded.wav"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const auto runs = output.play(sound, 6, 1000);
        for (size_t channel = 0; channel < 6; ++channel) {
            SCOPED_TRACE(channel);
            for (size_t frame = 100; frame < 1000; frame += 100)
                EXPECT_NEAR(runs[channel][frame], c.values[channel], 4);
        }
    }
}

double rootMeanSquare(const std::vector<int>& samples, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - from));
}

// Vorbis stores the centre between the front pair and the LFE last; each
// speaker must still get its own channel. Every speaker's tone has its own
// loudness, the n-th of OpenAL's order n tenths of full scale.
TEST(SoundSamples, VorbisSurroundChannelsReachTheirOwnSpeakers)
{
    struct LayoutCase {
        const char* name;
        ALCint layout;
        std::vector<std::string> vorbisOrder;
        std::vector<std::string> openALOrder;
    };
    const LayoutCase cases[] = {
        {"quad", ALC_QUAD_SOFT, {"FL", "FR", "RL", "RR"}, {"FL", "FR", "RL", "RR"}},
        {"5.1",
         ALC_5POINT1_SOFT,
         {"FL", "C", "FR", "RL", "RR", "LFE"},
         {"FL", "FR", "C", "LFE", "RL", "RR"}},
        {"6.1",
         ALC_6POINT1_SOFT,
         {"FL", "C", "FR", "SL", "SR", "RC", "LFE"},
         {"FL", "FR", "C", "LFE", "RC", "SL", "SR"}},
        {"7.1",
         ALC_7POINT1_SOFT,
         {"FL", "C", "FR", "SL", "SR", "RL", "RR", "LFE"},
         {"FL", "FR", "C", "LFE", "RL", "RR", "SL", "SR"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpeakerOutput output(c.layout);
        if (!output.isOpen())
            GTEST_SKIP() << "OpenAL has no loopback device with direct channels here";
        const auto loudnessOf = [&](const std::string& speaker) {
            const auto at = std::find(c.openALOrder.begin(), c.openALOrder.end(), speaker);
            return 0.1 * double(at - c.openALOrder.begin() + 1);
        };
        OggTone tone{SpeakerOutput::RATE / 2, int(c.vorbisOrder.size()), SpeakerOutput::RATE, 100};
        for (const std::string& speaker : c.vorbisOrder)
            tone.amplitudes.push_back(loudnessOf(speaker));
        testing::internal::CaptureStderr();
        Sound sound(saveOgg("surround.ogg", {tone}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const auto runs = output.play(sound, tone.channels, tone.frames);
        for (size_t channel = 0; channel < runs.size(); ++channel) {
            SCOPED_TRACE(c.openALOrder[channel]);
            const double expected = loudnessOf(c.openALOrder[channel]) * 32767 / std::sqrt(2.0);
            EXPECT_NEAR(rootMeanSquare(runs[channel], 1000), expected, expected * 0.1);
        }
    }
}

TEST(SoundBytes, LittleEndianFieldsAssembleLowByteFirst)
{
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0xF4};
    EXPECT_EQ(Sound::readByte32(bytes), 0xF4030201u);
    EXPECT_EQ(Sound::readByte16(bytes), 0x0201u);
    EXPECT_EQ(Sound::readByte16(bytes + 2), 0xF403u);
}

}  // namespace
