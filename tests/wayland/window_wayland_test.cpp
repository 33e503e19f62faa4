// SPDX-License-Identifier: GPL-3.0-or-later
// The window program on the private Wayland desktop, through Qt's Wayland plugin: its window
// records the screen through the desktop's screen cast portal, and the desktop is asked at the
// first recording, not when the window opens.
#include "app_fixture.h"
#include "child_process.h"
#include "media_tools.h"
#include "modal_script.h"
#include "user_clicks.h"

#include <gtest/gtest.h>

#include "app/radio_group.h"
#include "engine/screen_sources.h"
#include "selection/free_hand_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

const QString Refusal = QStringLiteral("The desktop did not allow screen recording.");

// The tests' application, on the Wayland desktop. Made by the first test that needs it, after
// that test has chosen its session bus (Qt connects to the bus once for the process), and taken
// apart when the tests end, as Qt wants it gone before the program ends.
class TWaylandApplication : public testing::Environment {
public:
    QApplication& Get() {
        if (!FApplication) {
            qputenv("QT_QPA_PLATFORM", "wayland");
            FApplication = std::make_unique<QApplication>(FArgc, FArgv);
        }
        return *FApplication;
    }
    void TearDown() override { FApplication.reset(); }

private:
    int FArgc = 1;
    char FName[21] = "wayland_window_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApplication;
};

auto* const WaylandApplication =
    static_cast<TWaylandApplication*>(testing::AddGlobalTestEnvironment(new TWaylandApplication));

bool OnWaylandDesktop() {
    return std::getenv("VIDMORA_WAYLAND_SESSION") && std::getenv("WAYLAND_DISPLAY");
}

// The files under Folder, its subfolders left out.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << entries.next();
    return files;
}

// An area the window records: its region type (the radio button's place), the boxes' values
// where it takes them, and the size of the file's frames.
struct TWindowArea {
    std::string Name;
    int RegionItem;
    QString Left, Top, Width, Height;
    std::string FrameWidth, FrameHeight;
};

const std::vector<TWindowArea> WindowAreas = {
    {"full screen, the monitor's size", 4, {}, {}, {}, {}, "1920", "1080"},
    {"fixed rectangle (560, 300, 640, 360)", 3, "560", "300", "640", "360", "640", "360"},
};

// The main window on the private Wayland desktop over a colour window that changes every second
// (so that the desktop sends the cast pictures, and only a window over it keeps the picture
// still). It saves into a folder of its own, without sound: the desktop's user cannot reach the
// tests' sound server.
class WaylandWindowOverColours : public testing::Test {
protected:
    void SetUp() override {
        if (!OnWaylandDesktop())
            GTEST_SKIP() << "no private Wayland desktop (scripts/test starts one)";
        ASSERT_TRUE(FCache.isValid() && FFolder.isValid());
        setenv("XDG_CACHE_HOME", FCache.path().toLocal8Bit().constData(), 1);
        WaylandApplication->Get();
        FColours =
            std::make_unique<TChildProcess>(std::vector<std::string>{COLOUR_WINDOW, "cycle"});
        ASSERT_EQ(FColours->ReadLine(10s), "shown") << "the colour window did not show";
        FBoxes = std::make_unique<TMessageBoxAnswerer>();
        FFixture = std::make_unique<TMainWindowFixture>();
        ASSERT_TRUE(WaitUntil([&] { return Form().currentMonitor->count() > 0; }));
        Form().storageFolder->setText(FFolder.path() + "/");
        Form().Orvane().SetUseAudioRecord(false);
    }

    vidmora::TfrmMain& Form() { return FFixture->Form(); }

    QTemporaryDir FCache, FFolder;
    std::unique_ptr<TChildProcess> FColours;
    std::unique_ptr<TMessageBoxAnswerer> FBoxes;
    std::unique_ptr<TMainWindowFixture> FFixture;
};

TEST_F(WaylandWindowOverColours, RecordsTheScreenThroughThePortalWithoutAFrameAroundTheArea) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    vidmora::TfrmMain& form = Form();
    TMessageBoxAnswerer& boxes = *FBoxes;
    EXPECT_EQ(form.regionType->ItemIndex(), 4) << "the window starts with the full screen";
    for (const TWindowArea& area : WindowAreas) {
        SCOPED_TRACE(area.Name);
        form.regionType->SetItemIndex(area.RegionItem);
        form.regionTypeClicked();
        if (!area.Width.isEmpty()) {
            form.areaLeft->setText(area.Left);
            form.areaTop->setText(area.Top);
            form.areaWidth->setText(area.Width);
            form.areaHeight->setText(area.Height);
        }
        ASSERT_TRUE(WaitUntil([&] { return form.startRecording->isEnabled(); }));
        const qsizetype boxesBefore = boxes.Texts().size();
        ClickOn(form.startRecording);
        ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }))
            << boxes.Texts().join('\n').toStdString();
        QElapsedTimer recording;
        recording.start();
        ASSERT_TRUE(WaitUntil([&] { return recording.elapsed() >= 3000; }));
        // The desktop places every window itself: no frame window went around the area.
        EXPECT_EQ(form.Orvane().FrameWindow(), nullptr);
        ClickOn(form.stopRecording);
        ASSERT_TRUE(WaitUntil([&] { return !form.Orvane().ThreadRunning(); }, 60000));

        EXPECT_EQ(boxes.Texts().mid(boxesBefore).join('\n').toStdString(), "Recording stopped");
        const std::string target = form.FLastFile;
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(target))) << target;
        const auto video = ProbeStream(target, "v");
        EXPECT_EQ(video.at("width"), area.FrameWidth);
        EXPECT_EQ(video.at("height"), area.FrameHeight);
        EXPECT_GE(std::atof(video.at("duration").c_str()), 2.0);
        Decode(target, "v", "-f null");
    }
}

// The free-hand selection covers the monitor with the cast's last picture of it, and the
// rectangle dragged over that picture becomes the recorded area, in the monitor's pixels.
TEST_F(WaylandWindowOverColours,
       TheFreeHandSelectionShowsTheCastsPictureAndTakesTheDraggedRectangle) {
    vidmora::TfrmMain& form = Form();
    TMessageBoxAnswerer& boxes = *FBoxes;
    form.regionType->SetItemIndex(1);
    form.regionTypeClicked();

    const QPoint from(300, 200), to(940, 560);
    bool shown = false;
    RunWhenShown(
        [&] { return form.Orvane().FreeHandWindow(); },
        [&](QDialog&) {
            vidmora::TFreeHandWindow& window = *form.Orvane().FreeHandWindow();
            shown = true;
            const QImage& picture = window.Snapshot().Image();
            EXPECT_EQ(picture.size(), QSize(1920, 1080));
            // The desktop shows the window at another size before it is full screen;
            // a user's press lands once it covers the monitor.
            EXPECT_TRUE(WaitUntil(
                [&] { return window.isFullScreen() && window.size() == QSize(1920, 1080); },
                10000));
            // The press puts a red cross over the picture at its place: a frame of the
            // screen with the cross's lines reaching the monitor's edges comes from the
            // window, and shows the picture near the corners and in the middle.
            QTest::mousePress(&window, Qt::LeftButton, {}, from);
            const std::vector<QPoint> red = {{300, 1075}, {1915, 200}};
            const std::vector<QPoint> places = {
                {100, 100}, {1819, 100}, {100, 979}, {1819, 979}, {700, 400}};
            const auto rgb = [](const QImage& image, QPoint place) {
                return image.pixel(place) & 0xFFFFFF;
            };
            vidmora::TScreenSource& screen = vidmora::ThisThreadScreenSource();
            vidmora::TBitmap grab;
            const auto screenShowsWindow = [&] {
                if (!screen.Grab({0, 0, 1920, 1080}, grab, vidmora::TRasterOp::Copy,
                                 vidmora::TCursorShown::Yes))
                    return false;
                const QImage& frame = grab.Image();
                return std::all_of(red.begin(), red.end(),
                                   [&](QPoint p) { return rgb(frame, p) == 0xFF0000; }) &&
                       std::all_of(places.begin(), places.end(),
                                   [&](QPoint p) { return rgb(frame, p) == rgb(picture, p); });
            };
            EXPECT_TRUE(WaitUntil(screenShowsWindow, 10000));
            QTest::mouseMove(&window, to);
            QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
        });
    ClickOn(form.startRecording);
    ASSERT_TRUE(
        WaitUntil([&] { return form.stopRecording->isEnabled() || !boxes.Texts().isEmpty(); }));
    ASSERT_TRUE(shown) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(boxes.Texts(), QStringList{}) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(form.Orvane().ScreenArea().Rect(), (vidmora::TRect{300, 200, 640, 360}));
    // Stopped once frames are in the file.
    EXPECT_TRUE(WaitUntil([&] { return form.Orvane().CapturedFrames() >= 5; }));
    ClickOn(form.stopRecording);
    ASSERT_TRUE(WaitUntil([&] { return !form.Orvane().ThreadRunning(); }, 60000));
    const auto video = ProbeStream(form.FLastFile, "v");
    EXPECT_EQ(video.at("width"), "640");
    EXPECT_EQ(video.at("height"), "360");
}

// The system-wide keys need X11, but the free-hand window covering the monitor takes Esc, as its
// hint says: the start is given up and nothing is recorded.
TEST_F(WaylandWindowOverColours, EscInTheFreeHandSelectionCancelsTheStart) {
    vidmora::TfrmMain& form = Form();
    form.regionType->SetItemIndex(1);
    form.regionTypeClicked();
    bool shown = false;
    RunWhenShown(
        [&] { return form.Orvane().FreeHandWindow(); },
        [&](QDialog&) {
            vidmora::TFreeHandWindow& window = *form.Orvane().FreeHandWindow();
            shown = true;
            EXPECT_TRUE(WaitUntil(
                [&] { return window.isFullScreen() && window.size() == QSize(1920, 1080); },
                10000));
            QTest::keyClick(&window, Qt::Key_Escape);
        });
    ClickOn(form.startRecording);
    ASSERT_TRUE(WaitUntil([&] { return shown && !form.Orvane().FreeHandWindow(); }));
    EXPECT_FALSE(form.Orvane().Recording());
    EXPECT_FALSE(form.Orvane().ThreadRunning());
    EXPECT_TRUE(WaitUntil([&] { return form.startRecording->isEnabled(); }));
    EXPECT_EQ(FilesUnder(FFolder.path()), QStringList{});
}

// A session bus of the test's own, with a portal on it that says no.
TEST(WaylandWindow, AsksTheDesktopAtTheFirstRecordingNotWhenTheWindowOpens) {
    if (!OnWaylandDesktop()) GTEST_SKIP() << "no private Wayland desktop (scripts/test starts one)";
    if (QCoreApplication::instance())
        GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    setenv("XDG_CACHE_HOME", cache.path().toLocal8Bit().constData(), 1);
    TChildProcess bus({"dbus-daemon", "--session", "--nofork", "--print-address"});
    const std::string address = bus.ReadLine(10s);
    ASSERT_FALSE(address.empty()) << "the test's bus did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    TChildProcess portal({FAKE_PORTAL, "--refuse"});
    ASSERT_EQ(portal.ReadLine(10s), "ready");
    // Every call reaches the portal, which prints it, before the caller gets its answer.
    const auto portalCalls = [&portal] {
        std::vector<std::string> calls;
        for (std::string call; !(call = portal.ReadLine(100ms)).empty();)
            calls.push_back(call);
        return calls;
    };

    WaylandApplication->Get();
    TMessageBoxAnswerer boxes;
    TMainWindowFixture fixture;
    vidmora::TfrmMain& form = fixture.Form();
    // The window's start values are set once its event loop runs.
    ASSERT_TRUE(WaitUntil([&] { return form.isVisible() && form.currentMonitor->count() > 0; }));
    EXPECT_EQ(portalCalls(), std::vector<std::string>{});
    EXPECT_EQ(boxes.Texts(), QStringList{}) << boxes.Texts().join('\n').toStdString();
    // Until the desktop is asked, the application's screen places the full screen area.
    EXPECT_EQ(form.Orvane().ScreenArea().Rect(), (vidmora::TRect{0, 0, 1920, 1080}));
    EXPECT_EQ(form.currentMonitor->count(), 1);

    // Each start ends with the refusal; the desktop is asked once.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_TRUE(WaitUntil([&] { return form.startRecording->isEnabled(); }));
        ClickOn(form.startRecording);
        ASSERT_TRUE(WaitUntil(
            [&] { return boxes.Texts().size() == start && !form.Orvane().ThreadRunning(); }));
        EXPECT_EQ(boxes.Texts(), QStringList(start, Refusal))
            << boxes.Texts().join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(form.FLastFile)));
        EXPECT_EQ(FilesUnder(cache.path()), QStringList{});
        const std::vector<std::string> calls = portalCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Start"), start == 1 ? 1 : 0);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
