// Loading faster without changing what the guest gets: warm read routes,
// whole reads completed and sectors fed from host data, the post-load boost,
// the load queries and the turbo-load gate.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "cdrom_guest.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/cdrom/turbo_loads_gate.h"
#include "runtime/gpu/gpu_ports.h"

namespace Tamarind::cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

std::string route_stats() {
    char buf[512];
    cdrom_warm_route_stats_json(buf, sizeof buf);
    return buf;
}

bool has(const std::string& json, const std::string& field) { return json.find(field) != std::string::npos; }

TEST_F(CdromGuestTest, WarmRoutesArmMatchAndAbandonOnSetloc) {
    mount(test_disc().game.cue);
    const int32_t route[] = {20, 22, 24};
    ASSERT_EQ(cdrom_register_warm_route(16, route, 3, 8), 1);
    EXPECT_EQ(cdrom_register_warm_route(-1, route, 3, 8), 0);
    EXPECT_EQ(cdrom_register_warm_route(16, nullptr, 3, 8), 0);
    EXPECT_EQ(cdrom_register_warm_route(16, route, 65, 8), 0);
    struct Step {
        uint32_t setloc;
        const char* expect;
    };
    const Step steps[] = {
        {16, "\"armed\":1,\"active\":0"},
        {20, "\"armed\":0,\"active\":1,\"routes\":1,\"active_route\":0,\"arm_lba\":16,\"route_entries\":3,\"next_entry\":1,\"rate\":8,\"matches\":1,\"mismatches\":0"},
        {20, "\"next_entry\":1,"},  // repeating the last changes nothing
        {22, "\"next_entry\":2,"},
        {30, "\"active\":0,\"routes\":1,\"active_route\":-1,\"arm_lba\":16,\"route_entries\":3,\"next_entry\":0,\"rate\":8,\"matches\":1,\"mismatches\":1"},
        {16, "\"armed\":1,\"active\":0"},  // re-armed, no mismatch counted
        {21, "\"armed\":0,\"active\":0,\"routes\":1,\"active_route\":-1,\"arm_lba\":16,\"route_entries\":3,\"next_entry\":0,\"rate\":8,\"matches\":1,\"mismatches\":2"},
    };
    for (const Step& s : steps) {
        setloc(s.setloc);
        EXPECT_TRUE(has(route_stats(), s.expect)) << "Setloc " << s.setloc << ": " << route_stats();
    }
    EXPECT_EQ(cdrom_warm_route_set_enabled(0), 0);
    setloc(16);
    EXPECT_TRUE(has(route_stats(), "\"enabled\":0,\"armed\":0"));
}

// The drive holds 16 routes of up to 64 entries; a rate outside 1..4096
// stands at the nearer end.
TEST_F(CdromGuestTest, WarmRouteLimits) {
    mount(test_disc().game.cue);
    std::vector<int32_t> longest(64);
    for (int i = 0; i < 64; ++i) longest[size_t(i)] = 100 + i;
    EXPECT_EQ(cdrom_register_warm_route(16, longest.data(), 64, 0), 1) << "64 entries fit";
    for (int i = 1; i < 16; ++i) EXPECT_EQ(cdrom_register_warm_route(16 + i, longest.data(), 1, 5000), 1) << i;
    EXPECT_EQ(cdrom_register_warm_route(40, longest.data(), 1, 8), 0) << "a 17th route";
    EXPECT_TRUE(has(route_stats(), "\"routes\":16,")) << route_stats();
    EXPECT_TRUE(has(route_stats(), "\"route_entries\":64,\"next_entry\":0,\"rate\":1,")) << route_stats();
    setloc(31);  // arms the sixteenth route, registered at rate 5000
    setloc(100);
    EXPECT_TRUE(has(route_stats(), "\"active_route\":15,\"arm_lba\":31,\"route_entries\":1,\"next_entry\":1,\"rate\":4096,"))
        << route_stats();
}

TEST_F(CdromGuestTest, AWarmRouteSetsTheSectorRate) {
    struct Case {
        int rate;
        int32_t delay;
    };
    for (const Case& c : {Case{4096, 500}, Case{1, 564480}, Case{32, 17640}}) {
        test::reset_machine_core();
        mount(test_disc().game.cue);
        const int32_t route[] = {20};
        ASSERT_EQ(cdrom_register_warm_route(16, route, 1, c.rate), 1);
        ASSERT_EQ(command(0x0E, {0x80}).kind, 3);
        setloc(16);
        setloc(20);
        send(0x06);
        CdromDebugSnapshot s;
        cdrom_debug_snapshot(&s);
        EXPECT_EQ(s.read_delay, c.delay) << "rate " << c.rate;
    }
}

class CdromResidentTest : public CdromGuestTest {
protected:
    void SetUp() override {
        CdromGuestTest::SetUp();
        mount(test_disc().game.cue);
    }
    static Bytes user(uint32_t lba) {
        const Bytes& bin = test_disc().data_bin;
        return Bytes(bin.begin() + long(lba) * 2352 + 24, bin.begin() + long(lba) * 2352 + 24 + 2048);
    }
    static int transferred;
    static int transfer(void*) { return ++transferred; }
};
int CdromResidentTest::transferred = 0;

TEST_F(CdromResidentTest, ACompletedReadLeavesTheDriveAsAfterThoseSectorsAndAPause) {
    ASSERT_GE(test_disc().game.data_sectors, 31u);
    const Bytes last = user(29);
    ASSERT_EQ(command(0x0E, {0xA0}).kind, 3);
    setloc(20);
    // Refused while ReadN's INT3 stands unacknowledged.
    send(0x06);
    ASSERT_NE(wait_line(100000), ~0ull);
    EXPECT_EQ(cdrom_resident_complete_read(20, 10, last.data(), transfer, nullptr), 0);
    response();
    ack();
    transferred = 0;
    Bytes wrong = last;
    wrong[100] ^= 1;
    EXPECT_EQ(cdrom_resident_complete_read(20, 10, wrong.data(), transfer, nullptr), 0);
    EXPECT_EQ(cdrom_resident_complete_read(21, 10, last.data(), transfer, nullptr), 0);
    EXPECT_EQ(transferred, 0);
    ASSERT_EQ(cdrom_resident_complete_read(20, 10, last.data(), transfer, nullptr), 1);
    EXPECT_EQ(transferred, 1);
    EXPECT_EQ(next(1'000'000).kind, 0);  // no interrupt; the read is over
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.fifo_pos, 2060);
    EXPECT_EQ(s.fifo_size, 2340);
    EXPECT_EQ(s.reading, 0);
    Bytes snap(static_cast<size_t>(cdrom_snapshot_bytes()));
    ASSERT_NE(cdrom_snapshot_write(snap.data()), 0);
    EXPECT_EQ(snap[4935 + 4], 2);  // ring read index: 10 & 7
    EXPECT_EQ(snap[4935 + 8], 2);  // ring write index
    Reply locl = command(0x10);
    const uint32_t a = 29 + 150;
    EXPECT_EQ(Bytes(locl.bytes.begin(), locl.bytes.begin() + 3), (Bytes{bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}));
    // The next ReadN without Setloc starts at sector 30.
    ASSERT_EQ(command(0x06).kind, 3);
    ASSERT_EQ(next().kind, 1);
    w(0, 0);
    w(3, 0x80);
    Bytes head;
    for (int i = 0; i < 12; ++i) head.push_back(r(2));
    const Bytes& bin = test_disc().data_bin;
    EXPECT_EQ(head, Bytes(bin.begin() + 30 * 2352 + 12, bin.begin() + 30 * 2352 + 24));
}

// A read completed host-side delivered its sectors: it is no silent read, and
// the run of silent reads before it ends there.
TEST_F(CdromResidentTest, ACompletedReadEndsARunOfSilentReads) {
    ASSERT_GE(test_disc().game.data_sectors, 40u);
    uint64_t starts = 0;
    uint32_t silent = 0, longest = 0;
    start_read(20, 0x80);
    ASSERT_EQ(command(0x09).kind, 3);  // paused before its first sector: silent
    ASSERT_EQ(next().kind, 2);
    start_read(20, 0xA0);
    transferred = 0;
    ASSERT_EQ(cdrom_resident_complete_read(20, 10, user(29).data(), transfer, nullptr), 1);
    start_read(35, 0x80);
    ASSERT_EQ(command(0x09).kind, 3);  // silent again, after the completed read
    cdrom_silent_read_stats(&starts, &silent, &longest);
    EXPECT_EQ(starts, 3u);
    EXPECT_EQ(silent, 2u);
    EXPECT_EQ(longest, 1u);
}

TEST_F(CdromResidentTest, AFedSectorIsDeliveredOnlyWhenItMatchesTheDisc) {
    start_read(20, 0x80);
    Bytes data = user(20);
    data[7] ^= 0x40;
    EXPECT_EQ(cdrom_resident_feed_sector(20, data.data()), 0);
    EXPECT_EQ(cdrom_resident_feed_sector(21, user(21).data()), 0);  // not the read position
    ASSERT_EQ(cdrom_resident_feed_sector(20, user(20).data()), 1);
    Reply fed = next(100000);
    EXPECT_EQ(fed.kind, 1);
    EXPECT_EQ(fed.waited, 5000u);
    w(0, 0);
    w(3, 0x80);
    EXPECT_EQ(r(2), user(20)[0]);
    EXPECT_EQ(cdrom_resident_feed_sector(21, user(21).data()), 0);  // the guest is still reading 20
    w(3, 0x00);
    EXPECT_EQ(cdrom_resident_feed_sector(21, user(21).data()), 1);
}

TEST_F(CdromResidentTest, AfterALoadLongDelaysAreCutShortForAWhile) {
    start_read(20, 0x00);
    ASSERT_EQ(next().kind, 1);
    send(0x09);  // at single speed: over two million cycles
    ASSERT_EQ(next().kind, 3);
    CdromDebugSnapshot s;
    cdrom_debug_snapshot(&s);
    ASSERT_GT(s.pending_cycles, 2'000'000);
    EXPECT_EQ(cdrom_savestate_cd_wait_active(), 0);
    cdrom_accelerate_after_savestate();
    EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 180);
    EXPECT_EQ(cdrom_savestate_cd_wait_active(), 1);
    Reply done = next(100000);
    EXPECT_EQ(done.kind, 2);
    EXPECT_EQ(done.waited, 4096u + 5000u);
    for (int i = 0; i < 200; ++i) cdrom_savestate_boost_vblank();
    EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 0);
}

TEST_F(CdromResidentTest, LoadQueriesFollowTheReadAndItsLastBurst) {
    EXPECT_EQ(cdrom_load_in_progress(), 0);
    start_read(20, 0x80);
    EXPECT_EQ(cdrom_load_in_progress(), 1);
    EXPECT_EQ(cdrom_data_read_active(), 1);
    EXPECT_EQ(cdrom_data_load_read_now(), 1);
    ASSERT_EQ(next().kind, 1);
    ASSERT_EQ(command(0x09).kind, 3);
    ASSERT_EQ(next().kind, 2);
    EXPECT_EQ(cdrom_data_read_active(), 0);
    s_frame_count += 30;
    EXPECT_EQ(cdrom_load_in_progress(), 1);  // the burst ended 30 frames ago
    s_frame_count += 1;
    EXPECT_EQ(cdrom_load_in_progress(), 0);
    ASSERT_EQ(command(0x0E, {0x40}).kind, 3);
    EXPECT_EQ(cdrom_xa_mode_enabled(), 1);
}

TEST(TurboLoadsGate, OpensAfterFortyReadFramesAndClosesAfterTheHold) {
    TurboLoadsGate g;
    turbo_loads_gate_reset(&g);
    for (int i = 0; i < 39; ++i) EXPECT_EQ(turbo_loads_gate_step(&g, 1, 0, 10), 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(turbo_loads_gate_step(&g, 0, 0, 10), 0);
    EXPECT_EQ(turbo_loads_gate_window_reads(&g), 39);
    EXPECT_EQ(turbo_loads_gate_step(&g, 1, 0, 10), 1);  // the 40th opens it at once
    for (int i = 0; i < 10; ++i) EXPECT_EQ(turbo_loads_gate_step(&g, 0, 0, 10), 1) << i;
    EXPECT_EQ(turbo_loads_gate_step(&g, 0, 0, 10), 0);  // the 11th idle frame closes it
    EXPECT_EQ(turbo_loads_gate_window_reads(&g), 0);
    // "Active" alone keeps an open gate open; old reads drop out of the window.
    for (int i = 0; i < 40; ++i) turbo_loads_gate_step(&g, 1, 0, 2);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(turbo_loads_gate_step(&g, 0, 1, 2), 1);
    EXPECT_EQ(turbo_loads_gate_window_reads(&g), 0);
}

// The window is exactly 60 frames: a read made 59 frames ago still counts
// towards opening, one made 60 frames ago has dropped out.
TEST(TurboLoadsGate, TheWindowHoldsExactlySixtyFrames) {
    const auto reads_then_idle = [](int idle) {
        TurboLoadsGate g;
        turbo_loads_gate_reset(&g);
        for (int i = 0; i < 39; ++i) turbo_loads_gate_step(&g, 1, 0, 10);
        for (int i = 0; i < idle; ++i) turbo_loads_gate_step(&g, 0, 0, 10);
        return g;
    };
    TurboLoadsGate g = reads_then_idle(20);
    EXPECT_EQ(turbo_loads_gate_step(&g, 1, 0, 10), 1);  // the first read is 59 frames old
    g = reads_then_idle(21);
    EXPECT_EQ(turbo_loads_gate_window_reads(&g), 39);
    EXPECT_EQ(turbo_loads_gate_step(&g, 1, 0, 10), 0);  // the first read left as this one came in
    EXPECT_EQ(turbo_loads_gate_window_reads(&g), 39);
    EXPECT_EQ(g.on, 0);
}

// A state load can put the cycle counter back behind a record opened before
// it: an arming or raise that then comes earlier than the record's own
// moment is left out of the delay statistics instead of counting as a delay
// of nearly 2^64 cycles.
TEST_F(CdromGuestTest, TimingStatisticsLeaveOutDelaysThatRunBackwards) {
    psx_cycle_count = 100000;
    const uint64_t seq = cd_timing_open(200000);  // an early sector: its span would run backwards too
    cd_timing_flag(seq, CDROM_TIMING_DATA);
    cd_timing_arm_target(seq);
    psx_cycle_count = 40000;  // as after loading an earlier state
    cd_timing_note_armed();
    cd_timing_note_raised();
    CdromTimingRecord rec;
    ASSERT_EQ(cdrom_timing_record(seq, &rec), 1);
    EXPECT_EQ(rec.flags & 0x31, 0x31);
    char json[2048];
    cdrom_timing_stats_json(json, sizeof json);
    EXPECT_TRUE(has(json, "\"data_sectors\":1,")) << json;
    EXPECT_TRUE(has(json, "\"irq_armed\":0,\"arm_delay_avg\":0,\"arm_delay_max\":0,")) << json;
    EXPECT_TRUE(has(json, "\"intc_exposed\":0,\"exposure_delay_avg\":0,\"exposure_delay_max\":0,")) << json;
    EXPECT_TRUE(has(json, "\"exposure_over_1x_sector\":0,")) << json;
    EXPECT_TRUE(has(json, "\"schedule_early\":1,")) << json;
    EXPECT_TRUE(has(json, "\"data_span_cycles\":0,")) << json;
}

// A timing record is read back only while it is among the newest 4,096; the
// all-ones sequence names none.
TEST_F(CdromGuestTest, OnlyTheNewestTimingRecordsAreReadBack) {
    for (uint32_t i = 0; i < CDROM_TIMING_SIZE + 1; ++i) cd_timing_open(i);
    ASSERT_EQ(cdrom_timing_total(), uint64_t{CDROM_TIMING_SIZE} + 1);
    CdromTimingRecord rec{};
    EXPECT_EQ(cdrom_timing_record(0, &rec), 0) << "overwritten by the 4,097th";
    ASSERT_EQ(cdrom_timing_record(1, &rec), 1);
    EXPECT_EQ(rec.seq, 1u);
    ASSERT_EQ(cdrom_timing_record(CDROM_TIMING_SIZE, &rec), 1);
    EXPECT_EQ(rec.scheduled, uint64_t{CDROM_TIMING_SIZE});
    EXPECT_EQ(cdrom_timing_record(CDROM_TIMING_SIZE + 1, &rec), 0) << "not written yet";
    EXPECT_EQ(cdrom_timing_record(UINT64_MAX, &rec), 0);
}

// The statistics window opened before a state load that put the counter
// back has run for no cycles yet, not for nearly 2^64.
TEST_F(CdromGuestTest, TheStatisticsWindowNeverRunsBackwards) {
    psx_cycle_count = 100000;
    cdrom_timing_reset();
    psx_cycle_count = 40000;  // as after loading an earlier state
    char json[2048];
    cdrom_timing_stats_json(json, sizeof json);
    EXPECT_TRUE(has(json, "\"window_cycles\":0,")) << json;
    psx_cycle_count = 100250;
    cdrom_timing_stats_json(json, sizeof json);
    EXPECT_TRUE(has(json, "\"window_cycles\":250,")) << json;
}

// A burst's ticks are host milliseconds of the monotonic clock (the host's
// counterpart of the tick count), never of the wall clock.
TEST_F(CdromResidentTest, BurstTicksComeFromTheMonotonicClock) {
    auto monotonic_ms = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    };
    const uint64_t before = monotonic_ms();
    read_sectors(20, 1, 0x80);
    const uint64_t after = monotonic_ms();
    CdromBurst b{};
    ASSERT_EQ(cdrom_get_bursts(&b, 1), 1);
    EXPECT_GE(b.start_tick, before);
    EXPECT_LE(b.last_tick, after);
    EXPECT_LE(b.start_tick, b.last_tick);
}

TEST_F(CdromResidentTest, DiagnosticsCountWhatTheDriveDid) {
    // The trace ring keeps the newest 65,536 register accesses.
    cdrom_debug_clear_trace();
    for (int i = 0; i < 65537; ++i) cdrom_read(0x1F801800);
    const CdromTraceEntry* trace = nullptr;
    EXPECT_EQ(cdrom_debug_get_trace(&trace), 65537u);
    EXPECT_EQ(trace[0].seq, 65536u);
    EXPECT_EQ(trace[0].kind, 'R');

    // A read started and stopped before its first sector is silent.
    uint64_t starts = 0;
    uint32_t silent = 0, longest = 0;
    start_read(20, 0x80);
    ASSERT_EQ(command(0x09).kind, 3);
    cdrom_silent_read_stats(&starts, &silent, &longest);
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(silent, 1u);

    // Reads more than 30 frames apart are two bursts.
    ASSERT_EQ(next().kind, 2);
    const uint64_t bursts = cdrom_get_burst_total();
    read_sectors(20, 1, 0x80);
    s_frame_count += 30;
    read_sectors(21, 1, 0x80);
    EXPECT_EQ(cdrom_get_burst_total(), bursts + 1);
    s_frame_count += 31;
    read_sectors(22, 1, 0x80);
    EXPECT_EQ(cdrom_get_burst_total(), bursts + 2);
    CdromBurst newest[2];
    ASSERT_EQ(cdrom_get_bursts(newest, 2), 2);
    EXPECT_EQ(newest[0].sectors, 1u);
    EXPECT_EQ(newest[1].sectors, 2u);

    // Timing records: the newest 4,096 only.
    const uint64_t total = cdrom_timing_total();
    ASSERT_GT(total, 0u);
    CdromTimingRecord rec;
    EXPECT_EQ(cdrom_timing_record(total - 1, &rec), 1);
    EXPECT_EQ(rec.flags & 0x31, 0x31);  // data, INT1 armed and raised
    EXPECT_EQ(rec.raised - rec.armed, 5000u);
    EXPECT_EQ(cdrom_timing_record(total, &rec), 0);
    EXPECT_EQ(cdrom_timing_record(~0ull, &rec), 0);
    char json[2048];
    cdrom_timing_stats_json(json, sizeof json);
    EXPECT_TRUE(has(json, "\"data_sectors\":3,")) << json;
    EXPECT_TRUE(has(json, "\"exposure_delay_avg\":5000,")) << json;
    char tiny[16];
    std::memset(tiny, 'x', sizeof tiny);
    cdrom_timing_stats_json(tiny, 8);
    EXPECT_EQ(std::strlen(tiny), 7u);
    EXPECT_EQ(tiny[8], 'x');

    // The command history has every command with its parameters.
    const CdromCommandEntry* history = nullptr;
    const uint64_t n = cdrom_debug_get_command_history(&history);
    ASSERT_GT(n, 0u);
    const CdromCommandEntry& e = history[(n - 1) % CDROM_COMMAND_HISTORY_SIZE];
    EXPECT_EQ(e.kind, 'C');
    EXPECT_EQ(e.command, 0x09);
}

}  // namespace
}  // namespace Tamarind::cdrom_test
