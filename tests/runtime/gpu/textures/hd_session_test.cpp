// The texture-replacement session on the software renderer: uploads, fills
// and copies go through the real GPU model, so its hooks fire in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_test_support.h"
#include "support/hd_texture_pack_support.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/textures/hd_pack_native_internal.h"
#include "runtime/gpu/textures/hd_session_internal.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace Tamarind::gputest;
using namespace Tamarind::hdtest;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

constexpr int kHdPage = 10 | (2 << 7);  // 15-bit page at VRAM x 640

std::vector<uint16_t> block(int w, int h, uint16_t seed) {
    std::vector<uint16_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>((seed + i * 7) | 1);
    return px;
}

class HdSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gpu();
        install_renderer_log();
        gpu_hd_textures_set_second_format(nullptr);
        texture = block(16, 16, 3);
        hash = words_hash(texture);
        pack = dir / "pack";
        fs::create_directories(pack);
        write_png(pack / (key_name(hash, 0) + ".png"), 32, 32, 0x10203040u);
    }
    void TearDown() override {
        gpu_hd_textures_shutdown();
        gpu_hd_textures_set_second_format(nullptr);
        gpu_hd_textures_set_renderer_hooks(nullptr);
        reset_gpu();
    }
    void configure(const fs::path& folder, int replacements = 1, int dump = 0) {
        char msg[256] = {0};
        ASSERT_EQ(gpu_hd_textures_configure(folder.string().c_str(), replacements, dump, msg, sizeof msg), 1) << msg;
    }
    // Acquires the 15-bit draw over the texture at (640, 0), waiting for the
    // decode the first try queues.
    int acquire(GpuHdTextureImage* img, const int bounds[4], int page = kHdPage) {
        int r = 0;
        bool gave_up = false;
        Tamarind::test::wait_until([&] {
            r = gpu_hd_textures_acquire_gl_draw(static_cast<uint16_t>(page), 0, 480, bounds, 0, 0, img);
            if (r) return true;
            gpu_hd_textures_release_image(img);
            HdTextureMatch m{};
            HdTextureDrawQuery q;
            // Without a session, a query or a match nothing will come.
            gave_up = !hdsession::g_session || !hdsession::g_session->native ||
                      !hdsession::build_query(static_cast<uint16_t>(page), 0, 480, bounds, 0, &q) ||
                      hd_texture_pack_match(hdsession::g_session->native, &q, &m) != 1;
            return gave_up;
        });
        return gave_up ? 0 : r;
    }
    size_t tracked() const {
        return hdsession::g_session ? hd_texture_pack_tracking_upload_count(hdsession::g_session->native) : 0;
    }
    TempDir dir;
    fs::path pack;
    std::vector<uint16_t> texture;
    uint32_t hash = 0;
};

const int kWhole[4] = {0, 0, 15, 15};

}  // namespace

TEST_F(HdSessionTest, ConfigureWithoutFolderAndShutdown) {
    char msg[128] = "stale";
    const uint64_t g0 = gpu_hd_textures_generation();
    EXPECT_EQ(gpu_hd_textures_configure("", 0, 0, msg, sizeof msg), 1);
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(gpu_hd_textures_active(), 0);
    configure(pack);
    EXPECT_EQ(gpu_hd_textures_active(), 1);
    EXPECT_EQ(renderer_log().mode, 1);
    EXPECT_EQ(gpu_hd_textures_configure(nullptr, 1, 0, msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "Select an external texture-pack directory.");
    EXPECT_EQ(gpu_hd_textures_active(), 1);  // the session survives
    EXPECT_EQ(gpu_hd_textures_replacements_enabled(), 1);
    gpu_hd_textures_shutdown();
    EXPECT_EQ(renderer_log().mode, 0);
    EXPECT_EQ(gpu_hd_textures_active(), 0);
    EXPECT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "No texture-pack session is active.");
    const uint64_t g1 = gpu_hd_textures_generation();
    gpu_hd_textures_shutdown();
    EXPECT_EQ(gpu_hd_textures_generation(), g1 + 1);
    EXPECT_EQ(g1, g0 + 3);  // the empty configure ended a session too
}

TEST_F(HdSessionTest, FolderFormatsAndTheirFolders) {
    char msg[256];
    // Native signs with a broken pack report the pack's own message.
    fs::create_directories(dir / "signs");
    write_file(dir / "signs" / "Hashes.ini", "");
    EXPECT_EQ(gpu_hd_textures_configure((dir / "signs").string().c_str(), 1, 0, msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "pack root must contain exactly one *-texture-replacements directory");

    // Without a second format, a folder that is no native pack cannot open.
    fs::create_directories(dir / "other" / "replacements");
    const fs::path selected = dir / "other" / "replacements";
    EXPECT_EQ(gpu_hd_textures_configure(selected.string().c_str(), 1, 0, msg, sizeof msg), 0);
    EXPECT_FALSE(fs::exists(dir / "other" / "dumps"));

    // With it, the pack root is the parent of a selected replacements folder.
    install_fake_second();
    configure(selected);
    EXPECT_TRUE(fs::is_directory(dir / "other" / "dumps"));
    EXPECT_FALSE(fs::exists(selected / "dumps"));
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.format, 2);

    // A native pack still gets the second format's object, but no folders.
    configure(pack);
    EXPECT_FALSE(fs::exists(pack / "dumps"));
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.format, 1);
    EXPECT_EQ(d.replacement_count, 1u);
    EXPECT_EQ(fake_second().creates, 2);
}

// The pack's notes go to standard error with their control bytes shown as
// '?': a config.yaml cannot send escape sequences to the terminal.
TEST_F(HdSessionTest, APacksNotesReachTheTerminalWithoutControlBytes) {
    fs::create_directories(dir / "notes" / "replacements");
    install_fake_second();
    fake_second().diagnostic = "alias \x1b]0;title\x07 line\r\n ok";
    testing::internal::CaptureStderr();
    configure(dir / "notes" / "replacements");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tamarind: texture pack: alias ?]0;title? line?? ok\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
}

TEST_F(HdSessionTest, NativeReplacementFollowsUploadsFillsAndReloads) {
    configure(pack);
    GpuHdTextureImage img{};
    EXPECT_EQ(gpu_hd_textures_acquire_gl_draw(kHdPage, 0, 480, kWhole, 0, 0, &img), 0);
    upload(640, 0, 16, 16, texture);
    EXPECT_EQ(tracked(), 1u);
    ASSERT_EQ(acquire(&img, kWhole), 1);
    EXPECT_EQ(img.kind, 1);
    EXPECT_EQ(img.width, 32u);
    EXPECT_EQ(img.span_u, 16u);
    EXPECT_EQ(img.span_v, 16u);
    EXPECT_EQ(img.origin_u, 0);
    EXPECT_EQ(img.cache_key, static_cast<uint64_t>(hash) << 32);
    EXPECT_EQ(img.generation, gpu_hd_textures_generation());
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(img.pixels[0], 0x10);
    gpu_hd_textures_release_image(&img);
    EXPECT_EQ(img.holder, nullptr);

    // A draw inside the texture is placed by its offset.
    const int inner[4] = {4, 2, 9, 7};
    ASSERT_EQ(acquire(&img, inner), 1);
    EXPECT_EQ(img.origin_u, 0);
    EXPECT_EQ(img.origin_v, 0);
    gpu_hd_textures_release_image(&img);

    // A reload keeps the tracking: the texture is still recognised.
    char msg[128];
    ASSERT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 1) << msg;
    EXPECT_EQ(tracked(), 1u);
    ASSERT_EQ(acquire(&img, kWhole), 1);
    gpu_hd_textures_release_image(&img);

    // Another folder with the same pack starts from nothing.
    fs::copy(pack, dir / "copy");
    configure(dir / "copy");
    EXPECT_EQ(tracked(), 0u);
    upload(640, 0, 16, 16, texture);
    ASSERT_EQ(acquire(&img, kWhole), 1);
    gpu_hd_textures_release_image(&img);

    // A fill over one texel cuts the upload: the draw is no longer covered.
    send({0x02000000u, xy(640, 0), xy(16, 1)});
    EXPECT_EQ(gpu_hd_textures_acquire_gl_draw(kHdPage, 0, 480, kWhole, 0, 0, &img), 0);
    EXPECT_EQ(img.pixels, nullptr);

    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    EXPECT_GE(d.matched_draws, 1u);
    EXPECT_GE(d.ready_draws, 1u);
    EXPECT_GT(d.draw_queries, d.ready_draws);
}

TEST_F(HdSessionTest, IndexEntryGivesKindFive) {
    const std::vector<uint16_t> indices = block(4, 16, 9);  // 16 x 16 texels at 4 bits
    const uint32_t index_hash = words_hash(indices);
    write_png(pack / (key_name(index_hash, HD_TEXTURE_INDEX_CLUT) + ".png"), 16, 16);
    configure(pack);
    upload(640, 0, 4, 16, indices);
    GpuHdTextureImage img{};
    ASSERT_EQ(acquire(&img, kWhole, 10), 1);
    EXPECT_EQ(img.kind, 5);
    EXPECT_EQ(img.span_u, 16u);
    gpu_hd_textures_release_image(&img);
}

// A draw inside a paletted texture is placed by the texture's own texels:
// the word offset times the texels per word plus the texel within the word.
TEST_F(HdSessionTest, APalettedDrawInsideItsTextureIsPlacedByTexels) {
    const struct {
        int page;     // page 10 at VRAM x 640, in the mode below
        int words;    // words per row of a 16-texel texture
    } cases[] = {{10, 4}, {10 | (1 << 7), 8}};
    for (const auto& c : cases) {
        const std::vector<uint16_t> indices = block(c.words, 16, static_cast<uint16_t>(11 + c.words));
        const uint32_t index_hash = words_hash(indices);
        write_png(pack / (key_name(index_hash, HD_TEXTURE_INDEX_CLUT) + ".png"), 32, 32);
        configure(pack);
        upload(640, 0, c.words, 16, indices);
        const int inner[4] = {5, 2, 9, 7};
        GpuHdTextureImage img{};
        ASSERT_EQ(acquire(&img, inner, c.page), 1) << c.words;
        EXPECT_EQ(img.kind, 5);
        EXPECT_EQ(img.span_u, 16u) << c.words;
        EXPECT_EQ(img.span_v, 16u);
        EXPECT_EQ(img.origin_u, 0) << c.words;
        EXPECT_EQ(img.origin_v, 0) << c.words;
        gpu_hd_textures_release_image(&img);
        gpu_hd_textures_shutdown();
    }
}

// With a native pack the second format only writes dumps: its replacement
// for the draw is never asked for, even where the native pack has none.
TEST_F(HdSessionTest, WithANativePackTheSecondFormatOnlyDumps) {
    install_fake_second();
    FakePart cover;
    cover.part.handle = 3;
    cover.part.dest_w = cover.part.span_u = 16;
    cover.part.dest_h = cover.part.span_v = 16;
    cover.width = cover.height = 16;
    cover.rgba.assign(16 * 16 * 4, 255);
    fake_second().parts = {cover};
    configure(pack, 1, 1);
    GpuHdTextureImage img{};
    EXPECT_EQ(gpu_hd_textures_acquire_gl_draw(kHdPage, 0, 480, kWhole, 0, 0, &img), 0) << "nothing native uploaded";
    EXPECT_EQ(fake_second().dumps, 1);
    gpu_hd_textures_release_image(&img);
    upload(640, 0, 16, 16, texture);
    ASSERT_EQ(acquire(&img, kWhole), 1);
    EXPECT_EQ(img.kind, 1);
    EXPECT_GE(fake_second().dumps, 2);
    gpu_hd_textures_release_image(&img);
}

TEST_F(HdSessionTest, UploadHooksResetWrapAndRemember) {
    configure(pack);
    upload(0, 0, 8, 8, block(8, 8, 1));
    ASSERT_EQ(tracked(), 1u);
    // A whole-VRAM upload resets instead of recording.
    gpu_hd_textures_track_upload(0, 0, 1024, 512, nullptr);
    EXPECT_EQ(tracked(), 0u);
    gpu_hd_textures_track_upload(0, 0, 1024, 511, nullptr);
    EXPECT_EQ(tracked(), 1u);
    gpu_hd_textures_reset_tracking();

    // Copied with wrap-around, recorded at x 1000.
    upload(1000, 20, 64, 2, block(64, 2, 5));
    ASSERT_EQ(tracked(), 1u);
    const auto& up = hdsession::g_session->native->uploads[0];
    EXPECT_EQ(up.fragments[0].x, 1000u);
    EXPECT_EQ(up.hash, words_hash(block(64, 2, 5)));

    // Invalidate with w 0 does nothing; a copy with w 0 resets.
    gpu_hd_textures_invalidate(1000, 20, 0, 2);
    EXPECT_EQ(tracked(), 1u);
    gpu_hd_textures_begin_copy(0, 0, 0, 0, 0, 2);
    EXPECT_EQ(tracked(), 0u);

    // Only uploads of known textures are remembered, each rectangle once.
    auto& remembered = hdsession::g_session->remembered;
    upload(640, 0, 16, 16, texture);
    upload(640, 0, 16, 16, texture);
    upload(0, 100, 8, 8, block(8, 8, 1));
    ASSERT_EQ(remembered.size(), 1u);
    // 257 distinct rectangles with the known texture keep the newest 256.
    for (int i = 0; i < 257; ++i) {
        const int x = (i % 64) * 16, y = 200 + (i / 64) * 16;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) set_px(x + c, y + r, texture[r * 16 + c]);
        gpu_hd_textures_track_upload(x, y, 16, 16, nullptr);
    }
    ASSERT_EQ(remembered.size(), 256u);
    EXPECT_EQ(remembered.front().x, 16 * 1);
    EXPECT_EQ(remembered.back().y, 200 + 4 * 16);
}

TEST_F(HdSessionTest, RememberedTexelsStayWithinOneVram) {
    // Zero VRAM: known hashes for a 1000 x 512 and a 128 x 128 upload.
    const std::vector<uint16_t> big(1000 * 512, 0), small(128 * 128, 0);
    write_png(pack / (key_name(words_hash(big), 0) + ".png"), 1, 1);
    write_png(pack / (key_name(words_hash(small), 0) + ".png"), 1, 1);
    configure(pack);
    auto& remembered = hdsession::g_session->remembered;
    gpu_hd_textures_track_upload(0, 0, 1000, 512, nullptr);
    ASSERT_EQ(remembered.size(), 1u);  // alone it stays, whatever its size
    gpu_hd_textures_track_upload(0, 0, 128, 128, nullptr);
    ASSERT_EQ(remembered.size(), 1u);
    EXPECT_EQ(remembered[0].w, 128);
}

TEST_F(HdSessionTest, RestageRetracksRememberedUploadsWhoseTexelsStillMatch) {
    configure(pack);
    upload(640, 0, 16, 16, texture);
    upload(640, 100, 16, 16, texture);
    ASSERT_EQ(tracked(), 2u);
    // VRAM restored from elsewhere: one copy changed, the hooks did not see it.
    set_px(640, 100, 0x7FFF);
    gpu_hd_textures_restage();
    ASSERT_EQ(tracked(), 1u);
    EXPECT_EQ(hdsession::g_session->native->uploads[0].fragments[0].y, 0u);
    EXPECT_EQ(hdsession::g_session->remembered.size(), 2u);
}

// A rectangle that cannot be copied out of VRAM during a restage resets all
// tracking and ends it, as an upload that cannot be copied does.
TEST_F(HdSessionTest, ARestageThatCannotCopyARectangleTracksNothing) {
    configure(pack);
    upload(640, 0, 16, 16, texture);
    upload(640, 100, 16, 16, texture);
    upload(640, 200, 16, 16, texture);
    ASSERT_EQ(tracked(), 3u);
    hdsession::g_block_copies_left_for_test = 1;
    gpu_hd_textures_restage();
    hdsession::g_block_copies_left_for_test = -1;
    EXPECT_EQ(tracked(), 0u);
    EXPECT_EQ(hdsession::g_session->remembered.size(), 3u) << "the list itself is kept";
    gpu_hd_textures_restage();
    EXPECT_EQ(tracked(), 3u);
}

// The dump writer learns whether the draw blends, not the page's blend mode:
// an opaque draw in a page set to mode 2 dumps as opaque.
TEST_F(HdSessionTest, ObservedDrawsTellTheDumpWriterWhetherTheyBlend) {
    install_fake_second();
    configure(pack, 0, 1);
    const uint32_t page_mode2 = 0xE1000000u | kHdPage | (2u << 5);
    send({page_mode2, 0x65000000u, xy(0, 0), uvw(0, 0, 480 << 6), xy(16, 16)});
    ASSERT_EQ(fake_second().dumps, 1);
    EXPECT_EQ(fake_second().last_dump_semi, 0);
    send({page_mode2, 0x67000000u, xy(0, 0), uvw(0, 0, 480 << 6), xy(16, 16)});
    ASSERT_EQ(fake_second().dumps, 2);
    EXPECT_EQ(fake_second().last_dump_semi, 1);
}

TEST_F(HdSessionTest, ObservedDrawsReachTheDumpWriter) {
    install_fake_second();
    configure(pack, 0, 1);
    GpuHdTextureDiag d{};
    const int32_t bad[4] = {5, 0, 4, 3};
    gpu_hd_textures_observe_draw(kHdPage, 0, 480, bad, 0, 0);
    gpu_hd_textures_observe_draw(0x180, 0, 480, kWhole, 0, 0);
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.draw_queries, 0u);
    // A textured rectangle through GP0 is observed on the software renderer.
    send({0xE1000000u | kHdPage, 0x65000000u, xy(0, 0), uvw(0, 0, 480 << 6), xy(16, 16)});
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.draw_queries, 1u);
    EXPECT_EQ(fake_second().dumps, 1);

    // The dump writer fails: dumping stops, the switch stays on.
    fake_second().dump_result = -1;
    fake_second().dump_message = "disk full";
    gpu_hd_textures_observe_draw(kHdPage, 0, 480, kWhole, 0, 0);
    gpu_hd_textures_observe_draw(kHdPage, 0, 480, kWhole, 0, 0);
    EXPECT_EQ(fake_second().dumps, 2);
    EXPECT_EQ(gpu_hd_textures_dump_enabled(), 1);
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.dump, 0);
    EXPECT_STREQ(d.diagnostic, "disk full");
    const char* first = d.diagnostic;
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.diagnostic, first);
    fake_second().diagnostic = "pack note";
    gpu_hd_textures_get_diag(&d);
    EXPECT_STREQ(d.diagnostic, "pack note; disk full");
    EXPECT_STREQ(first, "disk full");  // older texts stay alive

    // Switching off with a failing flush keeps the switch on.
    fake_second().flush_result = -1;
    gpu_hd_textures_set_dump_enabled(0);
    EXPECT_EQ(gpu_hd_textures_dump_enabled(), 1);
    EXPECT_EQ(renderer_log().labels.back(), "hd_set_dump");
    fake_second().flush_result = 1;
    gpu_hd_textures_set_dump_enabled(0);
    EXPECT_EQ(gpu_hd_textures_dump_enabled(), 0);
    EXPECT_EQ(renderer_log().mode, 0);
}

// The renderer layer tells texture replacement only of what a primitive drew
// inside the drawing area: a triangle wholly outside cuts no upload, one
// partly inside cuts only what lies inside.
TEST_F(HdSessionTest, DrawsInvalidateOnlyTheirPartInsideTheDrawingArea) {
    configure(pack);
    upload(640, 0, 16, 16, texture);
    GpuHdTextureImage img{};
    const auto covered = [&] {
        const int r = acquire(&img, kWhole);
        gpu_hd_textures_release_image(&img);
        return r;
    };
    ASSERT_EQ(covered(), 1);
    gr_set_draw_area(0, 0, 639, 511);
    gr_draw_flat_triangle(645, 2, 650, 2, 645, 8, 0x1F);
    EXPECT_EQ(covered(), 1) << "wholly outside";
    gr_draw_flat_triangle(630, 0, 650, 0, 630, 10, 0x1F);
    gr_draw_shaded_line(600, 5, 0x1F, 700, 5, 0x3E0);
    gr_draw_textured_rect(620, 0, 40, 16, 0, 0, 0, 480, kHdPage);
    EXPECT_EQ(covered(), 1) << "the parts inside end at x 639";
    gr_set_draw_area(0, 0, 640, 511);
    gr_draw_line(700, 3, 600, 3, 0x1F);
    EXPECT_EQ(covered(), 0) << "the column at x 640 is inside now";
}

// A textured triangle is observed with the last texel along its increasing
// direction left out, unless it was announced with valid perspective
// weights, all of them positive; the announcement lasts one triangle.
TEST_F(HdSessionTest, ObservedTrianglesKeepTheirLastTexelOnlyWithValidPerspective) {
    install_fake_second();
    configure(pack, 0, 1);
    gr_set_draw_area(0, 0, 1023, 511);
    const struct {
        int announce;  // 0: nothing, 1: weights 1, 0, 1, 2: weights 1, 1, 1
        int u_max;
    } cases[] = {{0, 29}, {1, 29}, {2, 30}, {0, 29}};
    for (const auto& c : cases) {
        if (c.announce) gr_set_perspective_triangle(1, 1.0f, c.announce == 2 ? 1.0f : 0.0f, 1.0f);
        const int dumps = fake_second().dumps;
        gr_draw_textured_triangle(0, 0, 10, 0, 20, 0, 30, 0, 0, 20, 10, 0, 0, 480, kHdPage);
        ASSERT_EQ(fake_second().dumps, dumps + 1);
        EXPECT_EQ(fake_second().last_dump_query.u_min, 10) << c.announce;
        EXPECT_EQ(fake_second().last_dump_query.u_max, c.u_max) << c.announce;
        EXPECT_EQ(fake_second().last_dump_query.v_max, 0) << c.announce;
    }
}

TEST_F(HdSessionTest, TextureWindowNarrowsTheQuery) {
    configure(pack);
    HdTextureDrawQuery q{};
    const int b[4] = {3, 10, 40, 20};
    ASSERT_TRUE(hdsession::build_query(kHdPage, 0, 0, b, 0, &q));
    EXPECT_EQ(q.u_min, 3);
    EXPECT_EQ(q.u_max, 40);
    ASSERT_TRUE(hdsession::build_query(kHdPage, 0, 0, b, 31, &q));  // mask 31 in x, offset 0
    EXPECT_EQ(q.u_min, 0);
    EXPECT_EQ(q.u_max, 7);
    EXPECT_EQ(q.v_min, 10);
    EXPECT_EQ(q.page_x, 640);
    EXPECT_FALSE(hdsession::build_query(0x180, 0, 0, b, 0, &q));
}

TEST_F(HdSessionTest, ResidencyRoundTripAndRefusals) {
    configure(pack);
    upload(640, 0, 16, 16, texture);
    void* blob = nullptr;
    size_t size = 0;
    ASSERT_EQ(gpu_hd_textures_residency_save(&blob, &size), 1);
    ASSERT_GE(size, 16u);
    EXPECT_EQ(std::memcmp(blob, "PHDR", 4), 0);
    std::vector<uint8_t> saved(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + size);
    std::free(blob);
    EXPECT_EQ(gpu_hd_textures_residency_save(nullptr, &size), 0);
    EXPECT_EQ(size, 0u);

    gpu_hd_textures_reset_tracking();
    ASSERT_EQ(tracked(), 0u);
    ASSERT_EQ(gpu_hd_textures_residency_load(saved.data(), saved.size()), 1);
    EXPECT_EQ(tracked(), 1u);

    EXPECT_EQ(gpu_hd_textures_residency_load(saved.data(), 16), 0);  // an empty state is no state
    std::vector<uint8_t> other_vram = saved;
    set_px(0, 500, 1);  // VRAM is not what was saved
    EXPECT_EQ(gpu_hd_textures_residency_load(saved.data(), saved.size()), 0);
    set_px(0, 500, 0);
    EXPECT_EQ(gpu_hd_textures_residency_load(saved.data(), saved.size()), 1);

    // One image more: another identity.
    write_png(pack / "1-1.png", 1, 1);
    configure(pack);
    EXPECT_EQ(gpu_hd_textures_residency_load(saved.data(), saved.size()), 0);

    // A second-format session has no residency.
    install_fake_second();
    fs::create_directories(dir / "second");
    configure(dir / "second");
    EXPECT_EQ(gpu_hd_textures_residency_save(&blob, &size), 0);
    EXPECT_EQ(blob, nullptr);
}

// Each header field and the length are checked before the tracking is
// touched: a refused record leaves the tracking as it was (here: empty).
TEST_F(HdSessionTest, AResidencyRecordWithADamagedHeaderIsRefused) {
    configure(pack);
    upload(640, 0, 16, 16, texture);
    void* blob = reinterpret_cast<void*>(1);
    EXPECT_EQ(gpu_hd_textures_residency_save(&blob, nullptr), 0);
    EXPECT_EQ(blob, nullptr) << "the present out-pointer is cleared";
    size_t size = 0;
    ASSERT_EQ(gpu_hd_textures_residency_save(&blob, &size), 1);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + size);
    std::free(blob);
    // The layout other subsystems store: magic, version 2, the VRAM digest,
    // the pack's identity (little-endian words), then the tracking state.
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(saved[at]) | static_cast<uint32_t>(saved[at + 1]) << 8 |
               static_cast<uint32_t>(saved[at + 2]) << 16 | static_cast<uint32_t>(saved[at + 3]) << 24;
    };
    EXPECT_EQ(word(4), 2u) << "version 2";
    EXPECT_EQ(word(8), hd_texture_crc32_words_le(hdsession::g_native_vram, HD_TEXTURE_VRAM_WORDS));
    EXPECT_EQ(word(12), hd_texture_pack_identity(hdsession::g_session->native));
    void* state = nullptr;
    size_t state_size = 0;
    ASSERT_EQ(hd_texture_pack_tracking_state_save(hdsession::g_session->native, &state, &state_size), 1);
    ASSERT_EQ(saved.size(), 16 + state_size);
    EXPECT_EQ(std::memcmp(saved.data() + 16, state, state_size), 0);
    std::free(state);
    gpu_hd_textures_reset_tracking();
    ASSERT_EQ(tracked(), 0u);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t length;
    } cases[] = {
        {"magic", 0, 'Q', saved.size()},  {"version 1", 4, 1, saved.size()},     {"version 3", 4, 3, saved.size()},
        {"identity", 12, 0x5A, saved.size()}, {"digest", 8, 0x5A, saved.size()}, {"15 bytes", 0, 'P', 15},
        {"cut state", 0, 'P', saved.size() - 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = saved;
        damaged[c.at] = c.at == 8 || c.at == 12 ? static_cast<uint8_t>(damaged[c.at] ^ c.value) : c.value;
        EXPECT_EQ(gpu_hd_textures_residency_load(damaged.data(), c.length), 0) << c.what;
        EXPECT_EQ(tracked(), 0u) << c.what;
    }
    EXPECT_EQ(gpu_hd_textures_residency_load(nullptr, saved.size()), 0);
    ASSERT_EQ(gpu_hd_textures_residency_load(saved.data(), saved.size()), 1);
    EXPECT_EQ(tracked(), 1u) << "the whole record is taken";
}

TEST_F(HdSessionTest, ReconfigureFailuresKeepTheOldSession) {
    install_fake_second();
    configure(pack, 1, 1);
    upload(640, 0, 16, 16, texture);
    char msg[256];
    // The old session's dumps cannot be flushed: it stays, with the message.
    fake_second().flush_result = -1;
    EXPECT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "flush refused");
    ASSERT_TRUE(hdsession::g_session);
    EXPECT_EQ(hdsession::g_session->message, "flush refused");
    fake_second().flush_result = 1;
    // Carrying the second format's tracking over fails.
    fake_second().copy_tracking_result = 0;
    const HdTexturePack* before = hdsession::g_session->native;
    EXPECT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "Could not preserve texture-upload tracking during reload.");
    EXPECT_EQ(hdsession::g_session->native, before);
    EXPECT_EQ(tracked(), 1u);
    fake_second().copy_tracking_result = 1;
    ASSERT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 1) << msg;
    EXPECT_EQ(tracked(), 1u);
}

// A reload carries upload tracking over only from a session that had a
// switch on: one whose dumping was switched off (both switches off now)
// starts the reloaded session from nothing.
TEST_F(HdSessionTest, AReloadOfAnInactiveSessionCarriesNoTracking) {
    install_fake_second();
    configure(pack, 0, 1);
    upload(640, 0, 16, 16, texture);
    ASSERT_EQ(tracked(), 1u);
    char msg[256];
    ASSERT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 1) << msg;
    EXPECT_EQ(tracked(), 1u) << "dumping on: carried";
    gpu_hd_textures_set_dump_enabled(0);
    ASSERT_EQ(gpu_hd_textures_active(), 0);
    ASSERT_EQ(gpu_hd_textures_reload(msg, sizeof msg), 1) << msg;
    EXPECT_EQ(tracked(), 0u);
    EXPECT_EQ(gpu_hd_textures_active(), 0);
}

TEST_F(HdSessionTest, VramCopiesThroughTheGpu) {
    install_fake_second();
    configure(pack);
    upload(640, 0, 16, 16, texture);
    upload(700, 0, 16, 16, block(16, 16, 40));
    ASSERT_EQ(tracked(), 2u);
    // A copy onto the second block cuts it; the first is untouched.
    send({0x80000000u, xy(640, 0), xy(708, 0), xy(8, 8)});
    ASSERT_EQ(tracked(), 2u);
    EXPECT_EQ(hdsession::g_session->native->uploads[1].fragments.size(), 2u);
    EXPECT_FALSE(hdsession::g_session->copy_tracked);  // closed by the end of the copy
    // The second format cannot complete a copy it followed: all tracking goes.
    fake_second().end_copy_result = -1;
    send({0x80000000u, xy(640, 0), xy(708, 100), xy(8, 8)});
    EXPECT_EQ(tracked(), 0u);
    EXPECT_GE(fake_second().resets, 1);
}

TEST_F(HdSessionTest, UploadListingParksTheRenderThreadFirst) {
    char text[512];
    // Without a session nothing is read, so nothing is parked.
    EXPECT_EQ(gpu_hd_textures_debug_uploads_at(0, 0, text, sizeof text), 0u);
    EXPECT_EQ(renderer_log().halts, 0);
    configure(pack);
    upload(640, 0, 16, 16, texture);
    renderer_log().labels.clear();
    const int before = renderer_log().halts;
    EXPECT_EQ(gpu_hd_textures_debug_uploads_at(641, 1, text, sizeof text), 1u);
    EXPECT_EQ(renderer_log().halts, before + 1);
    ASSERT_EQ(renderer_log().labels.size(), 1u);
    EXPECT_EQ(renderer_log().labels[0], "hd_uploads");
    EXPECT_NE(std::strstr(text, "\"in_pack\":1"), nullptr) << text;
}

// A residency record is loaded from the emulation thread: the render thread
// is parked before the VRAM digest is taken and the tracking replaced.
TEST_F(HdSessionTest, ResidencyLoadParksTheRenderThreadFirst) {
    const uint8_t none[16] = {'P', 'H', 'D', 'R', 2};
    // Without a session nothing is read, so nothing is parked.
    EXPECT_EQ(gpu_hd_textures_residency_load(none, sizeof none), 0);
    EXPECT_EQ(renderer_log().halts, 0);
    configure(pack);
    upload(640, 0, 16, 16, texture);
    void* blob = nullptr;
    size_t size = 0;
    ASSERT_EQ(gpu_hd_textures_residency_save(&blob, &size), 1);
    std::vector<uint8_t> saved(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + size);
    std::free(blob);
    gpu_hd_textures_reset_tracking();
    renderer_log().labels.clear();
    const int before = renderer_log().halts;
    ASSERT_EQ(gpu_hd_textures_residency_load(saved.data(), saved.size()), 1);
    EXPECT_EQ(tracked(), 1u);
    EXPECT_EQ(renderer_log().halts, before + 1);
    ASSERT_EQ(renderer_log().labels.size(), 1u);
    EXPECT_EQ(renderer_log().labels[0], "hd_residency");
}
