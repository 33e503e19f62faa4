// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/thread_messages.h"
#include "platform/pulse/mixer_device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vidmora {

class TAudioMixer;
class TCallbackWindow;

enum TMixerControlType : std::uint8_t { ctlVolume, ctlMute, ctlMux, ctlMixer };

// One line of a mixer: its destination line (index -1) or one of the destination's source
// lines, with up to four controls. Failures show only in LastError.
class TAudioMixerLine {
public:
    TAudioMixerLine(TAudioMixer& mixer, int index);

    void LoadLine(int index);
    bool LoadControl(TMixerControlType kind);
    // Whether a control of the line has ControlId; Kind is the last one that has.
    bool FindControl(std::uint32_t controlId, TMixerControlType& kind) const;

    int LineIndex() const { return FLineIndex; }
    const MIXERLINE& LineInfo() const { return FLineInfo; }
    const std::string& Name() const { return FLineInfo.szName; }
    // What the user knows the line by ("Monitor of Null Output"); may be empty.
    const std::string& Description() const { return FLineInfo.szShortName; }
    MMRESULT LastError() const { return FLastError; }
    bool HasControl(TMixerControlType kind) const { return FLineControls & (1u << kind); }
    const MIXERCONTROL& Control(TMixerControlType kind) const { return FControls[kind]; }

    // The volume in percent of the control's maximum; -1 without a volume control.
    int VolumePercent();
    // Clamped to 0..100; the same value for every channel.
    void SetVolumePercent(int percent);
    // The source line named as item Item of the Kind list, or -1.
    int SourceOfItem(int item, TMixerControlType kind);
    // The item of the Kind list named as source line LineIndex, or -1.
    int ItemOfSource(int lineIndex, TMixerControlType kind);
    // The source line whose item is on in the select list (ctlMixer, else ctlMux); -1 for none.
    int SelectedSource();
    // Turns on the item of source line LineIndex, and only that one.
    void SetSelectedSource(int lineIndex);

private:
    // The select list: ctlMixer when the line has one, else ctlMux; false for neither.
    bool SelectControl(TMixerControlType& kind);
    bool ListTexts(TMixerControlType kind, int item, std::vector<std::string>& texts);

    int FLineIndex = -1;
    TAudioMixer& FMixer;
    MIXERLINE FLineInfo;
    MMRESULT FLastError = MMSYSERR_NOERROR;
    std::uint8_t FLineControls = 0;
    std::array<MIXERCONTROL, 4> FControls;
};

using TMixerLineNotifyEvent = std::function<void(TAudioMixer* sender, TAudioMixerLine* line)>;
using TMixerControlNotifyEvent =
    std::function<void(TAudioMixer* sender, TAudioMixerLine* line, TMixerControlType control)>;

// One mixer device with one of its destinations and the source lines of that destination. It
// is open from construction to destruction; changing MixerID reopens it, changing
// DestinationID rebuilds the lines (references to lines do not survive either). Change
// events arrive on the thread that made the mixer, while it serves its Qt events.
class TAudioMixer {
public:
    TAudioMixer();
    virtual ~TAudioMixer();
    TAudioMixer(const TAudioMixer&) = delete;
    TAudioMixer& operator=(const TAudioMixer&) = delete;

    std::uint32_t MixerID() const { return FMixerID; }
    void SetMixerID(std::uint32_t value);
    std::string MixerName() const { return FMixerCaps.szPname; }
    void SetMixerName(const std::string& value);
    std::uint32_t DestinationID() const { return FDestinationID; }
    void SetDestinationID(std::uint32_t value);
    std::string DestinationName() const { return FDestinationLine->Name(); }
    void SetDestinationName(const std::string& value);

    std::uint32_t MixerCount() const { return MixerDeviceCount(); }
    std::uint16_t DestinationCount() const {
        return static_cast<std::uint16_t>(FMixerCaps.cDestinations);
    }
    std::uint16_t LineCount() const {
        return static_cast<std::uint16_t>(FDestinationLine->LineInfo().cConnections);
    }
    TAudioMixerLine& Lines(int index) { return *FLines[static_cast<std::size_t>(index)]; }
    TAudioMixerLine& DestinationLine() { return *FDestinationLine; }
    MMRESULT OpenResult() const { return FOpenResult; }
    // The open device; none when it could not be opened.
    TMixerDevice* MixerHandle() const { return FMixerHandle.get(); }

    int ListMixers(std::vector<std::string>& names) const;
    int ListDestinations(std::vector<std::string>& names) const;

    TMixerLineNotifyEvent OnLineChange;
    TMixerControlNotifyEvent OnControlChange;

protected:
    virtual void MixerWndProc(const TThreadMessage& message);

private:
    void ReloadMixer(bool linesOnly);
    void BuildLines();
    void FreeLines();

    std::unique_ptr<TMixerDevice> FMixerHandle;
    std::uint32_t FMixerID = 0;
    MIXERCAPS FMixerCaps;
    std::uint32_t FDestinationID = 0;
    std::vector<std::unique_ptr<TAudioMixerLine>> FLines;
    std::unique_ptr<TAudioMixerLine> FDestinationLine;
    MMRESULT FOpenResult = MMSYSERR_NOERROR;
    std::shared_ptr<TCallbackWindow> FNotifyWindow;
};

} // namespace vidmora
