/* Ways in and out of the sound processor: DMA transfers into and out of
 * sound RAM, the CD audio input ring the drive pushes into, and the output
 * queue the host audio pump takes rendered frames from. */
#include <string.h>

#include "psx_cycles.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu_internal.h"
#include "runtime/core/ring_clear.h"

SpuCdRing g_spu_cd;
static int16_t s_cd_ring[SPU_CD_RING_FRAMES * 2];
static uint32_t s_cd_ring_used; /* frames of the ring ever written since it was last zeroed */

static int16_t s_out[SPU_OUT_QUEUE_FRAMES * 2];
static uint32_t s_out_head, s_out_count;
static uint64_t s_out_drops;

/* ---- DMA ---------------------------------------------------------------------- */

void spu_dma_write(uint32_t word) {
    spu_catch_up();
    uint32_t a = g_spu.transfer_addr;
    spu_irq_test(a, 4);
    if (a + 3u <= 0x7FFFFu) {
        g_spu.ram[a] = (uint8_t)word;
        g_spu.ram[a + 1u] = (uint8_t)(word >> 8);
        g_spu.ram[a + 2u] = (uint8_t)(word >> 16);
        g_spu.ram[a + 3u] = (uint8_t)(word >> 24);
    }
    g_spu.transfer_addr = (a + 4u) & 0x7FFFFu;
}

uint32_t spu_dma_read(void) {
    spu_catch_up();
    uint32_t a = g_spu.transfer_addr;
    spu_irq_test(a, 4);
    uint32_t w = 0;
    if (a + 3u <= 0x7FFFFu) {
        w = g_spu.ram[a] | ((uint32_t)g_spu.ram[a + 1u] << 8) | ((uint32_t)g_spu.ram[a + 2u] << 16) |
            ((uint32_t)g_spu.ram[a + 3u] << 24);
    }
    g_spu.transfer_addr = (a + 4u) & 0x7FFFFu;
    return w;
}

int spu_dma_ready(void) { return 1; }

/* ---- CD audio ring ------------------------------------------------------------------ */

void spu_cd_ring_clear(void) {
    memset(s_cd_ring, 0, (size_t)s_cd_ring_used * 4u);
    s_cd_ring_used = 0;
    memset(&g_spu_cd, 0, sizeof g_spu_cd);
}

static void ring_store(uint32_t pos, const int16_t* frames, uint32_t n) {
    memcpy(&s_cd_ring[2u * pos], frames, (size_t)n * 4u);
    if (pos + n > s_cd_ring_used) s_cd_ring_used = pos + n;
}

void spu_cd_audio_push(const int16_t* frames, int count) {
    spu_catch_up();
    if (!frames || count <= 0) return;
    uint32_t n = (uint32_t)count;
    if (n > SPU_CD_RING_FRAMES) {
        g_spu_cd.overflow_frames += n - SPU_CD_RING_FRAMES;
        frames += 2u * (n - SPU_CD_RING_FRAMES);
        n = SPU_CD_RING_FRAMES;
    }
    if (g_spu_cd.frame_count + n > SPU_CD_RING_FRAMES) {
        uint32_t excess = g_spu_cd.frame_count + n - SPU_CD_RING_FRAMES;
        g_spu_cd.overflow_frames += excess;
        g_spu_cd.read_pos = (g_spu_cd.read_pos + excess) % SPU_CD_RING_FRAMES;
        g_spu_cd.frame_count = SPU_CD_RING_FRAMES;
    } else {
        g_spu_cd.frame_count += n;
    }
    uint32_t w = g_spu_cd.write_pos, first = SPU_CD_RING_FRAMES - w;
    if (first > n) first = n;
    ring_store(w, frames, first);
    if (n > first) ring_store(0, frames + 2u * first, n - first);
    g_spu_cd.write_pos = (w + n) % SPU_CD_RING_FRAMES;
    g_spu_cd.push_frames += n;
    audio_trace_pcm(AUDIO_TAP_CD_IN, frames, (int)n);
    audio_trace_event(AUDIO_EV_CD_PUSH, (uint32_t)psx_get_cycle_count(), g_spu_cd.frame_count);
}

void spu_cd_audio_reset(void) {
    spu_catch_up();
    spu_cd_ring_clear();
}

int spu_cd_ring_take(int16_t* l, int16_t* r) {
    if (g_spu_cd.frame_count == 0) return 0;
    uint32_t p = g_spu_cd.read_pos;
    *l = s_cd_ring[2u * p];
    *r = s_cd_ring[2u * p + 1u];
    g_spu_cd.read_pos = (p + 1u) % SPU_CD_RING_FRAMES;
    g_spu_cd.frame_count--;
    return 1;
}

uint32_t spu_cd_snapshot_bytes(void) { return 4u + 4u * g_spu_cd.frame_count; }

void spu_cd_snapshot_write(void* buf) {
    if (!buf) return;
    uint8_t* p = (uint8_t*)buf;
    uint32_t n = g_spu_cd.frame_count;
    p[0] = (uint8_t)n;
    p[1] = (uint8_t)(n >> 8);
    p[2] = (uint8_t)(n >> 16);
    p[3] = (uint8_t)(n >> 24);
    uint32_t r = g_spu_cd.read_pos, first = SPU_CD_RING_FRAMES - r;
    if (first > n) first = n;
    memcpy(p + 4, &s_cd_ring[2u * r], (size_t)first * 4u);
    memcpy(p + 4 + (size_t)first * 4u, s_cd_ring, (size_t)(n - first) * 4u);
}

int spu_cd_snapshot_read(const void* src, uint32_t size) {
    if (!src || size < 4) return 0;
    const uint8_t* p = (const uint8_t*)src;
    uint32_t n = p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    if (n > SPU_CD_RING_FRAMES || size != 4u + 4u * n) return 0;
    /* The section may sit at any alignment inside the image. */
    memset(s_cd_ring, 0, (size_t)s_cd_ring_used * 4u);
    memcpy(s_cd_ring, p + 4, (size_t)n * 4u);
    s_cd_ring_used = n;
    g_spu_cd.read_pos = 0;
    g_spu_cd.write_pos = n % SPU_CD_RING_FRAMES;
    g_spu_cd.frame_count = n;
    return 1;
}

/* ---- Output queue ---------------------------------------------------------------------- */

void spu_output_append(const int16_t* frames, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t slot;
        if (s_out_count == SPU_OUT_QUEUE_FRAMES) {
            slot = s_out_head;
            s_out_head = (s_out_head + 1u) & (SPU_OUT_QUEUE_FRAMES - 1u);
            s_out_drops++;
        } else {
            slot = (s_out_head + s_out_count) & (SPU_OUT_QUEUE_FRAMES - 1u);
            s_out_count++;
        }
        s_out[2u * slot] = frames[2u * i];
        s_out[2u * slot + 1u] = frames[2u * i + 1u];
    }
}

uint32_t spu_output_available(void) { return s_out_count; }

uint32_t spu_output_pop(int16_t* out, uint32_t max) {
    uint32_t n = max < s_out_count ? max : s_out_count;
    if (!out || n == 0) return 0;
    uint32_t first = SPU_OUT_QUEUE_FRAMES - s_out_head;
    if (first > n) first = n;
    memcpy(out, &s_out[2u * s_out_head], (size_t)first * 4u);
    memcpy(out + 2u * first, s_out, (size_t)(n - first) * 4u);
    s_out_head = (s_out_head + n) & (SPU_OUT_QUEUE_FRAMES - 1u);
    s_out_count -= n;
    return n;
}

void spu_output_drop(uint32_t n) {
    if (n > s_out_count) n = s_out_count;
    s_out_head = (s_out_head + n) & (SPU_OUT_QUEUE_FRAMES - 1u);
    s_out_count -= n;
}

void spu_output_flush(void) { s_out_head = s_out_count = 0; }
uint64_t spu_output_overflow_drops(void) { return s_out_drops; }
void spu_output_reset(void) { spu_output_flush(); }
void spu_output_reset_all(void) {
    psx_clear_pages(s_out, sizeof s_out);
    s_out_head = s_out_count = 0;
    s_out_drops = 0;
}
