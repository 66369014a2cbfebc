// Native-wide tests: every frame counts as gameplay presented wide while a
// WideGameplay lives, so the 4:3 decision lets native wide engage.
#pragma once

#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

namespace Tamarind::test {

struct WideGameplay {
    WideGameplay() {
        gpu_ws_set_full_2d(1);
        ws_scene_reset(0);
    }
    ~WideGameplay() {
        gpu_ws_set_full_2d(0);
        ws_scene_reset(0);
    }
    WideGameplay(const WideGameplay&) = delete;
    WideGameplay& operator=(const WideGameplay&) = delete;
};

// Widescreen drawing at 16:9 (mode 2) from its construction until end()
// (or its end of scope), which puts the earlier mode and drawing back.
struct SixteenByNineDrawing {
    SixteenByNineDrawing() : saved_(ws_draw_cfg), saved_mode_(ws_mode) {
        ws_mode = 2;
        const WsDrawConfig wide{16, 9, 1, 1, 0, 0, 0};
        gpu_ws_draw_set_config(&wide);
    }
    void end() {
        if (ended_) return;
        ended_ = true;
        ws_mode = saved_mode_;
        gpu_ws_draw_set_config(&saved_);
    }
    ~SixteenByNineDrawing() { end(); }
    SixteenByNineDrawing(const SixteenByNineDrawing&) = delete;
    SixteenByNineDrawing& operator=(const SixteenByNineDrawing&) = delete;

private:
    const WsDrawConfig saved_;
    const int saved_mode_;
    bool ended_ = false;
};

}  // namespace Tamarind::test
