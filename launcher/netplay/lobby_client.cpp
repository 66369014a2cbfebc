// What the netplay pages do only to feed the lobby client's table: taking in
// its last error once, and keeping its copy of the block list current.
#include "launcher/netplay/lobby_client.h"

#include "launcher/model/gate.h"
#include "launcher/model/model.h"
#include "launcher/netplay/moderation.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// The records cross into a client built elsewhere: their layout is fixed.
static_assert(sizeof(RecompLauncherCNetplayLobbyEntry) == 240);
static_assert(offsetof(RecompLauncherCNetplayLobbyEntry, country) == 220);
static_assert(offsetof(RecompLauncherCNetplayLobbyEntry, latency_estimated) == 236);
static_assert(sizeof(RecompLauncherCNetplayMember) == 424);
static_assert(offsetof(RecompLauncherCNetplayMember, ready) == 108);
static_assert(offsetof(RecompLauncherCNetplayMember, country) == 152);
static_assert(offsetof(RecompLauncherCNetplayMember, missing_file_list) == 168);
static_assert(sizeof(RecompLauncherCNetplayMatchStart) == 248);
static_assert(sizeof(RecompLauncherCNetplayLocalAddress) == 128);
static_assert(sizeof(RecompLauncherCNetplayOnlinePlayer) == 184);
static_assert(offsetof(RecompLauncherCNetplayOnlinePlayer, in_room) == 172);
static_assert(sizeof(RecompLauncherCNetplayChatLine) == 412);
static_assert(offsetof(RecompLauncherCNetplayChatLine, own) == 400);
static_assert(sizeof(RecompLauncherCNetplayQueue) == 292);
static_assert(sizeof(RecompLauncherCNetplayMatchOffer) == 204);
static_assert(offsetof(RecompLauncherCNetplayMatchOffer, latency_ms) == 196);
static_assert(sizeof(RecompLauncherCNetplayPlanEntry) == 684);
static_assert(offsetof(RecompLauncherCNetplayPlanEntry, built_in) == 292);
static_assert(offsetof(RecompLauncherCNetplayPlanEntry, host_runs) == 300);
static_assert(offsetof(RecompLauncherCNetplayPlanEntry, features) == 492);
static_assert(offsetof(RecompLauncherCNetplayCallbacks, set_blocks) == 8 * 99);
static_assert(offsetof(RecompLauncherCNetplayCallbacks, room_player_limit) == 8 * 116);
static_assert(sizeof(RecompLauncherCNetplayCallbacks) == 8 * 125);

namespace {

template <size_t N>
void put(char (&dst)[N], const char* text) {
    std::snprintf(dst, N, "%s", text ? text : "");
}

struct ErrorText {
    const char* code;
    const char* text;
};

// In the order they are tested; the relay codes come between the first five
// and the rest.
constexpr ErrorText kBeforeRelay[] = {
    {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", "Need two players before starting."},
    {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
};

constexpr ErrorText kAfterRelay[] = {
    {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", "Only the host can start the match."},
    {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy vellumd main."},
    {"connect_timeout_ice",
     "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch",
     "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", "Game version does not match the lobby."},
    {"game_mismatch", "This lobby is for a different game."},
    {"peer_needs_mods",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
    {"local_not_ready", "Cannot start yet: select your copy of the game first."},
    {"peer_needs_files",
     "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
    {"need_mods",
     "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
};

template <size_t N>
const char* find(const ErrorText (&table)[N], const char* code) {
    for (const ErrorText& e : table)
        if (std::strcmp(e.code, code) == 0) return e.text;
    return nullptr;
}

// The message of one error code, into the status line or the dialog it
// belongs to.
void show_error(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb, const char* code) {
    LauncherNetplayState& np = m->np;
    if (std::strcmp(code, "name_rejected") == 0) {
        put(np.name_error, "That name can't be used. Please pick another one.");
        m->settings.player_name[0] = '\0';
        np.name_dialog_open = true;
        np.name_dialog_offered = true;
        return;
    }
    if (std::strcmp(code, "lobby_name_rejected") == 0) {
        put(np.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
        np.host_dialog_open = true;
        return;
    }
    if (const char* text = find(kBeforeRelay, code)) {
        put(np.netplay_status, text);
        return;
    }
    const int flag = cb->relay_flag ? cb->relay_flag(cb->user, 0) : 0;
    if (const char* text = launcher_model_relay_error_text(code, flag)) {
        put(np.netplay_status, text);
        return;
    }
    if (const char* text = find(kAfterRelay, code)) {
        put(np.netplay_status, text);
        return;
    }
    if (std::strcmp(code, "cooldown") == 0) {
        const char* why = cb->automatch_error ? cb->automatch_error(cb->user) : nullptr;
        std::snprintf(np.netplay_status, sizeof np.netplay_status, "Matchmaking: %s",
                      why && why[0] ? why : "Cooldown For Declining");
        return;
    }
    // The code fills what is left of the line after its label.
    std::snprintf(np.netplay_status, sizeof np.netplay_status, "Lobby error: %.*s",
                  int(sizeof np.netplay_status - sizeof "Lobby error: "), code);
}

constexpr size_t kBlockListBytes = 10496;
char s_last[kBlockListBytes];
bool s_was_connected = false;

}  // namespace

const RecompLauncherCNetplayCallbacks* np_callbacks(const LauncherModel* m) {
    return m && m->netplay_client ? m->netplay : nullptr;
}

void np_ingest_last_error(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb) {
    if (!m || !cb || !cb->last_error) return;
    const char* code = cb->last_error(cb->user);
    if (!code || !code[0]) return;
    // The client owns the text and may change it when told to clear it; the
    // copy holds as much as the status line can show.
    char copy[kNetplayStatusBytes];
    put(copy, code);
    show_error(m, cb, copy);
    if (cb->clear_last_error) cb->clear_last_error(cb->user);
}

void np_push_blocks(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb || !cb->set_blocks) return;
    static char list[kBlockListBytes];
    recomp_moderation_blocked_list(list, sizeof list);
    const bool connected = cb->connected && cb->connected(cb->user) != 0;
    if (!connected) {
        s_was_connected = false;
        return;
    }
    if (s_was_connected && std::strcmp(s_last, list) == 0) return;
    std::memcpy(s_last, list, sizeof s_last);
    s_was_connected = true;
    cb->set_blocks(cb->user, list);
}

void np_reset_block_push() {
    s_last[0] = '\0';
    s_was_connected = false;
}
