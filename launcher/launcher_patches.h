/* ROM patches: IPS, its 32-bit-offset form IPS32, and BPS, applied in
 * memory. The appliers never modify their inputs; on success *out is a new
 * malloc'd buffer the caller frees with free(), on refusal *out is null and
 * nothing is left allocated. A patch whose output would exceed
 * ROM_PATCH_MAX_OUTPUT bytes is refused like any bad patch. */
#ifndef TAMARIND_LAUNCHER_PATCHES_H
#define TAMARIND_LAUNCHER_PATCHES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ROM_PATCH_MAX_OUTPUT (512u * 1024u * 1024u)

enum { ROM_PATCH_UNKNOWN = 0, ROM_PATCH_IPS = 1, ROM_PATCH_IPS32 = 2, ROM_PATCH_BPS = 3 };

/* Picks the applier by the patch's first bytes; anything unrecognised goes
 * to the IPS applier, which refuses it. */
int rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                    uint8_t** out, size_t* out_size);
int ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
              size_t* out_size);
int bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
              size_t* out_size);
/* ROM_PATCH_IPS, ROM_PATCH_IPS32, ROM_PATCH_BPS or ROM_PATCH_UNKNOWN. */
int ips_detect_format(const uint8_t* patch, size_t patch_size);

#ifdef __cplusplus
}
#endif

#endif
