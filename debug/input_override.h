/* The debug input overrides the host applies beside the override words (the
 * port-1 analog axes and pad type, the connected overrides; the triggers are
 * only reported), and the savestate load a scripted route may wait for. */
#ifndef TAMARIND_DEBUG_INPUT_OVERRIDE_H
#define TAMARIND_DEBUG_INPUT_OVERRIDE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 and the four axis bytes (lx lowest) while the axis override is on. */
int debug_server_get_axis_override(uint32_t* axes);
int debug_server_get_trigger_override(int* lt, int* rt);
/* -1 automatic, else 0, 1 or 2. */
int debug_server_get_pad_type_override(void);
/* Port 0 or 1: -1 automatic, 0 disconnected, 1 connected; -1 otherwise. */
int debug_server_get_pad_connected_override(int port);
/* A savestate was loaded: a route waiting for it starts now, and a
 * requested fingerprint reset happens. 1 when the fingerprint ring was
 * reset, else 0. */
int debug_server_note_savestate_loaded(void);

#ifdef __cplusplus
}

/* Tests: every override, the host layer and the route back to start. */
void debug_input_override_reset_for_test();
#endif

#endif
