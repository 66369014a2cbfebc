/* Shorthands of the boot program's routines. The ROM copies the program to
 * RAM 0x80030000 and runs it there: every guest address its code computes,
 * calls, returns to or checks interrupts at is the RAM address, while its
 * keys, resume words and resume labels are the ROM address (L_BFC0xxxx).
 * A block is named by the low 16 bits of its ROM address (x below); its
 * charge is C_x of the routine's charge table, counted as RAM code. */
#ifndef TAMARIND_GENERATED_BIOS_BOOT_PROGRAM_H
#define TAMARIND_GENERATED_BIOS_BOOT_PROGRAM_H

#include "guest_registers.h"
#include "zovirarodu_routines.h"
#include "guest_muldiv.h"

/* The RAM address of the boot program's ROM address 0x1FC0xxxx. */
#define BRAM(x) (0x80025B00u + (uint32_t)(0x##x))

/* A block: its label (used by the resume ladder when x is a resume point)
 * and its charge. */
#define BLOCK(x)                       \
    L_BFC0##x : __attribute__((unused)); \
    PSX_BLOCK(C_##x)

/* A guest call that returns to the block x, which follows. */
#define BCALL(target, x)             \
    PSX_CALL((target), BRAM(x));     \
    BLOCK(x)

/* Branches inside the routine, with the interrupt check where execution
 * goes on; the not-taken path of BIF continues with the block f. */
#define BGOTO(x) PSX_GOTO(L_BFC0##x, BRAM(x))
#define BIF(cond, x, f)                                         \
    do {                                                        \
        PSX_GOTO_IF((cond), L_BFC0##x, BRAM(x), BRAM(f));       \
        goto L_BFC0##f;                                         \
    } while (0)

/* A branch out of the routine to the guest address target (through the
 * dispatcher); not taken, execution goes on with the block f. */
#define BJUMP_IF(cond, target, f)                           \
    do {                                                    \
        if (cond) PSX_JUMP(target);                         \
        psx_frame_transfer_check(ctx, BRAM(f));             \
    } while (0)
/* Not taken, execution goes on at the next instruction, which starts no
 * block of its own (a call or a jump in the same block). */
#define BSKIP_IF(cond, x, next_pc)                                  \
    do {                                                            \
        if (cond) PSX_GOTO(L_BFC0##x, BRAM(x));                     \
        psx_frame_transfer_check(ctx, (next_pc));                   \
    } while (0)

/* Loads and stores; the guest pc they report is their block's. */
#define LW(dst, addr, x) PSX_LW((dst), (addr), BRAM(x))
#define LH(dst, addr, x) PSX_LH((dst), (addr), BRAM(x))
#define LHU(dst, addr, x) PSX_LHU((dst), (addr), BRAM(x))
#define SW(addr, v, x) PSX_SW((addr), (v), BRAM(x))
#define SH(addr, v, x) PSX_SH((addr), (v), BRAM(x))
#define SB(addr, v, x) PSX_SB((addr), (v), BRAM(x))

/* Stack frames: FRAME(n) opens n bytes, SAVE/LOAD a word at sp + off. */
#define FRAME(n) (SP -= (uint32_t)(n))
#define UNFRAME(n) (SP += (uint32_t)(n))
#define SAVE(off, reg, x) SW(SP + (uint32_t)(off), (reg), x)
#define LOAD(reg, off, x) LW((reg), SP + (uint32_t)(off), x)

/* The guest compiler's divide-by-zero check before a division at block x:
 * BREAK 7 at the trap site pc. */
#define ZERO_CHECK(d, pc)                  \
    do {                                   \
        if ((d) == 0) {                    \
            PSX_BREAK(0x1C00u, (pc));      \
            PSX_EXIT();                    \
        }                                  \
    } while (0)

/* MFLO and MFHI into any register or local, with the interlock. */
#define MFLO(dst) ((dst) = ctx->lo, psx_muldiv_stall(ctx))
#define MFHI(dst) ((dst) = ctx->hi, psx_muldiv_stall(ctx))

/* Q24 product: the signed 64-bit product shifted right by 24, cut to 32
 * bits, formed from lo and hi as the guest does. */
#define Q24(dst, a, b)                         \
    do {                                       \
        PSX_MULT((a), (b));                    \
        MFLO(AT);                          \
        MFHI(dst);                         \
        (dst) = (AT >> 24) | ((dst) << 8);     \
    } while (0)

/* Boot-program data. */
#define BOOT_MODULE 0x80033B6Cu
#define BOOT_NAME9 0x800434E8u
#define BOOT_NAME12 0x800434F4u
#define BOOT_MSG_START 0x80043504u
#define BOOT_MSG_TROUBLE 0x8004352Cu
#define BOOT_MSG_FOUND 0x80043588u
#define BOOT_RESPONSE_TABLE 0x800435B4u
#define BOOT_STATE_TABLE_A 0x800435C8u
#define BOOT_STATE_TABLE_B 0x800435FCu
#define BOOT_NORMALS 0x80043624u
#define BOOT_FACES 0x8004366Cu
#define BOOT_VERTICES 0x800436CCu
#define BOOT_EFFECT_TICK_TABLE 0x8004372Cu
#define BOOT_EFFECT_ROW_TABLE 0x80043768u
#define BOOT_EXTENDED_TABLE 0x8004379Cu
#define BOOT_PERIOD_TABLE 0x800437D4u
#define BOOT_SINE_TABLE 0x80043C54u
#define BOOT_TWEEN_TABLE 0x80043C74u
#define BOOT_TWEEN_END 0x80043D1Cu
#define BOOT_SCENE 0x80043D1Cu /* scale, angle about axis 2, three spin rates */
#define BOOT_POSITION_SNAPSHOT 0x80043D30u
#define BOOT_BSS 0x80043D44u
#define BOOT_BSS_END 0x80045088u

/* module_player_state */
#define MP_ALT_SECTION 0x80043D3Cu
#define MP_MASTER_VOLUME 0x80043D40u
#define MP_TICK_PERIOD 0x80043D44u
#define MP_STEREO 0x80043D48u
#define MP_LOOP_COUNT 0x80043D4Cu
#define MP_LOOP_ROW 0x80043D50u
#define MP_DELAY_ROWS 0x80043D54u
#define MP_JUMP_POSITION 0x80043D58u
#define MP_JUMP_PENDING 0x80043D5Cu
#define MP_BREAK_PARAM 0x80043D60u
#define MP_BREAK_PENDING 0x80043D64u
#define MP_ROW_POINTER 0x80043D68u
#define MP_TEMPO 0x80043D6Cu
#define MP_TICK 0x80043D70u
#define MP_SPEED 0x80043D74u
#define MP_ROW 0x80043D78u
#define MP_PATTERN 0x80043D7Cu
#define MP_POSITION 0x80043D80u
#define MP_SONG_LENGTH 0x80043D84u
#define MP_CHANNEL_COUNT 0x80043D88u
#define MP_CHANNELS 0x80044E88u
#define MP_ORDER_TABLE_PTR 0x80045008u
#define MP_SAMPLE_TABLE 0x8004500Cu

/* The disc check's words and buffer. */
#define DC_STATE 0x80043D8Cu
#define DC_SECTOR 0x80043D90u
#define DC_SECTOR_END 0x80044590u
#define DC_ERRORS 0x80044590u
#define DC_DELAY 0x80044594u

/* Maths, GPU and frame words. */
#define BOOT_COS_TABLE 0x80044598u
#define BOOT_VSYNC_FIELD 0x80044D98u
#define BOOT_DISPLAY_BUFFER 0x80044D9Cu
#define BOOT_HULL_PIVOT 0x80044DA0u

/* Entry points of the boot program's routines by RAM address. */
#define BOOT_MAIN 0x80030064u
#define BOOT_FILL 0x80030C60u
#define BOOT_SECTOR_READ 0x80030C84u
#define BOOT_DC_START 0x80030D18u
#define BOOT_DC_TROUBLE 0x80030D50u
#define BOOT_DC_FINISHED 0x80030D80u
#define BOOT_DC_FINAL 0x80030D98u
#define BOOT_DC_STEP 0x80030DB0u
#define BOOT_DC_EPILOGUE 0x80030E78u
#define BOOT_COS_BUILD 0x800313CCu
#define BOOT_GPU_READY 0x80031428u
#define BOOT_FRAME_START 0x8003144Cu
#define BOOT_VBLANK_WAIT 0x800315A8u
#define BOOT_GPU_SETUP 0x80031694u
#define BOOT_TURN 0x80031724u
#define BOOT_ORDER 0x80031788u
#define BOOT_SORT 0x8003186Cu
#define BOOT_HULL 0x800319ACu
#define BOOT_VERTEX 0x80031BDCu
#define BOOT_TWEEN_PRESET 0x80031C10u
#define BOOT_IDLE 0x80031DACu
#define BOOT_BLEND 0x80031DC8u
#define BOOT_COSINE 0x80031E54u
#define BOOT_ROTATION 0x80031EC0u
#define BOOT_PRODUCT 0x80031FA8u
#define BOOT_SCALE 0x80032328u
#define BOOT_MAT_VEC 0x80032470u
#define BOOT_DEPTH_ROW 0x800325B0u
#define BOOT_DIVIDE 0x80032620u
#define BOOT_MUSIC_START 0x80032740u
#define BOOT_MUSIC_PACE 0x80032798u
#define BOOT_MUSIC_STOP 0x80032874u
#define BOOT_KEEP_SECTION 0x8003288Cu
#define BOOT_ENTER_SECTION 0x800328ECu
#define BOOT_REQUEST_3 0x80032920u
#define BOOT_REQUEST_4 0x80032978u
#define BOOT_SPU_RESET 0x8003299Cu
#define BOOT_VOICE_RESET 0x80032A14u
#define BOOT_VOICE_VOLUME 0x80032A50u
#define BOOT_SPU_WAIT 0x80032A90u
#define BOOT_TICK_PERIOD 0x80032AC0u
#define BOOT_TICK_EFFECTS 0x80032B24u
#define BOOT_UPLOAD 0x80033088u
#define BOOT_CHANNEL_COUNT 0x80033124u
#define BOOT_MODULE_START 0x80033198u
#define BOOT_MODULE_START_OWN 0x80033384u
#define BOOT_MODULE_STOP 0x8003338Cu
#define BOOT_MODULE_TICK 0x800333C4u
#define BOOT_NEXT_CHANNEL 0x80033834u
#define BOOT_PRINT 0x80033B50u

/* The voice volume of channel ch from a channel volume (the low byte of
 * vol, sign-extended, times 256), left and right by the stereo mode, into
 * a1 and a2. */
#define STEREO_LEVELS(vol, ch, stereo)                                          \
    do {                                                                        \
        const uint32_t level_ = (uint32_t)((int32_t)((vol) << 24) >> 16);       \
        if ((stereo) == 0) {                                                    \
            A1 = A2 = level_;                                                   \
        } else if (((ch) & 1u) == ((ch) >> 1)) {                                \
            A1 = level_;                                                        \
            A2 = 0;                                                             \
        } else {                                                                \
            A1 = 0;                                                             \
            A2 = level_;                                                        \
        }                                                                       \
    } while (0)

/* Sound processor pitch of a period: ((0x6C3E1D / (2 x period)) << 12) /
 * 44100, both divisions signed; the first has the compiler's zero check
 * at the trap site (the second divides by a constant). */
#define PERIOD_PITCH(dst, period2, trap)                \
    do {                                                \
        ZERO_CHECK((period2), (trap));                  \
        PSX_DIV(0x6C3E1Du, (period2));                  \
        MFLO(dst);                                      \
        PSX_DIV((dst) << 12, 44100u);                   \
        MFLO(dst);                                      \
    } while (0)

#endif
