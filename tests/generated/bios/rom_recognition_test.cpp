// Caller-code recognition: the hash against its stated vectors and a host
// model, the recogniser's table walk (a patch applied, a patch declining, a
// patch with nothing to do, an unrecognised caller reported or stopping the
// machine) and what the patch routines write.
#include "rom_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCode = 0x80050000u, kMasks = 0x80051000u;

uint32_t host_hash(const std::vector<uint32_t>& words, const std::vector<uint8_t>& masks) {
    uint32_t h = 0x5810D659u, m = 1;
    size_t mi = 0;
    for (uint32_t w : words) {
        if (m == 1) m = masks[mi++] | 0x100u;
        switch (m & 3u) {
            case 1: w &= 0xFFFF0000u; break;
            case 2: w &= 0xFC000000u; break;
            case 3: w = 0; break;
            default: break;
        }
        w = (w ^ (w >> 16) ^ 0x3Du) * 9u;
        w ^= w >> 4;
        w *= 0x27D4EB2Fu;
        w ^= w >> 15;
        h = (w + h) * 0xB503198Fu;
        m >>= 2;
    }
    return h;
}

bool* g_stopped = nullptr;
void stop_at_debug_control(uint32_t a, uint32_t v) {
    if ((a & 0x1FFFFFFFu) == 0x1F802081u) {
        *g_stopped = true;
        psx_fatal_halt("debug control written");
    }
    psx_write_byte(a, v);
}

class RomRecognition : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        kernel_stub(0xA0, 0x3F, [this](CPUState& c) {
            prints_.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                               word(c.gpr[PSX_REG_SP] + 16)});
        });
        kernel_stub(0xA0, 0x44, [this](CPUState&) { ++flushes_; });
        for (uint32_t i = 0; i < 16; ++i) code_.push_back(0x24000000u + 0x01010101u * i);
        write_code();
        rom_word(0xA4FC, 0x00000000u);  // the B0 table's mask bytes: every word kept
        rom_word(0xA4F8, 0x55555555u);  // the C0 table's: upper halves
    }
    void write_code() {
        for (uint32_t i = 0; i < 16; ++i) set_word(kCode + 4 * i, code_[i]);
    }
    void b0_entry(uint32_t n, uint32_t hash, uint32_t patch) {
        rom_word(0xA480 + 12 * n, hash);
        rom_word(0xA480 + 12 * n + 4, patch);
        rom_word(0xA480 + 12 * n + 8, 0xBFC0B000u + n);
    }

    std::vector<uint32_t> code_;
    std::vector<std::vector<uint32_t>> prints_;
    int flushes_ = 0;
};

TEST_F(RomRecognition, HashHoldsForTheStatedVectors) {
    for (uint32_t i = 0; i < 16; ++i) set_word(kCode + 4 * i, 0);
    set_word(kMasks, 0);
    EXPECT_EQ(call_routine(0x1FC07DBCu, kCode, kMasks, 16), 0x516A3159u);
    set_word(kCode, 0x12345678u);
    EXPECT_EQ(call_routine(0x1FC07DBCu, kCode, kMasks, 1), 0x801125DBu);
    // Mask bytes 0xFF use every word as 0.
    write_code();
    set_word(kMasks, 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(0x1FC07DBCu, kCode, kMasks, 16), 0x516A3159u);
    // Other masks against the host model.
    for (uint32_t masks : {0x00000000u, 0x1B1B1B1Bu, 0xE4E4E4E4u, 0x12345678u}) {
        set_word(kMasks, masks);
        std::vector<uint8_t> mb(4);
        std::memcpy(mb.data(), &masks, 4);
        EXPECT_EQ(call_routine(0x1FC07DBCu, kCode, kMasks, 16), host_hash(code_, mb)) << std::hex << masks;
    }
}

TEST_F(RomRecognition, APatchIsAppliedAndTheCallerNopped) {
    const uint32_t h = host_hash(code_, {0, 0, 0, 0});
    b0_entry(0, h ^ 1, 0xBFC08060u);
    b0_entry(1, h, 0xBFC080ACu);  // the card delay patch
    for (uint32_t n = 2; n < 10; ++n) b0_entry(n, 0, 0);
    call_routine(0x1FC07E84u, kCode, 0);
    ASSERT_EQ(prints_.size(), 1u);
    EXPECT_EQ(prints_[0], (std::vector<uint32_t>{0xBFC09D2Cu, 'B', h, 0xBFC0B001u, kCode}));
    EXPECT_EQ(word(kCode), 0u);
    EXPECT_EQ(word(kCode + 4), 0u);
    EXPECT_EQ(word(kCode + 8), 0x10000009u);
    EXPECT_EQ(word(kCode + 12), 0u);
    EXPECT_EQ(word(0x4C04), 200u);
    EXPECT_EQ(flushes_, 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomRecognition, DecliningAndNothingToDo) {
    const uint32_t h = host_hash(code_, {0, 0, 0, 0});
    int declined = 0;
    stub(0x80160000u, [&](CPUState& c) {
        ++declined;
        EXPECT_EQ(c.gpr[PSX_REG_A0], kCode);
        c.gpr[PSX_REG_V0] = 0;
    });
    b0_entry(0, h, 0x80160000u);
    b0_entry(1, h, 0xBFC08060u);  // 2: nothing to do
    for (uint32_t n = 2; n < 10; ++n) b0_entry(n, h, 0xBFC080ACu);
    call_routine(0x1FC07E84u, kCode, 0);
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(prints_.size(), 2u);
    EXPECT_EQ(word(kCode), code_[0]);  // not nopped
    EXPECT_EQ(flushes_, 0);
    EXPECT_EQ(word(0x4C04), 0u);
    // A caller whose words at +0, +4 and +12 are zero is not even hashed.
    set_word(kCode, 0);
    set_word(kCode + 4, 0);
    set_word(kCode + 12, 0);
    call_routine(0x1FC07E84u, kCode, 0);
    EXPECT_EQ(prints_.size(), 2u);
}

TEST_F(RomRecognition, UnrecognisedCallersAreReportedOrStopTheMachine) {
    for (uint32_t n = 0; n < 8; ++n) rom_word(0xA420 + 12 * n, 0);
    set_word(0x4C70, 1);  // report only
    call_routine(0x1FC07E84u, kCode, 1);
    const uint32_t h = host_hash(code_, {0x55, 0x55, 0x55, 0x55});
    ASSERT_EQ(prints_.size(), 2u);
    EXPECT_EQ(prints_[0], (std::vector<uint32_t>{0xBFC09D6Cu, 'C', h, kCode, prints_[0][4]}));
    EXPECT_EQ(prints_[1][0], 0xBFC09DA0u);
    EXPECT_EQ(prints_[1][1], static_cast<uint32_t>('C'));
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
    // Otherwise: interrupts off, the debug control byte, and a loop.
    prints_.clear();
    set_word(0x4C70, 0);
    bool stopped = false;
    g_stopped = &stopped;
    ctx.write_byte = stop_at_debug_control;
    ctx.cop0[PSX_COP0_SR] = 0x401u;
    ctx.gpr[PSX_REG_A0] = kCode;
    ctx.gpr[PSX_REG_A1] = 5;  // no table: 'x'
    call(0x1FC07E84u);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 1u, 0u);
    ASSERT_EQ(prints_.size(), 2u);
    EXPECT_EQ(prints_[0][1], static_cast<uint32_t>('x'));
    EXPECT_EQ(prints_[1][0], 0xBFC09DC8u);
    g_stopped = nullptr;
}

TEST_F(RomRecognition, PatchRoutinesWriteWhatTheyState) {
    // Caller code with lui / addiu pairs: the addresses they build.
    auto lui = [](uint32_t hi) { return 0x3C020000u | hi; };
    auto imm = [](uint32_t lo) { return 0x24420000u | lo; };
    std::vector<uint32_t> c(16, 0);
    c[3] = lui(0x8006);
    c[4] = imm(0x0010);  // 0x80060010
    c[6] = lui(0x8007);
    c[7] = imm(0xFFF0);  // 0x8006FFF0
    for (uint32_t i = 0; i < 16; ++i) set_word(kCode + 4 * i, c[i]);
    EXPECT_EQ(call_routine(0x1FC0810Cu, kCode), 1u);
    EXPECT_EQ(word(0x80060010u), 0xBFC07734u);
    EXPECT_EQ(word(0x8006FFF0u), 0xBFC07744u);
    EXPECT_EQ(word(kCode + 8), 0x1000000Bu);
    EXPECT_EQ(word(kCode + 12), 0u);
    EXPECT_EQ(word(0xAEF0), 1u);
    // The flag setters the patch handed over.
    call_routine(0x1FC07734u);
    EXPECT_EQ(word(0xAEE8), 1u);
    call_routine(0x1FC07744u);
    EXPECT_EQ(word(0xAEE8), 0u);
    struct Simple {
        uint32_t routine, branch, flag_word;
    } simple[] = {{0x1FC081ECu, 0x10000002u, 0xAEF0}, {0x1FC08220u, 0x10000007u, 0xAEF4},
                  {0x1FC08254u, 0x10000005u, 0xAEF4}};
    for (const Simple& s : simple) {
        set_word(s.flag_word, 0);
        EXPECT_EQ(call_routine(s.routine, kCode), 1u);
        EXPECT_EQ(word(kCode + 8), s.branch);
        EXPECT_EQ(word(s.flag_word), 1u);
    }
    c[7] = lui(0x8008);
    c[8] = imm(0x0004);
    for (uint32_t i = 0; i < 16; ++i) set_word(kCode + 4 * i, c[i]);
    EXPECT_EQ(call_routine(0x1FC08288u, kCode), 1u);
    EXPECT_EQ(word(0x80080004u), 0x40B0u);
    EXPECT_EQ(word(kCode + 8), 0x1000000Fu);
    EXPECT_EQ(word(0xAEEC), 1u);
    EXPECT_EQ(call_routine(0x1FC08078u, kCode), 1u);
    EXPECT_EQ(word(kCode + 8), 0x10000000u);
    EXPECT_EQ(word(kCode + 20), 0u);
    EXPECT_EQ(word(0x4BFC), 1u);
    EXPECT_EQ(call_routine(0x1FC080D0u, kCode), 1u);
    EXPECT_EQ(word(0x4C04), 40u);
    EXPECT_EQ(call_routine(0x1FC080F4u, kCode), 2u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

}  // namespace
}  // namespace Tamarind::test
