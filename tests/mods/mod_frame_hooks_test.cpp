// The per-frame hooks mods register: every registration runs, in order, a
// null one is ignored, and a hook registered while the hooks run waits for
// the next frame.
#include "mods/mod_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_calls;

void hook_a() { g_calls += "a"; }
void hook_b() { g_calls += "b"; }
void hook_late() { g_calls += "l"; }
void hook_registers() {
    g_calls += "r";
    // Enough registrations to move the list while it runs.
    for (int i = 0; i < 64; ++i) mod_register_frame_hook(hook_late);
}

class ModFrameHooks : public ::testing::Test {
protected:
    void SetUp() override {
        mod_frame_hooks_clear_for_tests();
        g_calls.clear();
    }
    void TearDown() override { mod_frame_hooks_clear_for_tests(); }
};

TEST_F(ModFrameHooks, RunInRegistrationOrderTwiceWhenRegisteredTwice) {
    int count = -1;
    EXPECT_EQ(mod_frame_hooks(&count), nullptr);
    EXPECT_EQ(count, 0);
    mod_register_frame_hook(hook_a);
    mod_register_frame_hook(nullptr);
    mod_register_frame_hook(hook_b);
    mod_register_frame_hook(hook_a);
    const PsxModFrameHook* hooks = mod_frame_hooks(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(hooks[0], hook_a);
    EXPECT_EQ(hooks[1], hook_b);
    mod_run_frame_hooks();
    EXPECT_EQ(g_calls, "aba");
}

TEST_F(ModFrameHooks, AHookRegisteredDuringAFrameRunsFromTheNextFrameOn) {
    mod_register_frame_hook(hook_registers);
    mod_register_frame_hook(hook_a);
    mod_run_frame_hooks();
    EXPECT_EQ(g_calls, "ra");
    g_calls.clear();
    mod_run_frame_hooks();
    EXPECT_EQ(g_calls, "ra" + std::string(64, 'l'));
    int count = 0;
    mod_frame_hooks(&count);
    EXPECT_EQ(count, 2 + 128) << "each frame's registering hook added 64 more";
}

}  // namespace
