/* The camera-path scenes' drawing helpers: a slot's type picture as one
 * tinted textured quad built with the SDK's setters, and the per-frame
 * pass that sorts the backdrop model and sets the three lights and the
 * ambient level from the fade byte, the second light turned with the
 * camera.
 *
 * Only the entries and call returns are known blocks. */
#include "cards.h"

#define F_TEX_QUAD_HEADER 0x8005C814u
#define F_TPAGE_WORD 0x8005C484u
#define F_CLUT_WORD 0x8005C54Cu
#define F_OT_LINK 0x8005C6ACu
#define F_UPDATE_COORDS 0x80015988u
#define F_SORT_OBJECT 0x8005D4B4u
#define F_SET_LIGHT 0x8005F028u
#define F_AMBIENT 0x8005E19Cu
#define OT_B_HEADERS 0x8010E9F0u /* + 20 x buffer index */

/* ---- Type image quad ------------------------------------------------------------------ */

enum {
    C_4D40C = PSX_KCOST(16, 2),
    C_4D460 = PSX_KCOST(20, 0),
    C_4D4C0 = PSX_KCOST(6, 0),
    C_4D4D0 = PSX_KCOST(40, 1),
    C_4D578 = PSX_KCOST(10, 5),
};

/* Slot a0's type c in its line-up column, colour (80, 112, 112) scaled by
 * the grey a1 / 0x80, linked into entry 0 of ordering table B. s0 = the
 * packet, s1 = slot, s2 = grey, s3 = c. */
PSX_ROUTINE(func_8004D40C) {
    PSX_ENTER(func_8004D40C);
    BLOCK(4D40C);
    SP -= 40u;
    SAVE(32u, RA, 4D410);
    SAVE(28u, S3, 4D414);
    SAVE(24u, S2, 4D418);
    SAVE(20u, S1, 4D41C);
    SAVE(16u, S0, 4D420);
    S1 = A0;
    S2 = A1 & 0xFFu;
    S0 = LW(FREE_PACKET);
    S3 = LB(SIDE_TYPE(S1));
    A0 = S0;
    RCALL(F_TEX_QUAD_HEADER, 4D460);
    SB(S0 + 4u, (80u * S2) >> 7, 4D468);
    SB(S0 + 5u, (112u * S2) >> 7, 4D470);
    SB(S0 + 6u, (112u * S2) >> 7, 4D474);
    A0 = 1u;
    A1 = 0;
    A2 = 640u + 64u * SRA(S3, 2);
    A3 = 0;
    RCALL(F_TPAGE_WORD, 4D4C0);
    SH(S0 + 0x16u, V0, 4D4C4);
    A0 = 0;
    A1 = 0x1F0u + S3;
    RCALL(F_CLUT_WORD, 4D4D0);
    SH(S0 + 0xEu, V0, 4D4D4);
    {
        const uint32_t tu = (S3 & 1u) * 64u, tv = (S3 & 2u) * 64u;
        const uint32_t left = 0x28u + 112u * S1, right = 0x90u + 112u * S1;
        SH(S0 + 0x08u, left, 4D4E0);
        SH(S0 + 0x0Au, 0x30u, 4D4E4);
        SB(S0 + 0x0Cu, tu, 4D4E8);
        SB(S0 + 0x0Du, tv, 4D4EC);
        SH(S0 + 0x10u, right, 4D4F0);
        SH(S0 + 0x12u, 0x30u, 4D4F4);
        SB(S0 + 0x14u, tu + 0x3Fu, 4D4F8);
        SB(S0 + 0x15u, tv, 4D4FC);
        SH(S0 + 0x18u, left, 4D500);
        SH(S0 + 0x1Au, 0xAFu, 4D504);
        SB(S0 + 0x1Cu, tu, 4D508);
        SB(S0 + 0x1Du, tv + 0x7Fu, 4D50C);
        SH(S0 + 0x20u, right, 4D510);
        SH(S0 + 0x22u, 0xAFu, 4D514);
        SB(S0 + 0x24u, tu + 0x3Fu, 4D518);
        SB(S0 + 0x25u, tv + 0x7Fu, 4D51C);
    }
    A0 = LW(OT_B_HEADERS + 4u + 20u * LW(BUFFER_INDEX));
    A1 = S0;
    RCALL(F_OT_LINK, 4D578);
    SW(FREE_PACKET, S0 + 0x28u, 4D580);
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* ---- Lights and backdrop ---------------------------------------------------------------- */

#define SCENE_ROOT 0x800CE3A0u
#define BACKDROP_OBJECT 0x800CE520u
#define EYE_X 0x800CE4A8u
#define EYE_Z 0x800CE4B0u
#define REF_X 0x800CE4B4u
#define REF_Z 0x800CE4BCu
#define LIGHT(n) (0x800CE4D8u + 24u * (n))

/* The three colour bytes of light n. */
#define LIGHT_COLOUR(n, v, pc)          \
    SB(LIGHT(n) + 0xCu, (v), pc);       \
    SB(LIGHT(n) + 0xDu, (v), pc);       \
    SB(LIGHT(n) + 0xEu, (v), pc)
#define SET_LIGHT(n, ret) \
    A0 = (n);             \
    A1 = LIGHT(n);        \
    RCALL(F_SET_LIGHT, ret)

enum {
    C_4D7BC = PSX_KCOST(8, 0),
    C_4D7E0 = PSX_KCOST(14, 1),
    C_4D810 = PSX_KCOST(24, 1),
    C_4D874 = PSX_KCOST(20, 5),
    C_4D8C8 = PSX_KCOST(6, 0),
    C_4D8DC = PSX_KCOST(4, 0),
    C_4D8E8 = PSX_KCOST(8, 0),
    C_4D904 = PSX_KCOST(10, 0),
    C_4D928 = PSX_KCOST(12, 1),
    C_4D978 = PSX_KCOST(6, 3),
};

/* The backdrop sorted with last frame's view, then light 0 from above at
 * 1.5 x the fade, light 1 at half the fade 45 degrees off the camera's
 * heading, light 2 dark, the ambient at 0.3 x the fade. s0 = light 1's
 * angle. */
PSX_ROUTINE(func_8004D7BC) {
    PSX_ENTER(func_8004D7BC);
    BLOCK(4D7BC);
    SP -= 32u;
    SAVE(24u, RA, 4D7C0);
    SAVE(16u, S0, 4D7C4);
    A0 = SCENE_ROOT;
    RCALL(F_UPDATE_COORDS, 4D7E0);
    A0 = BACKDROP_OBJECT;
    A1 = OT_B_HEADERS + 20u * LW(BUFFER_INDEX);
    A2 = 6u;
    A3 = 0;
    RCALL(F_SORT_OBJECT, 4D810);
    LIGHT_COLOUR(0u, (192u * LBU(LEVEL_BYTE)) >> 7, 4D820);
    SW(LIGHT(0u), 0u, 4D84C);
    SW(LIGHT(0u) + 4u, 0x32u, 4D854);
    SW(LIGHT(0u) + 8u, 0u, 4D858);
    SET_LIGHT(0u, 4D874);
    LIGHT_COLOUR(1u, LBU(LEVEL_BYTE) >> 1, 4D880);
    A0 = LW(REF_X) - LW(EYE_X);
    A1 = LW(REF_Z) - LW(EYE_Z);
    RCALL(F_ATAN2, 4D8C8);
    S0 = SX16(V0 + 0x200u);
    A0 = S0;
    RCALL(F_SIN, 4D8DC);
    SW(LIGHT(1u), V0, 4D8E0);
    A0 = S0;
    RCALL(F_COS, 4D8E8);
    SW(LIGHT(1u) + 4u, 0u, 4D8EC);
    SW(LIGHT(1u) + 8u, V0, 4D8F0);
    SET_LIGHT(1u, 4D904);
    LIGHT_COLOUR(2u, 0u, 4D90C);
    SET_LIGHT(2u, 4D928);
    V0 = SX16((1228u * LBU(LEVEL_BYTE)) >> 7);
    A0 = V0;
    A1 = V0;
    A2 = V0;
    RCALL(F_AMBIENT, 4D978);
    LOAD(RA, 24u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}
