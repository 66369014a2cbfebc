/* The camera pass: the camera mode's handler, the lights aimed again when
 * it turned the camera, the timed shake and the camera placement. The
 * blocks, registers and frame are the guest code's. s1 = the camera block,
 * s2 = 0x800DB0E0 (the stage flags at +4, the shake counter at +0x18),
 * s0 = the yaw before the handler, then the unshaken target y. */
#include "camera.h"

enum {
    C_34AFC = PSX_KSPAN(G(34AFC), G(34B2C), 1),
    C_34B2C = PSX_KSPAN(G(34B2C), G(34B50), 2),
    C_34B50 = PSX_KSPAN(G(34B50), G(34B64), 1),
    C_34B64 = PSX_KSPAN(G(34B64), G(34B6C), 0),
    C_34B6C = PSX_KSPAN(G(34B6C), G(34B80), 1),
    C_34B80 = PSX_KSPAN(G(34B80), G(34BCC), 3),
    C_34BCC = PSX_KSPAN(G(34BCC), G(34BE4), 1),
    C_34BE4 = PSX_KSPAN(G(34BE4), G(34BFC), 1),
    C_34BFC = PSX_KSPAN(G(34BFC), G(34C04), 0),
    C_34C04 = PSX_KSPAN(G(34C04), G(34C20), 4),
};

PSX_ROUTINE(func_80034AFC) {
    PSX_ENTER(func_80034AFC);
    BLOCK(34AFC);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 34AFC);
    S1 = CAMERA_BLOCK;
    S2 = 0x800DB0E0u;
    V0 = LBU(CAMERA_MODE);
    if (V0 == 0u) RGOTO(34B6C);
    RBLOCK(34B2C);
    if (V0 > 8u) {
        /* The table has nine entries; a word of the next table is no
         * handler. */
        psx_play_note_guard(G(34B2C), "camera");
        RGOTO(34B6C);
    }
    V0 = LW(CAMERA_MODES + 4u * V0);
    S0 = LW(CAM_YAW_WORD);
    A0 = S1;
    RCALL(V0, 34B50);
    V0 = LW(CAM_YAW_WORD);
    if (V0 == S0) RGOTO(34B6C);
    RBLOCK(34B64);
    A0 = S1;
    RCALL(F_LIGHTS, 34B6C);
    V0 = LW(S2 + 4u);
    if ((V0 & 0x01000000u) == 0u) RGOTO(34BFC);
    RBLOCK(34B80);
    V1 = LW(FRAME_COUNTER) & 1u;
    SW(CAM_YAW_WORD, V1 ? LW(CAM_YAW_WORD) + 2u : LW(CAM_YAW_WORD) - 2u, 34B80);
    S0 = LW(CAM_TARGET_Y_WORD);
    SW(CAM_TARGET_Y_WORD, S0 + 30u * V1, 34B80);
    A0 = S1;
    RCALL(F_PLACE_CAMERA, 34BCC);
    SW(CAM_TARGET_Y_WORD, S0, 34BCC);
    V0 = LW(S2 + 0x18u) - 1u;
    SW(S2 + 0x18u, V0, 34BCC);
    if (V0 != 0xFFFFFFFFu) RGOTO(34C04);
    RBLOCK(34BE4);
    SW(S2 + 4u, LW(S2 + 4u) & 0xFEFFFFFFu, 34BE4);
    RGOTO(34C04);
    RBLOCK(34BFC);
    A0 = S1;
    RCALL(F_PLACE_CAMERA, 34C04);
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}
