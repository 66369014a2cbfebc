/* What guest execution hands the core and the devices below it: the store
 * bookkeeping (the bus's store observer, with the dynamic layer's access
 * recorders), the GPU's present gate and DMA's code marker. Start-up calls
 * it once the machine is wired; psx_runtime_reset_all does too. */
#ifndef TAMARIND_DISPATCH_EXECUTION_INSTALL_H
#define TAMARIND_DISPATCH_EXECUTION_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

void psx_execution_install(void);

#ifdef __cplusplus
}
#endif

#endif
