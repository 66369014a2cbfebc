// The presenter's records of what it drew: the presentation ring entry
// after each picture and the GPU timing of presents (gl_present_records.cpp).
#pragma once

#include "runtime/gpu/present/gl_present_rules.h"

struct GlPresentHooks;

namespace Tamarind::gl {

// After the picture of a present of this kind is drawn: source rectangle
// (x, y, w, h) in VRAM units and the display box, on the context's thread.
// drawn: the box the picture was drawn into (what the telemetry hears of);
// box: where it is shown, after the pair canvas took the window.
void pres_record(int kind, int x, int y, int w, int h, const Box& drawn, const Box& box);
// Where pres_record reports the composition (null: nowhere).
void pres_records_set_hooks(const GlPresentHooks* hooks);
// Open and close the GPU timing of one present.
void gl_perf_present_enter();
void gl_perf_present_exit(int wide);
// A mirror draw's timestamp pair (begin before it, end after it).
bool gl_perf_mirror_begin();  // true when this call opened the pair
void gl_perf_mirror_end();
void pres_records_context_ready();
void pres_records_context_lost();

}  // namespace Tamarind::gl
