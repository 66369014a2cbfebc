// Native code in place of guest code: which of a function override, a mod
// function replacement, a compiled shard and the interpreter runs a guest
// call; the override and replacement tables; mod immediate operands.
#include "runtime/bios/psx_bios.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dynamic/mod_code.h"
#include "tests/runtime/dynamic/shard_fixture.h"

namespace Tamarind::test {
namespace {

using namespace mips;

constexpr uint32_t kReturn = 0x80001000u;

// A backend without translated code: every address goes to the dispatch
// fallback.
const PsxBiosDispatcher kEmptyDispatcher = {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0};
void empty_dispatch(CPUState* ctx, uint32_t target) { psx_dispatch_run(&kEmptyDispatcher, ctx, target, 0); }
void empty_dispatch_call(CPUState* ctx, uint32_t target, uint32_t ret) {
    psx_dispatch_run(&kEmptyDispatcher, ctx, target, ret);
}
const PsxBiosBackend kEmptyBackend = {nullptr, empty_dispatch, empty_dispatch_call, nullptr, 0, nullptr, 0};

int override_handler(CPUState* c) {
    c->gpr[2] = 100;
    return 1;
}
int replacement(CPUState* c) {
    c->gpr[2] = 200;
    return 1;
}

class ModCode : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        psx_bios_set_active(&kEmptyBackend);
        place(add_one_code(), kFnAddr);
    }
    void TearDown() override {
        psx_bios_set_active(nullptr);
        ShardTest::TearDown();
    }
};

// Who answers a call of kFnAddr (v0 = a0 + 1 in guest code), reached through
// the dispatcher and through a JAL of interpreted code.
TEST_F(ModCode, OverridesComeFirstThenReplacementsThenShardsThenTheInterpreter) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    // The shard asks for a replacement at its entry, as generated code does.
    ShardFn fn = add_one_fn();
    fn.body = "  if (cb->mod_try_function_replacement(c, 0x80100000u)) return;\n" + fn.body;
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    start_loader();
    const uint32_t caller = 0x80120000u;
    place({addu(16, 31, 0), jal(kFnAddr), NOP, addu(5, 2, 0), addu(31, 16, 0), jr(31), NOP}, caller);

    struct Case {
        bool override_, guarded_miss, replacement_, shard;
        const char* winner;
        uint32_t v0;
        bool shard_entered, interpreted;
    };
    const Case cases[] = {
        {true, false, true, true, "override", 100, false, false},
        {true, true, true, true, "replacement (the override's guard words differ)", 200, true, false},
        {false, false, true, true, "replacement, asked by the shard", 200, true, false},
        {false, false, true, false, "replacement", 200, false, false},
        {false, false, false, true, "shard", 42, true, false},
        {false, false, false, false, "interpreter", 42, false, true},
        {true, false, false, false, "override", 100, false, false},
    };
    for (const Case& c : cases) {
        for (int via_interpreter = 0; via_interpreter < 2; via_interpreter++) {
            SCOPED_TRACE(std::string(c.winner) + (via_interpreter ? ", from interpreted code" : ", dispatched"));
            psx_mod_code_reset();
            if (c.override_) {
                const uint32_t guard = c.guarded_miss ? 0xDEADBEEFu : add_one_code()[0];
                ASSERT_EQ(func_override_add_guarded("ov", kFnAddr, override_handler, &guard, 1, 0), 0);
            }
            func_override_install();
            if (c.replacement_) {
                ASSERT_EQ(psx_mod_set_function_replacement(kFnAddr, replacement), 1);
            }
            overlay_loader_set_native_exec(c.shard);
            const uint64_t native = native_count(), insns = g_dirty_ram_insns_run;
            r()[4] = 41;
            r()[2] = r()[5] = 0;
            ctx().gpr[PSX_REG_RA] = kReturn;
            uint32_t v0;
            psx_dispatch_call(&ctx(), via_interpreter ? caller : kFnAddr, kReturn);
            v0 = via_interpreter ? r()[5] : r()[2];
            EXPECT_EQ(v0, c.v0);
            EXPECT_EQ(native_count() - native, c.shard_entered ? 1u : 0u);
            // The caller itself is seven interpreted instructions.
            EXPECT_EQ(g_dirty_ram_insns_run - insns > (via_interpreter ? 7u : 0u), c.interpreted);
        }
    }
    psx_mod_code_reset();
    func_override_install();
}

TEST_F(ModCode, OverrideTable) {
    EXPECT_EQ(func_override_add("a", 0x80020000u, override_handler, 0), FUNC_OVERRIDE_ADDED);
    EXPECT_EQ(func_override_add("b", 0xA0020000u, override_handler, 0), FUNC_OVERRIDE_EXISTS);
    EXPECT_EQ(func_override_add("c", 0x80020004u, override_handler, -2), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add("d", 0x80000000u, override_handler, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add("e", 0x80020008u, nullptr, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add_guarded("f", 0x8002000Cu, override_handler, nullptr, 1, 0), FUNC_OVERRIDE_INVALID);
    EXPECT_EQ(func_override_add_package_scoped("g", 0x80020010u, override_handler, nullptr, 0, 0, nullptr, nullptr),
              FUNC_OVERRIDE_INVALID);
    for (uint32_t i = 1; i < 128; i++)
        ASSERT_EQ(func_override_add_package(nullptr, 0x80030000u + 4 * i, override_handler, nullptr, 0, -1), 0);
    EXPECT_EQ(func_override_add("full", 0x80040000u, override_handler, 0), FUNC_OVERRIDE_FULL);
    func_override_install();
    EXPECT_NE(g_psx_func_override_hook, nullptr);
    EXPECT_EQ(func_override_reset_package_armed(), 127);
    EXPECT_EQ(func_override_count(), 1);
    char name[4];
    uint32_t addr = 0;
    EXPECT_EQ(func_override_get(0, name, sizeof name, &addr, nullptr), 1);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(addr, 0x00020000u);
    psx_mod_code_reset();
    for (uint32_t i = 1; i <= 3; i++) func_override_add_package(nullptr, 0x80030000u + 4 * i, override_handler, nullptr, 0, 0);
    func_override_install();
    EXPECT_EQ(func_override_reset_package_armed(), 3);
    EXPECT_EQ(g_psx_func_override_hook, nullptr);
    EXPECT_EQ(func_override_count(), 0);
}

int declining_handler(CPUState* c) {
    c->gpr[3] = 1;
    return 0;
}

// Runs the replaced function once, then adds 1000 to its result.
int wrapping_handler(CPUState* c) {
    func_override_call_original(c);
    c->gpr[2] += 1000;
    return 1;
}

TEST_F(ModCode, AnOverrideThatDeclinesStillCountsAndCanCallTheOriginal) {
    const uint32_t guard = add_one_code()[0];
    ASSERT_EQ(func_override_add_guarded("d", kFnAddr, declining_handler, &guard, 1, 5), 0);
    func_override_install();
    r()[4] = 1;
    psx_dispatch_call(&ctx(), kFnAddr, kReturn);
    EXPECT_EQ(r()[2], 2u) << "the guest code ran";
    EXPECT_EQ(r()[3], 1u) << "the handler was called";
    uint64_t calls = 0, misses = 0;
    int32_t credit = 0;
    func_override_get_ex(0, nullptr, 0, nullptr, &calls, &misses, nullptr, &credit);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(misses, 0u);
    EXPECT_EQ(credit, 5);

    psx_mod_code_reset();
    ASSERT_EQ(func_override_add("w", kFnAddr, wrapping_handler, 0), 0);
    func_override_install();
    r()[4] = 1;
    psx_dispatch_call(&ctx(), kFnAddr, kReturn);
    EXPECT_EQ(r()[2], 1002u);
    EXPECT_EQ(func_override_active(), 0);
}

// A guard word that guest memory does not hold is a miss: the guest code runs
// and nothing is counted as a call; once memory holds the word again the
// override takes the call.
TEST_F(ModCode, AGuardMissRunsTheGuestCodeUntilMemoryHoldsTheGuardAgain) {
    const uint32_t guard = add_one_code()[0];
    place({addiu(2, 4, 2), jr(31), NOP}, kFnAddr);
    ASSERT_EQ(func_override_add_guarded("g", kFnAddr, override_handler, &guard, 1, 0), 0);
    func_override_install();
    uint64_t calls = 0, misses = 0;
    r()[4] = 1;
    psx_dispatch_call(&ctx(), kFnAddr, kReturn);
    EXPECT_EQ(r()[2], 3u) << "the guest code ran";
    func_override_get_ex(0, nullptr, 0, nullptr, &calls, &misses, nullptr, nullptr);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(misses, 1u);

    place(add_one_code(), kFnAddr);
    psx_dispatch_call(&ctx(), kFnAddr, kReturn);
    EXPECT_EQ(r()[2], 100u) << "the override took the call";
    func_override_get_ex(0, nullptr, 0, nullptr, &calls, &misses, nullptr, nullptr);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(misses, 1u);
}

int depth_seen;
int depth_probe(CPUState*) {
    depth_seen = psx_mod_function_replacement_depth();
    return 0;
}

TEST_F(ModCode, ReplacementTable) {
    EXPECT_EQ(psx_mod_set_function_replacement(0x80020002u, replacement), 0);
    EXPECT_EQ(psx_mod_set_function_replacement(0, replacement), 0);
    EXPECT_EQ(psx_mod_set_function_replacement(0x80020000u, replacement), 1);
    EXPECT_EQ(psx_mod_set_function_replacement(0xA0020000u, depth_probe), 1) << "the same function";
    EXPECT_EQ(psx_mod_set_function_replacement(0x80090000u, nullptr), 1) << "nothing to remove";
    for (uint32_t i = 1; i < 64; i++) ASSERT_EQ(psx_mod_set_function_replacement(0x80030000u + 4 * i, replacement), 1);
    EXPECT_EQ(psx_mod_set_function_replacement(0x80040000u, replacement), 0);

    ctx().pc = 0x1234;
    psx_mod_function_replacement_restore_depth(3);
    EXPECT_EQ(psx_mod_try_function_replacement(&ctx(), 0x80020000u), 0);
    EXPECT_EQ(ctx().pc, 0x1234u) << "a declining replacement leaves the next PC";
    EXPECT_EQ(depth_seen, 4);
    EXPECT_EQ(psx_mod_function_replacement_depth(), 3);
    ctx().gpr[PSX_REG_RA] = kReturn;
    EXPECT_EQ(psx_mod_try_function_replacement(&ctx(), 0x00030004u), 1);
    EXPECT_EQ(ctx().pc, kReturn);
    EXPECT_EQ(psx_mod_try_function_replacement(nullptr, 0x00030004u), 0);
}

TEST_F(ModCode, ImmediateSites) {
    std::vector<PsxModImmediateSite> sites(4100);
    for (uint32_t i = 0; i < sites.size(); i++) sites[i] = {0x80100000u + 4 * i, 0x24020000u, 1, 1, {5}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_immediate_set_sites(sites.data(), static_cast<int>(sites.size())), 4096);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: [[mod_immediate.sites]] lists 4100 sites; keeping the first 4096\n");

    const uint32_t a = 0x80180000u, w = 0x24420007u;  // addiu v0, v0, 7
    const PsxModImmediateSite mine[] = {
        {a, w, 3, 2, {7, 9}}, {a + 4, w, 64, 1, {1}}, {a + 8, w, 3, 0, {}}, {a + 12, w, 3, 16, {}}};
    EXPECT_EQ(psx_mod_immediate_set_sites(mine, 4), 1) << "group 64, count 0 and count 16 are dropped";
    EXPECT_EQ(psx_mod_set_immediate_selector(3, 2), 0) << "outside an activation";
    psx_mod_immediate_begin_activation();
    EXPECT_EQ(psx_mod_set_immediate_selector(3, 2), 1);
    psx_mod_immediate_end_activation();
    EXPECT_EQ(g_psx_mod_immediate_live, 1u);
    EXPECT_EQ(psx_mod_immediate_patch(a, w), 0x24420009u);
    EXPECT_EQ(psx_mod_immediate_patch(a | 0xA0000000u, w), 0x24420009u);
    EXPECT_EQ(psx_mod_immediate_patch(a, 0x24420008u), 0x24420008u);

    // The interpreter executes the patched word.
    place({w, jr(31), NOP}, a);
    r()[2] = 0;
    ctx().gpr[PSX_REG_RA] = kReturn;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), a, 0), 1);
    EXPECT_EQ(r()[2], 9u);

    psx_mod_immediate_begin_activation();
    EXPECT_EQ(psx_mod_set_immediate_selector(3, 5), 1);
    EXPECT_EQ(psx_mod_immediate_patch(a, w), w) << "a choice beyond the site's count";
    EXPECT_EQ(psx_mod_immediate_begin_session(1), 1);
    psx_mod_immediate_begin_activation();
    EXPECT_EQ(psx_mod_set_immediate_selector(3, 1), 0);
    EXPECT_EQ(psx_mod_set_immediate_selector(4, 0), 1);
    EXPECT_EQ(psx_mod_immediate_session_valid(), 0);
    psx_mod_immediate_reset();
    EXPECT_EQ(psx_mod_immediate_session_valid(), 1);
}

// Sites arrive in the configuration's order; the lookup finds each one by
// address and word, also where several words share an address and the list
// came unsorted, and a choice arriving before the sites goes live with them.
TEST_F(ModCode, ImmediateSitesAreFoundWhateverTheirOrder) {
    psx_mod_immediate_reset();
    const uint32_t a = 0x80180000u, b = 0x80170000u;
    const PsxModImmediateSite given[] = {
        {a + 8, 0x24420001u, 1, 1, {0x11}}, {a, 0x24630005u, 2, 1, {0x22}}, {b, 0x24420001u, 1, 1, {0x33}},
        {a, 0x24420001u, 1, 2, {0x44, 0x55}}, {a + 4, 0x24420001u, 1, 1, {0x66}}, {a, 0x24210003u, 2, 1, {0x77}},
    };
    psx_mod_immediate_begin_activation();
    EXPECT_EQ(psx_mod_set_immediate_selector(1, 1), 0) << "no sites yet";
    EXPECT_EQ(psx_mod_set_immediate_selector(2, 1), 0);
    psx_mod_immediate_end_activation();
    EXPECT_EQ(g_psx_mod_immediate_live, 0u);
    ASSERT_EQ(psx_mod_immediate_set_sites(given, 6), 6);
    EXPECT_EQ(g_psx_mod_immediate_live, 1u) << "the earlier choices go live with the sites";
    struct Case {
        uint32_t address, word, patched;
    };
    const Case cases[] = {
        {a, 0x24420001u, 0x24420044u}, {a, 0x24630005u, 0x24630022u}, {a, 0x24210003u, 0x24210077u},
        {a + 4, 0x24420001u, 0x24420066u}, {a + 8, 0x24420001u, 0x24420011u}, {b, 0x24420001u, 0x24420033u},
        {a, 0x24840001u, 0x24840001u}, {a + 12, 0x24420001u, 0x24420001u}, {b - 4, 0x24420001u, 0x24420001u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(psx_mod_immediate_patch(c.address, c.word), c.patched) << std::hex << c.address << " " << c.word;

    psx_mod_immediate_begin_activation();
    EXPECT_EQ(psx_mod_set_immediate_selector(64, 1), 0);
    EXPECT_EQ(psx_mod_set_immediate_selector(1, 16), 0);
    psx_mod_immediate_end_activation();
    EXPECT_EQ(psx_mod_immediate_select(1), 1) << "refused choices change nothing";
    EXPECT_EQ(psx_mod_immediate_selector(64), 0);
    EXPECT_EQ(psx_mod_immediate_set_sites(nullptr, 6), 0);
    EXPECT_EQ(psx_mod_immediate_set_sites(given, -1), 0);
    EXPECT_EQ(g_psx_mod_immediate_live, 0u) << "no sites, nothing to patch";
    EXPECT_EQ(psx_mod_immediate_patch(a, 0x24420001u), 0x24420001u);
    psx_mod_immediate_reset();
}

}  // namespace
}  // namespace Tamarind::test
