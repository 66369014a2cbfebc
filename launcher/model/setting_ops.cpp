#include "launcher/model/setting_ops.h"

#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// v + d kept within lo..hi; a stored value near the int limits does not
// overflow on the way.
int add_clamped(int v, int d, int lo, int hi) {
    const int64_t sum = int64_t(v) + d;
    return sum < lo ? lo : (sum > hi ? hi : int(sum));
}

// (i + 1) modulo n (n above 0), taken as a place in the list for any stored
// i, a negative one included.
int next_index(int i, int n) {
    const int64_t r = (int64_t(i) + 1) % n;
    return int(r < 0 ? r + n : r);
}

template <size_t N>
void copy_text(char (&dst)[N], const char* src) {
    std::snprintf(dst, N, "%s", src ? src : "");
}

void flip(int32_t& v) { v = v ? 0 : 1; }

// The value after v in a fixed ring; an unknown value gives fallback.
template <size_t N>
int next_in(const int (&ring)[N], int v, int fallback) {
    for (size_t i = 0; i < N; ++i) {
        if (ring[i] == v) return ring[(i + 1) % N];
    }
    return fallback;
}

constexpr int kInterpRates[] = {0, 90, 120, 144, 165, 240, 360};
const char* const kAspectNames[] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
const char* const kScreenKinds[] = {"Raw", "CRT", "Composite", "Trinitron"};
const char* const kFullscreen[] = {"Off", "Borderless", "Exclusive"};

bool has_names(const LauncherModel* m) { return m->renderer_names != nullptr; }
bool has_labels(const LauncherModel* m) { return m->renderer_labels && m->renderer_count > 0; }

const char* name_at(const LauncherModel* m, int i) {
    const char* n = m->renderer_names && i >= 0 && i < m->renderer_count ? m->renderer_names[i] : nullptr;
    return n ? n : "";
}


}  // namespace

extern "C" {

// ---- Display ----

void launcher_model_cycle_scale(LauncherModel* m) {
    if (!m || m->settings.fullscreen != 0) return;
    int& s = m->settings.window_scale;
    s = s >= 1 && s < 6 ? s + 1 : 1;
}

void launcher_model_set_scale(LauncherModel* m, int n) {
    if (!m || m->settings.fullscreen != 0) return;
    m->settings.window_scale = clampi(n, 1, 6);
}

void launcher_model_toggle_filter(LauncherModel* m) {
    if (!m) return;
    flip(m->settings.linear_filter);
    if (m->settings.linear_filter && m->sharp_fractional_offered) m->settings.sharp_fractional = 0;
}

void launcher_model_cycle_scaling_filter(LauncherModel* m) {
    if (!m || !m->sharp_fractional_offered) return;
    RecompLauncherCSettings& s = m->settings;
    if (s.sharp_fractional) {
        s.sharp_fractional = 0;
        s.linear_filter = 0;
    } else if (s.linear_filter) {
        s.linear_filter = 0;
        s.sharp_fractional = 1;
    } else {
        s.linear_filter = 1;
    }
}

void launcher_model_toggle_affine_filter(LauncherModel* m) {
    if (m && m->affine_filter_offered) flip(m->settings.affine_filter);
}

void launcher_model_toggle_frame_blend(LauncherModel* m) {
    if (m && m->frame_blend_offered) flip(m->settings.frame_blend);
}

void launcher_model_set_run_ahead(LauncherModel* m, int n) {
    if (m && m->run_ahead_offered) m->settings.run_ahead = clampi(n, 0, 4);
}

void launcher_model_toggle_widescreen(LauncherModel* m) {
    if (m && m->widescreen_offered) flip(m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(LauncherModel* m) {
    if (m && m->adaptive_view_offered) flip(m->settings.adaptive_view);
}

void launcher_model_cycle_view_mode(LauncherModel* m) {
    if (!m) return;
    RecompLauncherCSettings& s = m->settings;
    const bool adaptive = m->adaptive_view_offered;
    if (m->aspect_count > 0) {
        if (s.adaptive_view) {
            if (adaptive) s.adaptive_view = 0;
            s.display_aspect = 0;
        } else if (int64_t(s.display_aspect) + 1 < m->aspect_count) {
            s.display_aspect = std::max(0, s.display_aspect + 1);
        } else if (adaptive) {
            s.adaptive_view = 1;
        } else {
            s.display_aspect = 0;
        }
        return;
    }
    if (!m->aspect_mask) {
        if (s.adaptive_view && adaptive) {
            s.adaptive_view = 0;
            s.widescreen = 0;
        } else if (s.widescreen) {
            if (adaptive) s.adaptive_view = 1;
            s.widescreen = 0;
        } else if (m->widescreen_offered) {
            s.widescreen = 1;
        } else if (adaptive) {
            s.adaptive_view = 1;
        }
        return;
    }
    if (s.adaptive_view && adaptive) {
        s.adaptive_view = 0;
        s.display_aspect = 0;
        return;
    }
    for (int a = std::clamp(s.display_aspect, 0, 2) + 1; a <= 2; ++a) {
        if (m->aspect_mask & (1 << a)) {
            s.display_aspect = a;
            return;
        }
    }
    if (adaptive) s.adaptive_view = 1;
    else s.display_aspect = 0;
}

void launcher_model_cycle_display_layout(LauncherModel* m) {
    if (!m || m->display_layout_count <= 0) return;
    int& l = m->settings.display_layout;
    l = l < 0 ? 1 : next_index(l, m->display_layout_count);
    if (l >= m->display_layout_count) l = 0;
}

int launcher_model_ws_cells_delta(LauncherModel* m, int d) {
    if (!m || !m->system_profile || !m->system_profile->widescreen_cells) return 0;
    int& c = m->settings.widescreen_cells;
    c = add_clamped(c == 0 ? 8 : c, d, 1, 16);
    return c;
}

void launcher_model_cycle_aspect(LauncherModel* m) {
    if (!m) return;
    RecompLauncherCSettings& s = m->settings;
    if (m->adaptive_view_offered && s.adaptive_view && s.fullscreen != 0) return;
    if (m->aspect_count > 0) {
        s.display_aspect = s.display_aspect < 0 ? 1 : next_index(s.display_aspect, m->aspect_count);
        if (s.display_aspect >= m->aspect_count) s.display_aspect = 0;
        return;
    }
    if (!m->aspect_mask) return;
    const int cur = s.display_aspect < 0 ? 0 : std::min(s.display_aspect, 2);
    const int next = s.display_aspect < 0 ? 1 : (cur + 1) % 3;
    if (next == 0) s.display_aspect = 0;
    else if (next == 1 && (m->aspect_mask & 2)) s.display_aspect = 1;
    else s.display_aspect = (m->aspect_mask & 4) ? 2 : 0;
}

int launcher_model_cycle_window_size(LauncherModel* m) {
    if (!m) return 0;
    static constexpr int kSizes[] = {960, 1280, 1600, 1920};
    m->settings.window_size = next_in(kSizes, m->settings.window_size, 1280);
    return m->settings.window_size;
}

int launcher_model_cycle_fullscreen(LauncherModel* m) {
    if (!m) return 0;
    int& f = m->settings.fullscreen;
    f = f < 0 ? 1 : (f >= 2 ? 0 : f + 1);
    return f;
}

void launcher_model_set_fullscreen(LauncherModel* m, int mode) {
    if (m) m->settings.fullscreen = clampi(mode, 0, 2);
}

int launcher_model_toggle_fullscreen(LauncherModel* m) {
    if (!m) return 0;
    m->settings.fullscreen = m->settings.fullscreen == 0 ? 1 : 0;
    return m->settings.fullscreen;
}

// ---- Audio ----

int launcher_model_cycle_freq(LauncherModel* m) {
    if (!m) return 0;
    int& r = m->settings.audio_rate;
    // 32000 leads to 44100; the last 32000 of the ring is where 32040 goes.
    r = r == 32000 ? 44100 : r == 44100 ? 48000 : r == 48000 ? 32040 : 32000;
    return r;
}

void launcher_model_volume_delta(LauncherModel* m, int d) {
    if (m) m->settings.volume = add_clamped(m->settings.volume, d, 0, 100);
}

void launcher_model_toggle_spu_hq(LauncherModel* m) {
    if (m) flip(m->settings.spu_hq);
}

// ---- Renderer ----

void launcher_model_apply_renderer_settings(LauncherModel* m) {
    if (!m || !m->renderer_offered) return;
    RecompLauncherCSettings& s = m->settings;
    if (has_names(m)) {
        for (int i = 0; i < m->renderer_count; ++i) {
            if (s.renderer_name[0] && std::strcmp(name_at(m, i), s.renderer_name) == 0) {
                s.renderer_index = i;
                copy_text(s.renderer_name, name_at(m, i));
                return;
            }
        }
        s.renderer_index = 0;
        copy_text(s.renderer_name, name_at(m, 0));
    } else if (has_labels(m)) {
        if (s.renderer_index >= 0 && s.renderer_index < m->renderer_count) return;
        s.renderer_index = 0;
        for (int i = 0; i < m->renderer_count; ++i) {
            const char* l = m->renderer_labels[i];
            if (l && std::strstr(l, "OpenGL")) {
                s.renderer_index = i;
                break;
            }
        }
    } else {
        s.renderer_index = s.renderer_index ? 1 : 0;
    }
}

void launcher_model_toggle_renderer(LauncherModel* m) {
    if (!m) return;
    RecompLauncherCSettings& s = m->settings;
    if (has_names(m) && m->renderer_count > 0) {
        s.renderer_index = next_index(s.renderer_index, m->renderer_count);
        copy_text(s.renderer_name, name_at(m, s.renderer_index));
    } else if (has_labels(m)) {
        s.renderer_index = next_index(s.renderer_index, m->renderer_count);
    } else {
        s.renderer_index = s.renderer_index ? 0 : 1;
    }
}

void launcher_model_set_renderer(LauncherModel* m, int index) {
    if (!m || !m->renderer_offered) return;
    RecompLauncherCSettings& s = m->settings;
    if (has_names(m) && m->renderer_count > 0) {
        s.renderer_index = clampi(index, 0, m->renderer_count - 1);
        copy_text(s.renderer_name, name_at(m, s.renderer_index));
    } else {
        s.renderer_index = clampi(index, 0, has_labels(m) ? m->renderer_count - 1 : 1);
        s.renderer_name[0] = '\0';
    }
}

void launcher_model_set_renderer_id(LauncherModel* m, const char* name) {
    if (!m || !m->renderer_offered || !has_names(m) || !name) return;
    for (int i = 0; i < m->renderer_count; ++i) {
        if (std::strcmp(name_at(m, i), name) == 0) {
            m->settings.renderer_index = i;
            copy_text(m->settings.renderer_name, name_at(m, i));
            return;
        }
    }
}

void launcher_model_set_vsync(LauncherModel* m, int v) {
    if (!m || !m->vsync_offered) return;
    if ((v >= 1 && v <= 3) || (v == 4 && m->vrr_allowed)) m->settings.vsync = v;
}

void launcher_model_cycle_vsync(LauncherModel* m) {
    if (!m || !m->vsync_offered) return;
    const int last = m->vrr_allowed ? 4 : 3;
    int& v = m->settings.vsync;
    v = v < 1 || v > last ? 2 : (v == last ? 1 : v + 1);
}

void launcher_model_toggle_vsync(LauncherModel* m) {
    if (m && m->vsync_offered) m->settings.vsync = m->settings.vsync == 2 ? 1 : 2;
}

int launcher_model_cycle_supersampling(LauncherModel* m) {
    if (!m) return 0;
    int& s = m->settings.supersampling;
    s = s <= 0 ? 2 : (s >= 4 ? 1 : s + 1);
    return s;
}

void launcher_model_toggle_automatic_quality(LauncherModel* m) {
    if (m && m->automatic_quality_offered) flip(m->settings.automatic_quality);
}

void launcher_model_apply_internal_resolution_settings(LauncherModel* m) {
    if (!launcher_model_internal_resolution_offered(m)) return;
    if (launcher_model_internal_resolution_index(m) < 0) {
        m->settings.internal_resolution = m->internal_resolution_values[0];
    }
}

void launcher_model_set_internal_resolution(LauncherModel* m, int index) {
    if (!launcher_model_internal_resolution_offered(m)) return;
    if (index >= 0 && index < m->internal_resolution_count) {
        m->settings.internal_resolution = m->internal_resolution_values[index];
    }
}

int launcher_model_cycle_aa(LauncherModel* m) {
    if (!m) return 0;
    static constexpr int kAa[] = {0, 2, 4, 8};
    m->settings.antialiasing = next_in(kAa, m->settings.antialiasing, 0);
    return m->settings.antialiasing;
}

int launcher_model_toggle_texture_filter(LauncherModel* m) {
    if (!m) return 0;
    int& t = m->settings.texture_filter;
    if (m->texture_filter_count > 0) {
        int next = m->texture_filter_values[0];
        for (int i = 0; i < m->texture_filter_count; ++i) {
            if (m->texture_filter_values[i] == t) {
                next = m->texture_filter_values[(i + 1) % m->texture_filter_count];
                break;
            }
        }
        t = next;
    } else {
        t = t ? 0 : 1;
    }
    return t;
}

void launcher_model_cycle_fmv_filter(LauncherModel* m) {
    if (!m || !m->movie_filter_offered) return;
    int& f = m->settings.movie_filter;
    f = f >= 1 && f < 4 ? f + 1 : 1;
}

void launcher_model_set_shader_path(LauncherModel* m, const char* path) {
    if (!m || !m->shaders_offered) return;
    RecompLauncherCSettings& s = m->settings;
    // A path the field cannot hold whole is refused, never cut into another
    // file's name.
    if (path && std::strlen(path) >= sizeof s.shader_path) return;
    copy_text(s.shader_path, path);
    if (!s.shader_path[0]) return;
    // A shader always runs on the OpenGL pipeline.
    s.output_method = 2;
    s.renderer_index = 1;
    copy_text(s.renderer_name, m->renderer_names && m->renderer_count > 1 ? name_at(m, 1) : "");
}

void launcher_model_clear_shader_path(LauncherModel* m) {
    if (m && m->shaders_offered) m->settings.shader_path[0] = '\0';
}

int launcher_model_cycle_screen_kind(LauncherModel* m) {
    if (!m) return 0;
    const int n = launcher_model_screen_kind_count(m);
    int& k = m->settings.screen_kind;
    if (k < 0) {
        k = 1;
        return 0;
    }
    if (k >= n - 1) {
        k = 0;
        return 1;
    }
    ++k;
    return 0;
}

void launcher_model_set_screen_kind(LauncherModel* m, int kind) {
    if (m && m->screen_kinds_offered) m->settings.screen_kind = clampi(kind, 0, launcher_model_screen_kind_count(m) - 1);
}

void launcher_model_toggle_scanlines(LauncherModel* m) {
    if (!m || !m->scanlines_offered) return;
    flip(m->settings.scanlines);
    if (m->settings.scanlines && m->settings.scanline_strength == 0) m->settings.scanline_strength = 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel* m, int pct) {
    if (m && m->scanlines_offered) m->settings.scanline_strength = pct <= 0 ? 1 : std::min(pct, 100);
}

void launcher_model_toggle_frame_interp(LauncherModel* m) {
    if (m) flip(m->settings.frame_interpolation);
}

void launcher_model_cycle_interp_fps(LauncherModel* m) {
    if (!m || m->refresh_class < 2) return;
    const int n = std::min(m->refresh_class, 7);
    int& r = m->settings.interpolation_rate;
    for (int i = 0; i < n; ++i) {
        if (kInterpRates[i] == r) {
            r = kInterpRates[(i + 1) % n];
            return;
        }
    }
    r = 90;
}

// ---- System ----

void launcher_model_toggle_rewind_enabled(LauncherModel* m) {
    if (m && m->rewind_offered) flip(m->settings.rewind_enabled);
}

void launcher_model_cycle_rewind_depth(LauncherModel* m) {
    if (!m || !m->rewind_offered) return;
    static constexpr int kDepths[] = {50, 100, 150, 200};
    m->settings.rewind_depth = next_in(kDepths, m->settings.rewind_depth, 100);
}

void launcher_model_cycle_rewind_interval(LauncherModel* m) {
    if (!m || !m->rewind_offered) return;
    static constexpr int kIntervals[] = {1, 4, 8, 12, 15, 30};
    m->settings.rewind_interval = next_in(kIntervals, m->settings.rewind_interval, 30);
}

void launcher_model_toggle_skip_fmv(LauncherModel* m) {
    if (m) flip(m->settings.skip_fmv);
}

int launcher_model_toggle_turbo_loads(LauncherModel* m) {
    if (!m) return 0;
    flip(m->settings.turbo_loads);
    return m->settings.turbo_loads;
}

void launcher_model_cycle_language(LauncherModel* m) {
    if (!m || m->language_count <= 0) return;
    m->settings.language = next_index(m->settings.language, m->language_count);
}

int launcher_model_cycle_deadzone_pct(LauncherModel* m) {
    if (!m) return 0;
    int v = clampi(m->settings.deadzone[0], 0, 50) / 5 * 5 + 5;
    if (v > 50) v = 0;
    m->settings.deadzone[0] = m->settings.deadzone[1] = v;
    return v;
}

// ---- Queries and labels ----

const char* launcher_model_scaling_filter_label(const LauncherModel* m) {
    if (m && m->settings.sharp_fractional) return "Sharp fractional";
    if (m && m->settings.linear_filter) return "Linear";
    return "Nearest";
}

const char* launcher_model_aspect_label(const LauncherModel* m) {
    if (!m) return kAspectNames[0];
    if (m->aspect_count > 0) {
        const char* l = m->aspect_list[clampi(m->settings.display_aspect, 0, m->aspect_count - 1)];
        return l ? l : "";
    }
    return kAspectNames[clampi(m->settings.display_aspect, 0, 2)];
}

const char* launcher_model_view_mode_label(const LauncherModel* m) {
    if (!m) return "Native";
    if (m->adaptive_view_offered && m->settings.adaptive_view) return "Adaptive";
    if (m->aspect_count > 0) return launcher_model_aspect_label(m);
    if (!m->aspect_mask) return m->settings.widescreen ? "16:9 fixed" : "Native";
    return launcher_model_aspect_label(m);
}

const char* launcher_model_display_layout_label(const LauncherModel* m) {
    if (!m || m->display_layout_count <= 0) return "Default";
    const char* l = m->display_layouts[clampi(m->settings.display_layout, 0, m->display_layout_count - 1)];
    return l ? l : "";
}

const char* launcher_model_ws_cells_label(const LauncherModel* m) {
    static char buf[16];
    const int c = m ? m->settings.widescreen_cells : 0;
    std::snprintf(buf, sizeof buf, "%d cells", clampi(c == 0 ? 8 : c, 1, 16));
    return buf;
}

bool launcher_model_aspect_offered(const LauncherModel* m, int kind) {
    if (kind == 0) return true;
    if (!m || (kind != 1 && kind != 2)) return false;
    return (m->aspect_mask & (1 << kind)) != 0;
}

const char* launcher_model_window_size_label(const LauncherModel* m) {
    static char buf[32];
    // In 64 bits: a stored width the host never bounded must not overflow.
    const long long w = m && m->settings.window_size > 0 ? m->settings.window_size : 960;
    const int a = m ? m->settings.display_aspect : 0;
    const long long h = a <= 0 ? w * 3 / 4 : (a == 1 ? w * 9 / 16 : w * 9 / 21);
    std::snprintf(buf, sizeof buf, "%lld \xC3\x97 %lld", w, h);
    return buf;
}

int launcher_model_renderer_count(const LauncherModel* m) {
    if (!m) return 2;
    if (has_names(m)) return std::max(0, m->renderer_count);
    if (has_labels(m)) return m->renderer_count;
    return 2;
}

bool launcher_model_renderer_offered(const LauncherModel* m) {
    return m && m->renderer_offered && (!has_names(m) || m->renderer_count > 0);
}

const char* launcher_model_renderer_id(const LauncherModel* m) { return m ? m->settings.renderer_name : ""; }

const char* launcher_model_renderer_note(const LauncherModel* m) { return m ? m->renderer_note : nullptr; }

const char* launcher_model_renderer_label_at(const LauncherModel* m, int index) {
    if (!m) return index == 0 ? "Software" : "OpenGL";
    if (has_names(m)) {
        if (index < 0 || index >= m->renderer_count) return "";
        const char* l = m->renderer_labels ? m->renderer_labels[index] : nullptr;
        return l && l[0] ? l : name_at(m, index);
    }
    if (has_labels(m)) {
        if (index < 0 || index >= m->renderer_count) return "";
        const char* l = m->renderer_labels[index];
        return l ? l : "";
    }
    if (m->system_profile && m->system_profile->renderer_labels)
        return m->system_profile->renderer_labels[index == 0 ? 0 : 1];
    return index == 0 ? "Software" : "OpenGL";
}

const char* launcher_model_renderer_label(const LauncherModel* m) {
    if (!m) return "Software";
    int i = m->settings.renderer_index;
    if (!has_names(m) && has_labels(m)) i = clampi(i, 0, m->renderer_count - 1);
    return launcher_model_renderer_label_at(m, i);
}

const char* launcher_model_vsync_forced_off_by(const LauncherModel* m) {
    static char buf[128];
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get) return nullptr;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        RecompLauncherCModFeature f{};
        if (p->feature_get(p->user, i, &f) && f.enabled && f.vsync_off) {
            f.name[sizeof f.name - 1] = '\0';
            copy_text(buf, f.name);
            return buf;
        }
    }
    return nullptr;
}

const char* launcher_model_vsync_label(const LauncherModel* m) {
    const int v = m ? m->settings.vsync : 1;
    return v == 3 ? "Adaptive" : v == 4 ? "VRR" : v == 2 ? "Off" : "On";
}

const char* launcher_model_supersampling_label(const LauncherModel* m) {
    static char buf[16];
    const int s = m ? m->settings.supersampling : 1;
    if (s <= 1) return "1x";
    std::snprintf(buf, sizeof buf, "%dx", std::min(s, 4));
    return buf;
}

bool launcher_model_render_pipeline_offered(const LauncherModel* m) {
    return m && m->render_pipeline_offered && m->settings.renderer_index == 1;
}

bool launcher_model_render_pipeline_children_enabled(const LauncherModel* m) {
    return launcher_model_render_pipeline_offered(m) && m->settings.render_thread != 0;
}

bool launcher_model_internal_resolution_offered(const LauncherModel* m) {
    return m && m->internal_resolution_offered && m->internal_resolution_labels && m->internal_resolution_values &&
           m->internal_resolution_count > 0;
}

int launcher_model_internal_resolution_count(const LauncherModel* m) {
    return launcher_model_internal_resolution_offered(m) ? m->internal_resolution_count : 0;
}

const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int index) {
    if (!launcher_model_internal_resolution_offered(m) || index < 0 || index >= m->internal_resolution_count) {
        return "";
    }
    const char* l = m->internal_resolution_labels[index];
    return l ? l : "";
}

int launcher_model_internal_resolution_index(const LauncherModel* m) {
    if (!launcher_model_internal_resolution_offered(m)) return -1;
    for (int i = 0; i < m->internal_resolution_count; ++i) {
        if (m->internal_resolution_values[i] == m->settings.internal_resolution) return i;
    }
    return -1;
}

const char* launcher_model_internal_resolution_label(const LauncherModel* m) {
    return launcher_model_internal_resolution_label_at(m, launcher_model_internal_resolution_index(m));
}

const char* launcher_model_internal_resolution_note(const LauncherModel* m) {
    return launcher_model_internal_resolution_offered(m) ? m->internal_resolution_note : nullptr;
}

const char* launcher_model_aa_label(const LauncherModel* m) {
    const int a = m ? m->settings.antialiasing : 0;
    return a == 0 ? "Off" : a == 2 ? "2x" : a == 4 ? "4x" : a == 8 ? "8x" : "On";
}

int launcher_model_normalize_texture_filter(const LauncherModel* m, int value) {
    if (m && m->texture_filter_count > 0) {
        for (int i = 0; i < m->texture_filter_count; ++i) {
            if (m->texture_filter_values[i] == value) return value;
        }
        return m->texture_filter_values[0];
    }
    return value ? 1 : 0;
}

const char* launcher_model_texture_filter_label(const LauncherModel* m) {
    if (m && m->texture_filter_count > 0) {
        int at = 0;
        for (int i = 0; i < m->texture_filter_count; ++i) {
            if (m->texture_filter_values[i] == m->settings.texture_filter) {
                at = i;
                break;
            }
        }
        const char* n = m->texture_filter_names[at];
        return n ? n : "";
    }
    return m && m->settings.texture_filter ? "Bilinear" : "Nearest";
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m) {
    const int f = m ? m->settings.movie_filter : 4;
    return f == 1 ? "Nearest" : f == 2 ? "Bilinear" : f == 3 ? "Sharp" : "Bicubic";
}

int launcher_model_screen_kind_count(const LauncherModel* m) {
    const LauncherSystemProfile* p = m ? m->system_profile : nullptr;
    return p && p->screen_kinds && p->screen_kind_count > 0 ? p->screen_kind_count : 4;
}

const char* launcher_model_screen_kind_name(const LauncherModel* m, int index) {
    const LauncherSystemProfile* p = m ? m->system_profile : nullptr;
    if (p && p->screen_kinds && p->screen_kind_count > 0) {
        return p->screen_kinds[clampi(index, 0, p->screen_kind_count - 1)];
    }
    return kScreenKinds[clampi(index, 0, 3)];
}

const char* launcher_model_screen_kind_label(const LauncherModel* m) {
    return launcher_model_screen_kind_name(m, m ? m->settings.screen_kind : 0);
}

int launcher_model_scanline_strength_pct(const LauncherModel* m) {
    const int s = m ? m->settings.scanline_strength : 0;
    return s >= 1 && s <= 100 ? s : 50;
}

const char* launcher_model_interp_fps_label(const LauncherModel* m) {
    static char buf[16];
    const int r = m ? m->settings.interpolation_rate : 0;
    if (r == 0) return "Display refresh";
    std::snprintf(buf, sizeof buf, "%d fps", r);
    return buf;
}

const char* launcher_model_rewind_depth_label(const LauncherModel* m) {
    static char buf[16];
    const int d = m ? m->settings.rewind_depth : 50;
    std::snprintf(buf, sizeof buf, "%d", d == 50 || d == 100 || d == 150 || d == 200 ? d : 50);
    return buf;
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m) {
    static char buf[16];
    const int v = m ? m->settings.rewind_interval : 15;
    const bool known = v == 1 || v == 4 || v == 8 || v == 12 || v == 15 || v == 30;
    std::snprintf(buf, sizeof buf, "%d", known ? v : 15);
    return buf;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m) {
    return kFullscreen[clampi(m ? m->settings.fullscreen : 0, 0, 2)];
}

const char* launcher_model_language_label(const LauncherModel* m) {
    if (!m || m->language_count <= 0) return "";
    const char* l = m->languages[clampi(m->settings.language, 0, m->language_count - 1)];
    return l ? l : "";
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m) {
    static char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", clampi(m ? m->settings.deadzone[0] : 0, 0, 50));
    return buf;
}

int launcher_model_each_cycle_label(const LauncherModel* m, LauncherCycleFn cycle, LauncherLabelFn label,
                                    LauncherLabelVisitor visitor, void* user) {
    if (!m || !cycle || !label || !visitor) return 0;
    static LauncherModel scratch;
    static char seen[64][64];
    scratch = *m;
    int n = 0;
    for (int step = 0; step < 64; ++step) {
        const char* l = label(&scratch);
        char text[64];
        copy_text(text, l);
        bool repeat = false;
        for (int i = 0; i < n && !repeat; ++i) repeat = std::strcmp(seen[i], text) == 0;
        if (repeat) break;
        copy_text(seen[n], text);
        visitor(seen[n], user);
        ++n;
        cycle(&scratch);
    }
    return n;
}

}  // extern "C"
