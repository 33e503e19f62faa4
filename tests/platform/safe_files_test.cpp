// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/safe_files.h"
#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vidmora;

namespace {

// Checks how paths are vetted before the program writes to, reads or replaces them, and that the
// usual file mode follows the umask. The first three tests each build their entries in a TFolder,
// a temporary directory removed together with the object, and hand paths in it, or a handle to it,
// to the functions under test. Problem texts are compared word for word, so rewording a message
// fails here. Descriptor 1 and the umask belong to the whole process, so the tests that change
// them put them back.
class TFolder {
public:
    std::string Path(const std::string& name) const {
        return FFolder.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so it is closed and its text written out by the end of this
        // statement, before the path is returned.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    std::string Link(const std::string& name, const std::string& to) const {
        // The target is stored as given and need not exist, which is how the dangling link is
        // made.
        std::filesystem::create_symlink(to, Path(name));
        return Path(name);
    }
    std::string Fifo(const std::string& name) const {
        ::mkfifo(Path(name).c_str(), 0600);
        return Path(name);
    }
    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    QTemporaryDir FFolder;
};

} // namespace

// A write meant for a path goes to a regular file only: through links to one, never to a
// folder, a device, a pipe or nothing.
TEST(SafeFiles, WritesGoThroughLinksToRegularFilesOnly) {
    const TFolder folder;
    // Standard output is a pipe here, as it is for a program whose output is read.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Keeps the real standard output for restoring; /dev/stdout leads to whatever descriptor 1 is
    // when the path is looked up.
    const int output = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    const std::string real = folder.Write("real.avi", "older");
    struct TCase {
        const char* What;
        std::string Path;
        std::string Destination; // empty: refused
        const char* Problem;
    };
    // The whole table, and with it every entry in the folder, is made before the first path is
    // tried. Nothing creates new.avi, and Path("") names the folder itself.
    const std::vector<TCase> cases = {
        {"nothing there", folder.Path("new.avi"), folder.Path("new.avi"), ""},
        {"a regular file", real, real, ""},
        {"a link to a regular file", folder.Link("link.avi", real), real, ""},
        {"a link to a link to it", folder.Link("link2.avi", folder.Path("link.avi")), real, ""},
        {"a folder", folder.Path(""), "", "it is a folder"},
        {"a pipe", folder.Fifo("pipe.avi"), "", "it is not a regular file (a device or a pipe)"},
        {"a link to /dev/null", folder.Link("null.avi", "/dev/null"), "",
         "it is a link to a device or a pipe"},
        {"a link to a pipe", folder.Link("tofifo.avi", folder.Path("pipe.avi")), "",
         "it is a link to a device or a pipe"},
        {"a link to a folder", folder.Link("tofolder.avi", "/tmp"), "", "it is a link to a folder"},
        {"standard output, a pipe", "/dev/stdout", "", "it is a link to a device or a pipe"},
        {"a dangling link", folder.Link("dangling.avi", folder.Path("gone")), "",
         "it is a link to nothing (No such file or directory)"},
    };
    // Results are only collected while standard output is the pipe and checked once it is
    // restored, so that failure messages don't go into the pipe.
    std::vector<std::pair<std::string, std::string>> found;
    for (const TCase& each : cases) {
        std::string problem;
        // The problem goes in by reference and is copied inside emplace_back, after
        // WriteDestination has returned, so the order in which the arguments are evaluated doesn't
        // matter.
        found.emplace_back(WriteDestination(each.Path, problem), problem);
    }
    ::dup2(output, STDOUT_FILENO);
    ::close(output);
    ::close(ends[0]);
    ::close(ends[1]);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(found[i].first, cases[i].Destination) << cases[i].What;
        EXPECT_EQ(found[i].second, cases[i].Problem) << cases[i].What;
    }
}

// The program's own files: regular, not links, of a sane size; a pipe is not waited on.
TEST(SafeFiles, OwnFilesAreRegularFilesOfASaneSize) {
    const TFolder folder;
    const std::string small = folder.Write("small.json", "{}");
    // Twice the limit of 1000 bytes used below, while the two bytes of small.json fit.
    folder.Write("large.json", std::string(2000, ' '));
    // The target is a file that ReadOwnFile accepts by its own name, so a refusal here can only
    // come from the link.
    folder.Link("link.json", small);
    folder.Link("zero.json", "/dev/zero");
    // Nobody ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test.
    folder.Fifo("pipe.json");
    std::string problem;
    EXPECT_EQ(ReadOwnFile(small, 1000, problem), "{}");
    for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{
             {"large.json", "it is larger than 1000 bytes"},
             {"link.json", "it is a link"},
             {"zero.json", "it is a link"},
             {"pipe.json", "it is not a regular file"},
             {"missing.json", "No such file or directory"}}) {
        // Without this, a text left by the previous name could pass for this one's.
        problem.clear();
        EXPECT_EQ(ReadOwnFile(folder.Path(name), 1000, problem), std::nullopt) << name;
        EXPECT_EQ(problem, "\"" + folder.Path(name) + "\": " + expected);
    }

    // The streams of the recorder's files: reads may follow a link to a regular file, writes
    // never follow one, and none opens a pipe or a device.
    const std::string text = folder.Write("text.bin", "kept");
    folder.Link("text-link.bin", text);
    EXPECT_NO_THROW(TFileStream(folder.Path("text-link.bin"), fmOpenRead));
    for (const auto& [name, mode] :
         std::vector<std::pair<std::string, TFileMode>>{{"text-link.bin", fmOpenOwnRead},
                                                        {"text-link.bin", fmOpenReadWrite},
                                                        {"text-link.bin", fmCreate},
                                                        {"zero.json", fmOpenRead},
                                                        {"pipe.json", fmOpenRead},
                                                        {"pipe.json", fmOpenReadWrite},
                                                        {"pipe.json", fmCreate}})
        EXPECT_THROW(TFileStream(folder.Path(name), mode), EStreamError) << name << " " << mode;
    // The modes that may write or truncate were tried through the link; the old text shows that
    // none of them reached its target.
    EXPECT_EQ(folder.Read("text.bin"), "kept");
}

// A private file is nobody else's to open and is placed only over a regular file, never over a
// link; a name taken meanwhile is not replaced.
TEST(SafeFiles, APrivateFileReplacesOnlyARegularFile) {
    const TFolder folder;
    // An O_PATH handle cannot be read itself but serves as the starting point for names relative
    // to the folder.
    const TFileHandle handle(::open(folder.Path("").c_str(), O_PATH | O_DIRECTORY));
    ASSERT_TRUE(handle.Valid());
    const std::string victim = folder.Write("victim", "the user's own");
    folder.Write("older.avi", "older");
    folder.Link("link.avi", victim);
    // The checks inside are EXPECT, not ASSERT, because ASSERT returns without a value and this
    // lambda returns the file.
    const auto made = [&](const std::string& text) {
        TPrivateFile file = CreatePrivateFile(handle.Get(), "saved.avi");
        EXPECT_TRUE(file.Handle.Valid());
        EXPECT_EQ(::write(file.Handle.Get(), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
        struct stat status {};
        ::fstat(file.Handle.Get(), &status);
        // 0077 covers the permission bits of group and others; all must be clear.
        EXPECT_EQ(status.st_mode & 0077, 0u);
        return file;
    };

    TPrivateFile replacing = made("new");
    ASSERT_TRUE(PlacePrivateFile(replacing, handle.Get(), "older.avi", true));
    EXPECT_EQ(folder.Read("older.avi"), "new");

    TPrivateFile overLink = made("data");
    EXPECT_FALSE(PlacePrivateFile(overLink, handle.Get(), "link.avi", true));
    // Read straight after the failed call, before another call can change errno.
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.avi")));
    EXPECT_EQ(folder.Read("victim"), "the user's own");
    // Each refused placement is followed by a removal; the listing at the end expects no leftover.
    RemovePrivateFile(overLink, handle.Get());

    // The target is a regular file this time, so only the last argument, false, stands in the way
    // of replacing it.
    TPrivateFile keeping = made("data");
    EXPECT_FALSE(PlacePrivateFile(keeping, handle.Get(), "older.avi", false));
    EXPECT_EQ(folder.Read("older.avi"), "new");
    RemovePrivateFile(keeping, handle.Get());

    // Nothing is left behind but the files placed.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.avi", "older.avi", "victim"}));
}

TEST(SafeFiles, TheUsualModeFollowsTheUmask) {
    const mode_t before = ::umask(027);
    // 0666 without the bits of 027 leaves 0640: the group loses writing, others lose everything.
    EXPECT_EQ(UsualFileMode(), 0640u);
    ::umask(before);
    // Worked out from the umask the test was started with, so it holds in any environment.
    EXPECT_EQ(UsualFileMode(), 0666u & ~before);
}
