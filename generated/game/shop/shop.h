/* What the counter screens' state machines share beyond the menu toolkit:
 * the screen's state words, the head that picks a step through the game's
 * jump table, the step words (advance, set, done), the records whose
 * motions the screens play, and the shop list's tally fields and callees. */
#ifndef TAMARIND_GENERATED_GAME_SHOP_H
#define TAMARIND_GENERATED_GAME_SHOP_H

#include "generated/game/toolkit/menu_toolkit.h"

#include "shop_log.h"

#define MODE_STATE 0x800CE634u
#define SUB_STATE 0x800CE63Cu
#define SUB_DONE 0x800CE640u
#define PAD_HELD 0x800CE530u

/* Object records 1..3 of the table at 0x800DB164, whose motions the
 * screens play; the first part node is at +0x54, its end bit 0x2000 of
 * halfword +0x4A. */
#define RECORD1 0x800DB1E4u
#define RECORD2 0x800DB264u
#define RECORD3 0x800DB2E4u
#define END_BIT_SET(rec) ((LHU(LW((rec) + 0x54u) + 0x4Au) & 0x2000u) != 0u)

/* Tally entry 0 of the game block: funds, item masks, rank and count. */
#define FUNDS 0x1C6Cu
#define ITEM_MASK(m) (0x1C72u + 2u * (m))
#define PURCHASE_RANK 0x1C7Fu
#define ITEM_COUNT 0x1C80u

/* Callees of the screens. */
#define F_OPEN 0x80051480u
#define F_CLOSE 0x80051560u
#define F_SWAP_BACK 0x800517A8u
#define F_DRAW_MENU 0x80051B88u
#define F_SELECT 0x80051D4Cu
#define F_MOTION 0x8002F660u
#define F_TOGGLE_DRAWN 0x8002F7D0u
#define F_TALLY_COUNT 0x8002C28Cu
#define F_RANDOM 0x800586C8u
#define F_SHOP_PAGE 0x8005250Cu
#define F_SHOP_TEXTS 0x800522DCu
#define F_SHOP_LINE 0x80051E88u
#define F_SHOP_PRICE 0x800524E4u
#define F_SHOP_INPUT 0x80050E00u
#define F_SHOP_CONFIRM 0x800510C4u

#define ITEM_NAMES 0x8007A0F0u
#define PRICE_TEMPLATE 0x8009DDA4u
#define ZERO_PRICE 0x8009DDACu

/* The step words: read again, add n and store; store n; raise the done
 * flag (the step stays). */
#define ADVANCE_BY(n, pc) SW(SUB_STATE, LW(SUB_STATE) + (n), pc)
#define ADVANCE(pc) ADVANCE_BY(1u, pc)
#define SET_STEP(n, pc) SW(SUB_STATE, (n), pc)
#define RAISE_DONE(pc) SW(SUB_DONE, 1u, pc)

/* Motion m of record rec, returning to ret. */
#define MOTION(rec, m, ret) \
    A0 = (rec);             \
    A1 = (m);               \
    SCALL(F_MOTION, ret)

/* One call of a per-frame routine on a0 = arg; when it reports that it has
 * finished, the statement done runs. */
#define STEP_UNTIL(fn, arg, ret, done) \
    A0 = (arg);                        \
    SCALL((fn), ret);                  \
    if (V0 != 0u) {                    \
        done;                          \
    }

/* The head of a screen machine: the step read once, the frame opened (the
 * caller then loads its s-registers with set_up), and a step at or past
 * the count (a negative one too) leaves through the exit block without
 * reading the table; otherwise the dispatch block jumps through the game's
 * table. The step stays in v1 across the interrupt check of the dispatch
 * block when the guest code gives that block (with_dispatch). */
#define MACHINE_HEAD(entry, size, nsaved, steps, set_up)        \
    BLOCK(entry);                                               \
    V1 = LW(SUB_STATE);                                         \
    FRAME_OPEN((size), 0x10u, (nsaved), 0, entry);              \
    set_up;                                                     \
    if (V1 >= (steps)) {                                        \
        FRAME_CLOSE((size), 0x10u, (nsaved), 0);                \
        RETURN();                                               \
    }
#define MACHINE_DISPATCH(table) PSX_JUMP(LW((table) + 4u * V1))

/* The shared body entered neither at a case nor at a resume point: no
 * guest code runs, and a return without a next pc would leave the
 * dispatcher nowhere, so the run ends naming the address. */
#define STRAY_ENTRY(owner) psx_shop_stray_entry((owner), entry)

/* The exit block of a machine: the saved registers back, the frame gone. */
#define MACHINE_EXIT(size, nsaved) \
    FRAME_CLOSE((size), 0x10u, (nsaved), 0); \
    RETURN()

#endif
