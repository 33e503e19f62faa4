#pragma once

#include <QImage>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;

namespace vidmora {

// Receives the frames of one PipeWire video node (a screen cast) on PipeWire's own thread, in
// shared memory, and keeps the last one as a 32-bit picture (blue, green, red, fourth byte).
// The screen sends a frame only when it changes: the last frame is the screen until the next.
class TPipeWireFrames {
public:
    // Connects through an open PipeWire connection (taken over) to Node.
    TPipeWireFrames(int pipeWireFd, std::uint32_t node);
    ~TPipeWireFrames();
    TPipeWireFrames(const TPipeWireFrames&) = delete;
    TPipeWireFrames& operator=(const TPipeWireFrames&) = delete;

    // The last frame; waits up to Wait for the first one. Null when none came.
    QImage Latest(std::chrono::milliseconds wait);
    // Makes Frame the last frame where none came yet.
    void Seed(QImage frame);
    // True once the stream has ended or failed.
    bool Ended() const;
    // Frames received so far.
    long long FrameCount() const;

    // PipeWire's callbacks, on its thread.
    struct TCallbacks;

private:
    // Makes the frame in FSpare the latest one.
    void TakeFrame();
    void SetEnded();
    void SetFormat(std::uint32_t format, int width, int height);

    pw_thread_loop* FLoop = nullptr;
    pw_context* FContext = nullptr;
    pw_core* FCore = nullptr;
    pw_stream* FStream = nullptr;
    struct THooks;
    THooks* FHooks = nullptr;

    mutable std::mutex FLock;
    std::condition_variable FArrived;
    QImage FLatest;
    // The frame being received, on PipeWire's thread.
    QImage FSpare;
    long long FFrames = 0;
    bool FEnded = false;
    bool FStreaming = false;
    // The negotiated format, read on PipeWire's thread only.
    std::uint32_t FFormat = 0;
    int FWidth = 0;
    int FHeight = 0;
};

} // namespace vidmora
