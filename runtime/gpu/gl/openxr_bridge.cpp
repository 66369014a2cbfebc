// The OpenXR bridge without a runtime: the stubs answer "nothing done" and
// the bookkeeping around them (snapshots, overrides, surfaces, pose offset)
// works as a runtime-backed bridge would need it.
#include "runtime/gpu/gl/openxr_bridge.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "runtime/core/switches.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/openxr_copies.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/present/gl_presentation.h"

static_assert(sizeof(VrViewRecord) == 176, "view record layout");
static_assert(sizeof(PsxOpenxrStats) == 864, "statistics block layout");
static_assert(offsetof(PsxOpenxrStats, runtime) == 176, "statistics block layout");
static_assert(offsetof(PsxOpenxrStats, eye_view) == 392, "statistics block layout");
static_assert(offsetof(PsxOpenxrStats, surface_uploads) == 848, "statistics block layout");
static_assert(sizeof(PsxOpenxrHands) == 240, "hands record layout");
static_assert(offsetof(PsxOpenxrHands, origin_position) == 40, "hands record layout");
static_assert(sizeof(PsxOpenxrHandPose) == 36, "hand pose layout");
static_assert(sizeof(PsxOpenxrInput) == 96, "input record layout");
static_assert(offsetof(PsxOpenxrInput, sequence) == 40, "input record layout");
static_assert(sizeof(PsxOpenxrSurface) == 64, "surface record layout");
static_assert(offsetof(PsxOpenxrSurface, pixels) == 56, "surface record layout");

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kHandsSize = sizeof(PsxOpenxrHands);
constexpr uint32_t kInputSize = sizeof(PsxOpenxrInput);
constexpr uint32_t kSurfaceSize = sizeof(PsxOpenxrSurface);

PsxOpenxrStats s_stats;
PsxOpenxrHands s_hands;
uint64_t s_hands_sequence;
PsxOpenxrHands s_injected_hands;
uint32_t s_hands_override;
PsxOpenxrInput s_input;
PsxOpenxrInput s_injected;
uint32_t s_input_override;
PsxOpenxrSurface s_surfaces[2];
uint8_t* s_surface_pixels[2];
size_t s_surface_capacity[2];
uint32_t s_surface_mask;
double s_quad_distance;
double s_pose_bob_m[3];
double s_pose_bob_pitch_deg;
uint32_t s_pose_bob_armed;
int s_xr_mirror = -2;
uint64_t s_xr_begin_pair;

bool is_finite(double v) { return std::isfinite(v); }

// The mod entry points run GL-side state changes only while no render-thread
// command can read that state.
void take_renderer(const char* label) { gl_renderer_render_thread_sync(label); }

void reset_hands() {
    std::memset(&s_hands, 0, sizeof s_hands);
    s_hands.size = kHandsSize;
    s_hands.age_ms = 0xFFFFFFFFu;
    s_hands.sequence = ++s_hands_sequence;
}

bool position_ok(const float* p) {
    for (int i = 0; i < 3; ++i) {
        if (!is_finite(p[i]) || std::fabs(p[i]) > 100.0) return false;
    }
    return true;
}
bool position_ok(const double* p) {
    for (int i = 0; i < 3; ++i) {
        if (!is_finite(p[i]) || std::fabs(p[i]) > 100.0) return false;
    }
    return true;
}

template <typename T>
bool orientation_finite(const T* q) {
    for (int i = 0; i < 4; ++i) {
        if (!is_finite(q[i])) return false;
    }
    return true;
}

template <typename T>
double length_squared(const T* q) {
    return double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3];
}

// Origins and poses whose numbers are meant: a unit-ish quaternion and a
// position within 100 m.
template <typename T>
bool valid_pose_numbers(const T* position, const T* orientation) {
    if (!orientation_finite(orientation) || !position_ok(position)) return false;
    const double n = length_squared(orientation);
    return n >= 0.5 && n <= 1.5;
}

bool in_unit(float v) { return is_finite(v) && v >= 0.0f && v <= 1.0f; }

void drop_surfaces() {
    for (int i = 0; i < 2; ++i) {
        std::free(s_surface_pixels[i]);
        s_surface_pixels[i] = nullptr;
        s_surface_capacity[i] = 0;
    }
    s_surface_mask = 0;
}

bool render_pass_active() { return gl_renderer_pass_active() != 0; }

// The native surface is the swap's: it hands the frame over and the native
// copy reads the rectangle the swap keeps.
bool native_surface_enabled() {
    PsxOpenxrNativeSurface n{};
    psx_openxr_native_surface_settings(&n);
    return n.enabled != 0;
}

}  // namespace

extern "C" {

int psx_openxr_begin(uint32_t, uint32_t, double) { return 0; }
int psx_openxr_quad(double, double, double) { return 0; }
int psx_openxr_view(uint32_t, uintptr_t) { return 0; }
int psx_openxr_end(uint32_t, PsxOpenxrCopyFn) { return 0; }
void psx_openxr_pair_metadata(const void*, uint64_t) {}
void psx_openxr_native_metadata(uint64_t) {}

int psx_openxr_session_active(const void*, int) {
    return s_stats.compiled && s_stats.enabled && s_stats.initialized && s_stats.running;
}

int psx_openxr_interp_gate(int a, int b, int c, int d) { return a && b && c && d; }

PsxOpenxrStats* psx_openxr_stats(PsxOpenxrStats* dst) {
    if (!dst) return nullptr;
    *dst = s_stats;
    return dst;
}

int psx_openxr_enable(int flag) {
    psx_openxr_shutdown();
    s_stats = PsxOpenxrStats{};
    s_stats.stage = "not_compiled";
    return flag == 0;
}

int psx_openxr_shutdown(void) {
    drop_surfaces();
    std::memset(&s_input, 0, sizeof s_input);
    reset_hands();
    s_quad_distance = 0.0;
    s_stats.enabled = 0;
    s_hands_override = 0;
    s_input_override = 0;
    std::memset(&s_injected_hands, 0, sizeof s_injected_hands);
    return 0;
}

uint64_t psx_openxr_recenter(void) {
    reset_hands();
    return s_hands.sequence;
}

int psx_openxr_hands(PsxOpenxrHands* rec) {
    if (!rec || rec->size != kHandsSize) return 0;
    if (s_hands_override) {
        *rec = s_injected_hands;
        return 1;
    }
    *rec = s_hands;
    rec->size = kHandsSize;
    rec->age_ms = 0xFFFFFFFFu;
    return 1;
}

int psx_openxr_hands_override(const PsxOpenxrHands* rec) {
    if (!rec) {
        s_hands_override = 0;
        reset_hands();
        return 1;
    }
    if (rec->size != kHandsSize || rec->focused >= 2 || rec->origin_valid >= 2) return 0;
    if (!orientation_finite(rec->origin_orientation) || !position_ok(rec->origin_position)) return 0;
    if (rec->origin_valid == 1 && !valid_pose_numbers(rec->origin_position, rec->origin_orientation)) return 0;
    for (const auto& hand : rec->pose) {
        for (const PsxOpenxrHandPose& p : hand) {
            if (p.active > 1 || p.flags > 15) return 0;
            if (!orientation_finite(p.orientation) || !position_ok(p.position)) return 0;
            if ((p.flags & 3) && !valid_pose_numbers(p.position, p.orientation)) return 0;
        }
    }
    s_injected_hands = *rec;
    s_injected_hands.synthetic = 1;
    s_injected_hands.sequence = ++s_hands_sequence;
    for (auto& hand : s_injected_hands.pose) {
        for (PsxOpenxrHandPose& p : hand) {
            if (!s_injected_hands.focused || !s_injected_hands.origin_valid || !p.active) std::memset(&p, 0, sizeof p);
        }
    }
    s_hands_override = 1;
    return 1;
}

int psx_openxr_input_override(const PsxOpenxrInput* rec) {
    if (!rec) {
        s_input_override = 0;
        std::memset(&s_injected, 0, sizeof s_injected);
        return 1;
    }
    if (rec->size != kInputSize || rec->focused >= 2 || rec->active[0] >= 2 || rec->active[1] >= 2) return 0;
    for (int h = 0; h < 2; ++h) {
        for (int a = 0; a < 2; ++a) {
            if (!is_finite(rec->stick[h][a]) || std::fabs(rec->stick[h][a]) > 1.0f) return 0;
        }
        if (rec->trigger_active[h] > 1 || rec->squeeze_active[h] > 1) return 0;
        if (rec->buttons[h] > 15 || rec->buttons_active[h] > 15) return 0;
        if (!in_unit(rec->trigger[h]) || !in_unit(rec->squeeze[h])) return 0;
    }
    s_injected = *rec;
    s_input_override = 1;
    return 1;
}

int psx_openxr_input(PsxOpenxrInput* rec) {
    if (!rec || rec->size != kInputSize) return 0;
    const uint64_t sequence = s_input.sequence + 1;
    std::memset(&s_input, 0, sizeof s_input);
    s_input.size = kInputSize;
    s_input.sequence = sequence;
    if (s_input_override) {
        s_input = s_injected;
        s_input.synthetic = 1;
        s_input.sequence = sequence;
        if (s_input.focused) {
            for (int h = 0; h < 2; ++h) {
                if (!s_input.active[h]) s_input.stick[h][0] = s_input.stick[h][1] = 0.0f;
                if (!s_input.trigger_active[h]) s_input.trigger[h] = 0.0f;
                if (!s_input.squeeze_active[h]) s_input.squeeze[h] = 0.0f;
                s_input.buttons[h] &= s_input.buttons_active[h];
            }
            *rec = s_input;
            return 1;
        }
        for (int h = 0; h < 2; ++h) {
            s_input.stick[h][0] = s_input.stick[h][1] = 0.0f;
            s_input.trigger[h] = s_input.squeeze[h] = 0.0f;
            s_input.buttons[h] = 0;
        }
    }
    reset_hands();
    *rec = s_input;
    return 1;
}

void psx_openxr_input_snapshot(PsxOpenxrInput* rec) {
    if (rec) *rec = s_input;
}

int psx_openxr_surface_valid(const PsxOpenxrSurface* rec) {
    if (!rec || rec->size != kSurfaceSize || rec->slot >= 2 || !rec->pixels) return 0;
    if (rec->width < 1 || rec->width > 1024 || rec->height < 1 || rec->height > 1024 || rec->flags >= 2) return 0;
    if (!position_ok(rec->position) || !orientation_finite(rec->orientation)) return 0;
    if (std::fabs(length_squared(rec->orientation) - 1.0) > 0.01) return 0;
    for (float m : {rec->width_m, rec->height_m}) {
        if (!is_finite(m) || m < 0.001f || m > 2.0f) return 0;
    }
    return 1;
}

int psx_openxr_surface(const PsxOpenxrSurface* rec) {
    if (!psx_openxr_surface_valid(rec)) return 0;
    if (!s_stats.tracking || !s_stats.frame_open || s_quad_distance > 0.0) return 0;
    const uint32_t slot = rec->slot;
    const size_t bytes = size_t(rec->width) * rec->height * 4u;
    if (s_surface_capacity[slot] < bytes) {
        auto* grown = static_cast<uint8_t*>(std::realloc(s_surface_pixels[slot], bytes));
        if (!grown) {
            ++s_stats.surface_failures;
            return 0;
        }
        s_surface_pixels[slot] = grown;
        s_surface_capacity[slot] = bytes;
    }
    std::memcpy(s_surface_pixels[slot], rec->pixels, bytes);
    s_surfaces[slot] = *rec;
    s_surfaces[slot].pixels = s_surface_pixels[slot];
    ++s_stats.surface_uploads;
    s_surface_mask |= 1u << slot;
    return 1;
}

int psx_openxr_surface_get(uint32_t slot, PsxOpenxrSurface* out) {
    if (!out || slot > 1 || !(s_surface_mask & (1u << slot)) || !s_stats.frame_open || s_quad_distance > 0.0) {
        return 0;
    }
    *out = s_surfaces[slot];
    return 1;
}

int psx_openxr_pose_override(double x, double y, double z) {
    for (double v : {x, y, z}) {
        if (!is_finite(v) || std::fabs(v) > 10.0) return 0;
    }
    s_pose_bob_m[0] = x;
    s_pose_bob_m[1] = y;
    s_pose_bob_m[2] = z;
    s_pose_bob_armed = 1;
    return 1;
}

int psx_openxr_pose_pitch_override(double degrees) {
    if (!is_finite(degrees) || std::fabs(degrees) > 90.0) return 0;
    s_pose_bob_pitch_deg = degrees;
    s_pose_bob_armed = 1;
    return 1;
}

void psx_openxr_pose_clear(void) {
    s_pose_bob_m[0] = s_pose_bob_m[1] = s_pose_bob_m[2] = 0.0;
    s_pose_bob_pitch_deg = 0.0;
    s_pose_bob_armed = 0;
}

void psx_openxr_pose_bob(double orientations[2][4], double positions[2][3]) {
    if (!s_pose_bob_armed) return;
    for (int e = 0; e < 2; ++e) {
        for (int i = 0; i < 3; ++i) positions[e][i] += s_pose_bob_m[i];
    }
    if (s_pose_bob_pitch_deg == 0.0) return;
    const double h = s_pose_bob_pitch_deg * kPi / 180.0 / 2.0;
    const double s = std::sin(h), c = std::cos(h);
    for (int e = 0; e < 2; ++e) {
        double* q = orientations[e];
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        q[0] = x * c + w * s;
        q[1] = y * c - z * s;
        q[2] = z * c + y * s;
        q[3] = w * c - x * s;
    }
}

int xr_mirror_mode(void) {
    if (s_xr_mirror != -2) return s_xr_mirror;
    const char* v = psx_switch(PSX_SW_VR_DESKTOP_MIRROR);
    if (!v || !*v) {
        s_xr_mirror = 1;
    } else if (v[0] == '0') {
        s_xr_mirror = 0;
    } else if (!std::strcmp(v, "sbs") || !std::strcmp(v, "both") || !std::strcmp(v, "2")) {
        s_xr_mirror = 2;
    } else if (!std::strcmp(v, "right") || !std::strcmp(v, "r") || !std::strcmp(v, "3")) {
        s_xr_mirror = 3;
    } else {
        // Read once, so said once: an unknown choice shows the left eye.
        std::fprintf(stderr,
                     "tamarind: PSX_VR_DESKTOP_MIRROR \"%.32s\" is not 0, sbs, both, 2, right, r or 3; the desktop "
                     "mirror shows the left eye\n",
                     v);
        s_xr_mirror = 1;
    }
    return s_xr_mirror;
}

int xr_mirror_active(void) { return xr_mirror_mode() != 0 && s_stats.running != 0; }

void psx_openxr_renderer_shutdown(void) {
    psx_openxr_shutdown();
    gl_renderer_native_surface_set(0, 0, 0, 0);
}

int psx_mod_openxr_enable(int flag) {
    take_renderer("openxr_enable");
    if (s_stats.frame_open || render_pass_active()) return 0;
    return psx_openxr_enable(flag);
}

uint64_t psx_mod_openxr_recenter(void) {
    take_renderer("openxr_recenter");
    return psx_openxr_recenter();
}

int psx_mod_openxr_quad(double distance_m, double width_m, double height_m) {
    take_renderer("openxr_quad");
    if (render_pass_active()) return 0;
    return psx_openxr_quad(distance_m, width_m, height_m);
}

int psx_mod_openxr_surface(const PsxOpenxrSurface* rec) {
    take_renderer("openxr_surface");
    if (render_pass_active()) return 0;
    return psx_openxr_surface(rec);
}

int psx_mod_openxr_native_surface(double distance_m, double width_m, double units_per_meter) {
    take_renderer("openxr_native_surface");
    if (s_stats.frame_open || render_pass_active() || !s_stats.compiled) return 0;
    if (!is_finite(distance_m) || !is_finite(width_m) || !is_finite(units_per_meter)) return 0;
    if (distance_m != 0.0 &&
        (distance_m < 0.25 || distance_m > 20.0 || width_m <= 0.0 || width_m > 10.0 || units_per_meter < 1.0 ||
         units_per_meter > 65536.0)) {
        return 0;
    }
    gl_renderer_native_surface_set(distance_m != 0.0 ? 1 : 0, distance_m, width_m, units_per_meter);
    return 1;
}

int psx_mod_openxr_begin(uint32_t width, uint32_t height, double units_per_meter) {
    take_renderer("openxr_begin");
    if (native_surface_enabled() || render_pass_active() || gl_renderer_stereo_unavailable()) return 0;
    if (height < 1 || height > 512 || width < 1 || width > 1024) return 0;
    uint64_t id = 0, cycle = 0;
    s_xr_begin_pair = stereo_pair_current(&id, &cycle) ? id : 0;
    return psx_openxr_begin(width, height, units_per_meter);
}

int psx_mod_openxr_view(uint32_t index, uintptr_t out) {
    take_renderer("openxr_view");
    return psx_openxr_view(index, out);
}

int psx_mod_openxr_input(PsxOpenxrInput* rec) {
    take_renderer("openxr_input");
    if (render_pass_active()) return 0;
    return psx_openxr_input(rec);
}

int psx_mod_openxr_hands(PsxOpenxrHands* rec) {
    take_renderer("openxr_hands");
    return psx_openxr_hands(rec);
}

int psx_mod_openxr_end(uint32_t submit) {
    take_renderer("openxr_end");
    uint64_t id = 0, cycle = 0;
    const bool valid = stereo_pair_current(&id, &cycle) != 0;
    // Only a pair rendered since begin is worth the headset's time.
    if (!(submit && valid && !render_pass_active() && id != s_xr_begin_pair)) submit = 0;
    if (submit) psx_openxr_pair_metadata(nullptr, cycle);
    return psx_openxr_end(submit, openxr_copy_eye);
}

void psx_openxr_reset_for_test(void) {
    drop_surfaces();
    s_stats = PsxOpenxrStats{};
    s_hands = PsxOpenxrHands{};
    s_hands_sequence = 0;
    s_injected_hands = PsxOpenxrHands{};
    s_hands_override = 0;
    s_input = PsxOpenxrInput{};
    s_injected = PsxOpenxrInput{};
    s_input_override = 0;
    std::memset(s_surfaces, 0, sizeof s_surfaces);
    s_quad_distance = 0.0;
    psx_openxr_pose_clear();
    s_xr_mirror = -2;
    s_xr_begin_pair = 0;
    gl_renderer_native_surface_set(0, 0, 0, 0);
    psx_openxr_native_surface_set_rect(0, 0, 0, 0);
}

void psx_openxr_set_stats_for_test(const PsxOpenxrStats* stats) { s_stats = stats ? *stats : PsxOpenxrStats{}; }

}  // extern "C"
