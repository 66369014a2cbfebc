#include "launcher/model/gate.h"

#include "launcher/model/extras.h"
#include "launcher/model/model.h"
#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/wizard.h"
#include "launcher/model/system_profiles.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr const char* kButtonNames[] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
constexpr const char* kHotkeyNames[] = {"Fullscreen",      "Reset",           "Pause",          "Pause (dimmed)",
                                        "Fast-forward",    "Window bigger",   "Window smaller", "Volume up",
                                        "Volume down",     "FPS readout",     "Toggle renderer", "Solar level up",
                                        "Solar level down", "Resume live solar", "Rewind",       "Save states menu",
                                        "Open launcher",   "Fast-forward toggle", "Quick save",  "Quick load",
                                        "Screenshot"};
constexpr const char* kViewNames[] = {"Dashboard", "Settings", "Controller", "Netplay",
                                      "Mods",      "Assist Tools", "Credits", "Lobby"};

template <size_t N>
const char* name_in(const char* const (&names)[N], int index) {
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : "?";
}

}  // namespace

extern "C" {

int launcher_model_can_launch(const LauncherModel* m) {
    // A chosen file whose size could not be measured is no content.
    if (!m || !m->rom_chosen || std::strcmp(m->rom_size_text, "--") == 0) return 0;
    if (m->rom_patches_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]) return 0;
    if (m->system_profile && m->system_profile->disc_platform) {
        if (m->disc_verdict != 1 && m->disc_verdict != 2) return 0;
    } else if (launcher_model_rom_has_fingerprint(m) && m->rom_verdict != 1) {
        return 0;
    }
    if (m->bios_applies && launcher_model_bios_missing(m)) return 0;
    if (launcher_model_own_bios_refused(m)) return 0;
    if (m->job_running) return 0;
    return launcher_model_tpak_blocking_port(m) < 0 ? 1 : 0;
}

void launcher_model_request_skip_toggle(LauncherModel* m) {
    if (!m) return;
    if (m->settings.skip_launcher) m->settings.skip_launcher = 0;
    else m->skip_prompt_open = true;
}

void launcher_model_skip_confirm(LauncherModel* m) {
    if (!m) return;
    m->settings.skip_launcher = 1;
    m->skip_prompt_open = false;
}

void launcher_model_skip_cancel(LauncherModel* m) {
    if (m) m->skip_prompt_open = false;
}

void launcher_model_set_audio_device(LauncherModel* m, const char* name) {
    if (m) std::snprintf(m->settings.audio_device, sizeof m->settings.audio_device, "%s", name ? name : "");
}

const char* launcher_model_audio_device_label(const LauncherModel* m) {
    return m && m->settings.audio_device[0] ? m->settings.audio_device : "(system default)";
}

const char* launcher_model_scale_label(const LauncherModel* m) {
    static char text[16];
    const int scale = m ? m->settings.window_scale : 0;
    std::snprintf(text, sizeof text, "%dx", scale <= 0 ? 1 : scale);
    return text;
}

const char* launcher_model_freq_label(const LauncherModel* m) {
    static char text[16];
    std::snprintf(text, sizeof text, "%d Hz", m ? m->settings.audio_rate : 0);
    return text;
}

const char* launcher_button_name(int index) { return name_in(kButtonNames, index); }
const char* launcher_hotkey_name(int index) { return name_in(kHotkeyNames, index); }
const char* launcher_view_name(int index) { return name_in(kViewNames, index); }

const char* launcher_model_relay_error_text(const char* code, int flag) {
    if (!code || !code[0]) return nullptr;
    if (std::strcmp(code, "ice_not_connected") == 0)
        return "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show "
               "connected, remove anyone stuck, and press Play again. Spectators can't join a match carried by the "
               "host.";
    if (std::strcmp(code, "host_relay_unproven") == 0)
        return "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
               "connected, then press Play again.";
    if (std::strcmp(code, "host_relay_spectators") == 0)
        return "A match carried by the host can't include spectators. Remove them and press Play again.";
    if (std::strcmp(code, "relay_unavailable") == 0) {
        return flag ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to "
                      "show connected and remove any spectators."
                    : "Couldn't start through the host. A guest can't reach your port, or no public endpoint was "
                      "found. Check port forwarding/UPnP and remove any spectators.";
    }
    return nullptr;
}

}  // extern "C"
