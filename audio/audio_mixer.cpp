// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audio_mixer.h"

#include "platform/core/callback_window.h"

#include <QString>
#include <algorithm>

namespace vidmora {

namespace {

// Indexed by TMixerControlType, so the order has to follow the enum: ctlMux is 2 and finds the MUX
// type at position 2. A new kind needs an entry here, one in ControlKinds and a larger FControls.
constexpr std::uint32_t ControlTypes[] = {
    MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUTE, MIXERCONTROL_CONTROLTYPE_MUX,
    MIXERCONTROL_CONTROLTYPE_MIXER};
constexpr TMixerControlType ControlKinds[] = {ctlVolume, ctlMute, ctlMux, ctlMixer};

// Multiplies to 64 bits, then divides rounding to nearest; -1 for a zero divisor.
int MulDiv(std::uint32_t number, std::uint32_t numerator, std::uint32_t denominator) {
    if (denominator == 0) return -1;
    // Adding half the divisor turns truncation into rounding: 65535 * 50 / 100 is 32767.5 and
    // comes out as 32768. The 64-bit product keeps large maxima from overflowing.
    return static_cast<int>((std::uint64_t{number} * numerator + denominator / 2) / denominator);
}

// Index of Name in Names, letters compared without case; -1 when absent.
int FindText(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (QString::fromStdString(names[i]).compare(QString::fromStdString(name),
                                                     Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TAudioMixerLine::TAudioMixerLine(TAudioMixer& mixer, int index) : FMixer(mixer) {
    LoadLine(index);
}

// Can be called again on an existing line, as ReloadMixer does with the destination line;
// everything held from the previous load is replaced.
void TAudioMixerLine::LoadLine(int index) {
    FLineIndex = index;
    FLineInfo = MIXERLINE{};
    FLineInfo.dwDestination = FMixer.DestinationID();
    if (index >= 0) FLineInfo.dwSource = static_cast<std::uint32_t>(index);
    TMixerDevice* device = FMixer.MixerHandle();
    // The second argument chooses the lookup: a source line by destination and source number, or
    // with index -1 the destination line itself.
    FLastError = device ? device->GetLineInfo(FLineInfo, index >= 0) : MMSYSERR_INVALHANDLE;
    // Cleared before the early return, so a line that failed to load has no controls. The volume
    // and list methods rely on this: they use MixerHandle() without a null check once HasControl
    // is true.
    FLineControls = 0;
    if (FLastError != MMSYSERR_NOERROR) return;
    // One bit for each kind found: a line with just volume and mute ends with 1 | 2 = 3.
    for (const TMixerControlType kind : ControlKinds)
        if (LoadControl(kind)) FLineControls |= static_cast<std::uint8_t>(1u << kind);
}

// Reports success only by its result; setting the bit in FLineControls is left to LoadLine, and
// FLastError is not touched.
bool TAudioMixerLine::LoadControl(TMixerControlType kind) {
    FControls[kind] = MIXERCONTROL{};
    TMixerDevice* device = FMixer.MixerHandle();
    return device && device->GetLineControl(FLineInfo.dwLineID, ControlTypes[kind],
                                            FControls[kind]) == MMSYSERR_NOERROR;
}

bool TAudioMixerLine::FindControl(std::uint32_t controlId, TMixerControlType& kind) const {
    bool found = false;
    // HasControl keeps the blank entries of absent controls from matching an ID. Without a match
    // kind is left unset, so callers must test the result before reading it.
    for (const TMixerControlType candidate : ControlKinds)
        if (HasControl(candidate) && FControls[candidate].dwControlID == controlId) {
            kind = candidate;
            found = true;
        }
    return found;
}

int TAudioMixerLine::VolumePercent() {
    // Set ahead of the test so that a line without a volume control reports the reason along with
    // -1.
    FLastError = MIXERR_INVALCONTROL;
    if (!HasControl(ctlVolume)) return -1;
    std::vector<std::uint32_t> values;
    FLastError = FMixer.MixerHandle()->GetControlValues(FControls[ctlVolume].dwControlID, values);
    if (FLastError != MMSYSERR_NOERROR || values.empty()) return -1;
    // The first channel stands for the line. With a maximum of 65535, a value of 32768 reads as
    // 50; a maximum of zero gives -1.
    return MulDiv(values[0], 100, FControls[ctlVolume].Bounds.dwMaximum);
}

void TAudioMixerLine::SetVolumePercent(int percent) {
    FLastError = MIXERR_INVALCONTROL;
    if (!HasControl(ctlVolume)) return;
    const auto clamped = static_cast<std::uint32_t>(std::clamp(percent, 0, 100));
    // The inverse of VolumePercent: 50 percent of 65535 is stored as 32768, which reads back as
    // 50.
    const auto value =
        static_cast<std::uint32_t>(MulDiv(FControls[ctlVolume].Bounds.dwMaximum, clamped, 100));
    FLastError = FMixer.MixerHandle()->SetControlValues(FControls[ctlVolume].dwControlID, {value});
}

// True guarantees that item is a valid index into texts, so callers can use it without a further
// check.
bool TAudioMixerLine::ListTexts(TMixerControlType kind, int item, std::vector<std::string>& texts) {
    if (!HasControl(kind)) {
        FLastError = MIXERR_INVALCONTROL;
        return false;
    }
    // The negative test must come first, because the cast would turn -1 into a huge unsigned
    // number.
    if (item < 0 || static_cast<std::uint32_t>(item) >= FControls[kind].cMultipleItems) {
        FLastError = MMSYSERR_INVALPARAM;
        return false;
    }
    FLastError = FMixer.MixerHandle()->GetControlListText(FControls[kind].dwControlID, texts);
    return FLastError == MMSYSERR_NOERROR && static_cast<std::size_t>(item) < texts.size();
}

int TAudioMixerLine::SourceOfItem(int item, TMixerControlType kind) {
    std::vector<std::string> texts;
    if (!ListTexts(kind, item, texts)) return -1;
    // List items and source lines are tied together only by name, compared exactly. If several
    // lines share the name, the first one wins.
    for (int line = 0; line < FMixer.LineCount(); ++line)
        if (FMixer.Lines(line).Name() == texts[static_cast<std::size_t>(item)])
            return FMixer.Lines(line).LineIndex();
    FLastError = MMSYSERR_INVALPARAM;
    return -1;
}

int TAudioMixerLine::ItemOfSource(int lineIndex, TMixerControlType kind) {
    std::vector<std::string> texts;
    // Item 0 merely asks for a list with at least one entry; the item wanted is not known yet.
    if (!ListTexts(kind, 0, texts)) return -1;
    if (lineIndex >= 0 && lineIndex < FMixer.LineCount())
        for (std::size_t item = 0; item < texts.size(); ++item)
            if (texts[item] == FMixer.Lines(lineIndex).Name()) return static_cast<int>(item);
    FLastError = MMSYSERR_INVALPARAM;
    return -1;
}

bool TAudioMixerLine::SelectControl(TMixerControlType& kind) {
    if (HasControl(ctlMixer))
        kind = ctlMixer;
    else if (HasControl(ctlMux))
        kind = ctlMux;
    else {
        FLastError = MIXERR_INVALCONTROL;
        return false;
    }
    return true;
}

int TAudioMixerLine::SelectedSource() {
    TMixerControlType kind;
    if (!SelectControl(kind)) return -1;
    std::vector<std::uint32_t> values;
    FLastError = FMixer.MixerHandle()->GetControlValues(FControls[kind].dwControlID, values);
    if (FLastError != MMSYSERR_NOERROR) return -1;
    // An item counts as on when the low byte of its value is not zero, and the first such item
    // decides. With none on, the result is -1 while LastError stays MMSYSERR_NOERROR.
    for (std::size_t item = 0; item < values.size(); ++item)
        if ((values[item] & 0xFF) != 0) return SourceOfItem(static_cast<int>(item), kind);
    return -1;
}

void TAudioMixerLine::SetSelectedSource(int lineIndex) {
    TMixerControlType kind;
    if (!SelectControl(kind)) return;
    const int item = ItemOfSource(lineIndex, kind);
    if (item < 0) {
        // Replaces whatever ItemOfSource recorded, so a failed lookup shows as one and the same
        // error.
        FLastError = MMSYSERR_INVALPARAM;
        return;
    }
    // The whole list is written at once, with zeros turning the other items off: choosing item 1
    // of 3 sends 0, 1, 0.
    std::vector<std::uint32_t> values(FControls[kind].cMultipleItems, 0);
    values[static_cast<std::size_t>(item)] = 1;
    FLastError = FMixer.MixerHandle()->SetControlValues(FControls[kind].dwControlID, values);
}

TAudioMixer::TAudioMixer()
    : FNotifyWindow(TCallbackWindow::Allocate(
          [this](const TThreadMessage& message) { MixerWndProc(message); })) {
    // Must exist before ReloadMixer, which loads it again and counts lines through it. No device
    // is open yet, so this first load records only MMSYSERR_INVALHANDLE.
    FDestinationLine = std::make_unique<TAudioMixerLine>(*this, -1);
    ReloadMixer(false);
}

// Lines refer back to the mixer and go first, then the device that reports to the window. The
// window is deallocated last but explicitly, since its callback captures this.
TAudioMixer::~TAudioMixer() {
    FreeLines();
    FDestinationLine.reset();
    FMixerHandle.reset();
    FNotifyWindow->Deallocate();
}

// Each step feeds the next: the capabilities give the destination count, which bounds
// FDestinationID; the destination line loaded for that ID gives the number of source lines to
// build. With linesOnly the open device and its capabilities are kept.
void TAudioMixer::ReloadMixer(bool linesOnly) {
    FreeLines();
    if (!linesOnly) {
        FMixerHandle.reset();
        FMixerCaps = MIXERCAPS{};
        MixerDeviceCaps(FMixerID, FMixerCaps);
        FOpenResult = TMixerDevice::Open(FMixerHandle, FMixerID, FNotifyWindow);
    }
    // A destination the mixer lacks falls back to the first: ID 3 on a mixer with 2 destinations
    // becomes 0. SetDestinationID depends on this, as it does no range check.
    if (FDestinationID >= DestinationCount()) FDestinationID = 0;
    FDestinationLine->LoadLine(-1);
    BuildLines();
}

void TAudioMixer::BuildLines() {
    // Lines are added in index order, so Lines(i) is the line whose LineIndex() is i.
    for (int i = 0; i < LineCount(); ++i)
        FLines.push_back(std::make_unique<TAudioMixerLine>(*this, i));
}

void TAudioMixer::FreeLines() {
    while (!FLines.empty())
        FLines.pop_back();
}

void TAudioMixer::SetMixerID(std::uint32_t value) {
    if (value == FMixerID || static_cast<std::uint16_t>(value) >= MixerCount()) return;
    FMixerID = value;
    ReloadMixer(false);
}

void TAudioMixer::SetDestinationID(std::uint32_t value) {
    if (value == FDestinationID) return;
    FDestinationID = value;
    ReloadMixer(true);
}

void TAudioMixer::SetMixerName(const std::string& value) {
    if (value == MixerName()) return;
    std::vector<std::string> names;
    ListMixers(names);
    // ListMixers adds one name per ID in ascending order, so the position found is the mixer ID.
    // Of equal names the first is taken; an unknown name keeps the current mixer.
    if (const int index = FindText(names, value); index >= 0)
        SetMixerID(static_cast<std::uint32_t>(index));
}

void TAudioMixer::SetDestinationName(const std::string& value) {
    if (value == DestinationName()) return;
    std::vector<std::string> names;
    ListDestinations(names);
    if (const int index = FindText(names, value); index >= 0)
        SetDestinationID(static_cast<std::uint32_t>(index));
}

int TAudioMixer::ListMixers(std::vector<std::string>& names) const {
    const std::uint32_t count = MixerCount();
    // Names are appended without clearing the vector, so positions equal IDs only if the caller
    // passes an empty one. An ID whose query fails still gets an entry, which keeps later ones in
    // place.
    for (std::uint32_t id = 0; id < count; ++id) {
        MIXERCAPS caps;
        MixerDeviceCaps(id, caps);
        names.push_back(caps.szPname);
    }
    return static_cast<int>(count);
}

int TAudioMixer::ListDestinations(std::vector<std::string>& names) const {
    for (std::uint32_t id = 0; id < DestinationCount(); ++id) {
        MIXERLINE line;
        line.dwDestination = id;
        if (FMixerHandle) FMixerHandle->GetLineInfo(line, false);
        names.push_back(line.szName);
    }
    return DestinationCount();
}

void TAudioMixer::MixerWndProc(const TThreadMessage& message) {
    // WParam carries the device that sent the message. One still queued from a device closed by a
    // reload fails this test and is dropped.
    if (!FMixerHandle || message.WParam != reinterpret_cast<std::uintptr_t>(FMixerHandle.get()))
        return;
    const auto id = static_cast<std::uint32_t>(message.LParam);
    if (message.Message == MM_MIXM_LINE_CHANGE) {
        TAudioMixerLine* changed = nullptr;
        if (id == FDestinationLine->LineInfo().dwLineID)
            changed = FDestinationLine.get();
        else
            for (const auto& line : FLines)
                if (line->LineInfo().dwLineID == id) {
                    changed = line.get();
                    break;
                }
        // Raised after the search has ended, so a handler that rebuilds the lines doesn't disturb
        // the loop over FLines. The line's stored LineInfo is not reloaded here.
        if (changed && OnLineChange) OnLineChange(this, changed);
    } else if (message.Message == MM_MIXM_CONTROL_CHANGE) {
        TMixerControlType kind;
        TAudioMixerLine* changed = nullptr;
        // The destination line is asked first, then the source lines. FindControl fills in kind,
        // which is read only when changed was set.
        if (FDestinationLine->FindControl(id, kind))
            changed = FDestinationLine.get();
        else
            for (const auto& line : FLines)
                if (line->FindControl(id, kind)) {
                    changed = line.get();
                    break;
                }
        if (changed && OnControlChange) OnControlChange(this, changed, kind);
    }
}

} // namespace vidmora
