// SPDX-License-Identifier: GPL-3.0-or-later
// Wave device behaviour that needs no sound server.
#include "audio/audio_mixer.h"
#include "audio/stock_audio_recorder.h"
#include "audio/wave_audio_errors.h"
#include "platform/pulse/wave_in_device.h"

#include "wave_samples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vidmora {
namespace {

// Drives wave devices, recorders and mixers through the paths that need no running sound server:
// buffer lengths, time conversion, header blocks, error reports, format queries and recorder
// start-up. TProbeDevice republishes three protected members, so the tests can set a device
// format, make headers and feed result codes without opening a device. The recorder tests cover
// the two ways a start can fail before any sound is taken. The last test redirects the sound
// library with TNoSoundServer, so its results are the same on a machine that does have a server.
class TProbeDevice : public TWaveAudioIn {
public:
    using TWaveAudioIO::CheckResult;
    using TWaveAudioIO::SetDeviceFormat;
    using TWaveAudioIO::SetupHeader;
};

TEST(WaveAudioIO, BufferLengthIsAtLeastTenMilliseconds) {
    TProbeDevice device;
    // The length is raised to 10, not rounded to a multiple of it: 11 stays 11. Naming std::pair
    // in the first element lets the plain braces after it deduce.
    for (const auto& [written, stored] :
         {std::pair{5, 10}, {0, 10}, {10, 10}, {11, 11}, {1000, 1000}}) {
        device.SetBufferLength(static_cast<std::uint16_t>(written));
        EXPECT_EQ(device.BufferLength(), stored) << written;
    }
}

TEST(WaveAudioIO, MMTimeToMsByTimeType) {
    TProbeDevice device;
    device.SetDeviceFormat(StandardFormat(Stereo16bit11025Hz)); // 44100 bytes a second
    // MMTIME keeps its values in a union, so writing cb also sets the member that is read for
    // samples or milliseconds.
    const auto time = [](std::uint32_t type, std::uint32_t value) {
        MMTIME result;
        result.wType = type;
        result.u.cb = value;
        return result;
    };
    // 88200 bytes at 44100 a second, and below it 22050 samples at 11025 a second, both make 2 s.
    EXPECT_EQ(device.MMTimeToMs(time(TIME_BYTES, 88200)), 2000u);
    EXPECT_EQ(device.MMTimeToMs(time(TIME_SAMPLES, 22050)), 2000u);
    EXPECT_EQ(device.MMTimeToMs(time(TIME_SAMPLES, 11)), 1u); // 0.998 rounds to 1
    EXPECT_EQ(device.MMTimeToMs(time(TIME_MS, 1234)), 1234u);
    // A time type the conversion does not know gives 0, not the raw value.
    EXPECT_EQ(device.MMTimeToMs(time(0x10, 1234)), 0u);
    MMTIME smpte;
    smpte.wType = TIME_SMPTE;
    // 1 h, 2 min and 3 s are 3600 + 120 + 3 = 3723 s; the 20 frames at 25 a second would add 800
    // ms if they counted.
    smpte.u.smpte = {1, 2, 3, 20, 25, 0, {0, 0}};
    EXPECT_EQ(device.MMTimeToMs(smpte), 3723000u); // the frames do not count

    // With both rates 0 there is nothing to divide by, and the result is 0.
    device.SetDeviceFormat(WAVEFORMATEX{});
    EXPECT_EQ(device.MMTimeToMs(time(TIME_BYTES, 88200)), 0u);
    EXPECT_EQ(device.MMTimeToMs(time(TIME_SAMPLES, 88200)), 0u);
}

TEST(WaveAudioIO, HeadersKeepTheirOwnBlockAndLeaveForeignBlocksAlone) {
    TProbeDevice device;
    WAVEHDR* header = nullptr;
    // A null header asks for a new one, with a block of its own.
    ASSERT_TRUE(device.SetupHeader(header, 64));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(device.HeaderCount(), 1);
    char* const block = header->lpData;
    // Dirties the header, so that the reset by the next SetupHeader can be seen.
    header->dwBytesRecorded = 10;
    // The same size again: the block is reused and the header starts afresh.
    ASSERT_TRUE(device.SetupHeader(header, 64));
    EXPECT_EQ(header->lpData, block);
    EXPECT_EQ(header->dwBytesRecorded, 0u);
    // Length 0 releases the header, clears the caller's pointer and takes it out of the count.
    ASSERT_TRUE(device.SetupHeader(header, 0));
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(device.HeaderCount(), 0);

    // A block of the caller's (dwUser 0) survives the header.
    char* const foreign = static_cast<char*>(std::malloc(32));
    // The pattern shows whether the block was touched; its last byte is read back after the header
    // is gone.
    std::memset(foreign, 0x5A, 32);
    ASSERT_TRUE(device.SetupHeader(header, 32, foreign));
    EXPECT_EQ(header->dwUser, 0u);
    ASSERT_TRUE(device.SetupHeader(header, 0));
    EXPECT_EQ(foreign[31], 0x5A);
    // The block still belongs to the test here. Had the device released it with the header, this
    // would free it twice.
    std::free(foreign);
}

TEST(WaveAudioIO, FailedCallsRaiseTheSystemTextUnlessOnErrorIsAssigned) {
    TProbeDevice device;
    try {
        device.CheckResult(MMSYSERR_NOMEM);
        // Reached only if CheckResult returns, since without OnError it has to throw.
        FAIL() << "nothing raised";
    } catch (const EWaveAudioSysError& error) {
        EXPECT_EQ(error.what(), WaveInErrorText(MMSYSERR_NOMEM));
    }
    int errors = 0;
    // With a handler assigned the same kind of failure calls it once and returns false instead of
    // throwing.
    device.OnError = [&](TWaveAudioIO* sender) {
        EXPECT_EQ(sender, &device);
        ++errors;
    };
    EXPECT_FALSE(device.CheckResult(WAVERR_BADFORMAT));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(device.LastError(), WAVERR_BADFORMAT);
    // Success overwrites the stored error but does not call the handler, so the count stays 1.
    EXPECT_TRUE(device.CheckResult(MMSYSERR_NOERROR));
    EXPECT_EQ(device.LastError(), MMSYSERR_NOERROR);
    EXPECT_EQ(errors, 1);
}

TEST(WaveInDevice, FormatsTheServerCannotGiveAreRefusedAtTheQuery) {
    struct TCase {
        const char* Name;
        WAVEFORMATEX Format;
    };
    // For PCM the block is channels * bits / 8 and the byte rate is rate * block. 16-bit stereo
    // needs a block of 4, not 2; 16-bit mono at 8000 Hz needs 16000 bytes a second, not 8000.
    const TCase cases[] = {
        {"12 bits", {WAVE_FORMAT_PCM, 1, 8000, 24000, 3, 12, 0}},
        {"no channels", {WAVE_FORMAT_PCM, 0, 8000, 0, 0, 16, 0}},
        {"no rate", {WAVE_FORMAT_PCM, 1, 0, 0, 2, 16, 0}},
        {"wrong block", {WAVE_FORMAT_PCM, 2, 8000, 16000, 2, 16, 0}},
        {"wrong byte rate", {WAVE_FORMAT_PCM, 1, 8000, 8000, 2, 16, 0}},
        {"MPEG", {85, 2, 44100, 16000, 1, 0, 0}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TWaveInDevice::Query(WAVE_MAPPER, &c.Format), WAVERR_BADFORMAT) << c.Name;
    // A null format has its own code, apart from a bad one.
    EXPECT_EQ(TWaveInDevice::Query(WAVE_MAPPER, nullptr), MMSYSERR_INVALPARAM);
    // A code without a text gives an empty string and does not throw.
    EXPECT_EQ(WaveInErrorText(12345), "");
}

class TOneWaveStorage : public TCustomWaveStorage {
public:
    // The same stream answers for every index. It lives inside the storage, so the pointer is good
    // only as long as the storage is.
    TStream* WaveStream(int) override { return &Stream; }
    TMemoryStream Stream;
};

TEST(StockAudioRecorder, StockMustBeAssignedAndIsForgottenWhenDestroyed) {
    TStockAudioRecorder recorder;
    try {
        recorder.RecordToStock(0);
        FAIL() << "nothing raised";
    } catch (const EWaveAudioInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "Stock property is not assigned");
    }
    auto storage = std::make_unique<TOneWaveStorage>();
    // The recorder only refers to the storage; the unique_ptr keeps owning it.
    recorder.SetStock(storage.get());
    EXPECT_EQ(recorder.Stock(), storage.get());
    // Destroying the storage has to clear the recorder's pointer, or Stock() would return a
    // dangling one.
    storage.reset();
    EXPECT_EQ(recorder.Stock(), nullptr);
}

TEST(StockAudioRecorder, AFileThatCannotBeCreatedRaisesTheStreamError) {
    TStockAudioRecorder recorder;
    EXPECT_THROW(recorder.RecordToFile("/nonexistent-folder/x.wav"), EStreamError);
    // A start that throws must not leave the recorder active.
    EXPECT_FALSE(recorder.Active());
}

// Points the sound library at a server that is not there, for the life of the object.
class TNoSoundServer {
public:
    TNoSoundServer() {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* server = std::getenv("PULSE_SERVER")) FSaved = server;
        setenv("PULSE_SERVER", "unix:/nonexistent/vidmora-no-server", 1);
    }
    // The environment belongs to the whole process, so later tests would inherit the dead address
    // if it were not put back.
    ~TNoSoundServer() {
        if (FSaved.empty())
            unsetenv("PULSE_SERVER");
        else
            setenv("PULSE_SERVER", FSaved.c_str(), 1);
    }

private:
    std::string FSaved;
};

TEST(NoSoundServer, DevicesAndMixersFailQuietly) {
    // Declared first, hence destroyed last: the mixer and the device are gone before the real
    // server address returns.
    const TNoSoundServer none;
    TAudioMixer mixer;
    EXPECT_EQ(mixer.MixerCount(), 0u);
    EXPECT_EQ(mixer.OpenResult(), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(mixer.MixerHandle(), nullptr);
    EXPECT_EQ(mixer.LineCount(), 0);
    EXPECT_EQ(mixer.DestinationName(), "");
    EXPECT_EQ(mixer.DestinationLine().VolumePercent(), -1);
    EXPECT_EQ(mixer.DestinationLine().SelectedSource(), -1);
    // Selecting a source on a line that does not exist does not throw; the failure shows only in
    // LastError().
    mixer.DestinationLine().SetSelectedSource(0);
    EXPECT_EQ(mixer.DestinationLine().LastError(), MIXERR_INVALCONTROL);

    TWaveAudioIn device;
    EXPECT_EQ(device.NumDevices(), 0u);
    EXPECT_EQ(device.DeviceName(), "");
    EXPECT_EQ(device.DeviceFormats(), 0u);
    const WAVEFORMATEX format = StandardFormat(Mono16bit8000Hz);
    // The format is a valid one, so the code tells of the missing server and not of the format.
    EXPECT_EQ(TWaveInDevice::Query(WAVE_MAPPER, &format), MMSYSERR_NODRIVER);
}

} // namespace
} // namespace vidmora
