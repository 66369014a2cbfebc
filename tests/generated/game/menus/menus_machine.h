// The machine for the menu mode's screens: the after-match screen machine
// with the menu mode's own routines translated (the free-type pick and the
// three-types routine are not faked), the callees outside them logged
// (the type image returns whether its roll is over, the player-0 panel the
// shown type), the owned-item routines as models over the collection
// masks, random numbers from a script that fails on a draw past it or one
// left undrawn, and a frame helper that runs the driver as the mode entry
// does with the frame counter raised and the pads scripted.
#pragma once

#include <deque>

#include "generated/game/screens/after_match_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kDriver = 0x800491E4u, kMenuTable = 0x80078E70u, kSetupHandler = 0x80049248u;
inline constexpr uint32_t kImageThread = 0x8004B004u, kMenu = 0x80049374u, kThreeTypesFn = 0x8004B248u;
inline constexpr uint32_t kDemoSetup = 0x8004B888u, kDemoStep = 0x8004B910u, kDemoRelease = 0x8004B9FCu;
inline constexpr uint32_t kTakingPart = 0x80049774u, kFreeType = 0x8004C980u, kPickAssign = 0x8004CA20u;
inline constexpr uint32_t kAssign = 0x8004CAE4u, kTypeStep = 0x8004E234u, kTypeScreen = 0x8004A004u;
inline constexpr uint32_t kTypeColumn = 0x8004A148u, kPlayer0Type = 0x8004B2A0u, kPlayer0Confirm = 0x8004B4DCu;
inline constexpr uint32_t kItemScreen = 0x8004A464u, kItemScreen0 = 0x8004DF78u, kItemPanel = 0x8004A7ECu;
inline constexpr uint32_t kItemBar = 0x8004AC9Cu, kButtonRows = 0x8004B0A4u;

inline constexpr uint32_t kDots = 0x80055EB8u, kBand = 0x80045E2Cu, kStripFn = 0x80018EBCu;
inline constexpr uint32_t kTextRenderFn = 0x80018D84u, kTypeLabel = 0x8004619Cu, kTypeImage = 0x800462F8u;
inline constexpr uint32_t kPanel0 = 0x80047828u, kRoster = 0x80047A50u, kColumns = 0x80048754u;
inline constexpr uint32_t kOwnedList = 0x80048848u, kOwnedItem = 0x800489DCu, kValueBars = 0x80048D54u;
inline constexpr uint32_t kOwnedCount = 0x8002C28Cu, kTeardown = 0x8001EA6Cu, kRandom = 0x800586C8u;

inline constexpr uint32_t kWork = 0x80160000u;  // the screen work record
inline constexpr uint32_t kSettings = 0x800DAFE4u, kTemplate = 0x800DB060u, kDefaultItems = 0x80078B3Cu;
inline constexpr uint32_t kRowCodes = 0x80078CF0u, kSubWord = 0x800CE63Cu;
inline constexpr uint32_t coll(uint32_t i) { return 0x800DCCFCu + 24u * i; }
inline constexpr uint32_t control(uint32_t i) { return kControls + 20u * i; }
inline constexpr uint32_t selection(uint32_t i) { return kWork + 0x58u + 4u * i; }

class MenusMachine : public AfterMatch {
protected:
    void SetUp() override {
        AfterMatch::SetUp();
        for (uint32_t own : {kFreeType, kThreeTypesFn}) unstub(own);
        for (uint32_t t : {kDots, kBand, kStripFn, kTypeLabel, kRoster, kColumns, kValueBars, kTeardown}) fake(t);
        fake(kTypeImage, [this](CPUState& c) { c.gpr[PSX_REG_V0] = image_still ? 0 : 1; });
        fake(kPanel0, [this](CPUState& c) {
            const int8_t t = static_cast<int8_t>(byte(side(0) + 0x15));
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(t < 0 ? ~t : t);
        });
        fake(kOwnedList, [this](CPUState& c) { c.gpr[PSX_REG_V0] = owned_at(c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]); });
        fake(kOwnedItem, [this](CPUState& c) { c.gpr[PSX_REG_V0] = owned_at(c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]); });
        fake(kOwnedCount, [this](CPUState& c) {
            const uint32_t i = c.gpr[PSX_REG_A0] & 3u;
            uint32_t n = 0;
            for (uint32_t col = 0; col < 6; ++col) n += __builtin_popcount(half(coll(i) + 6 + 2 * col) & 0x3FFFu);
            set_byte(coll(i) + 0x14, static_cast<uint8_t>(n));
            c.gpr[PSX_REG_V0] = n;
        });
        fake(kRandom, [this](CPUState& c) {
            if (draws.empty()) {
                ADD_FAILURE() << "a random draw past the script";
                c.gpr[PSX_REG_V0] = 0;
                return;
            }
            c.gpr[PSX_REG_V0] = draws.front();
            draws.pop_front();
        });
        set_word(kResultNodeWord, kWork);
        for (uint32_t r = 0; r < 14; ++r) set_byte(kRowCodes + r, static_cast<uint8_t>(0x10 + r));
        for (uint32_t t = 0; t < 18; ++t) set_byte(kDefaultItems + t, static_cast<uint8_t>(0x10 + (t * 5) % 14));
        for (uint32_t i = 0; i < 4; ++i) set_half(control(i) + 6, 0xFFFF);
    }
    void TearDown() override {
        EXPECT_TRUE(draws.empty()) << draws.size() << " scripted random draws left undrawn";
        AfterMatch::TearDown();
    }

    // The item number of player p's owned item n (item-number order), or -1.
    uint32_t owned_at(uint32_t p, uint32_t n) const {
        uint32_t k = 0;
        for (uint32_t item = 0; item < 84; ++item)
            if (half(coll(p & 3u) + 6 + 2 * (item / 14)) & (1u << (item % 14)))
                if (k++ == n) return item;
        return 0xFFFFFFFFu;
    }
    void own(uint32_t p, std::initializer_list<uint32_t> items) {
        for (uint32_t c = 0; c < 6; ++c) set_half(coll(p) + 6 + 2 * c, 0);
        for (uint32_t item : items) set_half(coll(p) + 6 + 2 * (item / 14), half(coll(p) + 6 + 2 * (item / 14)) | (1u << (item % 14)));
        set_byte(coll(p) + 0x14, static_cast<uint8_t>(items.size()));
    }

    // One frame of the menu mode: the counter raised, the pads' new presses
    // and held words set (all else 0), the driver run as the mode entry runs
    // it, the task pass and the closing pass after.
    void menu_frame(std::initializer_list<std::pair<uint32_t, uint32_t>> presses = {}, uint32_t held0 = 0) {
        for (uint32_t k = 0; k < 8; ++k) {
            set_word(pad_new(k), 0);
            set_word(pad_held(k), 0);
        }
        for (auto [k, bits] : presses) set_word(pad_new(k), bits);
        set_word(pad_held(0), held0);
        set_word(kFreePacket, 0x800CEF8Cu);
        task_frame([this] { call_routine(kDriver); });
    }
    // The driver table with the menu mode's handlers at the given indexes.
    void table(std::initializer_list<std::pair<uint32_t, uint32_t>> rows) {
        for (auto [i, h] : rows) set_word(kMenuTable + 4 * i, h);
    }
    void pad_kinds(uint8_t port1, uint8_t port2) {
        set_word(0x800CE5D8u, 0x80140000u);
        set_word(0x800CE5DCu, 0x80140010u);
        set_byte(0x80140001u, static_cast<uint8_t>(port1 << 4 | 1));
        set_byte(0x80140011u, static_cast<uint8_t>(port2 << 4 | 1));
    }
    // Every started task marked ended and closed, so its record is free.
    void close_all() {
        for (uint32_t r = word(kTaskHead); r != 0; r = word(r)) set_half(kTaskStatus + 2u * half(r + 0xC), 0x10);
        close_tasks();
    }
    uint32_t count() const { return byte(kCount); }
    int8_t type_of(uint32_t i) const { return static_cast<int8_t>(byte(side(i) + 0x15)); }

    std::deque<uint32_t> draws;
    bool image_still = false;
};

}  // namespace Tamarind::test
