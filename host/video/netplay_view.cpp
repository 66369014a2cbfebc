// The netplay match's viewport and renderer set-up.
#include "host/video/netplay_view.h"

#include <algorithm>
#include <cstdio>

#include "debug/latency_ring.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/sw_renderer.h"
#include "state/netplay_services.h"

int g_netplay_local_viewport_aspect = 0;

int netplay_local_viewport_code(const std::string& viewport) { return viewport == "vertical_split" ? 1 : 0; }

int netplay_local_viewport_aspect_code(const std::string& aspect) {
    if (aspect == "16:9") return 1;
    if (aspect == "21:9") return 2;
    if (aspect == "adaptive") return 3;
    if (aspect == "fixed") return 4;
    return 0;
}

void apply_netplay_local_viewport_aspect(bool on) {
    if (!on || g_netplay_local_viewport != 1 || g_netplay_local_viewport_aspect == 0) {
        gpu_ws_set_netplay_local_viewport(0, 0);
        return;
    }
    gpu_ws_set_netplay_local_viewport(1, psx_netplay_local_port());
    switch (g_netplay_local_viewport_aspect) {
    case 1:
        psx_mod_set_fixed_display_aspect(16, 9);
        break;
    case 2:
        psx_mod_set_fixed_display_aspect(21, 9);
        break;
    case 3:
        psx_mod_set_fixed_display_aspect(16, 9);
        psx_mod_set_adaptive_display_aspect(21, 9);
        break;
    default: {
        // "fixed": the wider of the two when the player already plays at 21:9.
        const bool ultrawide = static_cast<int64_t>(g_video_aspect_num) * 9 == static_cast<int64_t>(g_video_aspect_den) * 21;
        psx_mod_set_fixed_display_aspect(ultrawide ? 21 : 16, 9);
        break;
    }
    }
}

namespace {

int clamped_scale() { return std::clamp(g_video_scale, 1, 32); }

void leave_vulkan() {
    vk_renderer_sync_cpu();
    vk_renderer_shutdown();
    g_vk_active = 0;
}

// OpenGL presents at the player's scale over the authoritative 1x VRAM,
// which it never reads back.
void dual_raster() {
    const int scale = clamped_scale();
    gr_set_backend(1);
    gl_renderer_set_cpu_auth_dual(1);
    gr_set_scale(scale);
    g_gl_fbo_present = 1;
    s_netplay_gl_present = 1;
    s_netplay_sim_native_scale = 1;
    gl_renderer_restage_vram_after_savestate();
    gl_renderer_invalidate_present();
    s_netplay_sw_gpu_locked = 1;
    latency_ring_set_backend("opengl");
    std::printf("tamarind: netplay dual-raster (SW@1x CPU-auth + OpenGL@%dx present; no FBO readback)\n", scale);
    std::fflush(stdout);
}

void software_only() {
    g_gl_fbo_present = 0;
    gl_renderer_set_cpu_auth_dual(0);
    gr_set_backend(0);
    gr_set_scale(1);
    s_netplay_sim_native_scale = 1;
    s_netplay_gl_present = 0;
    if (ensure_sw_sdl_present() == 0) {
        s_netplay_sw_gpu_locked = 1;
        latency_ring_set_backend("software");
        std::printf("tamarind: netplay software GPU (CPU-authoritative VRAM; sim scale 1)\n");
    } else {
        // The lock stays clear so that the next call tries again.
        std::printf("tamarind: netplay SW GPU forced but present path failed (expect black/empty window \xE2\x80\x94 "
                    "will retry)\n");
    }
    std::fflush(stdout);
}

}  // namespace

extern "C" void psx_frontend_netplay_force_sw_gpu(void) {
    sw_set_faithful_authority(1);
    if (!s_netplay_sw_gpu_locked) {
        if (g_gl_active) {
            if (gr_backend() == 1 && !gl_renderer_cpu_auth_dual()) gl_renderer_sync_cpu();
        } else if (g_vk_active) {
            leave_vulkan();
        }
        if (g_gl_active) dual_raster();
        else software_only();
    } else if (g_gl_active) {
        if (!g_gl_fbo_present) {
            gr_set_scale(1);
        } else if (s_netplay_gl_present && gl_renderer_cpu_auth_dual()) {
            gr_set_backend(1);
            gl_renderer_set_cpu_auth_dual(1);
            gr_set_scale(clamped_scale());
        } else {
            dual_raster();
        }
    } else if (g_vk_active) {
        leave_vulkan();
        software_only();
    } else if (sdl_renderer && sdl_texture && sdl_pixel_buf) {
        gr_set_scale(1);
    } else {
        software_only();
    }
    s_netplay_sim_native_scale = 1;
}
