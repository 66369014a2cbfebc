// The debug display ring copies what the OpenGL renderer drew, not the CPU
// copy of VRAM, which may lag behind it; a 24-bit picture, which the
// surfaces cannot hold, comes from the CPU copy.
#include "gl_renderer_test_support.h"

#include "debug/frame_history.h"
#include "debug/debug_server.h"
#include "debug/debug_reply.h"

#include <filesystem>
#include <fstream>
#include <vector>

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
        debug_display_ring_record_without_server_for_test(1);
        debug_server_record_display_frame();
        debug_display_ring_record_without_server_for_test(0);
        EXPECT_EQ(first_ring_word(frame), c.from_surface ? drawn : 0x1234);
        ++frame;
    }
}

// The debug server's work counts grow by what the renderer did between two
// readings: here one fill and one read-back of 4 x 2 words.
TEST_F(GlRenderer, WorkCountsGrowByWhatTheRendererDid) {
    open(1);
    const nlohmann::json a = Tamarind::test::run_debug_command(R"({"cmd":"gl_work"})");
    ASSERT_EQ(a["ok"], true) << a.dump();
    send({cmd(0x02, 255, 0, 0), xy(0, 0), xy(16, 16)});
    uint16_t words[8] = {};
    ASSERT_EQ(gl_renderer_fbo_peek(0, 0, 4, 2, words), 1);
    const nlohmann::json b = Tamarind::test::run_debug_command(R"({"cmd":"gl_work"})");
    EXPECT_EQ(b["readbacks"].get<uint64_t>() - a["readbacks"].get<uint64_t>(), 1u) << b.dump();
    EXPECT_EQ(b["readback_pixels"].get<uint64_t>() - a["readback_pixels"].get<uint64_t>(), 8u);
    EXPECT_GE(b["clears"].get<uint64_t>() + b["draws"].get<uint64_t>(),
              a["clears"].get<uint64_t>() + a["draws"].get<uint64_t>() + 1u);
}

// The ring reads the whole surface every frame; a frame in which nothing was
// drawn gives the words read before, and what is drawn, filled, copied or
// uploaded after a read is in the next one.
TEST_F(GlRenderer, WholeSurfaceReadsFollowEveryChange) {
    open(4);
    std::vector<uint16_t> first(1024 * 512), again(1024 * 512);
    send({cmd(0x02, 255, 0, 0), xy(0, 0), xy(32, 32)});
    ASSERT_EQ(gl_renderer_fbo_peek(0, 0, 1024, 512, first.data()), 1);
    EXPECT_EQ(first[0], c15(31, 0, 0));
    ASSERT_EQ(gl_renderer_fbo_peek(0, 0, 1024, 512, again.data()), 1);
    EXPECT_EQ(again, first) << "nothing changed";
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int x, y;
        uint16_t want;
    };
    const Case cases[] = {
        {"fill", {cmd(0x02, 0, 255, 0), xy(64, 0), xy(16, 16)}, 64, 0, c15(0, 31, 0)},
        {"copy", {0x80000000u, xy(64, 0), xy(128, 0), xy(16, 16)}, 128, 0, c15(0, 31, 0)},
        {"upload", {0xA0000000u, xy(200, 10), xy(2, 1), 0x7C007C00u}, 201, 10, 0x7C00},
        {"flat rectangle", {cmd(0x60, 0, 0, 255), xy(300, 20), xy(8, 8)}, 303, 23, c15(0, 0, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        send(c.words);
        ASSERT_EQ(gl_renderer_fbo_peek(0, 0, 1024, 512, again.data()), 1);
        EXPECT_EQ(again[size_t(c.y) * 1024 + size_t(c.x)], c.want);
        std::vector<uint16_t> part(16 * 16);
        ASSERT_EQ(gl_renderer_fbo_peek(c.x & ~15, c.y & ~15, 16, 16, part.data()), 1);
        EXPECT_EQ(part[size_t(c.y & 15) * 16 + size_t(c.x & 15)], c.want) << "a part read after the whole";
    }
}

}  // namespace
