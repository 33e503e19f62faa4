#include "avi_layout.h"

#include <QByteArray>
#include <QFile>

namespace {

std::uint32_t UInt32At(const QByteArray& bytes, qsizetype at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

std::string IdAt(const QByteArray& bytes, qsizetype at) {
    return bytes.mid(at, 4).toStdString();
}

// Visits the chunks between Begin and End, which make up a list of type ListType; MoviType is
// where the type of the 'movi' list lies once it is entered.
void Walk(TAviLayout& layout, const QByteArray& bytes, qsizetype begin, qsizetype end,
          const std::string& listType, qsizetype moviType) {
    for (qsizetype at = begin; at < end && layout.Problem.empty();) {
        if (end - at < 8) {
            layout.Problem = "a chunk header runs past its list";
            return;
        }
        const std::string id = IdAt(bytes, at);
        const std::uint32_t size = UInt32At(bytes, at + 4);
        const qsizetype data = at + 8;
        const qsizetype next = data + size + size % 2;
        if (next > end || (id == "LIST" && size < 4) || (id == "avih" && size != 56)) {
            layout.Problem = "chunk " + id + " does not fit";
            return;
        }
        if (id == "LIST")
            Walk(layout, bytes, data + 4, data + size, IdAt(bytes, data), data);
        else if (listType == "movi")
            layout.MoviChunks.push_back({id, static_cast<std::uint32_t>(at - moviType), size});
        else if (id == "avih")
            for (std::size_t field = 0; field < layout.MainHeader.size(); ++field)
                layout.MainHeader[field] =
                    UInt32At(bytes, data + 4 * static_cast<qsizetype>(field));
        else if (id == "idx1")
            for (qsizetype entry = data; entry + 16 <= data + size; entry += 16)
                layout.Index.push_back({IdAt(bytes, entry), UInt32At(bytes, entry + 8),
                                        UInt32At(bytes, entry + 12), UInt32At(bytes, entry + 4)});
        at = next;
    }
}

} // namespace

TAviLayout ReadAviLayout(const std::string& fileName) {
    TAviLayout layout;
    QFile file(QString::fromStdString(fileName));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (bytes.size() < 12 || IdAt(bytes, 0) != "RIFF" || IdAt(bytes, 8) != "AVI ")
        layout.Problem = "no RIFF 'AVI '";
    else if (UInt32At(bytes, 4) != bytes.size() - 8)
        layout.Problem = "the RIFF size is not the file's";
    else
        Walk(layout, bytes, 12, bytes.size(), "AVI ", 0);
    return layout;
}
