// Random bytes in the round's records, entries, nodes and data tables: every
// phase and step of a round runs on them without faulting the host (the
// sanitizer build runs this too). What the guest makes of them is the
// guest's: a trap or a runaway ends a call like any other guest fault.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/screens/screen_machine.h"

namespace Tamarind::test {
namespace {

class RandomRound : public ScreenMachine {
protected:
    void fill(std::mt19937& rng, uint32_t from, uint32_t to) {
        for (uint32_t a = from; a < to; a += 4) set_word(a, static_cast<uint32_t>(rng()));
    }
};

TEST_F(RandomRound, RandomRecordsAndTablesNeverFaultTheHost) {
    std::mt19937 rng(0x51u);
    int returned = 0, ended_otherwise = 0;
    for (int trial = 0; trial < 192; ++trial) {
        // The play state block with the records, side and control entries
        // and the bytes below it; part nodes and result nodes; the game's
        // tables the round reads (the handler tables stay as they are).
        fill(rng, 0x800DB000u, 0x800DCE00u);
        fill(rng, 0x80150000u, 0x80180000u);
        fill(rng, 0x80078B00u, 0x80078E9Cu);
        fill(rng, 0x80079700u, 0x80079E00u);
        fill(rng, 0x80080280u, 0x80080440u);
        fill(rng, 0x8009DCF8u, 0x8009DD30u);
        fill(rng, 0x800CE4A8u, 0x800CE5D0u);  // camera block and pad entries
        fill(rng, 0x801B0000u, 0x801B0010u);
        for (int k = 0; k < 8; ++k) randoms.push_back(static_cast<uint32_t>(rng()));
        loader_busy = rng() & 1;
        glyphs = rng() & 0x3F;
        const uint32_t phase = static_cast<uint32_t>(trial) % 3, step = (static_cast<uint32_t>(trial) / 3) % 8;
        set_half(kPhase, static_cast<uint16_t>(phase));
        set_half(kStep, static_cast<uint16_t>(step));
        set_word(kFrameCounter, static_cast<uint32_t>(rng()));
        for (int f = 0; f < 3; ++f) {
            calls.clear();
            set_half(kPhase, static_cast<uint16_t>(phase));
            set_half(kStep, static_cast<uint16_t>(step));
            const uint32_t handler = word(0x80078E9Cu + 4u * phase);
            ctx.gpr[PSX_REG_A0] = kPlay;
            ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
            const Outcome o = call(handler, 20000);
            (o.returned ? returned : ended_otherwise) += 1;
        }
    }
    EXPECT_GT(returned, 0);
    RecordProperty("ended_otherwise", ended_otherwise);
}

}  // namespace
}  // namespace Tamarind::test
