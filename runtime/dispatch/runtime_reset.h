/* The whole runtime back at power-on: every module's reset, in layer order. */
#ifndef TAMARIND_DISPATCH_RUNTIME_RESET_H
#define TAMARIND_DISPATCH_RUNTIME_RESET_H

#ifdef __cplusplus
extern "C" {
#endif

/* Wires the machine (device and I/O tables), installs the store bookkeeping
 * and resets every module of the runtime. Test fixtures call it before and
 * after each test. */
void psx_runtime_reset_all(void);

#ifdef __cplusplus
}
#endif

#endif
