/* The camera-path scenes' set-up and camera: the screen, projection and
 * actor 0, a camera path, four images, the backdrop model, six props and
 * five image effects; the choice of a path from the model block's table;
 * the keyframe step that puts the camera on the current keyframe and moves
 * on unless the next one ends the path.
 *
 * Only the entries and call returns are known blocks; the prop loop's head
 * is the backdrop call's return. The set-up tests neither the record search
 * nor the part allocation, as the guest does not: with no free record or no
 * part record a prop's stores and the frame counter's go relative to
 * address 0, into the kernel's RAM, where the guest puts them. */
#include "cards.h"

#define SCENE_MODELS 0x80010B94u
#define ACTOR0_BLOCK 0x801860B0u
#define PATH_BLOCK 0x80180E20u
#define BACKDROP_MODEL 0x80178300u
#define EFFECT_DESCRIPTORS 0x800786D4u
#define KEYFRAME_INDEX (PLAY + 0x4Cu)
#define PATH_WORD 0x800DB1D4u /* actor 0 + 0x70 */
#define PART0_WORD 0x800DB1B8u
#define ACTOR0_Y 0x800DB180u
#define CAMERA_BLOCK 0x800CE4A8u
#define F_PROJECTION 0x8005CE68u
#define F_IMAGE_UPLOAD 0x80014280u
#define F_BACKDROP_MODEL 0x80032184u
#define F_FREE_RECORD 0x80038FC8u
#define F_COORD_INIT 0x8005DCA4u
#define F_FIRST_PART 0x8002F948u
#define F_MAP_MODEL 0x8005E124u
#define F_LINK_OBJECT 0x8005EB8Cu
#define F_SET_VIEW 0x8005E274u
#define S_CAMERA_PATH 0x8004D2CCu
#define S_KEYFRAME 0x8004D33Cu

/* ---- Set-up ------------------------------------------------------------------------------- */

enum {
    C_4D100 = PSX_KCOST(24, 6),
    C_4D15C = PSX_KCOST(4, 0),
    C_4D164 = PSX_KCOST(6, 0),
    C_4D17C = PSX_KCOST(6, 0),
    C_4D188 = PSX_KCOST(12, 1),
    C_4D1B0 = PSX_KCOST(6, 0),
    C_4D1BC = PSX_KCOST(6, 0),
    C_4D1CC = PSX_KCOST(6, 0),
    C_4D1DC = PSX_KCOST(6, 0),
    C_4D1EC = PSX_KCOST(6, 0),
    C_4D1FC = PSX_KCOST(4, 0),
    C_4D204 = PSX_KCOST(6, 0),
    C_4D214 = PSX_KCOST(4, 0),
    C_4D21C = PSX_KCOST(10, 1),
    C_4D23C = PSX_KCOST(8, 1),
    C_4D24C = PSX_KCOST(8, 0),
    C_4D260 = PSX_KCOST(14, 1),
    C_4D29C = PSX_KCOST(8, 0),
};

/* s0 = the path number, then the prop's record, s1 = prop k (then effect
 * k), s2 = its part record; the six model addresses at sp + 0x10. */
PSX_ROUTINE(func_8004D100) {
    PSX_ENTER(func_8004D100);
    BLOCK(4D100);
    SP -= 64u;
    SAVE(56u, RA, 4D104);
    SAVE(48u, S2, 4D108);
    SAVE(44u, S1, 4D10C);
    SAVE(40u, S0, 4D110);
    S0 = A0;
    for (uint32_t k = 0; k < 6u; ++k) SW_AT(SP + 16u + 4u * k, LW(SCENE_MODELS + 4u * k), G(4D130));
    A0 = 0x200u;
    RCALL(F_DISPLAY_WIDTH, 4D15C);
    A0 = 0x280u;
    RCALL(F_PROJECTION, 4D164);
    A0 = RECORDS;
    A1 = ACTOR0_BLOCK;
    RCALL(F_BIND_MODEL, 4D17C);
    A0 = RECORDS;
    A1 = 0;
    RCALL(F_OWN_MOTION, 4D188);
    V0 = LW(PART0_WORD);
    SH(V0 + 0x50u, 0u, 4D194);
    SW(ACTOR0_Y, 0x28Au, 4D19C);
    A0 = S0;
    RCALL(S_CAMERA_PATH, 4D1B0);
    A0 = 0x80170000u;
    A1 = 1u;
    RCALL(F_IMAGE_UPLOAD, 4D1BC);
    A0 = 0x80172080u;
    A1 = 1u;
    RCALL(F_IMAGE_UPLOAD, 4D1CC);
    A0 = 0x801740E0u;
    A1 = 1u;
    RCALL(F_IMAGE_UPLOAD, 4D1DC);
    A0 = 0x80181E90u;
    A1 = 1u;
    RCALL(F_IMAGE_UPLOAD, 4D1EC);
    A0 = BACKDROP_MODEL;
    A1 = 0;
    S1 = 0;
    RCALL(F_BACKDROP_MODEL, 4D1FC);
    if (S1 >= 6u) goto effects;
    RCALL(F_FREE_RECORD, 4D204);
    S0 = V0;
    A0 = 0;
    A1 = S0;
    RCALL(F_COORD_INIT, 4D214);
    A0 = S0;
    RCALL(F_FIRST_PART, 4D21C);
    S2 = V0;
    A0 = LW(SP + 16u + 4u * S1) + 4u;
    RCALL(F_MAP_MODEL, 4D23C);
    A0 = LW(SP + 16u + 4u * S1) + 12u;
    A1 = S2 + 0x68u;
    A2 = 0;
    RCALL(F_LINK_OBJECT, 4D24C);
    SW(S2 + 0x78u, S0, 4D250);
    A0 = S0;
    A1 = S2 + 0x7Cu;
    RCALL(F_COORD_INIT, 4D260);
    SW(S2 + 0x68u, 0x40u, 4D268);
    SW(S2 + 0x6Cu, S2 + 0x7Cu, 4D26C);
    SW(S2 + 0x38u, 0u, 4D270);
    SH(S2 + 0x4Au, LHU(S2 + 0x4Au) | 0x4001u, 4D278);
    S1 += 1u;
    RGOTO(4D1FC);
effects:
    psx_cpu_charge(PSX_KCOST(4, 0));
    S1 = 0;
effect:
    A0 = S1 + 3u;
    A1 = EFFECT_DESCRIPTORS + 12u * S1;
    RCALL(F_EFFECT_SLOT, 4D29C);
    S1 += 1u;
    if (S1 < 5u) goto effect;
    LOAD(RA, 56u);
    LOAD(S2, 48u);
    LOAD(S1, 44u);
    LOAD(S0, 40u);
    SP += 64u;
    RETURN();
}

/* ---- Path choice and keyframe step -------------------------------------------------------- */

enum {
    C_4D2CC = PSX_KCOST(22, 4),
    C_4D32C = PSX_KCOST(4, 1),
    C_4D33C = PSX_KCOST(30, 8),
    C_4D3D4 = PSX_KCOST(10, 2),
};

/* Path n from the table behind the block's motion and part tables; its
 * keyframe 0 applied at once. */
PSX_ROUTINE(func_8004D2CC) {
    PSX_ENTER(func_8004D2CC);
    BLOCK(4D2CC);
    SP -= 24u;
    SAVE(16u, RA, 4D2D0);
    V0 = LBU(PATH_BLOCK + 1u) + LBU(PATH_BLOCK + 2u);
    V0 = PATH_BLOCK + LW(PATH_BLOCK + 4u + 4u * V0 + 4u * A0);
    SW(KEYFRAME_INDEX, 0u, 4D30C);
    SW(PATH_WORD, V0, 4D314);
    A0 = PLAY;
    A1 = RECORDS;
    RCALL(S_KEYFRAME, 4D32C);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* The camera on keyframe a0 + 0x4C of the path in a1 + 0x70, the view set,
 * the index on unless the next keyframe ends the path. s0 = a0, s1 = the
 * keyframe. */
PSX_ROUTINE(func_8004D33C) {
    PSX_ENTER(func_8004D33C);
    BLOCK(4D33C);
    SP -= 32u;
    SAVE(24u, RA, 4D340);
    SAVE(20u, S1, 4D344);
    SAVE(16u, S0, 4D348);
    S0 = A0;
    S1 = LW(A1 + 0x70u) + 12u * LW(S0 + 0x4Cu);
    for (uint32_t k = 0; k < 6u; ++k) SW_AT(CAMERA_BLOCK + 4u * k, LH(S1 + 2u * k), G(4D3A0));
    A0 = CAMERA_BLOCK;
    RCALL(F_SET_VIEW, 4D3D4);
    if (LHU(S1 + 12u) != 0x7FFFu) SW(S0 + 0x4Cu, LW(S0 + 0x4Cu) + 1u, 4D3F0);
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}
