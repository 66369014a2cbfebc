// The five host players, one per emulated port: which host device drives
// the port, the open gamepad and its identity, the controller mode and dead
// zone, and the rumble and force-feedback bookkeeping of that gamepad.
// Gamepads are opened lazily and re-assigned when controllers come and go.
// Emulation thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

inline constexpr int kInputPlayers = 5;

enum PlayerDevice : uint32_t {
    kDeviceNone = 0,
    kDeviceKeyboard = 1,
    kDeviceGamepad = 2,
    kDeviceMouse = 3,
    kDeviceGuncon = 4,
};

enum ControllerMode : uint32_t { kModeAnalog = 1, kModeDigital = 2, kModeNegcon = 3 };

inline constexpr uint32_t kNoInstance = 0xFFFFFFFFu;

// A steering wheel's force-feedback device and its two effects.
struct JogconHaptic {
    SDL_Haptic* haptic = nullptr;
    int32_t constant_id = -1;
    int32_t spring_id = -1;
    int16_t last_constant = 0;
    uint16_t last_spring = 0;
    int32_t running = 0;
};

struct PlayerInput {
    uint32_t device = kDeviceNone;
    char device_text[40] = {};  // GUID of the chosen or opened gamepad; empty: any
    uint32_t mode = kModeAnalog;
    int32_t deadzone = 3277;  // below 1: the global controller_deadzone
    SDL_GameController* gamepad = nullptr;
    uint32_t instance = kNoInstance;
    uint32_t pinned_instance = kNoInstance;
    uint8_t last_small = 0;
    uint8_t last_large = 0;
    uint8_t rumble_sent = 0;
    uint8_t rumble_refusal_logged = 0;
    uint8_t steering_wheel = 0;
    uint8_t adopted = 0;  // player 1 switched from keyboard to a controller automatically
    JogconHaptic jogcon;
    uint8_t haptic_tried = 0;
};

extern PlayerInput g_players[kInputPlayers];

// Sets the mode and the device from a settings or menu name: "none",
// "keyboard", "mouse", "guncon", "auto"/"gamepad"/"controller" (any
// gamepad), or a gamepad GUID that pins one controller.
void set_player_device(PlayerInput& player, const std::string& name, int mode);
// Finds and opens a gamepad for a gamepad player (slot = player index).
void open_player(PlayerInput& player, int slot);
// Releases the player's gamepad and force-feedback device.
void close_player(PlayerInput& player);
void close_all_players();
// Re-evaluates all five players and keeps each port's serial-port profile
// in line with its player.
void refresh_player_devices();

bool psx_controller_name_is_wheel(const char* name);
// Whether any of the five players uses the device kind.
bool any_player_uses(uint32_t device);
// The player's axis threshold (its own dead zone, or the global one).
int player_threshold(const PlayerInput& player);

// Players and the presentation memory back to program start (tests).
void input_players_reset();
