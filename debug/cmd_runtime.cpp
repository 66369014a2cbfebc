// Runtime control and status commands: savestate requests, the rewind and
// interrupt-snapshot state, the debug turbo flag and the turbo audio sink,
// the launch timings and the runtime menu. Each is a thin layer over its
// owner; commands whose owner offers nothing yet answer "not available".
#include "debug/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
#include "host/ingame_menu.h"
#include "host/launch_timing.h"
#include "host/psx_sdl_audio.h"
#include "mods/mod_hooks.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr int kLastSlot = 11;
int s_turbo_enabled = 0;

void reply_enabled(uint32_t id) { ReplyText(id).add(",\"enabled\":%d}", s_turbo_enabled).send(); }

}  // namespace

extern "C" int debug_server_turbo_enabled(void) { return s_turbo_enabled; }

void cmd_savestate(uint32_t id, const char* line) {
    const int slot = json_get_int(line, "slot", -1);
    char missing[8];
    if (!json_get_str(line, "slot", missing, sizeof missing)) return debug_reply_error(id, "missing slot");
    if (slot < 0 || slot > kLastSlot) {
        char text[64];
        std::snprintf(text, sizeof text, "slot %d out of range (0..%d)", slot, kLastSlot);
        return debug_reply_error(id, text);
    }
    char op[16];
    if (!json_get_str(line, "op", op, sizeof op)) return debug_reply_error(id, "missing op");
    const bool save = std::strcmp(op, "save") == 0;
    if (!save && std::strcmp(op, "load") != 0) return debug_reply_error(id, "op must be save|load");
    // The netplay session offers no host-side save request yet: during
    // netplay every request is refused.
    if (psx_netplay_active()) return debug_reply_error(id, "savestate refused (netplay guest; host-only)");
    const int accepted = save ? savestate_request_save(slot) : savestate_request_load(slot);
    if (!accepted) {
        return debug_reply_error(
            id, "savestate request refused (LLE run cannot load states; check slot / configuration / netplay host)");
    }
    ReplyText(id).add(",\"op\":\"%s\",\"slot\":%d}", op, slot).send();
}

void cmd_rewind_status(uint32_t id, const char*) {
    // The rewind buffer reports no snapshot count or residency yet.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%s,\"open\":%s,\"title_blocked\":%s,\"snaps\":0,"
                          "\"hd_residency_bytes\":0}",
                          static_cast<int>(id), psx_rewind_title_blocked() ? "false" : "true",
                          psx_rewind_is_open() ? "true" : "false", psx_rewind_title_blocked() ? "true" : "false");
}

void cmd_snapshot_status(uint32_t id, const char*) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"callback_active\":%s,\"host_call_depth\":%u,\"site\":%u,"
                          "\"pc\":\"0x%08X\",\"safe\":%s}",
                          static_cast<int>(id), psx_mod_function_entry_active() ? "true" : "false",
                          psx_snapshot_host_call_depth(), psx_irq_resume_context_snapshot_site(),
                          psx_irq_resume_context_snapshot_pc(),
                          psx_irq_resume_context_snapshot_safe() ? "true" : "false");
}

void cmd_turbo(uint32_t id, const char* line) {
    int v = json_get_int(line, "enabled", -2147483647);
    if (v == -2147483647) v = json_get_int(line, "on", -2147483647);
    if (v == -2147483647) return debug_reply_error(id, "missing enabled");
    s_turbo_enabled = v != 0;
    reply_enabled(id);
}

void cmd_turbo_state(uint32_t id, const char*) { reply_enabled(id); }

void cmd_turbo_audio_sink(uint32_t id, const char* line) {
    const int n = json_get_int(line, "n", -1);
    if (n == 0 || n == 1) g_turbo_audio_sink_enabled = n;
    ReplyText(id)
        .add(",\"enabled\":%d,\"active\":%d,\"discarded_spu_frames\":%llu}", g_turbo_audio_sink_enabled,
             g_turbo_audio_sink_active, (ull)g_turbo_audio_sink_frames)
        .send();
}

void cmd_host_launch_timings(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 256, 1, static_cast<int>(kHostLaunchTimingSlots));
    HostLaunchTimingRing& ring = TamarindV4::host_launch_timing_ring();
    std::vector<HostLaunchTimingRecord> records;
    uint64_t completed = 0;
    {
        std::lock_guard<std::mutex> lock(ring.mutex);
        completed = ring.completed;
        const uint64_t held = completed < kHostLaunchTimingSlots ? completed : kHostLaunchTimingSlots;
        const uint64_t n = held < static_cast<uint64_t>(count) ? held : static_cast<uint64_t>(count);
        for (uint64_t s = completed - n; s < completed; ++s) records.push_back(ring.slots[s % kHostLaunchTimingSlots]);
    }
    ReplyText r(id);
    r.add(",\"clock\":\"steady_us\",\"nested_durations_overlap\":true,\"capacity\":%u,\"total\":%llu,"
          "\"overwritten\":%llu,\"entries\":[",
          kHostLaunchTimingSlots, (ull)completed,
          (ull)(completed > kHostLaunchTimingSlots ? completed - kHostLaunchTimingSlots : 0));
    bool first = true;
    for (const HostLaunchTimingRecord& e : records) {
        char label[385], label2[385];
        json_escape_string(label, sizeof label, e.label);
        json_escape_string(label2, sizeof label2, e.label2);
        r.item(first).add("{\"seq\":%llu,\"scope_id\":%llu,\"parent_id\":%llu,\"stage\":\"%s\",\"start_us\":%llu,"
                          "\"duration_us\":%llu,\"ok\":true,\"package\":\"%s\",\"feature\":\"%s\","
                          "\"labels_truncated\":%s}",
                          (ull)e.completion_seq, (ull)e.begin_seq, (ull)e.parent_seq,
                          host_launch_timing_stage_name(e.stage), (ull)e.start_us, (ull)e.duration_us, label, label2,
                          (e.flags & kHostLaunchLabelCut) ? "true" : "false");
    }
    r.add("]}").send();
}

// The runtime menu offers opening and its overlay picture; disc selection,
// insertion, closing and menu input from outside are not offered yet and
// answer ok false.
void cmd_runtime_menu(uint32_t id, const char* line) {
    char op[32] = "";
    json_get_str(line, "op", op, sizeof op);
    bool ok = false;
    if (std::strcmp(op, "open") == 0) {
        psx_runtime_menu_open();
        ok = psx_runtime_menu_is_open() != 0;
    } else if (std::strcmp(op, "status") == 0 || op[0] == '\0') {
        ok = true;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"open\":%s,\"selected\":0,\"mounted\":0,\"tray_events\":0,"
                          "\"last_result\":0}",
                          static_cast<int>(id), ok ? "true" : "false", psx_runtime_menu_is_open() ? "true" : "false");
}
