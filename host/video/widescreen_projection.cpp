#include "host/video/widescreen_projection.h"

#include "config/runtime_settings.h"
#include "host/frame/host_frame.h"
#include "host/video/video_settings.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/interp/fntrace.h"

int g_ws_projection_num = 4;
int g_ws_projection_den = 3;

bool refresh_widescreen_projection() {
    if (g_ws_engaged && !fntrace_is_game_started()) {
        // The BIOS and a reset game draw at 4:3; the host frame engages again
        // once the game runs.
        g_ws_engaged = 0;
        g_ws_projection_mode = -1;
        gte_set_display_aspect(4, 3);
    }
    if (g_runtime_settings.fov_scale != 1.0 && g_runtime_settings.fov_scale > 0) {
        const int scale = static_cast<int>(g_runtime_settings.fov_scale * 1000 + 0.5);
        gte_set_fov_scale(1000, scale < 1 ? 1 : scale);
    } else {
        gte_set_fov_scale(1, 1);
    }
    if (!g_ws_engaged) return false;
    const int num = g_video_aspect_num, den = g_video_aspect_den;
    int mode = 1;
    if (num * 3 == den * 4) mode = 0;
    else if (g_ws_native_wide) mode = 2;
    if (mode == g_ws_projection_mode && num == g_ws_projection_num && den == g_ws_projection_den) return true;
    g_ws_projection_mode = mode;
    g_ws_projection_num = num;
    g_ws_projection_den = den;
    if (mode == 1) gte_set_display_aspect(num, den);
    else gte_set_display_aspect(4, 3);
    return true;
}
