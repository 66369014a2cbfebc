/* The ROM's read-only ISO 9660 file system over the sector read
 * 0x1FC03A78: the mount (volume descriptor, disc signature, path-table
 * cache), path resolution with a one-directory cache, open, read, the
 * directory search (first and next entry), the current directory and a
 * string append. Failures leave their code in the file control block
 * (+0x18): 2 no such file, 16 drive open or disc changed, 22 bad request.
 * Names, paths and patterns longer than the ROM's buffers are refused or
 * cut, so nothing outside them is written. */
#include "rom_services.h"

#define SECTOR_READ ROM(3A78)
#define BUFFER 0x8598u
#define BUFFER_END 0x8D98u
#define PATH_COUNT 0x5E30u
#define SIGNATURE 0x5E34u
#define CURRENT_DIR 0x5E38u
#define CURRENT_DIR_END 0x5EB7u /* its last byte, always 0 */
#define ABS_PATH 0x5208u
#define ABS_PATH_SIZE 128u
#define PATH_CACHE 0x5674u /* 45 entries of 44 bytes */
#define DIR_NUMBER 0x5670u
#define DIR_COUNT 0x566Cu
#define DIR_CACHE 0x52ACu /* 40 entries of 24 bytes */
#define PATTERN 0x5288u
#define PATTERN_END 0x529Cu
#define SEARCH_DIR 0x52A0u
#define SEARCH_RESTART 0x52A4u
#define SEARCH_FOUND 0x52A8u
#define R_STATUS ROM(3000)
#define R_MOUNT ROM(3404)
#define R_FIND ROM(310C)
#define R_APPEND ROM(30D0)
#define R_COPY 0xBFC085D8u
#define ROM_IDENTIFIER 0xBFC096F8u
#define ROM_SEPARATOR 0xBFC096F4u
#define ROM_VERSION 0xBFC09700u

#define FCB_UNIT 0x04u
#define FCB_POS 0x10u
#define FCB_ERROR 0x18u
#define FCB_SIZE 0x20u
#define FCB_FIRST 0x24u

/* Upper case of the byte in reg, in place, as the guest's two tests do it:
 * below 'a' (fall-through at b) and above 'z' go to c unchanged, a..z have
 * bit 0x20 cleared at the block a. */
#define UPPER_OF(reg, a, b, c)          \
    RIF((reg) < 0x61u, c, b);           \
    RBLOCK(b);                          \
    RIF((reg) > 0x7Au, c, a);           \
    RBLOCK(a);                          \
    (reg) &= 0xDFu;                     \
    RBLOCK(c)

/* The length of the guest string at a, counted up to limit: the host's
 * bound on what the ROM's buffers hold, checked before the guest code
 * copies (no guest instructions of its own). */
static uint32_t guest_strnlen(CPUState* ctx, uint32_t a, uint32_t limit) {
    uint32_t n = 0;
    while (n < limit && (psx_native_span_byte(ctx->read_byte, a + n) & 0xFFu) != 0) ++n;
    return n;
}

/* ---- String append: the string a1 behind the string a0; v0 = 0. ---- */

enum {
    C_30D0 = PSX_RSPAN(0x30D0, 0x30DC, 1), C_30DC = PSX_RSPAN(0x30DC, 0x30E8, 1),
    C_30E8 = PSX_RSPAN(0x30E8, 0x30EC, 0), C_30EC = PSX_RSPAN(0x30EC, 0x3104, 1),
    C_3104 = PSX_RSPAN(0x3104, 0x310C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC030D0) {
    PSX_ENTER(Zovirarodu_func_1FC030D0);
    PSX_BLOCK(C_30D0);
    PSX_LB(V0, A0);
    RIF(V0 == 0, 30E8, 30DC);
    RBLOCK(30DC);
    A0 += 1u;
    PSX_LB(V0, A0);
    RIF(V0 != 0, 30DC, 30E8);
    RBLOCK(30E8); /* the end found: the copy, its zero byte included */
    RBLOCK(30EC);
    PSX_LBU(V0, A1);
    PSX_SB(A0, V0, ROM(30F0));
    A0 += 1u;
    A1 += 1u;
    RIF(V0 != 0, 30EC, 3104);
    RBLOCK(3104);
    V0 = 0;
    PSX_JUMP(RA);
}

/* ---- Find (a0 = first directory-cache index, a1 = path): the path made
 * absolute at RAM 0x5208 (a relative one behind the current directory and
 * the ROM's separator), its directories resolved through the path-table
 * cache (seven levels at most), the last one's records cached, then the
 * first entry from a0 whose name the file-name pattern matches ('?' any
 * character and the name's end). v0 = the index (also at RAM 0x52A8) or
 * -1. The component buffer is sp+16 (43 characters and its zero). ---- */

#define COMPONENT (SP + 16u)
#define FRAME_WORD (SP + 60u)

enum {
    C_310C = PSX_RSPAN(0x310C, 0x3150, 1), C_3150 = PSX_RSPAN(0x3150, 0x3158, 0),
    C_3158 = PSX_RSPAN(0x3158, 0x3164, 1), C_3164 = PSX_RSPAN(0x3164, 0x31A8, 0),
    C_31A8 = PSX_RSPAN(0x31A8, 0x31B0, 1), C_31B0 = PSX_RSPAN(0x31B0, 0x31B8, 0),
    C_31B8 = PSX_RSPAN(0x31B8, 0x31C0, 0), C_31C0 = PSX_RSPAN(0x31C0, 0x31C4, 0),
    C_31C4 = PSX_RSPAN(0x31C4, 0x31D0, 0), C_31D0 = PSX_RSPAN(0x31D0, 0x31D8, 0),
    C_31D8 = PSX_RSPAN(0x31D8, 0x31DC, 1), C_31DC = PSX_RSPAN(0x31DC, 0x31E0, 0),
    C_31E0 = PSX_RSPAN(0x31E0, 0x31F4, 0), C_31F4 = PSX_RSPAN(0x31F4, 0x31FC, 0),
    C_31FC = PSX_RSPAN(0x31FC, 0x320C, 1), C_320C = PSX_RSPAN(0x320C, 0x3214, 0),
    C_3214 = PSX_RSPAN(0x3214, 0x321C, 1), C_321C = PSX_RSPAN(0x321C, 0x3224, 0),
    C_3224 = PSX_RSPAN(0x3224, 0x3230, 2), C_3230 = PSX_RSPAN(0x3230, 0x3238, 0),
    C_3238 = PSX_RSPAN(0x3238, 0x3248, 0), C_3248 = PSX_RSPAN(0x3248, 0x3260, 0),
    C_3260 = PSX_RSPAN(0x3260, 0x3280, 0), C_3280 = PSX_RSPAN(0x3280, 0x3290, 1),
    C_3290 = PSX_RSPAN(0x3290, 0x32B0, 1), C_32B0 = PSX_RSPAN(0x32B0, 0x32B8, 0),
    C_32B8 = PSX_RSPAN(0x32B8, 0x32C4, 0), C_32C4 = PSX_RSPAN(0x32C4, 0x32D0, 1),
    C_32D0 = PSX_RSPAN(0x32D0, 0x32E4, 0), C_32E4 = PSX_RSPAN(0x32E4, 0x32FC, 1),
    C_32FC = PSX_RSPAN(0x32FC, 0x3318, 2), C_3318 = PSX_RSPAN(0x3318, 0x3328, 2),
    C_3328 = PSX_RSPAN(0x3328, 0x3330, 0), C_3330 = PSX_RSPAN(0x3330, 0x3340, 0),
    C_3340 = PSX_RSPAN(0x3340, 0x3348, 1), C_3348 = PSX_RSPAN(0x3348, 0x3354, 0),
    C_3354 = PSX_RSPAN(0x3354, 0x3360, 0), C_3360 = PSX_RSPAN(0x3360, 0x3370, 2),
    C_3370 = PSX_RSPAN(0x3370, 0x3378, 0), C_3378 = PSX_RSPAN(0x3378, 0x3388, 0),
    C_3388 = PSX_RSPAN(0x3388, 0x33A0, 0), C_33A0 = PSX_RSPAN(0x33A0, 0x33AC, 0),
    C_33AC = PSX_RSPAN(0x33AC, 0x33B8, 0), C_33B8 = PSX_RSPAN(0x33B8, 0x33C8, 0),
    C_33C8 = PSX_RSPAN(0x33C8, 0x33E4, 0), C_33E4 = PSX_RSPAN(0x33E4, 0x33E8, 0),
    C_33E8 = PSX_RSPAN(0x33E8, 0x3404, 10),
};
PSX_ROUTINE(Zovirarodu_func_1FC0310C) {
    PSX_ENTER(Zovirarodu_func_1FC0310C);
    PSX_BLOCK(C_310C);
    SP -= 112u;
    SAVE(108, RA, 3110);
    SAVE(104, FP, 3114);
    SAVE(100, S7, 3118);
    SAVE(96, S6, 311C);
    SAVE(92, S5, 3120);
    SAVE(88, S4, 3124);
    SAVE(84, S3, 3128);
    SAVE(80, S2, 312C);
    SAVE(76, S1, 3130);
    SAVE(72, S0, 3134);
    S6 = A0;
    S0 = A1;
    PSX_LB(V0, A1);
    RIF(V0 != 0x5C, 3164, 3150);
    RBLOCK(3150); /* absolute: copied with its zero byte */
    if (guest_strnlen(ctx, S0, ABS_PATH_SIZE) >= ABS_PATH_SIZE) PSX_GOTO(L_BFC033E4, ROM(33E4));
    A0 = ABS_PATH;
    A1 = S0;
    RBLOCK(3158);
    PSX_LBU(V0, A1);
    PSX_SB(A0, V0, ROM(315C));
    A0 += 1u;
    A1 += 1u;
    RIF(V0 != 0, 3158, 31C4);
    RBLOCK(3164); /* relative: the current directory, the separator, the path */
    if (guest_strnlen(ctx, CURRENT_DIR, ABS_PATH_SIZE) + guest_strnlen(ctx, ROM_SEPARATOR, ABS_PATH_SIZE) +
            guest_strnlen(ctx, S0, ABS_PATH_SIZE) >=
        ABS_PATH_SIZE)
        PSX_GOTO(L_BFC033E4, ROM(33E4));
    A0 = ABS_PATH;
    A1 = CURRENT_DIR;
    RBLOCK(31A8);
    PSX_LBU(V0, A1);
    PSX_SB(A0, V0, ROM(31AC));
    A0 += 1u;
    A1 += 1u;
    RIF(V0 != 0, 31A8, 31B0);
    RBLOCK(31B0);
    A0 = ABS_PATH;
    A1 = ROM_SEPARATOR;
    RCALL(R_APPEND, 31B8);
    A0 = ABS_PATH;
    A1 = S0;
    RCALL(R_APPEND, 31C0);
    RBLOCK(31C4); /* the walk, from the second character */
    S1 = ABS_PATH + 1u;
    S2 = 1;
    S3 = 8;
    RBLOCK(31D0); /* one component */
    S4 = COMPONENT;
    A0 = S4;
    RBLOCK(31D8);
    PSX_LB(V0, S1);
    RIF(V0 == 0x5C, 31F4, 31DC);
    RBLOCK(31DC);
    RIF(V0 == 0, 31F4, 31E0);
    RBLOCK(31E0);
    PSX_SB(A0, V0, ROM(31E0));
    A0 += 1u;
    S1 += 1u;
    RIF(A0 - S4 < 43u, 31D8, 33E4);
    RBLOCK(31F4);
    PSX_SB(A0, 0, ROM(31F4));
    RIF(V0 == 0, 3280, 31FC);
    RBLOCK(31FC); /* a directory: its path-table entry under the current one */
    S1 += 1u;
    S5 = 0;
    PSX_LW(S7, PATH_COUNT, ROM(3204));
    FP = PATH_CACHE;
    RBLOCK(320C);
    RIF((int32_t)S5 >= (int32_t)S7, 33E4, 3214);
    RBLOCK(3214);
    PSX_LW(V0, FP + 4u, ROM(3214));
    RIF(V0 != S2, 3260, 321C);
    RBLOCK(321C);
    A0 = FP + 12u;
    A1 = S4;
    RBLOCK(3224);
    PSX_LBU(V0, A0);
    PSX_LBU(V1, A1);
    RIF(V0 != V1, 3260, 3230);
    RBLOCK(3230);
    A0 += 1u;
    A1 += 1u;
    RIF(V0 != 0, 3224, 3238);
    RBLOCK(3238);
    S2 = S5 + 1u;
    S3 -= 1u;
    RIF(S3 == 0, 33E4, 3248);
    RBLOCK(3248);
    RGOTO(31D0);
    RBLOCK(3260);
    S5 += 1u;
    FP += 44u;
    RGOTO(320C);
    RBLOCK(3280); /* the file name: its directory cached */
    PSX_LW(V0, DIR_NUMBER, ROM(3280));
    RIF(V0 == S2, 3340, 3290);
    RBLOCK(3290);
    FP = PATH_CACHE + (S2 - 1u) * 44u;
    A0 = 1;
    PSX_LW(A1, FP + 8u, ROM(329C));
    A2 = BUFFER;
    RCALL(SECTOR_READ, 32B0);
    V1 = 1;
    RIF(V0 != V1, 3340, 32B8);
    RBLOCK(32B8);
    S0 = BUFFER;
    S5 = 0;
    S7 = DIR_CACHE;
    RBLOCK(32C4);
    PSX_LBU(V0, S0);
    RIF(V0 == 0, 3330, 32D0);
    RBLOCK(32D0);
    A0 = FRAME_WORD;
    A1 = S0 + 2u;
    A2 = 4;
    RCALL(R_COPY, 32E4);
    LOAD(V0, 60, 32E4);
    PSX_SW(S7 + 4u, V0, ROM(32E8));
    A0 = FRAME_WORD;
    A1 = S0 + 10u;
    A2 = 4;
    RCALL(R_COPY, 32FC);
    LOAD(V0, 60, 32FC);
    PSX_SW(S7 + 8u, V0, ROM(3300));
    PSX_LBU(A2, S0 + 32u);
    /* 31 characters at most; 19 in the last entry, whose zero then lands
     * on the count and number words written after the parse. */
    V0 = S5 == 39u ? 19u : 31u;
    A2 = A2 < V0 ? A2 : V0;
    A0 = S7 + 12u;
    A1 = S0 + 33u;
    SAVE(64, A2, 3310);
    RCALL(R_COPY, 3318);
    LOAD(A2, 64, 3318);
    PSX_SB(S7 + 12u + A2, 0, ROM(331C));
    S5 += 1u;
    S7 += 24u;
    PSX_LBU(V0, S0);
    S0 += V0;
    RIF(S5 == 40u, 3330, 3328);
    RBLOCK(3328);
    RIF(S0 < BUFFER_END, 32C4, 3330);
    RBLOCK(3330);
    PSX_SW(DIR_COUNT, S5, ROM(3330));
    PSX_SW(DIR_NUMBER, S2, ROM(3338));
    RBLOCK(3340); /* the search */
    S5 = S6;
    PSX_LW(S7, DIR_COUNT, ROM(3344));
    RBLOCK(3348);
    RIF((int32_t)S5 >= (int32_t)S7, 33E4, 3354);
    RBLOCK(3354);
    A0 = DIR_CACHE + S5 * 24u + 12u;
    A1 = S4;
    RBLOCK(3360);
    PSX_LBU(V0, A0);
    PSX_LBU(V1, A1);
    RIF(V0 == 0, 33A0, 3370);
    RBLOCK(3370);
    RIF(V1 == 0x3Fu, 3388, 3378);
    RBLOCK(3378);
    RIF(V1 == V0, 3388, 33C8);
    RBLOCK(3388);
    A0 += 1u;
    A1 += 1u;
    RGOTO(3360);
    RBLOCK(33A0); /* the name ended: the pattern too, or at a '?' */
    RIF(V1 == 0, 33B8, 33AC);
    RBLOCK(33AC);
    RIF(V1 == 0x3Fu, 33B8, 33C8);
    RBLOCK(33B8);
    PSX_SW(SEARCH_FOUND, S5, ROM(33B8));
    V0 = S5;
    RGOTO(33E8);
    RBLOCK(33C8);
    S5 += 1u;
    RGOTO(3348);
    RBLOCK(33E4);
    V0 = 0xFFFFFFFFu;
    RBLOCK(33E8);
    LOAD(RA, 108, 33E8);
    LOAD(FP, 104, 33EC);
    LOAD(S7, 100, 33F0);
    LOAD(S6, 96, 33F4);
    LOAD(S5, 92, 33F8);
    LOAD(S4, 88, 33FC);
    LOAD(S3, 84, 33FC);
    LOAD(S2, 80, 33FC);
    LOAD(S1, 76, 33FC);
    LOAD(S0, 72, 3400);
    SP += 112u;
    PSX_JUMP(RA);
}

/* ---- Mount: the volume descriptor (sector 16) with the ROM's identifier
 * at bytes 1..5, the signature (volume size XOR every word of the type-L
 * path table's first sector), the path-table cache (45 directories at
 * most). v0 = 1, or 0. ---- */

enum {
    C_3404 = PSX_RSPAN(0x3404, 0x3434, 0), C_3434 = PSX_RSPAN(0x3434, 0x3440, 0),
    C_3440 = PSX_RSPAN(0x3440, 0x3450, 0), C_3450 = PSX_RSPAN(0x3450, 0x3460, 2),
    C_3460 = PSX_RSPAN(0x3460, 0x3464, 0), C_3464 = PSX_RSPAN(0x3464, 0x3468, 0),
    C_3468 = PSX_RSPAN(0x3468, 0x3478, 0),
    C_3478 = PSX_RSPAN(0x3478, 0x34A0, 2), C_34A0 = PSX_RSPAN(0x34A0, 0x34AC, 0),
    C_34AC = PSX_RSPAN(0x34AC, 0x34B8, 1), C_34B8 = PSX_RSPAN(0x34B8, 0x34D0, 1),
    C_34D0 = PSX_RSPAN(0x34D0, 0x34E0, 0), C_34E0 = PSX_RSPAN(0x34E0, 0x34EC, 1),
    C_34EC = PSX_RSPAN(0x34EC, 0x3510, 2), C_3510 = PSX_RSPAN(0x3510, 0x3528, 1),
    C_3528 = PSX_RSPAN(0x3528, 0x3548, 0), C_3548 = PSX_RSPAN(0x3548, 0x354C, 0),
    C_354C = PSX_RSPAN(0x354C, 0x3554, 0), C_3554 = PSX_RSPAN(0x3554, 0x3578, 0),
    C_3578 = PSX_RSPAN(0x3578, 0x3590, 0), C_3590 = PSX_RSPAN(0x3590, 0x3594, 0),
    C_3594 = PSX_RSPAN(0x3594, 0x35B4, 8),
};
PSX_ROUTINE(Zovirarodu_func_1FC03404) {
    PSX_ENTER(Zovirarodu_func_1FC03404);
    PSX_BLOCK(C_3404);
    SP -= 56u;
    SAVE(52, RA, 3408);
    SAVE(48, S6, 340C);
    SAVE(44, S5, 3410);
    SAVE(40, S4, 3414);
    SAVE(36, S3, 3418);
    SAVE(32, S2, 341C);
    SAVE(28, S1, 3420);
    SAVE(24, S0, 3424);
    A0 = 1;
    A1 = 16;
    A2 = BUFFER;
    RCALL(SECTOR_READ, 3434);
    V1 = 1;
    RIF(V0 != V1, 3590, 3440);
    RBLOCK(3440);
    A0 = BUFFER + 1u;
    A1 = ROM_IDENTIFIER;
    A2 = 5;
    RBLOCK(3450);
    PSX_LBU(V0, A0);
    PSX_LBU(V1, A1);
    RIF(V0 != V1, 3590, 3460);
    RBLOCK(3460); /* both ended: equal */
    RIF(V0 != 0, 3468, 3464);
    RBLOCK(3464);
    RIF(V1 == 0, 3478, 3468);
    RBLOCK(3468);
    A0 += 1u;
    A1 += 1u;
    A2 -= 1u;
    RIF(A2 != 0, 3450, 3478);
    RBLOCK(3478);
    PSX_LW(V0, BUFFER + 80u, ROM(3478));
    PSX_SW(SIGNATURE, V0, ROM(3480));
    A0 = 1;
    PSX_LW(A1, BUFFER + 140u, ROM(3488));
    A2 = BUFFER;
    RCALL(SECTOR_READ, 34A0);
    V1 = 1;
    RIF(V0 != V1, 3590, 34AC);
    RBLOCK(34AC);
    V0 = BUFFER;
    PSX_LW(V1, SIGNATURE, ROM(34B0));
    A0 = BUFFER_END;
    RBLOCK(34B8);
    PSX_LW(A1, V0, ROM(34B8));
    V1 ^= A1;
    V0 += 4u;
    RIF(V0 != A0, 34B8, 34D0);
    RBLOCK(34D0); /* the path-table records */
    PSX_SW(SIGNATURE, V1, ROM(34D0));
    S0 = BUFFER;
    S1 = 1;
    S2 = PATH_CACHE;
    S3 = BUFFER_END;
    RBLOCK(34E0);
    PSX_LBU(S4, S0);
    RIF(S4 == 0, 3578, 34EC);
    RBLOCK(34EC);
    PSX_SW(S2, S1, ROM(34EC));
    PSX_LBU(V0, S0 + 6u);
    PSX_LBU(V1, S0 + 7u);
    V0 |= V1 << 8;
    PSX_SW(S2 + 4u, V0, ROM(34FC));
    A0 = SP + 16u;
    A1 = S0 + 2u;
    A2 = 4;
    RCALL(R_COPY, 3510);
    LOAD(V0, 16, 3510);
    PSX_SW(S2 + 8u, V0, ROM(3514));
    S5 = S4 < 31u ? S4 : 31u; /* the entry holds 31 characters and a zero */
    A0 = S2 + 12u;
    A1 = S0 + 8u;
    A2 = S5;
    RCALL(R_COPY, 3528);
    PSX_SB(S2 + 12u + S5, 0, ROM(352C));
    S1 += 1u;
    S2 += 44u;
    S0 += 8u + S4;
    RIF((S4 & 1u) == 0, 354C, 3548);
    RBLOCK(3548); /* an odd identifier length: one byte of padding */
    S0 += 1u;
    RBLOCK(354C);
    RIF(S0 >= S3, 3578, 3554);
    RBLOCK(3554);
    RIF((int32_t)S1 >= 46, 3578, 34E0);
    RBLOCK(3578);
    PSX_SW(DIR_NUMBER, 0, ROM(3578));
    V0 = S1 - 1u;
    PSX_SW(PATH_COUNT, V0, ROM(3580));
    V0 = 1;
    RGOTO(3594);
    RBLOCK(3590);
    V0 = 0;
    RBLOCK(3594);
    LOAD(RA, 52, 3594);
    LOAD(S6, 48, 3598);
    LOAD(S5, 44, 359C);
    LOAD(S4, 40, 35A0);
    LOAD(S3, 36, 35A4);
    LOAD(S2, 32, 35A8);
    LOAD(S1, 28, 35AC);
    LOAD(S0, 24, 35B0);
    SP += 56u;
    PSX_JUMP(RA);
}

/* ---- Open (a0 = file control block, a1 = name): mounted again when the
 * status shows the lid opened; the name upper-cased (with the ROM's
 * version suffix when it has no ';'; 35 characters at most, else error
 * 22), found, and the control block filled. v0 = 0, or -1. The name
 * buffer is sp+16 (36 bytes). ---- */

enum {
    C_35B4 = PSX_RSPAN(0x35B4, 0x35CC, 0), C_35CC = PSX_RSPAN(0x35CC, 0x35D8, 0),
    C_35D8 = PSX_RSPAN(0x35D8, 0x35E0, 0), C_35E0 = PSX_RSPAN(0x35E0, 0x35EC, 0),
    C_35EC = PSX_RSPAN(0x35EC, 0x35F8, 0), C_35F8 = PSX_RSPAN(0x35F8, 0x3600, 1),
    C_3600 = PSX_RSPAN(0x3600, 0x3604, 0), C_3604 = PSX_RSPAN(0x3604, 0x3608, 0),
    C_3608 = PSX_RSPAN(0x3608, 0x3614, 0), C_3614 = PSX_RSPAN(0x3614, 0x361C, 0),
    C_361C = PSX_RSPAN(0x361C, 0x3620, 0), C_3620 = PSX_RSPAN(0x3620, 0x3634, 0),
    C_3634 = PSX_RSPAN(0x3634, 0x363C, 0), C_363C = PSX_RSPAN(0x363C, 0x3660, 0),
    C_3660 = PSX_RSPAN(0x3660, 0x366C, 0), C_366C = PSX_RSPAN(0x366C, 0x3674, 0),
    C_3674 = PSX_RSPAN(0x3674, 0x36B0, 3), C_36B0 = PSX_RSPAN(0x36B0, 0x36C0, 0),
    C_36C0 = PSX_RSPAN(0x36C0, 0x36C8, 0),
    C_36C8 = PSX_RSPAN(0x36C8, 0x36E0, 3),
};

/* Whether the name at a, as the open builds it (with the version suffix
 * unless it holds a ';'), fits the 36-byte buffer with its zero byte: the
 * host's bound, checked before the guest code copies. */
static int open_name_fits(CPUState* ctx, uint32_t a) {
    const uint32_t n = guest_strnlen(ctx, a, 36u);
    if (n >= 35u) return 0;
    for (uint32_t i = 0; i < n; ++i)
        if ((psx_native_span_byte(ctx->read_byte, a + i) & 0xFFu) == 0x3Bu) return 1;
    return n + guest_strnlen(ctx, ROM_VERSION, 36u) < 35u;
}

PSX_ROUTINE(Zovirarodu_func_1FC035B4) {
    PSX_ENTER(Zovirarodu_func_1FC035B4);
    PSX_BLOCK(C_35B4);
    SP -= 64u;
    SAVE(60, RA, 35B8);
    SAVE(56, S1, 35BC);
    SAVE(52, S0, 35C0);
    S0 = A0;
    S1 = A1;
    RCALL(R_STATUS, 35CC);
    RIF((V0 & 0x10u) == 0, 35EC, 35D8);
    RBLOCK(35D8);
    RCALL(R_MOUNT, 35E0);
    {
        const uint32_t failed = V0 == 0;
        V0 = 16; /* the branch's delay slot: the error code of a failed mount */
        RIF(failed, 36C0, 35EC);
    }
    RBLOCK(35EC); /* the name, upper-cased */
    if (!open_name_fits(ctx, S1)) {
        V0 = 22;
        PSX_GOTO(L_BFC036C0, ROM(36C0));
    }
    A0 = SP + 16u;
    A1 = S1;
    V1 = 0;
    RBLOCK(35F8);
    PSX_LBU(V0, A1);
    UPPER_OF(V0, 3604, 3600, 3608);
    PSX_SB(A0, V0, ROM(360C));
    RIF(V0 == 0, 3634, 3614);
    RBLOCK(3614);
    RIF(V0 != 0x3Bu, 3620, 361C);
    RBLOCK(361C);
    V1 = 1;
    RBLOCK(3620);
    A0 += 1u;
    A1 += 1u;
    RGOTO(35F8);
    RBLOCK(3634);
    RIF(V1 != 0, 3660, 363C);
    RBLOCK(363C); /* no ';': the version suffix */
    A0 = SP + 16u;
    A1 = ROM_VERSION;
    RCALL(R_APPEND, 3660);
    A0 = 0;
    A1 = SP + 16u;
    RCALL(R_FIND, 366C);
    RIF(V0 == 0xFFFFFFFFu, 36B0, 3674);
    RBLOCK(3674);
    V0 = DIR_CACHE + V0 * 24u;
    PSX_LW(V1, V0 + 4u, ROM(3678));
    PSX_SW(S0 + FCB_FIRST, V1, ROM(3680));
    PSX_SW(S0 + FCB_POS, 0, ROM(3684));
    PSX_LW(V1, V0 + 8u, ROM(3688));
    PSX_SW(S0 + FCB_SIZE, V1, ROM(3690));
    PSX_SW(S0 + FCB_ERROR, 0, ROM(3694));
    PSX_LW(V1, SIGNATURE, ROM(3698));
    PSX_SW(S0 + FCB_UNIT, V1, ROM(36A0));
    V0 = 0;
    RGOTO(36C8);
    RBLOCK(36B0);
    V0 = 2;
    RBLOCK(36C0);
    PSX_SW(S0 + FCB_ERROR, V0, ROM(36C0));
    V0 = 0xFFFFFFFFu;
    RBLOCK(36C8);
    LOAD(RA, 60, 36C8);
    LOAD(S1, 56, 36CC);
    LOAD(S0, 52, 36D0);
    SP += 64u;
    PSX_JUMP(RA);
}

/* ---- Read (a0 = file control block, a1 = destination, a2 = bytes): whole
 * sectors from a sector-aligned position below the size, after a status
 * check and a new mount with the same signature; v0 = the bytes of the
 * file read (the sectors past its end are read too), or -1. ---- */

enum {
    C_36E0 = PSX_RSPAN(0x36E0, 0x3704, 0), C_3704 = PSX_RSPAN(0x3704, 0x3710, 1),
    C_3710 = PSX_RSPAN(0x3710, 0x3718, 0), C_3718 = PSX_RSPAN(0x3718, 0x3724, 1),
    C_3724 = PSX_RSPAN(0x3724, 0x372C, 0), C_372C = PSX_RSPAN(0x372C, 0x3734, 0),
    C_3734 = PSX_RSPAN(0x3734, 0x373C, 0), C_373C = PSX_RSPAN(0x373C, 0x3744, 0),
    C_3744 = PSX_RSPAN(0x3744, 0x3750, 2), C_3750 = PSX_RSPAN(0x3750, 0x3770, 3),
    C_3770 = PSX_RSPAN(0x3770, 0x377C, 0), C_377C = PSX_RSPAN(0x377C, 0x378C, 2),
    C_378C = PSX_RSPAN(0x378C, 0x3790, 0), C_3790 = PSX_RSPAN(0x3790, 0x37C0, 0),
    C_37C0 = PSX_RSPAN(0x37C0, 0x37C8, 0), C_37C8 = PSX_RSPAN(0x37C8, 0x37D0, 0),
    C_37D0 = PSX_RSPAN(0x37D0, 0x37D8, 0), C_37D8 = PSX_RSPAN(0x37D8, 0x37F0, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC036E0) {
    PSX_ENTER(Zovirarodu_func_1FC036E0);
    PSX_BLOCK(C_36E0);
    SP -= 40u;
    SAVE(36, RA, 36E4);
    SAVE(32, S1, 36E8);
    SAVE(28, S0, 36EC);
    SAVE(44, A1, 36F0);
    S0 = A0;
    S1 = A2;
    RIF((A2 & 0x7FFu) != 0, 37C0, 3704);
    RBLOCK(3704);
    PSX_LW(V0, S0 + FCB_POS, ROM(3704));
    RIF((V0 & 0x7FFu) != 0, 37C0, 3710);
    RBLOCK(3710);
    RIF((int32_t)S1 < 0, 37C0, 3718);
    RBLOCK(3718);
    PSX_LW(V1, S0 + FCB_SIZE, ROM(3718));
    RIF(V0 >= V1, 37C0, 3724);
    RBLOCK(3724);
    RCALL(R_STATUS, 372C);
    RIF((V0 & 0x10u) != 0, 37C8, 3734);
    RBLOCK(3734);
    RCALL(R_MOUNT, 373C);
    RIF(V0 == 0, 37C8, 3744);
    RBLOCK(3744);
    PSX_LW(V0, S0 + FCB_UNIT, ROM(3744));
    PSX_LW(V1, SIGNATURE, ROM(3748));
    RIF(V0 != V1, 37C8, 3750);
    RBLOCK(3750);
    A0 = S1 >> 11;
    PSX_LW(V0, S0 + FCB_POS, ROM(3754));
    PSX_LW(A1, S0 + FCB_FIRST, ROM(3758));
    A1 += V0 >> 11;
    LOAD(A2, 44, 3760);
    RCALL(SECTOR_READ, 3770);
    RIF(V0 != S1 >> 11, 37C8, 377C);
    RBLOCK(377C);
    PSX_LW(V0, S0 + FCB_POS, ROM(377C));
    PSX_LW(V1, S0 + FCB_SIZE, ROM(3780));
    A0 = S1;
    RIF(V0 + S1 > V1, 378C, 3790);
    RBLOCK(378C);
    A0 = V1 - V0;
    RBLOCK(3790);
    V0 += A0;
    PSX_SW(S0 + FCB_POS, V0, ROM(3794));
    V0 = A0;
    RGOTO(37D8);
    RBLOCK(37C0);
    V0 = 22;
    RGOTO(37D0);
    RBLOCK(37C8);
    V0 = 16;
    RBLOCK(37D0);
    PSX_SW(S0 + FCB_ERROR, V0, ROM(37D0));
    V0 = 0xFFFFFFFFu;
    RBLOCK(37D8);
    LOAD(RA, 36, 37D8);
    LOAD(S1, 32, 37DC);
    LOAD(S0, 28, 37E0);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Next entry (a1 = record): after a lid opening, a new mount that must
 * keep the signature; the search must still be in the cached directory;
 * then the next match after RAM 0x52A8 fills the record. v0 = nonzero (the
 * address past the name copied in the cache), or 0. ---- */

enum {
    C_37F0 = PSX_RSPAN(0x37F0, 0x3808, 0), C_3808 = PSX_RSPAN(0x3808, 0x3810, 0),
    C_3810 = PSX_RSPAN(0x3810, 0x381C, 1), C_381C = PSX_RSPAN(0x381C, 0x3824, 0),
    C_3824 = PSX_RSPAN(0x3824, 0x3830, 1), C_3830 = PSX_RSPAN(0x3830, 0x3844, 0),
    C_3844 = PSX_RSPAN(0x3844, 0x3850, 1), C_3850 = PSX_RSPAN(0x3850, 0x3860, 2),
    C_3860 = PSX_RSPAN(0x3860, 0x3878, 1), C_3878 = PSX_RSPAN(0x3878, 0x3880, 0),
    C_3880 = PSX_RSPAN(0x3880, 0x38B4, 2), C_38B4 = PSX_RSPAN(0x38B4, 0x38E0, 1),
    C_38E0 = PSX_RSPAN(0x38E0, 0x38E4, 0),
    C_38E4 = PSX_RSPAN(0x38E4, 0x38FC, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC037F0) {
    PSX_ENTER(Zovirarodu_func_1FC037F0);
    PSX_BLOCK(C_37F0);
    SP -= 32u;
    SAVE(28, RA, 37F4);
    SAVE(24, S2, 37F8);
    SAVE(20, S1, 37FC);
    SAVE(16, S0, 3800);
    S0 = A1;
    RCALL(R_STATUS, 3808);
    RIF((V0 & 0x10u) == 0, 3844, 3810);
    RBLOCK(3810);
    PSX_LW(S1, SIGNATURE, ROM(3810));
    RCALL(R_MOUNT, 381C);
    RIF(V0 == 0, 38E0, 3824);
    RBLOCK(3824);
    PSX_LW(V0, SIGNATURE, ROM(3824));
    RIF(V0 == S1, 3844, 3830);
    RBLOCK(3830); /* another disc */
    PSX_SW(SIGNATURE, S1, ROM(3830));
    RGOTO(38E0);
    RBLOCK(3844);
    PSX_LW(V0, SEARCH_RESTART, ROM(3844));
    RIF(V0 != 0, 3860, 3850);
    RBLOCK(3850);
    PSX_LW(V0, SEARCH_DIR, ROM(3850));
    PSX_LW(V1, DIR_NUMBER, ROM(3854));
    RIF(V0 != V1, 38E0, 3860);
    RBLOCK(3860);
    PSX_SW(SEARCH_RESTART, 0, ROM(3860));
    PSX_LW(A0, SEARCH_FOUND, ROM(3864));
    A0 += 1u;
    A1 = PATTERN;
    RCALL(R_FIND, 3878);
    RIF(V0 == 0xFFFFFFFFu, 38E0, 3880);
    RBLOCK(3880);
    PSX_SW(SEARCH_FOUND, V0, ROM(3880));
    A0 = DIR_CACHE + V0 * 24u;
    PSX_SW(S0 + 0x14u, 0, ROM(3890));
    PSX_LW(V1, A0 + 4u, ROM(3894));
    PSX_SW(S0 + 0x20u, V1, ROM(389C));
    PSX_LW(V1, A0 + 8u, ROM(38A0));
    PSX_SW(S0 + 0x18u, V1, ROM(38A8));
    V0 = A0 + 12u;
    A1 = S0;
    RBLOCK(38B4); /* the name: v0 ends past its zero byte, the result */
    PSX_LBU(V1, V0);
    PSX_SB(A1, V1, ROM(38B8));
    V0 += 1u;
    A1 += 1u;
    RIF(V1 != 0, 38B4, 38E4);
    RBLOCK(38E0);
    V0 = 0;
    RBLOCK(38E4);
    LOAD(RA, 28, 38E4);
    LOAD(S2, 24, 38E8);
    LOAD(S1, 20, 38EC);
    LOAD(S0, 16, 38F0);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- First entry (a1 = pattern, a2 = record): a new mount; the pattern
 * into RAM 0x5288 upper-cased (empty: 20 '?'; a '*' fills '?' to the 20th
 * character; 20 characters at most), the search restarted, the next entry.
 * v0 = its result, or 0. ---- */

enum {
    C_38FC = PSX_RSPAN(0x38FC, 0x3918, 0), C_3918 = PSX_RSPAN(0x3918, 0x3920, 0),
    C_3920 = PSX_RSPAN(0x3920, 0x3924, 0), C_3924 = PSX_RSPAN(0x3924, 0x3930, 1),
    C_3930 = PSX_RSPAN(0x3930, 0x3938, 0), C_3938 = PSX_RSPAN(0x3938, 0x3948, 0),
    C_3948 = PSX_RSPAN(0x3948, 0x3950, 0), C_3950 = PSX_RSPAN(0x3950, 0x3958, 0),
    C_3958 = PSX_RSPAN(0x3958, 0x3960, 0), C_3960 = PSX_RSPAN(0x3960, 0x396C, 1),
    C_396C = PSX_RSPAN(0x396C, 0x3974, 0), C_3974 = PSX_RSPAN(0x3974, 0x397C, 0),
    C_397C = PSX_RSPAN(0x397C, 0x3984, 0), C_3984 = PSX_RSPAN(0x3984, 0x3988, 0),
    C_3988 = PSX_RSPAN(0x3988, 0x39B8, 0), C_39B8 = PSX_RSPAN(0x39B8, 0x39C0, 0),
    C_39C0 = PSX_RSPAN(0x39C0, 0x39CC, 0), C_39CC = PSX_RSPAN(0x39CC, 0x39D8, 0),
    C_39D8 = PSX_RSPAN(0x39D8, 0x39E8, 0), C_39E8 = PSX_RSPAN(0x39E8, 0x39F4, 0),
    C_39F4 = PSX_RSPAN(0x39F4, 0x3A0C, 2), C_3A0C = PSX_RSPAN(0x3A0C, 0x3A18, 1),
    C_3A18 = PSX_RSPAN(0x3A18, 0x3A1C, 0), C_3A1C = PSX_RSPAN(0x3A1C, 0x3A30, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC038FC) {
    PSX_ENTER(Zovirarodu_func_1FC038FC);
    PSX_BLOCK(C_38FC);
    SP -= 24u;
    SAVE(20, RA, 3900);
    SAVE(16, S0, 3904);
    SAVE(24, A0, 3908);
    SAVE(32, A2, 390C);
    S0 = A1;
    RCALL(R_MOUNT, 3918);
    RIF(V0 == 0, 3A18, 3920);
    RBLOCK(3920); /* the pattern's length */
    A1 = S0;
    RBLOCK(3924);
    PSX_LB(V1, A1);
    A1 += 1u;
    RIF(V1 != 0, 3924, 3930);
    RBLOCK(3930);
    RIF(A1 - 1u != S0, 3958, 3938);
    RBLOCK(3938); /* empty: 20 '?' */
    V0 = PATTERN;
    A0 = PATTERN_END;
    V1 = 0x3Fu;
    RBLOCK(3948);
    PSX_SB(V0, V1, ROM(3948));
    V0 += 1u;
    RIF(V0 != A0, 3948, 3950);
    RBLOCK(3950);
    PSX_SB(PATTERN_END, 0, ROM(3950));
    RGOTO(39F4);
    RBLOCK(3958);
    V0 = PATTERN;
    A1 = S0;
    RBLOCK(3960);
    PSX_LBU(V1, A1);
    RIF(V1 == 0, 39E8, 396C);
    RBLOCK(396C);
    RIF(V1 == 0x2Au, 39B8, 3974);
    RBLOCK(3974);
    UPPER_OF(V1, 3984, 397C, 3988);
    PSX_SB(V0, V1, ROM(3988));
    V0 += 1u;
    A1 += 1u;
    RIF(V0 != PATTERN_END, 3960, 39E8); /* 20 characters at most */
    RBLOCK(39B8); /* '*': unless the copy stands at the end already */
    RIF(V0 >= PATTERN_END, 39D8, 39C0);
    RBLOCK(39C0); /* '?' up to the end, then the zero there */
    V1 = 0x3Fu;
    PSX_SB(V0, V1, ROM(39C4));
    V0 += 1u;
    RIF(V0 < PATTERN_END, 39C0, 39CC);
    RBLOCK(39CC);
    PSX_SB(PATTERN_END, 0, ROM(39CC));
    RGOTO(39F4);
    RBLOCK(39D8);
    PSX_SB(V0, 0, ROM(39D8));
    RGOTO(39F4);
    RBLOCK(39E8);
    PSX_SB(V0, 0, ROM(39E8));
    RBLOCK(39F4);
    PSX_SW(SEARCH_FOUND, 0, ROM(39F4));
    V0 = 1;
    PSX_SW(SEARCH_RESTART, V0, ROM(39FC));
    LOAD(A0, 24, 3A00);
    LOAD(A1, 32, 3A04);
    RCALL(ROM(37F0), 3A0C);
    PSX_LW(V1, DIR_NUMBER, ROM(3A0C));
    PSX_SW(SEARCH_DIR, V1, ROM(3A10));
    RGOTO(3A1C);
    RBLOCK(3A18);
    V0 = 0;
    RBLOCK(3A1C);
    LOAD(RA, 20, 3A1C);
    LOAD(S0, 16, 3A20);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Current directory (a1): copied upper-cased to RAM 0x5E38 (127
 * characters at most), then the mount (a tail call). ---- */

enum {
    C_3A30 = PSX_RSPAN(0x3A30, 0x3A3C, 0), C_3A3C = PSX_RSPAN(0x3A3C, 0x3A48, 1),
    C_3A48 = PSX_RSPAN(0x3A48, 0x3A50, 0), C_3A50 = PSX_RSPAN(0x3A50, 0x3A54, 0),
    C_3A54 = PSX_RSPAN(0x3A54, 0x3A6C, 0), C_3A6C = PSX_RSPAN(0x3A6C, 0x3A78, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC03A30) {
    PSX_ENTER(Zovirarodu_func_1FC03A30);
    PSX_BLOCK(C_3A30);
    A0 = CURRENT_DIR;
    RBLOCK(3A3C);
    PSX_LBU(V0, A1);
    UPPER_OF(V0, 3A50, 3A48, 3A54);
    PSX_SB(A0, V0, ROM(3A54));
    A0 += 1u;
    A1 += 1u;
    RIF(V0 != 0 && A0 != CURRENT_DIR_END, 3A3C, 3A6C);
    RBLOCK(3A6C);
    PSX_SB(CURRENT_DIR_END, 0, ROM(3A6C));
    PSX_JUMP(R_MOUNT);
}
