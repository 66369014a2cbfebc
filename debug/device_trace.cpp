#include "debug/device_trace.h"

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/gpu/gpu_ports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr uint64_t kRing = 1048576;
DeviceTraceEntry* s_ring = nullptr;
uint64_t s_seq = 0;
int s_armed = 0;
void* (*s_ring_calloc)(size_t, size_t) = std::calloc;

bool switch_on(const std::optional<std::string>& v) { return v && !v->empty() && (*v)[0] != '0'; }

}  // namespace

// Start-up: PSX_PARITY_TRACE or PSX_DEVTRACE arms the trace.
void device_trace_arm_from_switches() {
    const DebugSwitches& sw = debug_switches();
    if (switch_on(sw.parity_trace) || switch_on(sw.devtrace)) {
        device_trace_arm(1);
        if (s_armed) {
            std::printf("tamarind: device-event trace ARMED\n");
        } else {
            // Saying ARMED here would send the developer looking for records that are never taken.
            std::printf("tamarind: device-event trace not armed: its ring of %llu bytes could not be allocated\n",
                        static_cast<ull>(kRing * sizeof(DeviceTraceEntry)));
        }
        std::fflush(stdout);
    }
}

// Drops the ring too, so the next arm allocates through the new allocator.
void device_trace_set_calloc_for_test(void* (*fn)(size_t, size_t)) {
    s_ring_calloc = fn ? fn : std::calloc;
    device_trace_arm(0);
    std::free(s_ring);
    s_ring = nullptr;
}

extern "C" {

void device_trace_arm(int on) {
    if (on && !s_ring) s_ring = static_cast<DeviceTraceEntry*>(s_ring_calloc(kRing, sizeof(DeviceTraceEntry)));
    s_armed = on && s_ring ? 1 : 0;
    // The interrupt controller reports raised lines only while armed.
    g_psx_diag_line_raised = s_armed ? device_trace_note : nullptr;
}

int device_trace_is_armed(void) { return s_armed; }
uint64_t device_trace_total(void) { return s_seq; }

void device_trace_reset(void) {
    s_seq = 0;
    if (s_ring) std::memset(s_ring, 0, kRing * sizeof(DeviceTraceEntry));
}

void device_trace_note(int source, int detail) {
    if (!s_armed) return;
    DeviceTraceEntry& e = s_ring[s_seq % kRing];
    e.seq = s_seq++;
    e.cycle = psx_get_cycle_count();
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.source = static_cast<uint32_t>(source);
    e.detail = static_cast<uint32_t>(detail);
}

uint32_t device_trace_get(DeviceTraceEntry* out, uint32_t count) {
    if (!s_ring || !out) return 0;
    uint64_t n = s_seq < kRing ? s_seq : kRing;
    if (count < n) n = count;
    for (uint64_t i = 0; i < n; ++i) out[i] = s_ring[(s_seq - n + i) % kRing];
    return static_cast<uint32_t>(n);
}

const char* device_source_str(uint32_t source) {
    static const char* const kNames[] = {"vblank", "gpu",    "cdrom", "dma",  "timer0", "timer1",
                                         "timer2", "sio0",   "sio1",  "spu",  "pio"};
    return source <= 10 ? kNames[source] : "?";
}

}  // extern "C"

void cmd_devtrace_ctl(uint32_t id, const char* line) {
    if (json_get_int(line, "reset", 0)) device_trace_reset();
    const int arm = json_get_int(line, "arm", -1);
    if (arm == 0 || arm == 1) device_trace_arm(arm);
    ReplyText(id).add(",\"armed\":%d,\"total\":%llu}\n", s_armed, (ull)s_seq).send();
}

void cmd_devtrace_dump(uint32_t id, const char* line) {
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 65536, 1, 1048576));
    // A bound that is not one whole unsigned number counts as not given:
    // read as far as its digits went, "-5" wrapped to 2^64 - 5 and "" or a
    // word to 0, and either emptied the listing.
    uint64_t cyc_lo = 0, cyc_hi = ~0ull;
    debug_request_u64(line, "cyc_lo", &cyc_lo);
    debug_request_u64(line, "cyc_hi", &cyc_hi);
    const int src = json_get_int(line, "src", -1);
    std::vector<DeviceTraceEntry> items(s_ring ? count : 0);
    const uint32_t n = device_trace_get(items.data(), count);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"armed\":%d,\"count\":%u,\"events\":[", (ull)s_seq, s_armed, n);
    uint32_t emitted = 0;
    for (uint32_t i = 0; i < n && r.size() <= 12582656; ++i) {
        const DeviceTraceEntry& e = items[i];
        if (e.cycle < cyc_lo || e.cycle >= cyc_hi) continue;
        if (src >= 0 && e.source != static_cast<uint32_t>(src)) continue;
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"srcn\":%u,\"src\":\"%s\",\"detail\":%u}", emitted ? "," : "",
              (ull)e.seq, (ull)e.cycle, e.frame, e.source, device_source_str(e.source), e.detail);
        ++emitted;
    }
    r.add("],\"emitted\":%u}\n", emitted);
    r.send();
}
