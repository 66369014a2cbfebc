/* The session services' hooks on guest execution
 * (runtime/dispatch/session_hooks.h). */
#include "runtime/dispatch/session_hooks.h"

#include <string.h>

PsxSessionHooks g_psx_session;
uint32_t g_psx_savestate_pending;

void psx_set_session_hooks(const PsxSessionHooks* hooks) {
    if (hooks) {
        g_psx_session = *hooks;
    } else {
        memset(&g_psx_session, 0, sizeof g_psx_session);
    }
}

void psx_session_polls(CPUState* ctx, uint32_t pc) {
    if (g_psx_session.savestate_poll) g_psx_session.savestate_poll(ctx, pc);
    if (g_psx_session.netplay_poll_snap) g_psx_session.netplay_poll_snap(ctx, pc);
    if (g_psx_session.selfcheck_poll) g_psx_session.selfcheck_poll(ctx, pc);
    if (g_psx_session.rewind_poll) g_psx_session.rewind_poll(ctx, pc);
}

void psx_session_hooks_reset(void) {
    memset(&g_psx_session, 0, sizeof g_psx_session);
    g_psx_savestate_pending = 0;
}
