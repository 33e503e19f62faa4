// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_save.h"

#include "platform/avi/interleaved_walk.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vidmora {

namespace {

// A stream being saved: where it comes from and where it goes.
struct TSaveTrack {
    TAviReadStream* Source;
    std::unique_ptr<TAviStream> Target;
    std::vector<TFileSpan> Spans{}; // reused by every write, so frames cost no allocation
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
    tracks.push_back({&source, std::move(target)});
    return AVIERR_OK;
}

// Writes samples of a track at the position they had. The target takes the data where it lies
// in the source file, so that copying it needs no pass through memory.
TAviResult WriteSamples(TSaveTrack& track, std::int64_t start, std::int64_t samples) {
    std::uint32_t flags = 0;
    TAviResult error = track.Source->Locate(start, samples, track.Spans, flags);
    if (error == AVIERR_OK)
        error = track.Target->WriteFrom(start, samples, track.Source->File(), track.Spans, flags);
    return error;
}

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
        if (error == AVIERR_OK)
            error = WalkInterleaved(
                streams, progress,
                [&tracks](std::size_t track, std::int64_t start, std::int64_t samples) {
                    return WriteSamples(tracks[track], start, samples);
                });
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
