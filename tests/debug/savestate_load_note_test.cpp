// The debug server hears of every savestate load the safe-point poll
// completes: an input route waiting for a load starts, and an armed
// fingerprint reset empties the ring. A load that fails tells it nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/input_override.h"
#include "debug/commands/debug_commands.h"
#include "debug/debug_reply.h"
#include "debug/frame_history.h"
#include "debug/host_frame_diag.h"
#include "runtime/gpu/gpu_ports.h"
#include "state/host_frame_state.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/state_hooks.h"
#include "tests/runtime/bios/state_machine.h"
#include "tests/support/temp_dir.h"

namespace {

using Tamarind::test::run_debug_command;

class SavestateLoadNote : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.start(3000));
        savestate_requests_reset_for_test();
        savestate_slots_reset_for_test();
        savestate_configure(dir.path().c_str(), Tamarind::test::kStateBios, Tamarind::test::kStateEntry, "", 0);
        debug_input_override_reset_for_test();
        debug_command_families_init();
        debug_install_runtime_hooks();  // as start-up does
        s_frame_count = 0;
    }
    void TearDown() override {
        debug_input_override_reset_for_test();
        savestate_requests_reset_for_test();
        savestate_slots_reset_for_test();
        m.release();
        s_frame_count = 0;
    }
    void poll() { savestate_poll(&m.ctx, m.pc); }

    const Tamarind::test::TempDir dir;
    Tamarind::test::StateMachine m;
};

TEST_F(SavestateLoadNote, ACompletedLoadStartsTheWaitingRouteAndResetsTheFingerprint) {
    ASSERT_EQ(savestate_request_save(2), 1);
    poll();
    run_debug_command(R"({"cmd":"input_route_append","frames":2,"buttons":"0x1234"})");
    ASSERT_EQ(run_debug_command(R"({"cmd":"input_route_start","after_load":1})")["waiting_for_load"], true);
    debug_server_history_frame();  // one fingerprint entry to be dropped
    ASSERT_EQ(run_debug_command(R"({"cmd":"frame_fingerprint","reset_on_load":1})")["armed"], 1);

    // Nothing in slot 6: the load fails and the route keeps waiting.
    if (savestate_request_load(6)) poll();
    EXPECT_EQ(savestate_take_load_completed(), 0);
    EXPECT_EQ(debug_server_get_input_override(), -1);
    EXPECT_GT(run_debug_command(R"({"cmd":"frame_fingerprint"})")["total"], 0);

    ASSERT_EQ(savestate_request_load(2), 1);
    poll();
    ASSERT_EQ(savestate_take_load_completed(), 1);
    EXPECT_EQ(debug_server_get_input_override(), 0x1234);
    EXPECT_EQ(run_debug_command(R"({"cmd":"frame_fingerprint"})")["total"], 0);
}

}  // namespace
