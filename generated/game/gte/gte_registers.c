/* Setters and readers of single coprocessor registers: input vectors,
 * colours, depths, screen coordinates, the background and far colours
 * (intensities 0..255 shifted to the 12-bit fraction), the screen offset
 * (whole pixels in 16.16), the projection distance and the depth cue. The
 * coprocessor's own register rules (sign and zero extension, the leading
 * count of data 30) apply to every move. */
#include "gte_lib.h"

/* Every routine here is one block that returns at once. */
#define LEAF(name, x) \
    PSX_ENTER(name); \
    BLOCK(x)

enum {
    C_6113C = PSX_KCOST(4, 2),
    C_6114C = PSX_KCOST(4, 2),
    C_6115C = PSX_KCOST(4, 2),
    C_6116C = PSX_KCOST(8, 6),
    C_6118C = PSX_KCOST(5, 3),
    C_611A0 = PSX_KCOST(5, 0),
    C_611B4 = PSX_KCOST(3, 0),
    C_611C0 = PSX_KCOST(8, 0),
    C_611E0 = PSX_KCOST(8, 0),
    C_61200 = PSX_KCOST(5, 0),
    C_61214 = PSX_KCOST(6, 0),
    C_6122C = PSX_KCOST(5, 0),
    C_61240 = PSX_KCOST(5, 0),
    C_61254 = PSX_KCOST(5, 0),
    C_61268 = PSX_KCOST(3, 0),
    C_61274 = PSX_KCOST(6, 0),
    C_6128C = PSX_KCOST(3, 0),
    C_61298 = PSX_KCOST(3, 0),
    C_612A4 = PSX_KCOST(3, 0),
    C_62C90 = PSX_KCOST(5, 0),
    C_62CA4 = PSX_KCOST(6, 0),
    C_62CBC = PSX_KCOST(5, 0),
    C_62CD0 = PSX_KCOST(5, 0),
    C_62CE4 = PSX_KCOST(8, 0),
    C_62D04 = PSX_KCOST(3, 0),
};

PSX_ROUTINE(func_8006113C) {
    LEAF(func_8006113C, 6113C);
    LWC2(0, A0);
    LWC2(1, A0 + 4u);
    RETURN();
}

PSX_ROUTINE(func_8006114C) {
    LEAF(func_8006114C, 6114C);
    LWC2(2, A0);
    LWC2(3, A0 + 4u);
    RETURN();
}

PSX_ROUTINE(func_8006115C) {
    LEAF(func_8006115C, 6115C);
    LWC2(4, A0);
    LWC2(5, A0 + 4u);
    RETURN();
}

PSX_ROUTINE(func_8006116C) {
    LEAF(func_8006116C, 6116C);
    LWC2(0, A0);
    LWC2(1, A0 + 4u);
    LWC2(2, A1);
    LWC2(3, A1 + 4u);
    LWC2(4, A2);
    LWC2(5, A2 + 4u);
    RETURN();
}

PSX_ROUTINE(func_8006118C) {
    LEAF(func_8006118C, 6118C);
    LWC2(20, A0);
    LWC2(21, A1);
    LWC2(22, A2);
    RETURN();
}

PSX_ROUTINE(func_800611A0) {
    LEAF(func_800611A0, 611A0);
    MTC2(9, A0);
    MTC2(10, A1);
    MTC2(11, A2);
    RETURN();
}

PSX_ROUTINE(func_800611B4) {
    LEAF(func_800611B4, 611B4);
    MTC2(8, A0);
    RETURN();
}

/* Background and far colour: the intensities shifted to the 12-bit
 * fraction in the argument registers themselves. */
PSX_ROUTINE(func_800611C0) {
    LEAF(func_800611C0, 611C0);
    A0 <<= 4;
    A1 <<= 4;
    A2 <<= 4;
    CTC2(13, A0);
    CTC2(14, A1);
    CTC2(15, A2);
    RETURN();
}

PSX_ROUTINE(func_800611E0) {
    LEAF(func_800611E0, 611E0);
    A0 <<= 4;
    A1 <<= 4;
    A2 <<= 4;
    CTC2(21, A0);
    CTC2(22, A1);
    CTC2(23, A2);
    RETURN();
}

PSX_ROUTINE(func_80061200) {
    LEAF(func_80061200, 61200);
    MTC2(17, A0);
    MTC2(18, A1);
    MTC2(19, A2);
    RETURN();
}

PSX_ROUTINE(func_80061214) {
    LEAF(func_80061214, 61214);
    MTC2(16, A0);
    MTC2(17, A1);
    MTC2(18, A2);
    MTC2(19, A3);
    RETURN();
}

PSX_ROUTINE(func_8006122C) {
    LEAF(func_8006122C, 6122C);
    MTC2(12, A0);
    MTC2(13, A1);
    MTC2(14, A2);
    RETURN();
}

/* The three words holding the diagonal; control 1 and 3 stay. */
PSX_ROUTINE(func_80061240) {
    LEAF(func_80061240, 61240);
    CTC2(0, A0);
    CTC2(2, A1);
    CTC2(4, A2);
    RETURN();
}

PSX_ROUTINE(func_80061254) {
    LEAF(func_80061254, 61254);
    MTC2(25, A0);
    MTC2(26, A1);
    MTC2(27, A2);
    RETURN();
}

PSX_ROUTINE(func_80061268) {
    LEAF(func_80061268, 61268);
    MTC2(30, A0);
    RETURN();
}

/* The screen offset from whole pixels, shifted in place. */
PSX_ROUTINE(func_80061274) {
    LEAF(func_80061274, 61274);
    A0 <<= 16;
    A1 <<= 16;
    CTC2(24, A0);
    CTC2(25, A1);
    RETURN();
}

PSX_ROUTINE(func_8006128C) {
    LEAF(func_8006128C, 6128C);
    CTC2(26, A0);
    RETURN();
}

PSX_ROUTINE(func_80061298) {
    LEAF(func_80061298, 61298);
    CTC2(27, A0);
    RETURN();
}

PSX_ROUTINE(func_800612A4) {
    LEAF(func_800612A4, 612A4);
    CTC2(28, A0);
    RETURN();
}

/* Readers: each register stored whole as the coprocessor reads it out. */
PSX_ROUTINE(func_80062C90) {
    LEAF(func_80062C90, 62C90);
    SWC2(17, A0, 62C90);
    SWC2(18, A1, 62C94);
    SWC2(19, A2, 62C98);
    RETURN();
}

PSX_ROUTINE(func_80062CA4) {
    LEAF(func_80062CA4, 62CA4);
    SWC2(16, A0, 62CA4);
    SWC2(17, A1, 62CA8);
    SWC2(18, A2, 62CAC);
    SWC2(19, A3, 62CB0);
    RETURN();
}

PSX_ROUTINE(func_80062CBC) {
    LEAF(func_80062CBC, 62CBC);
    SWC2(12, A0, 62CBC);
    SWC2(13, A1, 62CC0);
    SWC2(14, A2, 62CC4);
    RETURN();
}

PSX_ROUTINE(func_80062CD0) {
    LEAF(func_80062CD0, 62CD0);
    SWC2(20, A0, 62CD0);
    SWC2(21, A1, 62CD4);
    SWC2(22, A2, 62CD8);
    RETURN();
}

/* The screen offset in whole pixels (arithmetic shifts: a negative offset
 * reads back negative, the fraction dropped). */
PSX_ROUTINE(func_80062CE4) {
    LEAF(func_80062CE4, 62CE4);
    CFC2(T0, 24);
    CFC2(T1, 25);
    T0 = (uint32_t)((int32_t)T0 >> 16);
    T1 = (uint32_t)((int32_t)T1 >> 16);
    SW(A0, T0, 62CF4);
    SW(A1, T1, 62CFC);
    RETURN();
}

PSX_ROUTINE(func_80062D04) {
    LEAF(func_80062D04, 62D04);
    CFC2(V0, 26);
    RETURN();
}
