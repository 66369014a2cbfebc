/* Data shards: one call of a guest function memoised (its arguments, the
 * memory it read, the memory it wrote, the registers it left and the cycles
 * it took), kept in ".dss" files in the overlay cache and replayed when the
 * same function is called again with the same arguments and inputs. The
 * bus reports accesses while a recording runs (dynamic_hooks.h). */
#ifndef TAMARIND_DYNAMIC_DATA_SHARDS_H
#define TAMARIND_DYNAMIC_DATA_SHARDS_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { DS_POSITIONS = 0x800400, DS_BUDGET = 0x400000, DS_MAX_KEYS = 256 };

void ds_init(const char* cache_folder, const char* game_id);
void ds_set_enabled(int on);
/* 1 when a shard was replayed (the guest continues at $ra). */
int psx_datashard_enter(CPUState* ctx, uint32_t key);
void psx_datashard_ret(CPUState* ctx);
void ds_note_thread_switch(void);
void ds_note_mmio(void);
void ds_load_key(uint32_t key);
int ds_stats_json(char* buf, int size);

/* A shard file's contents, checked: the reader of ".dss" files. Returns 1
 * and fills the shard (free it with ds_shard_free) when the bytes are a
 * whole, consistent shard of that key. */
typedef struct DsRange {
    uint32_t pos;
    uint32_t len;
} DsRange;
typedef struct DsShard {
    uint32_t key;
    uint32_t args[4];
    uint32_t crc;
    uint32_t n_in, n_out, len_in, len_out;
    DsRange* in;
    uint8_t* in_bytes;
    DsRange* out;
    uint8_t* out_bytes;
    uint32_t regs[19];
    uint64_t cycles;
    uint64_t replays;
    struct DsShard* next;
} DsShard;
int ds_shard_parse(const uint8_t* data, size_t size, uint32_t key, DsShard* out);
void ds_shard_free(DsShard* s);

void ds_reset(void);

#ifdef __cplusplus
}
#endif

#endif
