// The input files and texts, picked by the first byte: keybinds.ini (the
// keyboard pad bindings, read, written and read again: a saved file reads
// back to the same bindings), config.ini's KeyMap section (the host
// hotkeys), input.ini (the gamepad maps and a source list) and a replay's
// settings text (applied with a small mismatch buffer).
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "host/input/psx_keybinds.h"
#include "host/replay/replay_host.h"
#include "runtime/sio/sio.h"

namespace {

void keybinds(const std::string& text) {
    psx_keybinds_reset();
    psx_keybinds_load_text(text, "keybinds.ini");
    const std::string saved = psx_keybinds_text();
    psx_keybinds_reset();
    psx_keybinds_load_text(saved, "keybinds.ini");
    if (psx_keybinds_text() != saved) {
        std::fprintf(stderr, "a saved keybinds.ini does not read back the same\n");
        std::abort();
    }
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    for (int player = 1; player <= 2; ++player) (void)psx_keybinds_pad_word(keys, player);
}

void host_keys(const std::string& text) {
    host_keymap_reset();
    host_keymap_load_text(text);
    char label[64];
    for (int a = 0; a < kHostKeyActionCount; ++a) {
        (void)host_keymap_label(a, label, sizeof label);
        (void)host_keymap_match(a, SDLK_F5, 0);
    }
}

void gamepad_maps(const std::string& text) {
    controller_map_reset();
    load_input_config_text(text);
    (void)parse_source_list(text);
}

void replay_settings(const std::string& text) {
    char mismatch[48];
    replay_settings_apply_text(text.c_str(), mismatch, sizeof mismatch);
    if (std::string(mismatch).size() >= sizeof mismatch) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Pick in;
    if (!Tamarind::fuzz::pick(data, size, 4, in)) return 0;
    const std::string text(reinterpret_cast<const char*>(in.data), in.size);
    switch (in.choice) {
    case 0: keybinds(text); break;
    case 1: host_keys(text); break;
    case 2: gamepad_maps(text); break;
    default:
        // The text a replay file holds ends at its first NUL.
        replay_settings(text);
        sio_reset_all();
        break;
    }
    return 0;
}
