// The game's motor commands to host feedback, once per host frame: DualShock
// vibration into gamepad rumble, JogCon motor commands into constant-force
// and spring effects on a steering wheel (an experimental feature the
// player switches on), and rumble pulses that mods request. Emulation
// thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/input/input_players.h"

struct PsxJogconFfb {
    int16_t constant;
    uint16_t spring;
};

// The operations the force-feedback step plays commands through.
struct PsxJogconHapticBackend {
    JogconHaptic* record;
    void (*play)(JogconHaptic* record, const PsxJogconFfb* command, uint32_t length_ms);
    void (*stop)(JogconHaptic* record);
};

extern bool g_jogcon_ffb;
extern uint32_t g_rumble_vblank;

void update_controller_rumble();
extern "C" int psx_mod_set_host_rumble(unsigned port, int small_on, unsigned large);
void psx_jogcon_ffb_set_player_enabled(int enabled);
bool psx_jogcon_ffb_player_enabled();

int psx_jogcon_haptic_open(JogconHaptic* record, SDL_Joystick* joystick);
void psx_jogcon_haptic_close(JogconHaptic* record);
void psx_jogcon_haptic_backend(PsxJogconHapticBackend* out, JogconHaptic* record);
// Stops every effect of the record's device (the backend's stop).
void jogcon_haptic_stop(JogconHaptic& record);
// Stops every player's running force-feedback effect (menu loops).
void jogcon_ffb_stop_all();

// The force command of a JogCon motor command and strength byte.
PsxJogconFfb jogcon_ffb_command(uint8_t command, uint8_t strength, bool invert);

// The game-start reset: every mod rumble entry cleared.
void rumble_reset_mod_entries();
// Mod rumble, the switch and the counters back to program start (tests).
void rumble_reset();
