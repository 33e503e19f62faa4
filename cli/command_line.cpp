// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include "cli/closest_name.h"
#include "cli/property_setters.h"
#include "engine/orvane.h"
#include "engine/screen_sources.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace vidmora {

namespace {

// The longest recording --seconds takes: a year.
constexpr double MaxSeconds = 365.0 * 24 * 3600;

// "avi|mkv|mp4": the kinds of file the recorder writes.
std::string ContainerNames() {
    // Built from AllContainers, so --help, the placeholder of --format and the message for a bad
    // format list the same kinds in the same order.
    std::string names;
    for (const TContainer container : AllContainers) {
        const std::string extension = ContainerExtension(container);
        if (!names.empty()) names += '|';
        // Drops the extension's first character, the dot: ".avi" becomes "avi". An extension must
        // therefore not be empty, or substr would throw.
        names += extension.substr(1);
    }
    return names;
}

// A leading "~/" is the home folder, as a shell would have made it.
std::string ExpandHome(const std::string& path) {
    // Needed for forms such as --output=~/a.avi, where a shell may leave the tilde alone. With
    // HOME=/home/me that becomes /home/me/a.avi: the slash comes from the path, as only the tilde
    // is cut. A lone "~", "~name/a.avi" and a path met while HOME is unset or empty stay as typed.
    const char* home = std::getenv("HOME");
    if (path.rfind("~/", 0) == 0 && home && *home) return home + path.substr(1);
    return path;
}

// The sections of --help. HelpText has a title for each; options of a group without a title there
// would be accepted but not listed.
enum class TGroup { What, How, Sound, Files, Other };

// An option the command line knows: its names, its place and text in --help, and what it sets.
struct TKnownOption {
    // Without its dashes; it must be typed in full and in this case, since LongOption compares for
    // equality.
    std::string Long;
    // Zero means there is no short form; a command line argument cannot contain that character, so
    // it is not matched by accident.
    char Short = 0;
    std::string Value; // its placeholder in --help; empty for an option without a value
    TGroup Group;
    std::string Description;
    // Text for --help only. Nothing applies it, so it has to be kept in step by hand with what
    // happens when the option is absent.
    std::string Default;
    // Takes the value into the options; answers what is wrong with it.
    std::function<std::string(TOptions&, const std::string&)> Take;
};

// A flag: an option without a value.
std::function<std::string(TOptions&, const std::string&)> Sets(bool TOptions::*flag) {
    // The empty answer means accepted, as with every Take. Giving the flag twice changes nothing.
    return [flag](TOptions& options, const std::string&) {
        options.*flag = true;
        return std::string();
    };
}

std::string TakeSeconds(TOptions& options, const std::string& value) {
    // The text returned on refusal completes "it takes ..." in ParseCommandLine, so it names what
    // is accepted, not what went wrong. The same holds for the other Take functions.
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    // An empty value needs its own test, because strtod stops at once at its end, which looks like
    // a complete number. "5s" is refused for the rest it leaves, while "0.5" and "1e3" pass.
    // strtod also reads "inf" and "nan"; a NaN would slip through both comparisons, hence
    // isfinite. The limit in the message is MaxSeconds written out.
    if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > MaxSeconds)
        return "a number of seconds above 0, at most 31536000 (a year)";
    options.Seconds = seconds;
    return {};
}

std::string TakeFps(TOptions& options, const std::string& value) {
    char* end = nullptr;
    const long fps = std::strtol(value.c_str(), &end, 10);
    // "60.5" stops at the point and is refused. A number too large for long comes back as the
    // largest long, so the range test catches it, and the cast below cannot lose anything.
    if (value.empty() || *end != '\0' || fps < 1 || fps > 1000)
        return "a whole number of frames a second from 1 to 1000";
    options.Fps = static_cast<int>(fps);
    return {};
}

// A whole number from Least to Most into Number.
std::string TakeWhole(const std::string& value, long least, long most, int& number) {
    // Number is written only when the value passes, so a refusal leaves the earlier setting. The
    // message is made from the limits: 51 for --gif-fps answers "a whole number from 1 to 50". The
    // limits must fit an int.
    char* end = nullptr;
    const long whole = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || whole < least || whole > most)
        return "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
    number = static_cast<int>(whole);
    return {};
}

std::string TakeGifFps(TOptions& options, const std::string& value) {
    // These limits and those of the width below are repeated in the descriptions in KnownOptions;
    // change both together.
    return TakeWhole(value, 1, 50, options.GifFps);
}

std::string TakeGifWidth(TOptions& options, const std::string& value) {
    return TakeWhole(value, 16, 16384, options.GifWidth);
}

std::string TakeReplay(TOptions& options, const std::string& value) {
    // The upper limit is the recorder's own constant, so the command line follows when it changes.
    return TakeWhole(value, 1, TOrvane::MaxReplaySeconds, options.ReplaySeconds);
}

std::string TakeOutput(TOptions& options, const std::string& value) {
    if (value.empty()) return "a file name";
    // Standard output carries the paths of the files written, so "-" is refused here instead of
    // naming a file called "-".
    if (value == "-") return "a file name (the recording cannot go to standard output)";
    options.Output = ExpandHome(value);
    return {};
}

std::string TakeFolder(TOptions& options, const std::string& value) {
    if (value.empty()) return "a folder";
    options.Folder = ExpandHome(value);
    // The folder ends in exactly the slash it needs for a file name to be put straight behind it:
    // "clips" becomes "clips/", "clips/" stays. back() needs a text that is not empty, which the
    // test above ensures.
    if (options.Folder.back() != '/') options.Folder += '/';
    return {};
}

std::string TakeFormat(TOptions& options, const std::string& value) {
    const std::optional<TContainer> format = ContainerNamed(value);
    // The refusal lists the names themselves, so a kind added to AllContainers appears without a
    // change here.
    if (!format) return ContainerNames();
    options.Format = *format;
    return {};
}

std::string TakeAnswer(TOptions& options, const std::string& value) {
    if (value != "yes" && value != "no") return "yes or no";
    options.AnswerYes = value == "yes";
    return {};
}

std::string TakeAudioInput(TOptions& options, const std::string& value) {
    if (value.empty()) return "the name of a sound source (see --list-audio-inputs)";
    // Each --audio-input appends one source, and the order matters: the second is the one recorded
    // beside the first. A third is refused, not swapped in.
    if (options.AudioInputs.size() == 2) return "two sources at most";
    options.AudioInputs.push_back(value);
    return {};
}

std::string TakeAudioTracks(TOptions& options, const std::string& value) {
    if (value != "mixed" && value != "separate") return "mixed or separate";
    options.AudioTracksSeparate = value == "separate";
    return {};
}

std::string TakeAudioCodec(TOptions& options, const std::string& value) {
    // Assigned before it is tested: an unknown name leaves the option without a codec, and that is
    // what the next line turns into a refusal.
    options.AudioCodec = SoundCodecNamed(value);
    return options.AudioCodec ? "" : "pcm or opus";
}

std::string TakeAudioFile(TOptions& options, const std::string& value) {
    if (value.empty()) return "a WAV file";
    options.AudioFile = ExpandHome(value);
    return {};
}

std::string TakeCodec(TOptions& options, const std::string& value) {
    // Only the length is checked here. Whether a compressor of that code exists, and takes the
    // frames, depends on settings that may still follow on the command line.
    if (value.size() != 4) return "a FourCC of four characters (see --list-codecs)";
    options.Codec = value;
    return {};
}

std::string TakeScreenSource(TOptions& options, const std::string& value) {
    // The lookup serves as a check only; the options keep the name as text.
    if (!ScreenSourceNamed(value)) return "x11 or portal";
    options.ScreenSource = value;
    return {};
}

const std::vector<TKnownOption>& KnownOptions() {
    // Built at the first call and kept until the program ends, so the pointers LongOption and
    // ShortOption return stay valid. The order is the order within each section of --help. An
    // entry with an empty Take is a command and not a setting: ParseCommandLine treats "help" as
    // Help and any other such entry as Version, so a new one needs a case there.
    static const std::vector<TKnownOption> known = {
        {"seconds", 't', "N", TGroup::What, "stop after N seconds of recording",
         "at Ctrl+C, SIGTERM or SIGHUP", TakeSeconds},
        {"fps", 'r', "N", TGroup::What,
         "record N frames a second and play them at that rate, in real time",
         "50, as PlayBack_FPS and Record_MSPF give", TakeFps},
        {"preview", 0, "", TGroup::What,
         "flash a frame around the recorded area (not around a whole monitor) while recording", "",
         Sets(&TOptions::Preview)},
        {"replay", 0, "SECONDS", TGroup::What,
         "instant replay: keep only the last SECONDS and save them, without stopping, at each "
         "SIGUSR1 into \"Replay\" + their first frame's time in the folder of the file, "
         "printing each file's path; the end saves nothing more",
         "", TakeReplay},
        {"replay-save-on-exit", 0, "", TGroup::What,
         "with --replay: the run's end (--seconds, Ctrl+C, SIGTERM, SIGHUP) saves a last replay",
         "", Sets(&TOptions::ReplaySaveOnExit)},
        {"screen-source", 0, "x11|portal", TGroup::What,
         "where the frames come from: the X server or the desktop's screen cast portal",
         "portal in a Wayland session, else x11", TakeScreenSource},
        {"remember-screen", 0, "", TGroup::What,
         "on Wayland: have the desktop keep the choice of the screen for later runs that give "
         "this option too (kept, readable by this user only, in ~/.config/vidmora/screen-token)",
         "the desktop asks at every run", Sets(&TOptions::RememberScreen)},
        {"codec", 'c', "FOURCC", TGroup::How,
         "compress with this compressor, whatever the case of its letters",
         "the first of --list-codecs", TakeCodec},
        {"list-codecs", 0, "", TGroup::How,
         "print the compressors that take the frames these settings record, and exit", "",
         Sets(&TOptions::ListCodecs)},
        {"answer", 0, "yes|no", TGroup::How,
         "the answer to the recorder's questions, which are printed on standard error", "yes",
         TakeAnswer},
        {"audio-input", 'a', "NAME", TGroup::Sound,
         "record sound from the source NAME (the server's default stays); given twice, the "
         "second is recorded beside it (a monitor records what plays)",
         "no sound", TakeAudioInput},
        {"audio-tracks", 0, "mixed|separate", TGroup::Sound,
         "with two sources: one sound of both, or a sound stream for each", "mixed",
         TakeAudioTracks},
        {"audio-codec", 0, "pcm|opus", TGroup::Sound,
         "the sound of a Matroska file: PCM as recorded, or Opus at 48000 Hz",
         "pcm; AAC in MP4, Opus in WebM", TakeAudioCodec},
        {"audio-file", 0, "WAV", TGroup::Sound,
         "put this WAV file into the recording as its sound, converted where it must be", "",
         TakeAudioFile},
        {"list-audio-inputs", 0, "", TGroup::Sound,
         "print the sound sources with their volumes, the default one marked with *, and exit", "",
         Sets(&TOptions::ListAudioInputs)},
        {"output", 'o', "FILE", TGroup::Files,
         "record into FILE; its extension (" + ContainerNames() + ") chooses the kind of file",
         "a new name in --folder", TakeOutput},
        {"folder", 0, "DIR", TGroup::Files,
         "the folder of the files named \"Capture\" + start time, made when missing",
         "~/Videos/Vidmora", TakeFolder},
        {"format", 0, ContainerNames(), TGroup::Files, "the kind of the files --folder names",
         "avi", TakeFormat},
        {"gif-fps", 0, "N", TGroup::Files, "a GIF's pictures a second at most, 1 to 50", "15",
         TakeGifFps},
        {"gif-width", 0, "N", TGroup::Files,
         "a GIF's width in pixels, 16 to 16384, the height in proportion",
         "the area's width up to 1280", TakeGifWidth},
        {"overwrite", 'y', "", TGroup::Files, "replace a file that is at --output already",
         "refuse", Sets(&TOptions::Overwrite)},
        {"recover", 0, "", TGroup::Files,
         "only save what killed recorders left (each start does it first), and exit", "",
         Sets(&TOptions::Recover)},
        {"quiet", 'q', "", TGroup::Other, "print no progress, only messages and the file's path",
         "", Sets(&TOptions::Quiet)},
        {"help", 'h', "", TGroup::Other, "print this help and exit", "", {}},
        {"version", 'V', "", TGroup::Other, "print the version and exit", "", {}},
    };
    return known;
}

const TKnownOption* LongOption(const std::string& name) {
    // No abbreviations: "--sec" is not "--seconds", it ends in UnknownOption.
    for (const TKnownOption& known : KnownOptions())
        if (known.Long == name) return &known;
    return nullptr;
}

const TKnownOption* ShortOption(char name) {
    for (const TKnownOption& known : KnownOptions())
        if (known.Short == name) return &known;
    return nullptr;
}

bool IsSetting(const std::string& name) {
    // Asks the same list HelpText prints, so each setting shown in the help is accepted.
    for (const TSettingHelp& setting : SettableProperties())
        if (setting.Name == name) return true;
    return false;
}

std::string UnknownOption(const std::string& typed) {
    // Options and recorder settings compete for the suggestion, with their dashes, as Typed has
    // them too. The dashes cost no edits but lengthen the name, and ClosestName allows a third of
    // its length: "--secnods" has 9 characters, so 3 edits may be wrong, and one swap gives
    // "--seconds".
    std::vector<std::string> names;
    for (const TKnownOption& known : KnownOptions())
        names.push_back("--" + known.Long);
    for (const TSettingHelp& setting : SettableProperties())
        names.push_back("--" + setting.Name);
    const std::string closest = ClosestName(typed, names);
    return "unknown option " + typed + (closest.empty() ? "" : "; did you mean " + closest + "?");
}

// Breaks Text into lines of at most Width characters, at spaces or after a "|" or ",".
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        // The next piece: up to a space, or through a "|" or ",".
        std::size_t end = text.find_first_of(" |,", start);
        // A space stays outside the piece and a "|" or "," goes with it, so "a|b c" falls into
        // "a|", "b" and "c" and a list can break after its separators.
        end = end == std::string::npos ? text.size() : end + (text[end] == ' ' ? 0 : 1);
        const std::string piece = text.substr(start, end - start);
        const bool space = end < text.size() && text[end] == ' ';
        // The test for an empty line keeps a piece wider than Width from producing blank lines: it
        // is put whole on a line of its own and overruns.
        if (!line.empty() && line.size() + piece.size() > width) {
            // The space added behind the last piece may stand beyond Width; it is removed before
            // the line is stored.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        }
        line += piece;
        if (space) line += ' ';
        // Steps over the space, which is in no piece. Every round moves on by at least one
        // character, even at two spaces in a row, so the loop ends.
        start = end + (space ? 1 : 0);
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Descriptions start at column 24 and so have 56 characters a line.
constexpr std::size_t HelpWidth = 80, DescriptionColumn = 24;

// "  -o, --output FILE   description (default: ...)", the description wrapped in its column.
void AddHelpEntry(std::string& help, const std::string& left, const std::string& description,
                  const std::string& defaultValue) {
    const std::string text =
        description + (defaultValue.empty() ? "" : " (default: " + defaultValue + ")");
    const std::vector<std::string> lines = Wrap(text, HelpWidth - DescriptionColumn);
    help += left;
    // At least two spaces must part the option from its description. "  -o, --output FILE" has 19
    // characters and is filled up with 5 spaces; "      --replay-save-on-exit" has 27, so its
    // description begins on the next line.
    if (left.size() + 2 > DescriptionColumn)
        help += "\n" + std::string(DescriptionColumn, ' ');
    else
        help += std::string(DescriptionColumn - left.size(), ' ');
    // The first line is already in its column, by the padding or the line break above; the others
    // are indented here.
    for (std::size_t i = 0; i < lines.size(); ++i)
        help += (i == 0 ? "" : std::string(DescriptionColumn, ' ')) + lines[i] + "\n";
}

} // namespace

TCommand ParseCommandLine(const std::vector<std::string>& arguments, TOptions& options,
                          std::string& problem) {
    // Every refusal leaves through here, so Problem is set exactly when the answer is Refused.
    // Parsing stops at the first mistake and Options may then be partly filled; use them only
    // after another answer.
    const auto refuse = [&problem](const std::string& why) {
        problem = why + " (see --help)";
        return TCommand::Refused;
    };
    TCommand command = TCommand::Record;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The program takes no plain arguments, so a word without a dash, a lone "-" and
        // everything after "--" are refused. The size test comes before the characters are looked
        // at and also guarantees argument[1] further down.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
            return refuse("unexpected argument \"" + argument + "\"");
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The value of an option: Attached when given with it, else the next argument.
        const auto takeValue = [&](const std::optional<std::string>& attached, std::string& value) {
            // An attached value counts even when empty: "--output=" passes "" on to TakeOutput,
            // which refuses it, and does not reach for the next argument.
            if (attached) {
                value = *attached;
                return true;
            }
            if (i + 1 >= arguments.size()) return false;
            // Moves the outer loop on as well, so the value is not read again as an option. It is
            // taken even when it begins with a dash, which lets a setting have a negative number.
            value = arguments[++i];
            return true;
        };
        // Gives Known its value or sets its flag; what was wrong, or nothing.
        const auto apply = [&](const TKnownOption& known, const std::string& shown,
                               const std::optional<std::string>& attached) -> std::string {
            // Catches "--quiet=1". Short flags do not get here with a value, as the loop below
            // attaches one only to options that take it.
            if (known.Value.empty() && attached) return shown + " takes no value";
            if (!known.Take) {
                // The first of --help and --version wins. Parsing goes on after it, so a mistake
                // later on the line is still refused.
                if (command == TCommand::Record)
                    command = known.Long == "help" ? TCommand::Help : TCommand::Version;
                return {};
            }
            std::string value;
            if (!known.Value.empty() && !takeValue(attached, value))
                return shown + " needs a value";
            // Flags come here too, with an empty value that Sets ignores.
            const std::string takes = known.Take(options, value);
            if (takes.empty()) return {};
            // Reads, for instance: bad value "0" for --fps: it takes a whole number of frames a
            // second from 1 to 1000.
            return "bad value \"" + value + "\" for " + shown + ": it takes " + takes;
        };
        if (argument[1] == '-') {
            std::string name = argument.substr(2);
            std::optional<std::string> attached;
            // Splits at the first "=", so a value may contain more of them: "--audio-input=a=b"
            // gives the name "audio-input" and the value "a=b". The value has to be copied out
            // before the name is cut.
            if (const std::size_t equals = name.find('='); equals != std::string::npos) {
                attached = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
            // The program's own options are looked up first, so one of them hides a recorder
            // setting of the same name.
            if (const TKnownOption* known = LongOption(name)) {
                if (const std::string wrong = apply(*known, "--" + name, attached); !wrong.empty())
                    return refuse(wrong);
            } else if (IsSetting(name)) {
                std::string value;
                if (!takeValue(attached, value)) return refuse("--" + name + " needs a value");
                // Kept as text in the order given, repeats included; the value is not checked
                // here.
                options.Settings.emplace_back(name, value);
            } else {
                return refuse(UnknownOption("--" + name));
            }
            continue;
        }
        // Short options, bundled: "-qy", "-oFILE", "-t 5".
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const TKnownOption* known = ShortOption(argument[at]);
            const std::string shown = std::string("-") + argument[at];
            if (!known) return refuse("unknown option " + shown);
            // The rest of the bundle is the value of the first option that takes one: "-qyt5" sets
            // q and y, then gives t "5". In "-t 5" nothing follows the letter, so apply takes the
            // next argument.
            std::optional<std::string> attached;
            if (!known->Value.empty() && at + 1 < argument.size())
                attached = argument.substr(at + 1);
            if (const std::string wrong = apply(*known, shown, attached); !wrong.empty())
                return refuse(wrong);
            // The remaining characters were the value; going on would read the "F" of "-oFILE" as
            // an option.
            if (attached) break;
        }
    }
    return command;
}

std::string HelpText() {
    std::string help =
        "Usage: vidmora-rec [OPTION]... [--Name VALUE]...\n"
        "Records the screen of $DISPLAY (or of the Wayland desktop) into a file until\n"
        "--seconds have passed or Ctrl+C, SIGTERM or SIGHUP ends it; every way of ending\n"
        "keeps the recording. Standard output gets the path of each file written, one a\n"
        "line; progress and messages go to standard error.\n";
    // Sets the order of the sections as well as their titles.
    const std::vector<std::pair<TGroup, std::string>> groups = {
        {TGroup::What, "What to record:"},
        {TGroup::How, "How it is compressed:"},
        {TGroup::Sound, "Sound:"},
        {TGroup::Files, "Files:"},
        {TGroup::Other, "Other:"}};
    for (const auto& [group, title] : groups) {
        help += "\n" + title + "\n";
        for (const TKnownOption& known : KnownOptions()) {
            if (known.Group != group) continue;
            // Both beginnings are 8 characters long, so long names line up whether or not there is
            // a short one.
            std::string left = known.Short ? std::string("  -") + known.Short + ", --" : "      --";
            left += known.Long + (known.Value.empty() ? "" : " " + known.Value);
            AddHelpEntry(help, left, known.Description, known.Default);
        }
    }
    help += "\nRecorder settings (--Name VALUE or --Name=VALUE):\n";
    for (const TSettingHelp& setting : SettableProperties()) {
        std::string left = "  --" + setting.Name + " " + setting.Values;
        std::string description = setting.Description;
        // Values too many for a line are listed in the description.
        if (left.size() > HelpWidth - 2) {
            // A list of values that would overrun the line moves into the description, where Wrap
            // can break it after each "|".
            left = "  --" + setting.Name + " VALUE";
            description = "one of " + setting.Values + ": " + description;
        }
        AddHelpEntry(help, left, description, setting.Default);
    }
    help += "\nExit status: 0 when the recording was saved (with --replay: when nothing went\n"
            "wrong), 1 when it failed, 2 for options that cannot be recorded with (nothing\n"
            "was recorded then).\n";
    return help;
}

} // namespace vidmora
