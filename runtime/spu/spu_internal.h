/* The sound processor's state as its own files share it (registers and
 * voices, mixer, transfers and rings, snapshot, private voices). Nothing
 * outside runtime/spu includes this. */
#ifndef TAMARIND_SPU_INTERNAL_H
#define TAMARIND_SPU_INTERNAL_H

#include <stdint.h>

#include "runtime/spu/spu.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPU_ALL_VOICES 48
#define SPU_BANKS 32

/* Register indices (halfwords from 0x1F801C00). */
enum {
    SPU_R_MAIN_L = 0xC0,
    SPU_R_MAIN_R = 0xC1,
    SPU_R_REV_OUT_L = 0xC2,
    SPU_R_REV_OUT_R = 0xC3,
    SPU_R_KON_LO = 0xC4,
    SPU_R_KON_HI = 0xC5,
    SPU_R_KOFF_LO = 0xC6,
    SPU_R_KOFF_HI = 0xC7,
    SPU_R_PMON_LO = 0xC8,
    SPU_R_PMON_HI = 0xC9,
    SPU_R_NON_LO = 0xCA,
    SPU_R_NON_HI = 0xCB,
    SPU_R_EON_LO = 0xCC,
    SPU_R_EON_HI = 0xCD,
    SPU_R_ENDX_LO = 0xCE,
    SPU_R_ENDX_HI = 0xCF,
    SPU_R_REV_BASE = 0xD1,
    SPU_R_IRQ_ADDR = 0xD2,
    SPU_R_XFER_ADDR = 0xD3,
    SPU_R_XFER_FIFO = 0xD4,
    SPU_R_CNT = 0xD5,
    SPU_R_XFER_CTRL = 0xD6,
    SPU_R_STAT = 0xD7,
    SPU_R_CD_VOL_L = 0xD8,
    SPU_R_CD_VOL_R = 0xD9,
    SPU_R_CUR_MAIN_L = 0xDC,
    SPU_R_CUR_MAIN_R = 0xDD,
    SPU_R_REVERB = 0xE0, /* 32 reverb registers */
};

/* Voice register slots within a voice's 8 halfwords. */
enum { SPU_V_VOL_L, SPU_V_VOL_R, SPU_V_PITCH, SPU_V_START, SPU_V_ADSR_LO, SPU_V_ADSR_HI, SPU_V_ENV, SPU_V_LOOP };

/* SPUCNT bits. */
#define SPU_CNT_ENABLE 0x8000u
#define SPU_CNT_REVERB 0x0080u
#define SPU_CNT_IRQ 0x0040u
#define SPU_CNT_CD_REVERB 0x0004u
#define SPU_CNT_CD 0x0001u

typedef struct SpuSweep {
    int16_t level;
    int32_t counter;
} SpuSweep;

/* One voice. The block's samples sit after the three history taps so the
 * interpolation reads x[n - 3 .. n] from one array: samples[0..2] are the
 * last three samples of the previous block, samples[3..30] the current one. */
typedef struct SpuVoice {
    int32_t active;
    uint32_t cur_addr, repeat_addr;
    uint32_t bank, next_bank;
    int16_t samples[31];
    int32_t sample_idx;
    uint32_t phase;
    int16_t s1, s2;
    uint8_t flags;
    uint16_t env;
    int32_t env_counter;
    uint8_t env_phase;
} SpuVoice;

enum { SPU_ENV_ATTACK, SPU_ENV_DECAY, SPU_ENV_SUSTAIN, SPU_ENV_RELEASE };

typedef struct SpuCore {
    uint8_t ram[SPU_RAM_BYTES];
    uint16_t regs[256];
    SpuVoice voices[SPU_ALL_VOICES];
    SpuSweep sweep_voice[SPU_ALL_VOICES][2];
    SpuSweep sweep_main[2];
    uint32_t endx_latch, kon_latch, koff_latch;
    uint8_t irq_flag;
    uint32_t transfer_addr;
    uint32_t key_on_count;
    /* mixer */
    uint32_t noise_timer;
    uint16_t noise_lfsr;
    uint32_t rev_cur;
    uint8_t rev_phase;
    int32_t rev_in_hold_l, rev_in_hold_r, rev_out_l, rev_out_r;
    uint32_t capture_pos;
    uint64_t render_frames, nonzero_frames;
    int32_t peak, last_peak;
    /* clock */
    uint64_t clock;
    int clock_valid;
    uint32_t clock_carry;
    int catching_up;
    /* private voices */
    uint16_t priv_regs[SPU_VOICES][8];
    uint8_t priv_mode[SPU_VOICES];
    uint64_t priv_owner[SPU_VOICES];
    int private_enabled;
} SpuCore;

extern SpuCore g_spu;

/* CD audio ring counters (the ring itself is private to the transfers). */
typedef struct SpuCdRing {
    uint32_t frame_count, write_pos, read_pos;
    uint64_t push_frames, overflow_frames, underflow_frames;
} SpuCdRing;
extern SpuCdRing g_spu_cd;

/* ---- Shared steps ---------------------------------------------------------- */

/* The address-hit test of an n-byte access at byte address a. */
static inline int spu_irq_armed(void) {
    return (g_spu.regs[SPU_R_CNT] & (SPU_CNT_ENABLE | SPU_CNT_IRQ)) == (SPU_CNT_ENABLE | SPU_CNT_IRQ) &&
           !g_spu.irq_flag;
}
void spu_irq_hit_slow(uint32_t a, uint32_t n);
static inline void spu_irq_test(uint32_t a, uint32_t n) {
    if (spu_irq_armed()) spu_irq_hit_slow(a, n);
}

/* Event ring record for voice v (0..47) or 255. */
void spu_event_record(uint8_t kind, uint8_t v, uint32_t addr);
/* The register block a voice plays from: guest registers or the private
 * voice's block. */
static inline const uint16_t* spu_voice_regs(int v) {
    return v < SPU_VOICES ? &g_spu.regs[v * 8] : g_spu.priv_regs[v - SPU_VOICES];
}
/* A volume register's write: fixed volumes set the sweep level. */
void spu_volume_write(SpuSweep* sweep, uint16_t value);
/* The level a volume register plays at: the sweep level in sweep mode, else
 * the register doubled as a signed 16-bit number. */
static inline int16_t spu_volume_level(uint16_t reg, const SpuSweep* sweep) {
    return (reg & 0x8000u) ? sweep->level : (int16_t)(uint16_t)(reg << 1);
}
/* Starts voice v (guest or private) from the given start and repeat
 * registers, on the given bank. */
void spu_voice_start(int v, uint32_t bank, uint16_t start, uint16_t repeat);
/* Key-off of a playing voice: event, release, counter 0. */
void spu_voice_key_off(int v);
/* One ADSR step; clears `active` when the release reaches 0. */
void spu_adsr_step(SpuVoice* voice, const uint16_t* regs);
/* One volume-sweep step of a register in sweep mode. */
void spu_sweep_step(SpuSweep* sweep, uint16_t reg);
/* The shared envelope rule; answers whether a step was applied. */
int spu_envelope_step(int32_t* level, int32_t* counter, int rate, int decrease, int exponential, int rule5_limit);

/* Decodes the voice's next 16-byte block (end handling, loop start, flags). */
void spu_decode_block(int v);

/* Sample banks (private voices). */
const uint8_t* spu_bank_data(uint32_t bank, uint32_t* len);
void spu_banks_free_all(void);
void spu_banks_reset_epoch(void);
void spu_private_reset(void);

/* CD ring: the oldest frame into l, r; 0 when empty. */
int spu_cd_ring_take(int16_t* l, int16_t* r);
void spu_cd_ring_clear(void);
void spu_output_append(const int16_t* frames, uint32_t count);
void spu_output_reset(void);
void spu_output_reset_all(void); /* contents and drop counter too */

/* Mixer state back to power-on (noise, reverb, capture, clock now). */
void spu_mixer_reset(void);
/* Clock to the current cycle less a phase (restore). */
void spu_mixer_set_clock_phase(uint32_t phase);
uint32_t spu_mixer_clock_phase(void);

/* The mixer's shadow tap back to empty; its buffers cleared. */
void spu_shadow_tap_reset(void);
void spu_mixer_clear_buffers(void);
void spu_snapshot_free_scratch(void);
extern const int16_t spu_gauss_table[512];

#ifdef __cplusplus
}
#endif

#endif
