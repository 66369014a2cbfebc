// The host frame gets gamepad players their controllers back: a controller
// that went away is dropped and looked for again in the same frame, a player
// still without one retries every 500 ms.
#include "host/input/input_fixture.h"

#include "host/frame/frame_fixture.h"
#include "host/frame/host_frame.h"

namespace {

using namespace Tamarind::test;

class ControllerRecovery : public HostInputTest {
protected:
    void SetUp() override {
        HostInputTest::SetUp();
        clock_.emplace();
        host_frame_reset();
    }
    void TearDown() override {
        host_frame_reset();
        clock_.reset();
        HostInputTest::TearDown();
    }
    void advance_ms(uint64_t ms) { clock_->advance_ms(ms); }
    std::optional<SimHostClock> clock_;
};

TEST_F(ControllerRecovery, ADetachedControllerIsDroppedAndAnotherTakenWithin500Ms) {
    VirtualPad& first = attach("First Pad");
    set_player(1, "gamepad");
    refresh_player_devices();
    ASSERT_NE(g_players[1].gamepad, nullptr);
    const int instance = static_cast<int>(g_players[1].instance);

    recover_disconnected_controllers();
    ASSERT_NE(g_players[1].gamepad, nullptr) << "a connected controller is left alone";

    first.detach();
    testing::internal::CaptureStderr();
    recover_disconnected_controllers();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind input: detached controller slot=2 instance=" + std::to_string(instance) + "; recovering\n");
    EXPECT_EQ(g_players[1].gamepad, nullptr);
    EXPECT_EQ(g_players[1].device, kDeviceGamepad) << "the player stays a gamepad player";

    attach("Second Pad");
    advance_ms(499);
    recover_disconnected_controllers();
    EXPECT_EQ(g_players[1].gamepad, nullptr) << "no retry before 500 ms";
    advance_ms(1);
    recover_disconnected_controllers();
    EXPECT_NE(g_players[1].gamepad, nullptr);
}

}  // namespace
