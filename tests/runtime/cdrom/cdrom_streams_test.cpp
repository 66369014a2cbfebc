// The drive's commands and reads meeting its audio streams: Play runs a
// CD-DA track to the disc's end and answers INT4; XA sectors inside a data
// read are played (or passed over by the filter) instead of reaching the
// data FIFO, and an end-of-file sector answers INT4.
#include <gtest/gtest.h>

#include "cdrom_guest.h"
#include "psx_cycles.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/spu/spu.h"

namespace Tamarind::cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t cd_ring_frames() {
    SpuDebugInfo d;
    spu_debug_info(&d);
    return d.cd_frames;
}

TEST_F(CdromGuestTest, PlayRunsTheLastTrackToTheDiscEndAndAnswersInt4) {
    const TestDisc& d = test_disc();
    PS1::ISOReader reader;
    ASSERT_TRUE(reader.Open(d.game.cue.string()));
    mount(d.game.cue);
    Reply play = command(0x03, {0x03});
    EXPECT_EQ(play.kind, 3);
    EXPECT_EQ(play.bytes, Bytes{0x82});
    run(10 * 451584);
    Reply where = command(0x11);
    ASSERT_EQ(where.bytes.size(), 8u);
    EXPECT_EQ(where.bytes[0], 0x03);  // track
    EXPECT_EQ(where.bytes[1], 0x01);  // index
    EXPECT_EQ(command(0x10).kind, 5);  // no sector header while CD-DA plays
    EXPECT_GT(cd_ring_frames(), 0u);
    Reply end = next(40 * 451584);  // the track has 45 sectors
    EXPECT_EQ(end.kind, 4);
    EXPECT_EQ(end.bytes, Bytes{0x02});  // playing bit gone
}

// A copy of the data track with two XA sectors (file 1, channel 2, stereo
// 37,800 Hz; the second ends the file) at lba and lba + 1.
fs::path disc_with_xa(uint32_t lba) {
    const fs::path dir = scratch_dir() / "xa";
    fs::create_directories(dir);
    Bytes bin = test_disc().data_bin;
    for (uint32_t k = 0; k < 2; ++k) {
        uint8_t* s = &bin[size_t(lba + k) * 2352];
        s[16] = s[20] = 1;
        s[17] = s[21] = 2;
        s[18] = s[22] = k ? 0xE4 : 0x64;  // real-time audio (and end of file)
        s[19] = s[23] = 0x01;
    }
    disc_test::write_bytes(dir / "track01.bin", bin);
    test::write_file(dir / "xa.cue", "FILE \"track01.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    return dir / "xa.cue";
}

TEST_F(CdromGuestTest, XaSectorsInADataReadArePlayedOrPassedOverByTheFilter) {
    const uint32_t xa = 20;
    const fs::path cue = disc_with_xa(xa);
    struct Case {
        uint8_t channel;
        std::vector<int> kinds;  // interrupts for sectors xa-1 .. xa+2
        uint32_t frames;         // into the CD ring
    };
    const Case cases[] = {
        {2, {1, 4, 1}, 2 * 2352},  // played; the file's end answers INT4
        {3, {1, 1}, 0},            // another channel: neither played nor data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter channel " + std::to_string(c.channel));
        test::reset_machine_core();
        mount(cue);
        ASSERT_EQ(command(0x0D, {0x01, c.channel}).kind, 3);
        const uint32_t before = cd_ring_frames();
        start_read(xa - 1, 0xC8);
        std::vector<int> kinds;
        for (size_t i = 0; i < c.kinds.size(); ++i) kinds.push_back(next(2'000'000).kind);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(cd_ring_frames() - before, c.frames);
    }
}

// The end-of-file sector read while the guest leaves INT1 standing: its INT4
// waits for the acknowledge instead of replacing the standing answer.
TEST_F(CdromGuestTest, TheFilesEndWaitsForTheStandingInt1) {
    const uint32_t xa = 20;
    mount(disc_with_xa(xa));
    ASSERT_EQ(command(0x0D, {0x01, 0x02}).kind, 3);
    start_read(xa - 1, 0xC8);
    ASSERT_NE(wait_line(2'000'000), ~0ull);
    ASSERT_EQ(flag(), 1);  // sector xa - 1, data
    run(2 * 225792 + 1000);  // the two XA sectors, the second one ending the file
    EXPECT_EQ(flag(), 1) << "INT1 still stands";
    ack();
    EXPECT_EQ(next(100000).kind, 4);
}

// With auto-pause the end-of-file sector ends the read: INT4, and the drive
// waits for no further sector (no countdown, nothing more arrives).
TEST_F(CdromGuestTest, AnAutoPauseAtTheFilesEndLeavesNoSectorCountdown) {
    const uint32_t xa = 20;
    mount(disc_with_xa(xa));
    ASSERT_EQ(command(0x0D, {0x01, 0x02}).kind, 3);
    start_read(xa - 1, 0xCA);
    ASSERT_EQ(next(2'000'000).kind, 1);
    ASSERT_EQ(next(2'000'000).kind, 4);
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.reading, 0);
    EXPECT_EQ(s.read_delay, 0);
    EXPECT_EQ(cdrom_cycles_to_internal_event(), 0xFFFFFFFFu);
    EXPECT_EQ(next(2'000'000).kind, 0);
}

}  // namespace
}  // namespace Tamarind::cdrom_test
