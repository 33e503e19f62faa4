#include "platform/portal/pipewire_frames.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstring>
#include <unistd.h>

namespace vidmora {

struct TPipeWireFrames::THooks {
    spa_hook Core{};
    spa_hook Stream{};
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

// Copies a frame of Format into Frame, a 32-bit picture, reusing its memory where it has
// the frame's size and no one else holds it; false for a format of no known channels.
bool CopyFrame(const std::uint8_t* pixels, int stride, int width, int height, std::uint32_t format,
               QImage& frame) {
    int blue = 0, green = 1, red = 2;
    if (!ChannelBytes(format, blue, green, red)) return false;
    if (frame.width() != width || frame.height() != height || !frame.isDetached())
        frame = QImage(width, height, QImage::Format_RGB32);
    const bool asItIs = blue == 0 && green == 1 && red == 2;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(row) * stride;
        std::uint8_t* to = frame.scanLine(row);
        if (asItIs) {
            std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[blue];
            to[1] = from[green];
            to[2] = from[red];
            to[3] = 0xFF;
        }
    }
    return true;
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
        // Only memory this process can map: no GPU buffers.
        std::uint8_t buffer[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))))};
        pw_stream_update_params(self->FStream, params, 1);
    }

    static void Process(void* data) {
        auto* self = static_cast<TPipeWireFrames*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->FStream);
        if (!buffer) return;
        const spa_data& plane = buffer->buffer->datas[0];
        const bool whole = plane.data && plane.chunk && plane.chunk->size > 0 &&
                           !(plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
        const int stride = whole && plane.chunk->stride ? plane.chunk->stride : self->FWidth * 4;
        if (whole && self->FWidth > 0 &&
            static_cast<std::int64_t>(stride) * self->FHeight + plane.chunk->offset <=
                static_cast<std::int64_t>(plane.maxsize)) {
            const auto* pixels = static_cast<const std::uint8_t*>(plane.data) + plane.chunk->offset;
            // The frame before last is written over unless a grab still holds it.
            if (CopyFrame(pixels, stride, self->FWidth, self->FHeight, self->FFormat, self->FSpare))
                self->TakeFrame();
        }
        pw_stream_queue_buffer(self->FStream, buffer);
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

TPipeWireFrames::TPipeWireFrames(int pipeWireFd, std::uint32_t node) : FHooks(new THooks) {
    pw_init(nullptr, nullptr);
    FLoop = pw_thread_loop_new("vidmora-screen", nullptr);
    FContext = pw_context_new(pw_thread_loop_get_loop(FLoop), nullptr, 0);
    pw_thread_loop_lock(FLoop);
    if (pw_thread_loop_start(FLoop) < 0 ||
        !(FCore = pw_context_connect_fd(FContext, pipeWireFd, nullptr, 0))) {
        if (!FCore) close(pipeWireFd);
        pw_thread_loop_unlock(FLoop);
        SetEnded();
        return;
    }
    pw_core_add_listener(FCore, &FHooks->Core, &CoreEvents, this);
    FStream = pw_stream_new(FCore, "vidmora-screen",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                              "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(FStream, &FHooks->Stream, &StreamEvents, this);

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
    if (pw_stream_connect(
            FStream, PW_DIRECTION_INPUT, node,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
            params, 1) < 0)
        SetEnded();
    pw_thread_loop_unlock(FLoop);
}

TPipeWireFrames::~TPipeWireFrames() {
    if (FLoop) pw_thread_loop_stop(FLoop);
    if (FStream) pw_stream_destroy(FStream);
    if (FCore) pw_core_disconnect(FCore);
    if (FContext) pw_context_destroy(FContext);
    if (FLoop) pw_thread_loop_destroy(FLoop);
    delete FHooks;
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

long long TPipeWireFrames::FrameCount() const {
    std::lock_guard guard(FLock);
    return FFrames;
}

void TPipeWireFrames::TakeFrame() {
    {
        std::lock_guard guard(FLock);
        std::swap(FLatest, FSpare);
        ++FFrames;
    }
    FArrived.notify_all();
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
}

} // namespace vidmora
