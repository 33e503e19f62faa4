// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vidmora {

struct TRunSettings;

// A file of a replay's ring: a durable AVI file, first frame a key frame, holding the run's
// stream positions from Start on.
struct TReplayPiece {
    std::string FileName;
    std::int64_t Start = 0;
};

// Removes the piece's file and its key-frame journal.
void RemoveReplayPiece(const TReplayPiece& piece);

// A piece the ring (or a save) still needs; it is removed with its last holder.
struct TReplaySegment {
    TReplayPiece Piece;
    explicit TReplaySegment(TReplayPiece piece) : Piece(std::move(piece)) {}
    ~TReplaySegment() { RemoveReplayPiece(Piece); }
    TReplaySegment(const TReplaySegment&) = delete;
    TReplaySegment& operator=(const TReplaySegment&) = delete;
};
using TReplaySegments = std::vector<std::shared_ptr<const TReplaySegment>>;

// The name of the ring's piece that starts at stream position Start in Folder, and the pieces
// a ring left in Folder, in order (a recovery finds them so).
std::string ReplayPieceName(const std::string& folder, std::int64_t start);
std::vector<TReplayPiece> FindReplayPieces(const std::string& folder);

// How many positions a replay run keeps at least (Seconds of recording time), and how often its
// codec makes a key frame: every KeyFramesEvery positions as a recording does, but at least
// every ten seconds, so that the pieces stay short and a saved replay starts close to the
// moment asked for. (More key frames cost the codec more: every two seconds at 1920x1080,
// about a tenth more CPU than every ten.)
std::int64_t ReplayPositions(const TRunSettings& settings);
int ReplayKeyFramesEvery(const TRunSettings& settings);

// The plain video stream of a replay run. It writes into pieces in Folder, a new one at each
// key frame once the piece being written holds PiecePositions; once a newer piece starts at or
// before the last KeepPositions, the older ones go (once no save holds them), and the sound
// of the WAV files SoundFiles before the oldest piece left becomes a hole in the file, so that the
// disk holds about KeepPositions and a piece however long the run goes. Writes may come from
// several threads.
class TReplayRing : public TAviStream {
public:
    TReplayRing(std::string folder, const TAviStreamInfo& info, std::int64_t keepPositions,
                std::int64_t piecePositions, std::vector<std::string> soundFiles,
                double framePeriodMs);
    ~TReplayRing() override;

    TAviResult SetFormat(std::int64_t position, const void* format, std::int64_t size) override;
    TAviResult Write(std::int64_t start, std::int64_t samples, const void* data, std::int64_t size,
                     std::uint32_t flags) override;
    TAviResult WriteFrom(std::int64_t start, std::int64_t samples, TFileStream& source,
                         const std::vector<TFileSpan>& spans, std::uint32_t flags) override;
    // dwLength counts the run's positions written.
    const TAviStreamInfo& Info() const override { return FInfo; }
    // Finishes the piece being written; the pieces stay until the ring goes.
    TAviResult Close();
    // The system's reason of the first write that failed; empty while all succeeded.
    std::error_code WriteError() const;

    // What a save of the last positions takes: the pieces kept now and the run's end.
    struct TWindow {
        TReplaySegments Segments;
        std::int64_t End = 0;
        bool Closed = false; // nothing more comes
    };
    TWindow Window() const;

private:
    // Writes through Forward at Start, in the piece that Start and a frame there (Key, not
    // empty) call for.
    template <class Forward>
    TAviResult WriteAt(std::int64_t start, bool keyFrame, const Forward& forward);
    TAviResult StartPiece(std::int64_t start);
    void DropOldPieces(std::int64_t now);
    void PunchOldSound();

    const std::string FFolder;
    TAviStreamInfo FInfo;
    const std::int64_t FKeepPositions;
    const std::int64_t FPiecePositions;
    const double FFramePeriodMs;
    std::vector<std::uint8_t> FFormat;
    struct TSoundFile {
        std::string Name;
        std::int64_t PunchedTo = 0; // bytes of the file already given back
    };
    std::vector<TSoundFile> FSound;

    mutable std::mutex FLock;
    std::unique_ptr<TAviFile> FFile; // the piece being written
    TAviStream* FStream = nullptr;
    std::int64_t FPieceStart = 0;
    bool FClosed = false;
    std::error_code FWriteError;
    TReplaySegments FSegments; // the newest is the one being written
    // Pieces the ring let go of, which a save may still hold.
    std::vector<std::weak_ptr<const TReplaySegment>> FDropped;
};

} // namespace vidmora
