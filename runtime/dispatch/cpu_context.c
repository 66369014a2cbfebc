#include "runtime/dispatch/cpu_context.h"

#include <string.h>

#include "psx_memory.h"

void psx_cpu_context_reset(CPUState* ctx) {
    memset(ctx, 0, sizeof *ctx);
    ctx->read_word = psx_read_word;
    ctx->write_word = psx_write_word;
    ctx->read_half = psx_read_half;
    ctx->write_half = psx_write_half;
    ctx->read_byte = psx_read_byte;
    ctx->write_byte = psx_write_byte;
    ctx->load_pending_reg = PSX_LOAD_NO_REG;
}
