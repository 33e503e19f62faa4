// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/interleaved_walk.h"

#include <algorithm>

namespace vidmora {

namespace {

// Sound (samples of a fixed size) is written in chunks of at most this many seconds.
constexpr double MaxChunkSeconds = 0.5;

// A stream being walked: its samples and how far the walk has got.
struct TWalkTrack {
    const TAviStreamInfo& Info;
    std::int64_t SamplesPerWrite; // one frame; or the samples of a chunk
    std::int64_t Next = 0;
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

class TWalk {
public:
    TWalk(const std::vector<TAviReadStream*>& streams, const TSaveProgress& progress,
          const TSampleWrite& write)
        : FWrite(write), FSteps(progress, TotalSamples(streams)) {
        for (const TAviReadStream* stream : streams)
            FTracks.push_back({stream->Info(), SamplesPerWrite(stream->Info())});
    }

    TAviResult Run() {
        if (!FSteps.Reached(0)) return AVIERR_USERABORT;
        TWalkTrack& lead = FTracks.front();
        while (lead.Next < lead.Info.dwLength) {
            if (const TAviResult error = WriteUpTo(0, lead.Next + lead.SamplesPerWrite))
                return error;
            for (std::size_t other = 1; other < FTracks.size(); ++other) {
                const std::int64_t end = SamplesAtTimeOf(FTracks[other].Info, lead.Info, lead.Next);
                if (const TAviResult error = WriteUpTo(other, end)) return error;
            }
        }
        for (std::size_t track = 0; track < FTracks.size(); ++track)
            if (const TAviResult error = WriteUpTo(track, FTracks[track].Info.dwLength))
                return error;
        return AVIERR_OK;
    }

private:
    static std::int64_t TotalSamples(const std::vector<TAviReadStream*>& streams) {
        std::int64_t total = 0;
        for (const TAviReadStream* stream : streams)
            total += stream->Info().dwLength;
        return total;
    }

    TAviResult WriteUpTo(std::size_t index, std::int64_t end) {
        TWalkTrack& track = FTracks[index];
        end = std::min<std::int64_t>(end, track.Info.dwLength);
        while (track.Next < end) {
            const std::int64_t samples = std::min(track.SamplesPerWrite, end - track.Next);
            if (const TAviResult error = FWrite(index, track.Next, samples)) return error;
            track.Next += samples;
            FDone += samples;
            if (!FSteps.Reached(FDone)) return AVIERR_USERABORT;
        }
        return AVIERR_OK;
    }

    const TSampleWrite& FWrite;
    std::vector<TWalkTrack> FTracks;
    TProgressSteps FSteps;
    std::int64_t FDone = 0;
};

} // namespace

TAviResult WalkInterleaved(const std::vector<TAviReadStream*>& streams,
                           const TSaveProgress& progress, const TSampleWrite& write) {
    if (streams.empty()) return AVIERR_BADPARAM;
    return TWalk(streams, progress, write).Run();
}

} // namespace vidmora
