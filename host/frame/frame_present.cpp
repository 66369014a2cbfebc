// The present step of the host frame: the layout of the picture, then the
// OpenGL presentation, the Vulkan stubs, or the CPU path that builds the
// picture in the host pixel buffer and shows it through the SDL renderer.
// One black frame stands for a disabled display; software presents that keep
// taking too long switch vsync off for the run.
#include "host/frame/host_frame.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "debug/host_frame_diag.h"
#include "debug/host_frame_reports.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/menus/savestate_menu.h"
#include "host/video/dynres.h"
#include "host/video/host_osd.h"
#include "host/video/sdl_shim.h"
#include "host/video/sw_bands.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "psx_cycles.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gl/render_thread.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/mdec/mdec.h"
#include "host/video/widescreen_projection.h"
#include "state/host_frame_state.h"
#include "state/netplay_services.h"
#include "state/state_hooks.h"

namespace {

int s_d24_prev_mdec = 0;
int s_d24_saw_gap = 1;
uint8_t s_force_present_after_load = 0;
uint8_t s_disabled_frame_presented = 0;
int s_sw_hold_valid = 0;
SDL_Rect s_sw_hold_src{};
SDL_FRect s_sw_hold_dst{};
int s_sw_scale_nearest = -1;
std::vector<uint32_t> black_pad;
int s_display_rate = -1;  // PSX_GEOMETRY_DISPLAY_RATE, read on first use
uint32_t s_netplay_present_sim_watermark = 0;

constexpr uint64_t kSlowPresentMs = 250;
// Native rows a band of the converted picture holds: a 240-line display is
// eight bands, each uploaded while the next is converted.
constexpr int kBandRows = 30;

// What the picture in the software present texture was made from. A frame
// with the same key (nothing drawn or written into VRAM, the same display
// area, scale, colours and texture) shows the same picture, so the texture
// is drawn again as it stands, without converting or uploading the frame.
struct SwPictureKey {
    uint64_t vram_changes = 0;
    uint64_t texture = 0;
    uint32_t colours = 0;
    uint32_t x = 0, y = 0, w = 0, h = 0;
    int scale = 0;
    bool operator==(const SwPictureKey&) const = default;
};
SwPictureKey s_sw_picture;
bool s_sw_picture_valid = false;
// The native display rows the key was taken over: a VRAM write that no
// renderer call announced still shows as a change.
std::vector<uint16_t> s_sw_picture_rows;

SwPictureKey sw_picture_key(const GpuDisplayInfo& info) {
    SwPictureKey k;
    k.vram_changes = gr_vram_change_count();
    k.texture = sdl_texture_generation;
    k.colours = gpu_display_colour_epoch();
    k.x = info.display_x;
    k.y = info.display_y;
    k.w = info.width;
    k.h = info.height;
    k.scale = gr_scale();
    return k;
}

// What the window showed after the last software present: a window that
// still shows the same picture, with nothing over it that changes and no
// driver vsync owning the cadence, is left as it stands.
struct SwShown {
    uint64_t repaints = 0;
    uint64_t presents = 0;
    int w = 0, h = 0;
    bool valid = false;
};
SwShown s_sw_shown;

SwShown sw_shown_now() {
    SwShown now;
    now.repaints = sdl_window_repaints;
    now.presents = sdl_presents;
    if (sdl_renderer) Tamarind::sdl3::GetRenderOutputSize(sdl_renderer, &now.w, &now.h);
    now.valid = true;
    return now;
}

bool sw_window_shows_picture() {
    if (!s_sw_shown.valid || host_osd_needs_present() || psx_present_vsync_owns_cadence() || present_shot_pending() ||
        psx_capture_wants_readback()) {
        return false;
    }
    const SwShown now = sw_shown_now();
    return now.repaints == s_sw_shown.repaints && now.presents == s_sw_shown.presents && now.w == s_sw_shown.w &&
           now.h == s_sw_shown.h;
}

// Copies (keep) or compares the native VRAM rows the display shows.
bool sw_picture_rows(const GpuDisplayInfo& info, bool keep) {
    const uint16_t* vram = gpu_get_vram();
    if (!vram) return false;
    const size_t row_words = 1024;
    const size_t rows = std::min<size_t>(info.height, 512);
    if (keep) s_sw_picture_rows.resize(rows * row_words);
    if (s_sw_picture_rows.size() != rows * row_words) return false;
    for (size_t r = 0; r < rows; ++r) {
        const uint16_t* line = vram + ((info.display_y + r) & 511) * row_words;
        uint16_t* kept = s_sw_picture_rows.data() + r * row_words;
        if (keep) {
            std::memcpy(kept, line, row_words * sizeof(uint16_t));
        } else if (std::memcmp(kept, line, row_words * sizeof(uint16_t)) != 0) {
            return false;
        }
    }
    return true;
}

void track_depth24(const GpuDisplayInfo& info) {
    if (!info.depth24) {
        s_d24_prev_mdec = 0;
        s_d24_cutover_blank = 0;
        s_d24_saw_gap = 1;
        return;
    }
    const int sign = mdec_recently_active(3) ? 1 : 0;
    if (!mdec_recently_active(30)) s_d24_saw_gap = 1;
    if (sign && s_d24_saw_gap && !s_d24_prev_mdec) {
        s_d24_cutover_blank = 2;
        s_d24_saw_gap = 0;
    }
    s_d24_prev_mdec = sign;
}

// Presents through the SDL renderer and switches vsync off when software
// presents keep taking longer than a quarter of a second.
void sdl_present_timed() {
    latency_ring_mark(2);
    const uint64_t start = SDL_GetTicks64();
    software_present_with_telemetry(sdl_renderer);
    latency_ring_mark(3);
    netplay_note_present();
    if (SDL_GetTicks64() - start > kSlowPresentMs && !psx_present_vsync_disabled() && psx_present_note_slow() > 2 &&
        Tamarind::sdl3::SetRenderVSync(sdl_renderer, 0)) {
        psx_present_disable_vsync();
    }
}

// Under PSX_GEOMETRY_DISPLAY_RATE a wall-paced guest frame that lasts several
// host refreshes tells the renderer when it is shown, so that the
// presentation may fill the refreshes in between.
void note_display_rate(bool fast_forward) {
    if (s_display_rate < 0) {
        const char* v = psx_switch(PSX_SW_GEOMETRY_DISPLAY_RATE);
        s_display_rate = v && v[0] == '1' && v[1] == '\0' ? 1 : 0;
    }
    if (!s_display_rate || fast_forward || !gl_renderer_render_thread_active() ||
        !gl_renderer_present_thread_active() || !present_should_wall_pace()) {
        return;
    }
    uint64_t timing[3];
    if (display_rate_interval(psx_host_counter(), s_frame_pacer, psx_host_counter_frequency(), g_frame_period_ms,
                              g_host_refresh_hz, rt_now_ns(), timing)) {
        gl_renderer_set_display_rate_timing(timing[0], timing[1], timing[2]);
    }
}

void present_blank() {
    if (g_gl_active) {
        gl_renderer_present_blank();
    } else if (g_vk_active) {
        vk_renderer_present_blank();
    } else if (sdl_renderer) {
        SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
        SDL_RenderClear(sdl_renderer);
        host_osd_draw_sdl(sdl_renderer);
        software_present_with_telemetry(sdl_renderer);
    }
}

// The widened picture (the display with its revealed sides) into the host
// pixel buffer; false when the buffer is too small or the renderer has no
// surface for the displayed buffer.
// The renderer fills the columns its wide surface holds; a display that
// widened before the surface is sized again asks for more. The picture
// starts black whenever its size or the buffer changed since the last wide
// picture, so those columns never show what an earlier frame left there.
const uint32_t* s_wide_cleared_buf = nullptr;
size_t s_wide_cleared_w = 0, s_wide_cleared_h = 0;

bool fill_wide_picture(const GpuDisplayInfo& info, int src_w, int* pw, int* ph) {
    const int scale = std::max(gr_scale(), 1);
    const size_t w = static_cast<size_t>(src_w) * static_cast<size_t>(scale);
    const size_t h = static_cast<size_t>(info.height) * static_cast<size_t>(scale);
    if (w * h > sdl_pixel_buf_capacity) return false;
    if (sdl_pixel_buf != s_wide_cleared_buf || w != s_wide_cleared_w || h != s_wide_cleared_h) {
        std::fill_n(sdl_pixel_buf, w * h, 0xFF000000u);
        s_wide_cleared_buf = sdl_pixel_buf;
        s_wide_cleared_w = w;
        s_wide_cleared_h = h;
    }
    if (gr_render_wide_display(sdl_pixel_buf, static_cast<int>(w * 4), ws_nw_present_base(),
                               static_cast<int>(info.display_y), static_cast<int>(info.height)) < 1) {
        return false;
    }
    *pw = static_cast<int>(w);
    *ph = static_cast<int>(h);
    return true;
}

// Fills the host pixel buffer with the displayed picture; answers its size,
// and whether the words are already in the software texture's byte order
// (asked for with texture_order; 0xAARRGGBB otherwise).
bool fill_picture(const GpuDisplayInfo& info, int src_w, int* pw, int* ph, bool texture_order) {
    uint32_t* buf = sdl_pixel_buf;
    if (info.depth24) {
        depth24_stage_scanout(&info, buf, info.width);
        *pw = static_cast<int>(info.width);
        *ph = static_cast<int>(info.frame_height);
        return false;
    }
    const int scale = gr_scale();
    // The buffer holds at most 4x the picture (16 pixels for each one): a
    // larger OpenGL scale draws the picture at 1x here rather than past it.
    const size_t hires_pixels = static_cast<size_t>(std::max(src_w, 0)) * static_cast<size_t>(std::max(scale, 1)) *
                                static_cast<size_t>(info.height) * static_cast<size_t>(std::max(scale, 1));
    if (scale > 1 && hires_pixels <= sdl_pixel_buf_capacity) {
        const int w = src_w * scale;
        const int x = static_cast<int>(info.display_x), y = static_cast<int>(info.display_y);
        const int h = static_cast<int>(info.height);
        // The large picture is converted straight into the texture's order
        // where the renderer can: one pass over it, not two.
        if (texture_order && gr_render_display_hires_rgba(buf, w * 4, x, y, src_w, h) > 0) {
            *pw = w;
            *ph = h * scale;
            return true;
        }
        if (gr_render_display_hires(buf, w * 4, x, y, src_w, h) > 0) {
            *pw = w;
            *ph = h * scale;
            return false;
        }
    }
    for (uint32_t y = 0; y < info.height; ++y) {
        gpu_display_row_argb(&info, y, buf + static_cast<size_t>(y) * static_cast<size_t>(src_w),
                             static_cast<uint32_t>(src_w));
    }
    *pw = src_w;
    *ph = static_cast<int>(info.height);
    return false;
}

// The displayed picture at the internal scale, converted into the host
// pixel buffer in the texture's order on the conversion thread, band by
// band, each band uploaded into the texture as soon as it is done: the
// guest's thread only uploads. Answers the picture's size; false when the
// buffer or texture cannot hold it or the renderer has no such picture (the
// caller then fills the buffer itself).
bool upload_in_bands(const GpuDisplayInfo& info, int* pw, int* ph) {
    const int scale = gr_scale();
    if (scale <= 1 || !sdl_renderer || !sdl_pixel_buf) return false;
    const int x = static_cast<int>(info.display_x), y = static_cast<int>(info.display_y);
    const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
    const int width = w * scale, height = h * scale;
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > sdl_pixel_buf_capacity) return false;
    if (ensure_sdl_present_texture(width, height) != 0) return false;
    uint32_t* const buf = sdl_pixel_buf;
    const auto band_rows = [h](int k) { return std::min(kBandRows, h - k * kBandRows); };
    const auto band_at = [buf, scale, width](int k) {
        return buf + static_cast<size_t>(k) * kBandRows * static_cast<size_t>(scale) * static_cast<size_t>(width);
    };
    const bool done = sw_bands_run(
        (h + kBandRows - 1) / kBandRows,
        [&](int k) {
            return gr_render_display_hires_rgba(band_at(k), width * 4, x, y + k * kBandRows, w, band_rows(k)) > 0;
        },
        [&](int k) {
            const SDL_Rect band{0, k * kBandRows * scale, width, band_rows(k) * scale};
            SDL_UpdateTexture(sdl_texture, &band, band_at(k), width * 4);
        });
    if (!done) return false;
    *pw = width;
    *ph = height;
    return true;
}

// Draws the picture in the texture (uploaded first from the host pixel
// buffer with upload, unless it is in the texture already; its words in the
// texture's order with in_order) and presents it.
void present_cpu_sdl(const GpuDisplayInfo& info, int pw, int ph, bool native43, bool upload, bool in_order = false,
                     bool in_texture = false) {
    if (!sdl_renderer) return;
    if (ensure_sdl_present_texture(std::max(pw, 1), std::max(ph, 1)) != 0) return;
    const SDL_Rect picture{0, 0, pw, ph};
    if (upload && !in_texture) {
        if (!in_order) sw_present_to_texture_order(sdl_pixel_buf, static_cast<size_t>(pw) * static_cast<size_t>(ph));
        SDL_UpdateTexture(sdl_texture, &picture, sdl_pixel_buf, pw * 4);
    }
    gpu_timeline_note(6, 3, info.display_y << 16 | info.display_x);
    const bool locked = s_netplay_sw_gpu_locked || s_netplay_gl_present || s_netplay_sim_native_scale;
    const int S = locked ? 1 : std::max(g_video_scale, 1);
    if (upload && ph < 576 * S && ph < sdl_texture_height) {
        // A black row under the picture keeps linear filtering from pulling
        // in stale texture rows.
        if (black_pad.size() < static_cast<size_t>(pw)) black_pad.assign(static_cast<size_t>(pw), 0xFF000000u);
        const SDL_Rect pad{0, ph, pw, 1};
        SDL_UpdateTexture(sdl_texture, &pad, black_pad.data(), pw * 4);
    }
    SDL_FRect dst{0, 0, static_cast<float>(g_logical_w), static_cast<float>(480 * S)};
    if (native43) {
        dst.x = static_cast<float>((g_logical_w - 640 * S) / 2);
        dst.w = static_cast<float>(640 * S);
        // A picture of under 240 lines keeps the proportion of a 240-line
        // screen, centred, as the OpenGL presenter frames it too.
        const int lines = static_cast<int>(info.depth24 ? info.frame_height : info.height);
        if (lines >= 1 && lines <= 239) {
            const int h = std::max(2 * S * lines, 1);
            dst.h = static_cast<float>(h);
            dst.y = static_cast<float>((480 * S - h) / 2);
        }
    }
    const int nearest = info.depth24 || !g_video_aa ? 1 : 0;
    if (nearest != s_sw_scale_nearest) {
        Tamarind::sdl3::SetTextureScaleMode(sdl_texture, nearest ? Tamarind::sdl3::SCALEMODE_NEAREST : Tamarind::sdl3::SCALEMODE_LINEAR);
        s_sw_scale_nearest = nearest;
    }
    SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_renderer);
    const SDL_FRect src{0, 0, static_cast<float>(pw), static_cast<float>(ph)};
    Tamarind::sdl3::RenderTexture(sdl_renderer, sdl_texture, &src, &dst);
    host_osd_draw_sdl(sdl_renderer);
    s_sw_hold_valid = 1;
    s_sw_hold_src = picture;
    s_sw_hold_dst = dst;
    sdl_present_timed();
    s_sw_shown = sw_shown_now();
}

bool s_test_facts_set = false;
PresentNetplayFacts s_test_facts;

PresentNetplayFacts netplay_facts() {
    if (s_test_facts_set) return s_test_facts;
    PresentNetplayFacts f;
    f.viewport = g_netplay_local_viewport;
    f.active = psx_netplay_active();
    if (!f.active) return f;
    f.split = gpu_last_frame_vertical_split_screen();
    f.local_port = psx_netplay_local_port();
    f.pair = psx_netplay_local_view() &&
             psx_netplay_local_view_rect(&f.pair_rect[0], &f.pair_rect[1], &f.pair_rect[2], &f.pair_rect[3]);
    return f;
}

}  // namespace

PresentLocalView present_local_view(const GpuDisplayInfo& info, const PresentNetplayFacts& facts) {
    PresentLocalView v;
    if (facts.pair) {
        const int* r = facts.pair_rect;
        if (r[2] > 0 && r[3] > 0) v = PresentLocalView{2, r[0], r[1], r[2], r[3]};
        return v;
    }
    const int half = static_cast<int>(info.width / 2);
    if (facts.viewport == 1 && facts.active && facts.split && (facts.local_port == 0 || facts.local_port == 1) &&
        half > 0) {
        v = PresentLocalView{1, static_cast<int>(info.display_x) + facts.local_port * half,
                             static_cast<int>(info.display_y), half, static_cast<int>(info.height)};
    }
    return v;
}

void present_cut_out(uint32_t* pixels, int pw, int ph, int scale, int ox, int oy, const PresentLocalView& view,
                     int* out_w, int* out_h) {
    *out_w = pw;
    *out_h = ph;
    if (view.kind == 0 || !pixels || scale < 1) return;
    const int x0 = std::clamp((view.x - ox) * scale, 0, pw), y0 = std::clamp((view.y - oy) * scale, 0, ph);
    const int w = std::clamp(view.w * scale, 0, pw - x0), h = std::clamp(view.h * scale, 0, ph - y0);
    // Each row lands at or before where it was read, so rows taken in order
    // never overwrite one still to be read.
    for (int r = 0; r < h; ++r) {
        std::memmove(pixels + static_cast<size_t>(r) * static_cast<size_t>(w),
                     pixels + (static_cast<size_t>(y0 + r) * static_cast<size_t>(pw) + static_cast<size_t>(x0)),
                     static_cast<size_t>(w) * sizeof(uint32_t));
    }
    *out_w = w;
    *out_h = h;
}

void present_set_netplay_facts_for_test(const PresentNetplayFacts* facts) {
    s_test_facts_set = facts != nullptr;
    if (facts) s_test_facts = *facts;
}

uint32_t present_sim_watermark() { return s_netplay_present_sim_watermark; }

void present_raise_sim_watermark(uint32_t tick) {
    if (tick != 0 && tick != 0xFFFFFFFFu && tick > s_netplay_present_sim_watermark) {
        s_netplay_present_sim_watermark = tick;
    }
}

void present_reset_sim_watermark() { s_netplay_present_sim_watermark = 0; }

void host_present_frame(bool fast_forward) {
    present_raise_sim_watermark(psx_netplay_sim_tick());
    if (s_force_present_after_load && g_gl_active) gl_renderer_flush_cpu_uploads();
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    track_depth24(info);
    if (info.disabled || info.width == 0 || info.height == 0) {
        present_ring_commit(0, static_cast<int>(info.width), static_cast<int>(info.height), 0);
        if (!s_disabled_frame_presented || s_force_present_after_load) {
            s_disabled_frame_presented = 1;
            s_force_present_after_load = 0;
            present_blank();
        }
        return;
    }
    s_disabled_frame_presented = 0;
    s_force_present_after_load = 0;
    const bool native43 = info.depth24 || !g_ws_engaged || gpu_ws_present_native_43();
    if (g_gl_active) {
        gl_renderer_set_interpolation_suspended(native43 ? 1 : (mdec_recently_active(2) ? 1 : 0));
    }
    bool wide = false;
    int src_w = static_cast<int>(info.width);
    if (!native43 && ws_native_wide_active() && gr_wide_supported()) {
        // The widened picture is the displayed width (a split screen's local
        // half, not the whole display) with the revealed sides.
        src_w = gpu_ws_display_width() + ws_nw_extra();
        wide = true;
    }
    const PresentLocalView view = present_local_view(info, netplay_facts());
    if (wide && view.kind == 1 && gpu_ws_netplay_local_viewport_width() > 0) {
        src_w = gpu_ws_netplay_local_viewport_width();
    }
    const int scale = std::max(gr_scale(), g_video_scale);
    const size_t per_pixel = scale > 4 ? 16 : (scale > 1 ? static_cast<size_t>(scale) * static_cast<size_t>(scale) : 1);
    const uint32_t rows = info.depth24 ? std::max(info.height, info.frame_height) : info.height;
    if (!ensure_sdl_pixel_buf_capacity(per_pixel * static_cast<size_t>(src_w) * rows)) return;

    PresentRingEntry* noted = present_ring_commit(native43 ? 1 : (wide ? 2 : 3), static_cast<int>(info.width),
                                                  static_cast<int>(info.height), src_w);
    if (g_gl_active && g_gl_fbo_present) {
        if (view.kind == 2) {
            gl_renderer_present_vram(view.x, view.y, view.w, view.h, g_video_aa, 1);
            netplay_note_present();
            return;
        }
        // On a split screen the wide surface is the local player's half's.
        if (wide && gl_renderer_present_wide_fbo(ws_nw_present_base(), static_cast<int>(info.display_y),
                                                 static_cast<int>(info.height), g_video_aa)) {
            netplay_note_present();
            return;
        }
        if (view.kind == 1 && !wide) {
            gl_renderer_present_vram(view.x, view.y, view.w, view.h, g_video_aa, 0);
            netplay_note_present();
            return;
        }
        if (!wide) {
            note_display_rate(fast_forward);
            gl_renderer_present_vram(static_cast<int>(info.display_x), static_cast<int>(info.display_y),
                                     static_cast<int>(info.width), static_cast<int>(info.height), g_video_aa,
                                     native43 ? 1 : 0);
            netplay_note_present();
            return;
        }
        // A refused wide present: the CPU path builds the picture, canonical
        // when it has no wide one either.
    }
    if (g_gl_active) gl_renderer_sync_cpu();
    if (g_vk_active && view.kind == 0) {
        if (info.depth24) {
            depth24_stage_scanout(&info, sdl_pixel_buf, info.width);
            vk_renderer_present_cpu();
        } else if (wide) {
            vk_renderer_present_wide();
        } else {
            vk_renderer_present_vram();
        }
        return;
    }
    // The software presenter's plain 4:3 picture is converted and uploaded
    // only when something it is made from changed.
    const bool keyed = !g_gl_active && !wide && !info.depth24 && view.kind == 0 && !psx_netplay_active();
    SwPictureKey key;
    if (keyed) {
        key = sw_picture_key(info);
        if (s_sw_picture_valid && s_sw_hold_valid && key == s_sw_picture && sw_picture_rows(info, false)) {
            psx_ws_dbg_gate_frame_snapshot();
            if (sw_window_shows_picture()) {
                // The window shows this frame as it stands: it counts in the
                // present cadence as shown.
                gpu_timeline_note(7, 3, info.display_y << 16 | info.display_x);
                psx_video_telemetry_present(1);
                return;
            }
            present_cpu_sdl(info, s_sw_hold_src.w, s_sw_hold_src.h, native43, false);
            return;
        }
    }
    s_sw_picture_valid = false;
    int pw = 0, ph = 0;
    bool in_order = false;
    const uint64_t texture = sdl_texture_generation;
    bool in_texture = false;
    const bool wide_picture = wide && fill_wide_picture(info, src_w, &pw, &ph);
    if (!wide_picture) {
        s_wide_cleared_buf = nullptr;  // the buffer takes another picture now
        if (wide) {
            noted->kind = 3;
            noted->fallback = 1;
            noted->source_width = static_cast<uint16_t>(info.width);
        }
        // The software window's plain picture at a high internal resolution
        // is converted off the guest's thread.
        in_texture = !g_gl_active && !info.depth24 && view.kind == 0 && upload_in_bands(info, &pw, &ph);
        in_order = in_texture || fill_picture(info, static_cast<int>(info.width), &pw, &ph, !g_gl_active);
    }
    // The local views are cut out of the canonical picture; a widened one
    // already shows the local half of a split screen.
    if (view.kind != 0 && !wide_picture) {
        const int scale = std::max(pw / std::max(static_cast<int>(info.width), 1), 1);
        present_cut_out(sdl_pixel_buf, pw, ph, scale, static_cast<int>(info.display_x),
                        static_cast<int>(info.display_y), view, &pw, &ph);
    }
    if (g_gl_active) {
        gl_renderer_set_fmv_filter(g_video_fmv_filter);
        gl_renderer_note_present_depth24(info.depth24 ? 1 : 0);
        // The movie's timeline (state-load epoch, CD stream and sector) lets a
        // replacement movie show the frame the drive is at.
        gl_renderer_present(sdl_pixel_buf, pw, ph, g_video_aa, info.depth24 ? 1 : 0, 0, psx_cycle_count, s_frame_count,
                            psx_movie_timeline_epoch(), static_cast<uint32_t>(cdrom_get_stream_generation()),
                            cdrom_get_stream_start_lba(), cdrom_get_delivered_lba(), mdec_get_decode_count());
        netplay_note_present();
        return;
    }
    // The OpenGL presents roll the backdrop gate's frame counts over
    // themselves; this is the software path's present of the frame.
    psx_ws_dbg_gate_frame_snapshot();
    present_cpu_sdl(info, pw, ph, native43, true, in_order, in_texture);
    // Kept only when the picture went into the texture the key names.
    if (keyed && s_sw_hold_valid && sdl_texture_generation == texture) {
        s_sw_picture = key;
        s_sw_picture_valid = sw_picture_rows(info, true);
    }
}

bool display_rate_interval(uint64_t now, uint64_t deadline, uint64_t freq, double period_ms, double host_hz,
                           uint64_t t_ns, uint64_t out[3]) {
    if (period_ms * host_hz <= 1000.0 || freq == 0 || deadline <= now) return false;
    const uint64_t remaining =
        static_cast<uint64_t>(static_cast<long double>(deadline - now) * 1000000000.0L / static_cast<long double>(freq));
    const uint64_t period = static_cast<uint64_t>(period_ms * 1000000.0);
    if (period < remaining || t_ns < period) return false;
    out[0] = t_ns + remaining - period;
    out[1] = t_ns + remaining;
    out[2] = static_cast<uint64_t>(1000000000.0 / host_hz);
    return true;
}

bool host_frame_holds_sw_frame() { return s_sw_hold_valid != 0 && sdl_texture != nullptr; }

void host_represent_held_frame() {
    if (!sdl_renderer) return;
    SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_renderer);
    if (s_sw_hold_valid && sdl_texture) {
        const SDL_FRect src{static_cast<float>(s_sw_hold_src.x), static_cast<float>(s_sw_hold_src.y),
                            static_cast<float>(s_sw_hold_src.w), static_cast<float>(s_sw_hold_src.h)};
        Tamarind::sdl3::RenderTexture(sdl_renderer, sdl_texture, &src, &s_sw_hold_dst);
    }
    host_osd_draw_sdl(sdl_renderer);
    software_present_with_telemetry(sdl_renderer);
}

void host_frame_force_present_after_load() {
    s_force_present_after_load = 1;
    s_sw_picture_valid = false;
    s_disabled_frame_presented = 0;
}

void host_frame_restart_pacing() {
    present_session_reset();
    host_frame_restart_skips();
    g_audio_cycle_resync = 1;
    dynres_request_load_hold(2.0);
}

void present_session_reset() {
    s_d24_prev_mdec = 0;
    s_d24_saw_gap = 1;
    s_d24_cutover_blank = 0;
    s_force_present_after_load = 0;
    s_disabled_frame_presented = 0;
    s_sw_hold_valid = 0;
    s_sw_picture_valid = false;
    s_wide_cleared_buf = nullptr;
    s_sw_shown = SwShown{};
    s_sw_scale_nearest = -1;
    s_frame_pacer = 0;
    s_display_rate = -1;
    host_frame_turbo_session_reset();
    fps_telemetry_restart();
    sdl_audio_fadein_left = 0;
    // A present the vblank deferred belongs to the session that ended.
    gpu_vblank_clear_deferred_present();
}
