// The drive beside logs of a real console (tests/data/hardware/hwlogs):
// command timing and GetlocL/GetlocP answers. Where the drive and the
// hardware agree the test holds them to each other; where the drive answers
// otherwise by design, the tables below give the drive's answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "cdrom_guest.h"
#include "psx_cycles.h"
#include "runtime/cdrom/cdrom.h"

namespace Tamarind::cdrom_test {
namespace {

std::vector<std::string> log_lines(const char* name) {
    std::ifstream in(std::string(TAMARIND_TESTDATA_DIR) + "/hwlogs/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct HardwareRead {
    uint64_t first, min, max, avg;
};

// The five reads at one speed: "First Sector = F, Remaining Sectors = min A
// max B avg C ticks" (ticks are CPU cycles).
std::vector<HardwareRead> hardware_reads(const std::string& speed) {
    std::vector<HardwareRead> out;
    const std::regex re(speed + R"( timing:.*First Sector = (\d+), Remaining Sectors = min (\d+) max (\d+) avg (\d+))");
    for (const std::string& line : log_lines("cdrom-timing.log")) {
        std::smatch m;
        if (std::regex_search(line, m, re))
            out.push_back({std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3]), std::stoull(m[4])});
    }
    return out;
}

// Sector periods agree with the hardware (within every run's range, within
// 2% of its average) and so does the single-speed first sector (within the
// range of the runs). Not compared, because the drive is built to other
// values: the first sector at double speed (451,584; hardware 553,960 to
// 1,024,016), the acknowledge of a command (5,000; hardware 24,024 to
// 182,160), Init's acknowledge and completion (5,000 and 131,072 + 5,000;
// hardware about 75,000 and 476,000) and Pause's completion (about 1.12
// million cycles at double speed and twice that at single speed; hardware
// about 1.0 million at both).
TEST_F(CdromGuestTest, SectorTimingAgreesWithTheHardwareLog) {
    struct Speed {
        const char* name;
        uint8_t mode;
    };
    for (const Speed& s : {Speed{"single-speed", 0x00}, Speed{"double-speed", 0x80}}) {
        SCOPED_TRACE(s.name);
        const std::vector<HardwareRead> hw = hardware_reads(s.name);
        ASSERT_EQ(hw.size(), 5u);
        test::reset_machine_core();
        mount(test_disc().game.cue);
        ASSERT_EQ(command(0x0E, {s.mode}).kind, 3);
        setloc(16);
        send(0x06);
        const uint64_t t0 = psx_cycle_count;
        ASSERT_EQ(next().kind, 3);
        ASSERT_EQ(next(2'000'000).kind, 1);
        const uint64_t first = psx_cycle_count - t0 - 5000;  // set, not yet seen
        std::vector<uint64_t> periods;
        for (int i = 0; i < 4; ++i) {
            Reply rep = next(2'000'000);
            ASSERT_EQ(rep.kind, 1);
            periods.push_back(rep.waited);
        }
        uint64_t first_lo = ~0ull, first_hi = 0;
        for (const HardwareRead& run : hw) {
            for (uint64_t p : periods) {
                EXPECT_GE(p, run.min);
                EXPECT_LE(p, run.max);
                EXPECT_NEAR(double(p), double(run.avg), 0.02 * double(run.avg));
            }
            first_lo = std::min(first_lo, run.first);
            first_hi = std::max(first_hi, run.first);
        }
        if (s.mode == 0x00) {
            EXPECT_GE(first, first_lo);
            EXPECT_LE(first, first_hi);
        }
    }
}

// The getloc log replayed on the test disc. Each answer is printed the way
// the hardware test printed it and compared with the log's line: whole, up
// to a length (the part that agrees), or not at all where the drive answers
// otherwise by design (then with the drive's answer).
TEST_F(CdromGuestTest, GetlocAnswersAgreeWithTheHardwareLogWhereTheDesignDoes) {
    mount(test_disc().game.cue);
    std::vector<std::string> ours;
    char text[160];
    const auto getstat = [&] {
        Reply rep = command(0x01);
        std::snprintf(text, sizeof text, "GetStat -> 0x%02x", rep.bytes.at(0));
        ours.push_back(text);
    };
    const auto fail = [&](const char* name, const Reply& rep) {
        std::snprintf(text, sizeof text, "%s failed, IRQ = %d, status = 0x%02x", name, rep.kind, rep.bytes.at(0));
        ours.push_back(text);
    };
    const auto getlocl = [&] {
        Reply rep = command(0x10);
        if (rep.kind != 3) return fail("GetlocL", rep);
        std::snprintf(text, sizeof text, "GetlocL succeeded - [%02x:%02x:%02x] mode %d", rep.bytes[0], rep.bytes[1],
                      rep.bytes[2], rep.bytes[3]);
        ours.push_back(text);
    };
    const auto getlocp = [&] {
        Reply rep = command(0x11);
        if (rep.kind != 3) return fail("GetlocP", rep);
        const auto& b = rep.bytes;
        std::snprintf(text, sizeof text,
                      "GetlocP succeeded - track %02x index %02x [%02x:%02x:%02x] absolute [%02x:%02x:%02x]", b[0], b[1],
                      b[2], b[3], b[4], b[5], b[6], b[7]);
        ours.push_back(text);
    };
    const auto seek = [&](uint8_t m, uint8_t s, uint8_t f) {
        EXPECT_EQ(command(0x02, {m, s, f}).kind, 3);
        EXPECT_EQ(command(0x15).kind, 3);
        Reply rep = next();
        std::snprintf(text, sizeof text, "Seek result irq=%d, status=0x%02x", rep.kind, rep.bytes.at(0));
        ours.push_back(text);
    };
    const auto init = [&] {
        EXPECT_EQ(command(0x0A).kind, 3);
        EXPECT_EQ(next().kind, 2);
    };

    init();
    getstat();
    getlocl();
    getlocp();
    seek(0x00, 0x02, 0x16);
    getstat();
    getlocl();
    getlocp();
    EXPECT_EQ(command(0x02, {0x00, 0x02, 0x16}).kind, 3);
    EXPECT_EQ(command(0x06).kind, 3);
    getstat();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(next().kind, 1);
    EXPECT_EQ(command(0x09).kind, 3);
    EXPECT_EQ(next().kind, 2);
    getstat();
    getlocl();
    getlocp();
    init();
    getstat();
    getlocl();
    getlocp();
    seek(0x00, 0x00, 0x30);
    getlocl();
    getlocp();
    seek(0x74, 0x00, 0x00);
    getlocl();
    getlocp();
    seek(0x74, 0x30, 0x00);
    getlocl();
    getlocp();

    std::vector<std::string> hw;
    for (const std::string& line : log_lines("cdrom-getloc.log")) {
        for (const char* k : {"> GetStat", "> GetlocL", "> GetlocP", "> Seek result"})
            if (line.rfind(k, 0) == 0) hw.push_back(line.substr(2));
    }
    constexpr size_t kWhole = ~size_t(0);
    struct Check {
        size_t agree;         // leading characters that agree (kWhole: all)
        const char* differs;  // the drive's answer where it differs by design, else null
    };
    const Check checks[] = {
        {kWhole, nullptr},  // GetStat after reset: 0x02
        {23, "GetlocL failed, IRQ = 5, status = 0x03"},  // the error bit is in the status byte
        {0, "GetlocP succeeded - track 01 index 01 [00:00:00] absolute [00:00:00]"},  // head at rest: 0
        {14, "Seek result irq=2, status=0x22"},  // the seek's end shows the reading bit
        {0, "GetStat -> 0x22"},
        {0, "GetlocL failed, IRQ = 5, status = 0x23"},  // a seek leaves no sector header
        {37, "GetlocP succeeded - track 01 index 01 [00:00:16] absolute [00:02:16]"},  // no lag behind the target
        {kWhole, nullptr},  // GetStat while the read seeks: 0x42
        {kWhole, nullptr},  // GetStat after Pause: 0x02
        {19, nullptr},      // GetlocL succeeds after the read (position: a shorter read here)
        {37, nullptr},      // GetlocP track 01 index 01
        {kWhole, nullptr},  // GetStat after Init: 0x02
        {0, "GetlocL failed, IRQ = 5, status = 0x03"},  // Init leaves no sector header
        {0, "GetlocP succeeded - track 01 index 01 [00:00:19] absolute [00:02:19]"},  // where the read stopped
        {14, "Seek result irq=2, status=0x22"},
        {0, "GetlocL failed, IRQ = 5, status = 0x23"},
        {0, "GetlocP succeeded - track 01 index 01 [00:00:00] absolute [00:00:30]"},  // no index 0 in the pregap
        {14, "Seek result irq=2, status=0x22"},
        {0, "GetlocL failed, IRQ = 5, status = 0x23"},
        {0, "GetlocP succeeded - track 01 index 01 [73:58:00] absolute [74:00:00]"},  // no lead-out track
        {0, "Seek result irq=2, status=0x22"},  // no range check on the seek target
        {23, "GetlocL failed, IRQ = 5, status = 0x23"},
        {0, "GetlocP succeeded - track 01 index 01 [74:28:00] absolute [74:30:00]"},
    };
    ASSERT_EQ(hw.size(), std::size(checks));
    ASSERT_EQ(ours.size(), hw.size());
    for (size_t i = 0; i < hw.size(); ++i) {
        const Check& c = checks[i];
        if (c.agree == kWhole) {
            EXPECT_EQ(ours[i], hw[i]) << i;
        } else {
            EXPECT_EQ(ours[i].substr(0, c.agree), hw[i].substr(0, c.agree)) << i << ": " << hw[i];
        }
        if (c.differs) {
            EXPECT_EQ(ours[i], c.differs) << i;
        }
    }
}

}  // namespace
}  // namespace Tamarind::cdrom_test
