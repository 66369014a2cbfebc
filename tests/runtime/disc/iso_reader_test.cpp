// BIN, single-file and cue-sheet layouts, raw/cooked detection and Q frames.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "disc_fixture.h"
#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/disc_image.h"
#include "runtime/disc/iso_reader.h"

namespace {

using Tamarind::disc_test::write_bytes;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::vector<uint8_t> raw_sectors(uint32_t count, uint8_t fill) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t user[2048];
        std::memset(user, fill + i, sizeof(user));
        std::vector<uint8_t> s = Tamarind::disc_test::mode2_form1_sector(i, user);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

TEST(ISOReader, SingleIsoIsCookedWithOneTrack) {
    TempDir dir;
    std::vector<uint8_t> iso(2048 * 20);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = uint8_t(i / 2048 + 1);
    write_bytes(dir / "a.iso", iso);
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "a.iso").string()));
    EXPECT_EQ(r.GetSectorCount(), 20u);
    EXPECT_EQ(r.TrackCount(), 1);
    EXPECT_EQ(r.TrackStartLBA(1), 0u);
    EXPECT_FALSE(r.TrackIsRaw(1));
    uint8_t s[2352];
    ASSERT_TRUE(r.ReadSector(5, s));
    EXPECT_EQ(s[0], 6);
    EXPECT_FALSE(r.ReadRawSector(5, s));
    EXPECT_FALSE(r.ReadSector(20, s));
    EXPECT_EQ(r.GetVolumeID(), "");
}

TEST(ISOReader, RawDetectionBySyncNotBySize) {
    TempDir dir;
    // Starts with sync: raw, even though the size is no multiple of 2352.
    std::vector<uint8_t> raw = raw_sectors(3, 10);
    raw.resize(raw.size() + 100);
    write_bytes(dir / "a.img", raw);
    bool is_raw = false;
    ASSERT_TRUE(PS1::ISOReader::FirstFileIsRaw((dir / "a.img").string(), &is_raw));
    EXPECT_TRUE(is_raw);
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "a.img").string()));
    EXPECT_EQ(r.GetSectorCount(), 3u);
    uint8_t s[2352];
    ASSERT_TRUE(r.ReadSector(2, s));
    EXPECT_EQ(s[0], 12);
    ASSERT_TRUE(r.ReadRawSector(2, s));
    EXPECT_EQ(std::memcmp(s, &raw[2 * 2352], 2352), 0);

    // No sync: cooked, even at a multiple of 2352.
    write_bytes(dir / "b.bin", std::vector<uint8_t>(2352 * 4, 7));
    ASSERT_TRUE(PS1::ISOReader::FirstFileIsRaw((dir / "b.bin").string(), &is_raw));
    EXPECT_FALSE(is_raw);
    ASSERT_TRUE(r.Open((dir / "b.bin").string()));
    EXPECT_EQ(r.GetSectorCount(), 2352u * 4 / 2048);
}

TEST(ISOReader, CueLayoutWithStoredAndUnstoredPregaps) {
    TempDir dir;
    write_bytes(dir / "t1.bin", raw_sectors(30, 1));
    write_bytes(dir / "t2.bin", std::vector<uint8_t>(2352 * 20, 0x22));
    write_bytes(dir / "t3.bin", std::vector<uint8_t>(2352 * 10, 0x33));
    write_file(dir / "d.cue",
               "FILE \"t1.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
               "FILE \"t2.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:00:04\n"
               "FILE \"t3.bin\" BINARY\n TRACK 03 AUDIO\n  PREGAP 00:02:00\n  INDEX 01 00:00:00\n");
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "d.cue").string())) << r.LastError();
    EXPECT_EQ(r.GetBinPath(), (dir / "t1.bin").string());
    ASSERT_EQ(r.TrackCount(), 3);
    EXPECT_EQ(r.TrackPregapLBA(2), 30u);
    EXPECT_EQ(r.TrackStartLBA(2), 34u);
    EXPECT_EQ(r.TrackPregapLBA(3), 50u);
    EXPECT_EQ(r.TrackStartLBA(3), 200u);
    EXPECT_TRUE(r.TrackIsAudio(3));
    EXPECT_EQ(r.GetSectorCount(), 210u);
    EXPECT_EQ(r.TrackStartLBA(9), 0u);
    uint8_t s[2352];
    ASSERT_TRUE(r.ReadRawSector(120, s));  // in the unstored gap
    for (uint8_t b : s) ASSERT_EQ(b, 0);
    ASSERT_TRUE(r.ReadRawSector(200, s));
    EXPECT_EQ(s[0], 0x33);
    ASSERT_TRUE(r.ReadRawSector(49, s));
    EXPECT_EQ(s[100], 0x22);

    // Q frames: data track at 0; pregap counting down with index 0.
    bool valid = false;
    ASSERT_TRUE(r.ReadSubChannelQ(0, s, &valid));
    EXPECT_TRUE(valid);
    const uint8_t want0[12] = {0x41, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x28, 0x32};
    EXPECT_EQ(std::memcmp(s, want0, 12), 0);
    ASSERT_TRUE(r.ReadSubChannelQ(31, s, &valid));
    EXPECT_EQ(s[0], 0x01);
    EXPECT_EQ(s[1], 0x02);
    EXPECT_EQ(s[2], 0x00);
    EXPECT_EQ(s[5], 0x03);  // 3 frames to go
    ASSERT_TRUE(r.ReadSubChannelQ(200 + 75 * 61, s, &valid));  // past the end: last track, index 1
    EXPECT_EQ(s[1], 0x03);
    EXPECT_EQ(s[2], 0x01);
    EXPECT_EQ(s[3], 0x01);
    EXPECT_EQ(s[4], 0x01);
}

TEST(ISOReader, RefusedSheetsAndFilesLeaveTheReaderClosed) {
    TempDir dir;
    write_bytes(dir / "a.bin", raw_sectors(4, 0));
    mkfifo((dir / "fifo.bin").c_str(), 0600);
    std::filesystem::create_directories(dir / "folder.bin");
    struct Case {
        const char* cue;
        const char* reason;
    };
    const Case cases[] = {
        {"FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n", "not BINARY"},
        {"FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n TRACK 02 MODE1/2048\n  INDEX 01 00:00:02\n",
         "conflicting"},
        {"FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2336\n  INDEX 01 00:00:00\n", "2336"},
        {"REM nothing\n", "names no FILE"},
        {"FILE \"gone.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", "gone.bin\": file not found"},
        {"FILE \"fifo.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", "fifo.bin\": not a regular file"},
        {"FILE \"folder.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", "folder.bin\": not a regular file"},
        // Gaps that add up past 2^32 sectors would wrap into overlapping spans.
        {"FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  PREGAP 600000:00:00\n"
         "  INDEX 01 00:00:01\n TRACK 03 AUDIO\n  PREGAP 600000:00:00\n  INDEX 01 00:00:02\n",
         "runs past the largest sector address"},
        {"FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n  POSTGAP 600000:00:00\n TRACK 02 AUDIO\n"
         "  PREGAP 600000:00:00\n  INDEX 01 00:00:02\n",
         "runs past the largest sector address"},
    };
    for (const Case& c : cases) {
        write_file(dir / "x.cue", c.cue);
        PS1::ISOReader r;
        ASSERT_TRUE(r.Open((dir / "a.bin").string()));
        EXPECT_FALSE(r.Open((dir / "x.cue").string())) << c.cue;
        EXPECT_NE(r.LastError().find(c.reason), std::string::npos) << r.LastError();
        EXPECT_FALSE(r.IsOpen());
        EXPECT_EQ(r.TrackCount(), 0);
        EXPECT_EQ(r.GetSectorCount(), 0u);
        uint8_t s[2352];
        EXPECT_FALSE(r.ReadSector(0, s));
    }
    PS1::ISOReader r;
    EXPECT_FALSE(r.Open((dir / "nothing.iso").string()));
    write_file(dir / "empty.iso", "");
    EXPECT_FALSE(r.Open((dir / "empty.iso").string()));
}

// A sheet saved with a UTF-8 byte-order mark in front of its FILE line opens
// as the same sheet without it.
TEST(ISOReader, ASheetWithAByteOrderMarkOpens) {
    TempDir dir;
    write_bytes(dir / "a.bin", raw_sectors(4, 0));
    write_file(dir / "x.cue", "\xEF\xBB\xBF" "FILE \"a.bin\" BINARY\r\n TRACK 01 MODE2/2352\r\n  INDEX 01 00:00:00\r\n");
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "x.cue").string())) << r.LastError();
    EXPECT_EQ(r.TrackCount(), 1);
    EXPECT_EQ(r.GetSectorCount(), 4u);
}

// The layout may reach the drive's largest position, 0xFFFF:59:74 less the
// 150 sectors before LBA 0, and no further: past it the drive's signed
// sector sums overflow, though 32 unsigned bits would still hold it.
TEST(ISOReader, ALayoutPastTheDrivesLargestPositionIsRefused) {
    TempDir dir;
    write_bytes(dir / "a.bin", raw_sectors(4, 0));
    // Four stored sectors and the gap: 65535:57:70 is 294,911,845 sectors.
    const struct {
        const char* gap;
        bool opens;
    } cases[] = {{"65535:57:70", true}, {"65535:57:71", false}, {"65536:00:00", false}};
    for (const auto& c : cases) {
        write_file(dir / "x.cue", std::string("FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                                              " TRACK 02 AUDIO\n  PREGAP ") +
                                      c.gap + "\n  INDEX 01 00:00:01\n");
        PS1::ISOReader r;
        EXPECT_EQ(r.Open((dir / "x.cue").string()), c.opens) << c.gap << ": " << r.LastError();
        if (c.opens) {
            EXPECT_EQ(r.GetSectorCount(), uint32_t(PSX_DISC_MAX_LBA)) << c.gap;
        } else {
            EXPECT_NE(r.LastError().find("runs past the largest sector address"), std::string::npos) << r.LastError();
        }
    }
}

TEST(ISOReader, IndexZeroStoredInOneFile) {
    TempDir dir;
    write_bytes(dir / "all.bin", raw_sectors(50, 0));
    write_file(dir / "d.cue",
               "FILE \"all.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
               " TRACK 02 AUDIO\n  INDEX 00 00:00:30\n  INDEX 01 00:00:40\n  POSTGAP 00:00:05\n");
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir / "d.cue").string()));
    EXPECT_EQ(r.TrackPregapLBA(2), 30u);
    EXPECT_EQ(r.TrackStartLBA(2), 40u);
    EXPECT_EQ(r.GetSectorCount(), 55u);  // 50 stored + 5 postgap
}

}  // namespace
