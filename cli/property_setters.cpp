#include "cli/property_setters.h"

#include <charconv>
#include <functional>
#include <optional>
#include <sstream>

namespace vidmora {

namespace {

std::optional<long long> ParseInteger(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end) return std::nullopt;
    return value;
}

std::optional<int> ParseInt32(const std::string& text) {
    const auto value = ParseInteger(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<bool> ParseBool(const std::string& text) {
    if (text == "true" || text == "True" || text == "1" || text == "yes") return true;
    if (text == "false" || text == "False" || text == "0" || text == "no") return false;
    return std::nullopt;
}

template <class T>
std::optional<T> ParseName(const std::string& text, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return static_cast<T>(i);
    return std::nullopt;
}

std::string Join(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

const std::vector<std::string> recordTypes = {"NoCompress", "CompressOnFly", "CompressAfterRecord"};
const std::vector<std::string> pixelFormats = {"pfDevice", "pf1bit",  "pf4bit",
                                               "pf8bit",   "pf15bit", "pf16bit",
                                               "pf24bit",  "pf32bit", "pfCustom"};
const std::vector<std::string> priorities = {"tpIdle",   "tpLowest",  "tpLower",       "tpNormal",
                                             "tpHigher", "tpHighest", "tpTimeCritical"};
const std::vector<std::string> regions = {"SelObject", "FreeHand", "FixedMoving", "FixedStable",
                                          "FullScreen"};
const std::vector<std::string> rotations = {"RLeft", "RRight", "RReverse", "RHorizontal",
                                            "RVertical"};
const std::vector<std::string> filterNames = {"UseReverseColor", "UseGrayScale",   "UseSepia",
                                              "UseRotateImage",  "UseColorNoise",  "UseMonoNoise",
                                              "UsePosterize",    "UseColorAdjust", "UseSaturation",
                                              "UseDarkness",     "UseBrightness",  "UseContrast"};

std::optional<TColor> ParseColour(const std::string& text) {
    static const std::vector<std::pair<std::string, TColor>> named = {{"clBlack", clBlack},
                                                                      {"clRed", clRed},
                                                                      {"clLime", clLime},
                                                                      {"clBlue", clBlue},
                                                                      {"clWhite", clWhite}};
    for (const auto& [name, colour] : named)
        if (name == text) return colour;
    if (!text.empty() && text[0] == '$') {
        TColor value = 0;
        const char* end = text.data() + text.size();
        const auto [rest, error] = std::from_chars(text.data() + 1, end, value, 16);
        if (error == std::errc() && rest == end) return value;
        return std::nullopt;
    }
    return ParseInt32(text);
}

std::optional<TUseFilters> ParseFilters(const std::string& text) {
    TUseFilters filters;
    std::stringstream members(text);
    for (std::string member; std::getline(members, member, ',');) {
        if (member.empty()) continue;
        const auto filter = ParseName<TUseFilter>(member, filterNames);
        if (!filter) return std::nullopt;
        filters = filters.With(*filter);
    }
    return filters;
}

struct TProperty {
    std::string Name;
    std::string Kind;
    // Sets the value; answers what was wrong, or nothing.
    std::function<std::string(TOrvane&, const std::string&)> Set;
};

// An integer property whose setter may refuse a value: a refused one is reported.
TProperty IntegerProperty(const std::string& name, void (TOrvane::*set)(int),
                          int (TOrvane::*get)() const) {
    return {name, "integer", [set, get](TOrvane& recorder, const std::string& text) -> std::string {
                const auto value = ParseInt32(text);
                if (!value) return "not an integer";
                (recorder.*set)(*value);
                return (recorder.*get)() == *value ? "" : "out of range";
            }};
}

TProperty BoolProperty(const std::string& name, void (TOrvane::*set)(bool)) {
    return {name, "true|false", [set](TOrvane& recorder, const std::string& text) -> std::string {
                const auto value = ParseBool(text);
                if (!value) return "not true or false";
                (recorder.*set)(*value);
                return "";
            }};
}

template <class T>
TProperty EnumProperty(const std::string& name, const std::vector<std::string>& names,
                       std::function<void(TOrvane&, T)> set) {
    return {name, Join(names),
            [names, set](TOrvane& recorder, const std::string& text) -> std::string {
                const auto value = ParseName<T>(text, names);
                if (!value) return "not one of " + Join(names);
                set(recorder, *value);
                return "";
            }};
}

// A coordinate or size of the area, which no screen has beyond Lowest to Highest.
TProperty AreaProperty(const std::string& name, void (TScreenArea::*set)(int), int lowest,
                       int highest) {
    return {"ScreenArea." + name, "integer",
            [set, lowest, highest](TOrvane& recorder, const std::string& text) -> std::string {
                const auto value = ParseInt32(text);
                if (!value) return "not an integer";
                if (*value < lowest || *value > highest)
                    return "out of range (" + std::to_string(lowest) + " to " +
                           std::to_string(highest) + ")";
                (recorder.ScreenArea().*set)(*value);
                return "";
            }};
}

TProperty FilterValueProperty(const std::string& name, std::uint32_t index) {
    return {"FilterValues." + name, "integer",
            [index](TOrvane& recorder, const std::string& text) -> std::string {
                const auto value = ParseInt32(text);
                if (!value) return "not an integer";
                recorder.FilterValues().SetFilterValue(index, *value);
                return "";
            }};
}

TProperty ColourProperty(const std::string& name, void (TOrvane::*set)(TColor)) {
    return {name, "clRed|clLime|...|$BBGGRR",
            [set](TOrvane& recorder, const std::string& text) -> std::string {
                const auto value = ParseColour(text);
                if (!value) return "not a colour";
                (recorder.*set)(*value);
                return "";
            }};
}

const std::vector<TProperty>& Properties() {
    static const std::vector<TProperty> properties = {
        {"About", "text",
         [](TOrvane& r, const std::string& text) {
             r.SetAbout(text);
             return std::string();
         }},
        {"ORV_Version", "text (ignored)",
         [](TOrvane& r, const std::string& text) {
             r.SetORV_Version(text);
             return std::string();
         }},
        EnumProperty<TTypeRecord>("RecordType", recordTypes,
                                  [](TOrvane& r, TTypeRecord v) { r.SetRecordType(v); }),
        IntegerProperty("CurrentMonitor", &TOrvane::SetCurrentMonitor, &TOrvane::CurrentMonitor),
        BoolProperty("RecordAllMonitors", &TOrvane::SetRecordAllMonitors),
        IntegerProperty("UpdateRate", &TOrvane::SetUpdateRate, &TOrvane::UpdateRate),
        IntegerProperty("PlayBack_FPS", &TOrvane::SetPlayBack_FPS, &TOrvane::PlayBack_FPS),
        IntegerProperty("Record_MSPF", &TOrvane::SetRecord_MSPF, &TOrvane::Record_MSPF),
        IntegerProperty("KeyFramesEvery", &TOrvane::SetKeyFramesEvery, &TOrvane::KeyFramesEvery),
        IntegerProperty("CompressionQuality", &TOrvane::SetCompressionQuality,
                        &TOrvane::CompressionQuality),
        EnumProperty<TPixelFormat>("Colors", pixelFormats,
                                   [](TOrvane& r, TPixelFormat v) { r.SetColors(v); }),
        ColourProperty("RegionColor1", &TOrvane::SetRegionColor1),
        ColourProperty("RegionColor2", &TOrvane::SetRegionColor2),
        IntegerProperty("SelectedCompressor", &TOrvane::SetSelectedCompressor,
                        &TOrvane::SelectedCompressor),
        BoolProperty("UseAudioRecord", &TOrvane::SetUseAudioRecord),
        IntegerProperty("AudioFormatIndex", &TOrvane::SetAudioFormatIndex,
                        &TOrvane::AudioFormatIndex),
        BoolProperty("RecordCursor", &TOrvane::SetRecordCursor),
        BoolProperty("DrawAreaCapture", &TOrvane::SetDrawAreaCapture),
        BoolProperty("LineRectClear", &TOrvane::SetLineRectClear),
        BoolProperty("MinimizeAppOnStart", &TOrvane::SetMinimizeAppOnStart),
        BoolProperty("RestoreAppOnStop", &TOrvane::SetRestoreAppOnStop),
        EnumProperty<TThreadPriority>("VideoPriority", priorities,
                                      [](TOrvane& r, TThreadPriority v) { r.SetVideoPriority(v); }),
        BoolProperty("OvelayDrawing", &TOrvane::SetOvelayDrawing),
        BoolProperty("EffectToOvelayDraw", &TOrvane::SetEffectToOvelayDraw),
        EnumProperty<TScreenRegion>(
            "ScreenArea.ScreenRegion", regions,
            [](TOrvane& r, TScreenRegion v) { r.ScreenArea().SetScreenRegion(v); }),
        AreaProperty("ScreenLeft", &TScreenArea::SetScreenLeft, -MostScreenCoordinate,
                     MostScreenCoordinate),
        AreaProperty("ScreenTop", &TScreenArea::SetScreenTop, -MostScreenCoordinate,
                     MostScreenCoordinate),
        AreaProperty("ScreenWidth", &TScreenArea::SetScreenWidth, 0, MostScreenCoordinate),
        AreaProperty("ScreenHeight", &TScreenArea::SetScreenHeight, 0, MostScreenCoordinate),
        EnumProperty<TScreenRotate>(
            "FilterValues.TypeScreenRotate", rotations,
            [](TOrvane& r, TScreenRotate v) { r.FilterValues().SetTypeScreenRotate(v); }),
        FilterValueProperty("ValueColorNoise", 0),
        FilterValueProperty("ValueMonoNoise", 1),
        FilterValueProperty("ValuePosterize", 2),
        FilterValueProperty("ValueRedColor", 3),
        FilterValueProperty("ValueGreenColor", 4),
        FilterValueProperty("ValueBlueColor", 5),
        FilterValueProperty("ValueSaturation", 6),
        FilterValueProperty("ValueDarkness", 7),
        FilterValueProperty("ValueBrightness", 8),
        FilterValueProperty("ValueContrast", 9),
        {"UseFilters", "comma-separated " + Join(filterNames),
         [](TOrvane& r, const std::string& text) -> std::string {
             const auto filters = ParseFilters(text);
             if (!filters) return "not a list of " + Join(filterNames);
             r.SetUseFilters(*filters);
             return "";
         }},
    };
    return properties;
}

} // namespace

std::string SetPropertyFromText(TOrvane& recorder, const std::string& name,
                                const std::string& value) {
    for (const TProperty& property : Properties())
        if (property.Name == name) {
            const std::string problem = property.Set(recorder, value);
            return problem.empty() ? ""
                                   : "bad value \"" + value + "\" for " + name + ": " + problem;
        }
    return "unknown setting " + name;
}

std::vector<std::pair<std::string, std::string>> SettableProperties() {
    std::vector<std::pair<std::string, std::string>> names;
    for (const TProperty& property : Properties())
        names.emplace_back(property.Name, property.Kind);
    return names;
}

} // namespace vidmora
