#include "runtime/core/icache.h"
#include "runtime/core/switches.h"
#include "runtime/core/core_reset.h"

#include <stdlib.h>
#include <string.h>

#include "psx_cycle_charge.h"
#include "runtime/core/bus_modes.h"

enum { SHADOW_IDLE = 0, SHADOW_RECORDING = 1, SHADOW_REPLAYING = 2 };
#define TAG_INVALID 2u

uint32_t g_psx_icache_tv[PSX_ICACHE_ENTRIES];
int32_t g_psx_icache_active = -1;
static int32_t s_env = -1;
static uint32_t s_icache_shadow_state;
static uint32_t s_icache_shadow_entry[PSX_ICACHE_ENTRIES];
static uint32_t s_icache_shadow_live[PSX_ICACHE_ENTRIES];

int psx_icache_enabled(void) {
    if (s_env < 0) {
        const char* v = psx_switch(PSX_SW_ICACHE);
        s_env = (v && v[0] == '0') ? 0 : 1;
    }
    return s_env;
}

void psx_icache_reset_env_for_test(void) {
    s_env = -1;
    g_psx_icache_active = -1;
}

void psx_icache_reset(void) {
    g_psx_icache_active = psx_icache_enabled();
    for (uint32_t i = 0; i < PSX_ICACHE_ENTRIES; ++i) g_psx_icache_tv[i] = 1;
}

/* The replay gate and the switch: outside an icache replay the cache is
 * frozen while load/store replay runs. */
static int model_runs(void) {
    if (g_ls_replay_active && s_icache_shadow_state != SHADOW_REPLAYING) return 0;
    if (g_psx_icache_active < 0) g_psx_icache_active = psx_icache_enabled();
    return g_psx_icache_active;
}

void psx_icache_fetch(CPUState* ctx, uint32_t pc) {
    if (!model_runs()) return;
    uint32_t* entry = &g_psx_icache_tv[(pc >> 2) & 0x3FFu];
    if (*entry == pc) return;
    uint8_t i = ctx->load_absorb_index > PSX_LOAD_NO_REG ? PSX_LOAD_NO_REG : ctx->load_absorb_index;
    ctx->load_absorb[i] = 0;
    ctx->load_absorb_index = 0;
    if (pc > 0x9FFFFFFFu) {
        psx_cpu_charge(4); /* uncached */
        return;
    }
    uint32_t base = pc & 0xFFFFFFF0u;
    uint32_t word = (pc >> 2) & 3u;
    uint32_t* line = &g_psx_icache_tv[(base >> 2) & 0x3FFu];
    for (uint32_t k = 0; k < 4; ++k) line[k] = base + 4u * k + (k < word ? TAG_INVALID : 0u);
    psx_cpu_charge(7u - word);
}

void psx_icache_fetch_miss(CPUState* ctx, uint32_t pc) { psx_icache_fetch(ctx, pc); }
void psx_icache_fetch_fn(CPUState* ctx, uint32_t pc) { psx_icache_fetch(ctx, pc); }

void psx_icache_isc_store(uint32_t ctrl, uint32_t address, uint32_t value) {
    if (!model_runs()) return;
    if (!(ctrl & (1u << 11)) || !(ctrl & 7u)) return;
    uint32_t valid = (ctrl & 4u) ? ((value << (8u * (address & 3u))) & 0xFu) : 0u;
    uint32_t base = address & 0xFFFFFFF0u;
    uint32_t* line = &g_psx_icache_tv[(base >> 2) & 0x3FFu];
    for (uint32_t k = 0; k < 4; ++k) line[k] = base + 4u * k + ((valid >> k) & 1u ? 0u : TAG_INVALID);
}

int psx_icache_shadow_record_begin(void) {
    if (s_icache_shadow_state != SHADOW_IDLE) return 0;
    memcpy(s_icache_shadow_entry, g_psx_icache_tv, sizeof g_psx_icache_tv);
    s_icache_shadow_state = SHADOW_RECORDING;
    return 1;
}

int psx_icache_shadow_replay_begin(void) {
    if (s_icache_shadow_state != SHADOW_RECORDING) return 0;
    memcpy(s_icache_shadow_live, g_psx_icache_tv, sizeof g_psx_icache_tv);
    memcpy(g_psx_icache_tv, s_icache_shadow_entry, sizeof g_psx_icache_tv);
    s_icache_shadow_state = SHADOW_REPLAYING;
    return 1;
}

void psx_icache_shadow_replay_end(void) {
    if (s_icache_shadow_state != SHADOW_REPLAYING) return;
    memcpy(g_psx_icache_tv, s_icache_shadow_live, sizeof g_psx_icache_tv);
    s_icache_shadow_state = SHADOW_IDLE;
}

void psx_icache_shadow_abort(void) {
    if (s_icache_shadow_state == SHADOW_REPLAYING) memcpy(g_psx_icache_tv, s_icache_shadow_live, sizeof g_psx_icache_tv);
    s_icache_shadow_state = SHADOW_IDLE;
}

void psx_icache_reset_all(void) {
    psx_icache_reset_env_for_test();
    s_icache_shadow_state = 0;
    memset(s_icache_shadow_entry, 0, sizeof s_icache_shadow_entry);
    memset(s_icache_shadow_live, 0, sizeof s_icache_shadow_live);
    memset(g_psx_icache_tv, 0, sizeof g_psx_icache_tv);
}
