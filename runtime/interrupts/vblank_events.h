/* The vertical-blank and sound-processor sample events (the scheduling
 * side is in interrupts.h): time since the last vertical blank, the serial
 * port's progress marks that hold a vertical blank back during a memory-card
 * transfer, the host audio pump and the sample-event counters. */
#ifndef TAMARIND_INTERRUPTS_VBLANK_EVENTS_H
#define TAMARIND_INTERRUPTS_VBLANK_EVENTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_SPU_SAMPLE_PERIOD 768u

typedef void (*PsxAudioPump)(void);

/* At machine reset: no time since the vertical blank, no raises
 * counted, progress marks taken from the serial port now. */
void interrupts_vblank_events_init(void);
/* Takes the serial-port progress marks afresh (after a restore). */
void interrupts_vblank_take_sio_marks(void);

uint32_t interrupts_get_cycles_since_vblank(void);
void interrupts_set_cycles_since_vblank(uint32_t cycles);
/* 1 when a restored count is one this machine can hold. Without a card
 * transfer in flight no blank is held back, and a blank a stalled transfer
 * holds is raised once ten periods pass without progress; a count of more
 * periods would raise a blank, and run a host frame, for each of them at
 * once. A transfer that keeps making progress holds the blank for as long
 * as it does, so with one in flight any count is one. */
int interrupts_cycles_since_vblank_valid(uint32_t cycles, int card_transfer_active);
/* 1 when a vertical blank is due and no card transfer holds it back: the
 * next device service raises it. Until then the count since the blank may
 * be one no state can keep: a transfer that held the blank for many periods
 * and has just ended leaves all of them to that service. */
int interrupts_vblank_raise_pending(void);
void psx_set_midframe_audio_pump(PsxAudioPump pump);

extern uint32_t last_sio_seq_seen;
extern uint64_t last_sio_progress_cycle;
extern uint64_t g_vblank_raise_count;
/* Full interrupt checks since the last vertical blank: interrupt delivery
 * counts them, every vertical blank starts again at 0. */
extern uint32_t dispatch_count;

extern uint64_t g_spu_sample_deadline_queries, g_spu_sample_mode_rejects, g_spu_sample_pump_null_rejects,
    g_spu_sample_ctrl_rejects, g_spu_sample_enabled_queries, g_spu_sample_service_checks,
    g_spu_sample_enabled_services, g_spu_sample_raw_boundaries, g_spu_sample_deferred_mismatches,
    g_spu_sample_service_pumps;
extern uint32_t g_spu_sample_last_query_phase, g_spu_sample_last_query_delta, g_spu_sample_last_service_phase;

/* The serial-port queries the card hold-back uses; the machine's own serial
 * port unless another is installed (null restores it). */
typedef struct PsxVblankSerialPort {
    uint32_t (*get_seq)(void);
    int (*card_protocol_active)(void);
} PsxVblankSerialPort;
void interrupts_vblank_set_serial_port(const PsxVblankSerialPort* port);

/* Tests: forget the cached PSX_SPU_SAMPLE_EVENTS switch. */
void psx_spu_sample_events_reset_env_for_test(void);

/* Everything here back to program start (counters, switches, serial port). */
void psx_vblank_events_reset(void);

#ifdef __cplusplus
}
#endif

#endif
