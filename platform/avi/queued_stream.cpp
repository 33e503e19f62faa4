// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/queued_stream.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vidmora {

namespace {

// Samples queued, the one being written among them: at 60 frames a second, room for writes
// that take up to four positions before the caller waits.
constexpr std::size_t QueuedSamples = 4;

struct TQueuedSample {
    std::int64_t Start;
    std::int64_t Samples;
    std::shared_ptr<const void> Owner;
    const void* Data;
    std::int64_t Size;
    std::uint32_t Flags;
};

class TQueuedStream final : public TAviStream {
public:
    explicit TQueuedStream(TAviStream& plain) : FPlain(plain) {
        FWriter = std::thread([this] { WriteQueued(); });
    }
    ~TQueuedStream() override { Flush(); }

    TAviResult SetFormat(std::int64_t position, const void* format, std::int64_t size) override {
        if (const TAviResult error = WaitUntilWritten()) return error;
        return FPlain.SetFormat(position, format, size);
    }

    TAviResult Write(std::int64_t start, std::int64_t samples, const void* data, std::int64_t size,
                     std::uint32_t flags) override {
        if (size <= 0 || !data) return Queue({start, samples, nullptr, data, size, flags});
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + size);
        const void* copied = copy->data();
        return Queue({start, samples, std::move(copy), copied, size, flags});
    }

    TAviResult WriteHeld(std::int64_t start, std::int64_t samples,
                         std::shared_ptr<const void> owner, const void* data, std::int64_t size,
                         std::uint32_t flags) override {
        return Queue({start, samples, std::move(owner), data, size, flags});
    }

    TAviResult WriteFrom(std::int64_t start, std::int64_t samples, TFileStream& source,
                         const std::vector<TFileSpan>& spans, std::uint32_t flags) override {
        if (const TAviResult error = WaitUntilWritten()) return error;
        const TAviResult result = FPlain.WriteFrom(start, samples, source, spans, flags);
        std::lock_guard guard(FLock);
        if (result == AVIERR_OK) FQueuedEnd = start + samples;
        return result;
    }

    // Read while the writer may be writing, as a compressing stream's is.
    const TAviStreamInfo& Info() const override { return FPlain.Info(); }

    TAviResult Flush() override {
        if (!FWriter.joinable()) return FError;
        {
            std::lock_guard guard(FLock);
            FStopping = true;
        }
        FChanged.notify_all();
        FWriter.join();
        return FError;
    }

private:
    TAviResult Queue(TQueuedSample sample) {
        std::unique_lock lock(FLock);
        if (FStopping) return AVIERR_BADHANDLE;
        if (sample.Start < FQueuedEnd || sample.Samples <= 0 || sample.Size < 0 ||
            (sample.Size > 0 && !sample.Data))
            return AVIERR_BADPARAM;
        FChanged.wait(lock,
                      [this] { return FQueue.size() < QueuedSamples || FError != AVIERR_OK; });
        if (FError != AVIERR_OK) return FError;
        FQueuedEnd = sample.Start + sample.Samples;
        FQueue.push_back(std::move(sample));
        lock.unlock();
        FChanged.notify_all();
        return AVIERR_OK;
    }

    // Waits until everything queued is in the file; the first failure, if any.
    TAviResult WaitUntilWritten() {
        std::unique_lock lock(FLock);
        if (FStopping) return AVIERR_BADHANDLE;
        FChanged.wait(lock, [this] { return FQueue.empty(); });
        return FError;
    }

    // The writing thread: writes the queued samples in order until Flush stops it. A sample
    // stays at the front of the queue while it is written, so an empty queue is a written one.
    void WriteQueued() {
        std::unique_lock lock(FLock);
        for (;;) {
            FChanged.wait(lock, [this] { return !FQueue.empty() || FStopping; });
            if (FQueue.empty()) return;
            TQueuedSample& sample = FQueue.front();
            const bool failed = FError != AVIERR_OK;
            lock.unlock();
            // After a failure the samples still queued are let go.
            const TAviResult result = failed ? AVIERR_OK
                                             : FPlain.Write(sample.Start, sample.Samples,
                                                            sample.Data, sample.Size, sample.Flags);
            sample.Owner.reset(); // outside the lock: a frame's memory goes back here
            lock.lock();
            if (result != AVIERR_OK && FError == AVIERR_OK) FError = result;
            FQueue.pop_front();
            FChanged.notify_all();
        }
    }

    TAviStream& FPlain;
    std::mutex FLock; // guards everything below
    std::condition_variable FChanged;
    std::deque<TQueuedSample> FQueue;
    std::int64_t FQueuedEnd = 0; // the stream position after the last sample queued
    TAviResult FError = AVIERR_OK;
    bool FStopping = false;
    std::thread FWriter;
};

} // namespace

std::unique_ptr<TAviStream> MakeQueuedStream(TAviStream& plain) {
    return std::make_unique<TQueuedStream>(plain);
}

} // namespace vidmora
