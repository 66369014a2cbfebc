// The BIOS HLE modes and the kernel dispatch hook: which addresses the
// native kernel answers, how a guest's own changes to the kernel take over,
// the fatal stops, the call record and the shell skip of the LLE fallback.
#include "runtime/boot/native_machine.h"

#include "runtime/bios/native_kernel_internal.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/interp/fntrace.h"

namespace Tamarind::test {
namespace {

class BiosHle : public NativeKernel {};

TEST_F(BiosHle, ModesAndTheirNames) {
    EXPECT_STREQ(psx_bios_hle_backend_name(), "HLE (native kernel)");
    EXPECT_EQ(psx_bios_hle_enabled(), 1);
    EXPECT_EQ(g_psx_bios_hle_hook, bios_hle_dispatch);
    // Activating a backend goes back to the recompiled BIOS without a hook.
    psx_bios_activate(&Zovirarodu_psx_bios_backend);
    EXPECT_STREQ(psx_bios_hle_backend_name(), "LLE (recompiled BIOS)");
    EXPECT_EQ(g_psx_bios_hle_hook, nullptr);
    // The built-in image has no event return and no known digest: the
    // fallback stays off; an image with an event return turns it on.
    psx_bios_hle_configure(1, 0);
    EXPECT_EQ(psx_bios_hle_enabled(), 0);
    EXPECT_EQ(psx_bios_hle_event_abi_supported(), 0);
    psx_bios_image.deliver_event_ret = 0x80001234u;
    psx_bios_hle_configure(1, 0);
    EXPECT_STREQ(psx_bios_hle_backend_name(), "HLE (LLE fallback)");
    EXPECT_EQ(psx_bios_hle_event_abi_supported(), 1);
    EXPECT_EQ(g_psx_bios_hle_hook, bios_hle_dispatch);
}

TEST_F(BiosHle, TheShellIsSkippedOnceBeforeTheGameStarts) {
    psx_bios_activate(&Zovirarodu_psx_bios_backend);
    psx_bios_hle_configure(0, 1);
    EXPECT_EQ(psx_bios_hle_boot_skip_enabled(), 1);
    EXPECT_EQ(psx_bios_hle_boot_turbo_active(), 1);
    // Through the dispatcher, which passes other RAM addresses by without
    // calling the hook: the shell's entry in RAM still reaches it.
    ctx.gpr[PSX_REG_V0] = 9;
    ctx.gpr[PSX_REG_RA] = kReturn;
    psx_dispatch_call(&ctx, 0x80030000u, kReturn);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(psx_hle_ring_entry(psx_hle_ring_seq() - 1)->route, 2);
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x30000u), 0);
}

TEST_F(BiosHle, AddressesTheHookAnswers) {
    const struct {
        uint32_t address;
        int quiet;
    } cases[] = {{0xA0, 0},       {0x800000B0u, 0}, {0xC0, 0},         {0x8E00, 0},  {0x9EFF, 0},  {0xA000, 0},
                 {0xA104, 0},     {0xA108, 0},      {0xA10C, 0},       {0xA120, 0},  {0xA154, 0},  {0xA122, 1},
                 {0xA158, 1},     {0xA180, 0},      {0xA5C8, 0},       {0xA5D8, 0},  {0xBFC00000u, 0},
                 {0x1FC7FFFFu, 0}, {0x1FC80000u, 1}, {0x80010000u, 1}, {0x8DFC, 1},  {0xA100, 1}};
    for (const auto& c : cases) EXPECT_EQ(psx_bios_hle_dispatch_quiet(c.address), c.quiet) << std::hex << c.address;
    psx_set_bios_hle_hook(nullptr);
    EXPECT_EQ(psx_bios_hle_dispatch_quiet(0xA0), 1);
}

TEST_F(BiosHle, ServicesAreReachedThroughVectorsStubsAndSinks) {
    set_word(0x1000, 0x00636261);  // "abc"
    EXPECT_EQ(v0_of(0xA0, 0x1B, {0x1000}), 3u);
    EXPECT_EQ(ctx.pc, kReturn);
    // The table's stub and the row's sink answer the same function.
    ctx.gpr[PSX_REG_A0] = 0x1000;
    ctx.gpr[PSX_REG_RA] = kReturn;
    ctx.gpr[PSX_REG_V0] = 0;
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x9000 + 12 * 0x1B), 1);
    EXPECT_EQ(ctx.gpr[9], 0x1Bu);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 3u);
    ctx.gpr[9] = 0x1B;
    ctx.gpr[PSX_REG_V0] = 0;
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x8E00), 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 3u);
    // A0 0x9D answers at its own prologue, not at a stub.
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x9000 + 12 * 0x9D), 0);
    ctx.gpr[PSX_REG_A0] = 5;
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0xA180), 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 2u << 10);
    // A stub entry between two stubs is no entry.
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x9004), 0);
}

TEST_F(BiosHle, TheGuestsOwnChangesToTheKernelTakeOver) {
    // A function of its own in the A0 table entry runs with the caller's ra.
    counting_function(0x80100000u, 42);
    set_word(0x200 + 4 * 0x2F, 0x80100000u);
    EXPECT_EQ(v0_of(0xA0, 0x2F), 42u);
    EXPECT_EQ(word(0x80100100u), 1u);
    EXPECT_EQ(ctx.pc, kReturn);
    // An overwritten stub or marker is left to the dispatcher.
    set_word(0x9900 + 12 * 0x3D, 0);
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x9900 + 12 * 0x3D), 0);
    set_word(0x8E20, 0);
    ctx.gpr[9] = 0;
    EXPECT_EQ(bios_hle_dispatch(&ctx, 0x8E20), 0);
    // A replaced vector is the guest's.
    set_word(0xC0, 0x03E00008u);
    EXPECT_EQ(call(0xC0, 0x0A, {2, 1}), 0);
}

using BiosHleDeath = BiosHle;

TEST_F(BiosHleDeath, UnavailableServicesAndEntriesStopTheRun) {
    EXPECT_EXIT(call(0xA0, 0xC0, {1, 2, 3, 4}), ::testing::ExitedWithCode(1),
                "native BIOS service unavailable: a0:c0 ra=80ff0000 args=00000001,00000002,00000003,00000004");
    EXPECT_EXIT(call(0xA0, 0x06, {0}), ::testing::ExitedWithCode(1), "native BIOS service unavailable: a0:06");
    EXPECT_EXIT(bios_hle_dispatch(&ctx, 0x1FC00180u), ::testing::ExitedWithCode(1),
                "native BIOS entry unavailable: 1fc00180");
    ctx.gpr[PSX_REG_RA] = 0x80010040u;
    EXPECT_EXIT(bios_hle_dispatch(&ctx, 0xA104), ::testing::ExitedWithCode(1),
                "native BIOS entry unavailable: 0000a104 ra=80010040");
    EXPECT_EXIT(call(0xC0, 0x0A, {4, 1}), ::testing::ExitedWithCode(1), "native BIOS service unavailable: c0:0a");
}

TEST_F(BiosHle, RepeatedCallsFoldIntoOneRecord) {
    set_word(0x1000, 0);
    const uint64_t first = psx_hle_ring_seq();
    v0_of(0xA0, 0x1B, {0x1000});
    v0_of(0xA0, 0x1B, {0x1000});
    ASSERT_EQ(psx_hle_ring_seq(), first + 1);
    const PsxHleRecord* r = psx_hle_ring_entry(first);
    EXPECT_EQ(r->repeat, 2u);
    EXPECT_EQ(r->vec, 0xA0u);
    EXPECT_EQ(r->fn, 0x1Bu);
    EXPECT_EQ(r->route, 1);
    EXPECT_EQ(r->tcb, 0xE024u);
    // Eight other calls later the same call is a new record.
    for (uint32_t i = 0; i < 8; ++i) v0_of(0xA0, 0x1B, {0x1000 + 4 * (i + 1)});
    v0_of(0xA0, 0x1B, {0x1000});
    EXPECT_EQ(psx_hle_ring_seq(), first + 10);
    // The ring keeps the last 16384.
    for (uint32_t i = 0; i < PSX_HLE_RING_SIZE; ++i) hle_record(0xA0, 1, &ctx, i, 1);
    const uint64_t seq = psx_hle_ring_seq();
    EXPECT_NE(psx_hle_ring_entry(seq - PSX_HLE_RING_SIZE), nullptr);
    EXPECT_EQ(psx_hle_ring_entry(seq - PSX_HLE_RING_SIZE - 1), nullptr);
    EXPECT_EQ(psx_hle_ring_entry(seq), nullptr);
}

// A record holds the registers of the call, not what the service or a
// guest callback it ran left in them.
TEST_F(BiosHle, ARecordKeepsTheCallsArguments) {
    // A handler that overwrites a0 and a1 before it returns.
    const uint32_t handler[] = {0x24040055u, 0x24050066u, 0x03E00008u, 0x24020000u};
    for (uint32_t i = 0; i < 4; ++i) set_word(0x80100000u + 4 * i, handler[i]);
    const uint32_t event = v0_of(0xB0, 0x08, {0xF4000300u, 2, 0x1000, 0x80100000u});
    v0_of(0xB0, 0x0C, {event});
    ctx.gpr[PSX_REG_A2] = 0x11u;
    ctx.gpr[PSX_REG_A3] = 0x22u;
    EXPECT_EQ(v0_of(0xB0, 0x07, {0xF4000300u, 2}), 0u);
    ASSERT_EQ(ctx.gpr[PSX_REG_A0], 0x55u);  // the handler ran
    const PsxHleRecord* r = psx_hle_ring_entry(psx_hle_ring_seq() - 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vec, 0xB0u);
    EXPECT_EQ(r->fn, 0x07u);
    EXPECT_EQ(r->a0, 0xF4000300u);
    EXPECT_EQ(r->a1, 2u);
    EXPECT_EQ(r->a2, 0x11u);
    EXPECT_EQ(r->a3, 0x22u);
    EXPECT_EQ(r->ra, kReturn);
}

TEST(BiosHlePlan, TruthTable) {
    const struct {
        uint32_t in[6];
        uint32_t out[4];
    } cases[] = {
        {{1, 0, 0, 1, 1, 1}, {1, 1, 0, 0}}, {{1, 0, 0, 0, 0, 1}, {0, 0, 1, 1}}, {{0, 0, 0, 0, 1, 1}, {0, 0, 0, 0}},
        {{0, 0, 1, 0, 1, 1}, {0, 1, 0, 0}}, {{1, 1, 0, 0, 1, 1}, {0, 0, 1, 0}}, {{1, 0, 1, 1, 1, 0}, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint32_t out[4] = {9, 9, 9, 9};
        psx_bios_hle_plan(out, c.in);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.out[i]) << i;
    }
}

}  // namespace
}  // namespace Tamarind::test
