// The load/store shadow and the shadow diff of native overlay functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/dispatch/mod_hooks.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/gpu/gpu_ports.h"
#include "tests/runtime/dynamic/shard_fixture.h"

namespace Tamarind::test {
namespace {

using namespace mips;

class LsShadow : public InterpTest {};

TEST_F(LsShadow, OutsideRecordingAndReplay) {
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    EXPECT_EQ(ls_shadow_record_begin(), 0) << "one owner at a time";
    for (uint32_t i = 0; i < LS_TRACE_CAP; i++) ls_read_hook(0x80100000u + 4 * i, 4, i);
    uint32_t count = 0;
    EXPECT_EQ(ls_shadow_record_end(&count, nullptr), 1) << "exactly full is replayable";
    EXPECT_EQ(count, static_cast<uint32_t>(LS_TRACE_CAP));
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    for (uint32_t i = 0; i <= LS_TRACE_CAP; i++) ls_read_hook(0x80100000u, 4, i);
    EXPECT_EQ(ls_shadow_record_end(nullptr, nullptr), 0) << "one more access overflows";
    EXPECT_EQ(ls_shadow_replay_begin(), 0);

    ASSERT_EQ(ls_shadow_record_begin(), 1);
    ls_read_hook(0x100, 4, 11);
    ls_read_hook(0x200, 4, 22);
    ls_write_hook(0x300, 2, 33);
    ASSERT_EQ(ls_shadow_record_end(nullptr, nullptr), 1);
    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    ls_set_current_pc(0x80100040u);
    EXPECT_EQ(ls_read_hook(0x200, 4, 0), 0u) << "out of order";
    uint32_t pos = 9, kind = 0, pc = 0, addr = 0, interp = 0, recorded = 0;
    EXPECT_EQ(ls_shadow_replay_end(&pos, &kind, &pc, &addr, &interp, &recorded), 0);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(pc, 0x80100040u);
    EXPECT_EQ(interp, 0x200u);
    EXPECT_EQ(recorded, 0x100u);

    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    EXPECT_EQ(ls_read_hook(0x100, 4, 0), 11u);
    EXPECT_EQ(ls_read_hook(0x200, 4, 0), 22u);
    ls_write_hook(0x300, 2, 34);
    EXPECT_EQ(ls_shadow_replay_end(&pos, &kind, nullptr, nullptr, &interp, &recorded), 0);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(interp, 34u);
    EXPECT_EQ(recorded, 33u);
    EXPECT_EQ(g_ls_mode, 0u);

    ls_suppress_end();
    EXPECT_EQ(g_ls_suppress_record, 0);
}

// A replay that asked for more records than there were fails; the next
// replay of the same recording starts clean and holds.
TEST_F(LsShadow, AReplayAfterOneThatRanPastTheTraceStartsClean) {
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    ls_read_hook(0x100, 4, 11);
    ASSERT_EQ(ls_shadow_record_end(nullptr, nullptr), 1);

    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    EXPECT_EQ(ls_read_hook(0x100, 4, 0), 11u);
    EXPECT_EQ(ls_read_hook(0x104, 4, 0), 0u) << "past the trace";
    EXPECT_EQ(ls_shadow_replay_end(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    EXPECT_EQ(ls_read_hook(0x100, 4, 0), 11u);
    uint32_t pos = 0;
    EXPECT_EQ(ls_shadow_replay_end(&pos, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(pos, 1u);
}

// The block lockstep's replay is no guest activity: the last guest store's
// PC and the current function stay what the native run left.
TEST_F(LsShadow, TheBlockComparisonLeavesTheLastStorePcOfTheNativeRun) {
    const uint32_t block = 0x80100000u, data = 0x80100100u;
    code({sw(4, 0, 5), addiu(2, 0, 1), NOP}, block);
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    ls_set_window(frame, frame + 10);
    r()[4] = 5;
    r()[5] = data;
    ls_at_leader(block & 0x1FFFFFFFu, &ctx());
    ASSERT_EQ(g_ls_mode, 1u);
    psx_write_word(data, 5);
    g_debug_last_store_pc = 0x80123450u;
    ls_at_leader((block + 8) & 0x1FFFFFFFu, &ctx());
    EXPECT_EQ(g_debug_last_store_pc, 0x80123450u);
    char buf[1024];
    const int n = ls_get_diverge_json(buf, sizeof buf);
    const std::string text(buf, static_cast<size_t>(n));
    EXPECT_EQ(text.rfind("{\"found\":0,", 0), 0u) << text;
    EXPECT_NE(text.find("\"blocks_checked\":1,"), std::string::npos) << text;
}

// The lockstep's replay runs the interpreter on a scratch copy: a load in
// the replayed function's last delay slot must not stay pending for the
// live interpreter, which goes on at the same address.
TEST_F(LsShadow, TheFunctionLockstepsReplayLeavesNoLoadPendingForTheLiveRun) {
    const uint32_t fn = 0x80100000u, data = 0x80100100u;
    code({jr(31), lw(17, 0, 5)}, fn);  // returns loading s1 in its delay slot
    m.poke(data, 0x1234u);
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    ls_func_set_window(frame, frame + 10);
    r()[5] = data;
    r()[17] = 0;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    ASSERT_EQ(dirty_ram_ld_delay_pending(), 0);
    ls_func_enter(fn, &ctx());
    ls_at_leader(fn & 0x1FFFFFFFu, &ctx());
    ASSERT_EQ(g_ls_mode, 1u);
    r()[17] = psx_read_word(data);  // the "native" run's one load
    ctx().pc = 0x80001000u;
    ls_func_exit(fn, &ctx(), 1);
    char buf[2048];
    const int n = ls_get_func_json(buf, sizeof buf);
    const std::string text(buf, static_cast<size_t>(n));
    ASSERT_EQ(text.rfind("{\"found\":0,", 0), 0u) << "the two runs agree: " << text;
    EXPECT_NE(text.find("\"segments_checked\":1,"), std::string::npos) << text;
    EXPECT_EQ(dirty_ram_ld_delay_pending(), 0) << "the replay's load stayed pending";
}

// The function lockstep's windows as the interpreter opens and closes them:
// a frame outside the window, a nested call (refused, and its end breaks the
// open window) and a window that ended without a recording (no leader
// callback in between) are each counted; an entry in the low 64 KiB opens
// none.
TEST_F(LsShadow, TheFunctionLockstepCountsEveryWindowItCannotCompare) {
    const uint32_t a = 0x80100000u, b = 0x80100100u;
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    const auto counted = [](const char* key) {
        char buf[2048];
        const int n = ls_get_func_json(buf, sizeof buf);
        const std::string text(buf, static_cast<size_t>(n));
        const size_t at = text.find(std::string("\"") + key + "\":");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(key) + 3);
    };
    ls_func_enter(a, &ctx());
    ls_func_exit(a, &ctx(), 1);
    EXPECT_EQ(counted("skipped_disabled"), 0) << "the lockstep is off: nothing counted";

    ls_func_set_window(frame + 1, frame + 10);
    ls_func_enter(a, &ctx());
    EXPECT_EQ(counted("skipped_disabled"), 1) << "before the window";

    ls_func_set_window(frame, frame + 10);
    ls_func_enter(0x80001000u, &ctx());  // the low 64 KiB: no window
    ls_func_exit(0x80001000u, &ctx(), 1);
    EXPECT_EQ(counted("skipped_unhandled"), 0);

    ls_func_enter(a, &ctx());
    ls_func_enter(b, &ctx());  // nested: refused
    EXPECT_EQ(counted("skipped_conflict"), 1);
    ls_func_exit(b, &ctx(), 1);  // not the window's entry: ends it
    EXPECT_EQ(counted("skipped_conflict"), 2);
    ls_func_exit(a, &ctx(), 1);  // no window open any more
    EXPECT_EQ(counted("skipped_conflict"), 2);
    EXPECT_EQ(counted("skipped_unhandled"), 0);

    ls_func_enter(a, &ctx());
    ls_func_exit(a, &ctx(), 1);  // no leader callback: nothing recorded
    EXPECT_EQ(counted("skipped_unhandled"), 1);
    EXPECT_EQ(counted("segments_checked"), 0);
    EXPECT_EQ(g_psx_debug_block_interest & 4u, 0u) << "the window's leader request is withdrawn";
}

// The block lockstep's replay stops at the next leader: a load its last
// instruction made stays the scratch run's, not the live interpreter's.
TEST_F(LsShadow, TheBlockComparisonLeavesNoLoadPendingForTheLiveRun) {
    const uint32_t block = 0x80100000u, data = 0x80100100u;
    code({lw(17, 0, 5), addiu(2, 0, 1), NOP}, block);
    m.poke(data, 0x1234u);
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    ls_set_window(frame, frame + 10);
    r()[5] = data;
    r()[17] = 0;
    ASSERT_EQ(dirty_ram_ld_delay_pending(), 0);
    ls_at_leader(block & 0x1FFFFFFFu, &ctx());
    ASSERT_EQ(g_ls_mode, 1u);
    r()[17] = psx_read_word(data);  // the "native" run's one load
    ls_at_leader((block + 4) & 0x1FFFFFFFu, &ctx());
    char buf[1024];
    const int n = ls_get_diverge_json(buf, sizeof buf);
    const std::string text(buf, static_cast<size_t>(n));
    ASSERT_EQ(text.rfind("{\"found\":0,", 0), 0u) << "the two runs agree: " << text;
    EXPECT_NE(text.find("\"blocks_checked\":1,"), std::string::npos) << text;
    EXPECT_EQ(dirty_ram_ld_delay_pending(), 0) << "the replay's load stayed pending";
}

TEST_F(LsShadow, TheFunctionLockstepReportsTheFirstDivergence) {
    // Guest code stores a0 at 0(a1); the "native" run stored a0 + 1.
    const uint32_t fn = 0x80100000u, data = 0x80100100u;
    code({sw(4, 0, 5), jr(31), NOP}, fn);
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    ls_func_set_window(frame, frame + 10);
    r()[4] = 5;
    r()[5] = data;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    ls_func_enter(fn, &ctx());
    ls_at_leader(fn & 0x1FFFFFFFu, &ctx());
    ASSERT_EQ(g_ls_mode, 1u);
    psx_write_word(data, 6);
    ctx().pc = 0x80001000u;
    ls_func_exit(fn, &ctx(), 1);
    char buf[2048];
    int n = ls_get_func_json(buf, sizeof buf);
    std::string text(buf, static_cast<size_t>(n));
    EXPECT_EQ(text.rfind("{\"found\":1,\"kind\":\"write-val\"", 0), 0u) << text;
    EXPECT_NE(text.find("\"interp_expected\":\"0x00000005\",\"compiled_actual\":\"0x00000006\""), std::string::npos);
    EXPECT_NE(text.find("\"trace\":[\"W4:80100100=00000006\"]}"), std::string::npos) << text;
    char small[300];
    n = ls_get_func_json(small, sizeof small);
    EXPECT_EQ(std::string(small).substr(static_cast<size_t>(n) - 2), "]}");
    EXPECT_LT(n, 300);
}

class ShadowDiff : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
        place(add_one_code(), kFnAddr);
    }
    int call() {
        r()[4] = 41;
        ctx().gpr[PSX_REG_RA] = 0x80001000u;
        return overlay_loader_dispatch(&ctx(), kFnAddr);
    }
};

TEST_F(ShadowDiff, AFunctionThatLeavesAnotherV0IsRecordedAndRefused) {
    ShardFn fn = add_one_fn();
    fn.body = "  c->gpr[2] = c->gpr[4] + 2;\n  c->pc = c->gpr[31];";
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    psx_switch_set(PSX_SW_OVERLAY_DIFF, "1");
    start_loader();
    EXPECT_EQ(call(), 1);
    EXPECT_EQ(r()[2], 42u) << "the guest continues from the interpreted leg";
    char buf[4096];
    overlay_loader_dump_shadow(buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("\"kind\":2,\"index\":2,\"reg\":2,\"reg_native\":\"0x0000002B\",\"reg_interp\":\"0x0000002A\""),
              std::string::npos)
        << buf;
    overlay_loader_dump_shadow_detail(buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("{\"r\":2,\"name\":\"v0\",\"native\":\"0x0000002B\",\"interp\":\"0x0000002A\"}"),
              std::string::npos)
        << buf;
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(miss(0, 4), 1u) << "refused for good";
}

// The address switch is read as a number whatever its text: set but empty,
// it reads 0 (every function) and says so like any other value.
TEST_F(ShadowDiff, TheAddressSwitchIsReadAsANumberWheneverItIsSet) {
    const struct {
        const char* text;
        uint32_t addr;
    } cases[] = {{"0x80100000", 0x80100000u}, {"", 0u}};
    for (const auto& c : cases) {
        psx_switch_set(PSX_SW_OVERLAY_DIFF_ADDR, c.text);
        loader_log("-");
        ovl_read_diff_settings();
        EXPECT_EQ(s_ol.diff_addr, c.addr) << c.text;
        char want[96];
        std::snprintf(want, sizeof want, "PSX_OVERLAY_DIFF_ADDR set: shadow diff restricted to 0x%08X", c.addr);
        EXPECT_STREQ(overlay_loader_last_msg(), want) << "\"" << c.text << "\"";
    }
    psx_switch_set(PSX_SW_OVERLAY_DIFF_ADDR, nullptr);
    s_ol.diff_addr = 0;
}

TEST_F(ShadowDiff, ThirtyTwoCleanPassesEarnTrust) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    psx_switch_set(PSX_SW_OVERLAY_DIFF, "1");
    start_loader();
    for (int i = 0; i < 32; i++) ASSERT_EQ(call(), 1);
    uint64_t calls = 0, divergences = 9;
    overlay_loader_get_shadow_summary(&calls, &divergences, nullptr);
    EXPECT_EQ(calls, 32u);
    EXPECT_EQ(divergences, 0u);
    EXPECT_EQ(native_count(), 0u);
    EXPECT_EQ(call(), 1);
    EXPECT_EQ(native_count(), 1u);
    EXPECT_EQ(r()[2], 42u);
}

// An exception entered while the interpreted leg runs (here noted by a
// function-entry hook, as the interrupt delivery notes one) leaves nothing
// to compare: the native leg replays no exception. The run is a device
// skip, the guest keeps the interpreted result and the candidate is not
// refused, although its native code differs.
TEST_F(ShadowDiff, AnExceptionDuringTheInterpretedLegSkipsTheComparison) {
    ShardFn fn = add_one_fn();
    fn.body = "  c->gpr[2] = c->gpr[4] + 2;\n  c->pc = c->gpr[31];";
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    psx_switch_set(PSX_SW_OVERLAY_DIFF, "1");
    start_loader();
    static int notes;
    notes = 0;
    PsxModExecHooks hooks{};
    hooks.function_entry = [](CPUState*, uint32_t) -> int {
        ++notes;
        ls_note_exception_entry();
        return 0;
    };
    psx_set_mod_exec_hooks(&hooks);
    g_psx_mod_function_entry_hooks = 1;
    const int first = call();
    g_psx_mod_function_entry_hooks = 0;
    psx_set_mod_exec_hooks(nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_GT(notes, 0);
    EXPECT_EQ(r()[2], 42u) << "the guest continues from the interpreted leg";
    uint64_t calls = 0, divergences = 9;
    overlay_loader_get_shadow_summary(&calls, &divergences, nullptr);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(divergences, 0u);
    char buf[4096];
    overlay_loader_dump_shadow(buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("\"skipped_device\":1"), std::string::npos) << buf;
    EXPECT_EQ(call(), 1);
    EXPECT_EQ(miss(0, 4), 0u) << "not refused";
    overlay_loader_get_shadow_summary(&calls, &divergences, nullptr);
    EXPECT_EQ(divergences, 1u) << "compared, and its difference found, once nothing intervened";
}

// A call that never comes back to its caller (here it jumps to a replaced
// function that "returns" to the call's own entry) does not keep the shadow
// run, and its interrupt suppression, for ever: the interpreted leg stops
// after 8,192 dispatch steps, as the native leg does, and the guest goes on
// from where it stopped.
TEST_F(ShadowDiff, ACallThatNeverReturnsStopsAfterItsStepLimit) {
    constexpr uint32_t kAway = kFnAddr + 0x100u;
    place({mips::lui(31, kFnAddr >> 16), mips::j(kAway), mips::NOP}, kFnAddr);
    place({mips::jr(31), mips::NOP}, kAway);
    ShardFn fn{kFnAddr, {{kFnAddr, 12}}, "  c->pc = 0;"};
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    psx_switch_set(PSX_SW_OVERLAY_DIFF, "1");
    start_loader();
    static int arrivals;
    arrivals = 0;
    ASSERT_EQ(psx_mod_set_function_replacement(kAway, [](CPUState*) -> int {
                  ++arrivals;
                  return 1;
              }),
              1);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    psx_mod_clear_function_replacements();
    EXPECT_EQ(arrivals, 8192) << "one arrival in each dispatch step";
    EXPECT_EQ(ctx().pc, kFnAddr) << "the guest goes on from the interpreted leg";
    uint64_t calls = 0;
    overlay_loader_get_shadow_summary(&calls, nullptr, nullptr);
    EXPECT_EQ(calls, 1u);
}

// With a diff address only the function it names is shadowed: the one
// whose entry it is or whose range holds it, and the ones whose ranges
// overlap those of a function entered there; any segment form of the
// address names the same function.
TEST_F(ShadowDiff, TheDiffAddressSelectsTheFunctionsItNames) {
    const ShardFn a{0x80100000u, {{0x80100000u, 12}}, "  c->pc = c->gpr[31];"};
    const ShardFn b{0x80100040u, {{0x80100040u, 12}, {0x80100008u, 4}}, "  c->pc = c->gpr[31];"};
    const ShardFn d{0x80100080u, {{0x80100080u, 12}}, "  c->pc = c->gpr[31];"};
    build(folder(), "00100000_0000ABCD.so", spec_of({a, b, d}));
    start_loader();
    ASSERT_EQ(call(), 1) << "the library loads";
    const int32_t ca = ovl_exact_head(0x00100000u), cb = ovl_exact_head(0x00100040u), cd = ovl_exact_head(0x00100080u);
    ASSERT_GE(ca, 0);
    ASSERT_GE(cb, 0);
    ASSERT_GE(cd, 0);
    const struct {
        uint32_t diff;
        int a, b, d;
    } cases[] = {
        {0u, 1, 1, 1},           {0x80100000u, 1, 1, 0}, {0x80100004u, 1, 0, 0},
        {0x80100008u, 1, 1, 0},  {0x80100084u, 0, 0, 1}, {0xA0100080u, 0, 0, 1},
        {0x80100100u, 0, 0, 0},
    };
    for (const auto& c : cases) {
        s_ol.diff_addr = c.diff;
        EXPECT_EQ(cand_selected_for_diff(ca), c.a) << std::hex << c.diff;
        EXPECT_EQ(cand_selected_for_diff(cb), c.b) << std::hex << c.diff;
        EXPECT_EQ(cand_selected_for_diff(cd), c.d) << std::hex << c.diff;
    }
    s_ol.diff_addr = 0;
}

// A shadow run whose load/store recording cannot start (here because the
// function lockstep is recording the compiled code that made the call) only
// interprets the call: the lockstep's recording goes on untouched, and the
// store its function makes after the call is in its trace.
TEST_F(ShadowDiff, ARecordingThatCannotStartLeavesTheOtherRecordingRunning) {
    constexpr uint32_t kOuter = 0x80110000u, kData = 0x80110100u;
    place({mips::sw(4, 0, 5), mips::jr(31), mips::NOP}, kOuter);
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    psx_switch_set(PSX_SW_OVERLAY_DIFF, "1");
    start_loader();
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    ls_func_set_window(frame, frame + 10);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    r()[4] = 5;
    r()[5] = kData;
    ls_func_enter(kOuter, &ctx());
    ls_at_leader(kOuter & 0x1FFFFFFFu, &ctx());
    ASSERT_EQ(g_ls_mode, 1u);
    const CPUState outer = ctx();

    EXPECT_EQ(call(), 1);
    EXPECT_EQ(r()[2], 42u);
    EXPECT_EQ(g_ls_mode, 1u) << "the lockstep still records";
    uint64_t calls = 0;
    overlay_loader_get_shadow_summary(&calls, nullptr, nullptr);
    EXPECT_EQ(calls, 1u);

    // The outer function's own work, then its end: the replay from its
    // entry must find the store it made in the trace.
    ctx() = outer;
    psx_write_word(kData, 5);
    ctx().pc = 0x80001000u;
    ls_func_exit(kOuter, &ctx(), 1);
    char buf[2048];
    const int n = ls_get_func_json(buf, sizeof buf);
    const std::string text(buf, static_cast<size_t>(n));
    EXPECT_EQ(text.rfind("{\"found\":0,", 0), 0u) << text;
}

}  // namespace
}  // namespace Tamarind::test
