// Sound files made by tests: WAV files field by field (for the reader's
// header paths), sine tones as 16-bit samples, and Ogg Vorbis files encoded
// with libvorbisenc. Files go to the test's temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LittleEndianBytes.h"

namespace Zarnock {

class WavBytes : public LittleEndianBytes<WavBytes> {};

// The fields of a WAV file as a test varies them; the defaults make the
// canonical 44-byte header of mono 8-bit sound at 22050 Hz.
struct WavShape {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::string fmt = "fmt ";
    std::uint32_t fmtSize = 16;
    std::uint16_t audioFormat = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint16_t bitsPerSample = 8;
    // Bytes of the fmt body after its 16 fixed bytes, within fmtSize.
    std::string fmtExtension;
    // Whole chunks between the fmt chunk and "data".
    std::string chunksBeforeData;
    // The data size field; by default the size of the samples.
    std::int64_t dataSize = -1;
};

// The default shape as `change` leaves it.
template <typename Change>
WavShape wavShape(Change change)
{
    WavShape shape;
    change(shape);
    return shape;
}

// The fmt body is padded with zero bytes up to fmtSize; it holds 16 bytes
// when fmtSize says less.
WavBytes wavFile(const WavShape& shape, const std::string& samples);

// The tail of every audio sub-format GUID, after its format code.
inline const std::string AUDIO_GUID_TAIL("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);

// The shape of an extensible header (format tag 0xFFFE, 40-byte fmt chunk)
// whose sub-format GUID is `code` followed by `guidTail`, for every channel.
WavShape extensibleShape(WavShape shape, std::uint32_t code,
                         const std::string& guidTail = AUDIO_GUID_TAIL);

// One chunk: tag, size, body and RIFF's pad byte after an odd size.
std::string riffChunk(const std::string& tag, const std::string& body);

// `frames` frames of a sine tone, the same on every channel, as 16-bit
// little-endian samples.
std::string toneSamples16(int frames, int channels, int sampleRate, double hertz, double amplitude);

// One logical stream of an Ogg Vorbis file: a tone on every channel, each
// channel at its own amplitude (0.5 on channels the list leaves out).
struct OggTone {
    int frames;
    int channels;
    int sampleRate;
    double hertz = 440;
    std::vector<double> amplitudes = {};
};

// An Ogg Vorbis file of these streams one after the other (a chained file
// when there are several); the path.
std::string saveOgg(const std::string& fileName, const std::vector<OggTone>& streams);

// An Ogg Vorbis file of `frames` frames of that tone; the path.
std::string saveOggTone(const std::string& fileName, int frames, int channels, int sampleRate,
                        double hertz);

}  // namespace Zarnock
