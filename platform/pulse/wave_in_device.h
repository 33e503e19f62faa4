#pragma once

#include "platform/core/wave_format_ex.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/wave_in_types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct pa_stream;

namespace vidmora {

// A capture device of the sound server, opened in one PCM format. Buffers given to AddBuffer
// are filled in the order given and handed back, full, through MM_WIM_DATA messages to the
// device's callback; nothing is recorded between Stop (or Reset) and Start, and what arrives
// while no buffer is queued is lost. The device never calls into its owner: it only posts
// MM_WIM_OPEN, MM_WIM_DATA and MM_WIM_CLOSE.
class TWaveInDevice {
public:
    // Whether Device can record Format: 0, or the code that says why not.
    static MMRESULT Query(std::uint32_t deviceId, const WAVEFORMATEX* format);
    // Opens Device (a number below WaveInDeviceCount, or WAVE_MAPPER) in Format; on success
    // MM_WIM_OPEN is on its way to Callback.
    static MMRESULT Open(std::unique_ptr<TWaveInDevice>& device, std::uint32_t deviceId,
                         const WAVEFORMATEX* format, const TWaveCallback& callback);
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
    // The bytes recorded since the open or the last Reset (TIME_BYTES).
    MMRESULT GetPosition(MMTIME& time);

private:
    TWaveInDevice(const WAVEFORMATEX& format, const TWaveCallback& callback);
    static void StreamReadable(pa_stream* stream, std::size_t bytes, void* device);
    void Record(const std::uint8_t* data, std::size_t size);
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
    bool FClosed = false;
    std::uint64_t FPosition = 0;
};

// The number of capture devices.
std::uint32_t WaveInDeviceCount();
// The name, formats and channels of a device (WAVE_MAPPER: the default one).
MMRESULT WaveInDeviceCaps(std::uint32_t deviceId, WAVEINCAPS& caps);
// What a result of the driver means; empty for a number it does not know.
std::string WaveInErrorText(MMRESULT code);

} // namespace vidmora
