// Private voices and sample banks: registration, binding a guest voice's next
// note, owners, and private voices playing after the guest's.
#include <algorithm>
#include <vector>

#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

class SpuPrivate : public SpuTest {
protected:
    static std::vector<uint8_t> looping_bank(uint32_t blocks, uint8_t nibble) {
        std::vector<uint8_t> b(16u * blocks, static_cast<uint8_t>(nibble | (nibble << 4)));
        for (uint32_t i = 0; i < blocks; ++i) {
            b[16 * i] = 0;
            b[16 * i + 1] = i == 0 ? 0x04 : i + 1 == blocks ? 0x03 : 0x00;
        }
        return b;
    }
    static constexpr uint16_t kRegs[8] = {0x3FFF, 0x3FFF, 0x1000, 0, 0x00FF, 0x0000, 0, 0};
};

TEST_F(SpuPrivate, BanksRegisterOnceAndRefuseBadLengths) {
    std::vector<uint8_t> a(4096, 0x11), b(4096, 0x22);
    EXPECT_EQ(spu_register_sample_bank(3, a.data(), 4096), 1);
    EXPECT_EQ(spu_register_sample_bank(3, a.data(), 4096), 1);  // same bytes: fine
    EXPECT_EQ(spu_register_sample_bank(3, b.data(), 4096), 0);  // different: refused, first stays
    EXPECT_EQ(spu_register_sample_bank(3, a.data(), 2048), 0);
    struct Bad {
        uint32_t index, len;
        bool null;
    };
    std::vector<uint8_t> big(0x80010, 0);
    for (Bad c : {Bad{0, 16, false}, Bad{32, 16, false}, Bad{4, 24, false}, Bad{4, 0x80010, false},
                  Bad{4, 0, false}, Bad{4, 16, true}}) {
        EXPECT_EQ(spu_register_sample_bank(c.index, c.null ? nullptr : big.data(), c.len), 0)
            << c.index << " " << c.len;
    }
    EXPECT_EQ(spu_register_sample_bank(4, big.data(), 0x80000), 1);
}

TEST_F(SpuPrivate, ABindingServesOneNote) {
    std::vector<uint8_t> bank = looping_bank(4, 0x5);
    ASSERT_EQ(spu_register_sample_bank(7, bank.data(), static_cast<uint32_t>(bank.size())), 1);
    EXPECT_EQ(spu_bind_next_voice_bank(5, 9), 0);   // not registered
    EXPECT_EQ(spu_bind_next_voice_bank(24, 7), 0);  // not a guest voice
    ASSERT_EQ(spu_bind_next_voice_bank(5, 7), 1);
    voice_set(5, kPitch, 0x1000);
    voice_set(5, kVolL, 0x3FFF);
    voice_set(5, kAdsrLo, 0x00FF);
    key_on(1u << 5);
    SpuVoiceState st;
    spu_get_voice_state(5, &st);
    EXPECT_EQ(st.bank, 7u);
    EXPECT_EQ(st.next_bank, 0u);
    EXPECT_GT(peak_of(render(200), 0), 1000);  // the bank plays; sound RAM is silent
    key_on(1u << 5);
    spu_get_voice_state(5, &st);
    EXPECT_EQ(st.bank, 0u);
}

TEST_F(SpuPrivate, PrivateVoicesPlayWithoutTouchingGuestVoicesOrRam) {
    std::vector<uint8_t> bank = looping_bank(8, 0x6);
    ASSERT_EQ(spu_register_sample_bank(1, bank.data(), static_cast<uint32_t>(bank.size())), 1);
    EXPECT_EQ(spu_private_voice_play(0, 2, kRegs, 0), 0);  // bank 2 missing
    EXPECT_EQ(spu_private_voice_play(24, 1, kRegs, 0), 0);
    EXPECT_EQ(spu_private_voice_play(0, 1, nullptr, 0), 0);
    EXPECT_EQ(spu_private_voice_play(0, 1, kRegs, 4), 0);
    spu_event_reset();
    ASSERT_EQ(spu_private_voice_play(0, 1, kRegs, 0), 1);
    EXPECT_EQ(spu_private_voice_active(), 1u);
    SpuEvent ev[2];
    ASSERT_EQ(spu_event_get(ev, 2), 1u);
    EXPECT_EQ(ev[0].v, 24);
    std::vector<int16_t> out = render(500);
    EXPECT_GT(peak_of(out, 0), 1000);
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.active_mask, 0u);
    EXPECT_EQ(g.endx, 0u);  // private blocks never set end flags
    std::vector<uint8_t> ram(0x1000);
    spu_ram_peek(0x1000, ram.data(), 0x1000);
    EXPECT_EQ(std::count(ram.begin(), ram.end(), 0), 0x1000);
    spu_private_voice_stop(1);
    render(10);
    EXPECT_EQ(spu_private_voice_active(), 0u);
}

TEST_F(SpuPrivate, ReadingPastTheBankPlaysSilenceAndStops) {
    std::vector<uint8_t> bank = looping_bank(2, 0x6);
    ASSERT_EQ(spu_register_sample_bank(2, bank.data(), 32), 1);
    uint16_t regs[8] = {0x3FFF, 0x3FFF, 0x1000, 32 / 8, 0x00FF, 0, 0, 0};  // starts at the bank's end
    ASSERT_EQ(spu_private_voice_play(3, 2, regs, 0), 1);
    EXPECT_EQ(peak_of(render(100), 0), 0);
    EXPECT_EQ(spu_private_voice_active(), 0u);
}

TEST_F(SpuPrivate, OwnersReserveVoices) {
    std::vector<uint8_t> bank = looping_bank(4, 0x3);
    ASSERT_EQ(spu_register_sample_bank(1, bank.data(), 64), 1);
    ASSERT_EQ(spu_private_voice_play(4, 1, kRegs, 0), 1);
    EXPECT_EQ(spu_private_voice_claim(11, 1u << 4), 0);  // playing without owner
    spu_private_voice_stop(1u << 4);
    render(10);
    EXPECT_EQ(spu_private_voice_claim(11, 1u << 4), 1);
    EXPECT_EQ(spu_private_voice_owner(4), 11u);
    EXPECT_EQ(spu_private_voice_claim(0, 1u << 5), 0);
    EXPECT_EQ(spu_private_voice_claim(12, 0), 0);
    EXPECT_EQ(spu_private_voice_claim(12, 0x1000000), 0);
    EXPECT_EQ(spu_private_voice_claim(12, (1u << 4) | (1u << 5)), 0);  // voice 4 is another's
    EXPECT_EQ(spu_private_voice_owner(5), 0u);
    // An owned voice answers only its owner.
    EXPECT_EQ(spu_private_voice_play(4, 1, kRegs, 0), 0);
    EXPECT_EQ(spu_private_voice_volume(4, 1, 1), 0);
    EXPECT_EQ(spu_private_voice_play_owned(12, 4, 1, kRegs, 0), 0);
    ASSERT_EQ(spu_private_voice_play_owned(11, 4, 1, kRegs, 0), 1);
    EXPECT_EQ(spu_private_voice_volume_owned(11, 4, 0x2000, 0x1000), 1);
    EXPECT_EQ(spu_private_voice_release(11, 1u << 4), 0);  // still plays
    ASSERT_EQ(spu_private_voice_claim(12, 1u << 5), 1);
    EXPECT_EQ(spu_private_voice_stop_owned(11, (1u << 4) | (1u << 5)), 0);  // voice 5 is 12's
    EXPECT_EQ(spu_private_voice_active(), 1u << 4);
    EXPECT_EQ(spu_private_voice_stop_owned(11, 1u << 4), 1);
    render(10);
    EXPECT_EQ(spu_private_voice_release(11, 1u << 4), 1);
    EXPECT_EQ(spu_private_voice_owner(4), 0u);
    SpuVoiceState st;
    EXPECT_EQ(spu_get_private_voice_state(4, &st), 1);
    EXPECT_EQ(st.vol_l, 0x2000);
    EXPECT_EQ(spu_get_private_voice_state(24, &st), 0);
}

// A private voice's mode: bit 0 plays the noise generator in place of its
// samples, bit 1 sends it to the reverb, whose work area it then writes.
TEST_F(SpuPrivate, TheModeChoosesNoiseAndTheReverbSend) {
    struct Case {
        uint32_t mode;
        uint8_t nibble;  // 0: blocks of silence
        bool heard, reverb_written;
    };
    constexpr uint32_t kBase = 0x40000;
    for (const Case c : {Case{0, 0, false, false}, Case{1, 0, true, false}, Case{0, 6, true, false},
                         Case{2, 6, true, true}, Case{3, 0, true, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " nibble " << int(c.nibble));
        spu_init();
        spu_set(0x1F801D80u, 0x3FFF);
        spu_set(0x1F801D82u, 0x3FFF);
        spu_set(kSpuCnt, 0x8080 | (0xF << 10));  // reverb writes; the noise clocks every frame
        spu_set(0x1F801DA2, kBase / 8);
        spu_set(0x1F801DC0 + 2u * 2, 0x6000);   // reflection volume
        spu_set(0x1F801DC0 + 2u * 10, 0x0100);  // same-side reflection addresses
        spu_set(0x1F801DC0 + 2u * 11, 0x0200);
        spu_set(0x1F801DC0 + 2u * 30, 0x7FFF);  // input volumes
        spu_set(0x1F801DC0 + 2u * 31, 0x7FFF);
        std::vector<uint8_t> bank = looping_bank(4, c.nibble);
        ASSERT_EQ(spu_register_sample_bank(1, bank.data(), static_cast<uint32_t>(bank.size())), 1);
        ASSERT_EQ(spu_private_voice_play(2, 1, kRegs, c.mode), 1);
        EXPECT_EQ(peak_of(render(200), 0) > 100, c.heard);
        std::vector<uint8_t> area(SPU_RAM_BYTES - kBase);
        spu_ram_peek(kBase, area.data(), static_cast<uint32_t>(area.size()));
        EXPECT_EQ(std::any_of(area.begin(), area.end(), [](uint8_t b) { return b != 0; }), c.reverb_written);
        SpuVoiceState st;
        ASSERT_EQ(spu_get_private_voice_state(2, &st), 1);
        EXPECT_EQ(st.modes, c.mode);
    }
}

TEST_F(SpuPrivate, InitFreesBanksAndChangesTheEpoch) {
    std::vector<uint8_t> bank = looping_bank(2, 0x3);
    ASSERT_EQ(spu_register_sample_bank(6, bank.data(), 32), 1);
    uint32_t epoch = spu_sample_bank_epoch();
    spu_init();
    EXPECT_NE(spu_sample_bank_epoch(), epoch);
    EXPECT_NE(spu_sample_bank_epoch(), 0u);
    EXPECT_EQ(spu_private_voice_play(0, 6, kRegs, 0), 0);
}

}  // namespace
}  // namespace Tamarind::test
