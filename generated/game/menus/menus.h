/* What the menu mode's screens share: the settings block and template
 * collection entry, the per-player entries of the game record, the game
 * data tables they index, the routines they call among themselves and
 * outside. */
#ifndef TAMARIND_GENERATED_GAME_MENUS_H
#define TAMARIND_GENERATED_GAME_MENUS_H

#include "menus_log.h"
#include "generated/game/screens/screens.h"

/* The settings block the card start-up fills. */
#define SETTINGS 0x800DAFE4u
#define SET_BANK1 (SETTINGS + 0x38u)
#define SET_LEVEL 0x800DB054u   /* u16 level setting */
#define SET_KEEP 0x800DB056u    /* u8, low 7 bits copied for the play */
#define SET_ROUNDS 0x800DB059u  /* u8 round limit setting */
#define SET_FLAGS 0x800DB05Au   /* u8: bit 1 solo, bit 2 the held-buttons round limit */
#define SET_COMPUTER 0x800DB05Bu
#define TEMPLATE 0x800DB060u    /* template collection entry */
#define TEMPLATE_SKIPS 0x800DB064u
#define TEMPLATE_MASK1 0x800DB068u
#define TEMPLATE_OWNED 0x800DB074u

/* Game record fields (offsets from a0). */
#define G_CARD_MASK 0x1C6Au
#define G_COMPUTERS 0x1C6Bu
#define G_PLAY_KIND 0x1C4Cu
#define G_STAGE 0x1C4Du
#define G_DRUM_USED 0x1C4Eu
#define G_TAKEN 0x1C68u
#define G_ROUND_LIMIT 0x1CDEu
#define G_ROUND_COUNT 0x1CDFu
#define G_BOX_CURSOR 0x1CE4u
#define PLAY_KIND 0x800DCCDCu
#define TAKEN_TYPES 0x800DCCF8u

/* Per-player entries. */
#define CONTROL(i) (CONTROLS + 20u * (i))
#define HUMAN(i) (LH(CONTROL(i) + 6u) == 0xFFFFFFFFu)
#define COLL(i) (0x800DCCFCu + 24u * (i))
#define REC_WORK(i) (0x800DB1D4u + 0x80u * (i)) /* character record i + 0x70 */

/* The screen work record's fields. */
#define W_SUB 0x42u
#define W_COUNT 0x50u
#define W_SELECT 0x58u

/* Game data. */
#define DRIVER_TABLE 0x80078E70u
#define DEFAULT_ITEMS 0x80078B3Cu
#define ROW_CODES 0x80078CF0u
#define TEXT_STRIP 0x80079FA4u
#define TEXT_CHOSEN 0x80079FE4u
#define TEXT_ROW7 0x8007A040u

/* Callees. */
#define F_STRIP 0x80018EBCu
#define F_DOTS_EFFECT 0x80055EB8u
#define F_BAND 0x80045E2Cu
#define F_TYPE_LABEL 0x8004619Cu
#define F_TYPE_IMAGE 0x800462F8u
#define F_PLAYER0_PANEL 0x80047828u
#define F_ROSTER_PANEL 0x80047A50u
#define F_TYPE_COLUMNS 0x80048754u
#define F_OWNED_LIST 0x80048848u
#define F_OWNED_ITEM 0x800489DCu
#define F_VALUE_BARS 0x80048D54u
#define F_OWNED_COUNT 0x8002C28Cu
#define R_TEARDOWN_SCENE 0x8001EA6Cu

/* The menu mode's own routines that others of them call. */
#define M_IMAGE_THREAD 0x8004B004u
#define M_DEMO_SETUP 0x8004B888u
#define M_DEMO_STEP 0x8004B910u
#define M_DEMO_RELEASE 0x8004B9FCu
#define M_THREE_TYPES 0x8004B248u
#define M_PICK_ASSIGN 0x8004CA20u
#define M_ASSIGN 0x8004CAE4u
#define M_PANEL 0x8004A7ECu
#define M_BAR 0x8004AC9Cu
#define M_COLUMN 0x8004A148u
#define M_BUTTON_ROWS 0x8004B0A4u

/* A byte sign-extended, as a guest lb or a byte argument read signed. */
#define SX8(v) ((uint32_t)(int32_t)(int8_t)(v))

/* Type t stepped back (down) or forward (up) past the types whose skip flag
 * is set in the collection entry at coll (flags re-read on every try). With
 * every flag set the game would search for ever: one pass of 14 tries ends
 * where it began. */
static inline uint32_t menus_type_step(CPUState* ctx, uint32_t coll, uint32_t t, int forward, uint32_t site) {
    for (unsigned n = 0; n < 14u; ++n) {
        if (forward) t = t > 12u ? 0u : t + 1u;
        else t = t == 0u ? 13u : t - 1u;
        const uint32_t flags = (psx_native_span_word(ctx->read_word, coll + 4u) >> 2) & 0x3FFFu;
        if (t >= 14u || (flags & (1u << t)) == 0u) return t;
    }
    psx_menus_note(site, "a type step with every type skipped; the type is kept");
    return t;
}

/* The first index of the 14-byte row table holding code: a code the table
 * does not hold gives 14 (a bit no item mask counts) where the game would
 * search on past the table. */
static inline uint32_t menus_row_of(CPUState* ctx, uint32_t code, uint32_t site) {
    uint32_t r = 0;
    while (r < 14u && psx_native_span_byte(ctx->read_byte, ROW_CODES + r) != (code & 0xFFu)) ++r;
    if (r == 14u) psx_menus_note(site, "an item code the row table does not hold; row 14 is taken");
    return r;
}

#endif
