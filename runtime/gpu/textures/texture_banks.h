/* Mod texture banks: whole images of raw console texels that a mod defines
 * and a primitive samples instead of VRAM (OpenGL renderer only). A bank is
 * named by a 16-bit id (0 = none) and never changes once defined. Mods build
 * their textured triangles in packet memory handed out here and carry the
 * bank in the two bytes of the packet the GPU ignores; precise geometry may
 * follow the packet. Emulation thread only. */
#ifndef TAMARIND_GPU_TEXTURE_BANKS_H
#define TAMARIND_GPU_TEXTURE_BANKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when defined (or defined before with the same size and pixels); width
 * 1..1024, height 1..512, 256 MiB of banks at most. */
int psx_mod_define_texture_bank(unsigned id, unsigned width, unsigned height, const void* pixels);
/* Forgets banks first .. first + count - 1 (and their OpenGL textures);
 * refused while a resolver call runs. */
int psx_mod_forget_texture_bank_range(unsigned first, unsigned count);
void psx_mod_set_texture_bank_batching(int on);
/* Fills a missing bank when it is first looked up (null: none). */
typedef void (*PsxTextureBankResolver)(unsigned id);
void psx_mod_set_texture_bank_resolver(PsxTextureBankResolver resolver);
/* Length bytes (40 at least) of GPU-DMA memory for packets that carry banks:
 * the guest address, or 0 inside a host-output scope, after 16 such areas,
 * or when the memory is full. */
uint32_t psx_mod_alloc_texture_packet_memory(unsigned length, int alignment);

/* Every bank, packet area, the resolver and batching gone: 0 (nothing done)
 * while a resolver call or a render pass runs. */
int mod_texture_banks_reset_session(void);
/* reset 0 keeps what earlier sessions defined; otherwise a reset. */
int mod_texture_banks_begin_session(int reset);
/* Tests: a reset whatever runs. */
void mod_texture_banks_clear(void);

/* The bank's texels and size, or null (id 0, or no such bank); a missing
 * bank is first asked of the resolver, unless its call is running. */
const uint16_t* mod_texture_bank_pixels(unsigned id, int32_t* width, int32_t* height);
/* Draws with the selected bank may share a batch: batching on, a bank
 * selected, no mask check, blend mode 0, 1 or 3. */
int mod_texture_bank_batchable(int bank_selected, int mask_check, int blend_mode);
/* The GPU asks for the bank a packet carries and the precise geometry behind
 * it with mod_texture_packet_bank and mod_texture_packet_precision
 * (gpu_neighbours.h): a shaded textured triangle of nine words built in
 * packet memory, with three weights in (0, 1] and six coordinates in
 * [-2048, 2048] after the mark. */

#ifdef __cplusplus
}
#endif

#endif
