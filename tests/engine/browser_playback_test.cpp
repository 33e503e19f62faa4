// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings for the web, played by a real browser: headless Chromium loads each file into a
// <video> element of a local page (a GIF into an <img>), plays it to its end and seeks to its
// middle, and says on its console what it saw.
#include "audio/wave_format.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <unistd.h>

using namespace vidmora;

namespace {

// Records one short clip for each codec and container pair plus one GIF into a temporary folder,
// then plays them all in a single browser run and checks what comes back. The file names reach the
// page in its query string, and the page's answers return as console lines in the browser's
// output. PlayInChromium parses those lines into a map keyed by file name, which the test compares
// with the recorded area's size and with the stream ends ffprobe reads. Every recording must be
// saved before the browser starts, because the page loads the files from that same folder.
const TRect Area{100, 100, 320, 240};
constexpr std::uint32_t MicBytesPerSecond = 16000; // the pipe microphone: 8000 Hz, 16-bit mono
// Tolerance of the time checks below: one frame of 20 ms.
constexpr double FrameSeconds = 0.02;

// The page: each file in turn into a muted <video>; a line "RESULT <file> key=value ..." for
// each on the console, then "RESULT done".
const char* const PlayerPage = R"(<!DOCTYPE html><html><body><script>
const files = new URLSearchParams(location.search).getAll("file");
function play(index) {
  if (index >= files.length) { console.log("RESULT done"); return; }
  if (files[index].endsWith(".gif")) {
    const image = document.createElement("img");
    image.onload = () => { console.log("RESULT " + files[index] + " width=" + image.naturalWidth + " height=" + image.naturalHeight + " ok=1"); play(index + 1); };
    image.onerror = () => { console.log("RESULT " + files[index] + " error=1"); play(index + 1); };
    image.src = files[index];
    document.body.appendChild(image);
    return;
  }
  const video = document.createElement("video");
  video.muted = true;
  const seen = [files[index]];
  const done = (last) => { seen.push(last); console.log("RESULT " + seen.join(" ")); play(index + 1); };
  video.onerror = () => done("error=" + (video.error ? video.error.code : "?"));
  video.onloadedmetadata = () => {
    seen.push("duration=" + video.duration, "width=" + video.videoWidth, "height=" + video.videoHeight);
    video.play().catch((problem) => done("play=" + problem.name));
  };
  video.onended = () => {
    seen.push("ended=" + video.currentTime);
    video.onseeked = () => { seen.push("seeked=" + video.currentTime); done("ok=1"); };
    video.currentTime = video.duration / 2;
  };
  video.src = files[index];
  document.body.appendChild(video);
}
play(0);
</script></body></html>)";

using TSeen = std::map<std::string, std::string>;

// What the page said of each file, by file name; empty when Chromium did not finish in time.
std::map<std::string, TSeen> PlayInChromium(const QString& folder,
                                            const std::vector<std::string>& files) {
    // The page lies beside the recordings, so the bare file names in its query resolve to them.
    QFile page(folder + "/player.html");
    if (!page.open(QIODevice::WriteOnly) || page.write(PlayerPage) < 0) return {};
    page.close();
    QString query;
    // Names go in unescaped: "&" or "#" would break the query, and a space or a quote would break
    // the RESULT line read back. Two files give "?file=h264.mp4&file=av1.mp4".
    for (const std::string& file : files)
        query += (query.isEmpty() ? "?file=" : "&file=") + QString::fromStdString(file);
    // The profile lies in the given folder, so the run shares no state with a user's own browser.
    // Logging to stderr is what brings the page's console lines to this process.
    QStringList arguments{"--headless",
                          "--disable-gpu",
                          "--no-first-run",
                          "--disable-background-networking",
                          "--disable-component-update",
                          "--disable-sync",
                          "--user-data-dir=" + folder + "/profile",
                          "--allow-file-access-from-files",
                          "--autoplay-policy=no-user-gesture-required",
                          "--enable-logging=stderr",
                          "--v=0",
                          "file://" + folder + "/player.html" + query};
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) arguments.prepend("--no-sandbox");
    QProcess browser;
    // readAll reads standard output, while the console lines come on stderr; merging puts both in
    // one stream.
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(QStringLiteral("chromium"), arguments);
    std::map<std::string, TSeen> seen;
    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    bool done = false;
    // The 60 seconds cover all files together, played one after another at normal speed.
    while (!done && clock.elapsed() < 60000) {
        // A wait that fails while the browser still runs is only a quiet second, as when a clip is
        // playing; the loop ends early only when the process is gone or never started.
        if (!browser.waitForReadyRead(1000) && browser.state() == QProcess::NotRunning) break;
        output += browser.readAll();
        // A read can end in the middle of a line, so the unfinished rest stays in output until its
        // newline comes. The removal stands in the loop's step so that it also runs after
        // continue.
        for (int end; !done && (end = output.indexOf('\n')) >= 0; output.remove(0, end + 1)) {
            const QString line = QString::fromUtf8(output.left(end));
            // The console message is logged in quotes among other text. From "RESULT av1.mp4
            // duration=1.5 ok=1" the fields are av1.mp4, duration=1.5 and ok=1, stored as
            // seen["av1.mp4"]["duration"] = "1.5" and so on.
            const QRegularExpressionMatch result =
                QRegularExpression(QStringLiteral("\"RESULT ([^\"]*)\"")).match(line);
            if (!result.hasMatch()) continue;
            const QStringList fields = result.captured(1).split(' ');
            // The closing line has this one field, so the loop below adds no entry for it.
            done = fields[0] == "done";
            for (int field = 1; field < fields.size(); ++field) {
                const QStringList pair = fields[field].split('=');
                seen[fields[0].toStdString()][pair[0].toStdString()] = pair.value(1).toStdString();
            }
        }
    }
    // The page never closes the browser, so it is killed even after a full run, and waited for
    // before the caller's folder with the profile is removed.
    browser.kill();
    browser.waitForFinished();
    // Records a failure without ending the test; results read so far are still returned.
    if (!done) ADD_FAILURE() << "Chromium did not finish: " << output.toStdString();
    return seen;
}

// A missing key gives -1, which no real duration comes near, so the comparison fails instead of
// throwing.
double Number(const TSeen& seen, const std::string& key) {
    const auto value = seen.find(key);
    return value == seen.end() ? -1.0 : std::stod(value->second);
}

} // namespace

// GIFs load as pictures of their size.
TEST(BrowserPlayback, Mp4AndWebMFilesPlayToTheirEndAndSeekAndGifsShow) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    // Fails before any time goes into recording.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        << "scripts/setup installs Debian's chromium";
    RestoreServerState();
    const TTestWindow window(Area, {0xFF0000, 0x336699, 0xFFFFFF, 0x000000});
    QTemporaryDir folder;
    struct TCase {
        const char* File;
        const char* Codec;
        bool Sound;
    };
    const TCase cases[] = {{"h264.mp4", "H264", true},
                           {"av1.mp4", "AV01", false},
                           {"av1.webm", "AV01", true},
                           {"vp9.webm", "VP90", true}};
    std::vector<std::string> files;
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.File);
        TOrvane recorder;
        TEventLog log;
        log.Attach(recorder);
        PrepareRecorder(recorder, Area);
        UseCodec(recorder, each.Codec);
        recorder.SetUseFilters({UseMonoNoise}); // every frame new
        recorder.SetUseAudioRecord(each.Sound);
        recorder.SetAudioFormatIndex(Mono16bit8000Hz - 1);
        const std::string target = folder.filePath(each.File).toStdString();
        TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
        const std::vector<std::uint8_t> fed = KnownSamples(MicBytesPerSecond, 1.5);
        ASSERT_TRUE(recorder.StartRecording(target));
        if (each.Sound) {
            // Samples are fed only once the recorder listens, so that their start is not lost.
            ASSERT_TRUE(WaitForRecordStreams(1));
            mic.Feed(fed);
            while (mic.Fed() < fed.size())
                RunFor(20);
            mic.Drain();
        } else {
            // As long as the 1.5 seconds of samples the other cases are fed.
            RunFor(1500);
        }
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder));
        ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());
        files.push_back(each.File);
    }

    // A GIF for a chat, at a width of its own.
    {
        TOrvane recorder;
        PrepareRecorder(recorder, Area);
        // Half the area's width, so the height in proportion is 240 * 160 / 320 = 120, as checked
        // below.
        recorder.SetGifWidth(160);
        const std::string target = folder.filePath("clip.gif").toStdString();
        ASSERT_TRUE(recorder.StartRecording(target));
        RunFor(500);
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder));
        ASSERT_TRUE(recorder.SaveSucceeded());
    }

    // The GIF is played but stays out of files: the page reports no duration, end or seek for it.
    std::vector<std::string> shown = files;
    shown.push_back("clip.gif");
    const std::map<std::string, TSeen> played = PlayInChromium(folder.path(), shown);
    const auto gif = played.find("clip.gif");
    ASSERT_NE(gif, played.end());
    EXPECT_EQ(gif->second.count("ok"), 1u);
    EXPECT_EQ(gif->second.at("width"), "160");
    EXPECT_EQ(gif->second.at("height"), "120");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const auto seen = played.find(file);
        ASSERT_NE(seen, played.end());
        // The message is evaluated only when the check fails, and then the key exists, so at does
        // not throw.
        EXPECT_EQ(seen->second.count("error"), 0u) << seen->second.at("error");
        // The page adds ok only after the seek has finished, so it stands for loading, playing to
        // the end and seeking.
        EXPECT_EQ(seen->second.count("ok"), 1u);
        // The file lasts as long as its longer stream, as ffprobe reads them.
        const std::string path = folder.filePath(QString::fromStdString(file)).toStdString();
        double end = StreamEnd(path, "v");
        // A file without sound, such as av1.mp4, has no codec_name for "a" and keeps the video's
        // end.
        if (ProbeStream(path, "a").count("codec_name")) end = std::max(end, StreamEnd(path, "a"));
        EXPECT_NEAR(Number(seen->second, "duration"), end, FrameSeconds);
        EXPECT_EQ(seen->second.at("width"), "320");
        EXPECT_EQ(seen->second.at("height"), "240");
        // The other time checks are relative and would also hold for a clip of almost no length.
        EXPECT_GT(Number(seen->second, "duration"), 1.0);
        EXPECT_NEAR(Number(seen->second, "ended"), Number(seen->second, "duration"), FrameSeconds);
        EXPECT_NEAR(Number(seen->second, "seeked"), Number(seen->second, "duration") / 2,
                    FrameSeconds);
    }
}
