// Gamepad inputs onto PS1 pad buttons and sticks: the default map of 24
// entries, per-controller maps keyed by SDL joystick GUID, the file
// input.ini that holds both, the evaluation of a map against an open
// gamepad, and the conversion of an SDL stick to the PS1's analog bytes with
// a radial dead zone and an anti-dead zone. Emulation thread only.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PlayerInput;

enum ControllerSourceKind : uint32_t {
    kSourceButton = 1,     // gamepad button index
    kSourceAxisPlus = 2,   // axis index above +threshold
    kSourceAxisMinus = 3,  // axis index below -threshold
};

struct ControllerSource {
    uint32_t kind;
    uint32_t index;
    bool operator==(const ControllerSource&) const = default;
};

struct PsxButtonMap {
    uint16_t mask;  // pad-word bit the entry presses (0 for stick directions)
    const char* name;
    std::vector<ControllerSource> sources;
    uint16_t dpad_alias;  // also pressed in a digital evaluation
};

inline constexpr int kControllerMapEntries = 24;
using ControllerMap = std::array<PsxButtonMap, kControllerMapEntries>;

// Entry indices of the stick directions.
enum : int { kMapLsUp = 16, kMapLsDown, kMapLsLeft, kMapLsRight, kMapRsUp, kMapRsDown, kMapRsLeft, kMapRsRight };

extern ControllerMap controller_map;
extern std::map<std::string, ControllerMap, std::less<>> controller_maps_by_guid;  // found by string_view: no allocation
extern int controller_deadzone;  // 0..32767; threshold of players whose own is below 1

// Loads input.ini beside the program (creating it with the default text,
// by temporary name and rename, when absent), then the keyboard bindings.
void load_input_config(const char* argv0);
// The reader of input.ini's text (the defaults are applied first).
void load_input_config_text(const std::string& text);
// The text a first run writes.
const std::string& input_config_default_text();
// Whether gamepad input is enabled ("[controller] enabled").
bool input_config_enabled();

std::vector<ControllerSource> parse_source_list(const std::string& text);
void apply_sources_to_map(ControllerMap& map, const char* name, const char* sources);
const ControllerMap& controller_map_for(const PlayerInput& player);

// Whether one source is active on the gamepad; sticks_too false skips axis
// sources on the sticks (axes 0..3).
bool controller_source_active(SDL_GameController* pad, const ControllerSource& s, int threshold, bool sticks_too);
// The pad word of a map on a gamepad: active entries clear their mask and,
// when not analog, their D-pad alias. claimed: SDL buttons to skip.
uint16_t controller_map_evaluate(SDL_GameController* pad, const ControllerMap& map, int threshold, bool analog,
                                 uint32_t claimed);

uint16_t pad_buttons_for(const PlayerInput& player, int player_number, bool analog);
void pad_sticks_for(const PlayerInput& player, int player_number, uint8_t sticks[4]);

void psx_stick_to_dualshock(int x, int y, int deadzone, int anti_deadzone, uint8_t* out_x, uint8_t* out_y);
// An SDL trigger value as a byte: 0 at or below 0, 255 at 32767.
uint8_t trigger_to_byte(int value);

// Maps and tuning back to program start (tests).
void controller_map_reset();
