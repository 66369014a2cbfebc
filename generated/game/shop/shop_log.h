/* The counter screens' ends that the guest code leaves open: a shared body
 * entered where it has no code, and the notes of choices made in their
 * place (once per run each, forgotten again for tests). */
#ifndef TAMARIND_GENERATED_GAME_SHOP_LOG_H
#define TAMARIND_GENERATED_GAME_SHOP_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ends the run through the fatal halt naming the body and the address. */
void psx_shop_stray_entry(uint32_t owner, uint32_t entry);
/* A frame whose list handed a purchase to its confirmation while the back
 * button was pressed too: the confirmation is kept (noted once per site). */
void psx_shop_note_kept_confirmation(uint32_t site);
void psx_shop_reset_notes(void);

#ifdef __cplusplus
}
#endif

#endif
