/* The mod runtime's host-output scope: while a mod's host-output callback
 * runs, calls that would change guest-visible machine state are refused. */
#ifndef TAMARIND_MODS_MOD_SCOPE_H
#define TAMARIND_MODS_MOD_SCOPE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero (the scope's refusal code) while a host-output scope is open. */
int psx_mod_host_output_scope(void);

#ifdef __cplusplus
}
#endif

#endif
