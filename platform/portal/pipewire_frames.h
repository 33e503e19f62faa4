// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

struct pw_buffer;
struct spa_meta_cursor;

namespace vidmora {

// Receives the frames of one PipeWire video node (a screen cast) on PipeWire's own thread, in
// shared memory, and keeps the last one as a 32-bit picture (blue, green, red, fourth byte),
// upright: a frame the desktop turned (its buffer's VideoTransform, asked for where the monitor
// stands on its side) is turned back, in a copy.
// The screen sends a frame only when it changes: the last frame is the screen until the next.
// A frame in the pixels' order of the picture is not copied: the picture reads the buffer
// PipeWire filled, which goes back to PipeWire once a newer frame came and no copy of the
// picture is left (so at most one buffer is held for the last frame, and one for each grab
// still in use).
class TPipeWireFrames {
public:
    // Connects through an open PipeWire connection (taken over) to Node, a monitor whose size
    // upright in the desktop's coordinates is DesktopSize (as the portal tells it); with
    // CursorMetadata each frame may tell where the pointer is and what it looks like.
    TPipeWireFrames(int pipeWireFd, std::uint32_t node, QSize desktopSize, bool cursorMetadata);
    ~TPipeWireFrames();
    TPipeWireFrames(const TPipeWireFrames&) = delete;
    TPipeWireFrames& operator=(const TPipeWireFrames&) = delete;

    // The last frame; waits up to Wait for the first one. Null when none came.
    QImage Latest(std::chrono::milliseconds wait);
    // The size of the last frame, or before the first one the size the stream agreed on (the
    // picture as the desktop keeps it, which a turn may change); waits up to Wait for that.
    // Invalid when it is not known.
    QSize PictureSize(std::chrono::milliseconds wait);
    // Makes Frame the last frame where none came yet.
    void Seed(QImage frame);
    // True once the stream has ended or failed.
    bool Ended() const;
    // True while the desktop streams to it (a still screen may still send nothing).
    bool Streaming() const;
    // Frames received so far.
    long long FrameCount() const;

    // The pointer as the cast's cursor metadata tells it (where asked for): its place on the
    // monitor, the point of its image that lies there, and its image (premultiplied alpha;
    // null while it is hidden). Serial changes with every change.
    struct TPointer {
        bool Known = false;
        QPoint Position;
        QPoint Hotspot;
        QImage Image;
        unsigned long Serial = 0;
    };
    TPointer Pointer() const;

    // PipeWire's callbacks, on its thread.
    struct TCallbacks;

private:
    // The PipeWire objects and the mapped buffers: they outlive this object as long as a
    // picture still reads one of the buffers.
    struct TConnection;
    struct TBufferMemory;
    struct TFrameReference;

    // The picture of a filled buffer, or null where its frame cannot be read; Queue tells
    // whether the buffer goes back to PipeWire at once (the picture is a copy).
    QImage FrameOfBuffer(pw_buffer* buffer, bool& queue);
    // Makes Frame the latest one.
    void TakeFrame(QImage frame);
    void SetEnded();
    // Takes the pointer from a buffer's cursor metadata of Size bytes.
    void TakePointer(const spa_meta_cursor& cursor, std::size_t size);
    void SetFormat(std::uint32_t format, int width, int height);

    std::shared_ptr<TConnection> FConnection;
    const QSize FDesktopSize;
    const bool FCursorMetadata;

    mutable std::mutex FLock;
    std::condition_variable FArrived;
    QImage FLatest;
    long long FFrames = 0;
    bool FEnded = false;
    bool FStreaming = false;
    QSize FFormatSize;
    TPointer FPointer;
    // The negotiated format, read on PipeWire's thread only.
    std::uint32_t FFormat = 0;
    int FWidth = 0;
    int FHeight = 0;
};

} // namespace vidmora
