#include "guest_machine.h"
#include "runtime/core/switches.h"

#include "debug/dispatch_diag.h"
#include "runtime/dispatch/mod_hooks.h"
#include "runtime/dynamic/segment_miss.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "tests/runtime/interp/mips_asm.h"

#include <array>
#include <cstring>
#include <vector>

namespace Tamarind::test {
namespace {

using DispatcherTest = GuestMachine;

TEST_F(DispatcherTest, MainRunsItsLoopCallsAndReturnsThroughTheDispatcher) {
    ctx.gpr[PSX_REG_A0] = 5;
    ctx.gpr[PSX_REG_RA] = 0;
    uint32_t sp = ctx.gpr[PSX_REG_SP];
    psx_dispatch(&ctx, TP_MAIN);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 15u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S2], 30u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0u);
    EXPECT_GT(psx_get_cycle_count(), 5u * 4u);
}

// Observers installed on dispatching (the mod plan's and text
// translation's) see every dispatch the rings record, in order, each after
// the dispatch tail holds it; text translation alone keeps the dispatcher's
// short record, which calls it as the full record does.
TEST_F(DispatcherTest, InstalledDispatchObserversSeeEveryDispatch) {
    static std::vector<uint32_t> plan, xlate;
    static bool tail_first;
    struct Case {
        bool with_plan;
        const char* fast;
    } cases[] = {{true, nullptr}, {false, nullptr}, {false, "0"}};
    std::vector<uint32_t> seen_fast;
    for (const Case& c : cases) {
        reset_machine();
        psx_switch_set(PSX_SW_DISPATCH_FAST, c.fast);
        plan.clear();
        xlate.clear();
        tail_first = true;
        PsxModExecHooks hooks{};
        if (c.with_plan) hooks.on_dispatch = [](uint32_t t) { plan.push_back(t); };
        hooks.xlate_on_dispatch = [](CPUState*, uint32_t t) {
            tail_first = tail_first && g_disp_tail[(g_disp_tail_seq - 1) % FNTRACE_DISP_TAIL].target == t;
            xlate.push_back(t);
        };
        psx_set_mod_exec_hooks(&hooks);
        if (!c.with_plan && !c.fast) {
            EXPECT_EQ(g_psx_watch & PSX_WATCH_MOD_DISPATCH, 0u) << "translation alone keeps the short record";
        }
        const uint64_t first = g_disp_tail_seq;
        ctx.gpr[PSX_REG_A0] = 5;
        ctx.gpr[PSX_REG_RA] = 0;
        psx_dispatch(&ctx, TP_MAIN);
        psx_set_mod_exec_hooks(nullptr);
        ASSERT_GE(xlate.size(), 3u) << "main, its callee and the return";
        EXPECT_EQ(xlate.size(), g_disp_tail_seq - first);
        if (c.with_plan) {
            EXPECT_EQ(plan, xlate);
        }
        EXPECT_TRUE(tail_first) << "the observer runs after the tail record";
        EXPECT_EQ(xlate.front(), TP_MAIN);
        for (size_t i = 0; i < xlate.size(); ++i) {
            EXPECT_EQ(g_disp_tail[(first + i) % FNTRACE_DISP_TAIL].target, xlate[i]) << i;
        }
        if (!c.with_plan && !c.fast) seen_fast = xlate;
        if (c.fast) {
            EXPECT_EQ(xlate, seen_fast) << "the short and the full record see the same dispatches";
        }
    }
    psx_switch_set(PSX_SW_DISPATCH_FAST, nullptr);
}

TEST_F(DispatcherTest, EachResumePointContinuesWhereItNames) {
    // The loop head: s0 and s1 as a suspended pass left them.
    ctx.gpr[PSX_REG_SP] -= 8;
    set_word(ctx.gpr[PSX_REG_SP] + 4, 0);
    ctx.gpr[PSX_REG_S0] = 100;
    ctx.gpr[PSX_REG_S1] = 0;
    ctx.gpr[PSX_REG_A0] = 2;
    psx_dispatch(&ctx, TP_MAIN_LOOP);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 106u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S2], 212u);

    // After the call: only the tail runs, taking v0 as the callee's result.
    ctx.gpr[PSX_REG_SP] -= 8;
    set_word(ctx.gpr[PSX_REG_SP] + 4, 0);
    ctx.gpr[PSX_REG_S0] = 1;
    ctx.gpr[PSX_REG_V0] = 77;
    psx_dispatch(&ctx, TP_MAIN_AFTER_CALL);
    EXPECT_EQ(ctx.gpr[PSX_REG_S2], 77u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 1u);
}

TEST_F(DispatcherTest, RowLookupTakesExactAddressesOnly) {
    struct Case {
        uint32_t address;
        bool found;
        uint32_t resume_pc;
    } cases[] = {
        {TP_MAIN, true, 0},
        {TP_MAIN_LOOP, true, TP_MAIN_LOOP},
        {TP_MAIN + 2, false, 0},              // misaligned
        {TP_MAIN - 4, false, 0},              // below the span
        {TP_MAIN & 0x1FFFFFFFu, false, 0},    // KUSEG alias of the entry
        {TP_MAIN | 0xA0000000u, false, 0},    // KSEG1 alias
        {TP_MAIN + 8, false, 0},              // inside, neither entry nor resume point
        {TP_SPIN, true, 0},
        {TP_CODE_END + 0x1000, false, 0},     // past the span
    };
    for (const Case& c : cases) {
        const PsxGameDispatchEntry* row = psx_game_row_lookup(c.address);
        EXPECT_EQ(row != nullptr, c.found) << std::hex << c.address;
        EXPECT_EQ(psx_game_is_function_entry(c.address), c.found ? 1 : 0) << std::hex << c.address;
        if (row) {
            EXPECT_EQ(row->resume_pc, c.resume_pc) << std::hex << c.address;
        }
    }
}

// The one-read segment home answers as the segment-miss log's search with
// the game's entry predicate does, for every word of the text and around
// it, in each segment and misaligned.
TEST_F(DispatcherTest, SegmentHomeAgreesWithTheEntrySearch) {
    int homes = 0;
    for (uint32_t p = (TP_MAIN & 0x1FFFFFFFu) - 0x10u; p < (TP_CODE_END & 0x1FFFFFFFu) + 0x10u; p += 2u) {
        for (uint32_t seg : {0x00000000u, 0x80000000u, 0xA0000000u}) {
            const uint32_t a = p | seg;
            const uint32_t home = psx_game_entry_segment_home(a);
            EXPECT_EQ(home, psx_segment_miss_home(a, psx_game_is_function_entry)) << std::hex << a;
            homes += home != 0;
        }
    }
    EXPECT_EQ(homes, 2 * 25) << "each row's entry is reached from its two other segments";
}

TEST_F(DispatcherTest, TextRangeAndSourcePageTable) {
    EXPECT_TRUE(psx_game_address_in_text(0x80011000u));
    EXPECT_TRUE(psx_game_address_in_text(0x80012FFFu));
    EXPECT_FALSE(psx_game_address_in_text(0x80013000u));
    EXPECT_FALSE(psx_game_address_in_text(0x80010FFFu));
    uint32_t count = 9, base = 9, size = 9;
    EXPECT_NE(psx_game_source_page_crc32(nullptr, nullptr, nullptr), nullptr);
    psx_game_source_page_crc32(&count, &base, &size);
    EXPECT_EQ(count, 0u);  // the test tables are generated without a source image
    EXPECT_EQ(base, 0x11000u);
}

TEST_F(DispatcherTest, DispatchCallReturnsAtItsReturnAddressOnlyAtTheEntryStack) {
    // Each level returns to the same resume address, at a deeper stack.
    uint32_t sp = ctx.gpr[PSX_REG_SP];
    ctx.gpr[PSX_REG_A0] = 3;
    ctx.gpr[PSX_REG_RA] = TP_RECURSE_RET;
    psx_dispatch_call(&ctx, TP_RECURSE, TP_RECURSE_RET);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 3u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0u);
}

TEST_F(DispatcherTest, NestedDispatchCallFromNativeCode) {
    ctx.gpr[PSX_REG_A0] = 21;
    ctx.gpr[PSX_REG_RA] = 0x80011024u;
    psx_dispatch_call(&ctx, TP_DOUBLE, 0x80011024u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 42u);
    EXPECT_EQ(ctx.pc, 0u);
}

TEST_F(DispatcherTest, CallContractBreakIsFlattenedAtTheOutermostLevel) {
    // The callee comes back with PC 0 and another stack: it broke the
    // contract; the outermost activation continues at ra (here 0: stop).
    uint64_t flattened = g_psx_bail_flattened, first = g_psx_bail_first;
    psx_bios_image.kbless_ram_lo = 0x500;
    psx_bios_image.kbless_ram_hi = 0x4BA0;
    psx_bios_image.kbless_rom_off = 0x1E4D4;
    // The kernel function returns to ra = 0, not to the return address.
    ctx.gpr[PSX_REG_RA] = 0;
    psx_dispatch_call(&ctx, 0x80000540u, 0x80011110u);
    EXPECT_EQ(g_psx_bail_first, first + 1);
    EXPECT_EQ(g_psx_bail_flattened, flattened + 1);
    EXPECT_EQ(g_psx_call_bail, 0u);
}

TEST_F(DispatcherTest, VectorStubsAreEmulatedWithTheirTiming) {
    struct Case {
        uint32_t at;
        uint32_t w[4];
        uint32_t dest;
        uint64_t cycles;
    } cases[] = {
        {0x800000A0u, {0x3C088001u, 0x25081100u, 0x01000008u, 0}, TP_DOUBLE, 4},
        {0x000000B0u, {0x24081100u, 0x01000008u, 0, 0}, 0x00001100u, 3},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) set_word(c.at + 4u * k, c.w[k]);
        uint64_t before = psx_get_cycle_count();
        ctx.gpr[PSX_REG_RA] = 0;
        ctx.gpr[PSX_REG_A0] = 4;
        psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, "0");
        psx_traps_reset_for_test();
        psx_dispatch(&ctx, c.at);
        EXPECT_EQ(ctx.gpr[PSX_REG_T0], c.dest) << std::hex << c.at;
        EXPECT_GE(psx_get_cycle_count() - before, c.cycles) << std::hex << c.at;
    }
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 8u);  // the A0 stub reached the doubling function
}

// A load in flight whose register and the absorb index the stub reads
// together name no register (r5 with index 32 gives 37): the index is held
// at "no register", never one past the 33 counters.
TEST_F(DispatcherTest, StubTimingKeepsTheAbsorbIndexOnTheCounters) {
    const uint32_t w[4] = {0x3C088001u, 0x25081100u, 0x01000008u, 0};
    for (int k = 0; k < 4; ++k) set_word(0x800000A0u + 4u * k, w[k]);
    struct Case {
        uint8_t index, pending;
        uint8_t index_after;
    } cases[] = {{PSX_LOAD_NO_REG, 5, PSX_LOAD_NO_REG}, {PSX_LOAD_NO_REG, 31, PSX_LOAD_NO_REG}, {2, 5, 7}};
    ctx.gpr[PSX_REG_RA] = 0;
    psx_dispatch(&ctx, 0x800000A0u);  // the stub's words now in the instruction cache
    for (const Case& c : cases) {
        std::memset(ctx.load_absorb, 0, sizeof ctx.load_absorb);
        ctx.load_absorb_index = c.index;
        ctx.load_pending_reg = c.pending;
        ctx.load_pending_absorb = 0;
        ctx.gpr[PSX_REG_RA] = 0;
        ctx.gpr[PSX_REG_A0] = 4;
        psx_dispatch(&ctx, 0x800000A0u);
        EXPECT_EQ(ctx.gpr[PSX_REG_T0], TP_DOUBLE);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 8u);
        EXPECT_EQ(ctx.load_absorb_index, c.index_after) << int(c.index) << " " << int(c.pending);
    }
}

// A BIOS HLE service that names where the guest goes on (a service that
// starts a program or leaves an exception) is followed there; one that
// names nothing returns to ra.
TEST_F(DispatcherTest, AnHleServiceContinuesWhereItNamesElseAtRa) {
    struct Reset {
        ~Reset() { psx_set_bios_hle_hook(nullptr); }
    } reset;
    psx_set_bios_hle_hook([](CPUState* c, uint32_t p) -> int {
        if (p == 0x0001F000u) {
            c->pc = TP_DOUBLE;
            return 1;
        }
        return p == 0x0001F100u ? 1 : 0;
    });
    const uint32_t back = TP_MAIN_AFTER_CALL;
    for (const auto& [target, v0] : {std::pair{0x8001F000u, 42u}, std::pair{0x8001F100u, 7u}}) {
        ctx.gpr[PSX_REG_A0] = 21;
        ctx.gpr[PSX_REG_V0] = 7;
        ctx.gpr[PSX_REG_RA] = back;
        psx_dispatch_call(&ctx, target, back);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], v0) << std::hex << target;
        EXPECT_EQ(ctx.pc, 0u);
        EXPECT_EQ(g_psx_dispatch_depth, 0u);
    }
}

TEST_F(DispatcherTest, StubWithANonzeroFourthWordIsNotEmulated) {
    set_word(0x800000A0u, 0x3C088001u);
    set_word(0x800000A4u, 0x25081100u);
    set_word(0x800000A8u, 0x01000008u);
    set_word(0x800000ACu, 0x00000001u);
    ctx.gpr[PSX_REG_A0] = 5;
    uint64_t before = psx_get_cycle_count();
    psx_dispatch(&ctx, 0x800000A0u);
    // Not emulated (t0 untouched, no stub timing): the unknown-target path
    // follows the LUI/ADDIU/JR shape as a plain trampoline instead.
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 10u);
    EXPECT_EQ(psx_get_cycle_count() - before, 2u);
}

TEST_F(DispatcherTest, AStoreIntoTranslatedCodeStopsItsTranslation) {
    psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, "0");
    ASSERT_TRUE(psx_game_text_native_ok(TP_DOUBLE));
    psx_write_word(TP_DOUBLE + 4, 0x12345678u);
    EXPECT_FALSE(psx_game_text_native_ok(TP_DOUBLE));
    EXPECT_TRUE(psx_game_text_native_ok(TP_MAIN));  // other functions are untouched

    UnknownDispatches unknown;
    ctx.gpr[PSX_REG_A0] = 4;
    ctx.gpr[PSX_REG_V0] = 0;
    psx_dispatch(&ctx, TP_DOUBLE);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(unknown.count(), 1u);

    // The translated bytes written back: the translation runs again.
    psx_write_word(TP_DOUBLE + 4, tp_code_word(TP_DOUBLE + 4));
    EXPECT_TRUE(psx_game_text_native_ok(TP_DOUBLE));
    psx_dispatch(&ctx, TP_DOUBLE);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 8u);
}

// A dispatch into a translated function whose code is intact starts the
// game as reaching the configured entry does; one whose code was changed
// does not. While the rule waits the dispatches stay on the inline record.
TEST_F(DispatcherTest, TheGameStartsAtItsEntryOrAtIntactTranslatedCode) {
    struct Case {
        const char* what;
        uint32_t entry;
        bool intact;
        bool started;
    };
    const Case cases[] = {
        {"the entry", TP_DOUBLE, true, true},
        {"the entry, its code changed", TP_DOUBLE, false, true},
        {"intact translated code", 0x8005832Cu, true, true},
        {"changed translated code", 0x8005832Cu, false, false},
    };
    UnknownDispatches unknown;
    for (const Case& c : cases) {
        reset_machine();
        psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, "0");
        fntrace_restore_game_started(0);
        if (!c.intact) psx_write_word(TP_DOUBLE + 4, 0x12345678u);
        fntrace_set_game_range(c.entry);
        ctx.gpr[PSX_REG_A0] = 4;
        ctx.gpr[PSX_REG_RA] = 0;
        psx_dispatch(&ctx, TP_DOUBLE);
        EXPECT_EQ(g_psx_watch & PSX_WATCH_DISPATCH_TRACE, 0u) << c.what;
        EXPECT_EQ(fntrace_is_game_started() != 0, c.started) << c.what;
    }
    fntrace_set_game_range(0);
}

// The boot program's RAM (0x80030000 upwards) runs from the BIOS table while
// it holds the boot program; once the game's executable lies there intact
// (the registered image), or once the game has started, the dynamic layer
// runs it. Without a registered image nothing says the game's executable is
// there. The RAM routine answers 0x77 in v0 when interpreted, the table's
// routine its key.
TEST_F(DispatcherTest, BootProgramRamRunsFromTheTableUntilTheGameOwnsIt) {
    constexpr uint32_t kRoutine[] = {0x03E00008u, 0x24020077u};  // jr ra; addiu v0, zero, 0x77
    constexpr uint32_t kBootRow = 0x1FC0A600u, kInterpreted = 0x77u;
    struct Case {
        const char* what;
        bool image;       // a game image is registered over the window
        bool intact;      // RAM holds the image's bytes
        bool started;     // the game has started
        uint32_t answer;
    };
    const Case cases[] = {
        {"boot program in RAM, game image elsewhere in it", true, false, false, kBootRow},
        {"game executable intact over the boot program", true, true, false, kInterpreted},
        {"game started", true, false, true, kInterpreted},
        {"no image registered", false, false, false, kBootRow},
    };
    for (const Case& c : cases) {
        reset_machine();
        if (!c.image) dirty_ram_reset_for_test();
        std::vector<uint8_t> image(0x1000, 0);
        if (c.intact) std::memcpy(image.data() + 0x100, kRoutine, sizeof kRoutine);
        if (c.image) dirty_ram_register_text_image(0x30000u, image.data(), static_cast<uint32_t>(image.size()));
        psx_write_word(0x80030100u, kRoutine[0]);  // stored by the guest, as the BIOS copies it
        psx_write_word(0x80030104u, kRoutine[1]);
        dirty_ram_mark_executable_range(0x30000u, 0x1000u);  // as the load of an executable leaves it
        fntrace_restore_game_started(c.started ? 1 : 0);
        ctx.gpr[PSX_REG_V0] = 0;
        ctx.gpr[PSX_REG_RA] = 0;
        psx_dispatch(&ctx, 0x80030100u);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], c.answer) << c.what;
    }
    fntrace_restore_game_started(0);
}

class KernelRows : public GuestMachine {
protected:
    void SetUp() override {
        GuestMachine::SetUp();
        psx_bios_image.kbless_ram_lo = 0x500;
        psx_bios_image.kbless_ram_hi = 0x4BA0;
        psx_bios_image.kbless_rom_off = 0x1E4D4;
        for (uint32_t a = 0x500; a < 0x4BA0; ++a) {
            uint8_t b = static_cast<uint8_t>(a * 7u + 3u);
            ram[a] = b;
            bios_rom[0x1E4D4 + (a - 0x500)] = b;
        }
        psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, "0");
    }
};

TEST_F(KernelRows, KernelRowsRunFromAnySegmentWhileBlessed) {
    for (uint32_t target : {0x00000540u, 0x80000540u, 0xBFC1E514u}) {
        ctx.gpr[PSX_REG_V0] = 0;
        ctx.gpr[PSX_REG_RA] = 0;
        psx_dispatch(&ctx, target);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x540u) << std::hex << target;
    }
    ctx.gpr[PSX_REG_V0] = 0;
    psx_dispatch(&ctx, 0x80000550u);  // a resume row runs its continuation
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x550u);
    ctx.gpr[PSX_REG_V0] = 0;
    psx_dispatch(&ctx, 0xBFC00100u);  // a ROM row
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x1FC00100u);
}

TEST_F(KernelRows, AModifiedKernelBodyIsNotRunFromTheTable) {
    psx_write_byte(0x80000548u, ram[0x548] ^ 0xFFu);
    ctx.gpr[PSX_REG_V0] = 0;
    ctx.gpr[PSX_REG_RA] = 0;
    UnknownDispatches unknown;
    psx_dispatch(&ctx, 0x80000540u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(unknown.count(), 1u);
    psx_dispatch(&ctx, 0x80000600u);  // another body is still blessed
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x600u);
}

// A target with no row answers the same after its answer is remembered:
// a row the RAM mirror mask brings into reach is found, under 8 MiB the
// same address runs its own RAM again, and a change of the kernel bless
// generation asks the table afresh.
TEST_F(KernelRows, ARememberedMissHoldsOnlyUnderTheMaskItWasFoundUnder) {
    namespace m = mips;
    // At 0x200540, past 2 MiB: v0 = 0x77, back to the caller.
    const uint32_t code[] = {m::ori(PSX_REG_V0, 0, 0x77), m::jr(PSX_REG_RA), m::NOP};
    std::memcpy(ram + 0x200540u, code, sizeof code);
    const auto dispatch_v0 = [this](uint32_t target) {
        ctx.gpr[PSX_REG_V0] = 0;
        ctx.gpr[PSX_REG_RA] = 0;
        psx_dispatch(&ctx, target);
        return ctx.gpr[PSX_REG_V0];
    };
    struct Step {
        uint32_t mask;
        bool new_generation;
        uint32_t v0;
    } steps[] = {
        {0x7FFFFFu, false, 0x77u},  // no row at 0x200540: the RAM there runs
        {0x7FFFFFu, false, 0x77u},  // the remembered miss
        {0x1FFFFFu, false, 0x540u}, // the mirror of the kernel row
        {0x7FFFFFu, false, 0x77u},
        {0x7FFFFFu, true, 0x77u},
        {0x1FFFFFu, true, 0x540u},
    };
    for (const Step& st : steps) {
        g_psx_ram_mask = st.mask;
        g_psx_ram_size = st.mask + 1u;
        if (st.new_generation) g_kbless_generation++;
        EXPECT_EQ(dispatch_v0(0x80200540u), st.v0) << std::hex << st.mask;
    }
    g_psx_ram_mask = 0x1FFFFFu;
    g_psx_ram_size = 0x200000u;
}

// The same guest program with the route cache (the dispatch fast paths) on
// and off: interpreted code in the game's text with no row of its own, so
// that every transfer is a dispatch the cache answers with a miss, calling
// a translated function and an interpreted one. Both runs leave the same
// dispatch trace, guest time, registers and memory.
TEST_F(DispatcherTest, RememberedMissesLeaveTheRunAsAskingTheTableDoes) {
    namespace m = mips;
    struct Run {
        std::vector<FntraceDispatchRecord> tail;
        uint64_t tail_seq = 0, static_hits = 0, blocks = 0, insns = 0, cycles = 0;
        std::array<uint32_t, 32> gpr{};
        std::vector<uint8_t> data;
    };
    const uint32_t at = 0x80012800u, leaf = at + 0x100u, data = 0x80090000u;
    const auto run = [&](const char* fast) {
        reset_machine();
        psx_switch_set(PSX_SW_DISPATCH_FAST, fast);
        const uint32_t S0 = PSX_REG_S0, S1 = 17, S2 = 18, S3 = 19;
        const std::vector<uint32_t> program = {
            m::addu(S0, PSX_REG_RA, 0), m::ori(S1, 0, 40), m::lui(S3, data >> 16),
            // loop:
            m::addu(PSX_REG_A0, S1, 0), m::jal(TP_DOUBLE), m::NOP, m::addu(S2, S2, PSX_REG_V0),
            m::jal(leaf), m::addiu(S1, S1, -1), m::beq(S1, 0, 2), m::NOP, m::j(at + 12), m::NOP,
            m::sw(S2, 0, S3), m::jr(S0), m::NOP};
        for (size_t i = 0; i < program.size(); ++i) set_word(at + 4u * static_cast<uint32_t>(i), program[i]);
        const std::vector<uint32_t> leaf_code = {m::lw(PSX_REG_T0, 4, S3), m::NOP, m::addiu(PSX_REG_T0, PSX_REG_T0, 3),
                                                 m::jr(PSX_REG_RA), m::sw(PSX_REG_T0, 4, S3)};
        for (size_t i = 0; i < leaf_code.size(); ++i) set_word(leaf + 4u * static_cast<uint32_t>(i), leaf_code[i]);
        const uint64_t first = g_disp_tail_seq;
        ctx.gpr[PSX_REG_RA] = 0;
        psx_dispatch(&ctx, at);
        Run r;
        EXPECT_EQ(word(data), 2u * (40u * 41u / 2u)) << "the sum of the doubled counts";
        EXPECT_EQ(word(data + 4), 3u * 40u);
        r.tail_seq = g_disp_tail_seq - first;
        r.tail.assign(g_disp_tail, g_disp_tail + FNTRACE_DISP_TAIL);
        r.static_hits = g_dispatch_static_hits;
        r.blocks = g_dirty_ram_blocks_run;
        r.insns = g_dirty_ram_insns_run;
        r.cycles = psx_get_cycle_count();
        std::copy(ctx.gpr, ctx.gpr + 32, r.gpr.begin());
        r.data.assign(ram + 0x12800u, ram + 0x12900u);
        return r;
    };
    const Run on = run(nullptr), off = run("0");
    EXPECT_GE(on.tail_seq, 4u * 40u) << "each pass dispatched its blocks: the leaf, its return, the branch, the jump";
    EXPECT_GE(on.blocks, 4u * 40u) << "and interpreted them";
    EXPECT_EQ(on.tail_seq, off.tail_seq);
    EXPECT_EQ(std::memcmp(on.tail.data(), off.tail.data(), on.tail.size() * sizeof on.tail[0]), 0)
        << "dispatch tail ring";
    EXPECT_EQ(on.static_hits, off.static_hits);
    EXPECT_EQ(on.blocks, off.blocks);
    EXPECT_EQ(on.insns, off.insns);
    EXPECT_EQ(on.cycles, off.cycles);
    EXPECT_EQ(on.gpr, off.gpr);
    EXPECT_EQ(on.data, off.data);
    psx_switch_set(PSX_SW_DISPATCH_FAST, nullptr);
}

TEST_F(DispatcherTest, NoActiveBackendDoesNothing) {
    psx_bios_set_active(nullptr);
    ctx.pc = 0x1234;
    psx_dispatch(&ctx, TP_MAIN);
    EXPECT_EQ(ctx.pc, 0x1234u);
}

TEST_F(DispatcherTest, UnknownTargetStopsTheRunByDefault) {
    EXPECT_EXIT(psx_dispatch(&ctx, 0x80050000u), ::testing::ExitedWithCode(1), "FAIL-FAST unknown dispatch");
}

}  // namespace
}  // namespace Tamarind::test
