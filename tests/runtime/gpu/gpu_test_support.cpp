#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "debug/frame_trace.h"
#include "runtime/core/fatal.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/mdec/mdec.h"
#include "support/temp_dir.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace Tamarind::gputest {

uint64_t batch_site_count(int flat, int site) {
    int sites[128] = {};
    uint64_t counts[128] = {};
    const int n = gl_renderer_batch_sites(flat, sites, counts, 128);
    for (int i = 0; i < n; ++i) {
        if (sites[i] == site) return counts[i];
    }
    return 0;
}

void reset_gpu() {
    gr_set_backend(0);
    sw_renderer_set_scale(1);
    sw_set_faithful_authority(0);
    sw_set_texture_filter(0);
    sw_wide_configure(0, 0);
    sw_wide_set_view(0, 0, 0, 0);
    gpu_reset_state(1);
    // The display hides rows not uploaded while a movie plays: no decode an
    // earlier test left may count as one.
    mdec_init();
    // The frame's draw-offset statistics are the host's, not the GPU's, so the
    // GPU reset keeps them: an earlier test's offsets must not count here.
    g_doff_cnt_this = g_doff_cnt_last = 0;
    g_doff_min_this = 0x7FFFFFFF;
    g_doff_max_this = -2147483647;
    g_doff_min_last = g_doff_max_last = 0;
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
}

void send(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) gpu_write_gp0(w);
}

void send(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) gpu_write_gp0(w);
}

uint16_t px(int x, int y) { return vram[y * 1024 + x]; }
void set_px(int x, int y, uint16_t value) { vram[y * 1024 + x] = value; }

void upload(int x, int y, int w, int h, const std::vector<uint16_t>& pixels) {
    send({0xA0000000u, xy(x, y), xy(w, h)});
    for (size_t i = 0; i < pixels.size(); i += 2) {
        const uint32_t lo = pixels[i];
        const uint32_t hi = i + 1 < pixels.size() ? pixels[i + 1] : 0;
        gpu_write_gp0(lo | hi << 16);
    }
}

void load_test_textures() {
    std::vector<uint16_t> clut16(16), clut256(256);
    for (int i = 0; i < 16; ++i) clut16[i] = c15(i * 2, 31 - i * 2, (i * 5) & 31);
    clut16[0] = 0;
    clut16[15] = 0x8000 | c15(31, 31, 0);
    for (int i = 0; i < 256; ++i) clut256[i] = c15(i & 31, (i >> 3) & 31, 31 - (i & 31));
    clut256[0] = 0;
    clut256[255] = 0x8000 | c15(0, 31, 31);
    upload(0, 480, 16, 1, clut16);
    upload(0, 481, 256, 1, clut256);
    std::vector<uint16_t> t4(4 * 16), t8(8 * 16), t15(16 * 16);
    for (int v = 0; v < 16; ++v) {
        for (int u = 0; u < 16; ++u) {
            const int i4 = (u / 4 + v / 4 * 3 + (u == v ? 7 : 0)) & 15;
            t4[v * 4 + u / 4] |= static_cast<uint16_t>(i4 << (4 * (u & 3)));
            const int i8 = (u * 16 + v) & 255;
            t8[v * 8 + u / 2] |= static_cast<uint16_t>(i8 << (8 * (u & 1)));
            t15[v * 16 + u] = (u + v) % 7 == 0 ? 0 : c15(u * 2, v * 2, (u ^ v) & 31);
        }
    }
    upload(640, 0, 4, 16, t4);
    upload(704, 0, 8, 16, t8);
    upload(768, 0, 16, 16, t15);
}

namespace {

uint8_t widen(int c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }

// RGBA with alpha 255 for clear mask bits and 128 for set ones: lossless.
std::vector<uint8_t> crop_rgba(int x, int y, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const uint16_t p = px((x + i) & 1023, (y + j) & 511);
            uint8_t* o = &out[(static_cast<size_t>(j) * w + i) * 4];
            o[0] = widen(p & 31);
            o[1] = widen((p >> 5) & 31);
            o[2] = widen((p >> 10) & 31);
            o[3] = (p & 0x8000) ? 128 : 255;
        }
    }
    return out;
}

}  // namespace

namespace {

std::filesystem::path expected_path(const std::string& name) {
    return std::filesystem::path(TAMARIND_SOURCE_DIR) / "tests/runtime/gpu/expected" / (name + ".png");
}

// Compares RGBA pixels with the expected image of that name.
void compare_with_expected(const std::string& name, int w, int h, const uint8_t* actual) {
    const std::filesystem::path path = expected_path(name);
    int ew = 0, eh = 0, channels = 0;
    stbi_uc* expected = stbi_load(path.c_str(), &ew, &eh, &channels, 4);
    ASSERT_NE(expected, nullptr) << "missing expected image " << path;
    ASSERT_EQ(ew, w);
    ASSERT_EQ(eh, h);
    int mismatches = 0, first_x = -1, first_y = -1;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const size_t o = (static_cast<size_t>(j) * w + i) * 4;
            if (std::equal(actual + o, actual + o + 4, expected + o)) continue;
            if (mismatches++ == 0) {
                first_x = i;
                first_y = j;
            }
        }
    }
    stbi_image_free(expected);
    EXPECT_EQ(mismatches, 0) << name << ": first difference at (" << first_x << ", " << first_y
                             << ")";
}

}  // namespace

void expect_image(const std::string& name, int x, int y, int w, int h) {
    const std::vector<uint8_t> actual = crop_rgba(x, y, w, h);
    if (std::getenv("TAMARIND_UPDATE_EXPECTED")) {
        const std::filesystem::path path = expected_path(name);
        ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, actual.data(), w * 4), 0) << path;
        return;
    }
    compare_with_expected(name, w, h, actual.data());
}

namespace {
struct FatalExit {};
[[noreturn]] void throwing_exit(int) { throw FatalExit{}; }
}  // namespace

void trace_pairs(bool on) {
    static const RenderFrameTraceHooks hooks = {
        psx_frame_trace_enabled, psx_frame_trace_open,       psx_frame_trace_add,  psx_frame_trace_attempt,
        psx_frame_trace_result,  psx_frame_trace_eye_cycles, psx_frame_trace_flag, psx_frame_trace_note,
        psx_frame_trace_commit,  psx_frame_trace_draw,       psx_frame_trace_gpu,  psx_frame_trace_gpu_sample};
    render_stereo_set_frame_trace(on ? &hooks : nullptr);
    psx_frame_trace_set_clock(nullptr);
    psx_frame_trace_reset();
    psx_frame_trace_set_enabled(on ? 1 : 0);
}

std::string output_of(int fd, const std::function<void()>& run) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* f = std::tmpfile();
    const int saved = dup(fd);
    dup2(fileno(f), fd);
    run();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved, fd);
    close(saved);
    std::rewind(f);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
}

void expect_fatal_halt(const std::function<void()>& action, const char* text) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    psx_fatal_reset_for_test();
    psx_fatal_set_exit_for_test(throwing_exit);
    EXPECT_THROW(action(), FatalExit);
    const char* reason = psx_fatal_reason();
    EXPECT_STREQ(reason ? reason : "(no halt)", text);
    psx_fatal_set_exit_for_test(nullptr);
    psx_fatal_reset_for_test();
}

void expect_frame_png(const std::string& name, int w, int h, const std::vector<uint32_t>& argb,
                      const std::filesystem::path& written) {
    ASSERT_EQ(argb.size(), static_cast<size_t>(w) * h);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
    }
    ASSERT_NE(stbi_write_png(written.c_str(), w, h, 3, rgb.data(), w * 3), 0) << written;
    if (std::getenv("TAMARIND_UPDATE_EXPECTED")) {
        std::filesystem::copy_file(written, expected_path(name),
                                   std::filesystem::copy_options::overwrite_existing);
        return;
    }
    int rw = 0, rh = 0, channels = 0;
    stbi_uc* reread = stbi_load(written.c_str(), &rw, &rh, &channels, 4);
    ASSERT_NE(reread, nullptr) << written;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    if (rw == w && rh == h) compare_with_expected(name, w, h, reread);
    stbi_image_free(reread);
}

bool wide_target(int width, int margin, int base) {
    gr_wide_configure(width, margin);
    gr_wide_set_target(base);
    int has_target = 0;
    gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
    return has_target == 1;
}

}  // namespace Tamarind::gputest
