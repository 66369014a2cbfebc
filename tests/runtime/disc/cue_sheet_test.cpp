#include <gtest/gtest.h>

#include "runtime/disc/cue_sheet.h"
#include "support/temp_dir.h"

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

TEST(CueSheet, ExtensionTestIgnoresCase) {
    EXPECT_TRUE(path_has_extension_ci("a/b/GAME.CuE", ".cue"));
    EXPECT_FALSE(path_has_extension_ci("a/b/game.cue2", ".cue"));
    EXPECT_FALSE(path_has_extension_ci("a/b/cue", ".cue"));
    EXPECT_TRUE(path_has_extension_ci("x.chd", ".CHD"));
}

}  // namespace
