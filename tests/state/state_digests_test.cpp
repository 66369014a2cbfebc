// The state digests against a bitwise CRC-32 over the bytes each one is
// defined to cover (fixed vectors checked with Python's zlib.crc32), the GPU
// block's zeroed tail, the serial port's sections and the SPU RAM switch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/icache.h"
#include "runtime/core/switches.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"
#include "runtime/validity/dirty_ram.h"
#include "state/netplay_title_profile.h"
#include "state/replay_services.h"
#include "state/state_digests.h"
#include "tests/runtime/bios/state_machine.h"

namespace Tamarind::test {
namespace {

// The reference: one bit at a time, as zlib.crc32 computes it.
struct Ref {
    uint32_t v = 0xFFFFFFFFu;
    Ref& add(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) {
            v ^= b[i];
            for (int k = 0; k < 8; ++k) v = (v >> 1) ^ (0xEDB88320u & (0u - (v & 1u)));
        }
        return *this;
    }
    Ref& word(uint32_t w) {
        const uint8_t le[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        return add(le, 4);
    }
    uint32_t done() const { return ~v; }
};

TEST(StateDigests, TheReferenceIsZlibCrc32) {
    EXPECT_EQ(Ref().add("123456789", 9).done(), 0xCBF43926u);
    const std::vector<uint8_t> zeros(12, 0);
    EXPECT_EQ(Ref().add(zeros.data(), 12).done(), 0x7BD5C66Fu);  // zlib.crc32(bytes(12))
}

TEST(StateDigests, TheGpuBlocksLastTwelveBytesAreNotCompared) {
    std::vector<uint16_t> vram(1024 * 512);
    auto* v = reinterpret_cast<uint8_t*>(vram.data());
    for (size_t i = 0; i < vram.size() * 2; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
    uint8_t twelve[12], eleven[11];
    for (int i = 0; i < 12; ++i) twelve[i] = static_cast<uint8_t>(0xA0 + i);
    for (int i = 0; i < 11; ++i) eleven[i] = static_cast<uint8_t>(i);
    // Python: zlib.crc32(bytes(12) + vram), zlib.crc32(bytes(range(11)) + vram).
    EXPECT_EQ(netplay_av_digest_of(twelve, 12, vram.data()), 0xA1A0823Eu) << "hashed as zeros";
    EXPECT_EQ(netplay_av_digest_of(eleven, 11, vram.data()), 0xF1B050FEu) << "hashed as it is";
    EXPECT_EQ(netplay_av_digest_of(eleven, 11, nullptr), 0xAD2D8EE1u) << "no VRAM";
}

// A section table that does not describe the serial-port snapshot: the
// digest covers the whole block and the five parts stay zero.
TEST(StateDigests, ASectionTableThatDisagreesWithTheSnapshotCoversItWhole) {
    uint8_t block[40];
    for (int i = 0; i < 40; ++i) block[i] = static_cast<uint8_t>(3 * i + 1);
    const struct {
        uint32_t ends[5];
        bool described;
    } cases[] = {
        {{4, 10, 20, 30, 40}, true},
        {{4, 10, 20, 30, 39}, false},   // the total is short of the block
        {{4, 10, 20, 30, 41}, false},   // and past it
        {{4, 10, 20, 41, 40}, false},   // the fourth section ends outside
        {{10, 4, 20, 30, 40}, false},   // ends going back: the parts only
    };
    for (const auto& c : cases) {
        NetplaySioDigestParts parts;
        std::memset(&parts, 0xAB, sizeof parts);
        netplay_sio_digest_parts_of(block, sizeof block, c.ends, &parts);
        const bool sized = c.ends[4] == 40 && c.ends[3] <= 40;
        EXPECT_EQ(netplay_sio_digest_of(block, sizeof block, c.ends),
                  Ref().add(block, sized ? c.ends[3] : 40).done())
            << c.ends[3] << " " << c.ends[4];
        for (int i = 0, start = 0; i < 5; start = static_cast<int>(c.ends[i]), ++i) {
            const uint32_t want = c.described ? Ref().add(block + start, c.ends[i] - start).done() : 0u;
            EXPECT_EQ(parts.part[i], want) << i << " of " << c.ends[3] << " " << c.ends[4];
        }
    }
    NetplaySioDigestParts empty;
    std::memset(&empty, 0xAB, sizeof empty);
    const uint32_t none[5] = {0, 0, 0, 0, 0};
    netplay_sio_digest_parts_of(block, 0, none, &empty);
    for (uint32_t part : empty.part) EXPECT_EQ(part, 0u) << "an empty snapshot has no parts";
}

class StateDigestsMachine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.start(2500));
        psx_switches_clear();
        netplay_digests_reset_for_test();
    }
    void TearDown() override {
        psx_switches_clear();
        netplay_digests_reset_for_test();
        m.release();
    }
    StateMachine m;
};

TEST_F(StateDigestsMachine, CorePartsCoverTheirBytesInOrder) {
    m.ctx.pc = m.pc;
    // Bring the devices up to now first: a catch-up may move timing state.
    (void)netplay_baseline_ext_digest();
    NetplayCoreDigestParts p;
    netplay_core_digest_parts(&m.ctx, &p);

    Ref cpu;
    cpu.add(m.ctx.gpr, sizeof m.ctx.gpr).word(m.ctx.pc).word(m.ctx.hi).word(m.ctx.lo);
    cpu.word(m.ctx.cop0[12]).word(m.ctx.cop0[13]).word(m.ctx.cop0[14]);
    cpu.add(m.ctx.gte_data, 128).add(m.ctx.gte_ctrl, 128);
    EXPECT_EQ(p.cpu, cpu.done());

    const uint64_t cycles = psx_cycle_count;
    Ref clk;
    clk.word(uint32_t(cycles)).word(uint32_t(cycles >> 32)).word(i_stat).word(i_mask);
    clk.word(interrupts_get_cycles_since_vblank()).add(g_psx_icache_tv, 4096);
    EXPECT_EQ(sizeof g_psx_icache_tv, 4096u);
    EXPECT_EQ(p.clk, clk.done());

    uint16_t counts[3], targets[3];
    uint32_t modes[3], prescale[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, prescale, fracs);
    EXPECT_EQ(p.tim, Ref().add(counts, 6).add(modes, 12).add(targets, 6).add(prescale, 12).add(fracs, 12).done());
    EXPECT_EQ(p.ram, Ref().add(memory_get_ram_ptr(), g_psx_ram_size).done());
    Ref dirty;
    for (uint32_t w : dirty_ram_bitmap) dirty.word(w);
    EXPECT_EQ(p.dirty, dirty.done());
    EXPECT_EQ(p.mod, 0u) << "no title profile";
    EXPECT_EQ(p.core, Ref().word(p.cpu).word(p.clk).word(p.tim).word(p.ram).word(p.dirty).done());
    EXPECT_EQ(netplay_core_digest(&m.ctx), p.core);
    EXPECT_EQ(netplay_master_digest(&m.ctx), Ref().word(p.core).word(netplay_cdrom_digest()).done());
    EXPECT_EQ(netplay_master_digest(nullptr), 0u);
    netplay_core_digest_parts(nullptr, &p);
    EXPECT_EQ(p.core + p.cpu + p.ram, 0u);

    EXPECT_EQ(netplay_spad_digest(), Ref().add(memory_get_scratchpad_ptr(), 1024).done());
    EXPECT_EQ(netplay_baseline_ext_digest(), Ref()
                                                 .word(netplay_aux_digest())
                                                 .word(netplay_cdrom_digest())
                                                 .word(netplay_spad_digest())
                                                 .word(netplay_dma_digest())
                                                 .word(netplay_sio_digest())
                                                 .done());
}

// An active title profile with a state word adds it to the core digest; an
// inactive one, or one without the callback, leaves the five words alone.
TEST_F(StateDigestsMachine, AnActiveTitleProfileMixesItsWordIntoTheCore) {
    psx_mod_netplay_reset_for_test();
    static PSXModNetplayProfile profile{};
    profile.id = "title";
    profile.version = "1";
    profile.rollback = 1;
    profile.savestates = 1;
    profile.state_digest = [] { return 0xC0FFEE11u; };
    ASSERT_EQ(psx_mod_register_netplay_profile(&profile), 1);
    m.ctx.pc = m.pc;
    (void)netplay_baseline_ext_digest();
    NetplayCoreDigestParts off;
    netplay_core_digest_parts(&m.ctx, &off);
    EXPECT_EQ(off.mod, 0u) << "registered but not active";
    psx_mod_netplay_set_active(1);
    NetplayCoreDigestParts on;
    netplay_core_digest_parts(&m.ctx, &on);
    psx_mod_netplay_reset_for_test();
    EXPECT_EQ(on.mod, 0xC0FFEE11u);
    EXPECT_EQ(on.core, Ref().word(on.cpu).word(on.clk).word(on.tim).word(on.ram).word(on.dirty).word(on.mod).done());
    EXPECT_EQ(off.core, Ref().word(off.cpu).word(off.clk).word(off.tim).word(off.ram).word(off.dirty).done());
    EXPECT_NE(on.core, off.core);
}

TEST_F(StateDigestsMachine, SerialPortSectionsAndTheSoundRamSwitch) {
    std::vector<uint8_t> sio(sio_snapshot_bytes());
    sio_snapshot_write(sio.data());
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    ASSERT_EQ(ends[4], sio.size());
    NetplaySioDigestParts parts;
    EXPECT_EQ(netplay_sio_digest_parts(&parts), sio.size());
    for (int i = 0, start = 0; i < 5; start = int(ends[i]), ++i) {
        EXPECT_EQ(parts.part[i], Ref().add(sio.data() + start, ends[i] - start).done()) << i;
    }
    EXPECT_EQ(netplay_sio_digest(), Ref().add(sio.data(), ends[3]).done()) << "the last section is left out";

    const uint32_t spu_regs = netplay_spu_regs_digest();
    EXPECT_EQ(netplay_spu_digest(), Ref().word(spu_regs).add(spu_get_ram_ptr(), spu_get_ram_bytes()).done());
    const uint32_t aux = netplay_aux_digest();
    EXPECT_EQ(aux, Ref().word(netplay_spu_digest()).word(netplay_mdec_digest()).done());
    spu_get_ram_ptr()[0x2222] ^= 0x40;
    EXPECT_NE(netplay_aux_digest(), aux);
    psx_switch_set(PSX_SW_RB_SPU_DIG_REGS_ONLY, "1");
    netplay_digests_reset_for_test();
    const uint32_t regs_only = netplay_aux_digest();
    spu_get_ram_ptr()[0x2222] ^= 0x40;
    EXPECT_EQ(netplay_aux_digest(), regs_only) << "sound RAM is left out";
    EXPECT_EQ(netplay_spu_digest(), Ref().word(spu_regs).done());
}

// Only the exact value "1" leaves the sound RAM out.
TEST_F(StateDigestsMachine, OnlyExactlyOneLeavesTheSoundRamOut) {
    const uint32_t regs = netplay_spu_regs_digest();
    const uint32_t with_ram = Ref().word(regs).add(spu_get_ram_ptr(), spu_get_ram_bytes()).done();
    for (const char* value : {"10", "1 ", "true", "0", ""}) {
        psx_switch_set(PSX_SW_RB_SPU_DIG_REGS_ONLY, value);
        netplay_digests_reset_for_test();
        EXPECT_EQ(netplay_spu_digest(), with_ram) << '"' << value << '"';
    }
    psx_switch_set(PSX_SW_RB_SPU_DIG_REGS_ONLY, "1");
    netplay_digests_reset_for_test();
    EXPECT_EQ(netplay_spu_digest(), Ref().word(regs).done());
}

}  // namespace
}  // namespace Tamarind::test
