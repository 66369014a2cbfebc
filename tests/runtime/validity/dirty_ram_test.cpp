#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "psx_memory.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/validity/dirty_ram.h"

namespace {

class DirtyRam : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switch_set(PSX_SW_FORCE_INTERP, nullptr);
        psx_switch_set(PSX_SW_SHELLWIN_INTERP, nullptr);
        psx_runtime_reset_all();
        memory_init(nullptr);
        dirty_ram_reset_for_test();
    }
    void TearDown() override {
        psx_switch_set(PSX_SW_FORCE_INTERP, nullptr);
        psx_switch_set(PSX_SW_SHELLWIN_INTERP, nullptr);
        dirty_ram_reset_for_test();
    }
    // A text image at 0x10000 of 0x3000 bytes, copied into RAM.
    void register_image() {
        image_.resize(0x3000);
        for (size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<uint8_t>(i * 31u + 7u);
        std::memcpy(ram + 0x10000, image_.data(), image_.size());
        dirty_ram_register_text_image(0x10000, image_.data(), static_cast<uint32_t>(image_.size()));
    }
    std::vector<uint8_t> image_;
};

TEST_F(DirtyRam, AddressPolicy) {
    g_text_image_lo = 0x12000;
    dirty_ram_mark_executable_range(0x13000, 1);
    struct Case {
        uint32_t address;
        int dirty;
    } cases[] = {
        {0x1F800000u, 0}, {0xBFC00000u, 0},           // not RAM
        {0x00010000u, 1}, {0x80011FFCu, 1},           // between the kernel area and the executable
        {0x80012000u, 0}, {0x00013000u, 1},           // executable: clean until marked
        {0x80098000u, 1}, {0x801FFFFCu, 1},           // overlay territory
        {0x80000100u, 0},
        {0x80213000u, 1},                             // a mirror of a marked page
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dirty_ram_is_dirty(c.address), c.dirty) << std::hex << c.address;
        EXPECT_EQ(dirty_ram_is_dirty_inline(c.address), c.dirty) << std::hex << c.address;
    }
    EXPECT_EQ(dirty_ram_is_dirty(0x80013000u), dirty_ram_is_dirty(0x00013000u));
}

TEST_F(DirtyRam, ForceInterpSwitchParsing) {
    struct Case {
        const char* value;
        int dirty;
    } cases[] = {{"0", 0}, {"1", 1}, {"yes", 1}, {"", 0}};
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_FORCE_INTERP, c.value);
        // The inline form asks first, before anything has read the switch.
        dirty_ram_reset_for_test();
        EXPECT_EQ(dirty_ram_is_dirty_inline(0x80020000u), c.dirty) << c.value;
        EXPECT_EQ(dirty_ram_is_dirty_inline(0x80020000u), c.dirty) << c.value;
        dirty_ram_reset_for_test();
        EXPECT_EQ(dirty_ram_is_dirty(0x80020000u), c.dirty) << c.value;
        EXPECT_EQ(dirty_ram_is_dirty(0x80001000u), 0) << c.value;  // the kernel area follows the bitmap
        EXPECT_EQ(dirty_ram_is_dirty_inline(0x80001000u), 0) << c.value;
    }
    psx_switch_set(PSX_SW_FORCE_INTERP, nullptr);
    psx_switch_set(PSX_SW_SHELLWIN_INTERP, "1");
    dirty_ram_reset_for_test();
    EXPECT_EQ(dirty_ram_is_dirty_inline(0x80040000u), 1) << "the shell window";
    EXPECT_EQ(dirty_ram_is_dirty_inline(0x80060000u), 0);
}

TEST_F(DirtyRam, StoresOfTheImagesOwnBytesMarkNothing) {
    register_image();
    uint32_t w;
    std::memcpy(&w, image_.data() + 0x104, 4);
    psx_write_word(0x80010104u, w);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0), 0u);
    psx_write_word(0x80010104u, w ^ 1u);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0), 1u << 0x10);
    const uint32_t range[2] = {0x80010100u, 0x20};
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 0);
    EXPECT_EQ(dirty_ram_text_native_ok(0x10100), 0);
    psx_write_word(0x80010104u, w);  // written back before another test: the range passes again
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 1);
    // The entry test saw a difference: the page stays diverged.
    EXPECT_EQ(dirty_ram_text_native_ok(0x10100), 0);
    EXPECT_EQ(dirty_ram_text_diverged_pages(), 1u);
}

TEST_F(DirtyRam, DivergedPageClearsOnlyThroughABlessThatChangesTheImage) {
    register_image();
    ram[0x10200] ^= 0xFF;
    EXPECT_EQ(dirty_ram_text_native_ok(0x10200), 1);  // unmarked and clean pages are not compared
    psx_write_byte(0x80010200u, ram[0x10200]);
    EXPECT_EQ(dirty_ram_text_native_ok(0x10200), 0);
    dirty_ram_text_bless(0x10200, image_.data() + 0x200, 1);  // the image's own bytes: still diverged
    EXPECT_EQ(dirty_ram_text_native_ok(0x10200), 0);
    dirty_ram_text_bless(0x10200, ram + 0x10200, 1);  // the new RAM bytes become the reference
    EXPECT_EQ(dirty_ram_text_native_ok(0x10200), 1);
}

TEST_F(DirtyRam, TheTrackerKeepsItsOwnCopyOfTheImage) {
    register_image();
    uint64_t rev = dirty_ram_text_validation_revision();
    std::fill(image_.begin(), image_.end(), 0xEE);  // the caller reuses its buffer
    image_.clear();
    image_.shrink_to_fit();
    const uint32_t range[2] = {0x80010000u, 0x3000};
    psx_write_byte(0x80010000u, ram[0x10000]);  // mark the page so the range is compared
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 1);
    std::vector<uint8_t> patch = {1, 2, 3, 4};
    std::memcpy(ram + 0x10010, patch.data(), 4);
    dirty_ram_text_bless(0x10010, patch.data(), 4);
    patch.assign(4, 9);  // blessed bytes were copied, not borrowed
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 1);
    EXPECT_GT(dirty_ram_text_validation_revision(), rev);
}

TEST_F(DirtyRam, RangeTestRefusals) {
    register_image();
    struct Case {
        uint32_t start, length;
    } bad[] = {{0x80010000u, 0}, {0x8000F000u, 4}, {0x80013000u, 4}, {0x80012FF0u, 0x20}};
    for (const Case& c : bad) {
        const uint32_t range[2] = {c.start, c.length};
        uint64_t blocked = dirty_ram_text_native_blocked();
        EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 0) << std::hex << c.start;
        EXPECT_EQ(dirty_ram_text_native_blocked(), blocked + 1);
    }
    const uint32_t good[2] = {0x80010000u, 0x10};
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(good, 0), 0);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(good, 1), 1);
}

TEST_F(DirtyRam, ExactMismatchIsRecorded) {
    register_image();
    psx_write_byte(0x80010123u, static_cast<uint8_t>(ram[0x10123] + 1));
    const uint32_t range[2] = {0x80010100u, 0x40};
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 0);
    uint64_t n = 0;
    uint32_t last[5];
    dirty_ram_text_exact_mismatch_stats(&n, last);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(last[0], 0x10100u);
    EXPECT_EQ(last[1], 0x40u);
    EXPECT_EQ(last[2], 0x10123u);
    EXPECT_EQ(last[3], ram[0x10123]);
    EXPECT_EQ(last[4], image_[0x123]);
}

TEST_F(DirtyRam, KernelAreaStoresMarkTheirPageOnce) {
    uint32_t gen = g_dirty_ram_code_gen;
    psx_write_word(0x80001000u, 5);
    EXPECT_EQ(dirty_ram_get_bitmap(), 2u);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    psx_write_word(0x80001004u, 6);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
}

// Clearing the executable's baseline changes the bitmap, so the code
// generation counts it: routes kept for a page found dirty are asked again.
TEST_F(DirtyRam, ClearingTheImageBaselineIsANewCodeGeneration) {
    dirty_ram_mark_executable_range(0x10000, 0x3000);
    ASSERT_TRUE(dirty_ram_is_dirty(0x80010000u));
    const uint32_t gen = g_dirty_ram_code_gen;
    dirty_ram_clear_image_baseline();
    EXPECT_FALSE(dirty_ram_is_dirty(0x80010000u));
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
}

TEST_F(DirtyRam, WatchedPageGenerationWrapBumpsTheRevision) {
    overlay_watch_set_range(0x40000, 0x1000);
    overlay_page_gen[0x40] = 0xFFFFFFFFu;
    uint64_t rev = dirty_ram_text_validation_revision();
    psx_write_word(0x80040010u, 1);
    EXPECT_EQ(overlay_page_gen[0x40], 0u);
    EXPECT_EQ(dirty_ram_text_validation_revision(), rev + 1);
    psx_write_word(0x80041010u, 1);  // an unwatched page
    EXPECT_EQ(overlay_page_gen[0x41], 0u);
    EXPECT_EQ(overlay_watch_pagegen_sum64(0x40000, 0x2000), 0u);
}

TEST_F(DirtyRam, SnapshotWordsAreClippedToTheRamSize) {
    std::vector<uint32_t> words(64, 0xFFFFFFFFu);
    ASSERT_EQ(g_psx_ram_size, 0x200000u);
    EXPECT_EQ(dirty_ram_get_bitmap_word_count(), 16u);
    dirty_ram_set_bitmap_words(words.data(), 64);
    EXPECT_EQ(dirty_ram_get_bitmap_word(15), 0xFFFFFFFFu);
    EXPECT_EQ(dirty_ram_get_bitmap_word(16), 0u);
    EXPECT_EQ(dirty_ram_get_bitmap_word(64), 0u);
}

TEST_F(DirtyRam, ResyncAfterRestoreMarksDifferingPagesModified) {
    register_image();
    ram[0x11005] ^= 1;
    dirty_ram_text_guard_resync_after_restore();
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0), 1u << 0x11);
    EXPECT_EQ(dirty_ram_text_native_ok(0x11000), 0);  // compared, found different
}

// The entry test compares at most 256 bytes from the entry: a difference just
// past them leaves the entry running natively, one inside them refuses it.
TEST_F(DirtyRam, TheEntryTestComparesAtMost256Bytes) {
    register_image();
    psx_write_byte(0x80011100u, static_cast<uint8_t>(ram[0x11100] + 1));
    const uint64_t compares = dirty_ram_text_compare_calls();
    EXPECT_EQ(dirty_ram_text_native_ok(0x11000), 1);
    EXPECT_EQ(dirty_ram_text_compare_calls(), compares + 1);
    EXPECT_EQ(dirty_ram_text_diverged_pages(), 0u);
    EXPECT_EQ(dirty_ram_text_native_ok(0x11001), 0);
    EXPECT_EQ(dirty_ram_text_diverged_pages(), 1u);
}

// Pages of a loaded executable that is not the one compiled are refused by
// both tests, counted as blocked; a note outside RAM leaves none foreign.
TEST_F(DirtyRam, ForeignPagesAreRefusedByBothTests) {
    register_image();
    uint32_t first = 0;
    // Loaded at another address than the compiled one: every page differs.
    EXPECT_EQ(dirty_ram_text_note_source_image(image_.data(), 0x10000, 0x3000, nullptr, 0, 0x20000, 0x3000, &first),
              3u);
    EXPECT_EQ(first, 0x10000u);
    EXPECT_EQ(dirty_ram_text_foreign_pages(), 3u);
    const uint64_t blocked = dirty_ram_text_native_blocked();
    const uint64_t compares = dirty_ram_text_compare_calls();
    EXPECT_EQ(dirty_ram_text_native_ok(0x11000), 0);
    const uint32_t range[2] = {0x80012000u, 0x10};
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 0);
    EXPECT_EQ(dirty_ram_text_native_blocked(), blocked + 2);
    EXPECT_EQ(dirty_ram_text_compare_calls(), compares) << "refused without comparing";
    first = 7;
    EXPECT_EQ(dirty_ram_text_note_source_image(image_.data(), g_psx_ram_size, 0x3000, nullptr, 0, 0, 0, &first), 0u);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(dirty_ram_text_foreign_pages(), 0u);
    EXPECT_EQ(dirty_ram_text_native_ok(0x11000), 1);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(range, 1), 1);
}

}  // namespace
