// The runtime pause menu's items and its answers to the model's callbacks.
#include "host/menus/psx_runtime_menu.h"

#include "host/menus/overlay_menu.h"
#include "state/state_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

RecompRuntimeUi* s_ui = nullptr;
int s_plain = 0;
bool s_have_host = false;
PsxRuntimeMenuHost s_host{};
int s_disc = 0;
int s_quit = 0;
int s_fallback_enabled = 1;
int s_plain_fullscreen_mode = 1;
char s_mounted[64] = {};
char s_status[128] = {};
RecompRuntimeUiItem s_items[6];
std::vector<uint32_t> s_image;

const char* const kPlainFullscreen[] = {"Off", "On"};
const char* const kFullscreen[] = {"Windowed", "Borderless", "Exclusive"};
const char* const kWindowScale[] = {"1x", "2x", "3x", "4x"};

constexpr RecompRuntimeUiItem row(const char* id, const char* section, const char* label, const char* help,
                                  uint32_t kind, int32_t min = 0, int32_t max = 0, int32_t step = 0,
                                  const char* const* choices = nullptr, size_t count = 0) {
    return RecompRuntimeUiItem{id, section, label, help, kind, min, max, step, choices, count, nullptr};
}

bool is(const RecompRuntimeUiItem* item, const char* id) { return item && item->id && std::strcmp(item->id, id) == 0; }

// The host setting an item stands for, or -1.
int setting_of(const RecompRuntimeUiItem* item) {
    if (is(item, "display.fullscreen")) return kRuntimeSettingFullscreen;
    if (is(item, "display.window_scale")) return kRuntimeSettingWindowScale;
    if (is(item, "audio.volume")) return kRuntimeSettingVolume;
    return -1;
}

int disc_count() { return menu_discs().count(); }

bool discs_changeable() { return disc_count() >= 2 && !psx_netplay_active(); }

size_t build_items() {
    size_t n = 0;
    if (s_plain) {
        s_items[n++] = row("system.resume", "Menu", "Resume", "Back to the game.", RUI_ITEM_ACTION);
        s_items[n++] = row("display.fullscreen", "Menu", "Fullscreen", "Whole screen or a window (also F11).",
                           RUI_ITEM_CHOICE, 0, 1, 1, kPlainFullscreen, 2);
        s_items[n++] = row("audio.volume", "Menu", "Volume", "Sound volume.", RUI_ITEM_RANGE, 0, 100, 5);
        s_items[n++] = row("system.start_screen", "Menu", "Start screen", "Saves, controls and settings.",
                           RUI_ITEM_ACTION);
        s_items[n++] = row("system.quit", "Menu", "Quit game", "Unsaved progress is lost.", RUI_ITEM_ACTION);
        return n;
    }
    if (disc_count() >= 2) {
        s_items[n++] = row("media.disc", "Disc", "Selected disc", "Choose a disc, then select Insert disc and resume.",
                           RUI_ITEM_RANGE, 1, disc_count(), 1);
        s_items[n++] = row("media.insert", "Disc", "Insert disc and resume",
                           "Change the disc while keeping your game running.", RUI_ITEM_ACTION);
    }
    if (s_have_host) {
        s_items[n++] = row("display.fullscreen", "Display", "Fullscreen", "Windowed, borderless or exclusive fullscreen.",
                           RUI_ITEM_CHOICE, 0, 2, 1, kFullscreen, 3);
        s_items[n++] = row("display.window_scale", "Display", "Window size",
                           "Window width in steps of 320 pixels; windowed mode only.", RUI_ITEM_CHOICE, 1, 4, 1,
                           kWindowScale, 4);
        s_items[n++] = row("audio.volume", "Audio", "Volume", "Host output volume.", RUI_ITEM_RANGE, 0, 100, 5);
    }
    s_items[n++] = row("system.resume", "Game", "Resume", "Return to your game without changing discs.",
                       RUI_ITEM_ACTION);
    return n;
}

int cb_enabled(void*, const RecompRuntimeUiItem* item) {
    const int id = setting_of(item);
    if (id >= 0) return !s_host.setting_enabled || s_host.setting_enabled(s_host.user, id) ? 1 : 0;
    if (item && item->id && std::strncmp(item->id, "media.", 6) == 0) return discs_changeable() ? 1 : 0;
    return 1;
}

int cb_get(void*, const RecompRuntimeUiItem* item, int* out) {
    const int id = setting_of(item);
    if (id < 0) {
        *out = s_disc;
        return 1;
    }
    if (!s_have_host || !s_host.setting_get(s_host.user, id, out)) return 0;
    if (s_plain && id == kRuntimeSettingFullscreen && *out != 0) {
        s_plain_fullscreen_mode = *out;
        *out = 1;
    }
    return 1;
}

int cb_set(void*, const RecompRuntimeUiItem* item, int value) {
    if (is(item, "media.disc")) return psx_runtime_menu_select_disc(value);
    const int id = setting_of(item);
    if (id < 0 || !s_have_host || !cb_enabled(nullptr, item)) return 0;
    if (s_plain && id == kRuntimeSettingFullscreen) value = value != 0 ? s_plain_fullscreen_mode : 0;
    return s_host.setting_set(s_host.user, id, value) ? 1 : 0;
}

int cb_action(void*, const RecompRuntimeUiItem* item) {
    if (is(item, "media.insert")) {
        psx_runtime_menu_insert();
        return 0;
    }
    if (is(item, "system.quit")) s_quit = 1;
    else if (is(item, "system.start_screen")) s_quit = 2;
    psx_runtime_menu_close();
    return 0;
}

}  // namespace

void psx_runtime_menu_set_plain(int on) { s_plain = on != 0; }

void psx_runtime_menu_set_host(const PsxRuntimeMenuHost* host) {
    s_have_host = host && host->setting_get && host->setting_set;
    s_host = s_have_host ? *host : PsxRuntimeMenuHost{};
}

void psx_runtime_menu_init() {
    recomp_runtime_ui_destroy(s_ui);
    s_ui = nullptr;
    s_disc = 0;
    s_fallback_enabled = 1;
    if (s_plain && !s_have_host) return;
    if (!s_plain && disc_count() < 2 && !s_have_host) return;
    RecompRuntimeUiDesc d{};
    d.title = s_plain ? "Paused" : "Game menu";
    d.subtitle = s_mounted;
    d.items = s_items;
    d.item_count = build_items();
    d.get_value = cb_get;
    d.set_value = cb_set;
    d.action = cb_action;
    d.enabled = cb_enabled;
    d.theme_key = "psx";
    d.accept_hint = s_plain ? "Enter / A" : "Enter / Cross";
    d.back_hint = s_plain ? "Esc / B" : "Esc / Circle";
    s_ui = recomp_runtime_ui_create(&d);
}

int psx_runtime_menu_open() {
    if (!s_ui || !s_fallback_enabled || psx_netplay_active()) return 0;
    s_quit = 0;
    const int mounted = menu_discs().mounted();
    s_disc = mounted > 0 ? mounted : 1;
    if (s_plain) std::snprintf(s_mounted, sizeof s_mounted, "The game is waiting");
    else if (disc_count() < 2) std::snprintf(s_mounted, sizeof s_mounted, "Paused");
    else if (mounted > 0) std::snprintf(s_mounted, sizeof s_mounted, "Mounted: Disc %d", mounted);
    else std::snprintf(s_mounted, sizeof s_mounted, "No disc inserted");
    recomp_runtime_ui_open(s_ui);
    recomp_runtime_ui_set_status(s_ui, nullptr);
    if (s_plain) recomp_runtime_ui_open_section(s_ui, "Menu");
    return 1;
}

void psx_runtime_menu_close() { recomp_runtime_ui_close(s_ui); }

int psx_runtime_menu_is_open() { return recomp_runtime_ui_is_open(s_ui); }

RecompRuntimeUi* psx_runtime_menu_model() { return s_ui; }

int psx_runtime_menu_selected_disc() { return s_disc; }

void psx_runtime_menu_input(int code, int repeat) {
    if (code < 0 || code > RUI_INPUT_ACCEPT) return;
    if (s_plain && code == RUI_INPUT_BACK) {
        if (!repeat) psx_runtime_menu_close();
        return;
    }
    recomp_runtime_ui_handle_input(s_ui, static_cast<uint32_t>(code), 1, repeat ? 1u : 0u);
}

int psx_runtime_menu_select_disc(int n) {
    if (!psx_runtime_menu_is_open() || n < 1 || n > disc_count() || psx_netplay_active()) return 0;
    s_disc = n;
    return 1;
}

int psx_runtime_menu_insert() {
    if (!psx_runtime_menu_is_open()) return 0;
    const int rc = menu_discs().cycle(s_disc, 1);
    if (rc == 0) {
        psx_runtime_menu_close();
        return 1;
    }
    if (menu_discs().mounted() <= 0) std::snprintf(s_mounted, sizeof s_mounted, "No disc inserted");
    std::snprintf(s_status, sizeof s_status, "%s",
                  rc == 4 ? "Could not open that disc. Check its image files and try again."
                          : "Disc changes are unavailable in this game mode.");
    recomp_runtime_ui_set_status(s_ui, s_status);
    return 0;
}

int psx_runtime_menu_take_quit() { return std::exchange(s_quit, 0); }

void psx_runtime_menu_set_fallback_enabled(int on) {
    s_fallback_enabled = on != 0;
    if (!on) psx_runtime_menu_close();
}

int psx_runtime_menu_overlay_image(const uint32_t** pixels, int* w, int* h) {
    if (!psx_runtime_menu_is_open()) {
        if (pixels) *pixels = nullptr;
        if (w) *w = 0;
        if (h) *h = 0;
        return 0;
    }
    s_image.assign(static_cast<size_t>(kRuntimeMenuWidth) * kRuntimeMenuHeight, kRuntimeMenuBackdrop);
    recomp_runtime_ui_render_argb8888(s_ui, s_image.data(), kRuntimeMenuWidth, kRuntimeMenuHeight,
                                      kRuntimeMenuWidth * 4);
    if (pixels) *pixels = s_image.data();
    if (w) *w = kRuntimeMenuWidth;
    if (h) *h = kRuntimeMenuHeight;
    return 1;
}

void psx_runtime_menu_reset() {
    recomp_runtime_ui_destroy(s_ui);
    s_ui = nullptr;
    s_plain = 0;
    s_have_host = false;
    s_host = PsxRuntimeMenuHost{};
    s_disc = 0;
    s_quit = 0;
    s_fallback_enabled = 1;
    s_plain_fullscreen_mode = 1;
    s_mounted[0] = s_status[0] = '\0';
    s_image.clear();
    s_image.shrink_to_fit();
}
