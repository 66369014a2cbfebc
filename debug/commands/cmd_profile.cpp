// Profiling commands over the host rings (spans, frame stamps, host thread
// samples) and the event ring commands.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/event_ring.h"
#include "debug/host_sampler.h"
#include "debug/host_span.h"
#include "debug/reply_text.h"
#include "platform/stack_trace.h"
#include "runtime/gpu/gpu_ports.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using ull = unsigned long long;

bool sample_passes(const HostSample& s, int frames, int frame_lo, int frame_hi, int pass) {
    if (frames >= 1 && static_cast<int32_t>(s.frame - (static_cast<uint32_t>(s_frame_count) - frames)) < 0) {
        return false;
    }
    if (frame_lo >= 0 && s.frame < static_cast<uint32_t>(frame_lo)) return false;
    if (frame_hi >= 0 && s.frame > static_cast<uint32_t>(frame_hi)) return false;
    return pass < 0 || s.render_pass == static_cast<uint32_t>(pass);
}

}  // namespace

void cmd_host_span_ring(uint32_t id, const char* line) {
    const int from = json_get_int(line, "from", -1);
    const int n = request_int_clamped(line, "n", 4096, 1, 65536);
    const uint64_t total = host_span_total();
    const uint64_t oldest = total > 65536 ? total - 65536 : 0;
    uint64_t s = from >= 0 && static_cast<uint64_t>(from) > oldest ? static_cast<uint64_t>(from) : oldest;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"now_us\":%llu,\"events\":[", (ull)total, (ull)oldest,
          (ull)host_clock_us());
    int printed = 0;
    for (; s < total && printed < n; ++s) {
        HostSpan e{};
        if (!host_span_get(s, &e)) continue;
        r.add("%s[%llu,\"%s\",%llu,%u,%u,%u,%u]", printed ? "," : "", (ull)s, host_span_kind_name(e.kind),
              (ull)e.start_us, e.duration_us, e.frame, e.on_frame_thread, e.argument);
        ++printed;
    }
    r.add("]}");
    r.send();
}

void cmd_frame_wall_ring(uint32_t id, const char* line) {
    const int from = json_get_int(line, "from", -1);
    const int n = request_int_clamped(line, "n", 20000, 1, 131072);
    const uint64_t total = host_frame_stamp_total();
    const uint64_t oldest = total > 131072 ? total - 131072 : 0;
    const uint64_t first = from >= 0 && static_cast<uint64_t>(from) > oldest ? static_cast<uint64_t>(from) : oldest;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"from\":%llu,\"now_us\":%llu,\"stride\":6,\"f\":[", (ull)total,
          (ull)oldest, (ull)first, (ull)host_clock_us());
    int printed = 0;
    for (uint64_t s = first; s < total && printed < n; ++s) {
        uint32_t frame = 0, v1 = 0, v2 = 0, faults = 0, kib = 0;
        uint64_t time_us = 0;
        if (!host_frame_stamp_get(s, &frame, &time_us, &v1, &v2, &faults, &kib)) continue;
        r.add("%s%u,%llu,%u,%u,%u,%u", printed ? "," : "", frame, (ull)time_us, v1, v2, faults, kib);
        ++printed;
    }
    r.add("]}");
    r.send();
}

void cmd_host_profile(uint32_t id, const char* line) {
    const int since = json_get_int(line, "since", -1);
    const int frames = json_get_int(line, "frames", -1);
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const int pass = json_get_int(line, "pass", -1);
    const int top = request_int_clamped(line, "top", 60, 1, 400);
    const uint64_t q = host_sampler_seq();
    const uint64_t oldest = q > 1048576 ? q - 1048576 : 0;
    uint64_t s = since >= 0 && static_cast<uint64_t>(since) > oldest ? static_cast<uint64_t>(since) : oldest;
    struct Bin {
        uint64_t offset;
        uint64_t count;
    };
    std::vector<Bin> bins;
    uint64_t samples = 0, unbinned = 0;
    for (; s < q; ++s) {
        HostSample e{};
        if (!host_sampler_get(s, &e) || !sample_passes(e, frames, frame_lo, frame_hi, pass)) continue;
        ++samples;
        bool found = false;
        for (Bin& b : bins) {
            if (b.offset == e.pc_offset) {
                ++b.count;
                found = true;
                break;
            }
        }
        if (found) continue;
        if (bins.size() < 4096) {
            bins.push_back({e.pc_offset, 1});
        } else {
            ++unbinned;
        }
    }
    const uintptr_t base = host_sampler_image_base();
    std::vector<std::pair<std::string, uint64_t>> modules;
    for (const Bin& b : bins) {
        std::string name = "(non-image pc)";
        if (b.offset) {
            std::string path;
            uintptr_t off = 0;
            uintptr_t prog_base = 0;
            Tamarind::platform::program_text_range(&prog_base, nullptr, nullptr);
            if (!Tamarind::platform::module_of(reinterpret_cast<const void*>(base + b.offset), &path, &off)) {
                name = "(unknown)";
            } else if (base + b.offset - off == prog_base) {
                name = "(exe)";
            } else {
                name = path.substr(path.find_last_of('/') + 1).substr(0, 95);
            }
        }
        bool merged = false;
        for (auto& m : modules) {
            if (m.first == name) {
                m.second += b.count;
                merged = true;
            }
        }
        if (!merged) {
            if (modules.size() < 24) {
                modules.emplace_back(name, b.count);
            } else {
                modules.back().second += b.count;
            }
        }
    }
    ReplyText r(id);
    r.add(",\"supported\":%d,\"seq\":%llu,\"image_base\":\"0x%llX\",\"samples\":%llu,\"unbinned\":%llu,\"top\":[",
          host_sampler_supported(), (ull)q, (ull)base, (ull)samples, (ull)unbinned);
    for (int k = 0; k < top; ++k) {
        Bin* best = nullptr;
        for (Bin& b : bins) {
            if (b.count && (!best || b.count > best->count)) best = &b;
        }
        if (!best) break;
        r.add("%s[\"0x%llX\",%llu]", k ? "," : "", (ull)best->offset, (ull)best->count);
        best->count = 0;
    }
    r.add("],\"modules\":[");
    for (size_t k = 0; k < modules.size(); ++k) {
        char name[200];
        json_escape_string(name, sizeof name, modules[k].first.c_str());
        r.add("%s[\"%s\",%llu]", k ? "," : "", name, (ull)modules[k].second);
    }
    r.add("]}");
    r.send();
}

// "path" names a bare file in the diagnostics folder.
void cmd_hr_profile_dump(uint32_t id, const char* line) {
    char path[512];
    if (!json_get_str(line, "path", path, sizeof path) || !path[0]) {
        debug_reply_error(id, "missing path");
        return;
    }
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    DiagFile f;
    std::string error;
    if (!f.open(path, &error)) {
        debug_reply_error(id, diag_open_failure(path, "open failed"));
        return;
    }
    const uint64_t q = host_sampler_seq();
    uint64_t written = 0;
    for (uint64_t s = q > 1048576 ? q - 1048576 : 0; s < q; ++s) {
        HostSample e{};
        if (!host_sampler_get(s, &e) || !sample_passes(e, -1, frame_lo, frame_hi, -1)) continue;
        uint8_t rec[24];
        for (int b = 0; b < 8; ++b) rec[b] = static_cast<uint8_t>(e.pc_offset >> (8 * b));
        const uint32_t words[4] = {e.frame, e.render_pass, e.guest_function, e.in_exception};
        for (int w = 0; w < 4; ++w) {
            for (int b = 0; b < 4; ++b) rec[8 + 4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
        }
        if (std::fwrite(rec, 1, sizeof rec, f.stream()) != sizeof rec) {
            debug_reply_error(id, "write failed");  // the temporary file is closed and removed
            return;
        }
        ++written;
    }
    if (!f.commit(&error)) {
        debug_reply_error(id, "close failed");
        return;
    }
    ReplyText(id)
        .add(",\"supported\":%d,\"schema\":2,\"record_bytes\":24,\"guest_pc_kind\":\"last_entered_function\","
             "\"image_base\":\"0x%llX\",\"seq\":%llu,\"written\":%llu}",
             host_sampler_supported(), (ull)host_sampler_image_base(), (ull)q, (ull)written)
        .send();
}

// "path" names a bare file in the diagnostics folder.
void cmd_event_ring_dump(uint32_t id, const char* line) {
    char path[256];
    if (!json_get_str(line, "path", path, sizeof path)) std::strcpy(path, "event_ring.json");
    if (const char* why = diag_file_name_error(path)) {
        debug_reply_error(id, why);
        return;
    }
    const int n = event_ring_dump_file(path);
    if (n < 0) {
        debug_reply_error(id, "event_ring file open failed");
        return;
    }
    char escaped[600];
    json_escape_string(escaped, sizeof escaped, path);
    ReplyText(id).add(",\"file\":\"%s\",\"entries\":%d}", escaped, n).send();
}

void cmd_event_ring_tail(uint32_t id, const char* line) {
    const int n = request_int_clamped(line, "n", 64, 1, 4000);
    std::vector<char> buf;
    try {
        buf.resize(static_cast<size_t>(n + 2) * 256);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    event_ring_dump_json(buf.data(), static_cast<int>(buf.size()), n);
    ReplyText(id).add(",\"ring\":%s}", buf.data()).send();
}

void cmd_event_ring_clear(uint32_t id, const char*) {
    event_ring_clear();
    ReplyText(id).add(",\"cleared\":true}").send();
}
