/* The slide-in and hold steps of the two-phase presentation screen, in a
 * one-panel and a two-panel form: the slide-in moves its panels in by the
 * timer (20 a frame) and moves the mode on; the hold fades the label and
 * the sprite of the chosen entry in and ends the mode after 60 frames or
 * on confirm. Each draws its elements in a fixed order, one guest call per
 * element: the element list is walked with its index in s2, the call's
 * return being the loop head. */
#include "scene.h"

#define DESC_FRAME 0x80079DF4u
#define DESC_STAND 0x80079DFCu
#define DESC_TABLE 0x80079DD4u
#define CHOSEN_BYTE 0x800DCCDCu
#define CHOSEN_KIND 0x800DCCDDu

enum { EL_CELL, EL_SPRITE, EL_CHOSEN, EL_LABEL };
enum { GREY_FIXED, GREY_FADE, GREY_SETTLE };

/* One element: its routine, x = x0 + dx * t, y, its image (a descriptor,
 * or the screen record field holding a cell), and its grey level. */
typedef struct {
    uint8_t kind;
    int8_t dx;
    uint16_t x0, y;
    uint32_t image;
    uint8_t grey_kind, grey;
} SlideElement;

static const SlideElement k_slide1[] = {
    {EL_CELL, -1, 0x50, 0x40, 0x58, GREY_FIXED, 0x40},
    {EL_SPRITE, 1, 0xA8, 0x46, DESC_FRAME, GREY_FIXED, 0x80},
    {EL_SPRITE, 1, 0xA8, 0x68, DESC_STAND, GREY_FIXED, 0x80},
};
static const SlideElement k_hold1[] = {
    {EL_CELL, 0, 0x50, 0x40, 0x58, GREY_SETTLE, 0},
    {EL_SPRITE, 0, 0xA8, 0x46, DESC_FRAME, GREY_FIXED, 0x80},
    {EL_SPRITE, 0, 0xA8, 0x68, DESC_STAND, GREY_FIXED, 0x80},
    {EL_LABEL, 0, 0xA8, 0x50, 0x58, GREY_FADE, 0},
    {EL_CHOSEN, 0, 0xA8, 0x78, 1u, GREY_FADE, 0},
};
static const SlideElement k_slide2[] = {
    {EL_CELL, -1, 0x18, 0x40, 0x58, GREY_FIXED, 0x40},  {EL_SPRITE, -1, 0x58, 0x3E, DESC_FRAME, GREY_FIXED, 0x80},
    {EL_SPRITE, -1, 0x60, 0x58, DESC_STAND, GREY_FIXED, 0x80}, {EL_CELL, 1, 0xE8, 0x48, 0x5C, GREY_FIXED, 0x40},
    {EL_SPRITE, 1, 0x68, 0x8E, DESC_FRAME, GREY_FIXED, 0x80},  {EL_SPRITE, 1, 0xA0, 0xA8, DESC_STAND, GREY_FIXED, 0x80},
};
static const SlideElement k_hold2[] = {
    {EL_CELL, 0, 0x18, 0x40, 0x58, GREY_SETTLE, 0},     {EL_SPRITE, 0, 0x58, 0x3E, DESC_FRAME, GREY_FIXED, 0x80},
    {EL_SPRITE, 0, 0x60, 0x58, DESC_STAND, GREY_FIXED, 0x80}, {EL_CELL, 0, 0xE8, 0x48, 0x5C, GREY_SETTLE, 0},
    {EL_SPRITE, 0, 0x68, 0x8E, DESC_FRAME, GREY_FIXED, 0x80}, {EL_SPRITE, 0, 0xA0, 0xA8, DESC_STAND, GREY_FIXED, 0x80},
    {EL_LABEL, 0, 0x60, 0x48, 0x58, GREY_FADE, 0},      {EL_CHOSEN, 0, 0x60, 0x68, 0u, GREY_FADE, 0},
    {EL_LABEL, 0, 0xA0, 0x98, 0x5C, GREY_FADE, 0},      {EL_CHOSEN, 0, 0xA0, 0xB8, 0u, GREY_FADE, 0},
};
#define COUNT_OF(list) ((uint32_t)(sizeof(list) / sizeof((list)[0])))

/* The arguments of element e for screen record s0, timer s1 and fade s3
 * (g, at most 0x80); t9 = the routine to call. An EL_CHOSEN image word of
 * 1 takes the next entry when the kind byte is 5 (the one-panel hold). */
static void slide_element_args(CPUState* ctx, const SlideElement* e) {
    uint32_t* const r = ctx->gpr;
    const uint32_t grey = e->grey_kind == GREY_FIXED ? e->grey : e->grey_kind == GREY_FADE ? (S3 & 0xFFu) : (~S3 & 0xFFu);
    const uint32_t x = (uint32_t)e->x0 + (uint32_t)(int32_t)e->dx * S1;
    switch (e->kind) {
    case EL_CELL:
        A0 = x;
        A1 = e->y;
        A2 = 0u;
        A3 = LB(S0 + e->image);
        SW(SP + 0x10u, grey, 4E33C);
        T9 = B_SLIDING_CELL;
        break;
    case EL_LABEL:
        A0 = x;
        A1 = e->y;
        A2 = LB(S0 + e->image);
        A3 = grey;
        T9 = B_ICON_CELL;
        break;
    default: {
        uint32_t d = e->image;
        if (e->kind == EL_CHOSEN) {
            uint32_t i = LBU(CHOSEN_BYTE);
            if (e->image == 1u && LBU(CHOSEN_KIND) == 5u) i += 1u;
            d = DESC_TABLE + 8u * i;
        }
        A0 = d;
        A1 = x;
        A2 = e->y;
        A3 = 0u;
        SW(SP + 0x10u, grey, 4E33C);
        T9 = 0x80045A94u;
        break;
    }
    }
}

/* s0 = screen record, s1 = t, s2 = element index, s3 = g. */
#define SLIDE_OPEN(pc) STEP_OPEN(0x30u, 0x18u, 4, pc)
#define SLIDE_CLOSE() STEP_CLOSE(0x30u, 0x18u, 4)

#define DRAW_ELEMENTS(list, head)                               \
    S2 = 0u;                                                    \
    SBLOCK(head);                                               \
    if (S2 < COUNT_OF(list)) {                                  \
        slide_element_args(ctx, &(list)[S2]);                   \
        S2 += 1u;                                               \
        PSX_CALL(T9, G(head));                                  \
    }

/* The slide-in: timer 20 less; at 0 or below, or on confirm, the timer is
 * 0 and the mode moves on. */
#define SLIDE_IN_BODY(list, entry, head)                        \
    BLOCK(entry);                                               \
    SLIDE_OPEN(entry);                              \
    S0 = A1;                                                    \
    S1 = LH(S0 + 0x50u);                                        \
    S3 = 0u;                                                    \
    DRAW_ELEMENTS(list, head);                                  \
    T0 = S1 - 20u;                                              \
    SH(S0 + 0x50u, T0, head);                                   \
    if (SLT(0u, SX16(T0)) && (LW(PAD_PRESS) & 0x40u) == 0u) {   \
        SLIDE_CLOSE();                                \
        RETURN();                                               \
    }                                                           \
    SH(S0 + 0x50u, 0u, head);                                   \
    ADD_WORD(MODE_STATE, 1u, head);                             \
    SLIDE_CLOSE();                                    \
    RETURN()

/* The hold: g = 8t up to 0x80, timer 1 more; from 60 frames, or on
 * confirm, list 0 is released and the mode done. */
#define HOLD_BODY(list, entry, head, after)                     \
    BLOCK(entry);                                               \
    SLIDE_OPEN(entry);                              \
    S0 = A1;                                                    \
    S1 = LH(S0 + 0x50u);                                        \
    S3 = 8u * S1;                                               \
    if (SLT(0x80u, S3)) S3 = 0x80u;                             \
    DRAW_ELEMENTS(list, head);                                  \
    T0 = S1 + 1u;                                               \
    SH(S0 + 0x50u, T0, head);                                   \
    if (!SLT(0x3Bu, SX16(T0)) && (LW(PAD_PRESS) & 0x40u) == 0u) { \
        SLIDE_CLOSE();                                \
        RETURN();                                               \
    }                                                           \
    SCALL(F_LIST_RELEASE, after);                               \
    SW(MODE_DONE, 1u, after);                                   \
    SLIDE_CLOSE();                                    \
    RETURN()

enum {
    C_4E33C = PSX_KCOST(12, 1),
    C_4E340 = PSX_KCOST(14, 3),
    C_4E42C = PSX_KCOST(14, 1),
    C_4E430 = PSX_KCOST(14, 4),
    C_4E434 = PSX_KCOST(6, 0),
    C_4E588 = PSX_KCOST(12, 1),
    C_4E58C = PSX_KCOST(14, 3),
    C_4E6D8 = PSX_KCOST(14, 1),
    C_4E6DC = PSX_KCOST(14, 4),
    C_4E6E0 = PSX_KCOST(6, 0),
};

PSX_ROUTINE(func_8004E33C) {
    PSX_ENTER(func_8004E33C);
    SLIDE_IN_BODY(k_slide1, 4E33C, 4E340);
}

PSX_ROUTINE(func_8004E42C) {
    PSX_ENTER(func_8004E42C);
    HOLD_BODY(k_hold1, 4E42C, 4E430, 4E434);
}

PSX_ROUTINE(func_8004E588) {
    PSX_ENTER(func_8004E588);
    SLIDE_IN_BODY(k_slide2, 4E588, 4E58C);
}

PSX_ROUTINE(func_8004E6D8) {
    PSX_ENTER(func_8004E6D8);
    HOLD_BODY(k_hold2, 4E6D8, 4E6DC, 4E6E0);
}
