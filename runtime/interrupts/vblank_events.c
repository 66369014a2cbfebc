/* The machine's frame clock and the sound processor's sample clock. */
#include "runtime/interrupts/vblank_events.h"
#include "runtime/core/switches.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/core/diag_hooks.h"
#include "runtime/core/video_timing.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"

/* A memory-card transfer holds a vertical blank back for at most this many
 * periods without progress. */
#define CARD_HOLD_PERIODS 10u
/* Event-ring source number of the vertical blank (DMA channels are 1..7,
 * root counters 24..26). */
#define VBLANK_EVENT_DETAIL 0x10u

static uint32_t cycles_since_vblank;
uint32_t last_sio_seq_seen;
uint64_t last_sio_progress_cycle;
uint64_t g_vblank_raise_count;
uint32_t dispatch_count;
static PsxAudioPump s_midframe_audio_pump;
static int s_sample_events = -1; /* -1 unread, 0 off, 1 on */

uint64_t g_spu_sample_deadline_queries, g_spu_sample_mode_rejects, g_spu_sample_pump_null_rejects,
    g_spu_sample_ctrl_rejects, g_spu_sample_enabled_queries, g_spu_sample_service_checks,
    g_spu_sample_enabled_services, g_spu_sample_raw_boundaries, g_spu_sample_deferred_mismatches,
    g_spu_sample_service_pumps;
uint32_t g_spu_sample_last_query_phase, g_spu_sample_last_query_delta, g_spu_sample_last_service_phase;

static const PsxVblankSerialPort s_machine_sio = {sio_get_seq, sio_card_protocol_active};
static const PsxVblankSerialPort* s_sio = &s_machine_sio;

void interrupts_vblank_set_serial_port(const PsxVblankSerialPort* port) { s_sio = port ? port : &s_machine_sio; }

void interrupts_vblank_take_sio_marks(void) {
    last_sio_seq_seen = s_sio->get_seq();
    last_sio_progress_cycle = psx_get_cycle_count();
}

void interrupts_vblank_events_init(void) {
    psx_devices_note_change();
    cycles_since_vblank = 0;
    g_vblank_raise_count = 0;
    interrupts_vblank_take_sio_marks();
}

uint32_t interrupts_get_cycles_since_vblank(void) { return cycles_since_vblank; }
void interrupts_set_cycles_since_vblank(uint32_t cycles) {
    psx_devices_note_change();
    cycles_since_vblank = cycles;
}
int interrupts_cycles_since_vblank_valid(uint32_t cycles, int card_transfer_active) {
    return card_transfer_active || (uint64_t)cycles < (uint64_t)(CARD_HOLD_PERIODS + 1u) * g_psx_vblank_cycles;
}
void psx_set_midframe_audio_pump(PsxAudioPump pump) { s_midframe_audio_pump = pump; }

/* A card transfer that made progress within the last ten periods keeps the
 * vertical blank due but unraised. */
static int card_holds_vblank(void) {
    if (!s_sio->card_protocol_active()) return 0;
    uint64_t now = psx_get_cycle_count();
    uint64_t passed = last_sio_progress_cycle > now ? 0 : now - last_sio_progress_cycle;
    return passed < (uint64_t)CARD_HOLD_PERIODS * g_psx_vblank_cycles;
}

int interrupts_vblank_raise_pending(void) {
    return cycles_since_vblank >= g_psx_vblank_cycles && !card_holds_vblank();
}

void interrupts_service_scheduled_events(void) {
    uint32_t seq = s_sio->get_seq();
    if (seq != last_sio_seq_seen) {
        last_sio_seq_seen = seq;
        last_sio_progress_cycle = psx_get_cycle_count();
    }
    while (cycles_since_vblank >= g_psx_vblank_cycles) {
        if (card_holds_vblank()) return;
        cycles_since_vblank -= g_psx_vblank_cycles;
        /* The blank's host work may reach any device. */
        psx_devices_note_change();
        dispatch_count = 0;
        uint64_t now = psx_get_cycle_count();
        psx_diag_event_aux(10, VBLANK_EVENT_DETAIL, (uint32_t)now);
        psx_diag_event_aux(9, VBLANK_EVENT_DETAIL, (uint32_t)(now + g_psx_vblank_cycles - cycles_since_vblank));
        psx_irq_raise(0, 0);
        g_vblank_raise_count++;
        psx_diag_event(3, 0); /* the line raised: 0, the vertical blank */
        gpu_vblank_tick();
        psx_guest_cycle_scale_vblank();
        if (s_midframe_audio_pump) s_midframe_audio_pump();
    }
}

uint32_t interrupts_cycles_to_vblank(void) {
    if (cycles_since_vblank >= g_psx_vblank_cycles) return 0;
    return g_psx_vblank_cycles - cycles_since_vblank;
}

void interrupts_advance_cycles(uint32_t n) {
    cycles_since_vblank += n;
    interrupts_service_scheduled_events();
}

/* ---- Sound-processor sample events ---------------------------------------- */

static int sample_events_on(void) {
    if (s_sample_events < 0) {
        const char* v = psx_switch(PSX_SW_SPU_SAMPLE_EVENTS);
        s_sample_events = (v && strcmp(v, "0") == 0) ? 0 : 1;
    }
    return s_sample_events;
}

void psx_spu_sample_events_reset_env_for_test(void) { s_sample_events = -1; }

static int spu_irq_enabled(void) { return (spu_ctrl_read() & 0x40u) != 0; }

uint32_t psx_spu_sample_event_cycles_to_next(void) {
    g_spu_sample_deadline_queries++;
    if (!sample_events_on()) {
        g_spu_sample_mode_rejects++;
        return 0xFFFFFFFFu;
    }
    if (!s_midframe_audio_pump) {
        g_spu_sample_pump_null_rejects++;
        return 0xFFFFFFFFu;
    }
    if (!spu_irq_enabled()) {
        g_spu_sample_ctrl_rejects++;
        return 0xFFFFFFFFu;
    }
    g_spu_sample_enabled_queries++;
    uint32_t phase = (uint32_t)(psx_get_cycle_count() % PSX_SPU_SAMPLE_PERIOD);
    uint32_t delta = phase ? PSX_SPU_SAMPLE_PERIOD - phase : PSX_SPU_SAMPLE_PERIOD;
    g_spu_sample_last_query_phase = phase;
    g_spu_sample_last_query_delta = delta;
    return delta;
}

/* Diagnostics of a raw sample boundary of the counter. */
static void note_raw_boundary(void) {
    g_spu_sample_raw_boundaries++;
    if (psx_get_cycle_count() % PSX_SPU_SAMPLE_PERIOD) g_spu_sample_deferred_mismatches++;
}

void psx_spu_sample_event_service(void) {
    g_spu_sample_service_checks++;
    if (!sample_events_on() || !s_midframe_audio_pump) return;
    uint32_t phase = (uint32_t)(psx_cycle_count % PSX_SPU_SAMPLE_PERIOD);
    if (!spu_irq_enabled()) {
        if (phase == 0) note_raw_boundary();
        return;
    }
    g_spu_sample_enabled_services++;
    g_spu_sample_last_service_phase = phase;
    if (phase == 0) note_raw_boundary();
    if (psx_get_cycle_count() % PSX_SPU_SAMPLE_PERIOD == 0) {
        g_spu_sample_service_pumps++;
        s_midframe_audio_pump();
    }
}

void psx_vblank_events_reset(void) {
    psx_devices_note_change();
    cycles_since_vblank = 0;
    dispatch_count = 0;
    last_sio_seq_seen = 0;
    last_sio_progress_cycle = 0;
    g_vblank_raise_count = 0;
    s_midframe_audio_pump = NULL;
    s_sample_events = -1;
    g_spu_sample_deadline_queries = g_spu_sample_mode_rejects = g_spu_sample_pump_null_rejects = 0;
    g_spu_sample_ctrl_rejects = g_spu_sample_enabled_queries = g_spu_sample_service_checks = 0;
    g_spu_sample_enabled_services = g_spu_sample_raw_boundaries = g_spu_sample_deferred_mismatches = 0;
    g_spu_sample_service_pumps = 0;
    g_spu_sample_last_query_phase = g_spu_sample_last_query_delta = g_spu_sample_last_service_phase = 0;
    s_sio = &s_machine_sio;
    interrupts_vblank_events_init();
}
