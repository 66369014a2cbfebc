// What the start-up hands the dynamic execution layer: the overlay loader
// asks whether a mod hooks a function's entry before it runs the function
// natively, so that the hook is not skipped.
#include "host/startup/dynamic_start.h"

#include "mods/mod_guest_hooks.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_builtin.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/core/switches.h"
#include "runtime/interp/precise.h"

#include <gtest/gtest.h>

namespace {

using namespace TamarindV4;

constexpr uint32_t kHooked = 0x80012340u;

TEST(DynamicStart, TheOverlayLoaderSeesTheModsEntryHooks) {
    mod_clear_plugins_for_tests();
    clear_function_entry_hooks();
    dynamic_services_install();
    const PsxDynamicHostServices* services = psx_dynamic_host_services();
    ASSERT_NE(services->mod_function_entry_has_hook, nullptr);

    ASSERT_EQ(psx_mod_register_function_entry_plugin("a.entry", kHooked, [](CPUState*, uint32_t) {}), 1);
    ModResolution plan;
    ModResolution::Plugin plugin;
    plugin.id = "a.entry";
    plan.plugins.push_back(plugin);
    build_active_hook_tables(plan);
    EXPECT_EQ(services->mod_function_entry_has_hook(kHooked), 1);
    EXPECT_EQ(services->mod_function_entry_has_hook(kHooked & 0x1FFFFFFFu), 1) << "any segment's view";
    EXPECT_EQ(services->mod_function_entry_has_hook(kHooked + 4), 0);

    clear_function_entry_hooks();
    EXPECT_EQ(services->mod_function_entry_has_hook(kHooked), 0);
    mod_clear_plugins_for_tests();
    mod_register_builtin_plugins();
}

// The precise-slice switch is read when the machine is built, whether or
// not a game.toml is in use.
TEST(DynamicStart, ThePreciseSliceSwitchIsReadWithoutAGameConfiguration) {
    struct Case {
        const char* value;
        uint32_t on;
    };
    const Case cases[] = {{"1", 1u}, {"yes", 0u}, {nullptr, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        psx_switch_set(PSX_SW_PRECISE_SLICE, c.value);
        g_psx_precise_slice = 1u - c.on;
        dynamic_layer_start(std::filesystem::temp_directory_path(), "", false, 0);
        EXPECT_EQ(g_psx_precise_slice, c.on);
    }
    psx_switch_set(PSX_SW_PRECISE_SLICE, nullptr);
    psx_precise_reset();
}

// The compile tier chooses the compiler back end (its worker and its code
// provider); building the machine leaves that choice, or the lack of one,
// as it is.
TEST(DynamicStart, TheMachinesStartLeavesTheCompilerBackEndAlone) {
    overlay_loader_reset();
    psx_switch_set(PSX_SW_OVERLAY_BACKEND, "gcc");
    ASSERT_EQ(overlay_backend_active(), 0) << "nothing chosen yet";
    dynamic_layer_start(std::filesystem::temp_directory_path(), "", false, 0);
    EXPECT_EQ(overlay_backend_active(), 0) << "a run without a compile tier chooses none";
    psx_switch_set(PSX_SW_OVERLAY_BACKEND, nullptr);
    ASSERT_EQ(overlay_backend_resolve("tcc", 1), 3);
    psx_switch_set(PSX_SW_OVERLAY_BACKEND, "gcc");
    dynamic_layer_start(std::filesystem::temp_directory_path(), "", false, 0);
    EXPECT_EQ(overlay_backend_active(), 3) << "the compile tier's choice stands";
    psx_switch_set(PSX_SW_OVERLAY_BACKEND, nullptr);
    psx_precise_reset();
    overlay_loader_reset();
}

}  // namespace
