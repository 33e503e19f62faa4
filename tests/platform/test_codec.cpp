// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_codec.h"

#include <cstring>
#include <deque>

using namespace vidmora;

namespace {

// Stands in for a real compressor in tests: a packet's data is just the frame's position, eight
// bytes long. MakeEncoder gives each encoder a reference to its TTestCodec, whose gate, Delay and
// FailAtFrame steer Encode, so the codec must outlive the encoder. Encode queues positions and
// sends the oldest through Emit; Finish sends the rest.
class TTestEncoder final : public TFrameEncoder {
public:
    TTestEncoder(TTestCodec& codec, const std::vector<std::uint8_t>& format, std::uint32_t fourCC)
        : FCodec(codec), FFormat(format) {
        BITMAPINFOHEADER header;
        // Copied out and back because bytes in a vector need not be aligned for the header; the
        // format must be at least that long.
        std::memcpy(&header, FFormat.data(), sizeof header);
        header.biCompression = fourCC;
        std::memcpy(FFormat.data(), &header, sizeof header);
    }

    const std::vector<std::uint8_t>& OutputFormat() const override { return FFormat; }

    TAviResult Prepare(int, const std::uint8_t*, std::ptrdiff_t, const TChangedRows&) override {
        return AVIERR_OK;
    }

    TAviResult Encode(int, std::int64_t position, bool, const TPacketSink& sink) override {
        FCodec.WaitAtGate();
        // Counts calls from 0, the failing one included: with FailAtFrame 2 the third call fails
        // and its position is never queued.
        if (FFrames++ == FCodec.FailAtFrame) return AVIERR_COMPRESSOR;
        FHeld.push_back(position);
        // With Delay 2 the first two calls send nothing and the third sends the first position.
        while (static_cast<int>(FHeld.size()) > FCodec.Delay)
            if (const TAviResult error = Emit(sink)) return error;
        return AVIERR_OK;
    }

    TAviResult Finish(const TPacketSink& sink) override {
        while (!FHeld.empty())
            if (const TAviResult error = Emit(sink)) return error;
        return AVIERR_OK;
    }

private:
    TAviResult Emit(const TPacketSink& sink) {
        const std::int64_t position = FHeld.front();
        FHeld.pop_front();
        // The packet carries this pointer along with the raw address, so the bytes live as long as
        // a copy of it is kept.
        auto bytes = std::make_shared<std::int64_t>(position);
        return sink({position, reinterpret_cast<const std::uint8_t*>(bytes.get()), sizeof position,
                     position % 2 == 0, bytes});
    }

    TTestCodec& FCodec;
    std::vector<std::uint8_t> FFormat;
    std::deque<std::int64_t> FHeld;
    int FFrames = 0;
};

} // namespace

std::unique_ptr<TFrameEncoder> TTestCodec::MakeEncoder(const std::vector<std::uint8_t>& format,
                                                       const TCompressSettings&, int,
                                                       TAviResult& error) {
    error = AVIERR_OK;
    return std::make_unique<TTestEncoder>(*this, format, FFourCC);
}
