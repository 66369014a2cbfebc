/* Kernel bless: which translated kernel functions may run over guest RAM. */
#ifndef TAMARIND_CORE_KERNEL_BLESS_H
#define TAMARIND_CORE_KERNEL_BLESS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Clears every verdict and the latched window; the next query reads the
 * configuration again. Memory start-up calls it. */
void psx_kernel_bless_reset_for_boot(void);

#ifdef __cplusplus
}
#endif

#endif
