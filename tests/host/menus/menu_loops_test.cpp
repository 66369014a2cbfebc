// The save-state menu loop and the runtime menu loop driven through SDL's
// event queue and a virtual controller: slot keys, the opening key's
// repeats, held directions stepping every 160 ms with wrap, the runtime-menu
// chord, and the rewind strip's stick thresholds.
#include "host/input/input_fixture.h"

#include "host/input/host_hotkeys.h"
#include "host/input/host_keymap.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/pause_stack.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/menus/savestate_menu.h"
#include "host/video/host_osd.h"
#include "runtime/core/starvation_ring.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Tamarind::test;

std::function<void(int)> s_pass;

class MenuLoops : public HostInputTest {
protected:
    void SetUp() override {
        HostInputTest::SetUp();
        host_keymap_load_text("");
        host_osd_reset();
    }
    void TearDown() override {
        savestate_menu_set_pass_observer(nullptr);
        runtime_menu_set_pass_observer(nullptr);
        s_pass = nullptr;
        host_osd_reset();
        HostInputTest::TearDown();
    }
    static void tap(SDL_Scancode sc, Uint16 mod = 0) {
        push_key(sc, true, mod);
        push_key(sc, false, mod);
    }
};

TEST_F(MenuLoops, SaveStateMenuKeys) {
    set_player(0, "keyboard");
    push_key(SDL_SCANCODE_F7, true);
    drain_host_events();
    ASSERT_EQ(savestate_menu_open, 1);
    struct Step {
        std::function<void()> keys;
        std::function<void()> check;
    };
    const std::vector<Step> steps = {
        {[] { push_key(SDL_SCANCODE_F7, true, 0, true); }, [] { EXPECT_EQ(savestate_menu_open, 1) << "F7 repeat"; }},
        {[] { push_key(SDL_SCANCODE_F7, true); },
         [] { EXPECT_EQ(savestate_menu_open, 1) << "F7 again before its release is still the opening press"; }},
        {[] { tap(SDL_SCANCODE_0); }, [] { EXPECT_EQ(savestate_menu_slot, 9); }},
        {[] { tap(SDL_SCANCODE_MINUS); }, [] { EXPECT_EQ(savestate_menu_slot, 10); }},
        {[] { tap(SDL_SCANCODE_EQUALS); }, [] { EXPECT_EQ(savestate_menu_slot, 11); }},
        {[] { tap(SDL_SCANCODE_5); }, [] { EXPECT_EQ(savestate_menu_slot, 4); }},
        {[] { tap(SDL_SCANCODE_RETURN); },
         [] {
             EXPECT_STREQ(host_osd_notice(), "Slot 5 is empty") << "Return alone loads";
             EXPECT_EQ(savestate_menu_open, 1) << "a refused load keeps the menu open";
         }},
        {[] { tap(SDL_SCANCODE_L); }, [] { EXPECT_STREQ(host_osd_notice(), "Slot 5 is empty"); }},
        {[] { tap(SDL_SCANCODE_RIGHT); }, [] { EXPECT_EQ(savestate_menu_slot, 5) << "an arrow key steps once"; }},
        {[] { push_key(SDL_SCANCODE_F7, false); }, [] { EXPECT_EQ(savestate_menu_open_key, 0); }},
        // Shift+Return saves: never the load's message. A save the savestate
        // layer queues closes the menu, which ends the loop here.
        {[] {
             host_osd_reset();
             tap(SDL_SCANCODE_RETURN, KMOD_LSHIFT);
         },
         [] { EXPECT_STRNE(host_osd_notice(), "Slot 6 is empty"); }},
        {[] { push_key(SDL_SCANCODE_F7, true); }, [] {}},
    };
    size_t at = 0;
    s_pass = [&](int pass) {
        if (at > 0) steps[at - 1].check();
        ASSERT_LT(pass, 40);
        if (at < steps.size()) steps[at++].keys();
    };
    savestate_menu_set_pass_observer([](int pass) { s_pass(pass); });
    testing::internal::CaptureStdout();
    savestate_menu_host_pause_loop();
    testing::internal::GetCapturedStdout();
    EXPECT_GE(at, steps.size() - 1);
    EXPECT_EQ(savestate_menu_open, 0) << "F7 after its release closes";
    EXPECT_NE(g_savestate_input_guard_max_until, 0u) << "leaving arms the input guard";
}

TEST_F(MenuLoops, HeldDirectionStepsAtOnceThenEvery160MsAndWraps) {
    VirtualPad& pad = attach();
    set_player(0, "gamepad");
    refresh_player_devices();
    savestate_menu_open = 1;
    savestate_menu_slot = 10;
    // Times are the loop's own clock readings, so a slow test thread cannot
    // shorten the gaps it sees.
    struct Step {
        uint32_t ms;
        int slot;
        int pass;
    };
    std::vector<Step> steps;
    int last = savestate_menu_slot;
    s_pass = [&](int pass) {
        if (pass == 0) {
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
            SDL_GameControllerUpdate();
            return;
        }
        if (savestate_menu_slot != last) {
            steps.push_back({savestate_menu_last_step_ms(), savestate_menu_slot, pass});
            last = savestate_menu_slot;
        }
        // Held for three steps, however long the passes take.
        if (steps.size() >= 3) {
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
            SDL_GameControllerUpdate();
            push_key(SDL_SCANCODE_ESCAPE, true);
        }
        ASSERT_LT(pass, 400);
    };
    savestate_menu_set_pass_observer([](int pass) { s_pass(pass); });
    savestate_menu_host_pause_loop();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0].slot, 11);
    EXPECT_EQ(steps[1].slot, 0) << "the twelfth slot wraps to the first";
    EXPECT_EQ(steps[2].slot, 1);
    EXPECT_EQ(steps[0].pass, 1) << "the first step comes at once, in the first pass that sees the press";
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].ms - steps[i - 1].ms, 160u) << i;
}

// A button already held when the menu opens is no press in it: Cross held
// while F7 opens the menu loads nothing until it is pressed again.
TEST_F(MenuLoops, AButtonHeldWhenTheSaveStateMenuOpensIsNoPress) {
    VirtualPad& pad = attach();
    set_player(0, "gamepad");
    refresh_player_devices();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_GameControllerUpdate();
    savestate_menu_open = 1;
    std::string seen;
    s_pass = [&](int pass) {
        if (pass < 2) seen += host_osd_notice();
        if (pass == 2) push_key(SDL_SCANCODE_ESCAPE, true);
        ASSERT_LT(pass, 10);
    };
    savestate_menu_set_pass_observer([](int pass) { s_pass(pass); });
    savestate_menu_host_pause_loop();
    EXPECT_EQ(seen, "") << "the held Cross asked for a load";
    EXPECT_STREQ(host_osd_notice(), "Save states closed");
}

TEST_F(MenuLoops, RuntimeMenuChordOpensClosesAndDoesNotReopenWhileHeld) {
    VirtualPad& pad = attach();
    set_player(0, "gamepad");
    refresh_player_devices();
    ingame_menus_startup(nullptr, "");
    auto chord = [&](bool down) {
        pad.button(SDL_CONTROLLER_BUTTON_BACK, down);
        pad.button(SDL_CONTROLLER_BUTTON_LEFTSTICK, down);
        SDL_GameControllerUpdate();
    };
    chord(true);
    runtime_menu_chord_poll();
    ASSERT_TRUE(psx_runtime_menu_is_open()) << "the chord opens the runtime menu";
    s_pass = [&](int pass) {
        if (pass == 1) {
            EXPECT_TRUE(psx_runtime_menu_is_open()) << "the chord held from opening does not close it";
            chord(false);
        }
        if (pass == 2) chord(true);  // a new press closes it
        ASSERT_LT(pass, 40);
    };
    runtime_menu_set_pass_observer([](int pass) { s_pass(pass); });
    runtime_menu_host_loop();
    EXPECT_FALSE(psx_runtime_menu_is_open());
    runtime_menu_chord_poll();
    EXPECT_FALSE(psx_runtime_menu_is_open()) << "still held after closing: no reopening";
    chord(false);
    runtime_menu_chord_poll();
    chord(true);
    runtime_menu_chord_poll();
    EXPECT_TRUE(psx_runtime_menu_is_open());
    psx_runtime_menu_close();
}

// The chord opens the runtime menu over an open save-state menu: that menu
// is closed first, as the chord's own rule says.
TEST_F(MenuLoops, TheRuntimeMenuChordClosesAnOpenSaveStateMenu) {
    VirtualPad& pad = attach();
    set_player(0, "gamepad");
    refresh_player_devices();
    ingame_menus_startup(nullptr, "");
    savestate_menu_open = 1;
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    pad.button(SDL_CONTROLLER_BUTTON_LEFTSTICK, true);
    SDL_GameControllerUpdate();
    runtime_menu_chord_poll();
    EXPECT_EQ(savestate_menu_open, 0);
    EXPECT_TRUE(psx_runtime_menu_is_open());
    psx_runtime_menu_close();
}

TEST_F(MenuLoops, RuntimeMenuButtonsNavigateOnlyOnNewPresses) {
    VirtualPad& pad = attach();
    set_player(0, "gamepad");
    refresh_player_devices();
    ingame_menus_startup(nullptr, "");
    pad.button(SDL_CONTROLLER_BUTTON_A, true);  // held when the menu opens
    SDL_GameControllerUpdate();
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    RecompRuntimeUi* ui = psx_runtime_menu_model();
    s_pass = [&](int pass) {
        if (pass == 0) {
            EXPECT_EQ(ui->in_page, 0u) << "a button held at opening does not act";
            pad.button(SDL_CONTROLLER_BUTTON_A, false);
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        }
        if (pass == 1) {
            EXPECT_EQ(ui->section, 1u);
            pad.button(SDL_CONTROLLER_BUTTON_A, true);
        }
        if (pass == 2) {
            EXPECT_EQ(ui->in_page, 1u);
            pad.button(SDL_CONTROLLER_BUTTON_B, true);
        }
        if (pass == 3) {
            EXPECT_EQ(ui->in_page, 0u);
            push_key(SDL_SCANCODE_BACKSPACE, true);
        }
        SDL_GameControllerUpdate();
        ASSERT_LT(pass, 40);
    };
    runtime_menu_set_pass_observer([](int pass) { s_pass(pass); });
    runtime_menu_host_loop();
    EXPECT_FALSE(psx_runtime_menu_is_open()) << "back at the section list closes";
    EXPECT_EQ(psx_runtime_menu_take_quit(), 0);
}

// Every pass of the save-state, runtime menu and host pause loops beats the
// starvation watchdog once; the pause loop's poll of the debug server beats
// once more, as every poll does.
TEST_F(MenuLoops, EveryPassOfTheMenuLoopsBeatsTheStarvationWatchdogOnce) {
    set_player(0, "keyboard");
    int passes = 0;
    starvation_ring_reset();
    s_pass = [&](int pass) {
        passes = pass + 1;
        if (pass == 4) savestate_menu_open = 0;
    };
    savestate_menu_open = 1;
    savestate_menu_set_pass_observer([](int pass) { s_pass(pass); });
    savestate_menu_host_pause_loop();
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(starvation_watchdog_heartbeats(), 5u) << "the save-state menu";

    passes = 0;
    starvation_ring_reset();
    ASSERT_EQ(psx_host_pause_push("host"), 1);
    s_pass = [&](int pass) {
        passes = pass + 1;
        if (pass == 4) psx_host_pause_pop();
    };
    host_pause_set_pass_observer([](int pass) { s_pass(pass); });
    host_pause_loop();
    host_pause_set_pass_observer(nullptr);
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(starvation_watchdog_heartbeats(), 10u) << "the host pause loop: its own beat and its poll's";

    passes = 0;
    starvation_ring_reset();
    ingame_menus_startup(nullptr, "");
    psx_runtime_menu_open();
    ASSERT_TRUE(psx_runtime_menu_is_open());
    s_pass = [&](int pass) {
        passes = pass + 1;
        if (pass == 4) psx_runtime_menu_close();
    };
    runtime_menu_set_pass_observer([](int pass) { s_pass(pass); });
    runtime_menu_host_loop();
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(starvation_watchdog_heartbeats(), 5u) << "the runtime menu";
    starvation_ring_reset();
}

// What the savestate layer reports back reaches the player with the slot
// as shown (1..12) and the quick slot by name; a missing quick save is named
// as such.
TEST_F(MenuLoops, SaveStateResultsAreShownWithTheSlotAsThePlayerSeesIt) {
    struct Case {
        int is_load, slot, ok;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, 1, "Saved slot 1"}, Case{0, 11, 1, "Saved slot 12"}, Case{0, 12, 1, "Quick saved"},
                          Case{1, 4, 1, "Loaded slot 5"}, Case{1, 12, 1, "Quick loaded"},
                          Case{1, 3, 0, "Load failed slot 4"}, Case{1, 12, 0, "Quick load failed"},
                          Case{0, 7, 0, "Save failed slot 8"}, Case{0, 12, 0, "Quick save failed"}}) {
        SCOPED_TRACE(c.text);
        host_osd_reset();
        psx_frontend_on_savestate_notify(c.is_load, c.slot, c.ok);
        EXPECT_STREQ(host_osd_notice(), c.text);
    }
    host_osd_reset();
    EXPECT_EQ(savestate_submit_slot(12, 0), 0);
    EXPECT_STREQ(host_osd_notice(), "No quick save exists");
    EXPECT_EQ(savestate_submit_slot(13, 0), 0) << "no slot past the quick one";
}

TEST(RewindNavigation, HostPadStickBytes) {
    EXPECT_EQ(rewind_stick_from_host_byte(0), -1);
    EXPECT_EQ(rewind_stick_from_host_byte(65), -1);
    EXPECT_EQ(rewind_stick_from_host_byte(66), 0);
    EXPECT_EQ(rewind_stick_from_host_byte(128), 0);
    EXPECT_EQ(rewind_stick_from_host_byte(190), 0);
    EXPECT_EQ(rewind_stick_from_host_byte(191), 1);
    EXPECT_EQ(rewind_stick_from_host_byte(255), 1);
}

}  // namespace
