// Smallest form of the lobby client table the netplay pages talk through,
// until its own header lands: the records and the table in slot order, the
// model's view of it (this build's host gives no lobby client, so there is
// none), and the two routines that only feed the table, with no work to do.
// The pages name the table NpCallbacks so that one alias follows the real
// header.
#pragma once

#include "launcher/launcher_c_api.h"

#include <cstdint>

struct LauncherModel;

struct RecompLauncherCNetplayLobbyEntry {
    char id[40];
    char name[160];
    int32_t players;
    int32_t max_players;
    int32_t locked;
    int32_t latency_ms;
    int32_t type;
    char country[4];
    int32_t spectators_allowed;
    int32_t max_spectators;
    int32_t spectators;
    int32_t latency_estimated;
};
static_assert(sizeof(RecompLauncherCNetplayLobbyEntry) == 240);

struct RecompLauncherCNetplayMember {
    int32_t slot;
    char name[64];
    char account_id[40];
    int32_t ready;
    int32_t host;
    int32_t latency_ms;
    int32_t local;
    int32_t bios_known;
    int32_t has_scph;
    int32_t zovirarodu;
    int32_t spectator;
    int32_t memcard_capable;
    int32_t memcard_present;
    int32_t memcard_offered;
    char country[4];
    int32_t mods_known;
    int32_t missing_mods;
    int32_t missing_files;
    char missing_file_list[248];
    uint8_t unread[8];
};
static_assert(sizeof(RecompLauncherCNetplayMember) == 424);

struct RecompLauncherCNetplayMatchStart {
    int32_t valid;
    int32_t local_seat;
    uint8_t client[240];
};
static_assert(sizeof(RecompLauncherCNetplayMatchStart) == 248);

struct RecompLauncherCNetplayLocalAddress {
    char address[64];
    char label[64];
};

struct RecompLauncherCNetplayOnlinePlayer {
    char name[64];
    char account_id[40];
    char country[4];
    char room_name[64];
    int32_t in_room;
    int32_t hosting;
    int32_t is_self;
};
static_assert(sizeof(RecompLauncherCNetplayOnlinePlayer) == 184);

struct RecompLauncherCNetplayChatLine {
    char name[64];
    char message_id[40];
    char account_id[40];
    char text[256];
    int32_t own;
    int32_t system;
    int32_t serial;
};
static_assert(sizeof(RecompLauncherCNetplayChatLine) == 412);

struct RecompLauncherCNetplayQueue {
    char id[48];
    char name[64];
    char description[128];
    char release[52];
};
static_assert(sizeof(RecompLauncherCNetplayQueue) == 292);

struct RecompLauncherCNetplayMatchOffer {
    char name[64];
    char handle[64];
    char country[4];
    char queue[64];
    int32_t latency_ms;
    int32_t seconds_left;
};
static_assert(sizeof(RecompLauncherCNetplayMatchOffer) == 204);

struct RecompLauncherCNetplayPlanEntry {
    char package_id[96];
    char version[32];
    char title[64];
    int32_t installed;
    char status[96];
    int32_t built_in;
    uint8_t pad[4];
    char host_runs[192];
    char features[192];
};
static_assert(sizeof(RecompLauncherCNetplayPlanEntry) == 684);

struct RecompLauncherCLobbyCallbacksLeast {
    void* user; /* 0 */
    const char* (*get_lobby_url)(void* user); /* 1 */
    void (*set_lobby_url)(void* user, const char* url); /* 2 */
    void (*connect)(void* user); /* 3 */
    int (*connected)(void* user); /* 4 */
    void (*pump)(void* user); /* 5 */
    void (*set_display_name)(void* user, const char* name); /* 6 */
    const char* (*default_name)(void* user); /* 7 */
    void (*request_list)(void* user); /* 8 */
    int (*list_count)(void* user); /* 9 */
    int (*list_get)(void* user, int index, RecompLauncherCNetplayLobbyEntry* out); /* 10 */
    int (*local_address)(void* user, char* buf, int size); /* 11 */
    int (*public_address)(void* user, char* buf, int size); /* 12 */
    int (*create)(void* user, const char* name, const char* endpoint, const char* password, const RecompLauncherCSettings* settings, int lan_only, int max_players); /* 13 */
    int (*join)(void* user, const RecompLauncherCNetplayLobbyEntry* entry, const char* password, const char* bind); /* 14 */
    void (*leave)(void* user); /* 15 */
    int (*in_lobby)(void* user); /* 16 */
    int (*is_host)(void* user); /* 17 */
    int (*member_count)(void* user); /* 18 */
    int (*member_get)(void* user, int index, RecompLauncherCNetplayMember* out); /* 19 */
    int (*move_member)(void* user, int from, int to); /* 20 */
    void* reserved_21; /* 21 */
    void* reserved_22; /* 22 */
    void (*set_ready)(void* user, int ready); /* 23 */
    int (*request_start)(void* user, const RecompLauncherCSettings* settings); /* 24 */
    int (*launch_pending)(void* user); /* 25 */
    void (*clear_launch_pending)(void* user); /* 26 */
    int (*launch_info)(void* user, RecompLauncherCNetplayMatchStart* out); /* 27 */
    int (*local_address_get)(void* user, int index, RecompLauncherCNetplayLocalAddress* out); /* 28 */
    void (*kick)(void* user, int slot); /* 29 */
    const char* (*last_error)(void* user); /* 30 */
    void (*clear_last_error)(void* user); /* 31 */
    int (*get_input_delay)(void* user); /* 32 */
    void (*set_input_delay)(void* user, int frames); /* 33 */
    void* reserved_34; /* 34 */
    void* reserved_35; /* 35 */
    int (*room_capacity)(void* user); /* 36 */
    void* reserved_37; /* 37 */
    void* reserved_38; /* 38 */
    int (*rollback)(void* user); /* 39 */
    void (*set_rollback)(void* user, int on); /* 40 */
    int (*get_input_prediction)(void* user); /* 41 */
    void (*set_input_prediction)(void* user, int frames); /* 42 */
    int (*multitap_analog)(void* user); /* 43 */
    void (*set_multitap_analog)(void* user, int on); /* 44 */
    int (*connecting)(void* user); /* 45 */
    void* reserved_46; /* 46 */
    void* reserved_47; /* 47 */
    void* reserved_48; /* 48 */
    void* reserved_49; /* 49 */
    void (*mod_xfer_cancel)(void* user); /* 50 */
    int (*mod_xfer_progress)(void* user); /* 51 */
    int (*mod_xfer_error)(void* user, char* buf, int size); /* 52 */
    int (*lobby_types_available)(void* user); /* 53 */
    int (*lobby_type)(void* user); /* 54 */
    void (*set_lobby_type)(void* user, int type); /* 55 */
    void (*mod_offer_changed)(void* user); /* 56 */
    int (*plan_count)(void* user); /* 57 */
    int (*plan_get)(void* user, int index, RecompLauncherCNetplayPlanEntry* out); /* 58 */
    int (*need_mods_count)(void* user); /* 59 */
    int (*mod_xfer_start_all)(void* user); /* 60 */
    int (*mod_xfer_available)(void* user); /* 61 */
    int (*mod_xfer_start)(void* user, int index); /* 62 */
    int (*mod_xfer_item_progress)(void* user, int index); /* 63 */
    int (*seat_move_self)(void* user, int slot); /* 64 */
    int (*seat_swap_request)(void* user, int slot); /* 65 */
    int (*seat_swap_incoming)(void* user, char* name, int size, int* slot); /* 66 */
    void (*seat_swap_respond)(void* user, int accept); /* 67 */
    int (*seat_swap_outgoing)(void* user); /* 68 */
    void (*seat_swap_clear)(void* user); /* 69 */
    int (*allow_spectators_pref)(void* user); /* 70 */
    void (*set_allow_spectators)(void* user, int on); /* 71 */
    int (*allow_spectators)(void* user); /* 72 */
    int (*max_spectators)(void* user); /* 73 */
    void* reserved_74; /* 74 */
    void* reserved_75; /* 75 */
    int (*spectator_slot)(void* user, int index); /* 76 */
    void (*set_memcard_offer)(void* user, int present, int offer); /* 77 */
    int (*guest_memcards_allowed)(void* user); /* 78 */
    void (*set_guest_memcards_allowed)(void* user, int on); /* 79 */
    int (*send_chat)(void* user, const char* text); /* 80 */
    int (*chat_count)(void* user); /* 81 */
    int (*chat_get)(void* user, int index, RecompLauncherCNetplayChatLine* out); /* 82 */
    int (*host_can_spectate)(void* user); /* 83 */
    int (*online_count)(void* user); /* 84 */
    int (*online_get)(void* user, int index, RecompLauncherCNetplayOnlinePlayer* out); /* 85 */
    int (*send_server_chat)(void* user, const char* text); /* 86 */
    int (*server_chat_count)(void* user); /* 87 */
    int (*server_chat_get)(void* user, int index, RecompLauncherCNetplayChatLine* out); /* 88 */
    int (*name_rejected)(void* user, const char* name); /* 89 */
    int (*signin_available)(void* user); /* 90 */
    int (*signin_start)(void* user); /* 91 */
    int (*signin_state)(void* user); /* 92 */
    const char* (*account_name)(void* user); /* 93 */
    const char* (*account_handle)(void* user); /* 94 */
    const char* (*signin_message)(void* user); /* 95 */
    void (*sign_out)(void* user); /* 96 */
    int (*set_account_name)(void* user, const char* name); /* 97 */
    int (*report_chat)(void* user, const char* const* message_ids, int count, const char* reason, const char* note); /* 98 */
    void (*set_blocks)(void* user, const char* list); /* 99 */
    void (*set_browse_mode)(void* user, int mode); /* 100 */
    int (*automatch_available)(void* user); /* 101 */
    int (*automatch_queue_count)(void* user); /* 102 */
    int (*automatch_queue_get)(void* user, int index, RecompLauncherCNetplayQueue* out); /* 103 */
    int (*automatch_queue)(void* user, const char* queue_id); /* 104 */
    void (*automatch_cancel)(void* user); /* 105 */
    int (*automatch_state)(void* user); /* 106 */
    int (*automatch_queued_secs)(void* user); /* 107 */
    int (*automatch_pool)(void* user); /* 108 */
    int (*automatch_found_get)(void* user, RecompLauncherCNetplayMatchOffer* out); /* 109 */
    void (*automatch_accept)(void* user, int accept); /* 110 */
    const char* (*automatch_error)(void* user); /* 111 */
    int (*connection_type_count)(void* user); /* 112 */
    const char* (*connection_type_get)(void* user, int index, int* id); /* 113 */
    int (*connection_type)(void* user); /* 114 */
    void (*set_connection_type)(void* user, int id); /* 115 */
    int (*room_player_limit)(void* user, int lan); /* 116 */
    int (*max_players_changed)(void* user, int players); /* 117 */
    void* reserved_118; /* 118 */
    void* reserved_119; /* 119 */
    void (*startup_option_b)(void* user, int on); /* 120 */
    int (*relay_description)(void* user, char* buf, int size); /* 121 */
    void (*set_can_launch)(void* user, int can); /* 122 */
    int (*relay_flag)(void* user, int index); /* 123 */
    void (*startup_option_a)(void* user, int on); /* 124 */
};
static_assert(sizeof(RecompLauncherCLobbyCallbacksLeast) == 125 * sizeof(void*));

using NpCallbacks = RecompLauncherCLobbyCallbacksLeast;

// Whether the pages may use a lobby client, and its table (none here).
bool np_available(const LauncherModel* model);
const NpCallbacks* np_callbacks(const LauncherModel* model);
// Tests drive the pages with a fake table; null takes it away.
void np_install_callbacks_for_test(const NpCallbacks* table);

void np_ingest_last_error(LauncherModel* model, const NpCallbacks* cb);
void np_push_blocks(LauncherModel* model);
