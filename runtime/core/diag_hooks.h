/* What the machine reports to the diagnostics above it, through functions
 * they install (debug_install_runtime_hooks at start-up): events for the event
 * ring (interrupts, DMA, device queues), raised interrupt lines for the
 * device trace while it is armed, and host time spans of slow host work.
 * With nothing installed nothing is recorded, and a report costs one load
 * and one branch. Emulation thread only, except the spans. */
#ifndef TAMARIND_CORE_DIAG_HOOKS_H
#define TAMARIND_CORE_DIAG_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxDiagHooks {
    /* One event; detail keeps its low 8 bits, aux a word of its own. */
    void (*event)(int kind, uint32_t detail);
    void (*event_aux)(int kind, uint32_t detail, uint32_t aux);
    /* A host time span: begin answers the start stamp, end records it. */
    uint64_t (*span_begin)(void);
    void (*span_end)(int kind, uint64_t start_us, int argument);
} PsxDiagHooks;

/* Kinds of host span the machine and native code production report. */
enum {
    PSX_SPAN_CAPTURE_ON_DMA = 7,
    PSX_SPAN_CAPTURE_BEFORE_DMA = 8,
    PSX_SPAN_COMPILE_REQUEST = 9,
    PSX_SPAN_COMPILE_CLOSE = 10,
    PSX_SPAN_SHARD_PREPARE = 11,
    PSX_SPAN_COMPILER_CHILD = 12,
    PSX_SPAN_DISC_READ = 16
};

extern PsxDiagHooks g_psx_diag_hooks;
/* An interrupt line a device raised (source: the line); the device trace
 * installs it while it is armed. */
extern void (*g_psx_diag_line_raised)(int source, int detail);

/* Copies the record; null (or a null member) reports nothing. */
void psx_set_diag_hooks(const PsxDiagHooks* hooks);

static inline void psx_diag_event(int kind, uint32_t detail) {
    if (g_psx_diag_hooks.event) g_psx_diag_hooks.event(kind, detail);
}
static inline void psx_diag_event_aux(int kind, uint32_t detail, uint32_t aux) {
    if (g_psx_diag_hooks.event_aux) g_psx_diag_hooks.event_aux(kind, detail, aux);
}
static inline void psx_diag_line_raised(int source, int detail) {
    if (g_psx_diag_line_raised) g_psx_diag_line_raised(source, detail);
}
static inline uint64_t psx_diag_span_begin(void) {
    return g_psx_diag_hooks.span_begin ? g_psx_diag_hooks.span_begin() : 0;
}
static inline void psx_diag_span_end(int kind, uint64_t start_us, int argument) {
    if (g_psx_diag_hooks.span_end) g_psx_diag_hooks.span_end(kind, start_us, argument);
}

#ifdef __cplusplus
}
#endif

#endif
