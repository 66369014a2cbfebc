/* The GPU register state as one packed block (360 bytes, little-endian, no
 * header): the machine-state image stores it beside VRAM, netplay digests
 * hash it, co-simulation tools read it, and the presentation's render passes
 * checkpoint the GPU with it before an extra pass of the same frame. */
#ifndef TAMARIND_GPU_SNAPSHOT_H
#define TAMARIND_GPU_SNAPSHOT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GPU_SNAPSHOT_BYTES 360u

uint32_t gpu_snapshot_bytes(void);
/* Writes the block into a buffer of gpu_snapshot_bytes() bytes; a null
 * buffer only counts. 1 on success. */
int gpu_snapshot_write(void* out);
/* 1 when the block has the current length and every field holds a value the
 * GPU itself can reach (a command or transfer in progress stays inside its
 * buffers); nothing changes either way. */
int gpu_snapshot_validate(const void* in, uint32_t size);
/* Checks the whole block, then restores it and re-applies the renderer
 * state; 0 (nothing changed) for a block gpu_snapshot_validate refuses. */
int gpu_snapshot_read(const void* in, uint32_t size);

/* The same block for co-simulation tooling, and a text dump of its fields
 * (" name value" pairs in lower-case hexadecimal, then a newline; cut and
 * terminated when the buffer is short). */
uint32_t gpu_cosim_snapshot_bytes(void);
int gpu_cosim_snapshot_write(void* out);
void gpu_cosim_dump(char* buf, int size);

/* One render-pass checkpoint at a time: save keeps the register state, the
 * per-frame counters and the widescreen layer's per-frame state; restore puts
 * them back once (0 when none is held). */
int gpu_pass_checkpoint_save(void);
int gpu_pass_checkpoint_restore(void);
/* Forgets a held checkpoint (GPU start-up). */
void gpu_pass_checkpoint_reset(void);
/* 64-bit hash of the register state and the GPUSTAT poll counter. */
uint64_t gpu_pass_state_hash(void);

#ifdef __cplusplus
}
#endif

#endif
