// The post-effect chain runner: the loaded chains (pfx_chain.h) drawn over
// the presented region of the window, with the bloom mask.
#pragma once

namespace Tamarind::gl {

// Runs the active chains over (x, y, w, h) of the window (origin
// bottom-left) after a present of the given kind.
void post_chain_run(int kind, int x, int y, int w, int h);
// The framebuffer and texture the present drew from (logical size lw x lh,
// rectangle in the same units); the mask is built from it.
void post_note_source(unsigned fbo, unsigned tex, int lw, int lh, int x, int y, int w, int h);
// Which GPU-side inputs the active chains need; answers the mask wish.
int post_mask_wanted_update();
// GL objects of one slot, of every slot and map (context going away).
void post_chain_release_slot(int slot);
void post_chain_release();

// The settings the runner reads (gl_present.cpp keeps them).
int post_setting_aa();
float post_setting_bloom();
float post_setting_bloom_threshold();

}  // namespace Tamarind::gl
