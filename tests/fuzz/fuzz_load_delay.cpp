// The interpreter's load-delay slot as the machine-state image restores it,
// then the slot's protocol as compiled shards and the interpreter drive it:
// begin and end around instructions, stage, flush, discard.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cpu_state.h"
#include "harness.h"
#include "runtime/interp/interp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    InterpLoadDelayRecord record;
    record.rt = in.u32();
    record.value = in.u32();
    record.age = in.u32();
    record.armed = in.u32();
    record.old = in.u32();
    record.next = in.u32();
    record.seq = in.u32();
    dirty_ram_ld_delay_restore_from_state(&record);
    InterpLoadDelayRecord back;
    dirty_ram_ld_delay_save(&back);
    if (back.rt != (record.rt & 31) || back.value != record.value || back.age != record.age ||
        back.armed != record.armed || back.old != record.old || back.next != record.next) {
        std::fprintf(stderr, "the restored load-delay slot reads back changed\n");
        std::abort();
    }
    CPUState ctx{};
    for (uint32_t r = 0; r < 32; ++r) ctx.gpr[r] = in.u32() & 0xFFu;
    ctx.gpr[0] = 0;
    for (int step = 0; step < 16 && in.left(); ++step) {
        const uint8_t op = in.u8();
        const uint32_t pc = (op & 1) ? record.next : in.u32();
        const uint32_t insn = in.u32();
        switch (op >> 1 & 3) {
        case 0: {
            const uint64_t token = dirty_ram_ld_delay_begin(&ctx, pc, insn);
            dirty_ram_ld_delay_end(&ctx, token, in.u32());
            break;
        }
        case 1: dirty_ram_ld_delay_stage(ctx.gpr, insn & 31u, in.u32(), pc + 4); break;
        case 2: dirty_ram_ld_delay_flush(&ctx); break;
        default: dirty_ram_ld_delay_discard(); break;
        }
        if (ctx.gpr[0] != 0 && (op >> 1 & 3) != 1) {
            std::fprintf(stderr, "register 0 changed\n");
            std::abort();
        }
    }
    dirty_ram_ld_delay_discard();
    dirty_ram_ld_delay_discard();
    return 0;
}
