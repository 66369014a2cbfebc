/* Replay and state identity beyond what the replay host hook asks
 * (replay_services.h): the check of a recorded identity against the current
 * one, the product text's values, and the digests that tell whether a state
 * is resumed under the same conditions. Emulation thread only. */
#ifndef TAMARIND_STATE_REPLAY_IDENTITY_H
#define TAMARIND_STATE_REPLAY_IDENTITY_H

#include <stddef.h>

#include "state/replay_services.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 refused (why in err), 1 the same build, 2 playable (another build or
 * executable); err is emptied on success. */
int replay_identity_check(const ReplayIdentity* recorded, const char* recorded_product, const ReplayIdentity* current,
                          const char* current_product, char* err, size_t err_size);
/* The value of the first "key=" line of text (out emptied first). */
void replay_identity_line_value(const char* text, const char* key, char* out, size_t out_size);
/* 64 lower-case hex digits and a NUL; 0 with out emptied on failure. */
int source_stateio_file_sha256(const char* path, char out[65]);
/* The running program's file (cached after the first success). */
int source_stateio_exe_sha256(char out[65]);
/* The file PSX_INPUT_ROUTE_FILE names (cached after the first success); 0
 * when the switch is unset or empty or the file cannot be read. */
int source_stateio_route_sha256(char out[65]);
/* Forgets the route digest taken, so a test starts as a new process does. */
void source_stateio_route_reset_for_test(void);
/* SHA-256 over the sorted "PSX_..." entries of env (each followed by a line
 * feed), leaving out those that name a state to resume; 0 above 512. */
int source_stateio_config_digest_of(const char* const* env, char out[65]);
int source_stateio_config_digest_hex(char out[65]);
int source_stateio_config_digest_accepts(const char* hex);
int tas_checkpoint_start(void);
void tas_checkpoint_on_frame(void);

#ifdef __cplusplus
}
#endif

#endif
