// The register map as the guest sees it, key on and key off, the address-hit
// interrupt and the event ring.
#include <vector>

#include "psx_irq.h"
#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

class SpuRegisters : public SpuTest {};

// Writes and what reading back answers.
TEST_F(SpuRegisters, WritesAndReadsFollowTheRegisterMap) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        uint32_t read;
        uint16_t expect;
    };
    const std::vector<Case> cases = {
        {"fixed volume 0x3FFF plays at 0x7FFE", {{0x1F801C00, 0x3FFF}}, 0x1F801E00, 0x7FFE},
        {"fixed volume 0x4000 plays at -32768", {{0x1F801C02, 0x4000}}, 0x1F801E02, 0x8000},
        {"a fixed volume register reads back as written", {{0x1F801C10, 0x1234}}, 0x1F801C10, 0x1234},
        {"a sweep volume reads its level, 0 at first", {{0x1F801C20, 0x8000 | 0x7F}}, 0x1F801C20, 0},
        {"current main volume is the register doubled", {{0x1F801D80, 0x2000}}, 0x1F801DB8, 0x4000},
        {"pitch is a plain register", {{0x1F801C04, 0x1000}}, 0x1F801C04, 0x1000},
        {"status mirrors control bits 0..5 and bit 5 at bit 7", {{kSpuCnt, 0xC0A1}}, kSpuStat, 0x00A1},
        {"status cannot be written", {{kSpuStat, 0xFFFF}}, kSpuStat, 0x0000},
        {"transfer control reads back", {{0x1F801DAC, 0x0004}}, 0x1F801DAC, 0x0004},
        {"reads past the current volumes are 0", {{0x1F801C00, 0x1111}}, 0x1F801E60, 0},
        {"writes past the register file are ignored", {{0x1F801E00, 0x1234}}, 0x1F801E00, 0},
        {"end flags start clear", {}, 0x1F801D9C, 0},
        {"reverb registers are plain", {{0x1F801DC0, 0x00FF}}, 0x1F801DC0, 0x00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(kSpuCnt, 0x8000);
        for (auto [a, v] : c.writes) spu_set(a, v);
        EXPECT_EQ(spu_get(c.read), c.expect);
    }
}

TEST_F(SpuRegisters, StatusShowsTheLatchedInterruptAndControlBitFive) {
    spu_set(0x1F801DA4, 0x0010);  // IRQ address unit 0x10
    spu_set(kSpuCnt, 0xC0E1);
    spu_set(0x1F801DA6, 0x0010);  // the transfer address hits it
    EXPECT_EQ(spu_get(kSpuStat), 0x00E1);
    spu_set(kSpuCnt, 0xC0A1);  // bit 6 clear acknowledges
    EXPECT_EQ(spu_get(kSpuStat), 0x00A1);
}

TEST_F(SpuRegisters, EndFlagsHighReadsOnlyVoices16To23) {
    std::vector<uint8_t> block(16, 0);
    block[1] = 0x01;  // end, no repeat
    load_sound_ram(0x1000, block);
    for (int v : {2, 17, 23}) {
        voice_set(v, kStart, 0x1000 / 8);
        voice_set(v, kPitch, 0x1000);
    }
    key_on((1u << 2) | (1u << 17) | (1u << 23));
    advance_frames(1);
    EXPECT_EQ(spu_get(0x1F801D9C), 1u << 2);
    EXPECT_EQ(spu_get(0x1F801D9E), (1u << 1) | (1u << 7));
}

TEST_F(SpuRegisters, KeyOnRestartsAPlayingVoiceAndClearsItsEndFlag) {
    std::vector<uint8_t> loop(32, 0x11);
    loop[1] = 0x04;         // loop start
    loop[16 + 1] = 0x03;    // end, repeat
    load_sound_ram(0x2000, loop);
    voice_set(0, kStart, 0x2000 / 8);
    voice_set(0, kPitch, 0x4000);
    voice_set(0, kAdsrLo, 0x0000);
    key_on(1);
    advance_frames(20);
    SpuVoiceState st;
    spu_get_voice_state(0, &st);
    ASSERT_EQ(st.active, 1);
    EXPECT_NE(spu_get(0x1F801D9C) & 1u, 0u);
    EXPECT_GT(st.phase_and_env >> 16, 0u);
    key_on(1);
    spu_get_voice_state(0, &st);
    EXPECT_EQ(spu_get(0x1F801D9C) & 1u, 0u);
    EXPECT_EQ(st.cur_addr, 0x2000u);
    EXPECT_EQ(st.phase_and_env >> 16, 0u);
    EXPECT_EQ(st.env_phase, 0);
}

TEST_F(SpuRegisters, KeyOffRecordsOnlyPlayingVoices) {
    spu_event_reset();
    key_off(0x3);  // both silent
    EXPECT_EQ(spu_event_total(), 0u);
    voice_set(1, kStart, 0x200);
    key_on(0x2);
    key_off(0x3);
    SpuEvent ev[4];
    ASSERT_EQ(spu_event_get(ev, 4), 2u);
    EXPECT_EQ(ev[0].kind, SPU_EV_KEYON);
    EXPECT_EQ(ev[0].addr, 0x1000u);
    EXPECT_EQ(ev[1].kind, SPU_EV_KEYOFF);
    EXPECT_EQ(ev[1].v, 1);
    SpuVoiceState st;
    spu_get_voice_state(1, &st);
    EXPECT_EQ(st.env_phase, 3);
}

TEST_F(SpuRegisters, KeyOnBitsAboveVoice23AreIgnored) {
    spu_set(0x1F801D8A, 0xFF01);
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.active_mask, 1u << 16);
    EXPECT_EQ(spu_get(0x1F801D8A), 0xFF01);
}

// The address-hit interrupt: raised once on a hit while bits 15 and 6 are
// set, latched until the guest clears bit 6.
TEST_F(SpuRegisters, AddressHitRaisesLineNineOnceUntilAcknowledged) {
    struct Case {
        const char* what;
        uint16_t cnt;
        bool fires;
    };
    for (const Case& c : {Case{"enabled with irq", 0x8040, true}, Case{"irq without enable", 0x0040, false},
                          Case{"enable without irq", 0x8000, false}}) {
        SCOPED_TRACE(c.what);
        spu_init();
        i_stat = 0;
        spu_set(0x1F801DA6, 0x0100);  // transfer address unit 0x100
        spu_set(kSpuCnt, c.cnt);
        spu_set(0x1F801DA4, 0x0100);  // IRQ address equal: the write tests the transfer address
        EXPECT_EQ((i_stat >> 9) & 1u, c.fires ? 1u : 0u);
        EXPECT_EQ(spu_irq_can_raise(), 0);  // latched, or not armed
    }
    // A second hit before the acknowledge raises nothing; after it, it does.
    spu_init();
    spu_set(0x1F801DA4, 0x0200);
    spu_set(kSpuCnt, 0x8040);
    i_stat = 0;
    spu_set(0x1F801DA6, 0x0200);
    EXPECT_EQ((i_stat >> 9) & 1u, 1u);
    i_stat = 0;
    spu_set(0x1F801DA6, 0x0200);
    EXPECT_EQ((i_stat >> 9) & 1u, 0u);
    EXPECT_EQ(spu_irq_can_raise(), 0);
    spu_set(kSpuCnt, 0x8000);  // acknowledge
    EXPECT_EQ(spu_get(kSpuStat) & 0x40u, 0u);
    i_stat = 0;
    spu_set(kSpuCnt, 0x8040);  // re-enabling tests the transfer address again
    EXPECT_EQ((i_stat >> 9) & 1u, 1u);
    SpuEvent ev[8];
    uint32_t n = spu_event_get(ev, 8);
    ASSERT_GE(n, 2u);
    EXPECT_EQ(ev[n - 1].kind, SPU_EV_IRQ);
    EXPECT_EQ(ev[n - 1].v, 255);
    EXPECT_EQ(ev[n - 1].addr, 0x1000u);
}

TEST_F(SpuRegisters, EventRingAnswersTheNewestOldestFirst) {
    spu_event_reset();
    SpuEvent ev[10];
    EXPECT_EQ(spu_event_get(ev, 10), 0u);
    for (int v = 0; v < 3; ++v) voice_set(v, kStart, static_cast<uint16_t>(0x100 * (v + 1)));
    key_on(0x7);
    ASSERT_EQ(spu_event_get(ev, 10), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].seq, static_cast<uint64_t>(i));
        EXPECT_EQ(ev[i].v, i);
        EXPECT_EQ(ev[i].addr, 0x800u * (i + 1));
    }
    ASSERT_EQ(spu_event_get(ev, 2), 2u);
    EXPECT_EQ(ev[0].v, 1);
    EXPECT_EQ(spu_event_get(nullptr, 2), 0u);
    EXPECT_EQ(spu_event_get(ev, 0), 0u);
}

TEST_F(SpuRegisters, RamPeekStopsAtTheEndOfSoundRam) {
    load_sound_ram(0x7FFFC, {1, 2, 3, 4});
    uint8_t buf[16] = {};
    EXPECT_EQ(spu_ram_peek(0x7FFFC, buf, 16), 4u);
    EXPECT_EQ(buf[3], 4);
    EXPECT_EQ(spu_ram_peek(0x80000, buf, 16), 0u);
    EXPECT_EQ(spu_ram_peek(0, nullptr, 16), 0u);
    EXPECT_EQ(spu_get_ram_bytes(), 0x80000u);
}

}  // namespace
}  // namespace Tamarind::test
