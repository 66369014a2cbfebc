// Stream sector headers as the game's streaming reader takes them from the
// disc, fed through the reader's memory source: the input's first bytes
// choose the ring's size, the start and end frames, the mode and whether the
// game takes and gives back frames; the rest are sector headers (status
// mark, channel, sector number, sector count, frame number), each with a
// byte saying which fields keep sensible values. Headers of any value stay
// guest behaviour (frames whose later sectors claim more than the first run
// on past the ring in guest memory): no host fault, every call step-limited.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "generated/game/cdstream/cd_stream_machine.h"
#include "fresh_machine.h"
#include "harness.h"

namespace {

using namespace Tamarind::test;
using namespace Tamarind::test::cdstream;

constexpr size_t kMaxSectors = 64;
constexpr uint64_t kSteps = 20000;

class Machine : public CdStreamMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() { end_input(); }

    bool run_call(uint32_t target, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        return call(target, kSteps).returned;
    }

    void run(Tamarind::fuzz::Cursor& in) {
        const uint32_t entries = 1 + in.u8() % 40u;
        const uint32_t start_frame = in.u8() % 4u, end_frame = in.u8() % 16u;
        const uint8_t flags = in.u8();
        std::vector<uint8_t> sectors;
        while (in.left() > 0 && sectors.size() < kMaxSectors * 2048) {
            const uint8_t kind = in.u8();
            uint16_t mark = in.u16(), word2 = in.u16(), n = in.u16(), count = in.u16(), frame = in.u16();
            if (kind & 1) mark = kStreamMark;
            if (kind & 2) word2 &= ~0x7C00u;
            if (kind & 4) n &= 7, count &= 7, frame &= 15;
            auto s = stream_sector(frame, n, count);
            const uint16_t fields[3] = {mark, word2, 0};
            for (int k = 0; k < 2; ++k) {
                s[size_t(2 * k)] = static_cast<uint8_t>(fields[k]);
                s[size_t(2 * k + 1)] = static_cast<uint8_t>(fields[k] >> 8);
            }
            sectors.insert(sectors.end(), s.begin(), s.end());
        }
        if (!run_call(kRingReset, kRing, entries)) return;
        set_word(ctx.gpr[PSX_REG_SP] + 16, kEndCallback);
        if (!run_call(kParams, flags & 1u, start_frame, end_frame, kFrameCallback)) return;
        from_memory(sectors);
        if (flags & 4u) set_word(kDataOnly, 0);
        for (size_t s = 0; s < sectors.size() / 2048; ++s) {
            if (!run_call(kHandler)) return;
            if (word(kDeferred) != 0) {  // the game replays a deferred event
                set_word(kDeferred, 0);
                if (!run_call(kHandler)) return;
            }
            if (!(flags & 2u)) continue;
            for (int k = 0; k < 8; ++k) {
                if (!run_call(kTake, kPayloadWord, kHeaderWord)) return;
                if (ctx.gpr[PSX_REG_V0] != 0) break;
                if (!run_call(kGive, word(kPayloadWord))) return;
                if (ctx.gpr[PSX_REG_V0] != 0) std::abort();  // a frame just taken is given back
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    Tamarind::fuzz::run_on_fresh_machine<Machine>(in);
    return 0;
}
