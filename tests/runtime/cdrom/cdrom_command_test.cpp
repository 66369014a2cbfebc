// The command set through the registers: every answer and interrupt kind,
// second responses and their delays, queueing behind an unacknowledged
// interrupt, and the interrupt enable.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "cdrom_guest.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/iso_reader.h"

namespace Tamarind::cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

class CdromCommandTest : public CdromGuestTest {
public:
    // Reads sector 16 and pauses, so that a last-sector header exists.
    static void ReadOneAndPause() {
        start_read(16, 0x80);
        ASSERT_EQ(next().kind, 1);
        ASSERT_EQ(command(0x09).kind, 3);
        ASSERT_EQ(next().kind, 2);
    }
};

Bytes msf(uint32_t absolute) { return {bcd(absolute / 4500), bcd(absolute / 75 % 60), bcd(absolute % 75)}; }

TEST_F(CdromCommandTest, AnswersAndInterruptKindsOfEveryCommand) {
    const TestDisc& d = test_disc();
    PS1::ISOReader reader;
    ASSERT_TRUE(reader.Open(d.game.cue.string()));
    const uint32_t end = d.sectors + 150;
    const uint32_t track2 = reader.TrackStartLBA(2) + 150;
    struct Case {
        const char* name;
        bool disc;
        std::function<void()> setup;
        uint8_t cmd;
        Bytes params;
        int kind;
        Bytes bytes;
        int kind2 = 0;  // second response, 0: none
        Bytes bytes2 = {};
        // Cycles from the command to the second's line: the delay, but not
        // before the first is acknowledged (5,000), then 5,000 to be seen.
        uint64_t second_at = 0;
    };
    const auto none = [] {};
    const auto motor_off = [] {
        ASSERT_EQ(command(0x08).kind, 3);
        ASSERT_EQ(next().kind, 2);
    };
    const auto filter_and_mode = [] {
        ASSERT_EQ(command(0x0D, {0x01, 0x02}).kind, 3);
        ASSERT_EQ(command(0x0E, {0xA0}).kind, 3);
    };
    const Case cases[] = {
        {"Getstat", true, none, 0x01, {}, 3, {0x02}},
        {"Getstat, no disc", false, none, 0x01, {}, 3, {0x10}},
        {"Setloc", true, none, 0x02, {0x00, 0x02, 0x16}, 3, {0x02}},
        {"Setloc, two parameters", true, none, 0x02, {0x00, 0x02}, 3, {0x02}},
        {"Setloc, sector 0x75", true, none, 0x02, {0x00, 0x02, 0x75}, 5, {0x03, 0x10}},
        {"Setloc, nibble above 9", true, none, 0x02, {0x00, 0x0A, 0x00}, 5, {0x03, 0x10}},
        {"Play, audio track", true, none, 0x03, {0x02}, 3, {0x82}},
        {"Play, data track", true, none, 0x03, {0x01}, 5, {0x03, 0x10}},
        {"Play, no such track", true, none, 0x03, {0x09}, 5, {0x03, 0x10}},
        {"Play, no disc", false, none, 0x03, {}, 5, {0x11}},
        {"ReadN, no disc", false, none, 0x06, {}, 5, {0x11}},
        {"MotorOn, motor on", true, none, 0x07, {}, 5, {0x03, 0x20}},
        {"MotorOn", true, motor_off, 0x07, {}, 3, {0x00}, 2, {0x02}, 30000 + 5000},
        {"Stop", true, none, 0x08, {}, 3, {0x02}, 2, {0x00}, 30000 + 5000},
        {"Pause, idle", true, none, 0x09, {}, 3, {0x02}, 2, {0x02}, 5000 + 5000},
        {"Init", true, none, 0x0A, {}, 3, {0x02}, 2, {0x02}, 131072 + 5000},
        {"Init, no disc", false, none, 0x0A, {}, 3, {0x10}, 2, {0x10}, 131072 + 5000},
        {"Mute", true, none, 0x0B, {}, 3, {0x02}},
        {"Demute", true, none, 0x0C, {}, 3, {0x02}},
        {"Setfilter", true, none, 0x0D, {0x01, 0x02}, 3, {0x02}},
        {"Setmode", true, none, 0x0E, {0x80}, 3, {0x02}},
        {"Getparam", true, filter_and_mode, 0x0F, {}, 3, {0x02, 0xA0, 0x00, 0x01, 0x02}},
        {"GetlocL, no sector yet", true, none, 0x10, {}, 5, {0x03, 0x80}},
        {"GetlocL", true, ReadOneAndPause, 0x10, {}, 3, {0x00, 0x02, 0x16, 0x02, 0x00, 0x00, 0x08, 0x00}},
        {"GetlocP", true, ReadOneAndPause, 0x11, {}, 3, {0x01, 0x01, 0x00, 0x00, 0x17, 0x00, 0x02, 0x17}},
        {"GetTN", true, none, 0x13, {}, 3, {0x02, 0x01, 0x03}},
        {"GetTN, no disc", false, none, 0x13, {}, 3, {0x10, 0x01, 0x01}},
        {"GetTD 0", true, none, 0x14, {0x00}, 3, {0x02, msf(end)[0], msf(end)[1]}},
        {"GetTD AA", true, none, 0x14, {0xAA}, 3, {0x02, msf(end)[0], msf(end)[1]}},
        {"GetTD 2", true, none, 0x14, {0x02}, 3, {0x02, msf(track2)[0], msf(track2)[1]}},
        {"GetTD, no disc", false, none, 0x14, {0x00}, 5, {0x11, 0x80}},
        {"SeekL", true, none, 0x15, {}, 3, {0x42}, 2, {0x22}, 5000 + 5000},
        {"SeekP", true, none, 0x16, {}, 3, {0x42}, 2, {0x22}, 5000 + 5000},
        {"SeekL, no disc", false, none, 0x15, {}, 5, {0x15}},
        {"Test 20", true, none, 0x19, {0x20}, 3, {0x94, 0x09, 0x19, 0xC0}},
        {"Test 05", true, none, 0x19, {0x05}, 3, {0x00, 0x00}},
        {"Test, other", true, none, 0x19, {0x04}, 3, {0x02}},
        {"GetID", true, none, 0x1A, {}, 3, {0x02}, 2, {0x02, 0x00, 0x20, 0x00, 'S', 'C', 'E', 'A'}, 33868 + 5000},
        {"GetID, no disc", false, none, 0x1A, {}, 3, {0x10}, 5, {0x18, 0x80}, 33868 + 5000},
        {"ReadTOC", true, none, 0x1E, {}, 3, {0x02}, 2, {0x02}, 30000000 + 5000},
        {"command 0x00", true, none, 0x00, {}, 5, {0x03}},
        {"command 0x1F", true, none, 0x1F, {}, 5, {0x03}},
        {"command 0x50", true, none, 0x50, {}, 5, {0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::reset_machine_core();
        if (c.disc) mount(d.game.cue);
        c.setup();
        send(c.cmd, c.params);
        const uint64_t t0 = psx_cycle_count;
        Reply first = next(100000);
        EXPECT_EQ(first.kind, c.kind);
        EXPECT_EQ(first.bytes, c.bytes);
        EXPECT_EQ(first.waited, 5000u);
        Reply second = next(c.kind2 ? 40'000'000 : 200'000);
        EXPECT_EQ(second.kind, c.kind2);
        if (c.kind2) {
            EXPECT_EQ(second.bytes, c.bytes2);
            EXPECT_EQ(psx_cycle_count - t0, c.second_at);
        }
    }
}

// Pause's completion follows how far out the head is and, like seeks and
// the motor, the drive's speed setting: a sped-up drive pauses sooner and an
// instant one within a frame's share.
TEST_F(CdromCommandTest, PauseWhileReadingTakesItsHeadDelayScaledByTheSpeedSetting) {
    // Reading at double speed, the next sector is LBA 17 after the first.
    const uint64_t head = 17ull * 42596 / 4500 + 1124584;
    const struct {
        int divisor;
        uint64_t delay;
    } cases[] = {{1, head}, {4, head / 4}, {0, 564480 / 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE("divisor " + std::to_string(c.divisor));
        test::reset_machine_core();
        mount(test_disc().game.cue);
        cdrom_set_speed(c.divisor);
        cdrom_set_instant_rate(8);
        start_read(16, 0x80);
        ASSERT_EQ(next(2'000'000).kind, 1);
        send(0x09);
        const uint64_t t0 = psx_cycle_count;
        ASSERT_EQ(next().kind, 3);
        Reply done = next(4'000'000);
        EXPECT_EQ(done.kind, 2);
        EXPECT_EQ(psx_cycle_count - t0, c.delay + 5000);
    }
}

// A seek to a target more than 16 sectors away completes after the far
// delay divided by the speed setting (the instant mode spreads it over a
// frame); the seek forgets an XA stream before its delay is taken, so one
// playing before changes nothing. MotorOn keeps the stream: its delay stays
// at the drive's own pace while the stream plays.
TEST_F(CdromCommandTest, SeekAndMotorDelaysFollowTheSpeedSetting) {
    const struct {
        const char* name;
        uint8_t command;
        int divisor;
        bool xa;
        uint64_t delay;
    } cases[] = {
        {"SeekL", 0x15, 1, false, 1806336},
        {"SeekL", 0x15, 4, false, 1806336 / 4},
        {"SeekL", 0x15, 0, false, 564480 / 8},
        {"SeekL after an XA stream", 0x15, 4, true, 1806336 / 4},
        {"MotorOn", 0x07, 4, false, 30000 / 4},
        {"MotorOn under an XA stream", 0x07, 4, true, 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", divisor " + std::to_string(c.divisor));
        test::reset_machine_core();
        mount(test_disc().game.cue);
        cdrom_set_speed(c.divisor);
        cdrom_set_instant_rate(8);
        if (c.command == 0x07) {
            ASSERT_EQ(command(0x08).kind, 3);  // Stop: the motor off
            ASSERT_EQ(next().kind, 2);
        } else {
            ASSERT_EQ(command(0x02, {0x00, 0x32, 0x00}).kind, 3);  // 3,600 sectors from the start
        }
        g_cda.xa_stream_active = c.xa ? 1 : 0;
        send(c.command);
        const uint64_t t0 = psx_cycle_count;
        ASSERT_EQ(next().kind, 3);
        Reply done = next(4'000'000);
        EXPECT_EQ(done.kind, 2);
        EXPECT_EQ(psx_cycle_count - t0, std::max<uint64_t>(c.delay, 5000) + 5000);
    }
    g_cda.xa_stream_active = 0;
    cdrom_set_speed(1);
}

// A drive that neither reads nor plays pauses after its fixed short delay
// whatever the speed setting: there is no head travel to speed up.
TEST_F(CdromCommandTest, PauseOfAnIdleDriveTakesItsShortDelayAtEverySpeed) {
    for (int divisor : {1, 4, 0}) {
        SCOPED_TRACE("divisor " + std::to_string(divisor));
        test::reset_machine_core();
        mount(test_disc().game.cue);
        cdrom_set_speed(divisor);
        cdrom_set_instant_rate(8);
        send(0x09);
        const uint64_t t0 = psx_cycle_count;
        ASSERT_EQ(next().kind, 3);
        Reply done = next(4'000'000);
        EXPECT_EQ(done.kind, 2);
        // The second response is due with the first's acknowledge and is
        // presented 5,000 cycles after it.
        EXPECT_EQ(psx_cycle_count - t0, 5000u + 5000u);
    }
}

TEST_F(CdromCommandTest, ACommandWrittenUnderAnInterruptWaitsForTheAcknowledge) {
    mount(test_disc().game.cue);
    send(0x01);
    ASSERT_NE(wait_line(100000), ~0ull);
    EXPECT_EQ(status() & 0x80, 0);
    send(0x0E, {0x80});
    EXPECT_EQ(status() & 0x80, 0x80);  // busy: a command waits
    EXPECT_EQ(status() & 0x08, 0x08);  // its parameters went with it
    run(50000);
    EXPECT_EQ(flag(), 3);
    EXPECT_EQ(response(), Bytes{0x02});  // still the Getstat answer
    ack();
    // Released 5,000 cycles after the acknowledge, seen 5,000 after that.
    Reply rep = next(100000);
    EXPECT_EQ(rep.kind, 3);
    EXPECT_EQ(rep.waited, 10000u);
    EXPECT_EQ(status() & 0x80, 0);
    EXPECT_EQ(command(0x0F).bytes, (Bytes{0x02, 0x80, 0x00, 0x00, 0x00}));
}

TEST_F(CdromCommandTest, TheSecondResponseComesAtTheAcknowledgeOrWhenItIsDueWhicheverIsLater) {
    mount(test_disc().game.cue);
    ASSERT_EQ(command(0x08).kind, 3);
    ASSERT_EQ(next().kind, 2);
    // Acknowledged late: INT2 is set at the acknowledge.
    send(0x07);
    ASSERT_NE(wait_line(100000), ~0ull);
    run(40000);
    ack();
    Reply late = next(100000);
    EXPECT_EQ(late.kind, 2);
    EXPECT_EQ(late.waited, 5000u);
    // Acknowledged early: INT2 when the motor delay ends.
    ASSERT_EQ(command(0x08).kind, 3);
    ASSERT_EQ(next().kind, 2);
    send(0x07);
    const uint64_t t0 = psx_cycle_count;
    ASSERT_EQ(next().kind, 3);
    ASSERT_EQ(next().kind, 2);
    EXPECT_EQ(psx_cycle_count - t0, 35000u);
}

TEST_F(CdromCommandTest, ANewCommandCancelsAnOutstandingSecondResponse) {
    mount(test_disc().game.cue);
    ASSERT_EQ(command(0x1A).kind, 3);
    ASSERT_EQ(command(0x01).kind, 3);
    EXPECT_EQ(next(200000).kind, 0);  // GetID's identification never comes
}

TEST_F(CdromCommandTest, AMaskedInterruptShowsInTheFlagButNotAtTheController) {
    mount(test_disc().game.cue);
    w(0, 1);
    w(2, 0x00);  // interrupt enable off
    send(0x01);
    EXPECT_EQ(wait_line(50000), ~0ull);
    EXPECT_EQ(flag(), 3);
    w(0, 1);
    EXPECT_EQ(r(3) & 0x1F, 3);  // index 1: the flag register
    w(0, 0);
    EXPECT_EQ(r(3), 0x00);  // index 0: the enable register
    w(0, 1);
    w(2, 0x1F);
    EXPECT_NE(wait_line(10), ~0ull);  // enabling lets the standing one through
}

// The drive tries to raise its interrupt at every step of time: a masked one
// is traced once, not at every try, so that it does not push the rest of the
// trace out of its ring; the next interrupt is traced again.
TEST_F(CdromCommandTest, AMaskedInterruptIsTracedOnceHoweverOftenItIsTried) {
    mount(test_disc().game.cue);
    w(0, 1);
    w(2, 0x00);  // interrupt enable off
    cdrom_debug_clear_trace();
    auto masked_entries = [] {
        const CdromTraceEntry* ring = nullptr;
        const uint64_t n = cdrom_debug_get_trace(&ring);
        int count = 0;
        for (uint64_t i = 0; i < n && i < CDROM_TRACE_SIZE; ++i) count += ring[i].kind == 'f';
        return count;
    };
    auto try_often = [] {
        for (int i = 0; i < 1000; ++i) {
            run(64, 64);
            cdrom_advance(0);
        }
    };
    send(0x01);
    try_often();
    EXPECT_EQ(flag(), 3);
    EXPECT_EQ(masked_entries(), 1);
    ack();
    send(0x01);
    try_often();
    EXPECT_EQ(flag(), 3);
    EXPECT_EQ(masked_entries(), 2);
    w(0, 1);
    w(2, 0x1F);
}

// Code that polls the flag register sees an answer when its line reaches
// the interrupt controller, no sooner than code that waits for the line
// (the BIOS's disc check polls; an answer seen early stalls it).
TEST_F(CdromCommandTest, TheFlagRegisterShowsAnInterruptWithItsLine) {
    mount(test_disc().game.cue);
    send(0x01);
    uint64_t polled = 0;
    w(0, 1);
    while ((r(3) & 7) == 0 && polled < 200000) {
        psx_advance_cycles_slow(1);
        ++polled;
    }
    ASSERT_LT(polled, 200000u) << "Getstat never answered";
    w(0, 1);
    EXPECT_EQ(r(3), 0xE3) << "INT3 with bits 5 to 7 set";
    EXPECT_NE(i_stat & 4u, 0u) << "the line is up when the flag shows";
}

// A raised interrupt waits for the guest, not for time: once its line is up
// the drive names no next event, so the scheduler can skip idle time until
// the guest acknowledges.
TEST_F(CdromCommandTest, ARaisedInterruptIsNoNextEvent) {
    mount(test_disc().game.cue);
    send(0x01);
    const uint32_t before = cdrom_cycles_to_irq(4u);
    EXPECT_GT(before, 0u);
    EXPECT_LE(before, 5000u) << "the answer's presentation is the next event";
    ASSERT_NE(wait_line(100000), ~0ull);
    EXPECT_EQ(flag(), 3);
    EXPECT_EQ(cdrom_cycles_to_irq(4u), 0xFFFFFFFFu) << "a raised interrupt is not due again";
    EXPECT_EQ(cdrom_cycles_to_irq(~4u), 0xFFFFFFFFu) << "a mask without the CD-ROM bit";
    ack();
    EXPECT_EQ(cdrom_cycles_to_irq(4u), 0xFFFFFFFFu) << "nothing outstanding after Getstat";
}

// Play's track byte is BCD: a byte with a nibble above 9 names no track, even
// where its nibbles read as a decimal would name one.
TEST_F(CdromCommandTest, PlayRefusesATrackByteThatIsNotBcd) {
    const fs::path dir = scratch_dir() / "eleven_tracks";
    fs::create_directories(dir);
    disc_test::write_bytes(dir / "a.bin", disc_test::audio_sectors(11 * 10, 5));
    std::string cue = "FILE \"a.bin\" BINARY\r\n";
    for (int n = 1; n <= 11; ++n) {
        const int f = (n - 1) * 10;
        cue += fmt::format("  TRACK {:02} AUDIO\r\n    INDEX 01 00:{:02}:{:02}\r\n", n, f / 75, f % 75);
    }
    test::write_file(dir / "a.cue", cue);
    struct Case {
        uint8_t track;
        int kind;
        Bytes bytes;
    };
    const Case cases[] = {
        {0x10, 3, {0x82}},        // track 10
        {0x0A, 5, {0x03, 0x10}},  // nibbles 0 and 10: not track 10
        {0x0B, 5, {0x03, 0x10}},  // nor track 11
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        test::reset_machine_core();
        mount(dir / "a.cue");
        Reply rep = command(0x03, {c.track}, 100000);
        EXPECT_EQ(rep.kind, c.kind);
        EXPECT_EQ(rep.bytes, c.bytes);
    }
}

// A refused Setloc leaves the target of the one before; Init keeps the mode
// and the filter; a Setfilter short of its two parameters changes nothing.
TEST_F(CdromCommandTest, RefusedOrShortParametersLeaveTheDrivesSettings) {
    mount(test_disc().game.cue);
    ASSERT_EQ(command(0x02, {0x00, 0x02, 0x16}).kind, 3);
    ASSERT_EQ(command(0x02, {0x00, 0x03, 0x75}).kind, 5);
    ASSERT_EQ(command(0x02, {0x00, 0x0A, 0x00}).kind, 5);
    ASSERT_EQ(command(0x15).kind, 3);
    ASSERT_EQ(next().kind, 2);
    Reply where = command(0x11);  // GetlocP: the head is at the first target
    ASSERT_EQ(where.bytes.size(), 8u);
    EXPECT_EQ(Bytes(where.bytes.begin() + 5, where.bytes.end()), (Bytes{0x00, 0x02, 0x16}));
    ASSERT_EQ(command(0x0D, {0x01, 0x02}).kind, 3);
    ASSERT_EQ(command(0x0E, {0xA0}).kind, 3);
    ASSERT_EQ(command(0x0D, {0x07}).kind, 3);
    ASSERT_EQ(command(0x0A).kind, 3);
    ASSERT_EQ(next().kind, 2);
    EXPECT_EQ(command(0x0F).bytes, (Bytes{0x02, 0xA0, 0x00, 0x01, 0x02}));
}

// The four CD audio volumes are written through banks 2 and 3 and take
// effect together when bank 3's apply bit is written; a write without it
// leaves the volumes in force.
TEST_F(CdromCommandTest, AudioVolumesTakeEffectAtTheApplyBit) {
    mount(test_disc().game.cue);
    const std::array<uint8_t, 4> unity = {0x80, 0x00, 0x00, 0x80};
    std::memcpy(g_cd.cd_decode_vol, unity.data(), 4);
    w(0, 2);
    w(2, 0x11);  // left to left
    w(3, 0x22);  // left to right
    w(0, 3);
    w(1, 0x44);  // right to right
    w(2, 0x33);  // right to left
    const auto in_force = [] { return std::array<uint8_t, 4>{g_cd.cd_decode_vol[0], g_cd.cd_decode_vol[1],
                                                             g_cd.cd_decode_vol[2], g_cd.cd_decode_vol[3]}; };
    EXPECT_EQ(in_force(), unity);
    w(3, 0x1F);  // other bits only
    EXPECT_EQ(in_force(), unity);
    w(3, 0x20);
    EXPECT_EQ(in_force(), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
    w(0, 0);
    std::memcpy(g_cd.cd_decode_vol, unity.data(), 4);
    std::memcpy(g_cd.cd_pending_vol, unity.data(), 4);
}

TEST_F(CdromCommandTest, ParametersBeyondSixteenAreDroppedAndTheStatusBitsFollowTheFifos) {
    mount(test_disc().game.cue);
    EXPECT_EQ(status(), 0x18);  // index 0, no parameters, room for more
    w(0, 0);
    for (int i = 0; i < 15; ++i) w(2, 0x11);
    EXPECT_EQ(status() & 0x18, 0x10);
    w(2, 0x11);
    EXPECT_EQ(status() & 0x18, 0x00);  // full
    w(2, 0x22);                        // a 17th byte is dropped
    w(0, 1);
    w(3, 0x40);  // the acknowledge register empties the parameters
    EXPECT_EQ(status() & 0x18, 0x18);
    EXPECT_EQ(status() & 0x03, 0x01);
    EXPECT_EQ(r(1), 0);  // nothing to read
}

}  // namespace
}  // namespace Tamarind::cdrom_test
