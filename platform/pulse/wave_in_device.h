// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/wave_format_ex.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/wave_in_types.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

struct pa_stream;
struct pa_mainloop_api;
struct pa_time_event;
struct timeval;

namespace vidmora {

// A capture device of the sound server, opened in one PCM format. Buffers given to AddBuffer
// are filled in the order given and handed back, full, through MM_WIM_DATA messages to the
// device's callback; nothing is recorded between Stop (or Reset) and Start, and what arrives
// while no buffer is queued is lost. The device never calls into its owner: it only posts
// MM_WIM_OPEN, MM_WIM_DATA and MM_WIM_CLOSE.
//
// The device keeps time as a sound card does: a sample recorded T ms after Start (pauses
// between Stop and Start left out) lies T ms into what it delivers. Where the server gives
// nothing for a while (a source that starts late, stops or pauses, a server that goes away)
// the time is filled with silence, as it passes and at Stop or Reset; the samples it gives are
// delivered unchanged.
class TWaveInDevice {
public:
    // Whether Device can record Format: 0, or the code that says why not. A SourceName records
    // the server's source of that name (a monitor of an output too) in place of Device, and
    // gives MMSYSERR_BADDEVICEID when there is none; that source only: when it goes, the device
    // goes on with silence.
    static MMRESULT Query(std::uint32_t deviceId, const WAVEFORMATEX* format,
                          const std::string& sourceName = {});
    // Opens Device (a number below WaveInDeviceCount, or WAVE_MAPPER), or the source named as
    // for Query, in Format; on success MM_WIM_OPEN is on its way to Callback.
    static MMRESULT Open(std::unique_ptr<TWaveInDevice>& device, std::uint32_t deviceId,
                         const WAVEFORMATEX* format, const TWaveCallback& callback,
                         const std::string& sourceName = {});
    ~TWaveInDevice();
    TWaveInDevice(const TWaveInDevice&) = delete;
    TWaveInDevice& operator=(const TWaveInDevice&) = delete;

    MMRESULT PrepareHeader(WAVEHDR* header);
    MMRESULT UnprepareHeader(WAVEHDR* header);
    MMRESULT AddBuffer(WAVEHDR* header);
    MMRESULT Start();
    // Stops recording; a partly filled buffer comes back, the empty ones stay queued.
    MMRESULT Stop();
    // Stops recording and hands back every queued buffer, in order, with what it holds.
    MMRESULT Reset();
    // Fails with WAVERR_STILLPLAYING while buffers are queued; then MM_WIM_CLOSE follows and
    // every other call fails with MMSYSERR_INVALHANDLE.
    MMRESULT Close();
    // The bytes recorded since the open or the last Reset (TIME_BYTES), silence included.
    MMRESULT GetPosition(MMTIME& time);
    // Where the source went quiet, in ms of what was delivered, once it has given nothing for
    // a second while recording (stopped, unplugged, or the server gone); none while it gives
    // samples again.
    std::optional<std::uint32_t> SourceQuietSince();

private:
    TWaveInDevice(const WAVEFORMATEX& format, const TWaveCallback& callback);
    using TClock = std::chrono::steady_clock;

    static void StreamReadable(pa_stream* stream, std::size_t bytes, void* device);
    static void SilenceTimerFired(pa_mainloop_api*, pa_time_event*, const timeval*, void* device);
    void RecordSamples(const std::uint8_t* data, std::size_t size);
    void Deliver(const std::uint8_t* data, std::size_t size);
    // The bytes the device's clock says are recorded by Now, in whole sample frames.
    std::uint64_t DueBytes(TClock::time_point now) const;
    void FillSilenceTo(std::uint64_t position);
    // Fills the time up to now with silence and stops the clock.
    void StopClock();
    void ReturnBuffer(WAVEHDR* header);
    void Post(std::uint32_t message, WAVEHDR* header = nullptr);
    void Disconnect();

    WAVEFORMATEX FFormat;
    TWaveCallback FCallback;
    TPulseConnection FConnection;
    pa_stream* FStream = nullptr;
    // The rest below is guarded by the connection's lock.
    std::deque<WAVEHDR*> FQueue;
    bool FStarted = false;
    // The source is the monitor of an output, which gives nothing while the output is idle.
    bool FMonitor = false;
    bool FClosed = false;
    std::uint64_t FPosition = 0;
    TClock::time_point FStartedAt;       // when the last Start came
    TClock::duration FRecordedBefore{0}; // the time recorded before it
    TClock::time_point FLastSamplesAt;   // when the source last gave samples (or Start came)
    std::uint64_t FSamplesEnd = 0;       // the position where they ended
    pa_time_event* FSilenceTimer = nullptr;
};

// The number of capture devices.
std::uint32_t WaveInDeviceCount();
// The name, formats and channels of a device (WAVE_MAPPER: the default one).
MMRESULT WaveInDeviceCaps(std::uint32_t deviceId, WAVEINCAPS& caps);
// What a result of the driver means; empty for a number it does not know.
std::string WaveInErrorText(MMRESULT code);

} // namespace vidmora
