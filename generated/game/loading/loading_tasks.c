/* The loading tasks that screens start on cooperative kernel threads: the
 * starter that keeps the task's index, the start-up task (images and two
 * files, two audio requests), the character data tasks (each slot's type
 * file read, its image put at the slot's VRAM places and its data block
 * copied, until all four slots are done) and the character audio tasks
 * (each slot's sound set requested through the frame's audio request word).
 *
 * A body gives the frame back by switching to the main thread and goes on
 * at the switch's return point; its state lives in its s-registers and its
 * frame. Only call returns are known blocks: branches between them are
 * plain jumps, and a loop without a call (the sound key search) checks
 * interrupts at a resume address of its own. */
#include "generated/game/screens/screens.h"

/* Posts request in the frame's audio request word. */
#define POST_AUDIO(request, pc) SW(AUDIO_DEFERRED, (request), pc)

/* At least one switch to the main thread, then more until the loader is
 * idle. */
#define WAIT_LOADER_IDLE(ret)          \
    do {                               \
    yield_##ret:                       \
        YIELD_TO_MAIN(ret);            \
        if (LBU(LOADER_STATUS) != 0u)  \
            goto yield_##ret;          \
    } while (0)

/* ---- Starter ------------------------------------------------------------------- */

enum {
    C_23C20 = PSX_KSPAN(0x23C20, 0x23C3C, 0),
    C_23C3C = PSX_KSPAN(0x23C3C, 0x23C54, 1),
};

/* Starts the task whose body is a0 with a parameter block of two zero
 * words (the copy takes the frame's next two words along) and keeps the
 * index, which it returns. */
PSX_ROUTINE(func_80023C20) {
    PSX_ENTER(func_80023C20);
    BLOCK(23C20);
    SP -= 32u;
    SAVE(24u, RA, 23C24);
    SW(SP + 16u, 0u, 23C28);
    SW(SP + 20u, 0u, 23C2C);
    A1 = 0;
    A2 = SP + 16u;
    RCALL(F_TASK_START, 23C3C);
    KEEP_TASK_INDEX(23C3C, G(23C3C));
    LOAD(RA, 24u);
    SP += 32u;
    RETURN();
}

/* ---- Start-up task ---------------------------------------------------------------- */

enum {
    C_23AD4 = PSX_KSPAN(0x23AD4, 0x23AF8, 0),
    C_23AF8 = PSX_KSPAN(0x23AF8, 0x23B14, 1),
    C_23B14 = PSX_KSPAN(0x23B14, 0x23B44, 2),
    C_23B44 = PSX_KSPAN(0x23B44, 0x23B54, 1),
    C_23B54 = PSX_KSPAN(0x23B54, 0x23B78, 1),
    C_23B78 = PSX_KSPAN(0x23B78, 0x23B94, 1),
    C_23B94 = PSX_KSPAN(0x23B94, 0x23BC4, 1),
    C_23BC4 = PSX_KSPAN(0x23BC4, 0x23BE8, 1),
    C_23BE8 = PSX_KSPAN(0x23BE8, 0x23C04, 1),
    C_23C04 = PSX_KSPAN(0x23C04, 0x23C20, 4),
};

#define STARTUP_IMAGES_ENTRY 0x800780B8u
#define STARTUP_SECOND_ENTRY 0x80077D70u
#define STARTUP_IMAGE_LIST 0x80148000u

/* The start-up image file; its images unpacked into VRAM with their
 * palettes, each after a drawing sync; the second file; then audio requests
 * 0xF001 and 0xF06F, each waited out until the loader is idle. */
PSX_ROUTINE(func_80023AD4) {
    PSX_ENTER(func_80023AD4);
    BLOCK(23AD4);
    SP -= 32u;
    SAVE(28u, RA, 23AD8);
    SAVE(24u, S2, 23ADC);
    SAVE(20u, S1, 23AE0);
    SAVE(16u, S0, 23AE4);
    A0 = STARTUP_IMAGES_ENTRY;
    A1 = 3;
    RCALL(F_LOAD_QUEUE, 23AF8);
    S0 = V0;
    WAIT_DISC_REQUEST(23B14);
    S0 = STARTUP_IMAGE_LIST;
    if (LW(S0) == 0u) goto second;
next_image:
    A0 = 0;
    RCALL(F_GPU_SYNC, 23B44);
    A0 = LW(S0);
    S0 += 4u;
    A1 = 1;
    RCALL(F_UNPACK_UPLOAD, 23B54);
    if (LW(S0) != 0u) goto next_image;
second:
    A0 = STARTUP_SECOND_ENTRY;
    A1 = 3;
    RCALL(F_LOAD_QUEUE, 23B78);
    S0 = V0;
    WAIT_DISC_REQUEST(23B94);
    POST_AUDIO(0xF001u, 23BAC);
    WAIT_LOADER_IDLE(23BC4);
    POST_AUDIO(0xF06Fu, 23BD0);
    WAIT_LOADER_IDLE(23BE8);
    RCALL(F_TASK_FINISH, 23C04);
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Character data tasks --------------------------------------------------------- */

#define DONE_ALL 0xFu
#define P_AUDIO_CODE 0x1CD1u /* + i: code of the sound set last requested */

/* The passes over the four slots until the task record's done mask (word
 * +0x18, its address in s4) is 0xF: a slot with a type is loaded unless its
 * loaded type already equals it, then marked; every pass ends with one
 * switch to the main thread. */
#define CHARACTER_PASSES(load_ret, pass_ret)                              \
    S5 = PLAY;                                                            \
    S6 = SIDES;                                                           \
pass:                                                                     \
    S1 = 0;                                                               \
    S2 = S5;                                                              \
    S3 = S6;                                                              \
slot:                                                                     \
    S0 = LB(S3 + 0x15u);                                                  \
    if (SLT(S0, 0u)) goto next_slot;                                      \
    if (LB(S2 + P_LOADED_TYPE) == S0) goto mark;                          \
    A0 = S0;                                                              \
    A1 = S1;                                                              \
    RCALL(S_LOAD_TYPE, load_ret);                                         \
    SB(S2 + P_LOADED_TYPE, S0, load_ret);                                 \
mark:                                                                     \
    SW(S4, LW(S4) | (1u << (S1 & 31u)), load_ret);                                \
next_slot:                                                                \
    S1 += 1u;                                                             \
    S2 += 1u;                                                             \
    S3 += 24u;                                                            \
    if (SLT(S1, 4u)) goto slot;                                           \
    YIELD_TO_MAIN(pass_ret);                                              \
    if (LW(S4) != DONE_ALL) goto pass

#define SAVE_CHARACTER_FRAME(p)      \
    SP -= 48u;                       \
    SAVE(44u, RA, p);                \
    SAVE(40u, S6, p);                \
    SAVE(36u, S5, p);                \
    SAVE(32u, S4, p);                \
    SAVE(28u, S3, p);                \
    SAVE(24u, S2, p);                \
    SAVE(20u, S1, p);                \
    SAVE(16u, S0, p)
#define RESTORE_CHARACTER_FRAME() \
    LOAD(RA, 44u);                \
    LOAD(S6, 40u);                \
    LOAD(S5, 36u);                \
    LOAD(S4, 32u);                \
    LOAD(S3, 28u);                \
    LOAD(S2, 24u);                \
    LOAD(S1, 20u);                \
    LOAD(S0, 16u);                \
    SP += 48u

enum {
    C_23C54 = PSX_KSPAN(0x23C54, 0x23CD0, 5),
    C_23CD0 = PSX_KSPAN(0x23CD0, 0x23D00, 2),
    C_23D00 = PSX_KSPAN(0x23D00, 0x23D18, 1),
    C_23D18 = PSX_KSPAN(0x23D18, 0x23D44, 8),
};

/* The character data of the four slots, pass after pass. */
PSX_ROUTINE(func_80023C54) {
    PSX_ENTER(func_80023C54);
    BLOCK(23C54);
    SAVE_CHARACTER_FRAME(23C58);
    S4 = LW(TASK_CURRENT) + 0x18u;
    if (LW(S4) == DONE_ALL) goto finish;
    CHARACTER_PASSES(23CD0, 23D00);
finish:
    RCALL(F_TASK_FINISH, 23D18);
    RESTORE_CHARACTER_FRAME();
    RETURN();
}

enum {
    C_23D44 = PSX_KSPAN(0x23D44, 0x23D78, 0),
    C_23D78 = PSX_KSPAN(0x23D78, 0x23D94, 1),
    C_23D94 = PSX_KSPAN(0x23D94, 0x23E00, 6),
    C_23E00 = PSX_KSPAN(0x23E00, 0x23E30, 2),
    C_23E30 = PSX_KSPAN(0x23E30, 0x23E48, 1),
    C_23E48 = PSX_KSPAN(0x23E48, 0x23E74, 8),
};

#define EXTRA_FILE_ENTRY 0x800780C4u

/* The extra file first, then the passes of the character data task. */
PSX_ROUTINE(func_80023D44) {
    PSX_ENTER(func_80023D44);
    BLOCK(23D44);
    SAVE_CHARACTER_FRAME(23D48);
    A0 = EXTRA_FILE_ENTRY;
    A1 = 3;
    RCALL(F_LOAD_QUEUE, 23D78);
    S0 = V0;
    WAIT_DISC_REQUEST(23D94);
    S4 = LW(TASK_CURRENT) + 0x18u;
    if (LW(S4) == DONE_ALL) goto finish;
    CHARACTER_PASSES(23E00, 23E30);
finish:
    RCALL(F_TASK_FINISH, 23E48);
    RESTORE_CHARACTER_FRAME();
    RETURN();
}

enum {
    C_23E74 = PSX_KSPAN(0x23E74, 0x23EE0, 2),
    C_23EE0 = PSX_KSPAN(0x23EE0, 0x23EFC, 1),
    C_23EFC = PSX_KSPAN(0x23EFC, 0x23F30, 3),
    C_23F30 = PSX_KSPAN(0x23F30, 0x23F3C, 0),
    C_23F3C = PSX_KSPAN(0x23F3C, 0x23F60, 1),
    C_23F60 = PSX_KSPAN(0x23F60, 0x23F7C, 4),
};

#define TYPE_RECORDS 0x80077D7Cu      /* types 0..13: 48 bytes a type, 12 a slot */
#define LATE_TYPE_RECORDS 0x80077F74u /* types 14 and on: 12 bytes a type */
#define IMAGE_LENGTHS 0x80078B7Cu
#define LOAD_BUFFER 0x801B0000u
#define SLOT_BLOCKS 0x80130000u

/* Type a0 into slot a1: its file read, its image (when the type has one)
 * put at the slot's VRAM places, its 24 KiB data block copied into the
 * slot's area. */
PSX_ROUTINE(func_80023E74) {
    PSX_ENTER(func_80023E74);
    BLOCK(23E74);
    SP -= 32u;
    SAVE(28u, RA, 23E78);
    SAVE(24u, S2, 23E7C);
    SAVE(20u, S1, 23E80);
    SAVE(16u, S0, 23E84);
    S1 = A0;
    S2 = A1;
    if (SLT(S1, 14u)) A0 = TYPE_RECORDS + 48u * S1 + 12u * S2;
    else A0 = LATE_TYPE_RECORDS + 12u * S1;
    A1 = 3;
    RCALL(F_LOAD_QUEUE, 23EE0);
    S0 = V0;
    WAIT_DISC_REQUEST(23EFC);
    S0 = LOAD_BUFFER;
    if (LW(IMAGE_LENGTHS + 4u * S1) == 0u) goto copy;
    A0 = 0;
    RCALL(F_GPU_SYNC, 23F30);
    A0 = LOAD_BUFFER;
    A1 = S2;
    RCALL(F_SLOT_UPLOAD, 23F3C);
    S0 = LOAD_BUFFER + LW(IMAGE_LENGTHS + 4u * S1);
copy:
    A0 = SLOT_BLOCKS + 0x6000u * S2;
    A1 = S0;
    A2 = 0x1800u;
    RCALL(F_WORD_COPY, 23F60);
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Character audio tasks -------------------------------------------------------- */

enum {
    C_23F7C = PSX_KSPAN(0x23F7C, 0x23F94, 0),
    C_23F94 = PSX_KSPAN(0x23F94, 0x23FAC, 0),
    C_23FAC = PSX_KSPAN(0x23FAC, 0x23FC0, 2),
};

/* The sound sets of slots 0 to 3, one after the other. */
PSX_ROUTINE(func_80023F7C) {
    PSX_ENTER(func_80023F7C);
    BLOCK(23F7C);
    SP -= 24u;
    SAVE(20u, RA, 23F80);
    SAVE(16u, S0, 23F84);
    S0 = 0;
next_slot:
    A0 = S0;
    RCALL(S_AUDIO_WORKER, 23F94);
    S0 += 1u;
    if (SLT(S0, 4u)) goto next_slot;
    RCALL(F_TASK_FINISH, 23FAC);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_23FC0 = PSX_KSPAN(0x23FC0, 0x24034, 4),
    C_24034 = PSX_KSPAN(0x24034, 0x24058, 1),
    C_24058 = PSX_KSPAN(0x24058, 0x2406C, 0),
    C_2406C = PSX_KSPAN(0x2406C, 0x2408C, 5),
};

#define SLOT_FLAGS_OFFSET 0x58u

/* The sound sets of the slots that the result node's flag words (negative)
 * or type 0xE select, one pass a frame until all four are handled. */
PSX_ROUTINE(func_80023FC0) {
    PSX_ENTER(func_80023FC0);
    BLOCK(23FC0);
    SP -= 40u;
    SAVE(32u, RA, 23FC4);
    SAVE(28u, S3, 23FC8);
    SAVE(24u, S2, 23FCC);
    SAVE(20u, S1, 23FD0);
    SAVE(16u, S0, 23FD4);
    S2 = 0;
    S3 = PLAY;
pass:
    S0 = 0;
    S1 = S3;
slot:
    if (S2 & (1u << (S0 & 31u))) goto next_slot;
    V0 = LW(RESULT_NODE_WORD);
    if (SLT(LW(V0 + SLOT_FLAGS_OFFSET + 4u * S0), 0u)) goto load;
    if (LB(S1 + 0x1AE9u) != 0xEu) goto next_slot;
load:
    A0 = S0;
    RCALL(S_AUDIO_WORKER, 24034);
    S2 |= 1u << (S0 & 31u);
next_slot:
    S0 += 1u;
    S1 += 24u;
    if (SLT(S0, 4u)) goto slot;
    YIELD_TO_MAIN(24058);
    if (S2 != DONE_ALL) goto pass;
    RCALL(F_TASK_FINISH, 2406C);
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

enum {
    C_2408C = PSX_KSPAN(0x2408C, 0x240C4, 4),
    C_24090 = PSX_KCOST(5, 1),
    C_240C4 = PSX_KCOST(12, 3),
    C_241BC = PSX_KSPAN(0x241BC, 0x241CC, 0),
    C_241CC = PSX_KSPAN(0x241CC, 0x2420C, 3),
};

#define SLOT_REQUESTS 0x80010134u
#define SOUND_KEYS 0x80078CF0u
#define SET_REQUESTS 0x80080284u
#define TYPE14_CODE 0x4Bu
#define TYPE14_SET 0xF06Eu

/* Slot a0's sound set: its code from the type (0xE: 0x4B with request
 * 0xF06E, its code byte reset) or from the position of its sound key in the
 * key table (an unbounded search, as the game's) and its variant; when the
 * slot's code byte already holds it nothing is posted. Otherwise the slot's
 * request, a frame later the set's request, then the wait for an idle
 * loader before the code byte is written. */
PSX_ROUTINE(func_8002408C) {
    PSX_ENTER(func_8002408C);
    BLOCK(2408C);
    SP -= 48u;
    SAVE(44u, RA, 24090);
    SAVE(40u, S2, 24094);
    SAVE(36u, S1, 24098);
    SAVE(32u, S0, 2409C);
    SW(SP + 16u, LW(SLOT_REQUESTS), 240A0);
    SW(SP + 20u, LW(SLOT_REQUESTS + 4u), 240A4);
    SW(SP + 24u, LW(SLOT_REQUESTS + 8u), 240A8);
    SW(SP + 28u, LW(SLOT_REQUESTS + 12u), 240AC);
    S1 = A0;
    S2 = TYPE14_SET;
    V0 = LB(SIDE(S1) + 0x15u);
    if (V0 != 0xEu) goto key_search;
    S0 = TYPE14_CODE;
    SB(PLAY + P_AUDIO_CODE + S1, 0xFFu, 240C0);
    goto compare;
key_search:
    A1 = LBU(SIDE(S1) + 0x16u);
    V1 = 0;
    SBLOCK(24090);
    if (LBU(SOUND_KEYS + V1) == A1) goto key_found;
    V1 += 1u;
    RGOTO(24090);
key_found:
    psx_cpu_charge(C_240C4);
    if (SLT(V1, 14u)) S0 = 5u * V1 + LBU(SIDE(S1) + 0x17u);
    else S0 = V1 + 0x38u;
    S2 = LHU(SET_REQUESTS + 2u * S0);
compare:
    if (LB(PLAY + P_AUDIO_CODE + S1) == S0) goto out;
    POST_AUDIO(LW(SP + 16u + 4u * S1), 241B0);
    YIELD_TO_MAIN(241BC);
    POST_AUDIO(S2, 241C0);
    WAIT_LOADER_IDLE(241CC);
    SB(PLAY + P_AUDIO_CODE + S1, S0, 241E8);
out:
    LOAD(RA, 44u);
    LOAD(S2, 40u);
    LOAD(S1, 36u);
    LOAD(S0, 32u);
    SP += 48u;
    RETURN();
}

enum {
    C_2420C = PSX_KSPAN(0x2420C, 0x24228, 0),
    C_24228 = PSX_KSPAN(0x24228, 0x24248, 0),
    C_24248 = PSX_KSPAN(0x24248, 0x24264, 1),
    C_24264 = PSX_KSPAN(0x24264, 0x24274, 1),
};

/* Requests 0x39 and, a frame later, 0xF06E with slot 1's code reset, then
 * the wait for an idle loader. */
PSX_ROUTINE(func_8002420C) {
    PSX_ENTER(func_8002420C);
    BLOCK(2420C);
    SP -= 24u;
    SAVE(16u, RA, 24210);
    POST_AUDIO(0x39u, 2421C);
    YIELD_TO_MAIN(24228);
    POST_AUDIO(TYPE14_SET, 24230);
    SB(PLAY + P_AUDIO_CODE + 1u, 0xFFu, 24238);
    WAIT_LOADER_IDLE(24248);
    RCALL(F_TASK_FINISH, 24264);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_24274 = PSX_KSPAN(0x24274, 0x242D8, 3),
    C_242D8 = PSX_KSPAN(0x242D8, 0x24304, 2),
    C_24304 = PSX_KSPAN(0x24304, 0x24324, 5),
};

#define TYPE_SET_REQUESTS 0x80080440u

/* For each slot the request its type selects, its code reset, and the wait
 * for an idle loader. */
PSX_ROUTINE(func_80024274) {
    PSX_ENTER(func_80024274);
    BLOCK(24274);
    SP -= 40u;
    SAVE(32u, RA, 24278);
    SAVE(28u, S3, 2427C);
    SAVE(24u, S2, 24280);
    SAVE(20u, S1, 24284);
    SAVE(16u, S0, 24288);
    S0 = 0;
    S1 = SIDES;
    S2 = PLAY;
    S3 = TYPE_SET_REQUESTS;
next_slot:
    POST_AUDIO(LHU(S3 + 2u * LB(S1 + 0x15u)), 242B0);
    SB(S2 + P_AUDIO_CODE + S0, 0xFFu, 242BC);
    WAIT_LOADER_IDLE(242D8);
    S0 += 1u;
    S1 += 24u;
    if (SLT(S0, 4u)) goto next_slot;
    RCALL(F_TASK_FINISH, 24304);
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}
