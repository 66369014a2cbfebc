/* The sound library's voice layer: its guest work areas (all state lives in
 * guest memory: the executable's data and BSS, and the channel records of
 * the work area the game hands over), the callees of the sound processor
 * library and the interrupt service, and the arithmetic the layer's routines
 * share. Every access is a guest load or store through the bus. */
#ifndef TAMARIND_GENERATED_GAME_SDK_SOUND_H
#define TAMARIND_GENERATED_GAME_SDK_SOUND_H

#include "generated/game/sdk_frame.h"

/* ---- Configuration and state words ---------------------------------------- */
#define SND_REGS_PTR 0x8009D274u      /* address of the sound processor's registers */
#define SND_VOICE_TEMPLATE 0x8009D3FCu /* 8 halves copied into every voice at start-up */
#define SND_COMMON_TEMPLATE 0x8009D40Cu /* 16 halves for 0x1F801D80..0x1F801D9F */
#define SND_VIDEO_MODE 0x8009D438u    /* copy of the display's field rate: 0 60, 1 50 */
#define SND_TICK_MODE 0x8009D444u
#define SND_NO_TIMER 0x8009D448u
#define SND_TICK_RATE 0x80129E94u
#define SND_BUSY 0x800ED4F8u          /* 1 while a voice operation runs */
#define SND_PROGRAM_LIMIT 0x800ED4FCu
#define SND_MONO 0x800EB100u
#define SND_VOICE_COUNT 0x8010EA38u
#define SND_SEQ_COUNT 0x8012B270u
#define SND_CHANNELS 0x8012B274u
#define SND_SEQ_TABLE 0x8012A9F0u     /* channel record 0 of each sequence slot */
#define SND_CHANNEL_BYTES 0xACu

/* The channel record of a channel id: slot in the low byte, channel in the
 * high one. */
#define SND_CHANNEL_RECORD(id) (LW(SND_SEQ_TABLE + 4u * ((id) & 0xFFu)) + SND_CHANNEL_BYTES * (((id) >> 8) & 0xFFu))

/* ---- Voices ------------------------------------------------------------------ */
#define SND_SHADOW(v) (0x8009E0F0u + 16u * (v)) /* the eight voice registers */
#define SND_DIRTY(v) (0x8009E270u + (v))        /* bit k: shadow half k changed */
#define SND_VOICE(v) (0x8009E288u + 52u * (v))  /* voice record */
#define SND_KOFF_LO 0x8012B368u
#define SND_KOFF_HI 0x8012B36Cu
#define SND_KON_LO 0x800CE29Cu
#define SND_KON_HI 0x800CE2A0u
#define SND_REVERB_LO 0x800CE2A4u
#define SND_REVERB_HI 0x800CE2A8u
#define SND_SILENCE_INDEX 0x8009E768u
#define SND_SILENCE 0x8009E76Cu /* 16 words */
#define SND_SWEEP_INHIBIT 0x8010EBA8u

/* Voice record fields. */
#define VR_SAMPLE 0x00u
#define VR_AGE 0x02u
#define VR_PITCH 0x04u
#define VR_LEVEL 0x06u
#define VR_VELOCITY 0x08u
#define VR_PAN 0x0Au
#define VR_NOTE 0x0Cu
#define VR_OWNER 0x0Eu
#define VR_BLOCK 0x10u
#define VR_PROGRAM 0x12u
#define VR_TONE 0x14u
#define VR_SLOT 0x16u
#define VR_PRIORITY 0x18u
#define VR_STATE 0x1Bu
#define VR_VOL_RAMP 0x1Cu
#define VR_PAN_RAMP 0x28u

/* ---- The request block: the note or sound being started ------------------------ */
#define RQ_TONE_COUNT 0x8010EB74u
#define RQ_SLOT 0x8010EB75u
#define RQ_NOTE 0x8010EB76u
#define RQ_FINE 0x8010EB77u
#define RQ_VELOCITY 0x8010EB78u
#define RQ_PAN 0x8010EB79u
#define RQ_PROGRAM 0x8010EB7Au
#define RQ_BLOCK 0x8010EB7Bu
#define RQ_PROG_VOL 0x8010EB7Eu
#define RQ_PROG_PAN 0x8010EB7Fu
#define RQ_TONE 0x8010EB80u
#define RQ_TONE_VOL 0x8010EB81u
#define RQ_TONE_PAN 0x8010EB82u
#define RQ_PRIORITY 0x8010EB83u
#define RQ_CENTRE 0x8010EB84u
#define RQ_CENTRE_FINE 0x8010EB85u
#define RQ_LOWEST 0x8010EB86u
#define RQ_HIGHEST 0x8010EB87u
#define RQ_MODE 0x8010EB88u
#define SND_LAST_CHANNEL 0x8010EB8Au
#define RQ_SAMPLE 0x8010EB8Cu
#define SND_CUR_VOICE 0x8010EB8Eu
#define SND_CUR_SHADOW 0x8010EB90u
#define SND_CUR_TONE_ENTRY 0x8010EB92u
#define SND_DIRECT_CHANNEL 0x21u /* channel id of notes started directly on voices */

/* ---- Sound data slots ------------------------------------------------------------ */
#define SND_SLOT_STATE 0x8010EB94u /* + slot: 0 empty, 2 opened, 1 ready */
#define SND_SLOT_SIZE 0x8012B298u  /* + 4 x slot */
#define SND_SLOT_ADDR 0x8012B2DCu  /* + 4 x slot */
#define SND_XFER_LEFT 0x8009D26Cu
#define SND_XFER_SLOT 0x8009D270u
#define SND_SLOT_PROGRAMS 0x800DE6FCu /* + 4 x slot */
#define SND_SLOT_HEADERS 0x800DE764u
#define SND_SLOT_TONES 0x800DE7A8u
#define SND_PROGRAMS 0x8010D52Cu /* the tables of the slot selected last */
#define SND_HEADER 0x8010D534u
#define SND_TONES 0x8010D53Cu
#define SND_ENV2_OFFSET 0x800DE7A4u
#define SND_PITCH_TABLE 0x8009D278u

/* ---- Callees ------------------------------------------------------------------------ */
#define K_IRQ_INIT 0x800686B0u
#define K_VIDEO_MODE_QUERY 0x80068E3Cu
#define K_SPU_INIT_RESET 0x80075D5Cu
#define K_SPU_INIT_KEEP 0x80073B18u
#define K_SPU_ALLOC_INIT 0x80076130u
#define K_SPU_XFER_MODE 0x80076184u
#define K_SPU_XFER_ADDR 0x800761B8u
#define K_SPU_XFER_WAIT 0x80076254u
#define K_SPU_WRITE 0x80076558u
#define K_SPU_NOISE_MODE 0x80074600u

/* Routines of the layer that others reach through guest calls. */
#define F_SELECT 0x8006E7A4u
#define F_ALLOCATE 0x80069574u
#define F_SETUP 0x80069D00u
#define F_NOISE_SETUP 0x80069F3Cu
#define F_NOTE_PITCH 0x8006A5D8u
#define F_VOICE_VOLUME 0x80069810u
#define F_TONE_PITCH 0x8006A694u
#define F_NOTE_OFF 0x8006C72Cu
#define F_NOTE_ON 0x8006C120u
#define F_FLUSH 0x8006BD5Cu
#define F_VOLUME_RAMP_STEP 0x8006AB34u
#define F_PAN_RAMP_STEP 0x8006B0A0u
#define F_VOLUME_RAMP_SET 0x8006A964u
#define F_PAN_RAMP_SET 0x8006AED0u
#define F_BEND_VOICE 0x8006BA44u
#define F_START_BODY 0x8006E94Cu
#define F_VOICE_START 0x8006B430u
#define F_CHANNEL_VOLUME 0x8006CA60u
#define F_CHANNEL_VOLUME_GET 0x8006CBE0u
#define F_NOISE_KEY_ON 0x8006A418u

/* The voice bit of voice v: the mask half for voices 0..15 and the one for
 * 16..23 (shift counts modulo 32, as the guest's shifts take them). */
#define VBIT_LO(v) ((v) < 16u ? 1u << ((v) & 31u) : 0u)
#define VBIT_HI(v) ((v) < 16u ? 0u : 1u << (((v) - 16u) & 31u))

/* A jump out of the routine to the guest address x (a piece of the same
 * guest routine, entered through the dispatcher). */
#define GOTO_OUT(x) PSX_JUMP(G(x))

/* A store whose guest address is a value rather than hex digits. */
#define SHP(a, v, pc) (g_debug_last_store_pc = (pc), psx_native_store_half(ctx->write_half, (a), (v)))
#define SBP(a, v, pc) (g_debug_last_store_pc = (pc), psx_native_store_byte(ctx->write_byte, (a), (v)))

/* Products and the divisions by constants go through the multiply unit
 * (generated/bios/guest_muldiv.h). A divide instruction: signed, through the processor's rule for a zero
 * divisor; the compiler's guard traps around it do nothing. */
static inline uint32_t snd_div(CPUState* ctx, uint32_t a, uint32_t b) {
    psx_frame_div(ctx, a, b);
    psx_muldiv_stall(ctx);
    return ctx->lo;
}

/* The key-off request of a voice whose bits are lo and hi, with koff_lo and
 * koff_hi the key-off halves read before: each key-off half gains the bit,
 * then the key-on half drops every bit of the updated key-off half. Four
 * stores from the guest address pc on. */
static inline void snd_request_key_off(CPUState* ctx, uint32_t koff_lo, uint32_t koff_hi, uint32_t lo, uint32_t hi,
                                       uint32_t pc) {
    koff_lo |= lo;
    SHP(SND_KOFF_LO, koff_lo, pc);
    SHP(SND_KON_LO, LHU(SND_KON_LO) & ~koff_lo, pc + 8u);
    koff_hi |= hi;
    SHP(SND_KOFF_HI, koff_hi, pc + 16u);
    SHP(SND_KON_HI, LHU(SND_KON_HI) & ~koff_hi, pc + 24u);
}

/* The pan stage of the note volumes: p at most 63 scales the right side
 * down, a larger p the left side (p above 127 makes 127 - p negative, and
 * the product is divided as unsigned all the same). */
static inline void snd_pan_stage(CPUState* ctx, uint32_t p, uint32_t* l, uint32_t* r) {
    if (p <= 63u)
        *r = DIVU_63(MULU(*r, p));
    else
        *l = DIVU_63(MULU(*l, 127u - p));
}
/* Mono output: both sides take the larger value. */
static inline void snd_mono(CPUState* ctx, uint32_t* l, uint32_t* r) {
    if ((int16_t)LHU(SND_MONO) != 1) return;
    if (*l < *r)
        *l = *r;
    else
        *r = *l;
}

#endif
