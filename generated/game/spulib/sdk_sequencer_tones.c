/* Tone editing: the copies of tone and program entries between a loaded
 * bank and a buffer, the envelope word codec, the tone attribute editor
 * and its cases (reached through the game's tables at 0x800118F8 and
 * 0x80011958), the envelope offset word, and the controller routines that
 * edit the tones of a sequence's current program: the parameter and
 * tone-edit handler, the channel reset and the all-tones byte setters. */
#include "sdk_spu.h"

#define F_TONE_READ 0x80071CC4u
#define F_TONE_WRITE 0x80071F04u
#define F_PROGRAM_READ 0x800721ECu
#define F_ENV_SPLIT 0x80071BDCu
#define F_ENV_PACK 0x80071C38u
#define F_EDITOR 0x80071450u
#define F_REVERB_ON 0x8006F26Cu
#define F_REVERB_OFF 0x8006F28Cu
#define F_REVERB_MODE 0x8006F2ACu
#define F_REVERB_FEEDBACK 0x8006F3F8u
#define F_REVERB_DELAY 0x8006F438u
#define F_ENVELOPE_OFF 0x800722F8u
#define ATTRIBUTE_TABLE 0x800118F8u
#define ENVELOPE_TABLE 0x80011958u
#define EDITOR psx_alias_body_80071450
#define SELECTED_GROUP 0x8010EB7Bu

/* ---- Tone and program copies ------------------------------------------------------------ */

/* The tone entry's offset in the selected bank's tone table: tone s1 of
 * the selected program's group, 32 bytes each. */
#define TONE_OFFSET() (32u * SX16(LBU(SELECTED_GROUP) * 16u + S1))
static const uint8_t k_tone_bytes[14] = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13};

/* The frame of the three copies: s1, s0, ra (in the order order). */
#define COPY_FRAME_OPEN(x, first, second, third, o1, o2, o3) \
    SP -= 32u;                                             \
    SW(SP + (o1), first, x);                               \
    SW(SP + (o2), second, x);                              \
    SW(SP + (o3), third, x)
#define COPY_FRAME_CLOSE()       \
    RA = LW(SP + 0x18u);         \
    S1 = LW(SP + 0x14u);         \
    S0 = LW(SP + 0x10u);         \
    SP += 32u;                   \
    RETURN()

enum {
    C_71CC4 = PSX_KSPAN(0x71CC4, 0x71CFC, 1),
    C_71CFC = PSX_KSPAN(0x71CFC, 0x71D04, 0),
    C_71D04 = PSX_KSPAN(0x71D04, 0x71D10, 0),
    C_71D10 = PSX_KCOST(80, 34),
    C_71EEC = PSX_KSPAN(0x71EEC, 0x71F04, 3),
};

/* Tone a2 of program a1 in bank slot a0 into the buffer at a3; v0 = 0, or
 * -1 when the slot is not loaded. */
PSX_ROUTINE(func_80071CC4) {
    PSX_ENTER(func_80071CC4);
    BLOCK(71CC4);
    COPY_FRAME_OPEN(71CC8, S1, S0, RA, 0x14u, 0x10u, 0x18u);
    S1 = A2;
    A0 = SX16(A0);
    AT = SND_SLOT_STATE + A0;
    V1 = LBU(AT);
    V0 = 1;
    S0 = A3;
    RIF(V1 != 1u, 71CFC, 71D04);
    RBLOCK(71CFC);
    V0 = 0xFFFFFFFFu;
    RGOTO(71EEC);
    RBLOCK(71D04);
    A1 = SX16(A1);
    RCALL(F_SELECT, 71D10);
    V1 = TONE_OFFSET();
    for (uint32_t i = 0; i < 14u; ++i) {
        const uint32_t k = k_tone_bytes[i];
        V0 = LW(SND_TONES) + V1;
        SB_AT(S0 + k, LBU(V0 + k), G(71D30) + 12u * i);
    }
    V0 = LW(SND_TONES) + V1;
    for (uint32_t k = 0x10u; k < 0x18u; k += 2u) {
        V1 = LHU(V0 + k);
        SH_AT(S0 + k, V1, G(71EC0) + k);
    }
    V0 = 0;
    RBLOCK(71EEC);
    COPY_FRAME_CLOSE();
}

enum {
    C_71F04 = PSX_KSPAN(0x71F04, 0x71F50, 1),
    C_71F50 = PSX_KCOST(80, 34),
    C_720B8 = PSX_KSPAN(0x720B8, 0x720D0, 3),
};

/* The buffer at a3 into tone a2 of program a1 in bank slot a0. */
PSX_ROUTINE(func_80071F04) {
    PSX_ENTER(func_80071F04);
    BLOCK(71F04);
    COPY_FRAME_OPEN(71F08, S1, S0, RA, 0x14u, 0x10u, 0x18u);
    S1 = A2;
    A0 = SX16(A0);
    V1 = LBU(SND_SLOT_STATE + A0);
    V0 = 1;
    S0 = A3;
    if (V1 != 1u) {
        V0 = 0xFFFFFFFFu;
        RGOTO(720B8);
    }
    A1 = SX16(A1);
    RCALL(F_SELECT, 71F50);
    V1 = TONE_OFFSET();
    for (uint32_t i = 0; i < 14u; ++i) {
        const uint32_t k = k_tone_bytes[i];
        A0 = LBU(S0 + k);
        SB_AT(LW(SND_TONES) + V1 + k, A0, G(71F70) + 12u * i);
    }
    V1 = LW(SND_TONES) + V1;
    for (uint32_t k = 0x10u; k < 0x18u; k += 2u) {
        A0 = LHU(S0 + k);
        SH_AT(V1 + k, A0, G(72098) + k);
    }
    V0 = 0;
    RBLOCK(720B8);
    COPY_FRAME_CLOSE();
}

enum {
    C_721EC = PSX_KSPAN(0x721EC, 0x72220, 1),
    C_72220 = PSX_KSPAN(0x72220, 0x72228, 0),
    C_72228 = PSX_KSPAN(0x72228, 0x72238, 0),
    C_72238 = PSX_KSPAN(0x72238, 0x722E0, 12),
    C_722E0 = PSX_KSPAN(0x722E0, 0x722F8, 3),
};

/* Program a1 of bank slot a0 into the buffer at a2. */
PSX_ROUTINE(func_800721EC) {
    PSX_ENTER(func_800721EC);
    BLOCK(721EC);
    COPY_FRAME_OPEN(721F0, S1, RA, S0, 0x14u, 0x18u, 0x10u);
    A0 = SX16(A0);
    V1 = LBU(SND_SLOT_STATE + A0);
    V0 = 1;
    S1 = A2;
    RIF(V1 != 1u, 72220, 72228);
    RBLOCK(72220);
    V0 = 0xFFFFFFFFu;
    RGOTO(722E0);
    RBLOCK(72228);
    S0 = SX16(A1);
    A1 = S0;
    RCALL(F_SELECT, 72238);
    S0 <<= 4;
    for (uint32_t k = 0; k < 5u; ++k) SB_AT(S1 + k, LBU(LW(SND_PROGRAMS) + S0 + k), G(72248) + 12u * k);
    S0 = LW(SND_PROGRAMS) + S0;
    V0 = 0;
    V1 = LHU(S0 + 6u);
    SH(S1 + 6u, V1, 722D8);
    RBLOCK(722E0);
    COPY_FRAME_CLOSE();
}

/* ---- Envelope offset word ----------------------------------------------------------------- */

enum {
    C_720D0 = PSX_KSPAN(0x720D0, 0x720E4, 0),
};

PSX_ROUTINE(func_800720D0) {
    PSX_ENTER(func_800720D0);
    BLOCK(720D0);
    AT = 0x800E0000u;
    V0 = 2;
    SH(SND_ENV2_OFFSET, V0, 720D8);
    RETURN();
}

enum {
    C_722F8 = PSX_KSPAN(0x722F8, 0x72308, 0),
};

PSX_ROUTINE(func_800722F8) {
    PSX_ENTER(func_800722F8);
    BLOCK(722F8);
    AT = 0x800E0000u;
    SH(SND_ENV2_OFFSET, 0, 722FC);
    RETURN();
}

/* ---- Envelope word codec ------------------------------------------------------------------- */

enum {
    C_71BDC = PSX_KSPAN(0x71BDC, 0x71C38, 0),
};

/* The words a0 and a1 into the envelope record at a2. */
PSX_ROUTINE(func_80071BDC) {
    PSX_ENTER(func_80071BDC);
    BLOCK(71BDC);
    SH(A2 + 0x0Au, A0 & 0x8000u, 71BE4);
    SH(A2 + 0x0Cu, A1 & 0x8000u, 71BEC);
    SH(A2 + 0x10u, A1 & 0x4000u, 71BF4);
    SH(A2 + 0x0Eu, A1 & 0x20u, 71BFC);
    V1 = (A0 >> 4) & 0xFu;
    V0 = (A0 >> 8) & 0x7Fu;
    A0 &= 0xFu;
    SH(A2 + 0x00u, V0, 71C10);
    V0 = (A1 >> 6) & 0x7Fu;
    A1 &= 0x1Fu;
    SH(A2 + 0x02u, V1, 71C24);
    SH(A2 + 0x04u, A0, 71C28);
    SH(A2 + 0x06u, V0, 71C2C);
    SH(A2 + 0x08u, A1, 71C34);
    RETURN();
}

enum {
    C_71C38 = PSX_KSPAN(0x71C38, 0x71C6C, 3),
    C_71C6C = PSX_KSPAN(0x71C6C, 0x71C70, 0),
    C_71C70 = PSX_KSPAN(0x71C70, 0x71CC4, 5),
};

/* The envelope record at a0 into the words at a1 and a2. */
PSX_ROUTINE(func_80071C38) {
    PSX_ENTER(func_80071C38);
    BLOCK(71C38);
    A3 = A0;
    A0 = 0xFFFF8000u;
    V0 = LH(A3 + 0x0Cu);
    V1 = LH(A3 + 0x10u);
    T1 = (V0 != 0 ? 0xFFFFFFFFu : 0u) & A0;
    V0 = LH(A3 + 0x0Au);
    T0 = T1;
    T2 = (V0 != 0 ? 0xFFFFFFFFu : 0u) & A0;
    RIF(V1 == 0, 71C70, 71C6C);
    RBLOCK(71C6C);
    T0 = T1 | 0x4000u;
    RBLOCK(71C70);
    A0 = LHU(A3 + 0x00u);
    V0 = LHU(A3 + 0x02u);
    V1 = LHU(A3 + 0x04u);
    V1 &= 0xFu;
    V0 = (V0 << 4) & 0xFFu;
    A0 = ((A0 << 8) & 0x7F00u) | T2 | V0 | V1;
    V0 = LHU(A3 + 0x06u);
    V1 = LHU(A3 + 0x08u);
    SH(A1, A0, 71CA4);
    V1 &= 0x1Fu;
    V0 = ((V0 << 6) & 0x1FC0u) | T0;
    T0 = V0 | V1;
    SH(A2, T0, 71CBC);
    RETURN();
}

/* ---- Tone attribute editor -------------------------------------------------------------------- */

enum {
    C_71450 = PSX_KSPAN(0x71450, 0x714B4, 2),
    C_714B4 = PSX_KSPAN(0x714B4, 0x714CC, 0),
    C_714CC = PSX_KSPAN(0x714CC, 0x714E8, 1),
    C_714E8 = PSX_KSPAN(0x714E8, 0x714F0, 0),
    C_714F0 = PSX_KSPAN(0x714F0, 0x71514, 0),
    C_71514 = PSX_KSPAN(0x71514, 0x71520, 0),
    C_71520 = PSX_KSPAN(0x71520, 0x71528, 0),
    C_71528 = PSX_KSPAN(0x71528, 0x71530, 0),
    C_71530 = PSX_KSPAN(0x71530, 0x71538, 0),
    C_71538 = PSX_KSPAN(0x71538, 0x71540, 0),
    C_71540 = PSX_KSPAN(0x71540, 0x71548, 0),
    C_71548 = PSX_KSPAN(0x71548, 0x71550, 0),
    C_71550 = PSX_KSPAN(0x71550, 0x71558, 0),
    C_71558 = PSX_KSPAN(0x71558, 0x71560, 0),
    C_71560 = PSX_KSPAN(0x71560, 0x71568, 0),
    C_71568 = PSX_KSPAN(0x71568, 0x7156C, 0),
    C_7156C = PSX_KSPAN(0x7156C, 0x7158C, 0),
    C_7158C = PSX_KSPAN(0x7158C, 0x71594, 0),
    C_71594 = PSX_KSPAN(0x71594, 0x715A4, 2),
    C_715A4 = PSX_KSPAN(0x715A4, 0x715BC, 0),
    C_715BC = PSX_KSPAN(0x715BC, 0x715D8, 1),
    C_715D8 = PSX_KSPAN(0x715D8, 0x715E4, 0),
    C_715E4 = PSX_KSPAN(0x715E4, 0x715F4, 0),
    C_715F4 = PSX_KSPAN(0x715F4, 0x715FC, 0),
    C_715FC = PSX_KSPAN(0x715FC, 0x71604, 0),
    C_71604 = PSX_KSPAN(0x71604, 0x71610, 0),
    C_71610 = PSX_KSPAN(0x71610, 0x71620, 0),
    C_71620 = PSX_KSPAN(0x71620, 0x7162C, 0),
    C_7162C = PSX_KSPAN(0x7162C, 0x7163C, 0),
    C_7163C = PSX_KSPAN(0x7163C, 0x71648, 0),
    C_71648 = PSX_KSPAN(0x71648, 0x71650, 0),
    C_71650 = PSX_KSPAN(0x71650, 0x71658, 0),
    C_71658 = PSX_KSPAN(0x71658, 0x7165C, 0),
    C_7165C = PSX_KSPAN(0x7165C, 0x71668, 0),
    C_71668 = PSX_KSPAN(0x71668, 0x71670, 0),
    C_71670 = PSX_KSPAN(0x71670, 0x71678, 0),
    C_71678 = PSX_KSPAN(0x71678, 0x7167C, 0),
    C_7167C = PSX_KSPAN(0x7167C, 0x71690, 0),
    C_71690 = PSX_KSPAN(0x71690, 0x716B0, 0),
    C_716B0 = PSX_KSPAN(0x716B0, 0x716B8, 0),
    C_716B8 = PSX_KSPAN(0x716B8, 0x716C0, 0),
    C_716C0 = PSX_KSPAN(0x716C0, 0x716C8, 0),
    C_716C8 = PSX_KSPAN(0x716C8, 0x716D4, 0),
    C_716D4 = PSX_KSPAN(0x716D4, 0x716DC, 0),
    C_716DC = PSX_KSPAN(0x716DC, 0x716E4, 0),
    C_716E4 = PSX_KSPAN(0x716E4, 0x716EC, 0),
    C_716EC = PSX_KSPAN(0x716EC, 0x716F4, 0),
    C_716F4 = PSX_KSPAN(0x716F4, 0x7171C, 7),
};

/* One attribute of tone a2 of program a1 in bank slot a0: the tone entry
 * copy and envelope record passed by value (at sp+0x3C and sp+0x5C of the
 * frame), the function number at sp+0x70 and the value byte at sp+0x74.
 * s2, s4, s5 the bank, program and tone as received, s3 the function
 * number, s1 the value; the cases are the shared body. */
PSX_ROUTINE(func_80071450) {
    PSX_ENTER(func_80071450);
    BLOCK(71450);
    SP -= 48u;
    T0 = A2;
    V0 = A0;
    V1 = A1;
    A0 = SX16(A0);
    A1 = SX16(A1);
    SW(SP + 0x10u, S0, 71468);
    S0 = LW(SP + 0x70u);
    A2 = SX16(T0);
    SW(SP + 0x14u, S1, 71478);
    S1 = LBU(SP + 0x74u);
    SW(SP + 0x3Cu, A3, 71480);
    A3 = SP + 0x3Cu;
    SW(SP + 0x18u, S2, 71488);
    S2 = V0;
    SW(SP + 0x20u, S4, 71490);
    S4 = V1;
    SW(SP + 0x24u, S5, 71498);
    S5 = T0;
    SW(SP + 0x28u, RA, 714A0);
    SW(SP + 0x1Cu, S3, 714AC);
    RCALL(F_TONE_READ, 714B4);
    S3 = S0;
    S0 = SX16(S0);
    V0 = S0 << 2;
    RIF(S0 >= 23u, 716F4, 714CC);
    RBLOCK(714CC);
    AT = ATTRIBUTE_TABLE + V0;
    V0 = LW(AT);
    PSX_JUMP(V0);
    ALIAS_AT(EDITOR, 716F4);
    ALIAS_AT(EDITOR, 71514);
    ALIAS_AT(EDITOR, 71520);
    ALIAS_AT(EDITOR, 71528);
    ALIAS_AT(EDITOR, 71530);
    ALIAS_AT(EDITOR, 71538);
    ALIAS_AT(EDITOR, 71540);
    ALIAS_AT(EDITOR, 71548);
    ALIAS_AT(EDITOR, 71550);
    ALIAS_AT(EDITOR, 71558);
    ALIAS_AT(EDITOR, 7156C);
    ALIAS_AT(EDITOR, 7158C);
    ALIAS_AT(EDITOR, 715A4);
    ALIAS_AT(EDITOR, 715BC);
    ALIAS_AT(EDITOR, 71648);
    ALIAS_AT(EDITOR, 71650);
    ALIAS_AT(EDITOR, 71658);
    ALIAS_AT(EDITOR, 7165C);
    ALIAS_AT(EDITOR, 71668);
    ALIAS_AT(EDITOR, 7167C);
    ALIAS_AT(EDITOR, 71690);
    ALIAS_AT(EDITOR, 716B0);
    ALIAS_AT(EDITOR, 716C0);
    ALIAS_AT(EDITOR, 716D4);
    ALIAS_AT(EDITOR, 716E4);
}

/* The tone, program and bank as received, for a copy. */
#define EDITOR_TONE_ARGS()  \
    A0 = SX16(S2);          \
    A1 = SX16(S4);          \
    A2 = SX16(S5)
/* A byte of the tone entry copy := the value, then tail x. */
#define COPY_BYTE_CASE(x, off, tail) \
    RBLOCK(x);                       \
    SB(SP + (off), S1, x);           \
    RGOTO(tail)
/* A field of the envelope record := the value (and its mode := mode). */
#define ENVELOPE_CASE(x, field) \
    RBLOCK(x);                  \
    SH(SP + (field), S1, x);    \
    RGOTO(7167C)
#define ENVELOPE_MODE_CASE(x, mode_field, mode, field) \
    RBLOCK(x);                                         \
    if (mode) V0 = 1;                                  \
    SH(SP + (mode_field), (mode), x);                  \
    SH(SP + (field), S1, x);                           \
    RGOTO(7167C)

PSX_ALIAS_ROUTINE(psx_alias_body_80071450) {
    PSX_ALIAS_ENTER(psx_alias_body_80071450);
    /* Any other entry: nothing. */
    PSX_EXIT();
    COPY_BYTE_CASE(714E8, 0x3Cu, 7156C);
    /* The mode byte: written back at once, then the reverb follows. */
    RBLOCK(714F0);
    SB(SP + 0x3Du, S1, 714F0);
    EDITOR_TONE_ARGS();
    A3 = SP + 0x3Cu;
    RCALL(F_TONE_WRITE, 71514);
    A0 = S1;
    V0 = 1;
    RIF(S1 != 0, 71530, 71520);
    RBLOCK(71520);
    RCALL(F_REVERB_OFF, 71528);
    RGOTO(716F4);
    RBLOCK(71530);
    V0 = 2;
    RIF(S1 == 1u, 716F4, 71538);
    RBLOCK(71538);
    V0 = 3;
    RIF(S1 == 2u, 716F4, 71540);
    RBLOCK(71540);
    V0 = 4;
    RIF(S1 == 3u, 716F4, 71548);
    RBLOCK(71548);
    RIF(S1 != 4u, 716F4, 71550);
    RBLOCK(71550);
    RCALL(F_REVERB_ON, 71558);
    RGOTO(716F4);
    COPY_BYTE_CASE(71560, 0x42u, 7156C);
    RBLOCK(71568);
    SB(SP + 0x43u, S1, 71568);
    /* Write-back. */
    RBLOCK(7156C);
    EDITOR_TONE_ARGS();
    A3 = SP + 0x3Cu;
    RCALL(F_TONE_WRITE, 7158C);
    RGOTO(716F4);
    /* Envelope attributes: split, then the envelope table. */
    RBLOCK(71594);
    A0 = LHU(SP + 0x4Cu);
    A1 = LHU(SP + 0x4Eu);
    A2 = SP + 0x5Cu;
    RCALL(F_ENV_SPLIT, 715A4);
    V1 = SX16(S3 - 4u);
    V0 = V1 << 2;
    RIF(V1 > 10u, 7167C, 715BC);
    RBLOCK(715BC);
    AT = ENVELOPE_TABLE + V0;
    V0 = LW(AT);
    PSX_JUMP(V0);
    ENVELOPE_MODE_CASE(715D8, 0x66u, 0u, 0x5Cu);
    ENVELOPE_MODE_CASE(715E4, 0x66u, 1u, 0x5Cu);
    ENVELOPE_CASE(715F4, 0x5Eu);
    ENVELOPE_CASE(715FC, 0x60u);
    ENVELOPE_MODE_CASE(71604, 0x68u, 0u, 0x62u);
    ENVELOPE_MODE_CASE(71610, 0x68u, 1u, 0x62u);
    ENVELOPE_MODE_CASE(71620, 0x6Au, 0u, 0x64u);
    ENVELOPE_MODE_CASE(7162C, 0x6Au, 1u, 0x64u);
    /* Sustain direction: 1..0x3F increase, 0x40..0x7F decrease, others
     * leave it as split. */
    RBLOCK(7163C);
    V0 = (S1 & 0xC0u) == 0 ? 1u : 0u;
    RIF(S1 == 0, 71658, 71648);
    RBLOCK(71648);
    A0 = V0;
    V0 = S1 - 0x40u;
    RIF(A0 == 1u, 71650, 7165C);
    RBLOCK(71650);
    SH(SP + 0x6Cu, 0, 71650);
    RGOTO(7167C);
    RBLOCK(71658);
    V0 = S1 - 0x40u;
    RBLOCK(7165C);
    RIF(V0 >= 0x40u, 7167C, 71668);
    RBLOCK(71668);
    V0 = 1;
    SH(SP + 0x6Cu, V0, 71668);
    RGOTO(7167C);
    COPY_BYTE_CASE(71670, 0x45u, 7167C);
    RBLOCK(71678);
    SB(SP + 0x46u, S1, 71678);
    /* Pack and write-back. */
    RBLOCK(7167C);
    A0 = SP + 0x5Cu;
    A1 = SP + 0x4Cu;
    A2 = SP + 0x4Eu;
    S0 = SP + 0x3Cu;
    RCALL(F_ENV_PACK, 71690);
    EDITOR_TONE_ARGS();
    A3 = S0;
    RCALL(F_TONE_WRITE, 716B0);
    RGOTO(716F4);
    /* The reverb entries. */
    RBLOCK(716B8);
    A0 = S1;
    RCALL(F_REVERB_MODE, 716C0);
    RGOTO(716F4);
    RBLOCK(716C8);
    A0 = S1;
    A1 = S1;
    RCALL(F_REVERB_DEPTH, 716D4);
    RGOTO(716F4);
    RBLOCK(716DC);
    A0 = S1;
    RCALL(F_REVERB_FEEDBACK, 716E4);
    RGOTO(716F4);
    RBLOCK(716EC);
    A0 = S1;
    RCALL(F_REVERB_DELAY, 716F4);
    RA = LW(SP + 0x28u);
    S5 = LW(SP + 0x24u);
    S4 = LW(SP + 0x20u);
    S3 = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 48u;
    RETURN();
}

/* ---- The sequence's tones: shared set-up -------------------------------------------------------- */

/* The record of slot a0, sequence a1 (sign-extended) into s2. */
#define SEQ_RECORD_172(slot, seq) (LW(SND_SEQ_TABLE + SX16(slot) * 4u) + SX16(seq) * 172u)
/* A read or write of tone a2 of the current channel's program: bank and
 * program as the record holds them (c: the record plus the channel). */
#define TONE_CALL_ARGS(c, buffer) \
    A0 = LH(S2 + SR_BANK);        \
    A1 = LBU((c) + SR_PROGRAM);   \
    A3 = (buffer)

/* ---- Parameter and tone-edit controller ------------------------------------------------------------ */

enum {
    C_70E70 = PSX_KSPAN(0x70E70, 0x70F0C, 4),
    C_70F0C = PSX_KSPAN(0x70F0C, 0x70F1C, 1),
    C_70F1C = PSX_KSPAN(0x70F1C, 0x70F2C, 1),
    C_70F2C = PSX_KSPAN(0x70F2C, 0x70F40, 0),
    C_70F40 = PSX_KSPAN(0x70F40, 0x70F50, 1),
    C_70F50 = PSX_KSPAN(0x70F50, 0x70F58, 0),
    C_70F58 = PSX_KSPAN(0x70F58, 0x70F7C, 2),
    C_70F7C = PSX_KSPAN(0x70F7C, 0x70F8C, 1),
    C_70F8C = PSX_KSPAN(0x70F8C, 0x70F9C, 1),
    C_70F9C = PSX_KSPAN(0x70F9C, 0x70FAC, 1),
    C_70FAC = PSX_KCOST(4, 1),
    C_70E74 = PSX_KCOST(10, 2),
    C_70FE0 = PSX_KSPAN(0x70FE0, 0x71000, 2),
    C_71000 = PSX_KSPAN(0x71000, 0x71014, 1),
    C_71014 = PSX_KSPAN(0x71014, 0x71024, 1),
    C_71024 = PSX_KSPAN(0x71024, 0x71034, 1),
    C_71034 = PSX_KCOST(4, 1),
    C_70E78 = PSX_KCOST(10, 2),
    C_710AC = PSX_KCOST(8, 3),
    C_710C8 = PSX_KCOST(5, 1),
    C_710DC = PSX_KSPAN(0x710DC, 0x710E4, 1),
    C_710E4 = PSX_KSPAN(0x710E4, 0x710EC, 0),
    C_710EC = PSX_KSPAN(0x710EC, 0x710FC, 1),
    C_710FC = PSX_KCOST(4, 1),
    C_70E7C = PSX_KCOST(10, 2),
    C_7115C = PSX_KCOST(8, 3),
    C_71178 = PSX_KCOST(5, 1),
    C_7118C = PSX_KSPAN(0x7118C, 0x71190, 0),
    C_71190 = PSX_KSPAN(0x71190, 0x711A4, 1),
    C_711A4 = PSX_KSPAN(0x711A4, 0x711B0, 0),
    C_711B0 = PSX_KSPAN(0x711B0, 0x711C0, 1),
    C_711C0 = PSX_KSPAN(0x711C0, 0x711D0, 1),
    C_711D0 = PSX_KSPAN(0x711D0, 0x711E4, 1),
    C_711E4 = PSX_KSPAN(0x711E4, 0x712D4, 22),
    C_712D4 = PSX_KSPAN(0x712D4, 0x712F0, 1),
    C_712F0 = PSX_KSPAN(0x712F0, 0x713DC, 22),
    C_713DC = PSX_KSPAN(0x713DC, 0x713E0, 0),
    C_713E0 = PSX_KSPAN(0x713E0, 0x713F4, 1),
    C_713F4 = PSX_KSPAN(0x713F4, 0x71400, 0),
    C_71400 = PSX_KSPAN(0x71400, 0x71410, 1),
    C_71410 = PSX_KSPAN(0x71410, 0x71418, 0),
    C_71418 = PSX_KSPAN(0x71418, 0x7141C, 0),
    C_7141C = PSX_KSPAN(0x7141C, 0x71450, 10),
};

/* The editor's arguments for tone a2: bank, program, the tone entry buffer
 * (its first word in a3, the rest on the stack), the envelope record area
 * as the frame holds it, the data word then the function number. */
#define EDITOR_ARGS(c)                                                      \
    A0 = LH(S2 + SR_BANK);                                                  \
    A1 = LBU((c) + SR_PROGRAM);                                             \
    A3 = (LHU(SP + 90u) << 16) | LHU(SP + 88u);                             \
    for (uint32_t k = 0; k < 16u; k += 4u) SW_AT(SP + 44u + k, LW(SP + 120u + k), G(71200) + k); \
    SH(SP + 60u, LHU(SP + 136u), 71220);                                    \
    SW(SP + 68u, S6 & 0xFFu, 71228);                                        \
    SW(SP + 64u, LBU(S2 + SR_FUNC), 71230);                                 \
    for (uint32_t k = 0; k < 16u; k += 4u) SW_AT(SP + 16u + k, LW(SP + 92u + k), G(71240) + k); \
    for (uint32_t k = 0; k < 12u; k += 4u) SW_AT(SP + 32u + k, LW(SP + 108u + k), G(71280) + k)

/* Each tone i (s1) of the current program, while i is below the program's
 * tone count (read again after each tone), from loop block L: read into
 * the buffer at sp+88, changed, written back; then block next. */
#define EACH_TONE(L, read, write, change, next)          \
    SBLOCK(L);                                           \
    S0 = S1;                                             \
    S3 = SP + 88u;                                       \
    S4 = S2 + S7;                                        \
    TONE_CALL_ARGS(S4, S3);                              \
    A2 = S0;                                             \
    RCALL(F_TONE_READ, read);                            \
    change;                                              \
    TONE_CALL_ARGS(S4, S3);                              \
    A2 = S0;                                             \
    RCALL(F_TONE_WRITE, write);                          \
    S1 += 1u;                                            \
    RIF(SLT(S1, LBU(SP + 72u)), L, next)

/* Controller value a2 of the sequence a1 of slot a0: a loop count, a
 * parameter edit of the current program's tones, a tone-editor call, or a
 * function number. s2 the record, s7 the channel, fp the slot, s6 the
 * value; the buffers at sp+72 (program) and sp+88 (tone). */
PSX_ROUTINE(func_80070E70) {
    PSX_ENTER(func_80070E70);
    BLOCK(70E70);
    SP -= 264u;
    SW(SP + 260u, RA, 70E74);
    SW(SP + 256u, FP, 70E78);
    SW(SP + 252u, S7, 70E7C);
    SW(SP + 248u, S6, 70E80);
    SW(SP + 244u, S5, 70E84);
    SW(SP + 240u, S4, 70E88);
    SW(SP + 236u, S3, 70E8C);
    SW(SP + 232u, S2, 70E90);
    SW(SP + 228u, S1, 70E94);
    SW(SP + 224u, S0, 70E98);
    A3 = A0;
    T0 = A1;
    S6 = A2;
    A2 = SP + 72u;
    S1 = SX16(A3);
    S0 = SX16(T0);
    S2 = LW(SND_SEQ_TABLE + S1 * 4u) + S0 * 43u * 4u;
    S7 = LBU(S2 + SR_CHANNEL);
    A0 = LH(S2 + SR_BANK);
    A1 = LBU(S2 + S7 + SR_PROGRAM);
    SH(SP + 144u, T0, 70EF8);
    FP = A3;
    RCALL(F_PROGRAM_READ, 70F0C);
    /* Right after a loop start: the loop count. */
    V1 = LBU(S2 + SR_LOOP_START);
    V0 = 1;
    RIF(V1 != 1u, 70F40, 70F1C);
    RBLOCK(70F1C);
    V0 = LBU(S2 + SR_LOOP_SET);
    RIF(V0 != 0, 70F40, 70F2C);
    RBLOCK(70F2C);
    A0 = S1;
    A1 = S0;
    SB(S2 + SR_LOOP_COUNT, S6, 70F30);
    V0 = 1;
    SB(S2 + SR_LOOP_SET, V0, 70F38);
    RGOTO(71410);
    /* Selector 20 or 30 enables the edits; else a function number. */
    RBLOCK(70F40);
    V1 = LBU(S2 + SR_SELECTOR);
    V0 = 20;
    RIF(V1 == 30u, 70F7C, 70F50);
    RBLOCK(70F50);
    A0 = FP << 16;
    RIF(V1 == 20u, 70F7C, 70F58);
    RBLOCK(70F58);
    A0 = (uint32_t)((int32_t)A0 >> 16);
    T1 = LHU(SP + 144u);
    A1 = SX16(T1);
    V0 = LBU(S2 + SR_FUNC_COUNT) + 1u;
    SB(S2 + SR_FUNC, S6, 70F6C);
    SB(S2 + SR_FUNC_COUNT, V0, 70F74);
    RGOTO(71410);
    RBLOCK(70F7C);
    V0 = LBU(S2 + SR_PARAM_COUNT);
    RIF(V0 != 2u, 711B0, 70F8C);
    /* Pair (0, 0): bend ranges := value & 0x7F in every tone. */
    RBLOCK(70F8C);
    RIF(LBU(S2 + SR_PARAM1) != 0, 71014, 70F9C);
    RBLOCK(70F9C);
    RIF(LBU(S2 + SR_PARAM2) != 0, 71014, 70FAC);
    RBLOCK(70FAC);
    S1 = 0;
    if (LBU(SP + 72u) == 0) RGOTO(71014);
    EACH_TONE(70E74, 70FE0, 71000, (V0 = S6 & 0x7Fu, SB(SP + 101u, V0, 70FE8), SB(SP + 100u, V0, 70FEC)), 71014);
    /* Pairs (1, 0) and (2, 0): each tone read and written back. */
    RBLOCK(71014);
    V1 = LBU(S2 + SR_PARAM1);
    V0 = 2;
    RIF(V1 != 1u, 710E4, 71024);
    RBLOCK(71024);
    RIF(LBU(S2 + SR_PARAM2) != 0, 710E4, 71034);
    RBLOCK(71034);
    S1 = 0;
    if (LBU(SP + 72u) == 0) RGOTO(710DC);
    EACH_TONE(70E78, 710AC, 710C8, SB(SP + 93u, LBU(SP + 93u), 710B4), 710DC);
    RBLOCK(710DC);
    V1 = LBU(S2 + SR_PARAM1);
    V0 = 2;
    RBLOCK(710E4);
    A0 = FP << 16;
    RIF(V1 != 2u, 71190, 710EC);
    RBLOCK(710EC);
    RIF(LBU(S2 + SR_PARAM2) != 0, 71190, 710FC);
    RBLOCK(710FC);
    S1 = 0;
    if (LBU(SP + 72u) == 0) RGOTO(7118C);
    EACH_TONE(70E7C, 7115C, 71178, SB(SP + 92u, LBU(SP + 92u), 71164), 7118C);
    RBLOCK(7118C);
    A0 = FP << 16;
    RBLOCK(71190);
    A0 = (uint32_t)((int32_t)A0 >> 16);
    T1 = LHU(SP + 144u);
    A1 = SX16(T1);
    RCALL(F_DELTA, 711A4);
    SW(S2 + SR_DELTA, V0, 711A4);
    SB(S2 + SR_PARAM_COUNT, 0, 711AC);
    RGOTO(7141C);
    /* Two function numbers: the editor, for all tones or one. */
    RBLOCK(711B0);
    A0 = FP << 16;
    RIF(LBU(S2 + SR_FUNC_COUNT) != 2u, 71400, 711C0);
    RBLOCK(711C0);
    T0 = LBU(S2 + SR_SELECTOR);
    V0 = S2 + S7;
    RIF(T0 != 16u, 712F0, 711D0);
    RBLOCK(711D0);
    S1 = 0;
    S0 = S2 + S7;
    if (LBU(SP + 72u) == 0) RGOTO(713E0);
    RBLOCK(711E4);
    EDITOR_ARGS(S0);
    A2 = SX16(S1);
    RCALL(F_EDITOR, 712D4);
    A0 = FP << 16;
    S1 += 1u;
    RIF(SLT(S1, LBU(SP + 72u)), 711E4, 713E0);
    RBLOCK(712F0);
    EDITOR_ARGS(V0);
    A2 = T0;
    RCALL(F_EDITOR, 713DC);
    A0 = FP << 16;
    RBLOCK(713E0);
    T1 = LHU(SP + 144u);
    A0 = (uint32_t)((int32_t)A0 >> 16);
    A1 = SX16(T1);
    RCALL(F_DELTA, 713F4);
    SW(S2 + SR_DELTA, V0, 713F4);
    SB(S2 + SR_FUNC_COUNT, 0, 713FC);
    RGOTO(7141C);
    RBLOCK(71400);
    T1 = LHU(SP + 144u);
    A0 = (uint32_t)((int32_t)A0 >> 16);
    A1 = SX16(T1);
    RBLOCK(71410);
    RCALL(F_DELTA, 71418);
    SW(S2 + SR_DELTA, V0, 71418);
    RBLOCK(7141C);
    RA = LW(SP + 260u);
    FP = LW(SP + 256u);
    S7 = LW(SP + 252u);
    S6 = LW(SP + 248u);
    S5 = LW(SP + 244u);
    S4 = LW(SP + 240u);
    S3 = LW(SP + 236u);
    S2 = LW(SP + 232u);
    S1 = LW(SP + 228u);
    S0 = LW(SP + 224u);
    SP += 264u;
    RETURN();
}

/* ---- Channel reset controller ------------------------------------------------------------------------- */

enum {
    C_70A30 = PSX_KSPAN(0x70A30, 0x70A8C, 1),
    C_70A8C = PSX_KSPAN(0x70A8C, 0x70A94, 0),
    C_70A94 = PSX_KSPAN(0x70A94, 0x70ADC, 4),
    C_70ADC = PSX_KSPAN(0x70ADC, 0x70AFC, 4),
};

/* The reverb off, the envelope offset cleared, the current channel back to
 * its set-up values (program = channel, volume 0x7F, pan 0x40), the
 * parameter bytes cleared; then the next delta time. */
PSX_ROUTINE(func_80070A30) {
    PSX_ENTER(func_80070A30);
    BLOCK(70A30);
    SP -= 32u;
    SW(SP + 24u, S2, 70A34);
    SW(SP + 20u, S1, 70A38);
    SW(SP + 16u, S0, 70A3C);
    SW(SP + 28u, RA, 70A40);
    S2 = SX16(A0);
    S1 = SX16(A1);
    V0 = S2 << 2;
    S0 = S1 * 43u;
    AT = V0 + SND_SEQ_TABLE;
    V0 = LW(AT);
    S0 = V0 + (S0 << 2);
    RCALL(F_REVERB_OFF, 70A8C);
    RCALL(F_ENVELOPE_OFF, 70A94);
    A0 = S2;
    A1 = S1;
    V0 = LBU(S0 + SR_CHANNEL);
    V1 = LBU(S0 + SR_CHANNEL);
    V0 += S0;
    SB(V0 + SR_PROGRAM, V1, 70AAC);
    V1 = 0x7F;
    V0 = LBU(S0 + SR_CHANNEL);
    SB(S0 + SR_PARAM1, 0, 70AB8);
    SB(S0 + SR_PARAM2, 0, 70ABC);
    V0 = S0 + (V0 << 1);
    SH(V0 + SR_VOLUME, V1, 70AC4);
    V0 = LBU(S0 + SR_CHANNEL) + S0;
    V1 = 0x40;
    SB(V0 + SR_PAN, V1, 70AD8);
    RCALL(F_DELTA, 70ADC);
    SW(S0 + SR_DELTA, V0, 70ADC);
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- All-tones byte setters ---------------------------------------------------------------------------- */

/* Tone byte off := the value's low byte in every tone of the current
 * channel's program: s2 the record, s5 the slot, s6 the sequence, s7 the
 * value, s0 the tone index << 16. The buffers at sp+16 (program) and sp+32
 * (tone); a frame of 112 bytes. */
#define FRAME_112_SAVE(x)                  \
    SP -= 112u;                            \
    SW(SP + 104u, RA, x);                  \
    SW(SP + 100u, S7, x);                  \
    SW(SP + 96u, S6, x);                   \
    SW(SP + 92u, S5, x);                   \
    SW(SP + 88u, S4, x);                   \
    SW(SP + 84u, S3, x);                   \
    SW(SP + 80u, S2, x);                   \
    SW(SP + 76u, S1, x);                   \
    SW(SP + 72u, S0, x)
#define FRAME_112_RESTORE()                \
    RA = LW(SP + 104u);                    \
    S7 = LW(SP + 100u);                    \
    S6 = LW(SP + 96u);                     \
    S5 = LW(SP + 92u);                     \
    S4 = LW(SP + 88u);                     \
    S3 = LW(SP + 84u);                     \
    S2 = LW(SP + 80u);                     \
    S1 = LW(SP + 76u);                     \
    S0 = LW(SP + 72u);                     \
    SP += 112u;                            \
    RETURN()
#define TONE_BYTE_SETTER(name, x, off, prog, setup, loop, read, write, delta, done) \
    PSX_ENTER(name);                                                               \
    BLOCK(x);                                                                      \
    FRAME_112_SAVE(x);                                                             \
    A3 = A0;                                                                       \
    T0 = A1;                                                                       \
    S7 = A2;                                                                       \
    A2 = SP + 16u;                                                                 \
    S2 = SEQ_RECORD_172(A3, T0);                                                   \
    S5 = A3;                                                                       \
    V0 = LBU(S2 + SR_CHANNEL);                                                     \
    A0 = LH(S2 + SR_BANK);                                                         \
    S0 = S2 + V0;                                                                  \
    A1 = LBU(S0 + SR_PROGRAM);                                                     \
    S6 = T0;                                                                       \
    RCALL(F_PROGRAM_READ, prog);                                                   \
    V0 = LBU(SP + 16u);                                                            \
    S1 = 0;                                                                        \
    RIF(V0 == 0, delta, setup);                                                    \
    RBLOCK(setup);                                                                 \
    S3 = SP + 32u;                                                                 \
    S4 = S0;                                                                       \
    S0 = S1 << 16;                                                                 \
    RBLOCK(loop);                                                                  \
    S0 = (uint32_t)((int32_t)S0 >> 16);                                            \
    A2 = S0;                                                                       \
    TONE_CALL_ARGS(S4, S3);                                                        \
    RCALL(F_TONE_READ, read);                                                      \
    A2 = S0;                                                                       \
    SB(SP + 32u + (off), S7, read);                                                \
    TONE_CALL_ARGS(S4, S3);                                                        \
    RCALL(F_TONE_WRITE, write);                                                    \
    V0 = LBU(SP + 16u);                                                            \
    S1 += 1u;                                                                      \
    S0 = S1 << 16;                                                                 \
    RIF(SLT(S1, V0), loop, delta);                                                 \
    RBLOCK(delta);                                                                 \
    A0 = SX16(S5);                                                                 \
    A1 = SX16(S6);                                                                 \
    RCALL(F_DELTA, done);                                                          \
    SW(S2 + SR_DELTA, V0, done);                                                   \
    FRAME_112_RESTORE()

enum {
    C_70650 = PSX_KSPAN(0x70650, 0x706E4, 4),
    C_706E4 = PSX_KSPAN(0x706E4, 0x706F4, 1),
    C_706F4 = PSX_KSPAN(0x706F4, 0x70700, 0),
    C_70700 = PSX_KSPAN(0x70700, 0x70718, 2),
    C_70718 = PSX_KSPAN(0x70718, 0x70730, 2),
    C_70730 = PSX_KSPAN(0x70730, 0x70744, 1),
    C_70744 = PSX_KSPAN(0x70744, 0x70758, 0),
    C_70758 = PSX_KSPAN(0x70758, 0x7078C, 9),
};

/* Tone byte +0x08 of every tone of the current program. */
PSX_ROUTINE(func_80070650) {
    TONE_BYTE_SETTER(func_80070650, 70650, 8u, 706E4, 706F4, 70700, 70718, 70730, 70744, 70758);
}

enum {
    C_7078C = PSX_KSPAN(0x7078C, 0x70820, 4),
    C_70820 = PSX_KSPAN(0x70820, 0x70830, 1),
    C_70830 = PSX_KSPAN(0x70830, 0x7083C, 0),
    C_7083C = PSX_KSPAN(0x7083C, 0x70854, 2),
    C_70854 = PSX_KSPAN(0x70854, 0x7086C, 2),
    C_7086C = PSX_KSPAN(0x7086C, 0x70880, 1),
    C_70880 = PSX_KSPAN(0x70880, 0x70894, 0),
    C_70894 = PSX_KSPAN(0x70894, 0x708C8, 9),
};

/* Tone byte +0x0B of every tone of the current program. */
PSX_ROUTINE(func_8007078C) {
    TONE_BYTE_SETTER(func_8007078C, 7078C, 0x0Bu, 70820, 70830, 7083C, 70854, 7086C, 70880, 70894);
}

enum {
    C_708C8 = PSX_KSPAN(0x708C8, 0x7095C, 4),
    C_7095C = PSX_KSPAN(0x7095C, 0x7096C, 1),
    C_7096C = PSX_KSPAN(0x7096C, 0x7097C, 0),
    C_7097C = PSX_KSPAN(0x7097C, 0x70990, 2),
    C_70990 = PSX_KSPAN(0x70990, 0x709BC, 0),
    C_709BC = PSX_KSPAN(0x709BC, 0x709D0, 2),
    C_709D0 = PSX_KSPAN(0x709D0, 0x709E8, 1),
    C_709E8 = PSX_KSPAN(0x709E8, 0x709FC, 0),
    C_709FC = PSX_KSPAN(0x709FC, 0x70A30, 9),
};

/* Tone byte +0x01 (the mode) of every tone of the current program: 2 for
 * values 0..63, 0 for 64..127, unchanged for others. s4 the value, s6 the
 * slot, s7 the sequence, s5 = (value & 0xC0) = 0. */
PSX_ROUTINE(func_800708C8) {
    PSX_ENTER(func_800708C8);
    BLOCK(708C8);
    FRAME_112_SAVE(708C8);
    A3 = A0;
    T0 = A1;
    S4 = A2;
    A2 = SP + 16u;
    S2 = SEQ_RECORD_172(A3, T0);
    S6 = A3;
    V0 = LBU(S2 + SR_CHANNEL);
    A0 = LH(S2 + SR_BANK);
    S0 = S2 + V0;
    A1 = LBU(S0 + SR_PROGRAM);
    S7 = T0;
    RCALL(F_PROGRAM_READ, 7095C);
    S1 = 0;
    RIF(LBU(SP + 16u) == 0, 709E8, 7096C);
    RBLOCK(7096C);
    S3 = S0;
    S0 = 0;
    V0 = S4 & 0xFFu;
    S5 = (S4 & 0xC0u) == 0 ? 1u : 0u;
    RBLOCK(7097C);
    A2 = (uint32_t)((int32_t)S0 >> 16);
    TONE_CALL_ARGS(S3, SP + 32u);
    RCALL(F_TONE_READ, 70990);
    V0 = 2;
    if (S5 == 1u) {
        SB(SP + 33u, V0, 70998);
    } else {
        A2 = (uint32_t)((int32_t)S0 >> 16);
        if (((S4 - 64u) & 0xC0u) == 0) SB(SP + 33u, 0, 709B0);
    }
    A2 = (uint32_t)((int32_t)S0 >> 16);
    RBLOCK(709BC);
    A3 = SP + 32u;
    A0 = LH(S2 + SR_BANK);
    A1 = LBU(S3 + SR_PROGRAM);
    S1 += 1u;
    RCALL(F_TONE_WRITE, 709D0);
    V1 = 0x10000u;
    S0 += 0x10000u;
    RIF(SLT(S1, LBU(SP + 16u)), 7097C, 709E8);
    RBLOCK(709E8);
    A0 = SX16(S6);
    A1 = SX16(S7);
    RCALL(F_DELTA, 709FC);
    SW(S2 + SR_DELTA, V0, 709FC);
    FRAME_112_RESTORE();
}
