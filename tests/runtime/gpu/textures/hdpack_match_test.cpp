// Draw matching of Duck-format packs over packs and VRAM the tests make.
#include <gtest/gtest.h>

#include <fstream>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_test_support.h"
#include "support/allocation_refusal.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using hdpack_test::blank_vram;
using hdpack_test::fill;
using hdpack_test::name_of;
using hdpack_test::PackHandle;
using hdpack_test::query;
using Tamarind::test::TempDir;

void add_file(const fs::path& root, const std::string& name) {
    fs::create_directories(root / "replacements");
    std::ofstream(root / "replacements" / (name + ".png")) << "x";
}

DuckTextureKey p4_upload_key(uint64_t tex, uint64_t pal) {
    DuckTextureKey k{};
    k.texture_hash = tex;
    k.palette_hash = pal;
    k.source_width = 16;
    k.source_height = 64;
    k.offset_x = 8;
    k.offset_y = 4;
    k.width = 32;
    k.height = 16;
    k.palette_max = 15;
    return k;
}

// The worked example's pack: a 4-bit texture of 64 x 64 texels uploaded to
// (320, 0), its palette at (0, 500), and one texupload entry replacing texels
// 8..39 x 4..19 of it.
struct WorkedExample {
    TempDir dir;
    std::vector<uint16_t> vram = blank_vram();
    PackHandle p;
    WorkedExample() {
        fill(vram, 320, 0, 16, 64, 11);
        fill(vram, 0, 500, 16, 1, 900);
        const uint64_t tex = duck_texture_hash_rect(vram.data(), vram.size(), 320, 0, 16, 64);
        const uint64_t pal = duck_texture_hash_words_le(&vram[500 * 1024], 16);
        add_file(dir.path(), name_of(p4_upload_key(tex, pal)));
        p.open(dir.path());
    }
    bool track() { return duck_texture_pack_track_upload(p, 320, 0, 16, 64, vram.data(), vram.size()) == 1; }
};

TEST(DuckTextureMatching, TheWorkedExample) {
    WorkedExample w;
    auto& p = w.p;
    auto& vram = w.vram;
    ASSERT_EQ(p->entries.size(), 1u);
    ASSERT_TRUE(w.track());
    const auto q = query(vram, 320, 0, 0, 0, 63, 0, 63, 0, 500);
    DuckTextureMatch hits[4];
    size_t n = 0;
    ASSERT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 4, &n), 1);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(hits[0].handle, 1u);
    EXPECT_EQ(hits[0].origin_u, 8);
    EXPECT_EQ(hits[0].origin_v, 4);
    EXPECT_EQ(hits[0].cover_u, 8);
    EXPECT_EQ(hits[0].cover_v, 4);
    EXPECT_EQ(hits[0].cover_width, 32);
    EXPECT_EQ(hits[0].cover_height, 16);
    EXPECT_TRUE(p->uploads[0].source->drawn);
    // Another palette position does not hash to the key's palette.
    const auto other = query(vram, 320, 0, 0, 0, 63, 0, 63, 16, 500);
    EXPECT_EQ(duck_texture_pack_match_parts(p, &other, 0, hits, 4, &n), 0);
    // It covers 8..39 x 4..19 only, not the whole draw; a draw inside it is covered whole.
    DuckTextureMatch one{};
    EXPECT_EQ(duck_texture_pack_match_draw(p, &q, 0, &one), 0);
    const auto inner = query(vram, 320, 0, 0, 8, 39, 4, 19, 0, 500);
    ASSERT_EQ(duck_texture_pack_match_draw(p, &inner, 0, &one), 1);
    EXPECT_EQ(one.handle, 1u);
    const auto less = query(vram, 320, 0, 0, 8, 40, 4, 19, 0, 500);
    EXPECT_EQ(duck_texture_pack_match_draw(p, &less, 0, &one), 0);
    // A new upload over it drops the cached answer.
    fill(vram, 320, 0, 16, 64, 12);
    ASSERT_EQ(duck_texture_pack_track_upload(p, 320, 0, 16, 64, vram.data(), vram.size()), 1);
    EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 4, &n), 0);
}

// A write that reaches only a cached answer (its palette row, or its page
// outside every upload) drops that answer and raises the revision; one next
// to the 16-entry palette row changes nothing.
TEST(DuckTextureMatching, AWriteOverACachedAnswerAloneRaisesTheRevision) {
    WorkedExample w;
    auto& p = w.p;
    ASSERT_TRUE(w.track());
    const auto q = query(w.vram, 320, 0, 0, 0, 63, 0, 63, 0, 500);
    DuckTextureMatch hits[4];
    size_t n = 0;
    ASSERT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 4, &n), 1);
    ASSERT_EQ(p->match_cache.size(), 1u);
    ASSERT_TRUE(p->page_sources.empty());
    ASSERT_TRUE(p->rect_hashes.empty());
    const uint64_t rev = duck_texture_pack_revision(p);
    duck_texture_pack_invalidate(p, 16, 500, 1, 1);
    EXPECT_EQ(duck_texture_pack_revision(p), rev) << "past the palette row";
    EXPECT_EQ(p->match_cache.size(), 1u);
    duck_texture_pack_invalidate(p, 15, 500, 1, 1);
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 1) << "the palette row's last entry";
    EXPECT_TRUE(p->match_cache.empty());
    EXPECT_EQ(p->uploads.size(), 1u);
    ASSERT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 4, &n), 1);
    duck_texture_pack_invalidate(p, 383, 255, 1, 1);  // the 4-bit page's last word, no upload there
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 2);
    EXPECT_TRUE(p->match_cache.empty());
    EXPECT_EQ(p->uploads.size(), 1u);
}

// A search that cannot get memory answers -1 like any other failed search
// (the draw then keeps its own texture) instead of throwing out of the C
// interface, and caches nothing: the next draw searches again.
TEST(DuckTextureMatching, ASearchWithoutMemoryAnswersMinusOneAndCachesNothing) {
    WorkedExample w;
    auto& p = w.p;
    ASSERT_TRUE(w.track());
    const auto q = query(w.vram, 320, 0, 0, 0, 63, 0, 63, 0, 500);
    DuckTextureMatch hits[4];
    size_t n = 9;
    int refused = 0;
    bool threw = false;
    {
        Tamarind::test::AllocationRefusal none(1, 0);
        try {
            refused = duck_texture_pack_match_parts(p, &q, 0, hits, 4, &n);
        } catch (...) {
            threw = true;
        }
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(p->match_cache.empty());
    EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 4, &n), 1);
    EXPECT_EQ(n, 1u);
}

TEST(DuckTextureMatching, QueriesWithoutAnArea) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    DuckTextureMatch hits[1];
    size_t n = 7;
    for (const DuckTextureDrawQuery& q : {query(vram, 0, 128, 0, 0, 1, 0, 1), query(vram, 0, 0, 3, 0, 1, 0, 1),
                                        query(vram, 960, 0, 2, 0, 1, 0, 1), query(vram, 32, 0, 0, 0, 1, 0, 1),
                                        query(vram, 0, 0, 0, 5, 4, 0, 1)}) {
        EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 1, &n), 0);
        EXPECT_EQ(n, 0u);
    }
    EXPECT_TRUE(p->match_cache.empty());
    duck_pack::Rect r;
    const auto q = query(vram, 64, 0, 0, 5, 10, 0, 0);
    ASSERT_TRUE(duck_pack::query_rect(&q, r));
    EXPECT_EQ(r.x, 65u);
    EXPECT_EQ(r.w, 2u);
    EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 1, nullptr), -1);
    EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, nullptr, 1, &n), -1);
}

// texpage C16 entries of 16 x 1 texels at distinct places of one page.
DuckTextureKey strip_key(unsigned i, uint64_t hash, uint8_t st) {
    DuckTextureKey k{};
    k.kind = 1;
    k.format = 2;
    k.texture_hash = hash;
    k.source_width = 256;
    k.source_height = 256;
    k.offset_x = static_cast<uint16_t>(i % 16 * 16);
    k.offset_y = static_cast<uint16_t>(i / 16);
    k.width = 16;
    k.height = 1;
    k.semi_transparent = st;
    return k;
}

TEST(DuckTextureMatching, HitCountLimitAndCapacity) {
    auto vram = blank_vram();  // every strip hashes the same zero words
    const uint64_t zeros = duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 16, 1);
    for (unsigned count : {64u, 65u}) {
        TempDir dir;
        for (unsigned i = 0; i < count; ++i) add_file(dir.path(), name_of(strip_key(i, zeros, 0)));
        PackHandle p(dir.path());
        ASSERT_EQ(p->entries.size(), count);
        const auto q = query(vram, 0, 0, 2, 0, 255, 0, 255);
        std::vector<DuckTextureMatch> hits(80);
        size_t n = 0;
        if (count == 65) {
            EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits.data(), hits.size(), &n), -1);
            continue;
        }
        EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits.data(), 10, &n), -1) << "too small";
        EXPECT_EQ(p->match_cache.size(), 1u) << "the answer stays cached";
        ASSERT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits.data(), hits.size(), &n), 1);
        ASSERT_EQ(n, 64u);
        // Same size, so by handle.
        for (size_t i = 1; i < n; ++i) EXPECT_LT(hits[i - 1].handle, hits[i].handle);
        EXPECT_EQ(p->rect_hashes.size(), 64u);
    }
}

// A remembered area hash goes with a write over its area and only then: a
// write elsewhere in the page drops the cached answer but keeps the hash, and
// a write that reaches the hash alone still raises the revision.
TEST(DuckTextureMatching, AWriteOverAHashedAreaForgetsItsHash) {
    TempDir dir;
    auto vram = blank_vram();
    add_file(dir.path(), name_of(strip_key(0, duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 16, 1), 0)));
    PackHandle p(dir.path());
    const auto q = query(vram, 0, 0, 2, 0, 255, 0, 255);
    DuckTextureMatch hits[4];
    size_t n = 0;
    ASSERT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 4, &n), 1);
    ASSERT_EQ(p->rect_hashes.size(), 1u);
    ASSERT_EQ(p->match_cache.size(), 1u);
    const uint64_t rev = duck_texture_pack_revision(p);
    duck_texture_pack_invalidate(p, 100, 100, 1, 1);
    EXPECT_TRUE(p->match_cache.empty());
    EXPECT_EQ(p->rect_hashes.size(), 1u) << "outside the hashed area";
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 1);
    duck_texture_pack_invalidate(p, 16, 0, 1, 1);
    EXPECT_EQ(p->rect_hashes.size(), 1u) << "just past it";
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 1);
    duck_texture_pack_invalidate(p, 15, 0, 1, 1);
    EXPECT_TRUE(p->rect_hashes.empty());
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 2);
}

TEST(DuckTextureMatching, SemiTransparentTwinsAmbiguityAndOrder) {
    TempDir dir;
    auto vram = blank_vram();
    const uint64_t zeros = duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 16, 1);
    add_file(dir.path(), name_of(strip_key(0, zeros, 0)));
    add_file(dir.path(), name_of(strip_key(0, zeros, 1)));
    // A whole-page texpage entry sorts before the strips (larger area); two
    // files of one name in another page make an ambiguous entry.
    DuckTextureKey page = strip_key(0, duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 256, 256), 0);
    page.width = 256;
    page.height = 256;
    add_file(dir.path(), name_of(page));
    fs::create_directories(dir / "replacements" / "b");
    DuckTextureKey amb = strip_key(3, zeros, 0);
    std::ofstream(dir / "replacements" / (name_of(amb) + ".png")) << "x";
    std::ofstream(dir / "replacements" / "b" / (name_of(amb) + ".webp")) << "x";
    PackHandle p(dir.path());
    ASSERT_EQ(p->ambiguous_count, 1u);
    DuckTextureMatch hits[8];
    size_t n = 0;
    const auto strip0 = query(vram, 0, 0, 2, 0, 15, 0, 0);
    ASSERT_EQ(duck_texture_pack_match_parts(p, &strip0, 1, hits, 8, &n), 1);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(hits[0].width, 256);
    EXPECT_EQ(hits[1].key.semi_transparent, 1);
    ASSERT_EQ(duck_texture_pack_match_parts(p, &strip0, 0, hits, 8, &n), 1);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(hits[1].key.semi_transparent, 0);
    // Both the page and the strip cover the strip's draw whole.
    DuckTextureMatch one{};
    EXPECT_EQ(duck_texture_pack_match_draw(p, &strip0, 0, &one), 2);
    EXPECT_EQ(one.handle, 0u);
    const auto strip3 = query(vram, 0, 0, 2, 48, 63, 0, 0);
    EXPECT_EQ(duck_texture_pack_match_parts(p, &strip3, 0, hits, 8, &n), 2);
    EXPECT_EQ(n, 0u);
}

TEST(DuckTextureMatching, SearchBudgetIsNotedOnce) {
    TempDir dir;
    auto vram = blank_vram();
    // 300 uploads of one content, each with an entry covering its draw: the
    // candidate limit strikes.
    fill(vram, 0, 0, 1, 1, 5);
    for (unsigned i = 0; i < 300; ++i) fill(vram, i % 256, i / 256, 1, 1, 5);
    DuckTextureKey k{};
    k.format = 2;
    k.texture_hash = duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 1, 1);
    k.source_width = k.source_height = k.width = k.height = 1;
    add_file(dir.path(), name_of(k));
    PackHandle p(dir.path());
    for (unsigned i = 0; i < 300; ++i)
        ASSERT_EQ(duck_texture_pack_track_upload(p, i % 256, i / 256, 1, 1, vram.data(), vram.size()), 1);
    DuckTextureMatch hits[64];
    size_t n = 0;
    const auto q = query(vram, 0, 0, 2, 0, 255, 0, 1);
    EXPECT_EQ(duck_texture_pack_match_parts(p, &q, 0, hits, 64, &n), -1);
    EXPECT_EQ(p->ignored_count, 1u);
    EXPECT_EQ(p->notes, "page candidate geometry/hash budget exceeded");
    const auto q2 = query(vram, 0, 0, 2, 0, 254, 0, 1);
    EXPECT_EQ(duck_texture_pack_match_parts(p, &q2, 0, hits, 64, &n), -1);
    EXPECT_EQ(p->ignored_count, 1u);
}

}  // namespace
