// What mods do with player input: presentation policies, controller
// sources, pad transforms, the digital read-back and the local mouse policy;
// and what every invalid record they hand back turns into.
#include "host/input/input_fixture.h"

#include "host/frame/host_frame.h"
#include "host/input/controller_map.h"
#include "host/input/local_mouse_policy.h"
#include "runtime/gpu/gpu_ports.h"

#include <string>
#include <vector>

namespace {

using namespace Tamarind::test;

constexpr uint16_t kCross = 0x4000, kUp = 0x0010;

class ModInput : public HostInputTest {
protected:
    // A keyboard player 1 whose pad is captured without the window.
    void keyboard_player() {
        set_player(0, "keyboard");
        refresh_player_devices();
    }
    static PsxNetPad resolve(int port) {
        PsxNetPad pad{};
        sample_pad_into_sio(-1);
        pad.buttons = static_cast<uint16_t>(sio_get_pad_buttons_slot(port));
        uint8_t s[4];
        sio_get_pad_sticks(port, s);
        std::memcpy(pad.axis, s, 4);
        return pad;
    }
};

// ---- Presentation policy ----

int s_policy_answer = 2;
PsxControllerPolicyRecord s_policy_seen{};
int policy(const void* record) {
    s_policy_seen = *static_cast<const PsxControllerPolicyRecord*>(record);
    return s_policy_answer;
}

TEST_F(ModInput, PolicyDigitalAnswerTurnsTheStickIntoTheDpad) {
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_controller_presentation_policy(0, policy, 0, 1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("rejected controller-presentation policy (player 0, initial mode 0)"),
              std::string::npos);
    ASSERT_EQ(psx_mod_set_controller_presentation_policy(0, policy, 1, 1), 1);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    SDL_GameControllerUpdate();
    s_policy_answer = 2;
    PsxNetPad p{};
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(s_policy_seen.size, 48u);
    EXPECT_EQ(s_policy_seen.player, 1u);
    EXPECT_EQ(s_policy_seen.stick_active, 1u);
    EXPECT_EQ(s_policy_seen.requested_mode, 1u);
    EXPECT_EQ(p.type, 0);
    EXPECT_EQ(p.buttons, 0xFFFF & ~kUp) << "the stick acts as the D-pad";
    EXPECT_EQ(p.axis[1], 128);

    s_policy_answer = 3;
    testing::internal::CaptureStderr();
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("returned invalid mode 3 (player 1)"), std::string::npos);
    EXPECT_EQ(p.type, 1) << "the player's own analog mode decides";
    EXPECT_EQ(assert_sio_pad_profile(0, false), 1) << "the policy's initial mode is presented";
    EXPECT_FALSE(live_pad_mode(0));
}

TEST_F(ModInput, ModeOverridesAreCheckedAndTakeThePortOutOfLiveMode) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_controller_mode_override(0, 3), 0);
    EXPECT_EQ(psx_mod_set_controller_mode_override(5, 1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("rejected controller-mode override (player 0, mode 3)"),
              std::string::npos);
    keyboard_player();
    EXPECT_TRUE(live_pad_mode(0));
    ASSERT_EQ(psx_mod_set_controller_mode_override(0, 2), 1);
    EXPECT_FALSE(live_pad_mode(0));
    input_game_start_reset();
    EXPECT_TRUE(live_pad_mode(0)) << "the game-start reset clears it";
}

// ---- Controller sources ----

PSXModControllerState s_source_state{28, 0xFFFF, 128, 128, 128, 128, 1};
int source(PSXModControllerState* out) {
    *out = s_source_state;
    return 1;
}

TEST_F(ModInput, SourceMergesWithThePlayerAndInvalidStatesAreNeutral) {
    keyboard_player();
    ASSERT_EQ(psx_mod_set_controller_source(0, source), 1);
    EXPECT_EQ(psx_mod_set_controller_source(5, source), 0);
    s_source_state = {28, 0xFFFF & ~kUp, 20, 40, 60, 80, 1};
    push_key(SDL_SCANCODE_X, true);
    drain_host_events();
    mod_controller_source_begin_frame();
    PsxNetPad p = resolve(0);
    EXPECT_EQ(p.buttons, 0xFFFF & ~(kUp | kCross)) << "the mod and the player both press";
    EXPECT_EQ(p.axis[0], 20);

    s_source_state = {28, 0xFFFF, 0, 0, 0, 0, 0};
    mod_controller_source_begin_frame();
    p = resolve(0);
    EXPECT_EQ(p.axis[0], 128) << "a digital source reads centred sticks";

    s_source_state = {28, 0x1FFFF, 0, 0, 0, 0, 1};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 601; ++i) {
        mod_controller_source_begin_frame();
        PSXModControllerState st;
        int released = 0;
        ASSERT_EQ(mod_controller_source_sample(0, &st, &released), 1);
        EXPECT_EQ(st.buttons, 0xFFFFu);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("(1 so far)"), std::string::npos);
    EXPECT_NE(err.find("(601 so far)"), std::string::npos);
    EXPECT_EQ(err.find("(2 so far)"), std::string::npos) << "one line per 600";
}

TEST_F(ModInput, DisconnectedSourceUnplugsThePortAndRemovalGivesOneNeutralFrame) {
    set_player(0, "keyboard");
    set_player(1, "keyboard");
    refresh_player_devices();
    ASSERT_EQ(psx_mod_set_controller_source(1, source), 1);
    ASSERT_EQ(psx_mod_set_controller_source_connected(1, 0), 1);
    EXPECT_EQ(psx_mod_set_controller_source_connected(1, 2), 0);
    s_source_state = {28, 0xFFFF & ~kCross, 128, 128, 128, 128, 1};
    mod_controller_source_begin_frame();
    sample_pad_into_sio(-1);
    EXPECT_EQ(sio_get_pad_connected(1), 0) << "the game sees no controller";
    EXPECT_EQ(poll_word(1), 0xFFFF);

    ASSERT_EQ(psx_mod_set_controller_source(1, nullptr), 1);
    mod_controller_source_begin_frame();
    PSXModControllerState st;
    int released = 0;
    ASSERT_EQ(mod_controller_source_sample(1, &st, &released), 1);
    EXPECT_EQ(released, 1);
    mod_controller_source_begin_frame();
    EXPECT_EQ(mod_controller_source_sample(1, &st, &released), 0) << "only once";
}

// ---- Pad transforms ----

int s_transform_type = 0;
int transform(const PSXModPadFrame*, PSXModPadOutput* io) {
    io->buttons = 0xFFFF & ~kCross;
    io->type = static_cast<uint32_t>(s_transform_type);
    io->axis[0] = 10;
    io->negcon_i = 30;
    io->negcon_ii = 40;
    io->negcon_l = 50;
    return 1;
}

TEST_F(ModInput, TransformsAreValidatedAndRewriteThePad) {
    keyboard_player();
    PSXModPadTransform d{24, 0x1, 2, 0, transform};
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_pad_transform(0, &d), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("allowed_types 0x1, initial_type 2"), std::string::npos);

    d = {24, 0x9, 0, 0, transform};
    ASSERT_EQ(psx_mod_set_pad_transform(0, &d), 1);
    EXPECT_EQ(mod_pad_transform_initial_type(0), 0);
    s_transform_type = 3;
    PsxNetPad pad{};
    const PadExtOps ops = {nullptr,
                           nullptr,
                           [](void*, int port, PsxNetPad* out, int neutral) {
                               return capture_pad_slot_view(port, out, neutral != 0, false);
                           },
                           nullptr,
                           nullptr,
                           nullptr,
                           [](void*) {},
                           [](void*, int, int, uint16_t, uint8_t*, uint8_t*) {},
                           nullptr,
                           [](void*, int port, const PSXModPadFrame* f, const PSXModPadOutput* prior,
                              PSXModPadOutput* out) { return mod_pad_transform_run(port, f, prior, out); },
                           nullptr};
    ASSERT_EQ(pad_ext_resolve(&ops, 0, &pad), 1);
    EXPECT_EQ(pad.type, 3);
    EXPECT_EQ(pad.buttons, 0xFFFF & ~kCross);
    EXPECT_EQ((std::vector<int>{pad.axis[0], pad.axis[1], pad.axis[2], pad.axis[3]}), (std::vector<int>{10, 50, 30, 40}))
        << "steering, L, I, II";

    s_transform_type = 1;  // not allowed by 0x9
    testing::internal::CaptureStderr();
    ASSERT_EQ(pad_ext_resolve(&ops, 0, &pad), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("returned an invalid frame"), std::string::npos);
    EXPECT_EQ(pad.buttons, 0xFFFF) << "neutral";
    EXPECT_EQ(pad.type, 1) << "with the captured type (the player's analog pad)";

    PadExtOps guarded = ops;
    guarded.guard_active = [](void*) { return 1; };
    s_transform_type = 0;
    ASSERT_EQ(pad_ext_resolve(&guarded, 0, &pad), 1);
    EXPECT_EQ(pad.buttons, 0xFFFF) << "under the guard a transform cannot press";

    ASSERT_EQ(psx_mod_set_pad_transform(0, nullptr), 1);
    PSXModPadFrame f{44, 0, 0x1234, {1, 2, 3, 4}, 1, 0, 0, 0};
    PSXModPadOutput out{};
    EXPECT_EQ(mod_pad_transform_run(0, &f, nullptr, &out), 1) << "one neutral frame after removal";
    EXPECT_EQ(out.buttons, 0xFFFFu);
    EXPECT_EQ(out.type, 1u);
    EXPECT_EQ(mod_pad_transform_run(0, &f, nullptr, &out), 0);
}

// ---- Read-back ----

TEST_F(ModInput, DigitalReadBackReportsEveryPressForAFrame) {
    g_offline_pad_count = 1;
    sio_set_pad_connected(0, 1);
    sio_set_pad_type(0, SIO_PAD_DIGITAL, 128, 128, 128, 128);
    PSXModDigitalPadState st{};
    st.size = sizeof st;
    uint32_t out = 0;
    s_frame_count = 100;
    EXPECT_EQ(psx_mod_read_digital_pad(0, &st, 0, &out), 0) << "the first read initialises";
    std::vector<uint32_t> seen;
    for (int frame = 1; frame <= 3; ++frame) {
        if (frame == 1) {  // pressed and released between two frames
            sio_set_pad_state_slot(0, 0xFFFF & ~kCross);
            sio_set_pad_state_slot(0, 0xFFFF);
        }
        ++s_frame_count;
        ASSERT_EQ(psx_mod_read_digital_pad(0, &st, 0, &out), 1);
        seen.push_back(out);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{kCross, 0, 0}));
    EXPECT_EQ(psx_mod_read_digital_pad(0, &st, 0, &out), 1);
    EXPECT_EQ(out, 0u) << "the same frame reads the same buttons";
    EXPECT_EQ(psx_mod_read_digital_pad(1, &st, 0, &out), 0) << "bypassed";
    EXPECT_EQ(st.valid, 0u);
    g_offline_pad_count = 2;
}

TEST_F(ModInput, LocalSticksOfAKeyboardPlayer) {
    keyboard_player();
    push_key(SDL_SCANCODE_LEFT, true);
    drain_host_events();
    uint8_t s[4];
    ASSERT_EQ(psx_mod_read_local_pad_sticks(0, s), 1);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(psx_mod_read_local_pad_sticks(5, s), 0);
    EXPECT_EQ(psx_mod_read_local_pad_sticks(2, s), 0) << "no device";
}

// ---- Local mouse policy (the state machine alone) ----

struct MouseHarness {
    std::vector<PSXModMouseEvent> events;
    std::vector<std::string> notices;
    std::vector<int> suppressed;
    bool capture_ok = true;
    bool captured = false;
    PSXModMouseStick stick{16, 1, 200, 60};
};
MouseHarness* s_mouse = nullptr;

class LocalMouse : public testing::Test {
protected:
    void SetUp() override {
        s_mouse = &h_;
        policy_ = std::make_unique<Tamarind::psx::LocalMousePolicy>(Tamarind::psx::LocalMousePolicy::Callbacks{
            [](void*, bool on) {
                if (on && !s_mouse->capture_ok) return false;
                s_mouse->captured = on;
                return true;
            },
            [](void*, int control) { s_mouse->suppressed.push_back(control); },
            [](void*, const char* text) { s_mouse->notices.push_back(text); }, nullptr});
        install_policy();
        if (HasFatalFailure()) return;
        policy_->update(now_);
        h_.events.clear();
    }
    // A mod's policy that takes every control, logging into the harness, with
    // the game in play in a focused window and an analog pad.
    void install_policy() {
        const PSXModMousePolicy rec{32, 1, [](uint32_t) { return 1; },
                                    [](const PSXModMouseEvent* e) { s_mouse->events.push_back(*e); },
                                    [](uint64_t, PSXModMouseStick* s) { *s = s_mouse->stick; }};
        ASSERT_EQ(policy_->install(&rec), 1);
        Tamarind::psx::LocalMouseHost& host = policy_->host();
        host.game_active = host.window_focused = host.pad_valid = host.pad_analog = true;
    }
    void TearDown() override { s_mouse = nullptr; }
    void tick(uint64_t ms) {
        now_ += ms * kMs;
        policy_->update(now_);
    }
    bool click_down() { return policy_->control(now_, now_, Tamarind::psx::kLeft, true, false); }
    bool click_up() { return policy_->control(now_, now_, Tamarind::psx::kLeft, false, false); }
    std::vector<uint32_t> kinds() const {
        std::vector<uint32_t> k;
        for (const auto& e : h_.events) k.push_back(e.kind);
        return k;
    }

    static constexpr uint64_t kMs = 1000000;
    MouseHarness h_;
    std::unique_ptr<Tamarind::psx::LocalMousePolicy> policy_;
    uint64_t now_ = 1000 * kMs;
};

TEST_F(LocalMouse, ClickWithTheStickPushedReachesTheGame) {
    policy_->host().stick_moved = true;
    tick(16);
    EXPECT_FALSE(click_down());
    EXPECT_FALSE(policy_->captured());
    EXPECT_TRUE(h_.suppressed.empty());
}

TEST_F(LocalMouse, PlainModeCaptureEndsOnRelease) {
    EXPECT_TRUE(click_down());
    EXPECT_TRUE(policy_->captured());
    EXPECT_EQ(h_.suppressed, std::vector<int>{Tamarind::psx::kLeft});
    policy_->motion(now_, now_, 3, -2);
    uint8_t x = 128, y = 128;
    policy_->sample(now_, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 60);
    tick(16);
    EXPECT_TRUE(click_up()) << "the press that captured is consumed";
    EXPECT_FALSE(policy_->captured());
    EXPECT_FALSE(h_.captured);
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{1, 2, 0})) << "capture, motion, neutral";
}

TEST_F(LocalMouse, PersistentCaptureSurvivesReleaseUntilEscape) {
    ASSERT_EQ(policy_->persistent_capture(1), 1);
    EXPECT_EQ(policy_->persistent_capture(2), 0);
    click_down();
    tick(16);
    click_up();
    EXPECT_TRUE(policy_->captured());
    EXPECT_TRUE(policy_->control(now_, now_, Tamarind::psx::kEscape, true, false)) << "Escape does not reach the game";
    EXPECT_FALSE(policy_->captured());
}

TEST_F(LocalMouse, AStalledFrameEndsTheGesture) {
    click_down();
    tick(300);
    EXPECT_FALSE(policy_->captured());
}

TEST_F(LocalMouse, HoldBoundToPlayerOneNeverStartsAndIsNoticedOnce) {
    policy_->host().hold_bound = true;
    tick(16);
    tick(16);
    EXPECT_EQ(h_.notices, std::vector<std::string>{"Mouse hold disabled: control is bound to P1"});
    click_down();
    policy_->control(now_, now_, Tamarind::psx::kHoldRight, true, false);
    for (const auto& e : h_.events) EXPECT_NE(e.kind, 3u) << "no hold";
}

TEST_F(LocalMouse, InactiveSamplerLeavesTheStickAndFailedCaptureIsNoticed) {
    click_down();
    h_.stick.active = 0;
    uint8_t x = 77, y = 88;
    policy_->sample(now_, x, y);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 88);
    h_.stick = {15, 1, 0, 0};  // wrong size: ignored
    policy_->sample(now_, x, y);
    EXPECT_EQ(x, 77);
    click_up();
    h_.capture_ok = false;
    tick(16);
    EXPECT_TRUE(click_down());
    EXPECT_FALSE(policy_->captured());
    EXPECT_EQ(h_.notices, std::vector<std::string>{"Mouse capture failed; native controls remain active"});
}

// A policy removed at a game start takes its capture modes with it: the
// next mod's policy starts in plain mode, where a release ends the capture.
TEST_F(LocalMouse, APolicyInstalledAfterAClearStartsInPlainMode) {
    ASSERT_EQ(policy_->persistent_capture(1), 1);
    ASSERT_EQ(policy_->capture_across_transitions(1), 1);
    policy_->clear();
    install_policy();
    if (HasFatalFailure()) return;
    tick(16);
    ASSERT_TRUE(click_down());
    ASSERT_TRUE(policy_->captured());
    tick(16);
    click_up();
    EXPECT_FALSE(policy_->captured()) << "the earlier policy's persistent capture must not carry over";
}

// Focus can move between a key's press and its release, so the release of
// a key the policy kept from the game ends that hold from any window.
TEST_F(ModInput, AKeyReleasedOutsideTheGameWindowEndsItsSuppression) {
    for (const int code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_LALT}) {
        psx_keybinds_suppress_control(1, code);
        SDL_Event up{};
        up.type = SDL_KEYUP;
        up.key.windowID = 4242;
        up.key.keysym.scancode = static_cast<SDL_Scancode>(code);
        EXPECT_TRUE(psx_local_mouse_event(up)) << code << ": the release is kept from the game too";
        EXPECT_FALSE(psx_keybinds_control_suppressed(1, code)) << code;
    }
}

TEST(LocalMouseInstall, RefusesBadRecordsAndASecondPolicy) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_local_mouse_policy(nullptr), 0);
    const PSXModMousePolicy bad{31, 0, [](uint32_t) { return 1; }, [](const PSXModMouseEvent*) {},
                                [](uint64_t, PSXModMouseStick*) {}};
    EXPECT_EQ(psx_mod_set_local_mouse_policy(&bad), 0);
    PSXModMousePolicy good = bad;
    good.size = 32;
    EXPECT_EQ(psx_mod_set_local_mouse_policy(&good), 1);
    EXPECT_EQ(psx_mod_set_local_mouse_policy(&good), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("struct_size 31 expected 32"), std::string::npos);
    EXPECT_TRUE(psx_local_mouse_installed());
    psx_local_mouse_clear();
    EXPECT_FALSE(psx_local_mouse_installed());
    EXPECT_EQ(psx_mod_set_local_mouse_persistent_capture(1), 0) << "no policy";
}

}  // namespace
