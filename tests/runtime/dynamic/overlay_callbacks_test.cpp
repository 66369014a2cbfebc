// The callback table shards and BIOS modules get: the diagnostics' last-store
// word from the start, interrupt checks that put back what they changed when
// they are left by a long jump, and the store values a failed replay of the
// shadow diff reports.
#include "runtime/bios/psx_bios.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/mod_code.h"
#include "tests/runtime/dynamic/shard_fixture.h"

#include <string>

namespace Tamarind::test {
namespace {

using namespace mips;

// Libraries loaded before start-up hands the host services down still get
// the real word.
TEST(OverlayCallbacks, TheLastStoreSlotIsTheDiagnosticsWordFromTheStart) {
    psx_dynamic_set_host_services(nullptr);
    EXPECT_EQ(overlay_loader_callbacks()->last_store_pc, &g_debug_last_store_pc);
}

// The run loop dispatches guest code through the dynamic layer alone.
const PsxBiosBackend kDynamicOnly = {
    nullptr,
    [](CPUState* c, uint32_t target) { dirty_ram_dispatch(c, target, 0); },
    [](CPUState* c, uint32_t target, uint32_t ret) { dirty_ram_dispatch(c, target, ret); },
    nullptr, 0, nullptr, 0,
};

class InterruptCheckEscape : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
        place(add_one_code(), kFnAddr);
        psx_bios_set_active(&kDynamicOnly);
    }
    void TearDown() override {
        psx_bios_set_active(nullptr);
        psx_clear_return_to_lobby();
        g_idle_note_suppress = 0;
        ShardTest::TearDown();
    }
};

// Called from interpreted code, the function turns interrupts on, asks for
// the lobby (through a host pointer the test leaves in guest RAM, standing
// in for the pause menu) and checks interrupts at its return jump, the check
// that suspends idle-loop detection, while a CD-ROM interrupt waits, hidden
// from checks of native code. The lobby request leaves the guest from inside
// that check: afterwards idle detection runs again and the CD-ROM interrupt
// is pending.
TEST_F(InterruptCheckEscape, ALongJumpOutOfACheckPutsBackWhatItChanged) {
    ShardFn fn = add_one_fn();
    fn.body = "  cb->charge(3);\n"
              "  c->cop0[12] |= 0x401u;\n"
              "  uint64_t lo = cb->read_word(0x80150000u), hi = cb->read_word(0x80150004u);\n"
              "  *(volatile uint32_t*)(uintptr_t)(lo | (hi << 32)) = 1;\n"
              "  cb->check_interrupts_at(c, c->gpr[31]);\n"
              "  c->gpr[2] = 0x77;\n"
              "  c->pc = c->gpr[31];";
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    psx_switch_set(PSX_SW_OVERLAY_IRQ_DEFER_CDROM, "1");
    start_loader();
    const uint64_t flag = reinterpret_cast<uintptr_t>(&g_return_to_lobby_req);
    m.poke(0x80150000u, uint32_t(flag));
    m.poke(0x80150004u, uint32_t(flag >> 32));
    const uint32_t caller = 0x80120000u;
    code({addu(16, 31, 0), jal(kFnAddr), NOP, addu(31, 16, 0), jr(31), NOP}, caller);
    i_mask = 5;
    i_stat = 5;  // vertical blank and CD-ROM
    ctx().cop0[PSX_COP0_SR] = 0;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    ctx().pc = caller;
    psx_scheduler_run(&ctx());
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_LOBBY));
    EXPECT_EQ(native_count(), 1u) << "the function ran natively";
    EXPECT_NE(r()[2], 0x77u) << "and was left from inside the check";
    EXPECT_EQ(g_idle_note_suppress, 0u);
    EXPECT_EQ(i_stat & 4u, 4u) << "the hidden CD-ROM interrupt is pending again";
}

// The guest asks for the lobby while a shadow run's native leg runs (here
// from a replaced function the native code goes on to): the run loop's
// escape leaves the native leg. The run counts an escape during the native
// leg, the candidate is refused from then on, and the switches the run held
// are back to what they were; the guest keeps the interpreted leg's result.
TEST_F(InterruptCheckEscape, AnEscapeFromTheShadowedNativeLegRefusesTheCandidate) {
    constexpr uint32_t kAway = kFnAddr + 0x200u;
    place({jr(31), NOP}, kAway);
    ShardFn fn = add_one_fn();
    fn.body = "  cb->charge(3);\n"
              "  c->gpr[2] = 0x77;\n"
              "  c->pc = 0x80100200u;";
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    psx_switch_set(PSX_SW_OVERLAY_DIFF, "1");
    start_loader();
    static int escapes_asked;
    escapes_asked = 0;
    ASSERT_EQ(psx_mod_set_function_replacement(kAway, [](CPUState* c) -> int {
                  if (s_ol.shadowed >= 0) {
                      ++escapes_asked;
                      psx_request_return_to_lobby();
                      psx_check_interrupts(c);
                  }
                  c->pc = c->gpr[PSX_REG_RA];
                  return 1;
              }),
              1);
    const uint32_t caller = 0x80120000u;
    code({addu(16, 31, 0), jal(kFnAddr), NOP, addu(31, 16, 0), jr(31), NOP}, caller);
    r()[4] = 41;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    ctx().pc = caller;
    psx_scheduler_run(&ctx());
    psx_mod_clear_function_replacements();
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_LOBBY));
    EXPECT_EQ(escapes_asked, 1);
    EXPECT_EQ(r()[2], 42u) << "the guest keeps the interpreted leg's result";
    char buf[4096];
    overlay_loader_dump_shadow(buf, sizeof buf);
    const std::string text(buf);
    EXPECT_NE(text.find("\"in_shadow\":0,\"native_exec\":1,\"escapes\":1,\"escapes_native\":1,"), std::string::npos)
        << text;
    EXPECT_EQ(s_ol.shadowed, -1);
    EXPECT_EQ(s_ol.irq_suppress, 0);
    EXPECT_EQ(g_psx_call_bail, 0u);

    psx_clear_return_to_lobby();
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(miss(0, 4), 1u) << "refused for good";
}

class ShadowReplay : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
        place({sw(4, 0, 5), jr(31), NOP}, kFnAddr);
    }
};

// The native leg stores another value than the interpreted one did: the
// record names the store and both values.
TEST_F(ShadowReplay, AStoreOfAnotherValueReportsBothValues) {
    ShardFn fn{kFnAddr, {{kFnAddr, 12}},
               "  cb->charge(3);\n"
               "  cb->write_word(c->gpr[5], c->gpr[4] + 1);\n"
               "  c->pc = c->gpr[31];"};
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    psx_switch_set(PSX_SW_OVERLAY_DIFF, "1");
    start_loader();
    r()[4] = 41;
    r()[5] = 0x80150000u;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    EXPECT_EQ(ctx().read_word(0x80150000u), 41u) << "the guest continues from the interpreted leg";
    char buf[4096];
    overlay_loader_dump_shadow(buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("\"trace_kind\":3,\"trace_pc\":\"0x"), std::string::npos) << buf;
    EXPECT_NE(std::string(buf).find("\"trace_addr\":\"0x80150000\",\"trace_expected\":\"0x0000002A\","
                                    "\"trace_actual\":\"0x00000029\""),
              std::string::npos)
        << buf;
}

}  // namespace
}  // namespace Tamarind::test
