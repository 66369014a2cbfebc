// Inside the presenter: the post-processing settings gl_present.cpp and
// gl_present_post.cpp share, and the helpers both use.
#pragma once

#include <cstdint>
#include <string>

namespace glpresent {

// Post-processing settings.
extern int s_post_aa;
extern float s_bloom, s_bloom_thr;
extern bool s_preset_env_lock;
extern int s_scanlines;
extern float s_scanline_strength;
extern int s_fmv_chroma, s_present_depth24, s_fmv_filter;
extern float s_gamma;
extern uint64_t s_chroma_frames;

// Takes the renderer's GL for the caller (the render thread waits).
void take(const char* label);
// Appends `text` as a JSON string: quotation marks and backslashes escaped,
// control characters as \u00XX.
void append_json_string(std::string* out, const char* text);
// Forgets what was last presented so the next present draws, forcing the
// next `forced` presents.
void forget_last(int forced);

}  // namespace glpresent
