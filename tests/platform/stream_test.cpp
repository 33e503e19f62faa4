#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

using namespace vidmora;

namespace {

// Writes, seeks, reads back and resizes through the TStream interface.
void ExerciseStream(TStream& stream) {
    stream.WriteBuffer("abcdef", 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.Size(), 6);
    EXPECT_EQ(stream.Seek(-4, soEnd), 2);
    char part[3] = {};
    stream.ReadBuffer(part, 3);
    EXPECT_EQ(std::string(part, 3), "cde");

    stream.Seek(2, soCurrent); // past the end: a write there leaves a zero-filled gap
    stream.WriteBuffer("Z", 1);
    EXPECT_EQ(stream.Size(), 8);
    stream.SetPosition(6);
    char gap[2] = {'x', 'x'};
    EXPECT_EQ(stream.Read(gap, 5), 2);
    EXPECT_EQ(gap[0], 0);
    EXPECT_EQ(gap[1], 'Z');

    stream.SetSize(3);
    EXPECT_EQ(stream.Size(), 3);
    EXPECT_EQ(stream.Position(), 3);
    char tooMany[4];
    stream.SetPosition(0);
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
        TFileStream file(fileName, fmCreate);
        ExerciseStream(file);
    }
    TMemoryStream loaded;
    loaded.LoadFromFile(fileName);
    EXPECT_EQ(loaded.Size(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.Memory()), 3), "abc");

    TMemoryStream copy;
    loaded.SetPosition(1);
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
    TMemoryStream().SaveToFile(fileName);
    TFileStream readOnly(fileName, fmOpenRead);
    EXPECT_THROW(readOnly.WriteBuffer("x", 1), EStreamError);
}

TEST(Streams, AFailedWriteTellsTheSystemsReason) {
    TFileStream full("/dev/full", fmOpenReadWrite);
    try {
        full.WriteBuffer("frame", 5);
        FAIL() << "a write to a full disk succeeded";
    } catch (const EStreamError& failure) {
        EXPECT_EQ(failure.Code(), std::errc::no_space_on_device);
    }
}
