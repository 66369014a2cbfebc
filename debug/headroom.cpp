#include "debug/headroom.h"

#include "debug/debug_request.h"
#include "debug/reply_text.h"

#include "psx_cycles.h"
#include "psx_mem_access.h"
#include "psx_memory.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/spu/spu.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/static_validity.h"

#include <cstring>

namespace {

constexpr uint64_t kRing = 4096;
uint64_t s_ring[kRing][PSX_HEADROOM_WORDS];
uint64_t s_sequence = 0;
uint64_t s_previous[PSX_HEADROOM_COUNTERS];

// The 120 running totals in field order.
void gather(uint64_t* c) {
    int i = 0;
    c[i++] = g_disp_tail_seq;
    uint64_t entry = 0, fast_sr = 0, fast_none = 0, checks = 0, eval = 0, deliveries = 0;
    psx_interrupt_check_path_diag(&entry, &fast_sr, &fast_none, &checks, &eval, &deliveries);
    c[i++] = entry;
    c[i++] = entry;
    c[i++] = entry;
    c[i++] = psx_interrupt_at_calls();
    c[i++] = fast_sr;
    c[i++] = fast_none;
    c[i++] = checks;
    c[i++] = eval;
    c[i++] = deliveries;
    c[i++] = psx_device_service_calls;
    for (int k = 0; k < 4; ++k) c[i++] = psx_hr_service_requests[k];
    for (int k = 0; k < 10; ++k) c[i++] = psx_hr_service_deadlines[k];
    psx_direct_memory_get_stats(c + i);
    i += 12;
    PGXPHookStats pg{};
    pgxp_get_hook_stats(&pg);
    const uint64_t pgxp[12] = {pg.alu,
                               pg.load,
                               pg.store,
                               pg.cop2,
                               pg.muldiv,
                               pg.plain_batches,
                               pg.plain_registers,
                               pg.native_words_captured,
                               pg.native_words_published,
                               pg.native_sxy_imports,
                               pg.native_clobbers,
                               pg.native_gpr_imports};
    for (uint64_t v : pgxp) c[i++] = v;
    DmaGpuHoldStats h{};
    dma_debug_get_gpu_hold(&h, nullptr);
    const uint64_t hold[8] = {h.count, h.held_cycles, h.host_us, h.words, h.steps, h.exc_count, h.exc_held_cycles,
                              h.exc_host_us};
    for (uint64_t v : hold) c[i++] = v;
    DmaGpuNativeStats n{};
    dma_debug_get_gpu_native(&n);
    const uint64_t native[7] = {n.native_lists,       n.native_nodes,          n.native_words,
                                n.native_direct_words, n.native_observed_words, n.native_service_requests,
                                n.native_fallbacks};
    for (uint64_t v : native) c[i++] = v;
    PsxStaticCallStats st{};
    psx_static_call_get_stats(&st);
    for (uint64_t v : {st.calls, st.hits, st.slow_checks, st.entries_flagged, st.entries_clear}) c[i++] = v;
    c[i++] = dirty_ram_text_compare_calls();
    c[i++] = g_spu_render_blocks;
    c[i++] = g_spu_sample_deadline_queries;
    c[i++] = g_spu_sample_service_checks;
    c[i++] = g_spu_sample_service_pumps;
    psx_memory_get_width_stats(c + i);
    i += 36;
    for (int k = 0; k < 3; ++k) c[i++] = psx_hr_runtime_fast_loads[k];
    c[i++] = psx_hr_gpu_hold_implicit_services;
    const PsxBusCallbackStats& b = psx_hr_bus_callbacks;
    const uint64_t callbacks[6] = {b.mem_callback_load_u8,  b.mem_callback_load_u16,  b.mem_callback_load_u32,
                                   b.mem_callback_store_u8, b.mem_callback_store_u16, b.mem_callback_store_u32};
    for (uint64_t v : callbacks) c[i++] = v;
}

}  // namespace

extern "C" {

const char* const psx_headroom_field_names[PSX_HEADROOM_COUNTERS] = {
    "dispatch", "block_edges", "slow_edges", "check_irq", "check_irq_at", "irq_fast_sr", "irq_fast_none", "irq_mid",
    "irq_eval", "irq_deliver", "dev_svc", "service_request_other", "service_request_gpu_hold", "service_request_mmio",
    "service_request_observation", "deadline_vblank", "deadline_timer", "deadline_cd", "deadline_dma", "deadline_sio",
    "deadline_spu", "deadline_cap", "deadline_cycle_sample", "deadline_unknown", "service_before_deadline",
    "load_inline_ram", "load_inline_scratch", "load_helper_ram", "load_helper_scratch", "load_helper_mmio",
    "load_helper_other", "store_inline_ram", "store_inline_scratch", "store_helper_ram", "store_helper_scratch",
    "store_helper_mmio", "store_helper_other", "pgxp_alu", "pgxp_load", "pgxp_store", "pgxp_cop2", "pgxp_muldiv",
    "pgxp_plain_batches", "pgxp_plain_registers", "pgxp_native_words_captured", "pgxp_native_words_published",
    "pgxp_native_sxy_imports", "pgxp_native_clobbers", "pgxp_native_gpr_imports", "dma_holds", "dma_hold_cycles",
    "dma_hold_host_us", "dma_hold_words", "dma_hold_steps", "dma_exc_holds", "dma_exc_hold_cycles",
    "dma_exc_hold_host_us", "native_lists", "native_nodes", "native_words", "native_direct_words",
    "native_observed_words", "native_service_requests", "native_fallbacks", "validity_queries", "validity_hits",
    "validity_verifies", "static_fast_entries", "static_fast_misses", "text_memcmp_calls", "spu_render_blocks",
    "spu_sample_queries", "spu_sample_checks", "spu_sample_pumps", "mem_inline_load_ram_u8",
    "mem_inline_load_ram_u16", "mem_inline_load_ram_u32", "mem_inline_load_scratch_u8", "mem_inline_load_scratch_u16",
    "mem_inline_load_scratch_u32", "mem_inline_store_ram_u8", "mem_inline_store_ram_u16", "mem_inline_store_ram_u32",
    "mem_inline_store_scratch_u8", "mem_inline_store_scratch_u16", "mem_inline_store_scratch_u32",
    "mem_helper_load_ram_u8", "mem_helper_load_ram_u16", "mem_helper_load_ram_u32", "mem_helper_load_scratch_u8",
    "mem_helper_load_scratch_u16", "mem_helper_load_scratch_u32", "mem_helper_load_mmio_u8",
    "mem_helper_load_mmio_u16", "mem_helper_load_mmio_u32", "mem_helper_load_other_u8", "mem_helper_load_other_u16",
    "mem_helper_load_other_u32", "mem_helper_store_ram_u8", "mem_helper_store_ram_u16", "mem_helper_store_ram_u32",
    "mem_helper_store_scratch_u8", "mem_helper_store_scratch_u16", "mem_helper_store_scratch_u32",
    "mem_helper_store_mmio_u8", "mem_helper_store_mmio_u16", "mem_helper_store_mmio_u32", "mem_helper_store_other_u8",
    "mem_helper_store_other_u16", "mem_helper_store_other_u32", "mem_runtime_fast_load_ram_u8",
    "mem_runtime_fast_load_ram_u16", "mem_runtime_fast_load_ram_u32", "service_gpu_hold_implicit",
    "mem_callback_load_u8", "mem_callback_load_u16", "mem_callback_load_u32", "mem_callback_store_u8",
    "mem_callback_store_u16", "mem_callback_store_u32"};

void psx_headroom_totals(uint64_t out[PSX_HEADROOM_WORDS]) {
    if (!out) return;
    std::memset(out, 0, sizeof(uint64_t) * PSX_HEADROOM_WORDS);
    out[1] = s_frame_count;
    out[2] = psx_get_cycle_count();
    gather(out + 5);
}

void psx_headroom_record_frame(void) {
    const uint64_t s = s_sequence;
    uint64_t* r = s_ring[s % kRing];
    psx_headroom_totals(r);
    r[0] = s;
    s_sequence = s + 1;
    for (int e = 0; e < PSX_HEADROOM_COUNTERS; ++e) {
        const uint64_t t = r[5 + e];
        const uint64_t p = s_previous[e];
        s_previous[e] = t;
        if (t < p) {
            r[3 + (e >> 6)] |= uint64_t(1) << (e & 63);
        } else {
            r[5 + e] = t - p;
        }
    }
}

uint64_t psx_headroom_sequence(void) { return s_sequence; }

int psx_headroom_get(uint64_t seq, uint64_t out[PSX_HEADROOM_WORDS]) {
    if (!out || seq >= s_sequence || s_sequence - seq > kRing) return 0;
    std::memcpy(out, s_ring[seq % kRing], sizeof(uint64_t) * PSX_HEADROOM_WORDS);
    return 1;
}

int psx_headroom_enabled(void) { return 1; }

void psx_headroom_reset_for_test(void) {
    s_sequence = 0;
    std::memset(s_previous, 0, sizeof s_previous);
}

}  // extern "C"

void cmd_hr_counters(uint32_t id, const char* line) {
    const int n = json_get_int(line, "n", 0);
    const int frames = json_get_int(line, "frames", 0);
    const int from = json_get_int(line, "from", -1);
    const uint64_t q = s_sequence;
    const uint64_t oldest = q > kRing ? q - kRing : 0;
    uint64_t start;
    int64_t count;
    if (frames > 0) {
        start = static_cast<uint64_t>(frames) < q && q - static_cast<uint64_t>(frames) >= oldest
                    ? q - static_cast<uint64_t>(frames)
                    : oldest;
        count = frames;
    } else {
        start = from < 0 ? oldest : static_cast<uint64_t>(from);
        if (start < oldest) start = oldest;
        count = n;
    }
    if (count < 0) count = 0;
    if (count > 128) count = 128;
    if (start > q) start = q;
    if (static_cast<uint64_t>(count) > q - start) count = static_cast<int64_t>(q - start);
    uint64_t totals[PSX_HEADROOM_WORDS];
    psx_headroom_totals(totals);
    ReplyText r(id);
    if (!r.reserve(static_cast<size_t>(count) * 3072u + 16384u, "alloc failed")) return r.send();
    r.add(",\"schema\":1,\"enabled\":true,\"frame\":%llu,\"cycles\":%llu,\"seq\":%llu,\"oldest\":%llu,"
          "\"capacity\":4096,\"history_from\":%llu,\"history_next\":%llu,\"history_limit\":128",
          (unsigned long long)totals[1], (unsigned long long)totals[2], (unsigned long long)q,
          (unsigned long long)oldest, (unsigned long long)start, (unsigned long long)(start + count));
    for (int e = 0; e < PSX_HEADROOM_COUNTERS; ++e) {
        r.add(",\"%s\":%llu", psx_headroom_field_names[e], (unsigned long long)totals[5 + e]);
    }
    r.add(",\"memory_supported\":true,\"canonical_memory_supported\":true,\"coverage\":{"
          "\"memory\":\"legacy12 generated-site totals; canonical/inline widths are disjoint value paths; callback "
          "dispatch widths are separate work\","
          "\"memory_widths\":\"native inline RAM/scratch, canonical psx_read/write helper entries, legacy runtime fast "
          "RAM; u8/u16/u32\","
          "\"callback_widths\":\"maintained CPU store macros and native-span/overlay fallback dispatches share host "
          "history; u8/u16/u32, backing region opaque; forwarding dispatch and canonical helper work are separate, not "
          "additive accesses\","
          "\"helper_sources\":\"CPU, BIOS, interpreter, host and device callers of canonical helpers; observer/replay "
          "entries count even if substituted/refused\","
          "\"callers\":\"schema2 host samples carry last-entered guest function and exception; group helper time by "
          "guest operation\","
          "\"gpu_hold\":\"explicit drains and implicit catch-up inside synchronous GPU hold; implicit count is a "
          "subset\","
          "\"deadline\":\"earliest advertised at service entry; ties keep scheduler priority\","
          "\"block_edges\":\"logical IRQ observations; native excludes frozen/replay\"},"
          "\"excluded\":[\"untraced raw peeks\",\"direct host/device buffer access\"],"
          "\"missing\":[\"private callback calls outside maintained CPU bus helpers\"],\"fields\":[");
    for (int e = 0; e < PSX_HEADROOM_COUNTERS; ++e) r.add("%s\"%s\"", e ? "," : "", psx_headroom_field_names[e]);
    r.add("],\"history\":[");
    for (int64_t k = 0; k < count; ++k) {
        uint64_t rec[PSX_HEADROOM_WORDS];
        if (!psx_headroom_get(start + static_cast<uint64_t>(k), rec)) break;
        r.add("%s{\"seq\":%llu,\"frame\":%llu,\"cycles\":%llu,\"resets\":[\"0x%llX\",\"0x%llX\"],\"counts\":[",
              k ? "," : "", (unsigned long long)rec[0], (unsigned long long)rec[1], (unsigned long long)rec[2],
              (unsigned long long)rec[3], (unsigned long long)rec[4]);
        for (int e = 0; e < PSX_HEADROOM_COUNTERS; ++e) r.add("%s%llu", e ? "," : "", (unsigned long long)rec[5 + e]);
        r.add("]}");
    }
    r.add("]}");
    r.send();
}
