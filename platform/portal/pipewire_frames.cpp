// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/pipewire_frames.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <QTransform>

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace vidmora {

// One buffer's memory, mapped here for as long as the buffer or a picture of it lives.
struct TPipeWireFrames::TBufferMemory : std::enable_shared_from_this<TBufferMemory> {
    pw_buffer* Buffer = nullptr;
    void* Mapping = MAP_FAILED;
    std::size_t MappedSize = 0;
    const std::uint8_t* Data = nullptr; // the plane's first byte; null where it is not mapped
    std::size_t Size = 0;
    bool Removed = false; // PipeWire took the buffer away (under the loop's lock)

    ~TBufferMemory() {
        if (Mapping != MAP_FAILED) munmap(Mapping, MappedSize);
    }
};

struct TPipeWireFrames::TConnection {
    pw_thread_loop* Loop = nullptr;
    pw_context* Context = nullptr;
    pw_core* Core = nullptr;
    pw_stream* Stream = nullptr;
    spa_hook CoreHook{};
    spa_hook StreamHook{};
    bool Listening = false;
    // Under the loop's lock: the loop has stopped and takes no buffer back; the stream's buffers.
    bool Stopped = false;
    std::vector<std::shared_ptr<TBufferMemory>> Buffers;

    ~TConnection() {
        if (Stream) pw_stream_destroy(Stream);
        if (Core) pw_core_disconnect(Core);
        if (Context) pw_context_destroy(Context);
        if (Loop) pw_thread_loop_destroy(Loop);
    }
};

// What a picture that reads a buffer holds: the buffer goes back to the stream with the picture's
// last copy.
struct TPipeWireFrames::TFrameReference {
    std::shared_ptr<TConnection> Connection;
    std::shared_ptr<TBufferMemory> Memory;
};

namespace {

// Bytes of the pixels' blue, green and red in one 32-bit pixel of Format; false for a format
// that is not one of them.
bool ChannelBytes(std::uint32_t format, int& blue, int& green, int& red) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
        blue = 0, green = 1, red = 2;
        return true;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
        red = 0, green = 1, blue = 2;
        return true;
    case SPA_VIDEO_FORMAT_xBGR:
    case SPA_VIDEO_FORMAT_ABGR:
        blue = 1, green = 2, red = 3;
        return true;
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB:
        red = 1, green = 2, blue = 3;
        return true;
    default:
        return false;
    }
}

// Bytes of cursor metadata with a square image of Side pixels.
constexpr int CursorMetaSize(int side) {
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

// The picture upright: Turn is what the desktop did to it (a turn counter-clockwise, after a
// mirror for the flipped ones), which is undone here.
QImage Upright(const QImage& frame, std::uint32_t turn) {
    const bool flipped = turn >= SPA_META_TRANSFORMATION_Flipped;
    const int counterClockwise = 90 * static_cast<int>(turn - (flipped ? 4 : 0));
    // Qt turns clockwise for positive angles on the screen's downward y axis.
    QImage upright =
        counterClockwise == 0 ? frame : frame.transformed(QTransform().rotate(counterClockwise));
    return flipped ? upright.mirrored(true, false) : upright;
}

// A 32-bit picture of pixels whose channels lie at other bytes.
QImage Reordered(const std::uint8_t* pixels, int stride, int width, int height, int blue, int green,
                 int red) {
    QImage frame(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(row) * stride;
        std::uint8_t* to = frame.scanLine(row);
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[blue];
            to[1] = from[green];
            to[2] = from[red];
            to[3] = 0xFF;
        }
    }
    return frame;
}

} // namespace

struct TPipeWireFrames::TCallbacks {
    static void StateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<TPipeWireFrames*>(data);
        if (state == PW_STREAM_STATE_STREAMING) {
            std::lock_guard guard(self->FLock);
            self->FStreaming = true;
        }
        // Before it streams, a paused or unconnected state is the way there.
        if (state == PW_STREAM_STATE_ERROR ||
            (state == PW_STREAM_STATE_UNCONNECTED && self->FStreaming))
            self->SetEnded();
    }

    static void ParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
        auto* self = static_cast<TPipeWireFrames*>(data);
        if (!param || id != SPA_PARAM_Format) return;
        spa_video_info_raw info{};
        std::uint32_t mediaType = 0, mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
            mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
            spa_format_video_raw_parse(param, &info) < 0)
            return;
        self->SetFormat(info.format, static_cast<int>(info.size.width),
                        static_cast<int>(info.size.height));
        // Only memory this process can map (no GPU buffers), and buffers enough that the
        // desktop has one to fill while the last frame and the grabs hold theirs.
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[] = {
            static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
                SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(6, 4, 16),
                SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd))),
            static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                SPA_POD_Id(SPA_META_VideoTransform), SPA_PARAM_META_size,
                SPA_POD_Int(sizeof(spa_meta_videotransform))))};
        // The turn is asked for only where the monitor stands on its side: the portal tells
        // its size upright, the stream the picture as the desktop keeps it. (Asked for every
        // cast, xdg-desktop-portal-wlr 0.7 at times crashes as it fills it in.)
        const QSize upright = self->FDesktopSize;
        const bool sideways =
            upright.isValid() && info.size.width != info.size.height &&
            (info.size.width > info.size.height) != (upright.width() > upright.height());
        std::vector<const spa_pod*> wanted = {params[0]};
        if (sideways) wanted.push_back(params[1]);
        if (self->FCursorMetadata)
            wanted.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
                SPA_POD_CHOICE_RANGE_Int(CursorMetaSize(64), CursorMetaSize(1),
                                         CursorMetaSize(256)))));
        pw_stream_update_params(self->FConnection->Stream, wanted.data(),
                                static_cast<std::uint32_t>(wanted.size()));
    }

    static void AddBuffer(void* data, pw_buffer* buffer) {
        auto* self = static_cast<TPipeWireFrames*>(data);
        auto memory = std::make_shared<TBufferMemory>();
        memory->Buffer = buffer;
        const spa_data& plane = buffer->buffer->datas[0];
        if (plane.type == SPA_DATA_MemFd && plane.fd >= 0) {
            const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            const std::size_t skip = plane.mapoffset % page;
            memory->MappedSize = plane.maxsize + skip;
            memory->Mapping = mmap(nullptr, memory->MappedSize, PROT_READ, MAP_SHARED,
                                   static_cast<int>(plane.fd), plane.mapoffset - skip);
            if (memory->Mapping != MAP_FAILED) {
                memory->Data = static_cast<const std::uint8_t*>(memory->Mapping) + skip;
                memory->Size = plane.maxsize;
            }
        }
        buffer->user_data = memory.get();
        self->FConnection->Buffers.push_back(std::move(memory));
    }

    static void RemoveBuffer(void* data, pw_buffer* buffer) {
        auto& buffers = static_cast<TPipeWireFrames*>(data)->FConnection->Buffers;
        auto* memory = static_cast<TBufferMemory*>(buffer->user_data);
        if (!memory) return;
        // A picture may still read it; it is no longer queued back.
        memory->Removed = true;
        std::erase_if(buffers, [memory](const auto& held) { return held.get() == memory; });
        buffer->user_data = nullptr;
    }

    static void Process(void* data) {
        auto* self = static_cast<TPipeWireFrames*>(data);
        pw_stream* stream = self->FConnection->Stream;
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
        if (!buffer) return;
        // The pointer may move in a buffer without a new picture.
        if (spa_meta* cursor = spa_buffer_find_meta(buffer->buffer, SPA_META_Cursor))
            if (cursor->size >= sizeof(spa_meta_cursor) &&
                spa_meta_cursor_is_valid(static_cast<spa_meta_cursor*>(cursor->data)))
                self->TakePointer(*static_cast<spa_meta_cursor*>(cursor->data), cursor->size);
        bool queue = true;
        QImage frame = self->FrameOfBuffer(buffer, queue);
        if (queue) pw_stream_queue_buffer(stream, buffer);
        if (!frame.isNull()) self->TakeFrame(std::move(frame));
    }

    // A picture's clean-up: its buffer goes back to the stream, on any thread.
    static void ReturnBuffer(void* cookie) {
        auto* reference = static_cast<TFrameReference*>(cookie);
        TConnection& connection = *reference->Connection;
        pw_thread_loop_lock(connection.Loop);
        if (!connection.Stopped && !reference->Memory->Removed)
            pw_stream_queue_buffer(connection.Stream, reference->Memory->Buffer);
        pw_thread_loop_unlock(connection.Loop);
        // The last picture of a cast that was closed ends its connection here.
        delete reference;
    }

    static void CoreError(void* data, std::uint32_t id, int, int, const char*) {
        if (id == PW_ID_CORE) static_cast<TPipeWireFrames*>(data)->SetEnded();
    }
};

namespace {

const pw_stream_events StreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = TPipeWireFrames::TCallbacks::StateChanged;
    events.param_changed = TPipeWireFrames::TCallbacks::ParamChanged;
    events.add_buffer = TPipeWireFrames::TCallbacks::AddBuffer;
    events.remove_buffer = TPipeWireFrames::TCallbacks::RemoveBuffer;
    events.process = TPipeWireFrames::TCallbacks::Process;
    return events;
}();

const pw_core_events CoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = TPipeWireFrames::TCallbacks::CoreError;
    return events;
}();

} // namespace

TPipeWireFrames::TPipeWireFrames(int pipeWireFd, std::uint32_t node, QSize desktopSize,
                                 bool cursorMetadata)
    : FConnection(std::make_shared<TConnection>()), FDesktopSize(desktopSize),
      FCursorMetadata(cursorMetadata) {
    TConnection& connection = *FConnection;
    pw_init(nullptr, nullptr);
    connection.Loop = pw_thread_loop_new("vidmora-screen", nullptr);
    connection.Context = pw_context_new(pw_thread_loop_get_loop(connection.Loop), nullptr, 0);
    pw_thread_loop_lock(connection.Loop);
    if (pw_thread_loop_start(connection.Loop) < 0 ||
        !(connection.Core = pw_context_connect_fd(connection.Context, pipeWireFd, nullptr, 0))) {
        if (!connection.Core) close(pipeWireFd);
        pw_thread_loop_unlock(connection.Loop);
        SetEnded();
        return;
    }
    pw_core_add_listener(connection.Core, &connection.CoreHook, &CoreEvents, this);
    connection.Stream =
        pw_stream_new(connection.Core, "vidmora-screen",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(connection.Stream, &connection.StreamHook, &StreamEvents, this);
    connection.Listening = true;

    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_rectangle size = SPA_RECTANGLE(1920, 1080), least = SPA_RECTANGLE(1, 1),
                        most = SPA_RECTANGLE(16384, 16384);
    // The rate varies: the screen sends a frame when it changes.
    const spa_fraction rate = SPA_FRACTION(0, 1), fastest = SPA_FRACTION(1000, 1);
    const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
                               SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR,
                               SPA_VIDEO_FORMAT_ABGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &least, &most),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &rate, &fastest)))};
    // The buffers are mapped here (AddBuffer), so that a picture may outlive the stream's use.
    // When the desktop ends the cast, the stream is not linked to another node: it ends.
    if (pw_stream_connect(connection.Stream, PW_DIRECTION_INPUT, node,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                       PW_STREAM_FLAG_DONT_RECONNECT),
                          params, 1) < 0)
        SetEnded();
    pw_thread_loop_unlock(connection.Loop);
}

TPipeWireFrames::~TPipeWireFrames() {
    TConnection& connection = *FConnection;
    pw_thread_loop_lock(connection.Loop);
    connection.Stopped = true;
    if (connection.Listening) {
        spa_hook_remove(&connection.StreamHook);
        spa_hook_remove(&connection.CoreHook);
    }
    pw_thread_loop_unlock(connection.Loop);
    pw_thread_loop_stop(connection.Loop);
    // The connection ends with this object unless a grab still holds a picture of a buffer.
    FLatest = QImage();
}

QImage TPipeWireFrames::FrameOfBuffer(pw_buffer* buffer, bool& queue) {
    queue = true;
    const auto* memory = static_cast<const TBufferMemory*>(buffer->user_data);
    const spa_data& plane = buffer->buffer->datas[0];
    int blue = 0, green = 1, red = 2;
    if (!memory || !memory->Data || !plane.chunk || plane.chunk->size == 0 ||
        (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) || FWidth <= 0 ||
        !ChannelBytes(FFormat, blue, green, red))
        return {};
    const int stride = plane.chunk->stride ? plane.chunk->stride : FWidth * 4;
    if (stride < FWidth * 4 || static_cast<std::int64_t>(stride) * FHeight + plane.chunk->offset >
                                   static_cast<std::int64_t>(memory->Size))
        return {};
    const std::uint8_t* pixels = memory->Data + plane.chunk->offset;
    const auto* transform = static_cast<const spa_meta_videotransform*>(spa_buffer_find_meta_data(
        buffer->buffer, SPA_META_VideoTransform, sizeof(spa_meta_videotransform)));
    const std::uint32_t turn =
        transform && transform->transform <= SPA_META_TRANSFORMATION_Flipped270
            ? transform->transform
            : std::uint32_t(SPA_META_TRANSFORMATION_None);
    if (blue != 0 || green != 1 || red != 2)
        return turn == SPA_META_TRANSFORMATION_None
                   ? Reordered(pixels, stride, FWidth, FHeight, blue, green, red)
                   : Upright(Reordered(pixels, stride, FWidth, FHeight, blue, green, red), turn);
    // A turned picture is a copy, made here.
    if (turn != SPA_META_TRANSFORMATION_None)
        return Upright(QImage(pixels, FWidth, FHeight, stride, QImage::Format_RGB32), turn);
    // Read where it lies (read-only: drawing into the picture copies it first).
    queue = false;
    auto* reference = new TFrameReference{
        FConnection, std::const_pointer_cast<TBufferMemory>(memory->shared_from_this())};
    return QImage(pixels, FWidth, FHeight, stride, QImage::Format_RGB32, TCallbacks::ReturnBuffer,
                  reference);
}

QImage TPipeWireFrames::Latest(std::chrono::milliseconds wait) {
    std::unique_lock guard(FLock);
    FArrived.wait_for(guard, wait, [this] { return !FLatest.isNull() || FEnded; });
    return FLatest;
}

void TPipeWireFrames::Seed(QImage frame) {
    std::lock_guard guard(FLock);
    if (FLatest.isNull()) FLatest = std::move(frame);
}

bool TPipeWireFrames::Ended() const {
    std::lock_guard guard(FLock);
    return FEnded;
}

bool TPipeWireFrames::Streaming() const {
    std::lock_guard guard(FLock);
    return FStreaming && !FEnded;
}

long long TPipeWireFrames::FrameCount() const {
    std::lock_guard guard(FLock);
    return FFrames;
}

void TPipeWireFrames::TakeFrame(QImage frame) {
    {
        std::lock_guard guard(FLock);
        std::swap(FLatest, frame);
        ++FFrames;
    }
    FArrived.notify_all();
    // The frame before goes outside the lock: its buffer may go back to the stream.
    frame = QImage();
}

void TPipeWireFrames::SetEnded() {
    {
        std::lock_guard guard(FLock);
        FEnded = true;
    }
    FArrived.notify_all();
}

void TPipeWireFrames::SetFormat(std::uint32_t format, int width, int height) {
    FFormat = format;
    FWidth = width;
    FHeight = height;
    {
        std::lock_guard guard(FLock);
        FFormatSize = QSize(width, height);
    }
    FArrived.notify_all();
}

void TPipeWireFrames::TakePointer(const spa_meta_cursor& cursor, std::size_t size) {
    std::lock_guard guard(FLock);
    FPointer.Known = true;
    FPointer.Position = QPoint(cursor.position.x, cursor.position.y);
    FPointer.Hotspot = QPoint(cursor.hotspot.x, cursor.hotspot.y);
    ++FPointer.Serial;
    // An offset of 0: the image stays as it was.
    if (cursor.bitmap_offset < sizeof(spa_meta_cursor) ||
        cursor.bitmap_offset + sizeof(spa_meta_bitmap) > size)
        return;
    const auto* bitmap = SPA_PTROFF(&cursor, cursor.bitmap_offset, const spa_meta_bitmap);
    int blue = 0, green = 1, red = 2;
    const int width = static_cast<int>(bitmap->size.width);
    const int height = static_cast<int>(bitmap->size.height);
    // No image, or none that can be read: the pointer is hidden.
    FPointer.Image = QImage();
    if (bitmap->offset < sizeof(spa_meta_bitmap) || width <= 0 || height <= 0 ||
        bitmap->stride < width * 4 || !ChannelBytes(bitmap->format, blue, green, red) ||
        cursor.bitmap_offset + bitmap->offset +
                static_cast<std::size_t>(bitmap->stride) * (height - 1) + width * 4 >
            size)
        return;
    // The fourth byte is the alpha where blue, green and red leave it.
    const int alpha = 6 - blue - green - red;
    const auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, const std::uint8_t);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(row) * bitmap->stride;
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < width; ++x, from += 4)
            to[x] = qRgba(from[red], from[green], from[blue], from[alpha]);
    }
    FPointer.Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TPipeWireFrames::TPointer TPipeWireFrames::Pointer() const {
    std::lock_guard guard(FLock);
    return FPointer;
}

QSize TPipeWireFrames::PictureSize(std::chrono::milliseconds wait) {
    std::unique_lock guard(FLock);
    FArrived.wait_for(guard, wait,
                      [this] { return !FLatest.isNull() || FFormatSize.isValid() || FEnded; });
    return FLatest.isNull() ? FFormatSize : FLatest.size();
}

} // namespace vidmora
