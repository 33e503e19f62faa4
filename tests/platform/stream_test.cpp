// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/stream.h"
#include "small_file_system.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

using namespace vidmora;

namespace {

// Writes, seeks, reads back and resizes through the TStream interface.
void ExerciseStream(TStream& stream) {
    stream.WriteBuffer("abcdef", 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.Size(), 6);
    // Four back from the end at 6 is 2, so the next three bytes are "cde" and leave the position
    // at 5.
    EXPECT_EQ(stream.Seek(-4, soEnd), 2);
    char part[3] = {};
    stream.ReadBuffer(part, 3);
    EXPECT_EQ(std::string(part, 3), "cde");

    stream.Seek(2, soCurrent); // past the end: a write there leaves a zero-filled gap
    stream.WriteBuffer("Z", 1);
    // The seek went from 5 to 7, so Z is the eighth byte and byte 6 is the gap.
    EXPECT_EQ(stream.Size(), 8);
    stream.SetPosition(6);
    // Filled with x so that the zero checked below must have come from the stream.
    char gap[2] = {'x', 'x'};
    // Five bytes are asked for but only two remain after position 6; the two-byte buffer relies on
    // Read stopping at the end.
    EXPECT_EQ(stream.Read(gap, 5), 2);
    EXPECT_EQ(gap[0], 0);
    EXPECT_EQ(gap[1], 'Z');

    stream.SetSize(3);
    EXPECT_EQ(stream.Size(), 3);
    // The position was 8, past the new end, and is drawn back to it.
    EXPECT_EQ(stream.Position(), 3);
    char tooMany[4];
    stream.SetPosition(0);
    // Read may return less than was asked for; ReadBuffer throws when it cannot fill the request,
    // here 4 bytes out of 3.
    EXPECT_THROW(stream.ReadBuffer(tooMany, 4), EStreamError);
}

} // namespace

TEST(Streams, MemoryAndFileStreamsBehaveAlike) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fileName = folder.filePath("stream.bin").toStdString();

    TMemoryStream memory;
    ExerciseStream(memory);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.Memory()), 3), "abc");
    {
        // The inner scope closes the file before it is loaded below.
        TFileStream file(fileName, fmCreate);
        ExerciseStream(file);
    }
    TMemoryStream loaded;
    loaded.LoadFromFile(fileName);
    EXPECT_EQ(loaded.Size(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.Memory()), 3), "abc");

    TMemoryStream copy;
    loaded.SetPosition(1);
    // A count of 0 copies from the source's present position to its end: from 1 in "abc", that is
    // two bytes.
    EXPECT_EQ(copy.CopyFrom(loaded, 0), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Memory()), 2), "bc");
}

TEST(Streams, MissingFilesAndBadSeeksFail) {
    EXPECT_THROW(TFileStream("/nonexistent/folder/file.avi", fmOpenRead), EStreamError);
    EXPECT_THROW(TFileStream("/nonexistent/folder/file.avi", fmCreate), EStreamError);
    TMemoryStream memory;
    EXPECT_THROW(memory.Seek(-1, soBeginning), EStreamError);

    QTemporaryDir folder;
    const std::string fileName = folder.filePath("read-only.bin").toStdString();
    // Saving an empty stream makes the file, so the open succeeds and the failure comes from the
    // write.
    TMemoryStream().SaveToFile(fileName);
    TFileStream readOnly(fileName, fmOpenRead);
    EXPECT_THROW(readOnly.WriteBuffer("x", 1), EStreamError);
}

TEST(Streams, AFailedWriteTellsTheSystemsReason) {
    const TSmallFileSystem disk("4k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs of our own (needs root)";
    disk.Fill();
    // Creating the file still has to work on the full disk; only its data finds no room. It stands
    // outside the try, so a failure here is not taken for the expected one.
    TFileStream full(disk.FilePath("frames.bin"), fmCreate);
    try {
        full.WriteBuffer("frame", 5);
        FAIL() << "a write to a full disk succeeded";
    } catch (const EStreamError& failure) {
        EXPECT_EQ(failure.Code(), std::errc::no_space_on_device);
    }
}

// A chunk's header, data and pad byte go out together: in order, at the position, the empty
// pieces left out; a file that takes none of them tells the reason.
TEST(Streams, PiecesAreWrittenOneAfterTheOther) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::vector<char> frame(3 << 20, 'f'); // more than a pipe or page takes at once
    TMemoryStream memory;
    TFileStream file(folder.filePath("pieces.bin").toStdString(), fmCreate);
    for (TStream* stream : std::initializer_list<TStream*>{&memory, &file}) {
        stream->WriteBuffer("xxxx", 4);
        stream->SetPosition(2);
        // Starts at 2, over the last two x: 2+4+0+3+1 makes 10 bytes. The single byte of "" is its
        // terminating zero, standing in for the pad byte.
        stream->WriteBuffers({{"head", 4}, {nullptr, 0}, {frame.data(), 3}, {"", 1}});
        stream->WriteBuffers({{frame.data(), static_cast<std::int64_t>(frame.size())}});
        EXPECT_EQ(stream->Position(), 10 + static_cast<std::int64_t>(frame.size()));
        std::string start(10, '?');
        stream->SetPosition(0);
        stream->ReadBuffer(start.data(), 10);
        // The length is given because the text ends in a zero byte, which would otherwise be cut
        // off.
        EXPECT_EQ(start, std::string("xxheadfff\0", 10));
        std::vector<char> back(frame.size());
        stream->ReadBuffer(back.data(), static_cast<std::int64_t>(back.size()));
        EXPECT_EQ(back, frame);
    }
    const TSmallFileSystem disk("4k");
    // The skip comes last, so the memory and file checks above run without root too.
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs of our own (needs root)";
    disk.Fill();
    TFileStream full(disk.FilePath("pieces.bin"), fmCreate);
    try {
        full.WriteBuffers({{"head", 4}, {frame.data(), 5}});
        FAIL() << "a write to a full disk succeeded";
    } catch (const EStreamError& failure) {
        EXPECT_EQ(failure.Code(), std::errc::no_space_on_device);
    }
}
