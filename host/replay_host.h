/* What the input replay recorder and player reach of the running program:
 * the on-screen message, the product text, the name of a new recording, the
 * settings text that influences determinism, the memory cards, guest RAM
 * and cycles, fast forward, and the replay exit. Emulation thread only. */
#ifndef TAMARIND_HOST_REPLAY_HOST_H
#define TAMARIND_HOST_REPLAY_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ReplayCardRecord {
    uint32_t flags; /* 1 card 1 exported, 2 card 2 exported */
} ReplayCardRecord;

void replay_host_osd(const char* text, int duration_ms);
void replay_host_product(char* buf, size_t size);
void replay_host_boot_path(char* buf, size_t size);
int replay_host_at_power_on(void);
void replay_host_settings_capture(char* buf, size_t size);
void replay_host_settings_apply(const char* text, char* mismatch, size_t size);
void replay_host_settings_restore(void);
/* buffer: 256 KiB, card 1 at 0 and card 2 at 0x20000. */
int replay_host_cards_capture(uint8_t* buffer, ReplayCardRecord* record);
int replay_host_cards_install(const uint8_t* images, unsigned count);
void replay_host_cards_restore(void);
int replay_host_can_record(char* reason, size_t size);
uint8_t* replay_host_ram(void);
uint64_t replay_host_cycle(void);
int replay_host_fast_forward(void);
void replay_host_set_fast_forward(int on);
void replay_host_exit(int status, const char* reason);

/* The settings text applied to the running program; mismatch (when given)
 * lists the names that did not apply, separated by ", ". */
void replay_settings_apply_text(const char* text, char* mismatch, size_t size);
/* The run's identity as start-up records it: the disc serial ("" none), the
 * BIOS image path ("" none) and the overlay code-generation hash. */
void replay_host_set_run_identity(const char* serial, const char* bios_path, uint32_t codegen_hash);
/* Tests: back to program start. */
void replay_host_reset(void);

#ifdef __cplusplus
}
#endif

#endif
