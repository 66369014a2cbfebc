/* The debug-port print of the ROM: a small formatted print of its own that
 * writes every byte to the expansion-2 debug port 0x1F802080, and its two
 * writers (a run of bytes, one byte). */
#include "rom_services.h"

/* ---- a1 bytes from a0, each through the port writer. ---- */

enum {
    C_91B0 = PSX_RSPAN(0x91B0, 0x91B8, 0), C_91B8 = PSX_RSPAN(0x91B8, 0x91CC, 1),
    C_91CC = PSX_RSPAN(0x91CC, 0x91D8, 0), C_91D8 = PSX_RSPAN(0x91D8, 0x91E0, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC09198) {
    PSX_ENTER(Zovirarodu_func_1FC09198);
    PSX_BLOCK(PSX_RSPAN(0x9198, 0x91B0, 0));
    FRAME_OPEN(32);
    SAVE(24, S1, 919C);
    SAVE(20, S0, 91A0);
    SAVE(28, RA, 91A4);
    S0 = A0;
    S1 = A0 + A1;
    RBLOCK(91B0);
    RIF(S0 == S1, 91D8, 91B8);
    RBLOCK(91B8);
    PSX_LB(A0, S0);
    S0 += 1u;
    RCALL(ROM(8360), 91CC);
    RGOTO(91B0);
    RBLOCK(91D8);
    LOAD(RA, 28, 91D8);
    LOAD(S1, 24, 91DC);
    LOAD(S0, 20, 91E0);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- The byte at a0, as a tail call of the port writer. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC091E0) {
    PSX_ENTER(Zovirarodu_func_1FC091E0);
    PSX_BLOCK(PSX_RSPAN(0x91E0, 0x91EC, 1));
    PSX_LB(A0, A0);
    PSX_JUMP(ROM(8360));
}

/* ---- The debug-port formatted print: '%', a decimal width, and c, d, i, u,
 * s, x, p; everything goes out a byte at a time through the two writers
 * below (no buffer). The width pads only strings. a0 the pending literal
 * text, a1 the scan; s1 the conversion letter's address, s2 the digit
 * table, s3 '%', s4 the width, s5 the argument, s6 and s7 the conversions'
 * own; the next argument's address is kept at sp+0x38. ---- */

/* a1 = the length of the string at base, counted in the loop at x. */
#define COUNT_BYTES(x, base)  \
    RBLOCK(x);                \
    PSX_LB(V0, (base) + A1);  \
    if (V0 != 0) {            \
        A1 += 1u;             \
        RGOTO(x);             \
    }

#define ONE_BYTE ROM(91E0)
#define BYTES ROM(9198)
#define NEXT_ARG(dst, pc)                               \
    do {                                                \
        LOAD(V1, 0x38, pc);                             \
        PSX_LW(dst, V1, ROM(pc) + 4u);                  \
        SAVE(0x38, V1 + 4u, pc);                        \
    } while (0)

enum { C_9224 = PSX_RSPAN(0x9224, 0x923C, 0),
       C_923C = PSX_RSPAN(0x923C, 0x9240, 0),
       C_9240 = PSX_RSPAN(0x9240, 0x9250, 0),
       C_9250 = PSX_RSPAN(0x9250, 0x9260, 0),
       C_9260 = PSX_RSPAN(0x9260, 0x9268, 0),
       C_9268 = PSX_RSPAN(0x9268, 0x9270, 0),
       C_9270 = PSX_RSPAN(0x9270, 0x9274, 0),
       C_9274 = PSX_RSPAN(0x9274, 0x9290, 0),
       C_9290 = PSX_RSPAN(0x9290, 0x929C, 0),
       C_929C = PSX_RSPAN(0x929C, 0x92A4, 0),
       C_92A4 = PSX_RSPAN(0x92A4, 0x92AC, 0),
       C_92AC = PSX_RSPAN(0x92AC, 0x92B4, 0),
       C_92B4 = PSX_RSPAN(0x92B4, 0x92BC, 0),
       C_92BC = PSX_RSPAN(0x92BC, 0x92C0, 0),
       C_92C0 = PSX_RSPAN(0x92C0, 0x92CC, 0),
       C_92CC = PSX_RSPAN(0x92CC, 0x92D4, 0),
       C_92D4 = PSX_RSPAN(0x92D4, 0x92E0, 0),
       C_92E0 = PSX_RSPAN(0x92E0, 0x92F8, 0),
       C_92F8 = PSX_RSPAN(0x92F8, 0x9304, 0),
       C_9304 = PSX_RSPAN(0x9304, 0x9310, 0),
       C_9310 = PSX_RSPAN(0x9310, 0x9328, 0),
       C_9328 = PSX_RSPAN(0x9328, 0x9334, 0),
       C_9334 = PSX_RSPAN(0x9334, 0x9338, 0),
       C_9338 = PSX_RSPAN(0x9338, 0x9348, 0),
       C_9348 = PSX_RSPAN(0x9348, 0x935C, 0),
       C_935C = PSX_RSPAN(0x935C, 0x9368, 0),
       C_9368 = PSX_RSPAN(0x9368, 0x9370, 0),
       C_9370 = PSX_RSPAN(0x9370, 0x9374, 0),
       C_9374 = PSX_RSPAN(0x9374, 0x939C, 0),
       C_939C = PSX_RSPAN(0x939C, 0x93B0, 0),
       C_93B0 = PSX_RSPAN(0x93B0, 0x93B8, 0),
       C_93B8 = PSX_RSPAN(0x93B8, 0x93C0, 0),
       C_93C0 = PSX_RSPAN(0x93C0, 0x93CC, 0),
       C_93CC = PSX_RSPAN(0x93CC, 0x93D4, 0),
       C_93D4 = PSX_RSPAN(0x93D4, 0x93DC, 0),
       C_93DC = PSX_RSPAN(0x93DC, 0x93E4, 0),
       C_93E4 = PSX_RSPAN(0x93E4, 0x9400, 0),
       C_9400 = PSX_RSPAN(0x9400, 0x9408, 0),
       C_9408 = PSX_RSPAN(0x9408, 0x9414, 0),
       C_9414 = PSX_RSPAN(0x9414, 0x941C, 0),
       C_941C = PSX_RSPAN(0x941C, 0x9424, 0),
       C_9424 = PSX_RSPAN(0x9424, 0x9430, 0),
       C_9430 = PSX_RSPAN(0x9430, 0x9454, 0),
       C_9454 = PSX_RSPAN(0x9454, 0x9464, 0),
       C_9464 = PSX_RSPAN(0x9464, 0x9470, 0),
       C_9470 = PSX_RSPAN(0x9470, 0x9474, 0),
       C_9474 = PSX_RSPAN(0x9474, 0x9480, 0),
       C_9480 = PSX_RSPAN(0x9480, 0x9488, 0),
       C_9488 = PSX_RSPAN(0x9488, 0x9494, 0),
       C_9494 = PSX_RSPAN(0x9494, 0x949C, 0),
       C_949C = PSX_RSPAN(0x949C, 0x94A4, 0),
       C_94A4 = PSX_RSPAN(0x94A4, 0x94AC, 0),
       C_94AC = PSX_RSPAN(0x94AC, 0x94C8, 0),
       C_94C8 = PSX_RSPAN(0x94C8, 0x94CC, 0),
       C_94CC = PSX_RSPAN(0x94CC, 0x94E0, 0),
       C_94E0 = PSX_RSPAN(0x94E0, 0x94E8, 0),
       C_94E8 = PSX_RSPAN(0x94E8, 0x94F4, 0),
       C_94F4 = PSX_RSPAN(0x94F4, 0x9508, 0),
       C_9508 = PSX_RSPAN(0x9508, 0x9510, 0),
       C_9510 = PSX_RSPAN(0x9510, 0x9518, 0),
       C_9518 = PSX_RSPAN(0x9518, 0x9520, 0),
       C_9520 = PSX_RSPAN(0x9520, 0x9528, 0),
       C_9528 = PSX_RSPAN(0x9528, 0x9530, 0),
       C_9530 = PSX_RSPAN(0x9530, 0x9538, 0),
       C_9538 = PSX_RSPAN(0x9538, 0x9560, 0),
       C_9560 = PSX_RSPAN(0x9560, 0x956C, 0),
       C_956C = PSX_RSPAN(0x956C, 0x957C, 0),
       C_957C = PSX_RSPAN(0x957C, 0x9584, 0),
       C_9584 = PSX_RSPAN(0x9584, 0x958C, 0),
       C_958C = PSX_RSPAN(0x958C, 0x9594, 0),
       C_9594 = PSX_RSPAN(0x9594, 0x95C0, 0),
       C_95C0 = PSX_RSPAN(0x95C0, 0x95C8, 0),
       C_95C8 = PSX_RSPAN(0x95C8, 0x95D0, 0),
       C_95D0 = PSX_RSPAN(0x95D0, 0x95D8, 0),
       C_95D8 = PSX_RSPAN(0x95D8, 0x95E8, 0),
       C_95E8 = PSX_RSPAN(0x95E8, 0x95F0, 0),
       C_95F0 = PSX_RSPAN(0x95F0, 0x95F8, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC091EC) {
    PSX_ENTER(Zovirarodu_func_1FC091EC);
    PSX_BLOCK(PSX_RSPAN(0x91EC, 0x9224, 0));
    FRAME_OPEN(104);
    SAVE(100, RA, 91F0);
    for (uint32_t i = 0; i < 8u; ++i) SAVE(68u + 4u * i, r[16 + i], 91F4);
    SAVE(108, A1, 9214);
    SAVE(112, A2, 9218);
    SAVE(116, A3, 921C);
    RIF(A0 == 0, 95F0, 9224);
    RBLOCK(9224);
    S2 = 0xBFC1E4C0u;
    S3 = 0x25u;
    V0 = SP + 108u;
    SAVE(0x38, V0, 9224);
    S0 = 0;
    A1 = A0;
    RBLOCK(923C);
    PSX_LB(V1, A1);
    RIF(V1 == S3, 9270, 9240);
    RBLOCK(9240);
    RIF(V1 != 0, 9250, 9260);
    RBLOCK(9250);
    A1 += 1u;
    RGOTO(923C);
    RBLOCK(9260); /* the end of the format: the pending text */
    A1 -= A0;
    RIF(A1 == 0, 95F0, 9268);
    RBLOCK(9268);
    PSX_CALL(BYTES, ROM(95F0));
    RBLOCK(9270);
    S1 = A1 + 1u;
    A1 -= A0;
    RCALL(BYTES, 9274);
    S4 = 0;
    RBLOCK(9290);
    PSX_LB(V1, S1);
    RIF(V1 - 0x30u >= 10u, 92A4, 929C);
    RBLOCK(929C);
    S4 = S4 * 10u + (V1 - 0x30u);
    S1 += 1u;
    RGOTO(9290);
    RBLOCK(92A4);
    RIF(V1 == 0x69u, 9334, 92AC);
    RBLOCK(92AC);
    RIF(V1 == 0x75u, 935C, 92B4);
    RBLOCK(92B4);
    if (V1 == 0x78u) RGOTO(94C8);
    RIF((int32_t)V1 > 0x75, 958C, 92BC);
    RBLOCK(92BC);
    RIF(V1 == 0x70u, 9530, 92C0);
    RBLOCK(92C0);
    if (V1 == 0x73u) RGOTO(93DC);
    RIF(V1 - 0x6Au < 11u, 958C, 92CC);
    RBLOCK(92CC);
    RIF(V1 == 0x25u, 9304, 92D4);
    RBLOCK(92D4);
    RIF(V1 == 0x63u, 9328, 92E0);
    RBLOCK(92E0);
    if (V1 == 0x64u) RGOTO(9334);
    RIF(V1 - 0x26u < 0x43u, 958C, 92F8);
    RBLOCK(92F8);
    RIF(V1 == 0, 9310, 958C);
    RBLOCK(9304);
    A0 = 0xBFC09F00u;
    PSX_CALL(ONE_BYTE, ROM(95D8));
    RBLOCK(9310); /* a '%' (and digits) at the end */
    A0 = 0xBFC09F00u;
    PSX_CALL(ONE_BYTE, ROM(95F0));
    RBLOCK(9328);
    NEXT_ARG(V0, 9328);
    SAVE(0x34, V0, 9328);
    A0 = SP + 0x34u;
    PSX_CALL(ONE_BYTE, ROM(95D8));
    RBLOCK(9334);
    NEXT_ARG(S5, 9334);
    RIF((int32_t)S5 >= 0, 9368, 9338);
    RBLOCK(9338);
    A0 = 0xBFC09F88u;
    RCALL(ONE_BYTE, 9348);
    S5 = 0u - S5;
    RGOTO(9368);
    RBLOCK(935C);
    NEXT_ARG(S5, 935C);
    RBLOCK(9368);
    PSX_SB(SP + 0x30u, 0, ROM(9368));
    S6 = SP + 0x30u;
    RGOTO(9374);
    RBLOCK(9370); /* the divide check of the division by 10 */
    PSX_BREAK(0x1C00u, ROM(9370));
    PSX_EXIT();
    RBLOCK(9374);
    PSX_DIVU(S5, 10u);
    PSX_MFHI(PSX_REG_V0);
    PSX_LBU(V0, S2 + V0);
    S6 -= 1u;
    PSX_SB(S6, V0, ROM(9374));
    V1 = S5 < 10u;
    PSX_MFLO(21);
    RIF(V1 == 0, 9374, 93B0);
    RBLOCK(93B0);
    A1 = 0;
    COUNT_BYTES(93B8, S6);
    RBLOCK(93CC);
    A0 = S6;
    PSX_CALL(BYTES, ROM(95D8));
    RBLOCK(93DC);
    NEXT_ARG(S5, 93DC);
    S7 = 0;
    RIF(S5 != 0, 9424, 93E4);
    RBLOCK(93E4); /* a null string: only padding */
    RIF((int32_t)S7 < (int32_t)S4, 9408, 95D8);
    RBLOCK(9408);
    A0 = 0xBFC09F84u;
    RCALL(ONE_BYTE, 941C);
    S7 += 1u;
    RGOTO(93E4);
    RBLOCK(9424);
    PSX_LB(V0, S5 + S7);
    if (V0 != 0) {
        S7 += 1u;
        RGOTO(9424);
    }
    RBLOCK(9454);
    RIF((int32_t)S7 < (int32_t)S4, 9470, 9488);
    RBLOCK(9470);
    A0 = 0xBFC09F84u;
    RCALL(ONE_BYTE, 9474);
    S7 += 1u;
    RGOTO(9454);
    RBLOCK(9488); /* measured again for the write */
    A1 = 0;
    COUNT_BYTES(949C, S5);
    RBLOCK(94A4);
    A0 = S5;
    PSX_CALL(BYTES, ROM(95D8));
    RBLOCK(94C8);
    NEXT_ARG(S5, 94C8);
    S6 = 28;
    S7 = 0;
    RBLOCK(94CC);
    V0 = S5 >> (S6 & 31u);
    RIF(V0 == 0 && S7 == 0, 9508, 94E8);
    RBLOCK(94E8);
    A0 = S2 + (V0 & 0xFu);
    S7 = 1;
    RCALL(ONE_BYTE, 9508);
    S6 -= 4u;
    RIF((int32_t)S6 >= 0, 94CC, 9510);
    RBLOCK(9510);
    RIF(S7 != 0, 95D8, 9520);
    RBLOCK(9520);
    A0 = 0xBFC09F1Cu;
    PSX_CALL(ONE_BYTE, ROM(95D8));
    RBLOCK(9530);
    NEXT_ARG(S5, 9530);
    A0 = 0xBFC09F8Cu;
    A1 = 2;
    RCALL(BYTES, 9538);
    S6 = 28;
    RBLOCK(956C);
    A0 = S2 + ((S5 >> (S6 & 31u)) & 0xFu);
    RCALL(ONE_BYTE, 9584);
    S6 -= 4u;
    RIF((int32_t)S6 >= 0, 956C, 95D8);
    RBLOCK(958C);
    A0 = 0xBFC09F90u;
    A1 = 22;
    RCALL(BYTES, 95C0);
    A0 = S1;
    RCALL(ONE_BYTE, 95D0);
    A0 = 0xBFC09FA8u;
    PSX_CALL(ONE_BYTE, ROM(95D8));
    RBLOCK(95D8); /* on after the conversion letter */
    A0 = A1 = S1 + 1u;
    RGOTO(923C);
    RBLOCK(939C);
    RGOTO(93B0);
    RBLOCK(93C0);
    RGOTO(93CC);
    RBLOCK(93D4);
    RGOTO(93DC);
    RBLOCK(9400);
    RGOTO(9408);
    RBLOCK(9414);
    RGOTO(941C);
    RBLOCK(9430);
    RGOTO(9454);
    RBLOCK(9464);
    RGOTO(9470);
    RBLOCK(9480);
    RGOTO(9488);
    RBLOCK(9494);
    RGOTO(949C);
    RBLOCK(94AC);
    RGOTO(94C8);
    RBLOCK(94E0);
    RGOTO(94E8);
    RBLOCK(94F4);
    RGOTO(9508);
    RBLOCK(9518);
    RGOTO(9520);
    RBLOCK(9528);
    RGOTO(9530);
    RBLOCK(9560);
    RGOTO(956C);
    RBLOCK(957C);
    RGOTO(9584);
    RBLOCK(9594);
    RGOTO(95C0);
    RBLOCK(95C8);
    RGOTO(95D0);
    RBLOCK(95E8);
    RGOTO(95F0);
    RBLOCK(95F0);
    LOAD(RA, 100, 95F0);
    for (uint32_t i = 0; i < 8u; ++i) LOAD(r[16 + i], 68u + 4u * i, 95F0);
    SP += 104u;
    PSX_JUMP(RA);
}
