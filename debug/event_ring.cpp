#include "debug/event_ring.h"

#include "debug/debug_hooks.h"
#include "debug/diag_files.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/interp/dirty_dispatch.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kCapacity = 65536;
EventRecord s_ring[kCapacity];
uint64_t s_seq = 0;

int format_record(char* out, size_t size, const EventRecord& e) {
    return std::snprintf(out, size,
                         "{\"seq\":%llu,\"cycle\":%llu,\"kind\":\"%s\",\"mode\":\"%s\",\"pc\":\"0x%08X\","
                         "\"func\":\"0x%08X\",\"ovl\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\","
                         "\"detail\":%u,\"aux\":\"0x%08X\"}",
                         static_cast<unsigned long long>(e.seq), static_cast<unsigned long long>(e.cycle),
                         event_ring_kind_name(e.kind), event_ring_mode_name(e.mode), e.pc, e.func, e.ovl, e.istat,
                         e.imask, e.detail, e.aux);
}

}  // namespace

extern "C" {

const char* event_ring_kind_name(int kind) {
    static const char* const kNames[] = {"NONE",     "IRQ_DELIVER", "IRQ_GATE",  "ISTAT_RAISE", "ISTAT_CHANGE", "DMA_KICK",
                                         "DMA_DONE", "MODE",        "DMA_SCHED", "ENQ",         "DEQ"};
    return kind >= 1 && kind <= 10 ? kNames[kind] : "NONE";
}

const char* event_ring_mode_name(int mode) {
    switch (mode) {
    case 1:
        return "STATIC";
    case 2:
        return "NATIVE_OVERLAY";
    case 3:
        return "INTERP";
    default:
        return "UNKNOWN";
    }
}

int event_ring_record_aux(int kind, uint32_t detail, uint32_t aux) {
    const uint64_t s = s_seq++;
    EventRecord& e = s_ring[s % kCapacity];
    const uint32_t ovl = overlay_loader_get_inprogress();
    const int mode = ovl ? 2 : dirty_ram_interp_is_active() ? 3 : 1;
    e.seq = s;
    e.cycle = psx_get_cycle_count();
    e.pc = g_debug_last_store_pc;
    e.func = g_debug_current_func_addr;
    e.ovl = ovl;
    e.istat = i_stat;
    e.imask = i_mask;
    e.aux = aux;
    e.kind = static_cast<uint16_t>(kind);
    e.mode = static_cast<uint8_t>(mode);
    e.detail = static_cast<uint8_t>(detail);
    return mode;
}

int event_ring_record(int kind, uint32_t detail) { return event_ring_record_aux(kind, detail, 0); }

void event_ring_clear(void) {
    s_seq = 0;
    std::memset(s_ring, 0, sizeof s_ring);
}

uint64_t event_ring_total(void) { return s_seq; }

int event_ring_get(uint64_t seq, EventRecord* out) {
    if (seq >= s_seq || s_seq - seq > kCapacity || !out) return 0;
    *out = s_ring[seq % kCapacity];
    return 1;
}

int event_ring_dump_file(const char* name) {
    DiagFile f;
    std::string error;
    if (!f.open(name ? name : "event_ring.json", &error)) return -1;
    const uint64_t total = s_seq;
    const uint64_t first = total > kCapacity ? total - kCapacity : 0;
    std::fputs("[", f.stream());
    char line[512];
    int written = 0;
    for (uint64_t s = first; s < total; ++s) {
        format_record(line, sizeof line, s_ring[s % kCapacity]);
        std::fprintf(f.stream(), "%s%s", s == first ? "" : ",\n", line);
        ++written;
    }
    std::fputs("]\n", f.stream());
    return f.commit(&error) ? written : -1;
}

int event_ring_dump_json(char* buf, int size, int n) {
    if (!buf || size < 16) return 0;
    if (n <= 0) n = 256;
    const uint64_t total = s_seq;
    uint64_t first = total > static_cast<uint64_t>(n) ? total - static_cast<uint64_t>(n) : 0;
    if (total - first > kCapacity) first = total - kCapacity;
    int len = std::snprintf(buf, static_cast<size_t>(size), "{\"total\":%llu,\"events\":[",
                            static_cast<unsigned long long>(total));
    // A buffer too small even for the head and its close holds no text: no
    // write may start past its end.
    if (len < 0 || len + 2 >= size) {
        buf[0] = '\0';
        return 0;
    }
    char line[512];
    for (uint64_t s = first; s < total; ++s) {
        if (len >= size - 600) break;
        const int n1 = format_record(line, sizeof line, s_ring[s % kCapacity]);
        len += std::snprintf(buf + len, static_cast<size_t>(size - len), "%s%s", s == first ? "" : ",", line);
        (void)n1;
    }
    len += std::snprintf(buf + len, static_cast<size_t>(size - len), "]}");
    return len < size ? len : size - 1;
}

}  // extern "C"
