/* The state digests that tell two runs apart (the replay host hook stores
 * core, av, aux and the extended digest of replay_services.h in each replay
 * digest record; the self-check compares the parts). Every digest is a
 * CRC-32 (reflected IEEE, started at all ones, inverted); a digest over
 * digests feeds each as 4 little-endian bytes. Emulation thread only: the
 * snapshot buffers are shared and only grow. */
#ifndef TAMARIND_STATE_STATE_DIGESTS_H
#define TAMARIND_STATE_STATE_DIGESTS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetplayCoreDigestParts {
    uint32_t cpu;   /* registers, PC, HI, LO, status, cause, EPC, GTE */
    uint32_t clk;   /* guest cycles, I_STAT, I_MASK, cycles since vblank, icache tags */
    uint32_t tim;   /* the root counters */
    uint32_t ram;   /* main RAM over its active size */
    uint32_t dirty; /* the dirty-RAM page bitmap */
    uint32_t mod;   /* the title profile's word; 0 without one */
    uint32_t core;  /* over the five above (and mod when there is one) */
} NetplayCoreDigestParts;

/* The serial-port snapshot's five sections (registers, pads, memory card,
 * timing, peripherals). */
typedef struct NetplaySioDigestParts {
    uint32_t part[5];
} NetplaySioDigestParts;

void netplay_core_digest_parts(const CPUState* cpu, NetplayCoreDigestParts* out);
uint32_t netplay_cdrom_digest(void);
uint32_t netplay_spu_regs_digest(void);
/* The SPU block's CRC, then sound RAM (left out under
 * PSX_RB_SPU_DIG_REGS_ONLY=1). */
uint32_t netplay_spu_digest(void);
uint32_t netplay_mdec_digest(void);
uint32_t netplay_spad_digest(void);
uint32_t netplay_dma_digest(void);
/* The serial-port snapshot without its last section when the section
 * table describes it, else the whole snapshot. */
uint32_t netplay_sio_digest(void);
/* Fills the five parts (all 0 unless the section table is consistent);
 * returns the snapshot size (out may be null). */
uint64_t netplay_sio_digest_parts(NetplaySioDigestParts* out);
/* The same two of a serial-port snapshot of size bytes whose section table
 * ends at ends[0..4]; a null out of the parts is left alone. */
uint32_t netplay_sio_digest_of(const uint8_t* snapshot, uint64_t size, const uint32_t ends[5]);
void netplay_sio_digest_parts_of(const uint8_t* snapshot, uint64_t size, const uint32_t ends[5],
                                 NetplaySioDigestParts* out);
/* The av digest of a GPU snapshot (its last 12 bytes zeroed in place when
 * it is longer than 11) followed by the 1 MiB of VRAM (when vram is given). */
uint32_t netplay_av_digest_of(uint8_t* snapshot, uint64_t size, const uint16_t* vram);
/* The core field and the CD-ROM snapshot; 0 for a null cpu. */
uint32_t netplay_master_digest(const CPUState* cpu);
/* Tests: read PSX_RB_SPU_DIG_REGS_ONLY again. */
void netplay_digests_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
