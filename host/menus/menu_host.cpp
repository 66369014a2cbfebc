// The in-game menu host table: every slot's contract, the mailbox it posts
// into, the snapshots it answers from, the video change and restart
// classification, the setting keys with the "look" rows of the built-in
// presentation mods, and the debug view. Every slot may be called from any
// thread; none of them calls into the machine.
#include "host/menus/overlay_menu.h"

#include "config/player_settings.h"
#include "host/audio/host_volume.h"
#include "host/input/controller_map.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "host/launcher/launcher_host.h"
#include "host/media/disc_tray.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/pause_stack.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/menus/settings_exchange.h"
#include "host/startup/start_steps.h"
#include "mods/mod_runtime.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <cstdio>
#include <cstring>

std::mutex g_ovl_mu;
bool g_ovl_netplay = false;
PsxHostVideoSettings g_ovl_video_current = {0, 0, 1, 0, 1, 0, 0, 1000, 1};
PsxHostVideoSettings g_ovl_video_boot = g_ovl_video_current;
PsxHostVideoSettings g_ovl_video_applied = g_ovl_video_current;
PsxHostVideoSettings g_ovl_video_post{};
bool g_ovl_video_pending = false;
RecompLauncherCSettings g_ovl_ls_post;
std::atomic<int> g_ovl_ls_pending{0};
std::vector<MenuModPost> g_ovl_mod_posts;
MenuHostSnapshot g_ovl_host;

std::atomic<int> g_ovl_pause_wanted{0}, g_ovl_state_req{0}, g_ovl_reload_binds{0}, g_ovl_exit{0}, g_ovl_disc_req{0};
std::atomic<int> g_ovl_sess_scale{0}, g_ovl_sess_volume{-1}, g_ovl_sess_port{-1}, g_ovl_sess_reinsert{0};
std::atomic<int> g_ovl_restart_cold{0}, g_ovl_sess_aa{-1}, g_ovl_sess_dither{-1};
std::atomic<int> g_ovl_look_posted[15];
std::atomic<bool> g_ovl_look_posted_init{false};
std::atomic<bool> g_ovl_look_available[15];

const PsxMenuProvider* g_ovl = nullptr;
bool g_ovl_on = false;
std::string g_ovl_name, g_ovl_disc_path, g_ovl_argv0, g_ovl_keybinds, g_ovl_config, g_ovl_assets;
bool g_ovl_lock_mode = false, g_ovl_lock_device = false;
int g_ovl_locked_modes[kInputPlayers] = {};
bool g_ovl_pause_held = false;
std::string g_ovl_session_disc;

namespace {

const PsxMenuProvider* s_registered = nullptr;
const void* s_disc_ops = nullptr;

const RecompLauncherCModProvider* no_provider() {
    return TamarindV4::mod_runtime_launcher_provider();
}
void save_selection() { psx_mod_save_selection(); }

const MenuModOps kMods = {psx_mod_feature_set_option, psx_mod_set_option_live, psx_mod_feature_enable,
                          save_selection,             psx_mod_feature_selected, psx_mod_feature_active,
                          psx_mod_option_value,       psx_mod_option_live_host_only, psx_mod_option_live_capable,
                          no_provider};
const MenuDiscOps kDiscs = {psx_disc_tray_disc_count, psx_disc_tray_mounted_disc, psx_disc_tray_disc_path,
                            psx_disc_tray_cycle};
const MenuModOps* s_mods = &kMods;
const MenuDiscOps* s_discs = &kDiscs;

// The look rows: key = row + 6.
struct LookRow {
    const char* package;  // null: the host's own setting
    const char* feature;
    const char* option;  // null: the feature itself on or off
    const char* const* choices;
    int count;
};
const char* const kResolutions[] = {"1x", "2x", "3x", "4x", "5x", "6x", "8x"};
const char* const kOffOn[] = {"off", "on"};
const char* const kSmoothing[] = {"default", "smooth", "sharp"};
const char* const kTextureFiltering[] = {"default", "nearest", "bilinear", "xbr"};
const LookRow kLook[7] = {
    {"psx.enhancement.internal-resolution", "internal-resolution", "resolution", kResolutions, 7},
    {"psx.enhancement.pgxp", "pgxp", nullptr, nullptr, 2},
    {"psx.enhancement.crt-filter", "crt-filter", nullptr, nullptr, 2},
    {nullptr, nullptr, nullptr, nullptr, 3},
    {"psx.enhancement.crt-filter", "crt-filter", "scanlines", kOffOn, 2},
    {"psx.enhancement.image-filtering", "image-filtering", "smoothing", kSmoothing, 3},
    {"psx.enhancement.image-filtering", "image-filtering", "texture_filtering", kTextureFiltering, 4},
};

const LookRow* look_row(int key) { return key >= 6 && key <= 12 ? &kLook[key - 6] : nullptr; }

bool snapshot_netplay() {
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    return g_ovl_netplay;
}

MenuHostSnapshot host_snapshot() {
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    return g_ovl_host;
}

bool look_available(int key) {
    const LookRow* row = look_row(key);
    if (!row) return key == PSX_KEY_DITHERING;
    return !row->package || g_ovl_look_available[key].load();
}

bool states_allowed() {
    return !snapshot_netplay() && !savestate_title_blocked() && psx_mod_netplay_savestates_supported();
}

// Queues a mod change (mod_set's rules); 0 refused.
int queue_mod(const char* package, const char* feature, const char* option, const char* value) {
    if (!package || !feature || !value) return 0;
    const bool has_option = option && option[0];
    if (snapshot_netplay() && !(has_option && s_mods->option_live_host_only(package, feature))) return 0;
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        g_ovl_mod_posts.push_back({package, feature, has_option ? option : "", value});
    }
    return has_option ? (s_mods->option_live_capable(package, feature) ? 1 : 0) : 0;
}

int look_get(int key, int* out) {
    const int posted = g_ovl_look_posted[key].load();
    if (posted >= 0) {
        *out = posted;
        return 1;
    }
    if (key == PSX_KEY_ANTIALIASING) {
        *out = host_snapshot().post_aa;
        return 1;
    }
    const LookRow& row = *look_row(key);
    if (!row.option) {
        *out = s_mods->feature_selected(row.package, row.feature) ? 1 : 0;
        return 1;
    }
    *out = 0;
    char value[128];
    if (!s_mods->feature_selected(row.package, row.feature) ||
        !s_mods->option_value(row.package, row.feature, row.option, value, sizeof value)) {
        return 1;
    }
    for (int i = 0; i < row.count; ++i) {
        if (std::strcmp(row.choices[i], value) == 0) *out = i;
    }
    return 1;
}

int look_set(int key, int value) {
    if (!g_ovl_look_posted_init.load() || !look_available(key)) return 0;
    if (key == PSX_KEY_ANTIALIASING || key == PSX_KEY_DITHERING) {
        if (value < 0 || value > 2) return 0;
        (key == PSX_KEY_ANTIALIASING ? g_ovl_sess_aa : g_ovl_sess_dither).store(value);
        g_ovl_look_posted[key].store(value);
        return 1;
    }
    const LookRow& row = *look_row(key);
    if (value < 0 || value >= row.count) return 0;
    int result;
    if (!row.option) {
        const bool wanted = value != 0;
        if (!queue_mod(row.package, row.feature, nullptr, wanted ? "true" : "false") && snapshot_netplay()) return 0;
        result = wanted != (s_mods->feature_active(row.package, row.feature) != 0) ? 2 : 1;
    } else if (!s_mods->feature_selected(row.package, row.feature) && value == 0) {
        result = 1;  // only recorded: the feature stays off
    } else {
        const bool active = s_mods->feature_active(row.package, row.feature) != 0;
        if (!s_mods->feature_selected(row.package, row.feature)) {
            if (snapshot_netplay()) return 0;
            queue_mod(row.package, row.feature, nullptr, "true");
        }
        const int live = queue_mod(row.package, row.feature, row.option, row.choices[value]);
        if (snapshot_netplay() && !s_mods->option_live_host_only(row.package, row.feature)) return 0;
        result = active && live ? 1 : 2;
    }
    g_ovl_look_posted[key].store(value);
    return result;
}

// ---- The slots ----

int mh_set_paused(int paused) {
    if (paused) {
        if (snapshot_netplay()) return 0;
        g_ovl_pause_wanted.store(1);
        return 1;
    }
    g_ovl_pause_wanted.store(0);
    return 1;
}

int mh_netplay_active() { return snapshot_netplay() ? 1 : 0; }

void mh_video_get(PsxHostVideoSettings* out) {
    if (!out) return;
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    *out = g_ovl_video_current;
}

uint32_t mh_video_apply(const PsxHostVideoSettings* wanted) {
    if (!wanted) return 0;
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        g_ovl_video_post = *wanted;
        g_ovl_video_pending = true;
    }
    return static_cast<uint32_t>(mh_restart_bits(*wanted));
}

int mh_mod_set(const char* package, const char* feature, const char* option, const char* value) {
    return queue_mod(package, feature, option, value);
}

int mh_reload_bindings() {
    g_ovl_reload_binds.store(1);
    return 1;
}

int mh_request_exit(int kind) {
    g_ovl_exit.store(kind >= 0 && kind <= 2 ? kind + 1 : 1);
    return 1;
}

int mh_disc_count() { return s_discs->count(); }
int mh_disc_mounted() { return s_discs->mounted(); }
const char* mh_disc_path(int n) { return s_discs->path(n); }

int mh_disc_insert(int n) {
    if (n < 1 || n > s_discs->count()) return -1;
    if (snapshot_netplay()) return 3;
    g_ovl_disc_req.store(n);
    return 0;
}

const char* const kRendererLabels[] = {"Software", "OpenGL", "Vulkan"};

void mh_launcher_game_info(RecompLauncherCGameInfo* info) {
    if (!info) return;
    *info = RecompLauncherCGameInfo{};
    // What the launcher got at start-up comes first: the platform's words
    // and colours, and the disc check the menu's disc rows use.
    launcher_profile_apply(info);
    info->disc_verify = ae_disc_verify;
    info->title = g_ovl_name.c_str();
    info->config_path = g_ovl_config.c_str();
    info->keybinds_path = g_ovl_keybinds.c_str();
    info->controller_types_offered = 1;
    info->controller_types_changeable = g_ovl_lock_mode ? 0 : 1;
    info->locked_controller_type = g_ovl_lock_mode ? g_ovl_locked_modes[0] : 0;
    // The game fixes each player's device: the menu offers no device choice.
    info->player_tabs_hidden = g_ovl_lock_device ? 1 : 0;
    info->frame_interpolation_offered = g_offer_frame_interpolation;
    // The mounted disc as the one entry of the disc set.
    static RecompLauncherCDisc mounted{};
    if (!g_ovl_disc_path.empty()) {
        mounted = {1, "Game disc", g_ovl_disc_path.c_str()};
        info->discs = &mounted;
        info->disc_count = 1;
    }
    info->renderer_labels = kRendererLabels;
    info->renderer_count = 2;  // no Vulkan renderer in this build
    // The host applies variable refresh like the other vsync modes.
    info->vrr_allowed = 1;
    const RecompLauncherCModProvider* mods = s_mods->launcher_provider();
    info->mod_provider = mods ? player_settings_install(mods) : nullptr;
}

int mh_state_slot_count() { return 12; }

int mh_state_available() { return states_allowed() ? 1 : 0; }

int mh_state_info(int slot, int64_t* mtime) {
    if (slot < 0 || slot > 11 || !savestate_slot_exists(slot)) return 0;
    int64_t t = 0;
    if (!savestate_slot_mtime(slot, &t)) t = 0;
    if (mtime) *mtime = t;
    return 1;
}

int mh_state_thumb(int slot, uint32_t* pixels, int w, int h) {
    if (slot < 0 || slot > 11 || !pixels || w <= 0 || h <= 0) return 0;
    return savestate_read_thumb(slot, pixels, w, h);
}

int mh_state_save(int slot) {
    if (slot < 0 || slot > 11 || !states_allowed()) return 0;
    g_ovl_state_req.store((slot + 1) + 0x100);
    return 1;
}

int mh_state_load(int slot) {
    if (slot < 0 || slot > 11 || !states_allowed() || !savestate_slot_exists(slot)) return 0;
    g_ovl_state_req.store(slot + 1);
    return 1;
}

int mh_session_get(int key, int* out) {
    if (!out) return 0;
    switch (key) {
    case PSX_KEY_WINDOW_SCALE: {
        const int posted = g_ovl_sess_scale.load();
        if (posted != 0) {
            *out = posted;
            return 1;
        }
        const MenuHostSnapshot s = host_snapshot();
        *out = runtime_menu_scale_for_width(s.window ? s.window_width : 1);
        return 1;
    }
    case PSX_KEY_VOLUME: {
        const int posted = g_ovl_sess_volume.load();
        *out = posted >= 0 ? posted : host_volume_get();
        return 1;
    }
    case PSX_KEY_PORT_SWAP: {
        const int posted = g_ovl_sess_port.load();
        *out = posted >= 0 ? posted : (host_snapshot().ports_swapped ? 1 : 0);
        return 1;
    }
    case PSX_KEY_DITHERING: {
        const int posted = g_ovl_look_posted[key].load();
        *out = posted >= 0 ? posted : host_snapshot().dithering;
        return 1;
    }
    case 13: *out = 0; return 1;
    default:
        if (look_row(key)) return look_get(key, out);
        return 0;
    }
}

int mh_session_set(int key, int value) {
    switch (key) {
    case PSX_KEY_WINDOW_SCALE: {
        const MenuHostSnapshot s = host_snapshot();
        if (value < 1 || value > 4 || !s.window || !s.windowed) return 0;
        g_ovl_sess_scale.store(value);
        return 1;
    }
    case PSX_KEY_VOLUME:
        if (value < 0 || value > 100) return 0;
        g_ovl_sess_volume.store(value);
        return 1;
    case PSX_KEY_PORT_SWAP:
        if (value < 0 || value > 1) return 0;
        g_ovl_sess_port.store(value);
        return 1;
    case PSX_KEY_REINSERT:
        if (value != 1) return 0;
        g_ovl_sess_reinsert.store(1);
        return 1;
    case PSX_KEY_COLD_RESTART:
        if (value != 1 || snapshot_netplay()) return 0;
        g_ovl_restart_cold.store(1);
        return 1;
    case PSX_KEY_DITHERING: return look_set(key, value);
    default:
        if (look_row(key)) return look_set(key, value);
        return 0;
    }
}

int mh_session_enabled(int key) {
    const bool netplay = snapshot_netplay();
    switch (key) {
    case PSX_KEY_WINDOW_SCALE: {
        const MenuHostSnapshot s = host_snapshot();
        return s.window && s.windowed ? 1 : 0;
    }
    case PSX_KEY_VOLUME: return 1;
    case PSX_KEY_PORT_SWAP: return !netplay && host_snapshot().port_swap_allowed ? 1 : 0;
    case PSX_KEY_REINSERT: return !netplay && host_snapshot().disc_in_drive ? 1 : 0;
    case PSX_KEY_COLD_RESTART: return netplay ? 0 : 1;
    case PSX_KEY_DITHERING: return 1;
    case PSX_KEY_PGXP:
    case PSX_KEY_CRT_FILTER: return !netplay && look_available(key) ? 1 : 0;
    default: return look_row(key) && look_available(key) ? 1 : 0;
    }
}

uint32_t mh_launcher_settings_apply_slot(const RecompLauncherCSettings* record) {
    return static_cast<uint32_t>(mh_launcher_settings_apply(record));
}

}  // namespace

PsxMenuHost g_menu_host = {
    PSX_MENU_HOST_VERSION,   mh_set_paused,     mh_netplay_active,   mh_video_get,
    mh_video_apply,          mh_mod_set,        mh_reload_bindings,  mh_request_exit,
    mh_disc_count,           mh_disc_mounted,   mh_disc_path,        mh_disc_insert,
    mh_launcher_game_info,   mh_launcher_settings_get, mh_launcher_settings_apply_slot,
    nullptr,                 0,                 mh_state_slot_count, mh_state_available,
    mh_state_info,           mh_state_thumb,    mh_state_save,       mh_state_load,
    mh_session_get,          mh_session_set,    mh_session_enabled,
};

int psx_host_video_live_changes(const PsxHostVideoSettings* current, const PsxHostVideoSettings* wanted) {
    if (!current || !wanted) return 0;
    int bits = 0;
    if (current->fullscreen != wanted->fullscreen) bits |= 0x1;
    if (current->frame_generation != wanted->frame_generation) bits |= 0x40;
    if (current->internal_resolution != wanted->internal_resolution ||
        current->supersample_milli != wanted->supersample_milli) {
        bits |= 0x80;
    }
    if (current->vsync != wanted->vsync) bits |= 0x100;
    return bits;
}

uint32_t psx_host_video_restart_bits(const PsxHostVideoSettings* a, const PsxHostVideoSettings* b) {
    if (!a || !b) return 0;
    uint32_t bits = 0;
    if (a->renderer != b->renderer) bits |= PSX_RESTART_RENDERER;
    if (a->scale != b->scale) bits |= PSX_RESTART_SCALE;
    if (a->render_thread != b->render_thread || a->present_thread != b->present_thread) bits |= PSX_RESTART_THREADS;
    return bits;
}

int psx_host_video_restart_bits_backend(const PsxHostVideoSettings* applied, const PsxHostVideoSettings* wanted,
                                        int ignore_resolution) {
    if (!applied || !wanted) return 0;
    uint32_t bits = psx_host_video_restart_bits(applied, wanted);
    if (!ignore_resolution && (applied->internal_resolution != wanted->internal_resolution ||
                               applied->supersample_milli != wanted->supersample_milli)) {
        bits |= PSX_RESTART_SCALE;
    }
    return static_cast<int>(bits);
}

int mh_restart_bits(const PsxHostVideoSettings& wanted) {
    PsxHostVideoSettings current, applied;
    bool netplay;
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        current = g_ovl_video_current;
        applied = g_ovl_video_applied;
        netplay = g_ovl_netplay;
    }
    const uint32_t backend = static_cast<uint32_t>(psx_host_video_restart_bits_backend(&applied, &wanted, 0));
    uint32_t bits = backend & psx_host_video_restart_bits(&current, &wanted);
    if (wanted.internal_resolution != current.internal_resolution ||
        wanted.supersample_milli != current.supersample_milli) {
        bits |= backend & PSX_RESTART_SCALE;
    }
    if (netplay && (psx_host_video_live_changes(&current, &wanted) & ~0x1)) bits |= 0x80000000u;
    return static_cast<int>(bits);
}

void ovl_look_catalog_snapshot() {
    for (auto& a : g_ovl_look_available) a.store(false);
    const RecompLauncherCModProvider* p = s_mods->launcher_provider();
    if (!p || !p->feature_count || !p->feature_get) return;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        RecompLauncherCModFeature f{};
        if (!p->feature_get(p->user, i, &f)) continue;
        for (int key = 6; key <= 12; ++key) {
            const LookRow& row = *look_row(key);
            if (!row.package || std::strcmp(row.package, f.package_id) != 0 || std::strcmp(row.feature, f.id) != 0) {
                continue;
            }
            bool found = !row.option;
            for (int o = 0; !found && p->feature_option_get && o < f.option_count; ++o) {
                RecompLauncherCModOption opt{};
                found = p->feature_option_get(p->user, f.package_id, f.id, o, &opt) &&
                        std::strcmp(opt.id, row.option) == 0;
            }
            if (found) g_ovl_look_available[key].store(true);
        }
    }
}

const MenuModOps& menu_mods() { return *s_mods; }
const MenuDiscOps& menu_discs() { return *s_discs; }
void menu_host_set_mods_for_test(const MenuModOps* ops) { s_mods = ops ? ops : &kMods; }
void menu_host_set_discs_for_test(const MenuDiscOps* ops) { s_discs = ops ? ops : &kDiscs; }

extern "C" {

int psx_menu_set_provider(const PsxMenuProvider* provider) {
    if (provider && provider->version != PSX_MENU_PROVIDER_VERSION) return 0;
    s_registered = provider;
    return 1;
}

const PsxMenuProvider* psx_menu_provider(void) { return s_registered; }
void psx_menu_set_disc_ops(const void* ops) { s_disc_ops = ops; }
const void* psx_menu_disc_ops(void) { return s_disc_ops; }

int psx_debug_menu_host_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const PsxMenuProvider* named = g_ovl ? g_ovl : s_registered;
    const char* name = named && named->name ? named->name : "";
    PsxHostVideoSettings v;
    bool netplay;
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        v = g_ovl_video_current;
        netplay = g_ovl_netplay;
    }
    const int open = g_ovl && g_ovl->is_open ? (g_ovl->is_open(g_ovl->user) ? 1 : 0) : 0;
    int cross_key = -1, cross_button = -1;
    for (int i = 0; i < psx_keybinds_button_count(); ++i) {
        if (psx_keybinds_button_bit(i) == 0x4000) cross_key = psx_keybinds_get_button(1, i);
    }
    for (const PsxButtonMap& e : controller_map_for(g_players[0])) {
        if (e.mask == 0x4000 && e.sources.size() == 1 && e.sources[0].kind == kSourceButton) {
            cross_button = static_cast<int>(e.sources[0].index);
        }
    }
    // The name is one of ours or a provider's: escaped as JSON text.
    std::string escaped;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') escaped += '\\';
        if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            escaped += u;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    const int n = std::snprintf(
        buf, static_cast<size_t>(size),
        "\"provider\":\"%s\",\"attached\":%d,\"default_selection\":%u,\"open\":%d,\"paused\":%d,\"pause_depth\":%d,"
        "\"ui_capture\":%d,\"netplay\":%d,\"internal_resolution\":%d,\"fullscreen\":%d,\"render_thread\":%d,"
        "\"frame_generation\":%d,\"disc_count\":%d,\"disc_mounted\":%d,\"volume\":%d,\"p1_deadzone\":%d,"
        "\"p2_device\":%d,\"p1_cross_scancode\":%d,\"p1_cross_button\":%d",
        escaped.c_str(), g_ovl_on ? 1 : 0, g_menu_host.builtin_provider, open, g_ovl_pause_held ? 1 : 0,
        psx_host_pause_depth(), psx_host_ui_capture_active() ? 1 : 0, netplay ? 1 : 0, v.internal_resolution,
        v.fullscreen, v.render_thread, v.frame_generation, s_discs->count(), s_discs->mounted(), host_volume_get(),
        g_players[0].deadzone, static_cast<int>(g_players[1].device), cross_key, cross_button);
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

}  // extern "C"

void menu_host_reset() {
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        g_ovl_netplay = false;
        g_ovl_video_current = {0, 0, 1, 0, 1, 0, 0, 1000, 1};
        g_ovl_video_boot = g_ovl_video_applied = g_ovl_video_current;
        g_ovl_video_post = PsxHostVideoSettings{};
        g_ovl_video_pending = false;
        g_ovl_ls_post = RecompLauncherCSettings{};
        g_ovl_mod_posts.clear();
        g_ovl_host = MenuHostSnapshot{};
    }
    g_ovl_ls_pending = 0;
    for (std::atomic<int>* a : {&g_ovl_pause_wanted, &g_ovl_state_req, &g_ovl_reload_binds, &g_ovl_exit,
                                &g_ovl_disc_req, &g_ovl_sess_scale, &g_ovl_sess_reinsert, &g_ovl_restart_cold}) {
        a->store(0);
    }
    for (std::atomic<int>* a : {&g_ovl_sess_volume, &g_ovl_sess_port, &g_ovl_sess_aa, &g_ovl_sess_dither}) a->store(-1);
    for (auto& p : g_ovl_look_posted) p.store(-1);
    for (auto& a : g_ovl_look_available) a.store(false);
    g_ovl_look_posted_init.store(false);
    g_ovl = nullptr;
    g_ovl_on = false;
    g_ovl_name.clear();
    g_ovl_disc_path.clear();
    g_ovl_argv0.clear();
    g_ovl_keybinds.clear();
    g_ovl_config.clear();
    g_ovl_assets.clear();
    g_ovl_lock_mode = g_ovl_lock_device = false;
    for (int& m : g_ovl_locked_modes) m = 0;
    g_ovl_pause_held = false;
    g_ovl_session_disc.clear();
    g_menu_host.assets_dir = nullptr;
    g_menu_host.builtin_provider = 0;
    s_registered = nullptr;
    s_disc_ops = nullptr;
    s_mods = &kMods;
    s_discs = &kDiscs;
}
