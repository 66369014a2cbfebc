// The boot program's disc check piece by piece: the volume-descriptor test
// and root-directory seek, the root-directory scan, the error count, the
// sector-16 seek, the retry delay of the step and the three queries. Pieces
// reached by the step's table jumps are entered as the step enters them:
// with its 56-byte frame in place and s0 = s2 = 0x80040000.
#include <string>

#include "boot_machine.h"
#include "boot_test_data.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kStep = boot_ram(0xB2B0), kTrouble = boot_ram(0xB250), kFinished = boot_ram(0xB280),
                   kState15 = boot_ram(0xB298), kDescriptor = boot_ram(0xB594), kScan = boot_ram(0xB760),
                   kSeek16 = boot_ram(0xB810), kErrorResponse = boot_ram(0xB888);
constexpr uint32_t kState = 0x80043D8Cu, kErrors = 0x80044590u, kDelay = 0x80044594u, kBuffer = 0x80043D90u,
                   kBufferEnd = 0x80044590u;
constexpr uint32_t kCompare = 0x80070500u, kStepStandIn = 0x80070600u, kTop = 0x801FFF00u;

class BootDiscCheck : public BootMachine {
protected:
    void prepare() override {
        s_self = this;
        ctx.write_byte = record_byte;
        std::memcpy(ram + off(0x800434E8u), "PSX.EXE;1", 10);
        std::memcpy(ram + off(0x800434F4u), "SYSTEM.CNF;1", 13);
        // A0:18, the bounded compare: 0 when equal. Records where it looked.
        set_word(0x200 + 4 * 0x18, kCompare);
        stub(kCompare, [this](CPUState& c) {
            compared.push_back(c.gpr[PSX_REG_A0]);
            c.gpr[PSX_REG_V0] = std::memcmp(ram + off(c.gpr[PSX_REG_A0]), ram + off(c.gpr[PSX_REG_A1]),
                                            c.gpr[PSX_REG_A2]) != 0;
        });
        drive.clear();
        compared.clear();
    }
    void TearDown() override {
        s_self = nullptr;
        BootMachine::TearDown();
    }

    // Enters a piece of the step by a jump from a stand-in for the step,
    // which pushes the step's frame with the test's return address in it.
    void enter_piece(uint32_t piece) {
        stub(kStepStandIn, [this, piece](CPUState& c) {
            c.gpr[PSX_REG_SP] -= 56;
            set_word(c.gpr[PSX_REG_SP] + 52, kSentinel);
            c.gpr[PSX_REG_S0] = c.gpr[PSX_REG_S2] = 0x80040000u;
            c.gpr[PSX_REG_RA] = piece;
        });
        ctx.gpr[PSX_REG_SP] = kTop;
        const Outcome o = call(kStepStandIn);
        ASSERT_TRUE(o.returned) << why(o);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], kTop) << "the epilogue releases the step's frame";
    }
    void step(uint32_t fps) {
        ctx.gpr[PSX_REG_A0] = fps;
        const Outcome o = call(kStep);
        ASSERT_TRUE(o.returned) << why(o);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], kTop);
    }

    // One directory record of the given length and name at a.
    void record(uint32_t a, uint8_t length, const std::string& name) {
        set_byte(a, length);
        set_byte(a + 32, static_cast<uint8_t>(name.size()));
        std::memcpy(ram + off(a + 33), name.data(), name.size());
    }

    // Byte writes to the drive's four registers, in order.
    std::vector<PortWrite> drive;
    std::vector<uint32_t> compared;

private:
    static void record_byte(uint32_t a, uint32_t v) {
        const uint32_t p = a & 0x1FFFFFFFu;
        if (s_self && p >= 0x1F801800u && p <= 0x1F801803u) s_self->drive.push_back({p, v & 0xFFu});
        psx_write_byte(a, v);
    }
    static inline BootDiscCheck* s_self = nullptr;
};

// A command written as the shared block writes it: bank 0, then the command.
std::vector<PortWrite> command(uint8_t c) { return {{0x1F801800u, 0}, {0x1F801801u, c}}; }
const std::vector<PortWrite> kStart = {{0x1F801800u, 1}, {0x1F801803u, 0x1F}, {0x1F801800u, 1},
                                       {0x1F801802u, 0x1F}, {0x1F801800u, 0},    {0x1F801801u, 0x0A}};

TEST_F(BootDiscCheck, VolumeDescriptorSeeksTheRootDirectoryOrRestarts) {
    struct Case {
        const char* id;
        uint8_t version;
        uint32_t lba;
        uint8_t minute, second, frame;  // BCD; 0 for a failing descriptor
    };
    for (const Case c : {Case{"CD001", 1, 22, 0x00, 0x02, 0x22},
                         Case{"CD001", 1, 0x12345, 0x16, 0x36, 0x15},  // 74715 sectors: 16:36:15
                         Case{"CD001", 1, 4500 * 9 + 75 * 59 + 74 - 150, 0x09, 0x59, 0x74},
                         Case{"CD001", 2, 22, 0, 0, 0}, Case{"CD002", 1, 22, 0, 0, 0}, Case{"BEA01", 1, 22, 0, 0, 0}}) {
        fresh();
        set_byte(kBuffer, 0xFF);  // byte 0 is not tested
        std::memcpy(ram + off(kBuffer + 1), c.id, 5);
        set_byte(kBuffer + 6, c.version);
        set_half(kBuffer + 0x9E, static_cast<uint16_t>(c.lba));
        set_half(kBuffer + 0xA0, static_cast<uint16_t>(c.lba >> 16));
        set_word(kState, 9);
        enter_piece(kDescriptor);
        const std::string what = std::string(c.id) + " version " + std::to_string(c.version);
        if (c.minute | c.second | c.frame) {
            EXPECT_EQ(drive, (std::vector<PortWrite>{{0x1F801800u, 0},
                                                     {0x1F801802u, c.minute},
                                                     {0x1F801802u, c.second},
                                                     {0x1F801802u, c.frame},
                                                     {0x1F801801u, 0x02}}))
                << what << ", sector " << c.lba;
            EXPECT_EQ(word(kState), 10u) << what;
            EXPECT_EQ(word(kDelay), 0u) << what;
        } else {
            EXPECT_TRUE(drive.empty()) << what;
            EXPECT_EQ(word(kState), 1u) << what;
            EXPECT_EQ(word(kDelay), 1u) << what << ": the drive restarts a second later";
        }
    }
}

TEST_F(BootDiscCheck, RootDirectoryScanFindsEitherNameUpToTheBufferEnd) {
    // Records: the first holds "." (name length 1), then the cases' records.
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, std::string>> records;  // length, name; a length of 0 ends the list
        bool found;
    };
    const std::vector<Case> cases = {
        {"nine-character name first", {{48, "PSX.EXE;1"}, {40, "OTHER.DAT;1"}}, true},
        {"twelve-character name in the last record", {{40, "A.DAT;1"}, {48, "README.TXT;1"}, {48, "SYSTEM.CNF;1"}},
         true},
        {"no boot file", {{40, "A.DAT;1"}, {48, "README.TXT;1"}}, false},
        {"a name of another length is not compared", {{48, "PSX.EXE;10"}, {48, "SYSTEM.CNF;12"}}, false},
        {"twelve characters that differ", {{48, "SYSTEM.CNG;1"}}, false},
        {"a name after a zero length is not reached", {{0, ""}, {48, "SYSTEM.CNF;1"}}, false},
    };
    for (const Case& c : cases) {
        fresh();
        uint32_t a = kBuffer;
        record(a, 34, std::string(1, '\0'));
        a += 34;
        for (const auto& [length, name] : c.records) {
            record(a, length, name);
            a += length ? length : 48;
        }
        set_word(kState, 13);
        enter_piece(kScan);
        EXPECT_EQ(word(kState), c.found ? 14u : 1u) << c.what;
        EXPECT_EQ(word(kDelay), c.found ? 0u : 1u) << c.what;
    }
}

TEST_F(BootDiscCheck, ScanOfAFullBufferStopsAtItsEnd) {
    // 2048 bytes of 64-byte records, none of them a boot file; past the end
    // lies a record that would match.
    for (uint32_t a = kBuffer; a < kBufferEnd; a += 64) record(a, 64, "SYSTEM.CNG;1");
    record(kBufferEnd, 64, "SYSTEM.CNF;1");
    set_word(kState, 13);
    enter_piece(kScan);
    EXPECT_EQ(word(kState), 1u);
    ASSERT_EQ(compared.size(), 32u);
    EXPECT_EQ(compared.back(), kBufferEnd - 64 + 33);
}

TEST_F(BootDiscCheck, ErrorResponsesCountAndFallBackAfterTheTwentyFirst) {
    struct Case {
        uint32_t errors_before, state_after;
    };
    for (const Case c : {Case{0, 5}, Case{19, 5}, Case{20, 1}}) {
        fresh();
        set_word(kState, 5);
        set_word(kErrors, c.errors_before);
        enter_piece(kErrorResponse);
        EXPECT_EQ(word(kErrors), c.errors_before + 1);
        EXPECT_EQ(word(kState), c.state_after) << c.errors_before;
        EXPECT_EQ(word(kDelay), 1u) << "every error starts the retry delay";
        EXPECT_EQ(drive, (std::vector<PortWrite>{{0x1F801800u, 0}}));
    }
}

TEST_F(BootDiscCheck, SeekToSectorSixteen) {
    set_word(kState, 5);
    enter_piece(kSeek16);
    EXPECT_EQ(drive, (std::vector<PortWrite>{{0x1F801800u, 0},
                                             {0x1F801800u, 0},
                                             {0x1F801802u, 0x00},
                                             {0x1F801802u, 0x02},
                                             {0x1F801802u, 0x16},
                                             {0x1F801801u, 0x02}}));
    EXPECT_EQ(word(kState), 6u);
}

TEST_F(BootDiscCheck, RetryDelayCountsOnlyWithAFrameRate) {
    struct Case {
        uint32_t state, delay, fps;
        uint32_t state_after, delay_after;
        std::vector<PortWrite> writes;
    };
    const std::vector<Case> cases = {
        {3, 5, 0, 3, 5, {}},                    // the vertical-blank idle call neither counts nor polls
        {3, 5, 60, 3, 6, {}},                   // counting
        {3, 59, 60, 3, 60, {}},                 // the last frame of the second
        {3, 60, 60, 3, 0, command(0x13)},       // the second has passed: resend
        {4, 60, 60, 4, 0, command(0x1A)},       // resend
        {5, 60, 60, 5, 0, {}},                  // back to polling
        {2, 50, 50, 1, 0, kStart},              // restart
        {1, 60, 60, 1, 0, kStart},              // restart
    };
    for (const Case& c : cases) {
        fresh();
        set_word(kState, c.state);
        set_word(kDelay, c.delay);
        step(c.fps);
        EXPECT_EQ(word(kState), c.state_after) << c.state << "/" << c.delay << "/" << c.fps;
        EXPECT_EQ(word(kDelay), c.delay_after) << c.state << "/" << c.delay << "/" << c.fps;
        EXPECT_EQ(drive, c.writes) << c.state << "/" << c.delay << "/" << c.fps;
    }
}

TEST_F(BootDiscCheck, FinalStateReturnsAtOnceAndDmaEndsAdvanceTheState) {
    set_word(kState, 14);
    set_word(kDelay, 3);
    step(60);
    EXPECT_EQ(word(kDelay), 3u);
    EXPECT_TRUE(drive.empty());
    // The sector DMAs have finished (channel 3 idle): 8 becomes 9, 12 becomes 13.
    for (const auto& [before, after] : {std::pair<uint32_t, uint32_t>{8, 9}, {12, 13}}) {
        fresh();
        set_word(kState, before);
        set_word(kDelay, 1);  // no drive poll after the advance
        step(0);
        EXPECT_EQ(word(kState), after);
    }
}

TEST_F(BootDiscCheck, QueriesOfTroubleAndTheEnd) {
    struct Case {
        uint32_t state, errors;
        uint32_t trouble, finished, state15;
    };
    for (const Case c : {Case{0, 0, 1, 0, 0}, Case{5, 9, 0, 0, 0}, Case{5, 10, 1, 0, 0}, Case{5, 0xFFFFFFFFu, 1, 0, 0},
                         Case{13, 0, 0, 0, 0}, Case{14, 0, 0, 1, 0}, Case{15, 0, 0, 1, 1}, Case{16, 0, 0, 0, 0}}) {
        set_word(kState, c.state);
        set_word(kErrors, c.errors);
        EXPECT_EQ(call_routine(kTrouble), c.trouble) << c.state << "/" << c.errors;
        EXPECT_EQ(call_routine(kFinished), c.finished) << c.state;
        EXPECT_EQ(call_routine(kState15), c.state15) << c.state;
    }
}

}  // namespace
}  // namespace Tamarind::test
