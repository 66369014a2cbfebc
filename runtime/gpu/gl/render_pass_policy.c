/* What a render pass may change, so that the pass can be undone: the rule for
 * every guest store made while a pass runs, the rule and the journal for VRAM
 * writes outside the pass's own rectangle, and how long a published pair stays
 * on screen. No state of its own: the callers own the records. */
#include "runtime/gpu/gl/render_pass.h"

#include <stdlib.h>
#include <string.h>

#define SCRATCHPAD_BASE 0x1F800000u
#define GP0_PORT 0x1F801810u
#define GP1_PORT 0x1F801814u

static int in(uint32_t p, uint32_t lo, uint32_t hi) { return p >= lo && p <= hi; }

int render_pass_mmio_class(uint32_t p, uint32_t value, int width) {
    if (in(p, GP0_PORT, GP1_PORT + 3u)) {
        /* Only whole words: a command stream, or the two GP1 commands that
         * change no display state (DMA direction, GPU information). */
        uint32_t command = value >> 24;
        if (width != 4) return PSX_RP_REFUSED_GPU;
        if (p == GP0_PORT) return -1;
        if (p == GP1_PORT && (command == 0x04u || command == 0x10u)) return -1;
        return PSX_RP_REFUSED_GPU;
    }
    if (in(p, 0x1F801070u, 0x1F801077u) || in(p, 0x1F8010A0u, 0x1F8010AFu) || in(p, 0x1F8010E0u, 0x1F8010F7u)) {
        return -1;
    }
    if (in(p, 0x1F801080u, 0x1F8010FFu)) return PSX_RP_REFUSED_DMA;
    if (in(p, 0x1F801C00u, 0x1F801FFFu)) return PSX_RP_REFUSED_SPU;
    if (in(p, 0x1F801800u, 0x1F801803u)) return PSX_RP_REFUSED_CDROM;
    if (in(p, 0x1F801100u, 0x1F80112Fu)) return PSX_RP_REFUSED_TIMERS;
    return PSX_RP_REFUSED_OTHER;
}

int render_pass_store_to(const PsxRenderPassStoreContext* c, uint32_t address, uint32_t value, int width) {
    if (address > 0xBFFFFFFFu) return PSX_RP_REFUSED_OTHER;
    if (c->isolated) return -1;
    if (width != 1 && width != 2 && width != 4) return PSX_RP_REFUSED_OTHER;
    uint32_t p = address & 0x1FFFFFFFu;
    if ((address & 0x1F800000u) == 0) {
        if (c->ram_size == 0 || c->ram == NULL) return PSX_RP_REFUSED_OTHER;
        /* The RAM window mirrors; a store across the mirror's end wraps like
         * the hardware's address lines instead of running past the buffer. */
        for (int i = 0; i < width; ++i) c->ram[(p + (uint32_t)i) & (c->ram_size - 1u)] = (uint8_t)(value >> (8 * i));
        return -1;
    }
    if (p < SCRATCHPAD_BASE) return PSX_RP_REFUSED_OTHER;
    if (p - SCRATCHPAD_BASE < c->scratchpad_size) {
        uint32_t off = p - SCRATCHPAD_BASE;
        for (int i = 0; i < width && off + (uint32_t)i < c->scratchpad_size; ++i) {
            c->scratchpad[off + (uint32_t)i] = (uint8_t)(value >> (8 * i));
        }
        return -1;
    }
    if (!in(p, 0x1F801000u, 0x1F803FFFu)) return PSX_RP_REFUSED_OTHER;
    int refused = render_pass_mmio_class(p, value, width);
    if (refused >= 0) return refused;
    if (c->io_write) c->io_write(p, value, width);
    return -1;
}

static int contains(int ox, int oy, int ow, int oh, int x, int y, int w, int h) {
    return ox <= x && oy <= y && (int64_t)x + w <= (int64_t)ox + ow && (int64_t)y + h <= (int64_t)oy + oh;
}

int render_pass_vram_policy(const RenderPassJournal* j, int pass_x, int pass_y, int pass_w, int pass_h, int surface_w,
                            int surface_h, int journaling, int* x, int* y, int* w, int* h) {
    if (*w < 1 || *h < 1) return RENDER_PASS_VRAM_PASS;
    if (*x < 0) {
        *w = (int)((int64_t)*w + *x < 0 ? 0 : (int64_t)*w + *x);
        *x = 0;
    }
    if (*y < 0) {
        *h = (int)((int64_t)*h + *y < 0 ? 0 : (int64_t)*h + *y);
        *y = 0;
    }
    if (*x >= surface_w || *y >= surface_h) return RENDER_PASS_VRAM_PASS;
    if (*w > surface_w - *x) *w = surface_w - *x;
    if (*h > surface_h - *y) *h = surface_h - *y;
    if (*w < 1 || *h < 1) return RENDER_PASS_VRAM_PASS;
    if (contains(pass_x, pass_y, pass_w, pass_h, *x, *y, *w, *h)) return RENDER_PASS_VRAM_PASS;
    if (!journaling || j == NULL) return RENDER_PASS_VRAM_REFUSE;
    for (int i = 0; i < j->count && i < RENDER_PASS_JOURNAL_ENTRIES; ++i) {
        if (contains(j->x[i], j->y[i], j->w[i], j->h[i], *x, *y, *w, *h)) return RENDER_PASS_VRAM_PASS;
    }
    if (j->count >= RENDER_PASS_JOURNAL_ENTRIES) return RENDER_PASS_VRAM_REFUSE;
    if (j->count == RENDER_PASS_JOURNAL_ENTRIES - 1) {
        /* The last entry backs up everything, so every later write is covered. */
        *x = 0;
        *y = 0;
        *w = surface_w;
        *h = surface_h;
    }
    return RENDER_PASS_VRAM_JOURNAL;
}

int render_pass_journal_add(RenderPassJournal* j, const uint16_t* src, int pitch, int x, int y, int w, int h) {
    if (j == NULL || src == NULL || w < 1 || h < 1 || x < 0 || y < 0 || pitch < 1 || x > pitch - w) return -1;
    if (j->count < 0 || j->count >= RENDER_PASS_JOURNAL_ENTRIES) return -1;
    int i = j->count;
    size_t pixels = (size_t)w * (size_t)h;
    if (j->capacity[i] < pixels) {
        uint16_t* grown = (uint16_t*)realloc(j->data[i], pixels * sizeof(uint16_t));
        if (grown == NULL) return -1;
        j->data[i] = grown;
        j->capacity[i] = pixels;
    }
    for (int row = 0; row < h; ++row) {
        memcpy(j->data[i] + (size_t)row * (size_t)w, src + ((size_t)y + (size_t)row) * (size_t)pitch + (size_t)x,
               (size_t)w * sizeof(uint16_t));
    }
    j->x[i] = x;
    j->y[i] = y;
    j->w[i] = w;
    j->h[i] = h;
    j->count = i + 1;
    return i;
}

void render_pass_journal_rollback(RenderPassJournal* j, uint16_t* dst, int pitch) {
    if (j == NULL) return;
    int count = j->count > RENDER_PASS_JOURNAL_ENTRIES ? RENDER_PASS_JOURNAL_ENTRIES : j->count;
    for (int i = count - 1; dst != NULL && i >= 0; --i) {
        for (int row = 0; row < j->h[i]; ++row) {
            memcpy(dst + ((size_t)j->y[i] + (size_t)row) * (size_t)pitch + (size_t)j->x[i],
                   j->data[i] + (size_t)row * (size_t)j->w[i], (size_t)j->w[i] * sizeof(uint16_t));
        }
    }
    j->count = 0;
}

void render_pass_journal_free(RenderPassJournal* j) {
    if (j == NULL) return;
    for (int i = 0; i < RENDER_PASS_JOURNAL_ENTRIES; ++i) {
        free(j->data[i]);
        j->data[i] = NULL;
        j->capacity[i] = 0;
    }
    j->count = 0;
}

uint64_t render_pass_fold(uint64_t h, const void* data, size_t bytes) {
    const uint8_t* p = (const uint8_t*)data;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t v;
        memcpy(&v, p + i, 8);
        h = (h ^ v) * 0x100000001B3ull;
    }
    for (; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

int render_pass_stereo_pair_fresh(uint64_t pair_cycle, uint64_t now_cycle, uint32_t vblank_cycles) {
    return pair_cycle <= now_cycle && now_cycle - pair_cycle <= 24u * (uint64_t)vblank_cycles;
}
