// Render-pass and stereo commands: the transactions' and pairs' counters and
// last failures, the renderer's refusal switch, and the picture dumps (into
// a subfolder of the diagnostics folder).
#include <cstdint>
#include <cstring>
#include <string>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/reply_text.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/present/png_writer.h"
#include "runtime/interp/dirty_dispatch.h"

namespace {

std::string escaped(const char* text) {
    char buf[512];
    json_escape_string(buf, sizeof buf, text ? text : "");
    return buf;
}

// A JSON string, or null for no text.
std::string text_or_null(const char* text) { return text ? "\"" + escaped(text) + "\"" : "null"; }

void add_last_failure(ReplyText& r, const RenderPassAttempt& a) {
    if (!a.reason) {
        r.add(",\"last_failure\":null");
        return;
    }
    const RenderPassBeginDiag& g = a.gl;
    r.add(",\"last_failure\":{\"reason\":\"%s\",\"attempt\":%llu,\"plan\":%llu,\"guest_cycle\":%llu,\"status\":%u,"
          "\"alpha_q16\":%u,\"struct_size\":%u,\"rect\":{\"x\":%u,\"y\":%u,\"w\":%u,\"h\":%u},",
          escaped(a.reason).c_str(), static_cast<unsigned long long>(a.attempt),
          static_cast<unsigned long long>(a.plan), static_cast<unsigned long long>(a.guest_cycle), a.status,
          a.alpha_q16, a.struct_size, a.rect[0], a.rect[1], a.rect[2], a.rect[3]);
    r.add("\"gl\":{\"reason\":%s,\"resource\":%s,\"status\":%u,\"active\":%d,\"open_gen\":%d,\"generation\":%d,"
          "\"valid\":%d,\"promoted\":%d,\"hr_scale\":%d,\"out_scale\":%d,\"source_path\":%d,\"wide\":%d,"
          "\"requested_w\":%d,\"requested_h\":%d,\"capture_w\":%d,\"capture_h\":%d,"
          "\"generation_rect\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d},\"fbo_status\":%u,\"gl_error_before\":%u,"
          "\"gl_error\":%u}}",
          text_or_null(g.reason).c_str(), text_or_null(g.resource).c_str(), g.status, g.active, g.open_gen,
          g.generation, g.valid, g.promoted, g.hr_scale, g.out_scale, g.source_path, g.wide, g.requested_w,
          g.requested_h, g.capture_w, g.capture_h, g.generation_rect[0], g.generation_rect[1], g.generation_rect[2],
          g.generation_rect[3], g.fbo_status, g.gl_error_before, g.gl_error);
}

// One stereo dump image as a PNG inside the dump's subfolder.
int write_dump_png(const char* folder, const char* name, const uint8_t* rgb, int w, int h) {
    DiagFile f;
    std::string error;
    return f.open_in(folder, name, &error) &&
           png_write_channels(f.stream(), rgb, static_cast<uint32_t>(w), static_cast<uint32_t>(h)) && f.commit(&error);
}

// The dump commands' folder: present and a bare name (a name too long for
// one is refused with the reason, never cut to another name).
bool dump_folder(uint32_t id, const char* line, char* path, size_t cap) {
    if (!json_get_str(line, "path", path, cap) || !*path) {
        debug_reply_error(id, "missing path");
        return false;
    }
    if (const char* why = diag_file_name_error(path)) {
        debug_reply_error(id, why);
        return false;
    }
    return true;
}

}  // namespace

void cmd_render_pass_stats(uint32_t id, const char*) {
    RenderPassStats s{};
    render_pass_get_stats(&s);
    GlPassDiag d{};
    gl_renderer_pass_diag(&d);
    GlPassPlanDiag a{};
    gl_renderer_pass_plan_diag(&a);
    uint64_t image_bytes = 0;
    const int image_textures = gl_renderer_pass_image_textures(&image_bytes);
    DirtySpanFailure span{};
    dirty_ram_span_last_failure(&span);
    auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    ReplyText r(id);
    r.add(",\"plans\":%llu,\"planned\":%llu,\"wanted\":%llu,\"refused\":%llu,\"passes\":%llu,\"aborted\":%llu,"
          "\"discarded\":%llu,\"watchdog\":%llu,\"vram_leaks\":%llu,\"nesting_repairs\":%llu,\"device_reads\":%llu,"
          "\"last_device_read\":\"0x%08X\",\"last_device_read_width\":%u,\"verify_checks\":%llu,"
          "\"verify_mismatch\":%llu,",
          u(s.plans), u(s.planned), u(s.wanted), u(s.refused), u(s.passes), u(s.aborted), u(s.discarded),
          u(s.watchdog), u(s.vram_leaks), u(s.nesting_repairs), u(s.device_reads), s.last_device_read,
          s.last_device_read_width, u(s.verify_checks), u(s.verify_mismatch));
    r.add("\"dropped\":{\"spu\":%llu,\"cd\":%llu,\"timer\":%llu,\"dma\":%llu,\"gpu\":%llu,\"other\":%llu},",
          u(s.dropped[0]), u(s.dropped[1]), u(s.dropped[2]), u(s.dropped[3]), u(s.dropped[4]), u(s.dropped[5]));
    r.add("\"last_pass_ms\":%.3f,\"avg_pass_ms\":%.3f,\"avg_begin_ms\":%.3f,\"avg_guest_ms\":%.3f,"
          "\"avg_end_ms\":%.3f,\"avg_restore_ms\":%.3f,\"guest_cycles_last\":%llu,\"disabled\":%u,",
          s.last_pass_ms, s.avg_pass_ms, s.avg_begin_ms, s.avg_guest_ms, s.avg_end_ms, s.avg_restore_ms,
          u(s.guest_cycles_last), s.disabled);
    r.add("\"promotions\":%llu,\"pass_presents\":%llu,\"blended_presents\":%llu,\"expired\":%llu,"
          "\"late_presents\":%llu,\"unmatched_flips\":%llu,\"early_presents\":%llu,\"cost_us\":%llu,"
          "\"cost_rewarms\":%llu,\"frame_images\":%llu,\"journaled\":%llu,\"image_textures\":%d,"
          "\"image_bytes\":%llu,\"status\":%d,\"backups_reused\":%llu,",
          u(d.promotions), u(d.pass_presents), u(d.blended_presents), u(d.expired), u(d.late_presents),
          u(d.unmatched_flips), u(d.early_presents), u(d.cost_us), u(d.cost_rewarms), u(d.frame_images),
          u(gl_renderer_pass_journaled()), image_textures, u(image_bytes), psx_mod_render_pass_status(),
          u(gl_renderer_pass_backups_reused()));
    r.add("\"pass_attempts\":%llu,\"argument_refused\":%llu,\"status_refused\":%llu,\"begin_refused\":%llu,"
          "\"checkpoint_refused\":%llu,\"spans\":%llu,\"span_failures\":%llu,\"local_views\":%llu,"
          "\"local_attempts\":%llu,\"local_status\":%d,",
          u(s.pass_attempts), u(s.argument_refused), u(s.status_refused), u(s.begin_refused),
          u(s.checkpoint_refused), u(s.spans), u(s.span_failures), u(s.local_views), u(s.local_attempts),
          psx_mod_render_local_view_status());
    r.add("\"admission\":{\"plans\":%llu,\"frame\":%llu,\"zero_credit_refusals\":%llu,\"idle_ms\":%.3f,"
          "\"present_ms\":%.3f,\"prior_pass_ms\":%.3f,\"present_reserve_ms\":%.3f,\"spare_ms\":%.3f,"
          "\"frame_ms\":%.3f,\"cost_ms\":%.3f,\"budget_ms\":%.3f,\"wanted\":%u,\"planned\":%u}",
          u(a.plans), u(a.frame), u(a.zero_credit_refusals), a.idle_ms, a.present_ms, a.prior_pass_ms,
          a.present_reserve_ms, a.spare_ms, a.frame_ms, a.cost_ms, a.budget_ms, a.wanted, a.planned);
    add_last_failure(r, s.last_failure);
    r.add(",\"last_abort_detail\":\"%s\"", escaped(s.last_abort_detail).c_str());
    r.add(",\"span_fail\":{\"reason\":%u,\"pc\":\"0x%08X\",\"start\":\"0x%08X\",\"stop\":\"0x%08X\",\"ra\":\"0x%08X\","
          "\"after\":\"0x%08X\",\"insns\":%llu}}",
          span.reason, span.pc, span.lo, span.hi, span.ra, span.call_return_pc, u(span.instructions));
    r.send();
}

void cmd_render_pass_refuse(uint32_t id, const char* line) {
    const int on = json_get_int(line, "on", 1) ? 1 : 0;
    gl_renderer_pass_force_refuse(on);
    ReplyText(id).add(",\"on\":%d,\"status\":%d}", on, psx_mod_render_pass_status()).send();
}

void cmd_render_pass_dump(uint32_t id, const char* line) {
    char path[1024];
    if (!dump_folder(id, line, path, sizeof path)) return;
    const int count = json_get_int(line, "count", 1);
    gl_renderer_pass_dump_arm(path, count);
    ReplyText(id).add(",\"count\":%d}", count).send();
}

void cmd_stereo_dump(uint32_t id, const char* line) {
    const int count = json_get_int(line, "count", 1);
    char path[1024];
    if (!json_get_str(line, "path", path, sizeof path) || !*path) return debug_reply_error(id, "missing path");
    if (count < 1 || count > 100) return debug_reply_error(id, "count must be 1..100");
    if (!dump_folder(id, line, path, sizeof path)) return;
    gl_renderer_stereo_set_dump_writer(write_dump_png);
    gl_renderer_stereo_dump_arm(path, count);
    ReplyText(id).add(",\"count\":%d}", count).send();
}

void cmd_stereo_stats(uint32_t id, const char*) {
    RenderStereoStats s{};
    render_stereo_get_stats(&s);
    GlStereoPublished p{};
    gl_renderer_stereo_diag(&p);
    auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    ReplyText r(id);
    r.add(",\"attempts\":%llu,\"pairs\":%llu,\"refused\":%llu,\"failed\":%llu,\"shed\":%llu,\"status\":%d,"
          "\"last_pair_id\":%llu,\"last_guest_cycle\":%llu,\"eye_cycles\":[%llu,%llu],"
          "\"eye_hashes\":[\"%016llx\",\"%016llx\"],\"eye_view\":[[%d,%d,%d],[%d,%d,%d]],\"last_eye\":%d,",
          u(s.attempts), u(s.pairs), u(s.refused), u(s.failed), u(s.shed), psx_mod_render_stereo_status(),
          u(s.last_pair_id), u(s.last_guest_cycle), u(s.eye_cycles[0]), u(s.eye_cycles[1]), u(s.eye_hashes[0]),
          u(s.eye_hashes[1]), s.eye_view[0][0], s.eye_view[0][1], s.eye_view[0][2], s.eye_view[1][0],
          s.eye_view[1][1], s.eye_view[1][2], s.last_eye);
    r.add("\"last_failure\":\"%s\",\"last_failed_attempt\":%llu,\"last_failed_eye\":%d,\"last_failed_reason\":\"%s\","
          "\"retained_pair_id\":%llu,\"shedding\":%d,\"shed_streak\":%llu,\"shed_streak_ms\":%u,"
          "\"shed_streak_max\":%llu,\"stale_frames\":%llu,\"budget_resets\":%llu,\"budget_ms\":%.3f,"
          "\"budget_source\":%u,\"checkpoint_saves\":%llu,\"checkpoint_reuses\":%llu,\"checkpoint_ram_bytes\":%llu,"
          "\"last_pair_age_ms\":%llu,\"last_pair_ms\":%.3f,\"avg_pair_ms\":%.3f,",
          escaped(s.last_failure).c_str(), u(s.last_failed_attempt), s.last_failed_eye,
          escaped(s.last_failed_reason).c_str(), u(s.retained_pair_id), s.shedding, u(s.shed_streak),
          s.shed_streak_ms, u(s.shed_streak_max), u(s.stale_frames), u(s.budget_resets), s.budget_ms,
          s.budget_source, u(s.checkpoint_saves), u(s.checkpoint_reuses), u(s.checkpoint_ram_bytes),
          u(s.last_pair_age_ms), s.last_pair_ms, s.avg_pair_ms);
    r.add("\"published\":{\"valid\":%u,\"pair_id\":%llu,\"guest_cycle\":%llu,\"width\":%d,\"height\":%d,"
          "\"staged_mask\":%u,\"mode\":%u,\"presents\":%llu},\"captures\":[",
          p.valid, u(p.pair_id), u(p.guest_cycle), p.width, p.height, p.staged_mask, p.mode, u(p.presents));
    GlStereoCapture caps[100];
    const uint32_t n = gl_renderer_stereo_capture_records(caps, 100);
    const size_t list_start = r.size();
    bool first = true;
    for (uint32_t i = 0; i < n; ++i) {
        const GlStereoCapture& c = caps[i];
        r.item(first).add("{\"pair_id\":%llu,\"guest_cycle\":%llu,\"width\":%u,\"height\":%u,\"left_eye\":0,"
                          "\"right_eye\":1,\"view_offset\":[[%d,%d,%d],[%d,%d,%d]]}",
                          u(c.pair_id), u(c.guest_cycle), c.width, c.height, c.view[0][0], c.view[0][1], c.view[0][2],
                          c.view[1][0], c.view[1][1], c.view[1][2]);
    }
    if (r.size() - list_start > 32766) return debug_reply_error(id, "capture metadata response overflow");
    r.add("]}").send();
}
