/* The ROM's synchronous sector read (0xBFC03A78), run natively in place of
 * its translation: the same kernel calls with the same return addresses and
 * the same values in the same registers and stack slots as the guest
 * routine, so the two can take over from each other at any resume point;
 * each wait between two event polls becomes a skip to the next device event
 * guest code could observe. Everything lives in guest registers and the
 * guest stack frame: nothing is kept here between steps.
 *
 * Frame (64 bytes below the caller's sp): +16..+18 the BCD seek position,
 * +28..+56 the caller's s0..s7, +60 its ra, +72 (the caller's third argument
 * slot) the destination buffer. s0 = count, s1 = attempts (99999) or 0xB0
 * while polling, s2 = whole-read retries (10), s3 = 0xA0, s4 = 0x10000. */
#include "psx_generated.h"
#include "psx_routine_frame.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/irq_delivery.h"

uint64_t g_psx_zovirarodu_read_jobs[5]; /* begun, returns, failures, idle skips, cycles skipped */

void psx_zovirarodu_read_jobs_reset(void) {
    for (int i = 0; i < 5; ++i) g_psx_zovirarodu_read_jobs[i] = 0;
}

enum {
    EV_DONE = 0x4BE0, EV_ERROR = 0x4BD4, EV_ERROR2 = 0x4BD8,
    ATTEMPTS = 99999, POLL = 0xB0, RETRIES = 10,
    R_S0 = PSX_REG_S0, R_S1 = 17, R_S2 = 18, R_S3 = 19, R_S4 = 20, R_S5 = 21, R_S6 = 22, R_S7 = 23
};

static uint32_t rd(CPUState* ctx, uint32_t a) { return ctx->read_word(a); }

/* A kernel call that returns to resume: the arguments are set by the caller. */
static void call(CPUState* ctx, uint32_t vector, uint32_t fn, uint32_t resume) {
    ctx->gpr[9] = fn;
    ctx->gpr[PSX_REG_RA] = resume;
    ctx->pc = vector;
}

static void seek(CPUState* ctx) {
    ctx->gpr[PSX_REG_A0] = ctx->gpr[PSX_REG_SP] + 16;
    call(ctx, 0xA0, 0x78, 0xBFC03B78u);
}

static void read_start(CPUState* ctx) {
    ctx->gpr[PSX_REG_A0] = ctx->gpr[R_S0];
    ctx->gpr[PSX_REG_A1] = rd(ctx, ctx->gpr[PSX_REG_SP] + 72);
    ctx->gpr[PSX_REG_A2] = 0x80;
    call(ctx, 0xA0, 0x7E, 0xBFC03BC4u);
}

static void test_event(CPUState* ctx, uint32_t event_word, uint32_t resume) {
    ctx->gpr[PSX_REG_A0] = rd(ctx, event_word);
    call(ctx, 0xB0, 0x0B, resume);
}

static void disk_error(CPUState* ctx, uint32_t code, uint32_t resume) {
    ctx->gpr[PSX_REG_A0] = 0x44; /* 'D' */
    ctx->gpr[PSX_REG_A1] = code;
    call(ctx, 0xA0, 0xA1, resume);
}

static void finish(CPUState* ctx, uint32_t result) {
    g_psx_zovirarodu_read_jobs[1]++;
    if (result == 0xFFFFFFFFu) g_psx_zovirarodu_read_jobs[2]++;
    const uint32_t sp = ctx->gpr[PSX_REG_SP];
    ctx->gpr[PSX_REG_V0] = result;
    ctx->gpr[PSX_REG_RA] = rd(ctx, sp + 60);
    for (int i = 0; i < 8; ++i) ctx->gpr[R_S0 + i] = rd(ctx, sp + 28 + 4u * (uint32_t)i);
    ctx->gpr[PSX_REG_SP] = sp + 64;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}

/* The kernel's TestEvent is the stock one: the B0 vector, the B0
 * dispatcher and the TestEvent table entry as the kernel laid them down. */
static int stock_event_test(CPUState* ctx) {
    static const uint32_t dispatcher[8] = {0x3C080000u, 0x250849CCu, 0x00095080u, 0x01485020u,
                                           0x8D4A0000u, 0x240800B0u, 0x01400008u, 0x00000000u};
    if (rd(ctx, 0xB0) != 0x24082AA0u || rd(ctx, 0xB4) != 0x01000008u || rd(ctx, 0xB8) != 0) return 0;
    if (rd(ctx, 0x49F8) * 8u != 0xFE02BA60u) return 0;
    for (uint32_t i = 0; i < 8; ++i)
        if (rd(ctx, 0x2AA0 + 4 * i) != dispatcher[i]) return 0;
    return 1;
}

static void wait(CPUState* ctx, uint32_t resume) {
    ctx->pc = resume;
    if (!psx_interrupt_delivery_needed(ctx)) {
        uint32_t n = 32;
        if (stock_event_test(ctx)) {
            n = psx_idle_cycles_to_next_observable_event();
            if (n < 1) n = 1;
            if (n > 0x4000) n = 0x4000;
            g_psx_zovirarodu_read_jobs[3]++;
            g_psx_zovirarodu_read_jobs[4] += n;
        }
        psx_advance_cycles(n);
    }
    psx_check_interrupts_at(ctx, resume);
}

static void prologue(CPUState* ctx) {
    g_psx_zovirarodu_read_jobs[0]++;
    uint32_t* r = ctx->gpr;
    const uint32_t sp = r[PSX_REG_SP];
    ctx->write_word(sp - 4, r[PSX_REG_RA]);
    for (int i = 0; i < 8; ++i) ctx->write_word(sp - 36 + 4u * (uint32_t)i, r[R_S0 + i]);
    ctx->write_word(sp + 8, r[PSX_REG_A2]);
    const uint32_t p = r[PSX_REG_A1] + 150;
    const uint32_t m = p / 4500, s = (p % 4500) / 75, f = p % 75;
    ctx->write_byte(sp - 48, (((m / 10) << 4) | (m % 10)) & 0xFFu);
    ctx->write_byte(sp - 47, ((s / 10) << 4) | (s % 10));
    ctx->write_byte(sp - 46, ((f / 10) << 4) | (f % 10));
    /* The guest's last division, the frame's by 10, is what hi and lo keep. */
    psx_frame_div(ctx, f, 10u);
    r[PSX_REG_SP] = sp - 64;
    r[R_S0] = r[PSX_REG_A0];
    r[R_S1] = ATTEMPTS;
    r[R_S2] = RETRIES;
    r[R_S3] = 0xA0;
    r[R_S4] = 0x10000;
}

PSX_ROUTINE(Zovirarodu_func_1FC03A78) {
    uint32_t* r = ctx->gpr;
    psx_cpu_charge(32);
    const uint32_t v0 = r[PSX_REG_V0];
    switch (ctx->pc & 0x1FFFFFFFu) {
    case 0:
    case 0x1FC03A78u:
        if (r[PSX_REG_A1] > 0x7FFFFF69u) break;
        prologue(ctx);
        seek(ctx);
        return;
    case 0x1FC03B68u:
        r[R_S1] = ATTEMPTS;
        seek(ctx);
        return;
    case 0x1FC03B70u:
        seek(ctx);
        return;
    case 0x1FC03B78u:
        if (v0 == 0) {
            if (--r[R_S1] == 0) disk_error(ctx, 0x0B, 0xBFC03C38u);
            else seek(ctx);
            return;
        }
        r[R_S1] = POLL;
        r[R_S5] = r[R_S6] = 0;
        test_event(ctx, EV_DONE, 0xBFC03B9Cu);
        return;
    case 0x1FC03B90u:
        test_event(ctx, EV_DONE, 0xBFC03B9Cu);
        return;
    case 0x1FC03B9Cu:
        if (v0 != 0) {
            r[R_S1] = ATTEMPTS;
            r[R_S6] = 0xA0;
            read_start(ctx);
        } else {
            test_event(ctx, EV_ERROR, 0xBFC03C78u);
        }
        return;
    case 0x1FC03C78u:
        if (v0 == 0) wait(ctx, 0xBFC03B90u);
        else disk_error(ctx, 0x0C, 0xBFC03C90u);
        return;
    case 0x1FC03BB4u:
        read_start(ctx);
        return;
    case 0x1FC03BC4u:
        if (v0 != 0) {
            r[R_S1] = POLL;
            r[R_S6] = r[R_S7] = 0;
            test_event(ctx, EV_DONE, 0xBFC03BE8u);
        } else if (--r[R_S1] == 0) {
            disk_error(ctx, 0x0C, 0xBFC03CB0u);
        } else {
            read_start(ctx);
        }
        return;
    case 0x1FC03BDCu:
        test_event(ctx, EV_DONE, 0xBFC03BE8u);
        return;
    case 0x1FC03BE8u:
        if (v0 != 0) finish(ctx, r[R_S0]);
        else test_event(ctx, EV_ERROR, 0xBFC03BFCu);
        return;
    case 0x1FC03BFCu:
        if (v0 != 0) {
            r[R_S2]--;
            disk_error(ctx, 0x16, 0xBFC03CD0u);
        } else {
            test_event(ctx, EV_ERROR2, 0xBFC03C10u);
        }
        return;
    case 0x1FC03C10u:
        if (v0 == 0) wait(ctx, 0xBFC03BDCu);
        else disk_error(ctx, 0x17, 0xBFC03C90u);
        return;
    case 0x1FC03CD0u:
        if (r[R_S2] != 0) {
            r[R_S1] = ATTEMPTS;
            seek(ctx);
        } else {
            disk_error(ctx, 0x0C, 0xBFC03CE4u);
        }
        return;
    case 0x1FC03C38u:
    case 0x1FC03C90u:
    case 0x1FC03CB0u:
    case 0x1FC03CE4u:
        finish(ctx, 0xFFFFFFFFu);
        return;
    default:
        break;
    }
    psx_lle_Zovirarodu_func_1FC03A78(ctx);
}
