// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"
#include "media_tools.h"

#include <gtest/gtest.h>

#include "engine/orvane.h"
#include "engine/screen_sources.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The colours of the test window (tests/wayland/colour_window.c): its background in turn,
// a second each, and the block over the middle ninth of the screen (640, 360, 640, 360).
const std::vector<std::uint32_t> BackgroundColours = {0xC03020, 0x20A040, 0x3050C0};
constexpr std::uint32_t BlockColour = 0xF0F0F0;

struct TPoint {
    int X, Y;
};

// A recording's area and where in its frames the background and the block must show.
struct TAreaCase {
    std::string Name;
    std::string Settings;
    int Width, Height;
    int Shrink; // the frames are checked at 1/Shrink of their size
    std::vector<TPoint> Background, Block;
};

const std::vector<TAreaCase> AreaCases = {
    {"full screen", "", 1920, 1080, 10, {{30, 54}, {170, 15}, {60, 100}}, {{96, 54}, {80, 45}}},
    {"fixed rectangle (560, 300, 320, 200)",
     " --ScreenArea.ScreenRegion=FixedStable --ScreenArea.ScreenLeft=560"
     " --ScreenArea.ScreenTop=300 --ScreenArea.ScreenWidth=320 --ScreenArea.ScreenHeight=200",
     320,
     200,
     1,
     {{20, 20}, {300, 30}, {40, 150}},
     {{150, 100}, {85, 65}, {300, 100}}},
};

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

// Runs vidmora-rec with Arguments; its exit status, and its standard error in Errors.
int RunRecorder(const std::string& arguments, std::string& errors, const QTemporaryDir& folder) {
    const std::string errorFile = folder.filePath("stderr.txt").toStdString();
    const int status = std::system(
        (std::string(VIDMORA_REC) + " " + arguments + " >/dev/null 2>" + errorFile).c_str());
    errors = Output("cat " + errorFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The background colour's place in BackgroundColours for each frame (at the recordings' 25 frames
// a second, positions the recorder left empty showing the frame before), -1 for a frame whose
// block is not the block's colour or whose background points differ or show another colour.
std::vector<int> BackgroundsOfFrames(const std::string& file, const TAreaCase& area) {
    const int width = area.Width / area.Shrink, height = area.Height / area.Shrink;
    const std::string frames =
        Decode(file, "v",
               "-vf fps=25,scale=" + std::to_string(width) + ":" + std::to_string(height) +
                   ":flags=neighbor -f rawvideo -pix_fmt rgb24");
    const std::size_t frameSize = static_cast<std::size_t>(width) * height * 3;
    std::vector<int> backgrounds;
    for (std::size_t start = 0; start + frameSize <= frames.size(); start += frameSize) {
        const auto colour = [&](TPoint p) {
            const auto* rgb = reinterpret_cast<const std::uint8_t*>(frames.data()) + start +
                              (static_cast<std::size_t>(p.Y) * width + p.X) * 3;
            return std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
        };
        const std::uint32_t background = colour(area.Background[0]);
        int index = -1;
        for (std::size_t i = 0; i < BackgroundColours.size(); ++i)
            if (BackgroundColours[i] == background) index = static_cast<int>(i);
        for (const TPoint p : area.Background)
            if (colour(p) != background) index = -1;
        for (const TPoint p : area.Block)
            if (colour(p) != BlockColour) index = -1;
        backgrounds.push_back(index);
    }
    return backgrounds;
}

// The private Wayland desktop of scripts/test, with the colour window on it.
class WaylandDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("VIDMORA_WAYLAND_SESSION") || !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no private Wayland desktop (scripts/test starts one)";
        ASSERT_TRUE(FCache.isValid() && FFolder.isValid());
        setenv("XDG_CACHE_HOME", FCache.path().toLocal8Bit().constData(), 1);
    }

    // A new colour window in place of the one before, which ends once the new one covers it:
    // the bare desktop never shows between them. A new cast's first frame may be the desktop's
    // last picture of the screen from before, here the window before.
    void ShowWindow(const std::string& mode) {
        auto window =
            std::make_unique<TChildProcess>(std::vector<std::string>{COLOUR_WINDOW, mode});
        ASSERT_EQ(window->ReadLine(10s), "shown") << "the colour window did not show";
        FWindow = std::move(window);
    }

    QTemporaryDir FCache, FFolder;
    std::unique_ptr<TChildProcess> FWindow;
};

const std::string Uncompressed =
    " --RecordType=NoCompress --Colors=pf24bit --PlayBack_FPS=25 --Record_MSPF=40"
    " --RecordCursor=false";

TEST_F(WaylandDesktop, RecordsTheWindowsColoursInTurnAtTheirPlaces) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow("cycle"));
    for (const TAreaCase& area : AreaCases) {
        SCOPED_TRACE(area.Name);
        const std::string target = FFolder.filePath("colours.avi").toStdString();
        std::string errors;
        ASSERT_EQ(RunRecorder("--seconds 3 --output " + target + Uncompressed + area.Settings,
                              errors, FFolder),
                  0)
            << errors;
        auto probe = ProbeStream(target, "v");
        EXPECT_EQ(probe["width"], std::to_string(area.Width));
        EXPECT_EQ(probe["height"], std::to_string(area.Height));
        const std::vector<int> backgrounds = BackgroundsOfFrames(target, area);
        EXPECT_GE(backgrounds.size(), 70u);
        EXPECT_LE(backgrounds.size(), 81u);
        // Every frame shows one of the colours; they follow in their order, and a colour
        // seen from its first frame to its last lasts the window's second.
        std::vector<std::size_t> changes;
        for (std::size_t i = 0; i < backgrounds.size(); ++i) {
            ASSERT_NE(backgrounds[i], -1) << "frame " << i;
            if (i > 0 && backgrounds[i] != backgrounds[i - 1]) {
                EXPECT_EQ(backgrounds[i], (backgrounds[i - 1] + 1) % 3) << "frame " << i;
                changes.push_back(i);
            }
        }
        ASSERT_GE(changes.size(), 2u);
        for (std::size_t i = 1; i < changes.size(); ++i) {
            EXPECT_GE(changes[i] - changes[i - 1], 15u)
                << "frames " << changes[i - 1] << " to " << changes[i];
            EXPECT_LE(changes[i] - changes[i - 1], 35u)
                << "frames " << changes[i - 1] << " to " << changes[i];
        }
        std::filesystem::remove(target);
    }
}

TEST_F(WaylandDesktop, AStillScreenFillsTheWholeDuration) {
    // The recorder's first cast has the cursor; without it a second cast starts, to which the
    // still screen sends no frame at all. The desktop sends a new cast only what changed since
    // its last one, so each recording gets a new window.
    for (const std::string cursor : {"true", "false"}) {
        SCOPED_TRACE("RecordCursor=" + cursor);
        ASSERT_NO_FATAL_FAILURE(ShowWindow("still"));
        // The screen has been still a while when the recording starts, as it is for a user: a
        // picture that changed just before the start can reach the recorder's second cast
        // late on a loaded desktop, which this test is not about.
        std::this_thread::sleep_for(1s);
        const std::string target = FFolder.filePath("still.avi").toStdString();
        std::string errors;
        ASSERT_EQ(RunRecorder("--seconds 3 --output " + target +
                                  " --RecordType=NoCompress --Colors=pf24bit --PlayBack_FPS=25"
                                  " --Record_MSPF=40 --RecordCursor=" +
                                  cursor,
                              errors, FFolder),
                  0)
            << errors;
        const std::vector<int> backgrounds = BackgroundsOfFrames(target, AreaCases[0]);
        // Three seconds at 25 frames a second of the one picture the desktop sent. A new cast's
        // first frame may be a picture the desktop took before the window showed, followed by
        // the window's within a few refreshes (120 to 160 ms on a quiet desktop, up to half a
        // second more on a loaded machine): at most the first second may show it, and from the
        // window's first frame on every frame shows the window.
        EXPECT_GE(backgrounds.size(), 70u);
        EXPECT_LE(backgrounds.size(), 81u);
        std::size_t first = 0;
        while (first < 25 && first < backgrounds.size() && backgrounds[first] == -1)
            ++first;
        for (std::size_t i = first; i < backgrounds.size(); ++i)
            ASSERT_EQ(backgrounds[i], 0) << "frame " << i;
        std::filesystem::remove(target);
    }
}

TEST_F(WaylandDesktop, PreviewRecordsWithoutTheFrameItCannotShow) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow("cycle"));
    const std::string target = FFolder.filePath("preview.avi").toStdString();
    std::string errors;
    EXPECT_EQ(
        RunRecorder("--preview --seconds 1 --output " + target + Uncompressed, errors, FFolder), 0)
        << errors;
    EXPECT_NE(errors.find("this desktop (Wayland) shows no frame around the area"),
              std::string::npos)
        << errors;
    EXPECT_EQ(ProbeStream(target, "v")["width"], "1920");
}

// The RGB colours of a file's frames at Points, each frame at Width x Height (scaled).
std::vector<std::vector<std::uint32_t>>
ColoursOfFrames(const std::string& file, int width, int height, const std::vector<TPoint>& points) {
    const std::string frames =
        Decode(file, "v",
               "-vf scale=" + std::to_string(width) + ":" + std::to_string(height) +
                   ":flags=neighbor -f rawvideo -pix_fmt rgb24");
    const std::size_t frameSize = static_cast<std::size_t>(width) * height * 3;
    std::vector<std::vector<std::uint32_t>> colours;
    for (std::size_t start = 0; start + frameSize <= frames.size(); start += frameSize) {
        std::vector<std::uint32_t> frame;
        for (const TPoint p : points) {
            const auto* rgb = reinterpret_cast<const std::uint8_t*>(frames.data()) + start +
                              (static_cast<std::size_t>(p.Y) * width + p.X) * 3;
            frame.push_back(std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]);
        }
        colours.push_back(frame);
    }
    return colours;
}

// A session bus of the test's own with the tests' portal on it, which casts a PipeWire stream of
// its own making on the private desktop's PipeWire (tests/wayland/fake_portal.cpp).
class FakePortalCast : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("VIDMORA_WAYLAND_SESSION") || !std::getenv("PIPEWIRE_RUNTIME_DIR"))
            GTEST_SKIP() << "no private Wayland desktop (scripts/test starts one)";
        ASSERT_TRUE(FCache.isValid() && FFolder.isValid());
        setenv("XDG_CACHE_HOME", FCache.path().toLocal8Bit().constData(), 1);
        if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) FDesktopBus = bus;
        FBus = std::make_unique<TChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address"});
        const std::string address = FBus->ReadLine(10s);
        ASSERT_FALSE(address.empty()) << "the test's bus did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    void TearDown() override {
        FRecorder.reset();
        FPortal.reset();
        setenv("DBUS_SESSION_BUS_ADDRESS", FDesktopBus.c_str(), 1);
    }

    void StartPortal(std::vector<std::string> options) {
        options.insert(options.begin(), FAKE_PORTAL);
        FPortal = std::make_unique<TChildProcess>(options);
        ASSERT_EQ(FPortal->ReadLine(10s), "ready");
    }

    // Starts vidmora-rec with Arguments into Target; Finish() tells how it ended.
    void StartRecorder(const std::string& arguments) {
        FTarget = FFolder.filePath("cast.avi").toStdString();
        FErrors = FFolder.filePath("stderr.txt").toStdString();
        FRecorder = std::make_unique<TChildProcess>(std::vector<std::string>{
            "sh", "-c",
            std::string(VIDMORA_REC) + " --screen-source=portal --output " + FTarget + " " +
                arguments + " >/dev/null 2>" + FErrors + "; echo exit $?"});
    }

    // Waits for the portal's line Wanted; the lines before it are kept in PortalLines.
    bool PortalSays(const std::string& wanted, std::chrono::milliseconds wait = 20s) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            const std::string line = FPortal->ReadLine(100ms);
            if (line.empty()) continue;
            FPortalLines.push_back(line);
            if (line == wanted) return true;
        }
        return false;
    }

    // The recorder's exit status, and its standard error in Errors.
    int Finish(std::string& errors, std::chrono::milliseconds wait = 60s) {
        const std::string line = FRecorder->ReadLine(wait);
        errors = Output("cat " + FErrors);
        return line.rfind("exit ", 0) == 0 ? std::atoi(line.c_str() + 5) : -1;
    }

    QTemporaryDir FCache, FFolder;
    std::unique_ptr<TChildProcess> FBus, FPortal, FRecorder;
    std::vector<std::string> FPortalLines;
    std::string FTarget, FErrors, FDesktopBus;
};

const std::string CastUncompressed =
    "--RecordType=NoCompress --Colors=pf24bit --PlayBack_FPS=25 --Record_MSPF=40";
// The fake portal's picture: its colour, with white over the top-left quarter.
const std::vector<TPoint> CastPoints = {{5, 3}, {36, 20}};
constexpr std::uint32_t White = 0xFFFFFF;

// The user stops sharing (the session's Closed signal), or the cast's stream ends: the run ends
// at once, keeps what it recorded and says why.
TEST_F(FakePortalCast, TheDesktopEndingTheCastEndsTheRunWhichKeepsWhatItRecorded) {
    for (const std::string ending : {"close", "end"}) {
        SCOPED_TRACE(ending);
        ASSERT_NO_FATAL_FAILURE(StartPortal({}));
        ASSERT_TRUE(FPortal->WriteLine("colour c03020"));
        StartRecorder("--seconds 30 " + CastUncompressed);
        ASSERT_TRUE(PortalSays("streaming"));
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(FPortal->WriteLine("colour 20a040"));
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(FPortal->WriteLine(ending));
        std::string errors;
        EXPECT_EQ(Finish(errors, 20s), 0) << errors;
        EXPECT_NE(errors.find("error: The desktop stopped the screen cast."), std::string::npos)
            << errors;
        const double duration = std::atof(ProbeStream(FTarget, "v")["duration"].c_str());
        EXPECT_GE(duration, 1.5);
        EXPECT_LE(duration, 4.0);
        const auto frames = ColoursOfFrames(FTarget, 48, 27, CastPoints);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front(), (std::vector<std::uint32_t>{White, 0xC03020}));
        EXPECT_EQ(frames.back(), (std::vector<std::uint32_t>{White, 0x20A040}));
        std::filesystem::remove(FTarget);
        FPortal.reset();
    }
}

// A still screen sends a new cast nothing until it changes: the run waits for the first picture
// while the stream is live, and its length counts from there.
TEST_F(FakePortalCast, AStillScreenAtTheStartIsWaitedForWhileTheCastIsLive) {
    ASSERT_NO_FATAL_FAILURE(StartPortal({"--still"}));
    ASSERT_TRUE(FPortal->WriteLine("colour 3050c0"));
    StartRecorder("--seconds 2 " + CastUncompressed);
    ASSERT_TRUE(PortalSays("streaming"));
    // Longer than the wait for a cast that never streams.
    std::this_thread::sleep_for(7s);
    ASSERT_TRUE(FPortal->WriteLine("moving"));
    std::string errors;
    EXPECT_EQ(Finish(errors), 0) << errors;
    const double duration = std::atof(ProbeStream(FTarget, "v")["duration"].c_str());
    EXPECT_GE(duration, 1.9);
    EXPECT_LE(duration, 2.5);
    for (const auto& frame : ColoursOfFrames(FTarget, 48, 27, CastPoints))
        ASSERT_EQ(frame, (std::vector<std::uint32_t>{White, 0x3050C0}));
}

// A monitor the desktop turned on its side, or scaled: the full screen is the monitor upright, in
// its pixels. The portal's picture is white over the top-left quarter of its buffer.
TEST_F(FakePortalCast, TurnedAndScaledMonitorsAreRecordedUprightInTheirPixels) {
    struct TMonitorCase {
        std::vector<std::string> Portal;
        int Width, Height;
        TPoint White, Colour; // in the frame at a tenth of its size
    };
    const std::vector<TMonitorCase> cases = {
        {{"--transform=1", "--logical=1080x1920"}, 1080, 1920, {100, 20}, {20, 20}},
        {{"--transform=3", "--logical=1080x1920"}, 1080, 1920, {5, 185}, {5, 20}},
        {{"--size=3840x2160", "--logical=1920x1080"}, 3840, 2160, {20, 20}, {200, 20}},
    };
    for (const TMonitorCase& monitor : cases) {
        SCOPED_TRACE(monitor.Portal.front());
        ASSERT_NO_FATAL_FAILURE(StartPortal(monitor.Portal));
        ASSERT_TRUE(FPortal->WriteLine("colour 3050c0"));
        StartRecorder("--seconds 1 --RecordType=NoCompress --Colors=pf24bit --PlayBack_FPS=5"
                      " --Record_MSPF=200 --RecordCursor=false");
        std::string errors;
        EXPECT_EQ(Finish(errors), 0) << errors;
        auto probe = ProbeStream(FTarget, "v");
        EXPECT_EQ(probe["width"], std::to_string(monitor.Width));
        EXPECT_EQ(probe["height"], std::to_string(monitor.Height));
        const auto frames = ColoursOfFrames(FTarget, monitor.Width / 10, monitor.Height / 10,
                                            {monitor.White, monitor.Colour});
        ASSERT_FALSE(frames.empty());
        for (const auto& frame : frames)
            ASSERT_EQ(frame, (std::vector<std::uint32_t>{White, 0x3050C0}));
        std::filesystem::remove(FTarget);
        FPortal.reset();
    }
}

// The cast holds one monitor: an area beyond it is refused before anything is recorded, and the
// monitor is the only one to choose.
TEST_F(FakePortalCast, AnAreaBeyondTheCastsMonitorIsRefusedWithTheMonitorsSize) {
    ASSERT_NO_FATAL_FAILURE(StartPortal({}));
    StartRecorder("--seconds 1 " + CastUncompressed +
                  " --ScreenArea.ScreenRegion=FixedStable --ScreenArea.ScreenLeft=1800"
                  " --ScreenArea.ScreenTop=100 --ScreenArea.ScreenWidth=320"
                  " --ScreenArea.ScreenHeight=200");
    std::string errors;
    EXPECT_EQ(Finish(errors), 1) << errors;
    EXPECT_NE(errors.find("error: The area (1800, 100, 320 x 200) does not lie within the monitor "
                          "the desktop casts, which is 1920 x 1080 pixels at 0, 0."),
              std::string::npos)
        << errors;
    EXPECT_FALSE(std::filesystem::exists(FTarget));
    StartRecorder("--CurrentMonitor=2 --seconds 1");
    EXPECT_EQ(Finish(errors), 2) << errors;
    EXPECT_NE(errors.find("CurrentMonitor"), std::string::npos) << errors;
}

// Where the portal tells the pointer with each frame (cursor metadata), the recorder draws it
// (the portal's pointer is a red square of 16 pixels) and a following area follows it; without
// that, a following area is refused.
TEST_F(FakePortalCast, ThePointerFromTheCastsMetadataIsDrawnAndFollowed) {
    constexpr std::uint32_t Red = 0xFF0000, Colour = 0x3050C0;
    struct TPointerCase {
        std::string Name, Settings;
        std::vector<std::string> Moves;         // the pointer's places, a second apart
        std::vector<std::uint32_t> First, Last; // at the points below
    };
    const std::string fixed = " --ScreenArea.ScreenRegion=FixedStable --ScreenArea.ScreenLeft=800"
                              " --ScreenArea.ScreenTop=400 --ScreenArea.ScreenWidth=320"
                              " --ScreenArea.ScreenHeight=200";
    const std::string following = " --ScreenArea.ScreenRegion=FixedMoving"
                                  " --ScreenArea.ScreenWidth=320 --ScreenArea.ScreenHeight=200";
    // The pointer's middle, beside it, and a corner of the area.
    const std::vector<TPoint> points = {{168, 108}, {190, 108}, {10, 10}};
    const std::vector<TPointerCase> cases = {
        {"drawn", fixed + " --RecordCursor=true", {"cursor 960 500"}, {Red, Colour, Colour}, {}},
        {"left out",
         fixed + " --RecordCursor=false",
         {"cursor 960 500"},
         {Colour, Colour, Colour},
         {}},
        {"followed",
         following + " --RecordCursor=true",
         {"cursor 240 135", "cursor 1500 800"},
         {Red, White, White},
         {Red, Colour, Colour}},
    };
    for (const TPointerCase& pointer : cases) {
        SCOPED_TRACE(pointer.Name);
        FPortalLines.clear();
        ASSERT_NO_FATAL_FAILURE(StartPortal({"--cursor-metadata"}));
        ASSERT_TRUE(FPortal->WriteLine("colour 3050c0"));
        ASSERT_TRUE(FPortal->WriteLine(pointer.Moves.front()));
        StartRecorder("--seconds " + std::to_string(pointer.Moves.size() + 1) + " " +
                      CastUncompressed + pointer.Settings);
        ASSERT_TRUE(PortalSays("streaming"));
        for (std::size_t move = 1; move < pointer.Moves.size(); ++move) {
            std::this_thread::sleep_for(1s);
            ASSERT_TRUE(FPortal->WriteLine(pointer.Moves[move]));
        }
        std::string errors;
        EXPECT_EQ(Finish(errors), 0) << errors;
        EXPECT_NE(std::find(FPortalLines.begin(), FPortalLines.end(),
                            "types 1 cursor_mode 4 persist_mode 1 restore_token -"),
                  FPortalLines.end());
        const auto frames = ColoursOfFrames(FTarget, 320, 200, points);
        // The area follows the pointer from the recorder's next tick on: half a second in.
        ASSERT_GT(frames.size(), 12u);
        EXPECT_EQ(frames[12], pointer.First);
        if (!pointer.Last.empty()) {
            EXPECT_EQ(frames.back(), pointer.Last);
        }
        std::filesystem::remove(FTarget);
        FPortal.reset();
    }

    // Without the metadata nothing tells where the pointer is.
    ASSERT_NO_FATAL_FAILURE(StartPortal({}));
    StartRecorder("--seconds 1 " + CastUncompressed + following);
    std::string errors;
    EXPECT_EQ(Finish(errors), 1) << errors;
    EXPECT_NE(errors.find("error: This desktop does not tell where the pointer is, so the area "
                          "cannot follow it: choose a fixed area or the full screen."),
              std::string::npos)
        << errors;
    EXPECT_FALSE(std::filesystem::exists(FTarget));
}

// Where the portal offers windows its chooser offers them beside the monitors; a window's
// recording keeps the window's first size, and a picture of another size is fitted into it.
TEST_F(FakePortalCast, AWindowsRecordingKeepsItsFirstSizeAndFitsTheWindowIntoIt) {
    constexpr std::uint32_t Colour = 0x3050C0, Black = 0;
    ASSERT_NO_FATAL_FAILURE(StartPortal({"--windows", "--size=800x600"}));
    ASSERT_TRUE(FPortal->WriteLine("colour 3050c0"));
    StartRecorder("--seconds 3 " + CastUncompressed + " --RecordCursor=false");
    ASSERT_TRUE(PortalSays("streaming"));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(FPortal->WriteLine("size 1000 500"));
    std::string errors;
    EXPECT_EQ(Finish(errors), 0) << errors;
    EXPECT_NE(std::find(FPortalLines.begin(), FPortalLines.end(),
                        "types 3 cursor_mode 2 persist_mode 1 restore_token -"),
              FPortalLines.end());
    auto probe = ProbeStream(FTarget, "v");
    EXPECT_EQ(probe["width"], "800");
    EXPECT_EQ(probe["height"], "600");
    // At first the window fills the file; at the end, 1000 x 500, it lies across its middle.
    const auto frames =
        ColoursOfFrames(FTarget, 800, 600, {{20, 20}, {20, 140}, {600, 400}, {400, 50}});
    ASSERT_GT(frames.size(), 5u);
    EXPECT_EQ(frames[5], (std::vector<std::uint32_t>{White, White, Colour, Colour}));
    EXPECT_EQ(frames.back(), (std::vector<std::uint32_t>{Black, White, Colour, Black}));
}

// The window pick asks the desktop's chooser for a window, whose picture becomes the area.
TEST_F(FakePortalCast, TheWindowPickAsksTheDesktopForAWindow) {
    ASSERT_NO_FATAL_FAILURE(StartPortal({"--windows", "--size=800x600"}));
    int argc = 1;
    char name[] = "wayland_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    vidmora::ChooseScreenSource(vidmora::TScreenSourceKind::Portal);
    vidmora::TOrvane recorder;
    std::vector<std::string> errors;
    recorder.OnError = [&](vidmora::TOrvane*, const std::string& text) { errors.push_back(text); };
    EXPECT_TRUE(recorder.SelectWindowArea());
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(recorder.ScreenArea().Rect(), (vidmora::TRect{0, 0, 800, 600}));
    EXPECT_TRUE(PortalSays("types 2 cursor_mode 2 persist_mode 1 restore_token -", 5s));
}

// --remember-screen has the portal keep the choice (persist mode 2) and brings its token back in
// the next run, from a file only its user reads; without it the desktop asks every run.
TEST_F(FakePortalCast, ARememberedScreenComesBackInTheNextRun) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const std::string before = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    const std::string tokenFile = config.filePath("vidmora/screen-token").toStdString();
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"--remember-screen", "types 1 cursor_mode 2 persist_mode 2 restore_token -"},
        {"--remember-screen", "types 1 cursor_mode 2 persist_mode 2 restore_token token1"},
        {"", "types 1 cursor_mode 2 persist_mode 1 restore_token -"},
    };
    for (const auto& [option, asked] : runs) {
        SCOPED_TRACE(option + " then " + asked);
        FPortalLines.clear();
        ASSERT_NO_FATAL_FAILURE(StartPortal({}));
        StartRecorder("--seconds 1 " + option + " " + CastUncompressed);
        std::string errors;
        EXPECT_EQ(Finish(errors), 0) << errors;
        EXPECT_TRUE(PortalSays(asked, 2s));
        EXPECT_EQ(Output("cat " + tokenFile), "token1\n");
        EXPECT_EQ(std::filesystem::status(tokenFile).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::filesystem::remove(FTarget);
        FPortal.reset();
    }
    setenv("XDG_CONFIG_HOME", before.c_str(), 1);
}

// A session bus of the test's own, with a portal on it that says no.
TEST(WaylandPortal, ARefusalEndsTheStartWithItsReasonAndLeavesNothing) {
    if (Output("command -v dbus-daemon").empty()) GTEST_SKIP() << "no dbus-daemon";
    QTemporaryDir folder, cache;
    ASSERT_TRUE(folder.isValid() && cache.isValid());
    TChildProcess bus({"dbus-daemon", "--session", "--nofork", "--print-address"});
    const std::string address = bus.ReadLine(10s);
    ASSERT_FALSE(address.empty()) << "the test's bus did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.path().toLocal8Bit().constData(), 1);
    TChildProcess portal({FAKE_PORTAL, "--refuse"});
    ASSERT_EQ(portal.ReadLine(10s), "ready");

    const std::string target = folder.filePath("refused.avi").toStdString();
    std::string errors;
    EXPECT_EQ(RunRecorder("--screen-source=portal --seconds 1 --output " + target, errors, folder),
              1);
    // The reason and nothing else.
    std::istringstream lines(errors);
    std::vector<std::string> errorLines;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("vidmora-rec: error: ", 0) == 0) errorLines.push_back(line);
    EXPECT_EQ(
        errorLines,
        std::vector<std::string>{"vidmora-rec: error: The desktop did not allow screen recording."})
        << errors;
    EXPECT_FALSE(std::filesystem::exists(target));
    // No temporary file, no recording folder left behind.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(cache.path().toStdString()))
        EXPECT_TRUE(entry.is_directory()) << "left behind: " << entry.path();
    // The desktop was asked once.
    std::vector<std::string> calls;
    for (std::string call; !(call = portal.ReadLine(100ms)).empty();)
        calls.push_back(call);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Start"), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The desktop's screen cast offers monitors only: the window pick says so, with no window.
TEST(WaylandPortal, TheWindowPickSaysThisDesktopOffersNone) {
    // No session bus: the recorder finds no portal and asks nobody.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    vidmora::ChooseScreenSource(vidmora::TScreenSourceKind::Portal);
    vidmora::TOrvane recorder;
    std::vector<std::string> errors;
    recorder.OnError = [&](vidmora::TOrvane*, const std::string& text) { errors.push_back(text); };
    const vidmora::TRect area = recorder.ScreenArea().Rect();
    EXPECT_FALSE(recorder.SelectWindowArea());
    EXPECT_EQ(errors, std::vector<std::string>{"This desktop offers no window pick."});
    EXPECT_EQ(recorder.ScreenArea().Rect(), area);
}

} // namespace
