/* What compiled-in plugins may do to the guest beyond plain memory access:
 * call a guest function (charged, or uncharged up to a cycle limit), deliver
 * CD-ROM data as the drive would, write guest RAM as DMA or host stores,
 * upload sound samples and play private voices, and upload an image to VRAM
 * as the console SDK's loader does. While a host-output hook of a netplay
 * local-view plan runs, everything that would change guest or device state
 * refuses with 0; queries still answer. */
#ifndef TAMARIND_MODS_MOD_GUEST_SERVICES_H
#define TAMARIND_MODS_MOD_GUEST_SERVICES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The guest function's v0; every register, the PC, hi and lo as before. */
uint32_t psx_mod_call_guest(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0, uint32_t a1,
                            uint32_t a2, uint32_t a3);
/* Guest time stays where it was unless the call runs past `limit` cycles
 * (then *thawed is 1 and time ran on from the limit). */
uint32_t psx_mod_call_guest_uncharged(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0,
                                      uint32_t a1, uint32_t a2, uint32_t a3, uint32_t limit, int* thawed);
uint32_t psx_mod_call_guest_uncharged_counted(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0,
                                              uint32_t a1, uint32_t a2, uint32_t a3, uint32_t limit, int* thawed,
                                              uint64_t* counted);

int psx_mod_resident_cd_read(uint32_t destination, const uint8_t* data, int32_t lba, uint32_t count);
int psx_mod_resident_cd_sector(int32_t lba, const uint8_t* data);
int psx_mod_dma_write_ram(uint32_t destination, const void* data, uint32_t length, int32_t source_lba);
int psx_mod_host_write_ram(uint32_t address, const void* data, uint32_t length);
int psx_mod_spu_upload(uint32_t spu_address, uint32_t source, uint32_t length, int stop);
int psx_mod_psyq_load_image(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t source);

int psx_mod_spu_sample_bank(uint32_t bank, const void* data, uint32_t length);
uint32_t psx_mod_spu_sample_bank_epoch(void);
int psx_mod_spu_bind_voice_bank(uint32_t voice, uint32_t bank);
int psx_mod_spu_private_voice_play(uint32_t voice, uint32_t bank, const uint16_t registers[8], uint32_t mode);
void psx_mod_spu_private_voice_stop(uint32_t mask);
int psx_mod_spu_private_voice_volume(uint32_t voice, int left, int right);
uint32_t psx_mod_spu_private_voice_active(void);
int psx_mod_spu_private_voice_claim(uint64_t owner, uint32_t mask);
int psx_mod_spu_private_voice_release(uint64_t owner, uint32_t mask);
uint64_t psx_mod_spu_private_voice_owner(uint32_t voice);
int psx_mod_spu_private_voice_play_owned(uint64_t owner, uint32_t voice, uint32_t bank, const uint16_t registers[8],
                                         uint32_t mode);
int psx_mod_spu_private_voice_stop_owned(uint64_t owner, uint32_t mask);
int psx_mod_spu_private_voice_volume_owned(uint64_t owner, uint32_t voice, int left, int right);

#ifdef __cplusplus
}
#endif

#endif
