/* The end of the lit stage scene: the five-step finale (walk to x = 0 and
 * up, the growing quad, the wait, the reflection released, the blinking
 * subject) through the game's jump table at 0x80010C04, and the two
 * handlers that fade the scene out, release every record and hand over to
 * the next mode in order or to game mode 3. */
#include <stdio.h>

#include "runtime/core/fatal.h"
#include "scene.h"

#define FINALE_CASES 0x80010C04u
#define HANDOVER_TEXT 0x80079FA4u
#define MODE_WORD_LOW 0x800DB0C8u

/* ---- Finale ------------------------------------------------------------------------ */

enum {
    C_4FCE8 = PSX_KCOST(24, 9),
    C_4FCEC = PSX_KCOST(10, 3),
    C_4FDE0 = PSX_KCOST(4, 0),
    C_4FDE4 = PSX_KCOST(12, 2),
    C_4FE08 = PSX_KCOST(4, 0),
    C_4FE0C = PSX_KCOST(6, 1),
    C_4FE10 = PSX_KCOST(6, 1),
    C_4FE38 = PSX_KCOST(12, 2),
    C_4FE68 = PSX_KCOST(8, 1),
    C_4FE6C = PSX_KCOST(3, 0),
    C_4FE70 = PSX_KCOST(6, 1),
    C_4FEBC = PSX_KCOST(3, 0),
    C_4FEC0 = PSX_KCOST(10, 2),
    C_4FEC4 = PSX_KCOST(6, 1),
    C_4FEC8 = PSX_KCOST(6, 1),
    C_4FECC = PSX_KCOST(4, 1),
    C_4FED0 = PSX_KCOST(8, 4),
};

#define FINALE_OPEN(pc) STEP_OPEN(0x20u, 0x10u, 3, pc)
#define FINALE_CLOSE() STEP_CLOSE(0x20u, 0x10u, 3)

/* s0 = the subject's first part node, s1 = the game block, s2 = the
 * subject. The steps run in the shared body. */
PSX_ROUTINE(func_8004FCE8) {
    PSX_ENTER(func_8004FCE8);
    BLOCK(4FCE8);
    FINALE_OPEN(4FCE8);
    S1 = A0;
    S2 = A1;
    S0 = LW(S2 + R_NODE);
    CAMERA_FORWARD(S1 + 0x4Cu, S2 + R_PATH, 4FCEC);
    T0 = LW(SUB_STATE);
    if (T0 <= 4u) PSX_JUMP(LW(FINALE_CASES + 4u * T0));
    ALIAS_GOTO(psx_alias_body_8004FCE8, 4FEC8);
}

PSX_ALIAS_ROUTINE(psx_alias_body_8004FCE8) {
    PSX_ALIAS_ENTER(psx_alias_body_8004FCE8);
    {
        /* Neither a case nor a resume point: no guest code runs here, and a
         * return without a next pc would leave the dispatcher nowhere. */
        char text[96];
        snprintf(text, sizeof text, "finale body 0x8004FCE8 entered at 0x%08X, not one of its cases",
                 (unsigned)entry);
        psx_fatal_halt(text);
    }

    RBLOCK(4FDE0);
    A0 = S2;
    A1 = 0x3000u;
    SCALL(F_WALK, 4FDE4);
    if (!SLT(LW(S2 + R_X), 0u)) {
        SH(S0 + N_X, 0u, 4FDE4);
        SW(S2 + R_X, 0u, 4FDE4);
        ADD_WORD(SUB_STATE, 1u, 4FDE4);
    }
    goto tail;

    RBLOCK(4FE08);
    A0 = S2;
    A1 = 0x1000u;
    SCALL(F_WALK, 4FE0C);
    if (SLT(LW(S2 + R_Z), 2100u)) goto tail;
    A0 = 0x10EAu;
    SCALL(F_SOUND, 4FE10);
    SH(S0 + 0x52u, 0u, 4FE10);
    ADD_WORD(SUB_STATE, 1u, 4FE10);
    goto tail;

    RBLOCK(4FE38);
    T0 = (LHU(S0 + 0x52u) + 10u) & 0xFFFFu;
    SH(S0 + 0x52u, T0, 4FE38);
    if (!SLT(SX16(T0), 100u)) {
        SW(S0 + N_FACING, 0u, 4FE38);
        SH(S0 + 0x50u, 30u, 4FE38);
        ADD_WORD(SUB_STATE, 1u, 4FE38);
    }
    goto tail;

    RBLOCK(4FE68);
    T0 = (LHU(S0 + 0x50u) - 1u) & 0xFFFFu;
    SH(S0 + 0x50u, T0, 4FE68);
    if (T0 != 0u) goto tail;
    A0 = 0x10EBu;
    SCALL(F_SOUND, 4FE6C);
    A0 = REFLECTION;
    SCALL(F_RELEASE, 4FE70);
    ADD_WORD(SUB_STATE, 1u, 4FE70);
    goto tail;

    RBLOCK(4FEBC);
    A0 = S2;
    SCALL(F_TOGGLE_DRAWN, 4FEC0);
    T0 = (LHU(S0 + 0x50u) + 1u) & 0xFFFFu;
    SH(S0 + 0x50u, T0, 4FEC0);
    if (!SLT(SX16(T0), 31u)) {
        A0 = 7u;
        SCALL(F_SOUND, 4FEC4);
        ADD_WORD(MODE_STATE, 1u, 4FEC4);
    }

tail:
    SBLOCK(4FEC8);
    if (!SLT(LW(SUB_STATE), 2u)) {
        A0 = S2;
        A1 = 0u;
        SCALL(F_WALK, 4FECC);
        A0 = LH(S0 + 0x52u);
        SCALL(F_QUAD, 4FED0);
    }
    FINALE_CLOSE();
    RETURN();
}

/* ---- Hand-over --------------------------------------------------------------------- */

/* The hand-over text into VRAM. */
#define HANDOVER_TEXT_DRAW(ret)  \
    A0 = HANDOVER_TEXT;          \
    A1 = 0x380u;                 \
    A2 = 0x100u;                 \
    SCALL(F_TEXT_VRAM, ret)

/* A node of list 0 as the next mode's screen record, then game mode 3. A
 * missing node gets no stores (its halfword would land in kernel RAM). */
#define HANDOVER_MODE3(node_ret, mode_ret)                   \
    A0 = 0u;                                                 \
    SCALL(F_POOL_NODE, node_ret);                            \
    SW(SCREEN_RECORD, V0, node_ret);                         \
    if (V0 != 0u)                                            \
        SH(V0 + 0xCu, 8u, node_ret);                         \
    else                                                     \
        psx_scene_note_skipped(G(node_ret), "screen record"); \
    A0 = 3u;                                                 \
    SCALL(F_NEXT_MODE, mode_ret)

enum {
    C_4F5F4 = PSX_KCOST(10, 0),
    C_4F5F8 = PSX_KCOST(18, 3),
    C_4F5FC = PSX_KCOST(6, 0),
    C_4F600 = PSX_KCOST(2, 0),
    C_4F604 = PSX_KCOST(3, 0),
    C_4F608 = PSX_KCOST(8, 0),
    C_4F60C = PSX_KCOST(4, 0),
};

/* s0 = the subject, s1 = the record count. */
PSX_ROUTINE(func_8004F5F4) {
    PSX_ENTER(func_8004F5F4);
    BLOCK(4F5F4);
    STEP_OPEN(0x20u, 0x10u, 2, 4F5F4);
    S0 = A1;
    SH(S0 + R_HEIGHT, 0u, 4F5F4);
    A0 = S0;
    A1 = 0x8000u;
    SCALL(F_WALK, 4F5F8);
    DELAYED_FADE_OUT(4F5F8, goto leave);
    RELEASE_RECORDS(S0, 4F5FC);
    HANDOVER_TEXT_DRAW(4F600);
    SCALL(F_LIST_RELEASE, 4F604);
    HANDOVER_MODE3(4F608, 4F60C);
leave:
    STEP_CLOSE(0x20u, 0x10u, 2);
    RETURN();
}

enum {
    C_4FF50 = PSX_KCOST(8, 0),
    C_4FF54 = PSX_KCOST(14, 4),
    C_4FF58 = PSX_KCOST(6, 0),
    C_4FF5C = PSX_KCOST(10, 2),
    C_4FF60 = PSX_KCOST(2, 0),
    C_4FF64 = PSX_KCOST(8, 0),
    C_4FF68 = PSX_KCOST(4, 0),
};

/* s0 = the subject, s1 = the record count. */
PSX_ROUTINE(func_8004FF50) {
    PSX_ENTER(func_8004FF50);
    BLOCK(4FF50);
    STEP_OPEN(0x20u, 0x10u, 2, 4FF50);
    S0 = A1;
    A0 = 100u;
    SCALL(F_QUAD, 4FF54);
    T0 = LBU(FADE_LEVEL);
    if (T0 != 0u) {
        SB(FADE_LEVEL, T0 - 4u, 4FF54);
        goto leave;
    }
    if (LHU(TASK_STATUS + 2u * LH(TASK_INDEX)) != 0x11u) goto leave;
    RELEASE_RECORDS(S0, 4FF58);
    SCALL(F_LIST_RELEASE, 4FF5C);
    if (LBU(SELECTION) <= 2u) {
        SW(MODE_WORD_LOW, (LW(MODE_WORD_LOW) & 0xFFFFFF00u) | 3u, 4FF5C);
        SW(MODE_DONE, 1u, 4FF5C);
        goto leave;
    }
    HANDOVER_TEXT_DRAW(4FF60);
    HANDOVER_MODE3(4FF64, 4FF68);
leave:
    STEP_CLOSE(0x20u, 0x10u, 2);
    RETURN();
}
