/* The sound processor's mixer: renders every output frame due between its
 * own clock and the current guest cycle (one stereo frame per 768 cycles).
 * A frame runs the volume sweeps, decodes the voices' ADPCM blocks,
 * interpolates them and applies their envelopes, mixes in the CD audio
 * input, feeds the capture buffers, clocks the noise generator, runs the
 * reverb at half rate and applies the main volume. */
#include <string.h>

#include "psx_cycles.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu_internal.h"
#include "runtime/spu/spu_shadow.h"

#define CHUNK_FRAMES 2048u

uint64_t g_spu_render_blocks;

static SpuOutputGate s_gate;
static SpuPcmOverlay s_overlay;
static int16_t s_chunk[CHUNK_FRAMES * 2];
static int16_t s_voice_sum[CHUNK_FRAMES * 2];
static SpuTapFrame s_shadow_tap[CHUNK_FRAMES];
static uint32_t s_shadow_tap_frame;
static uint32_t s_shadow_tap_used; /* frames of the tap written since it was last cleared */
static int s_shadow_tap_on;

/* The console's published Gaussian interpolation weights. */
const int16_t spu_gauss_table[512] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 1,
    1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 5,
    5, 6, 7, 7, 8, 9, 9, 10, 11, 12, 13, 14,
    15, 16, 17, 18, 19, 21, 22, 24, 25, 27, 28, 30,
    32, 33, 35, 37, 39, 41, 44, 46, 48, 51, 53, 56,
    58, 61, 64, 67, 70, 73, 77, 80, 84, 87, 91, 95,
    99, 103, 107, 111, 116, 120, 125, 130, 135, 140, 145, 150,
    156, 161, 167, 173, 179, 186, 192, 199, 205, 212, 219, 227,
    234, 242, 250, 257, 266, 274, 283, 291, 300, 309, 319, 328,
    338, 348, 358, 369, 379, 390, 401, 412, 424, 436, 448, 460,
    473, 485, 498, 512, 525, 539, 553, 567, 582, 597, 612, 627,
    643, 659, 675, 692, 708, 726, 743, 761, 779, 797, 816, 835,
    854, 874, 894, 914, 935, 956, 977, 999, 1020, 1043, 1066, 1089,
    1112, 1136, 1160, 1184, 1209, 1234, 1260, 1286, 1312, 1339, 1366, 1394,
    1422, 1450, 1479, 1508, 1537, 1567, 1598, 1628, 1660, 1691, 1723, 1756,
    1789, 1822, 1856, 1890, 1924, 1959, 1995, 2030, 2067, 2104, 2141, 2179,
    2217, 2256, 2295, 2334, 2374, 2415, 2456, 2497, 2539, 2582, 2624, 2668,
    2712, 2756, 2801, 2846, 2892, 2938, 2985, 3032, 3079, 3128, 3176, 3225,
    3275, 3325, 3376, 3427, 3479, 3531, 3584, 3637, 3691, 3745, 3799, 3855,
    3910, 3967, 4023, 4081, 4138, 4197, 4255, 4315, 4374, 4435, 4495, 4557,
    4619, 4681, 4744, 4807, 4871, 4935, 5000, 5065, 5131, 5197, 5264, 5332,
    5399, 5468, 5536, 5606, 5676, 5746, 5817, 5888, 5959, 6032, 6104, 6177,
    6251, 6325, 6400, 6475, 6550, 6626, 6702, 6779, 6856, 6934, 7012, 7091,
    7170, 7249, 7329, 7409, 7490, 7571, 7653, 7735, 7817, 7900, 7983, 8066,
    8150, 8234, 8319, 8404, 8489, 8575, 8661, 8748, 8834, 8922, 9009, 9097,
    9185, 9273, 9362, 9451, 9541, 9630, 9720, 9811, 9901, 9992, 10083, 10174,
    10266, 10358, 10450, 10542, 10635, 10727, 10820, 10913, 11007, 11100, 11194, 11288,
    11382, 11476, 11571, 11665, 11760, 11855, 11950, 12045, 12140, 12236, 12331, 12427,
    12522, 12618, 12714, 12809, 12905, 13001, 13097, 13193, 13289, 13385, 13481, 13577,
    13673, 13769, 13865, 13961, 14056, 14152, 14248, 14343, 14439, 14534, 14630, 14725,
    14820, 14915, 15010, 15104, 15199, 15293, 15387, 15481, 15575, 15669, 15762, 15855,
    15948, 16041, 16133, 16226, 16317, 16409, 16500, 16592, 16682, 16773, 16863, 16953,
    17042, 17131, 17220, 17308, 17396, 17484, 17571, 17658, 17744, 17830, 17916, 18001,
    18086, 18170, 18254, 18337, 18420, 18502, 18584, 18665, 18746, 18826, 18905, 18985,
    19063, 19141, 19219, 19295, 19372, 19447, 19522, 19597, 19671, 19744, 19816, 19888,
    19959, 20030, 20100, 20169, 20238, 20305, 20373, 20439, 20505, 20570, 20634, 20698,
    20760, 20822, 20884, 20944, 21004, 21063, 21121, 21178, 21235, 21290, 21345, 21399,
    21452, 21505, 21556, 21607, 21657, 21706, 21754, 21801, 21848, 21893, 21938, 21982,
    22025, 22066, 22107, 22148, 22187, 22225, 22262, 22299, 22334, 22369, 22402, 22435,
    22467, 22498, 22527, 22556, 22584, 22611, 22637, 22662, 22686, 22709, 22731, 22752,
    22772, 22791, 22809, 22826, 22842, 22857, 22872, 22885, 22897, 22908, 22918, 22927,
    22935, 22942, 22948, 22953, 22957, 22960, 22962, 22963,
};

static const int32_t k_filter0[16] = {0, 60, 115, 98, 122};
static const int32_t k_filter1[16] = {0, 0, -52, -55, -60};
static const uint8_t k_silent_block[16] = {0x00, 0x01};

static inline int32_t clamp16(int32_t x) { return x < -32768 ? -32768 : x > 32767 ? 32767 : x; }
static inline int16_t ram_half(uint32_t a) { return (int16_t)(g_spu.ram[a] | (g_spu.ram[a + 1u] << 8)); }
static inline void ram_store_half(uint32_t a, int32_t v) {
    g_spu.ram[a] = (uint8_t)v;
    g_spu.ram[a + 1u] = (uint8_t)((uint32_t)v >> 8);
}
static inline uint32_t reg_pair(int lo) { return g_spu.regs[lo] | ((uint32_t)g_spu.regs[lo + 1] << 16); }

void spu_set_output_gate(SpuOutputGate gate) { s_gate = gate; }
void spu_set_pcm_overlay(SpuPcmOverlay overlay) { s_overlay = overlay; }
const void* spu_shadow_tap_buffer(void) { return s_shadow_tap; }
uint32_t spu_shadow_tap_count(void) { return s_shadow_tap_frame; }
void spu_shadow_tap_reset(void) {
    s_shadow_tap_frame = 0;
    s_shadow_tap_on = 0;
}

void spu_mixer_clear_buffers(void) {
    memset(s_chunk, 0, sizeof s_chunk);
    memset(s_voice_sum, 0, sizeof s_voice_sum);
    memset(s_shadow_tap, 0, (size_t)s_shadow_tap_used * sizeof s_shadow_tap[0]);
    s_shadow_tap_used = 0;
    spu_shadow_tap_reset();
}

/* ---- Block decode ----------------------------------------------------------- */

void spu_decode_block(int v) {
    SpuVoice* voice = &g_spu.voices[v];
    int guest = v < SPU_VOICES;
    if (voice->flags & 1u) {
        voice->cur_addr = voice->repeat_addr & 0x7FFFFu;
        if (voice->flags & 2u) {
            if (voice->active) spu_event_record(SPU_EV_END_LOOP, (uint8_t)v, voice->repeat_addr);
        } else {
            if (voice->active) spu_event_record(SPU_EV_END_STOP, (uint8_t)v, voice->repeat_addr);
            voice->env_phase = SPU_ENV_RELEASE;
            voice->env_counter = 0;
            voice->env = 0;
        }
    }
    uint32_t a = voice->cur_addr & 0x7FFFFu;
    uint32_t read_at = a, next = (a + 16u) & 0x7FFFFu;
    if (a + 16u > SPU_RAM_BYTES) {
        read_at = 0;
        next = 16;
    }
    const uint8_t* src = k_silent_block;
    if (voice->bank == 0) {
        spu_irq_test(read_at, 16);
        src = g_spu.ram + read_at;
    } else if (voice->bank < SPU_BANKS) {
        uint32_t len = 0;
        const uint8_t* data = spu_bank_data(voice->bank, &len);
        if (data && len >= 16u && a <= len - 16u) src = data + a;
    }
    uint8_t header = src[0], flags = src[1];
    int shift = header & 0xF;
    if (shift > 12) shift = 12;
    int32_t f0 = k_filter0[header >> 4], f1 = k_filter1[header >> 4];
    int16_t* x = voice->samples;
    x[0] = x[28];
    x[1] = x[29];
    x[2] = x[30];
    int32_t s1 = voice->s1, s2 = voice->s2;
    for (int i = 0; i < 14; ++i) {
        uint8_t b = src[2 + i];
        for (int h = 0; h < 2; ++h) {
            int32_t nib = (int16_t)(uint16_t)(((h ? b >> 4 : b) & 0xFu) << 12);
            int32_t s = clamp16((nib >> shift) + ((s1 * f0 + s2 * f1 + 32) >> 6));
            x[3 + 2 * i + h] = (int16_t)s;
            s2 = s1;
            s1 = s;
        }
    }
    voice->s1 = (int16_t)s1;
    voice->s2 = (int16_t)s2;
    if (flags & 4u) {
        voice->repeat_addr = a;
        if (guest) g_spu.regs[v * 8 + SPU_V_LOOP] = (uint16_t)(a >> 3);
    }
    voice->flags = flags;
    voice->cur_addr = next;
    if ((flags & 1u) && guest) g_spu.endx_latch |= 1u << v;
    voice->sample_idx -= 28;
}

/* ---- Reverb ------------------------------------------------------------------ */

typedef struct RevCtx {
    uint32_t base, size;
    int write;
} RevCtx;

static inline uint32_t rev_addr(const RevCtx* c, uint16_t reg, int32_t delta) {
    int64_t off = (int64_t)g_spu.rev_cur - c->base + (int64_t)reg * 8 + delta;
    off %= (int64_t)c->size;
    if (off < 0) off += c->size;
    return (uint32_t)(c->base + off) & 0x7FFFEu;
}
static inline int32_t rev_read(const RevCtx* c, uint16_t reg, int32_t delta) {
    uint32_t a = rev_addr(c, reg, delta);
    spu_irq_test(a, 2);
    return ram_half(a);
}
static inline void rev_write(const RevCtx* c, uint16_t reg, int32_t v) {
    if (!c->write) return;
    uint32_t a = rev_addr(c, reg, 0);
    spu_irq_test(a, 2);
    ram_store_half(a, clamp16(v));
}
static inline int32_t mul15(int32_t a, int32_t b) { return (a * b) >> 15; }

enum {
    R_DAPF1, R_DAPF2, R_VIIR, R_VCOMB1, R_VCOMB2, R_VCOMB3, R_VCOMB4, R_VWALL, R_VAPF1, R_VAPF2, R_MLSAME, R_MRSAME,
    R_MLCOMB1, R_MRCOMB1, R_MLCOMB2, R_MRCOMB2, R_DLSAME, R_DRSAME, R_MLDIFF, R_MRDIFF, R_MLCOMB3, R_MRCOMB3,
    R_MLCOMB4, R_MRCOMB4, R_DLDIFF, R_DRDIFF, R_MLAPF1, R_MRAPF1, R_MLAPF2, R_MRAPF2, R_VLIN, R_VRIN
};

static int32_t reflect(const RevCtx* c, uint16_t m, uint16_t d, int32_t in, int32_t wall, int32_t iir) {
    int32_t t = rev_read(c, m, -2);
    int32_t u = rev_read(c, d, 0);
    /* The three terms can sum to 18 bits; times the volume that passes 32. */
    return t + (int32_t)(((int64_t)(mul15(u, wall) + in - t) * iir) >> 15);
}

static int32_t all_pass(const RevCtx* c, int32_t x, uint16_t m, uint16_t d, int32_t vol) {
    int32_t delta = -(int32_t)d * 8;
    x -= mul15(vol, rev_read(c, m, delta));
    rev_write(c, m, x);
    return rev_read(c, m, delta) + mul15(clamp16(x), vol);
}

static void reverb_step(int32_t in_l, int32_t in_r, int write) {
    const uint16_t* r = &g_spu.regs[SPU_R_REVERB];
    const int16_t* sv = (const int16_t*)r; /* volumes are signed */
    RevCtx c;
    c.base = (uint32_t)g_spu.regs[SPU_R_REV_BASE] * 8u;
    c.size = SPU_RAM_BYTES - c.base;
    c.write = write;
    int32_t lin = mul15(in_l, sv[R_VLIN]), rin = mul15(in_r, sv[R_VRIN]);
    int32_t wall = sv[R_VWALL], iir = sv[R_VIIR];

    int32_t v = reflect(&c, r[R_MLSAME], r[R_DLSAME], lin, wall, iir);
    rev_write(&c, r[R_MLSAME], v);
    v = reflect(&c, r[R_MRSAME], r[R_DRSAME], rin, wall, iir);
    rev_write(&c, r[R_MRSAME], v);
    v = reflect(&c, r[R_MLDIFF], r[R_DRDIFF], lin, wall, iir);
    rev_write(&c, r[R_MLDIFF], v);
    v = reflect(&c, r[R_MRDIFF], r[R_DLDIFF], rin, wall, iir);
    rev_write(&c, r[R_MRDIFF], v);

    int32_t l = mul15(rev_read(&c, r[R_MLCOMB1], 0), sv[R_VCOMB1]);
    l += mul15(rev_read(&c, r[R_MLCOMB2], 0), sv[R_VCOMB2]);
    l += mul15(rev_read(&c, r[R_MLCOMB3], 0), sv[R_VCOMB3]);
    l += mul15(rev_read(&c, r[R_MLCOMB4], 0), sv[R_VCOMB4]);
    int32_t rr = mul15(rev_read(&c, r[R_MRCOMB1], 0), sv[R_VCOMB1]);
    rr += mul15(rev_read(&c, r[R_MRCOMB2], 0), sv[R_VCOMB2]);
    rr += mul15(rev_read(&c, r[R_MRCOMB3], 0), sv[R_VCOMB3]);
    rr += mul15(rev_read(&c, r[R_MRCOMB4], 0), sv[R_VCOMB4]);

    l = all_pass(&c, l, r[R_MLAPF1], r[R_DAPF1], sv[R_VAPF1]);
    rr = all_pass(&c, rr, r[R_MRAPF1], r[R_DAPF1], sv[R_VAPF1]);
    l = all_pass(&c, l, r[R_MLAPF2], r[R_DAPF2], sv[R_VAPF2]);
    rr = all_pass(&c, rr, r[R_MRAPF2], r[R_DAPF2], sv[R_VAPF2]);

    g_spu.rev_out_l = mul15(clamp16(l), (int16_t)g_spu.regs[SPU_R_REV_OUT_L]);
    g_spu.rev_out_r = mul15(clamp16(rr), (int16_t)g_spu.regs[SPU_R_REV_OUT_R]);
    g_spu.rev_cur = (g_spu.rev_cur + 2u) & 0x7FFFEu;
    if (g_spu.rev_cur < c.base) g_spu.rev_cur = c.base;
}

/* ---- Noise ---------------------------------------------------------------------- */

static void noise_clock(uint16_t cnt) {
    uint32_t s = (cnt >> 10) & 0xFu;
    uint32_t t = s == 15 ? 4u : 4u + ((cnt >> 8) & 3u);
    uint32_t a = g_spu.noise_timer & 0x3FFFu, k = (g_spu.noise_timer >> 14) & 7u;
    uint32_t a2 = (a & ~((1u << s) - 1u) & 0x3FFFu) + (1u << s);
    uint32_t k2 = k + (a2 >> 14) * t;
    g_spu.noise_timer = (a2 & 0x3FFFu) | ((k2 & 7u) << 14);
    if (k2 > 7) {
        uint32_t n = g_spu.noise_lfsr;
        uint32_t fb = ~((n >> 15) ^ (n >> 12) ^ (n >> 11) ^ (n >> 10)) & 1u;
        g_spu.noise_lfsr = (uint16_t)((n << 1) | fb);
    }
}

/* ---- Frames ---------------------------------------------------------------------- */

typedef struct FrameCtx {
    uint16_t cnt;
    int32_t cd_vol_l, cd_vol_r;
    uint32_t eon, non, pmon;
    int voices; /* 24, or 48 with private voices */
    int tap;
    int fast;
} FrameCtx;

typedef struct Mix {
    int32_t dry_l, dry_r, send_l, send_r;
} Mix;

static inline int32_t interpolate(const SpuVoice* voice) {
    const int16_t* x = &voice->samples[voice->sample_idx]; /* x[0..3] = block samples n-3..n */
    uint32_t i = (voice->phase >> 4) & 0xFFu;
    const int16_t* g = spu_gauss_table;
    int32_t y = (g[0xFF - i] * x[0] + g[0x1FF - i] * x[1] + g[0x100 + i] * x[2] + g[i] * x[3]) >> 15;
    return (int16_t)y;
}

static void tap_entry(SpuTapVoice* e, const SpuVoice* voice) {
    int n = voice->sample_idx;
    const int16_t* blk = &voice->samples[3];
    e->x[0] = blk[n > 0 ? n - 1 : 0];
    e->x[1] = blk[n];
    e->x[2] = blk[n + 1 < 27 ? n + 1 : 27];
    e->x[3] = blk[n + 2 < 27 ? n + 2 : 27];
    e->frac = (float)voice->phase / 4096.0f;
    e->env = voice->env;
    e->active = 1;
}

/* Steps a to h of one voice; answers its sample s (0 when it produced none). */
static inline int32_t voice_frame(int v, int noise, int pitch_mod, int32_t prev_s, int reverb, Mix* m,
                                  SpuTapFrame* tf) {
    SpuVoice* voice = &g_spu.voices[v];
    const uint16_t* r = spu_voice_regs(v);
    if (voice->sample_idx >= 28) spu_decode_block(v);
    int32_t s = 0;
    if (voice->active) {
        if (noise) s = ((int16_t)g_spu.noise_lfsr * (int32_t)voice->env) >> 15;
        else s = (interpolate(voice) * (int32_t)voice->env) >> 15;
        s = clamp16(s);
        if (tf) tap_entry(&tf->v[v], voice);
        spu_adsr_step(voice, r);
    }
    uint32_t step = r[SPU_V_PITCH];
    if (pitch_mod) step = (uint32_t)((((prev_s + 0x8000) * (int32_t)(int16_t)r[SPU_V_PITCH]) >> 15) & 0xFFFF);
    if (step > 0x4000u) step = 0x4000u;
    uint32_t t = voice->phase + step;
    voice->phase = t & 0xFFFu;
    voice->sample_idx += (int32_t)(t >> 12);
    if (s) {
        int32_t vl = spu_volume_level(r[SPU_V_VOL_L], &g_spu.sweep_voice[v][0]);
        int32_t vr = spu_volume_level(r[SPU_V_VOL_R], &g_spu.sweep_voice[v][1]);
        int32_t l = (vl * s) >> 15, rr = (vr * s) >> 15;
        m->dry_l += l;
        m->dry_r += rr;
        if (reverb) {
            m->send_l += l;
            m->send_r += rr;
        }
    }
    return s;
}

static void tap_volumes(SpuTapFrame* tf, int16_t main_l, int16_t main_r, int enabled) {
    for (int v = 0; v < SPU_ALL_VOICES; ++v) {
        const uint16_t* r = spu_voice_regs(v);
        tf->v[v].vol_l = (int16_t)(spu_volume_level(r[SPU_V_VOL_L], &g_spu.sweep_voice[v][0]) >> 1);
        tf->v[v].vol_r = (int16_t)(spu_volume_level(r[SPU_V_VOL_R], &g_spu.sweep_voice[v][1]) >> 1);
    }
    tf->main_l = (int16_t)(main_l >> 1);
    tf->main_r = (int16_t)(main_r >> 1);
    tf->enabled = (uint32_t)enabled;
}

static void render_frame(const FrameCtx* fc, int16_t* out, int16_t* vsum) {
    /* 1. main volume, from before this frame's sweep step */
    uint16_t mreg_l = g_spu.regs[SPU_R_MAIN_L], mreg_r = g_spu.regs[SPU_R_MAIN_R];
    int32_t main_l = spu_volume_level(mreg_l, &g_spu.sweep_main[0]);
    int32_t main_r = spu_volume_level(mreg_r, &g_spu.sweep_main[1]);
    if (mreg_l & 0x8000u) spu_sweep_step(&g_spu.sweep_main[0], mreg_l);
    if (mreg_r & 0x8000u) spu_sweep_step(&g_spu.sweep_main[1], mreg_r);
    /* 2. voice volume sweeps */
    for (int v = 0; v < fc->voices; ++v) {
        const uint16_t* r = spu_voice_regs(v);
        if (r[SPU_V_VOL_L] & 0x8000u) spu_sweep_step(&g_spu.sweep_voice[v][0], r[SPU_V_VOL_L]);
        if (r[SPU_V_VOL_R] & 0x8000u) spu_sweep_step(&g_spu.sweep_voice[v][1], r[SPU_V_VOL_R]);
    }
    SpuTapFrame* tf = fc->tap ? &s_shadow_tap[s_shadow_tap_frame++] : 0;
    Mix m = {0, 0, 0, 0};
    int32_t cap1 = 0, cap3 = 0;
    if (!fc->fast) {
        /* 3. guest voices */
        int32_t prev = 0;
        for (int v = 0; v < SPU_VOICES; ++v) {
            uint32_t bit = 1u << v;
            prev = voice_frame(v, (fc->non & bit) != 0, v > 0 && (fc->pmon & bit), prev, (fc->eon & bit) != 0, &m, tf);
            if (v == 1) cap1 = prev;
            if (v == 3) cap3 = prev;
        }
        /* 4. private voices: playing ones only, no pitch modulation */
        for (int v = SPU_VOICES; v < fc->voices; ++v) {
            if (!g_spu.voices[v].active) continue;
            uint8_t mode = g_spu.priv_mode[v - SPU_VOICES];
            voice_frame(v, mode & 1u, 0, 0, (mode & 2u) != 0, &m, tf);
        }
    }
    if (tf) tap_volumes(tf, (int16_t)main_l, (int16_t)main_r, 1);
    /* 5. voice sum */
    vsum[0] = (int16_t)clamp16(m.dry_l);
    vsum[1] = (int16_t)clamp16(m.dry_r);
    /* 6. CD audio input */
    int16_t cd_l = 0, cd_r = 0;
    if (!spu_cd_ring_take(&cd_l, &cd_r)) {
        if ((fc->cnt & SPU_CNT_CD) && g_spu_cd.push_frames > 0) g_spu_cd.underflow_frames++;
    }
    if (fc->cnt & SPU_CNT_CD) {
        int32_t l = (fc->cd_vol_l * cd_l) >> 15, r = (fc->cd_vol_r * cd_r) >> 15;
        m.dry_l += l;
        m.dry_r += r;
        if ((fc->cnt & (SPU_CNT_CD | SPU_CNT_CD_REVERB)) == (SPU_CNT_CD | SPU_CNT_CD_REVERB)) {
            m.send_l += l;
            m.send_r += r;
        }
    }
    /* 7. capture buffers */
    uint32_t p = g_spu.capture_pos;
    spu_irq_test(0x000u + p, 2);
    ram_store_half(0x000u + p, cd_l);
    spu_irq_test(0x400u + p, 2);
    ram_store_half(0x400u + p, cd_r);
    spu_irq_test(0x800u + p, 2);
    ram_store_half(0x800u + p, cap1);
    spu_irq_test(0xC00u + p, 2);
    ram_store_half(0xC00u + p, cap3);
    g_spu.capture_pos = (p + 2u) & 0x3FFu;
    /* 8. noise */
    noise_clock(fc->cnt);
    /* 9. reverb at half rate */
    int32_t rev_l, rev_r;
    if (g_spu.rev_phase == 0) {
        g_spu.rev_in_hold_l = m.send_l;
        g_spu.rev_in_hold_r = m.send_r;
        g_spu.rev_phase = 1;
        rev_l = g_spu.rev_out_l;
        rev_r = g_spu.rev_out_r;
    } else {
        int32_t in_l = clamp16((m.send_l + g_spu.rev_in_hold_l) >> 1);
        int32_t in_r = clamp16((m.send_r + g_spu.rev_in_hold_r) >> 1);
        int32_t old_l = g_spu.rev_out_l, old_r = g_spu.rev_out_r;
        reverb_step(in_l, in_r, (fc->cnt & SPU_CNT_REVERB) != 0);
        g_spu.rev_phase = 0;
        rev_l = (old_l + g_spu.rev_out_l) >> 1;
        rev_r = (old_r + g_spu.rev_out_r) >> 1;
    }
    /* 10. output */
    int32_t l = (clamp16(m.dry_l + rev_l) * main_l) >> 15;
    int32_t r = (clamp16(m.dry_r + rev_r) * main_r) >> 15;
    if (l == 0x8000) l = 0x7FFF;
    if (r == 0x8000) r = 0x7FFF;
    out[0] = (int16_t)l;
    out[1] = (int16_t)r;
    if (l != 0 || r != 0) g_spu.nonzero_frames++;
}

/* No voice can make sound this chunk: none plays, has a pitch or has a block
 * due. */
static int voices_idle(int voices) {
    for (int v = 0; v < SPU_VOICES; ++v) {
        const SpuVoice* voice = &g_spu.voices[v];
        if (voice->active || g_spu.regs[v * 8 + SPU_V_PITCH] || voice->sample_idx >= 28) return 0;
    }
    for (int v = SPU_VOICES; v < voices; ++v) {
        if (g_spu.voices[v].active) return 0;
    }
    return 1;
}

static inline uint32_t frame_magnitude(const int16_t* f) {
    uint32_t l = (uint16_t)(f[0] < 0 ? -f[0] : f[0]), r = (uint16_t)(f[1] < 0 ? -f[1] : f[1]);
    return l > r ? l : r;
}

static void render_chunk(uint32_t c, int queue) {
    g_spu_render_blocks++;
    FrameCtx fc;
    fc.cnt = g_spu.regs[SPU_R_CNT];
    fc.cd_vol_l = (int16_t)g_spu.regs[SPU_R_CD_VOL_L];
    fc.cd_vol_r = (int16_t)g_spu.regs[SPU_R_CD_VOL_R];
    fc.eon = reg_pair(SPU_R_EON_LO);
    fc.non = reg_pair(SPU_R_NON_LO);
    fc.pmon = reg_pair(SPU_R_PMON_LO);
    fc.voices = g_spu.private_enabled ? SPU_ALL_VOICES : SPU_VOICES;
    s_shadow_tap_on = spu_shadow_enabled();
    s_shadow_tap_frame = 0;
    if (s_shadow_tap_on) {
        memset(s_shadow_tap, 0, c * sizeof s_shadow_tap[0]);
        if (c > s_shadow_tap_used) s_shadow_tap_used = c;
    }
    fc.tap = s_shadow_tap_on;
    int enabled = (fc.cnt & SPU_CNT_ENABLE) != 0;
    if (enabled) {
        fc.fast = !fc.tap && voices_idle(fc.voices);
        for (uint32_t i = 0; i < c; ++i) render_frame(&fc, &s_chunk[2 * i], &s_voice_sum[2 * i]);
        audio_trace_pcm(AUDIO_TAP_VOICES, s_voice_sum, (int)c);
    } else {
        memset(s_chunk, 0, c * 4u);
        if (fc.tap) {
            int16_t ml = spu_volume_level(g_spu.regs[SPU_R_MAIN_L], &g_spu.sweep_main[0]);
            int16_t mr = spu_volume_level(g_spu.regs[SPU_R_MAIN_R], &g_spu.sweep_main[1]);
            for (uint32_t i = 0; i < c; ++i) tap_volumes(&s_shadow_tap[s_shadow_tap_frame++], ml, mr, 0);
        }
    }
    g_spu.render_frames += c;
    uint32_t peak = 0;
    for (uint32_t i = 0; i < c; ++i) {
        uint32_t mag = frame_magnitude(&s_chunk[2 * i]);
        if (mag > peak) peak = mag;
    }
    g_spu.last_peak = (int32_t)peak;
    if (g_spu.last_peak > g_spu.peak) g_spu.peak = g_spu.last_peak;
    spu_shadow_process(s_chunk, (int)c);
    if (s_overlay) s_overlay(s_chunk, c);
    audio_trace_pcm(AUDIO_TAP_SPU_OUT, s_chunk, (int)c);
    if (queue) spu_output_append(s_chunk, c);
}

/* ---- Clock ------------------------------------------------------------------------------ */

void spu_catch_up(void) {
    uint64_t now = psx_get_cycle_count();
    if (!g_spu.clock_valid) {
        g_spu.clock = now >= g_spu.clock_carry ? now - g_spu.clock_carry : now;
        g_spu.clock_carry = 0;
        g_spu.clock_valid = 1;
    }
    if (now < g_spu.clock) {
        g_spu.clock = now;
        return;
    }
    uint64_t n = (now - g_spu.clock) / SPU_FRAME_CYCLES;
    if (n == 0 || g_spu.catching_up) return;
    g_spu.catching_up = 1;
    uint64_t old = g_spu.clock;
    g_spu.clock += SPU_FRAME_CYCLES * n;
    int queue = s_gate ? s_gate(old, n) == 0 : 1;
    while (n > 0) {
        uint32_t c = n < CHUNK_FRAMES ? (uint32_t)n : CHUNK_FRAMES;
        render_chunk(c, queue);
        n -= c;
    }
    g_spu.catching_up = 0;
}

void spu_mixer_reset(void) {
    g_spu.noise_timer = 0;
    g_spu.noise_lfsr = 0;
    g_spu.rev_cur = 0;
    g_spu.rev_phase = 0;
    g_spu.rev_in_hold_l = g_spu.rev_in_hold_r = g_spu.rev_out_l = g_spu.rev_out_r = 0;
    g_spu.capture_pos = 0;
    g_spu.clock = psx_get_cycle_count();
    g_spu.clock_carry = 0;
    g_spu.clock_valid = 1;
    g_spu.catching_up = 0;
}

void spu_mixer_set_clock_phase(uint32_t phase) {
    uint64_t now = psx_get_cycle_count();
    phase %= SPU_FRAME_CYCLES;
    g_spu.clock = now >= phase ? now - phase : now;
    g_spu.clock_carry = 0;
    g_spu.clock_valid = 1;
}

uint32_t spu_mixer_clock_phase(void) {
    uint64_t now = psx_get_cycle_count();
    return now >= g_spu.clock ? (uint32_t)((now - g_spu.clock) % SPU_FRAME_CYCLES) : 0;
}
