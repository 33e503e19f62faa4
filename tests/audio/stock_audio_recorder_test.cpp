// SPDX-License-Identifier: GPL-3.0-or-later
// The wave input device and the audio recorder on the private sound server, whose default
// source is a pipe fed with known samples (8000 Hz, mono, 16 bits).
#include "audio/stock_audio_recorder.h"
#include "audio/wave_audio_errors.h"
#include "audio/wave_stream_adapter.h"
#include "platform/core/stream.h"
#include "platform/pulse/wave_in_device.h"

#include "full_disk.h"
#include "pipe_microphone.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace vidmora {
namespace {

constexpr std::uint32_t MicBytesPerSecond =
    16000;                                   // the default source, as the recorder's default format
constexpr std::uint32_t BufferBytes = 16000; // 1000 ms buffers of it

struct TWav {
    bool Valid = false;
    std::uint32_t DataSize = 0;
    std::uint64_t FileSize = 0;
    std::vector<std::uint8_t> Data;
};

TWav ReadWav(const std::string& fileName) {
    TWav wav;
    wav.FileSize = std::filesystem::file_size(fileName);
    TWaveStreamAdapter adapter(std::make_unique<TFileStream>(fileName, fmOpenRead));
    wav.Valid = adapter.IsValid();
    wav.DataSize = adapter.DataSize();
    wav.Data.resize(wav.DataSize);
    if (wav.DataSize > 0 && adapter.BeginReadData()) {
        wav.Data.resize(static_cast<std::size_t>(
            std::max<std::int64_t>(adapter.ReadData(wav.Data.data(), wav.DataSize), 0)));
        adapter.EndReadData();
    }
    return wav;
}

// The events of a device, counted, with the thread each came on.
struct TEvents {
    void Attach(TWaveAudioIO& device) {
        device.OnActivate = [this](TWaveAudioIO*) { Add(Activated); };
        device.OnDeactivate = [this](TWaveAudioIO*) { Add(Deactivated); };
        device.OnPause = [this](TWaveAudioIO*) { Add(Paused); };
        device.OnResume = [this](TWaveAudioIO*) { Add(Resumed); };
        device.OnLevel = [this](TWaveAudioIO*, int level) {
            std::lock_guard guard(Lock);
            Levels.push_back(level);
        };
    }
    void Add(int& counter) {
        std::lock_guard guard(Lock);
        ++counter;
        Threads.push_back(std::this_thread::get_id());
    }
    int Count(const int& counter) {
        std::lock_guard guard(Lock);
        return counter;
    }
    // Waits until Counter reaches Value; false after five seconds.
    bool WaitFor(const int& counter, int value) {
        for (int waited = 0; waited < 5000; waited += 5) {
            if (Count(counter) >= value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::mutex Lock;
    int Activated = 0, Deactivated = 0, Paused = 0, Resumed = 0;
    std::vector<int> Levels;
    std::vector<std::thread::id> Threads;
};

class StockAudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PULSE();
        ASSERT_TRUE(Mic.Available());
        RestoreServerState();
        Recorder = std::make_unique<TStockAudioRecorder>();
        Recorder->SetAsync(true);
        Events.Attach(*Recorder);
    }
    std::string File(const char* name) const { return Folder.filePath(name).toStdString(); }

    QTemporaryDir Folder;
    TPipeMicrophone Mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
    TEvents Events;
    std::unique_ptr<TStockAudioRecorder> Recorder;
};

TEST_F(StockAudioRecorderTest, RecordsTheFedSamplesAndKeepsThePartialLastBuffer) {
    ASSERT_TRUE(Recorder->RecordToFile(File("known.wav")));
    ASSERT_TRUE(Events.WaitFor(Events.Activated, 1));
    const auto started = std::chrono::steady_clock::now();
    // Two buffers and a half: the last one is stopped in its middle.
    const auto fed = KnownSamples(MicBytesPerSecond, 2.5);
    Mic.Feed(fed);
    Mic.Drain();
    // Milliseconds the device has recorded: its clock's, the quiet time after the samples
    // filled with silence up to a moment ago.
    const double recordedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    EXPECT_NEAR(Recorder->Position(), recordedMs, 250);
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 1));

    const TWav wav = ReadWav(File("known.wav"));
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.DataSize, wav.Data.size());
    EXPECT_NE(wav.DataSize % BufferBytes, 0u);
    EXPECT_EQ(wav.DataSize % 2, 0u);
    EXPECT_TRUE(HoldsAmidSilence(wav.Data, fed)) << "not silence, every sample fed, silence";
    EXPECT_EQ(wav.FileSize, 46 + wav.Data.size());
    EXPECT_FALSE(Recorder->Active());
    EXPECT_EQ(Recorder->HeaderCount(), 0);

    std::lock_guard guard(Events.Lock);
    // A level for each filled buffer (the samples reach full scale) and 0 at the close.
    ASSERT_GE(Events.Levels.size(), 4u);
    EXPECT_GT(Events.Levels.front(), 90);
    EXPECT_EQ(Events.Levels.back(), 0);
    EXPECT_EQ(Events.Activated, 1);
    EXPECT_EQ(Events.Deactivated, 1);
    // Buffers are handled on the callback thread, not on the test's.
    for (const std::thread::id thread : Events.Threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(StockAudioRecorderTest, StopRightAfterStartLeavesAnEmptyWave) {
    ASSERT_TRUE(Recorder->RecordToFile(File("empty.wav")));
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 1));
    const TWav wav = ReadWav(File("empty.wav"));
    EXPECT_TRUE(wav.Valid);
    EXPECT_EQ(wav.DataSize, 0u);
    EXPECT_EQ(wav.FileSize, 46u);
}

TEST_F(StockAudioRecorderTest, SecondStopWhileDrainingIsRefusedAndAfterTheCloseRaises) {
    ASSERT_TRUE(Recorder->RecordToFile(File("twice.wav")));
    {
        // Held, the lock keeps the callback from finishing the close between the two calls.
        const auto guard = Recorder->Locked();
        EXPECT_TRUE(Recorder->Stop());
        EXPECT_FALSE(Recorder->Stop());
        EXPECT_TRUE(Recorder->Closing());
    }
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 1));
    try {
        Recorder->Stop();
        FAIL() << "a stop after the close must raise";
    } catch (const EWaveAudioInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "Device is aleardy close");
    }
    EXPECT_EQ(Events.Count(Events.Deactivated), 1);
}

TEST_F(StockAudioRecorderTest, RecordingIntoAnotherFileCompletesTheDrainingOneFirst) {
    ASSERT_TRUE(Recorder->RecordToFile(File("first.wav")));
    // Samples that reach the device before it starts are not part of the recording.
    ASSERT_TRUE(Events.WaitFor(Events.Activated, 1));
    const auto first = KnownSamples(MicBytesPerSecond, 0.5, 7);
    Mic.Feed(first);
    Mic.Drain();
    {
        const auto guard = Recorder->Locked();
        EXPECT_TRUE(Recorder->Stop());
        ASSERT_TRUE(Recorder->Closing());
    }
    // The open waits for the close that is still draining.
    ASSERT_TRUE(Recorder->RecordToFile(File("second.wav")));
    EXPECT_EQ(Events.Count(Events.Deactivated), 1);
    EXPECT_TRUE(Events.WaitFor(Events.Activated, 2));
    const TWav firstWav = ReadWav(File("first.wav"));
    EXPECT_TRUE(firstWav.Valid);
    EXPECT_TRUE(HoldsAmidSilence(firstWav.Data, first)) << "not silence, every sample fed, silence";

    const auto second = KnownSamples(MicBytesPerSecond, 0.5, 8);
    Mic.Feed(second);
    Mic.Drain();
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 2));
    EXPECT_TRUE(HoldsAmidSilence(ReadWav(File("second.wav")).Data, second))
        << "not silence, every sample fed, silence";
}

TEST_F(StockAudioRecorderTest, PausedBeforeOpeningOpensWithoutRecordingUntilResumed) {
    Recorder->SetPaused(true);
    EXPECT_EQ(Events.Count(Events.Paused), 1);
    ASSERT_TRUE(Recorder->RecordToFile(File("paused.wav")));
    ASSERT_TRUE(Events.WaitFor(Events.Activated, 1));
    EXPECT_TRUE(Recorder->Paused());
    Mic.Feed(KnownSamples(MicBytesPerSecond, 0.5, 3));
    Mic.Drain();
    Recorder->SetPaused(false);
    EXPECT_EQ(Events.Count(Events.Resumed), 1);
    const auto heard = KnownSamples(MicBytesPerSecond, 0.5, 4);
    Mic.Feed(heard);
    Mic.Drain();
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 1));
    // What was fed while paused is not there: silence, the samples heard, silence.
    EXPECT_TRUE(HoldsAmidSilence(ReadWav(File("paused.wav")).Data, heard))
        << "not silence, every sample fed, silence";
}

TEST_F(StockAudioRecorderTest, WithoutBuffersNoDataArrivesAndTheCloseIsImmediate) {
    Recorder->SetBufferCount(0);
    ASSERT_TRUE(Recorder->RecordToFile(File("none.wav")));
    ASSERT_TRUE(Events.WaitFor(Events.Activated, 1));
    EXPECT_EQ(Recorder->HeaderCount(), 0);
    Mic.Feed(KnownSamples(MicBytesPerSecond, 0.3));
    Mic.Drain();
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 1));
    EXPECT_EQ(ReadWav(File("none.wav")).FileSize, 46u);
    std::lock_guard guard(Events.Lock);
    EXPECT_EQ(Events.Levels, std::vector<int>{0}); // only the close's
}

TEST_F(StockAudioRecorderTest, FreeingWhileRecordingCompletesTheFileBeforeReturning) {
    ASSERT_TRUE(Recorder->RecordToFile(File("freed.wav")));
    ASSERT_TRUE(Events.WaitFor(Events.Activated, 1));
    const auto fed = KnownSamples(MicBytesPerSecond, 1.5, 5);
    Mic.Feed(fed);
    Mic.Drain();
    Recorder.reset();
    const TWav wav = ReadWav(File("freed.wav"));
    EXPECT_TRUE(wav.Valid);
    EXPECT_TRUE(HoldsAmidSilence(wav.Data, fed)) << "not silence, every sample fed, silence";
    // The device was closed during the destruction: no deactivation is told.
    EXPECT_EQ(Events.Count(Events.Deactivated), 0);
}

// The threads of this process.
std::size_t ThreadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// What a handler leaves on its callback thread: its clean-up runs when the thread ends, and
// takes a while, as closing a file or a connection may.
struct TThreadEndMark {
    std::shared_ptr<std::atomic<int>> Ended; // shared: a late clean-up must not outlive it
    ~TThreadEndMark() {
        if (!Ended) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++*Ended;
    }
};

// Every open starts a callback thread; each must have ended, with its clean-up, once the
// recorder is gone: a thread that merely said it was done would still be running it.
TEST_F(StockAudioRecorderTest, NoCallbackThreadOutlivesTheRecorder) {
    constexpr int Cycles = 50;
    const auto ended = std::make_shared<std::atomic<int>>(0);
    Recorder->OnActivate = [ended](TWaveAudioIO*) {
        thread_local TThreadEndMark mark;
        mark.Ended = ended;
    };
    const std::size_t threads = ThreadCount();
    for (int cycle = 1; cycle <= Cycles; ++cycle) {
        ASSERT_TRUE(Recorder->RecordToFile(File("cycle.wav")));
        EXPECT_TRUE(Recorder->Stop());
        ASSERT_TRUE(Events.WaitFor(Events.Deactivated, cycle));
    }
    Recorder.reset();
    EXPECT_EQ(*ended, Cycles);
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(StockAudioRecorderTest, WindowModeHandlesBuffersOnTheOpeningThreadsEvents) {
    Recorder->SetAsync(false);
    ASSERT_TRUE(Recorder->RecordToFile(File("window.wav")));
    EXPECT_EQ(Recorder->CallbackType(), CALLBACK_WINDOW);
    // Nothing is handled until this thread serves its events.
    EXPECT_EQ(Events.Count(Events.Activated), 0);
    const auto serveEventsUntil = [](const std::function<bool()>& done) {
        for (int waited = 0; waited < 5000 && !done(); waited += 5) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    ASSERT_TRUE(serveEventsUntil([&] { return Events.Count(Events.Activated) == 1; }));
    const auto fed = KnownSamples(MicBytesPerSecond, 1.2, 6);
    Mic.Feed(fed);
    serveEventsUntil([&] { return Mic.Fed() == fed.size(); });
    Mic.Drain();
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(serveEventsUntil([&] { return Events.Count(Events.Deactivated) == 1; }));
    EXPECT_TRUE(HoldsAmidSilence(ReadWav(File("window.wav")).Data, fed))
        << "not silence, every sample fed, silence";
    std::lock_guard guard(Events.Lock);
    for (const std::thread::id thread : Events.Threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(StockAudioRecorderTest, AFullDiskTakesTheErrorPathPerBuffer) {
    // 100 ms buffers; the disk holds the header and half a buffer.
    Recorder->SetBufferLength(100);
    TFullDisk withHandler(46 + 800), withoutHandler(46 + 800);
    std::vector<MMRESULT> errors;
    Recorder->OnError = [&](TWaveAudioIO* sender) {
        std::lock_guard guard(Events.Lock);
        errors.push_back(sender->LastError());
    };
    ASSERT_TRUE(Recorder->RecordToStream(withHandler, false));
    Mic.Feed(KnownSamples(MicBytesPerSecond, 0.35));
    Mic.Drain();
    // With OnError every short write is told and the buffers go on circulating.
    EXPECT_EQ(Recorder->HeaderCount(), 2);
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 1));
    {
        std::lock_guard guard(Events.Lock);
        EXPECT_GE(errors.size(), 3u);
        for (const MMRESULT error : errors)
            EXPECT_EQ(error, MMSYSERR_ERROR);
    }

    // Without it the error is raised and shown, and the buffer it came with is dropped.
    Recorder->OnError = nullptr;
    std::vector<std::string> shown;
    Recorder->OnHandlerException = [&](TWaveAudioIO*, const std::string& text) {
        std::lock_guard guard(Events.Lock);
        shown.push_back(text);
    };
    ASSERT_TRUE(Recorder->RecordToStream(withoutHandler, false));
    Mic.Feed(KnownSamples(MicBytesPerSecond, 0.25));
    Mic.Drain();
    EXPECT_EQ(Recorder->HeaderCount(), 0);
    EXPECT_TRUE(Recorder->Stop());
    ASSERT_TRUE(Events.WaitFor(Events.Deactivated, 2));
    std::lock_guard guard(Events.Lock);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), WaveInErrorText(MMSYSERR_ERROR));
}

TEST_F(StockAudioRecorderTest, AsyncAndFormatCannotChangeWhileActive) {
    ASSERT_TRUE(Recorder->RecordToFile(File("fixed.wav")));
    Recorder->SetAsync(false);
    EXPECT_TRUE(Recorder->Async());
    try {
        Recorder->SetPCMFormat(Stereo16bit44100Hz);
        FAIL() << "the format changed while the device is open";
    } catch (const EWaveAudioInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "Audio format cannot be changed while device is open");
    }
    EXPECT_EQ(Recorder->PCMFormat(), Mono16bit8000Hz);
}

// A device that cannot be had: its number, the format it is asked for, and the result.
struct TUnavailable {
    const char* Name;
    std::uint32_t DeviceID;
    TPCMFormat Format;
    bool OddFormat; // OnFormat gives a 12-bit format
    MMRESULT Expected;
    std::uint64_t FileSize; // an empty wave, or nothing at all without a format
};

class UnavailableDeviceTest : public ::testing::TestWithParam<TUnavailable> {
protected:
    void SetUp() override {
        REQUIRE_PULSE();
        const TUnavailable& c = GetParam();
        Recorder.SetAsync(true);
        Recorder.SetDeviceID(c.DeviceID);
        Recorder.SetPCMFormat(c.Format);
        if (c.OddFormat)
            Recorder.OnFormat = [](TWaveAudioIO*, PWaveFormatEx& format, bool& freeIt) {
                format = AllocWaveFormat(sizeof(WAVEFORMATEX)).release();
                *format = {WAVE_FORMAT_PCM, 1, 8000, 24000, 3, 12, 0};
                freeIt = true;
            };
    }
    QTemporaryDir Folder;
    TStockAudioRecorder Recorder;
};

TEST_P(UnavailableDeviceTest, WithOnErrorTheOpenFailsQuietlyAndLeavesAnEmptyWave) {
    int errors = 0;
    Recorder.OnError = [&](TWaveAudioIO*) { ++errors; };
    const std::string file = Folder.filePath("failed.wav").toStdString();
    EXPECT_FALSE(Recorder.RecordToFile(file));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Recorder.LastError(), GetParam().Expected);
    EXPECT_FALSE(Recorder.Active());
    EXPECT_EQ(Recorder.CallbackHandle(), 0u);
    const TWav wav = ReadWav(file);
    EXPECT_EQ(wav.Valid, GetParam().FileSize == 46);
    EXPECT_EQ(wav.FileSize, GetParam().FileSize);
}

TEST_P(UnavailableDeviceTest, WithoutOnErrorTheOpenRaisesTheSystemText) {
    const std::string file = Folder.filePath("raised.wav").toStdString();
    try {
        Recorder.RecordToFile(file);
        FAIL() << "no error raised";
    } catch (const EWaveAudioSysError& error) {
        EXPECT_EQ(error.what(), WaveInErrorText(GetParam().Expected));
        EXPECT_NE(std::string(error.what()), "");
    }
    EXPECT_FALSE(Recorder.Active());
    EXPECT_EQ(ReadWav(file).FileSize, GetParam().FileSize);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnavailableDeviceTest,
    ::testing::Values(TUnavailable{"NoSuchDevice", 99, Mono16bit8000Hz, false, MMSYSERR_BADDEVICEID,
                                   46},
                      TUnavailable{"NoFormat", WAVE_MAPPER, nonePCM, false, MMSYSERR_INVALPARAM, 0},
                      TUnavailable{"TwelveBits", WAVE_MAPPER, nonePCM, true, WAVERR_BADFORMAT, 46}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WaveInDevices, TheServersSourcesAreTheDevices) {
    REQUIRE_PULSE();
    TWaveAudioIn device;
    // The pipe sources "mic" and "mic48"; the null sink's monitor is no microphone.
    EXPECT_EQ(device.NumDevices(), 2u);
    EXPECT_FALSE(device.DeviceName().empty());
    EXPECT_TRUE(device.DeviceFormats() & PCMFormatBit(Stereo16bit44100Hz));
    EXPECT_FALSE(device.DeviceFormats() & PCMFormatBit(Mono16bit48000Hz));
    EXPECT_TRUE(device.PCMFormatSupported(Stereo16bit48000Hz));
    EXPECT_FALSE(device.PCMFormatSupported(nonePCM));
    device.SetDeviceID(2);
    EXPECT_EQ(device.DeviceFormats(), 0u);
    EXPECT_EQ(device.DeviceName(), "");
}

} // namespace
} // namespace vidmora
