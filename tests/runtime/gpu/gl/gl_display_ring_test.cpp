// The debug display ring copies what the OpenGL renderer drew, not the CPU
// copy of VRAM, which may lag behind it; a 24-bit picture, which the
// surfaces cannot hold, comes from the CPU copy.
#include "gl_renderer_test_support.h"

#include "debug/frame_history.h"
#include "debug/debug_server.h"
#include "debug/debug_reply.h"

#include <filesystem>
#include <fstream>

namespace {

// The first VRAM word of the ring slot of `frame`, as display_ring_aux
// writes it.
uint16_t first_ring_word(uint64_t frame) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const nlohmann::json reply = Tamarind::test::run_debug_command(
        R"({"cmd":"display_ring_aux","frame":)" + std::to_string(frame) + R"(,"path":"slot.raw"})");
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    std::ifstream raw(dir.path() / "slot.raw", std::ios::binary);
    unsigned char le[2] = {};
    raw.read(reinterpret_cast<char*>(le), 2);
    return static_cast<uint16_t>(le[0] | le[1] << 8);
}

TEST_F(GlRenderer, DisplayRingCopiesTheOpenGLSurface) {
    open(1);
    gpu_write_gp1(0x03000000u);                            // display on
    gpu_write_gp1(0x06000000u | 0x260u | (0xC60u << 12));  // 2560 dot clocks
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));       // 240 lines
    const uint16_t drawn = c15(31, 0, 0);
    struct Case {
        const char* what;
        uint32_t mode;  // GP1(08h)
        bool from_surface;
    };
    const Case cases[] = {{"15-bit", 0x08000001u, true}, {"24-bit", 0x08000011u, false}};
    uint64_t frame = 7001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gpu_write_gp1(0x08000001u);
        send({cmd(0x02, 255, 0, 0), xy(0, 0), xy(16, 16)});
        gpu_write_gp1(c.mode);
        uint16_t word = 0;
        ASSERT_EQ(gl_renderer_fbo_peek(0, 0, 1, 1, &word), 1);
        ASSERT_EQ(word, drawn);
        vram[0] = 0x1234;  // a CPU copy that does not hold the picture
        s_frame_count = frame;
        debug_server_record_display_frame();
        EXPECT_EQ(first_ring_word(frame), c.from_surface ? drawn : 0x1234);
        ++frame;
    }
}

}  // namespace
