// Plugin activation and the callbacks the running game drives: callbacks in
// plan order inside their own context, overrides armed for plan plugins only,
// the guarded executable writes at the apply address (through the real
// dispatcher and interpreter) and again after a machine-state restore, the
// frame and audio callbacks, and the savestate and snapshot questions.
#include "mods/launch_timing.h"
#include "mods/mod_activation.h"
#include "mods/mod_counters.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_title_profile.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/bios/boot_state.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/include/psx_irq.h"
#include "runtime/include/psx_memory.h"
#include "tests/runtime/interp/mips_asm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;

constexpr uint32_t kCode = 0x80100000u;  // run-time code: the interpreter runs it
constexpr uint32_t kApply = kCode + 0x40u;
constexpr uint32_t kOther = kCode + 0x80u;
constexpr uint32_t kReturn = 0x80001000u;
constexpr uint32_t kGuarded = kCode + 0x200u;
constexpr uint32_t kUnguarded = kCode + 0x300u;
constexpr uint32_t kFieldBase = kCode + 0x400u;
constexpr uint32_t kHookAddress = 0x80030000u;
constexpr uint32_t kStateBios = 0x0BADB105u;
const std::string kFingerprint(64, 'c');

std::vector<std::string> g_events;

// What a callback saw of its context: the running plugin, its CPU, whether
// activation is in progress.
std::string context_note() {
    const RuntimeMods& s = state();
    std::string note = s.current_plugin ? s.current_plugin->id : "none";
    note += s.current_cpu ? " cpu" : " nocpu";
    if (s.activating) note += " activating";
    return note;
}

void b_reset() { g_events.push_back("reset b"); }
void b_activate() { g_events.push_back("activate " + context_note()); }
void c_activate() {
    g_events.push_back("activate " + context_note());
    // Plugins choose immediate operands only inside the activation window.
    psx_mod_set_immediate_selector(3, 7);
}
void b_vblank() { g_events.push_back("vblank " + context_note()); }
void c_vblank() { g_events.push_back("vblank " + context_note()); }
void b_savestate() { g_events.push_back("savestate " + context_note()); }
void b_entry(CPUState*, uint32_t) {}
void b_pcm(int16_t* samples, uint32_t frames) {
    g_events.push_back("pcm " + context_note());
    for (uint32_t i = 0; i < frames * 2; ++i) samples[i] = static_cast<int16_t>(samples[i] * 2);
}
void c_pcm(int16_t* samples, uint32_t frames) {
    g_events.push_back("pcm " + context_note());
    for (uint32_t i = 0; i < frames * 2; ++i) samples[i] = static_cast<int16_t>(samples[i] + 1);
}
int override_fn(CPUState*) { return 1; }

ModResolution::Plugin plan_plugin(const std::string& id, const std::string& package, const std::string& feature) {
    ModResolution::Plugin p;
    p.id = id;
    p.package = package;
    p.feature = feature;
    return p;
}

std::shared_ptr<const ModPackage> package(const std::string& id, const std::string& save = "shared") {
    auto p = std::make_shared<ModPackage>();
    p->id = id;
    p->save_compatibility = save;
    return p;
}

ModResolution::Write main_write(uint32_t address, ModBytes expected, ModBytes replace) {
    ModResolution::Write w;
    w.target = kModTargetMainExe;
    w.address = address;
    w.expected = std::move(expected);
    w.replace = std::move(replace);
    return w;
}

class ModActivation : public ::testing::Test {
protected:
    void SetUp() override {
        psx_runtime_reset_all();
        psx_cpu_context_reset(&cpu);
        memory_set_sr_ptr(&cpu.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&cpu.cop0[PSX_COP0_CAUSE]);
        g_psx_ram_mask = 0x1FFFFF;
        g_psx_ram_size = 0x200000;
        std::memset(memory_get_ram_ptr(), 0, 0x200000);
        dirty_ram_span_set(kCode & 0x1FFFFFFFu, (kCode & 0x1FFFFFFFu) + 0x1000u);
        cpu.gpr[29] = 0x801FFF00u;
        // jr ra; nop at both entry points.
        for (uint32_t at : {kApply, kOther}) {
            poke_word(at, Tamarind::test::mips::jr(31));
            poke_word(at + 4, Tamarind::test::mips::NOP);
        }
        mod_clear_plugins_for_tests();
        function_override_plugins().clear();
        g_events.clear();
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.plan.ok = true;
        s.plan.fingerprint = kFingerprint;
        s.initialized = true;
        s.committed = true;
        s.applied = false;
        s.local_view_plan = false;
        s.apply_address = kApply & 0x1FFFFFFFu;
        s.manager.root.clear();
    }
    void TearDown() override {
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.initialized = s.committed = s.applied = s.local_view_plan = false;
        s.apply_address = 0;
        s.last_error.clear();
        clear_function_entry_hooks();
        disarm_function_overrides();
        function_override_plugins().clear();
        mod_clear_plugins_for_tests();
        psx_mod_immediate_reset();
        mod_runtime_install_hooks();
        dirty_ram_span_set(0, 0);
        psx_runtime_reset_all();
    }

    void poke_word(uint32_t address, uint32_t word) {
        std::memcpy(memory_get_ram_ptr() + (address & 0x1FFFFFu), &word, 4);
    }
    uint8_t byte_at(uint32_t address) { return memory_get_ram_ptr()[address & 0x1FFFFFu]; }
    void put_bytes(uint32_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) memory_get_ram_ptr()[address++ & 0x1FFFFFu] = b;
    }
    // A guest call of `target` through the dispatcher, back at kReturn.
    void guest_call(uint32_t target) {
        static const PsxBiosDispatcher none = {};
        cpu.gpr[31] = kReturn;
        psx_dispatch_run(&none, &cpu, target, kReturn);
    }
    // Two guarded bytes, one unguarded byte and a write of two fields.
    void plan_writes() {
        ModResolution& plan = state().plan;
        plan.writes.push_back(main_write(kGuarded, {0x11, 0x22}, {0xAA, 0xBB}));
        plan.writes.push_back(main_write(kUnguarded, {}, {0x55}));
        ModResolution::Write fields = main_write(kFieldBase, {}, {});
        fields.fields.push_back({0, {0x01}});
        fields.fields.push_back({8, {0x02, 0x03}});
        plan.writes.push_back(fields);
        put_bytes(kGuarded, {0x11, 0x22});
    }
    bool plan_bytes_in_ram() {
        return byte_at(kGuarded) == 0xAA && byte_at(kGuarded + 1) == 0xBB && byte_at(kUnguarded) == 0x55 &&
               byte_at(kFieldBase) == 0x01 && byte_at(kFieldBase + 8) == 0x02 && byte_at(kFieldBase + 9) == 0x03;
    }
    bool untouched_except_guard() {
        return byte_at(kUnguarded) == 0 && byte_at(kFieldBase) == 0 && byte_at(kFieldBase + 8) == 0;
    }

    CPUState cpu{};
};

TEST_F(ModActivation, CallbacksRunInPlanOrderInTheirOwnContextEachTimed) {
    mod_register_session_reset_plugin("t.b", b_reset);
    mod_register_activation_plugin("t.b", b_activate);
    mod_register_activation_plugin("t.c", c_activate);
    mod_register_function_entry_plugin("t.c", kHookAddress, b_entry);
    const std::string long_feature(70, 'f');
    RuntimeMods& s = state();
    // t.a registered nothing at all: it is still called (to no effect) and
    // still timed.
    s.plan.plugins = {plan_plugin("t.a", "pa", "fa"), plan_plugin("t.c", "pc", long_feature),
                      plan_plugin("t.b", "pb", "fb")};
    s.disc_extents.push_back({100, 1, nullptr});
    s.extent_start_sector = 100;
    uint64_t before = 0;
    host_launch_timing_snapshot(nullptr, 0, &before, nullptr);

    mod_runtime_activate_plugins();

    EXPECT_EQ(mod_runtime_activation_error(), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"reset b", "activate t.c nocpu activating",
                                                    "activate t.b nocpu activating"}));
    EXPECT_EQ(s.current_plugin, nullptr);
    EXPECT_FALSE(s.activating);
    EXPECT_EQ(psx_mod_function_entry_has_hook(kHookAddress), 1);
    EXPECT_TRUE(s.disc_extents.empty()) << "each session starts from the stock disc";
    EXPECT_EQ(s.extent_start_sector, 0u);

    HostLaunchTimingRecord records[256];
    uint64_t total = 0;
    const uint32_t n = host_launch_timing_snapshot(records, 256, &total, nullptr);
    ASSERT_EQ(total - before, 4u);
    const HostLaunchTimingRecord* r = records + n - 4;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].stage, static_cast<uint32_t>(HostLaunchStage::plugin_callback));
        EXPECT_EQ(r[i].parent_seq, r[3].begin_seq) << "inside the activation scope";
        EXPECT_TRUE(r[i].flags & kHostLaunchOk);
    }
    EXPECT_STREQ(r[0].label, "pa");
    EXPECT_STREQ(r[0].label2, "fa");
    EXPECT_EQ(r[0].flags & kHostLaunchLabelCut, 0u);
    EXPECT_EQ(std::string(r[1].label2), long_feature.substr(0, 63));
    EXPECT_TRUE(r[1].flags & kHostLaunchLabelCut);
    EXPECT_EQ(r[3].stage, static_cast<uint32_t>(HostLaunchStage::plugin_activation));
    EXPECT_TRUE(r[3].flags & kHostLaunchOk);
}

TEST_F(ModActivation, NothingRunsWithoutAnInitializedOkPlan) {
    mod_register_session_reset_plugin("t.b", b_reset);
    mod_register_activation_plugin("t.b", b_activate);
    mod_register_function_entry_plugin("t.b", kHookAddress, b_entry);
    state().plan.plugins = {plan_plugin("t.b", "pb", "fb")};
    state().plan.ok = false;
    mod_runtime_activate_plugins();
    EXPECT_EQ(g_events, std::vector<std::string>{"reset b"}) << "the reset runs whatever the plan";
    EXPECT_EQ(psx_mod_function_entry_has_hook(kHookAddress), 0);
    EXPECT_EQ(mod_runtime_activation_error(), nullptr);
}

TEST_F(ModActivation, OverridesArmOnlyForPlanPluginsAndALocalViewPlanRefusesThem) {
    ASSERT_EQ(psx_mod_register_function_override("t.b:one", 0x80040000u, override_fn, nullptr, 0, -1), 1);
    ASSERT_EQ(psx_mod_register_function_override("t.z:two", 0x80040100u, override_fn, nullptr, 0, -1), 1);
    mod_register_activation_plugin("t.b", b_activate);
    mod_register_function_entry_plugin("t.b", kHookAddress, b_entry);
    RuntimeMods& s = state();
    s.plan.plugins = {plan_plugin("t.b", "pb", "fb")};

    mod_runtime_activate_plugins();
    EXPECT_EQ(mod_runtime_activation_error(), nullptr);
    EXPECT_TRUE(function_override_plugins()[0].armed);
    EXPECT_FALSE(function_override_plugins()[1].armed) << "its plugin is not in the plan";
    EXPECT_EQ(func_override_count(), 1);

    // A local-view plan changes only this player's view: no override may
    // change the shared game.
    g_events.clear();
    s.local_view_plan = true;
    mod_runtime_activate_plugins();
    const std::string text = "Cannot arm function override t.b:one (registration error 2)";
    ASSERT_NE(mod_runtime_activation_error(), nullptr);
    EXPECT_EQ(mod_runtime_activation_error(), text);
    EXPECT_EQ(s.last_error, text);
    EXPECT_FALSE(s.plan.ok);
    EXPECT_TRUE(g_events.empty()) << "no activation callback runs";
    EXPECT_EQ(func_override_count(), 0);
    EXPECT_FALSE(function_override_plugins()[0].armed);
    EXPECT_TRUE(active_function_entry_hooks().empty()) << "the tables are emptied";

    // The next activation starts from no error (and, the plan refused, runs
    // nothing).
    mod_runtime_activate_plugins();
    EXPECT_EQ(mod_runtime_activation_error(), nullptr);
}

TEST_F(ModActivation, GuardedWritesApplyOnceWhenTheGuestFirstReachesTheApplyAddress) {
    plan_writes();
    mod_runtime_activate_plugins();
    EXPECT_NE(g_psx_mod_exec.on_dispatch, nullptr) << "dispatches are watched while the plan waits";
    guest_call(kOther);
    EXPECT_FALSE(state().applied);
    EXPECT_EQ(byte_at(kGuarded), 0x11);

    testing::internal::CaptureStdout();
    guest_call(kApply);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: applied mod plan " + kFingerprint + "\n");
    EXPECT_TRUE(state().applied);
    EXPECT_TRUE(plan_bytes_in_ram());
    EXPECT_EQ(cpu.gpr[31], kReturn);
    EXPECT_EQ(g_psx_mod_exec.on_dispatch, nullptr) << "nothing is left to watch for";

    // Once per plan: the guest writing its own bytes back stays unpatched.
    put_bytes(kGuarded, {0x11, 0x22});
    guest_call(kApply);
    EXPECT_EQ(byte_at(kGuarded), 0x11);
}

// The plan waits for its apply address alone: the dispatcher keeps its
// short record (no full record at every dispatch while the plan waits, which
// can be the whole run) and still applies the plan at the first dispatch to
// that address, reached through any segment, and at no other; the full
// record applies it at the same dispatch.
TEST_F(ModActivation, TheApplyAddressIsFoundOnTheShortAndTheFullRecord) {
    const struct {
        const char* fast;
        const char* road;
    } roads[] = {{nullptr, "short record"}, {"0", "full record"}};
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        TearDown();
        psx_switch_set(PSX_SW_DISPATCH_FAST, r.fast);
        SetUp();
        plan_writes();
        mod_runtime_activate_plugins();
        guest_call(kOther);
        guest_call((kOther & 0x1FFFFFFFu) | 0xA0000000u);
        EXPECT_FALSE(state().applied);
        EXPECT_EQ(byte_at(kGuarded), 0x11);
        if (!r.fast) {
            EXPECT_EQ(g_psx_watch & PSX_WATCH_DISPATCH_TRACE, 0u) << "every dispatch stays on the short record";
        }
        testing::internal::CaptureStdout();
        guest_call((kApply & 0x1FFFFFFFu) | 0xA0000000u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: applied mod plan " + kFingerprint + "\n");
        EXPECT_TRUE(state().applied);
        EXPECT_TRUE(plan_bytes_in_ram());
        EXPECT_EQ(g_psx_mod_exec.on_dispatch, nullptr) << "nothing is left to watch for";
        EXPECT_EQ(g_psx_mod_dispatch_phys, 0xFFFFFFFFu);
    }
    psx_switch_set(PSX_SW_DISPATCH_FAST, nullptr);
}

TEST_F(ModActivation, AMismatchedGuardLeavesTheExecutableUnmodified) {
    plan_writes();
    put_bytes(kGuarded + 1, {0x99});
    mod_runtime_activate_plugins();
    testing::internal::CaptureStderr();
    guest_call(kApply);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "tamarind: mod plan %s rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n",
                  kFingerprint.c_str(), kGuarded + 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_TRUE(state().applied);
    EXPECT_EQ(byte_at(kGuarded), 0x11);
    EXPECT_TRUE(untouched_except_guard());
}

TEST_F(ModActivation, AMachineStateRestoreReappliesTheWritesAndRunsSavestateCallbacks) {
    plan_writes();
    mod_register_savestate_plugin("t.b", b_savestate);
    state().plan.plugins = {plan_plugin("t.b", "pb", "fb")};
    mod_runtime_activate_plugins();
    uint8_t* image = nullptr;
    size_t size = 0;
    ASSERT_EQ(boot_state_save_buffer(&cpu, kStateBios, kApply, &image, &size), 1) << boot_state_last_error();
    std::unique_ptr<uint8_t, decltype(&std::free)> owned(image, &std::free);

    guest_call(kApply);
    ASSERT_TRUE(plan_bytes_in_ram());
    // The state was taken before the apply point: its RAM holds the stock
    // bytes again.
    ASSERT_EQ(boot_state_load_buffer_quiet(image, size, kStateBios, kApply, &cpu), 1) << boot_state_last_error();
    ASSERT_EQ(byte_at(kGuarded), 0x11);
    testing::internal::CaptureStdout();
    mod_runtime_on_savestate_loaded();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind: reapplied mod plan " + kFingerprint + " after savestate restore\n");
    EXPECT_TRUE(plan_bytes_in_ram());
    EXPECT_EQ(g_events, std::vector<std::string>{"savestate t.b nocpu"});
    EXPECT_EQ(state().current_plugin, nullptr);
}

TEST_F(ModActivation, BeforeTheApplyPointARestoreAcceptsThePlansOwnBytesInPlaceOfTheExpectedOnes) {
    plan_writes();
    mod_register_savestate_plugin("t.b", b_savestate);
    state().plan.plugins = {plan_plugin("t.b", "pb", "fb")};
    mod_runtime_activate_plugins();
    struct Case {
        const char* what;
        uint8_t first, second;
        bool passes;
    };
    const Case cases[] = {
        {"stock bytes", 0x11, 0x22, true},
        {"the plan's bytes (a state saved after applying)", 0xAA, 0xBB, true},
        {"one stock, one planned", 0x11, 0xBB, true},
        {"neither", 0x11, 0x77, false},
    };
    for (const Case& c : cases) {
        state().applied = false;
        g_events.clear();
        std::memset(memory_get_ram_ptr() + (kCode & 0x1FFFFFu), 0, 0x1000);
        put_bytes(kGuarded, {c.first, c.second});
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        mod_runtime_on_savestate_loaded();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(state().applied, c.passes) << c.what;
        EXPECT_EQ(plan_bytes_in_ram(), c.passes) << c.what;
        EXPECT_EQ(g_events.size(), c.passes ? 1u : 0u) << c.what;
        if (!c.passes) {
            char expected[256];
            std::snprintf(expected, sizeof expected,
                          "tamarind: mod plan %s rejected after savestate restore at 0x%08X (expected-byte guard "
                          "failed)\n",
                          kFingerprint.c_str(), kGuarded + 1);
            EXPECT_EQ(err, expected);
            EXPECT_TRUE(untouched_except_guard());
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST_F(ModActivation, ALocalViewPlanNeverTouchesTheSharedGame) {
    plan_writes();
    mod_register_savestate_plugin("t.b", b_savestate);
    mod_register_vblank_plugin("t.b", b_vblank);
    RuntimeMods& s = state();
    s.plan.plugins = {plan_plugin("t.b", "pb", "fb")};
    s.local_view_plan = true;
    s.plan.packages = {package("pb")};
    const uint64_t vblanks = mod_counters_vblanks();
    mod_runtime_on_savestate_loaded();
    mod_runtime_on_vblank();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(byte_at(kGuarded), 0x11);
    EXPECT_EQ(mod_counters_vblanks(), vblanks + 1) << "the counters' clock still runs";
    EXPECT_EQ(mod_runtime_snapshot_package_active("pb"), 0);
}

TEST_F(ModActivation, FrameAndAudioCallbacksRunInPlanOrder) {
    mod_register_vblank_plugin("t.b", b_vblank);
    mod_register_vblank_plugin("t.c", c_vblank);
    mod_register_pcm_plugin("t.b", b_pcm);
    mod_register_pcm_plugin("t.c", c_pcm);
    state().plan.plugins = {plan_plugin("t.c", "pc", "fc"), plan_plugin("t.b", "pb", "fb")};
    mod_runtime_activate_plugins();
    ASSERT_EQ(active_pcm_hooks().size(), 2u);

    const uint64_t vblanks = mod_counters_vblanks();
    mod_runtime_on_vblank();
    EXPECT_EQ(mod_counters_vblanks(), vblanks + 1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"vblank t.c nocpu", "vblank t.b nocpu"}));

    g_events.clear();
    int16_t samples[4] = {1, -2, 3, 100};
    mix_plugin_pcm(samples, 2);
    // t.c adds one, then t.b doubles.
    EXPECT_EQ(std::vector<int16_t>(samples, samples + 4), (std::vector<int16_t>{4, -2, 8, 202}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"pcm t.c nocpu", "pcm t.b nocpu"}));
    EXPECT_EQ(state().current_plugin, nullptr);

    clear_function_entry_hooks();
    EXPECT_TRUE(active_pcm_hooks().empty()) << "emptying the tables drops the audio list";
}

TEST_F(ModActivation, SavestateScopeFollowsIsolationAndLiveImmediates) {
    RuntimeMods& s = state();
    std::string scope = "x", error = "x";

    s.initialized = false;
    EXPECT_TRUE(mod_runtime_savestate_scope(scope, &error)) << "mods were never set up";
    EXPECT_EQ(scope, "");
    EXPECT_EQ(error, "");
    scope = error = "x";
    s.manager.root = "mods";
    EXPECT_TRUE(mod_runtime_savestate_scope(scope, &error)) << "a catalog that could not be scanned runs no mod";
    EXPECT_EQ(scope, "");
    EXPECT_EQ(error, "");
    s.initialized = true;
    s.committed = false;
    EXPECT_FALSE(mod_runtime_savestate_scope(scope, &error));
    EXPECT_EQ(error, "Save-state content plan has not been committed");
    s.committed = true;

    s.plan.packages = {package("p.shared")};
    EXPECT_TRUE(mod_runtime_savestate_scope(scope, &error));
    EXPECT_EQ(scope, "") << "shared packages share savestates with unmodded play";

    const std::string fp(std::string(32, 'a') + std::string(32, '9'));
    s.plan.packages = {package("p.shared"), package("p.iso", "isolated")};
    s.plan.fingerprint = fp;
    EXPECT_TRUE(mod_runtime_savestate_scope(scope, &error));
    EXPECT_EQ(scope, fp);

    struct Refusal {
        const char* what;
        std::string fingerprint;
        bool ok;
        bool resource_verified;
    };
    const Refusal refusals[] = {
        {"plan not ok", fp, false, true},
        {"upper-case digits", std::string(64, 'A'), true, true},
        {"63 digits", std::string(63, 'a'), true, true},
        {"a resource without content", fp, true, false},
    };
    for (const Refusal& r : refusals) {
        s.plan.fingerprint = r.fingerprint;
        s.plan.ok = r.ok;
        s.plan.resources.clear();
        ModResolution::Resource res;
        res.sha256 = std::string(64, 'b');
        if (r.resource_verified) res.bytes = std::make_shared<ModBytes>(ModBytes{1});
        s.plan.resources.push_back(res);
        scope = "x";
        EXPECT_FALSE(mod_runtime_savestate_scope(scope, &error)) << r.what;
        EXPECT_EQ(error, "Isolated save states require a verified content plan") << r.what;
        EXPECT_EQ(scope, "") << r.what;
    }
}

TEST_F(ModActivation, LiveImmediateSelectorsGiveTheirOwnScope) {
    const PsxModImmediateSite site = {0x80050000u, 0x24020001u, 3, 2, {1, 2}};
    ASSERT_EQ(psx_mod_immediate_set_sites(&site, 1), 1);
    mod_register_activation_plugin("t.c", c_activate);
    RuntimeMods& s = state();
    s.plan.plugins = {plan_plugin("t.c", "pc", "fc")};
    mod_runtime_activate_plugins();
    ASSERT_EQ(psx_mod_immediate_select(3), 7);
    ASSERT_NE(g_psx_mod_immediate_live, 0u);

    // The oracle: sha256 of "tamarind/fixed-immediates/v1\n" + scope + "\n"
    // + the 64 selectors each followed by "," (python3 hashlib).
    std::string scope, error;
    EXPECT_TRUE(mod_runtime_savestate_scope(scope, &error));
    EXPECT_EQ(scope, "27df2b2f41cc319a789feaa0f0886dd7f059d7578eb0b00a48024989a276dece") << "shared plan";
    s.plan.packages = {package("p.iso", "isolated")};
    s.plan.fingerprint.clear();
    for (int i = 0; i < 32; ++i) s.plan.fingerprint += "ab";
    EXPECT_TRUE(mod_runtime_savestate_scope(scope, &error));
    EXPECT_EQ(scope, "61abb042853a2605a79f16da86a03e932f43ce2216e8965555ed0435d38cb2a5") << "isolated plan";
}

int wants_disc_two(int* armed) {
    *armed = 1;
    return 2;
}
int scene_is_43() { return 1; }
void d_activate() {
    psx_mod_set_disc_request_provider(wants_disc_two);
    gpu_ws_set_native_scene_predicate(scene_is_43);
}

TEST_F(ModActivation, EachActivationForgetsTheLastSessionsDiscRequestAndScenePredicate) {
    mod_register_activation_plugin("t.d", d_activate);
    RuntimeMods& s = state();
    s.plan.plugins = {plan_plugin("t.d", "pd", "fd")};
    mod_runtime_activate_plugins();
    fntrace_restore_game_started(1);
    int armed = 0;
    ASSERT_EQ(mod_runtime_disc_request(&armed), 2);
    ASSERT_EQ(gpu_ws_native_scene_predicate(), scene_is_43);

    // The next session's plan no longer holds the plugin.
    s.plan.plugins.clear();
    mod_runtime_activate_plugins();
    EXPECT_EQ(mod_runtime_disc_request(&armed), 0);
    EXPECT_EQ(armed, 0);
    EXPECT_EQ(gpu_ws_native_scene_predicate(), nullptr);
    fntrace_restore_game_started(0);
}

TEST_F(ModActivation, SnapshotQuestionNamesThePlansPackages) {
    RuntimeMods& s = state();
    s.plan.packages = {package("p.one"), package("p.two")};
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.two"), 1);
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.three"), 0);
    EXPECT_EQ(mod_runtime_snapshot_package_active(nullptr), 0);
    s.plan.ok = false;
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.two"), 0);
    s.plan.ok = true;
    s.initialized = false;
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.two"), 0);
    s.initialized = true;

    // Entries are named by their plugin's id.
    s.plan.plugins = {plan_plugin("p.two.timer", "p.two", "f")};
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.two.timer"), 1);
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.one.timer"), 0);

    // While a title netplay profile's session runs only its own plugin keeps
    // snapshots; a registered profile outside its session changes nothing.
    static ModNetplayProfile profile;
    static bool session = false;
    profile.simulation_plugin = "p.one";
    ModTitleProfileHooks hooks;
    hooks.profile = [] { return static_cast<const ModNetplayProfile*>(&profile); };
    hooks.is_active = [] { return session ? 1 : 0; };
    mod_title_profile_install(hooks);
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.two"), 1) << "no profile session";
    session = true;
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.one"), 1);
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.two"), 0) << "in the plan, but not the profile's";
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.two.timer"), 0);
    profile.simulation_plugin.clear();
    EXPECT_EQ(mod_runtime_snapshot_package_active("p.one"), 0) << "a profile without an id keeps none";
    session = false;
    mod_title_profile_uninstall();
}

TEST_F(ModActivation, GameStartedIsTheFunctionTracesAnswer) {
    fntrace_restore_game_started(0);
    EXPECT_EQ(psx_mod_game_started(), 0);
    fntrace_restore_game_started(1);
    EXPECT_NE(psx_mod_game_started(), 0);
    fntrace_restore_game_started(0);
}

}  // namespace
