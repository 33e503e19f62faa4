// SPDX-License-Identifier: GPL-3.0-or-later
// A screen cast portal of the tests: it takes the name org.freedesktop.portal.Desktop on the
// session bus in $DBUS_SESSION_BUS_ADDRESS, opens sessions and takes the sources as a desktop
// does, and either refuses at Start as a user who says no does (--refuse), or grants a cast of
// a PipeWire stream of its own on the PipeWire server in $PIPEWIRE_RUNTIME_DIR (or
// $XDG_RUNTIME_DIR): a picture of --size (1920x1080) in one colour with a white block over its
// top-left quarter, sent 30 times a second. The offered features are options: --cursor-metadata
// (cursor mode 4: the pointer's position and image with each frame), --windows (windows as
// sources), --transform=N (the frames carry that turn), --still (no frame until "moving"),
// --logical=WxH (the monitor's size in the desktop's coordinates, as Start tells it; the picture's
// size by default).
// Lines on the standard input change the picture while it runs:
//   colour RRGGBB   the picture's colour         still / moving  frames stop / go on
//   cursor X Y      the pointer's position       size W H        the picture's size
//   close           the desktop ends the session (its Closed signal; the stream stays)
//   end             the stream ends (the session stays)
// Each call's method name goes to the standard output, one a line, SelectSources' options on
// the next line ("types 1 cursor_mode 2 persist_mode 1 restore_token -"); "streaming" once a
// reader takes the frames.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Answers the portal's D-Bus calls on Qt's main thread while a PipeWire thread sends a painted
// picture. main reads the options, starts the stream, hands its node id to the portal object and
// then takes the bus name, so a caller finds a node ready unless the portal refuses. Tick triggers
// Process at a steady rate, and Process paints a frame from TPicture. Commands from standard input
// change that same TPicture, under the loop's lock because the PipeWire callbacks read it.
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Filled from the arguments before the stream starts and not changed afterwards; the commands
// alter only TPicture's other fields.
struct TOptions {
    bool Refuse = false;
    bool CursorMetadata = false;
    bool Windows = false;
    // Zero and above add the metadata to each buffer, so --transform=0 still sends a turn of 0,
    // which differs from sending none.
    int Transform = -1; // no turn metadata
};

constexpr int CursorSize = 16;
// The cursor header, the bitmap header and 16 x 16 pixels of 4 bytes (1024 bytes) lie one after
// another. ParamChanged asks for this size and Process looks the metadata up with it, so both must
// use the same constant.
constexpr std::size_t CursorMetaSize =
    sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + CursorSize * CursorSize * 4;

// The picture and the stream that sends it; the fields are read on PipeWire's thread under its
// loop's lock.
struct TPicture {
    pw_thread_loop* Loop = nullptr;
    // Null before StartStream and again after EndStream; Tick and the size command check it.
    pw_stream* Stream = nullptr;
    // PipeWire links this hook into the stream's listener list, so it has to stay in place as long
    // as the stream lives.
    spa_hook Hook{};
    spa_source* Timer = nullptr;
    TOptions Options;
    int Width = 1920, Height = 1080;
    // A width of 0 means that Start reports the picture's own size.
    int LogicalWidth = 0, LogicalHeight = 0;
    // 0xRRGGBB, written unchanged as a BGRx pixel, whose fourth byte is ignored.
    std::uint32_t Colour = 0x808080;
    bool Moving = true;
    int CursorX = 0, CursorY = 0;
    // Goes to true once and is not set back, even if the reader leaves.
    std::atomic<bool> Streaming{false};
};

// Offers exactly one size and pixel format. The returned pointer leads into the builder's memory,
// so the caller's buffer must live until PipeWire has been given the parameters.
std::vector<const spa_pod*> FormatParams(spa_pod_builder& builder, const TPicture& picture) {
    const spa_rectangle size =
        SPA_RECTANGLE(std::uint32_t(picture.Width), std::uint32_t(picture.Height));
    // A frame rate of 0/1 stands for a variable rate; the real limit is the maximum rate, 30 by
    // default and negotiable from 0 to 30.
    const spa_fraction rate = SPA_FRACTION(0, 1), fastest = SPA_FRACTION(30, 1);
    return {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate), SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&fastest, &rate, &fastest)))};
}

void StateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto* picture = static_cast<TPicture*>(data);
    // exchange returns the earlier value, so a stream that pauses and streams again prints the
    // line only the first time.
    if (state == PW_STREAM_STATE_STREAMING && !picture->Streaming.exchange(true)) {
        std::printf("streaming\n");
        std::fflush(stdout);
    }
}

// Runs when a format is agreed and answers with the buffers and metadata the frames need. A null
// parameter means the format was cleared, and there is nothing to answer.
void ParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto* picture = static_cast<TPicture*>(data);
    if (!param || id != SPA_PARAM_Format) return;
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    // At 1920x1080 the stride is 7680 bytes and a buffer 8294400. AddBuffer and Process compute
    // the same figures from Width and Height, so the three must change together.
    const int stride = picture->Width * 4;
    std::vector<const spa_pod*> params = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(6, 2, 16), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * picture->Height), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd))),
        static_cast<const spa_pod*>(
            spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                       SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                                       SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))))};
    // Metadata left out here is not found by Process, which then skips it. The options thus need
    // no second check there.
    if (picture->Options.Transform >= 0)
        params.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_VideoTransform), SPA_PARAM_META_size,
            SPA_POD_Int(sizeof(spa_meta_videotransform)))));
    if (picture->Options.CursorMetadata)
        params.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size, SPA_POD_Int(CursorMetaSize))));
    pw_stream_update_params(picture->Stream, params.data(),
                            static_cast<std::uint32_t>(params.size()));
}

// The buffers are memory files, as a desktop's are.
void AddBuffer(void* data, pw_buffer* buffer) {
    // Called for each buffer because the stream is connected with PW_STREAM_FLAG_ALLOC_BUFFERS,
    // which leaves the memory to this program; RemoveBuffer gives it back.
    const auto* picture = static_cast<const TPicture*>(data);
    spa_data& plane = buffer->buffer->datas[0];
    plane.maxsize = static_cast<std::uint32_t>(picture->Width * 4 * picture->Height);
    const int fd = memfd_create("fake-portal-frame", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, plane.maxsize) != 0) return;
    // The type, descriptor and offset let the reader map the same memory in its own process; data
    // is the mapping on this side, which Process paints into.
    plane.type = SPA_DATA_MemFd;
    plane.fd = fd;
    plane.mapoffset = 0;
    plane.flags = SPA_DATA_FLAG_READWRITE;
    plane.data = mmap(nullptr, plane.maxsize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

void RemoveBuffer(void*, pw_buffer* buffer) {
    spa_data& plane = buffer->buffer->datas[0];
    // Unmaps with the length stored in maxsize by AddBuffer, so that field must keep its value
    // while the buffer lives.
    if (plane.data && plane.data != MAP_FAILED) munmap(plane.data, plane.maxsize);
    if (plane.fd >= 0) close(static_cast<int>(plane.fd));
    plane.data = nullptr;
    plane.fd = -1;
}

void FillCursor(spa_meta_cursor* cursor, const TPicture& picture) {
    // Id 0 would mean that there is no cursor information, so a fixed non-zero id is used.
    cursor->id = 1;
    cursor->flags = 0;
    cursor->position = SPA_POINT(picture.CursorX, picture.CursorY);
    cursor->hotspot = SPA_POINT(0, 0);
    // This offset counts from the cursor header, while the bitmap's own offset below counts from
    // the bitmap header. Together they give the layout that CursorMetaSize adds up.
    cursor->bitmap_offset = sizeof(spa_meta_cursor);
    auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, spa_meta_bitmap);
    bitmap->format = SPA_VIDEO_FORMAT_BGRA;
    bitmap->size = SPA_RECTANGLE(CursorSize, CursorSize);
    bitmap->stride = CursorSize * 4;
    bitmap->offset = sizeof(spa_meta_bitmap);
    // An opaque red square: the pointer the recorder must draw.
    auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, std::uint32_t);
    for (int i = 0; i < CursorSize * CursorSize; ++i)
        pixels[i] = 0xFFFF0000;
}

// Paints and sends one frame. It runs for each cycle that Tick triggers and does nothing when no
// buffer is free, so a slow reader costs frames and not waiting time.
void Process(void* data) {
    auto* picture = static_cast<TPicture*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(picture->Stream);
    if (!buffer) return;
    spa_data& plane = buffer->buffer->datas[0];
    if (!plane.data || plane.data == MAP_FAILED) {
        // The buffer goes back even though nothing was painted; a dequeued buffer that is not
        // queued again would be lost to the stream.
        pw_stream_queue_buffer(picture->Stream, buffer);
        return;
    }
    const int stride = picture->Width * 4;
    // The white block spans a quarter of the width and a quarter of the height: at 1920x1080,
    // columns 0 to 479 and rows 0 to 269.
    for (int y = 0; y < picture->Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(plane.data) +
                                                     static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < picture->Width; ++x)
            row[x] =
                x < picture->Width / 4 && y < picture->Height / 4 ? 0xFFFFFFu : picture->Colour;
    }
    // The chunk tells the reader which part of the plane holds the picture.
    plane.chunk->offset = 0;
    plane.chunk->stride = stride;
    plane.chunk->size = static_cast<std::uint32_t>(stride * picture->Height);
    // The lookup gives null when the metadata was not negotiated or is smaller than the size asked
    // for.
    if (auto* turn = static_cast<spa_meta_videotransform*>(spa_buffer_find_meta_data(
            buffer->buffer, SPA_META_VideoTransform, sizeof(spa_meta_videotransform))))
        turn->transform = static_cast<std::uint32_t>(picture->Options.Transform);
    if (auto* cursor = static_cast<spa_meta_cursor*>(
            spa_buffer_find_meta_data(buffer->buffer, SPA_META_Cursor, CursorMetaSize)))
        FillCursor(cursor, *picture);
    pw_stream_queue_buffer(picture->Stream, buffer);
}

void Tick(void* data, std::uint64_t) {
    auto* picture = static_cast<TPicture*>(data);
    // The timer keeps running through "still" and after the stream's end; only the trigger is left
    // out, so "moving" takes effect at the next tick.
    if (picture->Stream && picture->Moving && picture->Streaming)
        pw_stream_trigger_process(picture->Stream);
}

// The listener keeps a pointer to this table, so it must outlive the stream; at namespace scope it
// does. Events not set here stay null and are not called.
const pw_stream_events StreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = StateChanged;
    events.param_changed = ParamChanged;
    events.add_buffer = AddBuffer;
    events.remove_buffer = RemoveBuffer;
    events.process = Process;
    return events;
}();

// Starts the stream; its node's id once the server gave one.
std::uint32_t StartStream(TPicture& picture) {
    // The loop's thread is already running, so PipeWire objects may be created and used from this
    // thread only with the lock held.
    pw_thread_loop_lock(picture.Loop);
    pw_context* context = pw_context_new(pw_thread_loop_get_loop(picture.Loop), nullptr, 0);
    pw_core* core = pw_context_connect(context, nullptr, 0);
    if (!core) {
        pw_thread_loop_unlock(picture.Loop);
        return SPA_ID_INVALID;
    }
    picture.Stream = pw_stream_new(core, "fake-portal-screen",
                                   pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source",
                                                     PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(picture.Stream, &picture.Hook, &StreamEvents, &picture);
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    std::vector<const spa_pod*> params = FormatParams(builder, picture);
    pw_stream_connect(
        picture.Stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_ALLOC_BUFFERS),
        params.data(), static_cast<std::uint32_t>(params.size()));
    picture.Timer = pw_loop_add_timer(pw_thread_loop_get_loop(picture.Loop), Tick, &picture);
    // 1000000000 / 30 is 33333333 nanoseconds. It serves as both the first delay and the interval,
    // and the false below makes it relative to now.
    timespec period{0, 1000000000 / 30};
    pw_loop_update_timer(pw_thread_loop_get_loop(picture.Loop), picture.Timer, &period, &period,
                         false);
    std::uint32_t node = SPA_ID_INVALID;
    // The id arrives through the loop's thread, which can't work while the lock is held, so it is
    // released around each sleep. 500 rounds of 10 ms wait about 5 seconds at most; after that the
    // id is still SPA_ID_INVALID, which main treats as failure.
    for (int i = 0; i < 500 && (node = pw_stream_get_node_id(picture.Stream)) == SPA_ID_INVALID;
         ++i) {
        pw_thread_loop_unlock(picture.Loop);
        usleep(10000);
        pw_thread_loop_lock(picture.Loop);
    }
    pw_thread_loop_unlock(picture.Loop);
    return node;
}

// A new connection to the PipeWire server, for the reader.
int PipeWireConnection() {
    // The folder is looked up in the same order as the header tells, and the socket name in it is
    // fixed. The caller owns the returned descriptor; -1 stands for a failure.
    const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!folder) folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/pipewire-0", folder);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One stream of Start's answer: its node and its properties.
struct TStreamEntry {
    uint Node = 0;
    QVariantMap Properties;
};

// Writes the D-Bus structure (ua{sv}), the shape of one element in the portal's stream list. The
// reading operator below must take the fields in the same order, and Qt needs both to register the
// type.
QDBusArgument& operator<<(QDBusArgument& argument, const TStreamEntry& entry) {
    argument.beginStructure();
    argument << entry.Node << entry.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TStreamEntry& entry) {
    argument.beginStructure();
    argument >> entry.Node >> entry.Properties;
    argument.endStructure();
    return argument;
}

} // namespace

// Has to stand at global scope, hence the break in the unnamed namespace, and before the first
// QVariant that holds a TStreamEntry.
Q_DECLARE_METATYPE(TStreamEntry)

namespace {

// Gives the structure (ii), the type of the position and size properties.
QDBusArgument Pair(int first, int second) {
    QDBusArgument pair;
    pair.beginStructure();
    pair << first << second;
    pair.endStructure();
    return pair;
}

// Receives the calls for the portal's path and those below it, such as the session's, in one
// handler. It remembers a single session: a new CreateSession replaces the path that Close uses,
// while the selected types and persist mode stay until the next SelectSources.
class TFakePortal : public QDBusVirtualObject {
public:
    TFakePortal(TPicture& picture, std::uint32_t node) : FPicture(picture), FNode(node) {}

    QString introspect(const QString&) const override { return {}; }

    // Most calls follow the portal's two-step pattern: the reply gives a request path, then a
    // Response signal on that path brings the result. Property reads, session calls and
    // OpenPipeWireRemote are answered directly and leave early.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusConnection bus(connection);
        Print(message.member());
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
            // A property read carries the interface name first and the property's name second.
            const QString name = message.arguments().value(1).toString();
            uint value = 1;
            if (name == QStringLiteral("version")) value = 4;
            // The modes are bits: 1 hidden, 2 embedded and 4 metadata, so 7 offers all three and 3
            // leaves metadata out.
            if (name == QStringLiteral("AvailableCursorModes"))
                value = FPicture.Options.CursorMetadata ? 7 : 3;
            // Bits again: 1 for monitors and 2 for windows, so 3 offers both.
            if (name == QStringLiteral("AvailableSourceTypes"))
                value = FPicture.Options.Windows ? 3 : 1;
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (message.interface() == QStringLiteral("org.freedesktop.portal.Session")) {
            bus.send(message.createReply());
            return true;
        }
        const QVariantList arguments = message.arguments();
        if (message.member() == QStringLiteral("OpenPipeWireRemote")) {
            const int fd = PipeWireConnection();
            bus.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
            // QDBusUnixFileDescriptor holds a duplicate of its own, so this one is closed here.
            if (fd >= 0) close(fd);
            return true;
        }
        // The options come as the bus gave them, still to be read.
        const QVariantMap options =
            arguments.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(arguments.last());
        // Follows the portal's rule for request paths: the sender :1.42 becomes 1_42, and the path
        // ends in /request/1_42/ and the caller's token. A client can work this out beforehand and
        // listen for the signal before it calls.
        const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = PortalPath + QStringLiteral("/request/") + sender +
                                QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        // The reply goes out before the Response signal below, so the caller knows the request
        // path by the time the result comes.
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // 0 means success and 1 that the user cancelled. Calls with no branch below get success
        // with empty results.
        uint code = 0;
        QVariantMap results;
        if (message.member() == QStringLiteral("CreateSession")) {
            FSession = PortalPath + QStringLiteral("/session/") + sender + QLatin1Char('/') +
                       options.value(QStringLiteral("session_handle_token")).toString();
            results.insert(QStringLiteral("session_handle"), FSession);
        } else if (message.member() == QStringLiteral("SelectSources")) {
            const auto number = [&](const char* key) {
                const QVariant value = options.value(QLatin1String(key));
                // The dash separates an option that was not sent from one sent as 0.
                return value.isValid() ? QString::number(value.toUInt()) : QStringLiteral("-");
            };
            const QString token = options.value(QStringLiteral("restore_token")).toString();
            Print(QStringLiteral("types %1 cursor_mode %2 persist_mode %3 restore_token %4")
                      .arg(number("types"), number("cursor_mode"), number("persist_mode"),
                           token.isEmpty() ? QStringLiteral("-") : token));
            // Kept for Start, which has no such options of its own; that is why SelectSources has
            // to come first.
            FPersist = options.value(QStringLiteral("persist_mode")).toUInt();
            FTypes = options.value(QStringLiteral("types")).toUInt();
        } else if (message.member() == QStringLiteral("Start")) {
            // Under --refuse no stream was started, so the node is invalid as well.
            if (FPicture.Options.Refuse || FNode == SPA_ID_INVALID) {
                code = 1;
            } else {
                QVariantMap properties{
                    {QStringLiteral("position"), QVariant::fromValue(Pair(0, 0))},
                    {QStringLiteral("size"),
                     QVariant::fromValue(
                         Pair(FPicture.LogicalWidth ? FPicture.LogicalWidth : FPicture.Width,
                              FPicture.LogicalWidth ? FPicture.LogicalHeight : FPicture.Height))},
                    // Offered windows, the user picks one.
                    {QStringLiteral("source_type"),
                     FPicture.Options.Windows && (FTypes & 2) ? 2u : 1u}};
                const QList<TStreamEntry> streams{{FNode, properties}};
                results.insert(QStringLiteral("streams"), QVariant::fromValue(streams));
                // Each granted Start gives a new token, token1, then token2, also across sessions.
                // A token that the caller sends is only printed and has no effect on the answer.
                if (FPersist != 0)
                    results.insert(QStringLiteral("restore_token"),
                                   QStringLiteral("token%1").arg(++FTokens));
            }
        }
        // Addressed to the caller alone, not broadcast.
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            message.service(), request, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        response << code << results;
        bus.send(response);
        return true;
    }

    // The desktop ends the session: its Closed signal.
    void Close() {
        // Before the first CreateSession there is no path to send from. The path is kept
        // afterwards, so a second "close" sends the signal again.
        if (FSession.isEmpty()) return;
        QDBusMessage closed = QDBusMessage::createSignal(
            FSession, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
        closed << QVariantMap{};
        QDBusConnection::sessionBus().send(closed);
    }

    void EndStream() {
        // Destroying the stream touches objects of the loop's thread. Clearing the pointer under
        // the same lock keeps Tick from using the old stream, and makes a second "end" harmless.
        pw_thread_loop_lock(FPicture.Loop);
        if (FPicture.Stream) pw_stream_destroy(FPicture.Stream);
        FPicture.Stream = nullptr;
        pw_thread_loop_unlock(FPicture.Loop);
    }

    static void Print(const QString& line) {
        std::printf("%s\n", qPrintable(line));
        // Readers on a pipe wait for these lines, and without the flush they would stay in the
        // buffer.
        std::fflush(stdout);
    }

private:
    TPicture& FPicture;
    std::uint32_t FNode;
    QString FSession;
    uint FPersist = 0;
    uint FTypes = 1;
    int FTokens = 0;
};

// Runs on Qt's thread for one line of input. Missing words read as empty strings, which convert to
// 0, and an unknown verb changes nothing.
void Command(const QStringList& words, TPicture& picture, TFakePortal& portal) {
    if (words.value(0) == QStringLiteral("close")) portal.Close();
    if (words.value(0) == QStringLiteral("end")) portal.EndStream();
    // Process reads these fields on the other thread, so a change waits until the lock is free and
    // shows in the next frame painted.
    pw_thread_loop_lock(picture.Loop);
    const QString verb = words.value(0);
    // Read as hexadecimal: FF0000 is red, and text that is not a number gives 0, black.
    if (verb == QStringLiteral("colour")) picture.Colour = words.value(1).toUInt(nullptr, 16);
    if (verb == QStringLiteral("still")) picture.Moving = false;
    if (verb == QStringLiteral("moving")) picture.Moving = true;
    if (verb == QStringLiteral("cursor")) {
        picture.CursorX = words.value(1).toInt();
        picture.CursorY = words.value(2).toInt();
    }
    // Offers the new size as the only format; once it is agreed, ParamChanged asks for buffers
    // that fit it. Without --logical, a later Start reports the new size too.
    if (verb == QStringLiteral("size") && picture.Stream) {
        picture.Width = words.value(1).toInt();
        picture.Height = words.value(2).toInt();
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        std::vector<const spa_pod*> params = FormatParams(builder, picture);
        pw_stream_update_params(picture.Stream, params.data(),
                                static_cast<std::uint32_t>(params.size()));
    }
    pw_thread_loop_unlock(picture.Loop);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TPicture picture;
    // Arguments that match nothing here are passed over in silence.
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument == QStringLiteral("--refuse")) picture.Options.Refuse = true;
        if (argument == QStringLiteral("--cursor-metadata")) picture.Options.CursorMetadata = true;
        if (argument == QStringLiteral("--windows")) picture.Options.Windows = true;
        if (argument == QStringLiteral("--still")) picture.Moving = false;
        // 12 is the length of the prefix, as are 7 and 10 for the two options below.
        if (argument.startsWith(QStringLiteral("--transform=")))
            picture.Options.Transform = argument.mid(12).toInt();
        if (argument.startsWith(QStringLiteral("--size="))) {
            const QStringList size = argument.mid(7).split(QLatin1Char('x'));
            picture.Width = size.value(0).toInt();
            picture.Height = size.value(1).toInt();
        }
        if (argument.startsWith(QStringLiteral("--logical="))) {
            const QStringList size = argument.mid(10).split(QLatin1Char('x'));
            picture.LogicalWidth = size.value(0).toInt();
            picture.LogicalHeight = size.value(1).toInt();
        }
    }
    // Has to come before the other PipeWire calls.
    pw_init(&argc, &argv);
    picture.Loop = pw_thread_loop_new("fake-portal", nullptr);
    pw_thread_loop_start(picture.Loop);
    // A refusing portal starts no stream and so works without a PipeWire server.
    const std::uint32_t node = picture.Options.Refuse ? SPA_ID_INVALID : StartStream(picture);
    if (!picture.Options.Refuse && node == SPA_ID_INVALID) {
        std::fprintf(stderr, "fake_portal: no PipeWire stream\n");
        return 1;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    TFakePortal portal(picture, node);
    // SubPath also brings in calls to paths below the portal's, such as closing a session. The
    // object is registered before the name, so whoever sees the name appear finds it already
    // served.
    if (!bus.registerVirtualObject(PortalPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: cannot serve on the session bus\n");
        return 1;
    }
    // Start's answer can be put into a message only once both types are registered; messages are
    // handled from exec on, so this is early enough.
    qDBusRegisterMetaType<TStreamEntry>();
    qDBusRegisterMetaType<QList<TStreamEntry>>();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds the input that has not yet ended in a newline. If a read brings "colour FF0000", a
    // newline and "sti", the first command runs and "sti" waits for the rest.
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // At the end of input the descriptor stays readable and would fire without pause. The
            // portal itself goes on serving.
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            // simplified trims the line and joins runs of spaces, so the split gives no empty
            // words between the arguments.
            const QString line = QString::fromStdString(pending.substr(0, end)).simplified();
            pending.erase(0, end + 1);
            Command(line.split(QLatin1Char(' ')), picture, portal);
        }
    });
    // Printed only when the bus name is held and the input is connected, so a test can wait for
    // this line before it makes calls or sends commands.
    TFakePortal::Print(QStringLiteral("ready"));
    const int status = application.exec();
    // Ends the PipeWire thread before picture, which its callbacks use, goes out of scope.
    pw_thread_loop_stop(picture.Loop);
    return status;
}
