// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi_layout.h"

#include <QByteArray>
#include <QFile>

namespace {

constexpr std::uint32_t KeyFrame = 0x10;          // the key-frame flag of 'idx1' entries
constexpr std::uint32_t NotKeyFrame = 0x80000000; // in the sizes of a standard index
constexpr qsizetype IndexHeaderSize = 24;         // of standard and super indexes

// Walks the RIFFs of a file into a layout; the first problem found stops the walk.
class TLayoutReader {
public:
    TLayoutReader(const QByteArray& bytes, TAviLayout& layout) : FBytes(bytes), FLayout(layout) {}

    void ReadRiffs() {
        const qsizetype end = FBytes.size();
        for (qsizetype at = 0; at < end && FLayout.Problem.empty();) {
            if (end - at < 12 || IdAt(at) != "RIFF")
                return Fail("no RIFF at " + std::to_string(at));
            const std::uint32_t size = UInt32At(at + 4);
            const qsizetype next = at + 8 + size + size % 2;
            const std::string form = IdAt(at + 8);
            if (next > end) return Fail("a RIFF runs past the end of the file");
            if (form != (FLayout.Riffs.empty() ? "AVI " : "AVIX")) return Fail("a RIFF " + form);
            FLayout.Riffs.push_back({form, next - at, {}, {}});
            Walk(at + 12, at + 8 + size, form);
            at = next;
        }
        if (FLayout.Riffs.empty()) Fail("no RIFF");
    }

private:
    void Fail(const std::string& problem) {
        if (FLayout.Problem.empty()) FLayout.Problem = problem;
    }

    std::uint32_t UInt32At(qsizetype at) const {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(FBytes[at + i]);
        return value;
    }
    std::uint16_t UInt16At(qsizetype at) const {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(FBytes[at + 1]) << 8 |
                                          static_cast<std::uint8_t>(FBytes[at]));
    }
    std::int64_t Int64At(qsizetype at) const {
        return static_cast<std::int64_t>(std::uint64_t{UInt32At(at + 4)} << 32 | UInt32At(at));
    }
    std::string IdAt(qsizetype at) const { return FBytes.mid(at, 4).toStdString(); }

    // Whether the index at Data is of type Type with entries of Words 32-bit words, and they
    // fit in Size bytes. Its first 32 bits hold the entry size in 16, then a byte for the
    // subtype (always 0) and one for the type.
    bool IndexFits(qsizetype data, std::uint32_t size, int words, int type) const {
        const auto entries = static_cast<qsizetype>(UInt32At(data + 4));
        return size >= IndexHeaderSize &&
               UInt32At(data) == static_cast<std::uint32_t>(words | type << 24) &&
               IndexHeaderSize + entries * 4 * words <= size;
    }

    // Visits the chunks between Begin and End, which make up a list of type ListType.
    void Walk(qsizetype begin, qsizetype end, const std::string& listType) {
        for (qsizetype at = begin; at < end && FLayout.Problem.empty();) {
            if (end - at < 8) return Fail("a chunk header runs past its list");
            const std::string id = IdAt(at);
            const std::uint32_t size = UInt32At(at + 4);
            const qsizetype data = at + 8;
            const qsizetype next = data + size + size % 2;
            if (next > end || (id == "LIST" && size < 4) || (id == "avih" && size != 56) ||
                (id == "strh" && size != 56) || (id == "indx" && FLayout.Streams.empty()))
                return Fail("chunk " + id + " does not fit");
            if (id == "LIST") {
                if (IdAt(data) == "movi" && FLayout.Riffs.size() == 1) FFirstMoviType = data;
                Walk(data + 4, data + size, IdAt(data));
            } else if (listType == "movi" && id.starts_with("ix")) {
                ReadStandardIndex(at, size);
            } else if (listType == "movi") {
                FLayout.Riffs.back().MoviChunks.push_back({id, at, size});
            } else if (id == "avih") {
                for (std::size_t field = 0; field < FLayout.MainHeader.size(); ++field)
                    FLayout.MainHeader[field] = UInt32At(data + 4 * static_cast<qsizetype>(field));
            } else if (id == "strh") {
                TAviStreamLayout stream;
                stream.Length = UInt32At(data + 32);
                stream.SampleSize = UInt32At(data + 44);
                stream.Type = IdAt(data);
                for (int edge = 0; edge < 4; ++edge)
                    stream.Frame[edge] = static_cast<std::int16_t>(UInt16At(data + 48 + 2 * edge));
                FLayout.Streams.push_back(stream);
            } else if (id == "strf" && !FLayout.Streams.empty() &&
                       FLayout.Streams.back().Type == "vids" && size >= 12) {
                FLayout.Streams.back().FormatWidth = static_cast<std::int32_t>(UInt32At(data + 4));
                FLayout.Streams.back().FormatHeight = static_cast<std::int32_t>(UInt32At(data + 8));
            } else if (id == "indx") {
                ReadSuperIndex(data, size);
            } else if (id == "dmlh") {
                FLayout.ExtendedTotalFrames = UInt32At(data);
            } else if (id == "idx1") {
                // Offsets count from the type of the first 'movi' list.
                for (qsizetype entry = data; entry + 16 <= data + size; entry += 16)
                    FLayout.Index.push_back({IdAt(entry), FFirstMoviType + UInt32At(entry + 8),
                                             UInt32At(entry + 12), UInt32At(entry + 4)});
            }
            at = next;
        }
    }

    // Entries: the offset of a chunk's data from the base, and its size with bit 31 set for
    // chunks that are no key frames.
    void ReadStandardIndex(qsizetype at, std::uint32_t size) {
        const qsizetype data = at + 8;
        if (!IndexFits(data, size, 2, 1)) return Fail("standard index " + IdAt(at) + " unknown");
        TAviStandardIndex index{IdAt(at), at, size + 8, IdAt(data + 8), {}};
        const std::int64_t base = Int64At(data + 12);
        const auto entries = static_cast<qsizetype>(UInt32At(data + 4));
        for (qsizetype entry = data + IndexHeaderSize; entry < data + IndexHeaderSize + entries * 8;
             entry += 8) {
            const std::uint32_t entrySize = UInt32At(entry + 4);
            index.Entries.push_back({index.ChunkId, base + UInt32At(entry) - 8,
                                     entrySize & ~NotKeyFrame,
                                     entrySize & NotKeyFrame ? 0 : KeyFrame});
        }
        FLayout.Riffs.back().StandardIndexes.push_back(index);
    }

    // Entries: where a standard index lies, its size and the samples it covers.
    void ReadSuperIndex(qsizetype data, std::uint32_t size) {
        if (!IndexFits(data, size, 4, 0)) return Fail("super index unknown");
        TAviStreamLayout& stream = FLayout.Streams.back();
        stream.SuperIndexChunkId = IdAt(data + 8);
        stream.SuperIndex.emplace();
        const auto entries = static_cast<qsizetype>(UInt32At(data + 4));
        for (qsizetype entry = data + IndexHeaderSize;
             entry < data + IndexHeaderSize + entries * 16; entry += 16)
            stream.SuperIndex->push_back(
                {Int64At(entry), UInt32At(entry + 8), UInt32At(entry + 12)});
    }

    const QByteArray& FBytes;
    TAviLayout& FLayout;
    qsizetype FFirstMoviType = 0;
};

} // namespace

TAviLayout ReadAviLayout(const std::string& fileName) {
    TAviLayout layout;
    QFile file(QString::fromStdString(fileName));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    TLayoutReader(bytes, layout).ReadRiffs();
    return layout;
}
