// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/mixer_device.h"

#include "platform/core/callback_window.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace vidmora {

namespace {

// Presents PulseAudio's sources as a Windows-style mixer with one destination, the recording line,
// and a source line for each entry of FSources. Open fills that list, and the line, control and
// list calls use its order and indexes, so positions they give out fit together. Ids are computed
// from the server's source index, and a control id leads back to its line by division. Reads and
// writes of volume and mute go to the server, whose change events come back through a subscription
// and are posted to the notify window as mixer messages.
constexpr std::uint32_t DestinationLineId = 0xFFFF0000;
constexpr std::uint32_t MuxControlId = 0xFFFFFFF0;
constexpr std::uint32_t VolumeMaximum = 0xFFFF;

// A source line's id: the source's index on the server, plus one; never the destination's.
std::uint32_t LineIdOf(std::uint32_t sourceIndex) {
    // Adding one keeps 0 from being a line id, so control ids 0 to 3 lead to no source and are
    // refused.
    return sourceIndex + 1;
}
std::uint32_t VolumeControlOf(std::uint32_t lineId) {
    return lineId * 4;
}
std::uint32_t MuteControlOf(std::uint32_t lineId) {
    return lineId * 4 + 1;
}

// A value written to the server had to arrive there.
MMRESULT WaitForSuccess(TPulseConnection& connection, pa_operation* operation, const int& success) {
    // The success flag is a reference because the callback fills it during the wait; a copy would
    // still hold the 0 from before the call. No operation means that PulseAudio did not accept the
    // request.
    if (!operation) return MMSYSERR_ERROR;
    connection.WaitFor(operation);
    return success ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

// The value is stored before the signal, so the woken waiter finds it. The data points to a pair
// on the stack of SetControlValues, which has to stay there until the wait is over.
void StoreSuccess(pa_context*, int success, void* data) {
    auto* result = static_cast<std::pair<TPulseConnection*, int>*>(data);
    result->second = success;
    result->first->Signal();
}

} // namespace

std::uint32_t MixerDeviceCount() {
    // Opens a connection just for the test and drops it at once.
    return TPulseConnection().Connected() ? 1 : 0;
}

MMRESULT MixerDeviceCaps(std::uint32_t mixerId, MIXERCAPS& caps) {
    TPulseConnection connection;
    // The server counts as a single mixer, so 0 is the one valid id.
    if (mixerId != 0 || !connection.Connected()) return MMSYSERR_BADDEVICEID;
    caps.szPname = connection.ServerInfo().Name;
    caps.cDestinations = 1;
    return MMSYSERR_NOERROR;
}

// A weak pointer: the mixer does not keep the window alive.
TMixerDevice::TMixerDevice(std::weak_ptr<TCallbackWindow> notify) : FNotify(std::move(notify)) {}

MMRESULT TMixerDevice::Open(std::unique_ptr<TMixerDevice>& mixer, std::uint32_t mixerId,
                            std::weak_ptr<TCallbackWindow> notify) {
    std::unique_ptr<TMixerDevice> opened(new TMixerDevice(std::move(notify)));
    if (mixerId != 0 || !opened->FConnection.Connected()) return MMSYSERR_BADDEVICEID;
    opened->FSources = opened->FConnection.Sources(true);

    // Held while the callback is set and the subscription made, so no event is handled in between.
    TPulseLock lock(opened->FConnection);
    pa_context* context = opened->FConnection.Context();
    // The callback keeps the raw address of the device. Moving the unique_ptr into mixer below
    // does not change that address, and the destructor takes the callback away.
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t event, std::uint32_t index, void* device) {
            auto& self = *static_cast<TMixerDevice*>(device);
            // The event packs two values: 0x11 masks to facility 1, a source, and type 0x10, a
            // change.
            const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            // The default source is part of the server's state, so a server event may mean another
            // selection in the mux.
            if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
                self.Notify(MM_MIXM_CONTROL_CHANGE, MuxControlId);
            } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE &&
                       type != PA_SUBSCRIPTION_EVENT_CHANGE) {
                // A source came or went, which changes the destination's set of lines rather than
                // one line.
                self.Notify(MM_MIXM_LINE_CHANGE, DestinationLineId);
            } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
                // A change event does not say what changed, so both the line and its volume are
                // announced.
                self.Notify(MM_MIXM_LINE_CHANGE, LineIdOf(index));
                self.Notify(MM_MIXM_CONTROL_CHANGE, VolumeControlOf(LineIdOf(index)));
            }
        },
        opened.get());
    // Dropping the reference does not cancel the subscription. If none could be made, the mixer
    // still opens but sends no notices.
    if (pa_operation* subscription =
            pa_context_subscribe(context,
                                 static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE |
                                                                     PA_SUBSCRIPTION_MASK_SERVER),
                                 nullptr, nullptr))
        pa_operation_unref(subscription);
    mixer = std::move(opened);
    return MMSYSERR_NOERROR;
}

TMixerDevice::~TMixerDevice() {
    // The lock keeps a callback from running while it is taken away. It is released at the end of
    // this body, before the connection member is destroyed.
    TPulseLock lock(FConnection);
    if (FConnection.Context())
        pa_context_set_subscribe_callback(FConnection.Context(), nullptr, nullptr);
}

void TMixerDevice::Notify(std::uint32_t message, std::uint32_t id) {
    // The window may be gone already, and then the message is dropped. The device's address goes
    // along as the mixer handle, so the receiver can tell which mixer it is from.
    if (const auto window = FNotify.lock())
        window->Post(TThreadMessage{message, reinterpret_cast<std::uintptr_t>(this),
                                    static_cast<std::intptr_t>(id)});
}

// Null for a line that is not in the list from Open, such as that of a source added later. The
// pointer points into FSources.
const TPulseSource* TMixerDevice::SourceOfLine(std::uint32_t lineId) const {
    for (const TPulseSource& source : FSources)
        if (LineIdOf(source.Index) == lineId) return &source;
    return nullptr;
}

MMRESULT TMixerDevice::GetLineInfo(MIXERLINE& line, bool source) {
    if (line.dwDestination != 0) return MIXERR_INVALLINE;
    if (!source) {
        line.dwLineID = DestinationLineId;
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
        line.cChannels = 1;
        line.cConnections = static_cast<std::uint32_t>(FSources.size());
        line.cControls = 1;
        line.szShortName = "Recording";
        line.szName = "Recording Control";
        return MMSYSERR_NOERROR;
    }
    if (line.dwSource >= FSources.size()) return MIXERR_INVALLINE;
    const TPulseSource& of = FSources[line.dwSource];
    line.dwLineID = LineIdOf(of.Index);
    line.dwComponentType =
        of.Monitor ? MIXERLINE_COMPONENTTYPE_SRC_ANALOG : MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    line.cChannels = of.Channels;
    line.cConnections = 0;
    line.cControls = 2;
    // The server's description, whole: what the user knows the source by.
    line.szShortName = of.Description;
    line.szName = of.Name;
    return MMSYSERR_NOERROR;
}

MMRESULT TMixerDevice::GetLineControl(std::uint32_t lineId, std::uint32_t controlType,
                                      MIXERCONTROL& control) {
    // Cleared first, so the fields a control does not use, and those of a refused call, hold no
    // leftovers.
    control = MIXERCONTROL{};
    control.dwControlType = controlType;
    if (lineId == DestinationLineId) {
        if (controlType != MIXERCONTROL_CONTROLTYPE_MUX) return MIXERR_INVALCONTROL;
        control.dwControlID = MuxControlId;
        control.cMultipleItems = static_cast<std::uint32_t>(FSources.size());
        control.szName = control.szShortName = "Source";
        // The highest position in the list. Without the test for 0, the unsigned subtraction would
        // wrap to the largest number.
        control.Bounds.dwMaximum = control.cMultipleItems == 0 ? 0 : control.cMultipleItems - 1;
        return MMSYSERR_NOERROR;
    }
    if (!SourceOfLine(lineId)) return MIXERR_INVALLINE;
    if (controlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
        control.dwControlID = VolumeControlOf(lineId);
        control.szName = control.szShortName = "Volume";
        control.Bounds.dwMaximum = VolumeMaximum;
    } else if (controlType == MIXERCONTROL_CONTROLTYPE_MUTE) {
        control.dwControlID = MuteControlOf(lineId);
        control.szName = control.szShortName = "Mute";
        control.Bounds.dwMaximum = 1;
    } else {
        return MIXERR_INVALCONTROL;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT TMixerDevice::GetControlValues(std::uint32_t controlId,
                                        std::vector<std::uint32_t>& values) {
    // Tested before the division, since the mux id does not follow the layout of the source
    // controls. One flag per source results, in the order of GetControlListText; they are all 0 if
    // the default source is not in the list.
    if (controlId == MuxControlId) {
        const std::string selected = FConnection.ServerInfo().DefaultSource;
        values.clear();
        for (const TPulseSource& source : FSources)
            values.push_back(source.Name == selected ? 1 : 0);
        return MMSYSERR_NOERROR;
    }
    const TPulseSource* source = SourceOfLine(controlId / 4);
    if (!source || controlId % 4 > 1) return MIXERR_INVALCONTROL;
    // The value as the server has it now.
    for (const TPulseSource& now : FConnection.Sources(true))
        if (now.Index == source->Index) {
            // PulseAudio allows volumes above the mixer's range: its normal volume of 65536 is
            // reported as 65535. A source that is gone by now ends in the error below.
            values = {controlId % 4 == 0 ? std::min(now.Volume, VolumeMaximum)
                                         : std::uint32_t{now.Muted}};
            return MMSYSERR_NOERROR;
        }
    return MIXERR_INVALCONTROL;
}

MMRESULT TMixerDevice::SetControlValues(std::uint32_t controlId,
                                        const std::vector<std::uint32_t>& values) {
    std::pair<TPulseConnection*, int> result{&FConnection, 0};
    pa_context* context = FConnection.Context();
    if (controlId == MuxControlId) {
        // The flags are matched to sources by position, so there must be as many as
        // GetControlValues gives.
        if (values.size() != FSources.size()) return MMSYSERR_INVALPARAM;
        // The first flag that is set wins: {0, 1, 1} selects the source at position 1. With none
        // set there is nothing to select.
        const auto on = std::find_if(values.begin(), values.end(),
                                     [](std::uint32_t value) { return value != 0; });
        if (on == values.end()) return MMSYSERR_INVALPARAM;
        const std::string& name = FSources[static_cast<std::size_t>(on - values.begin())].Name;
        TPulseLock lock(FConnection);
        return WaitForSuccess(
            FConnection,
            pa_context_set_default_source(context, name.c_str(), StoreSuccess, &result),
            result.second);
    }
    const TPulseSource* source = SourceOfLine(controlId / 4);
    if (!source || controlId % 4 > 1) return MIXERR_INVALCONTROL;
    if (values.empty()) return MMSYSERR_INVALPARAM;
    TPulseLock lock(FConnection);
    if (controlId % 4 == 1)
        return WaitForSuccess(FConnection,
                              pa_context_set_source_mute_by_index(
                                  context, source->Index, values[0] != 0, StoreSuccess, &result),
                              result.second);
    // One value goes to all the channels, so a balance between them is lost. At least one channel
    // is set, because a volume without channels is not valid, and larger values are cut to the
    // mixer's maximum.
    pa_cvolume volume;
    pa_cvolume_set(&volume, std::max<std::uint8_t>(source->Channels, 1),
                   std::min(values[0], VolumeMaximum));
    return WaitForSuccess(FConnection,
                          pa_context_set_source_volume_by_index(context, source->Index, &volume,
                                                                StoreSuccess, &result),
                          result.second);
}

MMRESULT TMixerDevice::GetControlListText(std::uint32_t controlId,
                                          std::vector<std::string>& texts) {
    // Only the mux has a list. Its texts are the names the server knows the sources by, the same
    // that SetControlValues passes on to select one.
    if (controlId != MuxControlId) return MIXERR_INVALCONTROL;
    texts.clear();
    for (const TPulseSource& source : FSources)
        texts.push_back(source.Name);
    return MMSYSERR_NOERROR;
}

} // namespace vidmora
