// The sound file readers: the engine's own RIFF WAVE reader and Ogg Vorbis
// through vorbisfile, both over the file layer, each into one new buffer.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
// Only our own callbacks are used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "OSBasics.h"
#include "ZarnSound.h"

namespace Zarnock {

namespace {

constexpr size_t BLOCK_SIZE = 32768;
constexpr const char* NOT_A_WAV = "Wrong wav file format. This file is not a .wav file ";

using Samples = std::vector<char>;

// What OpenAL is told about a run of interleaved samples.
struct SampleFormat {
    ALenum alFormat = AL_NONE;
    size_t frameBytes = 0;
};

struct ChannelFormats {
    int channels;
    ALenum eightBit;
    ALenum sixteenBit;
    bool isExtension;
};

// Beyond stereo the formats are OpenAL Soft's multi-channel extension. Their
// channel order is the WAV order (front left, front right, centre, LFE,
// back or side pairs).
constexpr ChannelFormats CHANNEL_FORMATS[] = {
    {1, AL_FORMAT_MONO8, AL_FORMAT_MONO16, false},
    {2, AL_FORMAT_STEREO8, AL_FORMAT_STEREO16, false},
    {4, AL_FORMAT_QUAD8, AL_FORMAT_QUAD16, true},
    {6, AL_FORMAT_51CHN8, AL_FORMAT_51CHN16, true},
    {7, AL_FORMAT_61CHN8, AL_FORMAT_61CHN16, true},
    {8, AL_FORMAT_71CHN8, AL_FORMAT_71CHN16, true},
};

// The format of `channels` channels of 8- or 16-bit samples; none when the
// output cannot play that many channels, as uploading them as stereo would
// mix the channels up.
SampleFormat formatFor(int channels, int bytesPerSample)
{
    for (const ChannelFormats& formats : CHANNEL_FORMATS) {
        if (formats.channels != channels)
            continue;
        if (formats.isExtension && !alIsExtensionPresent("AL_EXT_MCFORMATS"))
            return {};
        return {bytesPerSample == 1 ? formats.eightBit : formats.sixteenBit,
                size_t(channels * bytesPerSample)};
    }
    return {};
}

String cannotPlayChannels(const String& reader, int channels)
{
    return reader + ": Cannot play " + std::to_string(channels) + " channels: ";
}

// OpenAL refuses a byte count that is not whole frames, and would leave the
// whole sound silent for a last partial frame.
void upload(ALuint buffer, const SampleFormat& format, Samples& samples, long rate)
{
    samples.resize(samples.size() - samples.size() % format.frameBytes);
    alBufferData(buffer, format.alFormat, samples.data(), ALsizei(samples.size()), ALsizei(rate));
}

// A file that cannot be opened is reported whether or not there is an
// output, so a wrong name shows on a machine without sound; the rest of a
// file is read only when there is an output to load it into.
OSFILE* openSoundFile(Sound& sound, const String& fileName, const String& cannotOpen)
{
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        sound.soundError(cannotOpen);
    } else if (!alcGetCurrentContext()) {
        OSBasics::close(file);
        return nullptr;
    }
    return file;
}

// The WAV format tags the reader knows. The extensible tag names the real
// coding in a sub-format further on in the fmt chunk.
enum class WavCoding : std::uint32_t {
    PCM = 1,
    A_LAW = 6,
    MU_LAW = 7,
    EXTENSIBLE = 0xFFFE,
};

bool isPlayableCoding(std::uint32_t coding)
{
    return coding == std::uint32_t(WavCoding::PCM) || coding == std::uint32_t(WavCoding::A_LAW) ||
           coding == std::uint32_t(WavCoding::MU_LAW);
}

// G.711 codes to 16-bit linear samples; codes are stored inverted (mu-law)
// or with every other bit flipped (A-law), sign bit first, then a 3-bit
// segment and a 4-bit step.
constexpr std::int16_t expandMuLaw(std::uint8_t code)
{
    const int bits = ~code & 0xFF;
    const int magnitude = ((((bits & 0x0F) << 3) + 0x84) << ((bits >> 4) & 7)) - 0x84;
    return std::int16_t(bits & 0x80 ? -magnitude : magnitude);
}

constexpr std::int16_t expandALaw(std::uint8_t code)
{
    const int bits = code ^ 0x55;
    const int segment = (bits >> 4) & 7;
    const int step = (bits & 0x0F) << 4;
    const int magnitude = segment ? (step + 0x108) << (segment - 1) : step + 8;
    return std::int16_t(bits & 0x80 ? magnitude : -magnitude);
}

using ExpansionTable = std::array<std::int16_t, 256>;

constexpr ExpansionTable expansionTable(std::int16_t (*expand)(std::uint8_t))
{
    ExpansionTable table = {};
    for (int code = 0; code < 256; ++code)
        table[size_t(code)] = expand(std::uint8_t(code));
    return table;
}

constexpr ExpansionTable MU_LAW_TABLE = expansionTable(expandMuLaw);
constexpr ExpansionTable A_LAW_TABLE = expansionTable(expandALaw);

// One 8-bit code per sample to little-endian 16-bit samples.
Samples expandCodes(const Samples& codes, const ExpansionTable& table)
{
    Samples samples;
    samples.reserve(codes.size() * 2);
    for (char code : codes) {
        const std::uint16_t sample = std::uint16_t(table[std::uint8_t(code)]);
        samples.push_back(char(sample & 0xFF));
        samples.push_back(char(sample >> 8));
    }
    return samples;
}

// The WAV header fields, zero until read: a short read leaves its field 0.
// `coding` is the format tag, or an extensible header's sub-format.
struct WavHeader {
    std::uint32_t fmtSize = 0;
    std::uint32_t coding = 0;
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
    // The format the samples play in; none, reported, when they cannot play.
    SampleFormat formatOf(const WavHeader& header);
    // The samples as they play: 16-bit for mu-law and A-law codes.
    Samples readSamples(const WavHeader& header);

private:
    bool readBytes(unsigned char* bytes, size_t count);
    std::uint32_t read32();
    std::uint16_t read16();
    // Reads a tag; reports `missing` when it is not `expected`.
    void expectTag(const char* expected, const char* missing);
    void skip(std::uint64_t count);
    std::uint32_t readSubFormat(std::uint32_t fmtSize);
    void findData(WavHeader& header, std::uint32_t fmtBodyRead);
    void report(const String& message) { sound.soundError(message + fileName); }
    void reportNotPcm() { report(String("LoadWav: ") + NOT_A_WAV + "(audio format is not PCM): "); }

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
// is reported and reading goes on. An extensible header's coding is known,
// and reported, only after its sub-format is read.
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
    header.coding = read16();
    const bool isExtensible = header.coding == std::uint32_t(WavCoding::EXTENSIBLE);
    if (!isExtensible && !isPlayableCoding(header.coding))
        reportNotPcm();
    header.channels = read16();
    header.sampleRate = read32();
    skip(6);
    header.bitsPerSample = read16();
    if (isExtensible)
        header.coding = readSubFormat(header.fmtSize);
    findData(header, isExtensible && header.fmtSize >= 40 ? 40 : 16);
    return header;
}

// The 24 bytes after the fixed fields: extension size, valid bits, channel
// mask, then a GUID whose first field is the format code and whose other 12
// bytes are the same for every audio coding (other sub-formats, such as
// ambisonic ones, reuse the codes with another tail). 0 when it is not one
// of those, reported.
std::uint32_t WavReader::readSubFormat(std::uint32_t fmtSize)
{
    static constexpr unsigned char AUDIO_GUID_TAIL[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    unsigned char extension[24] = {};
    std::uint32_t coding = 0;
    if (fmtSize >= 40 && readBytes(extension, 24) &&
        std::memcmp(extension + 12, AUDIO_GUID_TAIL, 12) == 0)
        coding = Sound::readByte32(extension + 8);
    if (!isPlayableCoding(coding))
        reportNotPcm();
    return coding;
}

// Editors write longer fmt chunks (18 or 40 bytes) and other chunks (LIST)
// before "data": the rest of the fmt chunk and every other chunk are skipped,
// with RIFF's pad byte after an odd size (counted in 64 bits: a size of
// 0xFFFFFFFF and its pad would wrap to nothing). Past the end of the file
// the tag and the size read like a header cut short: each read that comes
// up empty is reported, and so is the missing "data" tag between them.
void WavReader::findData(WavHeader& header, std::uint32_t fmtBodyRead)
{
    if (header.fmtSize > fmtBodyRead)
        skip(std::uint64_t(header.fmtSize) - fmtBodyRead + (header.fmtSize & 1));
    for (;;) {
        unsigned char tag[4] = {};
        const bool hasTag = readBytes(tag, 4);
        header.hasData = std::memcmp(tag, "data", 4) == 0;
        if (!header.hasData && !hasTag)
            report(String("LoadWav: ") + NOT_A_WAV + "(no data subchunk): ");
        const std::uint32_t size = read32();
        if (header.hasData) {
            header.dataSize = size;
            return;
        }
        if (!hasTag)
            return;
        skip(std::uint64_t(size) + (size & 1));
    }
}

SampleFormat WavReader::formatOf(const WavHeader& header)
{
    if (!isPlayableCoding(header.coding))
        return {};
    const bool isCompanded = header.coding != std::uint32_t(WavCoding::PCM);
    if (isCompanded && header.bitsPerSample != 8) {
        report(
            "LoadWav: Wrong wav file format. Only 8-bit mu-law and A-law samples can be played: ");
        return {};
    }
    // Other depths would play as noise.
    if (header.bitsPerSample != 8 && header.bitsPerSample != 16) {
        report("LoadWav: Wrong wav file format. Only 8 and 16 bits per sample can be played: ");
        return {};
    }
    const SampleFormat format =
        formatFor(header.channels, isCompanded ? 2 : header.bitsPerSample / 8);
    if (format.alFormat == AL_NONE)
        report(cannotPlayChannels("LoadWav", header.channels));
    return format;
}

// A file shorter than its data size gives what it holds; memory grows with
// what was read, never with the size the file claims.
Samples WavReader::readSamples(const WavHeader& header)
{
    Samples samples;
    while (samples.size() < header.dataSize) {
        const size_t loaded = samples.size();
        samples.resize(loaded + std::min<size_t>(BLOCK_SIZE, header.dataSize - loaded));
        const size_t got =
            OSBasics::read(samples.data() + loaded, 1, samples.size() - loaded, file);
        samples.resize(loaded + got);
        if (got == 0)
            break;
    }
    switch (WavCoding(header.coding)) {
    case WavCoding::MU_LAW:
        return expandCodes(samples, MU_LAW_TABLE);
    case WavCoding::A_LAW:
        return expandCodes(samples, A_LAW_TABLE);
    default:
        return samples;
    }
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

struct DecodedOgg {
    Samples samples;
    bool formatChanged = false;
};

// Little-endian signed 16-bit samples until the end of the stream, the first
// decoding error, or the first chained stream whose channels or rate differ
// from the first one's: one buffer holds one format, and those samples would
// play as garbage. What came before stays.
DecodedOgg decodeOgg(OggVorbis_File& stream, int channels, long rate)
{
    DecodedOgg decoded;
    char block[BLOCK_SIZE];
    int bitstream = 0;
    for (;;) {
        const long got = ov_read(&stream, block, int(BLOCK_SIZE), 0, 2, 1, &bitstream);
        if (got <= 0)
            break;
        const vorbis_info* info = ov_info(&stream, bitstream);
        if (!info || info->channels != channels || info->rate != rate) {
            decoded.formatChanged = true;
            break;
        }
        decoded.samples.insert(decoded.samples.end(), block, block + got);
    }
    return decoded;
}

// Vorbis puts the centre between the front pair and the LFE last; OpenAL
// takes the WAV order. Each row lists, for OpenAL's channels in turn, the
// Vorbis channel that goes there.
const std::vector<int>& vorbisChannelOrder(int channels)
{
    static const std::vector<int> SAME;
    static const std::vector<int> SURROUND_51 = {0, 2, 1, 5, 3, 4};
    static const std::vector<int> SURROUND_61 = {0, 2, 1, 6, 5, 3, 4};
    static const std::vector<int> SURROUND_71 = {0, 2, 1, 7, 5, 6, 3, 4};
    switch (channels) {
    case 6:
        return SURROUND_51;
    case 7:
        return SURROUND_61;
    case 8:
        return SURROUND_71;
    default:
        return SAME;
    }
}

void reorderVorbisChannels(Samples& samples, int channels)
{
    const std::vector<int>& order = vorbisChannelOrder(channels);
    if (order.empty())
        return;
    const size_t frameBytes = size_t(channels) * 2;
    Samples frame(frameBytes);
    for (size_t at = 0; at + frameBytes <= samples.size(); at += frameBytes) {
        std::copy_n(samples.begin() + long(at), frameBytes, frame.begin());
        for (int channel = 0; channel < channels; ++channel)
            std::copy_n(frame.begin() + order[size_t(channel)] * 2, 2,
                        samples.begin() + long(at) + channel * 2);
    }
}

// vorbisfile does not close the file when it cannot open the stream. The
// stream's first information goes before ov_clear frees it.
void loadOggInto(Sound& sound, ALuint buffer, OSFILE* file, const String& fileName)
{
    OggVorbis_File stream;
    if (ov_open_callbacks(file, &stream, nullptr, 0, OGG_CALLBACKS) < 0) {
        OSBasics::close(file);
        sound.soundError("Error loading OGG file!\n");
        return;
    }
    // vorbisfile opens some chained files (those whose first stream is
    // short) at their second stream; a seek to the start brings the first
    // one back.
    if (ov_streams(&stream) > 1)
        ov_raw_seek(&stream, 0);
    const vorbis_info* info = ov_info(&stream, -1);
    const int channels = info ? info->channels : 0;
    const long rate = info ? info->rate : 0;
    const SampleFormat format = formatFor(channels, 2);
    if (format.alFormat == AL_NONE) {
        ov_clear(&stream);
        sound.soundError(info ? cannotPlayChannels("LoadOgg", channels) + fileName
                              : String("Error loading OGG file!\n"));
        return;
    }
    DecodedOgg decoded = decodeOgg(stream, channels, rate);
    ov_clear(&stream);
    if (decoded.formatChanged)
        sound.soundError(
            "LoadOgg: A chained stream changes channels or rate; only the samples before it "
            "play: " +
            fileName);
    reorderVorbisChannels(decoded.samples, channels);
    upload(buffer, format, decoded.samples, rate);
}

}  // namespace

unsigned int Sound::loadWAV(const String& fileName)
{
    OSFILE* file = openSoundFile(*this, fileName, "LoadWav: Could not load wav from " + fileName);
    if (!file)
        return 0;
    alGetError();
    WavReader reader(*this, file, fileName);
    const WavHeader header = reader.readHeader();
    const SampleFormat format = header.hasData ? reader.formatOf(header) : SampleFormat();
    Samples samples;
    if (format.alFormat != AL_NONE)
        samples = reader.readSamples(header);
    OSBasics::close(file);

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        soundError("LoadWav: Could not generate buffer");
    if (!buffer)
        soundError("LoadWav: Could not generate buffer");
    if (format.alFormat == AL_NONE)
        return buffer;
    upload(buffer, format, samples, header.sampleRate);
    if (alGetError() != AL_NO_ERROR)
        soundError("LoadWav: Could not load buffer data");
    return buffer;
}

unsigned int Sound::loadOGG(const String& fileName)
{
    OSFILE* file = openSoundFile(*this, fileName, "Error loading OGG file!\n");
    if (!alcGetCurrentContext())
        return 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (file)
        loadOggInto(*this, buffer, file, fileName);
    return buffer;
}

}  // namespace Zarnock
