/* What the replay host hooks ask of the savestate and replay subsystem: the
 * anchor snapshot a recording starts from, and the serial port's input
 * contract for recording. Emulation thread only. */
#ifndef TAMARIND_STATE_REPLAY_SERVICES_H
#define TAMARIND_STATE_REPLAY_SERVICES_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Both memory cards of the anchor's moment: card 1, then card 2. */
#define SAVESTATE_ANCHOR_CARD_BYTES 0x40000u

/* Queues an anchor snapshot at the next safe point (dropping one nobody
 * took); 1 when accepted, 0 while netplay runs, an anchor is pending or
 * another checkpoint is queued. */
int savestate_request_anchor(void);
/* 0 while pending (or none asked), -1 when it failed, 1 when ready: then the
 * machine-state image (the caller frees it), its size, the 256 KiB of card
 * images (cards may be null) and the mask of exported cards (1 card 1, 2
 * card 2). The result is taken: the next call answers 0. */
int savestate_take_anchor(uint8_t** blob, size_t* size, uint8_t* cards, uint32_t* cards_mask);
/* Queues a load of a machine-state image without the load's notices; 1 when
 * queued (its end is told by the host frame's load flags). */
int savestate_request_load_blob_quiet(const void* blob, size_t size);
/* Tests: forget any anchor. */
void savestate_anchor_reset(void);

/* The run a replay is tied to: NUL-terminated texts and the disc digest
 * (kind 1 a cue sheet and its tracks, 2 a single image file). */
typedef struct ReplayIdentity {
    char build[128];
    char serial[128];
    char bios[128];
    char boot_mode[128];
    uint32_t disc_kind;
    uint8_t disc_digest[32];
} ReplayIdentity;
/* Start-up names the boot serial, the disc image and the BIOS file once they
 * are chosen; the disc digest is computed again afterwards. */
void replay_identity_set_product(const char* serial, const char* disc_path, const char* bios_path);
/* 1 with out filled (null out only checks), or 0 with the reason; a disc
 * that could not be read is tried again on the next call. */
int replay_identity_current(ReplayIdentity* out, int calls_native, int boot_skipped, char* err, size_t err_size);
/* "hle", "hle-calls", "hle-boot" or "lle". */
const char* replay_identity_boot_mode(int calls_native, int boot_skipped);
/* Null with the kind and the digest, or the reason. */
const char* replay_identity_disc_digest(const char* disc, uint32_t* kind, uint8_t digest[32]);

/* Recording input profile: bit 2p pad p connected, bit 2p+1 pad p accepts
 * configuration mode (p 0, 1 for ports 1, 2), the host pad-type generation
 * from bit 4. 1 with the profile, or 0 with the reason. */
int replay_sio_input_contract(uint64_t* profile, char* reason, size_t size);

/* Digests of the running machine (CRC-32s): the CPU core with timing,
 * counters and RAM (0 for a null cpu), the GPU block with VRAM, the sound
 * and movie blocks with sound RAM, and the auxiliary one extended by the
 * CD-ROM, scratchpad, DMA and serial-port blocks. */
uint32_t netplay_core_digest(const CPUState* cpu);
uint32_t netplay_av_digest(void);
uint32_t netplay_aux_digest(void);
uint32_t netplay_baseline_ext_digest(void);

#ifdef __cplusplus
}
#endif

#endif
