/* Mod texture banks: whole images of raw console texels that a mod defines
 * and a primitive samples instead of VRAM (OpenGL renderer only). A bank is
 * named by a 16-bit id (0 = none) and never changes once defined. */
#ifndef TAMARIND_GPU_TEXTURE_BANKS_H
#define TAMARIND_GPU_TEXTURE_BANKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when defined (or defined before with the same size and pixels); width
 * 1..1024, height 1..512, 256 MiB of banks at most. */
int psx_mod_define_texture_bank(unsigned id, unsigned width, unsigned height, const void* pixels);
/* Forgets banks first .. first + count - 1 (and their OpenGL textures). */
int psx_mod_forget_texture_bank_range(unsigned first, unsigned count);
void psx_mod_set_texture_bank_batching(int on);
/* Forgets every bank and switches batching off (a new mod session). */
void mod_texture_banks_clear(void);

/* The bank's texels and size, or null (id 0, or no such bank). */
const uint16_t* mod_texture_bank_pixels(unsigned id, int32_t* width, int32_t* height);
/* Draws with the selected bank may share a batch: batching on, a bank
 * selected, no mask check, blend mode 0, 1 or 3. */
int mod_texture_bank_batchable(int bank_selected, int mask_check, int blend_mode);

#ifdef __cplusplus
}
#endif

#endif
