// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/closest_name.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/property_setters.h"
#include "engine/orvane.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vidmora;

namespace {

// These tests check the command-line layer in process, without making a recording. Most of them
// pass a list of arguments through Parse and compare the command, the options or the problem text
// that comes back. The others call the name matcher, the help text, the property setter and the
// progress line directly. Parse starts from new options on each call, so one case cannot affect
// the next; the HOME variable that the tilde test sets is the exception, and it stays set for the
// process.
struct TParsed {
    TCommand Command;
    TOptions Options;
    std::string Problem;
};

// ParseCommandLine returns the command and fills the other two fields through references. Repeated
// options such as -a add to a list, so reusing one TOptions for several command lines would carry
// sources over from the one before.
TParsed Parse(const std::vector<std::string>& arguments) {
    TParsed parsed;
    parsed.Command = ParseCommandLine(arguments, parsed.Options, parsed.Problem);
    return parsed;
}

} // namespace

TEST(CommandLine, TakesValuesInEveryGnuForm) {
    // Four spellings of the same request: the value as the next argument or after "=", then short
    // options with the value apart or joined. In "-t2.5" the rest of the word is the value. All
    // four must give identical options.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--output", "a.mkv", "--seconds", "2.5", "--codec", "h264", "--audio-input", "mic"},
             {"--output=a.mkv", "--seconds=2.5", "--codec=h264", "--audio-input=mic"},
             {"-o", "a.mkv", "-t", "2.5", "-c", "h264", "-a", "mic"},
             {"-oa.mkv", "-t2.5", "-ch264", "-amic"}}) {
        const TParsed parsed = Parse(arguments);
        ASSERT_EQ(parsed.Command, TCommand::Record) << parsed.Problem;
        EXPECT_EQ(parsed.Options.Output, "a.mkv");
        // Exact comparison is fine here because 2.5 has an exact binary form; a value such as 0.1
        // would depend on how the text is rounded.
        EXPECT_EQ(parsed.Options.Seconds, 2.5);
        EXPECT_EQ(parsed.Options.Codec, "h264");
        EXPECT_EQ(parsed.Options.AudioInputs, std::vector<std::string>{"mic"});
    }
    // Flags bundled, a value after them, and recorder settings both ways.
    const TParsed parsed = Parse({"-qyr", "25", "--Colors", "pf24bit", "--RecordCursor=false", "-a",
                                  "mic", "--audio-input", "speaker.monitor"});
    // In "-qyr" the letters q and y take no value, so parsing goes on to r, which takes the next
    // argument, 25.
    ASSERT_EQ(parsed.Command, TCommand::Record) << parsed.Problem;
    EXPECT_TRUE(parsed.Options.Quiet);
    EXPECT_TRUE(parsed.Options.Overwrite);
    EXPECT_EQ(parsed.Options.Fps, 25);
    // Recorder settings stay as text, in the order given; "false" is not turned into a bool at
    // this stage.
    EXPECT_EQ(parsed.Options.Settings, (std::vector<std::pair<std::string, std::string>>{
                                           {"Colors", "pf24bit"}, {"RecordCursor", "false"}}));
    // A second source is added after the first instead of replacing it, whichever spelling names
    // it.
    EXPECT_EQ(parsed.Options.AudioInputs, (std::vector<std::string>{"mic", "speaker.monitor"}));

    EXPECT_EQ(Parse({"-h"}).Command, TCommand::Help);
    EXPECT_EQ(Parse({"--version"}).Command, TCommand::Version);
    EXPECT_EQ(Parse({"-V"}).Command, TCommand::Version);
}

TEST(CommandLine, ExpandsALeadingTildeAsAShellWould) {
    // The last argument, 1, replaces a HOME that is already set, so the expected paths do not
    // depend on who runs the tests.
    setenv("HOME", "/home/someone", 1);
    const TParsed parsed =
        Parse({"--output=~/x.avi", "--folder", "~/clips", "--audio-file=~/a~.wav"});
    ASSERT_EQ(parsed.Command, TCommand::Record) << parsed.Problem;
    EXPECT_EQ(parsed.Options.Output, "/home/someone/x.avi");
    // The folder comes back with a closing slash that the argument did not have.
    EXPECT_EQ(parsed.Options.Folder, "/home/someone/clips/");
    // Just the tilde at the start of the value is expanded; the one inside "a~.wav" is part of the
    // name.
    EXPECT_EQ(parsed.Options.AudioFile, "/home/someone/a~.wav");
    EXPECT_EQ(Parse({"-o", "a~/x.avi"}).Options.Output, "a~/x.avi");
}

TEST(CommandLine, RefusesWhatItCannotRecordWithNamingTheOption) {
    struct TCase {
        std::vector<std::string> Arguments;
        // A fragment that must occur in the message, so a row may leave out the end of a long one.
        std::string Problem;
    };
    // Messages repeat the option as it was typed, so -t is not reported as --seconds. The value
    // 1e308 is a finite double and is refused by the upper limit, 365 * 86400 = 31536000. After
    // "--" even "-o" counts as a plain argument. With three -a options the message names the
    // third, "c".
    for (const TCase& each : std::vector<TCase>{
             {{"--secnds", "5"}, "unknown option --secnds; did you mean --seconds? (see --help)"},
             {{"--ouput", "x.avi"}, "unknown option --ouput; did you mean --output?"},
             {{"--colors=pf8bit"}, "unknown option --colors; did you mean --Colors?"},
             {{"--About=x"}, "unknown option --About (see --help)"},
             {{"--MinimizeAppOnStart=true"}, "unknown option --MinimizeAppOnStart"},
             {{"-x"}, "unknown option -x (see --help)"},
             {{"record.avi"}, "unexpected argument \"record.avi\""},
             {{"--", "-o"}, "unexpected argument \"-o\""},
             {{"--seconds"}, "--seconds needs a value"},
             {{"--Colors"}, "--Colors needs a value"},
             {{"--quiet=yes"}, "--quiet takes no value"},
             {{"--seconds", "nan"},
              "bad value \"nan\" for --seconds: it takes a number of seconds "
              "above 0, at most 31536000 (a year)"},
             {{"--seconds", "inf"}, "bad value \"inf\" for --seconds"},
             {{"-t", "1e308"}, "bad value \"1e308\" for -t"},
             {{"--seconds", "0"}, "bad value \"0\" for --seconds"},
             {{"--seconds", "5s"}, "bad value \"5s\" for --seconds"},
             {{"-r", "0"},
              "bad value \"0\" for -r: it takes a whole number of frames a second "
              "from 1 to 1000"},
             {{"--fps", "29.97"}, "bad value \"29.97\" for --fps"},
             {{"--output", "-"}, "the recording cannot go to standard output"},
             {{"--output", ""}, "bad value \"\" for --output: it takes a file name"},
             {{"--format=mov"}, "bad value \"mov\" for --format: it takes avi|mkv|mp4"},
             {{"--codec=H26"}, "bad value \"H26\" for --codec: it takes a FourCC"},
             {{"-a", "a", "-a", "b", "-a", "c"},
              "bad value \"c\" for -a: it takes two sources at most"},
             {{"--answer=maybe"}, "bad value \"maybe\" for --answer: it takes yes or no"},
         }) {
        const TParsed parsed = Parse(each.Arguments);
        // The failure text reads Arguments[0], so each row needs at least one argument. EXPECT
        // lets the remaining rows run after a failure.
        EXPECT_EQ(parsed.Command, TCommand::Refused) << each.Arguments[0];
        EXPECT_NE(parsed.Problem.find(each.Problem), std::string::npos)
            << each.Arguments[0] << ": " << parsed.Problem;
    }
}

TEST(CommandLine, ClosestNameTakesTyposButNotOtherWords) {
    const std::vector<std::string> names{"--seconds", "--output", "--codec", "--Colors"};
    EXPECT_EQ(ClosestName("--secnods", names), "--seconds"); // two letters swapped
    // Six letters differ in case, yet the name is found, so case must not count as ordinary typing
    // errors.
    EXPECT_EQ(ClosestName("--COLORS", names), "--Colors");
    EXPECT_EQ(ClosestName("--outptu", names), "--output");
    // An empty result means that no name is near enough to suggest.
    EXPECT_EQ(ClosestName("--volume", names), "");
}

TEST(CommandLine, HelpFitsEightyColumnsAndNamesEveryOptionWithItsDefault) {
    const std::string help = HelpText();
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    // The space or newline that ends an entry is part of the check: it shows that the placeholder
    // stops there, and for --audio-input that nothing else follows on its line.
    for (const char* entry :
         {"  -o, --output FILE ", "  -t, --seconds N ", "  -r, --fps N ", "  -c, --codec FOURCC ",
          "  -a, --audio-input NAME\n", "  -y, --overwrite ", "  -q, --quiet ", "  -h, --help ",
          "  -V, --version ", "\nWhat to record:\n", "\nSound:\n", "\nFiles:\n", "\nOther:\n"})
        EXPECT_NE(help.find(entry), std::string::npos) << entry;
    // The names come from the setter's own list, so a setting added there without a help entry
    // fails here.
    for (const TSettingHelp& setting : SettableProperties()) {
        EXPECT_NE(help.find("  --" + setting.Name + " "), std::string::npos) << setting.Name;
        EXPECT_FALSE(setting.Default.empty()) << setting.Name;
    }
    // FreeHand is refused as a ScreenRegion value, so the help must not offer it.
    EXPECT_EQ(help.find("FreeHand"), std::string::npos);
    EXPECT_EQ(help.find("SelObject"), std::string::npos);
}

TEST(CommandLine, SettingsRefuseValuesOutOfTheirRange) {
    TOrvane recorder;
    struct TCase {
        std::string Name, Value, Problem;
    };
    // 2147483647 still fits a 32-bit int and 99999999999 does not, yet both must give the same
    // range message. "$1000000" is one above $FFFFFF, the largest three-byte colour.
    for (const TCase& each : std::vector<TCase>{
             {"ScreenArea.ScreenWidth", "0",
              "bad value \"0\" for --ScreenArea.ScreenWidth: it takes a whole number from 1 to "
              "32767"},
             {"KeyFramesEvery", "0", "it takes a whole number from 1 to 100000"},
             {"KeyFramesEvery", "-5", "it takes a whole number from 1 to 100000"},
             {"AudioFormatIndex", "-1", "it takes a whole number from 0 to 19"},
             {"AudioFormatIndex", "2147483647", "it takes a whole number from 0 to 19"},
             {"AudioFormatIndex", "99999999999", "it takes a whole number from 0 to 19"},
             {"ScreenArea.ScreenRegion", "FreeHand",
              "it takes one of FullScreen|FixedStable|FixedMoving"},
             {"CurrentMonitor", "0", "it takes a monitor from 1 to"},
             {"FilterValues.ValueBrightness", "256", "it takes a whole number from -2550 to 255"},
             {"RegionColor1", "$1000000",
              "it takes clBlack, clRed, clLime, clBlue, clWhite or "
              "$BBGGRR"},
         })
        EXPECT_NE(SetPropertyFromText(recorder, each.Name, each.Value).find(each.Problem),
                  std::string::npos)
            << each.Name << "=" << each.Value << ": "
            << SetPropertyFromText(recorder, each.Name, each.Value);
    // All rows share one recorder, so these values show that a refused text leaves the property as
    // it was.
    EXPECT_EQ(recorder.KeyFramesEvery(), 300);
    EXPECT_EQ(recorder.ScreenArea().ScreenWidth(), 300);
}

TEST(ProgressText, OneLineWithTheTimeTheCountsTheSizeAndTheName) {
    const TElapsedParts elapsed{0, 0, 4, 931};
    // 1258291 bytes / 1048576 is shown as 1.2 MB. The whole line takes 82 columns, which fits in
    // the 83 given.
    EXPECT_EQ(
        RecordingProgressText(elapsed, 248, 0, 50.0, 1258291, "Capture2027-01-05-02-31-42.avi", 83),
        "0:00:04.9  248 frames  0 dropped  50.0 fps  1.2 MB  Capture2027-01-05-02-31-42.avi");
    // A narrow terminal: the name loses its middle, the extension stays; then it goes.
    const std::string narrow =
        RecordingProgressText(elapsed, 248, 0, 50.0, 1258291, "Capture2027-01-05-02-31-42.avi", 60);
    // The part before the name takes 52 columns and "Cap…avi" 7, so 59 of the 60 are used.
    EXPECT_EQ(narrow, "0:00:04.9  248 frames  0 dropped  50.0 fps  1.2 MB  Cap\u2026avi");
    // The name is dropped whole while the counts and size stay. The ull suffix matters: 5 << 30
    // overflows an int.
    EXPECT_EQ(RecordingProgressText({1, 2, 3, 40}, 1, 2, 3.0, 5ull << 30, "x.avi", 40),
              "1:02:03.0  1 frames  2 dropped  3.0 fps  5.00 GB");
}
