// The snapshot block, the sound RAM and CD audio sections: a restore
// continues with the same frames; a damaged block is refused whole.
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

class SpuSnapshot : public SpuTest {
protected:
    // Voices, reverb, noise, sweeps, CD audio and a private voice all busy.
    void busy_machine() {
        std::vector<int16_t> tone = sine(523.25, 14000, 44100, 28 * 40);
        load_sound_ram(0x1000, adpcm_encode(tone, 0x03, true));
        for (int v = 0; v < 6; ++v) {
            voice_set(v, kStart, 0x1000 / 8);
            voice_set(v, kPitch, static_cast<uint16_t>(0x0C00 + 0x180 * v));
            voice_set(v, kAdsrLo, 0x28F3);
            voice_set(v, kAdsrHi, 0x9FC4);
            voice_set(v, kVolL, v % 2 ? 0x8010 : 0x2000);
            voice_set(v, kVolR, 0x1800);
        }
        spu_set(0x1F801D90, 0x0004);  // voice 2 modulated by voice 1
        spu_set(0x1F801D94, 0x0008);  // voice 3 plays noise
        spu_set(0x1F801D98, 0x003F);  // all six to reverb
        spu_set(0x1F801DA2, 0x70000 / 8);
        for (int k = 0; k < 32; ++k) spu_set(0x1F801DC0 + 2u * k, static_cast<uint16_t>(0x0200 + 0x0101 * k));
        spu_set(0x1F801D84, 0x3000);
        spu_set(0x1F801D86, 0x3000);
        spu_set(0x1F801D80, 0xC005);
        spu_set(kSpuCnt, 0x8085 | (9 << 10));
        spu_set(0x1F801DB0, 0x5000);
        spu_set(0x1F801DB2, 0x5000);
        std::vector<int16_t> cd = sine(330, 9000, 44100, 2 * 20000);
        spu_cd_audio_push(cd.data(), 20000);
        std::vector<uint8_t> bank = adpcm_encode(sine(700, 12000, 44100, 28 * 8), 0x03, true);
        ASSERT_EQ(spu_register_sample_bank(3, bank.data(), static_cast<uint32_t>(bank.size())), 1);
        const uint16_t regs[8] = {0x3000, 0x3000, 0x1000, 0, 0x00FF, 0x0000, 0, 0};
        ASSERT_EQ(spu_private_voice_play(2, 3, regs, 2), 1);
        key_on(0x3F);
        render(3000);
        psx_cycle_count += 100;  // 100 cycles into a frame
    }
    struct Saved {
        std::vector<uint8_t> block, ram, cd;
    };
    static Saved save() {
        Saved s;
        s.block.resize(spu_snapshot_bytes());
        spu_snapshot_write(s.block.data());
        s.ram.assign(spu_get_ram_ptr(), spu_get_ram_ptr() + spu_get_ram_bytes());
        s.cd.resize(spu_cd_snapshot_bytes());
        spu_cd_snapshot_write(s.cd.data());
        return s;
    }
    static void load(const Saved& s) {
        ASSERT_EQ(spu_snapshot_read(s.block.data(), static_cast<uint32_t>(s.block.size())), 1);
        std::memcpy(spu_get_ram_ptr(), s.ram.data(), s.ram.size());
        ASSERT_EQ(spu_cd_snapshot_read(s.cd.data(), static_cast<uint32_t>(s.cd.size())), 1);
    }
};

TEST_F(SpuSnapshot, ARestoredMachineRendersTheSameFrames) {
    busy_machine();
    Saved s = save();
    EXPECT_EQ(s.block.size(), SPU_SNAPSHOT_PRIVATE_BYTES);
    std::vector<int16_t> first = render(5000);
    EXPECT_GT(peak_of(first, 0), 1000);
    // Elsewhere in time: the block carries the phase within the frame.
    psx_cycle_count += 12345;
    spu_catch_up();
    load(s);
    EXPECT_EQ(spu_output_available(), 0u);
    Saved again = save();
    EXPECT_EQ(again.block, s.block);
    EXPECT_EQ(again.cd, s.cd);
    std::vector<int16_t> second = render(5000);
    EXPECT_EQ(second, first);
}

TEST_F(SpuSnapshot, TheClockPhaseDecidesWhenTheNextFrameRenders) {
    psx_cycle_count += 768 * 10 + 100;
    spu_catch_up();
    std::vector<uint8_t> block(spu_snapshot_bytes());
    spu_snapshot_write(block.data());
    ASSERT_EQ(block.size(), SPU_SNAPSHOT_GUEST_BYTES);
    psx_cycle_count += 5000;
    ASSERT_EQ(spu_snapshot_read(block.data(), SPU_SNAPSHOT_GUEST_BYTES), 1);
    expect_next_frame_in(668);
    // The short form has no phase: the next frame is a whole frame away.
    ASSERT_EQ(spu_snapshot_read(block.data(), 3312), 1);
    expect_next_frame_in(768);
}

TEST_F(SpuSnapshot, AWriteIntoNoBufferDoesNothing) {
    psx_cycle_count += 768 * 3;
    const uint32_t queued = spu_output_available();
    spu_snapshot_write(nullptr);
    EXPECT_EQ(spu_output_available(), queued) << "not even the catch-up ran";
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), queued + 3);
}

TEST_F(SpuSnapshot, AGuestOnlyBlockSilencesAndFreesPrivateVoices) {
    std::vector<uint8_t> guest_only(spu_snapshot_bytes());
    spu_snapshot_write(guest_only.data());
    std::vector<uint8_t> bank(64, 0x22);
    bank[1] = 0x04;
    bank[49] = 0x03;
    ASSERT_EQ(spu_register_sample_bank(1, bank.data(), 64), 1);
    const uint16_t regs[8] = {0x3FFF, 0x3FFF, 0x1000, 0, 0, 0, 0, 0};
    ASSERT_EQ(spu_private_voice_claim(77, 0x3), 1);
    ASSERT_EQ(spu_private_voice_play_owned(77, 0, 1, regs, 0), 1);
    EXPECT_EQ(spu_private_voice_active(), 1u);
    EXPECT_EQ(spu_snapshot_bytes(), SPU_SNAPSHOT_PRIVATE_BYTES);
    ASSERT_EQ(spu_snapshot_read(guest_only.data(), static_cast<uint32_t>(guest_only.size())), 1);
    EXPECT_EQ(spu_private_voice_active(), 0u);
    EXPECT_EQ(spu_private_voice_owner(0), 0u);
    EXPECT_EQ(spu_snapshot_bytes(), SPU_SNAPSHOT_GUEST_BYTES);
    // The bank itself stays registered.
    EXPECT_EQ(spu_bind_next_voice_bank(0, 1), 1);
}

// Every damaged block is refused and changes nothing, not even the queue.
TEST_F(SpuSnapshot, DamagedBlocksAreRefusedWhole) {
    busy_machine();
    Saved good = save();
    const uint32_t v0 = 512, priv0 = 3312 + 25;  // first guest voice record, first private voice record
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> hurt;
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const std::vector<Damage> damages = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"one byte short of the short form", [](std::vector<uint8_t>& b) { b.resize(3311); }},
        {"between the forms", [](std::vector<uint8_t>& b) { b.resize(4000); }},
        {"one byte too long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"guest voice bank 32", [&](std::vector<uint8_t>& b) { put32(b, v0 + 12, 32); }},
        {"guest voice next bank 99", [&](std::vector<uint8_t>& b) { put32(b, v0 + 114 + 16, 99); }},
        {"sample index past a block", [&](std::vector<uint8_t>& b) { put32(b, v0 + 82, 40); }},
        {"negative sample index", [&](std::vector<uint8_t>& b) { put32(b, v0 + 82, 0xFFFFFFF0u); }},
        {"pitch phase past 12 bits", [&](std::vector<uint8_t>& b) { put32(b, v0 + 86, 0x1000); }},
        {"envelope level past 0x7FFF", [&](std::vector<uint8_t>& b) { b[v0 + 95] = 0x00, b[v0 + 96] = 0x80; }},
        {"envelope phase 4", [&](std::vector<uint8_t>& b) { b[v0 + 101] = 4; }},
        {"transfer address past sound RAM", [&](std::vector<uint8_t>& b) { put32(b, 3248, 0x80000); }},
        {"capture position past its buffer", [&](std::vector<uint8_t>& b) { put32(b, 3296, 0x400); }},
        {"odd capture position", [&](std::vector<uint8_t>& b) { put32(b, 3296, 0x101); }},
        {"private voice mode 4", [&](std::vector<uint8_t>& b) { b[3312 + 16] = 4; }},
        {"private voice bank 40", [&](std::vector<uint8_t>& b) { put32(b, priv0 + 12, 40); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good.block;
        d.hurt(bad);
        advance_frames(3);
        uint32_t queued = spu_output_available();
        Saved before = save();
        EXPECT_EQ(spu_snapshot_validate(bad.data(), static_cast<uint32_t>(bad.size())), 0);
        EXPECT_EQ(spu_snapshot_read(bad.data(), static_cast<uint32_t>(bad.size())), 0);
        EXPECT_EQ(save().block, before.block);
        EXPECT_EQ(spu_output_available(), queued);
    }
    EXPECT_EQ(spu_snapshot_read(nullptr, SPU_SNAPSHOT_GUEST_BYTES), 0);
    EXPECT_EQ(spu_snapshot_validate(good.block.data(), static_cast<uint32_t>(good.block.size())), 1);
    for (uint32_t len : {3312u, 3316u, 6648u, 6652u}) EXPECT_EQ(spu_snapshot_len_ok(len), 1) << len;
    for (uint32_t len : {0u, 3313u, 6650u, 7000u}) EXPECT_EQ(spu_snapshot_len_ok(len), 0) << len;
}

TEST_F(SpuSnapshot, CdSectionsRestoreTheRingOrAreRefused) {
    std::vector<int16_t> frames = sine(100, 1000, 44100, 20);
    spu_cd_audio_push(frames.data(), 10);
    SpuDebugInfo d;
    spu_debug_info(&d);
    ASSERT_EQ(d.cd_frames, 10u);
    // Refused: too short, size not 4 + 4N, N above the ring.
    std::vector<uint8_t> bad = {3, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(spu_cd_snapshot_read(bad.data(), 3), 0);
    EXPECT_EQ(spu_cd_snapshot_read(bad.data(), 8), 0);
    std::vector<uint8_t> huge = {0x21, 0x62, 0x05, 0x00};  // 352,801
    EXPECT_EQ(spu_cd_snapshot_read(huge.data(), 4), 0);
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_frames, 10u);
    // N = 0 empties the ring; the counters stay.
    std::vector<uint8_t> empty = {0, 0, 0, 0};
    EXPECT_EQ(spu_cd_snapshot_read(empty.data(), 4), 1);
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_frames, 0u);
    EXPECT_EQ(d.cd_push_frames, 10u);
}

TEST_F(SpuSnapshot, CdSectionsAndDigestsGivenNoBufferTouchNothing) {
    std::vector<int16_t> frames = sine(100, 1000, 44100, 20);
    spu_cd_audio_push(frames.data(), 10);
    spu_cd_snapshot_write(nullptr);
    EXPECT_EQ(spu_cd_snapshot_read(nullptr, 4), 0);
    EXPECT_EQ(spu_cd_snapshot_read(nullptr, 44), 0);
    SpuDebugInfo d;
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_frames, 10u) << "a refused section leaves the ring as it was";
    spu_snapshot_part_digests(nullptr);
    uint32_t a[3] = {0, 0, 0};
    spu_snapshot_part_digests(a);
    EXPECT_NE(a[0], 0u) << "the digests still come when asked with room for them";
}

TEST_F(SpuSnapshot, PartDigestsFollowTheirParts) {
    uint32_t a[3], b[3];
    spu_snapshot_part_digests(a);
    voice_set(4, kPitch, 0x1234);
    spu_snapshot_part_digests(b);
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);
    spu_set(0x1F801DA6, 0x0040);  // transfer address: module values
    spu_snapshot_part_digests(a);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_NE(a[2], b[2]);
}

}  // namespace
}  // namespace Tamarind::test
