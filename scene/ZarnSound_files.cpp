// The sound file readers: the engine's own RIFF WAVE reader and Ogg Vorbis
// through vorbisfile, both over the file layer, each into one new buffer.
#include <AL/al.h>
#include <AL/alc.h>
// Only our own callbacks are used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "OSBasics.h"
#include "ZarnSound.h"

namespace Zarnock {

namespace {

constexpr size_t BLOCK_SIZE = 32768;
constexpr const char* NOT_A_WAV = "Wrong wav file format. This file is not a .wav file ";

using Samples = std::vector<char>;

ALenum formatFor(int channels, int bitsPerSample)
{
    if (channels == 1)
        return bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

size_t frameBytes(ALenum format)
{
    switch (format) {
    case AL_FORMAT_MONO8:
        return 1;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
        return 2;
    default:
        return 4;
    }
}

// OpenAL refuses a byte count that is not whole frames, and would leave the
// whole sound silent for a last partial frame.
void upload(ALuint buffer, ALenum format, Samples& samples, long rate)
{
    samples.resize(samples.size() - samples.size() % frameBytes(format));
    alBufferData(buffer, format, samples.data(), ALsizei(samples.size()), ALsizei(rate));
}

// The WAV header fields, zero until read: a short read leaves its field 0.
struct WavHeader {
    std::uint32_t fmtSize = 0;
    std::uint16_t audioFormat = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    bool hasData = false;
    std::uint32_t dataSize = 0;
};

// Reads a WAV file front to back. Every skip and count is held to the file's
// measured length, so no chunk size can send it outside the file or loop it.
class WavReader {
public:
    WavReader(Sound& newSound, OSFILE* newFile, const String& newFileName)
        : sound(newSound),
          file(newFile),
          fileName(newFileName),
          length(std::max(OSBasics::measure(newFile), 0L))
    {
    }

    WavHeader readHeader();
    Samples readSamples(std::uint32_t dataSize);

private:
    bool readBytes(unsigned char* bytes, size_t count);
    std::uint32_t read32();
    std::uint16_t read16();
    // Reads a tag; reports `missing` when it is not `expected`.
    void expectTag(const char* expected, const char* missing);
    void skip(std::uint64_t count);
    void findData(WavHeader& header);
    void report(const String& message) { sound.soundError(message + fileName); }

    Sound& sound;
    OSFILE* file;
    const String& fileName;
    long length;
};

bool WavReader::readBytes(unsigned char* bytes, size_t count)
{
    if (OSBasics::read(bytes, count, 1, file) == 1)
        return true;
    report("LoadWav: Cannot read wav file ");
    return false;
}

std::uint32_t WavReader::read32()
{
    unsigned char bytes[4] = {};
    return readBytes(bytes, 4) ? Sound::readByte32(bytes) : 0;
}

std::uint16_t WavReader::read16()
{
    unsigned char bytes[2] = {};
    return readBytes(bytes, 2) ? Sound::readByte16(bytes) : 0;
}

void WavReader::expectTag(const char* expected, const char* missing)
{
    unsigned char tag[4] = {};
    readBytes(tag, 4);
    if (std::memcmp(tag, expected, 4) != 0)
        report(String("LoadWav: ") + NOT_A_WAV + missing);
}

// Moves forward, at most to the end of the file.
void WavReader::skip(std::uint64_t count)
{
    const long position = std::max(OSBasics::tell(file), 0L);
    OSBasics::seek(
        file,
        long(std::min(std::uint64_t(position) + count, std::uint64_t(std::max(length, position)))),
        SEEK_SET);
}

// The fixed fields in their order, each checked as it comes; a failed check
// is reported and reading goes on.
WavHeader WavReader::readHeader()
{
    WavHeader header;
    expectTag("RIFF", "(no RIFF magic): ");
    skip(4);
    expectTag("WAVE", "(no WAVE format): ");
    expectTag("fmt ", "(no 'fmt ' subchunk): ");
    header.fmtSize = read32();
    if (header.fmtSize < 16)
        report(String(NOT_A_WAV) + "('fmt ' chunk too small, truncated file?): ");
    header.audioFormat = read16();
    if (header.audioFormat != 1)
        report(String("LoadWav: ") + NOT_A_WAV + "(audio format is not PCM): ");
    header.channels = read16();
    header.sampleRate = read32();
    skip(6);
    header.bitsPerSample = read16();
    findData(header);
    return header;
}

// Editors write longer fmt chunks (18 or 40 bytes) and other chunks (LIST)
// before "data": the rest of the fmt chunk and every other chunk are skipped,
// with RIFF's pad byte after an odd size (counted in 64 bits: a size of
// 0xFFFFFFFF and its pad would wrap to nothing).
void WavReader::findData(WavHeader& header)
{
    if (header.fmtSize > 16)
        skip(std::uint64_t(header.fmtSize) - 16 + (header.fmtSize & 1));
    unsigned char tag[4] = {};
    while (OSBasics::tell(file) < length && readBytes(tag, 4)) {
        const std::uint32_t size = read32();
        if (std::memcmp(tag, "data", 4) == 0) {
            header.hasData = true;
            header.dataSize = size;
            return;
        }
        skip(std::uint64_t(size) + (size & 1));
    }
    report(String("LoadWav: ") + NOT_A_WAV + "(no data subchunk): ");
}

// A file shorter than its data size gives what it holds; memory grows with
// what was read, never with the size the file claims.
Samples WavReader::readSamples(std::uint32_t dataSize)
{
    Samples samples;
    while (samples.size() < dataSize) {
        const size_t loaded = samples.size();
        samples.resize(loaded + std::min<size_t>(BLOCK_SIZE, dataSize - loaded));
        const size_t got =
            OSBasics::read(samples.data() + loaded, 1, samples.size() - loaded, file);
        samples.resize(loaded + got);
        if (got == 0)
            break;
    }
    return samples;
}

// vorbisfile reads through the file layer. The seek result is passed on as it
// is: vorbisfile takes only -1 as failure, and an archive file answers a
// successful seek with a nonzero value.
size_t readOgg(void* buffer, size_t size, size_t count, void* file)
{
    return OSBasics::read(buffer, size, count, static_cast<OSFILE*>(file));
}
int seekOgg(void* file, ogg_int64_t offset, int whence)
{
    return OSBasics::seek(static_cast<OSFILE*>(file), long(offset), whence);
}
int closeOgg(void* file)
{
    return OSBasics::close(static_cast<OSFILE*>(file));
}
long tellOgg(void* file)
{
    return OSBasics::tell(static_cast<OSFILE*>(file));
}

constexpr ov_callbacks OGG_CALLBACKS = {readOgg, seekOgg, closeOgg, tellOgg};

// Little-endian signed 16-bit samples until the end of the stream or the
// first decoding error; what came before an error stays.
Samples decodeOgg(OggVorbis_File& stream)
{
    Samples samples;
    char block[BLOCK_SIZE];
    int bitstream = 0;
    for (;;) {
        const long got = ov_read(&stream, block, int(BLOCK_SIZE), 0, 2, 1, &bitstream);
        if (got <= 0)
            break;
        samples.insert(samples.end(), block, block + got);
    }
    return samples;
}

}  // namespace

unsigned int Sound::loadWAV(const String& fileName)
{
    if (!alcGetCurrentContext())
        return 0;
    alGetError();
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        soundError("LoadWav: Could not load wav from " + fileName);
        return 0;
    }
    WavReader reader(*this, file, fileName);
    const WavHeader header = reader.readHeader();
    // Other depths would play as noise; they stay silent instead.
    const bool playable = header.bitsPerSample == 8 || header.bitsPerSample == 16;
    if (header.hasData && !playable)
        soundError("LoadWav: Wrong wav file format. Only 8 and 16 bits per sample can be played: " +
                   fileName);
    Samples samples;
    if (playable && header.hasData)
        samples = reader.readSamples(header.dataSize);
    OSBasics::close(file);

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        soundError("LoadWav: Could not generate buffer");
    if (!buffer)
        soundError("LoadWav: Could not generate buffer");
    if (!playable || !header.hasData)
        return buffer;
    upload(buffer, formatFor(header.channels, header.bitsPerSample), samples, header.sampleRate);
    if (alGetError() != AL_NO_ERROR)
        soundError("LoadWav: Could not load buffer data");
    return buffer;
}

// vorbisfile does not close the file when it cannot open the stream.
unsigned int Sound::loadOGG(const String& fileName)
{
    if (!alcGetCurrentContext())
        return 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    OSFILE* file = OSBasics::open(fileName, "rb");
    OggVorbis_File stream;
    if (!file || ov_open_callbacks(file, &stream, nullptr, 0, OGG_CALLBACKS) < 0) {
        if (file)
            OSBasics::close(file);
        soundError("Error loading OGG file!\n");
        return buffer;
    }
    const vorbis_info* info = ov_info(&stream, -1);
    if (!info) {
        ov_clear(&stream);
        soundError("Error loading OGG file!\n");
        return buffer;
    }
    const ALenum format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    const long rate = info->rate;
    Samples samples = decodeOgg(stream);
    ov_clear(&stream);
    upload(buffer, format, samples, rate);
    return buffer;
}

}  // namespace Zarnock
