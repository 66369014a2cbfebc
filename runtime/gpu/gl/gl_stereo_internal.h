// Between the OpenGL core, its presenter and the pair store (gl_stereo.cpp):
// the slots eye images live in, and what the present path calls.
#pragma once

#include <cstdint>

namespace Tamarind::gl {

// A pair's two images and what they were made for.
struct StereoPairSlot {
    unsigned tex[2] = {0, 0}, fbo[2] = {0, 0};
    int eye_w[2] = {0, 0}, eye_h[2] = {0, 0};  // surface pixels at the internal scale
    int x = 0, y = 0, w = 0, h = 0;            // VRAM rectangle
    int logical_w = 0;                         // VRAM columns the images cover; 0 means w
    uint32_t staged = 0;                       // bit per captured eye
    uint64_t pair_id = 0, guest_cycle = 0;
    int32_t view[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

// The slot transactions capture into.
StereoPairSlot& stereo_staging();
// The published pair, null while none is.
const StereoPairSlot* stereo_current();
// 0 off, 1 stereo, 2 local pair.
int stereo_mode();
bool stereo_wide_canvas();
void stereo_count_present();
// Drops the published, staged and parked pairs.
void stereo_invalidate();
// Deletes every texture of the pair store (the context is current and about
// to go).
void stereo_release_all();

// The core's target maker: an RGBA8 texture of w x h in a framebuffer, kept
// when it has that size already.
bool stereo_make_target(unsigned* tex, unsigned* fbo, int* tw, int* th, int w, int h);
// Internal scale and the pass state, as the pair store checks them.
int stereo_core_scale();
bool stereo_core_pass_active();
bool stereo_core_context();
int stereo_core_availability(int mode);

// The present path (gl_present.cpp): 1 when the window was presented from
// the current pair; and the local-pair duplication of an ordinary frame
// drawn into (x, y, w, h), which becomes the canvas rectangle.
int stereo_present(int display_w, int display_h);
void local_pair_present_shared(int* x, int* y, int* w, int* h);

}  // namespace Tamarind::gl
