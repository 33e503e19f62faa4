#include "engine/replay_saver.h"

namespace vidmora {

TReplaySaver::TReplaySaver(std::function<void(int percent)> progress,
                           std::function<void(const TReplaySaved&)> saved)
    : FProgress(std::move(progress)), FSaved(std::move(saved)), FThread([this] { SaveQueued(); }) {}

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

void TReplaySaver::SetSecondSoundLater(std::chrono::microseconds later) {
    std::lock_guard guard(FLock);
    FSettings.Sound.SecondLater = later;
}

bool TReplaySaver::Request() {
    std::lock_guard guard(FLock);
    if (!FRing) return false;
    TReplayRing::TWindow window = FRing->Window();
    if (window.Segments.empty() || window.End == 0) return false;
    FQueue.push_back({std::move(window.Segments), window.End});
    FChanged.notify_all();
    return true;
}

void TReplaySaver::Finish() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FQueue.empty() && !FSaving; });
}

void TReplaySaver::SaveQueued() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FStopping || !FQueue.empty(); });
        if (FQueue.empty()) return; // stopping, with nothing left to save
        TRequest request = std::move(FQueue.front());
        FQueue.pop_front();
        FSaving = true;
        TReplaySave save = FSettings;
        lock.unlock();
        for (const std::shared_ptr<const TReplaySegment>& segment : request.Segments)
            save.Pieces.push_back(segment->Piece);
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
