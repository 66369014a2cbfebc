// The game window's front end: an OpenGL window and the OpenGL presenter when
// that renderer was chosen and its context comes up, else the SDL renderer
// of the software path.
#include "host/video/video_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/runtime_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/start_flags.h"
#include "host/video/dynres.h"
#include "host/video/host_osd.h"
#include "host/video/sdl_shim.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "debug/diag_files.h"
#include "debug/host_frame_diag.h"
#include "debug/latency_ring.h"
#include "platform/c_locale_number.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_render.h"
#include "state/host_frame_state.h"
#include "state/netplay_title_profile.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vblank.h"

namespace {

constexpr size_t kBasePixels = 640 * 576;

int fail(std::string* error, const char* what, const char* prefix) {
    std::fprintf(stderr, "%s failed: %s\n", what, SDL_GetError());
    std::fflush(stderr);
    if (error) *error = std::string(prefix) + SDL_GetError();
    return -1;
}

bool netplay_scale_locked() { return s_netplay_sw_gpu_locked || s_netplay_gl_present || s_netplay_sim_native_scale; }

// What the OpenGL presenter asks of the host.
const GlPresentHooks kGlPresentHooks = [] {
    GlPresentHooks h{};
    h.osd_image = host_osd_image;
    h.osd_volume_image = host_osd_volume_image;
    h.osd_needs_present = host_osd_needs_present;
    h.osd_present_done = host_osd_present_done;
    h.rewind_overlay_image = psx_rewind_overlay_image;
    h.rewind_slide = psx_rewind_slide;
    h.menu_overlay_image = psx_host_menu_overlay_image;
    h.hud_draw = psx_host_hud_draw;
    h.overlay_draw = psx_host_overlay_draw;
    h.ui_capture_active = [] { return psx_host_ui_capture_active() ? 1 : 0; };
    h.vsync_owns_cadence = [] { return psx_present_vsync_owns_cadence(); };
    h.shot_take = present_shot_take;
    h.shot_write_png = [](const char* name, const uint8_t* rgb, int w, int hh) {
        return present_shot_write_png(name, rgb, w, hh) ? 1 : 0;
    };
    h.shot_done = present_shot_done;
    h.capture_active = psx_capture_active;
    h.capture_wants_readback = psx_capture_wants_readback;
    h.capture_store_frame = psx_capture_store_frame;
    h.latency_mark = [](int stage) { latency_ring_mark(stage); };
    h.latency_frame = latency_ring_current_frame;
    h.latency_replay_frame = latency_ring_replay_frame;
    h.telemetry_present = psx_video_telemetry_present;
    h.telemetry_compose = psx_video_telemetry_compose;
    h.diag_write_png = [](const char* name, const uint8_t* rgb, int w, int hh) {
        std::string error;
        return diag_write_png(name, rgb, w, hh, &error) ? 1 : 0;
    };
    return h;
}();

// The post-processing the game and the player chose, ahead of the context
// that draws it.
void hand_post_effects() {
    gl_renderer_set_post_aa(g_runtime_settings.video_post_aa);
    gl_renderer_set_bloom(g_runtime_settings.video_bloom);
    gl_renderer_set_post_shader(g_runtime_settings.video_post_shader.c_str());
}

void hand_netplay_banks_query() {
    // Both peers of a match whose title profile shares retained texture
    // banks sample the same bank texels, so dual raster keeps the banks.
    gl_renderer_set_mod_netplay_banks_query(
        [] { return psx_mod_netplay_is_active() && psx_mod_netplay_requires_texture_banks() ? 1 : 0; });
}

// An internal resolution that follows the display (or drops supersampling
// from a display height on) is measured on the screen the window opened on,
// which start-up could not see yet.
void measure_internal_resolution() {
    const int code = effective_internal_resolution();
    const int disable_at = g_runtime_settings.video_ss_disable_at_lines;
    if (!g_video_scale_applies || code == 0 || (code != -1 && disable_at <= 0)) return;
    const int match = g_runtime_settings.video_match_max_lines;
    const int display = psx_sdl_display_pixel_height(sdl_window);
    const int height = capped_display_lines(display);
    // A display this tall (the display itself, not the lines "display" may
    // match) drops supersampling from this measure only: the player's factor
    // stays the setting the menu shows and saves.
    const int ss = disable_at > 0 && disable_at <= display ? 1000 : g_runtime_settings.video_ss_milli;
    const int scale = psx_host_enh_render_scale(code, g_video_ref_lines, height, 32, ss, match, g_title_scale,
                                                g_video_mod_supersample_chosen ? 1 : 0);
    gr_set_scale(scale);
    g_video_requested_scale = scale;
    const PsxIrPreset* preset = psx_ir_preset_for_code(code);
    std::printf("tamarind: internal resolution %s: %d px -> %dx requested (supersample %.3gx)\n",
                preset ? preset->label : "custom", height, scale, ss / 1000.0);
    std::fflush(stdout);
}

// The host pixel buffer every backend draws through (the CPU present, the
// widened picture), sized up front for the render scale up to 4 so that a
// start without the memory for it is refused before the game runs.
bool staging_buffer(std::string* error) {
    const int s = netplay_scale_locked() ? 1 : std::max(g_video_scale, 1);
    const size_t staging = static_cast<size_t>(std::min(s, 4));
    if (ensure_sdl_pixel_buf_capacity(staging * staging * kBasePixels)) return true;
    std::fprintf(stderr, "failed to allocate %dx staging buffer\n", static_cast<int>(staging));
    std::fflush(stderr);
    if (error) {
        *error = "There was not enough memory for the picture at " + std::to_string(staging) +
                 "x internal resolution, so the game cannot start. Choose a lower resolution.";
    }
    return false;
}

// A driver that rasterises on the processor (Mesa's llvmpipe and softpipe,
// the plain software rasteriser, SwiftShader) pays for every drawn pixel in
// CPU time: at an internal scale above 1x the player is told what the scale
// costs and which setting is cheaper.
bool driver_draws_on_cpu(const char* device) {
    if (!device) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader", "swrast"}) {
        if (std::strstr(device, name)) return true;
    }
    return false;
}

void note_software_driver() {
    const char* device = gl_renderer_device_name();
    const int scale = gr_scale();
    if (!driver_draws_on_cpu(device) || scale <= 1) return;
    std::printf("tamarind: OpenGL draws on the processor here (%s): internal scale %dx draws %d times the console's "
                "pixels every frame, taking CPU time from the game; video.internal_resolution = \"1x\" (Internal "
                "resolution on the Display page) draws %d times fewer\n",
                device, scale, scale * scale, scale * scale);
    std::fflush(stdout);
}

// The OpenGL presenter on the window: 1 when it took over presenting. Start-up
// chose the OpenGL table before the GPU reset (a caller that did not gets it
// now); the context may have started the render thread, whose table takes
// over.
int open_gl_presenter() {
    gl_renderer_set_present_hooks(&kGlPresentHooks);
    measure_internal_resolution();
    hand_post_effects();
    hand_netplay_banks_query();
    // The surfaces are allocated for the dynamic ceiling from the start.
    if (g_video_scale_applies && dynres_requested()) gl_renderer_set_dynamic_resolution(1);
    if (!gl_renderer_init_context(sdl_window)) return 0;
    if (gr_backend() != 1) gr_set_backend(1);
    gr_refresh_backend();
    g_gl_active = 1;
    gl_renderer_set_display_aspect(g_video_aspect_num, g_video_aspect_den);
    gl_renderer_set_swap_interval(present_effective_swap_interval());
    dynres_setup();
    note_software_driver();
    return 1;
}

// Without an OpenGL context the software table draws, at the player's scale
// as far as it goes.
void software_backend() {
    if (gr_backend() == 0) return;
    gr_set_backend(0);
    gl_renderer_set_cpu_auth_dual(0);
    g_gl_fbo_present = 0;
    s_netplay_gl_present = 0;
    if (s_netplay_sim_native_scale) {
        gr_set_scale(1);
    } else {
        gr_set_scale(std::clamp(g_video_requested_scale, 1, 4));
    }
    g_video_scale = gr_scale();
}

}  // namespace

int host_video_open_hidden_gl(SDL_Window** window) {
    *window = nullptr;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "tamarind: hidden OpenGL SDL init failed: %s\n", SDL_GetError());
        return 1;
    }
    configure_core_gl_context_attributes();
    *window = SDL_CreateWindow("tamarind hidden OpenGL validation", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!*window) {
        std::fprintf(stderr, "tamarind: hidden OpenGL window failed: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    gl_renderer_set_swap_interval(0);
    gl_renderer_set_present_hooks(&kGlPresentHooks);
    hand_post_effects();
    hand_netplay_banks_query();
    g_gl_active = gl_renderer_init_context(*window) ? 1 : 0;
    const bool hidden = (SDL_GetWindowFlags(*window) & SDL_WINDOW_HIDDEN) != 0;
    if (g_gl_active && gr_backend() == 1 && hidden) {
        // The renderer's own table draws from here on.
        gr_refresh_backend();
        if (!netplay_scale_locked()) g_video_scale = gr_scale();
        gl_renderer_set_interpolation(0, 0.0, 0, 59.94);
        latency_ring_set_backend("opengl");
        latency_ring_set_present_mode(0);
        std::printf("tamarind: hidden OpenGL headless enabled (backend=opengl hidden=1 audio=0 controllers=0)\n");
        std::fflush(stdout);
        return -1;
    }
    // What this mode is for is the OpenGL renderer: a software picture would
    // validate nothing.
    std::fprintf(stderr, "tamarind: hidden OpenGL validation unavailable; refusing fallback\n");
    std::fflush(stderr);
    host_gl_renderer_close();
    SDL_DestroyWindow(*window);
    *window = nullptr;
    SDL_Quit();
    return 1;
}

bool host_video_shows_windows() {
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (named && *named) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void host_video_read_env() {
    present_cadence_read_env();
    if (const char* v = psx_switch(PSX_SW_VSYNC); v && *v) g_video_vsync = Tamarind::platform::c_locale_atoi(v);
    if (const char* v = psx_switch(PSX_SW_LOW_LATENCY_INPUT); v && *v)
        g_runtime_settings.low_latency_input = Tamarind::platform::c_locale_atoi(v) != 0;
}

int host_video_open(const HostVideoOptions& options, std::string* error) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, g_video_aa ? "1" : "0");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail(error, "SDL_Init", "The video system could not be started, so the game cannot start.\n\nSDL_Init: ");
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    g_video_hidpi_window = false;
    if (options.opengl) {
        // The visual is chosen with the window: the renderer's core context
        // needs its double buffer and stencil bits from the start.
        flags |= SDL_WINDOW_OPENGL;
        configure_core_gl_context_attributes();
        // A picture drawn above native resolution is worth every pixel the
        // screen has.
        if (g_video_scale_applies && (g_video_requested_scale > 1 || effective_internal_resolution() == -1)) {
            flags |= SDL_WINDOW_ALLOW_HIGHDPI;
            g_video_hidpi_window = true;
        }
    }
    if (options.capture) {
        // Frames of exactly the capture size.
        flags &= ~static_cast<Uint32>(SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
        g_video_hidpi_window = false;
    }
    int fullscreen = options.fullscreen;
    if (options.hidden) {
        flags |= SDL_WINDOW_HIDDEN;
        // Also the mode a later fullscreen toggle would take: a hidden
        // window is a windowed one.
        fullscreen = 0;
        g_fullscreen = 0;
    }
    int w = options.window_width, h = options.window_height;
    if (w <= 0 || h <= 0) {
        w = options.window_width;
        clamp_window_aspect(&w, &h, g_video_aspect_num, g_video_aspect_den);
    }
    sdl_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    bool opengl = options.opengl;
    if (!sdl_window && opengl) {
        // A video driver without OpenGL (the dummy one among them): the
        // software presenter on a plain window.
        std::printf("tamarind: OpenGL window refused (%s); presenting in software\n", SDL_GetError());
        std::fflush(stdout);
        opengl = false;
        flags &= ~static_cast<Uint32>(SDL_WINDOW_OPENGL);
        sdl_window =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    }
    if (!sdl_window) {
        return fail(error, "SDL_CreateWindow",
                    "The game window could not be created, so the game cannot start.\n\nSDL_CreateWindow: ");
    }
    psx_apply_window_icon(sdl_window, options.argv0);
    psx_window_fullscreen_reset();
    if (psx_window_fullscreen_set(sdl_window, fullscreen) != 0) {
        std::fprintf(stderr, "Fullscreen setup failed: %s\n", SDL_GetError());
        std::fflush(stderr);
    }
    // A capture's window has exactly the capture's size.
    if (!options.capture && !options.hidden && psx_window_fullscreen_mode() == 0) psx_window_fit_first(sdl_window);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(sdl_window, &ww, &wh);
    std::printf("tamarind: window: requested fullscreen=%d (0 windowed, 1 borderless, 2 exclusive), applied "
                "mode=%d, sdl_flags=0x%llx, size %dx%d\n",
                fullscreen, psx_window_fullscreen_mode(),
                static_cast<unsigned long long>(SDL_GetWindowFlags(sdl_window)), ww, wh);
    std::fflush(stdout);
    if (g_standalone) {
        Tamarind::sdl3::HideCursor();
        std::printf("tamarind: mouse pointer hidden over the game window\n");
        std::fflush(stdout);
    }
    refresh_host_display_cadence(1, 1);
    if (opengl && open_gl_presenter()) {
        // The context may have drawn at less than asked (its largest surface).
        if (!netplay_scale_locked()) g_video_scale = gr_scale();
        latency_ring_set_backend("opengl");
        latency_ring_set_present_mode(present_effective_swap_interval());
        if (!staging_buffer(error)) return -1;
        log_present_cadence();
        gpu_set_vblank_callback(sdl_vblank_present);
        return 0;
    }
    software_backend();
    latency_ring_set_backend("software");
    latency_ring_set_present_mode(present_effective_swap_interval());

    const int s = netplay_scale_locked() ? 1 : std::max(g_video_scale, 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    sdl_renderer = psx_sdl_create_renderer(sdl_window, present_effective_swap_interval() != 0 ? 3 : 1);
    if (!sdl_renderer) sdl_renderer = Tamarind::sdl3::CreateRenderer(sdl_window);
    if (!sdl_renderer) {
        return fail(error, "SDL_CreateRenderer",
                    "The picture output could not be created, so the game cannot start.\n\nSDL_CreateRenderer: ");
    }
    g_logical_w = g_video_aspect_den > 0 ? g_video_aspect_num * s * 480 / g_video_aspect_den : 640;
    if (g_logical_w <= 0) g_logical_w = 640;
    Tamarind::sdl3::SetRenderLogicalPresentationLetterbox(sdl_renderer, g_logical_w, 480 * s);
    if (!staging_buffer(error)) return -1;
    if (ensure_sdl_present_texture(640 * s, 576 * s) != 0) {
        return fail(error, "SDL_CreateTexture",
                    "The picture surface could not be created, so the game cannot start.\n\nSDL_CreateTexture: ");
    }
    log_present_cadence();
    gpu_set_vblank_callback(sdl_vblank_present);
    return 0;
}

void host_gl_renderer_close() {
    if (!g_gl_active) return;
    gl_renderer_shutdown();
    g_gl_active = 0;
    psx_host_set_hud_draw_cb(nullptr, nullptr);
}

void host_video_close() {
    gpu_set_vblank_callback(nullptr);
    host_gl_renderer_close();
    sw_present_release_texture();
    sw_present_release_renderer();
    sw_present_release_pixels();
    if (sdl_window) SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    psx_window_fullscreen_reset();
}
