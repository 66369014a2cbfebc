/* The session services' hooks on guest execution
 * (runtime/dispatch/session_hooks.h). */
#include "runtime/dispatch/session_hooks.h"

PsxSessionHooks g_psx_session;
uint32_t g_psx_savestate_pending;

void psx_set_session_hooks(const PsxSessionHooks* hooks) { g_psx_session = hooks ? *hooks : (PsxSessionHooks){0}; }

void psx_session_polls(CPUState* ctx, uint32_t pc) {
    if (g_psx_session.savestate_poll) g_psx_session.savestate_poll(ctx, pc);
    if (g_psx_session.netplay_poll_snap) g_psx_session.netplay_poll_snap(ctx, pc);
    if (g_psx_session.selfcheck_poll) g_psx_session.selfcheck_poll(ctx, pc);
    if (g_psx_session.rewind_poll) g_psx_session.rewind_poll(ctx, pc);
}

void psx_session_hooks_reset(void) {
    g_psx_session = (PsxSessionHooks){0};
    g_psx_savestate_pending = 0;
}
