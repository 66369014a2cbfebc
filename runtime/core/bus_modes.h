/* The bus's recording modes: which recorder or replay is watching guest
 * accesses. The core keeps them (the bus, the memory helpers and the charge
 * test them on every access); the dynamic execution layer switches them and
 * installs the recorders (runtime/core/bus_hooks.h), the diagnostics switch
 * the read watch. */
#ifndef TAMARIND_CORE_BUS_MODES_H
#define TAMARIND_CORE_BUS_MODES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_ls_mode;          /* 0 off, 1 record bus results, 2 replay them */
extern uint32_t g_ls_replay_active; /* 1 while the shadow replays */
/* Nesting count; nothing is recorded while nonzero. The interrupt check
 * lowers it: raising it outside the check calls psx_irq_check_request(). */
extern int g_ls_suppress_record;
extern uint32_t g_ds_recording;     /* a data-shard recording window is open */
/* Set while a compiled overlay shard runs; the bus calls it before every
 * store so the shard's pending cycles reach the clock first. */
extern void (*g_overlay_flush_pending_cycles)(void);
extern int32_t g_shadow_mmio_watch; /* added to g_shadow_mmio_hits per I/O access */
/* A RAM read-watch range is armed: word reads of RAM go to the trace
 * (runtime/core/bus_hooks.h). The diagnostics set it. */
extern uint32_t g_ram_read_watch_active;

/* Every switch that takes a guest load or store off its plain road, one bit
 * each, or-ed into one word so that the hot paths test a single word with
 * one predictable branch. The switches stay the authority: each writer notes
 * its bit right after it changes its switch (psx_watch_note), and the core's
 * own switches are noted together by psx_watch_refresh_core. The word may
 * only be behind the switches while no guest access runs. */
enum {
    PSX_WATCH_LS_MODE = 1u << 0,          /* g_ls_mode */
    PSX_WATCH_LS_REPLAY = 1u << 1,        /* g_ls_replay_active */
    PSX_WATCH_READ_WATCH = 1u << 2,       /* g_ram_read_watch_active */
    PSX_WATCH_DS_RECORDING = 1u << 3,     /* g_ds_recording */
    PSX_WATCH_DMA_EXEC = 1u << 4,         /* g_dma_exec_depth */
    PSX_WATCH_HOST_STORE = 1u << 5,       /* g_host_store_depth */
    PSX_WATCH_RENDER_PASS = 1u << 6,      /* g_psx_render_pass_active */
    PSX_WATCH_OVERLAY_FLUSH = 1u << 7,    /* g_overlay_flush_pending_cycles */
    PSX_WATCH_TRACK_LAST_STORE = 1u << 8, /* g_psx_track_last_store */
    PSX_WATCH_CORE = (1u << 9) - 1u,      /* the bits psx_watch_refresh_core sets */
    PSX_WATCH_WRITE_TRACE = 1u << 9,      /* the debug write trace is installed */
    PSX_WATCH_PARITY = 1u << 10,          /* g_parity_trace_armed */
    PSX_WATCH_CARD_DATA = 1u << 11,       /* g_card_data_write_armed */
    PSX_WATCH_CARD_EVCB = 1u << 12,       /* the card event guard is on or not yet decided */
    PSX_WATCH_SLOW_STORES = 1u << 13,     /* the dispatcher's fast paths are off or not yet decided */
    PSX_WATCH_FNTRACE_SLOW = 1u << 14,    /* g_fntrace_slow */
    PSX_WATCH_MOD_DISPATCH = 1u << 15,    /* an observer of every dispatch is installed */
    /* The dispatcher's lookups ahead of the BIOS table: */
    PSX_WATCH_BIOS_HLE = 1u << 16,       /* g_psx_bios_hle_hook is installed */
    PSX_WATCH_FUNC_OVERRIDE = 1u << 17,  /* g_psx_func_override_hook is installed */
    PSX_WATCH_BLOCK_OBSERVER = 1u << 18, /* the block observer is installed and asked for */
    PSX_WATCH_MOD_FUNCTIONS = 1u << 19,  /* mod replacements of guest functions are registered */
};
/* What the bus's plain store, a direct load and the translated store's
 * plain road each must find clear. */
#define PSX_WATCH_BUS_STORES                                                                                      \
    ((uint32_t)PSX_WATCH_LS_MODE | PSX_WATCH_DS_RECORDING | PSX_WATCH_RENDER_PASS | PSX_WATCH_OVERLAY_FLUSH |      \
     PSX_WATCH_TRACK_LAST_STORE)
#define PSX_WATCH_LOADS                                                                                           \
    ((uint32_t)PSX_WATCH_LS_MODE | PSX_WATCH_LS_REPLAY | PSX_WATCH_READ_WATCH | PSX_WATCH_DS_RECORDING |           \
     PSX_WATCH_DMA_EXEC)
/* What the dispatch trace's short record must find clear. */
#define PSX_WATCH_DISPATCH_TRACE ((uint32_t)PSX_WATCH_FNTRACE_SLOW | PSX_WATCH_PARITY | PSX_WATCH_MOD_DISPATCH)
/* What a dispatch finds clear when it may go straight to the kernel vector
 * stubs and the table. */
#define PSX_WATCH_DISPATCH_HOOKS                                                                                  \
    ((uint32_t)PSX_WATCH_BIOS_HLE | PSX_WATCH_FUNC_OVERRIDE | PSX_WATCH_BLOCK_OBSERVER | PSX_WATCH_MOD_FUNCTIONS)
#define PSX_WATCH_GUEST_STORES                                                                                    \
    (PSX_WATCH_BUS_STORES | PSX_WATCH_DMA_EXEC | PSX_WATCH_HOST_STORE | PSX_WATCH_WRITE_TRACE | PSX_WATCH_PARITY | \
     PSX_WATCH_CARD_DATA | PSX_WATCH_CARD_EVCB | PSX_WATCH_SLOW_STORES)
extern uint32_t g_psx_watch;
static inline void psx_watch_note(uint32_t bit, int on) {
    if (on) {
        g_psx_watch |= bit;
    } else {
        g_psx_watch &= ~bit;
    }
}
/* The core's bits as its switches now stand. */
uint32_t psx_watch_core_bits(void);
/* Notes the core's switches (after any of them changed). */
void psx_watch_refresh_core(void);

#ifdef __cplusplus
}
#endif

#endif
