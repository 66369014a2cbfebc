// The card manager's slot records: a copy stands on its own, a selection
// past the saves is dropped, and paths show in UTF-8.
#include "launcher/saves/card_view.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

cardview::Save save(const char* title, size_t blocks, size_t frames) {
    cardview::Save s;
    s.file = "BASLUS-99999RUCKUS";
    s.title = title;
    s.size = 8192 * blocks;
    s.blocks.assign(blocks, 0);
    for (size_t i = 0; i < frames; ++i) {
        std::array<uint32_t, 256> frame{};
        frame.fill(0xFF0000FFu + static_cast<uint32_t>(i));
        s.icon_frames.push_back(frame);
    }
    return s;
}

TEST(CardView, ACopyOutlivesItsOriginal) {
    auto original = std::make_unique<cardview::View>();
    original->path = "/cards/one.mcd";
    original->card.saves = {save("Ruckus", 2, 3), save("Other", 1, 1)};
    original->card.problems = {"checksum"};
    original->set_writable(false);
    const cardview::View copy = *original;
    original->card.saves[0].title = "changed";
    original->card.saves[0].icon_frames[2][0] = 0;
    original.reset();
    ASSERT_EQ(copy.card.saves.size(), 2u);
    EXPECT_EQ(copy.card.saves[0].title, "Ruckus");
    EXPECT_EQ(copy.card.saves[0].icon_frames[2][0], 0xFF0000FFu + 2);
    EXPECT_EQ(copy.card.problems, std::vector<std::string>{"checksum"});
    EXPECT_TRUE(copy.read_only);
    EXPECT_FALSE(copy.writable);
    EXPECT_EQ(cardview::size_line(copy.card.saves[0]), "Size: 16384 bytes | 2 blocks | 3 icon frames");
}

TEST(CardView, SelectionPastTheSavesIsNone) {
    cardview::View v;
    v.card.saves = {save("a", 1, 0), save("b", 1, 0)};
    v.selected = 1;
    v.keep_selection_in_range();
    EXPECT_EQ(v.selected, 1);
    v.card.saves.pop_back();
    v.keep_selection_in_range();
    EXPECT_EQ(v.selected, -1);
}

TEST(CardView, PathsShowInUtf8) {
    EXPECT_EQ(cardview::utf8_bytes(std::filesystem::u8path("/cards/zo\xC3\xAB.mcd")), "/cards/zo\xC3\xAB.mcd");
    EXPECT_EQ(cardview::utf8_bytes({}), "");
}

}  // namespace
