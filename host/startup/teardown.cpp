#include "host/startup/teardown.h"
#include "host/menus/ingame_menu.h"

#include "codegen/codegen_services.h"
#include "codegen/toolchain_paths.h"
#include "debug/debug_server.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_input.h"
#include "host/input/input_players.h"
#include "host/startup/start_seams.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "host/video/window.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/sio/memcard.h"
#include "state/netplay_services.h"
#include "state/session_services.h"

#include <cstdlib>

namespace {

std::vector<std::string> s_steps;

void step(const char* name) { s_steps.emplace_back(name); }

void close_audio(HostSession& h) {
    step("audio");
    if (h.audio_device == 0) return;
    ++h.audio_clear_count;
    psx_sdl_audio_clear();
    ++h.audio_close_count;
    psx_sdl_audio_close(h.audio_device);
    h.audio_device = 0;
}

void release_bridge(HostSession& h) {
    step("resampler");
    if (!h.bridge_ready) return;
    for (float*& b : h.bridge_buffers) {
        std::free(b);
        b = nullptr;
    }
    h.bridge_ready = false;
}

void close_players() {
    step("players");
    close_all_players();
}

void shutdown_vulkan() {
    step("vulkan");
    vk_renderer_shutdown();
    g_vk_active = 0;
}

void compile_tier() {
    step("compile_tier");
    autocompile_shutdown();
    code_provider_session_end_interpreted();
    // The code-generation host's children (generator, toolchain probes) die
    // with their process groups.
    codegen_host_shutdown();
}

void netplay_rewind_memcards() {
    step("netplay");
    psx_netplay_shutdown();
    step("rewind");
    psx_rewind_shutdown();
    step("memcards");
    memcard_flush_all();
}

void destroy_window_side(HostSession& h) {
    gpu_set_vblank_callback(nullptr);
    step("stream_texture");
    sw_present_release_texture();
    step("sdl_renderer");
    sw_present_release_renderer();
    step("window");
    if (sdl_window) SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    psx_window_fullscreen_reset();
    step("hidden_window");
    if (h.hidden_window) SDL_DestroyWindow(h.hidden_window);
    h.hidden_window = nullptr;
}

}  // namespace

HostSession& host_session() {
    static HostSession session;
    return session;
}

const std::vector<std::string>& teardown_steps_run() { return s_steps; }
void teardown_steps_clear() { s_steps.clear(); }

void shutdown_runtime() {
    HostSession& h = host_session();
    step("capture");
    psx_capture_finish();
    step("replay");
    if (replay_terminal_boundary_pending()) replay_session_checkpoint_at_boundary();
    replay_frontend_shutdown();
    step("mouse");
    psx_local_mouse_clear();
    netplay_rewind_memcards();
    compile_tier();
    step("overlay_capture");
    overlay_autocapture_shutdown();
    overlay_capture_wait_pending();
    overlay_capture_write_json();
    close_audio(h);
    release_bridge(h);
    close_players();
    step("debug_server");
    debug_server_shutdown();
    shutdown_vulkan();
}

void teardown_game_session_keep_lobby() {
    HostSession& h = host_session();
    compile_tier();
    step("present_cadence");
    // The lobby presents at the player's cadence, not the match's.
    if (g_netplay_vsync_forced_off) {
        g_netplay_vsync_forced_off = 0;
        apply_present_cadence();
    }
    netplay_rewind_memcards();
    close_audio(h);
    release_bridge(h);
    close_players();
    shutdown_vulkan();
    step("gl_renderer");
    if (g_gl_active) gl_renderer_render_thread_stop();
    // The overlay menu draws from the render thread and attaches only to an
    // OpenGL window: it is taken off once that thread has stopped.
    recomp_overlay_detach();
    h.overlay_menu_attached = false;
    host_gl_renderer_close();
    destroy_window_side(h);
    sw_present_release_pixels();
    step("netplay_view");
    // The next session starts without the match's presentation.
    s_netplay_sw_gpu_locked = 0;
    s_netplay_gl_present = 0;
    s_netplay_sim_native_scale = 0;
    gl_renderer_set_cpu_auth_dual(0);
    sw_set_faithful_authority(0);
    step("lobby");
    psx_lobby_set_ready(0);
    psx_lobby_clear_launch_pending();
    psx_clear_return_to_lobby();
}

void host_release_after_run() {
    HostSession& h = host_session();
    step("gl_renderer");
    host_gl_renderer_close();
    destroy_window_side(h);
    sw_present_release_pixels();
    step("sdl_quit");
    SDL_Quit();
}
