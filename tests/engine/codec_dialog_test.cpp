// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder_fixture.h"
#include "test_window.h"

#include "app/codec_dialogs.h"
#include "platform/avi/avi_file.h"
#include "platform/avi/compressed_stream.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

using namespace vidmora;

namespace {

// Runs Answer on the modal dialog once it shows.
void WhenADialogShows(std::function<void(QWidget&)> answer) {
    // Returns at once and leaves the timer running, so it has to be called before the call that
    // opens the dialog: a modal dialog runs an event loop of its own, and the timer fires inside
    // it.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        // Null until a modal dialog is up; the next tick then looks again.
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            // Stopped before the answer runs, so that an answer which lets events through is not
            // entered twice. The timer is still sending its signal here, hence deleteLater instead
            // of delete.
            poll->stop();
            poll->deleteLater();
            answer(*dialog);
        }
    });
    poll->start(20);
}

// One frame compressed with H.264 into a file; x264 writes its settings into the stream.
QByteArray CompressedWithX264(const std::string& fileName) {
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, error);
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = MakeFourCC('H', '2', '6', '4');
    info.dwScale = 1;
    info.dwRate = 25;
    TAviStream* plain = file->CreateStream(info, error);
    TAviCompressOptions options;
    options.fccHandler = info.fccHandler;
    options.dwQuality = 10000;
    const std::unique_ptr<TAviStream> stream = MakeCompressedStream(*plain, options, error);
    // 64 by 32 pixels of 32 bits make 8192 bytes; every byte is 0x80, an even grey.
    BITMAPINFOHEADER format{40, 64, 32, 1, 32, 0, 64 * 32 * 4, 0, 0, 0, 0};
    EXPECT_EQ(stream->SetFormat(0, &format, sizeof format), AVIERR_OK);
    const std::vector<std::uint8_t> pixels(format.biSizeImage, 0x80);
    EXPECT_EQ(stream->Write(0, 1, pixels.data(), format.biSizeImage, AVIIF_KEYFRAME), AVIERR_OK);
    EXPECT_EQ(stream->Flush(), AVIERR_OK);
    EXPECT_EQ(file->Close(), AVIERR_OK);
    // Read back only after Close, when the file is complete. Callers search these bytes for
    // settings such as "subme=1".
    QFile written(QString::fromStdString(fileName));
    written.open(QIODevice::ReadOnly);
    return written.readAll();
}

} // namespace

// The H.264 settings chosen in its dialog stay with the codec and reach the encoder.
TEST(CodecDialogs, TheH264SettingsStayWithTheCodec) {
    REQUIRE_DISPLAY();
    InstallCodecDialogs();
    TOrvane recorder;
    PrepareRecorder(recorder, {0, 0, 640, 480});
    recorder.GetVideoCompressors();
    const int h264 = recorder.FindCompressor(MakeFourCC('H', '2', '6', '4'));
    ASSERT_NE(h264, -1);
    // Narrowed only after the check above: -1 would turn into 255.
    const auto index = static_cast<std::uint8_t>(h264);

    // The About box shows and closes.
    QString aboutText;
    WhenADialogShows([&](QWidget& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) aboutText = box->text();
        static_cast<QDialog&>(dialog).accept();
    });
    recorder.CompressorAbout(index, nullptr);
    EXPECT_TRUE(aboutText.contains("libx264")) << aboutText.toStdString();

    QTemporaryDir folder;
    // Before any choice the preset is superfast, which x264 writes as subme=1; ultrafast gives
    // subme=0.
    EXPECT_TRUE(
        CompressedWithX264(folder.filePath("superfast.avi").toStdString()).contains("subme=1"));
    // The first round finds superfast and picks ultrafast, the second finds ultrafast and picks
    // superfast again. Each dialog thus shows what the one before it accepted, and the codec ends
    // with the preset it began with.
    for (const char* preset : {"ultrafast", "superfast"}) {
        QString shown;
        WhenADialogShows([&](QWidget& dialog) {
            auto* presets = dialog.findChild<QComboBox*>("Preset");
            ASSERT_NE(presets, nullptr);
            shown = presets->currentText();
            presets->setCurrentText(preset);
            static_cast<QDialog&>(dialog).accept();
        });
        recorder.CompressorConfigure(index, nullptr);
        EXPECT_EQ(shown, preset == std::string("ultrafast") ? "superfast" : "ultrafast");
        if (preset == std::string("ultrafast")) {
            EXPECT_TRUE(CompressedWithX264(folder.filePath("ultrafast.avi").toStdString())
                            .contains("subme=0"));
        }
    }
    // Cancel keeps what was there.
    WhenADialogShows([](QWidget& dialog) {
        dialog.findChild<QComboBox*>("Preset")->setCurrentText("medium");
        static_cast<QDialog&>(dialog).reject();
    });
    // Medium would write subme=7, so subme=1 shows that superfast is still in force after the
    // cancel.
    recorder.CompressorConfigure(index, nullptr);
    EXPECT_TRUE(CompressedWithX264(folder.filePath("kept.avi").toStdString()).contains("subme=1"));
}
