/* The netplay configuration of the run (defaults, then the PSX_NETPLAY and
 * PSX_NET_ switches, then the command line, then a launcher hand-off), and
 * the two Start-button diagnostics: the start-bisect and start-consumer
 * logs. */
#ifndef TAMARIND_STATE_NETPLAY_CONFIG_H
#define TAMARIND_STATE_NETPLAY_CONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxNetplayConfig {
    int32_t enabled;
    int32_t slot;            /* local seat, 0-based */
    int32_t spectator;       /* joins as an observer (hand-off only) */
    int32_t handoff_value;
    int32_t host_spectates;  /* the hosting player watches */
    int32_t seat_map_valid;
    int32_t seat_map[9];
    int32_t slots;           /* seats in the session */
    int32_t requested_slots;
    uint32_t seat_mask;
    int32_t input_player;    /* -1: automatic */
    int32_t input_delay;
    int32_t prediction;
    int32_t handoff_flag;
    int32_t ice_launch;
    int32_t ice_hub_seat;
    int32_t force_turn;
    int32_t transport;       /* 0 automatic, 1 ICE, 2 LAN */
    int32_t mode;            /* 1 rollback, 0 delay-sync */
    int32_t guest_memcard;
    char content_fingerprint[65];
    uint32_t session_id;
    char bind[64];
    char peer[64];
    int32_t host_profile_required;
} PsxNetplayConfig;

enum { PSX_NET_TRANSPORT_AUTO = 0, PSX_NET_TRANSPORT_ICE = 1, PSX_NET_TRANSPORT_LAN = 2 };

/* Zero-fills, then slots 2, input_player -1, input_delay 2, prediction 4,
 * session 1 and bind "0.0.0.0:7777". */
void psx_netplay_config_defaults(PsxNetplayConfig* config);
/* Applies the PSX_NETPLAY and PSX_NET_ switches, then turns rollback off
 * when the title's profile does not allow it. */
void psx_netplay_apply_env(PsxNetplayConfig* config);

/* Start diagnostics: each switch is read once and announced on first use. */
int psx_start_bisect_enabled(void);
int psx_start_bisect_no_gc_update_in_admit(void);
int psx_start_bisect_no_tiphold_capture(void);
int psx_start_bisect_no_catchup(void);
int psx_start_bisect_no_replay_produce(void);
int psx_start_bisect_spin_log(void);
/* sdl, cap, deb and sio: negative prints "na", else 0/1. */
void psx_start_bisect_log(const char* path, uint32_t sim, int sdl, int cap, int deb, int sio, int latch,
                          int tip_hold, int resim);
int psx_start_consumer_enabled(void);
uint32_t psx_start_consumer_offline_frame(void);
void psx_start_consumer_note(int slot, uint32_t sim, uint16_t buttons);

/* Tests: forget the cached switch answers, counters and per-slot memory. */
void psx_start_diagnostics_reset(void);

#ifdef __cplusplus
}
#endif

#endif
