/* What the characters' code shares: the actor records, part nodes, side and
 * control entries and the globals around the state block at 0x800DB090, the
 * callees outside this code, and the frame every routine opens for the
 * s-registers and ra it keeps (s0.. from sp + 16, ra after them). */
#ifndef TAMARIND_GENERATED_GAME_CHR_H
#define TAMARIND_GENERATED_GAME_CHR_H

#include "generated/game/builders/builders.h"
#include "chr_log.h"

#define CHR_OPEN(size, n, pc) FRAME_OPEN((size), 0x10u, (n), 0, pc)
#define CHR_CLOSE(size, n) FRAME_CLOSE((size), 0x10u, (n), 0)

/* Records, entries and globals. */
#define RECORDS 0x800DB164u
#define FIRST_OBJECT 0x800DB364u
#define RECORD(i) (RECORDS + ((i) << 7))
#define SIDES 0x800DCB64u
#define SIDE(i) (SIDES + 24u * (i))
#define OBJECT_SIDES 0x800DCBB4u
#define CONTROLS 0x800DCC84u
#define MASKS 0x800DB090u
#define CHAR_COUNT 0x800DB0C9u
#define INPUT_GATE 0x800DB0CCu
#define REFILL 0x800DCCDCu
#define CYCLING 0x800DCD6Cu
#define CAMERA 0x800CE4CCu
#define HANDLERS 0x80078FE8u
#define MODE14_HANDLERS 0x80079094u
#define GLOBAL_MOTIONS 0x80148000u
#define COST_TABLE 0x80078ACAu
#define HIT_SOUNDS 0x80080268u
#define MATCH_FLAGS 0x800DB0E4u
#define PRESS_SWITCHES 0x800DCCFBu

/* Callees. */
#define F_NODE_ALLOC 0x80013BF8u
#define F_NODE_FREE 0x80013C90u
#define F_ANIM_STEP 0x800156ACu
#define F_MARKER 0x80017984u
#define F_AUDIO 0x80024ECCu
#define F_DECIDE 0x800353ECu
#define F_SPRITE_F5 0x800448E0u
#define F_ZERO 0x800586A8u
#define F_RANDOM 0x800586C8u
#define F_ATAN2 0x80060FB4u
#define F_MATRIX 0x800632E0u
#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u
#define F_COORD_INIT 0x8005DCA4u
#define F_MODEL_MAP 0x8005E124u
#define F_MODEL_LINK 0x8005EB8Cu

#define F_ATTACH 0x800380B0u
#define F_POSE_CARRIED 0x8003814Cu
#define F_PLACE_HELD 0x80038294u
#define F_FREE_RECORD 0x80038FC8u
#define F_MODE14_HIT 0x80037034u
#define F_OBJECT_SETUP 0x80042458u
#define F_EFFECT_AT 0x80043F24u
#define F_EFFECT_LARGE 0x8004510Cu

/* Routines of this code that others of it call. */
#define F_TURN_AWAY 0x8002B050u
#define F_HEADING_OF 0x8002B668u
#define F_BITS_OF 0x8002B730u
#define F_TURN 0x8002B7C0u
#define F_OBJECT_AHEAD 0x8002B834u
#define F_CHARACTER_NEAR 0x8002BA4Cu
#define F_HEADING_TO 0x8002BBB8u
#define F_FACE 0x8002BC00u
#define F_STATE5 0x8002BC64u
#define F_MOVE 0x8002BCB4u
#define F_GRAB_TEST 0x8002BD94u
#define F_COVERS 0x8002C24Cu
#define F_HIT 0x8002C2F8u
#define F_LET_GO 0x8002C59Cu
#define F_LOOSE 0x8002CE88u
#define F_DAMAGE 0x8002D088u
#define F_PRESS 0x8002D674u
#define F_SPECIAL 0x8002D778u
#define F_SCALE_TO_16 0x8002F420u
#define F_SET_SCALE 0x8002F490u
#define F_OWN_MOTION 0x8002F660u
#define F_GLOBAL_MOTION 0x8002F6C0u
#define F_SET_FRAME 0x8002F720u
#define F_STEP_ALL 0x8002F76Cu
#define F_BOX 0x8002F818u
#define F_SINGLE_PART 0x8002F948u
#define F_RELEASE 0x8002F88Cu

/* A product with a 4.12 value brought back to whole units, truncating
 * toward zero. */
static inline uint32_t chr_fix12(uint32_t p) { return (uint32_t)(((int32_t)p + (SLT(p, 0u) ? 0xFFF : 0)) >> 12); }
#define FIX12(p) chr_fix12(p)

/* Holder r lets go of the record h it holds (node hn): a link that no
 * longer points back is only cleared; a mutual one places h beside r, lifts
 * it to r's carrying height and releases it (state 10 for a character, 3
 * for an object). h and hn are s-registers. */
#define LET_GO(r, h, hn, at0, at1)                             \
    do {                                                       \
        (h) = LW((r) + 0x78u);                                 \
        if ((h) == 0u) break;                                  \
        if (LW((h) + 0x78u) != (r)) {                          \
            SW((r) + 0x78u, 0u, at0);                          \
            break;                                             \
        }                                                      \
        (hn) = LW((h) + 0x54u);                                \
        A0 = (h);                                              \
        A1 = (hn);                                             \
        SCALL(F_PLACE_HELD, at1);                              \
        V1 = 0u - LH((r) + 0x66u);                             \
        if (SLT(V1, LW((h) + 0x1Cu))) {                        \
            SH((hn) + 0x1Eu, V1, at1);                         \
            SW((h) + 0x1Cu, SX16(V1), at1);                    \
        }                                                      \
        if ((h) < FIRST_OBJECT) {                              \
            SH((hn) + 0x42u, 10u, at1);                        \
        } else {                                               \
            SW((h) + 0x70u, 0u, at1);                          \
            SH((hn) + 0x42u, 3u, at1);                         \
        }                                                      \
    } while (0)

/* Character a1 lifted off the ground when it stands on it, given the
 * upward speed, then hit by record a0 (which the caller leaves in a0 and
 * a1). n = an s-register for its node. */
#define LIFT_AND_HIT(n, speed, at, ret)                        \
    do {                                                       \
        T0 = RECORD(A1);                                       \
        (n) = LW(T0 + 0x54u);                                  \
        if (LW(T0 + 0x1Cu) == 0u) {                            \
            SH((n) + 0x1Eu, 0xFFFFu, at);                      \
            SW(T0 + 0x1Cu, 0xFFFFFFFFu, at);                   \
        }                                                      \
        SW((n) + 0x28u, (speed), at);                          \
        SCALL(F_HIT, ret);                                     \
    } while (0)

/* The rotation matrix of record s0 rebuilt from its angles. */
#define REBUILD_MATRIX(at)    \
    A0 = S0 + 0x58u;          \
    A1 = S0 + 0x04u;          \
    SCALL(F_MATRIX, at)

/* Node s1 moved along heading h by the speed in prod, the product of the
 * sine or cosine in v0 and the speed (x and z velocities), record s0 at
 * its new integer position. STEP_ALONG: a speed in a register, through
 * the multiply unit. */
#define STEP_ALONG_BY(h, prod, a0, a1)                               \
    do {                                                             \
        A0 = (h);                                                    \
        SCALL(F_SINE, a0);                                           \
        SW(S1 + 0x24u, (0u - (prod)) << 4, a0);                      \
        SW(S1 + 0x18u, LW(S1 + 0x18u) + LW(S1 + 0x24u), a0);         \
        A0 = (h);                                                    \
        SCALL(F_COSINE, a1);                                         \
        SW(S1 + 0x2Cu, (0u - (prod)) << 4, a1);                      \
        SW(S1 + 0x20u, LW(S1 + 0x20u) + LW(S1 + 0x2Cu), a1);         \
        SW(S0 + 0x18u, LH(S1 + 0x1Au), a1);                          \
        SW(S0 + 0x20u, LH(S1 + 0x22u), a1);                          \
    } while (0)
#define STEP_ALONG(h, v, a0, a1) STEP_ALONG_BY(h, MUL(V0, (v)), a0, a1)

/* Standing: record s0 turned back toward the target heading of node s1
 * (half the step while slowed), the idle motion (0x2C for side entry s
 * marked 2 while play takes input), the ramp counter cleared. */
#define STAND_IDLE(s, idle, a0, a1, a2)                                             \
    do {                                                                            \
        A0 = LH(S1 + 0x5Cu);                                                        \
        A1 = LH(S0 + 0x5Au);                                                        \
        A2 = (LHU(S1 + 0x0Eu) & 0x100u) != 0u ? 0x80u : 0x100u;                     \
        SCALL(F_TURN, a0);                                                          \
        SH(S0 + 0x5Au, V0, a0);                                                     \
        REBUILD_MATRIX(a1);                                                         \
        A0 = S0;                                                                    \
        A1 = (LBU((s) + 0x12u) == 2u && LHU(INPUT_GATE) == 1u) ? 0x2Cu : (idle);    \
        SCALL(F_GLOBAL_MOTION, a2);                                                 \
        SW(S0 + 0x7Cu, 0u, a2);                                                     \
    } while (0)

#define F_EFFECT_ATTACHED 0x80044230u
#define CLASS_OF(rec) LBU(SIDE(LBU((rec) + 0x60u)) + 0x17u)

/* The common opening: s0 = record, s1 = node; the heading turned toward
 * the target by at most 0x100 and the matrix rebuilt. */
#define ACTION_OPEN(size, n, a0, a1, a2) \
    CHR_OPEN((size), (n), a0);           \
    S0 = A0;                             \
    S1 = A1;                             \
    A0 = LH(S1 + 0x5Cu);                 \
    A1 = LH(S0 + 0x5Au);                 \
    A2 = 0x100u;                         \
    SCALL(F_TURN, a1);                   \
    SH(S0 + 0x5Au, V0, a1);              \
    REBUILD_MATRIX(a2)

/* The end check: at the motion's end motion m, then the state writes. */
#define ACTION_END(m, writes, a0)                      \
    do {                                               \
        if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) break;  \
        A0 = S0;                                       \
        A1 = (m);                                      \
        SCALL(F_GLOBAL_MOTION, a0);                    \
        writes;                                        \
    } while (0)

/* The frame event: at frame 1 the sound (when `sound`) and the effect. */
#define FRAME_EVENT(sound, code, variant, a0, a1)       \
    do {                                                \
        if (LH(S1 + 0x3Cu) != 1u) break;                \
        if ((sound) != 0u) {                            \
            A0 = (sound);                               \
            SCALL(F_AUDIO, a0);                         \
        }                                               \
        A0 = S0;                                        \
        A1 = (code);                                    \
        A2 = (variant);                                 \
        SCALL(F_EFFECT_ATTACHED, a1);                   \
    } while (0)

#define EVENT_CHARGES(a0, a1, a2, a3, a4, a5)                                                                \
    C_##a0 = PSX_KCOST(14, 2), C_##a1 = PSX_KCOST(8, 1), C_##a2 = PSX_KCOST(10, 2), C_##a3 = PSX_KCOST(8, 1), \
    C_##a4 = PSX_KCOST(6, 0), C_##a5 = PSX_KCOST(8, 1)

/* End check, then the event at frame 1. */
#define EVENT_AFTER_END(sound, code, variant, a0, a1, a2, a3, a4, a5) \
    ACTION_OPEN(0x20u, 2, a0, a1, a2);                                \
    ACTION_END(0x1Bu, SH(S1 + 0x42u, 0u, a3), a3);                    \
    FRAME_EVENT((sound), (code), (variant), a4, a5);                  \
    CHR_CLOSE(0x20u, 2);                                              \
    RETURN()


/* The walking step shared by free movement and the held walk, after the
 * speed v is chosen for heading h: the ramp counter (+0x7C, 0..15, ramping
 * the speed while the match's ramp flag is set), the walking direction d
 * (+0x74) turning toward h, and the move of the node along d with the
 * record's ground position following. s0 = record, s1 = node; a0..a6 are
 * the blocks after each call. */
#define RAMP_FLAG 2u
#define WALK_STEP(v, h, d, a0, a1, a2, a3, a4, a5, a6)                                \
    do {                                                                            \
        V0 = LW(S0 + 0x7Cu) + 1u;                                                   \
        SW(S0 + 0x7Cu, V0, a0);                                                     \
        if (SLT(15u, V0) || (LW(MATCH_FLAGS) & RAMP_FLAG) == 0u) SW(S0 + 0x7Cu, 15u, a0); \
        (d) = (h);                                                                  \
        if ((LHU(S1 + 0x0Eu) & 0x200u) != 0u) {                                     \
            A0 = (h);                                                               \
            A1 = LW(S0 + 0x74u);                                                    \
            A2 = 0x80u;                                                             \
            SCALL(F_TURN, a1);                                                      \
            (d) = V0;                                                               \
        } else if (SLT(LW(S0 + 0x7Cu), 15u)) {                                      \
            (v) = DIVS_20(MUL(SX16(v), LW(S0 + 0x7Cu) + 5u));                     \
            SW(S0 + 0x74u, (h), a1);                                                \
            A0 = S0;                                                                \
            SCALL(F_STEP_ALL, a2);                                                  \
        } else if ((LW(MATCH_FLAGS) & RAMP_FLAG) != 0u) {                           \
            A0 = (h);                                                               \
            A1 = LW(S0 + 0x74u);                                                    \
            A2 = 0x40u;                                                             \
            SCALL(F_TURN, a3);                                                      \
            SW(S0 + 0x74u, V0, a3);                                                 \
            if (SX16(V0) != SX16(h)) {                                              \
                (d) = LHU(S0 + 0x74u);                                              \
                A0 = S0;                                                            \
                SCALL(F_STEP_ALL, a4);                                              \
            }                                                                       \
        }                                                                           \
        SW(S0 + 0x74u, SX16(d), a4);                                                \
        STEP_ALONG((d), SX16(v), a5, a6);                                           \
    } while (0)

#endif
