// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/property_setters.h"

#include <gtest/gtest.h>

using namespace vidmora;

// These tests drive SetPropertyFromText, which takes a setting's name and value as text and
// changes the matching property of a recorder. An empty result means the value was applied;
// otherwise the result is the full reason for the refusal. One test reads accepted values back
// through the typed getters, the other checks the exact messages and then that the defaults are
// still there. Each test has its own recorder, but the rows within a test share it, so their
// changes add up.
TEST(PropertySetters, TextSetsEveryKindOfSetting) {
    TOrvane recorder;
    // Dotted names reach into the recorder's nested objects. Several values sit on a limit: -2550
    // is the lowest brightness and 19 the highest audio format index. A negative left edge is
    // accepted, while a width must be at least 1.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"Colors", "pf24bit"},
        {"RecordType", "NoCompress"},
        {"PlayBack_FPS", "60"},
        {"RecordCursor", "false"},
        {"RegionColor2", "$00FF00"},
        {"VideoPriority", "tpHigher"},
        {"ScreenArea.ScreenRegion", "FixedStable"},
        {"ScreenArea.ScreenLeft", "-100"},
        {"ScreenArea.ScreenWidth", "640"},
        {"FilterValues.ValueBrightness", "-2550"},
        {"FilterValues.TypeScreenRotate", "RVertical"},
        {"UseFilters", "UseSepia,UseBrightness"},
        {"UseAudioRecord", "true"},
        {"AudioFormatIndex", "19"},
    };
    for (const auto& [name, value] : settings)
        EXPECT_EQ(SetPropertyFromText(recorder, name, value), "") << name;
    EXPECT_EQ(recorder.Colors(), pf24bit);
    EXPECT_EQ(recorder.RecordType(), NoCompress);
    EXPECT_EQ(recorder.PlayBack_FPS(), 60);
    EXPECT_FALSE(recorder.RecordCursor());
    EXPECT_EQ(recorder.RegionColor2(), 0x00FF00);
    EXPECT_EQ(recorder.VideoPriority(), tpHigher);
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FixedStable);
    // The rectangle holds left, top, width and height: -100 and 640 were set above, while 0 and
    // 300 are the defaults of the two that were not.
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{-100, 0, 640, 300}));
    EXPECT_EQ(recorder.FilterValues().ValueBrightness(), -2550);
    EXPECT_EQ(recorder.FilterValues().TypeScreenRotate(), RVertical);
    // The comma-separated names become one set.
    EXPECT_EQ(recorder.UseFilters(), (TUseFilters{UseSepia, UseBrightness}));
    EXPECT_TRUE(recorder.UseAudioRecord());
    EXPECT_EQ(recorder.AudioFormatIndex(), 19);
}

TEST(PropertySetters, UnknownNamesAndBadValuesAreRefusedWithAReason) {
    TOrvane recorder;
    struct Case {
        std::string name, value, problem;
    };
    // Unlike a search for a fragment, the comparison is with the whole message, so any change of
    // wording must be made here too. 2147483000 fits an int, but adding a width of 648 would pass
    // 2147483647.
    for (const Case& c : std::vector<Case>{
             {"Colours", "pf24bit", "unknown setting --Colours"},
             {"About", "x", "unknown setting --About"},
             {"Colors", "24",
              "bad value \"24\" for --Colors: it takes one of "
              "pf8bit|pf15bit|pf16bit|pf24bit|pf32bit"},
             {"PlayBack_FPS", "0",
              "bad value \"0\" for --PlayBack_FPS: it takes a whole number from 1 to 1000"},
             {"PlayBack_FPS", "sixty",
              "bad value \"sixty\" for --PlayBack_FPS: it takes a whole number from 1 to 1000"},
             {"RecordCursor", "maybe",
              "bad value \"maybe\" for --RecordCursor: it takes true or false"},
             // Beyond any screen and any list: refused before any sum can overflow.
             {"ScreenArea.ScreenLeft", "2147483000",
              "bad value \"2147483000\" for --ScreenArea.ScreenLeft: it takes a whole number "
              "from -32767 to 32767"},
             {"ScreenArea.ScreenTop", "-2147483648",
              "bad value \"-2147483648\" for --ScreenArea.ScreenTop: it takes a whole number "
              "from -32767 to 32767"},
             {"ScreenArea.ScreenWidth", "32768",
              "bad value \"32768\" for --ScreenArea.ScreenWidth: it takes a whole number from 1 "
              "to 32767"},
             {"ScreenArea.ScreenHeight", "-1",
              "bad value \"-1\" for --ScreenArea.ScreenHeight: it takes a whole number from 1 to "
              "32767"},
             {"AudioFormatIndex", "20",
              "bad value \"20\" for --AudioFormatIndex: it takes a whole number from 0 to 19"},
             {"UseFilters", "UseSepia,UseBlur",
              "bad value \"UseSepia,UseBlur\" for --UseFilters: it takes a comma-separated list "
              "of UseReverseColor|UseGrayScale|UseSepia|UseRotateImage|UseColorNoise|"
              "UseMonoNoise|UsePosterize|UseColorAdjust|UseSaturation|UseDarkness|"
              "UseBrightness|UseContrast"},
         })
        EXPECT_EQ(SetPropertyFromText(recorder, c.name, c.value), c.problem) << c.name;
    // Still the default after both "0" and "sixty" were refused.
    EXPECT_EQ(recorder.PlayBack_FPS(), 50);
    // The refused list began with a valid name, UseSepia. The empty set shows that one unknown
    // name rejects the list as a whole and nothing is applied in part.
    EXPECT_TRUE(recorder.UseFilters().Empty());
    // All four sides were given a value out of range, and none of them moved.
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{0, 0, 300, 300}));
}
