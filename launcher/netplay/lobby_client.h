/* The lobby client the netplay pages talk to: one table of plain function
 * pointers the host hands over in its game information, the records
 * exchanged through it, and the netplay state of the launcher model that
 * the pages read and write.
 *
 * Slot i of the table sits at byte 8 * i. Slot 0 is the client's opaque
 * pointer, passed first to every call; every other slot may be null, which
 * means the client lacks that feature, and every caller tests the slot and
 * falls back. All calls come from the launcher's UI thread and none may
 * block. Record getters take a zeroed record and are read only when they
 * return nonzero. Texts returned as const char* belong to the client and are
 * used at once. This build's host gives no table at all.
 *
 * The slots the pages never call (21, 22, 34, 35) carry the launcher entry's
 * own match hand-off and sign-in query. */
#ifndef TAMARIND_LAUNCHER_LOBBY_CLIENT_H
#define TAMARIND_LAUNCHER_LOBBY_CLIENT_H

#include "launcher/model/c_api.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A room of the lobby list, filled by list_get and handed back to join. A
 * LAN or Direct IP room's id is "lan:" and its address (host:port). */
typedef struct RecompLauncherCNetplayLobbyEntry {
    char id[40];
    char name[160]; /* empty: "Unnamed lobby" */
    int32_t players;
    int32_t max_players; /* 1 or less: the launcher's own limit */
    int32_t locked;
    int32_t latency_ms; /* below 0: not measured */
    int32_t type;       /* 1: ZIV-Ovar */
    char country[4];
    int32_t spectators_allowed;
    int32_t max_spectators;
    int32_t spectators;
    int32_t latency_estimated;
} RecompLauncherCNetplayLobbyEntry;

/* A player or spectator of the room, filled by member_get. */
typedef struct RecompLauncherCNetplayMember {
    int32_t slot; /* seat (0 = P1); a spectator's wire slot */
    char name[64];
    char account_id[40]; /* empty for signed-out players */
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
    char missing_file_list[248]; /* "package/feature" entries separated by ";" */
    uint8_t client_reserved[8];
} RecompLauncherCNetplayMember;

/* A match start ready to be taken up: the client's own bytes after the two
 * leading words reach the game start unchanged. */
typedef struct RecompLauncherCNetplayMatchStart {
    int32_t valid;
    int32_t local_seat; /* below 0: not given */
    uint8_t client_data[240];
} RecompLauncherCNetplayMatchStart;

typedef struct RecompLauncherCNetplayLocalAddress {
    char address[64];
    char label[64];
} RecompLauncherCNetplayLocalAddress;

typedef struct RecompLauncherCNetplayOnlinePlayer {
    char name[64];
    char account_id[40];
    char country[4];
    char room_name[64];
    int32_t in_room;
    int32_t hosting;
    int32_t is_self;
} RecompLauncherCNetplayOnlinePlayer;

typedef struct RecompLauncherCNetplayChatLine {
    char name[64];
    char message_id[40];
    char account_id[40];
    char text[256];
    int32_t own;
    int32_t system; /* a notice, not a player's line */
    int32_t serial; /* grows with every new line */
} RecompLauncherCNetplayChatLine;

typedef struct RecompLauncherCNetplayQueue {
    char id[48];
    char name[64]; /* empty: show id */
    char description[128];
    char release[52];
} RecompLauncherCNetplayQueue;

typedef struct RecompLauncherCNetplayMatchOffer {
    char name[64];
    char handle[64];
    char country[4];
    char queue[64];
    int32_t latency_ms;
    int32_t seconds_left;
} RecompLauncherCNetplayMatchOffer;

typedef struct RecompLauncherCNetplayPlanEntry {
    char package_id[96];
    char version[32];
    char title[64];
    int32_t installed;
    char status[96]; /* "image" in it: the mod targets another dump */
    int32_t built_in;
    uint8_t reserved[4];
    char host_runs[192]; /* lines separated by "\n" */
    char features[192];  /* feature ids separated by "," */
} RecompLauncherCNetplayPlanEntry;

typedef struct RecompLauncherCNetplayCallbacks {
    void* user;                                                                            /* 0 */
    const char* (*get_lobby_url)(void* user);                                              /* 1 */
    void (*set_lobby_url)(void* user, const char* url);                                    /* 2 */
    void (*connect)(void* user);                                                           /* 3 */
    int (*connected)(void* user);                                                          /* 4 */
    void (*pump)(void* user);                                                              /* 5 */
    void (*set_display_name)(void* user, const char* name);                                /* 6 */
    const char* (*default_name)(void* user);                                               /* 7 */
    void (*request_list)(void* user);                                                      /* 8 */
    int (*list_count)(void* user);                                                         /* 9 */
    int (*list_get)(void* user, int index, RecompLauncherCNetplayLobbyEntry* out);         /* 10 */
    int (*local_address)(void* user, char* buffer, int size);                              /* 11 */
    int (*public_address)(void* user, char* buffer, int size);                             /* 12 */
    int (*create)(void* user, const char* name, const char* endpoint, const char* password,
                  const RecompLauncherCSettings* settings, int lan_only, int max_players); /* 13 */
    int (*join)(void* user, const RecompLauncherCNetplayLobbyEntry* entry, const char* password,
                const char* bind_address);                                                 /* 14 */
    void (*leave)(void* user);                                                             /* 15 */
    int (*in_lobby)(void* user);                                                           /* 16 */
    int (*is_host)(void* user);                                                            /* 17 */
    int (*member_count)(void* user);                                                       /* 18 */
    int (*member_get)(void* user, int index, RecompLauncherCNetplayMember* out);           /* 19 */
    int (*move_member)(void* user, int from_slot, int to_slot);                            /* 20 */
    int (*signed_in)(void* user);                                                          /* 21 */
    void (*launched)(void* user);                                                          /* 22 */
    void (*set_ready)(void* user, int ready);                                              /* 23 */
    int (*request_start)(void* user, const RecompLauncherCSettings* settings);             /* 24 */
    int (*launch_pending)(void* user);                                                     /* 25 */
    void (*clear_launch_pending)(void* user);                                              /* 26 */
    int (*launch_info)(void* user, RecompLauncherCNetplayMatchStart* out);                 /* 27 */
    int (*local_address_get)(void* user, int index, RecompLauncherCNetplayLocalAddress* out); /* 28 */
    void (*kick)(void* user, int slot);                                                    /* 29 */
    const char* (*last_error)(void* user);                                                 /* 30 */
    void (*clear_last_error)(void* user);                                                  /* 31 */
    int (*get_input_delay)(void* user);                                                    /* 32 */
    void (*set_input_delay)(void* user, int frames);                                       /* 33 */
    /* The match a command-line hand-off negotiated; 0 or an inactive record fails. */
    int (*take_launch)(void* user, RecompLauncherCNetplayLaunch* out);                     /* 34 */
    /* Checks a hand-off record's text; nonzero refuses it with the reason written. */
    int (*parse_launch)(void* user, const char* text, char* reason, size_t reason_size);   /* 35 */
    int (*room_capacity)(void* user);                                                      /* 36 */
    void* reserved_37;                                                                     /* 37 */
    void* reserved_38;                                                                     /* 38 */
    int (*rollback)(void* user);                                                           /* 39 */
    void (*set_rollback)(void* user, int on);                                              /* 40 */
    int (*get_input_prediction)(void* user);                                               /* 41 */
    void (*set_input_prediction)(void* user, int frames);                                  /* 42 */
    int (*multitap_analog)(void* user);                                                    /* 43 */
    void (*set_multitap_analog)(void* user, int on);                                       /* 44 */
    int (*connecting)(void* user);                                                         /* 45 */
    void* reserved_46;                                                                     /* 46 */
    void* reserved_47;                                                                     /* 47 */
    void* reserved_48;                                                                     /* 48 */
    void* reserved_49;                                                                     /* 49 */
    void (*mod_xfer_cancel)(void* user);                                                   /* 50 */
    int (*mod_xfer_progress)(void* user);                                                  /* 51 */
    int (*mod_xfer_error)(void* user, char* buffer, int size);                             /* 52 */
    int (*lobby_types_available)(void* user);                                              /* 53 */
    int (*lobby_type)(void* user);                                                         /* 54 */
    void (*set_lobby_type)(void* user, int type);                                          /* 55 */
    void (*mod_offer_changed)(void* user);                                                 /* 56 */
    int (*plan_count)(void* user);                                                         /* 57 */
    int (*plan_get)(void* user, int index, RecompLauncherCNetplayPlanEntry* out);          /* 58 */
    int (*need_mods_count)(void* user);                                                    /* 59 */
    int (*mod_xfer_start_all)(void* user);                                                 /* 60 */
    int (*mod_xfer_available)(void* user);                                                 /* 61 */
    int (*mod_xfer_start)(void* user, int plan_index);                                     /* 62 */
    int (*mod_xfer_item_progress)(void* user, int plan_index);                             /* 63 */
    int (*seat_move_self)(void* user, int slot);                                           /* 64 */
    int (*seat_swap_request)(void* user, int slot);                                        /* 65 */
    int (*seat_swap_incoming)(void* user, char* name, int name_size, int* slot);           /* 66 */
    void (*seat_swap_respond)(void* user, int accept);                                     /* 67 */
    int (*seat_swap_outgoing)(void* user);                                                 /* 68 */
    void (*seat_swap_clear)(void* user);                                                   /* 69 */
    int (*allow_spectators_pref)(void* user);                                              /* 70 */
    void (*set_allow_spectators)(void* user, int on);                                      /* 71 */
    int (*allow_spectators)(void* user);                                                   /* 72 */
    int (*max_spectators)(void* user);                                                     /* 73 */
    void* reserved_74;                                                                     /* 74 */
    void* reserved_75;                                                                     /* 75 */
    int (*spectator_slot)(void* user, int index);                                          /* 76 */
    void (*set_memcard_offer)(void* user, int card_present, int offer);                    /* 77 */
    int (*guest_memcards_allowed)(void* user);                                             /* 78 */
    void (*set_guest_memcards_allowed)(void* user, int on);                                /* 79 */
    int (*send_chat)(void* user, const char* text);                                        /* 80 */
    int (*chat_count)(void* user);                                                         /* 81 */
    int (*chat_get)(void* user, int index, RecompLauncherCNetplayChatLine* out);           /* 82 */
    int (*host_can_spectate)(void* user);                                                  /* 83 */
    int (*online_count)(void* user);                                                       /* 84 */
    int (*online_get)(void* user, int index, RecompLauncherCNetplayOnlinePlayer* out);     /* 85 */
    int (*send_server_chat)(void* user, const char* text);                                 /* 86 */
    int (*server_chat_count)(void* user);                                                  /* 87 */
    int (*server_chat_get)(void* user, int index, RecompLauncherCNetplayChatLine* out);    /* 88 */
    int (*name_rejected)(void* user, const char* name);                                    /* 89 */
    int (*signin_available)(void* user);                                                   /* 90 */
    int (*signin_start)(void* user);                                                       /* 91 */
    int (*signin_state)(void* user); /* 0 out, 1 waiting, 2 signed in, 3 failed */         /* 92 */
    const char* (*account_name)(void* user);                                               /* 93 */
    const char* (*account_handle)(void* user);                                             /* 94 */
    const char* (*signin_message)(void* user);                                             /* 95 */
    void (*sign_out)(void* user);                                                          /* 96 */
    int (*set_account_name)(void* user, const char* name);                                 /* 97 */
    int (*report_chat)(void* user, const char* const* message_ids, int count, const char* reason_key,
                       const char* note);                                                  /* 98 */
    void (*set_blocks)(void* user, const char* list);                                      /* 99 */
    void (*set_browse_mode)(void* user, int mode); /* 1 LAN / Direct IP, 2 lobby server */ /* 100 */
    int (*automatch_available)(void* user);                                                /* 101 */
    int (*automatch_queue_count)(void* user);                                              /* 102 */
    int (*automatch_queue_get)(void* user, int index, RecompLauncherCNetplayQueue* out);   /* 103 */
    int (*automatch_queue)(void* user, const char* queue_id);                              /* 104 */
    void (*automatch_cancel)(void* user);                                                  /* 105 */
    int (*automatch_state)(void* user); /* 0 idle, 1 queued, 2 offer to answer, 3 waiting */ /* 106 */
    int (*automatch_queued_secs)(void* user);                                              /* 107 */
    int (*automatch_pool)(void* user);                                                     /* 108 */
    int (*automatch_found_get)(void* user, RecompLauncherCNetplayMatchOffer* out);         /* 109 */
    void (*automatch_accept)(void* user, int accept);                                      /* 110 */
    const char* (*automatch_error)(void* user);                                            /* 111 */
    int (*connection_type_count)(void* user);                                              /* 112 */
    const char* (*connection_type_get)(void* user, int index, int* id);                    /* 113 */
    int (*connection_type)(void* user);                                                    /* 114 */
    void (*set_connection_type)(void* user, int id);                                       /* 115 */
    int (*room_player_limit)(void* user, int lan);                                         /* 116 */
    int (*max_players_changed)(void* user, int players);                                   /* 117 */
    void* reserved_118;                                                                    /* 118 */
    void* reserved_119;                                                                    /* 119 */
    void (*startup_option_b)(void* user, int on);                                          /* 120 */
    int (*relay_description)(void* user, char* buffer, int size);                          /* 121 */
    void (*set_can_launch)(void* user, int can_launch);                                    /* 122 */
    int (*relay_flag)(void* user, int unused);                                             /* 123 */
    void (*startup_option_a)(void* user, int on);                                          /* 124 */
} RecompLauncherCNetplayCallbacks;

#ifdef __cplusplus
}  // extern "C"

struct LauncherModel;

inline constexpr int kNetplayStatusBytes = 160;
inline constexpr int kNetplayMaxHostAddresses = 8;

// The netplay pages' share of the launcher model (LauncherModel::np). The
// player's own name is the working settings' player_name.
struct LauncherNetplayState {
    int netplay_mode;  // 0 not chosen, 1 LAN / Direct IP, 2 online
    int selected_lobby;  // -1 none
    bool lobby_connect_started;
    char netplay_status[kNetplayStatusBytes];

    // Player-name dialog.
    char name_edit[64];
    char name_error[128];
    bool name_dialog_open;
    bool name_dialog_offered;

    // Network settings.
    char lobby_url[256];
    char preferred_ip[64];
    char advertised_ip[64];
    char preferred_port[16];
    RecompLauncherCNetplayLocalAddress host_addresses[kNetplayMaxHostAddresses];
    int host_address_count;

    // The room this player sits in.
    bool room_is_lan;
    char room_address[96];
    int room_max_players;

    // Host Lobby dialog.
    bool host_dialog_open;
    char host_lobby_name[96];
    char lobby_name_error[128];
    char host_password[64];
    bool host_lan_only;
    int host_max_players;
    bool rollback_enabled;
    int input_delay;
    bool manual_input_delay;
    int input_prediction;
    bool manual_input_prediction;

    bool lobby_settings_open;
    bool lobby_mods_open;
    char room_public_ip[64];
    bool room_public_ip_looked_up;
    char relay_text[200];

    // Join dialogs.
    char join_password[64];
    bool join_dialog_open;
    bool join_direct_open;
    char direct_host[64];
    char direct_port[16];
    char join_error_text[160];

    bool automatch_dialog_open;
    bool match_found_shown;
    bool network_settings_open;
    bool moderation_list_open;
    bool lan_scan_requested;

    // Message report dialog.
    bool report_dialog_open;
    char report_message_id[40];
    char report_player[64];
    int report_reason;
    char report_note[512];
    char report_error[160];

    // Chat inputs: room and server.
    char chat_input[256];
    char server_chat_input[256];
    unsigned chat_last_serial;
    unsigned server_chat_last_serial;
    bool chat_focus;
    bool server_chat_focus;

    RecompLauncherCNetplayMatchStart match_start;
};

// The table the pages may call: null unless netplay is offered and the host
// gave one.
const RecompLauncherCNetplayCallbacks* np_callbacks(const LauncherModel* model);

// Turns the client's last error code into the player's message, once: the
// code is cleared after it was read.
void np_ingest_last_error(LauncherModel* model, const RecompLauncherCNetplayCallbacks* cb);
// Hands the block list to the client whenever it changed or the connection
// came back.
void np_push_blocks(LauncherModel* model);
// Forgets what was pushed (tests, and a new launcher run).
void np_reset_block_push();
#endif

#endif
