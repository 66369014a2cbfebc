// Upload and copy tracking of Duck-format packs, and the snapshots and
// usage records behind it.
#include <gtest/gtest.h>

#include "runtime/gpu/textures/hdpack_hash.h"
#include "runtime/gpu/textures/hdpack_test_support.h"
#include "support/temp_dir.h"

namespace {

using duck_pack::Rect;
using hdpack_test::blank_vram;
using hdpack_test::fill;
using hdpack_test::PackHandle;
using hdpack_test::query;
using Tamarind::test::TempDir;

std::vector<Rect> rects(const DuckTexturePack* p) {
    std::vector<Rect> out;
    for (const auto& u : p->uploads) out.push_back(u.rect);
    return out;
}

TEST(DuckTextureTracking, CoalescingStripsAndDrawnSources) {
    TempDir dir;
    auto vram = blank_vram();
    fill(vram, 64, 10, 64, 3, 5);
    {
        PackHandle p(dir.path());
        for (uint16_t y : {10, 11, 12}) EXPECT_EQ(duck_texture_pack_track_upload(p, 64, y, 64, 1, vram.data(), vram.size()), 1);
        EXPECT_EQ(p->uploads.size(), 3u) << "nothing coalesces by default";
    }
    PackHandle p(dir.path());
    p->config.max_vram_write_coalesce_height = 1;
    p->config.max_vram_write_coalesce_width = 8;
    for (uint16_t y : {10, 11, 12}) ASSERT_EQ(duck_texture_pack_track_upload(p, 64, y, 64, 1, vram.data(), vram.size()), 1);
    ASSERT_EQ(p->uploads.size(), 1u);
    EXPECT_EQ(p->uploads[0].rect, (Rect{64, 10, 64, 3}));
    EXPECT_EQ(p->sources.size(), 1u);
    EXPECT_EQ(p->source_bytes, 64u * 3 * 2);
    EXPECT_EQ(p->uploads[0].source->hash, duck_texture_hash_rect(vram.data(), vram.size(), 64, 10, 64, 3));
    // A horizontal neighbour of the same height merges while its own width is within the limit.
    ASSERT_EQ(duck_texture_pack_track_upload(p, 128, 10, 8, 3, vram.data(), vram.size()), 1);
    ASSERT_EQ(p->uploads.size(), 1u);
    EXPECT_EQ(p->uploads[0].rect, (Rect{64, 10, 72, 3}));
    // Once drawn, the next strip is its own upload.
    p->uploads[0].source->drawn = 1;
    ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 13, 72, 1, vram.data(), vram.size()), 1);
    EXPECT_EQ(p->uploads.size(), 2u);
    // Out of VRAM or an invalid view: not tracked.
    EXPECT_EQ(duck_texture_pack_track_upload(p, 1000, 0, 48, 4, vram.data(), vram.size()), 0);
    EXPECT_EQ(duck_texture_pack_track_upload(p, 0, 0, 4, 4, vram.data(), vram.size() - 1), 0);
    EXPECT_EQ(duck_texture_pack_track_upload(nullptr, 0, 0, 4, 4, vram.data(), vram.size()), 0);
}

TEST(DuckTextureTracking, PartialOverwritesSplitWithinTheLimit) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    p->config.max_vram_write_splits = 1;
    ASSERT_EQ(duck_texture_pack_track_upload(p, 100, 50, 64, 64, vram.data(), vram.size()), 1);
    const auto snapshot = p->uploads[0].source;
    const uint64_t rev = duck_texture_pack_revision(p);
    const unsigned dx = 10, dy = 20;
    duck_texture_pack_invalidate(p, 100 + dx, 50 + dy, 1, 1);
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 1);
    const std::vector<Rect> want = {{100, 50, 64, dy}, {100, 50 + dy + 1, 64, 63 - dy}, {100, 50 + dy, dx, 1},
                                    {100 + dx + 1, 50 + dy, 63 - dx, 1}};
    EXPECT_EQ(rects(p), want);
    for (const auto& u : p->uploads) {
        EXPECT_EQ(u.splits, 1u);
        EXPECT_EQ(u.source, snapshot);
    }
    // A second write into a piece drops it (its split count is at the limit).
    duck_texture_pack_invalidate(p, 100, 50, 1, 1);
    EXPECT_EQ(p->uploads.size(), 3u);
    // Nothing tracked is touched: the revision stays.
    const uint64_t still = duck_texture_pack_revision(p);
    duck_texture_pack_invalidate(p, 500, 400, 8, 8);
    EXPECT_EQ(duck_texture_pack_revision(p), still);
    // Over-size resets everything.
    duck_texture_pack_invalidate(p, 0, 0, 1025, 1);
    EXPECT_TRUE(p->uploads.empty());
    EXPECT_TRUE(p->sources.empty());
    EXPECT_EQ(p->source_bytes, 0u);
    EXPECT_EQ(duck_texture_pack_revision(p), still + 1);
}

TEST(DuckTextureTracking, InvalidationWrapsAroundVram) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    for (uint16_t x : {1010, 30, 40}) ASSERT_EQ(duck_texture_pack_track_upload(p, x, 0, 8, 8, vram.data(), vram.size()), 1);
    // x 1000 w 64 covers columns 1000..1023 and 0..39.
    duck_texture_pack_invalidate(p, 1000, 0, 64, 4);
    EXPECT_EQ(rects(p), (std::vector<Rect>{{40, 0, 8, 8}}));
    EXPECT_EQ(p->sources.size(), 1u) << "unused snapshots retire";
    // x 1030 is taken as 6; y wraps at 512.
    ASSERT_EQ(duck_texture_pack_track_upload(p, 6, 0, 2, 2, vram.data(), vram.size()), 1);
    duck_texture_pack_invalidate(p, 1030, 511, 1, 2);
    EXPECT_EQ(rects(p), (std::vector<Rect>{{40, 0, 8, 8}}));
}

TEST(DuckTextureTracking, CopiesCarryUploadsAsWrites) {
    TempDir dir;
    auto vram = blank_vram();
    fill(vram, 0, 0, 64, 64, 9);
    for (bool convert : {false, true}) {
        PackHandle p(dir.path());
        p->config.convert_copies_to_writes = convert;
        ASSERT_EQ(duck_texture_pack_track_upload(p, 0, 0, 64, 64, vram.data(), vram.size()), 1);
        const auto old = p->uploads[0].source;
        ASSERT_EQ(duck_texture_pack_begin_copy(p, 512, 0, 8, 8, 16, 16, vram.data(), vram.size()), 1);
        fill(vram, 8, 8, 16, 16, 77);  // the copy lands
        const uint64_t rev = duck_texture_pack_revision(p);
        ASSERT_EQ(duck_texture_pack_end_copy(p, vram.data(), vram.size()), 1);
        EXPECT_EQ(duck_texture_pack_revision(p), rev + 1);
        EXPECT_EQ(duck_texture_pack_end_copy(p, vram.data(), vram.size()), 0) << "nothing pending";
        if (convert) {
            ASSERT_EQ(p->uploads.size(), 1u);
            EXPECT_EQ(p->uploads[0].rect, (Rect{0, 0, 64, 64}));
            EXPECT_EQ(p->uploads[0].splits, 0u);
            EXPECT_NE(p->uploads[0].source, old);
            EXPECT_EQ(p->uploads[0].source->hash, duck_texture_hash_rect(vram.data(), vram.size(), 0, 0, 64, 64));
        } else {
            EXPECT_TRUE(p->uploads.empty()) << "overwritten with no split allowance";
        }
        fill(vram, 0, 0, 64, 64, 9);
    }
    PackHandle p(dir.path());
    ASSERT_EQ(duck_texture_pack_track_upload(p, 1000, 0, 24, 8, vram.data(), vram.size()), 1);
    EXPECT_EQ(duck_texture_pack_begin_copy(p, 0, 0, 1000, 0, 0, 8, vram.data(), vram.size()), 0);
    EXPECT_EQ(p->uploads.size(), 1u) << "w 0 invalidates nothing";
    EXPECT_EQ(duck_texture_pack_begin_copy(p, 0, 0, 1000, 0, 25, 8, vram.data(), vram.size()), 0);
    EXPECT_TRUE(p->uploads.empty()) << "a destination crossing the edge is invalidated";
    EXPECT_EQ(duck_texture_pack_begin_copy(p, 0, 0, 0, 0, 4, 4, nullptr, 0), 0);
}

TEST(DuckTextureSources, CaptureBudgetAndEviction) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    p->hash_cache_byte_limit = 64 * 64 * 2;
    ASSERT_EQ(duck_texture_pack_track_upload(p, 0, 0, 32, 64, vram.data(), vram.size()), 1);
    ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 0, 32, 64, vram.data(), vram.size()), 1);
    // Exactly the budget: every older snapshot is evicted, with its uploads.
    ASSERT_EQ(duck_texture_pack_track_upload(p, 128, 0, 64, 64, vram.data(), vram.size()), 1);
    EXPECT_EQ(rects(p), (std::vector<Rect>{{128, 0, 64, 64}}));
    EXPECT_EQ(p->sources.size(), 1u);
    EXPECT_TRUE(p->dump_error.empty());
    EXPECT_EQ(duck_texture_pack_track_upload(p, 256, 0, 64, 64, vram.data(), vram.size() + 0), 1);
    p->hash_cache_byte_limit = 64 * 64 * 2 - 1;
    EXPECT_EQ(duck_texture_pack_track_upload(p, 512, 0, 64, 64, vram.data(), vram.size()), 0);
    EXPECT_EQ(p->dump_error, "upload snapshot exceeds bounded authoring budget");

    PackHandle zero(dir.path());
    zero->hash_cache_byte_limit = 0;
    EXPECT_EQ(duck_texture_pack_track_upload(zero, 0, 0, 1, 1, vram.data(), vram.size()), 0);
    EXPECT_TRUE(zero->uploads.empty());
}

TEST(DuckTextureSources, UploadCountLimitEvictsTheOldest) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    for (unsigned i = 0; i < 8192; ++i)
        ASSERT_EQ(duck_texture_pack_track_upload(p, i % 1024, i / 1024, 1, 1, vram.data(), vram.size()), 1);
    EXPECT_EQ(p->uploads.size(), 8192u);
    ASSERT_EQ(duck_texture_pack_track_upload(p, 0, 100, 1, 1, vram.data(), vram.size()), 1);
    EXPECT_EQ(p->uploads.size(), 8192u);
    EXPECT_EQ(p->uploads.front().rect, (Rect{1, 0, 1, 1}));
}

TEST(DuckTextureSources, UsageRecordsMergeByPalette) {
    TempDir dir;
    auto vram = blank_vram();
    fill(vram, 0, 480, 1024, 2, 3);
    PackHandle p(dir.path());
    ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 0, 64, 64, vram.data(), vram.size()), 1);
    duck_pack::Source& s = *p->uploads[0].source;
    const auto q = query(vram, 64, 0, 0, 0, 63, 0, 63, 0, 480);
    EXPECT_TRUE(duck_pack::record_usage(*p, s, {64, 0, 4, 4}, q, false));
    EXPECT_FALSE(duck_pack::record_usage(*p, s, {64, 0, 2, 2}, q, false)) << "inside: no change";
    EXPECT_TRUE(duck_pack::record_usage(*p, s, {66, 2, 4, 4}, q, false)) << "box grows";
    EXPECT_TRUE(duck_pack::record_usage(*p, s, {66, 2, 4, 4}, q, true)) << "turns semi-transparent";
    ASSERT_EQ(s.usages.size(), 1u);
    EXPECT_EQ(s.usages[0].rect, (Rect{0, 0, 6, 6}));
    EXPECT_EQ(s.usages[0].palette_count, 16);
    // The same palette words at another position make a second record.
    for (int i = 0; i < 16; ++i) vram[481 * 1024 + 16 + i] = vram[480 * 1024 + i];
    EXPECT_TRUE(duck_pack::record_usage(*p, s, {64, 0, 1, 1}, query(vram, 64, 0, 0, 0, 3, 0, 0, 16, 481), false));
    EXPECT_EQ(s.usages.size(), 2u);
    // 16-bit draws ignore the palette position.
    EXPECT_TRUE(duck_pack::record_usage(*p, s, {64, 0, 1, 1}, query(vram, 64, 0, 2, 0, 0, 0, 0, 0, 0), false));
    EXPECT_FALSE(duck_pack::record_usage(*p, s, {64, 0, 1, 1}, query(vram, 64, 0, 2, 0, 0, 0, 0, 32, 7), false));
    EXPECT_EQ(s.usages.size(), 3u);
    // A 4-bit palette at x 1020 is refused; an 8-bit one at 1008 takes 16 entries.
    EXPECT_FALSE(duck_pack::record_usage(*p, s, {64, 0, 1, 1}, query(vram, 64, 0, 0, 0, 0, 0, 0, 1020, 480), false));
    EXPECT_TRUE(duck_pack::record_usage(*p, s, {64, 0, 1, 1}, query(vram, 64, 0, 1, 0, 0, 0, 0, 1008, 480), false));
    EXPECT_EQ(s.usages.back().palette_count, 16);
    EXPECT_EQ(p->usage_count, 4u);
    EXPECT_EQ(duck_pack::snapshot_hash(s, {0, 0, 64, 64}), s.hash);
    EXPECT_EQ(duck_pack::snapshot_hash(s, {3, 5, 7, 2}), duck_texture_hash_rect(vram.data(), vram.size(), 67, 5, 7, 2));
}

TEST(DuckTextureTracking, ReloadCarriesTrackingWithinTheBudget) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle old(dir.path());
    ASSERT_EQ(duck_texture_pack_track_upload(old, 0, 0, 64, 64, vram.data(), vram.size()), 1);
    old->config.max_vram_write_splits = 2;
    duck_texture_pack_invalidate(old, 10, 10, 1, 1);  // four pieces, one snapshot
    ASSERT_EQ(old->uploads.size(), 4u);
    PackHandle small(dir.path());
    small->hash_cache_byte_limit = 64 * 64 * 2 - 1;
    EXPECT_EQ(duck_texture_pack_copy_tracking(small, old), 0);
    EXPECT_TRUE(small->uploads.empty());
    PackHandle fresh(dir.path());
    ASSERT_EQ(duck_texture_pack_copy_tracking(fresh, old), 1);
    ASSERT_EQ(fresh->uploads.size(), 4u);
    EXPECT_EQ(fresh->sources.size(), 1u) << "a shared snapshot is cloned once";
    EXPECT_NE(fresh->uploads[0].source, old->uploads[0].source);
    EXPECT_EQ(fresh->uploads[0].source->owner, fresh.pack);
    EXPECT_EQ(fresh->uploads[3].source, fresh->uploads[0].source);
    EXPECT_EQ(fresh->dump_history, old->dump_history) << "same folder: names dumped stay dumped";
    EXPECT_EQ(fresh->source_bytes, 64u * 64 * 2);
    EXPECT_EQ(duck_texture_pack_copy_tracking(fresh, fresh), 1);
    EXPECT_EQ(duck_texture_pack_copy_tracking(nullptr, old), 0);
}

// A sampled texture page is forgotten by a write over its pixels or, for an
// indexed page, over the palette row a draw of it used; a write just past
// that 16-entry row leaves it and the revision alone.
TEST(DuckTextureTracking, AWriteOverASampledPageOrItsPaletteForgetsThePage) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    p->config.dump_texture_pages = true;
    p->config.dump_texture_width_threshold = 60000;  // records are finalized, nothing is dumped
    const auto q = query(vram, 64, 0, 0, 0, 15, 0, 15, 0, 480);
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, nullptr, 0), 1);
    ASSERT_EQ(p->page_sources.size(), 1u);
    EXPECT_EQ(p->page_sources[0].source->rect, (Rect{64, 0, 64, 256}));
    const uint64_t rev = duck_texture_pack_revision(p);
    duck_texture_pack_invalidate(p, 16, 480, 1, 1);
    EXPECT_EQ(p->page_sources.size(), 1u) << "past the palette row";
    EXPECT_EQ(duck_texture_pack_revision(p), rev);
    duck_texture_pack_invalidate(p, 15, 480, 1, 1);
    EXPECT_TRUE(p->page_sources.empty()) << "the row's last entry";
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 1);
    EXPECT_TRUE(p->sources.empty()) << "nothing refers to the page's snapshot any more";
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, nullptr, 0), 1);
    ASSERT_EQ(p->page_sources.size(), 1u);
    duck_texture_pack_invalidate(p, 127, 255, 1, 1);  // the page's last word
    EXPECT_TRUE(p->page_sources.empty());
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 2);
    // A direct-colour page has no palette row.
    p->config.dump_c16_textures = true;
    const auto c16 = query(vram, 512, 0, 2, 0, 15, 0, 15, 0, 480);
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &c16, 0, nullptr, 0), 1);
    ASSERT_EQ(p->page_sources.size(), 1u);
    duck_texture_pack_invalidate(p, 0, 480, 16, 1);
    EXPECT_EQ(p->page_sources.size(), 1u);
    EXPECT_EQ(duck_texture_pack_revision(p), rev + 2);
}

// Reloading another pack folder marks every carried snapshot that holds draw
// records as changed, so its textures are dumped under the new folder too,
// and keeps the new folder's own list of dumped names; the same folder keeps
// both as they were.
TEST(DuckTextureTracking, ReloadIntoAnotherFolderMarksRecordedSnapshotsChanged) {
    TempDir a, b;
    auto vram = blank_vram();
    PackHandle old(a.path());
    old->config.dump_c16_textures = true;
    old->config.dump_texture_width_threshold = 60000;  // records are finalized, nothing is dumped
    ASSERT_EQ(duck_texture_pack_track_upload(old, 0, 0, 16, 16, vram.data(), vram.size()), 1);
    ASSERT_EQ(duck_texture_pack_track_upload(old, 64, 0, 16, 16, vram.data(), vram.size()), 1);
    const auto drawn = query(vram, 0, 0, 2, 0, 15, 0, 15);
    ASSERT_EQ(duck_texture_pack_dump_draw(old, &drawn, 0, nullptr, 0), 1);
    ASSERT_EQ(duck_texture_pack_checkpoint_dumps(old, nullptr, 0), 1);
    ASSERT_EQ(old->uploads[0].source->usages.size(), 1u);
    ASSERT_EQ(old->uploads[0].source->dirty, 0) << "checkpointed";
    struct Case {
        const TempDir& root;
        uint8_t recorded_dirty;
        bool shares_history;
    } cases[] = {{a, 0, true}, {b, 1, false}};
    for (const Case& c : cases) {
        PackHandle fresh(c.root.path());
        ASSERT_EQ(duck_texture_pack_copy_tracking(fresh, old), 1);
        ASSERT_EQ(fresh->uploads.size(), 2u);
        EXPECT_EQ(fresh->uploads[0].source->dirty, c.recorded_dirty) << "the snapshot with a record";
        EXPECT_EQ(fresh->uploads[1].source->dirty, 0) << "no record, nothing to dump";
        EXPECT_EQ(fresh->usage_count, 1u);
        EXPECT_EQ(fresh->dump_history == old->dump_history, c.shares_history);
    }
}

TEST(DuckTextureTracking, FailedMergeCaptureTracksNeither) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    p->config.max_vram_write_coalesce_height = 4;
    p->hash_cache_byte_limit = 64 * 2 * 2;  // room for one strip pair, not three strips
    ASSERT_EQ(duck_texture_pack_track_upload(p, 0, 0, 64, 2, vram.data(), vram.size()), 1);
    EXPECT_EQ(duck_texture_pack_track_upload(p, 0, 2, 64, 1, vram.data(), vram.size()), 0);
    EXPECT_TRUE(p->uploads.empty());
    EXPECT_EQ(p->dump_error, "upload snapshot exceeds bounded authoring budget");
}

// With the record budget spent, a new record first finalizes the oldest
// sources that hold records, the one being recorded on included.
TEST(DuckTextureSources, TheRecordBudgetFinalizesTheOldestSourcesFirst) {
    TempDir dir;
    auto vram = blank_vram();
    PackHandle p(dir.path());
    p->config.dump_texture_width_threshold = 60000;  // records are finalized, nothing is dumped
    ASSERT_EQ(duck_texture_pack_track_upload(p, 0, 0, 16, 16, vram.data(), vram.size()), 1);
    ASSERT_EQ(duck_texture_pack_track_upload(p, 64, 0, 16, 16, vram.data(), vram.size()), 1);
    duck_pack::Source& older = *p->uploads[0].source;
    duck_pack::Source& newer = *p->uploads[1].source;
    // Palettes told apart by their position alone.
    const auto at = [&](unsigned i) { return query(vram, 64, 0, 0, 0, 0, 0, 0, (i % 64) * 16, i / 64 + 1); };
    ASSERT_TRUE(duck_pack::record_usage(*p, older, {0, 0, 1, 1}, query(vram, 0, 0, 0, 0, 0, 0, 0, 0, 0), false));
    for (unsigned i = 0; i < 8191; ++i) ASSERT_TRUE(duck_pack::record_usage(*p, newer, {64, 0, 1, 1}, at(i), false));
    ASSERT_EQ(p->usage_count, 8192u);
    EXPECT_TRUE(duck_pack::record_usage(*p, newer, {64, 0, 1, 1}, at(8191), false));
    EXPECT_TRUE(older.usages.empty()) << "the oldest source's record made room";
    EXPECT_EQ(newer.usages.size(), 8192u);
    EXPECT_EQ(p->usage_count, 8192u);
    EXPECT_TRUE(duck_pack::record_usage(*p, newer, {64, 0, 1, 1}, at(8192), false));
    EXPECT_EQ(newer.usages.size(), 1u) << "only the source recorded on held records";
    EXPECT_EQ(p->usage_count, 1u);
    EXPECT_TRUE(p->dump_error.empty());
}

TEST(DuckTextureSources, RetirementKeepsWhatCannotBeFinalized) {
    TempDir dir;
    auto vram = blank_vram();
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) vram[y * 1024 + x] = static_cast<uint16_t>(0x1111 * (1 + x % 3));
    PackHandle p(dir.path());
    ASSERT_EQ(duck_texture_pack_track_upload(p, 0, 0, 16, 16, vram.data(), vram.size()), 1);
    const auto q = query(vram, 0, 0, 2, 0, 15, 0, 15);
    p->config.dump_c16_textures = true;
    ASSERT_EQ(duck_texture_pack_dump_draw(p, &q, 0, nullptr, 0), 1);
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        p->worker.worker_error = "cannot write texture dump PNG";
    }
    duck_texture_pack_invalidate(p, 0, 0, 16, 16);  // the upload goes; its source cannot be dumped
    EXPECT_TRUE(p->uploads.empty());
    ASSERT_EQ(p->sources.size(), 1u);
    EXPECT_EQ(p->dump_error, "cannot write texture dump PNG") << "the finalize's own text stays";
    EXPECT_EQ(p->usage_count, 1u);
    // A reset whose flush fails keeps the snapshot and its records counted.
    duck_texture_pack_reset_tracking(p);
    EXPECT_EQ(p->sources.size(), 1u);
    EXPECT_EQ(p->usage_count, 1u);
    duck_texture_pack_reset_dump(p);  // clears both texts, flushes first (fails, ignored)
    duck_texture_pack_reset_tracking(p);
    EXPECT_TRUE(p->sources.empty());
    EXPECT_EQ(p->source_bytes, 0u);
}

}  // namespace
