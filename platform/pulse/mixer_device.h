// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/wave_in_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vidmora {

inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
inline constexpr MMRESULT MIXERR_INVALVALUE = 1026;

// Messages of a mixer to its notification window: WParam is the mixer, LParam the line or
// the control that changed.
inline constexpr std::uint32_t MM_MIXM_LINE_CHANGE = 0x3D0;
inline constexpr std::uint32_t MM_MIXM_CONTROL_CHANGE = 0x3D1;

inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;

inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;

struct MIXERCAPS {
    std::string szPname;
    std::uint32_t cDestinations = 0;
};

struct MIXERLINE {
    std::uint32_t dwDestination = 0;
    std::uint32_t dwSource = 0;
    std::uint32_t dwLineID = 0;
    std::uint32_t fdwLine = 0;
    std::uint32_t dwComponentType = 0;
    std::uint32_t cChannels = 0;
    std::uint32_t cConnections = 0; // the source lines of a destination
    std::uint32_t cControls = 0;
    std::string szShortName;
    std::string szName;
};

struct MIXERCONTROL {
    std::uint32_t dwControlID = 0;
    std::uint32_t dwControlType = 0;
    std::uint32_t fdwControl = 0;
    std::uint32_t cMultipleItems = 0; // the items of a list control
    std::string szShortName;
    std::string szName;
    struct {
        std::uint32_t dwMinimum = 0;
        std::uint32_t dwMaximum = 0;
    } Bounds;
};

// The mixer of the sound server: one destination, "Recording Control", whose source lines
// are the server's sources in the server's order (monitors of outputs included), each with a
// volume (0..65535) and a mute control. The destination's list control (MUX) has one item per
// source, named as the source's line; the item of the server's default source is on, and
// turning an item on makes its source the default one, which recordings open. Changes on the
// server (sources added or removed, volumes, the default source) are posted to the
// notification window as line and control changes.
class TMixerDevice {
public:
    // Opens mixer MixerId (0, the only one, when the server answers).
    static MMRESULT Open(std::unique_ptr<TMixerDevice>& mixer, std::uint32_t mixerId,
                         std::weak_ptr<TCallbackWindow> notify);
    ~TMixerDevice();
    TMixerDevice(const TMixerDevice&) = delete;
    TMixerDevice& operator=(const TMixerDevice&) = delete;

    // The destination (Source false: Line.dwDestination) or one of its source lines
    // (Line.dwSource), as the mixer was opened.
    MMRESULT GetLineInfo(MIXERLINE& line, bool source);
    // The control of ControlType on a line.
    MMRESULT GetLineControl(std::uint32_t lineId, std::uint32_t controlType, MIXERCONTROL& control);
    // One value for a volume or mute control, one per item for a list control.
    MMRESULT GetControlValues(std::uint32_t controlId, std::vector<std::uint32_t>& values);
    MMRESULT SetControlValues(std::uint32_t controlId, const std::vector<std::uint32_t>& values);
    // The item texts of a list control.
    MMRESULT GetControlListText(std::uint32_t controlId, std::vector<std::string>& texts);

private:
    TMixerDevice(std::weak_ptr<TCallbackWindow> notify);
    void Notify(std::uint32_t message, std::uint32_t id);
    // The source behind a source line's id; none for another id.
    const TPulseSource* SourceOfLine(std::uint32_t lineId) const;

    std::weak_ptr<TCallbackWindow> FNotify;
    TPulseConnection FConnection;
    // The sources as the mixer was opened: its source lines.
    std::vector<TPulseSource> FSources;
};

// 1 when the sound server answers, else 0.
std::uint32_t MixerDeviceCount();
MMRESULT MixerDeviceCaps(std::uint32_t mixerId, MIXERCAPS& caps);

} // namespace vidmora
