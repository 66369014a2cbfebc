// A mod's shaded textured triangle drawn from a texture bank on the OpenGL
// renderer: the precise geometry stored behind the packet in packet memory
// places the triangle (drawing offset added), and without it the packet's
// own vertices do.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gpu_test_support.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gl_renderer.h"
#include "runtime/gpu/gl_renderer_session.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/texture_banks.h"

namespace {

using namespace Tamarind::gputest;

constexpr uint16_t kBankWord = 0x03E0 | 0x8000;  // green, mask bit set

class TextureBankDraw : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // A busy virtual X server can refuse a connection now and then.
        for (int attempt = 0; attempt < 5 && !window_; ++attempt) {
            if (attempt) SDL_Delay(200);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
            window_ = SDL_CreateWindow("banks", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        reset_gpu();
        gr_set_backend(1);
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        ASSERT_EQ(gr_backend(), 1);
        gpu_reset_state(1);
        send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
        gl_renderer_restage_vram_after_savestate();
        mod_texture_banks_clear();
        psx_mod_memory_reset_session();
    }
    void TearDown() override {
        mod_texture_banks_clear();
        psx_mod_memory_reset_session();
        gp0_next_source_addr = 0xFFFFFFFFu;
        if (window_) {
            gl_renderer_shutdown();
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            unsetenv("SDL_VIDEODRIVER");
            reset_gpu();
        }
        psx_switches_clear();
    }
    // A raw, opaque 15-bit shaded textured triangle carrying bank 0x0107,
    // executed as if read from packet memory at `at`.
    static void draw_bank_triangle(uint32_t at) {
        const uint32_t bank_lo = 0x07u << 24, bank_hi = 0x01u << 24;
        gp0_next_source_addr = at;
        send({0x35000000u, xy(0, 0), 0u, bank_lo, xy(16, 0), 0x0100u << 16 | 15u, bank_hi, xy(0, 16),
              15u << 8});
        gp0_next_source_addr = 0xFFFFFFFFu;
    }
    static uint16_t peek(int x, int y) {
        uint16_t w = 0;
        EXPECT_EQ(gl_renderer_fbo_peek(x, y, 1, 1, &w), 1);
        return w;
    }
    SDL_Window* window_ = nullptr;
};

TEST_F(TextureBankDraw, PreciseGeometryBehindTheBankPacketPlacesTheTriangle) {
    const std::vector<uint16_t> texels(16 * 16, kBankWord);
    ASSERT_EQ(psx_mod_define_texture_bank(0x0107, 16, 16, texels.data()), 1);
    const uint32_t at = psx_mod_alloc_texture_packet_memory(80, 4);
    ASSERT_NE(at, 0u);

    // Without geometry behind it the packet's own vertices place it.
    draw_bank_triangle(at);
    EXPECT_EQ(peek(3, 3), kBankWord);
    EXPECT_EQ(peek(203, 103), 0);

    // The mark and nine floats: three weights, then the three positions,
    // to which the drawing offset (100, 50) is added.
    send({0xE5000000u | 100u | (50u << 11)});
    const float geometry[9] = {1.0f, 1.0f, 1.0f, 100.0f, 50.0f, 132.0f, 50.0f, 100.0f, 82.0f};
    uint8_t bytes[40];
    const uint32_t mark = 0x48545031u;
    std::memcpy(bytes, &mark, 4);
    std::memcpy(bytes + 4, geometry, sizeof geometry);
    ASSERT_EQ(psx_mod_write_gpu_draw_memory(at + 36, bytes, sizeof bytes), 1);
    draw_bank_triangle(at);
    EXPECT_EQ(peek(205, 105), kBankWord) << "at the precise positions plus the drawing offset";
    EXPECT_EQ(peek(103, 53), 0) << "not at the packet's own vertices plus the offset";
}

}  // namespace
