// Headset commands: the OpenXR statistics block, recentring and the enable
// request, each eye's predicted view, the controller input and the hand
// poses. Without OpenXR compiled in the block stays in its reset state and
// enabling is always refused.
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <string>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/host_controls.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gl/openxr_bridge.h"

namespace {

std::string escaped(const char* text) {
    std::string out(6 * std::strlen(text) + 8, '\0');
    json_escape_string(out.data(), out.size(), text);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// "[a,b,...]" with the given number of decimals.
template <typename T>
std::string decimals(const T* v, int n, int places) {
    std::string out = "[";
    char item[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(item, sizeof item, "%s%.*f", i ? "," : "", places, static_cast<double>(v[i]));
        out += item;
    }
    return out + "]";
}

template <typename T>
std::string integers(const T* v, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += std::to_string(v[i]);
    }
    return out + "]";
}

void stats_reply(uint32_t id) {
    PsxOpenxrStats s{};
    psx_openxr_stats(&s);
    const std::string runtime(s.runtime, strnlen(s.runtime, sizeof s.runtime));
    ReplyText(id)
        .add(",\"compiled\":%u,\"enabled\":%u,\"initialized\":%u,\"running\":%u,\"state\":%u,\"tracking\":%u,"
             "\"frame_open\":%u,\"result\":%d,\"stage\":\"%s\",\"runtime\":\"%s\",\"last_failure\":\"%s\","
             "\"last_failure_result\":%d,\"view_flags\":%" PRIu64 ",\"waits\":%" PRIu64 ",\"submitted\":%" PRIu64
             ",\"empty\":%" PRIu64 ",\"failures\":%" PRIu64 ",\"session_generation\":%" PRIu64
             ",\"submitted_session_generation\":%" PRIu64 ",\"predicted_time\":%" PRIu64,
             s.compiled, s.enabled, s.initialized, s.running, s.state, s.tracking, s.frame_open, s.result,
             escaped(s.stage ? s.stage : "off").c_str(), escaped(runtime.c_str()).c_str(),
             escaped(s.last_failure ? s.last_failure : "").c_str(), s.last_failure_result, s.view_flags, s.waits,
             s.submitted, s.empty, s.failures, s.session_generation, s.submitted_session_generation,
             s.predicted_time)
        .add(",\"ipd_m\":%.6f,\"origin_up_dot\":%.6f,\"origin_inversion_streak\":%u,\"origin_ambiguous\":%u,"
             "\"units_per_meter\":%.6f,\"gl_version\":%" PRIu64 ",\"min_gl_version\":%" PRIu64
             ",\"max_gl_version\":%" PRIu64 ",\"swapchain_format\":%" PRId64 ",\"submitted_layer\":%u,"
             "\"quad_submitted\":%" PRIu64 ",\"submitted_source\":%u,\"native_submitted\":%" PRIu64
             ",\"submitted_native_frame\":%" PRIu64,
             static_cast<double>(s.ipd_m), static_cast<double>(s.origin_up_dot), s.origin_inversion_streak,
             s.origin_ambiguous, s.units_per_meter, s.gl_version, s.min_gl_version, s.max_gl_version,
             s.swapchain_format, s.submitted_layer, s.quad_submitted, s.submitted_source, s.native_submitted,
             s.submitted_native_frame)
        .add(",\"quad_distance_m\":%.6f,\"quad_width_m\":%.6f,\"quad_height_m\":%.6f,\"losses\":%" PRIu64
             ",\"submitted_surfaces\":%u,\"surface_uploads\":%" PRIu64 ",\"surface_failures\":%" PRIu64 "}",
             s.quad_distance_m, s.quad_width_m, s.quad_height_m, s.losses, s.submitted_surfaces, s.surface_uploads,
             s.surface_failures)
        .send();
}

}  // namespace

void cmd_openxr_stats(uint32_t id, const char*) { stats_reply(id); }

void cmd_openxr_control(uint32_t id, const char* line) {
    if (json_get_int(line, "recenter", 0) != 0) psx_mod_openxr_recenter();
    const int enable = json_get_int(line, "enable", -1);
    if (enable >= 0 && !psx_mod_openxr_enable(enable != 0)) {
        return debug_reply_error(id, "OpenXR enable refused (not compiled or rendering)");
    }
    stats_reply(id);
}

void cmd_openxr_views(uint32_t id, const char*) {
    PsxOpenxrStats s{};
    psx_openxr_stats(&s);
    ReplyText r(id);
    r.add(",\"predicted_time\":%" PRIu64 ",\"submitted_pair_id\":%" PRIu64 ",\"submitted_guest_cycle\":%" PRIu64
          ",\"submitted_predicted_time\":%" PRIu64 ",\"eyes\":[",
          s.predicted_time, s.submitted_pair_id, s.submitted_guest_cycle, s.submitted_predicted_time)
        .line();
    for (int e = 0; e < 2; ++e) {
        const VrViewRecord& v = s.eye_view[e];
        r.add("%s{\"eye\":%d,\"position_m\":%s,\"orientation_xyzw\":%s,\"fov_lrud\":%s,\"rotation_q12\":%s,"
              "\"translation\":%s,\"projection_q16\":%s}",
              e ? "," : "", e, decimals(s.eye_pose[e].position, 3, 6).c_str(),
              decimals(s.eye_pose[e].orientation, 4, 6).c_str(), decimals(s.eye_fov_lrud[e], 4, 6).c_str(),
              integers(v.rotation, 9).c_str(), integers(v.translation, 3).c_str(),
              integers(v.projection, 4).c_str())
            .line();
    }
    r.add("]}").send();
}

void cmd_openxr_input(uint32_t id, const char*) {
    PsxOpenxrInput in{};
    psx_openxr_input_snapshot(&in);
    const std::string sticks = "[" + decimals(in.stick[0], 2, 6) + "," + decimals(in.stick[1], 2, 6) + "]";
    ReplyText(id)
        .add(",\"sequence\":%" PRIu64 ",\"synthetic\":%u,\"focused\":%u,\"active\":%s,\"stick\":%s,\"trigger\":%s,"
             "\"squeeze\":%s,\"trigger_active\":%s,\"squeeze_active\":%s,\"buttons\":%s,\"buttons_active\":%s,"
             "\"p1_source\":%d}",
             in.sequence, in.synthetic, in.focused, integers(in.active, 2).c_str(), sticks.c_str(),
             decimals(in.trigger, 2, 6).c_str(), decimals(in.squeeze, 2, 6).c_str(),
             integers(in.trigger_active, 2).c_str(), integers(in.squeeze_active, 2).c_str(),
             integers(in.buttons, 2).c_str(), integers(in.buttons_active, 2).c_str(),
             debug_host_controls().controller_source_present(0) ? 1 : 0)
        .send();
}

void cmd_openxr_hands(uint32_t id, const char*) {
    PsxOpenxrHands h{};
    h.size = sizeof h;
    if (!psx_openxr_hands(&h)) return debug_reply_error(id, "hand snapshot unavailable");
    std::string poses = "[";
    for (int hand = 0; hand < 2; ++hand) {
        poses += hand ? ",[" : "[";
        for (int p = 0; p < 2; ++p) {
            const PsxOpenxrHandPose& pose = h.pose[hand][p];
            poses += (p ? ",{" : "{") + std::string("\"active\":") + std::to_string(pose.active) +
                     ",\"flags\":" + std::to_string(pose.flags) + ",\"position_m\":" + decimals(pose.position, 3, 9) +
                     ",\"orientation_xyzw\":" + decimals(pose.orientation, 4, 9) + "}";
        }
        poses += "]";
    }
    poses += "]";
    ReplyText(id)
        .add(",\"sequence\":%" PRIu64 ",\"synthetic\":%u,\"focused\":%u,\"origin_valid\":%u,\"predicted_time\":%" PRIu64
             ",\"age_ms\":%u,\"origin_position_m\":%s,\"origin_orientation_xyzw\":%s,\"pose\":%s}",
             h.sequence, h.synthetic, h.focused, h.origin_valid, h.predicted_time, h.age_ms,
             decimals(h.origin_position, 3, 9).c_str(), decimals(h.origin_orientation, 4, 9).c_str(), poses.c_str())
        .send();
}
