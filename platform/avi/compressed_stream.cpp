#include "platform/avi/compressed_stream.h"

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

} // namespace

std::unique_ptr<TAviStream>
MakeCompressedStream(TAviStream& plain, const TAviCompressOptions& options, TAviResult& error) {
    if (options.fccHandler == 0) {
        error = AVIERR_OK;
        return std::make_unique<TPassThroughStream>(plain);
    }
    // Compressing streams will come from the codec registry, looked up by fccHandler, here.
    error = AVIERR_NOCOMPRESSOR;
    return nullptr;
}

} // namespace vidmora
