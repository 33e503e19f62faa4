// SPDX-License-Identifier: GPL-3.0-or-later
// Every way of ending a recording keeps it at its target, with its sound: vidmora-rec ended by
// signals and by the loss of its X display, and the window ended by a signal, by Exit from
// the tray and by Quit. The window runs in this process: the recording is started from its
// controls, which another process could reach only through clicks at guessed places.
#include "app/main_window.h"
#include "app/radio_group.h"
#include "app_fixture.h"
#include "audio/wave_format.h"
#include "folder_files.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "platform/core/end_signals.h"
#include "test_window.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace vidmora;
using TBytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint32_t MicBytesPerSecond = 16000; // the pipe microphone: 8000 Hz, mono, 16 bits
constexpr int Mono16bit8000HzIndex = Mono16bit8000Hz - 1;
constexpr int RecordMs = 3000;

// One recording to be ended: its folder and target, the samples the microphone is fed while
// it runs, and the times on Clock (seconds) when its sound began and when it was ended.
struct TEndingRun {
    explicit TEndingRun(std::uint32_t seed) : Fed(KnownSamples(MicBytesPerSecond, 10.0, seed)) {}

    QTemporaryDir Folder;
    std::string Target;
    // Samples of their own: what an earlier run left in the server shows as a break.
    TBytes Fed;
    TPipeMicrophone Mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
    QElapsedTimer Clock; // started before the recording
    double SoundStart = 0;
    double End = 0;

    double Seconds() const { return Clock.nsecsElapsed() / 1e9; }
    // Once the recording's sound stream is on the server, feeds the samples while the
    // recording runs; false when no stream came.
    bool RecordWithSound() {
        // Events are served meanwhile: the recording thread hands its events to this one.
        if (!WaitUntil([] { return WaitForRecordStreams(1, 10); }, 10000)) return false;
        SoundStart = Seconds();
        Mic.Feed(Fed);
        QTest::qWait(RecordMs);
        return true;
    }
    // The recording is being ended: the samples stop with it.
    void Ended() {
        End = Seconds();
        Mic.Stop();
    }
};

// A private X server of its own, for the recording that loses it.
class TSecondXvfb {
public:
    TSecondXvfb() {
        int number = 500 + static_cast<int>(QCoreApplication::applicationPid() % 400);
        while (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)) ||
               QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)))
            ++number;
        Display = QString(":%1").arg(number);
        FServer.start("Xvfb", {Display, "-screen", "0", "640x480x24", "-nolisten", "tcp",
                               "+extension", "MIT-SHM"});
        for (int i = 0; i < 100 && !Ready(); ++i)
            QThread::msleep(100);
    }
    ~TSecondXvfb() { Kill(); }
    bool Ready() const {
        QProcess query;
        query.setStandardOutputFile(QProcess::nullDevice());
        query.setStandardErrorFile(QProcess::nullDevice());
        query.start("xdpyinfo", {"-display", Display});
        return query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit &&
               query.exitCode() == 0;
    }
    // Ends the server as a crash would.
    void Kill() {
        FServer.kill();
        FServer.waitForFinished(5000);
    }
    QString Display;

private:
    QProcess FServer;
};

// How a recorder ends: saved by itself (exit status 0), or killed, its recording left to the
// recovery.
enum class TEnd { Saved, Killed };

// vidmora-rec records a 320x200 area of Display at 10 frames a second with the microphone (and
// Settings) until Ending ends it (the recording's end is when Ending calls run.Ended(), else
// when it returns).
void RecordWithVidmoraRec(TEndingRun& run, const QString& display,
                          const std::function<void(QProcess&)>& ending, TEnd end = TEnd::Saved,
                          const QStringList& settings = {}) {
    QProcess recorder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    recorder.setProcessEnvironment(environment);
    run.Target = run.Folder.filePath("rec.avi").toStdString();
    run.Clock.start();
    // Later settings win over earlier ones.
    recorder.start(VIDMORA_REC,
                   QStringList{"--output", QString::fromStdString(run.Target),
                               "--RecordType=NoCompress", "--PlayBack_FPS=10", "--Record_MSPF=100",
                               "--ScreenArea.ScreenRegion=FixedStable",
                               "--ScreenArea.ScreenWidth=320", "--ScreenArea.ScreenHeight=200",
                               "--UseAudioRecord=true",
                               QString("--AudioFormatIndex=%1").arg(Mono16bit8000HzIndex)} +
                       settings);
    ASSERT_TRUE(recorder.waitForStarted(5000));
    ASSERT_TRUE(run.RecordWithSound()) << recorder.readAllStandardError().toStdString();
    ending(recorder);
    if (run.End == 0) run.Ended();
    ASSERT_TRUE(recorder.waitForFinished(30000));
    if (end == TEnd::Killed) {
        EXPECT_EQ(recorder.exitStatus(), QProcess::CrashExit);
        return;
    }
    EXPECT_EQ(recorder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(recorder.exitCode(), 0) << recorder.readAllStandardError().toStdString();
}

// What the next start does after a kill: vidmora-rec --recover saves the recording at its
// target and names it.
void RecoverWithVidmoraRec(const TEndingRun& run) {
    QProcess recover;
    recover.start(VIDMORA_REC, {"--recover"});
    ASSERT_TRUE(recover.waitForFinished(60000));
    EXPECT_EQ(recover.exitCode(), 0) << recover.readAllStandardError().toStdString();
    EXPECT_TRUE(
        recover.readAllStandardOutput().contains(QByteArray::fromStdString(run.Target + "\n")));
}

// The window records a 320x200 area at 5 frames a second with the microphone, uncompressed,
// until Ending ends the program as main() has it: with the end signals handed to the window.
// The event loop is to end once the recording thread is done, and no message box waits for
// the user on the way out.
void RecordWithWindow(TEndingRun& run, const std::function<void(TfrmMain&)>& ending) {
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    TEndSignals endSignals;
    endSignals.OnSignal = [&form](int) { form.QuitKeepingRecording(); };
    form.recordType->setCurrentIndex(0);
    form.regionType->SetItemIndex(3);
    form.regionTypeClicked();
    form.areaWidth->setText("320");
    form.areaHeight->setText("200");
    form.playbackRate->setValue(5);
    form.Orvane().SetUseAudioRecord(true);
    form.Orvane().SetAudioFormatIndex(Mono16bit8000HzIndex);
    form.storageFolder->setText(run.Folder.path() + "/");
    RestoreServerState(); // the rate slider set the microphone's volume to the dialog's
    run.Clock.start();
    form.startRecordingClicked();
    run.Target = form.FLastFile;
    ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }));
    ASSERT_TRUE(run.RecordWithSound());
    QTimer::singleShot(0, &form, [&] {
        ending(form);
        run.Ended();
    });
    QTimer stuck;
    QObject::connect(&stuck, &QTimer::timeout, [] { QApplication::exit(99); });
    stuck.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form.Orvane().ThreadRunning());
    EXPECT_EQ(boxes.Texts(), QStringList{});
}

double Number(const std::map<std::string, std::string>& fields, const std::string& name) {
    const auto field = fields.find(name);
    return field == fields.end() ? 0 : std::atof(field->second.c_str());
}

// The file at the target holds the recording up to its end: ffprobe and ffmpeg read it
// without a message, the video lasts as long as the recording but for at most its last two
// seconds (and for at most a frame more), and the sound lasts as long as the video within a
// frame and is silence and a stretch of the samples fed, unbroken.
void ExpectKept(const TEndingRun& run) {
    ASSERT_TRUE(QFileInfo(QString::fromStdString(run.Target)).isFile()) << run.Target;
    const auto video = ProbeStream(run.Target, "v");
    const auto audio = ProbeStream(run.Target, "a");
    // The stream's own length: ffprobe's guess of the frame rate (r_frame_rate) goes by the
    // frames it sees, which a still screen leaves out (their positions are empty).
    const double videoSeconds = Number(video, "duration");
    const double frameSeconds = videoSeconds / Number(video, "nb_frames");
    const double soundSeconds = Number(audio, "nb_frames") / Number(audio, "sample_rate");
    EXPECT_GE(videoSeconds, run.End - run.SoundStart - 2.0);
    EXPECT_LE(videoSeconds, run.End + frameSeconds);
    EXPECT_NEAR(soundSeconds, videoSeconds, frameSeconds);
    Decode(run.Target, "v", "-f null", TAllowedMessage::ChannelLayoutGuess);
    const std::string sound =
        Decode(run.Target, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
    const std::optional<TFedStretch> stretch =
        FedStretch(TBytes(sound.begin(), sound.end()), run.Fed);
    ASSERT_TRUE(stretch) << "the sound is not silence and a stretch of the samples fed, unbroken";
    EXPECT_GT(stretch->Length, MicBytesPerSecond) << "less than a second of the samples fed";
}

void Signal(QProcess& process, int signal) {
    ::kill(static_cast<pid_t>(process.processId()), signal);
}

} // namespace

TEST(RecordingEndings, EveryEndingKeepsTheRecordingAtItsTarget) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host runs";
    RestoreServerState();
    const QString display = qEnvironmentVariable("DISPLAY");
    const std::vector<std::pair<std::string, std::function<void(TEndingRun&)>>> endings = {
        {"vidmora-rec, SIGTERM",
         [&](TEndingRun& run) {
             RecordWithVidmoraRec(run, display, [](QProcess& rec) { Signal(rec, SIGTERM); });
         }},
        {"vidmora-rec, SIGHUP",
         [&](TEndingRun& run) {
             RecordWithVidmoraRec(run, display, [](QProcess& rec) { Signal(rec, SIGHUP); });
         }},
        {"vidmora-rec, its X server killed",
         [](TEndingRun& run) {
             TSecondXvfb server;
             ASSERT_TRUE(server.Ready());
             RecordWithVidmoraRec(run, server.Display, [&](QProcess&) { server.Kill(); });
         }},
        {"vidmora-rec, SIGKILL, then --recover",
         [&](TEndingRun& run) {
             RecordWithVidmoraRec(
                 run, display, [](QProcess& rec) { Signal(rec, SIGKILL); }, TEnd::Killed);
             RecoverWithVidmoraRec(run);
         }},
        {"vidmora-rec compressing after recording, SIGKILL during the save, then --recover",
         [&](TEndingRun& run) {
             const auto killDuringTheSave = [&run](QProcess& rec) {
                 Signal(rec, SIGTERM);
                 run.Ended();
                 const std::string folder =
                     QFileInfo(QString::fromStdString(run.Target)).absolutePath().toStdString();
                 QElapsedTimer waited;
                 waited.start();
                 while (!HasFileOpenIn(rec.processId(), folder) && waited.elapsed() < 20000)
                     QThread::usleep(500);
                 ASSERT_TRUE(HasFileOpenIn(rec.processId(), folder)) << "the save did not start";
                 Signal(rec, SIGKILL);
             };
             // Large frames, so that compressing them takes long enough to be killed.
             RecordWithVidmoraRec(run, display, killDuringTheSave, TEnd::Killed,
                                  {"--RecordType=CompressAfterRecord", "--codec=H264",
                                   "--Colors=pf24bit", "--ScreenArea.ScreenWidth=1280",
                                   "--ScreenArea.ScreenHeight=720"});
             EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(run.Target)));
             RecoverWithVidmoraRec(run);
             EXPECT_EQ(ProbeStream(run.Target, "v")["codec_name"], "h264");
             EXPECT_EQ(
                 HiddenFilesIn(
                     QFileInfo(QString::fromStdString(run.Target)).absolutePath().toStdString()),
                 std::vector<std::string>{});
         }},
        {"window, SIGTERM",
         [](TEndingRun& run) { RecordWithWindow(run, [](TfrmMain&) { raise(SIGTERM); }); }},
        {"window, Exit from the tray while the window shows",
         [](TEndingRun& run) {
             RecordWithWindow(run, [](TfrmMain& form) { form.trayExit->trigger(); });
         }},
        {"window, Quit from the File menu",
         [](TEndingRun& run) {
             RecordWithWindow(run, [](TfrmMain& form) { form.quitProgram->trigger(); });
         }},
    };
    std::uint32_t seed = 0;
    for (const auto& [name, record] : endings) {
        SCOPED_TRACE(name);
        TEndingRun run(++seed);
        ASSERT_TRUE(run.Mic.Available());
        record(run);
        ExpectKept(run);
    }
}

TEST(RecordingEndings, TheWindowSavesWhatAKilledRecorderLeftAndSaysWhere) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    RestoreServerState();
    TEndingRun run(7);
    ASSERT_TRUE(run.Mic.Available());
    RecordWithVidmoraRec(
        run, qEnvironmentVariable("DISPLAY"), [](QProcess& rec) { Signal(rec, SIGKILL); },
        TEnd::Killed);
    ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(run.Target)));

    TMainWindowFixture fixture;
    TMessageBoxAnswerer boxes;
    fixture.Form().RecoverEarlierRecordings(); // what main() does when the window starts
    EXPECT_EQ(boxes.Texts(),
              QStringList{QString::fromStdString(
                  "A recording that ended unexpectedly was saved as " + run.Target)});
    ExpectKept(run);
}
