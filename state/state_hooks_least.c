/* Smallest working form of the snapshot services the dispatch road polls:
 * no request is ever pending and no netplay session runs. The savestate,
 * rewind and netplay subsystem replaces this file. */
#include "state/state_hooks.h"

uint32_t g_psx_savestate_pending;

void savestate_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_rewind_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_selfcheck_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_netplay_poll_snap(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
int psx_netplay_active(void) { return 0; }
int psx_selfcheck_enabled(void) { return 0; }
int psx_netplay_rb_recover_null_pc(CPUState* ctx, uint32_t* pc_out) {
    (void)ctx;
    if (pc_out) *pc_out = 0;
    return 0;
}
