// The drive's snapshot block: byte-for-byte round trips in the middle of a
// read, relative times, the older shorter layouts, and damaged blocks refused
// whole without touching the drive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "cdrom_guest.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/gpu/gpu_ports.h"

namespace Tamarind::cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kBase = 4935;
constexpr int kRing = kBase + 20;          // slot i at kRing + 2348 * i
constexpr int kCdf4 = kBase + 18804;
constexpr int kCdf5 = kBase + 18810;
constexpr int kCdf6 = kBase + 18822;

Bytes snapshot() {
    Bytes b(size_t(cdrom_snapshot_bytes()), 0xEE);
    EXPECT_NE(cdrom_snapshot_write(b.data()), 0);
    return b;
}

void put32(Bytes& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[size_t(at + i)] = uint8_t(v >> (8 * i));
}

// What the guest can observe over a stretch of time: every interrupt with
// its kind, answer and the cycles since the start, and each sector's bytes.
struct Observed {
    std::vector<std::tuple<int, Bytes, uint64_t>> events;
    bool operator==(const Observed&) const = default;
};

void PrintTo(const Observed& o, std::ostream* os) {
    for (const auto& [kind, bytes, at] : o.events)
        *os << "\n  INT" << kind << " at " << at << ", " << bytes.size() << " bytes, first " << (bytes.empty() ? -1 : int(bytes[0]));
}

class CdromSnapshotTest : public CdromGuestTest {
protected:
    // Reading at double speed; INT1 of sector 16 stands unacknowledged, the
    // next sector is held behind it, and a Getstat waits in the queue.
    static void busy_drive() {
        mount(test_disc().game.cue);
        start_read(16, 0x80);
        ASSERT_NE(wait_line(1'000'000), ~0ull);
        run(225792 + 3000, 1);
        send(0x01);
        run(777, 1);
    }
    static Observed observe(int interrupts) {
        Observed o;
        const uint64_t t0 = psx_cycle_count;
        for (int i = 0; i < interrupts; ++i) {
            if (!(i_stat & 4u)) wait_line(3'000'000);
            const int kind = flag();
            Bytes bytes = response();
            if (kind == 1) {
                w(0, 0);
                w(3, 0x80);
                for (int k = 0; k < 2048; ++k) bytes.push_back(r(2));
            }
            ack();
            o.events.emplace_back(kind, bytes, psx_cycle_count - t0);
        }
        return o;
    }
};

TEST_F(CdromSnapshotTest, TheBlockHasItsFixedLength) { EXPECT_EQ(cdrom_snapshot_bytes(), 23765); }

TEST_F(CdromSnapshotTest, ARoundTripInTheMiddleOfAReadIsExact) {
    busy_drive();
    const Bytes saved = snapshot();
    const uint32_t saved_istat = i_stat;
    const Observed expected = observe(5);

    // Another machine, another cycle count, another host frame: the same
    // bytes come back out, and the guest sees the same from then on.
    test::reset_machine_core();
    psx_write_word(0x1F8010F0, 0x0FEDCBA9);
    mount(test_disc().game.cue);
    psx_cycle_count = 987654321;
    psx_cycles_resync_to_now();
    s_frame_count += 77;
    ASSERT_EQ(cdrom_snapshot_read(saved.data(), int(saved.size())), 1);
    i_stat = saved_istat;
    EXPECT_EQ(snapshot(), saved);
    EXPECT_EQ(observe(5), expected);
}

TEST_F(CdromSnapshotTest, TimesAreRelativeToTheCycleCounter) {
    mount(test_disc().game.cue);
    send(0x01);
    run(4000, 1);  // the answer is seen at 5,000
    const Bytes saved = snapshot();
    test::reset_machine_core();
    mount(test_disc().game.cue);
    psx_cycle_count = 5'000'000'000ull;
    psx_cycles_resync_to_now();
    ASSERT_EQ(cdrom_snapshot_read(saved.data(), int(saved.size())), 1);
    EXPECT_EQ(wait_line(10000), 1000u);
}

// The lid is not in the block: a status that shows it open reopens it for
// the whole time, one that shows only the shell bit reports it once.
TEST_F(CdromSnapshotTest, TheStatusBringsTheLidBack) {
    mount(test_disc().game.cue);
    debug_force_cd_reinsert();
    ASSERT_EQ(next(100000).kind, 5);
    const Bytes open = snapshot();
    test::reset_machine_core();
    mount(test_disc().game.cue);
    ASSERT_EQ(cdrom_snapshot_read(open.data(), int(open.size())), 1);
    EXPECT_EQ(command(0x06).kind, 5);  // no disc while the lid is open
    run(67737600);
    EXPECT_EQ(command(0x01).bytes, Bytes{0x12});
    EXPECT_EQ(command(0x01).bytes, Bytes{0x02});
}

TEST_F(CdromSnapshotTest, OlderLayoutsAreAccepted) {
    busy_drive();
    // Volumes the guest set, to see that only "CDF5" carries them.
    w(0, 2);
    w(2, 0x40);
    w(0, 3);
    w(3, 0x20);
    const Bytes full = snapshot();
    for (int n : {23739, 23745, 23757, 23765}) {
        EXPECT_EQ(cdrom_snapshot_validate(full.data(), n), 1) << n;
    }
    // Base only: the data FIFO's sector goes into ring slot 0, the volumes
    // stay as they are.
    w(0, 0);
    w(3, 0x80);  // the standing sector into the data FIFO
    const Bytes with_fifo = snapshot();
    w(0, 2);
    w(2, 0x11);
    w(0, 3);
    w(3, 0x20);
    const Bytes now = snapshot();
    const Bytes volumes_now(now.begin() + kCdf5, now.begin() + kCdf6);
    ASSERT_EQ(cdrom_snapshot_read(with_fifo.data(), kBase), 1);
    const Bytes after = snapshot();
    EXPECT_EQ(Bytes(after.begin() + kCdf5, after.begin() + kCdf6), volumes_now);
    EXPECT_EQ(Bytes(after.begin() + kRing, after.begin() + kRing + 2048), Bytes(with_fifo.begin() + 65, with_fifo.begin() + 65 + 2048));
    w(0, 0);
    w(3, 0x00);
    w(3, 0x80);  // the current slot, slot 0, reloaded
    EXPECT_EQ(r(2), test_disc().data_bin[16 * 2352 + 24]);
}

TEST_F(CdromSnapshotTest, DamagedBlocksAreRefusedWholeAndChangeNothing) {
    busy_drive();
    const Bytes good = snapshot();
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int length = 0;  // 0: the damaged block's own length
    };
    const Case cases[] = {
        {"empty", [](Bytes&) {}, 1},
        {"one byte over the base", [](Bytes&) {}, kBase + 1},
        {"one byte short", [](Bytes&) {}, 23764},
        {"one byte long", [](Bytes& b) { b.push_back(0); }},
        {"CDF2 tag", [](Bytes& b) { b[kBase] = 'X'; }},
        {"ring read index 8", [](Bytes& b) { put32(b, kBase + 4, 8); }},
        {"ring write index 8", [](Bytes& b) { put32(b, kBase + 8, 8); }},
        {"held slot 8", [](Bytes& b) { put32(b, kBase + 12, 8); }},
        {"held delay 502", [](Bytes& b) { put32(b, kBase + 16, 502); }},
        {"slot size 2341", [](Bytes& b) { put32(b, kRing + 2344, 2341); }},
        {"slot consumed beyond size", [](Bytes& b) { put32(b, kRing + 2348 * 3 + 2340, 100), put32(b, kRing + 2348 * 3 + 2344, 99); }},
        {"slot consumed negative", [](Bytes& b) { put32(b, kRing + 2340, 0xFFFFFFFF); }},
        {"CDF4 tag", [](Bytes& b) { b[kCdf4 + 3] = '5'; }},
        {"CDF4 setloc flag 2", [](Bytes& b) { b[kCdf4 + 4] = 2; }},
        {"CDF4 stale flag 2", [](Bytes& b) { b[kCdf4 + 5] = 2; }},
        {"CDF5 tag", [](Bytes& b) { b[kCdf5] = 'c'; }},
        {"CDF6 tag", [](Bytes& b) { b[kCdf6 + 1] = 0; }},
        {"release delay 5002", [](Bytes& b) { put32(b, kCdf6 + 4, 5002); }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        const int n = c.length ? c.length : int(b.size());
        EXPECT_EQ(cdrom_snapshot_validate(b.data(), n), 0) << c.name;
        EXPECT_EQ(cdrom_snapshot_read(b.data(), n), 0) << c.name;
        EXPECT_EQ(snapshot(), good) << c.name << ": the drive changed";
    }
    EXPECT_EQ(cdrom_snapshot_validate(nullptr, 23765), 0);
    EXPECT_EQ(cdrom_snapshot_read(nullptr, 23765), 0);
    EXPECT_EQ(cdrom_snapshot_write(nullptr), 0);
}

// A pending command's delay with its top bit set is behind the counter: the
// command is due at once, not some 4 billion cycles on.
TEST_F(CdromSnapshotTest, APendingDelayBehindTheCounterIsDueAtOnce) {
    mount(test_disc().game.cue);
    ASSERT_EQ(command(0x1A).kind, 3);  // GetID: its second answer is pending
    Bytes b = snapshot();
    ASSERT_EQ(b[4896], 1);  // pending active
    for (uint32_t delay : {0xFFFFFF00u, 0x80000000u}) {
        Bytes d = b;
        put32(d, 4900, delay);
        ASSERT_EQ(cdrom_snapshot_read(d.data(), int(d.size())), 1) << delay;
        const Bytes restored = snapshot();
        uint32_t kept = ~0u;
        std::memcpy(&kept, &restored[4900], 4);
        EXPECT_EQ(kept, 0u) << delay;
        EXPECT_NE(wait_line(100000), ~0ull) << delay;
        ack();
        ASSERT_EQ(cdrom_snapshot_read(b.data(), int(b.size())), 1);
    }
}

// Counts beyond the FIFOs, a bad instant rate and huge positions cannot
// come from a running drive; restored, they keep every access in bounds.
TEST_F(CdromSnapshotTest, OutOfRangeBaseValuesAreKeptInBounds) {
    mount(test_disc().game.cue);
    Bytes b = snapshot();
    put32(b, 37, 1000);        // parameter count
    put32(b, 57, 0);           // response read
    put32(b, 61, 0x7FFFFFFF);  // response count
    put32(b, 4761, 99999);     // last-sector size
    put32(b, 4891, 0);         // instant rate
    put32(b, 4883, 0);         // instant mode
    put32(b, 4807, 0x7FFFFFF0);  // read minutes
    put32(b, 4803, 1);         // reading
    put32(b, 4821, 10);        // next sector soon
    ASSERT_EQ(cdrom_snapshot_read(b.data(), int(b.size())), 1);
    for (int i = 0; i < 40; ++i) r(1);
    w(0, 0);
    w(2, 1);
    run(100000);
    EXPECT_EQ(cdrom_get_instant_rate(), 1);
    uint8_t sector[4096];
    EXPECT_LE(cdrom_debug_copy_last_sector(0, 4096, sector, nullptr), 2340);

    // The fuzzer's case: a drive reading at the largest position an int
    // holds went past it (LBA + 150) on the next sector. Positions come back
    // at most 65,535 minutes in, and the drive reads on from there.
    b = snapshot();
    put32(b, 4807, 0x7FFFFFFF);  // read minutes
    put32(b, 4811, 59);
    put32(b, 4815, 74);
    put32(b, 4803, 1);  // reading
    put32(b, 4821, 10);
    ASSERT_EQ(cdrom_snapshot_read(b.data(), int(b.size())), 1);
    const Bytes restored = snapshot();
    uint32_t minutes = 0;
    std::memcpy(&minutes, &restored[4807], 4);
    EXPECT_EQ(minutes, 0xFFFFu);
    run(200000);
    EXPECT_EQ(cdrom_snapshot_read(restored.data(), int(restored.size())), 1);

    // Seconds and sectors of the read position past their largest values
    // come back as 59 and 74.
    b = snapshot();
    put32(b, 4807, 0);
    put32(b, 4811, 0x7FFFFFFF);  // read seconds
    put32(b, 4815, 0x7FFFFFFF);  // read sectors
    ASSERT_EQ(cdrom_snapshot_read(b.data(), int(b.size())), 1);
    const Bytes held_position = snapshot();
    uint32_t seconds = 0, sectors = 0;
    std::memcpy(&seconds, &held_position[4811], 4);
    std::memcpy(&sectors, &held_position[4815], 4);
    EXPECT_EQ(seconds, 59u);
    EXPECT_EQ(sectors, 74u);

    // Another: CD audio playing with its next-sector delay just above the
    // smallest int; the next step below it wrapped. Delays come back within
    // one sector's time, and the drive plays on.
    for (uint32_t delay : {0x80000001u, 0x7FFFFFFFu}) {
        b = snapshot();
        put32(b, 4828, 1);      // CD audio playing
        put32(b, 4836, 1000);   // at sector 1000
        put32(b, 4840, delay);  // next sector due
        ASSERT_EQ(cdrom_snapshot_read(b.data(), int(b.size())), 1);
        const Bytes playing = snapshot();
        int32_t kept = 0;
        std::memcpy(&kept, &playing[4840], 4);
        EXPECT_GE(kept, 0) << delay;
        EXPECT_LE(kept, 451584) << delay;
        run(3'000'000);
        const Bytes after = snapshot();
        std::memcpy(&kept, &after[4840], 4);
        EXPECT_GE(kept, 0) << delay;
        EXPECT_LE(kept, 451584) << delay;
    }

    // A queued command's parameter count beyond the FIFO: its release copies
    // that many bytes into the 16-byte FIFO, so it comes back at most 16.
    b = snapshot();
    put32(b, 4925, 1000);
    ASSERT_EQ(cdrom_snapshot_read(b.data(), int(b.size())), 1);
    uint32_t queued = 0;
    std::memcpy(&queued, &snapshot()[4925], 4);
    EXPECT_EQ(queued, 16u);
}

}  // namespace
}  // namespace Tamarind::cdrom_test
