// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi_test_files.h"

#include "platform/avi/avi_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

using namespace vidmora;

namespace {

// Builds the video and sound files the tests use and takes finished AVI files apart again. Video
// goes through the AVI writer, with frames computed from their number, so a test can compute them
// again and compare them with what it reads back. Sound is put together from the inside out:
// format bytes and samples are wrapped in chunks, the chunks in a RIFF list, and the result is
// written as it is. The listing of 'movi' chunks walks the raw bytes itself, so it does not depend
// on the AVI reader.
void PutId(TBytes& bytes, const std::string& id) {
    bytes.insert(bytes.end(), id.begin(), id.end());
}

// 96 bytes, already a multiple of four, so stored rows need no padding and row offsets are plain
// multiples of this.
constexpr int RowSize = FrameWidth * 3;

} // namespace

bool HasFrame(int position) {
    return std::find(Frames.begin(), Frames.end(), position) != Frames.end();
}

BITMAPINFOHEADER DibHeader(int width, int height, int bits) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(bits);
    // A row takes whole 32-bit words: 5 pixels at 24 bits are 120 bits, which round up to 4 words,
    // or 16 bytes.
    header.biSizeImage = static_cast<std::uint32_t>(((width * bits + 31) / 32) * 4 * height);
    return header;
}

TBytes FrameFormat() {
    TBytes format;
    Put32(format, 40);
    Put32(format, FrameWidth);
    Put32(format, FrameHeight);
    Put16(format, 1);
    Put16(format, 24);
    Put32(format, 0); // BI_RGB
    Put32(format, FrameSize);
    // These 16 zero bytes bring the format to the 40 that its first field announces.
    for (int field = 0; field < 4; ++field)
        Put32(format, 0);
    return format;
}

TBytes Frame(int number) {
    TBytes frame(FrameSize);
    // The sum wraps at 256. Neighbouring frames differ by 31 in each byte, so a frame returned for
    // the wrong position does not compare equal: frame 0 starts 0, 7, 14 and frame 1 starts 31,
    // 38, 45.
    for (int at = 0; at < FrameSize; ++at)
        frame[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(at * 7 + number * 31);
    return frame;
}

TBytes DecodedFrame(int number) {
    const TBytes stored = Frame(number);
    TBytes decoded;
    // The last stored row, bytes 1440 to 1535, is the top of the picture and so comes first.
    for (int row = FrameHeight - 1; row >= 0; --row)
        decoded.insert(decoded.end(), stored.begin() + row * RowSize,
                       stored.begin() + (row + 1) * RowSize);
    return decoded;
}

bool WriteVideoFile(const std::string& fileName, const std::vector<int>& frames, int length,
                    const TAviFileSettings& settings, std::uint32_t rate) {
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviFile> file = CreateAviFile(fileName, settings, error);
    if (!file) return false;
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.dwRate = rate;
    info.dwScale = 1;
    info.dwQuality = 7500;
    info.rcFrame = {0, 0, FrameWidth, FrameHeight};
    info.szName = "Screen";
    TAviStream* video = file->CreateStream(info, error);
    const TBytes format = FrameFormat();
    bool written = video && video->SetFormat(0, format.data(), std::ssize(format)) == AVIERR_OK;
    for (int position = 0; position < length && written; ++position) {
        // With Frames and 13 positions, 3 is passed over and left to the write at 4, while 12 is
        // written without data or key frame flag, so that the stream reaches its full length.
        const bool empty = std::find(frames.begin(), frames.end(), position) == frames.end();
        // Positions skipped before a frame become empty frames; a last one is written empty.
        if (empty && position + 1 < length) continue;
        const TBytes frame = empty ? TBytes() : Frame(position);
        written = video->Write(position, 1, frame.data(), std::ssize(frame),
                               empty ? 0 : AVIIF_KEYFRAME) == AVIERR_OK;
    }
    // Close stands first in the condition, so it is called even after a failed write.
    return file->Close() == AVIERR_OK && written;
}

TBytes Sound(int samples) {
    TBytes sound;
    // The pitch rises with the sample number, so sound that is shifted or out of order does not
    // match. The value goes through a signed type first, because converting a negative double
    // straight to an unsigned one is undefined.
    for (int sample = 0; sample < samples; ++sample)
        Put16(sound, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                         12000 * std::sin(sample * (0.01 + sample * 1e-6)))));
    return sound;
}

TBytes SoundFormat(std::uint16_t tag, int bits, int channels, std::uint32_t channelMask) {
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    TBytes format;
    Put16(format, channelMask != 0 ? 0xFFFE : tag);
    Put16(format, static_cast<std::uint16_t>(channels));
    Put32(format, SampleRate);
    Put32(format, SampleRate * blockAlign);
    Put16(format, blockAlign);
    Put16(format, static_cast<std::uint16_t>(bits));
    if (channelMask == 0) {
        Put16(format, 0);
        return format;
    }
    // 22 counts the bytes that follow it: 2 for the valid bits, 4 for the mask and 16 for the
    // GUID.
    for (int field : {22, bits})
        Put16(format, static_cast<std::uint16_t>(field));
    // The channel mask, then the GUID of the format tag, KSDATAFORMAT_SUBTYPE_PCM and the like.
    for (std::uint32_t field :
         {channelMask, std::uint32_t{tag}, 0x00100000u, 0xAA000080u, 0x719B3800u})
        Put32(format, field);
    return format;
}

TBytes PcmFormat(TWaveFormatKind kind) {
    TBytes format = SoundFormat(1, 16, 1, kind == TWaveFormatKind::Extensible ? 0x4 : 0);
    // Cuts off the two-byte extension size, the only difference from the 18-byte form.
    if (kind == TWaveFormatKind::PcmWaveFormat) format.resize(16);
    return format;
}

TBytes Chunk(const std::string& id, const TBytes& data) {
    TBytes chunk;
    PutId(chunk, id);
    Put32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The pad byte is not counted in the size: 3 bytes of data give a size of 3 and a chunk of 12
    // bytes.
    if (data.size() % 2 != 0) chunk.push_back(0);
    return chunk;
}

TBytes List(const std::string& id, const std::string& type, const std::vector<TBytes>& chunks) {
    TBytes data;
    // The type is part of the data, so a list without chunks still has a size of 4.
    PutId(data, type);
    for (const TBytes& chunk : chunks)
        data.insert(data.end(), chunk.begin(), chunk.end());
    return Chunk(id, data);
}

TBytes WaveFile(const TBytes& format, const TBytes& data) {
    return List("RIFF", "WAVE", {Chunk("fmt ", format), Chunk("data", data)});
}

std::vector<std::string> MoviChunks(const std::string& fileName) {
    const TBytes bytes = ReadBytes(fileName);
    const auto id = [&](std::size_t at) {
        return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    };
    // The size in the header of the chunk at At.
    const auto size = [&](std::size_t at) {
        return std::size_t{bytes[at + 4]} | std::size_t{bytes[at + 5]} << 8 |
               std::size_t{bytes[at + 6]} << 16 | std::size_t{bytes[at + 7]} << 24;
    };
    const auto chunksIn = [&](std::size_t begin, std::size_t end) {
        std::vector<std::size_t> positions;
        // A size in a header may reach past the end of a file cut short, so the walk is held to
        // the bytes there are.
        end = std::min(end, bytes.size());
        // Only the 8 header bytes have to fit, so a chunk whose data is cut off is still listed,
        // with the size its header gives.
        for (std::size_t at = begin; at + 8 <= end; at += 8 + size(at) + size(at) % 2)
            positions.push_back(at);
        return positions;
    };
    if (bytes.size() < 12) return {};
    // The first 12 bytes are "RIFF", the size and the form type; the size counts from byte 8.
    for (const std::size_t list : chunksIn(12, 8 + size(0))) {
        if (id(list) != "LIST" || id(list + 8) != "movi") continue;
        std::vector<std::string> chunks;
        for (const std::size_t chunk : chunksIn(list + 12, list + 8 + size(list)))
            chunks.push_back(id(chunk) + ":" + std::to_string(size(chunk)));
        return chunks;
    }
    return {};
}

void WriteBytes(const std::string& fileName, const TBytes& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the file can be
    // read right after the call.
    std::ofstream(fileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

TBytes ReadBytes(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes, and a file that cannot be opened gives an
    // empty result.
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
