// The host's cost of one frame's input: the event drain, sampling four
// players into the emulated ports (player 1 on the keyboard, players 2 to 4
// on virtual game controllers behind a multitap, sticks deflected), the
// override steps and rumble. SDL runs its dummy video driver.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "host/frame/host_frame.h"
#include "host/input/host_input.h"
#include "host/startup/start_flags.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/sio/sio_pads.h"

namespace {

struct Pads {
    std::vector<SDL_Joystick*> joysticks;
    Pads(int n) {
        for (int i = 0; i < n; ++i) {
            SDL_VirtualJoystickDesc d{};
            d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            d.naxes = SDL_CONTROLLER_AXIS_MAX;
            d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
            d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
            d.name = "Bench Pad";
            const int index = SDL_JoystickAttachVirtualEx(&d);
            SDL_Joystick* j = SDL_JoystickOpen(index);
            SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 12000 * (i + 1));
            SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
            joysticks.push_back(j);
        }
    }
    ~Pads() {
        for (SDL_Joystick* j : joysticks) SDL_JoystickClose(j);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    }
};

void BM_InputFrameFourPlayers(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    psx_runtime_reset_all();
    host_input_reset_all();
    g_headless = 0;
    {
        Pads pads(3);
        set_player_device(g_players[0], "keyboard", kModeAnalog);
        for (int i = 1; i < 4; ++i) set_player_device(g_players[i], "gamepad", kModeAnalog);
        sio_set_multitap(1);
        g_offline_pad_count = 4;
        drain_host_events();
        refresh_player_devices();
        for (auto _ : state) {
            drain_host_events();
            mod_controller_source_begin_frame();
            sample_pad_into_sio(-1);
            apply_input_override_port2(-1);
            apply_input_override_seats();
            env_pad_hold_apply();
            update_controller_rumble();
        }
        if (sio_get_pad_buttons_slot(3) == 0xFFFF) state.SkipWithError("player 4's button did not arrive");
        host_input_reset_all();
    }
    g_offline_pad_count = 2;
    psx_runtime_reset_all();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}
BENCHMARK(BM_InputFrameFourPlayers);

}  // namespace
