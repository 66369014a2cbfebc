/* ROM event-table routines: set-up, free-record search, open, enable,
 * disable, close, test and wait. Records of 28 bytes from word 0x120, the
 * table's byte size in word 0x124; a handle is 0xF1000000 OR the index, and
 * only its low 16 bits are used. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
enum { EV_FREE = 0, EV_DISABLED = 0x1000u, EV_ENABLED = 0x2000u, EV_DELIVERED = 0x4000u };

/* Set-up: prints the count, allocates count x 28 bytes through B0 function
 * 0x00 and clears every record's status. Frame of 32 bytes: ra +28, size
 * +16, the count in the caller's slot +32. */
enum {
    C_5578 = PSX_RSPAN(0x5578, 0x5594, 0),
    C_5594 = PSX_RSPAN(0x5594, 0x55B4, 1),
    C_55B4 = PSX_RSPAN(0x55B4, 0x55C0, 0),
    C_55C0 = PSX_RSPAN(0x55C0, 0x55D8, 1),
    C_55D8 = PSX_RSPAN(0x55D8, 0x55E4, 0),
    C_55E4 = PSX_RSPAN(0x55E4, 0x55F4, 1),
    C_55F4 = PSX_RSPAN(0x55F4, 0x5600, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC05578) {
    PSX_ENTER(Zovirarodu_func_1FC05578);
    PSX_BLOCK(C_5578);
    SP -= 32u;
    PSX_SW(SP + 28u, RA, 0xBFC0557Cu);
    PSX_SW(SP + 32u, A0, 0xBFC05580u);
    A1 = A0;
    A0 = 0xBFC09810u;
    PSX_CALL(0xBFC04F64u, 0xBFC05594u);
L_BFC05594:
    PSX_BLOCK(C_5594);
    PSX_LW(A0, SP + 32u, 0xBFC05594u);
    A0 *= 28u;
    PSX_SW(SP + 16u, A0, 0xBFC055A0u);
    T1 = 0;
    PSX_CALL(0xB0u, 0xBFC055B4u);
L_BFC055B4:
    PSX_BLOCK(C_55B4);
    PSX_GOTO_IF(V0 == 0, L_BFC055F4, 0xBFC055F4u, 0xBFC055C0u);
L_BFC055C0:
    PSX_BLOCK(C_55C0);
    PSX_LW(T0, SP + 16u, 0xBFC055C0u);
    PSX_SW(0x124u, T0, 0xBFC055C8u);
    PSX_SW(0x120u, V0, 0xBFC055CCu);
    T0 += V0;
    PSX_GOTO_IF(!(V0 < T0), L_BFC055E4, 0xBFC055E4u, 0xBFC055D8u);
L_BFC055D8:
    PSX_BLOCK(C_55D8);
    PSX_SW(V0 + 4u, EV_FREE, 0xBFC055D8u);
    V0 += 28u;
    PSX_GOTO_IF(V0 < T0, L_BFC055D8, 0xBFC055D8u, 0xBFC055E4u);
L_BFC055E4:
    PSX_BLOCK(C_55E4);
    PSX_LW(V0, SP + 16u, 0xBFC055E4u);
L_BFC055F4:
    PSX_BLOCK(C_55F4);
    PSX_LW(RA, SP + 28u, 0xBFC055F4u);
    SP += 32u;
    PSX_JUMP(RA);
}

/* Free-record search: the index of the first record with status 0, or -1.
 * Leaves t2 and t3 alone (the open keeps its arguments there). */
enum {
    C_5600 = PSX_RSPAN(0x5600, 0x5618, 2),
    C_5618 = PSX_RSPAN(0x5618, 0x5624, 1),
    C_5624 = PSX_RSPAN(0x5624, 0x5628, 0),
    C_5628 = PSX_RSPAN(0x5628, 0x5630, 0),
    C_5630 = PSX_RSPAN(0x5630, 0x5640, 0),
    C_5640 = PSX_RSPAN(0x5640, 0x5648, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05600) {
    PSX_ENTER(Zovirarodu_func_1FC05600);
    PSX_BLOCK(C_5600);
    PSX_LW(V1, 0x120u, 0xBFC05600u);
    PSX_LW(T0, 0x124u, 0xBFC05604u);
    T0 += V1;
    A0 = 0;
    PSX_GOTO_IF(!(V1 < T0), L_BFC05630, 0xBFC05630u, 0xBFC05618u);
L_BFC05618:
    PSX_BLOCK(C_5618);
    PSX_LW(T1, V1 + 4u, 0xBFC05618u);
    PSX_GOTO_IF(T1 == EV_FREE, L_BFC05640, 0xBFC05640u, 0xBFC05624u);
L_BFC05624:
    PSX_BLOCK(C_5624);
    V1 += 28u;
L_BFC05628:
    PSX_BLOCK(C_5628);
    A0 += 1u;
    PSX_GOTO_IF(V1 < T0, L_BFC05618, 0xBFC05618u, 0xBFC05630u);
L_BFC05630:
    PSX_BLOCK(C_5630);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
L_BFC05640:
    PSX_BLOCK(C_5640);
    V0 = A0;
    PSX_JUMP(RA);
}

/* Open: a free record becomes disabled with class a0, spec a1, mode a2 and
 * handler a3; v0 = its handle, or v0 = v1 = -1. Frame of 24 bytes. */
enum {
    C_5648 = PSX_RSPAN(0x5648, 0x565C, 0),
    C_565C = PSX_RSPAN(0x565C, 0x566C, 0),
    C_566C = PSX_RSPAN(0x566C, 0x56A4, 1),
    C_56A4 = PSX_RSPAN(0x56A4, 0x56B4, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC05648) {
    PSX_ENTER(Zovirarodu_func_1FC05648);
    PSX_BLOCK(C_5648);
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0xBFC0564Cu);
    T3 = A0;
    T2 = A1;
    PSX_CALL(0xBFC05600u, 0xBFC0565Cu);
L_BFC0565C:
    PSX_BLOCK(C_565C);
    if (V0 == 0xFFFFFFFFu) {
        V1 = 0xFFFFFFFFu;
        PSX_GOTO(L_BFC056A4, 0xBFC056A4u);
    }
    psx_frame_transfer_check(ctx, 0xBFC0566Cu);
L_BFC0566C:
    PSX_BLOCK(C_566C);
    PSX_LW(T0, 0x120u, 0xBFC0566Cu);
    T0 += 28u * V0;
    PSX_SW(T0 + 4u, EV_DISABLED, 0xBFC05680u);
    PSX_SW(T0, T3, 0xBFC05684u);
    PSX_SW(T0 + 8u, T2, 0xBFC05688u);
    PSX_SW(T0 + 12u, A2, 0xBFC0568Cu);
    PSX_SW(T0 + 16u, A3, 0xBFC05690u);
    V0 |= 0xF1000000u;
L_BFC056A4:
    PSX_BLOCK(C_56A4);
    PSX_LW(RA, SP + 20u, 0xBFC056A4u);
    SP += 24u;
    PSX_JUMP(RA);
}

/* The record of handle a0 into t0, its status into v1. */
#define RECORD_OF_HANDLE(pc0)                                \
    do {                                                     \
        PSX_LW(T0, 0x120u, (pc0));                           \
        T0 += 28u * (A0 & 0xFFFFu);                          \
        PSX_LW(V1, T0 + 4u, (pc0) + 16u);                    \
    } while (0)

/* Enable and disable: a record in use gets the new status; v0 = 1. */
#define SET_STATUS_BODY(name, B, M, R, status)                           \
    PSX_ENTER(name);                                                     \
    PSX_BLOCK(PSX_RSPAN(0x##B, 0x##M, 2));                               \
    RECORD_OF_HANDLE(0xBFC0##B);                                         \
    PSX_GOTO_IF(V1 == EV_FREE, L_BFC0##R, 0xBFC0##R##u, 0xBFC0##M##u);   \
    L_BFC0##M:                                                           \
    PSX_BLOCK(PSX_RSPAN(0x##M, 0x##R, 0));                               \
    PSX_SW(T0 + 4u, (status), 0xBFC0##M##u);                             \
    L_BFC0##R:                                                           \
    PSX_BLOCK(PSX_RCOST(2, 0));                                          \
    V0 = 1;                                                              \
    PSX_JUMP(RA)

PSX_ROUTINE(Zovirarodu_func_1FC056B4) { SET_STATUS_BODY(Zovirarodu_func_1FC056B4, 56B4, 56E0, 56E4, EV_ENABLED); }
PSX_ROUTINE(Zovirarodu_func_1FC056EC) { SET_STATUS_BODY(Zovirarodu_func_1FC056EC, 56EC, 5718, 571C, EV_DISABLED); }

/* Close: the record is free again; v0 = 1. */
PSX_ROUTINE(Zovirarodu_func_1FC05724) {
    PSX_ENTER(Zovirarodu_func_1FC05724);
    PSX_BLOCK(PSX_RSPAN(0x5724, 0x574C, 1));
    PSX_LW(T0, 0x120u, 0xBFC05724u);
    T0 += 28u * (A0 & 0xFFFFu);
    PSX_SW(T0 + 4u, EV_FREE, 0xBFC0573Cu);
    V0 = 1;
    PSX_JUMP(RA);
}

/* Test: a delivered event goes back to enabled and v0 = 1; else v0 = 0. */
PSX_ROUTINE(Zovirarodu_func_1FC0574C) {
    PSX_ENTER(Zovirarodu_func_1FC0574C);
    PSX_BLOCK(PSX_RSPAN(0x574C, 0x5778, 2));
    RECORD_OF_HANDLE(0xBFC0574Cu);
    PSX_GOTO_IF(V1 != EV_DELIVERED, L_BFC05784, 0xBFC05784u, 0xBFC05778u);
L_BFC05778:
    PSX_BLOCK(PSX_RSPAN(0x5778, 0x5784, 0));
    PSX_SW(T0 + 4u, EV_ENABLED, 0xBFC0577Cu);
    V0 = 1;
    PSX_JUMP(RA);
L_BFC05784:
    PSX_BLOCK(PSX_RSPAN(0x5784, 0x578C, 0));
    V0 = 0;
    PSX_JUMP(RA);
}

/* Wait: 0 for an event that is not enabled; otherwise spins, reading the
 * status afresh every pass (an interrupt check point) until the kernel has
 * delivered the event, then re-enables it and returns 1. */
PSX_ROUTINE(Zovirarodu_func_1FC0578C) {
    PSX_ENTER(Zovirarodu_func_1FC0578C);
    PSX_BLOCK(PSX_RSPAN(0x578C, 0x57B8, 2));
    RECORD_OF_HANDLE(0xBFC0578Cu);
    PSX_GOTO_IF(V1 == EV_DELIVERED, L_BFC057E0, 0xBFC057E0u, 0xBFC057B8u);
L_BFC057B8:
    PSX_BLOCK(PSX_RSPAN(0x57B8, 0x57C0, 0));
    PSX_GOTO_IF(V1 != EV_ENABLED, L_BFC057E8, 0xBFC057E8u, 0xBFC057C0u);
L_BFC057C0:
    PSX_BLOCK(PSX_RSPAN(0x57C0, 0x57D0, 1));
    PSX_LW(V1, T0 + 4u, 0xBFC057C0u);
    PSX_GOTO_IF(V1 != EV_DELIVERED, L_BFC057C0, 0xBFC057C0u, 0xBFC057D0u);
L_BFC057D0:
    PSX_BLOCK(PSX_RSPAN(0x57D0, 0x57E0, 0));
L_BFC057E0:
    PSX_BLOCK(PSX_RSPAN(0x57E0, 0x57E8, 0));
    PSX_SW(T0 + 4u, EV_ENABLED, 0xBFC057E4u);
    V0 = 1;
    PSX_JUMP(RA);
L_BFC057E8:
    PSX_BLOCK(PSX_RSPAN(0x57E8, 0x57F0, 0));
    V0 = 0;
    PSX_JUMP(RA);
}
