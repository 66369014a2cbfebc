/* The sound processor: 512 KiB of sound RAM, the register file at
 * 0x1F801C00..0x1F801DFF (and the current-volume read-outs up to
 * 0x1F801E5F), 24 guest voices and 24 private voices, the reverb, the CD audio
 * input and the stereo output queue (44,100 frames per second of guest time,
 * one per 768 guest cycles).
 *
 * The model renders lazily: spu_catch_up() renders every output frame due
 * between its own clock and the current guest cycle, and every register
 * access, DMA word, CD audio push and snapshot calls it first. Everything runs
 * on the emulation thread. */
#ifndef TAMARIND_SPU_H
#define TAMARIND_SPU_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPU_RAM_BYTES 0x80000u
#define SPU_FRAME_CYCLES 768u
#define SPU_VOICES 24
#define SPU_CD_RING_FRAMES 352800u
#define SPU_OUT_QUEUE_FRAMES 16384u
#define SPU_EVENT_RING 1048576u

/* ---- Life --------------------------------------------------------------- */

/* Machine construction: sound RAM, registers, voices, rings and mixer state
 * cleared, private sample banks freed, the clock set to the current cycle.
 * The output gate, the PCM overlay and the output-queue drop counter stay. */
void spu_init(void);
/* Program start: spu_init plus what it keeps (callbacks, drop counter, the
 * shadow setting and switch, sample-bank epoch), and the audio trace and
 * audio sync settings. */
void spu_reset(void);

/* ---- Registers and transfers ----------------------------------------------- */

uint16_t spu_read(uint32_t address);
void spu_write(uint32_t address, uint16_t value);
uint16_t spu_ctrl_read(void); /* SPUCNT; bit 6: interrupt enable */
/* 1 when SPUCNT has bits 15 and 6 set and no interrupt is latched. */
int spu_irq_can_raise(void);
void spu_dma_write(uint32_t word);
uint32_t spu_dma_read(void);
int spu_dma_ready(void);

uint8_t* spu_get_ram(void);
uint8_t* spu_get_ram_ptr(void);
uint32_t spu_get_ram_bytes(void);
/* Copies min(len, 0x80000 - pos) bytes from pos; 0 for a null dst or
 * pos > 0x7FFFF. */
uint32_t spu_ram_peek(uint32_t pos, void* dst, uint32_t len);

/* ---- Mixer ---------------------------------------------------------------- */

void spu_catch_up(void);
/* Gate: asked once per catch-up with (clock, frames); non-zero keeps the
 * frames out of the output queue. Overlay: mixes into each rendered chunk in
 * place. Null clears either. */
typedef int (*SpuOutputGate)(uint64_t clock, uint64_t frames);
typedef void (*SpuPcmOverlay)(int16_t* frames, uint64_t count);
void spu_set_output_gate(SpuOutputGate gate);
void spu_set_pcm_overlay(SpuPcmOverlay overlay);
/* Per-voice data of the last rendered chunk for the audio shadow:
 * spu_shadow_tap_count() frames of SPU_SHADOW_TAP_FRAME_BYTES. */
#define SPU_SHADOW_TAP_FRAME_BYTES 968u
const void* spu_shadow_tap_buffer(void);
uint32_t spu_shadow_tap_count(void);
extern uint64_t g_spu_render_blocks;

/* ---- CD audio input ----------------------------------------------------------- */

/* Interleaved stereo frames at 44,100 Hz (left first). */
void spu_cd_audio_push(const int16_t* frames, int count);
void spu_cd_audio_reset(void);

/* ---- Output queue -------------------------------------------------------------- */

uint32_t spu_output_available(void);
/* Copies up to max frames, oldest first, as interleaved left/right. */
uint32_t spu_output_pop(int16_t* out, uint32_t max);
void spu_output_drop(uint32_t n);
void spu_output_flush(void);
uint64_t spu_output_overflow_drops(void);

/* ---- Snapshot -------------------------------------------------------------------- */

#define SPU_SNAPSHOT_GUEST_BYTES 3316u
#define SPU_SNAPSHOT_PRIVATE_BYTES 6652u
uint32_t spu_snapshot_bytes(void);
int spu_snapshot_len_ok(uint32_t len);
/* Writes spu_snapshot_bytes() bytes (after a catch-up). */
void spu_snapshot_write(void* buf);
/* Checks the whole block first; 1 when restored, 0 (nothing changed) when
 * refused. */
int spu_snapshot_validate(const void* src, uint32_t size);
int spu_snapshot_read(const void* src, uint32_t size);
uint32_t spu_cd_snapshot_bytes(void);
void spu_cd_snapshot_write(void* buf);
int spu_cd_snapshot_read(const void* src, uint32_t size);
/* CRC-32 of the registers, the guest voices and the rest of the block. */
void spu_snapshot_part_digests(uint32_t out[3]);

/* ---- Private voices and sample banks ------------------------------------------------ */

int spu_register_sample_bank(uint32_t index, const void* data, uint32_t len);
uint32_t spu_sample_bank_epoch(void);
int spu_bind_next_voice_bank(uint32_t voice, uint32_t bank);
int spu_private_voice_play(uint32_t i, uint32_t bank, const uint16_t regs[8], uint32_t mode);
void spu_private_voice_stop(uint32_t mask);
int spu_private_voice_volume(uint32_t i, int left, int right);
int spu_private_voice_claim(uint64_t token, uint32_t mask);
int spu_private_voice_release(uint64_t token, uint32_t mask);
uint64_t spu_private_voice_owner(uint32_t i);
int spu_private_voice_play_owned(uint64_t token, uint32_t i, uint32_t bank, const uint16_t regs[8], uint32_t mode);
int spu_private_voice_stop_owned(uint64_t token, uint32_t mask);
int spu_private_voice_volume_owned(uint64_t token, uint32_t i, int left, int right);
uint32_t spu_private_voice_active(void);

/* ---- Diagnostics ------------------------------------------------------------------------ */

typedef struct SpuVoiceState {
    int32_t active;
    uint16_t vol_l, vol_r, pitch, start, adsr_lo, adsr_hi, loop;
    uint32_t cur_addr, repeat_addr;
    uint16_t flags_and_index; /* flags in the low byte, low byte of the sample index high */
    uint32_t phase_and_env;   /* low 16 bits of the phase, envelope level high */
    uint8_t env_phase;        /* 0 attack, 1 decay, 2 sustain, 3 release */
    int16_t vol_cur_l, vol_cur_r;
    uint32_t bank, next_bank;
    uint8_t modes; /* guest: bit 0 noise, bit 1 reverb; private: the mode */
} SpuVoiceState;

typedef struct SpuGlobalState {
    uint16_t spucnt, main_vol_l, main_vol_r;
    uint32_t kon, koff, pmon, non, eon, endx, active_mask;
    uint16_t irq_flag, reverb_on;
    uint32_t irq_addr, reverb_mbase, reverb_cur, capture_pos;
    uint16_t noise_lfsr;
    uint32_t sweep_l_mask, sweep_r_mask, sweep_main;
} SpuGlobalState;

typedef struct SpuDebugInfo {
    uint32_t spucnt, active_mask;
    int16_t main_l, main_r;
    uint16_t cd_l, cd_r;
    uint32_t key_on_count;
    uint64_t render_frames, nonzero_frames;
    uint32_t last_peak, peak;
    uint32_t cd_frames;
    uint64_t cd_push_frames, cd_overflow_frames, cd_underflow_frames;
} SpuDebugInfo;

void spu_get_voice_state(int v, SpuVoiceState* out);
int spu_get_private_voice_state(int i, SpuVoiceState* out);
void spu_get_global_state(SpuGlobalState* out);
void spu_debug_info(SpuDebugInfo* out);

/* Event ring: kinds 1 key on, 2 key off, 3 end and stop, 4 end and loop,
 * 5 interrupt. */
enum { SPU_EV_KEYON = 1, SPU_EV_KEYOFF = 2, SPU_EV_END_STOP = 3, SPU_EV_END_LOOP = 4, SPU_EV_IRQ = 5 };
typedef struct SpuEvent {
    uint64_t seq;
    uint32_t frame;
    uint8_t kind;
    uint8_t v; /* voice 0..47, 255 for an interrupt */
    uint16_t pitch;
    uint32_t addr;
    uint16_t adsr_lo, adsr_hi, vol_l, vol_r;
    uint8_t reserved[4];
} SpuEvent;

uint64_t spu_event_total(void);
/* The newest min(count, held) events, oldest first. */
uint32_t spu_event_get(SpuEvent* out, uint32_t count);
void spu_event_reset(void);

/* The CD audio input: appends count interleaved stereo 16-bit frames to the
 * CD ring (nothing for a null pointer or count <= 0); reset empties it. */
void spu_cd_audio_push(const int16_t* frames, int count);
void spu_cd_audio_reset(void);

#ifdef __cplusplus
}
#endif

#endif
