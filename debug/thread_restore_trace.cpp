// The guest thread trace and the restore trace: what the thread-switch code
// and the exception returns report, with the registers live at that moment,
// so that a tool (or a freeze dump) can follow which thread ran when and
// where a non-local return went. Both rings are recorded on the emulation
// thread; the freeze dump reads them from its own thread without locks.
#include "debug/thread_restore_trace.h"

#include <cstring>

#include "debug/dispatch_diag.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/sio/sio_diag.h"

namespace {

ThreadTraceRecord s_thread_trace[kThreadTraceCapacity];
uint64_t s_thread_trace_seq = 0;
RestoreTraceRecord s_restore_trace[kRestoreTraceCapacity];
uint64_t s_restore_trace_seq = 0;

uint32_t peek(uint32_t address) {
    uint32_t v = 0;
    return address && psx_peek_word(address, &v) ? v : 0;
}

// A register saved in a thread control block (r0 at offset 8).
uint32_t tcb_reg(uint32_t tcb, int reg) { return tcb ? peek(tcb + 8u + 4u * static_cast<uint32_t>(reg)) : 0; }

// The fields both traces take from the moment of the event: the live
// registers they share and the machine state around them.
template <class Record>
void fill_common(Record& e, const CPUState* ctx) {
    e.func = g_debug_current_func_addr;
    e.store_pc = g_debug_last_store_pc;
    if (ctx) {
        const uint32_t* r = ctx->gpr;
        e.ra = r[31];
        e.sp = r[29];
        e.a0 = r[4];
        e.a1 = r[5];
        e.a2 = r[6];
        e.a3 = r[7];
        e.s0 = r[16];
        e.s1 = r[17];
        e.sr = ctx->cop0[PSX_COP0_SR];
        e.epc = ctx->cop0[PSX_COP0_EPC];
    }
    e.istat = i_stat;
    e.imask = i_mask;
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.in_exc = g_psx_in_exception ? 1 : 0;
}

}  // namespace

extern "C" {

void debug_server_log_thread_event(int kind, CPUState* ctx, uint32_t from_tcb, uint32_t to_tcb, uint32_t pc) {
    const uint64_t seq = s_thread_trace_seq++;
    ThreadTraceRecord& e = s_thread_trace[seq % kThreadTraceCapacity];
    e = ThreadTraceRecord{};
    e.seq = seq;
    e.kind = static_cast<uint32_t>(kind);
    e.current_tcb = from_tcb;
    e.target_tcb = to_tcb;
    e.current_state = peek(from_tcb);
    e.target_state = peek(to_tcb);
    // The kernel's current-thread word (through the pointer at 0x108), read
    // without the bus's side effects.
    e.current_ptr = peek(peek(0x80000108u));
    e.target_pc = pc;
    fill_common(e, ctx);
    if (ctx) {
        e.s2 = ctx->gpr[18];
        e.s3 = ctx->gpr[19];
    }
    // What the switch is about to resume: the target's saved context.
    e.saved_a0 = tcb_reg(to_tcb, 4);
    e.saved_a1 = tcb_reg(to_tcb, 5);
    e.saved_a2 = tcb_reg(to_tcb, 6);
    e.saved_a3 = tcb_reg(to_tcb, 7);
    e.saved_s0 = tcb_reg(to_tcb, 16);
    e.saved_s1 = tcb_reg(to_tcb, 17);
    e.saved_s2 = tcb_reg(to_tcb, 18);
    e.saved_s3 = tcb_reg(to_tcb, 19);
    e.saved_sp = tcb_reg(to_tcb, 29);
    e.saved_ra = tcb_reg(to_tcb, 31);
    e.saved_pc = to_tcb ? peek(to_tcb + PSX_TCB_RESUME_PC) : 0;
    e.saved_sr = to_tcb ? peek(to_tcb + PSX_TCB_SR) : 0;
}

void debug_server_log_restore_event(int kind, uint32_t pc, uint32_t value) {
    const uint64_t seq = s_restore_trace_seq++;
    RestoreTraceRecord& e = s_restore_trace[seq % kRestoreTraceCapacity];
    e = RestoreTraceRecord{};
    e.seq = seq;
    e.kind = static_cast<uint32_t>(kind);
    e.jmp = value;
    e.target = pc;
    e.byte_seq = sio_get_tx_writes();
    const CPUState* ctx = debug_cpu_ptr;
    fill_common(e, ctx);
    if (ctx) {
        e.cpu_pc = ctx->pc;
        e.v0 = ctx->gpr[2];
        e.v1 = ctx->gpr[3];
    }
}

}  // extern "C"

const ThreadTraceRecord* thread_trace_ring(uint64_t* total) {
    *total = s_thread_trace_seq;
    return s_thread_trace;
}

const RestoreTraceRecord* restore_trace_ring(uint64_t* total) {
    *total = s_restore_trace_seq;
    return s_restore_trace;
}

void thread_trace_clear() {
    std::memset(s_thread_trace, 0, sizeof s_thread_trace);
    s_thread_trace_seq = 0;
}

void restore_trace_clear() {
    std::memset(s_restore_trace, 0, sizeof s_restore_trace);
    s_restore_trace_seq = 0;
}

const char* restore_kind_name(uint32_t kind) {
    switch (kind) {
    case 1: return "restore_escape";
    case 2: return "rfe_escape";
    case 3: return "restore_resume";
    case 4: return "rfe_resume";
    default: return "unknown";
    }
}
