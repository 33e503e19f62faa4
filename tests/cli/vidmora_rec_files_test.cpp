// What vidmora-rec does with the files it is given and the temporary files it makes.
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct TRun {
    int Status = -1;
    std::string Errors;
};

// Runs vidmora-rec with Arguments as they are (no shell) and its temporary recordings in
// Cache; output goes to files in Folder.
TRun RunRecorder(const std::vector<std::string>& arguments, const std::string& cache,
                 const std::string& folder) {
    std::vector<std::string> environment{"XDG_CACHE_HOME=" + cache};
    for (char** each = environ; *each; ++each)
        if (std::string(*each).rfind("XDG_CACHE_HOME=", 0) != 0) environment.emplace_back(*each);
    std::vector<char*> argv{const_cast<char*>(VIDMORA_REC)}, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string errorFile = folder + "/stderr.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    TRun run;
    if (posix_spawn(&child, VIDMORA_REC, &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    std::ifstream errors(errorFile);
    run.Errors.assign(std::istreambuf_iterator<char>(errors), {});
    return run;
}

// The entries left in the folder of the temporary recordings.
std::vector<std::string> LeftInCache(const std::string& cache) {
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(cache + "/vidmora", error))
        left.push_back(entry.path().string());
    return left;
}

const std::vector<std::string> SmallArea{
    "--RecordType=NoCompress", "--ScreenArea.ScreenRegion=FixedStable",
    "--ScreenArea.ScreenWidth=64", "--ScreenArea.ScreenHeight=32"};

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

} // namespace

TEST(VidmoraRecFiles, TargetsThatAreNoFilesAreRefusedAndLeftAlone) {
    QTemporaryDir folder, cache;
    const std::string directory = folder.filePath("folder.avi").toStdString();
    fs::create_directory(directory);
    const std::string fifo = folder.filePath("pipe.avi").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sound = folder.filePath("sound.wav").toStdString();
    std::ofstream(sound) << "the sound to put into the recording";
    struct TCase {
        std::string Target, Reason;
    };
    for (const TCase& each :
         {TCase{directory, "it is a folder"}, TCase{"/dev/null", "it is not a regular file"},
          TCase{fifo, "it is not a regular file"},
          TCase{sound, "it is the sound file that goes into the recording"}}) {
        SCOPED_TRACE(each.Target);
        const TRun run =
            RunRecorder({"--seconds", "1", "--output", each.Target, "--audio-file", sound},
                        cache.path().toStdString(), folder.path().toStdString());
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Errors.find("\"" + each.Target + "\": " + each.Reason), std::string::npos)
            << run.Errors;
    }
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_TRUE(fs::is_fifo(fifo));
    std::ifstream kept(sound);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
              "the sound to put into the recording");
    EXPECT_TRUE(fs::exists("/dev/null"));
}

TEST(VidmoraRecFiles, NothingIsLeftInTheTemporaryFolder) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder, cache;
    const std::string target = folder.filePath("rec.avi").toStdString();
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
    };
    for (const TCase& each :
         {TCase{"listing the codecs", {"--list-codecs"}},
          TCase{"a saved recording", With(SmallArea, {"--seconds", "1", "--output", target})},
          TCase{"recovering when there is nothing to recover", {"--recover"}}}) {
        SCOPED_TRACE(each.Name);
        const TRun run =
            RunRecorder(each.Arguments, cache.path().toStdString(), folder.path().toStdString());
        EXPECT_EQ(run.Status, 0) << run.Errors;
        EXPECT_EQ(LeftInCache(cache.path().toStdString()), std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::exists(target));
}
