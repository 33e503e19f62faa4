// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/property_setters.h"

#include "engine/screen_area.h"

#include <charconv>
#include <functional>
#include <optional>
#include <sstream>

namespace vidmora {

namespace {

// Turns the text of a named setting into a checked, typed call on the recorder. One table, built
// on first use, holds a row per setting: its help text and a function that parses, checks and
// applies a value. Small builder functions make most rows by wrapping a parser and a typed setter.
// A row's function answers an empty string once the value is applied, or else a phrase saying what
// it takes. Setting by name and listing the settings both read this table, so the names listed are
// the names accepted.
std::optional<int> ParseInt32(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no leading plus, so " 5" and "+5" are refused. It stops
    // at the first character that is no digit, which is why the end is checked too: "12x" parses
    // as 12 but leaves "x" over.
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // Parsing into a wider type lets a value such as 3000000000 be read and then refused here,
    // before the cast could change it. Longer numbers that overflow even long long come back as an
    // error.
    if (error != std::errc() || rest != end || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// Just these spellings count: "TRUE" or "Yes" gives no value, and so does empty text.
std::optional<bool> ParseBool(const std::string& text) {
    if (text == "true" || text == "True" || text == "1" || text == "yes") return true;
    if (text == "false" || text == "False" || text == "0" || text == "no") return false;
    return std::nullopt;
}

// The enumerator named Text, of those offered: Names holds each offered one's name and value.
template <class T>
std::optional<T> ParseName(const std::string& text,
                           const std::vector<std::pair<std::string, T>>& names) {
    // The match is exact, case included, and the first entry with the name wins.
    for (const auto& [name, value] : names)
        if (name == text) return value;
    return std::nullopt;
}

// Builds the list of names shown both in the help and in a refusal, for example
// "RLeft|RRight|RReverse|RHorizontal|RVertical". An empty table gives an empty string.
template <class T> std::string Join(const std::vector<std::pair<std::string, T>>& names) {
    std::string joined;
    for (const auto& [name, value] : names)
        joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

// This table and those below are built when the program starts, and Properties() copies from them
// on its first call. That call must therefore come after they are built, so not from another
// file's static initialiser.
const std::vector<std::pair<std::string, TTypeRecord>> recordTypes = {
    {"NoCompress", NoCompress},
    {"CompressOnFly", CompressOnFly},
    {"CompressAfterRecord", CompressAfterRecord}};
// The depths a frame can have; the setter's other names are only aliases of these.
const std::vector<std::pair<std::string, TPixelFormat>> pixelFormats = {{"pf8bit", pf8bit},
                                                                        {"pf15bit", pf15bit},
                                                                        {"pf16bit", pf16bit},
                                                                        {"pf24bit", pf24bit},
                                                                        {"pf32bit", pf32bit}};
// The order here is the order in which the help and the refusal message show the names.
const std::vector<std::pair<std::string, TThreadPriority>> priorities = {
    {"tpIdle", tpIdle},
    {"tpLowest", tpLowest},
    {"tpLower", tpLower},
    {"tpNormal", tpNormal},
    {"tpHigher", tpHigher},
    {"tpHighest", tpHighest},
    {"tpTimeCritical", tpTimeCritical}};
// The areas picked with the mouse need the window; the command line names its area.
const std::vector<std::pair<std::string, TScreenRegion>> regions = {
    {"FullScreen", FullScreen}, {"FixedStable", FixedStable}, {"FixedMoving", FixedMoving}};
const std::vector<std::pair<std::string, TScreenRotate>> rotations = {{"RLeft", RLeft},
                                                                      {"RRight", RRight},
                                                                      {"RReverse", RReverse},
                                                                      {"RHorizontal", RHorizontal},
                                                                      {"RVertical", RVertical}};
// Serves three uses: looking up each member of a filter list, describing the setting in the help,
// and naming the choices in a refusal. A filter added here shows up in all of them.
const std::vector<std::pair<std::string, TUseFilter>> filterNames = {
    {"UseReverseColor", UseReverseColor},
    {"UseGrayScale", UseGrayScale},
    {"UseSepia", UseSepia},
    {"UseRotateImage", UseRotateImage},
    {"UseColorNoise", UseColorNoise},
    {"UseMonoNoise", UseMonoNoise},
    {"UsePosterize", UsePosterize},
    {"UseColorAdjust", UseColorAdjust},
    {"UseSaturation", UseSaturation},
    {"UseDarkness", UseDarkness},
    {"UseBrightness", UseBrightness},
    {"UseContrast", UseContrast}};

// Tries the names first, then "$" with hexadecimal digits. The lowest byte is red, so "$0000FF"
// gives 255, and a shorter "$FF" gives the same value.
std::optional<TColor> ParseColour(const std::string& text) {
    static const std::vector<std::pair<std::string, TColor>> named = {{"clBlack", clBlack},
                                                                      {"clRed", clRed},
                                                                      {"clLime", clLime},
                                                                      {"clBlue", clBlue},
                                                                      {"clWhite", clWhite}};
    if (const auto colour = ParseName(text, named)) return colour;
    // The length limit leaves one to six characters after the "$", so the largest value is
    // $FFFFFF. Testing the size first also keeps text[0] from being read on empty text.
    if (text.size() < 2 || text.size() > 7 || text[0] != '$') return std::nullopt;
    TColor value = 0;
    const char* end = text.data() + text.size();
    // Reading starts after the "$", which from_chars does not know as a prefix. As with whole
    // numbers, the text must be used up: "$12G" stops at "G" and is refused.
    const auto [rest, error] = std::from_chars(text.data() + 1, end, value, 16);
    if (error == std::errc() && rest == end) return value;
    return std::nullopt;
}

// Collects the named filters into one set. The result replaces the recorder's whole set rather
// than adding to it, so a caller has to list every filter it wants.
std::optional<TUseFilters> ParseFilters(const std::string& text) {
    TUseFilters filters;
    std::stringstream members(text);
    for (std::string member; std::getline(members, member, ',');) {
        // Stray commas do no harm: "UseSepia,,UseContrast" gives two members. Spaces are not
        // trimmed, though, so " UseContrast" after a comma and a space is an unknown name.
        if (member.empty()) continue;
        const auto filter = ParseName(member, filterNames);
        // One unknown name refuses the whole list, so a list is never applied in part.
        if (!filter) return std::nullopt;
        // With hands back the enlarged set, so its result has to be assigned.
        filters = filters.With(*filter);
    }
    return filters;
}

// One row of the table. The default in Help is text for the reader: nothing here parses it or
// applies it to the recorder.
struct TProperty {
    TSettingHelp Help;
    // Sets the value; answers what values the setting takes when Text is none of them.
    std::function<std::string(TOrvane&, const std::string&)> Set;
};

// A whole number from Min to Max.
TProperty IntegerProperty(TSettingHelp help, int min, int max,
                          std::function<void(TOrvane&, int)> set) {
    // The limits and the setter are captured by value because the row outlives this call. The
    // refusal message is made from the same limits, so it cannot drift from the check.
    return {std::move(help), [min, max, set](TOrvane& recorder, const std::string& text) {
                const auto value = ParseInt32(text);
                if (!value || *value < min || *value > max)
                    return "a whole number from " + std::to_string(min) + " to " +
                           std::to_string(max);
                set(recorder, *value);
                // Both returns must be std::string for the lambda's return type to be deduced, so
                // a bare "" would not compile here.
                return std::string();
            }};
}

// Fills in Values itself, so rows pass "" there. The help shows two spellings, while ParseBool
// takes some more.
TProperty BoolProperty(TSettingHelp help, void (TOrvane::*set)(bool)) {
    help.Values = "true|false";
    return {std::move(help), [set](TOrvane& recorder, const std::string& text) {
                const auto value = ParseBool(text);
                if (!value) return std::string("true or false");
                (recorder.*set)(*value);
                return std::string();
            }};
}

// Rows name T explicitly, as it cannot be deduced from a lambda passed where a std::function is
// expected. The Values text is made from the names, so rows leave it empty.
template <class T>
TProperty EnumProperty(TSettingHelp help, const std::vector<std::pair<std::string, T>>& names,
                       std::function<void(TOrvane&, T)> set) {
    help.Values = Join(names);
    // The row keeps its own copy of the names, and the refusal lists exactly those the lookup
    // tried.
    return {std::move(help), [names, set](TOrvane& recorder, const std::string& text) {
                const auto value = ParseName(text, names);
                if (!value) return "one of " + Join(names);
                set(recorder, *value);
                return std::string();
            }};
}

// The names in the refusal below are written out by hand, so they have to be kept in step with the
// table in ParseColour.
TProperty ColourProperty(TSettingHelp help, void (TOrvane::*set)(TColor)) {
    help.Values = "COLOUR";
    return {std::move(help), [set](TOrvane& recorder, const std::string& text) {
                const auto value = ParseColour(text);
                if (!value)
                    return std::string("clBlack, clRed, clLime, clBlue, clWhite or $BBGGRR");
                (recorder.*set)(*value);
                return std::string();
            }};
}

// Adds the "ScreenArea." prefix and goes through the recorder's ScreenArea() each time a value is
// set. The lower limit is the caller's: an edge may be negative, but a width or height starts at
// 1.
TProperty AreaProperty(const std::string& name, const std::string& description, int min,
                       const std::string& value, void (TScreenArea::*set)(int)) {
    return IntegerProperty({"ScreenArea." + name, "N", description, value}, min,
                           MostScreenCoordinate,
                           [set](TOrvane& r, int v) { (r.ScreenArea().*set)(v); });
}

// Index is the slot SetFilterValue receives. Nothing here ties it to the name, so a wrong index in
// a row would quietly set another filter's value.
TProperty FilterValueProperty(const std::string& name, std::uint32_t index, int min, int max,
                              const std::string& description, const std::string& value) {
    return IntegerProperty(
        {"FilterValues." + name, "N", description, value}, min, max,
        [index](TOrvane& r, int v) { r.FilterValues().SetFilterValue(index, v); });
}

// Built once, on the first call. Row order is the help's order, and names must be unique, because
// a lookup stops at the first match.
const std::vector<TProperty>& Properties() {
    static const std::vector<TProperty> properties = {
        EnumProperty<TScreenRegion>(
            {"ScreenArea.ScreenRegion", "",
             "what is recorded: a monitor, a fixed area, "
             "an area that follows the mouse",
             "FullScreen"},
            regions, [](TOrvane& r, TScreenRegion v) { r.ScreenArea().SetScreenRegion(v); }),
        AreaProperty("ScreenLeft", "the area's left edge", -MostScreenCoordinate, "0",
                     &TScreenArea::SetScreenLeft),
        AreaProperty("ScreenTop", "the area's top edge", -MostScreenCoordinate, "0",
                     &TScreenArea::SetScreenTop),
        AreaProperty("ScreenWidth", "the area's width", 1, "300", &TScreenArea::SetScreenWidth),
        AreaProperty("ScreenHeight", "the area's height", 1, "300", &TScreenArea::SetScreenHeight),
        {{"CurrentMonitor", "N", "the monitor a full-screen area records, from 1", "1"},
         [](TOrvane& r, const std::string& text) {
             // This row is written by hand because its upper limit is the number of monitors,
             // known only at run time. The number is set and then read back: if the recorder does
             // not report the same one, the value is refused.
             const auto value = ParseInt32(text);
             if (value) r.SetCurrentMonitor(*value);
             if (value && r.CurrentMonitor() == *value) return std::string();
             return "a monitor from 1 to " + std::to_string(r.MonitorCount());
         }},
        BoolProperty({"RecordAllMonitors", "", "a full-screen area covers every monitor", "false"},
                     &TOrvane::SetRecordAllMonitors),
        IntegerProperty({"PlayBack_FPS", "N", "frames a second the file plays (see --fps)", "50"},
                        1, 1000, [](TOrvane& r, int v) { r.SetPlayBack_FPS(v); }),
        IntegerProperty({"Record_MSPF", "MS", "milliseconds from one frame to the next", "20"}, 1,
                        1000, [](TOrvane& r, int v) { r.SetRecord_MSPF(v); }),
        EnumProperty<TTypeRecord>(
            {"RecordType", "", "compress never, while recording or after it", "CompressOnFly"},
            recordTypes, [](TOrvane& r, TTypeRecord v) { r.SetRecordType(v); }),
        IntegerProperty({"SelectedCompressor", "N",
                         "the compressor by its place in --list-codecs from 0 (-1: none)", "0"},
                        -1, 50, [](TOrvane& r, int v) { r.SetSelectedCompressor(v); }),
        IntegerProperty({"KeyFramesEvery", "N", "a key frame every N frames", "300"}, 1, 100000,
                        [](TOrvane& r, int v) { r.SetKeyFramesEvery(v); }),
        IntegerProperty({"CompressionQuality", "N", "the compressor's quality", "10000"}, 1, 10000,
                        [](TOrvane& r, int v) { r.SetCompressionQuality(v); }),
        EnumProperty<TPixelFormat>({"Colors", "", "bits a pixel", "pf32bit"}, pixelFormats,
                                   [](TOrvane& r, TPixelFormat v) { r.SetColors(v); }),
        BoolProperty({"RecordCursor", "", "draw the mouse pointer into the frames", "true"},
                     &TOrvane::SetRecordCursor),
        BoolProperty(
            {"UseAudioRecord", "", "record sound from the default source (see -a)", "false"},
            &TOrvane::SetUseAudioRecord),
        IntegerProperty({"AudioFormatIndex", "N",
                         "the sound's format: 8000, 11025, 22050, 44100, 48000 Hz, each as "
                         "8-bit mono, 8-bit stereo, 16-bit mono, 16-bit stereo",
                         "19: 48000 Hz 16-bit stereo"},
                        0, 19, [](TOrvane& r, int v) { r.SetAudioFormatIndex(v); }),
        BoolProperty(
            {"DrawAreaCapture", "", "with --preview: flash a frame around the area", "true"},
            &TOrvane::SetDrawAreaCapture),
        BoolProperty({"LineRectClear", "", "with --preview: only the frame's corners", "true"},
                     &TOrvane::SetLineRectClear),
        BoolProperty({"OvelayDrawing", "", "draw the demo overlay (title, version, logo)", "false"},
                     &TOrvane::SetOvelayDrawing),
        BoolProperty({"EffectToOvelayDraw", "", "the overlay goes under the effects", "false"},
                     &TOrvane::SetEffectToOvelayDraw),
        ColourProperty({"RegionColor1", "", "with --preview: the frame's first colour", "clRed"},
                       &TOrvane::SetRegionColor1),
        ColourProperty({"RegionColor2", "", "with --preview: the frame's second colour", "clLime"},
                       &TOrvane::SetRegionColor2),
        EnumProperty<TThreadPriority>(
            {"VideoPriority", "", "the recording thread's priority", "tpNormal"}, priorities,
            [](TOrvane& r, TThreadPriority v) { r.SetVideoPriority(v); }),
        {{"UseFilters", "FILTER,...", "the effects, comma-separated: " + Join(filterNames), "none"},
         [](TOrvane& r, const std::string& text) {
             // The set is parsed completely before the recorder is touched, so a refused list
             // leaves its filters as they were.
             const auto filters = ParseFilters(text);
             if (!filters) return "a comma-separated list of " + Join(filterNames);
             r.SetUseFilters(*filters);
             return std::string();
         }},
        EnumProperty<TScreenRotate>(
            {"FilterValues.TypeScreenRotate", "", "with UseRotateImage: how the frame turns",
             "RLeft"},
            rotations,
            [](TOrvane& r, TScreenRotate v) { r.FilterValues().SetTypeScreenRotate(v); }),
        FilterValueProperty("ValueColorNoise", 0, 0, 255, "with UseColorNoise: how much", "0"),
        FilterValueProperty("ValueMonoNoise", 1, 0, 255, "with UseMonoNoise: how much", "0"),
        FilterValueProperty("ValuePosterize", 2, 1, 500, "with UsePosterize: the step", "1"),
        FilterValueProperty("ValueRedColor", 3, -255, 255, "with UseColorAdjust: red", "0"),
        FilterValueProperty("ValueGreenColor", 4, -255, 255, "with UseColorAdjust: green", "0"),
        FilterValueProperty("ValueBlueColor", 5, -255, 255, "with UseColorAdjust: blue", "0"),
        FilterValueProperty("ValueSaturation", 6, 0, 2550, "with UseSaturation: 255 unchanged",
                            "255"),
        FilterValueProperty("ValueDarkness", 7, 0, 255, "with UseDarkness: how much", "0"),
        FilterValueProperty("ValueBrightness", 8, -2550, 255, "with UseBrightness: how much", "0"),
        FilterValueProperty("ValueContrast", 9, -255, 2550, "with UseContrast: how much", "0"),
    };
    return properties;
}

} // namespace

// Names are compared exactly, case included. For example, "0" for PlayBack_FPS is below its
// minimum of 1, so the answer ends in "it takes a whole number from 1 to 1000".
std::string SetPropertyFromText(TOrvane& recorder, const std::string& name,
                                const std::string& value) {
    for (const TProperty& property : Properties())
        if (property.Help.Name == name) {
            // An empty answer means the setter has already run; anything else is the phrase that
            // completes the message.
            const std::string takes = property.Set(recorder, value);
            return takes.empty()
                       ? ""
                       : "bad value \"" + value + "\" for --" + name + ": it takes " + takes;
        }
    return "unknown setting --" + name;
}

// Copies the help part of each row once; the returned reference stays valid until the program's
// static objects are destroyed.
const std::vector<TSettingHelp>& SettableProperties() {
    static const std::vector<TSettingHelp> settings = [] {
        std::vector<TSettingHelp> all;
        for (const TProperty& property : Properties())
            all.push_back(property.Help);
        return all;
    }();
    return settings;
}

} // namespace vidmora
