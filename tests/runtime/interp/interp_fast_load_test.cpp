// The interpreter serves RAM loads on its own inline path; each must leave
// exactly what the timed load helper leaves for the same load: cycles, the
// pipeline timing bytes and the value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "psx_cycle_charge.h"
#include "runtime/core/switches.h"
#include "psx_cycles.h"
#include "runtime/dma/dma.h"
#include "runtime/interp/interp_internal.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace Tamarind::test {
namespace {

using namespace mips;

constexpr uint32_t CODE = 0x80100000u;
constexpr uint32_t DATA = 0x80180010u;

// A timing state to start from: absorb counters, selected slot, previous and
// pending load.
struct Start {
    uint8_t absorb_at_index;
    uint8_t index;
    uint8_t prev;
    uint8_t pending;
    uint32_t pending_absorb;
    uint8_t base_absorb;  // counter of the base register (cleared by the load)
};

constexpr Start kStarts[] = {
    {0, 0, 32, 32, 0, 0},  // nothing in flight: step charged, issue surcharge
    {3, 7, 5, 32, 0, 4},   // step absorbed, base counter cleared
    {0, 9, 9, 6, 5, 2},    // load in flight into another register retires
    {1, 0, 32, 2, 26, 0},  // load in flight into the same register is superseded
};

struct Load {
    const char* name;
    uint32_t op;
    uint32_t offset;
};

constexpr Load kLoads[] = {
    {"LW", 0x23, 4}, {"LH", 0x21, 2}, {"LHU", 0x25, 6}, {"LWL", 0x22, 5},
    {"LWR", 0x26, 3}, {"LB", 0x20, 7}, {"LBU", 0x24, 1},
};

struct Outcome {
    uint64_t cycles;
    uint8_t absorb[33];
    uint8_t index, prev, pending;
    uint32_t pending_absorb;
    uint32_t value;
};

class InterpFastLoad : public InterpTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        if (*GetParam())
            psx_switch_set(PSX_SW_POLL_PROOF, GetParam());
        else
            psx_switch_set(PSX_SW_POLL_PROOF, nullptr);
        psx_cpu_timing_reset_env_for_test();
        m.poke(DATA & ~15u, 0x8899AABBu);
        m.poke((DATA & ~15u) + 4, 0xCCDDEEF1u);
        m.poke((DATA & ~15u) + 8, 0x11223344u);
        m.poke((DATA & ~15u) + 12, 0x85667788u);
    }
    void TearDown() override {
        psx_switch_set(PSX_SW_POLL_PROOF, nullptr);
        psx_cpu_timing_reset_env_for_test();
        InterpTest::TearDown();
    }

    void prepare(const Start& s) {
        psx_cycles_reset_for_boot();
        dirty_ram_ld_delay_discard();
        CPUState& c = ctx();
        std::memset(c.load_absorb, 0, sizeof c.load_absorb);
        for (uint32_t i = 0; i < 33; i++) c.load_absorb[i] = static_cast<uint8_t>(i % 4);
        c.load_absorb_index = s.index;
        c.load_absorb[s.index] = s.absorb_at_index;
        c.load_absorb[4] = s.base_absorb;
        c.load_prev_reg = s.prev;
        c.load_pending_reg = s.pending;
        c.load_pending_absorb = s.pending_absorb;
        r()[4] = DATA & ~15u;
        r()[2] = 0x01020304u;
    }

    Outcome outcome(uint32_t value) {
        psx_cyc_batch_flush();
        Outcome o{};
        CPUState& c = ctx();
        o.cycles = psx_cycle_count;
        std::memcpy(o.absorb, c.load_absorb, 33);
        o.index = c.load_absorb_index;
        o.prev = c.load_prev_reg;
        o.pending = c.load_pending_reg;
        o.pending_absorb = c.load_pending_absorb;
        o.value = value;
        return o;
    }

    // The load run by the interpreter into r2 from r4 + offset.
    Outcome interpreted(const Load& l) {
        m.poke(CODE, i_type(l.op, 4, 2, l.offset));
        uint32_t next;
        exec_one_fetched(&ctx(), CODE, m.peek(CODE), &next);
        dirty_ram_ld_delay_flush(&ctx());
        return outcome(r()[2]);
    }

    // The same load through the timed helper, merged as the instruction does.
    Outcome helper(const Load& l) {
        CPUState* c = &ctx();
        uint32_t a = r()[4] + l.offset, old = r()[2], v;
        switch (l.op) {
        case 0x23: v = psx_cyc_load_word_slow(c, a, 2, 1u << 4); break;
        case 0x21: v = static_cast<uint32_t>(static_cast<int16_t>(psx_cyc_load_half_slow(c, a, 2, 1u << 4))); break;
        case 0x25: v = psx_cyc_load_half_slow(c, a, 2, 1u << 4) & 0xFFFFu; break;
        case 0x20: v = static_cast<uint32_t>(static_cast<int8_t>(psx_cyc_load_byte(c, a, 2, 1u << 4))); break;
        case 0x24: v = psx_cyc_load_byte(c, a, 2, 1u << 4) & 0xFFu; break;
        default: {
            uint32_t w = psx_cyc_load_word_slow(c, a & ~3u, 2, 1u << 4), sh = (a & 3) * 8;
            v = l.op == 0x22 ? (old & (0x00FFFFFFu >> sh)) | (w << (24 - sh)) : (old & ~(0xFFFFFFFFu >> sh)) | (w >> sh);
        }
        }
        return outcome(v);
    }
};

TEST_P(InterpFastLoad, InlineRamLoadMatchesTheTimedHelper) {
    // A DMA transfer executing keeps byte loads off the direct read.
    for (uint32_t dma : {0u, 1u}) {
        for (const Load& l : kLoads) {
            for (const Start& s : kStarts) {
                SCOPED_TRACE(testing::Message() << l.name << " from index " << int(s.index) << " pending "
                                                << int(s.pending) << " dma " << dma);
                g_dma_exec_depth = dma;
                psx_watch_refresh_for_test();
                prepare(s);
                Outcome want = helper(l);
                prepare(s);
                Outcome got = interpreted(l);
                g_dma_exec_depth = 0;
                psx_watch_refresh_for_test();
                EXPECT_EQ(got.cycles, want.cycles);
                EXPECT_EQ(0, std::memcmp(got.absorb, want.absorb, 33));
                EXPECT_EQ(got.index, want.index);
                EXPECT_EQ(got.prev, want.prev);
                EXPECT_EQ(got.pending, want.pending);
                EXPECT_EQ(got.pending_absorb, want.pending_absorb);
                EXPECT_EQ(got.value, want.value);
            }
        }
    }
}

// Inline loads are counted by width: bytes, halfwords, words.
TEST_P(InterpFastLoad, InlineLoadsAreCountedByWidth) {
    const struct {
        Load load;
        int counter;
    } cases[] = {{kLoads[5], 0}, {kLoads[1], 1}, {kLoads[0], 2}, {kLoads[3], 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load.name);
        prepare(kStarts[0]);
        uint64_t before[3];
        std::memcpy(before, psx_hr_runtime_fast_loads, sizeof before);
        interpreted(c.load);
        for (int i = 0; i < 3; i++) EXPECT_EQ(psx_hr_runtime_fast_loads[i], before[i] + (i == c.counter ? 1u : 0u));
    }
}

// Without and with the polling surcharge.
INSTANTIATE_TEST_SUITE_P(PollProof, InterpFastLoad, ::testing::Values("", "8"));

}  // namespace
}  // namespace Tamarind::test
