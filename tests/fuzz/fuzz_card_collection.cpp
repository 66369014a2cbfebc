// Save files of any bytes (a card's first block, as the game's card load
// reads it) through the card load sequence: the multi-player or the
// single-player load screen, frame by frame, over a scripted card whose
// check result, file and read come from the input, an acknowledgement
// pressed late. Files of any content stay guest behaviour: no host fault,
// no write outside guest memory, no run past the step limit.
#include <cstdint>
#include <cstdlib>

#include "generated/game/cards_machine.h"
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
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    Machine m;
    m.begin();
    m.run(in);
    m.end();
    return 0;
}
