#include "launcher/model/cards.h"

#include "launcher/controls/input.h"
#include "launcher/saves/memcard_format.h"
#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using launcher_rules::mouse_allowed;
using launcher_rules::psx;

uint32_t port_mask(const LauncherModel* m) { return m->host ? m->host->controller_port_mask : 0u; }

bool slot_ok(int slot) { return slot == 0 || slot == 1; }

int host_card_slots(const LauncherModel* m) { return m->host ? m->host->memcard_slots : 0; }

// Placeholders of a card view that has nothing inspected to show.
constexpr uint16_t kPlaceholderMask[2] = {37, 9};

}  // namespace

extern "C" {

int launcher_model_visible_player_count(const LauncherModel* m) {
    if (!m) return 1;
    const int n = m->player_count;
    if (n <= 1) {
        // The one-player PS1 Mouse takes a seat of its own.
        const int32_t* src = m->settings.input_source;
        const bool mouse = src[0] == LAUNCHER_SRC_MOUSE || src[1] == LAUNCHER_SRC_MOUSE;
        return mouse_allowed(m) && mouse ? 2 : 1;
    }
    if (n == 2) return 2;
    if (psx(m)) return m->settings.multitap ? std::min(n, 8) : 2;
    return std::min(n, 8);
}

int launcher_model_controller_port(const LauncherModel* m, int index) {
    if (!m || index < 0) return -1;
    const uint32_t mask = port_mask(m);
    if (mask) {
        int seen = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(mask & (1u << bit))) continue;
            if (seen++ == index) return bit;
        }
        return -1;
    }
    return index < launcher_model_visible_player_count(m) ? index : -1;
}

int launcher_model_player_tabs(const LauncherModel* m) {
    if (!m || m->players_fixed) return 0;
    const uint32_t mask = port_mask(m);
    const int n = mask ? std::popcount(mask) : launcher_model_visible_player_count(m);
    return n < 2 ? 0 : n;
}

int launcher_model_player_tab(const LauncherModel* m) {
    const int n = launcher_model_player_tabs(m);
    return n < 2 ? 0 : std::clamp(m->player_tab, 0, n - 1);
}

void launcher_model_set_player_tab(LauncherModel* m, int tab) {
    if (m) m->player_tab = std::clamp(tab, 0, 7);
}

int launcher_model_dashboard_tabbed(const LauncherModel* m) {
    return m && m->system_profile && m->system_profile->tabbed_dashboard ? 1 : 0;
}

const RecompLauncherCFixedController* launcher_model_fixed_controller(const LauncherModel* m, int port) {
    const RecompLauncherCFixedController* f = m && m->host ? m->host->fixed_controller : nullptr;
    return f && f->port == port && f->name && f->name[0] ? f : nullptr;
}

int launcher_model_multitap_available(const LauncherModel* m) { return m && m->player_count > 2 && psx(m) ? 1 : 0; }

int launcher_model_multitap_enabled(const LauncherModel* m) {
    return launcher_model_multitap_available(m) && m->settings.multitap ? 1 : 0;
}

void launcher_model_toggle_multitap(LauncherModel* m) {
    if (!launcher_model_multitap_available(m)) return;
    m->settings.multitap = m->settings.multitap ? 0 : 1;
    const int visible = m->settings.multitap ? std::min(m->player_count, 8) : 2;
    if (m->current_player > visible - 1) m->current_player = visible - 1;
}

int launcher_model_multitap_analog_available(const LauncherModel* m) {
    if (!launcher_model_multitap_available(m)) return 0;
    const bool locked_digital = m->host && !m->host->controller_types_changeable && m->host->locked_controller_type == 2;
    return locked_digital ? 0 : 1;
}

int launcher_model_multitap_analog_enabled(const LauncherModel* m) {
    return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog ? 1 : 0;
}

void launcher_model_toggle_multitap_analog(LauncherModel* m) {
    if (launcher_model_multitap_analog_available(m)) m->settings.multitap_analog = m->settings.multitap_analog ? 0 : 1;
}

int launcher_model_netplay_room_max_players(const LauncherModel* m, int room) {
    if (!m) return 2;
    const RecompLauncherCNetplayCallbacks* n = m->netplay_client ? m->netplay : nullptr;
    if (n && n->room_player_limit) {
        const int answer = n->room_player_limit(n->user, room != 0 ? 1 : 0);
        if (answer >= 2) return std::min(answer, 8);
    }
    return m->player_count <= 1 ? 2 : std::min(m->player_count, 8);
}

int launcher_model_memcard_slot_count(const LauncherModel* m, int requested) {
    const int limit = m ? host_card_slots(m) : 0;
    return limit > 0 ? std::min(requested, limit) : requested;
}

int launcher_model_card_tabs(const LauncherModel* m) {
    if (!m || !m->system_profile || !m->system_profile->tabbed_dashboard || m->system_profile->card_kinds != 2) return 0;
    const int t = m->system_profile->card_tab_count;
    const int tabs = t == 1 || t == 2 ? t : 2;
    const int limit = host_card_slots(m);
    return limit > 0 ? std::min(tabs, limit) : tabs;
}

int launcher_model_card_tab(const LauncherModel* m) {
    const int n = launcher_model_card_tabs(m);
    return n <= 0 ? 0 : std::clamp(m->card_tab, 0, n - 1);
}

void launcher_model_set_card_tab(LauncherModel* m, int tab) {
    if (m) m->card_tab = std::clamp(tab, 0, 1);
}

void launcher_model_toggle_memcard(LauncherModel* m, int slot) {
    if (m && slot_ok(slot)) m->settings.memcard_enabled[slot] = m->settings.memcard_enabled[slot] ? 0 : 1;
}

void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path) {
    if (!m || !slot_ok(slot)) return;
    // A path the field cannot hold whole is longer than the system takes:
    // refused, never cut into another file's name.
    if (path && std::strlen(path) >= sizeof m->settings.memcard_path[slot]) return;
    std::snprintf(m->settings.memcard_path[slot], sizeof m->settings.memcard_path[slot], "%s", path ? path : "");
    m->memcard_created[slot] = false;
    m->memcard_inspected[slot] = false;
    m->memcard_valid[slot] = false;
    const auto inspect = m->host ? m->host->memcard_inspect : nullptr;
    if (!inspect || !m->settings.memcard_path[slot][0]) return;
    RecompLauncherCMemcard card{};
    if (!inspect(launcher_model_slot_card_file(m, slot).c_str(), &card)) return;
    uint16_t mask = 0;
    for (int k = 0; k < 15; ++k) mask = static_cast<uint16_t>(mask | (card.block_used[k] ? 1u << k : 0u));
    std::memcpy(m->memcard_blocks[slot], card.block_used, sizeof m->memcard_blocks[slot]);
    m->memcard_mask[slot] = mask;
    m->memcard_inspected[slot] = true;
    m->memcard_valid[slot] = card.valid != 0;
}

void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path) {
    if (!m || !slot_ok(slot) || !path || !path[0]) return;
    if (tamui_memcard_format_file(launcher_model_card_file(m, path).c_str()) != 0) return;
    launcher_model_set_memcard_path(m, slot, path);
    m->memcard_created[slot] = true;
}

uint16_t launcher_model_memcard_blocks_used(LauncherModel* m, int slot) {
    if (!m || !slot_ok(slot)) return 0;
    if (m->memcard_inspected[slot]) {
        // The model's start-up inspection fills the block flags only.
        uint16_t mask = m->memcard_mask[slot];
        for (int k = 0; k < 15; ++k) mask = static_cast<uint16_t>(mask | (m->memcard_blocks[slot][k] ? 1u << k : 0u));
        return mask;
    }
    if (m->memcard_created[slot] || (m->host && m->host->memcard_inspect)) return 0;
    const auto hook = m->system_profile ? m->system_profile->card_inspect : nullptr;
    if (hook && hook(m, slot)) return m->memcard_mask[slot];
    return kPlaceholderMask[slot];
}

}  // extern "C"

std::filesystem::path launcher_card_path_in(const std::filesystem::path& folder, const std::filesystem::path& path) {
    if (path.empty() || path.is_absolute() || folder.empty()) return path;
    return (folder / path).lexically_normal();
}

std::string launcher_model_card_file(const LauncherModel* m, const char* path) {
    namespace fs = std::filesystem;
    if (!path || !path[0]) return {};
    const char* folder = m ? m->card_folder : nullptr;
    if (!folder || !folder[0]) return path;
    return Tamarind::platform::path_utf8(launcher_card_path_in(fs::u8path(folder), fs::u8path(path)));
}

std::string launcher_model_slot_card_file(const LauncherModel* m, int slot) {
    return m && slot_ok(slot) ? launcher_model_card_file(m, m->settings.memcard_path[slot]) : std::string();
}
