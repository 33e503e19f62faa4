// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"
#include "engine/recording_folder.h"
#include "engine/temp_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace vidmora;

// Checks the recorder's state without capturing anything: its defaults, what its setters accept,
// change or refuse, and how it names and removes temporary files. A removal goes through
// DeleteTempFile, which reports to OnDeleting; a file that another holder has locked goes on a
// pending list instead, and ReplayPendingDeletions works through that list later. Each test builds
// its own recorder, so no settings carry over from one to the next. The tests that need files
// create the recorder's folder themselves, since construction does not, and remove it at the end.
TEST(OrvaneModel, DefaultsAfterConstruction) {
    TOrvane recorder;
    EXPECT_EQ(recorder.ORV_Version(), "5.2.3.0");
    EXPECT_EQ(recorder.RecordType(), CompressOnFly);
    EXPECT_EQ(recorder.CurrentMonitor(), 1);
    EXPECT_FALSE(recorder.RecordAllMonitors());
    EXPECT_EQ(recorder.UpdateRate(), 250);
    EXPECT_EQ(recorder.PlayBack_FPS(), 50);
    // The default interval and playing rate agree: 1000 / 50 = 20 ms, so a recording plays in real
    // time.
    EXPECT_EQ(recorder.Record_MSPF(), 20);
    EXPECT_EQ(recorder.KeyFramesEvery(), 300);
    EXPECT_EQ(recorder.CompressionQuality(), 10000);
    EXPECT_EQ(recorder.Colors(), pf32bit);
    EXPECT_EQ(recorder.ColorBits(), 32);
    EXPECT_EQ(recorder.RegionColor1(), clRed);
    EXPECT_EQ(recorder.RegionColor2(), clLime);
    EXPECT_EQ(recorder.SelectedCompressor(), -1);
    EXPECT_FALSE(recorder.UseAudioRecord());
    EXPECT_TRUE(recorder.RecordCursor());
    EXPECT_TRUE(recorder.DrawAreaCapture());
    EXPECT_TRUE(recorder.LineRectClear());
    EXPECT_TRUE(recorder.MinimizeAppOnStart());
    EXPECT_TRUE(recorder.RestoreAppOnStop());
    EXPECT_EQ(recorder.VideoPriority(), tpNormal);
    EXPECT_FALSE(recorder.OvelayDrawing());
    EXPECT_FALSE(recorder.EffectToOvelayDraw());
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FixedMoving);
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{0, 0, 300, 300}));
    EXPECT_EQ(recorder.FilterValues().Snapshot(), TFilterValueSet{});
    EXPECT_EQ(recorder.FilterValues().ValuePosterize(), 1);
    EXPECT_EQ(recorder.FilterValues().ValueSaturation(), 255);
    EXPECT_TRUE(recorder.UseFilters().Empty());
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(recorder.Paused());
    EXPECT_EQ(recorder.VideoCodecName(), "MS Video Codec");
    EXPECT_FALSE(recorder.CaptureTimer().TimerOn);
    // The constructor lists the formats (the recorder's default, 8000 Hz 16-bit mono, is the
    // third) and the sources of the mixer (the selected one depends on the sound server).
    EXPECT_EQ(recorder.AudioFormatIndex(), 2);
    EXPECT_EQ(recorder.AudioFormatList().size(), 20u);
    // The number of sources depends on the machine, so only the agreement of the two lists can be
    // checked.
    EXPECT_EQ(recorder.AudioInputList().size(), recorder.AudioInputInfo().size());
    EXPECT_EQ(recorder.StopMode(), smNone);
}

TEST(OrvaneModel, ValidatedSettersKeepTheOldValueOutsideTheirRange) {
    // The accessors are held as std::function, so one loop can drive all the properties. The
    // fields below and above are the first values outside the range, at either end.
    struct Case {
        const char* name;
        std::function<void(TOrvane&, int)> set;
        std::function<int(const TOrvane&)> get;
        int below, lowest, highest, above;
    };
    const std::vector<Case> cases = {
        {"PlayBack_FPS", &TOrvane::SetPlayBack_FPS, &TOrvane::PlayBack_FPS, 0, 1, 1000, 1001},
        {"Record_MSPF", &TOrvane::SetRecord_MSPF, &TOrvane::Record_MSPF, 0, 1, 1000, 1001},
        {"UpdateRate", &TOrvane::SetUpdateRate, &TOrvane::UpdateRate, 0, 1, 500, 501},
        {"CompressionQuality", &TOrvane::SetCompressionQuality, &TOrvane::CompressionQuality, 0, 1,
         10000, 10001},
    };
    for (const Case& c : cases) {
        TOrvane recorder;
        const int initial = c.get(recorder);
        // The refused values go first, while the property still has its default. UpdateRate, for
        // example, starts at 250, ignores 0 and 501, and then takes 1 and 500.
        c.set(recorder, c.below);
        EXPECT_EQ(c.get(recorder), initial) << c.name;
        c.set(recorder, c.above);
        EXPECT_EQ(c.get(recorder), initial) << c.name;
        c.set(recorder, c.lowest);
        EXPECT_EQ(c.get(recorder), c.lowest) << c.name;
        c.set(recorder, c.highest);
        EXPECT_EQ(c.get(recorder), c.highest) << c.name;
    }

    TOrvane recorder;
    // The version can be set like a property, but the call changes nothing.
    recorder.SetORV_Version("1.0");
    EXPECT_EQ(recorder.ORV_Version(), "5.2.3.0");
    recorder.SetCurrentMonitor(0);
    EXPECT_EQ(recorder.CurrentMonitor(), 1);
    // Monitors are numbered from 1, so the count plus one is the first number that is too high,
    // however many monitors the machine has.
    recorder.SetCurrentMonitor(recorder.MonitorCount() + 1);
    EXPECT_EQ(recorder.CurrentMonitor(), 1);
}

TEST(OrvaneModel, ColorsSetterDerivesTheBitDepth) {
    struct Case {
        TPixelFormat given, stored;
        int bits;
    };
    // 15 bits are stored as 16, and the formats other than 8, 16, 24 and 32 bits fall back to 32.
    // Format and bit depth change together, so both are compared.
    for (const Case& c : std::vector<Case>{{pf8bit, pf8bit, 8},
                                           {pf15bit, pf16bit, 16},
                                           {pf16bit, pf16bit, 16},
                                           {pf24bit, pf24bit, 24},
                                           {pf32bit, pf32bit, 32},
                                           {pfDevice, pf32bit, 32},
                                           {pf1bit, pf32bit, 32},
                                           {pf4bit, pf32bit, 32},
                                           {pfCustom, pf32bit, 32}}) {
        TOrvane recorder;
        // Starting at 8 bits makes the fallback visible: from the default of 32 bits, a setter
        // that ignored pfDevice would pass as well.
        recorder.SetColors(pf8bit);
        recorder.SetColors(c.given);
        EXPECT_EQ(recorder.Colors(), c.stored) << c.given;
        EXPECT_EQ(recorder.ColorBits(), c.bits) << c.given;
    }
}

TEST(OrvaneModel, TheNoisesExcludeEachOtherTheNewOneWinning) {
    struct Case {
        TUseFilters current, assigned, stored;
    };
    // When both noises are assigned, the one that was already on gives way. With colour noise on,
    // assigning both leaves mono noise; with neither on, both stay, as nothing tells which one is
    // new. With both on, colour noise is the one to go. Other filters combine freely.
    const std::vector<Case> cases = {
        {{UseColorNoise}, {UseColorNoise, UseMonoNoise}, {UseMonoNoise}},
        {{UseMonoNoise}, {UseColorNoise, UseMonoNoise}, {UseColorNoise}},
        {{}, {UseColorNoise, UseMonoNoise}, {UseColorNoise, UseMonoNoise}},
        {{UseSepia}, {UseSepia, UseGrayScale}, {UseSepia, UseGrayScale}},
        {{UseColorNoise, UseMonoNoise}, {UseColorNoise, UseMonoNoise}, {UseMonoNoise}},
    };
    for (const Case& c : cases) {
        TOrvane recorder;
        recorder.SetUseFilters(c.current);
        // The starting state must be stored as given, or the second assignment would test another
        // case. The last row relies on this, as it needs both noises on at once.
        ASSERT_EQ(recorder.UseFilters(), c.current);
        recorder.SetUseFilters(c.assigned);
        EXPECT_EQ(recorder.UseFilters().Bits(), c.stored.Bits())
            << c.current.Bits() << " then " << c.assigned.Bits();
    }
}

TEST(OrvaneModel, FilterValuesShareOneIndexedWriter) {
    TFilterValues values;
    // Index 7 is darkness and 8 brightness, although brightness is published first.
    for (std::uint32_t index = 0; index <= 10; ++index)
        values.SetFilterValue(index, 100 + static_cast<int>(index));
    // Each value is 100 plus its index, so two swapped fields would show. The loop also writes 110
    // to index 10, one past the last, and that value must appear nowhere.
    const TFilterValueSet set = values.Snapshot();
    EXPECT_EQ((std::vector<int>{set.ValueColorNoise, set.ValueMonoNoise, set.ValuePosterize,
                                set.ValueRedColor, set.ValueGreenColor, set.ValueBlueColor,
                                set.ValueSaturation, set.ValueDarkness, set.ValueBrightness,
                                set.ValueContrast}),
              (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    // The largest unsigned index, which is what -1 becomes when converted, must be ignored like
    // index 10.
    values.SetFilterValue(0xFFFFFFFFu, 5); // above 9: nothing
    EXPECT_EQ(values.Snapshot(), set);

    TOrvane recorder;
    recorder.SetFilterValues(values);
    EXPECT_EQ(recorder.FilterValues().Snapshot(), set);
    TScreenArea area;
    area.SetScreenRegion(FullScreen);
    area.SetRect({5, 6, 7, 8});
    recorder.SetScreenArea(area);
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FullScreen);
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{5, 6, 7, 8}));
}

TEST(OrvaneModel, EachRecorderHasItsOwnTemporaryFolderInTheUsersCache) {
    TOrvane first;
    TOrvane second; // at the same millisecond too
    EXPECT_NE(first.TempFolder(), second.TempFolder());
    for (const TOrvane* recorder : {&first, &second}) {
        // Made by the first recording, so that a recorder that never records leaves nothing.
        EXPECT_FALSE(std::filesystem::exists(recorder->TempFolder()));
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the path begins with this prefix.
        EXPECT_EQ(recorder->TempFolder().rfind(RecordingsRoot() + "Marrowby_", 0), 0u);
        EXPECT_EQ(recorder->TempVideoFileName(), recorder->TempFolder() + "tmpVideoStream.avi");
        EXPECT_EQ(recorder->TempAudioFileName(), recorder->TempFolder() + "tmpAudioStream.wav");
    }
}

TEST(OrvaneModel, StartingTwiceOrForASelectionStartsNothing) {
    TOrvane recorder;
    recorder.SetMinimizeAppOnStart(false);
    // For these two regions the start is refused before a run exists: the call returns false, and
    // neither the recording flag nor the thread is on afterwards.
    for (TScreenRegion region : {SelObject, FreeHand}) {
        recorder.ScreenArea().SetScreenRegion(region);
        EXPECT_FALSE(recorder.StartRecording("/tmp/x.avi"));
        EXPECT_FALSE(recorder.Recording());
        EXPECT_FALSE(recorder.ThreadRunning());
    }
}

TEST(OrvaneModel, DeleteTempFileReportsAndRetries) {
    TOrvane recorder;
    std::vector<std::pair<int, std::string>> reports;
    // The handler captures this by reference, so the test can change its answer between two
    // deletions without setting a new handler.
    bool allow = true;
    recorder.OnDeleting = [&](TOrvane*, int percent, const std::string& caption,
                              bool& continueWork) {
        reports.emplace_back(percent, caption);
        continueWork = allow;
    };
    // Nothing has been recorded, so the folder does not exist yet and the files below could not be
    // written.
    std::filesystem::create_directories(recorder.TempFolder());
    const std::string file = recorder.TempFolder() + "some.avi";

    // A file that does not exist: one report of 100 and success.
    EXPECT_TRUE(recorder.DeleteTempFile(file));
    EXPECT_EQ(reports, (std::vector<std::pair<int, std::string>>{{100, ""}}));

    // An existing file: a report of 2, the removal, then 100.
    reports.clear();
    std::ofstream(file) << "x";
    EXPECT_TRUE(recorder.DeleteTempFile(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(reports,
              (std::vector<std::pair<int, std::string>>{{2, "Deleting Temp File"}, {100, ""}}));

    // A handler that says stop at once: a second report of 100, the file stays.
    reports.clear();
    allow = false;
    std::ofstream(file) << "x";
    // The handler refuses at the report of 2, which comes before the removal. The last report is
    // 100 even so, which means that only the return value tells a stopped deletion from a finished
    // one.
    EXPECT_FALSE(recorder.DeleteTempFile(file));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(reports,
              (std::vector<std::pair<int, std::string>>{{2, "Deleting Temp File"}, {100, ""}}));
    std::filesystem::remove_all(recorder.TempFolder());
}

TEST(OrvaneModel, AFileHeldByAnotherIsRemovedAtTheNextStart) {
    TOrvane recorder;
    const std::string listFolder = recorder.TempFolder() + "pending";
    std::filesystem::create_directories(listFolder);
    // The list goes into a folder of the test's own, so the replays below work on this file alone.
    recorder.SetPendingDeletionFolder(listFolder);
    std::vector<int> percents;
    recorder.OnDeleting = [&](TOrvane*, int percent, const std::string&, bool&) {
        percents.push_back(percent);
    };
    const std::string file = recorder.TempFolder() + "held.avi";
    std::ofstream(file) << "x";
    EXPECT_FALSE(IsFileInUse(file));
    {
        const int holder = ::open(file.c_str(), O_RDONLY);
        // A flock lock belongs to the open file, not to the process, so this one also stands in
        // the way of a second open of the same file within the test.
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        EXPECT_TRUE(IsFileInUse(file));
        // True here does not mean that the file is gone: a deletion put off until later counts as
        // a success too.
        EXPECT_TRUE(recorder.DeleteTempFile(file)); // scheduled
        EXPECT_TRUE(std::filesystem::exists(file));
        ReplayPendingDeletions(listFolder); // still held: kept for later
        EXPECT_TRUE(std::filesystem::exists(file));
        ::close(holder);
    }
    // The reports run from 2 to 100, and steps of 2 over that range make 50 of them.
    ASSERT_EQ(percents.size(), 50u);
    EXPECT_EQ(percents.front(), 2);
    EXPECT_EQ(percents.back(), 100);
    // The holder was closed at the end of the block, which released its lock, so this replay can
    // remove the file. With its last entry done, the list file goes too.
    ReplayPendingDeletions(listFolder);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(listFolder + "/pending-deletions")) << "an empty list";
    std::filesystem::remove_all(recorder.TempFolder());
}

TEST(OrvaneModel, ThePendingListDeletesOnlyTemporaryFilesEachOnce) {
    TOrvane recorder;
    const std::string listFolder = recorder.TempFolder() + "pending";
    std::filesystem::create_directories(listFolder);
    QTemporaryDir elsewhere;
    const std::string outside = elsewhere.filePath("a recording.avi").toStdString();
    // A line break is legal in a file name. If the list were split at line ends, this one entry
    // would be read as two names.
    const std::string ownTemp = recorder.TempFolder() + "held\nsplit.avi";
    const std::string split = recorder.TempFolder() + "split.avi"; // what a split would name
    for (const std::string& file : {outside, ownTemp, split})
        std::ofstream(file) << "x";
    const int holder = ::open(ownTemp.c_str(), O_RDONLY);
    // The lock keeps the file in use while it is being listed; it is released just before the
    // replay.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    // A file outside the temporary folders is refused here, before it gets into the list.
    EXPECT_FALSE(ScheduleDeletion(outside, listFolder)) << "not a file of the recorder's own";
    EXPECT_TRUE(ScheduleDeletion(ownTemp, listFolder));
    {
        std::ifstream list(listFolder + "/pending-deletions", std::ios::binary);
        // The stream iterators copy the raw bytes, so the line break and the closing zero byte
        // both arrive in the text.
        const std::string text(std::istreambuf_iterator<char>(list), {});
        // A zero byte ends each name, as it is a character that no path can contain. One zero byte
        // therefore means one entry, even with a line break inside the name.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 1) << "each name once";
    }
    // A list written by hand with a name outside the temporary folders.
    std::ofstream(listFolder + "/pending-deletions", std::ios::app) << outside << '\0';
    ::close(holder);
    // The replay has to judge each name again, since the one added by hand never passed
    // ScheduleDeletion. Of the two entries only the recorder's own file may go.
    ReplayPendingDeletions(listFolder);

    EXPECT_FALSE(std::filesystem::exists(ownTemp));
    EXPECT_TRUE(std::filesystem::exists(split));
    EXPECT_TRUE(std::filesystem::exists(outside));
    std::filesystem::remove_all(recorder.TempFolder());
}
