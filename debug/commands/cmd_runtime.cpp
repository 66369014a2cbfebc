// Runtime control and status commands: savestate requests, the rewind and
// interrupt-snapshot state, the debug turbo flag, the host frame's turbo aids,
// load transitions and stack profile, the launch timings and the runtime menu. Each is a thin layer over its
// owner; commands whose owner offers nothing yet answer "not available".
#include "debug/commands/debug_commands.h"
#include "platform/utf8_text.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/host_controls.h"
#include "debug/host_frame_reports.h"
#include "mods/launch_timing.h"
#include "debug/reply_text.h"
#include "mods/mod_counters.h"
#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/gpu/gpu_ports.h"
#include "state/host_frame_state.h"
#include "state/savestate_requests.h"
#include "runtime/gpu/present/png_writer.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr int kLastSlot = 11;
int s_turbo_enabled = 0;

void reply_enabled(uint32_t id) { ReplyText(id).add(",\"enabled\":%d}", s_turbo_enabled).send(); }

// A reply whose keys are another subsystem's JSON members (trusted to be
// valid members; empty adds none).
void reply_with_members(uint32_t id, const char* members) {
    ReplyText r(id);
    if (members[0]) r.add(",%s", members);
    r.add("}").send();
}

// The save whose answer the server holds back until it is written.
struct SaveReply {
    uint32_t id;
    int slot;
    uint64_t token;
};
SaveReply s_save_reply{};

void save_done(void* ctx, int ok, const char* path, const char* reason) {
    const SaveReply& r = *static_cast<const SaveReply*>(ctx);
    char escaped[1200];
    json_escape_string(escaped, sizeof escaped, ok ? path : reason);
    char line[1400];
    if (ok) {
        std::snprintf(line, sizeof line, "{\"id\":%d,\"ok\":true,\"op\":\"save\",\"slot\":%d,\"path\":\"%s\"}",
                      static_cast<int>(r.id), r.slot, escaped);
    } else {
        std::snprintf(line, sizeof line, "{\"id\":%d,\"ok\":false,\"error\":\"savestate save failed: %s\"}",
                      static_cast<int>(r.id), escaped);
    }
    debug_server_finish_deferred(r.token, line);
}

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
    // During netplay only the host may ask, and the session carries it out.
    int accepted = 0;
    if (psx_netplay_active()) {
        if (!psx_netplay_is_host()) return debug_reply_error(id, "savestate refused (netplay guest; host-only)");
        accepted = save ? psx_netplay_request_save() : psx_netplay_request_load();
    } else if (save) {
        // A save is answered once it is written or has failed, so that an ok
        // means the file is there; the server serves no other request meanwhile.
        accepted = savestate_request_save_reported(slot, save_done, &s_save_reply);
        if (accepted) {
            s_save_reply = {id, slot, debug_server_defer_reply()};
            debug_server_set_defer_timeout(s_save_reply.token, [] {
                savestate_cancel_reported_save("the game reached no point to save at within 10 s (is it paused?)");
            });
            return;
        }
    } else {
        accepted = savestate_request_load(slot);
    }
    if (!accepted) {
        const char* why = savestate_last_refusal();
        if (why[0]) return debug_reply_error(id, (std::string("savestate request refused: ") + why).c_str());
        return debug_reply_error(
            id, "savestate request refused (LLE run cannot load states; check slot / configuration / netplay host)");
    }
    ReplyText(id).add(",\"op\":\"%s\",\"slot\":%d}", op, slot).send();
}

void cmd_rewind_status(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"enabled\":%s,\"open\":%s,\"title_blocked\":%s,\"snaps\":%u,\"hd_residency_bytes\":%llu}",
             psx_rewind_enabled() ? "true" : "false", psx_rewind_is_open() ? "true" : "false",
             psx_rewind_title_blocked() ? "true" : "false", psx_rewind_snap_count(),
             (ull)psx_rewind_hd_residency_bytes())
        .send();
}

void cmd_savestate_status(uint32_t id, const char*) {
    char members[256];
    reply_with_members(id, savestate_status_json(members, sizeof members) > 0 ? members : "");
}

void cmd_netplay_status(uint32_t id, const char*) {
    char arch[32], stall[64];
    int max_players = 0, players = 0, remote_lead = 0;
    uint32_t tick = 0, desync_tick = 0, local_hash = 0, remote_hash = 0;
    psx_netplay_diag_snapshot(arch, &max_players, &players);
    psx_netplay_admit_wait_info(stall, sizeof stall, &tick, &remote_lead);
    const int desync = psx_netplay_input_desync(&desync_tick, &local_hash, &remote_hash);
    arch[sizeof arch - 1] = stall[sizeof stall - 1] = '\0';
    char arch_text[200], stall_text[400];
    json_escape_string(arch_text, sizeof arch_text, arch);
    json_escape_string(stall_text, sizeof stall_text, stall);
    ReplyText(id)
        .add(",\"active\":%d,\"host\":%d,\"rollback\":%d,\"architecture\":\"%s\",\"max_players\":%d,"
             "\"players\":%d,\"tick\":%u,\"resolved_through\":%u,\"stall\":\"%s\",\"remote_lead\":%d,"
             "\"desync\":%d,\"desync_tick\":%u,\"local_hash\":%u,\"remote_hash\":%u}",
             psx_netplay_active() ? 1 : 0, psx_netplay_is_host() ? 1 : 0, psx_netplay_rollback_mode(), arch_text,
             max_players, players, tick, psx_netplay_resolved_through(), stall_text, remote_lead, desync ? 1 : 0,
             desync_tick, local_hash, remote_hash)
        .send();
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
    // The key counts as given when it holds an integer, whatever its value.
    const char* key = json_get_int(line, "enabled", 0) == json_get_int(line, "enabled", 1) ? "enabled" : "on";
    const int v = json_get_int(line, key, 0);
    if (v != json_get_int(line, key, 1)) return debug_reply_error(id, "missing enabled");
    s_turbo_enabled = v != 0;
    reply_enabled(id);
}

void cmd_turbo_state(uint32_t id, const char*) { reply_enabled(id); }

void cmd_turbo_audio_sink(uint32_t id, const char* line) {
    DebugTurboAudioSink sink{};
    debug_host_controls().turbo_audio_sink(json_get_int(line, "n", -1), &sink);
    ReplyText(id)
        .add(",\"enabled\":%d,\"active\":%d,\"discarded_spu_frames\":%llu}", sink.enabled, sink.active,
             (ull)sink.discarded_frames)
        .send();
}

// The host frame's own switch and counters; load_active and game_started are
// read where the host frame reads them (the drive and the function trace
// unless a probe stands in).
void cmd_turbo_loads(uint32_t id, const char* line) {
    DebugTurboLoads turbo{};
    debug_host_controls().turbo_loads(json_get_int(line, "n", -1), &turbo);
    ReplyText(id)
        .add(",\"enabled\":%d,\"load_active\":%d,\"game_started\":%d,\"turbo_frames\":%llu}", turbo.enabled,
             turbo.load_active, turbo.game_started, (ull)turbo.turbo_frames)
        .send();
}

// One reply line per edge, like the drive's timing dump: 512 entries would
// make one very long line.
void cmd_load_transitions(uint32_t id, const char* line) {
    const uint64_t count =
        static_cast<uint64_t>(request_int_clamped(line, "count", 128, 1, static_cast<int>(kLoadTransitionRing)));
    const uint64_t total = load_transition_total();
    ReplyText r(id);
    r.add(",\"total\":%llu,\"edges\":[", (ull)total).line();
    bool first = true;
    for (uint64_t seq = total > count ? total - count : 0; seq < total; ++seq) {
        LoadTransition e{};
        if (!load_transition_get(seq, &e)) continue;
        r.item(first)
            .add("{\"seq\":%llu,\"frame\":%u,\"host_ms\":%u,\"read\":%u,\"load\":%u,\"turbo\":%u,\"load_run\":%u}",
                 (ull)seq, e.frame, e.ticks_ms, e.read, e.load, e.turbo, e.window_reads)
            .line();
    }
    r.add("]}").send();
}

void cmd_stack_profile(uint32_t id, const char*) {
    static char s_profile[24 * 1024];
    const int n = stack_profile_json(s_profile, sizeof s_profile);
    ReplyText(id).add(",\"sp\":%s}", n > 0 ? s_profile : "null").send();
}

void cmd_host_launch_timings(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 256, 1, static_cast<int>(kHostLaunchTimingSlots));
    std::vector<HostLaunchTimingRecord> records;
    try {
        records.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    uint64_t completed = 0, overwritten = 0;
    records.resize(host_launch_timing_snapshot(records.data(), static_cast<uint32_t>(count), &completed, &overwritten));
    // A reply that cannot grow says so as the records' buffer does.
    ReplyText r(id);
    if (!r.reserve(384u * records.size() + 256u, "alloc failed")) return r.send();
    r.add(",\"clock\":\"steady_us\",\"nested_durations_overlap\":true,\"capacity\":%u,\"total\":%llu,"
          "\"overwritten\":%llu,\"entries\":[",
          kHostLaunchTimingSlots, (ull)completed, (ull)overwritten);
    bool first = true;
    for (const HostLaunchTimingRecord& e : records) {
        char label[385], label2[385];
        json_escape_string(label, sizeof label, e.label);
        json_escape_string(label2, sizeof label2, e.label2);
        r.item(first).add("{\"seq\":%llu,\"scope_id\":%llu,\"parent_id\":%llu,\"stage\":\"%s\",\"start_us\":%llu,"
                          "\"duration_us\":%llu,\"ok\":%s,\"package\":\"%s\",\"feature\":\"%s\","
                          "\"labels_truncated\":%s}",
                          (ull)e.completion_seq, (ull)e.begin_seq, (ull)e.parent_seq,
                          host_launch_timing_stage_name(e.stage), (ull)e.start_us, (ull)e.duration_us,
                          (e.flags & kHostLaunchOk) ? "true" : "false", label, label2,
                          (e.flags & kHostLaunchLabelCut) ? "true" : "false");
    }
    r.add("]}").send();
}

namespace {

// The menu's overlay picture as a binary PPM in the diagnostics folder:
// false when there is no picture or the file could not be written.
bool write_menu_image(const char* name) {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!debug_host_controls().runtime_menu_overlay_image(&px, &w, &h) || !px || w <= 0 || h <= 0) return false;
    DiagFile f;
    std::string error;
    if (!f.open(name, &error)) return false;
    std::fprintf(f.stream(), "P6\n%d %d\n255\n", w, h);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[static_cast<size_t>(y) * w + x];
            row[x * 3] = static_cast<unsigned char>(p >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(p);
        }
        std::fwrite(row.data(), 1, row.size(), f.stream());
    }
    return f.commit(&error);
}

}  // namespace

void cmd_disc_tray_log(uint32_t id, const char*) {
    DebugDiscTrayEvent events[kDebugDiscTrayEvents];
    int n = 0;
    const uint64_t total = debug_host_controls().disc_tray_log(events, &n);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"events\":[", (ull)total);
    bool first = true;
    for (int i = 0; i < n; ++i) {
        const DebugDiscTrayEvent& e = events[i];
        r.item(first).add("{\"seq\":%llu,\"cycle\":%llu,\"origin\":\"%s\",\"requested\":%d,\"from\":%d,\"to\":%d,"
                          "\"result\":\"%s\",\"rewind_dropped\":%d}",
                          (ull)e.seq, (ull)e.cycle, e.origin_name, e.requested, e.from, e.to, e.result_name,
                          e.rewind_dropped);
    }
    r.add("]}").send();
}

void cmd_runtime_menu(uint32_t id, const char* line) {
    char op[32] = "";
    json_get_str(line, "op", op, sizeof op);
    const int n = json_get_int(line, "n", 0);
    const DebugHostControls& host = debug_host_controls();
    bool ok = false;
    if (std::strcmp(op, "open") == 0) {
        ok = host.runtime_menu_open() != 0;
    } else if (std::strcmp(op, "close") == 0) {
        host.runtime_menu_close();
        ok = true;
    } else if (std::strcmp(op, "select") == 0) {
        ok = host.runtime_menu_select_disc(n) != 0;
    } else if (std::strcmp(op, "insert") == 0) {
        ok = host.runtime_menu_insert() != 0;
    } else if (std::strcmp(op, "input") == 0) {
        host.runtime_menu_input(json_get_int(line, "button", -1), 0);
        ok = true;
    } else if (std::strcmp(op, "image") == 0) {
        char path[1024];
        ok = json_get_str(line, "path", path, sizeof path) && path[0] && write_menu_image(path);
    } else if (std::strcmp(op, "status") == 0 || op[0] == '\0') {
        ok = true;
    }
    DebugDiscTrayEvent events[kDebugDiscTrayEvents];
    int held = 0;
    const uint64_t tray_events = host.disc_tray_log(events, &held);
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"open\":%s,\"selected\":%d,\"mounted\":%d,\"tray_events\":%llu,"
                          "\"last_result\":%d}",
                          static_cast<int>(id), ok ? "true" : "false", host.runtime_menu_is_open() ? "true" : "false",
                          host.runtime_menu_selected_disc(), host.disc_tray_mounted_disc(), (ull)tray_events,
                          held > 0 ? events[held - 1].result : 0);
}

void cmd_menu_host(uint32_t id, const char*) {
    char members[768];
    reply_with_members(id, debug_host_controls().menu_host_json(members, sizeof members) > 0 ? members : "");
}

// ---- Mods, resident packs and text translation ----

namespace {

// A mod's output in a reply string: quote and backslash escaped, a line
// feed as \n, other control characters dropped, cut once the text passes
// 2,044 characters. A byte that is no part of a UTF-8 letter is dropped like
// a control byte: it would make the reply no JSON.
std::string escape_mod_output(const char* text) {
    std::string out;
    const std::string_view all(text);
    for (size_t i = 0; i < all.size() && out.size() <= 2044;) {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        if (c >= 0x80) {
            const size_t letter = Tamarind::platform::utf8_length(all, i);
            if (letter == 0) {
                ++i;
                continue;
            }
            out.append(all.data() + i, letter);
            i += letter;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20) {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

// A counter's name in a reply: no double quotes, backslashes or control
// characters, at most 94 characters; bytes that are no UTF-8 letter are
// dropped and the cut never splits a letter, so the reply stays JSON.
std::string clean_counter_name(const char* name) {
    std::string clean;
    const std::string_view all(name ? name : "");
    for (size_t i = 0; i < all.size() && clean.size() < 94;) {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        const size_t letter = c >= 0x80 ? Tamarind::platform::utf8_length(all, i) : 1;
        if (letter == 0) {
            ++i;
            continue;
        }
        if (clean.size() + letter > 94) break;
        if (c != '"' && c != '\\' && c >= 0x20) clean.append(all.data() + i, letter);
        i += letter;
    }
    return clean;
}

// Runs a JSON writer into a buffer that starts at first bytes and grows by 4
// up to attempts tries: kFits, kTooLarge when it never fitted, kNoMemory when
// a buffer could not be had.
enum class Grown { kFits, kTooLarge, kNoMemory };
template <typename Writer>
Grown write_growing(std::vector<char>& buf, size_t first, int attempts, Writer write) {
    size_t size = first;
    for (int i = 0; i < attempts; ++i, size *= 4) {
        try {
            buf.assign(size, '\0');
        } catch (const std::bad_alloc&) {
            return Grown::kNoMemory;
        }
        if (write(buf.data(), static_cast<uint32_t>(size)) > 0) return Grown::kFits;
    }
    return Grown::kTooLarge;
}

// The members of a JSON object text, without its braces (empty when the
// text is no object).
std::string object_members(const char* text) {
    std::string t(text);
    const size_t open = t.find('{');
    const size_t close = t.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close <= open) return {};
    std::string inner = t.substr(open + 1, close - open - 1);
    return inner.find_first_not_of(" \t\r\n") == std::string::npos ? std::string() : inner;
}

}  // namespace

void cmd_mod_cmd(uint32_t id, const char* line) {
    char name[64], args[1024] = "";
    if (!json_get_str(line, "name", name, sizeof name) || !name[0]) return debug_reply_error(id, "name required");
    json_get_str(line, "args", args, sizeof args);
    char out[1024] = "";
    const int result = psx_mod_run_command(name, args, out, sizeof out);
    if (result == -1) return debug_reply_error(id, "unknown mod command");
    out[sizeof out - 1] = '\0';
    ReplyText(id).add(",\"result\":%d,\"reply\":\"%s\"}", result, escape_mod_output(out).c_str()).send();
}

void cmd_mod_counters(uint32_t id, const char*) {
    constexpr int kMax = 128;
    const char* names[kMax] = {};
    uint64_t counts[kMax] = {}, frames[kMax] = {}, overflow = 0;
    int n = psx_mod_counters_snapshot(names, counts, frames, kMax, &overflow);
    if (n > kMax) n = kMax;
    ReplyText r(id);
    if (!r.reserve(160u * static_cast<size_t>(n) + 256u, "alloc failed")) return r.send();
    // The counters' own clock, so that "frame" and each "last_frame" agree.
    r.add(",\"frame\":%llu,\"counters\":[", (ull)mod_counters_vblanks());
    bool first = true;
    for (int i = 0; i < n; ++i) {
        const std::string clean = clean_counter_name(names[i]);
        r.item(first).add("{\"name\":\"%s\",\"count\":%llu,\"last_frame\":%llu}", clean.c_str(), (ull)counts[i],
                          (ull)frames[i]);
    }
    r.add("],\"overflow\":%llu}", (ull)overflow).send();
}

void cmd_resident_status(uint32_t id, const char*) {
    std::vector<char> buf;
    const Grown g = write_growing(buf, 4096, 6, [](char* b, uint32_t cap) { return psx_resident_status_json(b, cap); });
    if (g == Grown::kNoMemory) return debug_reply_error(id, "alloc failed");
    if (g == Grown::kTooLarge) return debug_reply_error(id, "resident status too large");
    ReplyText(id).add(",\"packs\":%s}", buf.data()).send();
}

void cmd_resident_events(uint32_t id, const char* line) {
    int lo = json_get_int(line, "frame_lo", 0);
    if (lo < 0) lo = 0;
    const int hi = json_get_int(line, "frame_hi", -1);
    const int count = json_get_int(line, "count", 4096);
    if (count <= 0) return debug_reply_error(id, "count must be positive");
    std::vector<char> buf;
    const Grown g = write_growing(buf, 65536, 5, [&](char* b, uint32_t cap) {
        return psx_resident_events_json(b, cap, lo, hi, count);
    });
    if (g == Grown::kNoMemory) return debug_reply_error(id, "alloc failed");
    if (g == Grown::kTooLarge) return debug_reply_error(id, "resident events too large");
    reply_with_members(id, object_members(buf.data()).c_str());
}

// The view is cut at the end of the buffer; one that wrote nothing answers
// null, since an empty value would break the reply.
void cmd_xlate(uint32_t id, const char* line) {
    char sub[32] = "stats";
    json_get_str(line, "sub", sub, sizeof sub);
    static char s_xlate_buf[1u << 20];
    const int n = text_xlate_debug_json(sub, s_xlate_buf, sizeof s_xlate_buf);
    s_xlate_buf[n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof s_xlate_buf - 1)] = '\0';
    ReplyText(id).add(",\"xlate\":%s}", n > 0 ? s_xlate_buf : "null").send();
}

void cmd_window_size(uint32_t id, const char* line) {
    const int w = json_get_int(line, "w", 0), h = json_get_int(line, "h", 0);
    if (!debug_host_controls().window_size(w, h)) return debug_reply_error(id, "need a window and 64<=w,h<=16384");
    ReplyText(id).add(",\"w\":%d,\"h\":%d}", w, h).send();
}

// ---- The in-game menu overlays: the save-state menu and the rewind strip ----

void cmd_overlay_status(uint32_t id, const char*) {
    int open = 0, slot = 0, unavailable = 0;
    psx_savestate_menu_get_state(&open, &slot, &unavailable);
    ReplyText(id)
        .add(",\"save_menu_open\":%s,\"save_slot\":%d,\"save_unavailable\":%s,\"rewind_open\":%s,"
             "\"rewind_blocked\":%s}",
             open ? "true" : "false", slot, unavailable ? "true" : "false", psx_rewind_is_open() ? "true" : "false",
             psx_rewind_title_blocked() ? "true" : "false")
        .send();
}

// "path" names a bare file in the diagnostics folder.
void cmd_overlay_image(uint32_t id, const char* line) {
    char panel[32], path[1024];
    if (!json_get_str(line, "panel", panel, sizeof panel) || !json_get_str(line, "path", path, sizeof path)) {
        return debug_reply_error(id, "panel and path required");
    }
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (std::strcmp(panel, "save_states") == 0) {
        psx_savestate_menu_overlay_image(&px, &w, &h);
    } else if (std::strcmp(panel, "rewind") == 0) {
        psx_rewind_overlay_image(&px, &w, &h);
    } else {
        return debug_reply_error(id, "panel must be save_states or rewind");
    }
    if (!px || w < 1 || w > 2048 || h < 1 || h > 2048) return debug_reply_error(id, "overlay is not open");
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(static_cast<size_t>(w) * h * 3);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "overlay allocation failed");
    }
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        rgb[i * 3] = static_cast<uint8_t>(px[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(px[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(px[i]);
    }
    // A name the diagnostics folder refuses is answered with the reason.
    DiagFile f;
    std::string error;
    if (!f.open(path, &error)) return debug_reply_error(id, diag_open_failure(path, "overlay PNG write failed"));
    if (!png_write_channels(f.stream(), rgb.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h)) ||
        !f.commit(&error)) {
        return debug_reply_error(id, "overlay PNG write failed");
    }
    ReplyText(id).add(",\"width\":%d,\"height\":%d}", w, h).send();
}
