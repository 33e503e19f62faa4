// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/replay_ring.h"

#include "engine/replay_save.h"
#include "engine/run_settings.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/core/stream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vidmora {

namespace {

// ReplayPieceName builds names from these two and FindReplayPieces takes them apart again, so a
// change here hides the pieces of earlier runs from recovery.
constexpr const char* PiecePrefix = "replay-";
constexpr const char* PieceExtension = ".avi";
// The file system gives back whole blocks of a file only.
constexpr std::int64_t HoleAlignment = 4096;
// Sound kept before the oldest piece still needed, in milliseconds.
constexpr double SoundMarginMs = 1000;

} // namespace

void RemoveReplayPiece(const TReplayPiece& piece) {
    std::error_code error;
    std::filesystem::remove(piece.FileName, error);
    std::filesystem::remove(KeyJournalName(piece.FileName), error);
}

// The folder must end with a slash. Position 1500 becomes "replay-000000001500.avi"; the padding
// makes names sort in the order of their positions.
std::string ReplayPieceName(const std::string& folder, std::int64_t start) {
    char number[32];
    std::snprintf(number, sizeof number, "%012" PRId64, start);
    return folder + PiecePrefix + number + PieceExtension;
}

// Rebuilds the list of pieces from their names alone. A folder that cannot be opened gives an
// empty list.
std::vector<TReplayPiece> FindReplayPieces(const std::string& folder) {
    std::vector<TReplayPiece> pieces;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = PiecePrefix, extension = PieceExtension;
        // The length check asks for at least one digit: "replay-.avi" has just the 11 characters
        // of prefix and extension, and its empty number would pass the digit check below and make
        // stoll throw.
        if (name.size() <= prefix.size() + extension.size() || name.rfind(prefix, 0) != 0 ||
            name.substr(name.size() - extension.size()) != extension ||
            !entry.is_regular_file(error))
            continue;
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        pieces.push_back({entry.path().string(), std::stoll(digits)});
    }
    // A directory is listed in no particular order, but the pieces are wanted from oldest to
    // newest.
    std::sort(pieces.begin(), pieces.end(),
              [](const TReplayPiece& a, const TReplayPiece& b) { return a.Start < b.Start; });
    return pieces;
}

// The window's length in frame positions, rounded to the nearest: 30 seconds at 33.3 ms are 900.9,
// so 901.
std::int64_t ReplayPositions(const TRunSettings& settings) {
    return static_cast<std::int64_t>(settings.ReplaySeconds * 1000.0 / settings.FramePeriodMs() +
                                     0.5);
}

// Pieces can only begin at key frames, so these come at least about every ten seconds. At 40 ms
// the limit is 250 positions: a setting of 100 stays, while 600 or 0 becomes 250. A frame period
// above ten seconds still gives 1.
int ReplayKeyFramesEvery(const TRunSettings& settings) {
    const int tenSeconds = std::max(1, static_cast<int>(10000 / settings.FramePeriodMs()));
    return settings.KeyFramesEvery > 0 ? std::min(settings.KeyFramesEvery, tenSeconds) : tenSeconds;
}

// Positions given to the ring count from the start of the run, and FInfo.dwLength follows them
// across all pieces; each piece counts its own from 0. Write and WriteFrom both go through
// WriteAt, which opens pieces and drops old ones under FLock.
TReplayRing::TReplayRing(std::string folder, const TAviStreamInfo& info, std::int64_t keepPositions,
                         std::int64_t piecePositions, std::vector<std::string> soundFiles,
                         double framePeriodMs)
    : FFolder(std::move(folder)), FInfo(info), FKeepPositions(keepPositions),
      FPiecePositions(std::max<std::int64_t>(1, piecePositions)), FFramePeriodMs(framePeriodMs) {
    FInfo.dwLength = 0;
    for (std::string& name : soundFiles)
        FSound.push_back({std::move(name), 0});
}

TReplayRing::~TReplayRing() {
    Close();
}

// Only stores a copy of the format, which StartPiece gives to each new piece. It has to come
// before the first write, as it is refused while a piece is open.
TAviResult TReplayRing::SetFormat(std::int64_t position, const void* format, std::int64_t size) {
    std::lock_guard guard(FLock);
    if (position != 0 || FFile || size <= 0) return AVIERR_BADPARAM;
    const auto* bytes = static_cast<const std::uint8_t*>(format);
    FFormat.assign(bytes, bytes + size);
    return AVIERR_OK;
}

TAviResult TReplayRing::Write(std::int64_t start, std::int64_t samples, const void* data,
                              std::int64_t size, std::uint32_t flags) {
    // An empty position never counts as a key frame, whatever its flags say. FStream is looked up
    // when the lambda runs, after WriteAt may have changed to a new piece.
    return WriteAt(start, size > 0 && (flags & AVIIF_KEYFRAME),
                   [&](std::int64_t at) { return FStream->Write(at, samples, data, size, flags); });
}

TAviResult TReplayRing::WriteFrom(std::int64_t start, std::int64_t samples, TFileStream& source,
                                  const std::vector<TFileSpan>& spans, std::uint32_t flags) {
    std::int64_t size = 0;
    for (const TFileSpan& span : spans)
        size += span.Size;
    return WriteAt(start, size > 0 && (flags & AVIIF_KEYFRAME), [&](std::int64_t at) {
        return FStream->WriteFrom(at, samples, source, spans, flags);
    });
}

// Runs Forward with the position inside the current piece. StartPiece and DropOldPieces rely on
// the lock taken here and take none themselves.
template <class Forward>
TAviResult TReplayRing::WriteAt(std::int64_t start, bool keyFrame, const Forward& forward) {
    std::lock_guard guard(FLock);
    // A piece begins with a key frame; empty positions and other frames go on in the last one.
    const bool newPiece =
        FFile ? keyFrame && start - FPieceStart >= FPiecePositions : FSegments.empty();
    if (newPiece) {
        if (const TAviResult started = StartPiece(start); started != AVIERR_OK) return started;
        DropOldPieces(start);
    }
    if (!FFile) return AVIERR_BADHANDLE;
    // What came late for a piece that is closed is an empty position, which the next piece's
    // key frame makes needless.
    if (start < FPieceStart) return AVIERR_OK;
    // Position 300 in a piece begun at 260 is written as 40.
    const TAviResult result = forward(start - FPieceStart);
    if (result == AVIERR_OK)
        FInfo.dwLength =
            static_cast<std::uint32_t>(std::max<std::int64_t>(FInfo.dwLength, start + 1));
    else if (!FWriteError)
        FWriteError = FFile->WriteError();
    return result;
}

TAviResult TReplayRing::StartPiece(std::int64_t start) {
    if (FFile) {
        const TAviResult closed = FFile->Close();
        if (closed != AVIERR_OK) {
            FWriteError = FFile->WriteError();
            return closed;
        }
        FFile.reset();
        FStream = nullptr;
    }
    TReplayPiece piece{ReplayPieceName(FFolder, start), start};
    TAviFileSettings settings;
    settings.Durable = true; // a kill leaves the kept seconds recoverable
    TAviResult result = AVIERR_OK;
    FFile = CreateAviFile(piece.FileName, settings, result);
    if (!FFile) {
        FWriteError = std::error_code(errno, std::generic_category());
        return result != AVIERR_OK ? result : AVIERR_FILEOPEN;
    }
    // Listed only once its file exists, so a failed creation leaves no entry. Window hands out the
    // same shared segments.
    FSegments.push_back(std::make_shared<TReplaySegment>(std::move(piece)));
    FPieceStart = start;
    TAviStreamInfo info = FInfo;
    // FInfo carries the length of the whole run, but the new file starts empty.
    info.dwLength = 0;
    FStream = FFile->CreateStream(info, result);
    if (!FStream) return result;
    return FStream->SetFormat(0, FFormat.data(), static_cast<std::int64_t>(FFormat.size()));
}

// With 250 positions to keep and pieces at 0, 260 and 520, at 520 the window begins at 270: the
// piece at 260 covers that, so only the one at 0 goes. The newest piece always stays.
void TReplayRing::DropOldPieces(std::int64_t now) {
    // The piece before the second may go once the second starts at or before the window.
    std::size_t drop = 0;
    while (drop + 1 < FSegments.size() && FSegments[drop + 1]->Piece.Start <= now - FKeepPositions)
        ++drop;
    if (drop == 0) return;
    // FDropped only watches these pieces, to tell whether a save still holds them; it does not
    // keep them alive.
    FDropped.insert(FDropped.end(), FSegments.begin(),
                    FSegments.begin() + static_cast<std::ptrdiff_t>(drop));
    FSegments.erase(FSegments.begin(), FSegments.begin() + static_cast<std::ptrdiff_t>(drop));
    PunchOldSound();
}

// Frees the disk space of sound older than the oldest piece in the ring or in a save's hands. It
// needs at least one segment, which DropOldPieces leaves.
void TReplayRing::PunchOldSound() {
    // The sound of pieces that a save still holds stays.
    std::int64_t keptFrom = FSegments.front()->Piece.Start;
    std::erase_if(FDropped,
                  [](const std::weak_ptr<const TReplaySegment>& piece) { return piece.expired(); });
    for (const std::weak_ptr<const TReplaySegment>& dropped : FDropped)
        if (const std::shared_ptr<const TReplaySegment> held = dropped.lock())
            keptFrom = std::min(keptFrom, held->Piece.Start);
    // A second more: the microphone's time lies a little off the picture's (it starts first).
    const double keptFromMs = keptFrom * FFramePeriodMs - SoundMarginMs;
    for (TSoundFile& sound : FSound) {
        TWaveFormatPtr format;
        std::int64_t dataOffset = 0;
        // A file whose header cannot be read yet is passed over and tried again at the next drop.
        if (!ReadGrowingWaveHeader(sound.Name, format, dataOffset)) continue;
        const std::int64_t bytesPerSecond = format->nAvgBytesPerSec;
        // The header's block stays whole.
        const std::int64_t from =
            std::max(sound.PunchedTo, (dataOffset / HoleAlignment + 1) * HoleAlignment);
        // A piece begun at 260 with 40 ms frames keeps sound from 9400 ms. At 192000 bytes a
        // second and offset 44 that is byte 1804844, rounded down to 1802240 so that no kept sound
        // is cut.
        const auto keptByte =
            dataOffset + static_cast<std::int64_t>(keptFromMs * bytesPerSecond / 1000);
        const std::int64_t to = keptByte / HoleAlignment * HoleAlignment;
        if (to <= from) continue;
        // A link under this name is not followed. The hole below keeps the file's size, so the
        // offsets of later sound do not move, and PunchedTo advances only when it was made.
        const int handle = ::open(sound.Name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (handle < 0) continue;
        // Where the file system cannot make holes, the sound keeps its disk space.
        if (::fallocate(handle, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) == 0)
            sound.PunchedTo = to;
        ::close(handle);
    }
}

// May be called again, as the destructor does; without an open file it only marks the ring closed.
// An earlier write error is not replaced by one from closing.
TAviResult TReplayRing::Close() {
    std::lock_guard guard(FLock);
    FClosed = true;
    if (!FFile) return AVIERR_OK;
    const TAviResult result = FFile->Close();
    if (result != AVIERR_OK && !FWriteError) FWriteError = FFile->WriteError();
    FFile.reset();
    FStream = nullptr;
    return result;
}

std::error_code TReplayRing::WriteError() const {
    std::lock_guard guard(FLock);
    return FWriteError;
}

// The copied list shares ownership of its segments, so while a caller keeps it, PunchOldSound
// spares the sound of pieces the ring has dropped since. List, length and closed state are taken
// under one lock and so belong together.
TReplayRing::TWindow TReplayRing::Window() const {
    std::lock_guard guard(FLock);
    return {FSegments, FInfo.dwLength, FClosed};
}

} // namespace vidmora
