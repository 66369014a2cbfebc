#include <gtest/gtest.h>

#include <sys/stat.h>

#include "runtime/disc/cue_sheet.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

CueSheet parse(const TempDir& dir, const std::string& text) {
    write_file(dir / "d.cue", text);
    return parse_cue_sheet(dir / "d.cue");
}

TEST(CueSheet, FileNamesTypesAndResolution) {
    TempDir dir;
    write_file(dir / "My Game (Track 1).bin", "x");
    write_file(dir / "Track2.BIN", "x");
    const CueSheet s = parse(dir,
                             "FILE \"My Game (Track 1).bin\" binary\n"
                             "FILE sub\\track2.bin BINARY\n"  // backslash, other case, missing folder
                             "FILE track2.bin BINARY\n"
                             "FILE \"x.bin\" MOTOROLA\n"
                             "FILE \"\" BINARY\n");        // no name: no file
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.files.size(), 4u);
    EXPECT_EQ(s.files[0].name, "My Game (Track 1).bin");
    EXPECT_TRUE(s.files[0].binary);
    EXPECT_TRUE(s.files[0].exists);
    EXPECT_EQ(s.files[1].name, "sub\\track2.bin");
    EXPECT_FALSE(s.files[1].exists);
    EXPECT_EQ(s.files[1].path, dir.path() / "sub/track2.bin");
    // Different case on a case-sensitive file system: found by listing.
    EXPECT_TRUE(s.files[2].exists);
    EXPECT_EQ(s.files[2].path.filename(), "Track2.BIN");
    EXPECT_FALSE(s.files[3].binary);
    EXPECT_TRUE(s.has_non_binary_file());
    EXPECT_FALSE(s.usable());
}

// A name written with backslashes and in another case than the file on disk
// (a sheet made on a case-blind system) finds the file in its folder.
TEST(CueSheet, ABackslashedNameInAnotherCaseFindsTheFileInItsFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "disc");
    write_file(dir / "disc" / "Track01.bin", "x");
    const CueSheet s = parse(dir, "FILE \"disc\\TRACK01.BIN\" BINARY\n");
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0].name, "disc\\TRACK01.BIN");
    EXPECT_TRUE(s.files[0].exists);
    EXPECT_EQ(s.files[0].path, dir.path() / "disc" / "Track01.bin");
}

TEST(CueSheet, TracksIndexesAndGaps) {
    TempDir dir;
    write_file(dir / "a.bin", "x");
    const CueSheet s = parse(dir,
                             "REM comment\r\n"
                             "INDEX 01 00:00:00\r\n"  // before any FILE: ignored
                             "FILE \"a.bin\" BINARY\r\n"
                             "  TRACK 01 MODE2/2352\r\n"
                             "    INDEX 01 00:00:00\r\n"
                             "  POSTGAP 00:00:30\r\n"
                             "  TRACK 02 AUDIO\r\n"
                             "    FLAGS DCP\r\n"
                             "    PREGAP 00:02:00\r\n"
                             "    INDEX 00 58:10:20\r\n"
                             "    INDEX 01 58:12:20\r\n"
                             "    PREGAP 00:09:00\r\n"  // after INDEX 01: ignored
                             "  TRACK 03 MODE1/2048\r\n"
                             "    INDEX 01 60:00:00\r\n"
                             "  TRACK 04 CDG\r\n"
                             "    INDEX 01 61:00:00\r\n"
                             "  TRACK 05 MODE2/2336\r\n"
                             "  TRACK 06 MODE2/2352\r\n"); // no INDEX 01: never recorded
    ASSERT_EQ(s.tracks.size(), 4u);
    EXPECT_EQ(s.tracks[0].number, 1);
    EXPECT_EQ(s.tracks[0].sector_size, 2352u);
    EXPECT_EQ(s.tracks[0].postgap, 30u);
    EXPECT_FALSE(s.tracks[0].audio);
    const CueTrackRef& t2 = s.tracks[1];
    EXPECT_TRUE(t2.audio);
    EXPECT_TRUE(t2.has_index0);
    EXPECT_EQ(t2.index0, 261770u);
    EXPECT_EQ(t2.index1, 261920u);
    EXPECT_EQ(t2.pregap, 150u);
    EXPECT_EQ(t2.sector_size, 2352u);
    EXPECT_EQ(s.tracks[2].sector_size, 2048u);
    EXPECT_EQ(s.tracks[3].sector_size, 0u);
    EXPECT_EQ(s.data_file_index(), 0u);
    EXPECT_TRUE(s.usable());
}

// A time past 32 bits of sectors, or a negative one, is not cut to its low
// 32 bits (954437:10:46 is 2^32 sectors): it stands at the last address.
TEST(CueSheet, TimesPastThirtyTwoBitsOfSectorsStandAtTheLastAddress) {
    TempDir dir;
    write_file(dir / "a.bin", "x");
    const CueSheet s = parse(dir,
                             "FILE \"a.bin\" BINARY\n"
                             "  TRACK 01 MODE2/2352\n"
                             "    INDEX 01 00:00:00\n"
                             "  POSTGAP 954437:10:46\n"
                             "  TRACK 02 AUDIO\n"
                             "    PREGAP -954437:-10:-46\n"
                             "    INDEX 00 954437:10:47\n"
                             "    INDEX 01 954437:10:46\n"
                             "  TRACK 03 AUDIO\n"
                             "    PREGAP 954437:10:44\n"
                             "    INDEX 01 00:00:-2\n");
    ASSERT_EQ(s.tracks.size(), 3u);
    EXPECT_EQ(s.tracks[0].postgap, 0xFFFFFFFFu);
    EXPECT_EQ(s.tracks[1].pregap, 0xFFFFFFFFu);
    EXPECT_EQ(s.tracks[1].index0, 0xFFFFFFFFu);
    EXPECT_EQ(s.tracks[1].index1, 0xFFFFFFFFu);
    EXPECT_EQ(s.tracks[2].pregap, 0xFFFFFFFEu) << "the largest time that fits is kept";
    EXPECT_EQ(s.tracks[2].index1, 0xFFFFFFFFu);
}

// FILE counts only as the first word of a line: a track's title, a comment
// or a CD-Text file naming it neither adds a file nor ends the track.
TEST(CueSheet, FileKeywordOnlyAsTheFirstWordAndUnreadableSheets) {
    TempDir dir;
    write_file(dir / "a.bin", "x");
    CueSheet s = parse(dir,
                       "CDTEXTFILE \"a.cdt\"\n"
                       "file a.bin BINARY\n"
                       "  TRACK 01 AUDIO\n"
                       "    TITLE \"Profile Theme\"\n"
                       "    REM a FILE in a comment\n"
                       "    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n"
                       "    TITLE \"Profile Theme\"\n"
                       "    INDEX 01 00:10:00\n"
                       "  TRACK 03 AUDIO\n"
                       "  PROFILE x.bin BINARY\n"
                       "    INDEX 01 00:20:00\n");
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0].name, "a.bin");
    EXPECT_FALSE(s.has_non_binary_file());
    ASSERT_EQ(s.tracks.size(), 3u);
    EXPECT_EQ(s.tracks[1].index1, 750u);
    EXPECT_EQ(s.tracks[2].index1, 1500u);
    EXPECT_EQ(s.tracks[2].file_index, 0u);
    EXPECT_TRUE(s.usable());
    // Only audio tracks: data file index falls back to 0.
    EXPECT_EQ(s.data_file_index(), 0u);

    s = parse_cue_sheet(dir / "missing.cue");
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.usable());
}

// Only a regular file is a sheet: a named pipe (opened without waiting for
// a writer) or a folder with a .cue name is one that cannot be read, and an
// empty file a sheet of nothing.
TEST(CueSheet, APipeOrAFolderIsNoSheetAndAnEmptyFileASheetOfNothing) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.cue").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.cue");
    for (const char* name : {"pipe.cue", "folder.cue"}) {
        const CueSheet s = parse_cue_sheet(dir / name);
        EXPECT_FALSE(s.ok) << name;
        EXPECT_FALSE(s.error.empty()) << name;
        EXPECT_TRUE(s.files.empty()) << name;
        EXPECT_TRUE(cue_sheet_doubts(dir / name).empty()) << name;
    }
    const CueSheet empty = parse(dir, "");
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.files.empty());
    EXPECT_FALSE(empty.usable());
}

// A sheet is a few lines per track: a file of more than 1 MiB is no sheet,
// and nothing of it is read.
TEST(CueSheet, AFileOfMoreThanOneMebibyteIsNoSheet) {
    TempDir dir;
    write_file(dir / "a.bin", "x");
    const std::string head = "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    std::string text = head;
    while (text.size() < (1u << 20)) text += "REM padding line of a sheet that keeps going\n";
    text.resize(1u << 20, '\n');
    CueSheet s = parse(dir, text);
    EXPECT_TRUE(s.ok) << "exactly 1 MiB is still read";
    EXPECT_EQ(s.files.size(), 1u);
    text += "\n";
    s = parse(dir, text);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.files.empty());
    EXPECT_TRUE(s.tracks.empty());
}

// What the player is told about a sheet no disc can match: each impossible
// track number, index or time, with the track it belongs to; a sound sheet
// (one with an INDEX 00 pregap, several files and an index in the file's last
// sector) draws no word.
TEST(CueSheet, DoubtsNameEveryTrackAndIndexNoDiscCanHold) {
    TempDir dir;
    write_file(dir / "data.bin", std::string(10 * 2352, '\0'));  // 10 raw sectors
    write_file(dir / "music.bin", std::string(75 * 2352, '\0'));  // one second of sound
    const std::string data = "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    struct Case {
        const char* what;
        std::string sheet;
        std::vector<std::string> doubts;
    };
    const std::vector<Case> cases = {
        {"a sound sheet",
         data + "FILE \"music.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:74\n"
                "  TRACK 03 AUDIO\n    INDEX 01 00:00:74\n",
         {}},
        {"an index past the end of its file",
         "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 99:59:74\n",
         {"INDEX 01 99:59:74 of track 01 lies past the end of \"data.bin\", which holds 10 sectors"}},
        {"an index at the very end of its file",
         data + "  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n",
         {"INDEX 01 00:00:10 of track 02 lies past the end of \"data.bin\", which holds 10 sectors"}},
        {"track 99 alone", "FILE \"data.bin\" BINARY\n  TRACK 99 MODE2/2352\n    INDEX 01 00:00:00\n",
         {"the first track is numbered 99, not 01"}},
        {"track 00", "FILE \"data.bin\" BINARY\n  TRACK 00 MODE2/2352\n    INDEX 01 00:00:00\n",
         {"TRACK 00 is no track number: tracks are numbered 01 to 99, so it is left off the disc"}},
        {"a track without INDEX 01",
         data + "  TRACK 02 AUDIO\n    INDEX 00 00:00:05\n",
         {"track 02 has no INDEX 01, so it is left off the disc"}},
        {"track 100 and a gap in the numbers",
         data + "  TRACK 03 AUDIO\n    INDEX 01 00:00:01\n  TRACK 100 AUDIO\n    INDEX 01 00:00:02\n",
         {"track 03 follows track 01; tracks are numbered one after another",
          "TRACK 100 is no track number: tracks are numbered 01 to 99"}},
        {"a track number too large for any reader",  // not read as 4294967298 - 2^32
         data + "  TRACK 4294967298 AUDIO\n    INDEX 01 00:00:01\n",
         {"TRACK 2147483647 is no track number: tracks are numbered 01 to 99"}},
        {"a sector size past 32 bits",  // not read as 4294969344 - 2^32, a 2048-byte sector
         "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/4294969344\n    INDEX 01 00:00:40\n",
         {}},
        {"times no disc has",
         data + "  TRACK 02 AUDIO\n    INDEX 01 00:60:00\n  TRACK 03 AUDIO\n    INDEX 01 00:00:75\n"
                "  TRACK 04 AUDIO\n    INDEX 01 -1:00:00\n",
         {"INDEX 01 00:60:00 of track 02 is no time on a disc: minutes run 00-99, seconds 00-59, frames 00-74",
          "INDEX 01 00:00:75 of track 03 is no time on a disc: minutes run 00-99, seconds 00-59, frames 00-74",
          "INDEX 01 -1:00:00 of track 04 is no time on a disc: minutes run 00-99, seconds 00-59, frames 00-74"}},
        {"indexes out of order",
         data + "  TRACK 02 AUDIO\n    INDEX 00 00:00:05\n    INDEX 01 00:00:04\n"
                "  TRACK 03 AUDIO\n    INDEX 02 00:00:06\n    INDEX 01 00:00:07\n"
                "  TRACK 04 AUDIO\n    INDEX 01 00:00:08\n    INDEX 100 00:00:09\n",
         {"INDEX 01 00:00:04 of track 02 lies before the index above it in the same file",
          "INDEX 02 00:00:06 of track 03 is out of sequence: a track's indexes run 00 (or 01), 01, 02 and on",
          "INDEX 01 00:00:07 of track 03 is out of sequence: a track's indexes run 00 (or 01), 01, 02 and on",
          "INDEX 100 00:00:09 of track 04 has no index number: indexes are numbered 00 to 99"}},
        {"a track before the one above it",
         data + "  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n  TRACK 03 AUDIO\n    INDEX 01 00:00:02\n",
         {"INDEX 01 00:00:02 of track 03 lies before the index above it in the same file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "d.cue", c.sheet);
        EXPECT_EQ(cue_sheet_doubts(dir / "d.cue"), c.doubts);
    }
    // A sheet that cannot be read has its own refusal.
    EXPECT_TRUE(cue_sheet_doubts(dir / "missing.cue").empty());
}

// A sheet saved with a UTF-8 byte-order mark (as some editors write them)
// keeps the FILE line it starts with, and its check reads it the same way.
TEST(CueSheet, AByteOrderMarkBeforeTheFirstLineIsNoPartOfIt) {
    TempDir dir;
    write_file(dir / "a.bin", std::string(2352 * 2, '\0'));
    const CueSheet s = parse(dir,
                             "\xEF\xBB\xBF" "FILE \"a.bin\" BINARY\r\n"
                             "  TRACK 01 MODE2/2352\r\n"
                             "    INDEX 01 00:00:00\r\n");
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0].name, "a.bin");
    EXPECT_TRUE(s.files[0].exists);
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_TRUE(s.usable());
    EXPECT_TRUE(cue_sheet_doubts(dir / "d.cue").empty()) << cue_sheet_doubts(dir / "d.cue").front();
    parse(dir,
          "\xEF\xBB\xBF" "FILE \"a.bin\" BINARY\n"
          "  TRACK 01 MODE2/2352\n"
          "    INDEX 01 00:00:05\n");
    const std::vector<std::string> doubts = cue_sheet_doubts(dir / "d.cue");
    ASSERT_EQ(doubts.size(), 1u) << "the check reads the file its first line names";
    EXPECT_NE(doubts[0].find("lies past the end of \"a.bin\""), std::string::npos) << doubts[0];

    // Only at the very start: a mark further on stays part of its line.
    const CueSheet later = parse(dir,
                                 "FILE \"a.bin\" BINARY\n"
                                 "\xEF\xBB\xBF" "  TRACK 01 MODE2/2352\n"
                                 "    INDEX 01 00:00:00\n");
    ASSERT_EQ(later.files.size(), 1u);
    EXPECT_TRUE(later.tracks.empty());
}

TEST(CueSheet, ExtensionTestIgnoresCase) {
    EXPECT_TRUE(path_has_extension_ci("a/b/GAME.CuE", ".cue"));
    EXPECT_FALSE(path_has_extension_ci("a/b/game.cue2", ".cue"));
    EXPECT_FALSE(path_has_extension_ci("a/b/cue", ".cue"));
    EXPECT_TRUE(path_has_extension_ci("x.chd", ".CHD"));
}

// A sheet named by a bare file name lives in the working folder: its files
// are looked up there in any case, as for a sheet named with its folder.
TEST(CueSheet, ABareSheetNameResolvesOtherCaseFilesInTheWorkingFolder) {
    TempDir dir;
    write_file(dir / "TRACK01.BIN", "x");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::filesystem::path found = resolve_cue_relative_file(std::filesystem::path(), "track01.bin");
    write_file(dir / "d.cue", "FILE \"track01.bin\" BINARY\n");
    const CueSheet s = parse_cue_sheet("d.cue");
    std::filesystem::current_path(before);
    EXPECT_EQ(found, std::filesystem::path("TRACK01.BIN"));
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_TRUE(s.files[0].exists);
    EXPECT_EQ(s.files[0].path, std::filesystem::path("TRACK01.BIN"));
}

}  // namespace
