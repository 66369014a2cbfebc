// Reading data sectors the way guest code does: Setloc, ReadN, INT1 per
// sector, the request bit and DMA channel 3; the read timing and how the
// drive holds back data-ready interrupts the guest has not taken yet.
#include <gtest/gtest.h>

#include <cstring>

#include "cdrom_guest.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/iso_reader.h"

namespace Tamarind::cdrom_test {
namespace {

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
    return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(at + n));
}

// Two sectors from SYSTEM.CNF on: the file's bytes, then the next sector.
TEST_F(CdromGuestTest, SystemCnfReachesRamThroughDmaAtBothSpeedsAndSectorSizes) {
    const TestDisc& d = test_disc();
    const fs::path chd = test_disc_chd();
    ASSERT_FALSE(chd.empty()) << "chdman failed";
    struct Case {
        const char* image;
        fs::path path;
        uint8_t mode;
    };
    const Case cases[] = {
        {"cue", d.game.cue, 0x00}, {"cue", d.game.cue, 0x80}, {"cue", d.game.cue, 0x20}, {"cue", d.game.cue, 0xA0},
        {"chd", chd, 0x80},        {"chd", chd, 0x20},        {"iso", d.game.iso, 0x00}, {"iso", d.game.iso, 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " mode " + std::to_string(c.mode));
        test::reset_machine_core();
        psx_write_word(0x1F8010F0, 0x0FEDCBA9);
        mount(c.path);
        const bool whole = (c.mode & 0x20) != 0;
        const bool raw = std::string(c.image) != "iso";
        const uint32_t words = !whole ? 512 : raw ? 585 : 515;
        const std::vector<uint8_t> got = read_sectors(d.cnf_lba, 2, c.mode, words);
        ASSERT_EQ(got.size(), size_t(words) * 8);
        for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t lba = d.cnf_lba + k;
            const std::vector<uint8_t> sector = slice(got, size_t(k) * words * 4, words * 4);
            const std::vector<uint8_t> user = slice(d.data_bin, size_t(lba) * 2352 + 24, 2048);
            if (!whole) {
                EXPECT_EQ(sector, user) << "sector " << k;
            } else if (raw) {
                EXPECT_EQ(sector, slice(d.data_bin, size_t(lba) * 2352 + 12, 2340)) << "sector " << k;
            } else {
                // Without a raw header: BCD position, mode 2, eight zeros, user data.
                const uint32_t a = lba + 150;
                const std::vector<uint8_t> head = {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75), 2, 0, 0, 0, 0, 0, 0, 0, 0};
                EXPECT_EQ(slice(sector, 0, 12), head);
                EXPECT_EQ(slice(sector, 12, 2048), user);
            }
            if (k == 0) {
                const size_t at = whole ? (raw ? 12 : 12) : 0;
                EXPECT_EQ(slice(sector, at, d.cnf_size), d.cnf) << "SYSTEM.CNF";
            }
        }
    }
}

// Cycles from the ReadN command to the first INT1 on the line, and between
// the next ones; the guest acknowledges each interrupt at once. While the
// drive is sped up, a sector also waits the 5,000 cycles the guest takes to
// see and acknowledge the one before (held by the accelerated mode).
TEST_F(CdromGuestTest, SectorTimingFollowsSpeedDivisorAndInstantRate) {
    struct Case {
        uint8_t mode;
        int divisor;
        int instant;
        uint64_t first, period;
    };
    const Case cases[] = {
        {0x80, 1, 32, 451584 + 5000, 225792},
        {0x00, 1, 32, 903168 + 5000, 451584},
        {0x80, 4, 32, 5000 + 112896 + 5000, 56448 + 5000},
        {0x80, 0, 32, 5000 + 17640 + 5000, 17640 + 5000},
        {0x00, 0, 4096, 5000 + 500 + 5000, 500 + 5000},  // the floor
        {0x80, -4, 32, 5000 + 500 + 5000, 500 + 5000},   // a negative divisor divides below the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " divisor " + std::to_string(c.divisor));
        test::reset_machine_core();
        mount(test_disc().game.cue);
        cdrom_set_speed(c.divisor);
        cdrom_set_instant_rate(c.instant);
        ASSERT_EQ(command(0x0E, {c.mode}).kind, 3);
        setloc(16);
        send(0x06);
        const uint64_t t0 = psx_cycle_count;
        Reply readn = next();
        ASSERT_EQ(readn.kind, 3);
        Reply first = next(2'000'000);
        ASSERT_EQ(first.kind, 1);
        EXPECT_EQ(psx_cycle_count - t0, c.first);
        for (int i = 0; i < 3; ++i) {
            Reply again = next(2'000'000);
            ASSERT_EQ(again.kind, 1);
            EXPECT_EQ(again.waited, c.period) << "sector " << i + 2;
        }
    }
}

TEST_F(CdromGuestTest, AnAdvancePastTheSectorCarriesItsOvershoot) {
    mount(test_disc().game.cue);
    start_read(16, 0x80);
    ASSERT_EQ(next().kind, 1);  // the next sector is one period after the first
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    ASSERT_EQ(s.read_delay, 225792 - 5000);  // the guest saw INT1 5,000 cycles after it was set
    const uint64_t fires = cdrom_get_dataready_fires();
    const uint32_t step = uint32_t(s.read_delay) + 74208;  // 300,000 after the first sector
    psx_cycle_count += step;
    cdrom_advance(step);
    EXPECT_EQ(cdrom_get_dataready_fires(), fires + 1);
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.read_delay, 151584);
}

TEST_F(CdromGuestTest, AnUnacknowledgedInt1HoldsTheNextAndLosesTheOneAfter) {
    mount(test_disc().game.cue);
    start_read(16, 0x80);
    ASSERT_NE(wait_line(1'000'000), ~0ull);
    ASSERT_EQ(flag(), 1);
    // The guest leaves INT1 standing past the next sector: held, not lost.
    run(225792 + 1000);
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.dataready_held, 1);
    EXPECT_EQ(s.int1_pended, 1u);
    EXPECT_EQ(s.int1_lost, 0u);
    ack();
    // The held INT1 is set 500 cycles after the acknowledge, seen 5,000 later.
    Reply held = next(100000);
    EXPECT_EQ(held.kind, 1);
    EXPECT_EQ(held.waited, 500u + 5000u);
    // Now two more sectors come while INT1 stands: the first held is lost.
    ASSERT_NE(wait_line(1'000'000), ~0ull);
    run(2 * 225792 + 1000);
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.int1_lost, 1u);
    EXPECT_EQ(s.dataready_held, 1);
}

// A held INT1 whose time comes while another answer stands stays held: the
// command's INT3 is read whole, and the held INT1 follows 500 cycles after
// that one is acknowledged.
TEST_F(CdromGuestTest, AHeldInt1WaitsBehindAnAnswerThatCameFirst) {
    mount(test_disc().game.cue);
    start_read(16, 0x80);
    ASSERT_NE(wait_line(1'000'000), ~0ull);
    run(225792 + 1000);  // the next sector is held behind the standing INT1
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    ASSERT_EQ(s.dataready_held, 1);
    ack();
    send(0x01);  // GetStat before the held INT1's 500 cycles are up
    Reply stat = next(100000);
    ASSERT_EQ(stat.kind, 3);
    EXPECT_EQ(stat.bytes.size(), 1u);
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.dataready_held, 1) << "still held";
    Reply held = next(100000);
    EXPECT_EQ(held.kind, 1);
    EXPECT_EQ(held.waited, 500u + 5000u);
}

// The wider next-event answer follows the read step: with INT1 standing on a
// sped-up drive it is the rest of the accelerated hold, but in XA mode, where
// no hold applies and the countdown goes on, it is the countdown itself.
TEST_F(CdromGuestTest, TheInternalEventIsTheHoldOnlyWhereTheReadStepHolds) {
    struct {
        uint8_t mode;
        bool held;
    } cases[] = {{0x80, true}, {0xC0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        test::reset_machine_core();
        mount(test_disc().game.cue);
        cdrom_set_speed(4);
        start_read(16, c.mode);
        ASSERT_NE(wait_line(1'000'000), ~0ull);
        ASSERT_EQ(flag(), 1);
        run(1000);  // the guest leaves INT1 standing
        CdromDebugSnapshot s;
        cdrom_debug_snapshot(&s);
        ASSERT_GT(s.read_delay, 0);
        if (c.held) {
            ASSERT_GT(g_cd.s_accel_block_accum, 0) << "the hold applies";
        }
        const uint32_t expected = c.held ? uint32_t(225792 - g_cd.s_accel_block_accum) : uint32_t(s.read_delay);
        EXPECT_EQ(cdrom_cycles_to_internal_event(), expected);
        ack();
    }
    cdrom_set_speed(1);
}

// A DMA request the drive cannot serve while a newer sector waits in the ring
// counts as starvation, also when the guest has not set the request bit.
TEST_F(CdromGuestTest, ADmaRequestWithoutTheRequestBitWhileASectorWaitsCountsAsStarvation) {
    mount(test_disc().game.cue);
    start_read(16, 0x80);
    ASSERT_NE(wait_line(1'000'000), ~0ull);
    run(225792 + 1000);  // the next sector is held behind the standing INT1
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    ASSERT_EQ(s.dataready_held, 1);
    const uint64_t before = s.ring_starved;
    EXPECT_EQ(cdrom_dma_ready(), 0);
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.ring_starved, before + 1);
}

// The debug server's copy of the last sector takes only bytes inside it: a
// negative offset or length copies nothing.
TEST_F(CdromGuestTest, TheLastSectorCopyTakesOnlyBytesInsideTheSector) {
    mount(test_disc().game.cue);
    start_read(16, 0x80);
    ASSERT_NE(wait_line(1'000'000), ~0ull);
    CdromLastSectorSummary sum;
    uint8_t probe[8];
    ASSERT_EQ(cdrom_debug_copy_last_sector(0, 8, probe, &sum), 8);
    ASSERT_EQ(sum.last_size, 2048);
    const struct {
        int32_t offset, length, copied;
    } cases[] = {{-4, 8, 0}, {0, -1, 0}, {0, 0, 0}, {2040, 100, 8}, {2048, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        uint8_t dst[16];
        std::memset(dst, 0xA5, sizeof dst);
        EXPECT_EQ(cdrom_debug_copy_last_sector(c.offset, c.length, dst, nullptr), c.copied);
        for (int32_t i = c.copied; i < int32_t(sizeof dst); ++i) EXPECT_EQ(dst[i], 0xA5) << i;
    }
}

TEST_F(CdromGuestTest, ReadNAtTheCurrentPositionContinuesWithoutAFirstSectorDelay) {
    mount(test_disc().game.cue);
    start_read(16, 0x80);
    ASSERT_EQ(next().kind, 1);
    ASSERT_EQ(next().kind, 1);  // sectors 16 and 17 read; the head is at 18
    setloc(18);
    ASSERT_EQ(command(0x06).kind, 3);
    Reply rep = next(2'000'000);
    EXPECT_EQ(rep.kind, 1);
    EXPECT_LT(rep.waited, 225792u);  // the running stream, not a new start
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.last_lba, 18);
    // A Setloc elsewhere restarts: the first-sector delay again.
    setloc(20);
    send(0x06);
    const uint64_t t0 = psx_cycle_count;
    ASSERT_EQ(next().kind, 3);
    ASSERT_EQ(next(2'000'000).kind, 1);
    EXPECT_EQ(psx_cycle_count - t0, 451584u + 5000u);
}

// On a sped-up drive a sector waits up to one normal period for a guest
// that has not taken the last answer. A read stopped after its sector used
// that allowance up leaves it used; the next read's first sector still gets
// the whole of it, so it waits for the guest to take the Read's answer.
TEST_F(CdromGuestTest, ANewReadsFirstSectorGetsTheWholeHoldAllowance) {
    mount(test_disc().game.cue);
    cdrom_set_speed(4);
    start_read(16, 0x80);
    ASSERT_NE(wait_line(1'000'000), ~0ull);
    ASSERT_EQ(flag(), 1);
    // The guest leaves INT1 standing until the allowance is used up; the
    // next sector is not due yet.
    for (int i = 0; i < 1000 && g_cd.s_accel_block_accum < 225792; ++i) run(500, 500);
    ASSERT_GE(g_cd.s_accel_block_accum, 225792);
    ASSERT_EQ(g_cd.pending_dataready, 0);
    ack();
    ASSERT_EQ(command(0x09).kind, 3);
    ASSERT_EQ(next(2'000'000).kind, 2);
    ASSERT_GE(g_cd.s_accel_block_accum, 225792) << "the stopped read used all of it";
    setloc(16);
    send(0x06);
    const uint64_t t0 = psx_cycle_count;
    ASSERT_EQ(next().kind, 3);
    ASSERT_EQ(next(2'000'000).kind, 1);
    // Held for the 5,000 cycles the Read's INT3 stood, then the sped-up delay.
    EXPECT_EQ(psx_cycle_count - t0, 5000u + 112896u + 5000u);
    cdrom_set_speed(1);
}

// A DMA running over two sectors while the guest leaves the first INT1
// standing: the second sector goes straight to the transfer, with no
// interrupt of its own and nothing held.
TEST_F(CdromGuestTest, ASectorArrivingDuringATransferFeedsItWithoutAnInterrupt) {
    const TestDisc& d = test_disc();
    const uint32_t lba = 16;  // the volume descriptors: sectors that differ
    auto user = [&](uint32_t at) { return slice(d.data_bin, size_t(at) * 2352 + 24, 2048); };
    ASSERT_NE(user(lba + 1), user(lba + 8));
    mount(d.game.cue);
    start_read(lba, 0x80);
    ASSERT_NE(wait_line(1'000'000), ~0ull);
    ASSERT_EQ(flag(), 1);
    const uint64_t fires = cdrom_get_dataready_fires();
    w(0, 0);
    w(3, 0x80);
    ASSERT_TRUE(dma_to_ram(0x20000, 1024, 300'000)) << "the transfer ends with the next sector";
    EXPECT_EQ(flag(), 1) << "the first INT1 still stands";
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.dataready_held, 0);
    EXPECT_EQ(s.int1_pended, 0u);
    EXPECT_EQ(cdrom_get_dataready_fires(), fires);
    EXPECT_EQ(ram_bytes(0x20000, 2048), user(lba));
    EXPECT_EQ(ram_bytes(0x20000 + 2048, 2048), user(lba + 1));
}

// A ReadN with no Setloc since the read began continues the running stream:
// INT3, and the next sector in its period at the position reached.
TEST_F(CdromGuestTest, AReadNWithoutASetlocContinuesTheRunningStream) {
    mount(test_disc().game.cue);
    start_read(16, 0x80);
    ASSERT_EQ(next().kind, 1);  // sector 16
    ASSERT_EQ(command(0x06).kind, 3);
    Reply rep = next(2'000'000);
    EXPECT_EQ(rep.kind, 1);
    EXPECT_LT(rep.waited, 225792u) << "no first-sector delay";
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.last_lba, 17);
}

TEST_F(CdromGuestTest, TheRequestBitEmptiesAndReloadsTheDataFifo) {
    mount(test_disc().game.cue);
    const TestDisc& d = test_disc();
    start_read(d.cnf_lba, 0x80);
    ASSERT_EQ(next().kind, 1);
    EXPECT_EQ(status() & 0x40, 0);  // no data until the guest asks
    w(0, 0);
    w(3, 0x80);
    EXPECT_EQ(status() & 0x40, 0x40);
    EXPECT_EQ(r(2), d.cnf[0]);
    EXPECT_EQ(r(2), d.cnf[1]);
    w(3, 0x00);
    EXPECT_EQ(status() & 0x40, 0);
    EXPECT_EQ(r(2), 0);
    w(3, 0x80);  // the same slot again, from its start
    EXPECT_EQ(r(2), d.cnf[0]);
}

TEST_F(CdromGuestTest, AnAllAudioDiscRefusesDataReadsUnlessCddaReadsAreAllowed) {
    const fs::path dir = scratch_dir() / "audio_only";
    fs::create_directories(dir);
    disc_test::write_bytes(dir / "a.bin", disc_test::audio_sectors(40, 3));
    test::write_file(dir / "a.cue", "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    mount(dir / "a.cue");
    setloc(4);
    Reply refused = command(0x06);
    EXPECT_EQ(refused.kind, 5);
    EXPECT_EQ(refused.bytes, (std::vector<uint8_t>{0x03, 0x40}));
    ASSERT_EQ(command(0x0E, {0x01}).kind, 3);
    EXPECT_EQ(command(0x06).kind, 3);
    EXPECT_EQ(next(2'000'000).kind, 1);
}

// A sector the image cannot give arrives as zeros with INT1; the host log
// names the image and the sector, once per sector however often it is read.
TEST_F(CdromGuestTest, UnreadableSectorsArriveAsZerosAndAreLoggedOncePerSector) {
    const TestDisc& d = test_disc();
    // A cue/bin whose data file lost its last four sectors.
    const fs::path dir = scratch_dir() / "truncated";
    fs::create_directories(dir);
    std::vector<uint8_t> bin = d.data_bin;
    bin.resize(bin.size() - 4 * 2352);
    disc_test::write_bytes(dir / "track01.bin", bin);
    test::write_file(dir / "short.cue", "FILE \"track01.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    const uint32_t first_missing = d.game.data_sectors - 4;

    struct Case {
        const char* name;
        fs::path image;
        uint32_t bad_lba;
        std::string image_name;
    };
    std::vector<Case> cases = {{"truncated bin", dir / "short.cue", first_missing, "short.cue"}};

    // A CHD with bytes changed inside one hunk of the data track.
    const fs::path chd = test_disc_chd();
    ASSERT_FALSE(chd.empty());
    const std::vector<uint8_t> good = disc_test::read_bytes(chd);
    const fs::path damaged = dir / "damaged.chd";
    for (size_t at = 200; at < good.size() / 2; at += 997) {
        std::vector<uint8_t> f = good;
        for (size_t i = at; i < at + 16; ++i) f[i] ^= 0x5A;
        disc_test::write_bytes(damaged, f);
        PS1::ISOReader probe;
        if (!probe.Open(damaged.string())) continue;
        uint8_t s[2352];
        for (uint32_t lba = 16; lba + 1 < d.game.data_sectors; ++lba) {
            if (!probe.ReadRawSector(lba, s) && !probe.ReadSector(lba, s)) {
                cases.push_back({"damaged chd", damaged, lba, "damaged.chd"});
                break;
            }
        }
        if (cases.size() == 2) break;
    }
    ASSERT_EQ(cases.size(), 2u) << "no damage found that hits a data sector";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::reset_machine_core();
        psx_write_word(0x1F8010F0, 0x0FEDCBA9);
        mount(c.image);
        testing::internal::CaptureStderr();
        std::vector<uint8_t> first = read_sectors(c.bad_lba - 1, 2, 0x80);
        std::vector<uint8_t> again = read_sectors(c.bad_lba, 1, 0x80);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(first.size(), 4096u);
        EXPECT_EQ(slice(first, 0, 2048), slice(d.data_bin, size_t(c.bad_lba - 1) * 2352 + 24, 2048));
        EXPECT_EQ(slice(first, 2048, 2048), std::vector<uint8_t>(2048, 0));
        EXPECT_EQ(again, std::vector<uint8_t>(2048, 0));
        const std::string line = "sector " + std::to_string(c.bad_lba) + " of ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged twice: " << log;
        EXPECT_NE(log.find(c.image_name, at), std::string::npos) << log;
        CdromDebugSnapshot s;
        cdrom_debug_snapshot(&s);
        EXPECT_EQ(s.last_have_raw, 0);
    }
}

}  // namespace
}  // namespace Tamarind::cdrom_test
