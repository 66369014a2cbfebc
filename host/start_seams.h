/* Entry points the start sequence calls whose owners (the run loop, the
 * dirty-RAM tracker, the dispatch tables, the disc digests, the netplay
 * session) are built separately; each is declared exactly as its owner
 * declares it. start_seams_least.cpp holds their smallest forms until the
 * owners arrive. */
#ifndef TAMARIND_HOST_START_SEAMS_H
#define TAMARIND_HOST_START_SEAMS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Guest run loop: returns when the top-level dispatch ends or a return to
 * the lobby is requested. */
void psx_scheduler_run(CPUState* ctx);
uint32_t psx_return_to_lobby_requested(void);
void psx_clear_return_to_lobby(void);

/* CRC-32 per 4 KiB page of the game text this build was generated from. */
const uint32_t* psx_game_source_page_crc32(uint32_t* count, uint32_t* base, uint32_t* size);

/* The text image guard's state in the memory module. */
void dirty_ram_register_text_image(uint32_t physical, const uint8_t* bytes, uint32_t length);
uint32_t dirty_ram_text_note_source_image(const uint8_t* bytes, uint32_t physical, uint32_t length,
                                          const uint32_t* crcs, uint32_t crc_count, uint32_t crc_base,
                                          uint32_t crc_span, uint32_t* first_out);
uint32_t dirty_ram_text_foreign_pages(void);

typedef void (*FntraceHook)(void);
extern FntraceHook g_fntrace_game_load_hook;
void dirty_ram_pc_table_game_load(void);

uint32_t crc32_compute(const void* data, uint64_t size);
/* 0 digest written, 1 could not open, 2 read failed. */
int psx_sha256_file_utf8(const char* path, uint8_t out[32]);

int psx_netplay_active(void);

#ifdef __cplusplus
}
#endif

#endif
