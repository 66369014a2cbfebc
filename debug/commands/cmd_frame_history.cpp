// Frame history with its four memory snapshot windows, the capture freeze
// frame and the single-frame access recorder, and their commands. The guest
// is never paused: tools read what was recorded every frame.
#include <new>

#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/frame_history.h"
#include "debug/reply_text.h"
#include "debug/safe_text.h"
#include "debug/write_trace.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using ull = unsigned long long;

constexpr uint64_t kHistory = 36000;
constexpr uint32_t kRecorder = 400000;

struct FrameRecord {
    uint32_t frame;
    int32_t verify;
    int32_t diff_count;
    uint32_t gpr[32];
    uint32_t hi, lo, sr, cause, epc, i_stat, i_mask;
    uint16_t disp_x, disp_y, disp_w, disp_h, disp_off;
    uint16_t pad_buttons, sio_stat, sio_ctrl;
    uint32_t dispatch_count;
    uint64_t total_dispatches;
    uint32_t snap_addr[4];
    uint8_t snap_data[4][128];
};

std::unique_ptr<FrameRecord[]> s_history;
uint64_t s_history_count = 0;
uint32_t s_snapshot_addrs[4];
bool s_fmv_quiet = false;
int s_fmv_quiet_allowed = -1;

// The frame fingerprint ring (read by the GPU inspection commands).
constexpr uint32_t kFingerprints = 32768;
struct FingerprintEntry {
    uint32_t frame;
    uint64_t words[9];
    uint64_t cycle;
};
FingerprintEntry s_fp_ring[kFingerprints];
uint32_t s_fp_head = 0;
uint64_t s_fp_total = 0;
bool s_fp_reset_on_load = false;

std::unique_ptr<AccessRecord[]> s_rec_buf;
uint32_t s_rec_count = 0;
uint32_t s_rec_overflow = 0;
int64_t s_rec_frame = -1;

uint64_t oldest_frame() { return s_history_count > kHistory ? s_history_count - kHistory : 0; }

// The record of frame f when it is still held; null otherwise.
const FrameRecord* held(int64_t f) {
    if (!s_history || f < 0 || static_cast<uint64_t>(f) < oldest_frame() ||
        static_cast<uint64_t>(f) >= s_history_count) {
        return nullptr;
    }
    return &s_history[static_cast<uint64_t>(f) % kHistory];
}

const char* access_kind_name(uint8_t kind) {
    static const char* const kNames[] = {"ramw", "spw", "mmiow", "mmior", "ramr"};
    return kind < 5 ? kNames[kind] : "?";
}

}  // namespace

void debug_frame_history_alloc() {
    if (!s_history) s_history.reset(new (std::nothrow) FrameRecord[kHistory]());
    // A slot never written holds no frame (frame 0 would match slot 0).
    for (uint64_t i = 0; s_history && i < kHistory; ++i) s_history[i].frame = 0xFFFFFFFFu;
    if (!s_rec_buf) s_rec_buf.reset(new (std::nothrow) AccessRecord[kRecorder]());
    s_history_count = 0;
    std::memset(s_snapshot_addrs, 0, sizeof s_snapshot_addrs);
}

// Read with the other start-time switches, whether or not the socket comes up.
void debug_record_frame_arm_from_switch() {
    if (const auto& v = debug_switches().record_frame) {
        char* end = nullptr;
        const long long f = std::strtoll(v->c_str(), &end, 0);
        if (end != v->c_str()) {
            s_rec_frame = f;
            s_rec_count = 0;
            s_rec_overflow = 0;
        }
    }
}

extern "C" {

uint32_t g_capture_freeze_frame = 0;

int debug_server_set_fmv_quiet(int fmv_active) {
    if (s_fmv_quiet_allowed < 0) {
        const auto& v = debug_switches().fmv_quiet;
        s_fmv_quiet_allowed = !(v && !v->empty() && (*v)[0] == '0');
    }
    s_fmv_quiet = s_fmv_quiet_allowed && fmv_active;
    return s_fmv_quiet ? 1 : 0;
}

int debug_server_fmv_quiet(void) { return s_fmv_quiet ? 1 : 0; }

void debug_server_history_frame(void) {
    if (s_fmv_quiet) return;
    FingerprintEntry& e = s_fp_ring[s_fp_head];
    e.frame = static_cast<uint32_t>(s_frame_count);
    std::memcpy(e.words, write_trace_fingerprint(), sizeof e.words);
    e.cycle = psx_get_cycle_count();
    ++s_fp_total;
    s_fp_head = (s_fp_head + 1) % kFingerprints;
}

uint64_t debug_server_record_frame(void) {
    const uint64_t frame = s_frame_count;
    const CPUState* cpu = debug_cpu_ptr;
    // A movie frame is counted unrecorded; without the ring or the CPU
    // context the history stays as it is.
    if (s_fmv_quiet) s_history_count = frame + 1;
    if (!s_fmv_quiet && s_history && cpu) {
        FrameRecord& r = s_history[frame % kHistory];
        std::memset(&r, 0, sizeof r);
        r.frame = static_cast<uint32_t>(frame);
        r.verify = -1;
        std::memcpy(r.gpr, cpu->gpr, sizeof r.gpr);
        r.hi = cpu->hi;
        r.lo = cpu->lo;
        r.sr = cpu->cop0[PSX_COP0_SR];
        r.cause = cpu->cop0[PSX_COP0_CAUSE];
        r.epc = cpu->cop0[PSX_COP0_EPC];
        r.i_stat = i_stat;
        r.i_mask = i_mask;
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        r.disp_x = static_cast<uint16_t>(d.display_x);
        r.disp_y = static_cast<uint16_t>(d.display_y);
        r.disp_w = static_cast<uint16_t>(d.width);
        r.disp_h = static_cast<uint16_t>(d.height);
        r.disp_off = static_cast<uint16_t>(d.disabled);
        r.pad_buttons = static_cast<uint16_t>(sio_get_pad_buttons());
        r.sio_stat = sio_peek_stat();
        r.sio_ctrl = sio_peek_ctrl();
        r.total_dispatches = frame;
        for (int w = 0; w < 4; ++w) {
            r.snap_addr[w] = s_snapshot_addrs[w];
            if (!s_snapshot_addrs[w]) continue;
            for (uint32_t b = 0; b < 128; ++b) r.snap_data[w][b] = static_cast<uint8_t>(psx_read_byte(s_snapshot_addrs[w] + b));
        }
        s_history_count = frame + 1;
    }
    s_frame_count = frame + 1;
    return frame;
}

}  // extern "C"

int debug_recorder_armed_now() { return s_rec_frame >= 0 && static_cast<uint64_t>(s_rec_frame) == s_frame_count; }

void debug_recorder_add(const AccessRecord& r) {
    if (!s_rec_buf) return;
    if (s_rec_count >= kRecorder) {
        ++s_rec_overflow;
        return;
    }
    s_rec_buf[s_rec_count++] = r;
}

void cmd_history(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"count\":%llu,\"oldest\":%llu,\"newest\":%llu}", (ull)s_history_count, (ull)oldest_frame(),
             (ull)(s_history_count ? s_history_count - 1 : 0))
        .send();
}

void cmd_get_frame(uint32_t id, const char* line) {
    const int f = json_get_int(line, "frame", -1);
    if (f < 0) {
        debug_reply_error(id, "missing frame");
        return;
    }
    const FrameRecord* r = held(f);
    if (!r) {
        debug_reply_error(id, "frame not in buffer");
        return;
    }
    if (r->frame != static_cast<uint32_t>(f)) {
        debug_reply_error(id, "frame record mismatch");
        return;
    }
    ReplyText t(id);
    // The whole record with its 32 registers, asked for before it is written.
    if (!t.reserve(1280, "alloc failed")) return t.send();
    t.add(",\"frame\":%u,\"verify_pass\":%d,\"diff_count\":%d,\"cop0_sr\":\"0x%08X\",\"cop0_cause\":\"0x%08X\","
          "\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"display\":{\"x\":%u,\"y\":%u,"
          "\"w\":%u,\"h\":%u,\"disabled\":%u},\"pad_buttons\":\"0x%04X\",\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\","
          "\"dispatch_count\":%u,\"total_dispatches\":%llu,\"last_func\":\"(no tracking)\",\"gpr\":[",
          r->frame, r->verify, r->diff_count, r->sr, r->cause, r->epc, r->i_stat, r->i_mask, r->disp_x, r->disp_y,
          r->disp_w, r->disp_h, r->disp_off, r->pad_buttons, r->sio_stat, r->sio_ctrl, r->dispatch_count,
          (ull)r->total_dispatches);
    for (int i = 0; i < 32; ++i) t.add("%s\"0x%08X\"", i ? "," : "", r->gpr[i]);
    t.add("]}");
    t.send();
}

namespace {

void frame_series(uint32_t id, const char* line, bool compact) {
    const int start = json_get_int(line, "start", -1);
    const int end = json_get_int(line, "end", -1);
    if (start < 0 || end < 0) {
        debug_reply_error(id, "missing start/end");
        return;
    }
    if (end - start >= 200) {
        debug_reply_error(id, "max 200 frames per request");
        return;
    }
    ReplyText t(id);
    // At most 128 characters a frame, asked for before the walk.
    const size_t frames = end >= start ? static_cast<size_t>(end - start) + 1 : 0;
    if (!t.reserve(frames * 128 + 64, "alloc failed")) return t.send();
    t.add(compact ? ",\"ts\":[" : ",\"frames\":[");
    // Counted wider than a request's numbers: a range ending at the largest
    // one would otherwise wrap past it and never end.
    for (int64_t f = start; f <= end; ++f) {
        const FrameRecord* r = held(f);
        const bool ok = r && r->frame == static_cast<uint32_t>(f);
        if (compact) {
            if (ok) {
                t.add("%s{\"f\":%d,\"v\":%d,\"sr\":\"0x%08X\",\"ist\":\"0x%08X\",\"imk\":\"0x%08X\",\"pad\":\"0x%04X\","
                      "\"dc\":%u}",
                      f == start ? "" : ",", static_cast<int>(f), r->verify, r->sr, r->i_stat, r->i_mask,
                      r->pad_buttons, r->dispatch_count);
            } else {
                t.add("%snull", f == start ? "" : ",");
            }
        } else if (ok) {
            t.add("%s{\"frame\":%d,\"verify\":%d,\"sr\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"pad\":\"0x%04X\"}",
                  f == start ? "" : ",", static_cast<int>(f), r->verify, r->sr, r->i_stat, r->pad_buttons);
        } else {
            t.add("%s{\"frame\":%d,\"available\":false}", f == start ? "" : ",", static_cast<int>(f));
        }
    }
    t.add("]}");
    t.send();
}

}  // namespace

void cmd_frame_range(uint32_t id, const char* line) { frame_series(id, line, false); }
void cmd_frame_timeseries(uint32_t id, const char* line) { frame_series(id, line, true); }

void cmd_first_failure(uint32_t id, const char*) {
    for (uint64_t f = oldest_frame(); s_history && f < s_history_count; ++f) {
        const FrameRecord& r = s_history[f % kHistory];
        if (r.frame == f && r.verify == 0) {
            ReplyText(id).add(",\"frame\":%llu,\"diff_count\":%d}", (ull)f, r.diff_count).send();
            return;
        }
    }
    ReplyText(id).add(",\"frame\":-1,\"message\":\"no failures found\"}").send();
}

void cmd_read_frame_ram(uint32_t id, const char* line) {
    const int f = json_get_int(line, "frame", -1);
    if (f < 0) {
        debug_reply_error(id, "missing frame");
        return;
    }
    if (!s_history) {
        debug_reply_error(id, "ring buffer not allocated");
        return;
    }
    uint32_t addr = 0;
    if (!debug_request_hex(line, "addr", &addr)) {
        debug_reply_error(id, "missing addr");
        return;
    }
    const int len = request_int_clamped(line, "len", 1, 1, 128);
    const FrameRecord* r = held(f);
    if (!r) {
        debug_reply_error(id, "frame not in buffer");
        return;
    }
    // A frame that was not recorded leaves the slot to a frame 36,000 before.
    if (r->frame != static_cast<uint32_t>(f)) {
        debug_reply_error(id, "frame record mismatch");
        return;
    }
    for (int w = 0; w < 4; ++w) {
        const uint32_t base = r->snap_addr[w];
        if (!base || addr < base || uint64_t(addr) + uint64_t(len) > uint64_t(base) + 128) continue;
        std::string hex;
        char pair[3];
        for (int i = 0; i < len; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", r->snap_data[w][addr - base + static_cast<uint32_t>(i)]);
            hex += pair;
        }
        ReplyText(id).add(",\"frame\":%d,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"%s\"}", f, addr, len, hex.c_str()).send();
        return;
    }
    debug_reply_error(id, "address not in any snapshot region for this frame");
}

void cmd_set_snapshot(uint32_t id, const char* line) {
    const int slot = json_get_int(line, "slot", -1);
    if (slot < 0 || slot > 3) {
        debug_reply_error(id, "invalid slot (0-3)");
        return;
    }
    uint32_t addr = 0;
    if (!debug_request_hex(line, "addr", &addr)) {
        debug_reply_error(id, "missing addr");
        return;
    }
    s_snapshot_addrs[slot] = addr;
    ReplyText(id).add(",\"slot\":%d,\"addr\":\"0x%08X\"}", slot, addr).send();
}

void cmd_get_snapshots(uint32_t id, const char*) {
    ReplyText t(id);
    t.add(",\"snapshots\":[");
    for (int w = 0; w < 4; ++w) {
        t.add("%s{\"slot\":%d,\"addr\":\"0x%08X\",\"active\":%d}", w ? "," : "", w, s_snapshot_addrs[w],
              s_snapshot_addrs[w] ? 1 : 0);
    }
    t.add("]}");
    t.send();
}

void cmd_capture_freeze(uint32_t id, const char* line) {
    const int f = json_get_int(line, "frame", -1);
    if (f >= 0) g_capture_freeze_frame = static_cast<uint32_t>(f);
    const uint32_t cur = static_cast<uint32_t>(s_frame_count);
    ReplyText(id)
        .add(",\"freeze_frame\":%u,\"cur_frame\":%u,\"frozen\":%d}", g_capture_freeze_frame, cur,
             g_capture_freeze_frame && cur >= g_capture_freeze_frame ? 1 : 0)
        .send();
}

void cmd_record_frame(uint32_t id, const char* line) {
    const int f = json_get_int(line, "frame", -1);
    s_rec_frame = f < 0 ? -1 : f;
    s_rec_count = 0;
    s_rec_overflow = 0;
    ReplyText(id)
        .add(",\"armed_frame\":%lld,\"cur_frame\":%u}", static_cast<long long>(s_rec_frame),
             static_cast<uint32_t>(s_frame_count))
        .send();
}

void cmd_record_frame_dump(uint32_t id, const char* line) {
    int offset = json_get_int(line, "offset", 0);
    if (offset < 0) offset = 0;
    const int count = request_int_clamped(line, "count", 1500, 1, 4000);
    const int kind = json_get_int(line, "kind", -1);
    ReplyText t(id);
    t.add(",\"frame\":%lld,\"total\":%u,\"overflow\":%u,\"offset\":%d,\"entries\":[", static_cast<long long>(s_rec_frame),
          s_rec_count, s_rec_overflow, offset);
    int written = 0;
    for (uint32_t i = static_cast<uint32_t>(offset); s_rec_buf && i < s_rec_count && written < count; ++i) {
        const AccessRecord& e = s_rec_buf[i];
        if (kind >= 0 && e.kind != kind) continue;
        t.add("%s{\"i\":%u,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\",\"ra\":\"0x%08X\","
              "\"cyc\":%llu}",
              written ? "," : "", i, access_kind_name(e.kind), e.address, e.value, e.pc, e.ra, (ull)e.cycle);
        ++written;
    }
    t.add("]}");
    t.send();
}

void cmd_record_reads_dump(uint32_t id, const char* line) {
    int offset = json_get_int(line, "offset", 0);
    if (offset < 0) offset = 0;
    const int count = request_int_clamped(line, "count", 1500, 1, 4000);
    ReplyText t(id);
    t.add(",\"frame\":%lld,\"total\":%u,\"offset\":%d,\"entries\":[", static_cast<long long>(s_rec_frame), s_rec_count,
          offset);
    int skipped = 0, written = 0;
    for (uint32_t i = 0; s_rec_buf && i < s_rec_count && written < count; ++i) {
        const AccessRecord& e = s_rec_buf[i];
        if (e.kind != 3) continue;
        if (skipped++ < offset) continue;
        t.add("%s{\"i\":%u,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\"}", written ? "," : "", i, e.address,
              e.value, e.pc);
        ++written;
    }
    t.add("]}");
    t.send();
}

void debug_frame_history_entries(SafeText& out, uint64_t limit) {
    const FrameRecord* ring = s_history.get();
    const uint64_t end = s_history_count;
    if (!ring || end == 0) return;
    uint64_t first = end > kHistory ? end - kHistory : 0;
    if (end > limit && end - limit > first) first = end - limit;
    bool any = false;
    for (uint64_t f = first; f < end; ++f) {
        const FrameRecord& r = ring[f % kHistory];
        if (r.frame != static_cast<uint32_t>(f)) continue;
        SafePiece<512> p;
        p.s(any ? "," : "").s("{\"frame\":").u(r.frame).s(",\"verify\":").i(r.verify).s(",\"sr\":").q_hex8(r.sr);
        p.s(",\"cause\":").q_hex8(r.cause).s(",\"epc\":").q_hex8(r.epc).s(",\"i_stat\":").q_hex8(r.i_stat);
        p.s(",\"i_mask\":").q_hex8(r.i_mask).s(",\"pad\":\"0x").x(r.pad_buttons, 4).s("\",\"sio_stat\":\"0x");
        p.x(r.sio_stat, 4).s("\",\"sio_ctrl\":\"0x").x(r.sio_ctrl, 4).s("\",\"dispatch_count\":").u(r.dispatch_count);
        p.s(",\"total_dispatches\":").u(r.total_dispatches).s(",\"disp\":{\"x\":").u(r.disp_x).s(",\"y\":");
        p.u(r.disp_y).s(",\"w\":").u(r.disp_w).s(",\"h\":").u(r.disp_h).s(",\"off\":").u(r.disp_off);
        p.s("},\"last_func\":\"(no tracking)\"}");
        out.piece(p);
        any = true;
    }
}

int debug_fingerprint_reset_if_requested() {
    if (!s_fp_reset_on_load) return 0;
    s_fp_reset_on_load = false;
    write_trace_fingerprint_reset();
    s_fp_head = 0;
    s_fp_total = 0;
    return 1;
}

void cmd_frame_fingerprint(uint32_t id, const char* line) {
    if (json_get_int(line, "reset_on_load", 0) != 0) {
        s_fp_reset_on_load = true;
        return ReplyText(id).add(",\"armed\":1}").send();
    }
    const int count = request_int_clamped(line, "count", 1024, 1, static_cast<int>(kFingerprints));
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const uint64_t available = s_fp_total < kFingerprints ? s_fp_total : kFingerprints;
    const uint32_t first = s_fp_total < kFingerprints ? 0 : s_fp_head;
    std::string entries;
    try {
        entries.reserve(static_cast<size_t>(count) * 320 + 512);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "oom");
    }
    int emitted = 0;
    for (uint64_t i = 0; i < available && emitted < count; ++i) {
        const FingerprintEntry& e = s_fp_ring[(first + i) % kFingerprints];
        if (frame_lo >= 0 && e.frame < static_cast<uint32_t>(frame_lo)) continue;
        if (frame_hi >= 0 && e.frame > static_cast<uint32_t>(frame_hi)) continue;
        const uint64_t* w = e.words;
        char item[360];
        std::snprintf(item, sizeof item,
                      "%s{\"frame\":%u,\"wr\":\"0x%016llx\",\"pc\":\"0x%016llx\",\"wc\":%llu,\"ws\":\"0x%016llx\","
                      "\"mmio\":\"0x%016llx\",\"mc\":%llu,\"sp\":\"0x%016llx\",\"sc\":%llu,\"qc\":%llu,\"cyc\":%llu}",
                      emitted ? "," : "", e.frame, (ull)w[0], (ull)w[1], (ull)w[2], (ull)w[3], (ull)w[4], (ull)w[5],
                      (ull)w[6], (ull)w[7], (ull)w[8], (ull)e.cycle);
        entries += item;
        ++emitted;
    }
    ReplyText(id)
        .add(",\"total\":%llu,\"available\":%llu,\"entries\":[%s]}\n", (ull)s_fp_total, (ull)available,
             entries.c_str())
        .send();
}
