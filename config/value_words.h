// Settings written as words: internal resolution ("4x", "1080p", "display"),
// aspect ratio ("16:9") and pad mode ("analog", "digital").
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// One internal-resolution word. Values: -(100 + N) for N times the console's
// resolution, 1 native, another positive value an output height in lines,
// -1 match the display, -2 automatic.
typedef struct PsxIrPreset {
    const char* word;
    const char* label;
    int value;
} PsxIrPreset;

enum { PSX_IR_PRESET_COUNT = 41 };
extern const PsxIrPreset k_psx_ir_presets[PSX_IR_PRESET_COUNT];

// A preset word (ASCII case ignored) or a line count 2..8640. Writes *out
// only on success.
bool psx_ir_parse(const char* text, int* out);

#ifdef __cplusplus
}

#include <string>
#include <string_view>

namespace TamarindV4 {

// Pad modes.
enum : int { kPadAnalog = 1, kPadDigital = 2, kPadNegcon = 3 };

// "W:H" with W and H 1..99, no narrower than 4:3 and no wider than 32:9.
// Writes both outputs only on success.
bool parse_aspect_ratio(std::string_view text, int& out_width, int& out_height);

// game.toml form: "analog" 1, "digital" 2 (any case), anything else the
// fallback; "hybrid" throws std::runtime_error.
int pad_mode_from_string(std::string_view text, int fallback);

// settings.toml form: "negcon" 3, "hybrid" and "analog" 1, "digital" 2, else
// the fallback. Never throws.
int pad_mode_from_settings_string(std::string_view text, int fallback);

// 2 "digital", 3 "negcon", anything else "analog".
std::string pad_mode_to_string(int mode);

// Each byte through the C locale's tolower.
std::string ascii_lower(std::string_view text);
// Letters a to z upper-cased, every other byte kept.
std::string ascii_upper(std::string_view text);

}  // namespace TamarindV4
#endif
