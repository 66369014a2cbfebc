// DMA, interrupt and timer commands over the machine core's histories.
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/machine_tables.h"
#include "runtime/core/video_timing.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/timers/timers.h"

#include <cstring>
#include <string>

namespace {

using ull = unsigned long long;

const char* dma_kind_name(uint32_t kind) {
    switch (kind) {
    case DMA_TRACE_START:
        return "start";
    case DMA_TRACE_WRITE:
        return "write";
    case DMA_TRACE_COMPLETE:
        return "complete";
    default:
        return "unknown";
    }
}

bool in_frames(uint32_t frame, int lo, int hi) {
    return !(lo >= 0 && frame < static_cast<uint32_t>(lo)) && !(hi >= 0 && frame > static_cast<uint32_t>(hi));
}

uint32_t cpu_sr() { return debug_cpu_ptr ? debug_cpu_ptr->cop0[PSX_COP0_SR] : 0; }

}  // namespace

void cmd_dma_state(uint32_t id, const char*) {
    DmaDebugState st{};
    dma_debug_get_state(&st);
    DmaGpuOtStats ot{};
    dma_debug_get_gpu_ot_stats(&ot);
    ReplyText r(id);
    r.add(",\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\",\"channels\":[", st.dpcr, st.dicr);
    for (int c = 0; c < 7; ++c) {
        const DmaDebugChannel& ch = st.ch[c];
        r.add("%s{\"ch\":%d,\"madr\":\"0x%08X\",\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"active\":%u,"
              "\"remaining_words\":%u,\"cycles_accum\":%u}",
              c ? "," : "", c, ch.madr, ch.bcr, ch.chcr, ch.active, ch.remaining_words, ch.cycles_accum);
    }
    r.add("],\"gpu_ot\":{\"starts\":%llu,\"starts_dropped\":%llu,\"completes\":%llu,\"cancels\":%llu,"
          "\"nodes_last\":%u,\"nodes_max\":%u,\"words_last\":%u,\"words_max\":%u,\"cycles_last\":%llu,"
          "\"cycles_max\":%llu,\"active\":%u}",
          (ull)ot.starts, (ull)ot.starts_dropped, (ull)ot.completes, (ull)ot.cancels, ot.nodes_last, ot.nodes_max,
          ot.words_last, ot.words_max, (ull)ot.cycles_last, (ull)ot.cycles_max, ot.active);
    r.add(",\"gpu_ot_chcr\":{\"reads_total\":%llu,\"reads_in_walk\":%llu,\"cancel_ring_count\":%u,"
          "\"initiator_pc\":\"0x%08X\"},\"gpu_ot_cancels\":[",
          (ull)ot.reads_total, (ull)ot.reads_in_walk, ot.cancel_ring_count, ot.initiator_pc);
    const uint32_t n = ot.cancel_ring_count < 8 ? ot.cancel_ring_count : 8;
    const uint32_t start = ot.cancel_ring_count > 8 ? ot.cancel_ring_count % 8 : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const DmaGpuOtCancel& e = ot.cancel_ring[(start + i) % 8];
        r.add("%s{\"pc\":\"0x%08X\",\"chcr\":\"0x%08X\",\"nodes\":%u,\"words\":%u,\"cycles\":%u,\"polls\":%u}",
              i ? "," : "", e.pc, e.chcr, e.nodes, e.words, e.cycles, e.polls);
    }
    r.add("]}");
    r.send();
}

void cmd_dma_trace_dump(uint32_t id, const char* line) {
    const DmaTraceRecord* ring = nullptr;
    const uint64_t total = dma_debug_get_trace(&ring);
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 256, 1, DMA_TRACE_SIZE));
    const uint64_t oldest = total >= DMA_TRACE_SIZE ? total - DMA_TRACE_SIZE : 0;
    const uint64_t first = count < total && total - count >= oldest ? total - count : oldest;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (ull)total, (ull)oldest);
    uint64_t emitted = 0;
    for (uint64_t s = first; ring && s < total; ++s) {
        const DmaTraceRecord& e = ring[s % DMA_TRACE_SIZE];
        if (e.seq != s) continue;
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"ch\":%d,\"words\":%u,\"madr\":\"0x%08X\","
              "\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\",\"dicr_before\":\"0x%08X\","
              "\"dicr_after\":\"0x%08X\",\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\","
              "\"func\":\"0x%08X\",\"pc\":\"0x%08X\"}",
              emitted ? "," : "", (ull)e.seq, e.frame, dma_kind_name(e.kind), e.ch, e.words, e.madr, e.bcr, e.chcr,
              e.dpcr, e.dicr_before, e.dicr_after, e.i_stat_before, e.i_stat_after, e.func, e.pc);
        ++emitted;
    }
    r.add("],\"emitted\":%llu}", (ull)emitted);
    r.send();
}

void cmd_dma_trace_clear(uint32_t id, const char*) {
    dma_debug_clear_trace();
    debug_reply_ok(id);
}

void cmd_dma_cdrom_history(uint32_t id, const char* line) {
    const DmaCdromHistoryEntry* ring = nullptr;
    const uint64_t total = dma_debug_get_cdrom_history(&ring);
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 256, 1, DMA_CDROM_HISTORY_SIZE));
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const uint64_t oldest = total >= DMA_CDROM_HISTORY_SIZE ? total - DMA_CDROM_HISTORY_SIZE : 0;
    const uint64_t first = newest && count < total && total - count > oldest ? total - count : oldest;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (ull)total, (ull)oldest);
    uint64_t emitted = 0;
    for (uint64_t s = first; ring && s < total && emitted < count; ++s) {
        const DmaCdromHistoryEntry& e = ring[s % DMA_CDROM_HISTORY_SIZE];
        if (e.seq != s || !in_frames(e.frame_start, frame_lo, frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"frame_start\":%u,\"frame_end\":%u,\"start_addr\":\"0x%08X\",\"final_addr\":\"0x%08X\","
              "\"requested_words\":%u,\"moved_words\":%u,\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\","
              "\"dicr_start\":\"0x%08X\",\"dicr_end\":\"0x%08X\",\"i_stat_start\":\"0x%08X\",\"i_stat_end\":\"0x%08X\","
              "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"lba\":%d,\"sector_size\":%d,\"sector_read_pos_start\":%d,"
              "\"sector_read_pos_end\":%d,\"mode\":\"0x%02X\",\"sector_available_start\":%u,"
              "\"sector_available_end\":%u,\"completed\":%u,\"first_words\":[",
              emitted ? "," : "", (ull)e.seq, e.frame_start, e.frame_end, e.start_addr, e.final_addr,
              e.requested_words, e.moved_words, e.bcr, e.chcr, e.dpcr, e.dicr_start, e.dicr_end, e.i_stat_start,
              e.i_stat_end, e.func, e.pc, e.lba, e.sector_size, e.sector_read_pos_start, e.sector_read_pos_end,
              e.mode, e.sector_available_start, e.sector_available_end, e.completed);
        for (uint32_t k = 0; k < e.first_count && k < 16; ++k) r.add("%s\"0x%08X\"", k ? "," : "", e.first_words[k]);
        r.add("],\"last_words\":[");
        for (uint32_t k = 0; k < e.last_count && k < 16; ++k) r.add("%s\"0x%08X\"", k ? "," : "", e.last_words[k]);
        r.add("]}");
        ++emitted;
    }
    r.add("],\"emitted\":%llu}", (ull)emitted);
    r.send();
}

void cmd_dma_hold_stats(uint32_t id, const char*) {
    DmaGpuHoldStats h{};
    dma_debug_get_gpu_hold(&h, nullptr);
    DmaGpuNativeStats nat{};
    dma_debug_get_gpu_native(&nat);
    uint64_t draw_nodes = 0, draw_words = 0;
    dma_debug_host_draw(&draw_nodes, &draw_words);
    ReplyText r(id);
    r.add(",\"frame\":%llu,\"count\":%llu,\"held_cycles\":%llu,\"host_us\":%llu,\"words\":%llu,\"steps\":%llu,"
          "\"exc_count\":%llu,\"exc_held_cycles\":%llu,\"exc_host_us\":%llu,\"host_draw_nodes\":%llu,"
          "\"host_draw_words\":%llu,\"native_lists\":%llu,\"native_nodes\":%llu,\"native_words\":%llu,"
          "\"native_direct_words\":%llu,\"native_observed_words\":%llu,\"native_service_requests\":%llu,"
          "\"native_fallbacks\":%llu}",
          (ull)s_frame_count, (ull)h.count, (ull)h.held_cycles, (ull)h.host_us, (ull)h.words, (ull)h.steps,
          (ull)h.exc_count, (ull)h.exc_held_cycles, (ull)h.exc_host_us, (ull)draw_nodes, (ull)draw_words,
          (ull)nat.native_lists, (ull)nat.native_nodes, (ull)nat.native_words, (ull)nat.native_direct_words,
          (ull)nat.native_observed_words, (ull)nat.native_service_requests, (ull)nat.native_fallbacks);
    r.send();
}

void cmd_dma_hold_ring(uint32_t id, const char* line) {
    DmaGpuHoldStats h{};
    const DmaGpuHoldRecord* ring = nullptr;
    dma_debug_get_gpu_hold(&h, &ring);
    const uint64_t total = h.count;
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 256, 1, DMA_HOLD_RING_SIZE));
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    uint64_t n = count < total ? count : total;
    if (n > DMA_HOLD_RING_SIZE) n = DMA_HOLD_RING_SIZE;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entries\":[", (ull)total);
    uint64_t emitted = 0;
    for (uint64_t s = total - n; ring && s < total; ++s) {
        const DmaGpuHoldRecord& e = ring[s % DMA_HOLD_RING_SIZE];
        if (!in_frames(e.frame, frame_lo, frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"held_cycles\":%u,\"words\":%u,\"steps\":%u,\"host_us\":%u,"
              "\"kick_pc\":\"0x%08X\",\"madr\":\"0x%08X\",\"in_exc\":%u,\"still_active\":%u}",
              emitted ? "," : "", (ull)e.seq, (ull)e.cycle, e.frame, e.held_cycles, e.words, e.steps, e.host_us,
              e.kick_pc, e.madr, e.in_exc, e.still_active);
        ++emitted;
    }
    r.add("],\"emitted\":%llu}", (ull)emitted);
    r.send();
}

void cmd_irq_state(uint32_t id, const char*) {
    const uint32_t sr = cpu_sr();
    ReplyText r(id);
    r.add(",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pending\":\"0x%08X\",\"cop0_sr\":\"0x%08X\",\"IEc\":%u,"
          "\"IM2\":%u,\"BEV\":%u,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\"}",
          i_stat, i_mask, i_stat & i_mask, sr, sr & 1, (sr >> 10) & 1, (sr >> 22) & 1, dma_get_dpcr(),
          dma_get_dicr());
    r.send();
}

void cmd_irq_exc_stats(uint32_t id, const char*) {
    static const char* const kSources[12] = {"vblank", "gpu",  "cdrom", "dma",      "tmr0", "tmr1",
                                             "tmr2",   "sio0", "sio1",  "spu",      "lightpen", "sw"};
    ReplyText r(id);
    r.add(",\"cycle\":%llu,\"frame\":%llu,\"deliveries\":%llu,\"exits\":%llu,\"exc_cycles\":%llu,\"src\":{",
          (ull)psx_get_cycle_count(), (ull)s_frame_count, (ull)g_irqctx_seq, (ull)g_exc_exits_total,
          (ull)g_exc_cycles_total);
    for (int i = 0; i < 12; ++i) {
        r.add("%s\"%s\":{\"n\":%llu,\"cyc\":%llu}", i ? "," : "", kSources[i], (ull)g_exc_src_deliveries[i],
              (ull)g_exc_src_cycles[i]);
    }
    r.add("}}");
    r.send();
}

void cmd_irqctx_ring(uint32_t id, const char* line) {
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 128, 1, PSX_IRQCTX_RING_SIZE));
    const uint64_t total = g_irqctx_seq;
    uint64_t n = count < total ? count : total;
    if (n > PSX_IRQCTX_RING_SIZE) n = PSX_IRQCTX_RING_SIZE;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entries\":[", (ull)total);
    uint64_t emitted = 0;
    for (uint64_t s = total - n; s < total; ++s) {
        const PsxIrqCtxRecord& e = g_irqctx_ring[s % PSX_IRQCTX_RING_SIZE];
        if (!in_frames(e.frame, frame_lo, frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"vblank\":%u,\"d44\":\"0x%08X\",\"cdrom_active\":%u,"
              "\"dma_depth\":%d,\"sr\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"take_pc\":\"0x%08X\","
              "\"real_epc\":\"0x%08X\",\"exit_pc\":\"0x%08X\",\"exit_reason\":%u,\"same_thread\":%u,\"restored\":%u,"
              "\"v0_exit\":\"0x%08X\",\"v0_saved\":\"0x%08X\",\"v1_exit\":\"0x%08X\",\"v1_saved\":\"0x%08X\","
              "\"ra_exit\":\"0x%08X\",\"ra_saved\":\"0x%08X\",\"redirects\":%u,\"entry_sp\":\"0x%08X\","
              "\"pump_site\":%u,\"exit_cycle\":%llu}",
              emitted ? "," : "", (ull)e.seq, (ull)e.entry_cycle, e.frame, e.vblank, e.word_80079d44,
              e.cdrom_dma_active, static_cast<int>(e.dma_exec_depth), e.sr, e.i_stat, e.i_mask, e.resume_candidate,
              e.epc, e.exit_pc, e.escape_reason, e.same_thread, e.restored, e.v0_exit, e.v0_saved, e.v1_exit,
              e.v1_saved, e.ra_exit, e.ra_saved, e.restores, e.sp_entry, e.dirty_site, (ull)e.exit_cycle);
        ++emitted;
    }
    r.add("],\"emitted\":%llu}", (ull)emitted);
    r.send();
}

void cmd_imask_trace(uint32_t id, const char* line) {
    int count = json_get_int(line, "count", 64);
    if (count < 1) count = 1;
    const bool only_b7c = json_get_int(line, "only_b7c", 0) != 0;
    uint32_t n = static_cast<uint32_t>(count);
    if (n > imask_trace_count) n = imask_trace_count;
    if (n > PSX_IMASK_TRACE_SIZE) n = PSX_IMASK_TRACE_SIZE;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"bit7_sets\":%u,\"bit7_clears\":%u,\"total\":%u,\"count\":%u,"
                          "\"entries\":[",
                          static_cast<int>(id), imask_bit7_set_count, imask_bit7_clear_count, imask_trace_count, n);
    bool first = true;
    const uint32_t next = static_cast<uint32_t>(imask_trace_idx);
    for (uint32_t i = 0; i < n; ++i) {
        const PsxImaskTraceRecord& e = imask_trace[(next - n + i + PSX_IMASK_TRACE_SIZE) % PSX_IMASK_TRACE_SIZE];
        if (only_b7c && !e.bit7_off) continue;
        debug_server_send_fmt("%s{\"old\":\"0x%03X\",\"new\":\"0x%03X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"w\":%u,"
                              "\"b7s\":%u,\"b7c\":%u,\"exc\":%u}",
                              first ? "" : ",", e.old_mask & 0xFFF, e.new_mask & 0xFFF, e.func_addr, e.last_store_pc,
                              e.width, e.bit7_on, e.bit7_off, e.in_exception);
        first = false;
    }
    debug_server_send_line("]}");
}

void cmd_d44_ring(uint32_t id, const char*) {
    const uint64_t total = g_d44_seq;
    const uint64_t n = total < 32 ? total : 32;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entries\":[", (ull)total);
    for (uint64_t s = total - n; s < total; ++s) {
        const PsxWatchedStore& e = g_d44_ring[s % 32];
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"store_pc\":\"0x%08X\","
              "\"dma_depth\":%d,\"dma_ch\":%d,\"dma_madr\":\"0x%08X\",\"dma_bcr\":\"0x%08X\"}",
              s == total - n ? "" : ",", (ull)e.seq, e.frame, e.old_value, e.value, e.pc,
              static_cast<int>(e.dma_depth), static_cast<int>(e.dma_ch), e.dma_madr, e.dma_bcr);
    }
    r.add("]}");
    r.send();
}

void cmd_timers_state(uint32_t id, const char*) {
    // The fourth array is each counter's line state (the phase of a toggling
    // counter's line).
    uint16_t counts[3], targets[3];
    uint32_t modes[3], lines[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, lines, fracs);
    ReplyText r(id);
    r.add(",\"timers\":[");
    for (int n = 0; n < 3; ++n) {
        r.add("%s{\"ch\":%d,\"counter\":%u,\"mode\":\"0x%04X\",\"target\":%u,\"irq_line\":%d,\"frac\":%u}",
              n ? "," : "", n, counts[n], modes[n] & 0x1FFF, targets[n], static_cast<int32_t>(lines[n]), fracs[n]);
    }
    r.add("]}");
    r.send();
}

void cmd_vblank_rate(uint32_t id, const char*) {
    ReplyText r(id);
    r.add(",\"cycle_paced_raise\":%llu,\"delivered\":%llu,\"pollhack_raise\":%llu,\"doff_min\":%d,\"doff_max\":%d,"
          "\"doff_cnt\":%u,\"video_standard\":\"%s\",\"vblank_cycles\":%u,\"hblank_cycles\":%u,"
          "\"lines_per_frame\":%u,\"video_standard_changes\":%d}",
          (ull)g_vblank_raise_count, (ull)g_vblank_deliver_count, (ull)g_pollhack_vblank_count, g_doff_min_last,
          g_doff_max_last, g_doff_cnt_last, psx_video_timing_is_pal() ? "PAL" : "NTSC", g_psx_vblank_cycles,
          g_psx_hblank_cycles, g_psx_lines_per_frame, psx_video_timing_generation());
    r.send();
}

namespace {

// The named device's cycles to its next interrupt on the enabled lines.
uint32_t device_cycles_to_irq(const char* name, uint32_t mask) {
    uint32_t count = 0;
    const PsxDeviceEntry* dev = psx_scheduler_machine_devices(&count);
    for (uint32_t i = 0; dev && i < count; ++i) {
        if (dev[i].name && std::strcmp(dev[i].name, name) == 0 && dev[i].cycles_to_irq) return dev[i].cycles_to_irq(mask);
    }
    return PSX_NEVER_CYCLES;
}

}  // namespace

void cmd_cycles_to_next_event(uint32_t id, const char*) {
    ReplyText r(id);
    r.add(",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"cycles_to_next_event\":%u,\"timers\":%u,\"cdrom\":%u,"
          "\"dma\":%u,\"sio\":%u}",
          i_stat, i_mask, cycles_to_next_event(), device_cycles_to_irq("timers", i_mask),
          device_cycles_to_irq("cd-rom", i_mask), device_cycles_to_irq("dma", i_mask),
          device_cycles_to_irq("serial port", i_mask));
    r.send();
}
