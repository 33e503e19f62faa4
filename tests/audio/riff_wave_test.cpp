// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/riff_wave.h"

#include "tests/platform/media_tools.h"
#include "wave_samples.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>

namespace vidmora {
namespace {

// Little-endian pieces of RIFF files.
TBytes operator+(TBytes left, const TBytes& right) {
    // The left operand comes by value, so it can grow in place and a chain such as id + size +
    // data leaves the named operands unchanged.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
// The array of five holds four characters and the terminating zero, which is left out. A literal
// of another length does not compile.
TBytes Text(const char (&fourCC)[5]) {
    return TBytes(fourCC, fourCC + 4);
}
TBytes UInt32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}
// There is no bounds check: at + 3 must lie inside the bytes. The top byte is cast before its
// shift because a byte is promoted to int, where a value of 128 or more would reach the sign bit.
std::uint32_t UInt32At(const TBytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
// A chunk with its size taken from Data, padded to an even length.
TBytes Chunk(const char (&id)[5], const TBytes& data) {
    // The size field counts the data without the padding: three bytes of data give a size of 3 but
    // a chunk of 8 + 3 + 1 = 12 bytes.
    return Text(id) + UInt32(static_cast<std::uint32_t>(data.size())) + data +
           TBytes(data.size() % 2);
}
TBytes RiffWave(const TBytes& chunks) {
    // The RIFF size covers the form type and the chunks, but not the first 8 bytes, so it is the
    // file size less 8.
    return Text("RIFF") + UInt32(static_cast<std::uint32_t>(4 + chunks.size())) + Text("WAVE") +
           chunks;
}
// The first Size bytes of a format record, zeros beyond its 18 bytes.
TBytes FormatBytes(const WAVEFORMATEX& format, std::size_t size) {
    TBytes bytes(size);
    // The minimum keeps the copy inside both the record and the result. A size of 16 drops cbSize,
    // and 14 drops wBitsPerSample as well.
    std::memcpy(bytes.data(), &format, std::min(size, sizeof format));
    return bytes;
}

const WAVEFORMATEX Mono16 = StandardFormat(Mono16bit8000Hz);
const TBytes Samples = Bytes16({1, 2, 3});

void Load(TMemoryStream& stream, const TBytes& bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TBytes Contents(TMemoryStream& stream) {
    return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Writes a whole wave as the recorder does: header, samples, then the chunks are closed.
bool WriteWave(TStream& stream, const WAVEFORMATEX& format, const TBytes& samples) {
    TRiffChunkInfo riffChunk, dataChunk;
    const auto riff = StartWaveOnStream(stream, format, riffChunk, dataChunk);
    const auto size = static_cast<std::int64_t>(samples.size());
    // The order matters: the data chunk lies inside the RIFF chunk and must be closed first, so
    // that its final length and padding are counted in the RIFF size. A failed start or a short
    // write ends the chain and leaves both chunks unclosed.
    return riff && riff->Write(samples.data(), size) == size && riff->Ascend(dataChunk) &&
           riff->Ascend(riffChunk);
}

struct THeader {
    bool Read = false;
    TWaveFormatPtr Format;
    std::uint32_t DataSize = 0, DataOffset = 0;
};

THeader ReadHeader(const TBytes& bytes) {
    TMemoryStream stream;
    Load(stream, bytes);
    THeader header;
    // Nothing rewinds the stream after Load, so the reader gets it as the write left it and must
    // find the start itself.
    header.Read =
        ReadWaveHeaderFromStream(stream, header.Format, header.DataSize, header.DataOffset);
    return header;
}

TEST(RiffWave, AnEmptyWaveIsTheBareHeader) {
    TMemoryStream stream;
    ASSERT_TRUE(WriteWave(stream, Mono16, {}));
    const TBytes expected = RiffWave(Chunk("fmt ", FormatBytes(Mono16, 18)) + Chunk("data", {}));
    // 12 bytes of RIFF header, 8 + 18 of fmt and 8 of data header make 46; the RIFF size is 46 - 8
    // = 38.
    ASSERT_EQ(expected.size(), 46u);
    EXPECT_EQ(UInt32At(expected, 4), 38u);
    EXPECT_EQ(Contents(stream), expected);
}

TEST(RiffWave, OddDataIsPaddedAndCountedInTheRiffSize) {
    TMemoryStream stream;
    const TBytes samples{1, 2, 3};
    ASSERT_TRUE(WriteWave(stream, StandardFormat(Mono8Bit8000Hz), samples));
    const TBytes bytes = Contents(stream);
    // 46 bytes of header, 3 samples and 1 padding byte make 50. The RIFF size, 50 - 8 = 42,
    // includes the padding, while the data size at offset 42 stays 3.
    ASSERT_EQ(bytes.size(), 50u);
    EXPECT_EQ(UInt32At(bytes, 4), 42u);
    EXPECT_EQ(UInt32At(bytes, 42), 3u);
    EXPECT_EQ(bytes.back(), 0);
}

TEST(RiffWave, StartingAWaveReplacesWhatTheStreamHeld) {
    TMemoryStream stream;
    // The old content is longer than a header, so the size of 46 expected below shows that the
    // stream was cut and not just overwritten at its start.
    Load(stream, TBytes(1000, 0xAA));
    TRiffChunkInfo riffChunk, dataChunk;
    const auto riff = StartWaveOnStream(stream, Mono16, riffChunk, dataChunk);
    ASSERT_TRUE(riff);
    EXPECT_EQ(riff->Position(), 46);
    EXPECT_EQ(stream.Size(), 46);
    EXPECT_EQ(dataChunk.DataOffset, 46);
}

TEST(RiffWave, AWrittenWaveReadsBack) {
    TMemoryStream stream;
    ASSERT_TRUE(WriteWave(stream, Mono16, Samples));
    TWaveFormatPtr read;
    std::uint32_t dataSize = 0, dataOffset = 0;
    const auto riff = OpenRiffOnStream(stream);
    ASSERT_TRUE(riff);
    // Offset 30 is in the middle of the fmt chunk. The read must therefore go to the start by
    // itself and afterwards return here.
    riff->Seek(30, soBeginning);
    ASSERT_TRUE(ReadRiffWaveHeader(*riff, read, dataSize, dataOffset));
    EXPECT_EQ(std::memcmp(read.get(), &Mono16, sizeof Mono16), 0);
    EXPECT_EQ(dataSize, Samples.size());
    EXPECT_EQ(dataOffset, 46u);
    EXPECT_EQ(riff->Position(), 30) << "the handle's position is kept";
}

TEST(RiffWave, FfprobeReadsWrittenWaves) {
    const QTemporaryDir folder;
    struct TCase {
        TPCMFormat Format;
        const char* Codec;
    };
    for (const TCase& c :
         {TCase{Stereo16bit22050Hz, "pcm_s16le"}, TCase{Mono8bit11025Hz, "pcm_u8"}}) {
        const WAVEFORMATEX format = StandardFormat(c.Format);
        const std::string fileName = folder.filePath("sound.wav").toStdString();
        {
            // The stream lives in its own block so that it is destroyed before ffprobe opens the
            // file by name.
            TFileStream file(fileName, fmCreate);
            ASSERT_TRUE(WriteWave(file, format, Sine(format, 2.0, 440, 0.5)));
        }
        const auto fields = ProbeStream(fileName, "a");
        EXPECT_EQ(fields.at("codec_name"), c.Codec);
        EXPECT_EQ(fields.at("sample_rate"), std::to_string(format.nSamplesPerSec));
        EXPECT_EQ(fields.at("channels"), std::to_string(format.nChannels));
        EXPECT_EQ(fields.at("duration"), "2.000000");
    }
}

TEST(ReadWaveHeader, ShortFormatChunksGiveAWholeRecord) {
    struct TCase {
        const char* Name;
        TBytes File;
        std::uint16_t Bits;
        std::uint32_t DataOffset;
    };
    const TBytes data = Chunk("data", Samples);
    // The data offsets are sums of what precedes the samples. In the last case that is 12 for the
    // RIFF header, 8 + 4 for LIST, 8 + 16 for fmt, 8 + 3 + 1 for the padded fact and 8 for the
    // data header: 68.
    const TCase cases[] = {
        {"16-byte fmt", RiffWave(Chunk("fmt ", FormatBytes(Mono16, 16)) + data), 16, 44},
        {"14-byte fmt", RiffWave(Chunk("fmt ", FormatBytes(Mono16, 14)) + data), 0, 42},
        {"other chunks around",
         RiffWave(Chunk("LIST", Text("INFO")) + Chunk("fmt ", FormatBytes(Mono16, 16)) +
                  Chunk("fact", {1, 2, 3}) + data),
         16, 68},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const THeader header = ReadHeader(c.File);
        ASSERT_TRUE(header.Read);
        EXPECT_EQ(header.Format->cbSize, 0);
        EXPECT_EQ(header.Format->nSamplesPerSec, 8000u);
        // A 14-byte fmt ends just before wBitsPerSample, so that field must read as 0 and not as
        // leftover memory.
        EXPECT_EQ(header.Format->wBitsPerSample, c.Bits);
        EXPECT_EQ(header.DataSize, Samples.size());
        EXPECT_EQ(header.DataOffset, c.DataOffset);
    }
}

TEST(ReadWaveHeader, CodecDataOfTheFormatIsKept) {
    WAVEFORMATEX adpcm{2, 1, 8000, 4096, 256, 4, 2};
    const TBytes format = FormatBytes(adpcm, 18) + TBytes{0xF9, 0x01};
    const THeader header = ReadHeader(RiffWave(Chunk("fmt ", format) + Chunk("data", Samples)));
    ASSERT_TRUE(header.Read);
    ASSERT_EQ(header.Format->cbSize, 2);
    // The comparison runs over 20 bytes, two past the fixed record, so the memory behind Format
    // must hold the cbSize extra bytes too.
    EXPECT_EQ(std::memcmp(header.Format.get(), format.data(), format.size()), 0);
}

TEST(ReadWaveHeader, BrokenFilesFailCleanly) {
    const TBytes format = Chunk("fmt ", FormatBytes(Mono16, 18));
    const TBytes good = RiffWave(format + Chunk("data", Samples));
    const auto cut = [&](std::size_t size) { return TBytes(good.begin(), good.begin() + size); };
    // Patches a copy of the good file. The size fields are at 4 for RIFF, 16 for fmt and 42 for
    // data.
    const auto withUInt32 = [&](std::size_t at, std::uint32_t value) {
        TBytes bytes = good;
        std::memcpy(bytes.data() + at, UInt32(value).data(), 4);
        return bytes;
    };
    // The record claims 100 bytes of codec data, but its chunk below ends after the 18 bytes of
    // the record.
    WAVEFORMATEX moreCodecData = Mono16;
    moreCodecData.cbSize = 100;
    const std::uint32_t dataSizeAt = 42;
    struct TCase {
        const char* Name;
        TBytes File;
    };
    // Sizes near 4 GiB catch sums that wrap in 32 bits: the fmt data starts at 20, and 20 +
    // 0xFFFFFFFE would give 18, which seems to be inside the file. The fmt of 18 + 65536 bytes is
    // one more than a 16-bit cbSize can describe. Using the file size as the RIFF size reaches 8
    // bytes too far.
    const TCase cases[] = {
        {"empty", {}},
        {"cut in the RIFF header", cut(10)},
        {"cut in the fmt chunk", cut(30)},
        {"cut in the data chunk header", cut(44)},
        {"data size past the end", withUInt32(dataSizeAt, 1000)},
        {"data size near 4 GiB", withUInt32(dataSizeAt, 0xFFFFFFFF)},
        {"fmt size near 4 GiB", withUInt32(16, 0xFFFFFFFE)},
        {"RIFF size past the end", withUInt32(4, static_cast<std::uint32_t>(good.size()))},
        {"RIFF size near 4 GiB", withUInt32(4, 0xFFFFFFFF)},
        {"RIFF size too small for its form", withUInt32(4, 2)},
        {"fmt of 12 bytes", RiffWave(Chunk("fmt ", FormatBytes(Mono16, 12)) + Chunk("data", {}))},
        {"fmt larger than any format",
         RiffWave(Chunk("fmt ", FormatBytes(Mono16, 18 + 65536)) + Chunk("data", {}))},
        {"codec data beyond the fmt chunk",
         RiffWave(Chunk("fmt ", FormatBytes(moreCodecData, 18)) + Chunk("data", {}))},
        {"no data chunk", RiffWave(format + Chunk("LIST", Text("INFO")))},
        {"data before fmt", RiffWave(Chunk("data", Samples) + format)},
        {"no fmt chunk", RiffWave(Chunk("data", Samples))},
        {"data outside the RIFF", RiffWave(format) + Chunk("data", Samples)},
        {"not a wave", Text("RIFF") + UInt32(4 + 8 + 18) + Text("AVI ") + format},
        {"not RIFF", Text("RIFX") + TBytes(good.begin() + 4, good.end())},
    };
    for (const TCase& c : cases) {
        const THeader header = ReadHeader(c.File);
        EXPECT_FALSE(header.Read) << c.Name;
        // A failed read must also leave no format behind, even where the fmt chunk was good and
        // the fault came later.
        EXPECT_FALSE(header.Format) << c.Name;
    }
}

// A stream whose reads and writes fail once it is broken, as a file on a vanished disk.
class TFailingStream : public TMemoryStream {
public:
    // Starts as false so that a test can fill the stream before breaking it.
    bool Broken = false;

    std::int64_t Read(void* buffer, std::int64_t count) override {
        if (Broken) throw EStreamError("read failed");
        return TMemoryStream::Read(buffer, count);
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (Broken) throw EStreamError("write failed");
        return TMemoryStream::Write(buffer, count);
    }
};

TEST(RiffWave, AFailingStreamGivesFailureNotAnException) {
    TFailingStream stream;
    Load(stream, RiffWave(Chunk("fmt ", FormatBytes(Mono16, 18)) + Chunk("data", Samples)));
    stream.Broken = true;
    // The reader is called directly because ReadHeader makes a plain memory stream of its own,
    // which cannot fail this way.
    THeader header;
    EXPECT_FALSE(
        ReadWaveHeaderFromStream(stream, header.Format, header.DataSize, header.DataOffset));
    TRiffChunkInfo riffChunk, dataChunk;
    // The result is an empty handle; an EStreamError that escaped from either call would fail the
    // test.
    EXPECT_FALSE(StartWaveOnStream(stream, Mono16, riffChunk, dataChunk));
}

} // namespace
} // namespace vidmora
