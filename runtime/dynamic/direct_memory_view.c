/* The host view handed to compiled overlay shards. */
#include "runtime/dynamic/direct_memory_view.h"

#include <stddef.h>

#include "runtime/core/bus_modes.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/sio/card_diag.h"
#include "runtime/validity/dirty_ram.h"

static const PsxDirectMemoryHostView s_host_view = {
    sizeof(PsxDirectMemoryHostView),
    1,
    0,
    &g_psx_ram,
    &g_psx_scratchpad,
    &g_psx_ram_mask,
    &g_psx_text_write_lo,
    &g_psx_text_write_hi,
    &g_psx_memory_sr_ptr,
    &g_parity_trace_armed,
    &g_card_data_write_armed,
    &g_host_store_depth,
    &g_dma_exec_depth,
    &g_psx_render_pass_active,
    &g_ls_mode,
    &g_ls_replay_active,
    &g_ds_recording,
    &g_ram_read_watch_active,
    &g_guest_store_count,
    &g_psx_track_last_store,
    &g_guest_last_store_addr,
    &g_guest_last_store_val,
    &g_psx_direct_memory_stats,
    g_psx_overlay_watch_bitmap,
    g_dirty_ram_exec_page_bitmap,
    &g_overlay_flush_pending_cycles,
    &g_psx_memory_width_stats,
    psx_store_write_trace,
};

_Static_assert(sizeof(PsxDirectMemoryHostView) == 216, "host view size");
_Static_assert(offsetof(PsxDirectMemoryHostView, ram) == 16, "host view ram");
_Static_assert(offsetof(PsxDirectMemoryHostView, sr_ptr) == 56, "host view sr");
_Static_assert(offsetof(PsxDirectMemoryHostView, ls_mode) == 104, "host view ls_mode");
_Static_assert(offsetof(PsxDirectMemoryHostView, guest_store_count) == 136, "host view store count");
_Static_assert(offsetof(PsxDirectMemoryHostView, direct_memory_stats) == 168, "host view stats");
_Static_assert(offsetof(PsxDirectMemoryHostView, overlay_flush_pending_cycles) == 192, "host view flush");
_Static_assert(offsetof(PsxDirectMemoryHostView, trace_write_check) == 208, "host view trace");

const PsxDirectMemoryHostView* psx_direct_memory_host_view(void) { return &s_host_view; }
