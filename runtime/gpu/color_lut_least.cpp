// Smallest form of the presentation layer. Screen colour tables: every kind
// yields the plain 5-to-8-bit expansion, which the GPU recognises as a
// pass-through and drops. As the host frame sees it: the internal scale
// cannot change live; the dynamic-resolution controllers hold their level.
#include <cstring>
#include <initializer_list>
#include <new>

#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gpu_neighbours.h"

struct ColorLut {
    uint8_t rgb[32768][3];
};

namespace {
uint8_t widen(unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }
}  // namespace

extern "C" {

int screen_kind_from_name(const char* name, int* kind) {
    static const char* const kNames[] = {"raw", "crt", "composite", "trinitron"};
    if (!name) return 0;
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            if (kind) *kind = i;
            return 1;
        }
    }
    return 0;
}

ColorLut* color_lut_create(const PsxScreenDesc*) {
    ColorLut* lut = new (std::nothrow) ColorLut;
    if (!lut) return nullptr;
    for (unsigned v = 0; v < 32768; ++v) {
        lut->rgb[v][0] = widen(v & 31);
        lut->rgb[v][1] = widen((v >> 5) & 31);
        lut->rgb[v][2] = widen((v >> 10) & 31);
    }
    return lut;
}

int color_lut_is_passthrough(const ColorLut* lut) { return lut ? 1 : 0; }

void color_lut_map555(const ColorLut* lut, uint16_t colour, uint8_t* r, uint8_t* g, uint8_t* b) {
    const uint8_t* e = lut->rgb[colour & 0x7FFF];
    *r = e[0];
    *g = e[1];
    *b = e[2];
}

void color_lut_destroy(ColorLut* lut) { delete lut; }

}  // extern "C"

namespace {

void init_controller(DynresController* c, const DynresParams* p, int floor, int ceiling, int start) {
    if (!c) return;
    std::memset(c, 0, sizeof *c);
    if (p) c->params = *p;
    c->floor = floor;
    c->ceiling = ceiling;
    c->level = start;
    c->last_reason = "";
}

int force_controller(DynresController* c, int level) {
    if (!c) return 0;
    if (level <= 0) {
        c->forced = 0;
    } else {
        c->forced = level < c->floor ? c->floor : (level > c->ceiling && c->ceiling > 0 ? c->ceiling : level);
        c->level = c->forced;
    }
    return c->level;
}
}  // namespace

extern "C" {

int gl_renderer_internal_scale_live_capable(void) { return 0; }
int gl_renderer_set_internal_scale_live(int) { return 0; }
int gl_renderer_dynamic_resolution_ceiling(void) { return 0; }
int gl_renderer_step_internal_scale_now(int) { return 0; }
void gl_renderer_host_ledger(uint64_t* a, uint64_t* b, uint64_t* c, uint64_t* swap_ticks, uint64_t* e,
                             uint64_t* swaps) {
    for (uint64_t* p : {a, b, c, swap_ticks, e, swaps}) {
        if (p) *p = 0;
    }
}
void gl_renderer_dynres_stats(GlDynresStats* out) {
    if (!out) return;
    *out = GlDynresStats{};
    out->level = 1;
}
int psx_mod_internal_resolution_request(void) { return 0; }

void dynres_default_params(DynresParams* p) {
    if (p) *p = DynresParams{1.1, 0.15};
}
void dynrt_default_params(DynresParams* p) {
    if (p) *p = DynresParams{1.1, 0.15};
}
void dynres_init(DynresController* c, const DynresParams* p, int floor, int ceiling, int start) {
    init_controller(c, p, floor, ceiling, start);
}
void dynrt_init(DynresController* c, const DynresParams* p, int floor, int ceiling, int start) {
    init_controller(c, p, floor, ceiling, start);
}
int dynres_sample(DynresController* c, double, DynresSample) { return c ? c->level : 1; }
int dynrt_sample(DynresController* c, double, DynrtSample) { return c ? c->level : 1; }
void dynres_hold(DynresController* c, double now_s, double seconds) {
    if (c) c->hold_until = now_s + seconds;
}
void dynrt_hold(DynresController* c, double now_s, double seconds) {
    if (c) c->hold_until = now_s + seconds;
}
int dynres_force(DynresController* c, int level) { return force_controller(c, level); }
int dynrt_force(DynresController* c, int level) { return force_controller(c, level); }
void dynres_note_step_cost(DynresController* c, double seconds) {
    if (c) c->step_cost_s = seconds;
}
double dynres_up_blocked_s(const DynresController*, int, double) { return 0.0; }
double dynrt_up_blocked_s(const DynresController*, int, double) { return 0.0; }
void dynrt_arm_descent(DynresController* c) {
    if (c) c->descent_armed = 1;
}

}  // extern "C"
