/* Kind 3 of the diving throw: the object dives as a sprite with a trail
 * and bursts on the ground into five skidding fragments 0x100 apart around
 * its heading; the fragments come back here and take the fragment step.
 * Only the entries are given: call returns and loop heads are synthetic
 * (../README.md), charges are estimates. */
#include "generated/game/throws/throws.h"

#define F_FRAGMENT 0x800394ECu
#define F_FRAGMENT_STEP 0x8003974Cu
#define BURST_CODE 0xF7u

enum {
    C_3D144 = PSX_KCOST(10, 1),
    C_3D148 = PSX_KCOST(4, 0),
    C_3D14C = PSX_KCOST(6, 0),
    C_3D150 = PSX_KCOST(10, 0),
    C_3D154 = PSX_KCOST(7, 4),
};

/* Speed 384 along the heading, 240 downward, and the object's own part
 * made a sprite (counted for its type first). s0 = record, s1 = part,
 * s2 = heading. */
PSX_ROUTINE(func_8003D144) {
    PSX_ENTER(func_8003D144);
    BLOCK(3D144);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3D144);
    SAVE(0x14u, S1, 3D144);
    SAVE(0x18u, S2, 3D144);
    SAVE(0x1Cu, RA, 3D144);
    S0 = A0;
    S1 = A1;
    S2 = A3;
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 3D148);
    SW(S0 + R_SPEED, 0x1800000u, 3D148);
    A0 = S2;
    SCALL(F_SINE, 3D14C);
    ALONG(S1, P_VX, 0x1800u, 3D14C);
    A0 = S2;
    SCALL(F_COSINE, 3D150);
    ALONG(S1, P_VZ, 0x1800u, 3D150);
    SW(S1 + P_VY, 0xF00000u, 3D150);
    SH(S1 + P_COUNT, 0u, 3D150);
    A0 = S0;
    A1 = BURST_CODE;
    A2 = 5u;
    SCALL(F_TO_SPRITE, 3D154);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3D1E4 = PSX_KCOST(12, 1),
    C_3D1E8 = PSX_KCOST(1, 0),
    C_3D1EC = PSX_KCOST(4, 0),
    C_3D1F0 = PSX_KCOST(8, 2),
    C_3D1F4 = PSX_KCOST(2, 0),
    C_3D1F8 = PSX_KCOST(12, 1),
    C_3D1FC = PSX_KCOST(7, 1),
    C_3D200 = PSX_KCOST(1, 0),
};

/* A fragment takes the fragment step. The object trails and moves without
 * gravity (a contact does not stop it); on the ground: the landing sound,
 * five fragments skidding 12 frames at 384 (each of the kind), and the
 * object is released. s0 = record, s1 = part, s2 = kind, s3 = fragment
 * number. */
PSX_ROUTINE(func_8003D1E4) {
    PSX_ENTER(func_8003D1E4);
    BLOCK(3D1E4);
    SP -= 0x30u;
    SAVE(0x18u, S0, 3D1E4);
    SAVE(0x1Cu, S1, 3D1E4);
    SAVE(0x20u, S2, 3D1E4);
    SAVE(0x24u, S3, 3D1E4);
    SAVE(0x28u, RA, 3D1E4);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    if (LH(S1 + P_PHASE) != 0u) {
        SCALL(F_FRAGMENT_STEP, 3D1E8);
        goto out;
    }
    A0 = S0;
    A1 = BURST_CODE;
    A2 = 1u;
    SCALL(F_EFFECT2, 3D1EC);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CONTACT, 3D1F0);
    if (SLT(LH(S1 + P_IY), 0u - LH(S0 + R_OFFSET))) goto out;
    A0 = 0x107Bu;
    SCALL(F_AUDIO, 3D1F4);
    S3 = 0u;
    SBLOCK(3D1F8);
    SW(SP + 0x10u, 0x1800000u, 3D1F8);
    SW(SP + 0x14u, 0xCu, 3D1F8);
    A0 = S0;
    A1 = BURST_CODE;
    A2 = 1u;
    A3 = SX16((S3 << 8) + LHU(S0 + R_HEADING) - 0x200u);
    SCALL(F_FRAGMENT, 3D1FC);
    if (V0 != 0u) SW(LW(V0 + R_PART) + P_ARG, S2, 3D1FC);
    S3 += 1u;
    if (SLT(S3, 5u)) RGOTO(3D1F8);
    A0 = S0;
    SCALL(F_RELEASE, 3D200);
out:
    LOAD(RA, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x30u;
    RETURN();
}
