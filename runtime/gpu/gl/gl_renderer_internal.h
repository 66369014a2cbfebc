// Inside the OpenGL renderer: the shader texts, and the pure rules (scale
// choice, batch policy, upload queue, dirty bookkeeping) that the renderer
// and its tests share.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/gpu/gl/gl_renderer.h"

namespace Tamarind::gl {

// The GL name of the raw-upload pixel buffer, 0 while none was made
// (diagnostics and tests).
unsigned raw_upload_buffer();

// The two vertex stages that draw primitives follow kVertexPlacement.
extern const char* const kVertexPlacement;
extern const char* const kGeoVertex;
extern const char* const kGeoFragment;
extern const char* const kTexVertex;
extern const char* const kTexFragment;
extern const char* const kBlitVertex;
extern const char* const kBlitHiVertex;
extern const char* const kBlitFragment;
extern const char* const kFeedbackVertex;
extern const char* const kFeedbackFragment;
extern const char* const kFullScreenVertex;
extern const char* const kPackFragment;
extern const char* const kStencilFragment;
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;

// What a textured draw uses of the textured fragment stage; a variant of the
// program is built without the rest (TEX_FEATURES in its text).
enum TexFeature : unsigned {
    kTexBilinear = 1,
    kTexStable = 2,
    kTexEdge = 4,
    kTexLod = 8,
    kTexHd = 16,
    kTexBcls = 32,
    kTexDither = 64,
    kTexAll = 127
};
// The features `count` textured vertices (27 floats each) need, with bloom
// classification on or off and the dithering uniform set or not.
unsigned tex_features(const float* v, int count, bool classification, bool dithering);
// The textured fragment text of the variant with `features`.
std::string tex_fragment_variant(unsigned features);

// The internal scale chosen for a request under a size limit (0 none) and a
// byte budget (0 none), with the high-resolution window switch: -1 refused,
// 0 when needed, 1 forced. `message` is the log line, empty when none.
struct ScaleChoice {
    int hr_scale = 1;
    int out_scale = 1;
    int window_mode = 0;
    int reason = 0;  // 1 texture limit, 2 memory budget, 4 ceiling
    std::string message;
};
ScaleChoice choose_scale(int request, int limit, uint64_t budget, int window_switch);

// The surface byte budget from its switch text (null: unset).
uint64_t parse_vram_budget(const char* text);
// The window switch from its text: 1 forced, -1 refused, 0 when needed.
int parse_window_switch(const char* text);

// The upload queue's merge rule on its own (no GL): queue holds up to 16
// rectangles; answers 1 when the queue must be applied before `rect` can be
// queued (the caller applies it, empties the queue and queues again).
struct UploadQueue {
    VramRect rects[16];
    int n = 0;
};
int upload_queue_add(UploadQueue* q, int x0, int y0, int x1, int y1, int pipeline_ready);

// A texel range [lo, hi] inside one 256-texel page as page-relative limits;
// a range that crosses a page boundary samples the whole page (0, 255).
void page_limits(int lo, int hi, int* out_lo, int* out_hi);
// The texel limits (umin, vmin, umax, vmax) a textured triangle samples, as
// the console's rasteriser reaches them: a coordinate that runs along one
// screen axis only loses the last texel of its run, and when it runs
// backwards every one of its coordinates moves up by one (us, vs are
// adjusted). With perspective weights only the page-tested range is taken.
void texel_limits(const int xs[3], const int ys[3], float us[3], float vs[3], bool perspective, int lim[4]);

// `n` console words as RGBA8 pixels for the upload texture: each 5-bit
// channel k becomes k << 3, alpha is 255 for bit 15 and 0 without it.
// Eight words a step, then four, then one.
void vram_words_to_rgba8(const uint16_t* words, int n, uint8_t* out);

// Clamps and unites a rectangle into `r`.
void rect_add(VramRect* r, int x0, int y0, int x1, int y1);

// The pieces a wrapping VRAM area splits into (main, wrapped in x, in y, in
// both); answers the count.
int split_wrapped(int x, int y, int w, int h, VramRect out[4]);

// The VRAM band a 24-bit display at (x, y), `width` pixels by `height`
// lines, shows: a pixel spans one and a half words, at least 8 words and a
// line, cut at the VRAM edges.
VramRect depth24_band(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Whether a CPU transfer (x, y, w, h) onto that display is a movie frame: it
// overlaps the shown words and is about the picture's size.
bool movie_frame_transfer(uint32_t x, uint32_t y, uint32_t width, uint32_t height, int tx, int ty, int w, int h);

// A stale stencil area of a wide surface: wide-local pixels, end exclusive;
// empty when x0 >= x1 or y0 >= y1.
struct StaleRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
// `r` grown by (x0, y0)-(x1, y1) clipped to the surface (wide_w x 512).
StaleRect stale_add(StaleRect r, int x0, int y0, int x1, int y1, int wide_w);
// The area a wide draw touches: the box of `count` vertices `stride` floats
// apart, its x through the backdrop stretch as the vertex stage places it,
// moved by xoff and widened by rasterisation margins.
StaleRect wide_draw_area(const float* v, int count, int stride, int xoff, float xscale, float xcenter, int wide_w);
// The parts of `r` in the side bands left of `off` and from `e` on (at most
// two, answered), and in `pending` what lies in the frame between.
int stale_bands(StaleRect r, int off, int e, StaleRect parts[2], StaleRect* pending);
// Tiles of at most 2048 x 2048 covering (x, y, w, h), rows from y up and
// columns from x, each handed to fn(x, y, w, h) in turn.
template <class Fn>
void for_each_stencil_tile(int x, int y, int w, int h, Fn&& fn) {
    const int tw = w < 2048 ? w : 2048, th = h < 2048 ? h : 2048;
    if (tw <= 0 || th <= 0) return;
    for (int ty = y; ty < y + h; ty += th) {
        for (int tx = x; tx < x + w; tx += tw) {
            fn(tx, ty, x + w - tx < tw ? x + w - tx : tw, y + h - ty < th ? y + h - ty : th);
        }
    }
}
// The same tiles, up to `cap` of them as x, y, w, h; answers the count.
int stencil_tiles(int x, int y, int w, int h, int (*out)[4], int cap);

// High-resolution windows: spans of VRAM columns [x0, x1) held at the output
// scale over the full height, at most four.
// Bytes of a window at `scale`: colour and depth-stencil, 8 bytes a pixel.
uint64_t hiw_bytes(int x0, int x1, int scale);
// Whether a window over [x0, x1) replacing the windows of `mask` (bit i =
// span i) fits beside those that stay: at most three stay, its size within
// `max_dim` (0 none) and all of them within `budget` (0 none).
bool hiw_fits(const int (*spans)[2], int n, int x0, int x1, unsigned mask, int scale, int max_dim, uint64_t budget);
// Where a range [x0, x1) (inside 0..1024, not empty) goes: `inside` the
// first span holding it (-1 none); otherwise a..b is the range widened to
// multiples of 64, u0..u1 the union of it and every span (replacing all),
// and o0..o1 it widened by the spans it overlaps (replacing `o_mask`).
struct HiwPlan {
    int inside = -1;
    int a = 0, b = 0;
    int u0 = 0, u1 = 0;
    unsigned u_mask = 0;
    int o0 = 0, o1 = 0;
    unsigned o_mask = 0;
};
HiwPlan hiw_plan(const int (*spans)[2], int n, int x0, int x1);

// The hint slot (0..8191) of a replacement texture's key pair.
int hd_cache_hint(uint64_t key_a, uint64_t key_b);
// The replacement-texture budget in bytes from its switch text (null: unset):
// MiB, at least 64 and at most 16384; 2048 when unset.
uint64_t hd_cache_budget(const char* text);
// The seam width of the fine seam mode, in output pixels, from its switch's
// text (null or empty: 1).
float seam_fine_px(const char* text);
// Whether a replacement image may be made a texture: pixels, a size and a
// native extent, rows of exactly width x 4 bytes, each side within `max_dim`
// (0 none) and its bytes within `budget`.
bool hd_image_cacheable(bool has_pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t span_u,
                        uint32_t span_v, int max_dim, uint64_t budget);

// Seam expansion: grows a triangle by `width` along its corner miters and
// gives each new corner's weights over the given corners (9 floats); 0 when
// the triangle stays as it is. Then n attributes per vertex (stride floats
// apart; q: per-vertex perspective weights or null) and the depths follow.
int seam_expand(float x[3], float y[3], float width, float w[9]);
void seam_attr(const float w[9], float* attributes, int stride, int n, const float* q);
void seam_sz(const float w[9], float sz[3]);

// Clips a homogeneous triangle (X, Y, W, U, V, R, G, B per vertex) against
// W >= 1 and the box [xmin - 1, xmax + 1] x [ymin - 1, ymax + 1]; answers the
// polygon's vertex count (0: nothing left).
int clip_projected(const double in[3][8], double xmin, double xmax, double ymin, double ymax, double out[8][8]);

}  // namespace Tamarind::gl
