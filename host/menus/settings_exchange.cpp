#include "host/menus/settings_exchange.h"

#include "host/audio/host_volume.h"
#include "host/menus/overlay_menu.h"

#include <cstring>
#include <mutex>

namespace {

PsxHostVideoSettings current_video() {
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    return g_ovl_video_current;
}

int vsync_code(int vsync) {
    switch (vsync) {
    case 2: return 4;
    case 0: return 2;
    case -1: return 3;
    default: return 1;
    }
}

int vsync_value(int code) {
    switch (code) {
    case 4: return 2;
    case 2: return 0;
    case 3: return -1;
    default: return 1;
    }
}

}  // namespace

void mh_launcher_settings_get(RecompLauncherCSettings* out) {
    if (!out) return;
    const PsxHostVideoSettings v = current_video();
    out->fullscreen = v.fullscreen;
    out->volume = host_volume_get();
    out->frame_generation = v.frame_generation;
    out->renderer_index = v.renderer;
    out->render_thread = v.render_thread;
    out->present_thread = v.present_thread;
    out->vsync = vsync_code(v.vsync);
    for (int p = 0; p < kInputPlayers; ++p) {
        const PlayerInput& h = g_players[p];
        out->input_source[p] = h.adopted ? static_cast<int>(kDeviceKeyboard) : static_cast<int>(h.device);
        out->controller_type[p] = static_cast<int>(h.mode);
        out->deadzone[p] = (h.deadzone * 100 + 16383) / 32767;
        char* name = out->gamepad_guid[p];
        const size_t n = strnlen(h.device_text, sizeof h.device_text);
        const size_t cut = n < sizeof out->gamepad_guid[p] - 1 ? n : sizeof out->gamepad_guid[p] - 1;
        std::memcpy(name, h.device_text, cut);
        name[cut] = '\0';
        out->pad_slot[p] = static_cast<int>(h.instance);
    }
}

PsxHostVideoSettings mh_launcher_settings_video(const RecompLauncherCSettings& record,
                                                const PsxHostVideoSettings& current) {
    PsxHostVideoSettings v = current;
    v.fullscreen = record.fullscreen == 0 ? 0 : (v.fullscreen != 0 ? v.fullscreen : 1);
    v.frame_generation = record.frame_generation != 0;
    v.renderer = record.renderer_index;
    v.render_thread = record.render_thread != 0;
    v.present_thread = record.present_thread != 0;
    v.vsync = vsync_value(record.vsync);
    return v;
}

int mh_launcher_settings_apply(const RecompLauncherCSettings* record) {
    if (!record) return 0;
    const PsxHostVideoSettings v = mh_launcher_settings_video(*record, current_video());
    {
        // A second apply before the emulation thread took the first replaces it.
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        g_ovl_ls_post = *record;
        g_ovl_ls_pending = 1;
    }
    return mh_restart_bits(v);
}
