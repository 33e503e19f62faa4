// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_file.h"

#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_headers.h"
#include "platform/avi/avi_index.h"
#include "platform/avi/bitmap_info_header.h"
#include "platform/avi/odml_index.h"
#include "platform/avi/riff_budget.h"
#include "platform/avi/riff_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace vidmora {

namespace {

// Chunk ids carry the stream number in two digits.
constexpr std::size_t MaxStreams = 100;

// 'NNdb' for uncompressed video, 'NNdc' for compressed video, 'NNwb' for audio.
std::uint32_t MakeChunkId(int number, const TAviStreamInfo& info) {
    const char* kind = info.fccType == streamtypeAUDIO ? "wb" : info.fccHandler == 0 ? "db" : "dc";
    return MakeFourCC(static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10),
                      kind[0], kind[1]);
}

// What a chunk holds: Size bytes at Memory, or the spans of Source one after the other.
struct TChunkData {
    std::int64_t Size = 0;
    const void* Memory = nullptr;
    TFileStream* Source = nullptr;
    const std::vector<TFileSpan>* Spans = nullptr;
};

class TAviFileWriter;

// The 16 bytes of a record of the key-frame journal.
void WriteJournalRecord(TStream& journal, const TKeyJournalRecord& record) {
    std::uint8_t bytes[KeyJournalRecordSize];
    const auto put = [&](int at, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, static_cast<std::uint64_t>(record.Offset), 8);
    put(8, record.Size, 4);
    put(12, record.Flags, 4);
    journal.WriteBuffer(bytes, sizeof bytes);
}

// A stream of the file: its header, its format, the index of its chunks in the RIFF being
// written and the super index of its standard indexes in the RIFFs before, which is all that
// stays in memory of what is written. Its calls hold the file's lock.
class TAviStreamWriter final : public TAviStream {
public:
    TAviStreamWriter(TAviFileWriter& file, int number, const TAviStreamInfo& info);

    TAviResult SetFormat(std::int64_t position, const void* format, std::int64_t size) override;
    TAviResult Write(std::int64_t start, std::int64_t samples, const void* data, std::int64_t size,
                     std::uint32_t flags) override;
    TAviResult WriteFrom(std::int64_t start, std::int64_t samples, TFileStream& source,
                         const std::vector<TFileSpan>& spans, std::uint32_t flags) override;
    const TAviStreamInfo& Info() const override { return FInfo; }

    int Number() const { return FNumber; }
    const std::vector<std::uint8_t>& Format() const { return FFormat; }
    const TAviStreamIndex& Index() const { return FIndex; }
    const std::vector<TAviSuperIndexEntry>& SuperIndex() const { return FSuperIndex; }
    // The samples of the chunks in the RIFF being written.
    std::uint32_t RiffSamples() const { return static_cast<std::uint32_t>(FEnd - FRiffStart); }
    // Takes note of a chunk the file has written for this stream, Samples long.
    void Append(const TAviIndexEntry& entry, std::int64_t samples);
    // Forgets the chunks of the RIFF that is closed, whose standard index, when it has one, is
    // StandardIndex.
    void EndRiff(const std::optional<TAviSuperIndexEntry>& standardIndex);

private:
    TAviResult WriteChunk(std::int64_t start, std::int64_t samples, const TChunkData& data,
                          std::uint32_t flags);

    TAviFileWriter& FFile;
    int FNumber;
    TAviStreamInfo FInfo;
    std::vector<std::uint8_t> FFormat;
    TAviStreamIndex FIndex;
    std::vector<TAviSuperIndexEntry> FSuperIndex;
    std::int64_t FEnd = 0;
    std::int64_t FRiffStart = 0; // the stream's end when the RIFF being written started
};

// The file: headers with placeholder values go to disk before the first chunk, the chunks
// follow as they are written, and Close writes the headers again with the final values (their
// size does not change). The file is a RIFF 'AVI ' (plain AVI) while it fits in the RIFF
// limit; past it, RIFFs 'AVIX' follow, and the room kept in the headers takes the super
// indexes and the list 'odml'. A durable file has its key-frame journal beside it.
class TAviFileWriter final : public TAviFile {
public:
    TAviFileWriter(std::unique_ptr<TFileStream> file, std::unique_ptr<TFileStream> journal,
                   const TAviFileSettings& settings)
        : FFile(std::move(file)), FJournal(std::move(journal)), FSettings(settings) {}
    ~TAviFileWriter() override { Close(); }

    TAviStream* CreateStream(const TAviStreamInfo& info, TAviResult& error) override;
    TAviResult Close() override;
    std::error_code WriteError() const override {
        std::lock_guard guard(FLock);
        return FWriteError;
    }

    // Held by every call of the file and of its streams.
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(FLock); }

    bool Closed() const { return !FFile; }
    bool HeadersWritten() const { return FMoviStart > 0; }
    // EmptyChunks empty chunks, then one of Data that holds Samples samples.
    TAviResult WriteChunks(TAviStreamWriter& stream, std::int64_t emptyChunks,
                           const TChunkData& data, std::int64_t samples, std::uint32_t flags);

private:
    // What closing a RIFF wrote: where the RIFF ends, and for each stream its standard index
    // there, if any.
    struct TRiffEnd {
        std::int64_t End = 0;
        std::vector<std::optional<TAviSuperIndexEntry>> StandardIndexes;
    };

    TAviResult CheckNewStream(const TAviStreamInfo& info) const;
    TRiffBudget Budget() const { return {FSettings.RiffLimit, FStreams.size()}; }
    std::int64_t Room() const;
    void AppendChunk(TAviStreamWriter& stream, const TChunkData& data, std::int64_t samples,
                     std::uint32_t flags);
    bool ContinuesPastFirstRiff() const { return FRiffNumber > 0; }
    const TAviStreamWriter* FirstVideo() const;
    TAviMainHeader MainHeader() const;
    void WriteHeaderList(TRiffWriter& riff) const;
    void WriteBlock(std::int64_t position, TMemoryStream& block);
    void StartMovi();
    TRiffEnd WriteRiffEnd(bool standardIndexes);
    void EndRiff(const TRiffEnd& end);
    void StartNextRiff();
    void NoteWriteError(const EStreamError& failure);

    mutable std::mutex FLock;
    std::unique_ptr<TFileStream> FFile;    // null once closed
    std::unique_ptr<TFileStream> FJournal; // of a durable file
    const TAviFileSettings FSettings;
    std::vector<std::unique_ptr<TAviStreamWriter>> FStreams;
    int FRiffNumber = 0;                // the RIFF being written, 0 for the first
    std::int64_t FRiffStart = 0;        // its header
    std::int64_t FMoviStart = 0;        // its 'movi' list header; 0 until the headers are written
    std::int64_t FMoviEnd = 0;          // where the next chunk goes
    std::int64_t FRiffChunks = 0;       // the chunks in it
    std::uint32_t FFirstRiffFrames = 0; // of the first video stream, once the first RIFF is closed
    bool FWriteFailed = false;
    std::error_code FWriteError;
    std::vector<std::uint8_t> FCopyBuffer; // for the spans the kernel does not copy
};

TAviStreamWriter::TAviStreamWriter(TAviFileWriter& file, int number, const TAviStreamInfo& info)
    : FFile(file), FNumber(number), FInfo(info) {
    FIndex.ChunkId = MakeChunkId(number, info);
    // Filled in as chunks are written.
    FInfo.dwLength = 0;
    FInfo.dwSuggestedBufferSize = 0;
}

TAviResult TAviStreamWriter::SetFormat(std::int64_t position, const void* format,
                                       std::int64_t size) {
    const auto guard = FFile.Lock();
    if (FFile.Closed()) return AVIERR_BADHANDLE;
    if (position != 0 || FFile.HeadersWritten()) return AVIERR_UNSUPPORTED;
    if (!format || size <= 0) return AVIERR_BADPARAM;
    const auto* bytes = static_cast<const std::uint8_t*>(format);
    FFormat.assign(bytes, bytes + size);
    // A video stream's rectangle, and with it the main header, says the size of the frames as
    // stored, a codec's padding included.
    if (FInfo.fccType == streamtypeVIDEO &&
        size >= static_cast<std::int64_t>(sizeof(BITMAPINFOHEADER))) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes, sizeof header);
        FInfo.rcFrame = TRect{0, 0, header.biWidth, std::abs(header.biHeight)};
    }
    return AVIERR_OK;
}

TAviResult TAviStreamWriter::Write(std::int64_t start, std::int64_t samples, const void* data,
                                   std::int64_t size, std::uint32_t flags) {
    return WriteChunk(start, samples, {size, data}, flags);
}

TAviResult TAviStreamWriter::WriteFrom(std::int64_t start, std::int64_t samples,
                                       TFileStream& source, const std::vector<TFileSpan>& spans,
                                       std::uint32_t flags) {
    std::int64_t size = 0;
    for (const TFileSpan& span : spans)
        size += span.Size;
    // A span of negative size is refused as a negative size is by Write.
    const bool valid = std::all_of(spans.begin(), spans.end(),
                                   [](const TFileSpan& span) { return span.Size >= 0; });
    return WriteChunk(start, samples, {valid ? size : -1, nullptr, &source, &spans}, flags);
}

TAviResult TAviStreamWriter::WriteChunk(std::int64_t start, std::int64_t samples,
                                        const TChunkData& data, std::uint32_t flags) {
    const auto guard = FFile.Lock();
    if (FFile.Closed()) return AVIERR_BADHANDLE;
    const std::int64_t size = data.Size;
    if (start < FEnd || size < 0 || (size > 0 && !data.Memory && !data.Source))
        return AVIERR_BADPARAM;
    // A chunk per sample (video frames): the positions skipped become empty chunks. Samples of
    // a fixed size (audio blocks) follow each other without gaps.
    const bool chunkPerSample = FInfo.dwSampleSize == 0;
    if (chunkPerSample ? samples != 1 : start != FEnd) return AVIERR_BADPARAM;
    if (!chunkPerSample && (size % FInfo.dwSampleSize != 0 || size / FInfo.dwSampleSize != samples))
        return AVIERR_BADSIZE;
    // The stream header holds the length in 32 bits.
    if (start > std::int64_t{std::numeric_limits<std::uint32_t>::max()} - samples)
        return AVIERR_BADSIZE;
    return FFile.WriteChunks(*this, start - FEnd, data, samples, flags);
}

void TAviStreamWriter::Append(const TAviIndexEntry& entry, std::int64_t samples) {
    FIndex.Entries.push_back(entry);
    FEnd += samples;
    FInfo.dwLength = static_cast<std::uint32_t>(FEnd);
    FInfo.dwSuggestedBufferSize = std::max(FInfo.dwSuggestedBufferSize, entry.Size);
}

void TAviStreamWriter::EndRiff(const std::optional<TAviSuperIndexEntry>& standardIndex) {
    if (standardIndex) FSuperIndex.push_back(*standardIndex);
    FIndex.Entries.clear();
    FRiffStart = FEnd;
}

TAviStream* TAviFileWriter::CreateStream(const TAviStreamInfo& info, TAviResult& error) {
    std::lock_guard guard(FLock);
    error = CheckNewStream(info);
    if (error != AVIERR_OK) return nullptr;
    const int number = static_cast<int>(FStreams.size());
    FStreams.push_back(std::make_unique<TAviStreamWriter>(*this, number, info));
    return FStreams.back().get();
}

TAviResult TAviFileWriter::CheckNewStream(const TAviStreamInfo& info) const {
    if (Closed()) return AVIERR_BADHANDLE;
    if (HeadersWritten() || FStreams.size() == MaxStreams) return AVIERR_UNSUPPORTED;
    if (info.fccType != streamtypeVIDEO && info.fccType != streamtypeAUDIO)
        return AVIERR_UNSUPPORTED;
    if (info.dwRate == 0 || info.dwScale == 0) return AVIERR_BADPARAM;
    return AVIERR_OK;
}

TAviResult TAviFileWriter::WriteChunks(TAviStreamWriter& stream, std::int64_t emptyChunks,
                                       const TChunkData& data, std::int64_t samples,
                                       std::uint32_t flags) {
    if (FWriteFailed) return AVIERR_FILEWRITE;
    try {
        if (!HeadersWritten()) {
            // The headers go out now, so every stream needs its format by the first chunk.
            if (std::any_of(FStreams.begin(), FStreams.end(),
                            [](const auto& each) { return each->Format().empty(); }))
                return AVIERR_BADFORMAT;
            StartMovi();
        }
        // Refused whole, so that the file ends with the chunks before.
        if (data.Size > StandardIndexMaxChunkSize ||
            !Budget().Fits(FRiffNumber, Room(), emptyChunks, data.Size))
            return AVIERR_BADSIZE;
        for (std::int64_t empty = 0; empty < emptyChunks; ++empty)
            AppendChunk(stream, {}, 1, 0);
        AppendChunk(stream, data, samples, flags);
        return AVIERR_OK;
    } catch (const ESpanReadError&) {
        // Nothing of the chunk counts: the next one is written over what was copied of it.
        return AVIERR_FILEREAD;
    } catch (const EStreamError& failure) {
        // Where the file ends is unknown now; Close still ends it after the last whole chunk.
        FWriteFailed = true;
        NoteWriteError(failure);
        return AVIERR_FILEWRITE;
    }
}

void TAviFileWriter::NoteWriteError(const EStreamError& failure) {
    if (!FWriteError)
        FWriteError = failure.Code() ? failure.Code() : std::make_error_code(std::errc::io_error);
}

std::int64_t TAviFileWriter::Room() const {
    return Budget().Room(FRiffNumber, FMoviEnd - FRiffStart, FRiffChunks);
}

void TAviFileWriter::AppendChunk(TAviStreamWriter& stream, const TChunkData& data,
                                 std::int64_t samples, std::uint32_t flags) {
    const auto size = static_cast<std::uint32_t>(data.Size);
    if (Budget().ChunkCost(FRiffNumber, size) > Room()) StartNextRiff();
    // After the last whole chunk, also when the source of the one before could not be read.
    FFile->SetPosition(FMoviEnd);
    TRiffWriter riff(*FFile);
    if (data.Source) {
        riff.WriteChunkHeader(stream.Index().ChunkId, size);
        CopySpans(*data.Source, *data.Spans, *FFile, FCopyBuffer, FSettings.CopyInKernel);
        riff.WritePad(size);
    } else {
        riff.WriteChunk(stream.Index().ChunkId, data.Memory, size);
    }
    stream.Append({FMoviEnd, size, flags}, samples);
    if (FJournal) WriteJournalRecord(*FJournal, {FMoviEnd, size, flags & AVIIF_KEYFRAME});
    FMoviEnd += RiffChunkHeaderSize + size + size % 2;
    ++FRiffChunks;
}

const TAviStreamWriter* TAviFileWriter::FirstVideo() const {
    const auto video = std::find_if(FStreams.begin(), FStreams.end(), [](const auto& each) {
        return each->Info().fccType == streamtypeVIDEO;
    });
    return video != FStreams.end() ? video->get() : nullptr;
}

TAviMainHeader TAviFileWriter::MainHeader() const {
    TAviMainHeader header;
    header.dwFlags = AVIF_HASINDEX | AVIF_ISINTERLEAVED;
    header.dwStreams = static_cast<std::uint32_t>(FStreams.size());
    std::uint64_t bytesPerSecond = 0;
    for (const auto& stream : FStreams) {
        const TAviStreamInfo& info = stream->Info();
        header.dwSuggestedBufferSize =
            std::max(header.dwSuggestedBufferSize, info.dwSuggestedBufferSize);
        // Samples of a fixed size come at a steady rate; other streams are assumed to send
        // their largest chunk with every sample.
        const std::uint64_t sampleBytes =
            info.dwSampleSize != 0 ? info.dwSampleSize : info.dwSuggestedBufferSize;
        bytesPerSecond += sampleBytes * info.dwRate / info.dwScale;
    }
    header.dwMaxBytesPerSec = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytesPerSecond, std::numeric_limits<std::uint32_t>::max()));

    if (const TAviStreamWriter* video = FirstVideo()) {
        const TAviStreamInfo& info = video->Info();
        header.dwMicroSecPerFrame = static_cast<std::uint32_t>(
            (std::uint64_t{1000000} * info.dwScale + info.dwRate / 2) / info.dwRate);
        // Readers of plain AVI read the first RIFF only; the list 'odml' has the full count.
        header.dwTotalFrames = ContinuesPastFirstRiff() ? FFirstRiffFrames : info.dwLength;
        header.dwWidth = static_cast<std::uint32_t>(info.rcFrame.Width);
        header.dwHeight = static_cast<std::uint32_t>(info.rcFrame.Height);
    }
    return header;
}

void TAviFileWriter::WriteHeaderList(TRiffWriter& riff) const {
    const std::int64_t headerList = riff.BeginList(ckidLIST, listtypeAVIHEADER);
    WriteMainHeader(riff, MainHeader());
    for (const auto& stream : FStreams) {
        const std::int64_t streamList = riff.BeginList(ckidLIST, listtypeSTREAMHEADER);
        WriteStreamHeader(riff, stream->Info());
        const std::vector<std::uint8_t>& format = stream->Format();
        riff.WriteChunk(ckidSTREAMFORMAT, format.data(), static_cast<std::uint32_t>(format.size()));
        if (ContinuesPastFirstRiff())
            WriteSuperIndex(riff, stream->Index().ChunkId, stream->SuperIndex());
        else
            riff.WriteJunk(SuperIndexReserve);
        const std::string& name = stream->Info().szName;
        if (!name.empty())
            riff.WriteChunk(ckidSTREAMNAME, name.c_str(),
                            static_cast<std::uint32_t>(name.size() + 1));
        riff.EndList(streamList);
    }
    if (ContinuesPastFirstRiff()) {
        const TAviStreamWriter* video = FirstVideo();
        WriteExtendedHeader(riff, video ? video->Info().dwLength : 0);
    } else {
        riff.WriteJunk(ExtendedHeaderReserve);
    }
    riff.EndList(headerList);
}

void TAviFileWriter::WriteBlock(std::int64_t position, TMemoryStream& block) {
    FFile->SetPosition(position);
    FFile->WriteBuffer(block.Memory(), block.Position());
}

// Everything ahead of the first chunk, ending with the header of the 'movi' list. The sizes of
// the RIFF and of 'movi' are set as the RIFF closes.
void TAviFileWriter::StartMovi() {
    TMemoryStream block;
    TRiffWriter riff(block);
    riff.WriteListHeader(ckidRIFF, 0, formtypeAVI);
    WriteHeaderList(riff);
    riff.WriteListHeader(ckidLIST, 0, listtypeAVIMOVIE);
    WriteBlock(0, block);
    FMoviEnd = FFile->Position();
    FMoviStart = FMoviEnd - RiffListHeaderSize;
    // A file cut anywhere after its headers can be read back: they are on the disk first.
    if (FSettings.Durable) FFile->SyncNow();
}

// Writes what closes the RIFF being written after its last chunk: with StandardIndexes (not in
// a file that stays plain AVI), the standard index of each stream with chunks in it at the end
// of 'movi'; 'idx1' after 'movi' in the first RIFF; the sizes of both lists. Only EndRiff
// changes what is kept of the RIFF, so that Close can write its end again after a failure.
TAviFileWriter::TRiffEnd TAviFileWriter::WriteRiffEnd(bool standardIndexes) {
    TRiffEnd end;
    FFile->SetPosition(FMoviEnd);
    for (const auto& stream : FStreams) {
        std::optional<TAviSuperIndexEntry> standardIndex;
        if (standardIndexes && !stream->Index().Entries.empty())
            standardIndex = WriteStandardIndex(*FFile, stream->Number(), stream->Index(),
                                               FMoviStart, stream->RiffSamples());
        end.StandardIndexes.push_back(standardIndex);
    }
    TRiffWriter riff(*FFile);
    riff.EndList(FMoviStart);
    if (FRiffNumber == 0) {
        std::vector<const TAviStreamIndex*> indexes;
        for (const auto& stream : FStreams)
            indexes.push_back(&stream->Index());
        WriteIdx1(*FFile, indexes, FMoviStart + RiffChunkHeaderSize);
    }
    riff.EndList(FRiffStart);
    end.End = FFile->Position();
    return end;
}

void TAviFileWriter::EndRiff(const TRiffEnd& end) {
    if (FRiffNumber == 0)
        if (const TAviStreamWriter* video = FirstVideo()) FFirstRiffFrames = video->Info().dwLength;
    for (std::size_t stream = 0; stream < FStreams.size(); ++stream)
        FStreams[stream]->EndRiff(end.StandardIndexes[stream]);
}

// Closes the RIFF being written and starts the next, a RIFF 'AVIX' with a 'movi' list.
void TAviFileWriter::StartNextRiff() {
    const TRiffEnd end = WriteRiffEnd(true);
    TRiffWriter riff(*FFile);
    riff.WriteListHeader(ckidRIFF, 0, formtypeAVIX);
    riff.WriteListHeader(ckidLIST, 0, listtypeAVIMOVIE);
    EndRiff(end);
    ++FRiffNumber;
    FRiffStart = end.End;
    FMoviStart = FRiffStart + RiffListHeaderSize;
    FMoviEnd = FMoviStart + RiffListHeaderSize;
    FRiffChunks = 0;
}

TAviResult TAviFileWriter::Close() {
    std::lock_guard guard(FLock);
    if (Closed()) return AVIERR_OK;
    TAviResult result = AVIERR_OK;
    try {
        if (!HeadersWritten()) StartMovi();
        const TRiffEnd end = WriteRiffEnd(ContinuesPastFirstRiff());
        EndRiff(end);
        FFile->SetSize(end.End); // drops what a failed write left after the last whole chunk
        TMemoryStream block;
        TRiffWriter riff(block);
        WriteHeaderList(riff);
        WriteBlock(RiffListHeaderSize, block);
        // The journal goes once the complete file is on the disk.
        if (FJournal) FFile->SyncNow();
    } catch (const EStreamError& failure) {
        NoteWriteError(failure);
        result = AVIERR_FILEWRITE;
    }
    FFile.reset();
    if (FJournal) {
        const std::string journal = FJournal->FileName();
        FJournal.reset();
        if (result == AVIERR_OK) std::remove(journal.c_str());
    }
    return result;
}

} // namespace

std::string KeyJournalName(const std::string& aviFileName) {
    return aviFileName + ".keys";
}

std::unique_ptr<TAviFile> CreateAviFile(const std::string& fileName,
                                        const TAviFileSettings& settings, TAviResult& error) {
    try {
        auto file = std::make_unique<TFileStream>(fileName, fmCreate);
        std::unique_ptr<TFileStream> journal;
        if (settings.Durable) {
            journal = std::make_unique<TFileStream>(KeyJournalName(fileName), fmCreate);
            file->SyncPeriodically();
            journal->SyncPeriodically();
        }
        error = AVIERR_OK;
        return std::make_unique<TAviFileWriter>(std::move(file), std::move(journal), settings);
    } catch (const EStreamError&) {
        error = AVIERR_FILEOPEN;
        return nullptr;
    }
}

std::unique_ptr<TAviFile> TAviFile::Create(const std::string& fileName, TAviResult& error) {
    return CreateAviFile(fileName, TAviFileSettings{}, error);
}

} // namespace vidmora
