// The built-in PSX menu provider, part one: the provider table, attaching to
// the host table, the item list over the standard set, and the callbacks
// that read and write every setting through the host table's slots. All of
// it runs under the provider's one lock (psx_menu_provider_imgui.cpp holds
// the entry points that take it).
#include "host/menus/psx_menu_provider.h"

#include <cstdio>
#include <cstring>

namespace rui_psx {
namespace {

const char* const kRenderers[] = {"Software", "OpenGL", "Vulkan"};
const int32_t kRendererValues[] = {0, 1, 2};
const char* const kVsync[] = {"Off", "On", "Adaptive", "VRR"};
const int32_t kVsyncValues[] = {0, 1, -1, 2};
const char* const kPortChoices[] = {"Port 1", "Port 2"};
const char* const kIresChoices[] = {"1x (Native)", "2x", "3x", "4x", "5x", "6x", "8x"};
const char* const kAaChoices[] = {"Off", "FXAA", "FXAA (high quality)"};
const char* const kSmoothChoices[] = {"Game default", "Smooth", "Sharp"};
const char* const kTextureChoices[] = {"Game default", "Nearest", "Bilinear", "xBR"};
const char* const kDitherChoices[] = {"Off (true colour)", "Console", "Fine"};

constexpr RecompRuntimeUiItem item(const char* id, const char* section, const char* label, const char* help,
                                   uint32_t kind, int32_t min = 0, int32_t max = 0, int32_t step = 0,
                                   const char* const* choices = nullptr, size_t count = 0,
                                   const int32_t* values = nullptr) {
    return RecompRuntimeUiItem{id, section, label, help, kind, min, max, step, choices, count, values};
}

const PsxMenuHost* g_host = nullptr;
RecompRuntimeUi* g_ui = nullptr;
PsxHostVideoSettings g_video{};
bool g_vsync_overridden = false;
int g_disc = 1;
bool g_pause_in_menu = true;
int g_renderers = 2;
bool g_paused = false;
uint32_t g_restart = 0;
bool g_restart_armed = false;
char g_subtitle[96] = {};
char g_status[160] = {};

RecompRuntimeUiItem g_extra[6] = {
    item("graphics.renderer", "Graphics", "Renderer", "Applies with a restart when the menu closes.", RUI_ITEM_CHOICE, 0,
         1, 1, kRenderers, 2, kRendererValues),
    item("graphics.render_thread", "Graphics", "Render thread",
         "Use a second CPU thread for OpenGL; restarts when this menu closes.", RUI_ITEM_TOGGLE, 0, 1, 1),
    item("graphics.present_thread", "Graphics", "Present thread",
         "Present OpenGL frames on another thread. Requires Render thread; restarts when this menu closes.",
         RUI_ITEM_TOGGLE, 0, 1, 1),
    item("graphics.vsync", "Graphics", "VSync", "Driver synchronization and variable-refresh presentation.",
         RUI_ITEM_CHOICE, 0, 2, 1, kVsync, 3, kVsyncValues),
    item("media.disc", "Disc", "Selected disc", "Choose a disc, then Insert disc and resume.", RUI_ITEM_RANGE, 1, 1,
         1),
    item("media.insert", "Disc", "Insert disc and resume", "Change the disc while the game keeps running.",
         RUI_ITEM_ACTION),
};

const RecompRuntimeUiItem g_session_rows[11] = {
    item("media.reinsert", "Disc", "Reinsert current disc", "Open and close the lid with the same disc.",
         RUI_ITEM_ACTION),
    item("input.controller_port", "Input", "Controller 1 port",
         "Move controller 1 to console port 2 or back, as if the plug were moved. Some games ask for it.",
         RUI_ITEM_CHOICE, 0, 1, 1, kPortChoices, 2),
    item("system.restart_game", "System", "Restart game",
         "Reset the console: the game starts again from its boot screen. Unsaved progress is lost.", RUI_ITEM_ACTION),
    item("graphics.internal_resolution", "Graphics", "Internal resolution",
         "Render the 3D picture at a higher scale. Higher is sharper and uses more GPU.", RUI_ITEM_CHOICE, 0, 6, 1,
         kIresChoices, 7),
    item("graphics.pgxp", "Graphics", "PGXP precision",
         "Steadier 3D: polygons stop wobbling and textures stop warping. Applies with a quick restart.",
         RUI_ITEM_TOGGLE, 0, 1, 1),
    item("graphics.antialiasing", "Graphics", "Antialiasing", "Smooth jagged edges of the finished picture.",
         RUI_ITEM_CHOICE, 0, 2, 1, kAaChoices, 3),
    item("graphics.crt_filter", "Graphics", "CRT filter",
         "A period TV look (colour and scanlines). Applies with a quick restart.", RUI_ITEM_TOGGLE, 0, 1, 1),
    item("display.scanlines", "Display", "Scanlines",
         "Dark gaps between display lines, like a CRT. Uses the CRT filter.", RUI_ITEM_TOGGLE, 0, 1, 1),
    item("display.smoothing", "Display", "Smoothing",
         "How the picture is scaled to the window: Smooth blends pixels, Sharp keeps hard edges.", RUI_ITEM_CHOICE, 0,
         2, 1, kSmoothChoices, 3),
    item("display.texture_filtering", "Display", "Texture filtering",
         "Nearest is the console's look; Bilinear softens; xBR rounds pixel-art edges.", RUI_ITEM_CHOICE, 0, 3, 1,
         kTextureChoices, 4),
    item("display.dithering", "Display", "Dithering",
         "The console's dither pattern. Off shows true colour; Fine dithers at the internal resolution.",
         RUI_ITEM_CHOICE, 0, 2, 1, kDitherChoices, 3),
};

RecompRuntimeUiItem g_items[17];

struct KeyedId {
    const char* id;
    int key;
};
const KeyedId kLook[] = {
    {"display.window_scale", 1},         {"audio.volume", 2},          {"input.controller_port", 3},
    {"media.reinsert", 4},               {"system.restart_game", 5},   {"graphics.internal_resolution", 6},
    {"graphics.pgxp", 7},                {"graphics.crt_filter", 8},   {"graphics.antialiasing", 9},
    {"display.scanlines", 10},           {"display.smoothing", 11},    {"display.texture_filtering", 12},
    {"display.dithering", 14},
};

bool is(const RecompRuntimeUiItem* item, const char* id) { return item && item->id && std::strcmp(item->id, id) == 0; }

bool keyed_slots() { return g_host && g_host->session_get && g_host->session_set && g_host->session_enabled; }

bool netplay() { return g_host && g_host->netplay_active && g_host->netplay_active() != 0; }

int disc_count() { return g_host && g_host->disc_count ? g_host->disc_count() : 0; }

void status(const char* text) {
    std::snprintf(g_status, sizeof g_status, "%s", text);
    recomp_runtime_ui_set_status(g_ui, g_status);
}

void close_menu() { recomp_runtime_ui_close(g_ui); }

// Hands the working video record to the host; the restart it needs is kept.
void apply_video() {
    if (!g_host || !g_host->video_apply) return;
    const int result = static_cast<int>(g_host->video_apply(&g_video));
    if (result < 0) return;  // applied after the netplay match
    g_restart = (static_cast<uint32_t>(result) & 7u) | (g_restart & 0x10000u);
}

int cb_enabled(void*, const RecompRuntimeUiItem* it) {
    if (!it || !it->id) return 1;
    if (const int key = session_of(it); key != 0) return keyed_slots() && g_host->session_enabled(key) ? 1 : 0;
    if (is(it, "graphics.render_thread")) return g_video.renderer == 1 ? 1 : 0;
    if (is(it, "graphics.present_thread")) return g_video.renderer == 1 && g_video.render_thread ? 1 : 0;
    if (is(it, "graphics.vsync")) return g_vsync_overridden ? 0 : 1;
    if (std::strncmp(it->id, "media.", 6) == 0) return disc_count() >= 2 && !netplay() ? 1 : 0;
    return 1;
}

int cb_get(void*, const RecompRuntimeUiItem* it, int* out) {
    if (const int key = session_of(it); key != 0) return keyed_slots() && g_host->session_get(key, out) ? 1 : 0;
    if (is(it, "display.fullscreen")) *out = g_video.fullscreen;
    else if (is(it, "graphics.renderer")) *out = g_video.renderer;
    else if (is(it, "graphics.render_thread")) *out = g_video.render_thread;
    else if (is(it, "graphics.present_thread")) *out = g_video.present_thread;
    else if (is(it, "graphics.vsync")) *out = g_video.vsync;
    else if (is(it, "system.pause_in_menu")) *out = g_pause_in_menu ? 1 : 0;
    else if (is(it, "media.disc")) *out = g_disc;
    else return 0;
    return 1;
}

int cb_set(void*, const RecompRuntimeUiItem* it, int value) {
    if (const int key = session_of(it); key != 0) {
        const int r = keyed_slots() ? g_host->session_set(key, value) : 0;
        if (r == 2) g_restart |= 0x10000u;
        if (r != 0) return 1;
        if (netplay()) status("Unavailable online");
        return 0;
    }
    bool video = true;
    if (is(it, "display.fullscreen")) {
        g_video.fullscreen = value;
    } else if (is(it, "graphics.renderer")) {
        if (value < 0 || value > g_renderers - 1) return 0;
        g_video.renderer = value;
    } else if (is(it, "graphics.render_thread")) {
        g_video.render_thread = value != 0;
    } else if (is(it, "graphics.present_thread")) {
        g_video.present_thread = value != 0;
    } else if (is(it, "graphics.vsync")) {
        g_video.vsync = value;
    } else {
        video = false;
    }
    if (video) {
        apply_video();
        return 1;
    }
    if (is(it, "system.pause_in_menu")) {
        g_pause_in_menu = value != 0;
        if (g_pause_in_menu && recomp_runtime_ui_is_open(g_ui) && !g_paused && g_host->set_paused) {
            g_paused = g_host->set_paused(1) != 0;
        } else if (!g_pause_in_menu && g_paused) {
            if (g_host->set_paused) g_host->set_paused(0);
            g_paused = false;
        }
        return 1;
    }
    if (is(it, "media.disc")) {
        if (value < 1 || !g_host->disc_count || g_host->disc_count() < value) return 0;
        g_disc = value;
        return 1;
    }
    return 0;
}

void request_exit(int kind) {
    if (g_host && g_host->request_exit) g_host->request_exit(kind);
}

int cb_action(void*, const RecompRuntimeUiItem* it) {
    if (!is(it, "system.restart_game")) g_restart_armed = false;
    if (is(it, "system.resume")) {
        close_menu();
    } else if (is(it, "system.return_to_launcher")) {
        close_menu();
        request_exit(1);
    } else if (is(it, "system.quit")) {
        close_menu();
        request_exit(0);
    } else if (is(it, "system.restart_game")) {
        if (!keyed_slots() || !g_host->session_enabled(5)) {
            status("Restart is unavailable online.");
        } else if (!g_restart_armed) {
            g_restart_armed = true;
            status("Press again to restart the game. Unsaved progress is lost.");
        } else {
            g_restart_armed = false;
            if (g_host->session_set(5, 1)) {
                g_restart = 0;
                close_menu();
                request_exit(2);
            } else {
                status("Restart is unavailable in this game mode.");
            }
        }
    } else if (is(it, "media.reinsert")) {
        if (keyed_slots() && g_host->session_set(4, 1)) close_menu();
        else status("Disc changes are unavailable in this game mode.");
    } else if (is(it, "media.insert")) {
        const int r = g_host && g_host->disc_insert ? g_host->disc_insert(g_disc) : -1;
        if (r == 0) close_menu();
        else if (r == 3) status("Disc changes are unavailable in this game mode.");
        else status("That disc could not be inserted.");
    }
    return 0;
}

void cb_visibility(void*, int open) {
    if (!g_host) return;
    if (open) {
        recomp_runtime_ui_enter_section(g_ui, 0);
        recomp_runtime_ui_leave_section(g_ui);
        if (g_host->video_get) g_host->video_get(&g_video);
        g_restart_armed = false;
        g_restart = 0;
        const int mounted = g_host->disc_mounted ? g_host->disc_mounted() : 1;
        g_disc = mounted < 1 ? 1 : mounted;
        if (disc_count() >= 2) std::snprintf(g_subtitle, sizeof g_subtitle, "Mounted: Disc %d", g_disc);
        else g_subtitle[0] = '\0';
        g_paused = false;
        if (g_pause_in_menu && g_host->set_paused) {
            g_paused = g_host->set_paused(1) != 0;
            if (!g_paused) status("Online: the game keeps running");
        }
        return;
    }
    if (g_paused && g_host->set_paused) g_host->set_paused(0);
    g_paused = false;
    if (g_restart != 0) {
        g_restart = 0;
        request_exit(2);
    }
}

}  // namespace

int session_of(const RecompRuntimeUiItem* it) {
    for (const KeyedId& k : kLook) {
        if (is(it, k.id)) return k.key;
    }
    return 0;
}

int attach_locked(const PsxMenuHost* host) {
    if (!host || host->version != PSX_MENU_HOST_VERSION) return 0;
    if (host->builtin_provider && (!host->disc_count || host->disc_count() < 2)) return 0;
    g_host = host;
    recomp_runtime_ui_destroy(g_ui);
    g_ui = nullptr;
    const int d = host->disc_count ? host->disc_count() : 0;
    g_extra[4].max = d > 1 ? d : 1;

    RecompLauncherCGameInfo info{};
    int n = 2;
    const char* const* labels = kRenderers;
    int vrr = 0;
    const RecompLauncherCModProvider* mods = nullptr;
    if (host->launcher_game_info) {
        host->launcher_game_info(&info);
        n = info.renderer_count >= 1 && info.renderer_count <= 3 ? info.renderer_count : 2;
        if (info.renderer_labels) labels = info.renderer_labels;
        vrr = info.vrr_allowed;
        mods = info.mod_provider;
    }
    g_renderers = n;
    g_extra[0].max = n - 1;
    g_extra[0].choices = labels;
    g_extra[0].choice_count = static_cast<size_t>(n);
    g_extra[3].choice_count = vrr ? 4 : 3;
    g_extra[3].max = vrr ? 3 : 2;

    g_vsync_overridden = false;
    if (mods && mods->feature_count && mods->feature_get) {
        const int count = mods->feature_count(mods->user);
        for (int i = 0; i < count; ++i) {
            RecompLauncherCModFeature f{};
            if (mods->feature_get(mods->user, i, &f) && f.enabled && f.vsync_off) g_vsync_overridden = true;
        }
    }

    size_t count = 0;
    for (int i = 0; i < 4; ++i) g_items[count++] = g_extra[i];
    if (d > 1) {
        g_items[count++] = g_extra[4];
        g_items[count++] = g_extra[5];
    }
    if (keyed_slots()) {
        if (d >= 1) g_items[count++] = g_session_rows[0];
        for (int i = 1; i < 11; ++i) g_items[count++] = g_session_rows[i];
    }

    RecompRuntimeUiStandardDesc desc{};
    desc.head.title = "Game menu";
    desc.head.subtitle = g_subtitle;
    desc.head.get_value = cb_get;
    desc.head.set_value = cb_set;
    desc.head.action = cb_action;
    desc.head.enabled = cb_enabled;
    desc.head.visibility = cb_visibility;
    desc.head.theme_key = "psx";
    desc.head.accept_hint = "Enter / Cross";
    desc.head.back_hint = "Esc / Circle";
    desc.item_mask = keyed_slots() ? 0x161803u : 0x161001u;
    desc.window_scale_max = 4;
    desc.extra_items = g_items;
    desc.extra_count = count;
    g_ui = recomp_runtime_ui_create_standard(&desc);
    if (!g_ui) {
        g_host = nullptr;
        return 0;
    }
    return 1;
}

void detach_locked() {
    if (g_ui) {
        recomp_runtime_ui_close(g_ui);
        recomp_runtime_ui_destroy(g_ui);
    }
    g_ui = nullptr;
    g_host = nullptr;
}

RecompRuntimeUi* model() { return g_ui; }

void reset_state_for_test() {
    detach_locked();
    g_video = PsxHostVideoSettings{};
    g_vsync_overridden = false;
    g_disc = 1;
    g_pause_in_menu = true;
    g_renderers = 2;
    g_paused = false;
    g_restart = 0;
    g_restart_armed = false;
    g_subtitle[0] = g_status[0] = '\0';
}

}  // namespace rui_psx
