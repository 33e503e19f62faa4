// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/replay_save.h"

#include "audio/riff_wave.h"
#include "engine/codec_choice.h"
#include "engine/file_names.h"
#include "engine/save_target.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/file_span.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

namespace vidmora {

namespace {

// Turns the pieces of a replay ring into one finished file. The pieces wanted are joined frame by
// frame into a temporary AVI file, the sound of the same span is cut out of the run's WAV files
// into temporary ones, and the target is written from these. Run positions, stream positions and
// milliseconds of sound are converted on the way, so that picture and sound start at the same
// moment. The ring's newest piece and the WAV files may still be growing, which is why lengths
// come from what can be read now. The temporary names are fixed, so two saves in one folder must
// not overlap.
constexpr const char* JoinedVideoName = "tmpReplayVideo.avi";
constexpr const char* CutAudioNames[] = {"tmpReplayAudio.wav", "tmpReplayAudio2.wav"};

// Start counts in positions of the run, Stream in its own from 0: run position P is frame P -
// Start of the stream.
struct TOpenPiece {
    std::int64_t Start;
    std::unique_ptr<TAviReadStream> Stream;
};

// The pieces that open with a frame in them; a piece that a kill or the run left without
// one holds nothing to save.
std::vector<TOpenPiece> OpenPieces(const std::vector<TReplayPiece>& pieces) {
    std::vector<TOpenPiece> open;
    for (const TReplayPiece& piece : pieces) {
        TAviResult result = AVIERR_OK;
        std::unique_ptr<TAviReadStream> stream =
            TAviReadStream::OpenRecovered(piece.FileName, result);
        // Later code relies on each piece holding a frame: the search for a key frame begins at
        // dwLength - 1.
        if (stream && stream->Info().dwLength > 0) open.push_back({piece.Start, std::move(stream)});
    }
    return open;
}

// The last key frame of Stream at or before Position (0 when it has none before).
std::int64_t KeyFrameAtOrBefore(TAviReadStream& stream, std::int64_t position) {
    std::vector<TFileSpan> spans;
    // Walks back one frame at a time; with key frames at 0 and 250, position 300 gives 250 and
    // position 200 gives 0. A frame that cannot be located is passed over like one that is no key
    // frame. Frame 0 needs no look, as a piece opens with a key frame.
    for (std::int64_t at = std::min<std::int64_t>(position, stream.Info().dwLength - 1); at > 0;
         --at) {
        std::uint32_t flags = 0;
        if (stream.Locate(at, 1, spans, flags) == AVIERR_OK && (flags & AVIIF_KEYFRAME)) return at;
    }
    return 0;
}

// Writes the positions From to End of the run, which Pieces hold, into the new AVI file
// FileName as positions 0 on; 0 or the AVIERR_ of what failed.
TAviResult JoinPieces(std::vector<TOpenPiece>& pieces, std::int64_t from, std::int64_t end,
                      const std::string& fileName) {
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, result);
    if (!file) return result != AVIERR_OK ? result : AVIERR_FILEOPEN;
    TAviStreamInfo info = pieces.front().Stream->Info();
    // The copied info brings the first piece's length along, while the new stream starts empty.
    info.dwLength = 0;
    TAviStream* stream = file->CreateStream(info, result);
    if (!stream) return result;
    const std::vector<std::uint8_t>& format = pieces.front().Stream->Format();
    result = stream->SetFormat(0, format.data(), static_cast<std::int64_t>(format.size()));
    std::vector<TFileSpan> spans;
    std::int64_t next = from; // positions come in order, each once
    for (TOpenPiece& piece : pieces) {
        // The end is exclusive: a piece from 500 with 250 frames and an End of 700 gives the
        // positions 500 to 699.
        const std::int64_t last =
            std::min<std::int64_t>(piece.Start + piece.Stream->Info().dwLength, end);
        // Starting at next skips what an earlier piece already gave. A gap between pieces remains
        // a gap in the positions written, so later frames keep their time against the sound.
        for (std::int64_t at = std::max(next, piece.Start); result == AVIERR_OK && at < last;
             ++at) {
            std::uint32_t flags = 0;
            // The frame's bytes go over as they lie in the piece's file, without decoding, and
            // flags carries its key-frame mark along.
            result = piece.Stream->Locate(at - piece.Start, 1, spans, flags);
            if (result == AVIERR_OK)
                result = stream->WriteFrom(at - from, 1, piece.Stream->File(), spans, flags);
            next = at + 1;
        }
    }
    // The file is closed after a failed copy too, but the first failure is the one returned.
    const TAviResult closed = file->Close();
    return result != AVIERR_OK ? result : closed;
}

// Waits until the WAV file File, which is being written, holds the sound up to ToMs, for as
// long as it keeps growing.
void WaitForSound(const std::string& file, double toMs) {
    constexpr auto Poll = std::chrono::milliseconds(20);
    constexpr int MostPollsWithoutGrowth = 50;
    TWaveFormatPtr format;
    std::int64_t dataOffset = 0;
    if (!ReadGrowingWaveHeader(file, format, dataOffset)) return;
    // At 192000 bytes a second, a ToMs of 10000 asks for 1920000 bytes beyond the header.
    const auto wanted =
        dataOffset + static_cast<std::int64_t>(toMs * format->nAvgBytesPerSec / 1000);
    std::int64_t size = 0;
    // Growth starts the count again, so the wait ends after about a second of standstill, however
    // long it took before. It reports nothing: the cut takes whatever sound is there.
    for (int still = 0; still < MostPollsWithoutGrowth; ++still) {
        std::error_code error;
        const auto now = static_cast<std::int64_t>(std::filesystem::file_size(file, error));
        if (error || now >= wanted) return;
        if (now > size) still = 0;
        size = now;
        std::this_thread::sleep_for(Poll);
    }
}

void RemoveFiles(const std::vector<std::string>& files) {
    // With the error code a file that was never made raises no exception, and the rest are still
    // removed.
    std::error_code error;
    for (const std::string& file : files)
        std::filesystem::remove(file, error);
}

} // namespace

bool ReadGrowingWaveHeader(const std::string& fileName, TWaveFormatPtr& format,
                           std::int64_t& dataOffset) {
    constexpr std::int64_t MostHeader = 1 << 16;
    constexpr std::int64_t RiffSizeAt = 4;
    try {
        TFileStream file(fileName, fmOpenRead);
        const std::int64_t size = file.Size();
        // The header alone, its RIFF said to reach the end of what is read, as it will reach
        // the file's once complete.
        TMemoryStream header;
        header.SetSize(std::min(size, MostHeader));
        // The RIFF size takes bytes 4 to 7, so anything of 8 bytes or fewer has no header to read
        // yet.
        if (header.Size() <= RiffSizeAt + 4 ||
            file.Read(header.Memory(), header.Size()) != header.Size())
            return false;
        // A RIFF size leaves out the 8 bytes before its content and is stored low byte first:
        // 65536 bytes read give 65528.
        const auto riffSize = static_cast<std::uint32_t>(header.Size() - 8);
        for (int i = 0; i < 4; ++i)
            header.Memory()[RiffSizeAt + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
        std::uint32_t dataSize = 0, offset = 0;
        // CutWaveFile divides by the block size, so a format with none is refused here. The data
        // size read is not passed on, since a growing file has not set it.
        if (!ReadWaveHeaderFromStream(header, format, dataSize, offset) || !format ||
            format->nBlockAlign == 0)
            return false;
        dataOffset = offset;
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

bool CutWaveFile(const std::string& source, const std::string& destination, double fromMs,
                 double toMs, std::string& problem) {
    try {
        TWaveFormatPtr format;
        std::int64_t dataOffset = 0;
        if (!ReadGrowingWaveHeader(source, format, dataOffset)) {
            problem = source + " holds no sound";
            return false;
        }
        TFileStream input(source, fmOpenRead);
        // A file being written tells its length only by its size.
        const std::int64_t block = format->nBlockAlign;
        // Rounds down to whole blocks, so that a cut never splits a sample between channels: 10.01
        // ms at 176400 bytes a second and 4 bytes a block is 441.4, thus 441. A time before the
        // file's start, as when the sound began after the picture, counts as 0.
        const auto blocksAt = [&](double ms) {
            return static_cast<std::int64_t>(std::max(0.0, ms) * format->nAvgBytesPerSec / 1000 /
                                             block);
        };
        // A block only partly written is left out. When the span lies wholly past the end, first
        // and last both equal written and the result is a WAV file without samples, not a failure.
        const std::int64_t written = (input.Size() - dataOffset) / block;
        const std::int64_t first = std::min(blocksAt(fromMs), written);
        const std::int64_t last = std::min(blocksAt(toMs), written);
        TFileStream output(destination, fmCreate);
        TRiffChunkInfo riffChunk, dataChunk;
        const std::unique_ptr<TRiffFile> riff =
            StartWaveOnStream(output, *format, riffChunk, dataChunk);
        if (!riff) {
            problem = "cannot write " + destination;
            return false;
        }
        output.SetPosition(dataChunk.DataOffset);
        std::vector<std::uint8_t> buffer;
        CopySpans(input, {{dataOffset + first * block, (last - first) * block}}, output, buffer,
                  true);
        // The samples were copied around riff, so it is first moved to their end. The data chunk
        // is closed before the RIFF chunk that encloses it.
        if (riff->Seek(output.Position(), soBeginning) < 0 || !riff->Ascend(dataChunk) ||
            !riff->Ascend(riffChunk)) {
            problem = "the sound does not fit into " + destination;
            return false;
        }
        return true;
    } catch (const EStreamError& failure) {
        problem = failure.what();
        return false;
    }
}

// Only trouble with the video or the target loses the replay. When the sound fails, the file is
// still saved, and the result has both a FileName and a Problem.
TReplaySaved SaveReplay(const TReplaySave& save, const TSaveProgress& progress) {
    TReplaySaved saved;
    std::vector<TOpenPiece> pieces = OpenPieces(save.Pieces);
    if (pieces.empty()) {
        saved.Problem = NoReplayYet;
        return saved;
    }
    const TOpenPiece& newest = pieces.back();
    const std::int64_t held = newest.Start + newest.Stream->Info().dwLength;
    const std::int64_t end = save.End < 0 ? held : std::min(save.End, held);
    // From the key frame at or before the first position wanted: the piece that holds it,
    // and in it the last key frame up to there.
    const std::int64_t wanted = std::max<std::int64_t>(0, end - save.KeepPositions);
    // Needs the pieces in ascending order of Start. With End 4000 and 1500 positions to keep,
    // wanted is 2500; of pieces at 2230, 2480 and 2730 the one at 2480 is chosen, and if its only
    // key frame is its first, the replay starts 20 positions early.
    std::size_t first = 0;
    while (first + 1 < pieces.size() && pieces[first + 1].Start <= wanted)
        ++first;
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(first));
    const std::int64_t from =
        wanted <= pieces.front().Start
            ? pieces.front().Start
            : pieces.front().Start +
                  KeyFrameAtOrBefore(*pieces.front().Stream, wanted - pieces.front().Start);

    const std::string joined = save.Folder + JoinedVideoName;
    std::vector<std::string> made{joined};
    TAviResult result = JoinPieces(pieces, from, end, joined);
    pieces.clear(); // the ring may let go of them
    std::unique_ptr<TAviReadStream> video =
        result == AVIERR_OK ? TAviReadStream::Open(joined, result) : nullptr;
    if (!video) {
        RemoveFiles(made);
        saved.Problem = AviErrorText(result, joined, "");
        return saved;
    }

    // The sound of the same time: sample N of a WAV file lies N / rate after the run's start.
    TRecordedSound sound = save.Sound;
    std::string problem;
    // Both times count from the run's position 0; adding the lead turns them into times in the WAV
    // file. Position 2480 at 20 ms is 49600 ms, and with a lead of 150 ms its sound lies at 49750
    // ms.
    const double fromMs = from * save.FramePeriodMs, toMs = end * save.FramePeriodMs;
    const double leadMs = std::chrono::duration<double, std::milli>(save.SoundLead).count();
    std::string* files[] = {&sound.First, &sound.Second};
    for (std::size_t i = 0; i < 2; ++i) {
        std::string& file = *files[i];
        if (file.empty()) continue;
        const std::string cut = save.Folder + CutAudioNames[i];
        // Listed before the cut, so that what a failed cut leaves behind is removed as well.
        made.push_back(cut);
        if (save.SoundStillWritten) WaitForSound(file, toMs + leadMs);
        // An emptied name drops this track alone; problem keeps the reason for the result.
        file = CutWaveFile(file, cut, fromMs + leadMs, toMs + leadMs, problem) ? cut : "";
    }
    std::vector<std::unique_ptr<TAviReadStream>> soundStreams;
    if (!sound.First.empty() || !sound.Second.empty()) {
        if (sound.First.empty()) std::swap(sound.First, sound.Second);
        soundStreams = OpenRecordedSound(sound, save.Folder, problem);
    }
    std::vector<TAviReadStream*> streams{video.get()};
    for (const std::unique_ptr<TAviReadStream>& stream : soundStreams)
        if (stream) streams.push_back(stream.get());
    const TAviCompressOptions compressAfter =
        RunCompressOptions(save.CodecHandler, save.KeyFramesEvery, save.Quality, 0);
    std::vector<const TAviCompressOptions*> options(streams.size(), nullptr);
    // The video is the first stream, so its options go to index 0; the sound streams keep a null
    // entry.
    if (save.RecordType == CompressAfterRecord) options[0] = &compressAfter;

    // The name tells when the first saved frame was recorded, not when the save was asked for. Two
    // saves may start at the same key frame and so want the same name, which FreeFileName settles.
    const QDateTime startTime = save.RunStart.addMSecs(static_cast<qint64>(std::llround(fromMs)));
    const std::string target =
        FreeFileName(ReplayFileName(save.StorageFolder, startTime, save.Extension), "again");
    std::string reason;
    result = SaveWhole(target, progress, streams, options, reason, TExistingTarget::Keep,
                       save.TargetOptions);
    // The readers let go of the temporary files before these are removed; streams holds plain
    // pointers to them and must not be used from here on.
    video.reset();
    soundStreams.clear();
    RemoveFiles(made);
    if (result != AVIERR_OK) {
        saved.Problem = AviErrorText(result, target, reason);
        return saved;
    }
    saved.FileName = target;
    if (!problem.empty()) saved.Problem = "The replay's sound could not be saved: " + problem;
    return saved;
}

} // namespace vidmora
