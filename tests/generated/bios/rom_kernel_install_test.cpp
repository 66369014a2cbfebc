// Kernel installation from a synthetic ROM: the kernel image and zero area,
// the A0 template, the vectors (then a kernel call through them), the slot
// re-pointing and the small table routines.
#include "bios_machine.h"

namespace Tamarind::test {
namespace {

class KernelInstall : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        // The image: a kernel of 0x46A0 bytes and a zero area of 0x100.
        for (uint32_t i = 0; i < 0x46A0; ++i) bios_rom[kKernelRomOffset + i] = static_cast<uint8_t>(i * 13u + 5u);
        rom_word(0x9604, 0x46A0);
        rom_word(0x9608, 0x100);
        // The four vector stubs: lui/addiu/jr/nop.
        const uint32_t stubs[4][4] = {{0x3C1A0000u, 0x275A27ACu, 0x03400008u, 0},
                                      {0x3C080000u, 0x25082A80u, 0x01000008u, 0},
                                      {0x3C080000u, 0x25082AA0u, 0x01000008u, 0},
                                      {0x3C080000u, 0x25082AC0u, 0x01000008u, 0}};
        for (uint32_t s = 0; s < 4; ++s)
            for (uint32_t i = 0; i < 4; ++i) rom_word(0x6950 + 16 * s + 4 * i, stubs[s][i]);
        for (uint32_t a = 0x80; a < 0xD0; a += 4) set_word(a, 0);
    }
    void rom_word(uint32_t offset, uint32_t v) { std::memcpy(bios_rom + offset, &v, 4); }
    template <typename... Args>
    uint32_t rcall(uint32_t routine, Args... args) {
        return call_routine(routine, static_cast<uint32_t>(args)...);
    }
};

TEST_F(KernelInstall, ImageTemplateAndVectors) {
    std::memset(ram + 0x4BA0, 0xEE, 0x180);
    rcall(0x1FC05E10u);
    EXPECT_EQ(std::memcmp(ram + 0x500, bios_rom + kKernelRomOffset, 0x46A0), 0);
    EXPECT_EQ(byte(0x4BA0), 0);
    EXPECT_EQ(byte(0x4BA0 + 0xFF), 0);
    EXPECT_EQ(byte(0x4BA0 + 0x100), 0xEE);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x4BA0u);  // the fill's result

    rcall(0x1FC05E54u);
    EXPECT_EQ(std::memcmp(ram + 0x200, ram + 0x464C, 0x300), 0);

    rcall(0x1FC05B24u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 16u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 16u);
    EXPECT_EQ(std::memcmp(ram + 0xA0, bios_rom + 0x6960, 0x30), 0);
    EXPECT_EQ(word(0x80), 0u);
    rcall(0x1FC05B64u);
    EXPECT_EQ(std::memcmp(ram + 0x80, bios_rom + 0x6950, 0x10), 0);

    // A kernel call through the installed vector and the translated table
    // dispatcher (the kernel in RAM equals the image's copy).
    set_word(0x200 + 4 * 0x44, 0x8007D000u);
    int reached = 0;
    counting_stub(0x8007D000u, &reached, 0x44);
    ctx.gpr[9] = 0x44;
    EXPECT_EQ(rcall(0xA0u), 0x44u);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0xA0u);
}

TEST_F(KernelInstall, SlotRepointingIsIdempotent) {
    for (uint32_t n = 0; n < 0x40; ++n) {
        set_word(0x200 + 4 * n, 0xA000u + n);
        set_word(0x49CC + 4 * n, 0xB000u + n);
    }
    for (int pass = 0; pass < 2; ++pass) {
        rcall(0x1FC05C14u);
        for (uint32_t n = 0; n < 10; ++n) EXPECT_EQ(word(0x200 + 4 * n), 0xB032u + n);
        EXPECT_EQ(word(0x200 + 4 * 0x0A), 0xA00Au);
        EXPECT_EQ(word(0x200 + 4 * 0x0B), 0xA00Bu | 1u);
        for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(word(0x200 + 4 * (0x3B + n)), 0xB03Cu + n);
        EXPECT_EQ(word(0x200 + 4 * 0x3F), 0xA03Fu);
    }
}

TEST_F(KernelInstall, TableQueriesAndSmallRoutines) {
    uint32_t seen_a0 = 0, seen_a1 = 9;
    stub(0xBFC07E84u, [&](CPUState& c) {
        seen_a0 = c.gpr[PSX_REG_A0];
        seen_a1 = c.gpr[PSX_REG_A1];
        c.gpr[PSX_REG_V0] = 0x5555u;
    });
    EXPECT_EQ(rcall(0x1FC05BB0u), 0x49CCu);
    EXPECT_EQ(seen_a0, kSentinel);
    EXPECT_EQ(seen_a1, 0u);
    EXPECT_EQ(rcall(0x1FC05BD8u), 0x494Cu);
    EXPECT_EQ(seen_a1, 1u);
    EXPECT_EQ(rcall(0x1FC05B74u), 0x4B4Cu);
    EXPECT_EQ(word(0x4BF8), 0x4B4Cu);
    EXPECT_EQ(rcall(0x1FC05B88u, 0x1234u), 0u);
    EXPECT_EQ(word(0x4BF8), 0x1234u);
    set_word(0x7018, 0xFFFFu);
    ctx.gpr[PSX_REG_V0] = 0x77u;
    rcall(0x1FC05B94u, 0x7000u);
    EXPECT_EQ(word(0x7018), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x77u);
    EXPECT_EQ(rcall(0x1FC05B9Cu), 0u);
    EXPECT_EQ(rcall(0x1FC05E6Cu), 0u);
    EXPECT_EQ(rcall(0x1FC05BA4u), 0xBFC00080u);
    // The output stub continues as A0 function 0x3F with the caller's ra.
    rcall(0x1FC05E10u);  // the kernel in RAM
    install_vectors();
    set_word(0x200 + 4 * 0x3F, 0x8007D100u);
    CPUState seen{};
    stub(0x8007D100u, [&](CPUState& c) { seen = c; });
    rcall(0x1FC06990u, 0xABCu);
    EXPECT_EQ(seen.gpr[PSX_REG_A0], 0xABCu);
    EXPECT_EQ(seen.gpr[PSX_REG_RA], kSentinel);
    EXPECT_EQ(seen.gpr[9], 0x3Fu);
}

}  // namespace
}  // namespace Tamarind::test
