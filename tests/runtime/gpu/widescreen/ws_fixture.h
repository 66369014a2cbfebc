// Widescreen tests: the configuration and the site tables back at their
// start values around each test, on a display of a chosen width.
#pragma once

#include <gtest/gtest.h>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"

namespace Tamarind::test {

// The display's nominal width through the horizontal resolution code (the
// range left empty): 256, 320, 512 or 640.
inline void ws_display_width(uint32_t width) {
    const uint32_t code = width == 256 ? 0 : width == 320 ? 1 : width == 512 ? 2 : 3;
    hres1 = code;
    hres2 = 0;
    h_display_x1 = h_display_x2 = 0;
    v_display_y1 = v_display_y2 = 0;  // 240 lines
    display_depth = 0;
    display_disabled = 0;
}

inline int ws_native_scene() { return 1; }

// Every frame is gameplay presented wide, unless a test asks for 4:3: a
// native-scene predicate answers 4:3 before anything else is looked at.
inline void ws_present_43(bool on) { gpu_ws_set_native_scene_predicate(on ? ws_native_scene : nullptr); }

// wide_gameplay false leaves the process as it started (after a test).
inline void ws_reset_all(bool wide_gameplay = true) {
    gpu_ws_config_reset();
    gpu_ws_sites_reset();
    gpu_ws_set_full_2d(wide_gameplay ? 1 : 0);
    ws_scene_reset(0);
    ws_display_width(320);
    split_recent_left_age = split_recent_right_age = 255;
}

// A vertical split screen seen in both halves, the local player on port.
inline void ws_split_screen(int port) {
    gpu_ws_set_netplay_local_viewport(1, port);
    split_recent_left_age = split_recent_right_age = 0;
}

// x-scale widescreen at num:den.
inline void ws_xscale(int num, int den) { gpu_ws_configure(num, den, 0, 0, 1); }

class WsTest : public ::testing::Test {
protected:
    void SetUp() override { ws_reset_all(); }
    void TearDown() override { ws_reset_all(false); }
};

}  // namespace Tamarind::test
