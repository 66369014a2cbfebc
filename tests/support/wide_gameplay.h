// Native-wide tests: every frame counts as gameplay presented wide while a
// WideGameplay lives, so the 4:3 decision lets native wide engage.
#pragma once

#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"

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

}  // namespace Tamarind::test
