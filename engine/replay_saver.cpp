// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/replay_saver.h"

#include <algorithm>
#include <chrono>

namespace vidmora {

// Saves replays one after another on a thread of its own, so that a request costs its caller only
// a look at the ring. A request queues the ring's segments, whose shared ownership keeps the files
// on disk although the ring drops them meanwhile. The lock guards the queue, the settings and the
// flags, but is released during a save, so new requests can come in. Both callbacks run on the
// saver's thread.
TReplaySaver::TReplaySaver(std::function<void(int percent)> progress,
                           std::function<void(const TReplaySaved&)> saved)
    : FProgress(std::move(progress)), FSaved(std::move(saved)), FThread([this] { SaveQueued(); }) {}

// Saves already queued are still carried out: the thread leaves only once the queue is empty, so
// callbacks can come until the join returns.
TReplaySaver::~TReplaySaver() {
    {
        std::lock_guard guard(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TReplaySaver::SetRing(std::shared_ptr<TReplayRing> ring, TReplaySave settings) {
    std::lock_guard guard(FLock);
    FRing = std::move(ring);
    FSettings = std::move(settings);
}

void TReplaySaver::SetSoundLead(std::chrono::microseconds lead) {
    std::lock_guard guard(FLock);
    FSettings.SoundLead = lead;
}

void TReplaySaver::SetSecondSoundLater(std::chrono::microseconds later) {
    std::lock_guard guard(FLock);
    FSettings.Sound.SecondLater = later;
}

bool TReplaySaver::Request(std::int64_t end) {
    std::lock_guard guard(FLock);
    if (!FRing) return false;
    TReplayRing::TWindow window = FRing->Window();
    if (window.Segments.empty() || window.End == 0) return false;
    FQueue.push_back({std::move(window.Segments), std::max(end, window.End)});
    FChanged.notify_all();
    return true;
}

// FSaving covers the request already taken off the queue. Calling this from a callback would wait
// forever, as the flag falls only after the callback returns.
void TReplaySaver::Finish() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FQueue.empty() && !FSaving; });
}

std::vector<TReplayPiece> TReplaySaver::PiecesOf(TRequest& request) {
    // The codec holds a frame for a moment at most, unless the run ends meanwhile.
    constexpr auto Poll = std::chrono::milliseconds(10);
    // Three seconds in all; after that the save makes do with what the ring has written.
    constexpr int MostPolls = 300;
    std::shared_ptr<TReplayRing> ring;
    {
        std::lock_guard guard(FLock);
        ring = FRing;
    }
    TReplayRing::TWindow window = ring->Window();
    for (int poll = 0; poll < MostPolls && window.End < request.End && !window.Closed; ++poll) {
        std::this_thread::sleep_for(Poll);
        window = ring->Window();
    }
    request.End = std::min(request.End, window.End);
    // The pieces held since the request, and those started since.
    std::vector<TReplayPiece> pieces;
    for (const std::shared_ptr<const TReplaySegment>& segment : request.Segments)
        pieces.push_back(segment->Piece);
    // The two lists overlap, so only later starts are added: 0, 250, 500 and then 250, 500, 750
    // give 750 once.
    for (const std::shared_ptr<const TReplaySegment>& segment : window.Segments)
        if (pieces.empty() || segment->Piece.Start > pieces.back().Start)
            pieces.push_back(segment->Piece);
    request.Segments.insert(request.Segments.end(), window.Segments.begin(), window.Segments.end());
    return pieces;
}

void TReplaySaver::SaveQueued() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FStopping || !FQueue.empty(); });
        if (FQueue.empty()) return; // stopping, with nothing left to save
        TRequest request = std::move(FQueue.front());
        FQueue.pop_front();
        FSaving = true;
        // A copy taken under the lock: a sound lead set from now on counts for the next save.
        TReplaySave save = FSettings;
        lock.unlock();
        save.Pieces = PiecesOf(request);
        save.End = request.End;
        const TReplaySaved saved = SaveReplay(save, [this](int percent) {
            if (FProgress) FProgress(percent);
            return 0;
        });
        request.Segments.clear(); // the pieces the ring no longer keeps go now
        if (FSaved) FSaved(saved);
        lock.lock();
        FSaving = false;
        FChanged.notify_all();
    }
}

} // namespace vidmora
