/* Translated test BIOS functions: one kernel function in RAM and one ROM
 * routine, each answering with its key in v0. */
#include "psx_generated.h"
#include "runtime/dispatch/dispatch_tables.h"

PSX_BIOS_FUNCTION(test_bios_func_00000540, 0x540, 0x540, 0x560)
void test_bios_func_00000540(CPUState* ctx) {
    ctx->gpr[PSX_REG_V0] = 0x540u;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}

PSX_BIOS_RESUME(test_bios_func_00000540_cont_BFC1E534, 0x550, test_bios_func_00000540)
void test_bios_func_00000540_cont_BFC1E534(CPUState* ctx) {
    ctx->gpr[PSX_REG_V0] = 0x550u;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}

PSX_BIOS_FUNCTION(test_bios_func_00000600, 0x600, 0x600, 0x620)
void test_bios_func_00000600(CPUState* ctx) {
    ctx->gpr[PSX_REG_V0] = 0x600u;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}

PSX_BIOS_FUNCTION(test_bios_func_1FC00100, 0x1FC00100, 0x1FC00100, 0x1FC00120)
void test_bios_func_1FC00100(CPUState* ctx) {
    ctx->gpr[PSX_REG_V0] = 0x1FC00100u;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}

/* A boot-program routine: its ROM image key, run from RAM 0x80030100. */
PSX_BIOS_FUNCTION(test_bios_func_1FC0A600, 0x1FC0A600, 0x1FC0A600, 0x1FC0A620)
void test_bios_func_1FC0A600(CPUState* ctx) {
    ctx->gpr[PSX_REG_V0] = 0x1FC0A600u;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}
