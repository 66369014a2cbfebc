/* Sound processor registers and voices: the register map as the guest sees
 * it, key on and key off, the envelope arithmetic (ADSR and volume sweeps),
 * the address-hit interrupt, the event ring, diagnostics and the reset. */
#include <string.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu_internal.h"
#include "runtime/spu/spu_shadow.h"
#include "runtime/core/ring_clear.h"
#include "runtime/core/ring_storage.h"

#define SPU_BASE 0x1F801C00u
#define SPU_REG_END 0x1F801E00u
#define SPU_CUR_VOL_END 0x1F801E60u

SpuCore g_spu;

/* SpuEvent[SPU_EVENT_RING], taken at the first event. */
static void* s_events;
static uint64_t s_event_seq;
static uint32_t s_event_idx;

/* ---- Events ------------------------------------------------------------------ */

void spu_event_record(uint8_t kind, uint8_t v, uint32_t addr) {
    SpuEvent* ring = (SpuEvent*)psx_ring_storage(&s_events, SPU_EVENT_RING * sizeof(SpuEvent));
    if (!ring) return;
    SpuEvent* e = &ring[s_event_idx % SPU_EVENT_RING];
    e->seq = s_event_seq;
    e->frame = (uint32_t)s_frame_count;
    e->kind = kind;
    e->v = v;
    e->addr = addr;
    if (v < SPU_ALL_VOICES) {
        const uint16_t* r = spu_voice_regs(v);
        e->pitch = r[SPU_V_PITCH];
        e->adsr_lo = r[SPU_V_ADSR_LO];
        e->adsr_hi = r[SPU_V_ADSR_HI];
        e->vol_l = r[SPU_V_VOL_L];
        e->vol_r = r[SPU_V_VOL_R];
    } else {
        e->pitch = e->adsr_lo = e->adsr_hi = e->vol_l = e->vol_r = 0;
    }
    s_event_seq++;
    s_event_idx++;
}

uint64_t spu_event_total(void) { return s_event_seq; }

uint32_t spu_event_get(SpuEvent* out, uint32_t count) {
    if (!out || count == 0 || s_event_seq == 0) return 0;
    uint64_t held = s_event_seq < SPU_EVENT_RING ? s_event_seq : SPU_EVENT_RING;
    uint32_t n = count < held ? count : (uint32_t)held;
    const SpuEvent* ring = (const SpuEvent*)psx_ring_storage_peek(&s_events);
    if (!ring) return 0;
    for (uint32_t i = 0; i < n; ++i) out[i] = ring[(s_event_idx - n + i) % SPU_EVENT_RING];
    return n;
}

void spu_event_reset(void) {
    psx_ring_storage_release(&s_events);
    s_event_seq = 0;
    s_event_idx = 0;
}

/* ---- Interrupt ------------------------------------------------------------------ */

void spu_irq_hit_slow(uint32_t a, uint32_t n) {
    uint32_t lo = a & 0x7FFFFu;
    uint32_t first = lo >> 3, last = (lo + n - 1u) >> 3;
    uint32_t unit = g_spu.regs[SPU_R_IRQ_ADDR];
    if (unit < first || unit > last) return;
    g_spu.irq_flag = 1;
    psx_irq_raise(9, (int)(unit * 8u));
    spu_event_record(SPU_EV_IRQ, 255, unit * 8u);
}

int spu_irq_can_raise(void) { return spu_irq_armed(); }

/* ---- Envelopes --------------------------------------------------------------------- */

int spu_envelope_step(int32_t* level, int32_t* counter, int rate, int decrease, int exponential, int rule5_limit) {
    int s = rate >> 2;
    int32_t base = decrease ? (rate & 3) - 8 : 7 - (rate & 3);
    int32_t step;
    int32_t inc;
    if (rate < 44) {
        step = base * (1 << (11 - s));
        inc = 0x8000;
    } else if (rate < 48) {
        step = base;
        inc = 0x8000;
    } else {
        step = base;
        inc = (s - 11) >= 16 ? 0 : 0x8000 >> (s - 11);
    }
    int32_t l = *level;
    if (exponential && decrease) {
        step = (step * l) >> 15;
    } else if (exponential && l > 0x5FFF) {
        if (rate < 40) {
            step >>= 2;
        } else if (rate < 44) {
            step >>= 1;
            inc = 0x4000;
        } else if (rate < 48) {
            inc = 0x2000;
        } else {
            inc >>= 2;
        }
    }
    if (inc == 0 && rate <= rule5_limit) inc = 1;
    *counter += inc;
    if (!(*counter & 0x8000)) return 0;
    *counter = 0;
    l += step;
    *level = l < 0 ? 0 : l > 0x7FFF ? 0x7FFF : l;
    return 1;
}

void spu_adsr_step(SpuVoice* voice, const uint16_t* regs) {
    uint16_t lo = regs[SPU_V_ADSR_LO], hi = regs[SPU_V_ADSR_HI];
    int32_t level = voice->env;
    /* An attack that has reached the top takes the decay step instead. */
    if (voice->env_phase == SPU_ENV_ATTACK && level >= 0x7FFF) voice->env_phase = SPU_ENV_DECAY;
    switch (voice->env_phase) {
    case SPU_ENV_ATTACK:
        spu_envelope_step(&level, &voice->env_counter, (lo >> 8) & 0x7F, 0, (lo & 0x8000u) != 0, 126);
        break;
    case SPU_ENV_DECAY:
        if (spu_envelope_step(&level, &voice->env_counter, ((lo >> 4) & 0xF) * 4, 1, 1, 126) &&
            level < (int32_t)(((lo & 0xFu) + 1u) * 0x800u)) {
            voice->env_phase = SPU_ENV_SUSTAIN;
        }
        break;
    case SPU_ENV_SUSTAIN:
        spu_envelope_step(&level, &voice->env_counter, (hi >> 6) & 0x7F, (hi & 0x4000u) != 0, (hi & 0x8000u) != 0,
                          126);
        break;
    default:
        spu_envelope_step(&level, &voice->env_counter, (hi & 0x1F) * 4, 1, (hi & 0x20u) != 0, 123);
        if (level == 0) voice->active = 0;
        break;
    }
    voice->env = (uint16_t)level;
}

void spu_sweep_step(SpuSweep* sweep, uint16_t reg) {
    int negative = (reg & 0x1000u) != 0;
    int32_t level = sweep->level, m;
    if (!negative) m = level > 0 ? level : 0;
    else m = level > 0 ? 0 : level == -0x8000 ? 0x7FFF : -level;
    if (spu_envelope_step(&m, &sweep->counter, reg & 0x7F, (reg & 0x2000u) != 0, (reg & 0x4000u) != 0, 126)) {
        sweep->level = (int16_t)(negative ? -m : m);
    }
}

void spu_volume_write(SpuSweep* sweep, uint16_t value) {
    if (!(value & 0x8000u)) sweep->level = (int16_t)(uint16_t)(value << 1);
    sweep->counter = 0;
}

/* ---- Voices ------------------------------------------------------------------------ */

void spu_voice_start(int v, uint32_t bank, uint16_t start, uint16_t repeat) {
    SpuVoice* voice = &g_spu.voices[v];
    memset(voice, 0, sizeof *voice);
    voice->bank = bank;
    voice->active = 1;
    voice->cur_addr = ((uint32_t)start * 8u) & 0x7FFF0u;
    voice->repeat_addr = ((uint32_t)repeat * 8u) & 0x7FFF0u;
    voice->sample_idx = 28;
    g_spu.key_on_count++;
    spu_event_record(SPU_EV_KEYON, (uint8_t)v, ((uint32_t)start * 8u) & 0x7FFFFu);
}

static void key_on(uint32_t bits, int first) {
    for (int i = 0; i < 16 && first + i < SPU_VOICES; ++i) {
        if (!(bits & (1u << i))) continue;
        int v = first + i;
        const uint16_t* r = &g_spu.regs[v * 8];
        spu_voice_start(v, g_spu.voices[v].next_bank, r[SPU_V_START], r[SPU_V_LOOP]);
        g_spu.endx_latch &= ~(1u << v);
    }
}

void spu_voice_key_off(int v) {
    SpuVoice* voice = &g_spu.voices[v];
    spu_event_record(SPU_EV_KEYOFF, (uint8_t)v, voice->cur_addr);
    voice->env_phase = SPU_ENV_RELEASE;
    voice->env_counter = 0;
}

static void key_off(uint32_t bits, int first) {
    for (int i = 0; i < 16 && first + i < SPU_VOICES; ++i) {
        if ((bits & (1u << i)) && g_spu.voices[first + i].active) spu_voice_key_off(first + i);
    }
}

/* ---- Register file --------------------------------------------------------------------- */

static void fifo_write(uint16_t value) {
    uint32_t a = g_spu.transfer_addr;
    spu_irq_test(a, 2);
    if (a + 1u <= 0x7FFFFu) {
        g_spu.ram[a] = (uint8_t)value;
        g_spu.ram[a + 1u] = (uint8_t)(value >> 8);
    }
    g_spu.transfer_addr = (a + 2u) & 0x7FFFFu;
}

/* The low or high halfword of a key latch. */
static void set_latch_half(uint32_t* latch, int high, uint16_t value) {
    *latch = high ? (*latch & 0xFFFFu) | ((uint32_t)value << 16) : (*latch & 0xFFFF0000u) | value;
}

void spu_write(uint32_t address, uint16_t value) {
    spu_catch_up();
    /* Past the register file nothing takes the write: nothing to trace. */
    if (address < SPU_BASE || address >= SPU_REG_END) return;
    audio_trace_event(AUDIO_EV_REG, address, value);
    uint32_t k = (address - SPU_BASE) >> 1;
    g_spu.regs[k] = value;
    if (k < SPU_R_MAIN_L) {
        uint32_t v = k >> 3, slot = k & 7u;
        if (slot <= SPU_V_VOL_R) spu_volume_write(&g_spu.sweep_voice[v][slot], value);
        else if (slot == SPU_V_LOOP) g_spu.voices[v].repeat_addr = ((uint32_t)value * 8u) & 0x7FFF0u;
        return;
    }
    switch (k) {
    case SPU_R_MAIN_L:
    case SPU_R_MAIN_R: spu_volume_write(&g_spu.sweep_main[k - SPU_R_MAIN_L], value); break;
    case SPU_R_KON_LO:
    case SPU_R_KON_HI: {
        int high = k == SPU_R_KON_HI;
        set_latch_half(&g_spu.kon_latch, high, value);
        key_on(value, high ? 16 : 0);
        break;
    }
    case SPU_R_KOFF_LO:
    case SPU_R_KOFF_HI: {
        int high = k == SPU_R_KOFF_HI;
        set_latch_half(&g_spu.koff_latch, high, value);
        key_off(value, high ? 16 : 0);
        break;
    }
    case SPU_R_REV_BASE: g_spu.rev_cur = (uint32_t)value * 8u; break;
    case SPU_R_IRQ_ADDR: spu_irq_test(g_spu.transfer_addr, 2); break;
    case SPU_R_XFER_ADDR:
        g_spu.transfer_addr = ((uint32_t)value * 8u) & 0x7FFFFu;
        spu_irq_test(g_spu.transfer_addr, 2);
        break;
    case SPU_R_XFER_FIFO: fifo_write(value); break;
    case SPU_R_CNT:
        if (value & SPU_CNT_IRQ) spu_irq_test(g_spu.transfer_addr, 2);
        else g_spu.irq_flag = 0;
        break;
    default: break;
    }
}

static uint16_t status_read(void) {
    uint16_t cnt = g_spu.regs[SPU_R_CNT];
    uint16_t s = (uint16_t)((cnt & 0x3Fu) | ((cnt & 0x20u) << 2));
    if (g_spu.irq_flag) s |= 0x40u;
    if (g_spu.capture_pos & 0x200u) s |= 0x800u;
    return s;
}

/* A volume register as the current-volume read-outs give it. */
static uint16_t current_volume(uint16_t reg, const SpuSweep* sweep) { return (uint16_t)spu_volume_level(reg, sweep); }

uint16_t spu_read(uint32_t address) {
    spu_catch_up();
    if (address >= SPU_REG_END) {
        if (address >= SPU_CUR_VOL_END) return 0;
        uint32_t off = address - SPU_REG_END, v = off >> 2, side = (off >> 1) & 1u;
        return current_volume(g_spu.regs[v * 8u + side], &g_spu.sweep_voice[v][side]);
    }
    if (address < SPU_BASE) return 0;
    uint32_t k = (address - SPU_BASE) >> 1;
    uint16_t reg = g_spu.regs[k];
    if (k < SPU_R_MAIN_L) {
        uint32_t v = k >> 3, slot = k & 7u;
        if (slot <= SPU_V_VOL_R) return (reg & 0x8000u) ? (uint16_t)g_spu.sweep_voice[v][slot].level : reg;
        if (slot == SPU_V_ENV) return g_spu.voices[v].env;
        return reg;
    }
    switch (k) {
    case SPU_R_MAIN_L:
    case SPU_R_MAIN_R: return (reg & 0x8000u) ? (uint16_t)g_spu.sweep_main[k - SPU_R_MAIN_L].level : reg;
    case SPU_R_ENDX_LO: return (uint16_t)g_spu.endx_latch;
    case SPU_R_ENDX_HI: return (uint16_t)((g_spu.endx_latch >> 16) & 0xFFu);
    case SPU_R_STAT: return status_read();
    case SPU_R_CUR_MAIN_L:
    case SPU_R_CUR_MAIN_R: {
        uint32_t side = k - SPU_R_CUR_MAIN_L;
        return current_volume(g_spu.regs[SPU_R_MAIN_L + side], &g_spu.sweep_main[side]);
    }
    default: return reg;
    }
}

uint16_t spu_ctrl_read(void) { return g_spu.regs[SPU_R_CNT]; }

uint8_t* spu_get_ram(void) { return g_spu.ram; }
uint8_t* spu_get_ram_ptr(void) { return g_spu.ram; }
uint32_t spu_get_ram_bytes(void) { return SPU_RAM_BYTES; }

uint32_t spu_ram_peek(uint32_t pos, void* dst, uint32_t len) {
    if (!dst || pos > 0x7FFFFu) return 0;
    uint32_t n = SPU_RAM_BYTES - pos;
    if (len < n) n = len;
    memcpy(dst, g_spu.ram + pos, n);
    return n;
}

/* ---- Diagnostics ----------------------------------------------------------------------- */

static uint32_t reg_pair(int lo) { return g_spu.regs[lo] | ((uint32_t)g_spu.regs[lo + 1] << 16); }

static uint32_t active_mask(int first, int count) {
    uint32_t m = 0;
    for (int i = 0; i < count; ++i) m |= (g_spu.voices[first + i].active ? 1u : 0u) << i;
    return m;
}

static void fill_voice_state(int v, SpuVoiceState* out) {
    const SpuVoice* voice = &g_spu.voices[v];
    const uint16_t* r = spu_voice_regs(v);
    out->active = voice->active;
    out->vol_l = r[SPU_V_VOL_L];
    out->vol_r = r[SPU_V_VOL_R];
    out->pitch = r[SPU_V_PITCH];
    out->start = r[SPU_V_START];
    out->adsr_lo = r[SPU_V_ADSR_LO];
    out->adsr_hi = r[SPU_V_ADSR_HI];
    out->loop = r[SPU_V_LOOP];
    out->cur_addr = voice->cur_addr;
    out->repeat_addr = voice->repeat_addr;
    out->flags_and_index = (uint16_t)(voice->flags | ((uint32_t)(voice->sample_idx & 0xFF) << 8));
    out->phase_and_env = (voice->phase & 0xFFFFu) | ((uint32_t)voice->env << 16);
    out->env_phase = voice->env_phase;
    out->vol_cur_l = spu_volume_level(r[SPU_V_VOL_L], &g_spu.sweep_voice[v][0]);
    out->vol_cur_r = spu_volume_level(r[SPU_V_VOL_R], &g_spu.sweep_voice[v][1]);
    out->bank = voice->bank;
    out->next_bank = voice->next_bank;
}

void spu_get_voice_state(int v, SpuVoiceState* out) {
    if (!out) return;
    memset(out, 0, sizeof *out);
    if (v < 0 || v >= SPU_VOICES) return;
    fill_voice_state(v, out);
    uint32_t bit = 1u << v;
    out->modes = (uint8_t)(((reg_pair(SPU_R_NON_LO) & bit) ? 1u : 0u) | ((reg_pair(SPU_R_EON_LO) & bit) ? 2u : 0u));
}

int spu_get_private_voice_state(int i, SpuVoiceState* out) {
    if (!out) return 0;
    memset(out, 0, sizeof *out);
    if (i < 0 || i >= SPU_VOICES) return 0;
    fill_voice_state(SPU_VOICES + i, out);
    out->modes = g_spu.priv_mode[i];
    return 1;
}

void spu_get_global_state(SpuGlobalState* out) {
    if (!out) return;
    memset(out, 0, sizeof *out);
    out->spucnt = g_spu.regs[SPU_R_CNT];
    out->main_vol_l = g_spu.regs[SPU_R_MAIN_L];
    out->main_vol_r = g_spu.regs[SPU_R_MAIN_R];
    out->kon = g_spu.kon_latch & 0xFFFFFFu;
    out->koff = g_spu.koff_latch & 0xFFFFFFu;
    out->pmon = reg_pair(SPU_R_PMON_LO);
    out->non = reg_pair(SPU_R_NON_LO);
    out->eon = reg_pair(SPU_R_EON_LO);
    out->endx = g_spu.endx_latch & 0xFFFFFFu;
    out->active_mask = active_mask(0, SPU_VOICES);
    out->irq_flag = g_spu.irq_flag;
    out->reverb_on = (g_spu.regs[SPU_R_CNT] & SPU_CNT_REVERB) ? 1 : 0;
    out->irq_addr = (uint32_t)g_spu.regs[SPU_R_IRQ_ADDR] * 8u;
    out->reverb_mbase = (uint32_t)g_spu.regs[SPU_R_REV_BASE] * 8u;
    out->reverb_cur = g_spu.rev_cur;
    out->capture_pos = g_spu.capture_pos;
    out->noise_lfsr = g_spu.noise_lfsr;
    for (int v = 0; v < SPU_VOICES; ++v) {
        out->sweep_l_mask |= ((g_spu.regs[v * 8 + SPU_V_VOL_L] >> 15) & 1u) << v;
        out->sweep_r_mask |= ((g_spu.regs[v * 8 + SPU_V_VOL_R] >> 15) & 1u) << v;
    }
    out->sweep_main = ((g_spu.regs[SPU_R_MAIN_L] >> 15) & 1u) | (((g_spu.regs[SPU_R_MAIN_R] >> 15) & 1u) << 1);
}

void spu_debug_info(SpuDebugInfo* out) {
    if (!out) return;
    memset(out, 0, sizeof *out);
    out->spucnt = g_spu.regs[SPU_R_CNT];
    out->active_mask = active_mask(0, SPU_VOICES);
    out->main_l = (int16_t)(spu_volume_level(g_spu.regs[SPU_R_MAIN_L], &g_spu.sweep_main[0]) >> 1);
    out->main_r = (int16_t)(spu_volume_level(g_spu.regs[SPU_R_MAIN_R], &g_spu.sweep_main[1]) >> 1);
    out->cd_l = g_spu.regs[SPU_R_CD_VOL_L];
    out->cd_r = g_spu.regs[SPU_R_CD_VOL_R];
    out->key_on_count = g_spu.key_on_count;
    out->render_frames = g_spu.render_frames;
    out->nonzero_frames = g_spu.nonzero_frames;
    out->last_peak = (uint32_t)g_spu.last_peak;
    out->peak = (uint32_t)g_spu.peak;
    out->cd_frames = g_spu_cd.frame_count;
    out->cd_push_frames = g_spu_cd.push_frames;
    out->cd_overflow_frames = g_spu_cd.overflow_frames;
    out->cd_underflow_frames = g_spu_cd.underflow_frames;
}

/* ---- Life ------------------------------------------------------------------------------- */

void spu_init(void) {
    spu_banks_free_all();
    psx_clear_pages(&g_spu, sizeof g_spu);
    spu_private_reset();
    spu_event_reset();
    spu_cd_ring_clear();
    spu_output_reset();
    spu_shadow_tap_reset();
    spu_shadow_reset();
    spu_mixer_reset();
    g_spu_render_blocks = 0;
}

void spu_reset(void) {
    spu_set_output_gate(0);
    spu_set_pcm_overlay(0);
    spu_shadow_forget_setting();
    spu_banks_free_all();
    spu_banks_reset_epoch();
    spu_init();
    spu_output_reset_all();
    spu_mixer_clear_buffers();
    spu_snapshot_free_scratch();
    audio_trace_reset();
    psx_audio_sync_reset();
    g_spu_render_blocks = 0;
}
