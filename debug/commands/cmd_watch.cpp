// Byte watchpoints and the one-shot dirty break. Watchpoints are checked at
// every debug poll while one is armed; a change is kept as an event line that
// follows the reply of the next request (the server speaks only in replies).
#include "debug/commands/debug_commands.h"
#include "debug/probes.h"
#include "runtime/dispatch/debug_observers.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/frame_history.h"
#include "debug/reply_text.h"
#include "psx_memory.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"

#include <cstdio>
#include <deque>
#include <string>

namespace {

using ull = unsigned long long;

struct Watchpoint {
    uint32_t addr;
    uint8_t last;
    uint32_t active;
};

Watchpoint s_watch[8];
int s_active_watches = 0;
std::deque<std::string> s_events;  // the newest 256 watchpoint events
constexpr size_t kMaxEvents = 256;

struct DirtyBreak {
    uint32_t active, lo, hi;
    uint64_t hits;
    uint32_t target, ra, a0, a1, a2, a3, sp;
    uint64_t frame;
} s_break;


// The debug server's own reads never enter a determinism recording.
uint8_t read_byte(uint32_t addr) {
    ++g_ls_suppress_record;
    const uint8_t b = static_cast<uint8_t>(psx_read_byte(addr));
    --g_ls_suppress_record;
    return b;
}

}  // namespace

void debug_watch_reset() {
    for (Watchpoint& w : s_watch) w = Watchpoint{};
    s_active_watches = 0;
    s_events.clear();
}

void debug_dirty_break_reset() {
    s_break = DirtyBreak{};
    g_psx_debug_block_interest &= ~PSX_BLOCK_INTEREST_DIRTY_BREAK;
    psx_block_observer_note();
}

extern "C" void debug_server_check_watchpoints(void) {
    if (s_active_watches == 0 || debug_server_fmv_quiet()) return;
    for (Watchpoint& w : s_watch) {
        if (!w.active) continue;
        const uint8_t now = read_byte(w.addr);
        if (now == w.last) continue;
        char line[160];
        std::snprintf(line, sizeof line, "{\"event\":\"watchpoint\",\"addr\":\"0x%08X\",\"old\":\"0x%02X\",\"new\":\"0x%02X\","
                                         "\"frame\":%llu}",
                      w.addr, w.last, now, (ull)s_frame_count);
        if (s_events.size() >= kMaxEvents) s_events.pop_front();
        s_events.emplace_back(line);
        w.last = now;
    }
}

// Event lines waiting for a reply to travel with.
void debug_watch_flush_events() {
    while (!s_events.empty()) {
        debug_server_send_line(s_events.front().c_str());
        s_events.pop_front();
    }
}

extern "C" int debug_server_dirty_break_maybe_pause(unsigned addr, CPUState* cpu) {
    debug_cycle_watch_observe(addr);
    if (!s_break.active || addr < s_break.lo || addr >= s_break.hi) return 0;
    ++s_break.hits;
    s_break.active = 0;
    g_psx_debug_block_interest &= ~PSX_BLOCK_INTEREST_DIRTY_BREAK;
    psx_block_observer_note();
    s_break.target = addr;
    s_break.ra = cpu ? cpu->gpr[PSX_REG_RA] : 0;
    s_break.a0 = cpu ? cpu->gpr[4] : 0;
    s_break.a1 = cpu ? cpu->gpr[5] : 0;
    s_break.a2 = cpu ? cpu->gpr[6] : 0;
    s_break.a3 = cpu ? cpu->gpr[7] : 0;
    s_break.sp = cpu ? cpu->gpr[PSX_REG_SP] : 0;
    s_break.frame = s_frame_count;
    return 1;
}

void cmd_watch(uint32_t id, const char* line) {
    uint32_t addr = 0;
    if (!debug_request_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
    for (int i = 0; i < 8; ++i) {
        if (s_watch[i].active) continue;
        s_watch[i] = {addr, read_byte(addr), 1};
        ++s_active_watches;
        ReplyText(id).add(",\"slot\":%d,\"addr\":\"0x%08X\"}", i, addr).send();
        return;
    }
    debug_reply_error(id, "all watchpoint slots full (max 8)");
}

void cmd_unwatch(uint32_t id, const char* line) {
    uint32_t addr = 0;
    if (!debug_request_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
    for (Watchpoint& w : s_watch) {
        if (w.active && w.addr == addr) {
            w.active = 0;
            --s_active_watches;
            return debug_reply_ok(id);
        }
    }
    debug_reply_error(id, "watchpoint not found");
}

void cmd_dirty_break_range(uint32_t id, const char* line) {
    uint32_t lo = 0, hi = 0;
    if (!debug_request_hex(line, "lo", &lo)) return debug_reply_error(id, "missing lo");
    if (!debug_request_hex(line, "hi", &hi)) return debug_reply_error(id, "missing hi");
    if (lo >= hi) return debug_reply_error(id, "invalid range");
    const uint64_t hits = s_break.hits;
    s_break = DirtyBreak{};
    s_break.hits = hits;
    s_break.lo = lo;
    s_break.hi = hi;
    s_break.active = 1;
    debug_block_observer_install();
    g_psx_debug_block_interest |= PSX_BLOCK_INTEREST_DIRTY_BREAK;
    psx_block_observer_note();
    ReplyText(id).add(",\"active\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", lo, hi).send();
}

void cmd_dirty_break_clear(uint32_t id, const char*) {
    s_break.active = 0;
    g_psx_debug_block_interest &= ~PSX_BLOCK_INTEREST_DIRTY_BREAK;
    psx_block_observer_note();
    debug_reply_ok(id);
}

void cmd_dirty_break_state(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"active\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"hits\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\","
             "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%llu,"
             "\"paused\":false}",
             s_break.active ? "true" : "false", s_break.lo, s_break.hi, (ull)s_break.hits, s_break.target, s_break.ra,
             s_break.a0, s_break.a1, s_break.a2, s_break.a3, s_break.sp, (ull)s_break.frame)
        .send();
}
