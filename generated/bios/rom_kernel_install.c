/* ROM routines that install the resident kernel: the kernel image copy and
 * zero area, the A0-table template copy, the exception and kernel-call
 * vectors (and the four stubs they copy), the A0 slot re-pointing, the B0/C0
 * table queries, the exception-exit pointer, the output stub and four
 * constant routines. The sizes and the kernel image are ROM data read
 * through the bus. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
#define ROM_COPY 0xBFC085D8u
#define ROM_FILL 0xBFC086C4u
#define ROM_COPY4 0xBFC05AFCu

/* Kernel image: ROM 0xBFC1E4D4 -> RAM 0x500 (size in ROM word 0xBFC09604),
 * then the zero area from 0x4BA0 (size in ROM word 0xBFC09608). */
PSX_ROUTINE(Zovirarodu_func_1FC05E10) {
    PSX_ENTER(Zovirarodu_func_1FC05E10);
    PSX_BLOCK(PSX_RSPAN(0x5E10, 0x5E34, 1));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0xBFC05E14u);
    PSX_LW(A2, 0xBFC09604u, 0xBFC05E1Cu);
    A0 = 0x500u;
    A1 = 0xBFC1E4D4u;
    PSX_CALL(ROM_COPY, 0xBFC05E34u);
L_BFC05E34:
    PSX_BLOCK(PSX_RSPAN(0x5E34, 0x5E54, 2));
    PSX_LW(RA, SP + 20u, 0xBFC05E34u);
    SP += 24u;
    PSX_LW(A2, 0xBFC09608u, 0xBFC05E40u);
    A0 = 0x4BA0u;
    A1 = 0;
    PSX_JUMP(ROM_FILL);
}

/* The A0-table template: 0x300 bytes RAM 0x464C -> RAM 0x200. */
PSX_ROUTINE(Zovirarodu_func_1FC05E54) {
    PSX_ENTER(Zovirarodu_func_1FC05E54);
    PSX_BLOCK(PSX_RSPAN(0x5E54, 0x5E6C, 0));
    A0 = 0x200u;
    A1 = 0x464Cu;
    A2 = 0x300u;
    PSX_JUMP(ROM_COPY);
}

/* Four words a0 -> a1; v0 = v1 = 16, a2 and a3 changed. */
PSX_ROUTINE(Zovirarodu_func_1FC05AFC) {
    PSX_ENTER(Zovirarodu_func_1FC05AFC);
    PSX_BLOCK(PSX_RSPAN(0x5AFC, 0x5B04, 0));
    V0 = 0;
    V1 = 16;
L_BFC05B04:
    PSX_BLOCK(PSX_RSPAN(0x5B04, 0x5B1C, 1));
    A2 = A0 + V0;
    PSX_LW(A3, A2, 0xBFC05B08u);
    A2 = A1 + V0;
    V0 += 4u;
    PSX_SW(A2, A3, 0xBFC05B18u);
    PSX_GOTO_IF(V0 != V1, L_BFC05B04, 0xBFC05B04u, 0xBFC05B1Cu);
L_BFC05B1C:
    PSX_BLOCK(PSX_RSPAN(0x5B1C, 0x5B24, 0));
    PSX_JUMP(RA);
}

/* The A0, B0 and C0 vectors. */
PSX_ROUTINE(Zovirarodu_func_1FC05B24) {
    PSX_ENTER(Zovirarodu_func_1FC05B24);
    PSX_BLOCK(PSX_RSPAN(0x5B24, 0x5B3C, 0));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0xBFC05B28u);
    A0 = 0xBFC06960u;
    A1 = 0xA0u;
    PSX_CALL(ROM_COPY4, 0xBFC05B3Cu);
L_BFC05B3C:
    PSX_BLOCK(PSX_RSPAN(0x5B3C, 0x5B4C, 0));
    A0 = 0xBFC06970u;
    A1 = 0xB0u;
    PSX_CALL(ROM_COPY4, 0xBFC05B4Cu);
L_BFC05B4C:
    PSX_BLOCK(PSX_RSPAN(0x5B4C, 0x5B64, 1));
    PSX_LW(RA, SP + 20u, 0xBFC05B4Cu);
    SP += 24u;
    A0 = 0xBFC06980u;
    A1 = 0xC0u;
    PSX_JUMP(ROM_COPY4);
}

/* The exception vector. */
PSX_ROUTINE(Zovirarodu_func_1FC05B64) {
    PSX_ENTER(Zovirarodu_func_1FC05B64);
    PSX_BLOCK(PSX_RSPAN(0x5B64, 0x5B74, 0));
    A0 = 0xBFC06950u;
    A1 = 0x80u;
    PSX_JUMP(ROM_COPY4);
}

/* The four stubs the vectors copy: load a register, jump to the kernel. */
enum { C_STUB = PSX_RCOST(4, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC06950) {
    PSX_ENTER(Zovirarodu_func_1FC06950);
    PSX_BLOCK(C_STUB);
    r[PSX_REG_K0] = 0x27ACu;
    PSX_JUMP(0x27ACu);
}
PSX_ROUTINE(Zovirarodu_func_1FC06960) {
    PSX_ENTER(Zovirarodu_func_1FC06960);
    PSX_BLOCK(C_STUB);
    T0 = 0x2A80u;
    PSX_JUMP(0x2A80u);
}
PSX_ROUTINE(Zovirarodu_func_1FC06970) {
    PSX_ENTER(Zovirarodu_func_1FC06970);
    PSX_BLOCK(C_STUB);
    T0 = 0x2AA0u;
    PSX_JUMP(0x2AA0u);
}
PSX_ROUTINE(Zovirarodu_func_1FC06980) {
    PSX_ENTER(Zovirarodu_func_1FC06980);
    PSX_BLOCK(C_STUB);
    T0 = 0x2AC0u;
    PSX_JUMP(0x2AC0u);
}

/* A0 slots 0x00-0x09 = B0 slots 0x32-0x3B, A0 0x3B-0x3E = B0 0x3C-0x3F,
 * A0 slot 0x0B gains bit 0. */
PSX_ROUTINE(Zovirarodu_func_1FC05C14) {
    PSX_ENTER(Zovirarodu_func_1FC05C14);
    PSX_BLOCK(PSX_RSPAN(0x5C14, 0x5C30, 0));
    V0 = 0x200u;
    V1 = A0 = 0x49CCu;
    A2 = 0x28u;
    A1 = 0;
L_BFC05C30:
    PSX_BLOCK(PSX_RSPAN(0x5C30, 0x5C48, 1));
    PSX_LW(T0, V1 + 0xC8u, 0xBFC05C30u);
    A3 = V0 + A1;
    A1 += 4u;
    PSX_SW(A3, T0, 0xBFC05C3Cu);
    V1 += 4u;
    PSX_GOTO_IF(A1 != A2, L_BFC05C30, 0xBFC05C30u, 0xBFC05C48u);
L_BFC05C48:
    PSX_BLOCK(PSX_RSPAN(0x5C48, 0x5C8C, 5));
    for (uint32_t i = 0; i < 4; ++i) {
        PSX_LW(T0, 0x49CCu + 4u * (0x3Cu + i), 0xBFC05C48u + 8u * i);
        PSX_SW(0x200u + 4u * (0x3Bu + i), T0, 0xBFC05C4Cu + 8u * i);
    }
    PSX_LW(T0, 0x22Cu, 0xBFC05C68u);
    PSX_SW(0x22Cu, T0 | 1u, 0xBFC05C74u);
    PSX_JUMP(RA);
}

/* The B0 and C0 table queries: the caller-code recogniser sees the
 * caller's return address; its own result is discarded. */
#define TABLE_QUERY_BODY(name, B, M, E, which, table)                  \
    PSX_ENTER(name);                                                   \
    PSX_BLOCK(PSX_RSPAN(0x##B, 0x##M, 0));                             \
    SP -= 24u;                                                         \
    PSX_SW(SP + 20u, RA, 0xBFC0##B + 4u);                              \
    A0 = RA;                                                           \
    A1 = (which);                                                      \
    PSX_CALL(0xBFC07E84u, 0xBFC0##M##u);                               \
    L_BFC0##M:                                                         \
    PSX_BLOCK(PSX_RSPAN(0x##M, 0x##E, 1));                             \
    PSX_LW(RA, SP + 20u, 0xBFC0##M##u);                                \
    SP += 24u;                                                         \
    V0 = (table);                                                      \
    PSX_JUMP(RA)

PSX_ROUTINE(Zovirarodu_func_1FC05BB0) { TABLE_QUERY_BODY(Zovirarodu_func_1FC05BB0, 5BB0, 5BC4, 5BD8, 0u, 0x49CCu); }
PSX_ROUTINE(Zovirarodu_func_1FC05BD8) { TABLE_QUERY_BODY(Zovirarodu_func_1FC05BD8, 5BD8, 5BEC, 5C00, 1u, 0x494Cu); }

/* The kernel's exception-exit pointer (word 0x4BF8). */
PSX_ROUTINE(Zovirarodu_func_1FC05B74) {
    PSX_ENTER(Zovirarodu_func_1FC05B74);
    PSX_BLOCK(PSX_RSPAN(0x5B74, 0x5B88, 0));
    V0 = 0x4B4Cu;
    PSX_SW(0x4BF8u, V0, 0xBFC05B7Cu);
    V1 = 0;
    PSX_JUMP(RA);
}
PSX_ROUTINE(Zovirarodu_func_1FC05B88) {
    PSX_ENTER(Zovirarodu_func_1FC05B88);
    PSX_BLOCK(PSX_RSPAN(0x5B88, 0x5B94, 0));
    PSX_SW(0x4BF8u, A0, 0xBFC05B88u);
    V0 = 0;
    PSX_JUMP(RA);
}

/* The formatted console output as A0 function 0x3F. */
PSX_ROUTINE(Zovirarodu_func_1FC06990) {
    PSX_ENTER(Zovirarodu_func_1FC06990);
    PSX_BLOCK(PSX_RCOST(4, 0));
    r[9] = 0x3Fu;
    r[10] = 0xA0u;
    PSX_JUMP(0xA0u);
}

/* Constant routines. */
PSX_ROUTINE(Zovirarodu_func_1FC05B94) {
    PSX_ENTER(Zovirarodu_func_1FC05B94);
    PSX_BLOCK(PSX_RCOST(2, 0));
    const uint32_t t = RA;
    PSX_SW(A0 + 0x18u, 0, 0xBFC05B98u); /* the return's delay slot */
    PSX_JUMP(t);
}
PSX_ROUTINE(Zovirarodu_func_1FC05B9C) {
    PSX_ENTER(Zovirarodu_func_1FC05B9C);
    PSX_BLOCK(PSX_RCOST(2, 0));
    V0 = 0;
    PSX_JUMP(RA);
}
PSX_ROUTINE(Zovirarodu_func_1FC05E6C) {
    PSX_ENTER(Zovirarodu_func_1FC05E6C);
    PSX_BLOCK(PSX_RCOST(2, 0));
    V0 = 0;
    PSX_JUMP(RA);
}
PSX_ROUTINE(Zovirarodu_func_1FC05BA4) {
    PSX_ENTER(Zovirarodu_func_1FC05BA4);
    PSX_BLOCK(PSX_RCOST(3, 0));
    V0 = 0xBFC00080u;
    PSX_JUMP(RA);
}
