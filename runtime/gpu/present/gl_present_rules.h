// The presenter's arithmetic on its own: the display box, the wide-aspect
// fit, the largest usable scale and where the on-screen display goes.
#pragma once

#include <cstdint>

namespace Tamarind::gl {

// A box in window pixels, origin bottom-left as OpenGL viewports.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The part of a W x H window the picture takes at num:den (4:3 when
// force_4_3), in integer arithmetic truncating toward zero.
Box display_box(int W, int H, int num, int den, bool force_4_3);
// Whether the box leaves part of the window uncovered.
bool box_has_margin(const Box& b, int W, int H);

// The box of a CPU image of h lines: pictures of 1..191 lines keep the
// proportion of a 240-line screen, centred; the first visible_w of w
// columns take the same share of the box from its left edge.
Box cpu_image_box(Box box, int w, int h, int visible_w);

// The box of a native 4:3 display area of h lines: a picture of 1..239
// lines takes h/240 of the box height, centred, as lines of a 240-line
// screen (the software presenter draws such a picture 2 pixels a line in its
// 480-line column).
Box native_lines_box(Box box, int h);

// A held window capture of iw x ih fitted into W x H keeping its aspect.
Box held_box(int iw, int ih, int W, int H);

// A canvas of aspect aw:ah fitted into a W x H window: the full width,
// centred vertically, unless that is too tall; then the full height, centred
// horizontally.
Box canvas_box(int W, int H, int aw, int ah);

// What a published pair shows: the eyes drawn (bit 0 left, bit 1 right; both
// side by side) on a canvas of aspect aw:ah.
struct PairLayout {
    int eyes = 3;
    int aw = 8, ah = 3;
};
// mode 1 stereo, 2 local pair; logical_w the width the images cover (0: the
// display's); mirror the headset's desktop mirror mode (0..3) while the
// mirror is active, else 0. A single eye keeps its image's own aspect.
PairLayout pair_layout(int mode, int logical_w, int display_w, int mirror, int aspect_num, int aspect_den,
                       const int eye_w[2], const int eye_h[2]);

// Narrows num:den so the widened native_w fits max_dim at scale s; true
// when it changed them.
bool fit_wide_aspect(int native_w, int max_dim, int s, int* num, int* den);

// The largest internal scale the GPU limit (0 unknown) or the byte budget
// (0 none) allows, at most 32.
int largest_usable_scale(int max_dim, uint64_t budget);

// On-screen display placement for a W x H window: scale and inset.
struct OsdPlacement {
    int scale = 1, inset = 8;
};
OsdPlacement osd_placement(int H);
// The volume bar's box (top-left origin) for an iw x ih image.
Box osd_volume_box(int iw, int ih, int W, int H);
// The rewind strip's box (top-left origin) at slide f.
Box osd_rewind_box(int ih, float f, int W, int H);

}  // namespace Tamarind::gl
