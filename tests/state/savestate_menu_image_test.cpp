// The slot menu image: which three cards a selection shows, the thumbnail
// box, the disc line of a slot found under another disc, the dimmed actions
// under a notice, when it is redrawn, and one whole image kept as golden.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "state/host_frame_state.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"
#include "tests/state/golden_image.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kHighlight = 0xFFFFD24Du, kBorderOther = 0xFF303746u;
constexpr uint32_t kLabel = 0xFFE2E5EBu, kDim = 0xFF707887u, kDateOther = 0xFFB2B8C2u;

const char* label_f7(int action, char* buf, int size) {
    std::snprintf(buf, static_cast<size_t>(size), "%s", action == 6 ? "F7" : "?");
    return buf;
}

class SavestateMenuImage : public ::testing::Test {
protected:
    void SetUp() override {
        savestate_requests_reset_for_test();
        savestate_slots_reset_for_test();
        static const SavestateFrontendHooks hooks = {nullptr, nullptr, nullptr, label_f7, nullptr};
        savestate_set_frontend_hooks(&hooks);
        savestate_configure(dir.path().c_str(), 0x1234u, 0x80012ABCu, "", 0);
        psx_savestate_menu_set_unavailable(nullptr);
        psx_savestate_menu_set_state(0, 0);
    }
    void TearDown() override {
        psx_savestate_menu_set_state(0, 0);
        psx_savestate_menu_set_unavailable(nullptr);
        savestate_requests_reset_for_test();
        savestate_slots_reset_for_test();
    }
    std::vector<uint32_t> image() {
        const uint32_t* px = nullptr;
        int w = 0, h = 0;
        EXPECT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 1);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return px ? std::vector<uint32_t>(px, px + 640 * 480) : std::vector<uint32_t>();
    }
    static uint32_t at(const std::vector<uint32_t>& img, int x, int y) { return img[y * 640 + x]; }
    // Whether any pixel of the rectangle has colour c.
    static bool any(const std::vector<uint32_t>& img, int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (at(img, x, y) == c) return true;
            }
        }
        return false;
    }
    void write_slot(unsigned slot, int disc, const std::vector<uint32_t>* thumb) {
        char path[SAVESTATE_NAME_MAX];
        ASSERT_EQ(slot_file_path(slot, disc, "pst", path, sizeof path), 1);
        std::ofstream(path, std::ios::binary) << "state";
        if (!thumb) return;
        ASSERT_EQ(slot_file_path(slot, disc, "thumb", path, sizeof path), 1);
        std::vector<uint8_t> block(SAVESTATE_THUMB_BYTES);
        std::memcpy(block.data(), "PSTH", 4);
        const uint32_t dims[2] = {SAVESTATE_THUMB_W, SAVESTATE_THUMB_H};
        std::memcpy(block.data() + 4, dims, 8);
        std::memcpy(block.data() + SAVESTATE_THUMB_HEADER, thumb->data(), thumb->size() * 4);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), block.size());
    }
    const TempDir dir;
};

TEST_F(SavestateMenuImage, TheSelectionPicksThreeCardsAndIsClamped) {
    struct Case {
        int asked, selected, card;  // the card (0..2) that shows the selection
    };
    for (const Case c : {Case{0, 0, 0}, Case{11, 11, 2}, Case{5, 5, 1}, Case{40, 11, 2}, Case{-3, 0, 0}}) {
        EXPECT_EQ(psx_savestate_menu_set_state(1, c.asked), 1);
        int open = 0, selected = -1, notice = 1;
        psx_savestate_menu_get_state(&open, &selected, &notice);
        EXPECT_EQ(open, 1);
        EXPECT_EQ(selected, c.selected) << c.asked;
        EXPECT_EQ(notice, 0);
        const std::vector<uint32_t> img = image();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(at(img, 28, 114 * k + 58), k == c.card ? kHighlight : kBorderOther) << c.asked << " card " << k;
            EXPECT_EQ(any(img, 524, 114 * k + 140, 571, 114 * k + 147, kHighlight), k == c.card)
                << "SELECT on the selected card only";
        }
    }
}

TEST_F(SavestateMenuImage, ThumbnailsScaleIntoTheBoxAndOtherDiscsAreNamed) {
    std::vector<uint32_t> thumb(SAVESTATE_THUMB_W * SAVESTATE_THUMB_H);
    for (size_t i = 0; i < thumb.size(); ++i) thumb[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    const int roster[] = {1, 2};
    savestate_set_disc_roster(roster, 2);
    savestate_set_disc_scope(1);
    write_slot(1, 1, &thumb);
    write_slot(2, 2, nullptr);  // only under disc 2
    psx_savestate_menu_set_state(1, 0);
    const std::vector<uint32_t> img = image();
    const int b = 114;  // card of slot 1
    for (int r : {0, 1, 50, 101}) {
        for (int c : {0, 7, 100, 135}) {
            EXPECT_EQ(at(img, 146 + c, b + 61 + r), thumb[(r * 96 / 102) * 128 + c * 128 / 136] | 0xFF000000u)
                << c << "," << r;
        }
    }
    EXPECT_FALSE(any(img, 306, b + 120, 400, b + 127, kDateOther)) << "a slot of this disc has no disc line";
    EXPECT_TRUE(any(img, 306, 2 * b + 120, 400, 2 * b + 127, kDateOther)) << "slot 2 names disc 2";
    EXPECT_TRUE(any(img, 197, b * 0 + 104, 220, 111, kDim)) << "NEW in slot 0's empty box";
}

TEST_F(SavestateMenuImage, ANoticeDimsLoadAndSaveAndRedrawsOnlyWhenChanged) {
    psx_savestate_menu_set_state(1, 0);
    const std::vector<uint32_t> plain = image();
    EXPECT_TRUE(any(plain, 156, 428, 187, 435, kLabel));
    EXPECT_EQ(psx_savestate_menu_set_unavailable("SAVE STATES ARE UNAVAILABLE"), 27);
    EXPECT_EQ(psx_savestate_menu_set_unavailable("SAVE STATES ARE UNAVAILABLE"), 0) << "the same notice";
    const std::vector<uint32_t> noticed = image();
    for (int x : {156, 254}) {
        EXPECT_FALSE(any(noticed, x, 428, x + 31, 435, kLabel)) << x;
        EXPECT_TRUE(any(noticed, x, 428, x + 31, 435, kDim)) << x;
    }
    EXPECT_TRUE(any(noticed, 32, 454, 250, 461, kHighlight)) << "the notice replaces the key help";
    EXPECT_TRUE(any(noticed, 56, 428, 87, 435, kLabel)) << "SLOT stays lit";

    // A slot written behind the menu's back shows only after it is told.
    write_slot(0, 0, nullptr);
    EXPECT_EQ(image(), noticed);
    psx_savestate_menu_note_slots_changed();
    EXPECT_NE(image(), noticed);

    // Closed: no image, even when dirty.
    psx_savestate_menu_set_state(0, 0);
    psx_savestate_menu_note_slots_changed();
    const uint32_t* px = plain.data();
    int w = 1, h = 1;
    EXPECT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 0);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(psx_savestate_menu_needs_present(), 0);
}

// The whole image of an empty slot folder, slot 2 selected.
TEST_F(SavestateMenuImage, GoldenEmptyFolder) {
    psx_savestate_menu_set_state(1, 1);
    expect_golden(image(), 640, 480, 0x424675bbf3d5e1c5ull);
}

}  // namespace
}  // namespace Tamarind::test
