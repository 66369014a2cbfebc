// What the start-up hands the dynamic execution layer: the overlay loader
// asks whether a mod hooks a function's entry before it runs the function
// natively, so that the hook is not skipped.
#include "host/startup/dynamic_start.h"

#include "mods/mod_guest_hooks.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_builtin.h"
#include "runtime/dynamic/dynamic_services.h"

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

}  // namespace
