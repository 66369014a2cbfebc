/* The sound processor's snapshot block (registers, voices, mixer state and the
 * phase of the mixer clock within its 768-cycle frame), little-endian, each
 * field right after the previous one. A block is checked whole before any
 * of it is applied. Sound RAM and the CD audio ring travel as sections of
 * their own (spu_get_ram_ptr, spu_cd_snapshot_*). */
#include <stdlib.h>
#include <string.h>

#include "runtime/disc/digest.h"
#include "runtime/spu/spu_internal.h"

#define BASE_BYTES 3312u
#define VOICE_BYTES 114u
#define PRIVATE_BYTES 139u
#define VOICES_AT 512u
#define MODULE_AT (VOICES_AT + SPU_VOICES * VOICE_BYTES) /* 3248 */
#define LONG_BYTES (BASE_BYTES + SPU_VOICES * PRIVATE_BYTES) /* 6648 */

typedef struct Cursor {
    uint8_t* w;
    const uint8_t* r;
    uint32_t at, size;
    int ok;
} Cursor;

static void put(Cursor* c, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) c->w[c->at++] = (uint8_t)(v >> (8 * i));
}

static uint64_t get(Cursor* c, int bytes) {
    if (!c->ok || c->at + (uint32_t)bytes > c->size) {
        c->ok = 0;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= (uint64_t)c->r[c->at++] << (8 * i);
    return v;
}

static void put_voice(Cursor* c, const SpuVoice* v, const SpuSweep sw[2]) {
    put(c, (uint32_t)v->active, 4);
    put(c, v->cur_addr, 4);
    put(c, v->repeat_addr, 4);
    put(c, v->bank, 4);
    put(c, v->next_bank, 4);
    for (int i = 0; i < 28; ++i) put(c, (uint16_t)v->samples[3 + i], 2);
    for (int i = 0; i < 3; ++i) put(c, (uint16_t)v->samples[i], 2);
    put(c, (uint32_t)v->sample_idx, 4);
    put(c, v->phase, 4);
    put(c, (uint16_t)v->s1, 2);
    put(c, (uint16_t)v->s2, 2);
    put(c, v->flags, 1);
    put(c, v->env, 2);
    put(c, (uint32_t)v->env_counter, 4);
    put(c, v->env_phase, 1);
    for (int s = 0; s < 2; ++s) {
        put(c, (uint16_t)sw[s].level, 2);
        put(c, (uint32_t)sw[s].counter, 4);
    }
}

/* Reads a voice record into out; 0 when a field is out of its range (bank,
 * or a value the mixer would index memory with). */
static int get_voice(Cursor* c, SpuVoice* v, SpuSweep sw[2]) {
    memset(v, 0, sizeof *v);
    v->active = (int32_t)get(c, 4);
    v->cur_addr = (uint32_t)get(c, 4);
    v->repeat_addr = (uint32_t)get(c, 4);
    v->bank = (uint32_t)get(c, 4);
    v->next_bank = (uint32_t)get(c, 4);
    for (int i = 0; i < 28; ++i) v->samples[3 + i] = (int16_t)get(c, 2);
    for (int i = 0; i < 3; ++i) v->samples[i] = (int16_t)get(c, 2);
    v->sample_idx = (int32_t)get(c, 4);
    v->phase = (uint32_t)get(c, 4);
    v->s1 = (int16_t)get(c, 2);
    v->s2 = (int16_t)get(c, 2);
    v->flags = (uint8_t)get(c, 1);
    v->env = (uint16_t)get(c, 2);
    v->env_counter = (int32_t)get(c, 4);
    v->env_phase = (uint8_t)get(c, 1);
    for (int s = 0; s < 2; ++s) {
        sw[s].level = (int16_t)get(c, 2);
        sw[s].counter = (int32_t)get(c, 4);
    }
    return c->ok && v->bank < SPU_BANKS && v->next_bank < SPU_BANKS && v->sample_idx >= 0 && v->sample_idx <= 31 &&
           v->phase <= 0xFFFu && v->env <= 0x7FFFu && v->env_phase <= SPU_ENV_RELEASE;
}

uint32_t spu_snapshot_bytes(void) {
    return g_spu.private_enabled ? SPU_SNAPSHOT_PRIVATE_BYTES : SPU_SNAPSHOT_GUEST_BYTES;
}

int spu_snapshot_len_ok(uint32_t len) {
    return len == BASE_BYTES || len == SPU_SNAPSHOT_GUEST_BYTES || len == LONG_BYTES ||
           len == SPU_SNAPSHOT_PRIVATE_BYTES;
}

void spu_snapshot_write(void* buf) {
    if (!buf) return;
    spu_catch_up();
    Cursor c = {(uint8_t*)buf, 0, 0, 0, 1};
    for (int k = 0; k < 256; ++k) put(&c, g_spu.regs[k], 2);
    for (int v = 0; v < SPU_VOICES; ++v) put_voice(&c, &g_spu.voices[v], g_spu.sweep_voice[v]);
    put(&c, g_spu.transfer_addr, 4);
    put(&c, g_spu.key_on_count, 4);
    put(&c, g_spu.endx_latch, 4);
    put(&c, g_spu.kon_latch, 4);
    put(&c, g_spu.koff_latch, 4);
    put(&c, g_spu.irq_flag, 1);
    put(&c, g_spu.noise_lfsr, 2);
    put(&c, g_spu.noise_timer, 4);
    put(&c, g_spu.rev_cur, 4);
    put(&c, g_spu.rev_phase, 1);
    put(&c, (uint32_t)g_spu.rev_in_hold_l, 4);
    put(&c, (uint32_t)g_spu.rev_in_hold_r, 4);
    put(&c, (uint32_t)g_spu.rev_out_l, 4);
    put(&c, (uint32_t)g_spu.rev_out_r, 4);
    put(&c, g_spu.capture_pos, 4);
    for (int s = 0; s < 2; ++s) {
        put(&c, (uint16_t)g_spu.sweep_main[s].level, 2);
        put(&c, (uint32_t)g_spu.sweep_main[s].counter, 4);
    }
    if (g_spu.private_enabled) {
        for (int i = 0; i < SPU_VOICES; ++i) {
            for (int k = 0; k < 8; ++k) put(&c, g_spu.priv_regs[i][k], 2);
            put(&c, g_spu.priv_mode[i], 1);
            put(&c, g_spu.priv_owner[i], 8);
            put_voice(&c, &g_spu.voices[SPU_VOICES + i], g_spu.sweep_voice[SPU_VOICES + i]);
        }
    }
    put(&c, spu_mixer_clock_phase(), 4);
}

/* A whole block, decoded. */
typedef struct Decoded {
    SpuCore core; /* only the fields a block carries are used */
    uint32_t phase;
    int long_form;
} Decoded;

static int decode(const void* src, uint32_t size, Decoded* d) {
    uint32_t form = size & ~4u;
    if (!src || (form != BASE_BYTES && form != LONG_BYTES)) return 0;
    d->long_form = form == LONG_BYTES;
    Cursor c = {0, (const uint8_t*)src, 0, size, 1};
    SpuCore* s = &d->core;
    for (int k = 0; k < 256; ++k) s->regs[k] = (uint16_t)get(&c, 2);
    for (int v = 0; v < SPU_VOICES; ++v) {
        if (!get_voice(&c, &s->voices[v], s->sweep_voice[v])) return 0;
    }
    s->transfer_addr = (uint32_t)get(&c, 4);
    s->key_on_count = (uint32_t)get(&c, 4);
    s->endx_latch = (uint32_t)get(&c, 4);
    s->kon_latch = (uint32_t)get(&c, 4);
    s->koff_latch = (uint32_t)get(&c, 4);
    s->irq_flag = (uint8_t)get(&c, 1);
    s->noise_lfsr = (uint16_t)get(&c, 2);
    s->noise_timer = (uint32_t)get(&c, 4);
    s->rev_cur = (uint32_t)get(&c, 4);
    s->rev_phase = (uint8_t)get(&c, 1);
    s->rev_in_hold_l = (int32_t)get(&c, 4);
    s->rev_in_hold_r = (int32_t)get(&c, 4);
    s->rev_out_l = (int32_t)get(&c, 4);
    s->rev_out_r = (int32_t)get(&c, 4);
    s->capture_pos = (uint32_t)get(&c, 4);
    for (int i = 0; i < 2; ++i) {
        s->sweep_main[i].level = (int16_t)get(&c, 2);
        s->sweep_main[i].counter = (int32_t)get(&c, 4);
    }
    /* Addresses the mixer and the transfers index sound RAM with. */
    if (!c.ok || s->transfer_addr > 0x7FFFFu || s->capture_pos > 0x3FEu || (s->capture_pos & 1u)) return 0;
    if (d->long_form) {
        for (int i = 0; i < SPU_VOICES; ++i) {
            for (int k = 0; k < 8; ++k) s->priv_regs[i][k] = (uint16_t)get(&c, 2);
            s->priv_mode[i] = (uint8_t)get(&c, 1);
            s->priv_owner[i] = get(&c, 8);
            if (s->priv_mode[i] > 3) return 0;
            if (!get_voice(&c, &s->voices[SPU_VOICES + i], s->sweep_voice[SPU_VOICES + i])) return 0;
        }
    }
    d->phase = (size & 4u) ? (uint32_t)get(&c, 4) : 0;
    return c.ok && c.at == size;
}

/* Scratch space for a decoded block and for the digests, kept between calls. */
static Decoded* s_decoded;
static uint8_t* s_digest_buf;
static uint32_t s_digest_cap;

static Decoded* scratch(void) {
    if (!s_decoded) s_decoded = (Decoded*)malloc(sizeof *s_decoded);
    return s_decoded;
}

void spu_snapshot_free_scratch(void) {
    free(s_decoded);
    free(s_digest_buf);
    s_decoded = 0;
    s_digest_buf = 0;
    s_digest_cap = 0;
}

int spu_snapshot_validate(const void* src, uint32_t size) {
    Decoded* d = scratch();
    return d && decode(src, size, d);
}

int spu_snapshot_read(const void* src, uint32_t size) {
    Decoded* d = scratch();
    if (!d || !decode(src, size, d)) return 0;
    const SpuCore* s = &d->core;
    memcpy(g_spu.regs, s->regs, sizeof g_spu.regs);
    memcpy(g_spu.voices, s->voices, SPU_VOICES * sizeof g_spu.voices[0]);
    memcpy(g_spu.sweep_voice, s->sweep_voice, SPU_VOICES * sizeof g_spu.sweep_voice[0]);
    g_spu.transfer_addr = s->transfer_addr;
    g_spu.key_on_count = s->key_on_count;
    g_spu.endx_latch = s->endx_latch;
    g_spu.kon_latch = s->kon_latch;
    g_spu.koff_latch = s->koff_latch;
    g_spu.irq_flag = s->irq_flag;
    g_spu.noise_lfsr = s->noise_lfsr;
    g_spu.noise_timer = s->noise_timer;
    g_spu.rev_cur = s->rev_cur;
    g_spu.rev_phase = s->rev_phase;
    g_spu.rev_in_hold_l = s->rev_in_hold_l;
    g_spu.rev_in_hold_r = s->rev_in_hold_r;
    g_spu.rev_out_l = s->rev_out_l;
    g_spu.rev_out_r = s->rev_out_r;
    g_spu.capture_pos = s->capture_pos;
    memcpy(g_spu.sweep_main, s->sweep_main, sizeof g_spu.sweep_main);
    if (d->long_form) {
        memcpy(g_spu.priv_regs, s->priv_regs, sizeof g_spu.priv_regs);
        memcpy(g_spu.priv_mode, s->priv_mode, sizeof g_spu.priv_mode);
        memcpy(g_spu.priv_owner, s->priv_owner, sizeof g_spu.priv_owner);
        memcpy(&g_spu.voices[SPU_VOICES], &s->voices[SPU_VOICES], SPU_VOICES * sizeof g_spu.voices[0]);
        memcpy(&g_spu.sweep_voice[SPU_VOICES], &s->sweep_voice[SPU_VOICES], SPU_VOICES * sizeof g_spu.sweep_voice[0]);
        g_spu.private_enabled = 1;
    } else {
        spu_private_reset();
    }
    spu_mixer_set_clock_phase(d->phase);
    spu_output_flush();
    return 1;
}

void spu_snapshot_part_digests(uint32_t out[3]) {
    if (!out) return;
    out[0] = out[1] = out[2] = 0;
    uint32_t n = spu_snapshot_bytes();
    if (s_digest_cap < n) {
        uint8_t* grown = (uint8_t*)realloc(s_digest_buf, n);
        if (!grown) return;
        s_digest_buf = grown;
        s_digest_cap = n;
    }
    uint8_t* buf = s_digest_buf;
    spu_snapshot_write(buf);
    out[0] = crc32_update(0xFFFFFFFFu, buf, VOICES_AT) ^ 0xFFFFFFFFu;
    out[1] = crc32_update(0xFFFFFFFFu, buf + VOICES_AT, MODULE_AT - VOICES_AT) ^ 0xFFFFFFFFu;
    out[2] = crc32_update(0xFFFFFFFFu, buf + MODULE_AT, n - MODULE_AT) ^ 0xFFFFFFFFu;
}
