#include <gtest/gtest.h>

#include "runtime/disc/disc_path.h"
#include "support/temp_dir.h"

namespace {

using namespace TamarindV4;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
namespace fs = std::filesystem;

const char* kThreeTracks =
    "FILE \"game.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
    "FILE \"t2.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
    "FILE \"t3.bin\" BINARY\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n";

TEST(DiscPath, EmptyAndChdComeBackUnchanged) {
    DiscPathResolution r = resolve_disc_path("");
    EXPECT_TRUE(r.requested.empty());
    EXPECT_TRUE(r.message.empty());
    r = resolve_disc_path("/games/Disc.CHD");
    EXPECT_EQ(r.mount_path, "/games/Disc.CHD");
    EXPECT_FALSE(r.is_cue || r.substituted || r.fell_back);
    EXPECT_EQ(resolve_disc_path("//server/share/x.bin").requested, "//server/share/x.bin");
}

TEST(DiscPath, TrackFileIsReplacedByItsSheet) {
    TempDir dir;
    for (const char* f : {"game.bin", "t2.bin", "t3.bin"}) write_file(dir / f, "x");
    write_file(dir / "game.cue", kThreeTracks);
    DiscPathResolution r = resolve_disc_path(dir / "game.bin");
    EXPECT_TRUE(r.is_cue);
    EXPECT_TRUE(r.substituted);
    EXPECT_EQ(r.mount_path, dir / "game.cue");
    EXPECT_EQ(r.data_path, dir / "game.bin");
    EXPECT_EQ(r.message,
              "Mounting \"game.cue\" instead of \"game.bin\" so the disc's 3 tracks (including CD audio) are available.");

    // A sheet of another name is found by listing the folder; one track: no note.
    TempDir d2;
    write_file(d2 / "data.bin", "x");
    write_file(d2 / "other.cue", "FILE \"data.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n");
    r = resolve_disc_path(d2 / "data.bin");
    EXPECT_TRUE(r.substituted);
    EXPECT_EQ(r.mount_path, d2 / "other.cue");
    EXPECT_TRUE(r.message.empty());

    // A sheet that is not usable is no owner.
    fs::remove(dir / "t3.bin");
    r = resolve_disc_path(dir / "game.bin");
    EXPECT_FALSE(r.substituted);
    EXPECT_EQ(r.mount_path, dir / "game.bin");
}

TEST(DiscPath, UnusableSheetsFallBackOrExplain) {
    TempDir dir;
    write_file(dir / "game.bin", "x");
    write_file(dir / "t2.bin", "x");
    write_file(dir / "game.cue", kThreeTracks);  // t3.bin missing
    DiscPathResolution r = resolve_disc_path(dir / "game.cue");
    EXPECT_TRUE(r.fell_back);
    EXPECT_EQ(r.mount_path, dir / "game.bin");
    EXPECT_EQ(r.message,
              "The cue sheet \"game.cue\" does not resolve to a usable BINARY payload; falling back to \"game.bin\". CD "
              "audio tracks described by the cue will not be available.");

    struct Case {
        const char* sheet;
        const char* message;
    };
    const Case cases[] = {
        {"FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n",
         "The cue sheet \"x.cue\" references a non-BINARY track payload (WAVE/MP3), which has no fixed sector geometry "
         "and cannot be mounted."},
        {"REM\n", "The cue sheet \"x.cue\" names no FILE."},
        {"FILE \"m1.bin\" BINARY\nFILE \"m 2.bin\" BINARY\n",
         "The cue sheet \"x.cue\" references files that are not next to it: \"m1.bin\", \"m 2.bin\"."},
    };
    for (const Case& c : cases) {
        write_file(dir / "x.cue", c.sheet);
        r = resolve_disc_path(dir / "x.cue");
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.mount_path, dir / "x.cue");
        EXPECT_FALSE(r.is_cue || r.fell_back || r.substituted);
    }

    r = resolve_disc_path(dir / "none.cue");
    EXPECT_EQ(r.message, "The cue sheet \"none.cue\" could not be read: could not be opened: No such file or directory.");
    write_file(dir / "none.img", "x");
    r = resolve_disc_path(dir / "none.cue");
    EXPECT_TRUE(r.fell_back);
    EXPECT_EQ(r.mount_path, dir / "none.img");
}

// A same-named image in another extension case is found by listing the
// folder once: the stem must match exactly, and the image extensions' order
// (.bin, .img, .iso, .car) decides between several.
TEST(DiscPath, ASiblingImageInAnotherCaseIsFoundByTheExtensionsOrder) {
    TempDir dir;
    for (const char* f : {"NONE.bin", "none.ISO", "none.CAR", "none.IMG", "none.txt"}) write_file(dir / f, "x");
    DiscPathResolution r = resolve_disc_path(dir / "none.cue");
    EXPECT_TRUE(r.fell_back);
    EXPECT_EQ(r.mount_path, dir / "none.IMG");
    fs::remove(dir / "none.IMG");
    EXPECT_EQ(resolve_disc_path(dir / "none.cue").mount_path, dir / "none.ISO");
    for (const char* f : {"none.ISO", "none.CAR"}) fs::remove(dir / f);
    r = resolve_disc_path(dir / "none.cue");
    EXPECT_FALSE(r.fell_back);
    EXPECT_EQ(r.mount_path, dir / "none.cue");
}

TEST(DiscPath, RelativeInputIsMadeAbsolute) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    write_file(dir / "a.iso", "x");
    DiscPathResolution r = resolve_disc_path("a.iso");
    EXPECT_TRUE(r.requested.is_absolute());
    EXPECT_EQ(r.mount_path, fs::current_path() / "a.iso");
    EXPECT_FALSE(r.substituted);
}

}  // namespace
