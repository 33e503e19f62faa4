// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/bitmap_info_header.h"
#include "platform/core/changed_rows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vidmora {

// How a stream is to be compressed: Quality 1 to 10000 (10000 visually lossless), a key frame
// every KeyFrameEvery frames (0 or less: the encoder's own interval), Rate / Scale frames a
// second, and the milliseconds between the frames that reach the encoder (0: unknown), so that
// no frame is held back much longer than a second.
struct TCompressSettings {
    int Quality = 10000;
    int KeyFrameEvery = 0;
    int Rate = 50;
    int Scale = 1;
    int FrameIntervalMs = 0;
};

// A compressed frame: the stream position of the frame it holds, its bytes, whether it is a key
// frame, and what keeps the bytes alive until they are written (so they need no copy).
struct TPacket {
    std::int64_t Position;
    const std::uint8_t* Data;
    std::int64_t Size;
    bool Key;
    std::shared_ptr<const void> Owner;
};
using TPacketSink = std::function<TAviResult(TPacket packet)>;

// Compresses the frames of one stream in stream order. A frame is first made ready in one of
// the encoder's pictures (Prepare, on the writing thread), then compressed (Encode, on the
// compressing thread), so that the next frame can be made ready while one is compressed.
// Prepare and Encode may run at once on different pictures; Encode and Finish run one at a time.
class TFrameEncoder {
public:
    virtual ~TFrameEncoder() = default;
    // The stream format of the compressed frames: a BITMAPINFOHEADER (biCompression the
    // codec's FourCC) and what the decoder needs after it.
    virtual const std::vector<std::uint8_t>& OutputFormat() const = 0;
    // Takes the rows of a frame of the input format into picture Picture: the top row at
    // TopRow, each row RowStep bytes after the one above it (negative for a DIB's rows).
    // Changed: the rows in which the frame may differ from the one prepared before it.
    virtual TAviResult Prepare(int picture, const std::uint8_t* topRow, std::ptrdiff_t rowStep,
                               const TChangedRows& changed) = 0;
    // Compresses picture Picture, the frame at Position, as a key frame when Key. The packets
    // may come out later (from a later Encode or from Finish); each goes to Sink with the
    // position of its frame, in stream order.
    virtual TAviResult Encode(int picture, std::int64_t position, bool key,
                              const TPacketSink& sink) = 0;
    // Compresses the frame compressed last once more at Position, as a key frame when Key (the
    // key frame of a still stretch), else as a repeat that pushes the frames the codec holds
    // out. AVIERR_UNSUPPORTED from an encoder that cannot.
    virtual TAviResult EncodeAgain(std::int64_t position, bool key, const TPacketSink& sink) {
        (void)position;
        (void)key;
        (void)sink;
        return AVIERR_UNSUPPORTED;
    }
    // Whether the codec holds frames until more come, however long that takes (SVT-AV1's
    // pipeline), rather than only while its threads work on them.
    virtual bool HoldsFramesUntilMoreCome() const { return false; }
    // Hands to Sink the packets the codec has ready without being given another frame (codecs
    // that compress on threads of their own finish frames meanwhile); none by default.
    virtual TAviResult TakeReady(const TPacketSink& sink) {
        (void)sink;
        return AVIERR_OK;
    }
    // Hands every packet still held to Sink.
    virtual TAviResult Finish(const TPacketSink& sink) = 0;
};

// An installed video compressor.
class TVideoCodec {
public:
    virtual ~TVideoCodec() = default;
    virtual std::uint32_t FourCC() const = 0;
    // Short name (at most 15 characters), description (at most 127) and the driver behind it.
    virtual std::string Name() const = 0;
    virtual std::string Description() const = 0;
    virtual std::string Driver() const = 0;
    // Whether the codec can work at all here (its encoder is present).
    virtual bool Available() const = 0;
    // Whether frames of Input (a frame DIB header) can be compressed.
    virtual bool Accepts(const BITMAPINFOHEADER& input) const = 0;
    virtual bool HasAbout() const = 0;
    virtual bool HasConfigure() const = 0;
    virtual void About(QWidget* parent) = 0;
    // Settings made here stay with the codec for the life of the process.
    virtual void Configure(QWidget* parent) = 0;
    // An encoder with Pictures pictures for frames of Format (a frame DIB header and its colour
    // table); nullptr with Error set when it cannot be made.
    virtual std::unique_ptr<TFrameEncoder> MakeEncoder(const std::vector<std::uint8_t>& format,
                                                       const TCompressSettings& settings,
                                                       int pictures, TAviResult& error) = 0;
};

// The installed compressors in their enumeration order: the built-in ones first, then those
// installed with InstallVideoCodec. Null past the end.
std::shared_ptr<TVideoCodec> VideoCodecAt(std::size_t index);
// The installed compressor with FourCC; null when there is none.
std::shared_ptr<TVideoCodec> FindVideoCodec(std::uint32_t fourCC);
// Adds Codec at the end of the list (for example a codec of a test); removed again by
// RemoveVideoCodec.
void InstallVideoCodec(std::shared_ptr<TVideoCodec> codec);
void RemoveVideoCodec(std::uint32_t fourCC);

// The FourCC as its four characters, and back (0 for a text that is not four characters).
std::string FourCCText(std::uint32_t fourCC);
std::uint32_t FourCCFromText(const std::string& text);

} // namespace vidmora
