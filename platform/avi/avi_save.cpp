#include "platform/avi/avi_save.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vidmora {

namespace {

// Sound (samples of a fixed size) is written in chunks of at most this many seconds.
constexpr double MaxChunkSeconds = 0.5;

// A stream being saved: where it comes from, where it goes and how far it has got.
struct TSaveTrack {
    TAviReadStream* Source;
    std::unique_ptr<TAviStream> Target;
    std::int64_t Length;
    std::int64_t SamplesPerWrite; // one frame; or the samples of a chunk
    std::int64_t Next = 0;
    std::vector<TFileSpan> Spans{}; // reused by every write, so frames cost no allocation
};

std::int64_t SamplesPerWrite(const TAviStreamInfo& info) {
    if (info.dwSampleSize == 0) return 1;
    return std::max<std::int64_t>(
        1, static_cast<std::int64_t>(MaxChunkSeconds * info.dwRate / info.dwScale));
}

// The samples of Stream that play while Clock plays Samples of its samples. The products are
// exact in a double for files of any sensible length, so whole results come out whole.
std::int64_t SamplesAtTimeOf(const TAviStreamInfo& stream, const TAviStreamInfo& clock,
                             std::int64_t samples) {
    return static_cast<std::int64_t>(static_cast<double>(samples) * clock.dwScale * stream.dwRate /
                                     (static_cast<double>(clock.dwRate) * stream.dwScale));
}

// Hands every whole percentage reached on to the caller's progress, in order.
class TProgressSteps {
public:
    TProgressSteps(const TSaveProgress& progress, std::int64_t total)
        : FProgress(progress), FTotal(total) {}

    // False when the caller asks to stop.
    bool Reached(std::int64_t done) {
        const int percent = FTotal == 0 ? 100 : static_cast<int>(done * 100 / FTotal);
        while (FReported < percent) {
            ++FReported;
            if (FProgress && FProgress(FReported) != 0) return false;
        }
        return true;
    }

private:
    const TSaveProgress& FProgress;
    const std::int64_t FTotal;
    int FReported = -1;
};

TAviResult AddTrack(TAviFile& file, TAviReadStream& source, const TAviCompressOptions* options,
                    std::vector<TSaveTrack>& tracks) {
    const TAviCompressOptions asRecorded;
    const TAviCompressOptions& compression = options ? *options : asRecorded;
    TAviStreamInfo info = source.Info();
    // The codec decides how the chunks are named, so the stream is made with it.
    if (compression.fccHandler != 0) info.fccHandler = compression.fccHandler;
    TAviResult error = AVIERR_OK;
    TAviStream* plain = file.CreateStream(info, error);
    if (!plain) return error;
    std::unique_ptr<TAviStream> target = MakeCompressedStream(*plain, compression, error);
    if (!target) return error;
    const std::vector<std::uint8_t>& format = source.Format();
    error = target->SetFormat(0, format.data(), static_cast<std::int64_t>(format.size()));
    if (error != AVIERR_OK) return error;
    tracks.push_back({&source, std::move(target), info.dwLength, SamplesPerWrite(info)});
    return AVIERR_OK;
}

// Writes the tracks' samples, each at the position it had, the later tracks following the
// first by time.
class TTrackWriter {
public:
    TTrackWriter(std::vector<TSaveTrack>& tracks, const TSaveProgress& progress)
        : FTracks(tracks), FSteps(progress, TotalSamples(tracks)) {}

    TAviResult Run() {
        if (!FSteps.Reached(0)) return AVIERR_USERABORT;
        TSaveTrack& lead = FTracks.front();
        while (lead.Next < lead.Length) {
            if (const TAviResult error = WriteUpTo(lead, lead.Next + lead.SamplesPerWrite))
                return error;
            for (std::size_t other = 1; other < FTracks.size(); ++other) {
                TSaveTrack& track = FTracks[other];
                const std::int64_t end =
                    SamplesAtTimeOf(track.Source->Info(), lead.Source->Info(), lead.Next);
                if (const TAviResult error = WriteUpTo(track, end)) return error;
            }
        }
        for (TSaveTrack& track : FTracks)
            if (const TAviResult error = WriteUpTo(track, track.Length)) return error;
        return AVIERR_OK;
    }

private:
    static std::int64_t TotalSamples(const std::vector<TSaveTrack>& tracks) {
        std::int64_t total = 0;
        for (const TSaveTrack& track : tracks)
            total += track.Length;
        return total;
    }

    TAviResult WriteUpTo(TSaveTrack& track, std::int64_t end) {
        end = std::min(end, track.Length);
        while (track.Next < end) {
            const std::int64_t samples = std::min(track.SamplesPerWrite, end - track.Next);
            // The target takes the data where it lies in the source file, so that copying it
            // needs no pass through memory.
            std::uint32_t flags = 0;
            TAviResult error = track.Source->Locate(track.Next, samples, track.Spans, flags);
            if (error == AVIERR_OK)
                error = track.Target->WriteFrom(track.Next, samples, track.Source->File(),
                                                track.Spans, flags);
            if (error != AVIERR_OK) return error;
            track.Next += samples;
            FDone += samples;
            if (!FSteps.Reached(FDone)) return AVIERR_USERABORT;
        }
        return AVIERR_OK;
    }

    std::vector<TSaveTrack>& FTracks;
    TProgressSteps FSteps;
    std::int64_t FDone = 0;
};

} // namespace

TAviResult SaveAvi(const std::string& fileName, const TSaveProgress& progress,
                   const std::vector<TAviReadStream*>& streams,
                   const std::vector<const TAviCompressOptions*>& options,
                   std::error_code* writeError) {
    if (streams.empty() || options.size() != streams.size() ||
        std::find(streams.begin(), streams.end(), nullptr) != streams.end())
        return AVIERR_BADPARAM;
    try {
        TAviResult error = AVIERR_OK;
        const std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, error);
        if (!file) return error;
        std::vector<TSaveTrack> tracks;
        for (std::size_t stream = 0; stream < streams.size() && error == AVIERR_OK; ++stream)
            error = AddTrack(*file, *streams[stream], options[stream], tracks);
        if (error == AVIERR_OK) error = TTrackWriter(tracks, progress).Run();
        // Compressors hand over what they hold before the file is finished.
        for (TSaveTrack& track : tracks)
            if (const TAviResult flushed = track.Target->Flush(); error == AVIERR_OK)
                error = flushed;
        tracks.clear();
        const TAviResult closed = file->Close();
        if (writeError) *writeError = file->WriteError();
        return error != AVIERR_OK ? error : closed;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

} // namespace vidmora
