#include "runtime/core/cycle_scale.h"

#include "runtime/core/mod_arena.h"
#include "psx_cycles.h"

typedef struct RamCondition {
    uint32_t address, width, mask, value;
} RamCondition;

static uint32_t s_psx_gcs_cfg = 1;
static uint32_t s_psx_gcs_live = 1;
static uint32_t s_psx_gcs_gated;
static uint32_t s_psx_gcs_open;
static RamCondition s_psx_gcs_ram[PSX_GCS_MAX_RAM_CONDITIONS];
static uint32_t s_psx_gcs_ram_n;
static uint32_t s_psx_gcs_ram_open;
static PsxGcsRamReader s_psx_gcs_ram_read;

static uint32_t reciprocal(uint32_t n) {
    if (n <= 1) return 0x10000u;
    if (n > PSX_GCS_MAX_SCALE) n = PSX_GCS_MAX_SCALE;
    return (0x10000u + n / 2u) / n;
}

static int gate_closed(void) {
    return (s_psx_gcs_gated && !s_psx_gcs_open) || (s_psx_gcs_ram_n > 0 && !s_psx_gcs_ram_open);
}

static void set_live(uint32_t target) {
    s_psx_gcs_live = target;
    g_psx_gcs_recip_q16 = reciprocal(target);
    g_psx_gcs_frac = 0;
}

static void apply(void) {
    uint32_t target = gate_closed() ? 1u : s_psx_gcs_cfg;
    if (target != s_psx_gcs_live) set_live(target);
}

void psx_guest_cycle_scale_set(uint32_t n) {
    if (n == 0) n = 1;
    if (n > PSX_GCS_MAX_SCALE) n = PSX_GCS_MAX_SCALE;
    s_psx_gcs_cfg = n;
    apply();
}

void psx_guest_cycle_scale_set_gated(int gated) {
    s_psx_gcs_gated = gated ? 1u : 0u;
    apply();
}

void psx_guest_cycle_scale_gate_open(int open) {
    s_psx_gcs_open = open ? 1u : 0u;
    apply();
}

int psx_mod_set_guest_cycle_scale_gate(int open) {
    int scope = psx_host_output_scope();
    if (scope) return scope;
    psx_guest_cycle_scale_gate_open(open);
    return 0;
}

void psx_guest_cycle_scale_set_ram_reader(PsxGcsRamReader reader) { s_psx_gcs_ram_read = reader; }

int psx_guest_cycle_scale_ram_gate_add(uint32_t address, uint32_t width, uint32_t mask, uint32_t value) {
    uint32_t phys = address & 0x1FFFFFFFu;
    if (s_psx_gcs_ram_n >= PSX_GCS_MAX_RAM_CONDITIONS) return 0;
    if (width != 1 && width != 2 && width != 4) return 0;
    if (phys % width) return 0;
    if (address & 0x1F800000u) return 0;
    if (width == 1) mask &= 0xFFu;
    if (width == 2) mask &= 0xFFFFu;
    RamCondition* c = &s_psx_gcs_ram[s_psx_gcs_ram_n++];
    c->address = phys;
    c->width = width;
    c->mask = mask;
    c->value = value & mask;
    s_psx_gcs_ram_open = 0;
    if (s_psx_gcs_live != 1) set_live(1);
    return 1;
}

void psx_guest_cycle_scale_ram_gate_clear(void) {
    s_psx_gcs_ram_n = 0;
    apply();
}

void psx_guest_cycle_scale_vblank(void) {
    if (s_psx_gcs_ram_n == 0 || !s_psx_gcs_ram_read) return;
    uint32_t open = 1;
    for (uint32_t i = 0; i < s_psx_gcs_ram_n; ++i) {
        const RamCondition* c = &s_psx_gcs_ram[i];
        if ((s_psx_gcs_ram_read(c->address, c->width) & c->mask) != c->value) {
            open = 0;
            break;
        }
    }
    if (open != s_psx_gcs_ram_open) {
        s_psx_gcs_ram_open = open;
        apply();
    }
}

void psx_guest_cycle_scale_snapshot(PsxGuestCycleScaleSnapshot* out) {
    out->frac = g_psx_gcs_frac;
    out->mod_gate_open = s_psx_gcs_open;
    out->ram_gate_open = s_psx_gcs_ram_open;
}

void psx_guest_cycle_scale_restore_gates(uint32_t mod_open, uint32_t ram_open, uint32_t frac) {
    s_psx_gcs_open = mod_open ? 1u : 0u;
    s_psx_gcs_ram_open = ram_open ? 1u : 0u;
    apply();
    g_psx_gcs_frac = g_psx_gcs_recip_q16 != 0x10000u ? (frac & 0xFFFFu) : 0u;
}

void psx_guest_cycle_scale_restore(const PsxGuestCycleScaleSnapshot* in) {
    psx_guest_cycle_scale_restore_gates(in->mod_gate_open, in->ram_gate_open, in->frac);
}

uint32_t psx_guest_cycle_scale(void) { return s_psx_gcs_live; }
uint32_t psx_mod_guest_cycle_scale(void) { return s_psx_gcs_live; }
uint32_t psx_guest_cycle_scale_config(void) { return s_psx_gcs_cfg; }
uint32_t psx_guest_cycle_scale_mod_gate_open(void) { return s_psx_gcs_open; }
uint32_t psx_guest_cycle_scale_ram_gate_open(void) { return s_psx_gcs_ram_open; }

void psx_guest_cycle_scale_reset(void) {
    s_psx_gcs_cfg = 1;
    s_psx_gcs_gated = 0;
    s_psx_gcs_open = 0;
    s_psx_gcs_ram_n = 0;
    s_psx_gcs_ram_open = 0;
    s_psx_gcs_ram_read = 0;
    set_live(1);
}
