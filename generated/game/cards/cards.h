/* What the card screens, the card-save states and the line-up scene's
 * helpers share: the screen work record's fields, the save file name and
 * its buffers, the card routines of the engine, and the screens' own
 * routines that others of them call. */
#ifndef TAMARIND_GENERATED_GAME_CARDS_H
#define TAMARIND_GENERATED_GAME_CARDS_H

#include "generated/game/screens/screens.h"

/* Screen work record (the node in 0x800DCCD8). */
#define W_SUB 0x42u    /* s16 sub-state of the card load sequence */
#define W_PLAYER 0x58u /* player whose card is read */
#define W_COUNTS 0x5Cu /* two message line counts and a spare word */

/* Game record fields. */
#define P_CARD_MASK 0x1C6Au
#define P_MESSAGE 0x1CE1u /* message shown last */
#define P_CURSOR 0x1CE4u  /* message box cursor */
#define PAD_INDEX(i) (PLAY + P_PORT + (i))
#define CONTROL_PAD(i) (CONTROLS + 20u * (i) + 6u)
#define TEMPLATE_ENTRY CARRY_WORDS

/* The save file name (its port and slot digits at +2, +3), the buffers a
 * save file is read into and built in. */
#define SAVE_NAME 0x80077C08u
#define SAVE_PORT_DIGIT 0x80077C0Au
#define SAVE_SLOT_DIGIT 0x80077C0Bu
#define LOAD_BLOCK 0x800DE87Cu
#define SAVE_IMAGE 0x800DEAFCu
#define SAVE_SIZE 0x200u
#define SAVE_CHECKED 0x1FFu
#define SAVE_SETTINGS 0x100u
#define SAVE_ENTRY 0x194u
#define SETTINGS 0x800DAFE4u

/* The engine's card and message routines. */
#define F_ZERO_FILL 0x800586A8u
#define F_CARD_CHECK 0x80019A7Cu
#define F_CARD_DIRECTORY 0x800197C0u
#define F_CARD_FREE 0x8001986Cu
#define F_CARD_FIND 0x800198C0u
#define F_CARD_CREATE 0x80019944u
#define F_CARD_READ 0x80019984u
#define F_CARD_WRITE 0x80019A00u
#define F_CARD_FORMAT 0x80019D28u
#define F_CHECKSUM 0x80019E40u
#define F_TEXT_PART 0x80019224u
#define F_BIG_FONT 0x80024610u
#define F_MESSAGE_BOX 0x80051A60u
#define F_MESSAGE_ANSWER 0x80051D4Cu
#define F_FULL_BACKDROP 0x80045508u
#define F_PLAYER_PANELS 0x80047A50u
#define F_PLAYER0_PANEL 0x80047828u
#define F_TYPE_IMAGE 0x800462F8u
#define F_COLLECTION_TASK 0x80023C54u

/* The screens' own routines. */
#define S_CARD_SEQUENCE 0x8004BA24u
#define S_CARD_CHECK 0x8004BAD0u
#define S_CARD_SEARCH 0x8004BB80u
#define S_CARD_MESSAGE 0x8004BC0Cu
#define S_CARD_ERROR_BOX 0x8004BD84u
#define S_CARD_READ 0x8004BEF4u
#define S_LOADING_BODY 0x8004D09Cu

#endif
