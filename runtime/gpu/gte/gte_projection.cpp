// Widescreen, field-of-view and render-pose hooks of the perspective
// transform: their settings, what they do to one projected point, and what
// they publish (depth statistics, dome probe, presentation capture, the
// post-effect projection record).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::GTE {

ProjectionState g_projection;

namespace {

// Post-effect projection record. The presentation side reads it while the
// emulation thread may publish: a sequence lock, odd while writing.
struct PostfxProjection {
    std::atomic<uint32_t> control{0};
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> published_control{0};
    std::atomic<uint32_t> h{0};
    std::atomic<int32_t> ofx{0}, ofy{0};
    // The writer's copy of what it published last.
    uint32_t last_control = 0, last_h = 0;
    int32_t last_ofx = 0, last_ofy = 0;
};
PostfxProjection s_postfx_projection;

bool netplay_warned = false;

bool pose_identity(const int32_t r[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (r[i][j] != (i == j ? 4096 : 0)) return false;
    return true;
}

bool is_dome_site(uint32_t site) {
    const ProjectionState& p = g_projection;
    for (int i = 0; i < p.dome_sites_n; ++i)
        if (p.dome_sites[i] == site) return true;
    return false;
}

// x * num / den truncated toward zero, without overflow on the way.
int64_t scaled(int64_t x, int32_t num, int32_t den) { return (int64_t)((__int128)x * num / den); }

void note_depth(uint32_t sz3) {
    ProjectionState& p = g_projection;
    if (s_gte_replay_sandbox) return;
    const int32_t z = (int32_t)sz3;
    if (z < p.sz_min) p.sz_min = z;
    if (z > p.sz_max) p.sz_max = z;
    ++p.sz_n;
}

// Far points of a dome scale by the dome ratio; nearer ones stay.
int64_t dome_step(int64_t x_product, uint32_t sz3, HorizontalFactor* factor) {
    ProjectionState& p = g_projection;
    if (!p.dome_on || p.dome_num == p.dome_den || gpu_ws_present_native_43()) return x_product;
    note_depth(sz3);
    if ((int32_t)sz3 < p.ws_far_threshold) return x_product;
    if (!s_gte_replay_sandbox) ++p.sz_far;
    factor->num = p.dome_num;
    factor->den = p.dome_den;
    return scaled(x_product, p.dome_num, p.dome_den);
}

// Rounds half away from zero, within a range every later sum can hold.
int64_t round_sum(double v) {
    if (!(v == v)) return 0;
    if (v > 9.0e18) v = 9.0e18;
    if (v < -9.0e18) v = -9.0e18;
    return std::llround(v);
}

// H'' / projection distance, the pose mapping's scale of the distance.
double pose_distance_factor(uint32_t h_scaled) {
    const uint32_t pd = g_projection.pose.projection_distance;
    return pd ? (double)h_scaled / (double)pd : 1.0;
}

}  // namespace

void refresh_projection_hooks() {
    ProjectionState& p = g_projection;
    const GTERenderPose& pose = p.pose;
    const bool pose_in_force = p.render_rotate || pose.projective || p.render_view[0] || p.render_view[1] ||
                               p.render_view[2];
    p.hooks = (p.ws_xnum != p.ws_xden || p.h_num != p.h_den || p.dome_on || p.probe_on || p.presentation_capture ||
               (s_postfx_projection.control.load(std::memory_order_relaxed) & 1) || pose_in_force || s_geom_enabled)
                  ? 1u
                  : 0u;
}

uint32_t gte_h_scaled(uint32_t h) {
    const ProjectionState& p = g_projection;
    if (p.h_num == p.h_den) return h;
    if (h == 0) return 0;
    if (gte_netplay_active()) {
        if (!netplay_warned) {
            netplay_warned = true;
            std::fputs("tamarind: fov_scale ignored while netplay is active\n", stderr);
        }
        return h;
    }
    const int64_t v = (int64_t)p.h_num * h / p.h_den;
    return (uint32_t)(v < 1 ? 1 : (v > 0xFFFF ? 0xFFFF : v));
}

int64_t scale_horizontal(int64_t x_product, uint32_t sz3, HorizontalFactor* factor) {
    ProjectionState& p = g_projection;
    const uint32_t site = (p.caller_ra - 8) & 0x1FFFFFFFu;
    const bool x_scale =
        p.ws_xnum != p.ws_xden && !gpu_ws_present_native_43() && !is_dome_site(site);
    if (!x_scale) return dome_step(x_product, sz3, factor);
    if (p.ws_suppress) {
        note_depth(sz3);
        if ((int32_t)sz3 >= p.ws_far_threshold) {
            if (!s_gte_replay_sandbox) ++p.sz_far;
            return p.dome_on ? dome_step(x_product, sz3, factor) : x_product;
        }
    }
    factor->num = p.ws_xnum;
    factor->den = p.ws_xden;
    return scaled(x_product, p.ws_xnum, p.ws_xden);
}

void observe_projection(uint32_t sz3, uint32_t h, int32_t ofx, int32_t ofy) {
    if (s_gte_replay_sandbox) return;
    ProjectionState& p = g_projection;
    if (p.probe_on && (int32_t)sz3 >= p.probe_thr) {
        DomeProbeEntry* e = nullptr;
        for (DomeProbeEntry& c : p.probe)
            if (c.count != 0 && c.site == p.caller_ra) {
                e = &c;
                break;
            }
        if (!e)
            for (DomeProbeEntry& c : p.probe)
                if (c.count == 0) {
                    e = &c;
                    break;
                }
        if (e) {
            if (e->count == 0) e->deepest = 0;
            e->site = p.caller_ra;
            ++e->count;
            if ((int32_t)sz3 > e->deepest) e->deepest = (int32_t)sz3;
        }
    }
    PostfxProjection& x = s_postfx_projection;
    const uint32_t control = x.control.load(std::memory_order_relaxed);
    if (!(control & 1)) return;
    if (control == x.last_control && h == x.last_h && ofx == x.last_ofx && ofy == x.last_ofy) return;
    x.sequence.fetch_add(1, std::memory_order_acq_rel);
    x.h.exchange(h, std::memory_order_acq_rel);
    x.ofx.exchange(ofx, std::memory_order_acq_rel);
    x.ofy.exchange(ofy, std::memory_order_acq_rel);
    x.published_control.exchange(control, std::memory_order_acq_rel);
    x.sequence.fetch_add(1, std::memory_order_acq_rel);
    x.last_control = control;
    x.last_h = h;
    x.last_ofx = ofx;
    x.last_ofy = ofy;
}

void capture_presentation(uint32_t h_scaled, const HorizontalFactor& factor, int32_t ofx, int32_t ofy,
                          uint32_t sxy, uint32_t sz3, bool valid) {
    ProjectionState& p = g_projection;
    if (s_gte_replay_sandbox || !p.presentation_capture) return;
    p.fifo[0] = p.fifo[1];
    p.fifo[1] = p.fifo[2];
    const double h = h_scaled;
    p.fifo[2] = PresentationEntry{h * (double)factor.num / (double)factor.den,
                                  h,
                                  ofx / 65536.0,
                                  ofy / 65536.0,
                                  std::max(0.5 * h, 1.0),
                                  sxy,
                                  sz3,
                                  (uint8_t)(valid ? 1 : 0)};
}

PoseCommand pose_command() {
    const ProjectionState& p = g_projection;
    PoseCommand pc{};
    pc.projective = p.pose.projective != 0;
    pc.pass = pc.projective && gpu_render_projective_enabled();
    pc.float_matrix = pc.pass && p.pose.float_matrix != 0;
    pc.rotate = !pc.float_matrix && p.render_rotate;
    return pc;
}

void pose_transform(const PoseCommand& pc, int64_t& x, int64_t& y, int64_t& z) {
    const ProjectionState& p = g_projection;
    const int64_t in[3] = {x, y, z};
    int64_t out[3];
    if (pc.float_matrix) {
        for (int i = 0; i < 3; ++i)
            out[i] = round_sum(p.pose.matrix[i][0] * (double)in[0] + p.pose.matrix[i][1] * (double)in[1] +
                               p.pose.matrix[i][2] * (double)in[2] + p.pose.translation[i] * 4096.0);
    } else if (pc.rotate) {
        // Wide products: a 44-bit sum times a 32-bit element.
        for (int i = 0; i < 3; ++i) {
            const __int128 sum = (__int128)in[0] * p.pose.rotation[i][0] + (__int128)in[1] * p.pose.rotation[i][1] +
                                 (__int128)in[2] * p.pose.rotation[i][2];
            out[i] = (int64_t)(sum >> 12) + (int64_t)p.render_view[i] * 4096;
        }
    } else {
        return;
    }
    x = out[0];
    y = out[1];
    z = out[2];
}

bool pose_screen(const PoseCommand& pc, int64_t x, int64_t y, int64_t z, int16_t ir1, int16_t ir2, uint32_t sz3,
                 uint32_t h_scaled, uint32_t h_reg, int32_t ofx, int32_t ofy, bool sf, bool lm, int64_t& x16,
                 int64_t& y16) {
    const ProjectionState& p = g_projection;
    const GTERenderPose& pose = p.pose;
    bool mapped = false;
    if (pc.projective && sz3 != 0) {
        int64_t tx = (int64_t)pose.scale_x * ir1 / (int64_t)sz3;
        int64_t ty = (int64_t)pose.scale_y * ir2 / (int64_t)sz3;
        if (p.h_num != p.h_den && h_reg == 0) {
            tx = ty = 0;
        } else if (pose.projection_distance != 0) {
            tx = tx * (int64_t)h_scaled / (int64_t)pose.projection_distance;
            ty = ty * (int64_t)h_scaled / (int64_t)pose.projection_distance;
        }
        x16 = (int64_t)ofx + pose.offset_x + tx;
        y16 = (int64_t)ofy + pose.offset_y + ty;
        mapped = true;
    }
    if (z > 4095 && pc.pass && sf && !lm) {
        const double f = pose_distance_factor(h_scaled);
        x16 = round_sum((double)pose.scale_x * (double)x / (double)z * f) + ofx + pose.offset_x;
        y16 = round_sum((double)pose.scale_y * (double)y / (double)z * f) + ofy + pose.offset_y;
        mapped = true;
    }
    return mapped;
}

void pose_projective_vertex(int64_t x, int64_t y, int64_t z, uint32_t h_scaled, int32_t ofx, int32_t ofy) {
    const GTERenderPose& pose = g_projection.pose;
    const double f = pose_distance_factor(h_scaled);
    const double zf = (double)z / 4096.0;
    const float rec[4] = {
        (float)(((double)ofx + pose.offset_x) / 65536.0 * zf + f * (pose.scale_x / 65536.0) * ((double)x / 4096.0)),
        (float)(((double)ofy + pose.offset_y) / 65536.0 * zf + f * (pose.scale_y / 65536.0) * ((double)y / 4096.0)),
        (float)zf, 1.0f};
    pgxp_gte_set_projection(rec);
}

}  // namespace Tamarind::GTE

using namespace Tamarind::GTE;

extern "C" {

void gte_set_display_aspect(int num, int den) {
    ProjectionState& p = g_projection;
    if (num <= 0 || den <= 0) {
        p.ws_xnum = p.ws_xden = 1;
    } else {
        // The 4:3 picture squeezed into num:den.
        const int64_t a = 4 * (int64_t)den, b = 3 * (int64_t)num;
        const int64_t g = std::gcd(a, b);
        const bool fits = a / g <= INT32_MAX && b / g <= INT32_MAX;
        p.ws_xnum = fits ? (int32_t)(a / g) : 1;
        p.ws_xden = fits ? (int32_t)(b / g) : 1;
    }
    refresh_projection_hooks();
}

void gte_set_fov_scale(int num, int den) {
    ProjectionState& p = g_projection;
    if (num <= 0 || den <= 0) {
        p.h_num = p.h_den = 1;
    } else {
        p.h_num = num;
        p.h_den = den;
    }
    refresh_projection_hooks();
}

int gte_ws_set_suppress(int on) { return g_projection.ws_suppress = on != 0; }
void gte_ws_set_far_threshold(int threshold) { g_projection.ws_far_threshold = threshold; }
int gte_ws_get_far_threshold(void) { return g_projection.ws_far_threshold; }

void gte_ws_get_sz_stats(int32_t* min, int32_t* max, int32_t* count, int32_t* far_count) {
    ProjectionState& p = g_projection;
    if (min) *min = p.sz_n ? p.sz_min : 0;
    if (max) *max = p.sz_max;
    if (count) *count = p.sz_n;
    if (far_count) *far_count = p.sz_far;
    p.sz_min = 0x7FFFFFFF;
    p.sz_max = p.sz_n = p.sz_far = 0;
}

void gte_ws_set_dome_expand(int on, int num, int den) {
    ProjectionState& p = g_projection;
    p.dome_on = on != 0;
    const int64_t n = 3 * (int64_t)num, d = 4 * (int64_t)den;
    if (d > 0 && n > d && n <= INT32_MAX && d <= INT32_MAX) {
        p.dome_num = (int32_t)n;
        p.dome_den = (int32_t)d;
    } else {
        p.dome_num = p.dome_den = 1;
    }
    refresh_projection_hooks();
}

void gte_ws_configure_dome_sites(const uint32_t* sites, int n) {
    ProjectionState& p = g_projection;
    const int count = !sites || n < 0 ? 0 : (n > 32 ? 32 : n);
    for (int i = 0; i < count; ++i) p.dome_sites[i] = sites[i] & 0x1FFFFFFFu;
    p.dome_sites_n = count;
}

void gte_dome_probe(int on, int threshold) {
    ProjectionState& p = g_projection;
    if (on) {
        p.probe_on = 1;
        for (DomeProbeEntry& e : p.probe) e = DomeProbeEntry{};
    } else {
        p.probe_on = 0;
    }
    if (threshold > 0) p.probe_thr = threshold;
    refresh_projection_hooks();
}

int gte_dome_probe_dump(int32_t* sites, int32_t* counts, int32_t* depths, int n) {
    if (n <= 0) return 0;
    int copied = 0;
    for (const DomeProbeEntry& e : g_projection.probe) {
        if (copied >= n) break;
        if (e.count == 0) continue;
        if (sites) sites[copied] = (int32_t)e.site;
        if (counts) counts[copied] = (int32_t)e.count;
        if (depths) depths[copied] = e.deepest;
        ++copied;
    }
    return copied;
}

int gte_presentation_capture(int on) {
    ProjectionState& p = g_projection;
    p.presentation_capture = on != 0;
    for (PresentationEntry& e : p.fifo) e = PresentationEntry{};
    refresh_projection_hooks();
    return 0;
}

int gte_presentation_projection(unsigned index, uint32_t sxy, uint32_t sz, double out[5]) {
    const ProjectionState& p = g_projection;
    if (!p.presentation_capture || index > 2 || !out) return 0;
    const PresentationEntry& e = p.fifo[index];
    if (!e.valid || e.sxy != sxy || e.sz != sz) return 0;
    out[0] = e.scaled_h;
    out[1] = e.h;
    out[2] = e.ofx;
    out[3] = e.ofy;
    out[4] = e.near_distance;
    return 1;
}

uint32_t gte_postfx_projection_enable(int on) {
    std::atomic<uint32_t>& control = s_postfx_projection.control;
    const uint32_t old = control.load(std::memory_order_relaxed);
    const uint32_t want = on != 0;
    if ((old & 1) == want) return old;
    control.store(((old + 2) & ~1u) | want, std::memory_order_release);
    refresh_projection_hooks();
    return old;
}

int gte_postfx_projection_read(uint32_t out[3]) {
    PostfxProjection& x = s_postfx_projection;
    if (!out) return 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t control = x.control.load(std::memory_order_acquire);
        if (!(control & 1)) return 0;
        const uint32_t before = x.sequence.load(std::memory_order_acquire);
        if (before & 1) continue;
        const uint32_t published = x.published_control.load(std::memory_order_acquire);
        const uint32_t h = x.h.load(std::memory_order_acquire);
        const int32_t ofx = x.ofx.load(std::memory_order_acquire);
        const int32_t ofy = x.ofy.load(std::memory_order_acquire);
        const uint32_t after = x.sequence.load(std::memory_order_acquire);
        if (published == control && before == after && x.control.load(std::memory_order_acquire) == control) {
            out[0] = h;
            out[1] = (uint32_t)ofx;
            out[2] = (uint32_t)ofy;
            return 1;
        }
    }
    return 0;
}

int32_t gte_render_pose_set(const GTERenderPose* pose) {
    ProjectionState& p = g_projection;
    p.render_rotate = 0;
    if (pose) p.pose = *pose;
    p.render_rotate = p.pose.enabled != 0 && !pose_identity(p.pose.rotation);
    for (int i = 0; i < 3; ++i) p.render_view[i] = p.pose.view[i];
    refresh_projection_hooks();
    return p.render_view[2];
}

void gte_render_pose_get(GTERenderPose* pose) {
    if (pose) *pose = g_projection.pose;
}

int32_t gte_render_view_set(const int32_t view[3]) {
    ProjectionState& p = g_projection;
    if (view)
        for (int i = 0; i < 3; ++i) p.render_view[i] = p.pose.view[i] = view[i];
    refresh_projection_hooks();
    return p.render_view[2];
}

void gte_render_view_get(int32_t view[3]) {
    if (view)
        for (int i = 0; i < 3; ++i) view[i] = g_projection.render_view[i];
}

}  // extern "C"
