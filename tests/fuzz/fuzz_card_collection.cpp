// Save files of any bytes (a card's first block, as the game's card load
// reads it) through the card load sequence: the multi-player or the
// single-player load screen, frame by frame, over a scripted card whose
// check result, file and read come from the input, an acknowledgement
// pressed late; then, on the game block and screen record the load left,
// a frame of the type screens (all players, player 0) and of the item
// screens (all players, player 0) on the menu mode's machine, with the
// pads, the screen's sub-state and the random numbers from the input.
// Files of any content stay guest behaviour: no host fault, no write
// outside guest memory, no run past the step limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "generated/game/cards/cards_machine.h"
// The menu mode's machine names some of its guest places as the card
// machine does (some at other addresses): its names are taken apart here.
#define kMenu menus_kMenu
#define kPanel0 menus_kPanel0
#define kSettings menus_kSettings
#define kStepWord menus_kStepWord
#define kTemplate menus_kTemplate
#define kTypeImage menus_kTypeImage
#define kWork menus_kWork
#include "generated/game/menus/menus_machine.h"
#undef kMenu
#undef kPanel0
#undef kSettings
#undef kStepWord
#undef kTemplate
#undef kTypeImage
#undef kWork
#include "harness.h"

namespace {

using namespace Tamarind::test;

class Machine : public CardsMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() { TearDown(); }

    void run(Tamarind::fuzz::Cursor& in) {
        const uint8_t flags = in.u8();
        const uint32_t checks[4] = {1, 2, 0xFFFFFFFFu, 0xFFFFFFFDu};
        card.check = checks[(flags >> 3) & 3];
        card.has_file = (flags & 1) != 0;
        card.read_fails = (flags & 2) != 0;
        const bool single = (flags & 4) != 0;
        set_byte(kCardMask, in.u8());
        set_byte(kCount, in.u8() % 5);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(kPorts + i, in.u8());
            set_half(kControls + 20 * i + 6, in.u8() & 1 ? 0 : 0xFFFF);
        }
        card.file.resize(in.u16() % 700u);
        for (uint8_t& b : card.file) b = in.u8();
        set_word(kStepWord, 0);
        set_word(kWork + 0x58, 0);
        set_half(kWork + 0x42, 0);
        for (int frame = 0; frame < 12; ++frame) {
            set_word(pad_new(frame % 8), frame >= 9 ? 0x10u : 0u);
            ctx.gpr[PSX_REG_A0] = kPlay;
            ctx.gpr[PSX_REG_A1] = kWork;
            ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
            const Outcome o = call(single ? kSingleLoad : kMultiLoad, 200000);
            if (!o.returned) std::abort();  // a trap or a run past the step limit
        }
        for (uint32_t a = kPlay; a < kPlay + kBlockBytes; ++a) left.push_back(byte(a));
        for (uint32_t a = kWork; a < kWork + kWorkBytes; ++a) left.push_back(byte(a));
    }

    // The game block and the screen record as the load left them.
    static constexpr uint32_t kBlockBytes = 0x1D00, kWorkBytes = 0xCC;
    std::vector<uint8_t> left;
};

// The type and item screens over what the load left.
class Screens : public MenusMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() {
        draws.clear();
        TearDown();
    }

    void run(Tamarind::fuzz::Cursor& in, const std::vector<uint8_t>& left) {
        for (uint32_t k = 0; k < Machine::kBlockBytes; ++k) set_byte(kPlay + k, left[k]);
        for (uint32_t k = 0; k < Machine::kWorkBytes; ++k) set_byte(menus_kWork + k, left[Machine::kBlockBytes + k]);
        set_word(kResultNodeWord, menus_kWork);
        uint32_t seed = in.u32();
        const uint32_t screens[4] = {kTypeScreen, kPlayer0Type, kItemScreen, kItemScreen0};
        for (uint32_t screen : screens) {
            for (uint32_t k = 0; k < 8; ++k) {
                set_word(pad_new(k), in.u16());
                set_word(pad_held(k), in.u16());
            }
            set_word(kSubWord, in.u8() % 3);
            for (int k = 0; k < 600; ++k) draws.push_back(seed = seed * 1664525u + 1013904223u);
            set_word(kFreePacket, 0x800D0000u);
            ctx.gpr[PSX_REG_A0] = kPlay;
            ctx.gpr[PSX_REG_A1] = menus_kWork;
            ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
            const Outcome o = call(screen, 200000);
            if (!o.returned) std::abort();
            draws.clear();
        }
        close_all();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    std::vector<uint8_t> left;
    {
        Machine m;
        m.begin();
        m.run(in);
        left = m.left;
        m.end();
    }
    Screens s;
    s.begin();
    s.run(in, left);
    s.end();
    return 0;
}
