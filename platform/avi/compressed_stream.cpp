// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/compressed_stream.h"

#include "platform/avi/video_codec.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace vidmora {

namespace {

// Uncompressed frames: formats and frames go to the plain stream as they are.
class TPassThroughStream final : public TAviStream {
public:
    explicit TPassThroughStream(TAviStream& plain) : FPlain(plain) {}

    TAviResult SetFormat(std::int64_t position, const void* format, std::int64_t size) override {
        return FPlain.SetFormat(position, format, size);
    }
    TAviResult Write(std::int64_t start, std::int64_t samples, const void* data, std::int64_t size,
                     std::uint32_t flags) override {
        return FPlain.Write(start, samples, data, size, flags);
    }
    TAviResult WriteFrom(std::int64_t start, std::int64_t samples, TFileStream& source,
                         const std::vector<TFileSpan>& spans, std::uint32_t flags) override {
        return FPlain.WriteFrom(start, samples, source, spans, flags);
    }
    const TAviStreamInfo& Info() const override { return FPlain.Info(); }

private:
    TAviStream& FPlain;
};

// Pictures of frames waiting for the codec, and of one being compressed.
constexpr int QueuedFrames = 3;

class TCompressingStream final : public TAviStream {
public:
    TCompressingStream(TAviStream& plain, std::shared_ptr<TVideoCodec> codec,
                       const TCompressSettings& settings)
        : FPlain(plain), FCodec(std::move(codec)), FSettings(settings) {}

    ~TCompressingStream() override { Flush(); }

    TAviResult SetFormat(std::int64_t position, const void* format, std::int64_t size) override {
        if (FEncoder) return AVIERR_UNSUPPORTED;
        if (position != 0) return AVIERR_UNSUPPORTED;
        if (!format || size < static_cast<std::int64_t>(sizeof(BITMAPINFOHEADER)))
            return AVIERR_BADPARAM;
        const auto* bytes = static_cast<const std::uint8_t*>(format);
        const std::vector<std::uint8_t> input(bytes, bytes + size);
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes, sizeof header);
        if (!FCodec->Accepts(header)) return AVIERR_BADFORMAT;
        TAviResult error = AVIERR_OK;
        std::unique_ptr<TFrameEncoder> encoder =
            FCodec->MakeEncoder(input, FSettings, QueuedFrames, error);
        if (!encoder) return error;
        const std::vector<std::uint8_t>& output = encoder->OutputFormat();
        error = FPlain.SetFormat(0, output.data(), static_cast<std::int64_t>(output.size()));
        if (error != AVIERR_OK) return error;
        FEncoder = std::move(encoder);
        FRowBytes = DibRowBytes(header.biWidth, header.biBitCount);
        FHeight = header.biHeight;
        FFrameSize = FRowBytes * FHeight;
        for (int slot = 0; slot < QueuedFrames; ++slot)
            FFreeSlots.push_back(slot);
        FWorker = std::thread([this] { CompressFrames(); });
        return AVIERR_OK;
    }

    TAviResult Write(std::int64_t start, std::int64_t samples, const void* data, std::int64_t size,
                     std::uint32_t) override {
        if (const TAviResult refused = CheckWrite(start, samples, size)) return refused;
        if (size == 0) return NoteEmptyFrame(start);
        return QueueDib(start, static_cast<const std::uint8_t*>(data));
    }

    TAviResult WriteRows(std::int64_t start, const std::uint8_t* topRow, std::ptrdiff_t rowStep,
                         std::int64_t size, std::uint32_t, const TChangedRows& changed) override {
        if (const TAviResult refused = CheckWrite(start, 1, size)) return refused;
        if (size == 0) return NoteEmptyFrame(start);
        return QueueFrame(start, topRow, rowStep, changed);
    }

    TAviResult WriteFrom(std::int64_t start, std::int64_t samples, TFileStream& source,
                         const std::vector<TFileSpan>& spans, std::uint32_t) override {
        std::int64_t size = 0;
        for (const TFileSpan& span : spans)
            size += span.Size;
        if (const TAviResult refused = CheckWrite(start, samples, size)) return refused;
        if (size == 0) return NoteEmptyFrame(start);
        FStaging.resize(static_cast<std::size_t>(FFrameSize)); // kept from frame to frame
        std::uint8_t* target = FStaging.data();
        for (const TFileSpan& span : spans) {
            source.SetPosition(span.Offset);
            if (source.Read(target, span.Size) != span.Size) return AVIERR_FILEREAD;
            target += span.Size;
        }
        return QueueDib(start, FStaging.data());
    }

    const TAviStreamInfo& Info() const override { return FPlain.Info(); }

    TAviResult Flush() override {
        if (!FWorker.joinable()) return FError;
        {
            std::lock_guard guard(FLock);
            FStopping = true;
        }
        FChanged.notify_all();
        FWorker.join();
        std::unique_lock lock(FLock);
        if (FError == AVIERR_OK) FError = FEncoder->Finish(FPacketWriter);
        // Empty frames at the end keep the stream's length.
        if (FError == AVIERR_OK &&
            FLastPosition >= static_cast<std::int64_t>(FPlain.Info().dwLength))
            FError = FPlain.Write(FLastPosition, 1, nullptr, 0, 0);
        return FError;
    }

private:
    // The slot of an empty frame, which has no picture.
    static constexpr int EmptyFrame = -1;
    struct TQueuedFrame {
        int Slot;
        std::int64_t Position;
    };
    TAviResult CheckWrite(std::int64_t start, std::int64_t samples, std::int64_t size) const {
        if (!FEncoder || !FWorker.joinable()) return AVIERR_BADHANDLE;
        if (samples != 1 || start <= FLastPosition || (size != 0 && size != FFrameSize))
            return AVIERR_BADPARAM;
        return AVIERR_OK;
    }

    // An empty frame repeats the frame before; it goes through the queue, so that the worker
    // writes it, or a key frame when one is due, in stream order.
    TAviResult NoteEmptyFrame(std::int64_t position) {
        FLastPosition = position;
        {
            std::lock_guard guard(FLock);
            if (FError != AVIERR_OK) return FError;
            FQueue.push_back({EmptyFrame, position});
        }
        FChanged.notify_all();
        return AVIERR_OK;
    }

    // A free picture, waiting while the queue is full.
    TAviResult TakeSlot(int& slot) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return !FFreeSlots.empty() || FError != AVIERR_OK; });
        if (FError != AVIERR_OK) return FError;
        slot = FFreeSlots.back();
        FFreeSlots.pop_back();
        return AVIERR_OK;
    }

    // A frame DIB's rows: bottom-up, the top row last.
    TAviResult QueueDib(std::int64_t position, const std::uint8_t* bits) {
        return QueueFrame(position, bits + FRowBytes * (FHeight - 1), -FRowBytes,
                          TChangedRows::Every());
    }

    // The frame made ready in a free picture and queued for the codec.
    TAviResult QueueFrame(std::int64_t position, const std::uint8_t* topRow, std::ptrdiff_t rowStep,
                          const TChangedRows& changed) {
        int slot = 0;
        if (const TAviResult error = TakeSlot(slot)) return error;
        const TAviResult prepared = FEncoder->Prepare(slot, topRow, rowStep, changed);
        {
            std::lock_guard guard(FLock);
            if (prepared == AVIERR_OK)
                FQueue.push_back({slot, position});
            else
                FFreeSlots.push_back(slot);
        }
        if (prepared != AVIERR_OK) return prepared;
        FLastPosition = position;
        FChanged.notify_all();
        return AVIERR_OK;
    }

    // A packet goes into the file as soon as the codec gives it, at the position of its frame.
    TAviResult WritePacket(const TPacket& packet) {
        FLastPacketPosition = packet.Position;
        return FPlain.Write(packet.Position, 1, packet.Data, packet.Size,
                            packet.Key ? AVIIF_KEYFRAME : 0);
    }

    // Whether the frame at Position must be a key frame: every KeyFrameEvery positions, counted
    // in stream positions (empty ones too), not in frames compressed.
    bool KeyFrameDue(std::int64_t position) const {
        return FSettings.KeyFrameEvery > 0 &&
               (FLastKeyPosition < 0 || position - FLastKeyPosition >= FSettings.KeyFrameEvery);
    }

    // The worker's part of a queued frame: compressed, or for an empty one a key frame when
    // one is due, else an empty chunk as soon as the codec holds no frame before it.
    TAviResult CompressQueued(const TQueuedFrame& frame) {
        const bool key = KeyFrameDue(frame.Position);
        TAviResult result = AVIERR_UNSUPPORTED;
        // A still screen gives the codec nothing new: what it finished meanwhile goes into the
        // file now, not with the next change.
        if (frame.Slot == EmptyFrame)
            if (const TAviResult taken = FEncoder->TakeReady(FPacketWriter)) return taken;
        if (frame.Slot != EmptyFrame)
            result = FEncoder->Encode(frame.Slot, frame.Position, key, FPacketWriter);
        else if (key && FLastSentPosition >= 0)
            result = FEncoder->EncodeAgain(frame.Position, true, FPacketWriter);
        else if (FSettings.FrameIntervalMs > 0 && FEncoder->HoldsFramesUntilMoreCome() &&
                 FLastPacketPosition < FLastFramePosition)
            // While recording, a codec that holds frames until more come (SVT-AV1) gets the
            // last one again until it has given out the last change, so that it reaches the
            // file within the time of a few positions.
            result = FEncoder->EncodeAgain(frame.Position, false, FPacketWriter);
        if (result == AVIERR_UNSUPPORTED && frame.Slot == EmptyFrame) {
            FEmptyFrom = std::max(FEmptyFrom, frame.Position);
            result = AVIERR_OK;
        } else if (result == AVIERR_OK) {
            FLastSentPosition = frame.Position;
            if (frame.Slot != EmptyFrame) FLastFramePosition = frame.Position;
            if (key) FLastKeyPosition = frame.Position;
        }
        // Written now rather than when the next frame comes, so that a recording killed during
        // a still screen keeps its length.
        if (result == AVIERR_OK && FEmptyFrom > FLastSentPosition &&
            FLastPacketPosition == FLastSentPosition) {
            result = FPlain.Write(FEmptyFrom, 1, nullptr, 0, 0);
            FLastSentPosition = FEmptyFrom;
            FLastPacketPosition = FEmptyFrom;
        }
        return result;
    }

    // The worker thread: compresses the queued frames in order until Flush stops it.
    void CompressFrames() {
        std::unique_lock lock(FLock);
        for (;;) {
            FChanged.wait(lock, [this] { return !FQueue.empty() || FStopping; });
            if (FQueue.empty()) return;
            const TQueuedFrame frame = FQueue.front();
            FQueue.pop_front();
            const bool failed = FError != AVIERR_OK;
            lock.unlock();
            // After a failure the frames still queued are let go.
            const TAviResult result = failed ? AVIERR_OK : CompressQueued(frame);
            lock.lock();
            if (result != AVIERR_OK && FError == AVIERR_OK) FError = result;
            if (frame.Slot != EmptyFrame) FFreeSlots.push_back(frame.Slot);
            FChanged.notify_all();
        }
    }

    TAviStream& FPlain;
    const TPacketSink FPacketWriter = [this](TPacket packet) { return WritePacket(packet); };
    const std::shared_ptr<TVideoCodec> FCodec;
    const TCompressSettings FSettings;
    std::unique_ptr<TFrameEncoder> FEncoder;
    std::int64_t FFrameSize = 0;
    std::int64_t FRowBytes = 0;
    std::int64_t FHeight = 0;
    std::int64_t FLastPosition = -1; // of the writing thread
    // Of the worker thread (and of Flush once it has ended): the positions of the last frame
    // given to the codec, of the last packet it gave, of the last key frame, and of the last
    // empty frame not yet in the file.
    std::int64_t FLastSentPosition = -1;
    std::int64_t FLastPacketPosition = -1;
    std::int64_t FLastKeyPosition = -1;
    std::int64_t FLastFramePosition = -1; // of the last frame that was not empty
    std::int64_t FEmptyFrom = -1;

    std::mutex FLock; // guards everything below, and the worker's view of FError
    std::condition_variable FChanged;
    std::vector<std::uint8_t> FStaging; // a frame read from a file
    std::vector<int> FFreeSlots;
    std::deque<TQueuedFrame> FQueue;
    TAviResult FError = AVIERR_OK;
    bool FStopping = false;
    std::thread FWorker;
};

} // namespace

std::unique_ptr<TAviStream>
MakeCompressedStream(TAviStream& plain, const TAviCompressOptions& options, TAviResult& error) {
    error = AVIERR_OK;
    if (options.fccHandler == 0) return std::make_unique<TPassThroughStream>(plain);
    std::shared_ptr<TVideoCodec> codec = FindVideoCodec(options.fccHandler);
    if (!codec || !codec->Available()) {
        error = AVIERR_NOCOMPRESSOR;
        return nullptr;
    }
    TCompressSettings settings;
    // Both come from signed settings; a negative interval means the codec's own.
    settings.Quality = static_cast<int>(options.dwQuality);
    settings.KeyFrameEvery = static_cast<std::int32_t>(options.dwKeyFrameEvery);
    settings.FrameIntervalMs = static_cast<int>(options.FrameIntervalMs);
    const TAviStreamInfo& info = plain.Info();
    if (info.dwRate > 0 && info.dwScale > 0) {
        settings.Rate = static_cast<int>(info.dwRate);
        settings.Scale = static_cast<int>(info.dwScale);
    }
    return std::make_unique<TCompressingStream>(plain, std::move(codec), settings);
}

} // namespace vidmora
