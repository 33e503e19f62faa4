// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/replay_ring.h"
#include "engine/replay_save.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vidmora {

// Saves the replays of a run on a thread of its own, beside the recording, one after the
// other: a request made during a save waits for it, and is saved as its window was when it
// was asked for.
class TReplaySaver {
public:
    // Progress and Saved are called on the saving thread.
    TReplaySaver(std::function<void(int percent)> progress,
                 std::function<void(const TReplaySaved&)> saved);
    // Saves what is still queued first.
    ~TReplaySaver();
    TReplaySaver(const TReplaySaver&) = delete;
    TReplaySaver& operator=(const TReplaySaver&) = delete;

    // The ring from now on, and what every save of it shares (its pieces and end come with
    // each request). Any thread.
    void SetRing(std::shared_ptr<TReplayRing> ring, TReplaySave settings);
    // How much later the run's second sound source started than the first, and how much
    // earlier the first than the picture, once known.
    void SetSecondSoundLater(std::chrono::microseconds later);
    void SetSoundLead(std::chrono::microseconds lead);
    // Queues a save of the ring's last seconds up to stream position End (the positions taken
    // now): the save waits (a little) for the codec to write them. False, with nothing queued,
    // while the ring holds no frame. Any thread.
    bool Request(std::int64_t end);
    // Returns once every queued save is done.
    void Finish();

private:
    struct TRequest {
        TReplaySegments Segments; // the ring's when it was asked for
        std::int64_t End;
    };
    // The pieces of Request once the ring holds its end, or what it holds after a while.
    std::vector<TReplayPiece> PiecesOf(TRequest& request);
    void SaveQueued();

    TReplaySave FSettings;
    const std::function<void(int)> FProgress;
    const std::function<void(const TReplaySaved&)> FSaved;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::shared_ptr<TReplayRing> FRing;
    std::deque<TRequest> FQueue;
    bool FSaving = false;
    bool FStopping = false;
    std::thread FThread;
};

} // namespace vidmora
