// What the start tells the player about the disc it mounts, seen in real
// headless runs of the game program: a cue sheet that falls back to one of
// its files, and images the drive cannot mount.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// The test disc's data track as data.bin in dir.
void put_data_track(const fs::path& dir) {
    const fs::path cue = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue;
    fs::copy_file(cue.parent_path() / "boot.bin", dir / "data.bin", fs::copy_options::overwrite_existing);
}

// A cue sheet that lost one of its files boots from the other with a
// warning the player sees and the run report keeps; an image the drive
// cannot mount is refused without calling it verified.
TEST(DiscMountMessages, TheStartSaysWhatItMountedInPlaceOfTheChosenDisc) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    put_data_track(dir.path());
    write_file(dir / "second.cue",
               "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
               "FILE \"music.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    write_file(dir / "first.cue",
               "FILE \"gone.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
               "FILE \"data.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n");
    write_file(dir / "empty.bin", "");
    write_file(dir / "text.cue", "this is not a cue sheet at all\nbut some words\n");
    // A sheet larger than a sheet may be, and one whose gap reaches the
    // largest sector address, so that its data runs past it.
    write_file(dir / "big.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n" +
                                    std::string(2u << 20, ' ') + "\n");
    write_file(dir / "gap.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    PREGAP 65535:57:74\n"
                                "    INDEX 01 00:00:00\n");
    const auto falling_back = [](const std::string& sheet) {
        return "The cue sheet \"" + sheet +
               "\" does not resolve to a usable BINARY payload; falling back to \"data.bin\". CD audio tracks "
               "described by the cue will not be available.";
    };
    const std::string unmountable =
        "The disc image was found, but it is not a disc image the CD-ROM drive can mount, so the game would boot "
        "with an empty drive.\n\nSelected:\n";
    struct Case {
        const char* disc;
        int status;
        std::string shown;         // on standard error, after the title
        std::string disc_warning;  // the run report's, as JSON
    };
    const std::vector<Case> cases = {
        {"second.cue", 0, "Disc Image Warning: " + falling_back("second.cue"),
         Tamarind::test::json_text(falling_back("second.cue"))},
        {"first.cue", 0, "Disc Image Warning: " + falling_back("first.cue"),
         Tamarind::test::json_text(falling_back("first.cue"))},
        {"empty.bin", 1,
         "Disc Could Not Be Mounted: " + unmountable + (dir / "empty.bin").string() +
             "\n\nThe drive could not mount the image: \"" + (dir / "empty.bin").string() + "\": file is empty.\n\nIf this",
         "null"},
        {"text.cue", 1,
         "Disc Could Not Be Mounted: " + unmountable + (dir / "text.cue").string() +
             "\n\nThe cue sheet \"text.cue\" names no FILE.\n\nIf this",
         "null"},
        {"gap.cue", 1,
         "Disc Could Not Be Mounted: " + unmountable + (dir / "gap.cue").string() +
             "\n\nThe drive could not mount the image: image layout runs past the largest sector address.\n\nIf "
             "this",
         "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        const Tamarind::test::GameRun r = Tamarind::test::run_one_frame(dir.path(), dir / c.disc);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("found and verified"), std::string::npos) << r.err;
        EXPECT_NE(r.report.find("\"disc_warning\": " + c.disc_warning + ","), std::string::npos) << r.report;
        if (c.status == 0)
            EXPECT_NE(r.out.find("hello from the guest"), std::string::npos) << r.out;
        else
            EXPECT_NE(Tamarind::test::refusal_json_of(r.report).find("\"kind\": \"disc_not_mounted\""),
                      std::string::npos);
    }
    // A sheet larger than a sheet may be is refused with that reason, not
    // called missing.
    const Tamarind::test::GameRun big = Tamarind::test::run_one_frame(dir.path(), dir / "big.cue");
    EXPECT_EQ(big.status, 1) << big.out << big.err;
    EXPECT_NE(big.err.find("Disc Image Incomplete: The cue sheet could not be read: is larger than 1048576 "
                           "bytes"),
              std::string::npos)
        << big.err;
    EXPECT_EQ(big.err.find("Not Found"), std::string::npos) << big.err;
    // The whole sheet mounts without a word.
    write_file(dir / "whole.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    const Tamarind::test::GameRun whole = Tamarind::test::run_one_frame(dir.path(), dir / "whole.cue");
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_EQ(whole.err.find("Disc Image Warning"), std::string::npos) << whole.err;
    EXPECT_NE(whole.report.find("\"disc_warning\": null,"), std::string::npos) << whole.report;
}

// A sheet saved with a UTF-8 byte-order mark in front of its FILE line boots
// as the same sheet without it, with nothing to say.
TEST(DiscMountMessages, ASheetSavedWithAByteOrderMarkBootsWithoutAWord) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    put_data_track(dir.path());
    write_file(dir / "marked.cue",
               "\xEF\xBB\xBF" "FILE \"data.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    const Tamarind::test::GameRun r = Tamarind::test::run_one_frame(dir.path(), dir / "marked.cue");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("hello from the guest"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Disc Image Warning"), std::string::npos) << r.err;
    EXPECT_NE(r.report.find("\"disc_warning\": null,"), std::string::npos) << r.report;
}

// A sheet that describes tracks or indexes no disc can hold still boots (the
// data the game reads is there), and the player is told what in it is wrong,
// as for a sheet that lost a file.
TEST(DiscMountMessages, ASheetWithImpossibleTracksOrIndexesBootsWithAWarning) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    put_data_track(dir.path());
    const std::string file = "FILE \"data.bin\" BINARY\n";
    struct Case {
        const char* sheet;
        std::string text;
        std::string doubt;
    };
    const std::vector<Case> cases = {
        {"past.cue", file + "  TRACK 01 MODE2/2352\n    INDEX 01 99:59:74\n",
         "INDEX 01 99:59:74 of track 01 lies past the end of \"data.bin\", which holds "},
        {"ninety-nine.cue", file + "  TRACK 99 MODE2/2352\n    INDEX 01 00:00:00\n",
         "the first track is numbered 99, not 01"},
        {"zero.cue", file + "  TRACK 00 MODE2/2352\n    INDEX 01 00:00:00\n",
         "TRACK 00 is no track number: tracks are numbered 01 to 99"},
        {"frames.cue", file + "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:75\n",
         "INDEX 01 00:00:75 of track 01 is no time on a disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        write_file(dir / c.sheet, c.text);
        const Tamarind::test::GameRun r = Tamarind::test::run_one_frame(dir.path(), dir / c.sheet);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("hello from the guest"), std::string::npos) << r.out;
        const std::string said = "Disc Image Warning: The cue sheet \"" + std::string(c.sheet) +
                                 "\" describes tracks no disc can have:\n- " + c.doubt;
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_NE(r.report.find("\"disc_warning\": \"The cue sheet \\\"" + std::string(c.sheet)), std::string::npos)
            << r.report;
    }
}

}  // namespace
