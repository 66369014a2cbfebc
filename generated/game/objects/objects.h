/* What the object and character behaviour routines share: the record table
 * and its side and decision entries, the fields of a record and of its first
 * part node by name, the play block words and game tables they read, and the
 * routines they call. Every value lives in guest memory; a routine keeps what
 * must outlive a guest call in its saved registers and frame. */
#ifndef TAMARIND_GENERATED_GAME_OBJECTS_H
#define TAMARIND_GENERATED_GAME_OBJECTS_H

#include "generated/game/sdk_frame.h"

/* Frame slots of the saved registers: a store names its guest pc. */
#define SAVE(off, reg, pc) SW(SP + (off), (reg), pc)
#define LOAD(reg, off) ((reg) = LW(SP + (off)))

/* Records: 52 of 0x80 bytes, characters 0..3, objects 4..51, the carrier
 * last. */
#define RECORDS 0x800DB164u
#define OBJECTS 0x800DB364u
#define CARRIER 0x800DCAE4u
#define RECORDS_END 0x800DCB64u
#define REC(i) (RECORDS + 0x80u * (i))
#define CHAR_SIDES 0x800DCB64u /* 24 bytes per character */
#define OBJ_SIDES 0x800DCBB4u  /* 4 bytes per record number */
#define DECISIONS 0x800DCC84u  /* 20 bytes per character */

/* Record fields. */
#define R_FLAGS 0x00u
#define R_X 0x18u
#define R_Y 0x1Cu
#define R_Z 0x20u
#define R_PARENT 0x48u
#define R_CHILD 0x4Cu
#define R_BLOCK 0x50u
#define R_PART 0x54u
#define R_ANGLES 0x58u
#define R_YAW 0x5Au
#define R_ROLL 0x5Cu
#define R_INDEX 0x60u
#define R_MOTION 0x61u
#define R_PARTS 0x62u
#define R_TYPE_BYTE 0x63u
#define R_OFFSET 0x64u
#define R_HEIGHT 0x66u
#define R_RADIUS 0x68u
#define R_EXTENT 0x6Au
#define R_TOUCHED 0x6Cu
#define R_OWNER 0x6Du
#define R_OWNER2 0x6Eu
#define R_SPEED 0x70u
#define R_HEADING 0x74u
#define R_HOLD 0x78u
#define R_TARGET 0x7Cu

/* First part fields. */
#define P_ATTR 0x08u
#define P_COLOUR 0x09u
#define P_TYPE 0x0Cu
#define P_FLAGS 0x0Eu
#define P_SPRITE 0x10u
#define P_TPAGE 0x12u
#define P_SPRITE_W 0x14u
#define P_CODE 0x16u
#define P_X 0x18u
#define P_Y 0x1Cu
#define P_Z 0x20u
#define P_IX 0x1Au
#define P_IY 0x1Eu
#define P_IZ 0x22u
#define P_VX 0x24u
#define P_VY 0x28u
#define P_VZ 0x2Cu
#define P_SIZE 0x30u
#define P_HALF 0x31u
#define P_EFFECT 0x34u
#define P_ENTRY 0x38u
#define P_FRAME 0x3Cu
#define P_STATE 0x42u
#define P_PHASE 0x44u
#define P_PHASE2 0x46u
#define P_DRAW 0x4Au
#define P_OWNER 0x4Cu
#define P_COUNT 0x50u
#define P_COUNT2 0x52u
#define P_ARG 0x5Cu
#define P_ARG2 0x60u
#define P_ARG3 0x64u
#define P_HIDE 0x68u

/* The play block and other game globals. */
#define PLAY 0x800DB090u
#define AIM_PADS 0x800DB098u
#define CHAR_COUNT 0x800DB0C9u
#define WAIT_TASK 0x800DB0CAu
#define PLAY_PHASE 0x800DB0CCu
#define ROUND_VARIANT 0x800DB0E0u
#define PLAY_FLAGS 0x800DB0E4u
#define PAD_NUMBERS 0x800DCCD4u
#define DROP_COUNTS 0x800DCD65u
#define FRAME_COUNTER 0x800CE624u
#define SCAN_WORD 0x800CE6DCu
#define CAM_YAW 0x800CE4CCu

/* Game tables. */
#define MODEL_TABLE 0x80078710u
#define MODE6_MODELS 0x800787ACu
#define REST_HEIGHTS 0x800787C4u
#define HELD_OFFSETS 0x80078814u
#define TYPE_BYTES 0x80078864u
#define COLLISION_SIZES 0x800788B4u
#define SIDE_TEMPLATES 0x800789A0u
#define TYPE_SETUPS 0x800790BCu
#define TYPE_HANDLERS 0x80079140u
#define STATE_HANDLERS 0x80079208u
#define SPRITE_EFFECT_WORD 0x80080B9Cu
#define SPRITE_EFFECT_TABLE 0x80080BA0u
#define MOTION_POINTS 0x80148108u

/* Routines called. */
#define F_MODE_SET 0x8001205Cu
#define F_POOL_TAKE 0x80013BF8u
#define F_POOL_FREE 0x80013C90u
#define F_STEP_TOWARD 0x80016154u
#define F_TRIANGLE_FX 0x80016794u
#define F_SHADE_QUAD 0x80017B34u
#define F_TASK_START 0x800187F0u
#define F_OUTSIDE 0x8001A2FCu
#define F_TASK_START_PARAMS 0x80023C20u
#define F_AUDIO 0x80024ECCu
#define F_PAD_FOR_ANGLE 0x8002B730u
#define F_TURN_TOWARD 0x8002B7C0u
#define F_PAD_SEARCH 0x8002B834u
#define F_HEADING_TO 0x8002BBB8u
#define F_FACE 0x8002BC00u
#define F_MOVE_ALONG 0x8002BCB4u
#define F_VIEW_CONE 0x8002C018u
#define F_NEAREST 0x8002C174u
#define F_HIT 0x8002C2F8u
#define F_DAMAGE 0x8002D088u
#define F_BIND 0x8002F4CCu
#define F_MOTION 0x8002F660u
#define F_BLINK 0x8002F7D0u
#define F_EXTENTS 0x8002F818u
#define F_RELEASE 0x8002F88Cu
#define F_FIRST_NODE 0x8002F948u
#define F_CONTACT 0x8002FE44u
#define F_PUSH 0x800301D4u
#define F_SCAN_PUSH 0x8003076Cu
#define F_SCAN 0x80030858u
#define F_NEAREST_FREE 0x80036384u
#define F_LAND 0x80042458u
#define F_LANDED 0x80042650u
#define F_TO_SPRITE 0x80044590u
#define F_EFFECT 0x800446E8u
#define F_EFFECT2 0x800448E0u
#define F_CONTACT_FX 0x80044A78u
#define F_FROM_BLOCK 0x8004524Cu
#define F_RANDOM 0x800586C8u
#define F_TPAGE 0x8005C484u
#define F_COORD_SETUP 0x8005DCA4u
#define F_MAP_MODEL 0x8005E124u
#define F_LINK_MODEL 0x8005EB8Cu
#define F_ATAN2 0x80060FB4u
#define F_SQRT 0x800612BCu
#define F_MATRIX 0x800632E0u
#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u

/* This group's routines that call one another. */
#define F_FREE_RECORD 0x80038FC8u
#define F_RESPONSE 0x800397DCu
#define F_MOVE 0x8003842Cu
#define F_MOVE_CONTACT 0x80038490u
#define F_MOVE_CHARS 0x80038694u

/* Multiply and divide through the frame helpers (latency, zero divisor and
 * 0x80000000 / -1 as the processor gives them). */
#define MULT(a, b) PSX_MULT((a), (b))
#define DIV(a, b) PSX_DIV((a), (b))
#define DIVU(a, b) PSX_DIVU((a), (b))

/* The collision sizes of type `type` into record rec and the type's side
 * entry template copied byte by byte into the record's side entry (stores
 * from guest pc on). */
#define TYPE_SIZES_AND_SIDE(rec, type, pc)                                                  \
    do {                                                                                    \
        V1 = COLLISION_SIZES + (type) * 6u;                                                 \
        SH_AT((rec) + R_OFFSET, LHU(V1), G(pc));                                            \
        SH_AT((rec) + R_HEIGHT, LHU(V1 + 2u), G(pc) + 8u);                                  \
        SH_AT((rec) + R_RADIUS, LHU(V1 + 4u), G(pc) + 16u);                                 \
        V1 = SIDE_TEMPLATES + ((type) << 2);                                                \
        V0 = OBJ_SIDES + (LBU((rec) + R_INDEX) << 2);                                       \
        for (uint32_t k_ = 0; k_ < 4u; ++k_) SB_AT(V0 + k_, LBU(V1 + k_), G(pc) + 0x28u + 0x10u * k_); \
    } while (0)

/* v / 4096 rounded toward zero, through the guest's sign branch: x is the
 * not-taken block that adds the bias, y the block that shifts. */
#define QUARTER(reg, x, y)                 \
    RIF(!SLT(reg, 0u), y, x);              \
    RBLOCK(x);                             \
    reg += 0xFFFu;                         \
    RBLOCK(y);                             \
    reg = SRA(reg, 12)

/* Still in the air: the part's integer y above minus the record's vertical
 * offset (the launched objects' landing test). */
#define IN_AIR(rec, part) SLT(LH((part) + P_IY), 0u - LH((rec) + R_OFFSET))

/* The epilogue of a frame of `size` bytes whose ra lies at `ra` and whose
 * saved registers s0.. lie from `s0` on, `count` of them. */
#define RESTORE(size, ra, s0, count)                                              \
    do {                                                                          \
        LOAD(RA, (ra));                                                           \
        for (uint32_t k_ = (count); k_-- > 0;) LOAD(r[16u + k_], (s0) + 4u * k_); \
        SP += (size);                                                             \
        RETURN();                                                                 \
    } while (0)

/* Kinds 3 and 4 of a per-frame routine (s0 = record, s1 = part, s2 = kind)
 * go to routines of their own, f3 and f4, with a2 = the kind: the blocks
 * b3 and b4 that call them, their returns r3 and r4, the test of kind 4 at
 * n4, the routine's own code at `own` and its epilogue `end`. */
#define KIND_CALL(b, f, r, kind, end) \
    RBLOCK(b);                        \
    A0 = S0;                          \
    A1 = S1;                          \
    A2 = (kind);                      \
    RCALL(f, r);                      \
    RGOTO(end)
#define KINDS_3_AND_4(b3, f3, r3, n4, b4, f4, r4, own, end) \
    RIF(S2 != 3u, n4, b3);                                  \
    KIND_CALL(b3, f3, r3, 3u, end);                         \
    RBLOCK(n4);                                             \
    RIF(S2 != 4u, own, b4);                                 \
    KIND_CALL(b4, f4, r4, 4u, end);                         \
    RBLOCK(own)

#endif
