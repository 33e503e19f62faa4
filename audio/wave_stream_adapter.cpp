// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_stream_adapter.h"

#include "audio/acm_convert.h"
#include "audio/pcm_buffer.h"
#include "audio/riff_wave.h"
#include "audio/wave_duration.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

namespace vidmora {

namespace {

using TBytes = std::vector<std::uint8_t>;

// The samples of a wave, held for one operation.
class TAcquiredSamples {
public:
    // Not acquired means either that the wave has no samples or that they could not be read, so
    // callers that accept an empty wave also look at its size.
    TAcquiredSamples(TWaveStreamAdapter& wave, bool forceCopy) : FWave(wave) {
        FAcquired = wave.AcquireData(FData, forceCopy);
    }
    ~TAcquiredSamples() {
        // Nothing is written back: a copy is freed, and memory lent by the stream is left alone.
        if (FAcquired) FWave.ReleaseData(FData, false);
    }
    // A copied object would release the same samples twice.
    TAcquiredSamples(const TAcquiredSamples&) = delete;
    TAcquiredSamples& operator=(const TAcquiredSamples&) = delete;

    bool Acquired() const { return FAcquired; }
    const std::uint8_t* Bytes() const { return static_cast<const std::uint8_t*>(FData); }

private:
    TWaveStreamAdapter& FWave;
    void* FData = nullptr;
    bool FAcquired = false;
};

TWaveFormatPtr CopyWaveFormat(const WAVEFORMATEX& format) {
    // The codec data after the record is copied too. Callers need such a copy because a format
    // taken from an adapter is freed when its header is read again.
    TWaveFormatPtr copy = AllocWaveFormat(WaveFormatSize(format));
    if (copy) std::memcpy(copy.get(), &format, WaveFormatSize(format));
    return copy;
}

// A wave about to be rewritten cannot lend its own stream's memory.
bool MustCopy(const TWaveStreamAdapter& source, const TWaveStreamAdapter& rewritten) {
    return &source == &rewritten;
}

} // namespace

// The stream is borrowed and must outlive the adapter.
TWaveStreamAdapter::TWaveStreamAdapter(TStream& stream) : FStream(&stream) {}

// FStream is initialised from FOwnedStream, so FOwnedStream must be declared before it in the
// class.
TWaveStreamAdapter::TWaveStreamAdapter(std::unique_ptr<TStream> stream)
    : FOwnedStream(std::move(stream)), FStream(FOwnedStream.get()) {}

TWaveStreamAdapter::~TWaveStreamAdapter() {
    // An operation still open is ended here; for a write this puts the final sizes into the
    // header.
    if (FMode == TWaveStreamMode::Reading) EndReadData();
    if (FMode == TWaveStreamMode::Writing) EndWrite();
}

void TWaveStreamAdapter::Assign(TWaveStreamAdapter& source) {
    // Copying a stream onto itself would read from what is being overwritten.
    if (&source == this) return;
    source.Stream().SetPosition(0);
    ReadFromStream(source.Stream());
}

// The pointer leads into FFormat and holds only until the header is next read; null when the wave
// is not valid.
const WAVEFORMATEX* TWaveStreamAdapter::WaveFormat() {
    return RefreshHeader() ? FFormat.get() : nullptr;
}

std::uint32_t TWaveStreamAdapter::DataSize() {
    return RefreshHeader() ? FDataSize : 0;
}

std::uint32_t TWaveStreamAdapter::DataOffset() {
    return RefreshHeader() ? FDataOffset : 0;
}

std::uint32_t TWaveStreamAdapter::DurationMs() {
    return RefreshHeader() ? ByteCountToDuration(*FFormat, FDataSize) : 0;
}

// Reads the header only when it is stale and keeps the result for the getters. During a write the
// sizes in the stream are not final, so nothing is read and FValid, cleared by BeginWrite, is
// returned.
bool TWaveStreamAdapter::RefreshHeader() {
    if (!FStale || FMode == TWaveStreamMode::Writing) return FValid;
    // Cleared before AfterChange is called, so that a handler asking for the format or size does
    // not start another read.
    FStale = false;
    FFormat.reset();
    FValid = ReadWaveHeaderFromStream(*FStream, FFormat, FDataSize, FDataOffset);
    NotifyChanged();
    return FValid;
}

// Gives the samples in one of two ways: a memory stream lends its own memory unless a copy is
// demanded, and any other stream is read into a heap block. Each success must be paired with
// ReleaseData. An empty wave gives false.
bool TWaveStreamAdapter::AcquireData(void*& data, bool forceCopy) {
    data = nullptr;
    if (!RefreshHeader() || FDataSize == 0) return false;
    if (auto* memory = dynamic_cast<TMemoryStream*>(FStream); memory && !forceCopy) {
        data = memory->Memory() + FDataOffset;
        return true;
    }
    void* copy = std::malloc(FDataSize);
    if (!copy) return false;
    FStream->SetPosition(FDataOffset);
    // A short read counts as failure, so callers get whole data or none.
    if (FStream->Read(copy, FDataSize) != FDataSize) {
        std::free(copy);
        return false;
    }
    data = copy;
    return true;
}

bool TWaveStreamAdapter::ReleaseData(void* data, bool writeBack) {
    if (!data) return false;
    if (auto* memory = dynamic_cast<TMemoryStream*>(FStream)) {
        // The address tells lent memory from a copy, so the stream's memory must not move between
        // acquiring and releasing. Lent memory was edited in place and needs neither writing back
        // nor freeing. Integers are compared because the pointers may belong to unrelated blocks.
        const auto begin = reinterpret_cast<std::uintptr_t>(memory->Memory());
        const auto at = reinterpret_cast<std::uintptr_t>(data);
        if (at >= begin && at < begin + static_cast<std::uintptr_t>(memory->Size())) return true;
    }
    bool written = true;
    if (writeBack) {
        // Offset and size must still be those found when the samples were acquired.
        FStream->SetPosition(FDataOffset);
        written = FStream->Write(data, FDataSize) == FDataSize;
    }
    std::free(data);
    return written;
}

std::uint32_t TWaveStreamAdapter::MsToByteCount(std::uint32_t milliseconds) {
    return RefreshHeader() ? DurationToByteCount(*FFormat, milliseconds) : 0;
}

// BeforeChange is called once for a run of changes: until the header is read again, further calls
// return at once.
void TWaveStreamAdapter::NotifyChanging() {
    if (FStale) return;
    FValid = false;
    FStale = true;
    if (BeforeChange) BeforeChange(this);
}

void TWaveStreamAdapter::NotifyChanged() {
    if (AfterChange) AfterChange(this);
}

void TWaveStreamAdapter::MarkStale() {
    FStale = true;
}

// Equal cbSize values are required first, so that the byte comparison, codec data included, covers
// the same length on both sides.
bool TWaveStreamAdapter::FormatEquals(const WAVEFORMATEX* format) {
    return RefreshHeader() && format && format->cbSize == FFormat->cbSize &&
           std::memcmp(format, FFormat.get(), WaveFormatSize(*format)) == 0;
}

bool TWaveStreamAdapter::FormatMatches(TWaveStreamAdapter& other) {
    return FormatEquals(other.WaveFormat());
}

bool TWaveStreamAdapter::SameWave(TWaveStreamAdapter& other) {
    if (!FormatMatches(other) || DataSize() != other.DataSize()) return false;
    // Two empty waves of one format are equal; without this line they would fail below, as an
    // empty wave acquires nothing.
    if (FDataSize == 0) return true;
    const TAcquiredSamples own(*this, false), others(other, false);
    return own.Acquired() && others.Acquired() &&
           std::memcmp(own.Bytes(), others.Bytes(), FDataSize) == 0;
}

bool TWaveStreamAdapter::ReadFromStream(TStream& source) {
    NotifyChanging();
    // An open read or write is dropped first; in Writing mode RefreshHeader would not read the new
    // header.
    CloseHandle();
    FStream->SetPosition(0);
    const std::int64_t copied = FStream->CopyFrom(source, 0);
    // Cuts off what remains of a longer earlier content. When the new content is no WAV, the
    // result is false but the stream has already been replaced.
    FStream->SetSize(copied);
    return RefreshHeader();
}

void TWaveStreamAdapter::WriteToStream(TStream& destination) {
    FStream->SetPosition(0);
    destination.CopyFrom(*FStream, 0);
}

bool TWaveStreamAdapter::ReadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead);
    return ReadFromStream(file);
}

void TWaveStreamAdapter::WriteToFile(const std::string& fileName) {
    TFileStream file(fileName, fmCreate);
    WriteToStream(file);
}

void TWaveStreamAdapter::Empty() {
    NotifyChanging();
    CloseHandle();
    FStream->SetSize(0);
    NotifyChanged();
}

// Cuts whatever follows the samples, keeping the pad byte: 1001 bytes at offset 44 leave a stream
// of 1046. The 64-bit sum cannot wrap for large waves.
void TWaveStreamAdapter::TrimStream() {
    if (FMode == TWaveStreamMode::Writing || !RefreshHeader()) return;
    FStream->SetSize(std::int64_t{FDataOffset} + FDataSize + FDataSize % 2);
}

bool TWaveStreamAdapter::IsPCM8Or16() {
    return RefreshHeader() && FFormat->wFormatTag == WAVE_FORMAT_PCM &&
           (FFormat->wBitsPerSample == 8 || FFormat->wBitsPerSample == 16);
}

// Lets edit change the samples without changing their number or format, so the header in the
// stream stays as it is.
bool TWaveStreamAdapter::EditInPlace(const TPCMEdit& edit) {
    if (!IsPCM8Or16()) return false;
    void* data = nullptr;
    if (!AcquireData(data, false)) return false;
    // Comes after AcquireData, which would otherwise read the header again and clear the stale
    // mark. FFormat stays usable, as only flags change here.
    NotifyChanging();
    edit(data, FDataSize, *FFormat);
    const bool released = ReleaseData(data, true);
    // Makes the wave valid again and calls AfterChange.
    RefreshHeader();
    return released;
}

bool TWaveStreamAdapter::Reverse() {
    return EditInPlace(ReversePCM);
}

bool TWaveStreamAdapter::ScaleVolume(int percent) {
    return EditInPlace([percent](void* data, std::size_t size, const WAVEFORMATEX& format) {
        return ScalePCMVolume(data, size, format, percent);
    });
}

bool TWaveStreamAdapter::ConvertFormat(const WAVEFORMATEX& format) {
    if (!RefreshHeader()) return false;
    if (FormatEquals(&format)) return true;
    TBytes converted;
    {
        const TAcquiredSamples samples(*this, true);
        // A wave without samples goes on to the conversion; only samples that could not be read
        // end here.
        if (FDataSize != 0 && !samples.Acquired()) return false;
        if (!AcmConvertData(*FFormat, samples.Bytes(), FDataSize, converted, format)) return false;
    }
    // Keeps the target format alive through the rewrite, even if it belongs to an adapter whose
    // header is read again.
    const TWaveFormatPtr newFormat = CopyWaveFormat(format);
    return BeginWrite(*newFormat) &&
           WriteData(converted.data(), static_cast<std::int64_t>(converted.size())) ==
               static_cast<std::int64_t>(converted.size()) &&
           EndWrite();
}

// Replaces the whole wave. The format passed in is often this wave's own FFormat, which EndWrite
// frees on reading the new header, hence the copy.
bool TWaveStreamAdapter::Rewrite(const WAVEFORMATEX& format, const void* data, std::size_t size) {
    const TWaveFormatPtr kept = CopyWaveFormat(format);
    if (!BeginWrite(*kept)) return false;
    const std::int64_t written = size == 0 ? 0 : WriteData(data, static_cast<std::int64_t>(size));
    // EndWrite stands first so that the write is closed even when no samples were written; a wave
    // left without samples gives false.
    return EndWrite() && written > 0;
}

// Takes byte offsets with start <= end <= FDataSize, which the callers ensure. Of 10 bytes, start
// 4 and end 6 keep bytes 0 to 3 and 6 to 9.
bool TWaveStreamAdapter::RewriteWithout(std::uint32_t start, std::uint32_t end) {
    const TAcquiredSamples samples(*this, true);
    if (!samples.Acquired()) return false;
    TBytes kept(samples.Bytes(), samples.Bytes() + start);
    kept.insert(kept.end(), samples.Bytes() + end, samples.Bytes() + FDataSize);
    return Rewrite(*FFormat, kept.data(), kept.size());
}

bool TWaveStreamAdapter::RewriteWithInserted(std::uint32_t at, const void* data, std::size_t size) {
    TBytes wave;
    {
        const TAcquiredSamples samples(*this, true);
        if (FDataSize != 0 && !samples.Acquired()) return false;
        // A position past the end appends. In an empty wave it becomes 0, and the inserted bytes
        // are the whole result.
        at = std::min(at, FDataSize);
        const auto* inserted = static_cast<const std::uint8_t*>(data);
        wave.assign(samples.Bytes(), samples.Bytes() + at);
        wave.insert(wave.end(), inserted, inserted + size);
        wave.insert(wave.end(), samples.Bytes() + at, samples.Bytes() + FDataSize);
    }
    return Rewrite(*FFormat, wave.data(), wave.size());
}

bool TWaveStreamAdapter::CopyRangeFrom(TWaveStreamAdapter& source, std::uint32_t startMs,
                                       std::uint32_t lengthMs) {
    // Refused before anything is changed, so this wave keeps its content.
    if (!source.IsValid() || lengthMs == 0 || startMs >= source.DurationMs()) return false;
    const std::uint32_t start = std::min(source.MsToByteCount(startMs), source.DataSize());
    // The sum is made in 64 bits so that a very long range cannot wrap. In 1000 bytes, start 800
    // and length 400 end at 1000.
    const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::uint64_t{start} + source.MsToByteCount(lengthMs), source.DataSize()));
    TBytes range;
    const TWaveFormatPtr format = CopyWaveFormat(*source.WaveFormat());
    {
        // A copy is taken only when the source is this wave; otherwise lent memory is enough, and
        // it is released before the rewrite.
        const TAcquiredSamples samples(source, MustCopy(source, *this));
        if (!samples.Acquired()) return false;
        range.assign(samples.Bytes() + start, samples.Bytes() + end);
    }
    return Rewrite(*format, range.data(), range.size());
}

bool TWaveStreamAdapter::KeepRange(std::uint32_t startMs, std::uint32_t lengthMs) {
    return CopyRangeFrom(*this, startMs, lengthMs);
}

bool TWaveStreamAdapter::DeleteRange(std::uint32_t startMs, std::uint32_t lengthMs) {
    if (!IsValid() || lengthMs == 0 || startMs >= DurationMs()) return false;
    const std::uint32_t start = std::min(MsToByteCount(startMs), FDataSize);
    // A length reaching past the end deletes up to the end.
    const std::uint32_t end = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{start} + MsToByteCount(lengthMs), FDataSize));
    return RewriteWithout(start, end);
}

bool TWaveStreamAdapter::InsertWave(std::uint32_t startMs, TWaveStreamAdapter& source) {
    // Nothing is converted, so the formats must agree byte for byte.
    if (!FormatMatches(source)) return false;
    TBytes inserted;
    {
        const TAcquiredSamples samples(source, MustCopy(source, *this));
        // A source without samples inserts nothing, and this wave is rewritten with its own
        // samples.
        if (samples.Acquired())
            inserted.assign(samples.Bytes(), samples.Bytes() + source.DataSize());
    }
    return RewriteWithInserted(MsToByteCount(startMs), inserted.data(), inserted.size());
}

bool TWaveStreamAdapter::InsertSilenceAt(std::uint32_t startMs, std::uint32_t lengthMs) {
    if (lengthMs == 0 || !IsPCM8Or16()) return false;
    TBytes silence(MsToByteCount(lengthMs));
    FillPCMSilence(silence.data(), silence.size(), *FFormat);
    return RewriteWithInserted(MsToByteCount(startMs), silence.data(), silence.size());
}

bool TWaveStreamAdapter::DeleteFromStart(std::uint32_t lengthMs) {
    return DeleteRange(0, lengthMs);
}

bool TWaveStreamAdapter::DeleteFromEnd(std::uint32_t lengthMs) {
    // Counted from the end in bytes, so that a length of the whole duration leaves nothing
    // even where the duration was rounded.
    if (!IsValid() || lengthMs == 0 || DurationMs() == 0) return false;
    // With 1000 bytes and a length of 300, bytes 0 to 699 stay.
    const std::uint32_t length = std::min(MsToByteCount(lengthMs), FDataSize);
    return RewriteWithout(FDataSize - length, FDataSize);
}

bool TWaveStreamAdapter::JoinWaves(std::span<TWaveStreamAdapter* const> sources,
                                   std::uint32_t gapMs) {
    // The first source sets the format. The bytes of the others are written unconverted, so they
    // must be in that format as well.
    if (sources.empty() || !sources[0]->IsValid()) return false;
    const TWaveFormatPtr format = CopyWaveFormat(*sources[0]->WaveFormat());
    // Taken before the stream is rewritten, in case this wave is one of the sources.
    std::vector<TBytes> samples;
    for (TWaveStreamAdapter* source : sources) {
        const TAcquiredSamples acquired(*source, MustCopy(*source, *this));
        // Joining stops at the first source that yields no samples, an empty one included. Those
        // before it are still written, but the result is false.
        if (!acquired.Acquired()) break;
        samples.emplace_back(acquired.Bytes(), acquired.Bytes() + source->DataSize());
    }
    TBytes gap(gapMs != 0 && sources.size() > 1 ? DurationToByteCount(*format, gapMs) : 0);
    FillPCMSilence(gap.data(), gap.size(), *format);
    if (!BeginWrite(*format)) return false;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        // The gap goes before each wave but the first: three waves of 100 bytes with a gap of 20
        // make 340.
        if (index > 0) WriteData(gap.data(), static_cast<std::int64_t>(gap.size()));
        WriteData(samples[index].data(), static_cast<std::int64_t>(samples[index].size()));
    }
    return EndWrite() && samples.size() == sources.size();
}

bool TWaveStreamAdapter::MixWaves(std::span<TWaveStreamAdapter* const> sources) {
    if (sources.empty() || !sources[0]->IsValid()) return false;
    const TWaveFormatPtr format = CopyWaveFormat(*sources[0]->WaveFormat());
    std::vector<TBytes> samples;
    std::size_t longest = 0;
    for (TWaveStreamAdapter* source : sources) {
        // One source of another format ends the mix before this wave is touched.
        if (!source->FormatEquals(format.get())) return false;
        const TAcquiredSamples acquired(*source, MustCopy(*source, *this));
        samples.emplace_back();
        if (acquired.Acquired())
            samples.back().assign(acquired.Bytes(), acquired.Bytes() + source->DataSize());
        // The result is as long as the longest source; one without samples takes part as an empty
        // buffer.
        longest = std::max(longest, samples.back().size());
    }
    // The inputs point into samples, which must stay unchanged until the mixing is done.
    std::vector<TPCMInput> inputs;
    for (const TBytes& bytes : samples)
        inputs.push_back({bytes.data(), bytes.size()});
    TBytes mixed(longest);
    if (!AveragePCMBuffers(inputs, *format, mixed.size(), mixed.data())) return false;
    return Rewrite(*format, mixed.data(), mixed.size());
}

// Starts a new wave on the stream and leaves the position where the samples begin. WriteData and
// EndWrite must follow; the wave counts as not valid until EndWrite.
bool TWaveStreamAdapter::BeginWrite(const WAVEFORMATEX& format) {
    if (FMode != TWaveStreamMode::Idle) return false;
    // Cleared so that a value found after a failure was set during this call.
    errno = 0;
    FRiff = StartWaveOnStream(*FStream, format, FRiffChunk, FDataChunk);
    if (!FRiff) {
        if (errno != 0) FWriteError = std::error_code(errno, std::generic_category());
        MarkStale(); // the stream may have been emptied
        return false;
    }
    // Set before NotifyChanging, so that a BeforeChange handler asking for the header does not
    // cause the unfinished one to be read.
    FMode = TWaveStreamMode::Writing;
    FDataOffset = static_cast<std::uint32_t>(FRiff->Position());
    // At least 1, because WriteData takes a remainder by it.
    FWriteBlockAlign = std::max<std::uint16_t>(format.nBlockAlign, 1);
    NotifyChanging();
    // NotifyChanging returns early when the header was already stale, so the flag is cleared here
    // too.
    FValid = false;
    return true;
}

// Returns how many of the bytes stay in the wave, or -1 outside a write. After a short write the
// stream is cut back to a whole block, so that the wave can still be closed properly.
std::int64_t TWaveStreamAdapter::WriteData(const void* buffer, std::int64_t count) {
    if (FMode != TWaveStreamMode::Writing) return -1;
    const std::int64_t start = FRiff->Position();
    errno = 0;
    const std::int64_t written = FRiff->Write(buffer, count);
    if (written == count) return written;
    FWriteError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    // Samples start at 44, blocks are 4 bytes and the write starts at 144. If it stops after 10
    // bytes, data is 110, end is 152, and 8 bytes are reported.
    const std::int64_t data = FRiff->Position() - FDataOffset;
    const std::int64_t end = FDataOffset + data - data % FWriteBlockAlign;
    try {
        FStream->SetSize(end);
    } catch (const std::exception&) {
        // EndWrite's sizes still end the wave there.
    }
    FRiff->Seek(end, soBeginning);
    // When the write began inside a block, the cut can fall before start; that counts as 0.
    return std::max<std::int64_t>(end - start, 0);
}

bool TWaveStreamAdapter::EndWrite() {
    if (FMode != TWaveStreamMode::Writing) return false;
    // The RIFF's size is written also when the data's pad byte does not fit.
    const bool dataClosed = FRiff->Ascend(FDataChunk);
    // Ascend stands before dataClosed so that it runs whatever the data chunk gave.
    const bool closed = FRiff->Ascend(FRiffChunk) && dataClosed;
    // The mode must be Idle before RefreshHeader, which reads nothing while Writing.
    CloseHandle();
    FStale = true;
    if (!RefreshHeader()) return false;
    // The pad byte after odd data stays: the RIFF size counts it.
    FStream->SetSize(std::int64_t{FDataOffset} + FDataSize + FDataSize % 2);
    return closed;
}

bool TWaveStreamAdapter::BeginReadData() {
    if (!IsValid() || FMode != TWaveStreamMode::Idle) return false;
    FRiff = OpenRiffOnStream(*FStream);
    // On failure the mode is still Idle, so another read or write can be started.
    if (!FRiff || FRiff->Seek(FDataOffset, soBeginning) < 0) {
        FRiff.reset();
        return false;
    }
    FMode = TWaveStreamMode::Reading;
    return true;
}

std::int64_t TWaveStreamAdapter::ReadData(void* buffer, std::int64_t count) {
    if (FMode != TWaveStreamMode::Reading) return -1;
    // Whatever follows the samples is no sample.
    const std::int64_t left = std::int64_t{FDataOffset} + FDataSize - FRiff->Position();
    return FRiff->Read(buffer, std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(left, 0)));
}

bool TWaveStreamAdapter::EndReadData() {
    if (FMode != TWaveStreamMode::Reading) return false;
    CloseHandle();
    return true;
}

// Ends either mode. The sizes of a written wave must already be in place, which is why EndWrite
// closes the chunks first.
void TWaveStreamAdapter::CloseHandle() {
    FRiff.reset();
    FMode = TWaveStreamMode::Idle;
}

} // namespace vidmora
