// Texture dumps of Duck-format packs: what draws record, the names and
// pixels written, the history, sticky failures, and a repainted dump found
// again as a replacement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_image.h"
#include "runtime/gpu/textures/hdpack_test_support.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

using hdpack_test::blank_vram;
using hdpack_test::PackHandle;
using hdpack_test::query;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::vector<fs::path> dumps(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "dumps", ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

DecodedTextureImage load(const fs::path& file) {
    const std::string s = read_file(file);
    DecodedTextureImage d;
    std::string error;
    EXPECT_TRUE(texture_image_decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), 64u << 20, d, error)) << error;
    return d;
}

// A 4-bit texture of 4 x 16 words (16 x 16 texels) at (64, 0) using indices
// 3..9, with a palette at (0, 480) whose entry i is colour i * 0x0421.
void p4_texture(std::vector<uint16_t>& vram, unsigned words) {
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < words; ++x) {
            uint16_t w = 0;
            for (unsigned k = 0; k < 4; ++k) w |= static_cast<uint16_t>((3 + (x * 4 + k + y) % 7) << (4 * k));
            vram[y * 1024 + 64 + x] = w;
        }
    for (unsigned i = 0; i < 16; ++i) vram[480 * 1024 + i] = static_cast<uint16_t>(i * 0x0421);
}

TEST(DuckTextureDumpPolicy, ThresholdsNamesAndReducedPalettes) {
    for (unsigned words : {4u, 3u}) {
        TempDir dir;
        auto vram = blank_vram();
        p4_texture(vram, words);
        PackHandle p(dir.path());
        ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 0, static_cast<uint16_t>(words), 16, vram.data(), vram.size()), 1);
        const auto q = query(vram, 64, 0, 0, 0, static_cast<uint8_t>(words * 4 - 1), 0, 15, 0, 480);
        char msg[256] = {};
        EXPECT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1) << msg;
        EXPECT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 0) << "nothing new";
        DuckTexturePackInfo pending{};
        duck_texture_pack_get_info(p, &pending);
        EXPECT_EQ(pending.pending_dump_sources, 1u);
        EXPECT_EQ(pending.pending_usages, 1u);
        EXPECT_EQ(pending.source_bytes, words * 16 * 2);
        ASSERT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), 1) << msg;
        EXPECT_EQ(p->usage_count, 0u) << "a flush clears the records, skipped ones too";
        const auto files = dumps(dir.path());
        if (words == 3) {
            EXPECT_TRUE(files.empty()) << "12 texels are under the width threshold";
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        DuckTextureKey key{};
        ASSERT_EQ(duck_texture_parse_name(files[0].filename().string().c_str(), &key), 1) << files[0];
        EXPECT_EQ(key.kind, 0);
        EXPECT_EQ(key.palette_min, 3);
        EXPECT_EQ(key.palette_max, 9);
        EXPECT_EQ(key.palette_hash, duck_texture_hash_words_le(&vram[480 * 1024], 7)) << "entries 0..6";
        EXPECT_EQ(key.texture_hash, duck_texture_hash_rect(vram.data(), vram.size(), 64, 0, 4, 16));
        EXPECT_EQ(key.width, 16);
        const DecodedTextureImage im = load(files[0]);
        ASSERT_EQ(im.width, 16u);
        // Texel (0, 0) is index 3: colour 0x0C63, each channel 3 -> (3 * 255 + 15) / 31 = 25.
        EXPECT_EQ(im.pixels[0], 25);
        EXPECT_EQ(im.pixels[3], 255);
        DuckTexturePackInfo info{};
        duck_texture_pack_get_info(p, &info);
        EXPECT_EQ(info.dumped_count, 1u);
    }
}

TEST(DuckTextureDumpPolicy, DirectColourAlphaAndForcedAlpha) {
    for (bool force : {false, true}) {
        TempDir dir;
        auto vram = blank_vram();
        const uint16_t colours[4] = {0x0000, 0x8000, 0x7FFF, 16};
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 16; ++x) vram[y * 1024 + 256 + x] = colours[x % 4];
        PackHandle p(dir.path());
        p->config.dump_texture_force_alpha_channel = force;
        ASSERT_EQ(duck_texture_pack_track_upload(p, 256, 0, 16, 16, vram.data(), vram.size()), 1);
        const auto q = query(vram, 256, 0, 2, 0, 15, 0, 15);
        char msg[256] = {};
        EXPECT_EQ(duck_texture_pack_dump_draw(p, &q, 1, msg, sizeof msg), 0) << "C16 dumping is off";
        p->config.dump_c16_textures = true;
        ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 1, msg, sizeof msg), 1) << msg;
        ASSERT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), 1) << msg;
        const auto files = dumps(dir.path());
        ASSERT_EQ(files.size(), 1u);
        DuckTextureKey key{};
        ASSERT_EQ(duck_texture_parse_name(files[0].filename().string().c_str(), &key), 1);
        EXPECT_EQ(key.semi_transparent, force ? 0 : 1);
        const DecodedTextureImage im = load(files[0]);
        const uint8_t* px = im.pixels.data();
        const uint8_t want[16] = {0, 0, 0, static_cast<uint8_t>(force ? 255 : 0),
                                  0, 0, 0, static_cast<uint8_t>(force ? 255 : 143),
                                  255, 255, 255, 255,
                                  132, 0, 0, 255};
        EXPECT_EQ(std::vector<uint8_t>(px, px + 16), std::vector<uint8_t>(want, want + 16));
    }
}

TEST(DuckTextureDumpPolicy, PagesHistoryAndStickyFailures) {
    TempDir dir;
    auto vram = blank_vram();
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; ++x) vram[y * 1024 + 512 + x] = static_cast<uint16_t>(x + y * 3);
    PackHandle p(dir.path());
    p->config.dump_texture_pages = true;
    p->config.dump_full_texture_pages = true;
    p->config.dump_c16_textures = true;
    char msg[256] = {};
    auto q = query(vram, 512, 0, 2, 0, 15, 0, 15);
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1) << msg;
    ASSERT_EQ(duck_texture_pack_checkpoint_dumps(p, msg, sizeof msg), 1);
    q.u_max = 100;
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1) << "the record grows";
    ASSERT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), 1);
    ASSERT_EQ(dumps(dir.path()).size(), 1u) << "a whole-page name is written once";
    DuckTextureKey key{};
    ASSERT_EQ(duck_texture_parse_name(dumps(dir.path())[0].filename().string().c_str(), &key), 1);
    EXPECT_EQ(key.kind, 1);
    EXPECT_EQ(key.width, 256);
    // A name in the history is not queued again, even after its file is gone.
    fs::remove_all(dir / "dumps");
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1);
    ASSERT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), 1);
    EXPECT_TRUE(dumps(dir.path()).empty());
    // The dumps folder cannot be made: the worker's failure sticks.
    write_file(dir / "dumps", "a file");
    duck_texture_pack_reset_dump(p);
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1);
    EXPECT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), -1);
    EXPECT_EQ(std::string(msg).rfind("cannot create texture dump directory: ", 0), 0u) << msg;
    std::memset(msg, 0, sizeof msg);
    EXPECT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), -1);
    EXPECT_EQ(std::string(msg).rfind("cannot create texture dump directory: ", 0), 0u) << msg;
    DuckTexturePackInfo info{};
    duck_texture_pack_get_info(p, &info);
    EXPECT_NE(std::string(info.info_text).find("cannot create texture dump directory"), std::string::npos);
    fs::remove(dir / "dumps");
    duck_texture_pack_reset_dump(p);
    EXPECT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1);
    EXPECT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), 1) << msg;
    EXPECT_EQ(dumps(dir.path()).size(), 1u);
}

TEST(DuckTextureDumpPolicy, CheckpointsWaitASecondAndEvery256thCall) {
    TempDir dir;
    auto vram = blank_vram();
    p4_texture(vram, 4);
    PackHandle p(dir.path());
    ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 0, 4, 16, vram.data(), vram.size()), 1);
    const auto q = query(vram, 64, 0, 0, 0, 15, 0, 15, 0, 480);
    char msg[64];
    for (int i = 0; i < 256; ++i) duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg);
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        EXPECT_EQ(p->dumped_count, 0u) << "not within the first second";
    }
    p->next_checkpoint = std::chrono::steady_clock::now();
    for (int i = 0; i < 255; ++i) duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg);
    EXPECT_EQ(p->dumped_count, 0u);
    duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg);
    EXPECT_EQ(p->dumped_count, 1u) << "the 512th call checkpoints";
    EXPECT_EQ(p->usage_count, 1u) << "a checkpoint keeps its records";
}

// Eight dumps waiting fill the queue: the next one waits for the worker to
// write one, and nothing is dropped.
TEST(DuckTextureDumpPolicy, AFullQueueWaitsForTheWorkerAndDropsNothing) {
    TempDir dir;
    auto vram = blank_vram();
    p4_texture(vram, 4);
    PackHandle p(dir.path());
    ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 0, 4, 16, vram.data(), vram.size()), 1);
    const auto q = query(vram, 64, 0, 0, 0, 15, 0, 15, 0, 480);
    char msg[256] = {};
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1) << msg;
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        ASSERT_FALSE(p->worker.thread.joinable()) << "the worker starts with the first queued dump";
        auto pixel = std::make_shared<duck_pack::Image>();
        pixel->width = pixel->height = 1;
        pixel->pixels = {1, 2, 3, 255};
        for (int i = 0; i < 8; ++i) {
            p->worker.dump_queue.push_back(duck_pack::Dump{dir / "dumps" / ("waiting" + std::to_string(i) + ".png"), pixel});
            p->worker.queued_dump_bytes += pixel->pixels.size();
        }
    }
    ASSERT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), 1) << msg;
    EXPECT_EQ(dumps(dir.path()).size(), 9u);
    EXPECT_EQ(p->dumped_count, 1u);
    std::lock_guard<std::mutex> lock(p->worker.mutex);
    EXPECT_EQ(p->worker.queued_dump_bytes, 0u);
}

// The history keeps 8192 names: a name is not dumped again while it is
// held, and once 8192 newer names have come it may be.
TEST(DuckTextureDumpPolicy, TheHistoryForgetsItsOldestNameAfter8192) {
    TempDir dir;
    auto vram = blank_vram();
    p4_texture(vram, 4);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 4; ++x) vram[y * 1024 + 128 + x] = static_cast<uint16_t>(0x1234 + x + y * 7);
    PackHandle p(dir.path());
    const auto first = query(vram, 64, 0, 0, 0, 15, 0, 15, 0, 480);
    const auto second = query(vram, 128, 0, 0, 0, 15, 0, 15, 0, 480);
    char msg[256] = {};
    auto dump = [&](const auto& q, uint16_t x) {
        ASSERT_EQ(duck_texture_pack_track_upload(p, x, 0, 4, 16, vram.data(), vram.size()), 1);
        ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1) << msg;
        ASSERT_EQ(duck_texture_pack_flush_dumps(p, msg, sizeof msg), 1) << msg;
    };
    dump(first, 64);
    ASSERT_EQ(dumps(dir.path()).size(), 1u);
    ASSERT_EQ(p->dump_history->order.size(), 1u);
    const std::string name = p->dump_history->order.front();
    fs::remove_all(dir / "dumps");
    // 8191 newer names: 8192 held, the first one oldest.
    for (int i = 0; i < 8191; ++i) {
        const std::string other = "other" + std::to_string(i);
        p->dump_history->names.insert(other);
        p->dump_history->order.push_back(other);
    }
    dump(first, 64);
    EXPECT_TRUE(dumps(dir.path()).empty()) << "still in the history";
    dump(second, 128);  // the 8192nd newer name pushes the first one out
    ASSERT_EQ(dumps(dir.path()).size(), 1u);
    EXPECT_EQ(p->dump_history->order.size(), 8192u);
    EXPECT_EQ(p->dump_history->names.count(name), 0u);
    fs::remove_all(dir / "dumps");
    dump(first, 64);
    const auto files = dumps(dir.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), name + ".png");
}

TEST(DuckTextureDumpPolicy, ARepaintedDumpReplacesOnTheNextRun) {
    if (!Tamarind::test::have_tool("convert")) GTEST_SKIP() << "imagemagick is not installed";
    TempDir dir;
    auto vram = blank_vram();
    p4_texture(vram, 4);
    const auto q = query(vram, 64, 0, 0, 0, 15, 0, 15, 0, 480);
    {
        PackHandle p(dir.path());
        ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 0, 4, 16, vram.data(), vram.size()), 1);
        char msg[256] = {};
        ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, msg, sizeof msg), 1);
    }  // destruction flushes the dump
    const auto files = dumps(dir.path());
    ASSERT_EQ(files.size(), 1u);
    fs::create_directories(dir / "replacements");
    const fs::path painted = dir / "replacements" / files[0].filename();
    ASSERT_TRUE(Tamarind::test::run_tool({"convert", files[0].string(), "-negate", "-scale", "400%", "PNG32:" + painted.string()}));

    PackHandle next(dir.path());
    ASSERT_EQ(next->entries.size(), 1u);
    ASSERT_EQ(duck_texture_pack_track_upload(next, 64, 0, 4, 16, vram.data(), vram.size()), 1);
    DuckTextureMatch hit{};
    ASSERT_EQ(duck_texture_pack_match_draw(next, &q, 0, &hit), 1);
    int r = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((r = duck_texture_pack_request_decode(next, hit.handle)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(r, 1);
    DuckTexturePixels px{};
    ASSERT_EQ(duck_texture_pack_acquire_decoded(next, hit.handle, &px), 1);
    EXPECT_EQ(px.width, 64u);
    EXPECT_EQ(px.data[0], 255 - 25) << "the repainted pixels";
    duck_texture_pixels_release(&px);
}

}  // namespace
