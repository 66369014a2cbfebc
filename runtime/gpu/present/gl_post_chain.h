// The post-effect chain runner: the loaded chains (pfx_chain.h) drawn over
// the presented region of the window, with the bloom mask.
#pragma once

#include <cstdint>

namespace Tamarind::gl {

// Runs the active chains over (x, y, w, h) of the window (origin
// bottom-left) after a present of the given kind.
void post_chain_run(int kind, int x, int y, int w, int h);
// The framebuffer and texture the present drew from (logical size lw x lh,
// rectangle in the same units); the mask is built from it.
void postfx_note_source(unsigned fbo, unsigned tex, double lw, double lh, int x, int y, int w, int h);
// After it, for a wide present whose middle (the fraction f0..f1 of the
// presented width) was copied from another surface: that surface's
// rectangle, whose stencil and depth the mask and depth map show there.
void post_note_centre(unsigned fbo, unsigned tex, double lw, double lh, int x, int y, int w, int h, double f0,
                      double f1);
// Which GPU-side inputs the active chains need; answers the mask wish.
int pfx_mask_wanted_update();
// How often a window mask or depth map was made from a present's source
// (once a present at most, whatever number of chains reads it).
uint64_t post_chain_map_builds();
// How many programs the runner has built (its passes' and its mask and map
// programs): each is built at its first run and kept.
uint64_t post_chain_programs_built();
// GL objects of one slot, of every slot and map (context going away).
void post_chain_release_slot(int slot);
void post_chain_release();

// The settings the runner reads (gl_present.cpp keeps them).
int post_setting_aa();
float post_setting_bloom();
float post_setting_bloom_threshold();

}  // namespace Tamarind::gl
