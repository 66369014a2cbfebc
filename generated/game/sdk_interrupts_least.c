/* The smallest working form of the interrupt and callback service the
 * graphics library and the movie-decoder driver call: the reset of the
 * interrupt-callback service and the DMA completion-callback setter (both
 * routines of the service table whose address is the word at 0x8009D1EC,
 * entered here as tail jumps so they return to the caller), the
 * interrupt-mask setter and the video-mode query. */
#include "sdk_frame.h"

#define IRQ_SERVICE_TABLE_PTR 0x8009D1ECu
#define IRQ_MASK_REG_PTR 0x8009D1F4u
#define VIDEO_MODE_WORD 0x8009D200u

enum {
    C_686B0 = PSX_KCOST(8, 2),
    C_68710 = PSX_KCOST(8, 2),
    C_6882C = PSX_KCOST(8, 2),
    C_68E3C = PSX_KCOST(3, 1),
};

/* Reset of the interrupt-callback service: table slot +0x0C. */
PSX_ROUTINE(func_800686B0) {
    PSX_ENTER(func_800686B0);
    BLOCK(686B0);
    PSX_JUMP(LW(LW(IRQ_SERVICE_TABLE_PTR) + 0x0Cu));
}

/* a1 (0: none) as the completion callback of DMA channel a0: table slot
 * +0x04, whose v0 comes back. */
PSX_ROUTINE(func_80068710) {
    PSX_ENTER(func_80068710);
    BLOCK(68710);
    PSX_JUMP(LW(LW(IRQ_SERVICE_TABLE_PTR) + 0x04u));
}

/* Interrupt mask = the low half of a0; v0 = the half it held. */
PSX_ROUTINE(func_8006882C) {
    PSX_ENTER(func_8006882C);
    BLOCK(6882C);
    V1 = LW(IRQ_MASK_REG_PTR);
    V0 = LHU(V1);
    SH(V1, A0, 6883C);
    RETURN();
}

/* The system's video mode (0 NTSC, 1 PAL). */
PSX_ROUTINE(func_80068E3C) {
    PSX_ENTER(func_80068E3C);
    BLOCK(68E3C);
    V0 = LW(VIDEO_MODE_WORD);
    RETURN();
}
