/* Small stateless helpers of the netplay session: the player's texts for a
 * failed start and for the end of a match, which BIOS a match boots (the
 * built-in Zovirarodu, a common retail dump, or a refusal), the boot
 * settings agreement, the LAN announcement's version and game lines, the
 * transport decision and the mapping of ICE hub connections onto slots. */
#ifndef TAMARIND_STATE_NETPLAY_START_H
#define TAMARIND_STATE_NETPLAY_START_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetplayBiosSeat {
    uint32_t present;
    uint32_t has_zovirarodu;
    uint32_t has_dump;
    uint32_t zovirarodu_selected;
    uint32_t crc;
    uint32_t dump_selected;
} NetplayBiosSeat;

enum { NETPLAY_BIOS_ZOVIRARODU = 0, NETPLAY_BIOS_DUMP = 1, NETPLAY_BIOS_REFUSED = 2 };

typedef struct NetplayBiosSettlement {
    int32_t mode;
    uint32_t crc;
    int32_t seat_a;
    int32_t seat_b;
} NetplayBiosSettlement;

typedef struct NetplayBootMode {
    uint32_t settings[3];
} NetplayBootMode;

/* Null for a null or unknown code. */
const char* netplay_exit_reason_text(const char* code);
void netplay_start_failure_text(int code, int netplay_built, const char* bind, const char* peer, int site,
                                int system_error, const char* system_text, char* out, uint64_t size);
NetplayBiosSettlement* netplay_bios_settle(NetplayBiosSettlement* out, const NetplayBiosSeat seats[], int count);
const char* netplay_bios_token(int mode);
void netplay_bios_format_crc(uint32_t crc, char* out, uint64_t size);
/* Exactly eight hexadecimal digits between optional blanks; else 0. */
uint32_t netplay_bios_parse_crc(const char* text);
void netplay_bios_describe_crc(uint32_t crc, char* out, uint64_t size);
void netplay_bios_describe_refusal(const NetplayBiosSettlement* settlement, const NetplayBiosSeat seats[], int count,
                                   char* out, uint64_t size);
int netplay_boot_mode_settle(const NetplayBootMode* local, NetplayBootMode* settled);
int netplay_boot_mismatch_final(uint32_t since_ms, uint32_t now_ms, uint32_t grace_ms);
void netplay_lan_join_version(const char* announcement, char* out, uint64_t size);
void netplay_lan_join_game(const char* announcement, char* out, uint64_t size);
int netplay_lan_version_ok(const char* a, const char* b);
int netplay_lan_game_ok(const char* a, const char* b);
int psx_transport_decide(int transport, int p1, int p2, int p3, int p4, int p5, int p6);
const char* psx_ice_hub_map_error_text(int code);
/* 0, or -1 with *error set (1 bad arguments, 2 a seat without a slot, 3 two
 * connections for one seat or slot, 4 a slot without a connection). */
int psx_ice_hub_map_seats(const int32_t* slot_ids, int by_id, int slot_count, int offset,
                          const int32_t* connection_seats, int connection_count, int32_t* out_slots, int32_t* error);

#ifdef __cplusplus
}
#endif

#endif
