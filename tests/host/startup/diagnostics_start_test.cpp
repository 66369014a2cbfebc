// What the start-up hands the diagnostics of the host: a mod's controller
// source on port 1 shows in the headset input report.
#include "host/startup/diagnostics_start.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include "debug/host_controls.h"
#include "host/input/mod_input.h"

namespace {

int pad_source(PSXModControllerState*) { return 1; }

TEST(DiagnosticsStart, HeadsetInputReportsAModsControllerSource) {
    diagnostics_host_controls_install();
    EXPECT_EQ(Tamarind::test::run_debug_command(R"({"cmd":"openxr_input"})")["p1_source"], 0);
    ASSERT_EQ(psx_mod_set_controller_source(1, pad_source), 1);  // port 2: not the one reported
    EXPECT_EQ(Tamarind::test::run_debug_command(R"({"cmd":"openxr_input"})")["p1_source"], 0);
    ASSERT_EQ(psx_mod_set_controller_source(0, pad_source), 1);
    EXPECT_EQ(Tamarind::test::run_debug_command(R"({"cmd":"openxr_input"})")["p1_source"], 1);
    mod_controller_source_reset();
    debug_set_host_controls(nullptr);
}

}  // namespace
