// Software rasteriser: the draws waiting for the high-resolution surface.
//
// Every waiting draw changes each pixel of its area from that pixel's own
// value alone (fills, one-colour and shaded triangles, one-colour
// rectangles), so two draws whose areas do not meet give the same pixels in
// either order, and a draw inside an area a later draw overwrites whatever
// was there leaves no trace. That lets a waiting draw be dropped when a fill
// covers it, and an access to the surface run only the waiting draws up to
// the last one it meets.
#include <algorithm>
#include <cstdint>

#include "runtime/gpu/sw_internal.h"

namespace Tamarind::sw {

namespace {

// Enough for the fills and draws of a frame between two reads; when full,
// the waiting draws run and the queue starts again.
constexpr int kQueueMax = 64;

HrDraw g_queue[kQueueMax];
int g_queued = 0;
bool g_defer_on = true;

bool meets(const HrArea& a, const HrArea& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

bool inside(const HrArea& a, const HrArea& outer) {
    return a.x1 >= outer.x1 && a.x2 <= outer.x2 && a.y1 >= outer.y1 && a.y2 <= outer.y2;
}

// Runs one waiting draw with the drawing state it was given.
void run_one(const HrDraw& d) {
    const int32_t set = g_mask_set_bit, check = g_mask_check_bit;
    const int32_t on = g_semi_trans_enabled, mode = g_semi_trans_mode;
    g_mask_set_bit = d.mask_set;
    g_mask_check_bit = d.mask_check;
    g_semi_trans_enabled = d.semi_on;
    g_semi_trans_mode = d.semi_mode;
    d.run(d);
    g_mask_set_bit = set;
    g_mask_check_bit = check;
    g_semi_trans_enabled = on;
    g_semi_trans_mode = mode;
}

// Runs the first n waiting draws and keeps the rest in order.
void run_first(int n) {
    for (int i = 0; i < n; ++i) run_one(g_queue[i]);
    std::copy(g_queue + n, g_queue + g_queued, g_queue);
    g_queued -= n;
}

}  // namespace

bool hr_deferring() { return g_hr != nullptr && g_defer_on; }

void hr_set_deferral(bool on) {
    if (!on) hr_settle_all();
    g_defer_on = on;
}

void hr_defer(HrDraw d, bool covers) {
    if (d.area.x1 > d.area.x2 || d.area.y1 > d.area.y2) return;  // it draws nothing
    if (covers) {
        int kept = 0;
        for (int i = 0; i < g_queued; ++i) {
            if (!inside(g_queue[i].area, d.area)) g_queue[kept++] = g_queue[i];
        }
        g_queued = kept;
    }
    if (g_queued == kQueueMax) run_first(g_queued);
    g_queue[g_queued++] = d;
}

void hr_settle(const HrArea& a) {
    for (int i = g_queued - 1; i >= 0; --i) {
        if (meets(g_queue[i].area, a)) {
            run_first(i + 1);
            return;
        }
    }
}

void hr_settle_all() { run_first(g_queued); }

void hr_drop_all() { g_queued = 0; }

int hr_waiting() { return g_queued; }

HrArea hr_area_of_native(int x, int y, int w, int h) {
    x &= 1023;
    y &= 511;
    if (x + w > kVramW || y + h > kVramH) return {0, 0, g_hr_w - 1, g_hr_h - 1};
    const int s = g_scale;
    return {x * s, y * s, (x + w) * s - 1, (y + h) * s - 1};
}

void hr_capture_state(HrDraw& d) {
    d.mask_set = g_mask_set_bit != 0;
    d.mask_check = g_mask_check_bit != 0;
    d.semi_on = g_semi_trans_enabled != 0;
    d.semi_mode = static_cast<uint8_t>(g_semi_trans_mode & 3);
}

}  // namespace Tamarind::sw
