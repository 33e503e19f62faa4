// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pcm_buffer.h"
#include "audio/riff_wave.h"
#include "audio/wave_stream_adapter.h"

#include "full_disk.h"
#include "wave_samples.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <functional>

namespace vidmora {
namespace {

// Runs TWaveStreamAdapter through recording, reading, editing, converting and comparing waves.
// Most tests run twice, once on a memory stream and once on a file, since the adapter can work
// directly on memory but has to copy otherwise. Record writes a wave in the required order,
// BeginWrite, WriteData, EndWrite, and BytesOf reads the samples back between BeginReadData and
// EndReadData. Sizes are checked in the raw stream as well: the header takes 46 bytes, with the
// RIFF size at offset 4 and the data size at 42.
const WAVEFORMATEX Mono16 = StandardFormat(Mono16bit8000Hz); // 16 bytes, 8 samples a millisecond
const WAVEFORMATEX Mono8 = StandardFormat(Mono8Bit8000Hz);

using TSamples = std::vector<std::int16_t>;

// The upper end is not included: Ramp(0, 8) has 8 samples.
TSamples Ramp(int from, int to) {
    TSamples samples;
    for (int value = from; value < to; ++value)
        samples.push_back(static_cast<std::int16_t>(value));
    return samples;
}

// Joins the samples one after the other, it does not add their values.
TSamples operator+(TSamples left, const TSamples& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Stops at the first step that fails. After a short write EndWrite is not called and the wave
// stays in recording.
bool Record(TWaveStreamAdapter& wave, const WAVEFORMATEX& format, const TBytes& bytes) {
    return wave.BeginWrite(format) &&
           wave.WriteData(bytes.data(), static_cast<std::int64_t>(bytes.size())) ==
               static_cast<std::int64_t>(bytes.size()) &&
           wave.EndWrite();
}

TBytes BytesOf(TWaveStreamAdapter& wave) {
    // Room for 16 bytes more than the wave claims, so that reading past the samples would show as
    // a longer result.
    TBytes bytes(wave.DataSize() + 16);
    if (!wave.BeginReadData()) return {};
    // ReadData returns -1 on failure, which becomes an empty result here.
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(
        wave.ReadData(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0)));
    wave.EndReadData();
    return bytes;
}

// Reads from the start and leaves the stream at its end, which is also where a recording in
// progress goes on.
TBytes StreamBytes(TStream& stream) {
    TBytes bytes(static_cast<std::size_t>(stream.Size()));
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

// Copied, as the offset need not be aligned for a 32-bit read.
std::uint32_t UInt32At(const TBytes& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Waves in memory and in files: the edits work on a memory stream's memory and on copies.
class WaveStreamAdapter : public testing::TestWithParam<bool> {
protected:
    // The test parameter selects the kind: true for a file, false for memory.
    std::unique_ptr<TStream> NewStream() {
        if (!GetParam()) return std::make_unique<TMemoryStream>();
        // The counter gives each file of a test its own name, since several waves can be open at
        // once.
        const std::string name = FFolder.filePath(QString::number(++FFiles)).toStdString();
        return std::make_unique<TFileStream>(name, fmCreate);
    }
    std::unique_ptr<TWaveStreamAdapter> NewWave(const WAVEFORMATEX& format, const TBytes& bytes) {
        // The adapter takes over the stream, so the wave lives as long as the returned pointer.
        auto wave = std::make_unique<TWaveStreamAdapter>(NewStream());
        EXPECT_TRUE(Record(*wave, format, bytes));
        return wave;
    }

    QTemporaryDir FFolder;
    int FFiles = 0;
};

// Replaces the parameter in the test names, so a failure tells which kind of stream it came from.
INSTANTIATE_TEST_SUITE_P(InMemoryAndInFiles, WaveStreamAdapter, testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST_P(WaveStreamAdapter, RecordingWritesTheHeaderFirstAndTheSizesLast) {
    TWaveStreamAdapter wave(NewStream());
    ASSERT_TRUE(wave.BeginWrite(Mono16));
    // 12 bytes of RIFF and WAVE, 8 + 18 for the format chunk and 8 for the head of the data chunk.
    EXPECT_EQ(wave.Stream().Size(), 46);
    EXPECT_FALSE(wave.IsValid()) << "no details while writing";
    EXPECT_EQ(wave.DataSize(), 0u);
    const TBytes first = Bytes16(Ramp(0, 40)), second = Bytes16(Ramp(40, 80));
    EXPECT_EQ(wave.WriteData(first.data(), 80), 80);
    EXPECT_EQ(wave.WriteData(second.data(), 80), 80);
    ASSERT_TRUE(wave.EndWrite());
    EXPECT_TRUE(wave.IsValid());
    EXPECT_EQ(wave.DataSize(), 160u);
    EXPECT_EQ(wave.DataOffset(), 46u);
    // 160 bytes at 16 a millisecond.
    EXPECT_EQ(wave.DurationMs(), 10u);
    EXPECT_EQ(wave.Stream().Size(), 206);
    // The RIFF size leaves out its own 8-byte head: 206 - 8 = 198.
    EXPECT_EQ(UInt32At(StreamBytes(wave.Stream()), 4), 198u);
    EXPECT_EQ(Samples16(BytesOf(wave)), Ramp(0, 80));
}

TEST_P(WaveStreamAdapter, AnEmptyRecordingIsTheBareHeader) {
    TWaveStreamAdapter wave(NewStream());
    ASSERT_TRUE(wave.BeginWrite(Mono16));
    ASSERT_TRUE(wave.EndWrite());
    const TBytes bytes = StreamBytes(wave.Stream());
    EXPECT_EQ(bytes.size(), 46u);
    // 46 - 8 = 38, with no pad byte, as an empty data chunk is even.
    EXPECT_EQ(UInt32At(bytes, 4), 38u);
    EXPECT_EQ(UInt32At(bytes, 42), 0u);
    EXPECT_TRUE(wave.IsValid());
}

TEST_P(WaveStreamAdapter, WritingIsRefusedOutsideARecording) {
    TWaveStreamAdapter wave(NewStream());
    const TBytes bytes = Bytes16(Ramp(0, 8));
    // -1 stands for a refused call, apart from 0 for nothing written.
    EXPECT_EQ(wave.WriteData(bytes.data(), 16), -1);
    EXPECT_FALSE(wave.EndWrite());
    ASSERT_TRUE(wave.BeginWrite(Mono16));
    wave.WriteData(bytes.data(), 16);
    // Taken in the middle of the recording, to show that the refused BeginWrite below does not
    // touch the stream.
    const TBytes written = StreamBytes(wave.Stream());
    EXPECT_FALSE(wave.BeginWrite(Mono8));
    EXPECT_EQ(StreamBytes(wave.Stream()), written);
    // Reading and writing exclude each other until EndWrite.
    EXPECT_FALSE(wave.BeginReadData());
    ASSERT_TRUE(wave.EndWrite());
    EXPECT_EQ(wave.WriteData(bytes.data(), 16), -1);
    // Only the write inside the recording counts.
    EXPECT_EQ(wave.DataSize(), 16u);
}

TEST_P(WaveStreamAdapter, OddDataKeepsItsPadByteAndReadsBack) {
    const auto wave = NewWave(Mono8, {200, 100, 150});
    const TBytes bytes = StreamBytes(wave->Stream());
    // 46 + 3 samples + 1 pad byte. The RIFF size includes the pad byte, 50 - 8 = 42, but the data
    // size stays 3.
    ASSERT_EQ(bytes.size(), 50u);
    EXPECT_EQ(UInt32At(bytes, 4), 42u);
    EXPECT_EQ(wave->DataSize(), 3u);
    EXPECT_EQ(BytesOf(*wave), (TBytes{200, 100, 150}));
}

TEST_P(WaveStreamAdapter, FreeingTheAdapterWhileRecordingFinishesTheWave) {
    const std::string fileName = FFolder.filePath("freed.wav").toStdString();
    {
        // The block ends without EndWrite, so it is the destructor that has to write the sizes and
        // release the file for the reading below.
        TWaveStreamAdapter wave(std::make_unique<TFileStream>(fileName, fmCreate));
        ASSERT_TRUE(wave.BeginWrite(Mono16));
        const TBytes bytes = Bytes16(Ramp(0, 8));
        wave.WriteData(bytes.data(), 16);
    }
    TFileStream file(fileName, fmOpenRead);
    TWaveFormatPtr format;
    std::uint32_t dataSize = 0, dataOffset = 0;
    // Read with the RIFF function and not with an adapter, to see what is really in the file.
    ASSERT_TRUE(ReadWaveHeaderFromStream(file, format, dataSize, dataOffset));
    EXPECT_EQ(dataSize, 16u);
    EXPECT_EQ(file.Size(), 62);
}

// A write that stops short on a full disk leaves the wave ending on its last whole block, with
// sizes that say so, also where the pad byte after odd data no longer fits.
TEST(WaveStreamAdapterOnAFullDisk, KeepsWholeBlocksOnly) {
    struct TCase {
        const char* Name;
        WAVEFORMATEX Format;
        std::int64_t Room; // for samples, after the 46 bytes of the header
        std::uint32_t Kept;
    };
    // 803 bytes hold 200 blocks of 4, so 800 are kept. In the last case the 801 samples fill the
    // disk and their pad byte finds no room.
    const TCase cases[] = {
        {"16-bit stereo, cut inside a block", StandardFormat(Stereo16bit8000Hz), 803, 800},
        {"16-bit mono, cut inside a sample", Mono16, 801, 800},
        {"16-bit mono, cut at a sample", Mono16, 800, 800},
        {"8-bit mono, no room for the pad byte", Mono8, 801, 801},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the adapter, which only borrows it and must be gone first.
        TFullDisk disk(46 + c.Room);
        TWaveStreamAdapter wave(disk);
        ASSERT_TRUE(wave.BeginWrite(c.Format));
        TBytes samples(1600);
        for (std::size_t at = 0; at < samples.size(); ++at)
            samples[at] = static_cast<std::uint8_t>(at * 7);
        EXPECT_EQ(wave.WriteData(samples.data(), 400), 400);
        // Reports the whole blocks that were kept, not the bytes that fitted: with room for 803 it
        // is 800 - 400 = 400.
        EXPECT_EQ(wave.WriteData(samples.data() + 400, 1200), c.Kept - 400);
        wave.EndWrite();
        ASSERT_TRUE(wave.IsValid());
        EXPECT_EQ(wave.DataSize(), c.Kept);
        EXPECT_EQ(BytesOf(wave), TBytes(samples.begin(), samples.begin() + c.Kept));
        const TBytes bytes = StreamBytes(disk);
        EXPECT_EQ(UInt32At(bytes, 42), c.Kept);
        // At least, because the RIFF size may also count a pad byte.
        EXPECT_GE(UInt32At(bytes, 4), 38 + c.Kept) << "the RIFF holds the samples";
    }
}

TEST_P(WaveStreamAdapter, ChangesAreAnnouncedBeforeAndReportedAfter) {
    const auto wave = NewWave(Mono16, Bytes16(Ramp(0, 8)));
    ASSERT_TRUE(wave->IsValid());
    std::vector<std::string> events;
    // Assigned after NewWave, so the first recording is not among the events.
    wave->BeforeChange = [&](TWaveStreamAdapter*) { events.push_back("before"); };
    wave->AfterChange = [&](TWaveStreamAdapter*) { events.push_back("after"); };
    ASSERT_TRUE(Record(*wave, Mono16, Bytes16(Ramp(0, 16))));
    // One pair for the whole recording, not one for each call in it.
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    events.clear();
    wave->Empty();
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    // An emptied adapter holds no wave at all, unlike a recording without samples, which is valid.
    EXPECT_FALSE(wave->IsValid());
}

// Samples is what Wave must hold afterwards, also where Result is false. False mostly goes with an
// unchanged wave, but deleting more than all from the end returns false and still empties it.
// Positions are in milliseconds of 8 samples, so KeepRange(2, 3) keeps the samples 16 to 39. A
// length past the end is cut there, and silence placed past the end is added at the end.
struct TEditCase {
    const char* Name;
    std::function<bool(TWaveStreamAdapter& wave, TWaveStreamAdapter& other)> Edit;
    bool Result;
    TSamples Samples;
};

// Wave holds the samples 0..79 (10 ms), Other 1000..1015 (2 ms).
const TEditCase EditCases[] = {
    {"keep a range", [](auto& w, auto&) { return w.KeepRange(2, 3); }, true, Ramp(16, 40)},
    {"keep up to the end", [](auto& w, auto&) { return w.KeepRange(8, 100); }, true, Ramp(64, 80)},
    {"keep from the end", [](auto& w, auto&) { return w.KeepRange(10, 1); }, false, Ramp(0, 80)},
    {"delete a range", [](auto& w, auto&) { return w.DeleteRange(2, 3); }, true,
     Ramp(0, 16) + Ramp(40, 80)},
    {"delete nothing", [](auto& w, auto&) { return w.DeleteRange(2, 0); }, false, Ramp(0, 80)},
    {"delete from the start", [](auto& w, auto&) { return w.DeleteFromStart(2); }, true,
     Ramp(16, 80)},
    {"delete from the end", [](auto& w, auto&) { return w.DeleteFromEnd(3); }, true, Ramp(0, 56)},
    {"delete more than all from the end",
     [](auto& w, auto&) { return w.DeleteFromEnd(100); },
     false,
     {}},
    {"insert silence", [](auto& w, auto&) { return w.InsertSilenceAt(5, 1); }, true,
     Ramp(0, 40) + TSamples(8) + Ramp(40, 80)},
    {"insert silence past the end", [](auto& w, auto&) { return w.InsertSilenceAt(100, 1); }, true,
     Ramp(0, 80) + TSamples(8)},
    {"copy a range of another", [](auto& w, auto& o) { return w.CopyRangeFrom(o, 1, 5); }, true,
     Ramp(1008, 1016)},
    {"copy from the end of another", [](auto& w, auto& o) { return w.CopyRangeFrom(o, 2, 1); },
     false, Ramp(0, 80)},
    {"insert another", [](auto& w, auto& o) { return w.InsertWave(1, o); }, true,
     Ramp(0, 8) + Ramp(1000, 1016) + Ramp(8, 80)},
    {"insert itself", [](auto& w, auto&) { return w.InsertWave(0, w); }, true,
     Ramp(0, 80) + Ramp(0, 80)},
    {"reverse", [](auto& w, auto&) { return w.Reverse(); }, true,
     [] {
         // Held in a variable, because both iterators must come from the same vector.
         const TSamples ramp = Ramp(0, 80);
         return TSamples(ramp.rbegin(), ramp.rend());
     }()},
    {"double the volume", [](auto& w, auto&) { return w.ScaleVolume(100); }, true,
     [] {
         // ScaleVolume takes the change in percent, so 100 doubles: 0, 2, 4 up to 158.
         TSamples doubled;
         for (int value = 0; value < 160; value += 2)
             doubled.push_back(static_cast<std::int16_t>(value));
         return doubled;
     }()},
    {"join with a gap",
     [](auto& w, auto& o) {
         // The wave is both the target and the second source, so its old samples have to survive
         // until they are copied.
         TWaveStreamAdapter* sources[] = {&o, &w};
         return w.JoinWaves(sources, 1);
     },
     true, Ramp(1000, 1016) + TSamples(8) + Ramp(0, 80)},
    {"join itself twice",
     [](auto& w, auto&) {
         // The same wave twice as a source of itself; the second copy must not see what the first
         // one wrote.
         TWaveStreamAdapter* sources[] = {&w, &w};
         return w.JoinWaves(sources, 0);
     },
     true, Ramp(0, 80) + Ramp(0, 80)},
    {"mix with another",
     [](auto& w, auto& o) {
         // The target is a source here too, and the longer of the two sets the length.
         TWaveStreamAdapter* sources[] = {&w, &o};
         return w.MixWaves(sources);
     },
     true,
     [] {
         TSamples mixed;
         // The mean of both, with the shorter source silent after its end and the sum still
         // halved: sample 3 is (3 + 1003) / 2 = 503, sample 20 is 10 and sample 21 also 10, as the
         // division cuts.
         for (int value = 0; value < 80; ++value)
             mixed.push_back(
                 static_cast<std::int16_t>((value + (value < 16 ? 1000 + value : 0)) / 2));
         return mixed;
     }()},
};

TEST_P(WaveStreamAdapter, EditsRewriteTheWave) {
    for (const TEditCase& c : EditCases) {
        SCOPED_TRACE(c.Name);
        // New waves for each case, since an edit rewrites the one it is called on.
        const auto wave = NewWave(Mono16, Bytes16(Ramp(0, 80)));
        const auto other = NewWave(Mono16, Bytes16(Ramp(1000, 1016)));
        EXPECT_EQ(c.Edit(*wave, *other), c.Result);
        ASSERT_TRUE(wave->IsValid());
        EXPECT_TRUE(wave->FormatEquals(&Mono16));
        EXPECT_EQ(Samples16(BytesOf(*wave)), c.Samples);
        // The stream has to shrink with the wave: 24 samples leave 46 + 48 = 94 bytes and nothing
        // of the old data behind them.
        EXPECT_EQ(wave->Stream().Size(), 46 + 2 * static_cast<std::int64_t>(c.Samples.size()));
    }
}

TEST_P(WaveStreamAdapter, JoiningStopsAtASourceWithoutSamplesAndMixingNeedsOneFormat) {
    const auto first = NewWave(Mono16, Bytes16(Ramp(0, 8)));
    // A valid wave whose data size is 0, placed in the middle so that the join has begun when it
    // meets it.
    const auto empty = NewWave(Mono16, {});
    const auto last = NewWave(Mono16, Bytes16(Ramp(8, 16)));
    TWaveStreamAdapter joined(NewStream());
    TWaveStreamAdapter* sources[] = {first.get(), empty.get(), last.get()};
    EXPECT_FALSE(joined.JoinWaves(sources, 1));
    EXPECT_EQ(Samples16(BytesOf(joined)), Ramp(0, 8)) << "closed as written so far, with no gap";

    const auto eightBit = NewWave(Mono8, TBytes(16, 200));
    TWaveStreamAdapter mixed(NewStream());
    TWaveStreamAdapter* mixedFormats[] = {first.get(), eightBit.get()};
    // Refused before anything is written, so unlike the failed join it leaves no wave in the
    // target.
    EXPECT_FALSE(mixed.MixWaves(mixedFormats));
    EXPECT_FALSE(mixed.IsValid());
}

TEST_P(WaveStreamAdapter, ConvertsItsFormat) {
    const auto wave = NewWave(Mono16, Sine(Mono16, 1.0, 440, 0.5));
    // Converting to the format the wave already has succeeds and changes nothing.
    EXPECT_TRUE(wave->ConvertFormat(Mono16));
    EXPECT_EQ(wave->DataSize(), 16000u);
    WAVEFORMATEX mp3 = StandardFormat(Stereo16bit44100Hz);
    // Only the tag makes this a format that is not PCM; the conversion is refused and the wave
    // keeps its own.
    mp3.wFormatTag = 85;
    EXPECT_FALSE(wave->ConvertFormat(mp3));
    EXPECT_TRUE(wave->FormatEquals(&Mono16));

    ASSERT_TRUE(wave->ConvertFormat(Mono8));
    EXPECT_TRUE(wave->FormatEquals(&Mono8));
    // The bytes are halved, the duration is not.
    EXPECT_EQ(wave->DurationMs(), 1000u);
    const TBytes converted = BytesOf(*wave);
    // A sine of amplitude 0.5 peaks at half of full scale, and the conversion must keep that
    // level.
    EXPECT_EQ(PeakLevelPercent(converted.data(), converted.size(), Mono8), 50);
}

TEST_P(WaveStreamAdapter, ComparesFormatsAndSamples) {
    const auto wave = NewWave(Mono16, Bytes16(Ramp(0, 80)));
    const auto copy = NewWave(Mono16, Bytes16(Ramp(0, 80)));
    const auto louder = NewWave(Mono16, Bytes16(Ramp(0, 80)));
    // 10 percent louder, with format and length still equal, so only the samples can tell the two
    // apart.
    louder->ScaleVolume(10);
    WAVEFORMATEX other16 = Mono16;
    // The number of channels alone makes the format another one; the sample bytes are the same.
    other16.nChannels = 2;
    const auto otherFormat = NewWave(other16, Bytes16(Ramp(0, 80)));
    EXPECT_TRUE(wave->SameWave(*copy));
    EXPECT_FALSE(wave->SameWave(*louder));
    EXPECT_FALSE(wave->SameWave(*otherFormat));
    EXPECT_FALSE(wave->FormatMatches(*otherFormat));

    // Codec data of two bytes behind an otherwise equal record.
    struct {
        // cbSize counts the bytes that directly follow the record, so the two must lie together in
        // one object. With cbSize set to 2, a comparison that reads them finds bytes that exist.
        WAVEFORMATEX Format;
        std::uint8_t Extra[2];
    } withCodecData{Mono16, {0, 0}};
    withCodecData.Format.cbSize = 2;
    EXPECT_FALSE(wave->FormatEquals(&withCodecData.Format));
    // A null format equals nothing and is not an error.
    EXPECT_FALSE(wave->FormatEquals(nullptr));
}

TEST_P(WaveStreamAdapter, LendsAMemoryStreamsSamplesAndCopiesOtherwise) {
    const auto wave = NewWave(Mono16, Bytes16(Ramp(0, 80)));
    for (const bool forceCopy : {false, true}) {
        void* data = nullptr;
        ASSERT_TRUE(wave->AcquireData(data, forceCopy));
        auto* memory = dynamic_cast<TMemoryStream*>(&wave->Stream());
        // On a memory stream the pointer is the stream's own memory behind the header, unless a
        // copy is forced. On a file there is no such memory, and both sides come out false.
        EXPECT_EQ(data == (memory ? memory->Memory() + 46 : nullptr), memory && !forceCopy);
        EXPECT_EQ(std::memcmp(data, Bytes16(Ramp(0, 80)).data(), 160), 0);
        // Each AcquireData is matched by a release before the next one.
        EXPECT_TRUE(wave->ReleaseData(data, false));
    }
}

TEST_P(WaveStreamAdapter, CopiesWholeWavesThroughFilesAndStreams) {
    const auto wave = NewWave(Mono16, Bytes16(Ramp(0, 80)));
    const std::string fileName = FFolder.filePath("copy.wav").toStdString();
    // Written to a file in both runs, so the memory run also crosses from one kind of stream to
    // the other.
    wave->WriteToFile(fileName);
    TWaveStreamAdapter fromFile(NewStream());
    ASSERT_TRUE(fromFile.ReadFromFile(fileName));
    EXPECT_TRUE(fromFile.SameWave(*wave));
    TWaveStreamAdapter assigned(NewStream());
    assigned.Assign(*wave);
    EXPECT_TRUE(assigned.SameWave(*wave));
}

TEST_P(WaveStreamAdapter, TrimmingCutsWhatFollowsTheSamples) {
    const auto wave = NewWave(Mono16, Bytes16(Ramp(0, 8)));
    wave->Stream().Seek(0, soEnd);
    wave->Stream().WriteBuffer("trailing", 8);
    wave->TrimStream();
    // 46 + 16: the 8 bytes added behind the samples are gone and the wave is untouched.
    EXPECT_EQ(wave->Stream().Size(), 62);
    EXPECT_TRUE(wave->IsValid());
}

TEST_P(WaveStreamAdapter, ReadingStopsAtTheEndOfTheSamples) {
    const auto wave = NewWave(Mono16, Bytes16(Ramp(0, 8)));
    wave->Stream().Seek(0, soEnd);
    // A further chunk after the data, as a WAV file may have. The length is given because the text
    // contains zero bytes.
    wave->Stream().WriteBuffer("LIST\4\0\0\0INFO", 12);
    ASSERT_TRUE(wave->BeginReadData());
    std::uint8_t bytes[64];
    // Asks for 64 bytes and gets the 16 of the data chunk, not the bytes of the chunk behind it.
    EXPECT_EQ(wave->ReadData(bytes, sizeof bytes), 16);
    EXPECT_EQ(wave->ReadData(bytes, sizeof bytes), 0);
    EXPECT_TRUE(wave->EndReadData());
    // After EndReadData a read is refused with -1, where the end of the samples gave 0.
    EXPECT_EQ(wave->ReadData(bytes, sizeof bytes), -1);
}

TEST_P(WaveStreamAdapter, AStreamWithoutAWaveRefusesEverything) {
    auto stream = NewStream();
    stream->WriteBuffer("not a wave at all", 17);
    // The adapter can be made over such a stream; it is its methods that refuse.
    TWaveStreamAdapter wave(std::move(stream));
    const auto other = NewWave(Mono16, Bytes16(Ramp(0, 80)));
    EXPECT_FALSE(wave.IsValid());
    EXPECT_EQ(wave.WaveFormat(), nullptr);
    EXPECT_EQ(wave.DataSize(), 0u);
    EXPECT_EQ(wave.DurationMs(), 0u);
    void* data = nullptr;
    EXPECT_FALSE(wave.AcquireData(data, false));
    EXPECT_FALSE(wave.BeginReadData());
    // Lambdas, so that each call runs inside the loop and a failure is reported with its name. The
    // last one calls a good wave with the bad one as its source.
    const std::pair<const char*, std::function<bool()>> refused[] = {
        {"reverse", [&] { return wave.Reverse(); }},
        {"scale", [&] { return wave.ScaleVolume(50); }},
        {"convert", [&] { return wave.ConvertFormat(Mono8); }},
        {"keep", [&] { return wave.KeepRange(0, 1); }},
        {"delete", [&] { return wave.DeleteRange(0, 1); }},
        {"delete from the end", [&] { return wave.DeleteFromEnd(1); }},
        {"insert silence", [&] { return wave.InsertSilenceAt(0, 1); }},
        {"insert a wave", [&] { return wave.InsertWave(0, *other); }},
        {"same wave", [&] { return wave.SameWave(*other); }},
        {"format", [&] { return wave.FormatEquals(&Mono16); }},
        {"copy from it", [&] { return other->CopyRangeFrom(wave, 0, 1); }},
    };
    for (const auto& [name, operation] : refused)
        EXPECT_FALSE(operation()) << name;
    // None of the refused edits wrote a header or cut the stream.
    EXPECT_EQ(wave.Stream().Size(), 17);
}

} // namespace
} // namespace vidmora
