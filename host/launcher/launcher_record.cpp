#include "host/launcher/card_service.h"
#include "host/launcher/launcher_host.h"

#include "config/player_settings.h"
#include "config/runtime_settings.h"
#include "host/input/pad_input.h"
#include "host/startup/regional.h"
#include "host/startup/runtime_paths.h"
#include "host/video/window.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime.h"
#include "runtime/bios/psx_bios.h"
#include "state/netplay_title_profile.h"

#include <cstring>

std::string g_rui_keybinds_path;
std::string g_rui_config_ini_path;
int g_launcher_quick_controls = 0;
int g_offer_frame_interpolation = 0;
int g_offer_render_pipeline = 0;

namespace {

const char* const kRendererLabels[] = {"Software", "OpenGL (Recommended)", "Vulkan"};
const char* const kShortcutLabels[] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};
// The launcher reads sixteen defaults of each kind; the four shortcuts take
// the first entries.
const int32_t kShortcutKeys[RECOMP_LAUNCHER_ASSISTS] = {};
int32_t s_shortcut_pads[RECOMP_LAUNCHER_ASSISTS];
std::string s_artwork_dir;
std::string s_card_folder;
std::string s_icon_path;

// The launcher tells the mod runtime while it shows the netplay pages, so
// that the mods list offers only the title's loading feature there.
void lobby_view(int on) { TamarindV4::mod_runtime_set_netplay_lobby_view(on != 0); }

bool ieq(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

struct ProfileRow {
    const char* words[4];
    LauncherPlatformProfile profile;
};

const ProfileRow kProfiles[] = {
    {{"cd-i"}, {"cdi", "PHILIPS CD-I", "Disc"}},
    {{"ps2", "playstation2"}, {"ps2", "PLAYSTATION 2", "Disc"}},
    {{"psx", "ps1", "playstation"}, {"psx", "PLAYSTATION", "Disc"}},
    {{"snes", "sfc", "supernintendo"}, {nullptr, "SUPER NINTENDO", "ROM"}},
    {{"gba", "gameboyadvance"}, {"gba", "GAME BOY ADVANCE", "ROM"}},
    {{"n64", "nintendo64"}, {"n64", "NINTENDO 64", "ROM"}},
    {{"nes", "famicom", "nintendoentertainmentsystem"}, {"nes", "NINTENDO ENTERTAINMENT SYSTEM", "ROM"}},
    {{"genesis", "megadrive", "md", "segagenesis"}, {"genesis", "SEGA GENESIS", "ROM"}},
    {{"gbc", "gameboycolor", "cgb"}, {"gbc", "GAME BOY COLOR", "ROM"}},
    {{"gb", "gameboy", "dmg"}, {"gb", "GAME BOY", "ROM"}},
    {{"nds", "nintendods", "ds"}, {"nds", "NINTENDO DS", "ROM"}},
    {{"3do"}, {nullptr, "3DO", "Disc"}},
    {{"smsgg", "sms", "gg"}, {nullptr, "MASTER SYSTEM", "ROM"}},
    {{"vb", "virtualboy"}, {nullptr, "VIRTUAL BOY", "ROM"}},
};

}  // namespace

bool launcher_platform_profile(const char* word, LauncherPlatformProfile* out) {
    for (const ProfileRow& row : kProfiles) {
        for (const char* w : row.words) {
            if (w && word && ieq(w, word)) {
                if (out) *out = row.profile;
                return true;
            }
        }
    }
    if (out) *out = {nullptr, nullptr, "ROM"};
    return false;
}

void launcher_profile_apply(RecompLauncherCGameInfo* info) {
    if (!info) return;
    // Only the PlayStation is offered by this program: its row is the one
    // holding the word the player settings take for this platform.
    LauncherPlatformProfile p{nullptr, nullptr, "ROM"};
    for (const ProfileRow& row : kProfiles) {
        bool ours = false;
        for (const char* w : row.words) ours = ours || lps_streq_ci(w);
        if (ours) {
            p = row.profile;
            break;
        }
    }
    info->platform_key = p.name;
    info->platform_name = p.label;
    info->media_noun = p.media_noun;
}

bool launcher_shortcut_pad_defaults(int select_shortcuts, int direct_index, int direct_button, int32_t out[4]) {
    if (direct_index < 0 && select_shortcuts) return false;
    const int32_t base[4] = {1272, 2040, 1528, 0};
    for (int i = 0; i < 4; ++i) out[i] = select_shortcuts ? base[i] : 0;
    if (direct_index >= 0 && direct_index <= 3) out[direct_index] = 1000 + (1 << direct_button);
    return true;
}

void ae_fill_psx_launcher_game_info(RecompLauncherCGameInfo* info, const char* title, const char* region,
                                    int player_count, bool mode_locked, int default_pad_mode, bool device_locked,
                                    const char* const* extra_texts, int extra_count) {
    if (!info) return;
    launcher_profile_apply(info);
    info->title = title;
    info->region = region;
    info->player_count = player_count;
    info->config_path = g_rui_config_ini_path.empty() ? nullptr : g_rui_config_ini_path.c_str();
    info->keybinds_path = g_rui_keybinds_path.empty() ? nullptr : g_rui_keybinds_path.c_str();
    info->controller_types_offered = 1;
    info->controller_types_changeable = mode_locked ? 0 : 1;
    info->locked_controller_type = default_pad_mode;
    // A game that fixes each player's device offers no per-player choice.
    info->player_tabs_hidden = device_locked ? 1 : 0;
    info->frame_interpolation_offered = g_offer_frame_interpolation;
    // The picture options come from the runtime's own settings pages, and
    // frame interpolation needs the second renderer.
    info->linear_filter_hidden = 1;
    info->frame_interp_renderer_gated = 1;
    info->render_pipeline_offered = g_offer_render_pipeline;
    info->bios_applies = psx_bios_has_selectable();
    const bool extras = extra_texts && extra_count > 0;
    info->languages = extras ? extra_texts : nullptr;
    info->language_count = extras ? extra_count : 0;
    info->language_offered = extras ? 1 : 0;
    info->disc_verify = ae_disc_verify;
    info->memcard_inspect = ae_memcard_inspect;
    info->bios_verify = ae_bios_verify;
    info->renderer_labels = kRendererLabels;
    info->renderer_count = 2;
    info->assist_labels = kShortcutLabels;
    info->assist_count = 4;
    info->bindings_in_settings = 1;
    if (launcher_shortcut_pad_defaults(g_runtime_settings.title_select_shortcuts, g_lnch_direct_shortcut,
                                       g_title_direct_button, s_shortcut_pads)) {
        info->assist_key_defaults = kShortcutKeys;
        info->assist_pad_defaults = s_shortcut_pads;
    }
    info->fast_forward_min = 10;
    info->fast_forward_max = 50;
    if (g_lnch_direct_shortcut >= 0) info->direct_assist = g_lnch_direct_shortcut + 1;
    info->fast_forward_fixed = 10;
    info->memcard_slots = 2;
    // The card manager edits the card files the runtime plays with; the two
    // backup folders it asks for are remembered beside config.ini.
    info->card_service = card_service_table();
    // A relative card path names a file in the program's folder, as the run
    // takes it, for the card manager and the launcher's own readers alike.
    const std::filesystem::path card_folder =
        anchor_card_path(g_lnch_argv0.empty() ? nullptr : g_lnch_argv0.c_str(), ".");
    card_service_set_base_folder(card_folder);
    s_card_folder = card_folder.string();
    info->card_folder = s_card_folder.c_str();
    card_service_set_settings_file(g_rui_config_ini_path.empty()
                                       ? std::filesystem::path()
                                       : std::filesystem::path(g_rui_config_ini_path).parent_path() /
                                             "memcard_backups.txt");
    info->mouse_source_allowed = 1;
    info->guncon_allowed = 1;
    info->negcon_allowed = 1;
    // The runtime applies every vsync mode, variable refresh among them.
    info->vsync_offered = 1;
    info->vrr_allowed = 1;
    info->video_row_switch = 1;
    info->content_locked = TamarindV4::regional::disc_selection_locked() ? 1 : 0;
    const std::filesystem::path root = TamarindV4::regional::root();
    s_artwork_dir = root.empty() ? std::string() : (root / "artwork").string();
    info->regional_artwork = root.empty() ? nullptr : s_artwork_dir.c_str();
    info->quick_controls = g_launcher_quick_controls;
    // Only a title netplay profile with a loading feature has a lobby view.
    const PSXModNetplayProfile* profile = psx_mod_netplay_profile();
    info->lobby_view = profile && profile->loading_feature ? lobby_view : nullptr;
    info->mod_provider = player_settings_install(TamarindV4::mod_runtime_launcher_provider());
    const char* icon = psx_window_icon_path(g_lnch_argv0.empty() ? nullptr : g_lnch_argv0.c_str());
    s_icon_path = icon ? icon : "";
    info->icon_path = icon ? s_icon_path.c_str() : nullptr;
    g_lnch_netplay_available = false;
}

namespace TamarindV4 {

int launcher_source_from_device(const std::string& word, bool mouse_allowed, bool gun_allowed) {
    const std::string w = ascii_lower_copy(trim_copy(word));
    if (w.empty() || w == "none") return 0;
    if (w == "mouse") return mouse_allowed ? 3 : 0;
    if (w == "guncon") return gun_allowed ? 4 : 0;
    if (w == "keyboard") return 1;
    return 2;
}

std::string launcher_device_from_source(int source, const std::string& previous, bool mouse_allowed,
                                        bool gun_allowed) {
    const std::string prev = trim_copy(previous);
    const std::string low = ascii_lower_copy(prev);
    if (source == 4 && gun_allowed) return "guncon";
    if (source == 3 && mouse_allowed) return "mouse";
    if ((source == 4 || source <= 0) && !gun_allowed && low == "guncon") return "guncon";
    if (source == 3 || source == 4 || source <= 0) {
        if (mouse_allowed) return "none";
        return low == "mouse" ? "mouse" : "none";
    }
    if (source == 1) return "keyboard";
    return launcher_source_from_device(prev, mouse_allowed, gun_allowed) == 2 ? prev : "gamepad";
}

}  // namespace TamarindV4
