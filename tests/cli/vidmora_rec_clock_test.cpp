// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <sys/wait.h>

namespace {

// Runs Command with libfaketime moving the clocks by OffsetSeconds.
std::string WithClockMoved(long long offsetSeconds, const std::string& command) {
    return "FAKETIME='" + std::string(offsetSeconds < 0 ? "" : "+") +
           std::to_string(offsetSeconds) + "s' LD_PRELOAD=" + FAKETIME_LIBRARY + " " + command;
}

// The monotonic clock's seconds as a program under libfaketime sees them with no offset; the
// offset given adds to them.
double FakedMonotonicSeconds() {
    return std::stod(
        RunCommand(WithClockMoved(0, "perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC -e "
                                     "'printf \"%.3f\", clock_gettime(CLOCK_MONOTONIC)'")));
}

} // namespace

// A count of milliseconds in 32 bits wraps after 49.7 days of uptime; the recorder's clock
// does not.
TEST(VidmoraRecClock, ARecordingAcrossTheMillisecondCountsWrapSavesAllItsSeconds) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    const std::string target = folder.filePath("wrap.avi").toStdString();
    const double wrapSeconds = 4294967.296;
    const auto offset = std::llround(wrapSeconds - 3 - FakedMonotonicSeconds());
    const std::string errorFile = folder.filePath("stderr.txt").toStdString();
    const int status = std::system(
        WithClockMoved(offset,
                       "timeout -s KILL 60 " + std::string(VIDMORA_REC) + " --seconds 6 --output " +
                           target +
                           " --RecordType=NoCompress --PlayBack_FPS=25 --Record_MSPF=40 "
                           "--ScreenArea.ScreenRegion=FixedStable --ScreenArea.ScreenWidth=160 "
                           "--ScreenArea.ScreenHeight=120 >/dev/null 2>" +
                           errorFile)
            .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << RunCommand("cat " + errorFile);
    // Six seconds at 40 ms a position, give or take the stop's polling.
    const int positions = std::atoi(ProbeVideo(target)["nb_frames"].c_str());
    EXPECT_GE(positions, 148);
    EXPECT_LE(positions, 156);
}
