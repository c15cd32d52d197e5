/*
 * Builds sound data for tests: WAV files assembled field by field as little-endian bytes, 16-bit
 * sine-tone samples, and Ogg Vorbis files encoded with libvorbis into the test's temporary folder.
 * wavFile lays out the fmt body first so that it can be padded, then wraps it and the data chunk
 * in a body whose length the RIFF header records. extensibleShape only rewrites a WavShape for
 * wavFile to write. saveOgg writes each OggTone as its own logical stream, with serials 1, 2 and
 * so on, one after another.
 */
#include "SoundFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

namespace Zarnock {

WavBytes wavFile(const WavShape& shape, const std::string& samples)
{
    WavBytes fmt;
    fmt.u16(shape.audioFormat).u16(shape.channels).u32(shape.sampleRate);
    // The byte rate: for the default mono 8-bit shape at 22050 Hz it is 22050 × 1 × 8 / 8 = 22050.
    fmt.u32(shape.sampleRate * shape.channels * shape.bitsPerSample / 8);
    // The block align, 1 byte for the default shape and 4 for stereo 16-bit.
    fmt.u16(shape.channels * shape.bitsPerSample / 8).u16(shape.bitsPerSample);
    fmt.raw(shape.fmtExtension);
    // The body grows to fmtSize but never below 16, and it is never cut: with fmtSize 12, all 16
    // fixed bytes are still written while the size field says 12.
    const std::uint32_t fmtBytes = std::max<std::uint32_t>(shape.fmtSize, 16);
    while (fmt.bytes.size() < fmtBytes)
        fmt.byte(0);
    // A negative dataSize writes the real sample byte count; any other value is written as given,
    // even when it disagrees with the samples.
    const std::uint32_t dataSize =
        shape.dataSize < 0 ? std::uint32_t(samples.size()) : std::uint32_t(shape.dataSize);
    WavBytes body;
    // fmtSize, not the padded body's length, goes in the chunk's size field.
    body.raw(shape.wave).raw(shape.fmt).u32(shape.fmtSize).raw(fmt.bytes);
    body.raw(shape.chunksBeforeData).raw("data").u32(dataSize).raw(samples);
    WavBytes file;
    // The RIFF size counts everything after that field: the form tag, the fmt chunk, any chunks
    // before data, and the data chunk.
    file.raw(shape.riff).u32(std::uint32_t(body.bytes.size())).raw(body.bytes);
    return file;
}

WavShape extensibleShape(WavShape shape, std::uint32_t code, const std::string& guidTail)
{
    // Every channel the mask can name, the lowest first, as WAV orders them.
    const std::uint32_t channelMask = (std::uint32_t(1) << shape.channels) - 1;
    WavBytes extension;
    // The 22 counts the bytes after it (2 + 4 + 4 + 12 with the default 12-byte tail), so the body
    // is 16 + 2 + 22 = 40, the fmtSize set below. Two channels give a mask of 3.
    extension.u16(22).u16(shape.bitsPerSample).u32(channelMask).u32(code).raw(guidTail);
    shape.audioFormat = 0xFFFE;
    shape.fmtSize = 40;
    shape.fmtExtension = extension.bytes;
    return shape;
}

std::string riffChunk(const std::string& tag, const std::string& body)
{
    WavBytes chunk;
    chunk.raw(tag).u32(std::uint32_t(body.size())).raw(body);
    // A 3-byte body gives 8 header bytes, the body and one zero pad, 12 bytes in all, while the
    // size field still says 3.
    if (body.size() % 2)
        chunk.byte(0);
    return chunk.bytes;
}

namespace {

double toneAt(int frame, int sampleRate, double hertz)
{
    // Frame 0 is always 0; at 44100 Hz a 440 Hz tone peaks near frame 44100 / (4 × 440) ≈ 25.
    return std::sin(2 * std::numbers::pi * hertz * frame / sampleRate);
}

// Writes every page the stream has ready; `flush` forces partial pages out.
void writePages(ogg_stream_state& stream, std::ofstream& out, bool flush)
{
    ogg_page page;
    // A flush hands out a page even when it is not full; pageout hands out only full ones.
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
}

double amplitudeOf(const OggTone& tone, int channel)
{
    return size_t(channel) < tone.amplitudes.size() ? tone.amplitudes[size_t(channel)] : 0.5;
}

// One logical stream, its pages written whole.
void writeOggStream(std::ofstream& out, const OggTone& tone, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, tone.channels, tone.sampleRate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    // The three header packets are flushed onto pages of their own before any audio, so the audio
    // packets start on a fresh page.
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& header : headers)
        ogg_stream_packetin(&stream, &header);
    writePages(stream, out, true);

    float** buffer = vorbis_analysis_buffer(&dsp, tone.frames);
    for (int frame = 0; frame < tone.frames; ++frame) {
        for (int channel = 0; channel < tone.channels; ++channel)
            buffer[channel][frame] =
                float(amplitudeOf(tone, channel) * toneAt(frame, tone.sampleRate, tone.hertz));
    }
    vorbis_analysis_wrote(&dsp, tone.frames);
    // Writing 0 frames marks the end of the input, so blockout drains the final blocks.
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            writePages(stream, out, false);
        }
    }
    // The last flush writes whatever partial page remains.
    writePages(stream, out, true);

    // Everything set up above is cleared in the reverse order.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

}  // namespace

std::string toneSamples16(int frames, int channels, int sampleRate, double hertz, double amplitude)
{
    WavBytes samples;
    for (int frame = 0; frame < frames; ++frame) {
        const auto value =
            std::int16_t(std::lround(amplitude * 32767 * toneAt(frame, sampleRate, hertz)));
        for (int channel = 0; channel < channels; ++channel)
            samples.u16(std::uint16_t(value));
    }
    return samples.bytes;
}

std::string saveOgg(const std::string& fileName, const std::vector<OggTone>& streams)
{
    const std::string path = ::testing::TempDir() + fileName;
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < streams.size(); ++i)
        writeOggStream(out, streams[i], int(i) + 1);
    return path;
}

std::string saveOggTone(const std::string& fileName, int frames, int channels, int sampleRate,
                        double hertz)
{
    // The tone's amplitudes list is left empty, so every channel plays at 0.5.
    return saveOgg(fileName, {{frames, channels, sampleRate, hertz}});
}

}  // namespace Zarnock
