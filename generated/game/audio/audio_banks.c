/* Sound bank load requests: the handler of ids 0xF000 and above (gate on a
 * running data load, the id remembered for a re-issue, the jump through the
 * game's case table), its 126 cases (two that start a load themselves, the
 * three counted slot groups, the fixed-slot groups) and the seven load start
 * routines that pick the bank's record, slot and addresses and hand the load
 * to the CD data loader. Blocks the game names keep their addresses; other
 * call returns and loop heads are synthetic (../README.md). */
#include "audio_frame.h"

#define BANK_BODY psx_alias_body_800262D4

/* The cases by group: entry, key, and whether it is the group's last member
 * (which runs on into the group's tail instead of jumping to it). */
#define GROUP_A(X)                                                                                           \
    X(2646C, 0x01, 0) X(26498, 0x02, 0) X(264C4, 0x03, 0) X(264F0, 0x04, 0) X(2651C, 0x05, 0)                \
    X(26548, 0x06, 0) X(26574, 0x07, 0) X(265A0, 0x08, 0) X(265CC, 0x09, 0) X(265F8, 0x0A, 0)                \
    X(26624, 0x0B, 0) X(26650, 0x0C, 0) X(2667C, 0x0D, 0) X(266A8, 0x0E, 0) X(266D4, 0x0F, 1)
#define GROUP_B(X)                                                                                           \
    X(2671C, 0x10, 0) X(26748, 0x11, 0) X(26774, 0x12, 0) X(267A0, 0x13, 0) X(267CC, 0x14, 0)                \
    X(267F8, 0x15, 0) X(26824, 0x16, 0) X(26850, 0x17, 0) X(2687C, 0x18, 0) X(268A8, 0x19, 0)                \
    X(268D4, 0x1A, 0) X(26900, 0x1B, 0) X(2692C, 0x1C, 0) X(26958, 0x1D, 0) X(26984, 0x1E, 0)                \
    X(269B0, 0x1F, 0) X(269DC, 0x20, 0) X(26A08, 0x21, 0) X(26A34, 0x22, 0) X(26A60, 0x23, 0)                \
    X(26A8C, 0x24, 0) X(26AB8, 0x25, 0) X(26AE4, 0x26, 0) X(26B10, 0x27, 0) X(26B3C, 0x28, 0)                \
    X(26B68, 0x29, 0) X(26B94, 0x6D, 1)
#define GROUP_C(X)                                                                                           \
    X(26C58, 0x31, 0) X(26C84, 0x32, 0) X(26CB0, 0x33, 0) X(26CDC, 0x34, 0) X(26D08, 0x35, 0)                \
    X(26D34, 0x36, 0) X(26D60, 0x37, 0) X(26D8C, 0x38, 0) X(26DB8, 0x39, 0) X(26DE4, 0x3A, 0)                \
    X(26E10, 0x3B, 0) X(26E3C, 0x3C, 0) X(26E68, 0x3D, 0) X(26E94, 0x3E, 0) X(26EC0, 0x3F, 0)                \
    X(26EEC, 0x40, 0) X(26F18, 0x41, 0) X(270B4, 0x6C, 1)
#define GROUP_D(X) X(26BDC, 0x2A, 0) X(26BE4, 0x2B, 0) X(26BEC, 0x2C, 0) X(26BF4, 0x2D, 0) X(26BFC, 0x2E, 0) \
    X(26C04, 0x2F, 1)
#define GROUP_E(X)                                                                                           \
    X(26F44, 0x42, 0) X(26F4C, 0x43, 0) X(26F54, 0x44, 0) X(26F5C, 0x45, 0) X(26F64, 0x46, 0)                \
    X(26F6C, 0x47, 0) X(26F74, 0x48, 0) X(26F7C, 0x49, 0) X(26F84, 0x4A, 0) X(26F8C, 0x4B, 0)                \
    X(26F94, 0x4C, 0) X(26F9C, 0x4D, 0) X(26FA4, 0x4E, 0) X(26FAC, 0x4F, 0) X(26FB4, 0x50, 0)                \
    X(26FBC, 0x51, 0) X(26FC4, 0x52, 0) X(270AC, 0x6B, 0) X(270FC, 0x6F, 0) X(27104, 0x70, 0)                \
    X(2710C, 0x71, 0) X(27114, 0x72, 0) X(2711C, 0x73, 0) X(27124, 0x74, 0) X(2712C, 0x75, 0)                \
    X(27134, 0x76, 0) X(2713C, 0x77, 0) X(27144, 0x78, 0) X(2714C, 0x79, 0) X(27154, 0x7A, 0)                \
    X(2715C, 0x7B, 0) X(27164, 0x7C, 1)
#define GROUP_F(X)                                                                                           \
    X(26FCC, 0x53, 0) X(26FD4, 0x54, 0) X(26FDC, 0x55, 0) X(26FE4, 0x56, 0) X(26FEC, 0x57, 0)                \
    X(26FF4, 0x58, 0) X(26FFC, 0x59, 0) X(27004, 0x5A, 0) X(2700C, 0x5B, 0) X(27014, 0x5C, 0)                \
    X(2701C, 0x5D, 0) X(27024, 0x5E, 0) X(2702C, 0x5F, 0) X(27034, 0x60, 0) X(2703C, 0x61, 0)                \
    X(27044, 0x62, 0) X(2704C, 0x63, 0) X(27094, 0x6A, 1)
#define GROUP_G(X) X(27054, 0x64, 0) X(2705C, 0x65, 0) X(27064, 0x66, 0) X(2706C, 0x67, 0) X(27074, 0x68, 0) \
    X(2707C, 0x69, 1)

/* A counted member's first block (counter read, 0..1 to the tail with the
 * key in v0) and its two small blocks (2..3 to the tail, 4 and above to the
 * exit); a fixed member's one block (the key into v0, on to the tail). */
#define COUNTED_CHARGE(e, k, last) C_##e = PSX_KCOST(5, 1),
#define FIXED_CHARGE(e, k, last) C_##e = PSX_KCOST((last) ? 1 : 2, 0),

enum {
    C_262D4 = PSX_KSPAN(0x262D4, 0x262EC, 0),
    C_262EC = PSX_KSPAN(0x262EC, 0x2630C, 0),
    C_2630C = PSX_KSPAN(0x2630C, 0x26328, 1),
    C_26340 = PSX_KCOST(3, 0),
    C_26344 = PSX_KCOST(6, 1),
    C_26328 = PSX_KSPAN(0x26328, 0x26340, 0),
    C_KEY0_ADDRESSES = PSX_KCOST(9, 0),
    C_26348 = PSX_KCOST(3, 0),
    C_2634C = PSX_KCOST(5, 0),
    C_26350 = PSX_KCOST(4, 0),
    C_263D8 = PSX_KCOST(4, 0),
    C_263DC = PSX_KCOST(6, 1),
    C_263C0 = PSX_KSPAN(0x263C0, 0x263D8, 0),
    C_KEY6E_ADDRESSES = PSX_KCOST(9, 0),
    C_263E0 = PSX_KCOST(3, 0),
    C_263E4 = PSX_KCOST(5, 0),
    C_263E8 = PSX_KCOST(4, 0),
    C_26458 = PSX_KSPAN(0x26458, 0x2646C, 0),
    C_MEMBER_RANGE = PSX_KCOST(4, 0),
    C_MEMBER_JUMP = PSX_KCOST(2, 0),
    GROUP_A(COUNTED_CHARGE) GROUP_B(COUNTED_CHARGE) GROUP_C(COUNTED_CHARGE)
    GROUP_D(FIXED_CHARGE) GROUP_E(FIXED_CHARGE) GROUP_F(FIXED_CHARGE) GROUP_G(FIXED_CHARGE)
    C_266F8 = PSX_KSPAN(0x266F8, 0x26704, 0),
    C_26704 = PSX_KCOST(4, 1),
    C_26BB8 = PSX_KSPAN(0x26BB8, 0x26BC4, 0),
    C_26BC4 = PSX_KCOST(4, 1),
    C_270D8 = PSX_KSPAN(0x270D8, 0x270E4, 0),
    C_270E4 = PSX_KCOST(4, 1),
    C_26C08 = PSX_KSPAN(0x26C08, 0x26C18, 0),
    C_26C18 = PSX_KSPAN(0x26C18, 0x26C20, 0),
    C_26C20 = PSX_KSPAN(0x26C20, 0x26C38, 0),
    C_26C38 = PSX_KSPAN(0x26C38, 0x26C44, 0),
    C_26C44 = PSX_KSPAN(0x26C44, 0x26C50, 0),
    C_26C50 = PSX_KSPAN(0x26C50, 0x26C58, 0),
    C_27080 = PSX_KSPAN(0x27080, 0x2708C, 0),
    C_2708C = PSX_KSPAN(0x2708C, 0x27094, 0),
    C_27098 = PSX_KSPAN(0x27098, 0x270A4, 0),
    C_270A4 = PSX_KSPAN(0x270A4, 0x270AC, 0),
    C_27168 = PSX_KSPAN(0x27168, 0x27174, 0),
    C_27174 = PSX_KSPAN(0x27174, 0x27184, 1),
};

/* The head: the gate (no request while a data load runs in 0x33..0x4D), the
 * id remembered, and ids 0xF001..0xF07E through the game's case table. */
PSX_ROUTINE(func_800262D4) {
    PSX_ENTER(func_800262D4);
    BLOCK(262D4);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 262D4);
    V0 = LBU(CD_LOADER_STATE);
    RIF(V0 - 0x33u <= 0x1Au, 27174, 262EC);
    RBLOCK(262EC);
    SW(LAST_LOAD_REQUEST, A0, 262EC);
    SW(REQUEST_CLEARED_WORD, 0, 262EC);
    A0 -= 0xF001u;
    RIF(A0 > 0x7Du, 27174, 2630C);
    RBLOCK(2630C);
    V0 = LW(BANK_REQUEST_JUMP_TABLE + (A0 << 2));
    PSX_JUMP(V0);
    ALIAS_AT(BANK_BODY, 27174);
}

#define COUNTED_MEMBER(e, k, next, tail, last)   \
    RBLOCK(e);                                   \
    V1 = LBU(next);                              \
    V0 = (k);                                    \
    if (V1 < 2u) RGOTO(tail);                    \
    psx_cpu_charge(C_MEMBER_RANGE);              \
    V0 = (k);                                    \
    if (V1 - 2u > 1u) RGOTO(27174);              \
    if (!(last)) psx_cpu_charge(C_MEMBER_JUMP);  \
    RGOTO(tail);
#define MEMBER_A(e, k, last) COUNTED_MEMBER(e, k, SOUND_BANK_NEXT_A, 266F8, last)
#define MEMBER_B(e, k, last) COUNTED_MEMBER(e, k, SOUND_BANK_NEXT_B, 26BB8, last)
#define MEMBER_C(e, k, last) COUNTED_MEMBER(e, k, SOUND_BANK_NEXT_C, 270D8, last)

#define FIXED_MEMBER(e, k, tail, last) \
    RBLOCK(e);                         \
    V0 = (k);                          \
    if (last) goto L_800##tail;        \
    RGOTO(tail);
#define MEMBER_D(e, k, last) FIXED_MEMBER(e, k, 26C08, last)
#define MEMBER_E(e, k, last) FIXED_MEMBER(e, k, 27168, last)
#define MEMBER_F(e, k, last) FIXED_MEMBER(e, k, 27098, last)
#define MEMBER_G(e, k, last) FIXED_MEMBER(e, k, 27080, last)

/* The common tail of a counted group: key word, load start, counter + 1. */
#define COUNTED_TAIL(tail, back, key_word, next, start) \
    RBLOCK(tail);                                       \
    SW(key_word, V0, tail);                             \
    RCALL(start, back);                                 \
    V0 = (LBU(next) + 1u) & 0xFFu;                      \
    SB(next, V0, back);                                 \
    RGOTO(27174)

/* A case that starts the load itself: the first record with the key (read
 * into v0), the slot, the addresses, the drive paused unless idle. */
#define INLINE_LOAD(key, slot, header, samples, found, addresses, loop, vol, head, ret)  \
    V1 = 0;                                                                              \
    SBLOCK(loop);                                                                        \
    V0 = LW(BANK_FILE_RECORD(V1) + 0x1Cu);                                               \
    if (V0 == (key)) RGOTO(found);                                                       \
    V1 += 1u;                                                                            \
    if (SLT(V1, SOUND_BANK_FILE_RECORDS)) RGOTO(loop);                                   \
    goto addresses;                                                                      \
    RBLOCK(found);                                                                       \
    SW(SOUND_BANK_RECORD_INDEX, V1, found);                                              \
    A0 = (slot);                                                                         \
    SW(SOUND_BANK_SLOT, A0, found);                                                      \
    SW(SLOT_KEY(slot), V0, found);                                                       \
    addresses:                                                                           \
    psx_cpu_charge(C_##addresses);                                                       \
    V1 = LBU(CD_LOADER_STATE);                                                           \
    V0 = (header);                                                                       \
    SW(SOUND_LOAD_ADDRESS, V0, loop);                                                    \
    V0 = (samples);                                                                      \
    SW(SOUND_BANK_SPU_ADDRESS, V0, loop);                                                \
    if (V1 == 0) RGOTO(26458);                                                           \
    CD_VOLUME_CALL(0, 0, vol);                                                           \
    UNTIL_ACCEPTED(9u, 0, head, ret);                                                    \
    RGOTO(26458)

/* The cases; every resume point inside them comes in through the stub of
 * the key-0 case. */
PSX_ALIAS_ROUTINE(psx_alias_body_800262D4) {
    PSX_ALIAS_ENTER(psx_alias_body_800262D4);
    PSX_EXIT();

    /* Key 0 into slot 0; key 0x6E into slot 1 (group A's first areas). */
    RBLOCK(26340);
    INLINE_LOAD(0u, 0u, 0x801A7000u, 0x1010u, 26328, KEY0_ADDRESSES, 26344, 26348, 2634C, 26350);
    RBLOCK(263D8);
    INLINE_LOAD(0x6Eu, 1u, 0x801A7E30u, 0x20A50u, 263C0, KEY6E_ADDRESSES, 263DC, 263E0, 263E4, 263E8);
    RBLOCK(26458);
    V0 = 0x33u;
    SB(CD_LOADER_STATE, V0, 26458);
    SB(SOUND_LOAD_MUSIC, 0, 26458);
    RGOTO(27174);

    /* The counted groups. */
    GROUP_A(MEMBER_A)
    COUNTED_TAIL(266F8, 26704, SOUND_BANK_KEY_A, SOUND_BANK_NEXT_A, BANK_LOAD_START_A);
    GROUP_B(MEMBER_B)
    COUNTED_TAIL(26BB8, 26BC4, SOUND_BANK_KEY_B, SOUND_BANK_NEXT_B, BANK_LOAD_START_B);
    GROUP_C(MEMBER_C)
    COUNTED_TAIL(270D8, 270E4, SOUND_BANK_KEY_C, SOUND_BANK_NEXT_C, BANK_LOAD_START_C);

    /* Group D: slot 9 with the music stopped; key 0x30 twice, with and
     * without the two music sequences. */
    GROUP_D(MEMBER_D)
    RBLOCK(26C08);
    SW(SOUND_BANK_KEY_D, V0, 26C08);
    SB(SOUND_LOAD_MUSIC, 0, 26C08);
    RCALL(BANK_LOAD_START_D, 26C18);
    RGOTO(27174);
    RBLOCK(26C20);
    V0 = 0x30u;
    SW(SOUND_BANK_KEY_D, V0, 26C20);
    V0 = 1;
    SB(SOUND_LOAD_MUSIC, V0, 26C20);
    RGOTO(26C44);
    RBLOCK(26C38);
    V0 = 0x30u;
    SW(SOUND_BANK_KEY_D, V0, 26C38);
    SB(SOUND_LOAD_MUSIC, 0, 26C38);
    RBLOCK(26C44);
    SW(MUSIC_LOAD_INDEX, 0, 26C44);
    RCALL(BANK_LOAD_START_D, 26C50);
    RGOTO(27174);

    /* Groups F (slot 9) and G (slot 10) share key word f. */
    GROUP_F(MEMBER_F)
    RBLOCK(27098);
    SW(SOUND_BANK_KEY_F, V0, 27098);
    RCALL(BANK_LOAD_START_F, 270A4);
    RGOTO(27174);
    GROUP_G(MEMBER_G)
    RBLOCK(27080);
    SW(SOUND_BANK_KEY_F, V0, 27080);
    RCALL(BANK_LOAD_START_G, 2708C);
    RGOTO(27174);

    /* Group E returns straight to the exit. */
    GROUP_E(MEMBER_E)
    RBLOCK(27168);
    SW(SOUND_BANK_KEY_E, V0, 27168);
    RCALL(BANK_LOAD_START_E, 27174);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Load starts --------------------------------------------------------- */

/* The search for key (in t1) over the bank file table: on the first match
 * the record index, the slot (in t3) and the slot's key are written. */
#define FIND_BANK_RECORD(loop, done, pc)                 \
    V1 = 0;                                              \
    SBLOCK(loop);                                        \
    if (LW(BANK_FILE_RECORD(V1) + 0x1Cu) == T1) {        \
        SW(SOUND_BANK_RECORD_INDEX, V1, pc);             \
        SW(SOUND_BANK_SLOT, T3, pc);                     \
        SW(SLOT_KEY(T3), T1, pc);                        \
        goto done;                                       \
    }                                                    \
    V1 += 1u;                                            \
    if (SLT(V1, SOUND_BANK_FILE_RECORDS)) RGOTO(loop);   \
    done:

/* The addresses, the CD input silenced and the drive paused unless the
 * loader is idle, and the loader set to start the load. */
#define HAND_TO_LOADER(header, samples, vol, head, ret, pc) \
    V0 = (header);                                          \
    SW(SOUND_LOAD_ADDRESS, V0, pc);                         \
    V0 = (samples);                                         \
    SW(SOUND_BANK_SPU_ADDRESS, V0, pc);                     \
    V0 = LBU(CD_LOADER_STATE);                              \
    if (V0 == 0) goto handed;                               \
    CD_VOLUME_CALL(0, 0, vol);                              \
    UNTIL_ACCEPTED(9u, 0, head, ret);                       \
    handed:                                                 \
    V0 = 0x33u;                                             \
    SB(CD_LOADER_STATE, V0, pc)

/* A counted group's start: slot first + n, header and sample areas by n. */
#define GROUP_LOAD_START(entry, next, key, first, header, header_step, samples, samples_step, loop, vol, head, \
                         ret)                                                                               \
    do {                                                                                                    \
        BLOCK(entry);                                                                                       \
        SP -= 0x18u;                                                                                        \
        SW(SP + 0x10u, RA, entry);                                                                          \
        T2 = LBU(next);                                                                                     \
        T3 = T2 + (first);                                                                                  \
        T1 = LW(key);                                                                                       \
        FIND_BANK_RECORD(loop, found, entry);                                                               \
        psx_cpu_charge(C_ADDRESSES);                                                                        \
        HAND_TO_LOADER((header) + (header_step) * T2, (samples) + (samples_step) * T2, vol, head, ret, entry); \
        SB(SOUND_LOAD_MUSIC, 0, entry);                                                                     \
        RA = LW(SP + 0x10u);                                                                                \
        SP += 0x18u;                                                                                        \
        RETURN();                                                                                           \
    } while (0)

enum {
    C_27184 = PSX_KCOST(9, 2),
    C_27188 = PSX_KCOST(7, 1),
    C_2718C = PSX_KCOST(3, 0),
    C_27190 = PSX_KCOST(5, 0),
    C_27194 = PSX_KCOST(7, 1),
};
#define C_ADDRESSES PSX_KCOST(12, 1)
PSX_ROUTINE(func_80027184) {
    PSX_ENTER(func_80027184);
    GROUP_LOAD_START(27184, SOUND_BANK_NEXT_A, SOUND_BANK_KEY_A, 1u, 0x801A7E30u, 0xC30u, 0x20A50u,
                     0x3320u, 27188, 2718C, 27190, 27194);
}

enum {
    C_27284 = PSX_KCOST(9, 2),
    C_27288 = PSX_KCOST(7, 1),
    C_2728C = PSX_KCOST(3, 0),
    C_27290 = PSX_KCOST(5, 0),
    C_27294 = PSX_KCOST(7, 1),
};
PSX_ROUTINE(func_80027284) {
    PSX_ENTER(func_80027284);
    GROUP_LOAD_START(27284, SOUND_BANK_NEXT_B, SOUND_BANK_KEY_B, 5u, 0x801A8A60u, 0xC30u, 0x2E040u,
                     0xC2B0u, 27288, 2728C, 27290, 27294);
}

enum {
    C_27384 = PSX_KCOST(9, 2),
    C_27388 = PSX_KCOST(7, 1),
    C_2738C = PSX_KCOST(3, 0),
    C_27390 = PSX_KCOST(5, 0),
    C_27394 = PSX_KCOST(7, 1),
};
PSX_ROUTINE(func_80027384) {
    PSX_ENTER(func_80027384);
    GROUP_LOAD_START(27384, SOUND_BANK_NEXT_C, SOUND_BANK_KEY_C, 5u, 0x801A8A60u, 0xC30u, 0x2E040u,
                     0x6160u, 27388, 2738C, 27390, 27394);
}
#undef C_ADDRESSES

/* Frame of the fixed-slot starts: 0x18 bytes, s0 at +0x10, ra at +0x14. */
#define FIXED_OPEN(entry)        \
    BLOCK(entry);                \
    SP -= 0x18u;                 \
    SW(SP + 0x10u, S0, entry);   \
    SW(SP + 0x14u, RA, entry)
#define FIXED_LEAVE()        \
    RA = LW(SP + 0x14u);     \
    S0 = LW(SP + 0x10u);     \
    SP += 0x18u;             \
    RETURN()

enum {
    C_2747C = PSX_KCOST(8, 1),
    C_27480 = PSX_KCOST(6, 0),
    C_27484 = PSX_KCOST(6, 1),
    C_27488 = PSX_KCOST(7, 0),
    C_SLOT9_SEARCH = PSX_KCOST(5, 1),
    C_2748C = PSX_KCOST(7, 1),
    C_SLOT9_ADDRESSES = PSX_KCOST(9, 1),
    C_27490 = PSX_KCOST(3, 0),
    C_27494 = PSX_KCOST(5, 0),
    C_27498 = PSX_KCOST(6, 2),
};

/* Group D: the music sequence stopped, slots 9..12 released, the bank of
 * key d into slot 9; sound_load_music stays as the case set it. */
PSX_ROUTINE(func_8002747C) {
    PSX_ENTER(func_8002747C);
    FIXED_OPEN(2747C);
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) goto release;
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_STOP, 27480);
    SH(MUSIC_VOLUME_RIGHT, 0, 27480);
    SH(MUSIC_VOLUME_LEFT, 0, 27480);
    SW(MUSIC_SEQUENCE_SELECT, 0, 27480);
release:
    RELEASE_BANK_SLOTS(9u, 12u, 27484, 27488);
    psx_cpu_charge(C_SLOT9_SEARCH);
    T1 = LW(SOUND_BANK_KEY_D);
    T3 = 9;
    FIND_BANK_RECORD(2748C, found, 2747C);
    psx_cpu_charge(C_SLOT9_ADDRESSES);
    HAND_TO_LOADER(0x801ABB20u, 0x5EB00u, 27490, 27494, 27498, 2747C);
    FIXED_LEAVE();
}

/* Groups E and F: slots 9..12 released, the bank of their key into slot 9. */
#define SLOT9_LOAD_START(entry, key, head, ret, loop, vol, phead, pret)       \
    do {                                                                     \
        FIXED_OPEN(entry);                                                   \
        RELEASE_BANK_SLOTS(9u, 12u, head, ret);                              \
        psx_cpu_charge(C_SLOT9_SEARCH);                                      \
        T1 = LW(key);                                                        \
        T3 = 9;                                                              \
        FIND_BANK_RECORD(loop, found, entry);                                \
        psx_cpu_charge(C_SLOT9_ADDRESSES);                                   \
        HAND_TO_LOADER(0x801ABB20u, 0x5EB00u, vol, phead, pret, entry);      \
        SB(SOUND_LOAD_MUSIC, 0, entry);                                      \
        FIXED_LEAVE();                                                       \
    } while (0)

enum {
    C_275D4 = PSX_KCOST(4, 0),
    C_275D8 = PSX_KCOST(6, 1),
    C_275DC = PSX_KCOST(7, 0),
    C_275E0 = PSX_KCOST(7, 1),
    C_275E4 = PSX_KCOST(3, 0),
    C_275E8 = PSX_KCOST(5, 0),
    C_275EC = PSX_KCOST(7, 2),
};
PSX_ROUTINE(func_800275D4) {
    PSX_ENTER(func_800275D4);
    SLOT9_LOAD_START(275D4, SOUND_BANK_KEY_E, 275D8, 275DC, 275E0, 275E4, 275E8, 275EC);
}

enum {
    C_27700 = PSX_KCOST(4, 0),
    C_27704 = PSX_KCOST(6, 1),
    C_27708 = PSX_KCOST(7, 0),
    C_2770C = PSX_KCOST(7, 1),
    C_27710 = PSX_KCOST(3, 0),
    C_27714 = PSX_KCOST(5, 0),
    C_27718 = PSX_KCOST(7, 2),
};
PSX_ROUTINE(func_80027700) {
    PSX_ENTER(func_80027700);
    SLOT9_LOAD_START(27700, SOUND_BANK_KEY_F, 27704, 27708, 2770C, 27710, 27714, 27718);
}

enum {
    C_2782C = PSX_KCOST(8, 1),
    C_27830 = PSX_KCOST(7, 0),
    C_27834 = PSX_KCOST(7, 1),
    C_SLOT10_ADDRESSES = PSX_KCOST(9, 1),
    C_27838 = PSX_KCOST(3, 0),
    C_2783C = PSX_KCOST(5, 0),
    C_27840 = PSX_KCOST(7, 2),
};

/* Group G: slot 10 released, the bank of key f into slot 10. */
PSX_ROUTINE(func_8002782C) {
    PSX_ENTER(func_8002782C);
    FIXED_OPEN(2782C);
    V0 = LW(SLOT_HANDLE(10u));
    if (V0 == EMPTY_SLOT) goto search;
    A0 = SX16(V0);
    SCALL(SND_BANK_CLOSE, 27830);
    V0 = EMPTY_SLOT;
    SW(SLOT_HANDLE(10u), V0, 27830);
    SW(SLOT_KEY(10u), V0, 27830);
search:
    T1 = LW(SOUND_BANK_KEY_F);
    T3 = 10;
    FIND_BANK_RECORD(27834, found, 2782C);
    psx_cpu_charge(C_SLOT10_ADDRESSES);
    HAND_TO_LOADER(0x801AC750u, 0x6B130u, 27838, 2783C, 27840, 2782C);
    SB(SOUND_LOAD_MUSIC, 0, 2782C);
    FIXED_LEAVE();
}
