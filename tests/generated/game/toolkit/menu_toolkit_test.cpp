// The menu toolkit of the lit stage scene's screens: the text lists of the
// work area, the number line, the list selection, the drawing of an open
// menu and the panel animations, on the menu machine (real packet routines
// and panel builder, fake text-page routines, recorded audio).
#include <array>
#include <random>

#include "menu_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kUp = 0x1000, kDown = 0x4000, kConfirm = 0x40, kBack = 0x10;
constexpr uint32_t kNone = 0xFFFFFFFFu;

class MenuToolkit : public MenuMachine {
protected:
    void SetUp() override {
        MenuMachine::SetUp();
        const char* headers[6] = {"WELCOME", "PICK ONE", "TWENTY GLYPHS LONG!!", "SHOP", "THANK YOU", "BYE"};
        for (uint32_t e = 0; e < 6; ++e) set_header(e, headers[e]);
        const char* items[6] = {"APPLE", "BREAD", "CHEESE", "DATES", "EGGS", "FIGS"};
        for (uint32_t e = 0; e < 6; ++e) set_item(e, items[e]);
    }
    // One call of a panel routine: its result and the panels it drew.
    struct Step {
        uint32_t result;
        std::vector<PanelCall> drawn;
        std::vector<uint32_t> sounds;
    };
    Step step(uint32_t routine, bool switching = false) {
        panels.clear();
        audio.clear();
        const uint32_t r = run_as(switching, routine, kPanelNode);
        return {r, panels, audio};
    }
    void clear_records() {
        renders.clear();
        strips.clear();
        boxes.clear();
        panels.clear();
        audio.clear();
    }
};

// ---- Text lists ------------------------------------------------------------------

TEST_F(MenuToolkit, TextListsRenderHeaderAndItemLinesIntoTheirRows) {
    call_routine(kTextLists, 2, 2, 1, 3);
    const std::vector<Render> want = {{"TWENTY GLYPHS LONG!!", 0x380, 0x100},
                                      {"SHOP", 0x380, 0x120},
                                      {"BREAD", 0x380, 0x1D0},
                                      {"CHEESE", 0x380, 0x1C0},
                                      {"DATES", 0x380, 0x1B0}};
    EXPECT_EQ(renders, want);
    EXPECT_EQ(ram[off(kFirstHeader)], 2);
    EXPECT_EQ(ram[off(kHeaderCount)], 2);
    EXPECT_EQ(ram[off(kItemCount)], 3);
}

TEST_F(MenuToolkit, TextListsCountsAndLowBytes) {
    set_header(0x101, "FAR");
    struct Case {
        uint32_t a0, a1, a2, a3;
        uint8_t first, headers, items;
        size_t rendered;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 7, 0},                // nothing rendered, the items stay
        {1, 1, 0, 0, 1, 1, 7, 1},                // a3 = 0 leaves the item count
        {0, 1, 0, 0xFFFFFFFFu, 0, 1, 0xFF, 1},   // a3 = -1: 0xFF stored, no item rendered
        {0x101, 1, 0, 0, 1, 1, 7, 1},            // entry above 255: low byte stored, entry rendered
        {0, 0xFFFFFFFFu, 0, 1, 0, 0xFF, 1, 1},   // a1 < 0 renders no header line
    };
    for (const Case& c : cases) {
        set_byte(kItemCount, 7);
        renders.clear();
        call_routine(kTextLists, c.a0, c.a1, c.a2, c.a3);
        EXPECT_EQ(ram[off(kFirstHeader)], c.first) << c.a0 << " " << c.a1;
        EXPECT_EQ(ram[off(kHeaderCount)], c.headers) << c.a0 << " " << c.a1;
        EXPECT_EQ(ram[off(kItemCount)], c.items) << c.a3;
        EXPECT_EQ(renders.size(), c.rendered) << c.a0 << " " << c.a1 << " " << c.a3;
    }
    renders.clear();
    call_routine(kTextLists, 0x101, 1, 0, 0);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].text, "FAR");
}

TEST_F(MenuToolkit, NumberLineWritesUpToSixDigitsOverTheTemplate) {
    const struct {
        uint32_t value;
        const char* shown;
    } cases[] = {{0, "#------ pt"}, {7, "#-----7 pt"}, {1234, "#--1234 pt"}, {10000, "#-10000 pt"},
                 {1234567, "#234567 pt"}, {0, "#------ pt"}};
    for (const auto& c : cases) {
        renders.clear();
        call_routine(kNumberLine, c.value);
        ASSERT_EQ(renders.size(), 1u);
        EXPECT_EQ(renders[0], (Render{c.shown, 0x380, 0x1F0})) << c.value;
    }
    EXPECT_EQ(guest_string(kNumberTemplate), "#------ pt");  // copied, never written
}

TEST_F(MenuToolkit, WorkAreaAccessors) {
    EXPECT_EQ(call_routine(kHeaderAt, 3), kWorkArea + kTextsAt + 0x40 * 3);
    EXPECT_EQ(call_routine(kHeaderCells, 2), 20u);
    EXPECT_EQ(call_routine(kHeaderCells, 5), 3u);
    EXPECT_EQ(call_routine(kItemAt, 4), kWorkArea + kItemListAt + 15 * 4);
}

// ---- List selection ---------------------------------------------------------------

TEST_F(MenuToolkit, ListSelectionMovesWrapsAndChooses) {
    struct Case {
        uint32_t pad;
        uint8_t items, before, after;
        uint32_t result;
        std::vector<uint32_t> sounds;
    } cases[] = {
        {kUp | kDown, 3, 1, 0, kNone, {0x1002}},             // only up acts, one request
        {kUp, 3, 0, 2, kNone, {0x1002}},                     // wraps to the last
        {kDown, 3, 2, 0, kNone, {0x1002}},                   // wraps to the first
        {kUp, 3, 2, 1, kNone, {0x1002}},
        {kUp, 1, 0, 0, kNone, {0x1002}},
        {kDown, 1, 0, 0, kNone, {0x1002}},
        {kUp | kConfirm, 0, 0, 0xFF, kNone, {0x1002, 0x10E9}},  // no items: -1 chosen
        {kDown, 0, 0, 0, kNone, {0x1002}},
        {kBack, 0, 0, 0, kNone, {0x10E9}},
        {kDown, 2, 5, 0, kNone, {0x1002}},
        {kUp, 2, 5, 4, kNone, {0x1002}},                     // no clamping
        {kConfirm, 2, 5, 5, 5, {0x10E9}},
        {kConfirm | kBack, 3, 1, 1, 1, {0x10E9}},            // confirm beats back
        {kDown | kConfirm, 3, 1, 2, 2, {0x1002, 0x10E9}},    // the move comes first
        {kBack | kUp, 3, 2, 1, 2, {0x1002, 0x10E9}},         // back: count - 1, the move kept
        {kBack, 5, 1, 1, 4, {0x10E9}},
        {0x20, 3, 2, 2, kNone, {}},
    };
    for (const Case& c : cases) {
        audio.clear();
        set_word(kPadPressed, c.pad);
        set_byte(kItemCount, c.items);
        set_byte(kSelection, c.before);
        EXPECT_EQ(call_routine(kSelect, kStateRecord), c.result) << std::hex << c.pad << " " << int(c.before);
        EXPECT_EQ(ram[off(kSelection)], c.after) << std::hex << c.pad << " " << int(c.before);
        EXPECT_EQ(audio, c.sounds) << std::hex << c.pad << " " << int(c.before);
    }
}

// ---- Menu drawing -----------------------------------------------------------------

TEST_F(MenuToolkit, OpenMenuDrawsPanelsStripsAndBar) {
    set_lists(1, 2, 3, 1);
    const uint32_t before = packets_built();
    call_routine(kDrawMenu, kStateRecord);
    const std::vector<Strip> want = {{8, 0x26, 0x13, 0x100}, {20, 0x26, 0x25, 0x120}, {10, 0x26, 0x80, 0x1D0},
                                     {10, 0x26, 0x90, 0x1C0}, {10, 0x26, 0xA0, 0x1B0}, {10, 0x26, 0xCC, 0x1F0}};
    EXPECT_EQ(strips, want);
    EXPECT_EQ(entry_packets(entry_a(2)).size(), 3u);
    EXPECT_EQ(entry_packets(entry_a(0)).size(), 7u);  // the 20-glyph line takes two segments
    const std::vector<Packet> bar = entry_packets(entry_a(1));
    ASSERT_EQ(bar.size(), 1u);
    ASSERT_EQ(bar[0].words.size(), 3u);
    EXPECT_EQ(bar[0].word(0), 0x62FF0000u);
    EXPECT_EQ(bar[0].word(1), 0x00900026u);
    EXPECT_EQ(bar[0].word(2), 0x000F00AFu);
    EXPECT_EQ(packets_built() - before, 3 * 24 + 7 * 40 + 16u);
}

TEST_F(MenuToolkit, EmptyMenuStillDrawsPanelsNumberAndBar) {
    set_lists(0, 0, 0, 0xFF);
    call_routine(kDrawMenu, kStateRecord);
    EXPECT_EQ(strips, (std::vector<Strip>{{10, 0x26, 0xCC, 0x1F0}}));
    EXPECT_EQ(entry_packets(entry_a(2)).size(), 3u);
    const std::vector<Packet> bar = entry_packets(entry_a(1));
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].word(1) >> 16, 0x1070u);  // below the screen
}

// ---- Panel animations ---------------------------------------------------------------

TEST_F(MenuToolkit, OpeningTakesFifteenCalls) {
    record_panels();
    set_node(0, 0);
    std::vector<int> sound_calls;
    for (int call = 1; call <= 15; ++call) {
        const Step s = step(kOpenPanels);
        EXPECT_EQ(s.result, call == 15 ? 1u : 0u) << call;
        if (!s.sounds.empty()) sound_calls.push_back(call);
        for (uint32_t id : s.sounds) EXPECT_EQ(id, 0x10EDu);
        const int n = call / 5, size = 2 * (call % 5);
        std::vector<PanelCall> want;
        for (int k = 0; k < n; ++k) want.push_back({k, 10});
        want.push_back({n, size});
        if (call == 15) want = {{0, 10}, {1, 10}, {2, 10}};
        EXPECT_EQ(s.drawn, want) << call;
    }
    EXPECT_EQ(sound_calls, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(node_done(), 2);
    EXPECT_EQ(node_size(), 10);
    const Step again = step(kOpenPanels);
    EXPECT_EQ(again.result, 1u);
    EXPECT_TRUE(again.sounds.empty());
    EXPECT_EQ(node_size(), 10);
}

TEST_F(MenuToolkit, ClosingTakesFifteenCallsAndTwentyFromPanelThree) {
    record_panels();
    set_node(2, 10);
    std::vector<int> sound_calls;
    for (int call = 1; call <= 15; ++call) {
        const Step s = step(kClosePanels);
        EXPECT_EQ(s.result, call == 15 ? 1u : 0u) << call;
        if (!s.sounds.empty()) sound_calls.push_back(call);
        if (call == 1) {
            EXPECT_EQ(s.drawn, (std::vector<PanelCall>{{0, 10}, {1, 10}, {2, 8}}));
        }
        if (call == 5) {
            EXPECT_EQ(s.drawn, (std::vector<PanelCall>{{0, 10}, {1, 10}}));
        }
        if (call == 15) {
            EXPECT_EQ(s.drawn, (std::vector<PanelCall>{{0, 0}}));
        }
    }
    EXPECT_EQ(sound_calls, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(node_done(), 0);
    EXPECT_EQ(node_size(), 0);
    EXPECT_EQ(step(kClosePanels).result, 1u);
    EXPECT_EQ(node_size(), 0);

    set_node(3, 10);  // a swap not undone
    int first_done = 0;
    for (int call = 1; call <= 25 && !first_done; ++call) {
        const Step s = step(kClosePanels);
        if (call == 1) {
            EXPECT_EQ(s.drawn, (std::vector<PanelCall>{{0, 10}, {1, 10}, {2, 10}, {3, 8}}));
        }
        if (s.result == 1) first_done = call;
    }
    EXPECT_EQ(first_done, 20);
}

TEST_F(MenuToolkit, SwapsExchangeTheMiddlePanelInTenCalls) {
    record_panels();
    struct Run {
        uint32_t routine;
        int16_t held, out, in, after;
    } runs[] = {{kSwapIn, 2, 1, 3, 3}, {kSwapBack, 3, 3, 1, 2}};
    for (const Run& r : runs) {
        set_node(r.held, 10);
        for (int call = 1; call <= 10; ++call) {
            const Step s = step(r.routine);
            EXPECT_EQ(s.result, call == 10 ? 1u : 0u) << call;
            const PanelCall moving = call <= 5 ? PanelCall{r.out, 10 - 2 * call} : PanelCall{r.in, 2 * (call - 5)};
            EXPECT_EQ(s.drawn, (std::vector<PanelCall>{{0, 10}, {2, 10}, moving})) << call;
            const std::vector<uint32_t> sounds = call == 1   ? std::vector<uint32_t>{0x10EE}
                                                 : call == 5 ? std::vector<uint32_t>{0x10ED}
                                                             : std::vector<uint32_t>{};
            EXPECT_EQ(s.sounds, sounds) << call;
        }
        EXPECT_EQ(node_done(), r.after);
        EXPECT_EQ(node_size(), 10);
        const Step again = step(r.routine);
        EXPECT_EQ(again.result, 1u);
        EXPECT_TRUE(again.sounds.empty());
        EXPECT_EQ(node_size(), 10);
    }
    // Panels completed 0 or 1: panel 3 grows at once and the count stays.
    for (int16_t done : {0, 1}) {
        set_node(done, 0);
        const Step s = step(kSwapIn);
        EXPECT_EQ(s.drawn, (std::vector<PanelCall>{{0, 10}, {2, 10}, {3, 2}}));
        EXPECT_EQ(node_done(), done);
    }
}

TEST_F(MenuToolkit, SwapsDrawHeaderAndNumberStripsOnly) {
    record_panels();
    set_lists(2, 2, 3, 0);
    set_node(2, 10);
    step(kSwapIn);
    EXPECT_EQ(strips, (std::vector<Strip>{{20, 0x26, 0x13, 0x100}, {4, 0x26, 0x25, 0x120}, {10, 0x26, 0xCC, 0x1F0}}));
    EXPECT_TRUE(entry_packets(entry_a(1)).empty());  // no bar
    strips.clear();
    set_lists(2, 0, 3, 0);
    step(kSwapBack);
    EXPECT_EQ(strips, (std::vector<Strip>{{10, 0x26, 0xCC, 0x1F0}}));
}

TEST_F(MenuToolkit, PanelAtSizeZeroStillTakesAPacket) {
    set_node(0, 8);  // the real builder
    const uint32_t before = packets_built();
    EXPECT_EQ(call_routine(kOpenPanels, kPanelNode), 0u);
    EXPECT_EQ(node_done(), 1);
    EXPECT_EQ(node_size(), 0);
    EXPECT_EQ(packets_built() - before, 48u);
    EXPECT_EQ(entry_packets(entry_a(2)).size(), 2u);
}

// The two-item panel menu's twins do step for step what the shared routines
// do, with panel 0 drawn in variant 5.
TEST_F(MenuToolkit, WideFirstPanelTwinsFollowTheSharedRoutines) {
    record_panels();
    struct Twin {
        uint32_t shared, twin;
        int16_t done, size;
        int calls;
    } twins[] = {{kOpenPanels, 0x8005294Cu, 0, 0, 17}, {kClosePanels, 0x80052A44u, 2, 10, 17},
                 {kClosePanels, 0x80052A44u, 3, 10, 22}};
    for (const Twin& t : twins) {
        auto sequence = [&](uint32_t routine, int first_variant) {
            std::vector<Step> out;
            set_node(t.done, t.size);
            for (int k = 0; k < t.calls; ++k) {
                Step s = step(routine);
                for (PanelCall& p : s.drawn)
                    if (p.variant == first_variant) p.variant = -1;
                out.push_back(s);
            }
            return out;
        };
        const std::vector<Step> shared = sequence(t.shared, 0), twin = sequence(t.twin, 5);
        ASSERT_EQ(shared.size(), twin.size());
        for (size_t k = 0; k < shared.size(); ++k) {
            EXPECT_EQ(twin[k].result, shared[k].result) << k;
            EXPECT_EQ(twin[k].drawn, shared[k].drawn) << k;
            EXPECT_EQ(twin[k].sounds, shared[k].sounds) << k;
        }
        EXPECT_EQ(twin.back().result, 1u);
    }
    for (const auto& lists : {std::array<uint8_t, 4>{0, 0, 0, 0}, std::array<uint8_t, 4>{1, 2, 3, 2}}) {
        clear_records();
        start_frame(0);
        set_lists(lists[0], lists[1], lists[2], lists[3]);
        call_routine(kDrawMenu, kStateRecord);
        const std::vector<Strip> shared_strips = strips;
        const std::vector<Packet> shared_bar = entry_packets(entry_a(1));
        clear_records();
        start_frame(0);
        call_routine(0x80052B30u, kStateRecord, 0xDEADBEEFu);
        EXPECT_EQ(panels, (std::vector<PanelCall>{{5, 10}, {1, 10}, {2, 10}}));
        EXPECT_EQ(strips, shared_strips);
        const std::vector<Packet> bar = entry_packets(entry_a(1));
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_EQ(bar[0].words, shared_bar[0].words);
    }
}

// ---- Seven-row bar and yes/no prompt --------------------------------------------------

TEST_F(MenuToolkit, RowBarTakesTheRowModuloSevenAndItsColour) {
    const struct {
        uint32_t row, selector;
        uint32_t y, colour;
    } cases[] = {{0, 0, 0x40, 0x62FF0000u},          {6, 1, 0xA0, 0x62FF0000u},
                 {7, 5, 0x40, 0x62FF0000u},          {13, 0xFFFFFFFEu, 0xA0, 0x62FF0000u},
                 {0xFFFFFFFFu, 0, 0x30, 0x62FF0000u}, {0xFFFFFFF9u, 0, 0x40, 0x62FF0000u},
                 {2, 0xFFFFFFFFu, 0x60, 0x620000FFu}};
    for (const auto& c : cases) {
        start_frame(0);
        const uint32_t p = word(kFreePacketWord);
        EXPECT_EQ(call_routine(kRowBar, c.row, c.selector), p + 16) << c.row;
        EXPECT_EQ(word(kFreePacketWord), p + 16);
        const std::vector<Packet> bar = entry_packets(entry_a(1));
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_EQ(bar[0].at, p);
        EXPECT_EQ(bar[0].word(0), c.colour) << c.row;
        EXPECT_EQ(bar[0].word(1), c.y << 16 | 0x26u) << c.row;
        EXPECT_EQ(bar[0].word(2), 0x000F012Fu);
    }
}

TEST_F(MenuToolkit, PromptConfirmsBacksOutAndMovesItsHighlight) {
    struct Case {
        uint32_t pad;
        uint8_t before, after;
        uint32_t result;
        std::vector<uint32_t> sounds;
    } cases[] = {
        {kConfirm, 0x03, 0x03, 1, {0x10E9}},
        {kConfirm | kBack, 0x03, 0x03, 1, {0x10E9}},          // confirm counts
        {kConfirm, 0x83, 0x03, kNone, {0x10E9}},              // the second option: back to the first
        {kBack, 0x83, 0x03, kNone, {0x10E9}},
        {kBack, 0x05, 0x05, kNone, {0x10E9}},
        {kUp, 0x05, 0x85, 0, {0x1002}},
        {kUp | kDown, 0x85, 0x05, 0, {0x1002}},               // flipped once
        {kDown | kConfirm, 0x05, 0x05, 1, {0x10E9}},          // no move with a choice
        {kUp | kBack, 0x85, 0x05, kNone, {0x10E9}},
        {0x20, 0x85, 0x85, 0, {}},
    };
    for (const Case& c : cases) {
        start_frame(0);
        audio.clear();
        strips.clear();
        boxes.clear();
        set_word(kPadPressed, c.pad);
        set_byte(kSelection, c.before);
        EXPECT_EQ(call_routine(kPrompt, kStateRecord), c.result) << std::hex << c.pad << " " << int(c.before);
        EXPECT_EQ(ram[off(kSelection)], c.after) << std::hex << c.pad << " " << int(c.before);
        EXPECT_EQ(audio, c.sounds) << std::hex << c.pad << " " << int(c.before);
        const std::vector<Packet> bar = entry_packets(entry_a(1));
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_EQ(bar[0].word(1), (c.after & 0x80 ? 0xA0u : 0x88u) << 16 | 0xA0u);  // this frame's highlight
        EXPECT_EQ(bar[0].word(2), 0x000F002Fu);
        const uint32_t row = 0x140u + 16u * ((c.after & 0x7Fu) % 7u);
        EXPECT_EQ(strips, (std::vector<Strip>{{0x10, 0x26, 0x50, row}, {3, 0xA0, 0x88, 0x1D0}, {2, 0xA0, 0xA0, 0x1C0}}));
        EXPECT_EQ(boxes, (std::vector<Box>{{3, 0x126, 0x50, 0x70, 0x1F0, 0x50, 0x50, 0x50}}));
    }
    // Items 7 and above show the rows of item mod 7.
    for (const auto& [sel, row] : {std::pair{0x07, 0x140u}, std::pair{0x7F, 0x150u}, std::pair{0xFF, 0x150u}}) {
        strips.clear();
        set_word(kPadPressed, 0);
        set_byte(kSelection, static_cast<uint8_t>(sel));
        call_routine(kPrompt, kStateRecord);
        ASSERT_FALSE(strips.empty());
        EXPECT_EQ(strips[0].row, row) << sel;
    }
}

// ---- Interrupts and random bytes ----------------------------------------------------

// Every routine gives the same results with each interrupt check switching
// the guest away and back.
TEST_F(MenuToolkit, InterruptAtEveryCheckChangesNothing) {
    record_panels();
    struct Outcome {
        std::vector<Render> renders;
        std::vector<Strip> strips;
        std::vector<Box> boxes;
        std::vector<PanelCall> panels;
        std::vector<uint32_t> audio, results;
        std::vector<uint8_t> lists;
        uint32_t packets;
        bool operator==(const Outcome&) const = default;
    };
    auto scenario = [&](bool sw) {
        clear_records();
        start_frame(0);
        set_lists(0, 0, 0, 0);
        Outcome o;
        o.results.push_back(run_as(sw, kTextLists, 0, 3, 1));
        o.results.push_back(run_as(sw, kTextLists, 1, 2, 0, 4));
        o.results.push_back(run_as(sw, kNumberLine, 98765));
        o.results.push_back(run_as(sw, kHeaderCells, 2));
        for (uint32_t pad : {kDown, kDown | kConfirm, kUp | kBack}) {
            set_word(kPadPressed, pad);
            o.results.push_back(run_as(sw, kSelect, kStateRecord));
        }
        o.results.push_back(run_as(sw, kDrawMenu, kStateRecord));
        o.results.push_back(run_as(sw, 0x80052B30u, kStateRecord));
        o.results.push_back(run_as(sw, kRowBar, 9, 0xFFFFFFFFu));
        for (uint32_t pad : {kUp, kConfirm, kConfirm}) {
            set_word(kPadPressed, pad);
            o.results.push_back(run_as(sw, kPrompt, kStateRecord));
        }
        for (uint32_t routine : {kOpenPanels, kSwapIn, kSwapBack, kClosePanels, 0x8005294Cu, 0x80052A44u}) {
            const bool opening = routine == kOpenPanels || routine == 0x8005294Cu;
            set_node(routine == kSwapBack ? 3 : opening ? 0 : 2, opening ? 0 : 10);
            for (int k = 0; k < 16; ++k) o.results.push_back(run_as(sw, routine, kPanelNode));
        }
        o.renders = renders;
        o.strips = strips;
        o.boxes = boxes;
        o.panels = panels;
        o.audio = audio;
        for (uint32_t a = kFirstHeader; a <= kSelection; ++a) o.lists.push_back(ram[off(a)]);
        o.packets = packets_built();
        return o;
    };
    const Outcome plain = scenario(false);
    const Outcome switched = scenario(true);
    EXPECT_EQ(plain.renders, switched.renders);
    EXPECT_EQ(plain.strips, switched.strips);
    EXPECT_EQ(plain.boxes, switched.boxes);
    EXPECT_EQ(plain.panels, switched.panels);
    EXPECT_EQ(plain.audio, switched.audio);
    EXPECT_EQ(plain.results, switched.results);
    EXPECT_EQ(plain.lists, switched.lists);
    EXPECT_EQ(plain.packets, switched.packets);
    EXPECT_EQ(plain.renders.size(), 3u + 6u + 1u);
    EXPECT_GT(switches, 200u);
}

// Random bytes in the work area's header words and lists, the text-list
// bytes, the panel node and the pad word never fault the host.
TEST_F(MenuToolkit, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(61);
    for (int round = 0; round < 24; ++round) {
        for (uint32_t a = kWorkArea; a < kWorkArea + 0x2000; a += 4) set_word(a, rng());
        if (round % 2) {  // header words that mostly land inside the work area
            set_word(kWorkArea + 0x34, rng() % 0x1800);
            set_word(kWorkArea + 0x38, rng() % 0x1800);
        }
        const uint32_t r = rng();
        set_lists(static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
                  static_cast<uint8_t>(r >> 24));
        set_word(kPadPressed, rng());
        set_node(static_cast<int8_t>(rng()), static_cast<int16_t>(rng()));  // at most 127 full panels
        start_frame(round & 1);
        clear_records();
        call_routine(kTextLists, rng() & 0x1FF, rng() % 9, rng() & 0x1FF, rng() % 9);
        call_routine(kNumberLine, rng());
        call_routine(kHeaderAt, rng());
        call_routine(kHeaderCells, rng() & 0xFF);
        call_routine(kItemAt, rng());
        call_routine(kSelect, kStateRecord);
        call_routine(kPrompt, kStateRecord);
        call_routine(kRowBar, rng(), rng() % 3 == 0 ? 0xFFFFFFFFu : rng());
        start_frame(round & 1);
        call_routine(kDrawMenu, kStateRecord);
        start_frame(round & 1);
        call_routine(0x80052B30u, kStateRecord);
        for (uint32_t routine : {kOpenPanels, kClosePanels, kSwapIn, kSwapBack, 0x8005294Cu, 0x80052A44u}) {
            start_frame(round & 1);
            call_routine(routine, kPanelNode);
        }
    }
}

// ---- Pictures -----------------------------------------------------------------------

class MenuToolkitPictures : public MenuToolkit {
protected:
    void SetUp() override {
        MenuToolkit::SetUp();
        prepare_menu_vram();
        call_routine(kTextLists, 0, 2, 0, 4);
        call_routine(kNumberLine, 1234);
        set_byte(kSelection, 1);
    }
    // Each picture on a fresh backdrop (semi-transparent panels would
    // darken what the frame before left).
    void expect_picture(const std::string& name) {
        constexpr uint32_t kRect = 0x801E4100u;
        set_halves(kRect, {0, 0, 320, 240});
        call_routine(0x80059E84u, kRect, 0x18, 0x20, 0x28);
        call_routine(0x80059CF0u, 0);
        const std::vector<uint32_t> drawn = draw_frame();
        expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/" + name, 0, 0.0);
    }
};

TEST_F(MenuToolkitPictures, OpenMenu) {
    start_frame(0);
    call_routine(kDrawMenu, kStateRecord);
    expect_picture("menu_open.png");
}

TEST_F(MenuToolkitPictures, OpeningAtCallsTwoFiveAndFifteen) {
    set_node(0, 0);
    for (int call = 1; call <= 15; ++call) {
        start_frame(0);
        call_routine(kOpenPanels, kPanelNode);
        if (call == 2 || call == 5 || call == 15) expect_picture("menu_opening_" + std::to_string(call) + ".png");
    }
}

// The prompt over an open menu, the second option highlighted, asking about
// item 2 (text-page rows 0x160, header line 3).
TEST_F(MenuToolkitPictures, Prompt) {
    call_routine(kTextLists, 0, 4, 0, 2);
    start_frame(0);
    call_routine(kDrawMenu, kStateRecord);
    set_byte(kSelection, 0x02);
    set_word(kPadPressed, kDown);
    EXPECT_EQ(call_routine(kPrompt, kStateRecord), 0u);
    expect_picture("menu_prompt.png");
}

}  // namespace
}  // namespace Tamarind::test
