// A machine for the counter screens' state machines: the menu machine (the
// toolkit, the panel builder, the bit rank, the tally count, the display
// toggle, the type draw and the packet routines real; the text-page
// routines fakes) with the game's jump tables of the five machines, the
// object records 1..3 with first part nodes whose motions a model plays
// (a selected motion ends after kMotionFrames frames), random numbers from a
// script that fails on a missing or an extra draw, and the task start
// recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "generated/game/shop/shop_log.h"
#include "generated/game/toolkit/menu_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kGameBlock = 0x800DB090u, kScreenRecord = 0x800DB164u;
inline constexpr uint32_t kRecord1 = 0x800DB1E4u, kRecord2 = 0x800DB264u, kRecord3 = 0x800DB2E4u;
inline constexpr uint32_t kModeStateWord = 0x800CE634u, kSubStateWord = 0x800CE63Cu, kSubDoneWord = 0x800CE640u;
inline constexpr uint32_t kHeldWord = 0x800CE530u;
inline constexpr uint32_t kFundsWord = kGameBlock + 0x1C6C, kMaskHalves = kGameBlock + 0x1C72;
inline constexpr uint32_t kRankByte = kGameBlock + 0x1C7F, kCountByte = kGameBlock + 0x1C80;
inline constexpr uint32_t kMotionSelect = 0x8002F660u, kRandomDraw = 0x800586C8u, kTaskStart = 0x800187F0u;
inline constexpr uint32_t kCounterStep = 0x8004F23Cu;
inline constexpr uint32_t kItemShop = 0x8005007Cu, kShopScreen = 0x800502D8u, kSixStep = 0x80050538u;
inline constexpr uint32_t kPanelMenu = 0x8005076Cu, kAwardMenu = 0x80050940u;
inline constexpr uint32_t kItemNameTable = 0x8007A0F0u, kShopTemplate = 0x8009DDA4u, kShopZero = 0x8009DDACu;
inline constexpr uint32_t kShopPricesAt = 0x800u;
inline constexpr uint32_t kPressUp = 0x1000, kPressDown = 0x4000, kPressPageBack = 0x8000;
inline constexpr uint32_t kPressPageForward = 0x2000, kPressConfirm = 0x40, kPressBack = 0x10;
inline constexpr int kMotionFrames = 4;

struct ScreenMachineInfo {
    uint32_t entry, table;
    std::vector<uint32_t> cases;
};
inline const ScreenMachineInfo kScreenMachines[5] = {
    {kItemShop,
     0x80010C18u,
     {0x800500D0u, 0x800500FCu, 0x80050128u, 0x80050140u, 0x800501B4u, 0x800501E8u, 0x80050208u, 0x80050228u,
      0x80050290u, 0x800502B0u}},
    {kShopScreen,
     0x80010C40u,
     {0x8005032Cu, 0x80050354u, 0x80050380u, 0x80050398u, 0x8005041Cu, 0x80050450u, 0x80050470u, 0x80050490u,
      0x800504F0u, 0x80050510u}},
    {kSixStep, 0x80010C68u, {0x80050598u, 0x800505E0u, 0x800505F0u, 0x800506C8u, 0x800506F8u, 0x80050734u}},
    {kPanelMenu, 0x80010C80u, {0x800507BCu, 0x8005081Cu, 0x80050834u, 0x8005089Cu, 0x8005090Cu}},
    {kAwardMenu, 0x80010C98u, {0x80050988u, 0x800509A4u, 0x800509BCu, 0x80050A38u, 0x80050A8Cu}},
};

class ShopMachine : public MenuMachine {
protected:
    struct Motion {
        uint32_t record, motion;
        bool operator==(const Motion&) const = default;
    };

    void SetUp() override {
        MenuMachine::SetUp();
        psx_shop_reset_notes();
        // The jump tables back to back from 0x80010C18, as the game's data.
        for (const ScreenMachineInfo& m : kScreenMachines)
            for (size_t s = 0; s < m.cases.size(); ++s) set_word(m.table + 4 * static_cast<uint32_t>(s), m.cases[s]);
        // The screen record's panel node; records 1..3 with one or two parts.
        set_word(kScreenRecord + 0x54, kPanelNode);
        for (uint32_t k = 1; k <= 3; ++k) {
            const uint32_t rec = kScreenRecord + 0x80 * k, node = kPartNodes + 0x100 * k;
            set_word(rec + 0x54, node);
            set_byte(rec + 0x62, k == 3 ? 2 : 1);
            set_word(node + 4, node + 0x80);
        }
        stub(kMotionSelect, [this](CPUState& c) {
            const uint32_t rec = c.gpr[PSX_REG_A0], node = word(rec + 0x54);
            motions.push_back({rec, c.gpr[PSX_REG_A1]});
            set_byte(rec + 0x61, static_cast<uint8_t>(c.gpr[PSX_REG_A1]));
            set_half(node + 0x3C, 0);
            set_half(node + 0x4A, static_cast<uint16_t>(half(node + 0x4A) & ~0x2000u));
        });
        stub(kRandomDraw, [this](CPUState& c) {
            if (draws.empty()) {
                ADD_FAILURE() << "a random number drawn past the script";
                c.gpr[PSX_REG_V0] = 0;
                return;
            }
            c.gpr[PSX_REG_V0] = draws.front();
            draws.pop_front();
        });
        stub(kTaskStart, [this](CPUState& c) {
            task_starts.push_back(c.gpr[PSX_REG_A0]);
            EXPECT_EQ(c.gpr[PSX_REG_A1], 0u);
            EXPECT_EQ(c.gpr[PSX_REG_A2], 0u);
            c.gpr[PSX_REG_V0] = task_index;
        });
        // The shop's names, template, zero-price string and prices.
        for (uint32_t p = 0; p < 84; ++p)
            put_string(kItemNameTable + 12 * p, "ITEM" + std::to_string(p / 10) + std::to_string(p % 10));
        put_string(kShopTemplate, "------");
        put_string(kShopZero, "FREE");
        set_word(kWorkArea + 0x40, kShopPricesAt);
        set_text_word(kScreenMachines[0].table, word(kScreenMachines[0].table));
    }
    void TearDown() override {
        EXPECT_TRUE(draws.empty()) << draws.size() << " scripted random numbers not drawn";
        MenuMachine::TearDown();
    }

    // The screen's words back to a fresh start: the state words, tally
    // entry 0, the text-list bytes, the panel node, the records' motions,
    // the chosen item word and what the recorders hold.
    void reset_screen() {
        for (uint32_t a : {kModeStateWord, kSubStateWord, kSubDoneWord, kFrameWord, 0x800DB1E0u}) set_word(a, 0);
        for (uint32_t a = kFundsWord; a < kFundsWord + 24; a += 4) set_word(a, 0);
        set_lists(0, 0, 0, 0);
        set_node(0, 0);
        set_half(kPanelNode + 0x52, 0);
        for (uint32_t k = 1; k <= 3; ++k) {
            set_half(part_node(kScreenRecord + 0x80 * k) + 0x3C, 0);
            set_half(part_node(kScreenRecord + 0x80 * k) + 0x4A, 0);
        }
        motions.clear();
        audio.clear();
        renders.clear();
        strips.clear();
        boxes.clear();
        panels.clear();
        task_starts.clear();
        psx_shop_reset_notes();
    }

    uint32_t part_node(uint32_t record) const { return word(record + 0x54); }
    bool end_bit(uint32_t record) const { return half(part_node(record) + 0x4A) & 0x2000u; }
    void set_mask(uint32_t m, uint16_t v) { set_half(kMaskHalves + 2 * m, v); }
    uint16_t mask(uint32_t m) const { return half(kMaskHalves + 2 * m); }
    // Price halfword p of the work area's table.
    void set_price_half(uint32_t p, uint16_t v) { set_half(kWorkArea + kShopPricesAt + 2 * p, v); }
    // Header and item texts named after their entries.
    void name_texts(std::initializer_list<uint32_t> headers, std::initializer_list<uint32_t> items) {
        for (uint32_t e : headers) set_header(e, "H" + std::to_string(e));
        for (uint32_t e : items) set_item(e, "I" + std::to_string(e));
    }

    // One frame of a machine (or of a step handler) with the buttons newly
    // pressed, then the motions step on one frame.
    void screen_frame(uint32_t routine, uint32_t pad = 0, uint32_t a1 = kScreenRecord) {
        set_word(kPadPressed, pad);
        start_frame(0);
        call_routine(routine, kGameBlock, a1);
        set_word(kFrameWord, word(kFrameWord) + 1);
        animate();
    }
    void animate() {
        for (uint32_t k = 1; k <= 3; ++k) {
            const uint32_t node = part_node(kScreenRecord + 0x80 * k);
            const uint16_t f = static_cast<uint16_t>(half(node + 0x3C) + 1);
            set_half(node + 0x3C, f);
            if (f >= kMotionFrames) set_half(node + 0x4A, static_cast<uint16_t>(half(node + 0x4A) | 0x2000u));
        }
    }
    // Frames with no press until the sub-state word leaves `step` (at most
    // `limit`); returns how many ran.
    int frames_while_at(uint32_t routine, uint32_t step, int limit = 100) {
        int n = 0;
        while (word(kSubStateWord) == step && word(kSubDoneWord) == 0 && n < limit) {
            screen_frame(routine);
            ++n;
        }
        return n;
    }

    // Frames with no press until the mode state word moves on (at most 60);
    // returns how many ran.
    int frames_until_the_mode_moves(uint32_t routine) {
        const uint32_t mode = word(kModeStateWord);
        int n = 0;
        while (word(kModeStateWord) == mode && n < 60) {
            screen_frame(routine);
            ++n;
        }
        return n;
    }

    // Frames of a routine (plainly or with every interrupt check switching
    // away and back) whose presses come from a script per step: each frame
    // takes the next press of the current step's script, 0 when it is used
    // up. What the frames leave, in order: the steps, the packets, the
    // renders, sounds and motions, the words watched at the end.
    using Presses = std::map<uint32_t, std::deque<uint32_t>>;
    std::vector<uint32_t> scripted_visit(bool switching, uint32_t routine, Presses presses, int frames,
                                         std::initializer_list<uint32_t> watched) {
        std::vector<uint32_t> out;
        for (int f = 0; f < frames; ++f) {
            std::deque<uint32_t>& q = presses[word(kSubStateWord)];
            set_word(kPadPressed, q.empty() ? 0u : q.front());
            if (!q.empty()) q.pop_front();
            start_frame(0);
            run_as(switching, routine, kGameBlock, kScreenRecord);
            set_word(kFrameWord, word(kFrameWord) + 1);
            animate();
            out.push_back(word(kSubStateWord));
            out.push_back(packets_built());
            if (word(kSubDoneWord) != 0) break;
        }
        for (const Render& r : renders) out.push_back(static_cast<uint32_t>(std::hash<std::string>{}(r.text)) ^ r.y);
        out.insert(out.end(), audio.begin(), audio.end());
        for (const Motion& m : motions) out.push_back(m.record ^ m.motion);
        for (uint32_t a : watched) out.push_back(word(a));
        return out;
    }

    static constexpr uint32_t kPartNodes = 0x801C4000u;
    std::vector<Motion> motions;
    std::deque<uint32_t> draws;
    std::vector<uint32_t> task_starts;
    uint32_t task_index = 5;
};

}  // namespace Tamarind::test
