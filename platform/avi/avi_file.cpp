#include "platform/avi/avi_file.h"

#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_headers.h"
#include "platform/avi/avi_index.h"
#include "platform/avi/riff_writer.h"

#include <algorithm>
#include <limits>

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

class TAviFileWriter;

// A stream of the file: its header, its format and the index of its chunks, which is all that
// stays in memory of what is written.
class TAviStreamWriter final : public TAviStream {
public:
    TAviStreamWriter(TAviFileWriter& file, int number, const TAviStreamInfo& info);

    TAviResult SetFormat(std::int64_t position, const void* format, std::int64_t size) override;
    TAviResult Write(std::int64_t start, std::int64_t samples, const void* data, std::int64_t size,
                     std::uint32_t flags) override;
    const TAviStreamInfo& Info() const override { return FInfo; }

    const std::vector<std::uint8_t>& Format() const { return FFormat; }
    const TAviStreamIndex& Index() const { return FIndex; }
    // Takes note of a chunk the file has written for this stream, Samples long.
    void Append(const TAviIndexEntry& entry, std::int64_t samples);

private:
    TAviFileWriter& FFile;
    TAviStreamInfo FInfo;
    std::vector<std::uint8_t> FFormat;
    TAviStreamIndex FIndex;
    std::int64_t FEnd = 0;
};

// The file: headers with placeholder values go to disk before the first chunk, the chunks
// follow as they are written, and Close appends the index and writes the headers again with
// the final values (their size does not change).
class TAviFileWriter final : public TAviFile {
public:
    TAviFileWriter(std::unique_ptr<TFileStream> file, const TAviFileSettings& settings)
        : FFile(std::move(file)), FSettings(settings) {}
    ~TAviFileWriter() override { Close(); }

    TAviStream* CreateStream(const TAviStreamInfo& info, TAviResult& error) override;
    TAviResult Close() override;

    bool Closed() const { return !FFile; }
    bool HeadersWritten() const { return FMoviStart > 0; }
    // EmptyChunks empty chunks, then one of Size bytes of Data that holds Samples samples.
    TAviResult WriteChunks(TAviStreamWriter& stream, std::int64_t emptyChunks, const void* data,
                           std::int64_t size, std::int64_t samples, std::uint32_t flags);

private:
    TAviResult CheckNewStream(const TAviStreamInfo& info) const;
    std::int64_t ChunkCount() const;
    bool Fits(std::int64_t emptyChunks, std::int64_t size) const;
    void AppendChunk(TAviStreamWriter& stream, const void* data, std::uint32_t size,
                     std::int64_t samples, std::uint32_t flags);
    TAviMainHeader MainHeader() const;
    void WriteHeaders(std::uint32_t riffSize, std::uint32_t moviSize);
    void StartMovi();

    std::unique_ptr<TFileStream> FFile; // null once closed
    const TAviFileSettings FSettings;
    std::vector<std::unique_ptr<TAviStreamWriter>> FStreams;
    std::int64_t FMoviStart = 0; // the 'movi' list header; 0 until the headers are written
    std::int64_t FMoviEnd = 0;   // where the next chunk goes
    bool FWriteFailed = false;
};

TAviStreamWriter::TAviStreamWriter(TAviFileWriter& file, int number, const TAviStreamInfo& info)
    : FFile(file), FInfo(info) {
    FIndex.ChunkId = MakeChunkId(number, info);
    // Filled in as chunks are written.
    FInfo.dwLength = 0;
    FInfo.dwSuggestedBufferSize = 0;
}

TAviResult TAviStreamWriter::SetFormat(std::int64_t position, const void* format,
                                       std::int64_t size) {
    if (FFile.Closed()) return AVIERR_BADHANDLE;
    if (position != 0 || FFile.HeadersWritten()) return AVIERR_UNSUPPORTED;
    if (!format || size <= 0) return AVIERR_BADPARAM;
    const auto* bytes = static_cast<const std::uint8_t*>(format);
    FFormat.assign(bytes, bytes + size);
    return AVIERR_OK;
}

TAviResult TAviStreamWriter::Write(std::int64_t start, std::int64_t samples, const void* data,
                                   std::int64_t size, std::uint32_t flags) {
    if (FFile.Closed()) return AVIERR_BADHANDLE;
    if (start < FEnd || size < 0 || (size > 0 && !data)) return AVIERR_BADPARAM;
    if (FInfo.dwSampleSize == 0) {
        // A chunk per sample (video frames): the positions skipped become empty chunks.
        if (samples != 1) return AVIERR_BADPARAM;
        return FFile.WriteChunks(*this, start - FEnd, data, size, samples, flags);
    }
    // Samples of a fixed size (audio blocks) follow each other without gaps.
    if (start != FEnd) return AVIERR_BADPARAM;
    if (size % FInfo.dwSampleSize != 0 || size / FInfo.dwSampleSize != samples)
        return AVIERR_BADSIZE;
    return FFile.WriteChunks(*this, 0, data, size, samples, flags);
}

void TAviStreamWriter::Append(const TAviIndexEntry& entry, std::int64_t samples) {
    FIndex.Entries.push_back(entry);
    FEnd += samples;
    FInfo.dwLength = static_cast<std::uint32_t>(FEnd);
    FInfo.dwSuggestedBufferSize = std::max(FInfo.dwSuggestedBufferSize, entry.Size);
}

TAviStream* TAviFileWriter::CreateStream(const TAviStreamInfo& info, TAviResult& error) {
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
                                       const void* data, std::int64_t size, std::int64_t samples,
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
        if (!Fits(emptyChunks, size)) return AVIERR_BADSIZE;
        for (std::int64_t empty = 0; empty < emptyChunks; ++empty)
            AppendChunk(stream, nullptr, 0, 1, 0);
        AppendChunk(stream, data, static_cast<std::uint32_t>(size), samples, flags);
        return AVIERR_OK;
    } catch (const EStreamError&) {
        // Where the file ends is unknown now; Close still puts the index after the last whole
        // chunk.
        FWriteFailed = true;
        return AVIERR_FILEWRITE;
    }
}

std::int64_t TAviFileWriter::ChunkCount() const {
    std::int64_t count = 0;
    for (const auto& stream : FStreams)
        count += static_cast<std::int64_t>(stream->Index().Entries.size());
    return count;
}

// Whether the chunks, their index entries and the index header keep the RIFF within its limit.
bool TAviFileWriter::Fits(std::int64_t emptyChunks, std::int64_t size) const {
    constexpr std::int64_t ChunkCost = RiffChunkHeaderSize + Idx1EntrySize;
    std::int64_t room =
        FSettings.RiffLimit - FMoviEnd - RiffChunkHeaderSize - ChunkCount() * Idx1EntrySize;
    if (emptyChunks >= room / ChunkCost) return false;
    room -= (emptyChunks + 1) * ChunkCost;
    return size <= room - size % 2;
}

void TAviFileWriter::AppendChunk(TAviStreamWriter& stream, const void* data, std::uint32_t size,
                                 std::int64_t samples, std::uint32_t flags) {
    TRiffWriter(*FFile).WriteChunk(stream.Index().ChunkId, data, size);
    stream.Append({FMoviEnd, size, flags}, samples);
    FMoviEnd += RiffChunkHeaderSize + size + size % 2;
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

    const auto video = std::find_if(FStreams.begin(), FStreams.end(), [](const auto& each) {
        return each->Info().fccType == streamtypeVIDEO;
    });
    if (video != FStreams.end()) {
        const TAviStreamInfo& info = (*video)->Info();
        header.dwMicroSecPerFrame = static_cast<std::uint32_t>(
            (std::uint64_t{1000000} * info.dwScale + info.dwRate / 2) / info.dwRate);
        header.dwTotalFrames = info.dwLength;
        header.dwWidth = static_cast<std::uint32_t>(info.rcFrame.Width);
        header.dwHeight = static_cast<std::uint32_t>(info.rcFrame.Height);
    }
    return header;
}

// Everything ahead of the first chunk, ending with the header of the 'movi' list.
void TAviFileWriter::WriteHeaders(std::uint32_t riffSize, std::uint32_t moviSize) {
    TMemoryStream block;
    TRiffWriter riff(block);
    riff.WriteListHeader(ckidRIFF, riffSize, formtypeAVI);
    const std::int64_t headerList = riff.BeginList(ckidLIST, listtypeAVIHEADER);
    WriteMainHeader(riff, MainHeader());
    for (const auto& stream : FStreams) {
        const std::int64_t streamList = riff.BeginList(ckidLIST, listtypeSTREAMHEADER);
        WriteStreamHeader(riff, stream->Info());
        const std::vector<std::uint8_t>& format = stream->Format();
        riff.WriteChunk(ckidSTREAMFORMAT, format.data(), static_cast<std::uint32_t>(format.size()));
        riff.WriteJunk(SuperIndexReserve);
        const std::string& name = stream->Info().szName;
        if (!name.empty())
            riff.WriteChunk(ckidSTREAMNAME, name.c_str(),
                            static_cast<std::uint32_t>(name.size() + 1));
        riff.EndList(streamList);
    }
    riff.WriteJunk(ExtendedHeaderReserve);
    riff.EndList(headerList);
    riff.WriteListHeader(ckidLIST, moviSize, listtypeAVIMOVIE);

    FFile->SetPosition(0);
    FFile->WriteBuffer(block.Memory(), block.Position());
}

void TAviFileWriter::StartMovi() {
    WriteHeaders(0, 0); // placeholders until Close
    FMoviEnd = FFile->Position();
    FMoviStart = FMoviEnd - RiffListHeaderSize;
}

TAviResult TAviFileWriter::Close() {
    if (Closed()) return AVIERR_OK;
    TAviResult result = AVIERR_OK;
    try {
        if (!HeadersWritten()) StartMovi();
        FFile->SetPosition(FMoviEnd);
        std::vector<const TAviStreamIndex*> indexes;
        for (const auto& stream : FStreams)
            indexes.push_back(&stream->Index());
        WriteIdx1(*FFile, indexes, FMoviStart + RiffChunkHeaderSize);
        const std::int64_t fileEnd = FFile->Position();
        FFile->SetSize(fileEnd); // drops what a failed write left after the last whole chunk
        WriteHeaders(static_cast<std::uint32_t>(fileEnd - RiffChunkHeaderSize),
                     static_cast<std::uint32_t>(FMoviEnd - FMoviStart - RiffChunkHeaderSize));
    } catch (const EStreamError&) {
        result = AVIERR_FILEWRITE;
    }
    FFile.reset();
    return result;
}

} // namespace

std::unique_ptr<TAviFile> CreateAviFile(const std::string& fileName,
                                        const TAviFileSettings& settings, TAviResult& error) {
    try {
        auto file = std::make_unique<TFileStream>(fileName, fmCreate);
        error = AVIERR_OK;
        return std::make_unique<TAviFileWriter>(std::move(file), settings);
    } catch (const EStreamError&) {
        error = AVIERR_FILEOPEN;
        return nullptr;
    }
}

std::unique_ptr<TAviFile> TAviFile::Create(const std::string& fileName, TAviResult& error) {
    return CreateAviFile(fileName, TAviFileSettings{}, error);
}

} // namespace vidmora
