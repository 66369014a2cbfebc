// Sequence data as the game loads it from the disc: the input's first bytes
// choose the tick rate, the play count and how many records the slots
// hold; the rest is the sequence (header, delta times, events), opened by
// the sequencer and played for 64 per-tick passes, each a guest call with a
// step budget. Data of any value stays guest behaviour: no host fault, no
// write outside guest memory; a pass that reaches the budget is the guest's
// own endless loop, and playing stops there. A pass over data that ends
// takes at most a few hundred steps, so the budget is a hundred times that:
// an endless loop costs an input tens of milliseconds, not seconds.
#include <cstdint>
#include <vector>

#include "generated/game/sequencer/sequencer_machine.h"
#include "fresh_machine.h"
#include "harness.h"

namespace {

using namespace Tamarind::test;

constexpr uint32_t kData = 0x80180000u;
constexpr size_t kMaxData = 0x4000;
constexpr uint64_t kSteps = 20000;

class Machine : public SequencerMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() { end_input(); }

    void run(Tamarind::fuzz::Cursor& in) {
        write_controller_table();
        static const uint32_t rates[4] = {60, 240, 50, 0};
        set_word(seq::kTickRate, rates[in.u8() & 3]);
        const uint16_t count = in.u8() & 3;
        if (in.u8() & 1) call_routine(0x8006EAD8u, seq::kWorkArea, 8, 2);
        std::vector<uint8_t> data(in.left() < kMaxData ? in.left() : kMaxData);
        in.bytes(data.data(), data.size());
        put_bytes(kData, data);
        ctx.gpr[PSX_REG_A0] = kData;
        ctx.gpr[PSX_REG_A1] = 3;
        if (!call(seq::kOpen, kSteps).returned) return;
        const uint32_t slot = ctx.gpr[PSX_REG_V0];
        if (slot >= 16) return;
        ctx.gpr[PSX_REG_A0] = slot;
        ctx.gpr[PSX_REG_A1] = 1;
        ctx.gpr[PSX_REG_A2] = count;
        if (!call(seq::kPlaySlot, 1000).returned) return;
        for (int tick = 0; tick < 64; ++tick) {
            calls.clear();
            if (!call(seq::kPass, kSteps).returned) return;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    Tamarind::fuzz::run_on_fresh_machine<Machine>(in);
    return 0;
}
