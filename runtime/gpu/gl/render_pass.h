/* The render pass's screens of guest memory traffic (presentation): the
 * router that applies or refuses each store made during a pass, and the
 * screen of I/O reads with side effects. The machine wiring installs both on
 * the bus (runtime/core/isolated_store.h). */
#ifndef TAMARIND_GPU_RENDER_PASS_H
#define TAMARIND_GPU_RENDER_PASS_H

#include <stddef.h>
#include <stdint.h>

#include "runtime/core/isolated_store.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Refusal reasons of render_pass_store_to. */
enum {
    PSX_RP_REFUSED_SPU = 0,
    PSX_RP_REFUSED_CDROM = 1,
    PSX_RP_REFUSED_TIMERS = 2,
    PSX_RP_REFUSED_DMA = 3,
    PSX_RP_REFUSED_GPU = 4,
    PSX_RP_REFUSED_OTHER = 5
};

/* -1 when applied (or when the isolated-store path already took it), else
 * the refusal reason. Main RAM (mirrored) and scratchpad stores go into the
 * context's memories, bytes past the scratchpad's end are dropped; GP0, GP1
 * commands 0x04 and 0x10, I_STAT and I_MASK, the GPU DMA channel and DMA
 * control and interrupt reach the context's I/O writer. KSEG2 is refused even
 * when the cache is isolated. */
int render_pass_store_to(const PsxRenderPassStoreContext* context, uint32_t address, uint32_t value, int width);
/* The I/O-window part of the same rule: -1 for a store a pass may make to the
 * hardware register at this physical address, else the refusal reason. */
int render_pass_mmio_class(uint32_t physical_address, uint32_t value, int width);

/* Backups of VRAM taken before a pass writes outside its own rectangle,
 * written back newest first when the pass ends. The buffers outlive a pass
 * and only grow. */
#define RENDER_PASS_JOURNAL_ENTRIES 64
typedef struct RenderPassJournal {
    int count;
    int x[RENDER_PASS_JOURNAL_ENTRIES], y[RENDER_PASS_JOURNAL_ENTRIES];
    int w[RENDER_PASS_JOURNAL_ENTRIES], h[RENDER_PASS_JOURNAL_ENTRIES];
    uint16_t* data[RENDER_PASS_JOURNAL_ENTRIES];
    size_t capacity[RENDER_PASS_JOURNAL_ENTRIES]; /* pixels */
} RenderPassJournal;

enum { RENDER_PASS_VRAM_PASS = 0, RENDER_PASS_VRAM_JOURNAL = 1, RENDER_PASS_VRAM_REFUSE = 2 };

/* What a VRAM write of the clipped rectangle (*x, *y, *w, *h) needs while a
 * pass owns (pass_x, pass_y, pass_w, pass_h): nothing, a journal entry first
 * (the rectangle may widen to the whole surface when one entry is left) or
 * refusal. */
int render_pass_vram_policy(const RenderPassJournal* journal, int pass_x, int pass_y, int pass_w, int pass_h,
                            int surface_w, int surface_h, int journaling, int* x, int* y, int* w, int* h);
/* Saves w x h pixels at (x, y) of src (pitch in pixels): the entry's index,
 * or -1 (empty rectangle, journal full, no memory) with nothing changed. */
int render_pass_journal_add(RenderPassJournal* journal, const uint16_t* src, int pitch, int x, int y, int w, int h);
/* Writes every entry back into dst, newest first, and empties the journal. */
void render_pass_journal_rollback(RenderPassJournal* journal, uint16_t* dst, int pitch);
/* Frees the buffers; the journal is empty afterwards. */
void render_pass_journal_free(RenderPassJournal* journal);
/* The fold digest of render transactions' state hashes: each 64-bit word v
 * (native order) of data mixed as h = (h XOR v) x 0x100000001B3, then each
 * byte of a tail shorter than a word. */
#define RENDER_PASS_FOLD_START 0x14650FB0739D0383ull
uint64_t render_pass_fold(uint64_t h, const void* data, size_t bytes);
/* A pair published at pair_cycle is still shown at now_cycle: not from the
 * future and at most 24 vblank periods old. */
int render_pass_stereo_pair_fresh(uint64_t pair_cycle, uint64_t now_cycle, uint32_t vblank_cycles);
/* 1 unless a render pass runs and the register has read side effects (serial
 * port, CD-ROM, MDEC, sound processor): then a device-read fault is counted,
 * the installed hook is told (it may leave the guest run and not return)
 * and the read answers 0. */
int render_pass_mmio_read_allowed(uint32_t address, int width);
/* What a refused read calls (the render transaction installs it; null: the
 * read is only counted). */
typedef void (*RenderPassReadRefusedFn)(uint32_t physical_address, uint32_t width);
void render_pass_set_read_refused_hook(RenderPassReadRefusedFn fn);
/* Device reads refused so far. */
uint64_t render_pass_device_read_faults(void);
void render_pass_reset(void);

#ifdef __cplusplus
}
#endif

#endif
