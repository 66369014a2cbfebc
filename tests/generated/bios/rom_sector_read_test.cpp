// The ROM sector read run natively: its kernel calls with their return
// addresses, the seek position, the retries and error codes, the waits and
// the frame it restores. The test answers each kernel call as the kernel
// would and re-enters the routine at the call's return address.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"

extern "C" {
extern const PsxBiosTables Zovirarodu_psx_bios_tables;
}

namespace Tamarind::test {
namespace {

constexpr uint32_t kSp = 0x801FFF00u, kRa = 0x80012344u, kBuf = 0x80100000u;

class SectorRead : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        ctx.gpr[PSX_REG_SP] = kSp;
        ctx.gpr[PSX_REG_RA] = kRa;
        for (int i = 0; i < 8; ++i) ctx.gpr[16 + i] = 0x100u + i;
        set_word(0x4BE0, 0xF1000001u);
        set_word(0x4BD4, 0xF1000002u);
        set_word(0x4BD8, 0xF1000003u);
    }
    static uint32_t word(uint32_t a) {
        uint32_t v;
        std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
        return v;
    }
    static void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }

    void start(uint32_t count, uint32_t lba) {
        ctx.gpr[PSX_REG_A0] = count;
        ctx.gpr[PSX_REG_A1] = lba;
        ctx.gpr[PSX_REG_A2] = kBuf;
        ctx.pc = 0x1FC03A78u;
        Zovirarodu_func_1FC03A78(&ctx);
    }
    // The kernel call the routine made: "A0:78" and so on.
    std::string made() const {
        char s[16];
        std::snprintf(s, sizeof s, "%02X:%02X", ctx.pc, ctx.gpr[9]);
        return s;
    }
    // Answers the call with v0 and re-enters at its return address.
    void answer(uint32_t v0) {
        ctx.gpr[PSX_REG_V0] = v0;
        ctx.pc = ctx.gpr[PSX_REG_RA];
        Zovirarodu_func_1FC03A78(&ctx);
    }
    // Drives a successful seek and read start to the read wait.
    void to_read_wait() {
        answer(1);  // seek started
        answer(1);  // seek done
        answer(1);  // read started
    }
    void expect_returned(uint32_t v0) {
        EXPECT_EQ(ctx.pc, kRa);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], v0);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], kSp);
        EXPECT_EQ(ctx.gpr[PSX_REG_RA], kRa);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(ctx.gpr[16 + i], 0x100u + i);
    }

    CPUState ctx{};
};

TEST_F(SectorRead, SeekPositionAndFirstCall) {
    const struct {
        uint32_t lba;
        uint8_t bcd[3];
    } cases[] = {{0, {0x00, 0x02, 0x00}}, {16, {0x00, 0x02, 0x16}}, {4500 * 10 + 75 * 59 + 74 - 150, {0x10, 0x59, 0x74}}};
    for (const auto& c : cases) {
        SetUp();
        start(1, c.lba);
        EXPECT_EQ(made(), "A0:78");
        EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0xBFC03B78u);
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], kSp - 48);
        EXPECT_EQ(std::memcmp(ram + ((kSp - 48) & 0x1FFFFFu), c.bcd, 3), 0) << c.lba;
        EXPECT_EQ(word(kSp + 8), kBuf);
        EXPECT_EQ(word(kSp - 4), kRa);
    }
}

TEST_F(SectorRead, SuccessfulReadReturnsTheCountAndTheCallersRegisters) {
    start(3, 20);
    answer(1);
    EXPECT_EQ(made(), "B0:0B");
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0xF1000001u);
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0xBFC03B9Cu);
    answer(1);
    EXPECT_EQ(made(), "A0:7E");
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 3u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], kBuf);
    EXPECT_EQ(ctx.gpr[PSX_REG_A2], 0x80u);
    answer(1);
    EXPECT_EQ(made(), "B0:0B");
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0xBFC03BE8u);
    answer(1);
    expect_returned(3);
    EXPECT_EQ(g_psx_zovirarodu_read_jobs[0], 1u);
    EXPECT_EQ(g_psx_zovirarodu_read_jobs[1], 1u);
    EXPECT_EQ(g_psx_zovirarodu_read_jobs[2], 0u);
}

TEST_F(SectorRead, ASeekNeverStartedEndsInDiskErrorB) {
    start(1, 0);
    int seeks = 1;
    while (made() == "A0:78") {
        answer(0);
        seeks += made() == "A0:78";
    }
    EXPECT_EQ(seeks, 99999);
    EXPECT_EQ(made(), "A0:A1");
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0x44u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 0x0Bu);
    answer(0);
    expect_returned(0xFFFFFFFFu);
    EXPECT_EQ(g_psx_zovirarodu_read_jobs[2], 1u);
}

TEST_F(SectorRead, ErrorEventsRetryNineTimesThenFail) {
    start(1, 0);
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        to_read_wait();
        answer(0);  // not done
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0xF1000002u);
        answer(1);  // the error event
        EXPECT_EQ(made(), "A0:A1");
        EXPECT_EQ(ctx.gpr[PSX_REG_A1], 0x16u);
        answer(0);
        if (attempt < 10) {
            EXPECT_EQ(made(), "A0:78");
            EXPECT_EQ(ctx.gpr[17], 99999u);
        }
    }
    EXPECT_EQ(made(), "A0:A1");
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 0x0Cu);
    answer(0);
    expect_returned(0xFFFFFFFFu);
}

TEST_F(SectorRead, WaitsSkipToTheNextEventOnlyWithTheStockEventTest) {
    start(1, 0);
    to_read_wait();
    answer(0);
    answer(0);
    answer(0);  // no event fired: the routine waits and resumes at the poll
    EXPECT_EQ(ctx.pc, 0xBFC03BDCu);
    EXPECT_EQ(g_psx_zovirarodu_read_jobs[3], 0u);
    const uint32_t dispatcher[8] = {0x3C080000u, 0x250849CCu, 0x00095080u, 0x01485020u,
                                    0x8D4A0000u, 0x240800B0u, 0x01400008u, 0x00000000u};
    set_word(0xB0, 0x24082AA0u);
    set_word(0xB4, 0x01000008u);
    set_word(0xB8, 0);
    set_word(0x49F8, 0xFE02BA60u / 8u);
    for (uint32_t i = 0; i < 8; ++i) set_word(0x2AA0 + 4 * i, dispatcher[i]);
    const uint64_t before = psx_get_cycle_count();
    Zovirarodu_func_1FC03A78(&ctx);  // resumes at the poll
    answer(0);
    answer(0);
    answer(0);  // waits again, now skipping to the next observable event
    EXPECT_EQ(ctx.pc, 0xBFC03BDCu);
    EXPECT_EQ(g_psx_zovirarodu_read_jobs[3], 1u);
    EXPECT_GE(g_psx_zovirarodu_read_jobs[4], 1u);
    EXPECT_LE(g_psx_zovirarodu_read_jobs[4], 0x4000u);
    EXPECT_EQ(psx_get_cycle_count() - before, 4 * 32 + g_psx_zovirarodu_read_jobs[4]);
}

TEST_F(SectorRead, AWaitWithAPatchedKernelChargesThirtyTwoCycles) {
    start(1, 0);
    to_read_wait();
    answer(0);
    answer(0);
    const uint64_t before = psx_get_cycle_count();
    answer(0);
    EXPECT_EQ(psx_get_cycle_count() - before, 64u);
}

TEST_F(SectorRead, ResumePointsAreRowsOfTheDispatchTable) {
    PsxBiosDispatcher d{};
    d.table = Zovirarodu_psx_bios_tables.dispatch;
    d.count = Zovirarodu_psx_bios_tables.dispatch_count;
    const PsxBiosDispatchEntry* entry = psx_bios_table_find(&d, 0x1FC03A78u);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fn, Zovirarodu_func_1FC03A78);
    const PsxBiosDispatchEntry* resume = psx_bios_table_find(&d, 0x1FC03B78u);
    ASSERT_NE(resume, nullptr);
    start(1, 0);
    ctx.gpr[PSX_REG_V0] = 1;
    ctx.pc = 0;
    resume->fn(&ctx);  // stores its resume word and runs the routine there
    EXPECT_EQ(made(), "B0:0B");
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0xBFC03B9Cu);
}

TEST_F(SectorRead, EntriesPastTheLastSectorGoToTheTranslation) {
    start(1, 0x7FFFFF6Au);
    EXPECT_EQ(made(), "A0:78");
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0xBFC03B78u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], kSp - 64);
    EXPECT_EQ(word(kSp - 4), kRa) << "the translation's frame";
}

// The translation alone and the native routine, answered alike, make the
// same kernel calls with the same arguments and return addresses and leave
// the same result, registers and frame.
TEST_F(SectorRead, TranslationAndNativeRoutineAgree) {
    const std::vector<uint32_t> answers = {0, 0, 1,     // the seek refused twice
                                           0, 0, 1,     // its end after one error poll
                                           1, 0, 1, 0,  // the read, an error event, A0:A1
                                           1, 1, 1,     // seek, its end, the read
                                           0, 0, 0, 1};  // the read's end
    auto drive = [&](void (*fn)(CPUState*)) {
        SetUp();
        std::vector<std::string> trace;
        ctx.gpr[PSX_REG_A0] = 2;
        ctx.gpr[PSX_REG_A1] = 4350;
        ctx.gpr[PSX_REG_A2] = kBuf;
        ctx.pc = 0;
        fn(&ctx);
        for (uint32_t v0 : answers) {
            while (ctx.pc != 0xA0u && ctx.pc != 0xB0u && ctx.pc != kRa) fn(&ctx);  // a native wait
            char line[64];
            std::snprintf(line, sizeof line, "%s a0=%X a1=%X ra=%X", made().c_str(), ctx.gpr[PSX_REG_A0],
                          ctx.gpr[PSX_REG_A1], ctx.gpr[PSX_REG_RA]);
            trace.push_back(line);
            ctx.gpr[PSX_REG_V0] = v0;
            ctx.pc = ctx.gpr[PSX_REG_RA];
            fn(&ctx);
        }
        while (ctx.pc != kRa) fn(&ctx);
        char line[96];
        std::snprintf(line, sizeof line, "v0=%X sp=%X s0=%X s7=%X bcd=%06X", ctx.gpr[PSX_REG_V0], ctx.gpr[PSX_REG_SP],
                      ctx.gpr[16], ctx.gpr[23], word(kSp - 48) & 0xFFFFFFu);
        trace.push_back(line);
        return trace;
    };
    const std::vector<std::string> native = drive(Zovirarodu_func_1FC03A78);
    const std::vector<std::string> translated = drive(psx_lle_Zovirarodu_func_1FC03A78);
    EXPECT_EQ(translated, native);
    EXPECT_EQ(native.back(), "v0=2 sp=801FFF00 s0=100 s7=107 bcd=000001");
}

// The failure paths, answered alike, leave the translation and the native
// routine with the same registers at every kernel call: the attempt counter,
// the retry count and the poll registers, so either can take over from the
// other at any resume point.
TEST_F(SectorRead, TranslationAndNativeRoutineAgreeOnEveryFailurePath) {
    auto drive = [&](void (*fn)(CPUState*), const std::vector<uint32_t>& answers) {
        SetUp();
        std::vector<std::string> trace;
        ctx.gpr[PSX_REG_A0] = 1;
        ctx.gpr[PSX_REG_A1] = 333;
        ctx.gpr[PSX_REG_A2] = kBuf;
        ctx.pc = 0;
        fn(&ctx);
        const auto note = [&] {
            char line[160];
            std::snprintf(line, sizeof line, "%s a0=%X a1=%X ra=%X sp=%X s1=%X s2=%X s3=%X s4=%X s5=%X s6=%X s7=%X",
                          made().c_str(), ctx.gpr[PSX_REG_A0], ctx.gpr[PSX_REG_A1], ctx.gpr[PSX_REG_RA],
                          ctx.gpr[PSX_REG_SP], ctx.gpr[17], ctx.gpr[18], ctx.gpr[19], ctx.gpr[20], ctx.gpr[21],
                          ctx.gpr[22], ctx.gpr[23]);
            trace.push_back(line);
        };
        size_t i = 0;
        while (ctx.pc != kRa) {
            if (ctx.pc != 0xA0u && ctx.pc != 0xB0u) {  // a native wait
                fn(&ctx);
                continue;
            }
            // Calls past the script (a refused read start, repeated) answer 0.
            if (i < answers.size() || trace.size() < 64 || made() == "A0:A1") note();
            ctx.gpr[PSX_REG_V0] = i < answers.size() ? answers[i] : 0;
            ++i;
            ctx.pc = ctx.gpr[PSX_REG_RA];
            fn(&ctx);
        }
        char line[96];
        std::snprintf(line, sizeof line, "calls=%zu v0=%X sp=%X s0=%X s7=%X hi=%X lo=%X", i, ctx.gpr[PSX_REG_V0],
                      ctx.gpr[PSX_REG_SP], ctx.gpr[16], ctx.gpr[23], ctx.hi, ctx.lo);
        trace.push_back(line);
        return trace;
    };
    const struct {
        const char* name;
        std::vector<uint32_t> answers;
        const char* last;
    } cases[] = {
        // The seek's error event: code 0x0C.
        {"seek error", {1, 0, 1, 0}, "calls=4 v0=FFFFFFFF"},
        // The read's second error event: code 0x17.
        {"second error", {1, 1, 1, 0, 0, 1, 0}, "calls=7 v0=FFFFFFFF"},
        // Read starts refused until the attempts run out: code 0x0C.
        {"read never started", {1, 1}, "calls=100002 v0=FFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> native = drive(Zovirarodu_func_1FC03A78, c.answers);
        const std::vector<std::string> translated = drive(psx_lle_Zovirarodu_func_1FC03A78, c.answers);
        EXPECT_EQ(translated, native);
        EXPECT_EQ(native.back().rfind(c.last, 0), 0u) << native.back();
        EXPECT_NE(native.at(native.size() - 2).find("A0:A1"), std::string::npos);
    }
}

}  // namespace
}  // namespace Tamarind::test
