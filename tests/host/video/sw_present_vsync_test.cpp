// The software presenter's SDL renderer is made with vsync whenever the
// cadence asks the driver for any swap interval, adaptive included.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "host/video/game_window_fixture.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "runtime/core/switches.h"

namespace {

class SoftwarePresentVsync : public Tamarind::test::GameWindowFixture {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        // A panel at the guest's rate, so the cadence asks for swaps.
        psx_switch_set(PSX_SW_HOST_REFRESH_HZ, "59.94");
    }
    void TearDown() override {
        psx_switch_set(PSX_SW_HOST_REFRESH_HZ, nullptr);
        GameWindowFixture::TearDown();
    }
    // Whether the window's SDL renderer presents with vsync, opened with the
    // vsync setting.
    bool renderer_vsync(int vsync) {
        open_window("x11", false, vsync);
        SDL_RendererInfo info{};
        EXPECT_EQ(SDL_GetRendererInfo(sdl_renderer, &info), 0) << SDL_GetError();
        const bool on = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        host_video_close();
        opened_ = false;
        return on;
    }
};

TEST_F(SoftwarePresentVsync, AdaptiveVsyncMakesTheRendererWithVsync) {
    if (!renderer_vsync(1)) GTEST_SKIP() << "this display's renderer cannot present with vsync";
    EXPECT_TRUE(renderer_vsync(-1)) << "adaptive vsync asks for swaps too";
    EXPECT_FALSE(renderer_vsync(2)) << "variable refresh paces in software";
}

}  // namespace
