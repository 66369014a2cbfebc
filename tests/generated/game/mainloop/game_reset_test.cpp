// The state reset (kept event words, task and node pools), the graphics
// start-up's controller classes, screen position and ordering-table headers,
// the display-mode switch and lights, and the options load from the card
// with its fall-back to the defaults.
#include <vector>

#include "generated/game/game_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kMain = 0x800CE2ACu;

class GameReset : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        set_word(0x8009DCECu, 0x80141000u);  // the kernel's table: +16 the thread records
        set_word(0x80141010u, 0x80142000u);
    }
    void stub_all(std::initializer_list<uint32_t> targets) {
        for (uint32_t t : targets) stub(t, [this, t](CPUState& c) { calls.push_back({t, c.gpr[PSX_REG_A0]}); });
    }
    std::vector<std::pair<uint32_t, uint32_t>> calls;
};

TEST_F(GameReset, StateResetKeepsTheNineEventWordsAndBuildsThePools) {
    for (uint32_t a = kMain; a < kMain + 0x4D8; a += 4) set_word(a, 0xABABABABu);
    for (uint32_t i = 0; i < 8; ++i) set_word(kMain + 0x340 + 4 * i, 0xE0000000u + i);
    set_word(kMain + 0x338, 0xE1000000u);
    set_word(0x800EB2E8u + 12, 0x1234u);  // an effect slot
    set_half(0x8009DCF0u, 7);
    set_word(0x8009DEC4u, 9);
    call_routine(0x80012ACCu, kMain);
    for (uint32_t a = kMain; a < kMain + 0x4D8; a += 4) {
        if (a == kMain + 0x338 || (a >= kMain + 0x340 && a < kMain + 0x360) || a == kMain + 0x3B8 ||
            a == kMain + 0x4D0 || a == kMain + 0x36C)
            continue;
        ASSERT_EQ(word(a), 0u) << std::hex << a;
    }
    EXPECT_EQ(word(kMain + 0x338), 0xE1000000u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(word(kMain + 0x340 + 4 * i), 0xE0000000u + i);
    EXPECT_EQ(word(kMain + 0x33C), 0u) << "not kept";
    EXPECT_EQ(word(kMain + 0x4D0), 0xFFFFFFFFu);
    EXPECT_EQ(word(kMain + 0x3B8), 0x800EAD00u);
    EXPECT_EQ(word(0x800EB2F4u), 0u);
    EXPECT_EQ(half(0x8009DCF0u), 0u);
    EXPECT_EQ(word(0x8009DEC4u), 0u);
    EXPECT_EQ(word(0x8010ED2Cu), 0u);
    EXPECT_EQ(word(0x80118564u), 0u) << "record 191's next";
    EXPECT_EQ(word(0x800EB034u), 0u) << "head 4's next";
    EXPECT_EQ(half(0x800EAD4Au), 0x8000u);
    // Four task records chained from +0x36C, slots 0 to 3.
    std::vector<uint32_t> slots;
    uint32_t prev = 0;
    for (uint32_t r = word(kMain + 0x36C); r != 0 && slots.size() < 8; r = word(r)) {
        EXPECT_EQ(word(r + 4), prev);
        slots.push_back(half(r + 12));
        prev = r;
    }
    EXPECT_EQ(slots, (std::vector<uint32_t>{0, 1, 2, 3}));
    // Kernel thread records 1 to 3: saved status 0x404; record 0 untouched.
    EXPECT_EQ(word(0x80142000u + 0x94), 0u);
    for (uint32_t k = 1; k < 4; ++k) EXPECT_EQ(word(0x80142000u + 192 * k + 0x94), 0x404u);
}

TEST_F(GameReset, GraphicsStartUpSetsClassesScreenPositionAndHeaders) {
    stub_all({0x80012ACCu, 0x80059850u, 0x8005CE88u, 0x8005E1C4u, 0x8005CD6Cu, 0x8005CE2Cu, 0x8006296Cu,
              0x80061274u, 0x8006128Cu, 0x800611C0u, 0x80012D74u, 0x80012E00u, 0x80012E60u, 0x800187F0u,
              0x8005E23Cu, 0x80056120u});
    struct Case {
        uint8_t identity;
        uint16_t cls;
    };
    set_byte(0x800DB057u, 0xFE);
    set_byte(0x800DB058u, 0x05);
    for (const Case& c : {Case{0x41, 2}, Case{0x80, 3}, Case{0x12, 0}, Case{0x73, 4}, Case{0xFF, 4}, Case{0x23, 1},
                          Case{0x31, 2}}) {
        calls.clear();
        set_byte(0x800DCEADu, c.identity);
        set_byte(0x800DCECFu, 0x41);
        set_word(kMain + 0x380, 9);
        call_routine(0x80012818u, kMain);
        EXPECT_EQ(half(kMain + 0x328), c.cls) << std::hex << int(c.identity);
        EXPECT_EQ(half(kMain + 0x32A), 2u);
    }
    EXPECT_EQ(word(kMain + 0x32C), 0x800DCEACu);
    EXPECT_EQ(word(kMain + 0x330), 0x800DCECEu);
    EXPECT_EQ(word(kMain + 0x380), 0u);
    for (uint32_t env : {kMain + 0xC0, kMain + 0xD4}) {
        EXPECT_EQ(half(env + 8), 0xFFFEu) << "screen x -2";
        EXPECT_EQ(half(env + 10), 13u) << "screen y 5 + 8";
    }
    EXPECT_EQ(half(kMain + 18), 0xFFF8u);
    EXPECT_EQ(half(kMain + 110), 248u);
    const uint32_t headers[4][2] = {{14, 0x800ED504u}, {14, 0x800FD504u}, {8, 0x800CE788u}, {8, 0x800CEB88u}};
    for (uint32_t h = 0; h < 4; ++h) {
        EXPECT_EQ(word(0x8010E9C8u + 20 * h), headers[h][0]);
        EXPECT_EQ(word(0x8010E9C8u + 20 * h + 4), headers[h][1]);
    }
    EXPECT_EQ(word(kMain + 0x3BC), 0x8010E9C8u);
    // The calls in order, the CD read thread among them.
    std::vector<uint32_t> order;
    for (auto [t, a0] : calls) order.push_back(t);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x80012ACCu, 0x80059850u, 0x8005CE88u, 0x8005E1C4u, 0x8005CD6Cu,
                                            0x8005CD6Cu, 0x8005CE2Cu, 0x8005CE2Cu, 0x8006296Cu, 0x80061274u,
                                            0x8006128Cu, 0x800611C0u, 0x80012D74u, 0x80012E00u, 0x80012E60u,
                                            0x800187F0u, 0x8005E23Cu, 0x80056120u}));
    EXPECT_EQ(calls[15].second, 0x80018358u);
}

TEST_F(GameReset, DisplayModeSwitchAndLights) {
    stub_all({0x8005D058u, 0x8005CD6Cu, 0x8005CE2Cu, 0x80016078u, 0x8005EE70u});
    std::vector<uint32_t> ambient;
    stub(0x8005E19Cu, [&ambient](CPUState& c) {
        ambient = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]};
    });
    set_byte(0x800DB057u, 0x05);
    set_byte(0x800DB058u, 0xF8);
    call_routine(0x80012F08u, 320);
    EXPECT_EQ(calls[0], (std::pair<uint32_t, uint32_t>{0x8005D058u, 320}));
    for (uint32_t env : {0x800CE36Cu, 0x800CE380u}) {
        EXPECT_EQ(half(env + 8), 5u);
        EXPECT_EQ(half(env + 10), 0u) << "y -8 + 8";
        EXPECT_EQ(half(env + 14), 232u);
    }
    call_routine(0x80012E60u, kMain);
    EXPECT_EQ(ambient, (std::vector<uint32_t>{1638, 1638, 1638}));
    EXPECT_EQ(word(kMain + 0x23C), 0xFFFFFF80u);
    EXPECT_EQ(byte(kMain + 0x251), 32);
}

class GameOptions : public GameReset {
protected:
    void SetUp() override {
        GameReset::SetUp();
        for (uint32_t j = 0; j < 14; ++j) set_half(0x80078124u + 2 * j, static_cast<uint16_t>(0x100 + j));
        stub(0x80019A7Cu, [this](CPUState& c) {
            ++checks;
            c.gpr[PSX_REG_V0] = card_code;
        });
        stub(0x800197C0u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 3; });
        stub(0x800198C0u, [this](CPUState& c) { c.gpr[PSX_REG_V0] = found; });
        stub(0x80019984u, [this](CPUState& c) {
            for (uint32_t i = 0; i < 512; ++i) set_byte(c.gpr[PSX_REG_A1] + i, save[i]);
            c.gpr[PSX_REG_V0] = 0;
        });
        stub(0x80019E40u, [this](CPUState& c) {
            uint32_t sum = 0;
            for (uint32_t i = 0; i < c.gpr[PSX_REG_A1]; ++i) sum += byte(c.gpr[PSX_REG_A0] + i);
            c.gpr[PSX_REG_V0] = sum;
        });
        stub(0x80024ECCu, [this](CPUState& c) { requests.push_back(c.gpr[PSX_REG_A0]); });
        for (uint32_t i = 0; i < 511; ++i) save[i] = static_cast<uint8_t>(i * 7);
        save[0x172] = 0x80;  // the options' flags byte, bit 7
    }
    void seal() {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < 511; ++i) sum += save[i];
        save[511] = static_cast<uint8_t>(sum);
    }
    bool defaults_in_place() const {
        static const uint32_t rows[14] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 12, 11, 13};
        for (uint32_t s = 0; s < 4; ++s)
            for (uint32_t j = 0; j < 14; ++j)
                if (half(0x800DAFE4u + 8 * rows[j] + 2 * s) != 0x100 + j) return false;
        return byte(0x800DB056u) == 1 && byte(0x800DB059u) == 2 && word(0x800DB060u) == 100 &&
               (word(0x800DB064u) & 0xFFFCu) == 0x5780u;
    }
    uint32_t card_code = 1, found = 1;
    int checks = 0;
    uint8_t save[512] = {};
    std::vector<uint32_t> requests;
};

TEST_F(GameOptions, ABadChecksumGivesMinus5TheDefaultsAndRequest5) {
    seal();
    save[511] = static_cast<uint8_t>(save[511] + 1);
    set_byte(0x800DB05Au, 0xFF);
    set_word(0x800DB064u, 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(0x800131F4u, 0x800DAFE4u), 0xFFFFFFFBu);
    call_routine(0x80013070u);
    EXPECT_TRUE(defaults_in_place());
    EXPECT_EQ(word(0x800DB064u), 0xFFFF5783u);
    EXPECT_EQ(requests, (std::vector<uint32_t>{5}));
    EXPECT_EQ(byte(0x800DB05Au), 0xFE);
    EXPECT_EQ(byte(0x80077C0Au), '0');
    EXPECT_EQ(byte(0x80077C0Bu), '0');
}

TEST_F(GameOptions, AValidSaveWithFlagBit7GivesRequest4) {
    seal();
    call_routine(0x80013070u);
    EXPECT_EQ(requests, (std::vector<uint32_t>{4}));
    for (uint32_t i = 0; i < 148; ++i) ASSERT_EQ(byte(0x800DAFE4u + i), save[0x100 + i]) << i;
    EXPECT_FALSE(defaults_in_place());
}

TEST_F(GameOptions, CardCodesAndAMissingSave) {
    struct Case {
        uint32_t code, found, result;
        int checks;
        bool defaults;
    };
    for (const Case& c : {Case{0xFFFFFFFDu, 1, 0xFFFFFFFDu, 3, true}, Case{0, 1, 0, 3, false},
                          Case{2, 0, 0xFFFFFFFCu, 1, true}}) {
        card_code = c.code;
        found = c.found;
        checks = 0;
        requests.clear();
        for (uint32_t i = 0; i < 148; ++i) set_byte(0x800DAFE4u + i, 0);
        EXPECT_EQ(call_routine(0x800131F4u, 0x800DAFE4u), c.result);
        EXPECT_EQ(checks, c.checks);
        checks = 0;
        call_routine(0x80013070u);
        EXPECT_EQ(defaults_in_place(), c.defaults) << c.code;
        EXPECT_EQ(requests, (std::vector<uint32_t>{5}));
    }
}

}  // namespace
}  // namespace Tamarind::test
