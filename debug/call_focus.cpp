#include "debug/call_focus.h"

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/reply_text.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

using ull = unsigned long long;

CallFocusEntry* s_call_focus = nullptr;
uint64_t s_call_focus_seq = 0;

// The reply's fields after seq, in order: hex words as "0x" and eight digits,
// the others in decimal.
struct Field {
    const char* name;
    size_t offset;
    bool hex;
};
#define CF(name, hex) {#name, offsetof(CallFocusEntry, name), hex}
constexpr Field kFields[] = {
    CF(func, true),    CF(ra, true),      CF(pc, true),      CF(frame, false),  CF(sp, true),      CF(v0, true),
    CF(v1, true),      CF(a0, true),      CF(a1, true),      CF(a2, true),      CF(a3, true),      CF(t0, true),
    CF(t1, true),      CF(s0, true),      CF(s1, true),      CF(s2, true),      CF(s3, true),      CF(stk10, true),
    CF(stk14, true),   CF(stk18, true),   CF(stk20, true),   CF(stk40, true),   CF(obj, true),     CF(obj10, true),
    CF(obj14, true),   CF(obj18, true),   CF(obj30, true),   CF(obj30_0, false), CF(obj30_1, false), CF(obj34, false),
    CF(obj35, false),  CF(obj36, false),  CF(obj37, false),  CF(obj38, false),  CF(obj3c, true),   CF(obj40, true),
    CF(obj44, false),  CF(obj45, false),  CF(obj46, false),  CF(obj49, false),  CF(obj4a, false),  CF(obj50, false),
    CF(obje0, false),  CF(obje3, false),  CF(obje4, false),  CF(obje5, false),  CF(obje6, false),  CF(obje8, false),
    CF(obje9, false),  CF(objea, false)};
#undef CF
static_assert(sizeof kFields / sizeof kFields[0] == 50, "every record word is reported");

// An entry's reply text is below this many bytes (50 keys of at most
// 8 characters, values of at most 12).
constexpr size_t kEntryBytes = 1400;

uint64_t available() { return s_call_focus_seq < kCallFocusCapacity ? s_call_focus_seq : kCallFocusCapacity; }

uint32_t word(const CallFocusEntry& e, const Field& f) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&e) + f.offset, sizeof v);
    return v;
}

void add_entry(ReplyText& r, const CallFocusEntry& e, bool first) {
    r.add("%s{\"seq\":%llu", first ? "" : ",", (ull)e.seq);
    for (const Field& f : kFields) {
        if (f.hex)
            r.add(",\"%s\":\"0x%08X\"", f.name, word(e, f));
        else
            r.add(",\"%s\":%u", f.name, word(e, f));
    }
    r.add("}");
}

uint64_t clamp(uint64_t v, uint64_t lo, uint64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

bool call_focus_alloc() {
    if (!s_call_focus) {
        // Zeroed pages are only touched as records land.
        s_call_focus = static_cast<CallFocusEntry*>(std::calloc(kCallFocusCapacity, sizeof(CallFocusEntry)));
    }
    s_call_focus_seq = 0;
    return s_call_focus != nullptr;
}

void call_focus_record(const CallFocusEntry& entry) {
    if (!s_call_focus) return;
    CallFocusEntry& slot = s_call_focus[s_call_focus_seq % kCallFocusCapacity];
    slot = entry;
    slot.seq = s_call_focus_seq++;
}

uint64_t call_focus_total() { return s_call_focus_seq; }

void cmd_call_focus_dump(uint32_t id, const char* line) {
    if (!s_call_focus) return debug_reply_error(id, "call_focus not initialized");
    const uint64_t total = s_call_focus_seq;
    const uint64_t oldest = total - available();
    uint64_t seq_lo = oldest, seq_hi = total;
    if (debug_request_u64(line, "seq_lo", &seq_lo)) seq_lo = clamp(seq_lo, oldest, total);
    if (debug_request_u64(line, "seq_hi", &seq_hi)) seq_hi = clamp(seq_hi, oldest, total);
    uint32_t func = 0, func_lo = 0, func_hi = 0xFFFFFFFFu;
    const bool one_func = debug_request_hex(line, "func", &func);
    debug_request_hex(line, "func_lo", &func_lo);
    debug_request_hex(line, "func_hi", &func_hi);
    uint64_t frame_lo = 0, frame_hi = 0xFFFFFFFFu;
    debug_request_u64(line, "frame_lo", &frame_lo);
    debug_request_u64(line, "frame_hi", &frame_hi);
    const int count = request_int_clamped(line, "count", 128, 1, 512);
    const bool newest = json_get_int(line, "newest", 0) != 0;

    ReplyText r(id);
    if (!r.reserve(static_cast<size_t>(count) * kEntryBytes + 256, "oom")) return r.send();
    r.add(",\"total\":%llu,\"available\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", (ull)total,
          (ull)available(), (ull)oldest, (ull)seq_lo, (ull)seq_hi);
    int emitted = 0;
    const uint64_t span = seq_hi > seq_lo ? seq_hi - seq_lo : 0;
    for (uint64_t k = 0; k < span && emitted < count; ++k) {
        const uint64_t s = newest ? seq_hi - 1 - k : seq_lo + k;
        const CallFocusEntry& e = s_call_focus[s % kCallFocusCapacity];
        if (e.seq != s) continue;
        if (one_func ? e.func != func : (e.func < func_lo || e.func >= func_hi)) continue;
        if (e.frame < frame_lo || e.frame >= frame_hi) continue;
        add_entry(r, e, emitted == 0);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

void cmd_call_focus_stats(uint32_t id, const char*) {
    const uint64_t total = s_call_focus_seq;
    ReplyText(id)
        .add(",\"total\":%llu,\"capacity\":%llu,\"oldest_seq\":%llu,\"newest_seq\":%llu}", (ull)total,
             (ull)kCallFocusCapacity, (ull)(total - available()), (ull)(total ? total - 1 : 0))
        .send();
}

void cmd_call_focus_reset(uint32_t id, const char*) {
    // Only the slots written so far can hold anything but zeroes.
    if (s_call_focus) std::memset(s_call_focus, 0, available() * sizeof(CallFocusEntry));
    s_call_focus_seq = 0;
    debug_reply_ok(id);
}
