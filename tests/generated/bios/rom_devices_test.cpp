// The device registrations, the device-independent directory search and
// format front-ends over the ROM's file layer, the ROM font look-up and the
// CD driver state accessors, on a synthetic ROM.
#include "rom_machine.h"

#include <string>

namespace Tamarind::test {
namespace {

constexpr uint32_t kTemplate = 0xC000u, kDev = 0x801D0000u, kPath = 0x80110000u, kRecord = 0x80120000u;

class RomDevices : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        kernel_fn(0xA0, 0x17, 0xBFC05A44u);  // the string compare and copy the file layer uses
        kernel_fn(0xA0, 0x2A, 0xBFC085D8u);
        for (uint32_t n : {0x3Fu, 0x44u}) kernel_stub(0xA0, n, [](CPUState&) {});
        call_routine(0x1FC04080u, 2);  // the device and file tables
        put(kTemplate + 0x100, "pad");
        std::memset(ram + kTemplate, 0, 80);
        set_word(kTemplate, kTemplate + 0x100);
        for (uint32_t slot : {16u, 52u, 56u, 60u}) set_word(kTemplate + slot, kDev + slot);
        stub(kDev + 16, [](CPUState&) {});
        stub(kDev + 52, [this](CPUState& c) {
            firsts_.push_back({c.gpr[PSX_REG_A0], cstring(c.gpr[PSX_REG_A1]), c.gpr[PSX_REG_A2]});
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A2];
        });
        stub(kDev + 56, [this](CPUState& c) {
            ++nexts_;
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] == word(0x4BF4) ? 7u : 0u;
        });
        stub(kDev + 60, [this](CPUState& c) {
            set_word(c.gpr[PSX_REG_A0] + 0x18, 16);
            c.gpr[PSX_REG_V0] = format_result_;
        });
        ASSERT_EQ(call_routine(0x1FC045E0u, kTemplate), 1u);
    }
    struct First {
        uint32_t fcb;
        std::string rest;
        uint32_t record;
        bool operator==(const First&) const = default;
    };
    std::vector<First> firsts_;
    int nexts_ = 0;
    uint32_t format_result_ = 0;
};

TEST_F(RomDevices, RegistrationsHandTheirRomDescriptorsToTheKernel) {
    std::vector<uint32_t> added;
    kernel_stub(0xB0, 0x47, [&](CPUState& c) {
        added.push_back(c.gpr[PSX_REG_A0]);
        c.gpr[PSX_REG_V0] = 1;
    });
    EXPECT_EQ(call_routine(0x1FC02DD8u), 1u);
    EXPECT_EQ(call_routine(0x1FC030BCu), 1u);
    EXPECT_EQ(added, (std::vector<uint32_t>{0xBFC09FD0u, 0xBFC0A020u}));
}

TEST_F(RomDevices, DirectorySearchKeepsItsControlBlock) {
    put(kPath, "pad1:SAVE*");
    ASSERT_EQ(call_routine(0x1FC03F00u, kPath, kRecord), kRecord);
    const uint32_t fcb = word(0x4BF4);
    EXPECT_GE(fcb, 0x6238u);
    EXPECT_EQ(word(fcb + 4), 1u) << "the unit";
    EXPECT_EQ(call_routine(0x1FC03F00u, kPath, kRecord), kRecord);
    EXPECT_EQ(firsts_, (std::vector<First>{{fcb, "SAVE*", kRecord}, {fcb, "SAVE*", kRecord}})) << "the same block";
    EXPECT_EQ(call_routine(0x1FC03FB0u, kRecord), 7u);
    EXPECT_EQ(nexts_, 1);
    put(kPath, "tape0:X");
    EXPECT_EQ(call_routine(0x1FC03F00u, kPath, kRecord), 0u);
    EXPECT_EQ(word(0x4BF0), 19u);
    EXPECT_EQ(word(fcb), 0u) << "the block released";
    // A next entry before any first one is a failed search.
    set_word(0x4BF4, 0);
    EXPECT_EQ(call_routine(0x1FC03FB0u, kRecord), 0u);
}

TEST_F(RomDevices, FormatFrontEndReleasesItsBlockAndReportsTheDevicesCode) {
    put(kPath, "pad0:");
    EXPECT_EQ(call_routine(0x1FC03FD4u, kPath), 1u);
    format_result_ = 1;
    EXPECT_EQ(call_routine(0x1FC03FD4u, kPath), 0u);
    EXPECT_EQ(word(0x4BF0), 16u);
    for (uint32_t b = 0; b < 16; ++b) EXPECT_EQ(word(0x6238 + 44 * b), 0u) << b;
    put(kPath, "tape0:");
    EXPECT_EQ(call_routine(0x1FC03FD4u, kPath), 0u);
    EXPECT_EQ(word(0x4BF0), 19u);
    for (uint32_t b = 0; b < 16; ++b) set_word(0x6238 + 44 * b, 1);
    kernel_stub(0xA0, 0x3F, [](CPUState&) {});
    put(kPath, "pad0:");
    stub(0xBFC04348u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });  // the "no free block" report
    EXPECT_EQ(call_routine(0x1FC03FD4u, kPath), 0u);
    EXPECT_EQ(word(0x4BF0), 24u);
}

TEST_F(RomDevices, RomFontGlyphs) {
    const uint16_t ranges[][2] = {{0x8140, 0}, {0x8180, 63}, {0x889F, 1000}, {0x9000, 2000}, {0xFFFF, 0}};
    for (uint32_t i = 0; i < 5; ++i) rom_word(0xA1B8 + 4 * i, ranges[i][0] | uint32_t(ranges[i][1]) << 16);
    EXPECT_EQ(call_routine(0x1FC03E70u, 0x8140), 0xBFC66000u);
    EXPECT_EQ(call_routine(0x1FC03E70u, 0x8185), 0xBFC66000u + 30 * 68);
    EXPECT_EQ(call_routine(0x1FC03E70u, 0x889F), 0xBFC69D68u + 30 * 1000);
    EXPECT_EQ(call_routine(0x1FC03E70u, 0x9001), 0xBFC69D68u + 30 * 2001);
    for (uint32_t code : {0x84BFu, 0x889Eu, 0x9873u, 0x8000u})
        EXPECT_EQ(call_routine(0x1FC03E70u, code), 0xFFFFFFFFu) << std::hex << code;
    EXPECT_EQ(call_routine(0x1FC03DE0u, 0x813F), 0u);
    EXPECT_EQ(call_routine(0x1FC03DE0u, 0x9873), 0u);
    EXPECT_EQ(call_routine(0x1FC03DE0u, 0x18185), 68u) << "the code's low 16 bits";
}

TEST_F(RomDevices, CdDriverStateAccessors) {
    ram[0x5EED] = 0x11, ram[0x5EEC] = 0x22;
    EXPECT_EQ(call_routine(0x1FC03CECu, kRecord, kRecord + 1), 0x22u);
    EXPECT_EQ(byte(kRecord), 0x11u);
    EXPECT_EQ(byte(kRecord + 1), 0x22u);
    set_word(0x5ED8 + 8, 5);
    EXPECT_EQ(call_routine(0x1FC03D0Cu, 2, 9), 5u);
    EXPECT_EQ(word(0x5ED8 + 8), 9u);
}

}  // namespace
}  // namespace Tamarind::test
