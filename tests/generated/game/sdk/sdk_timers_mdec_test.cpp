// The root-counter routines and the movie-decoder driver over register
// words in RAM (the address words of the game's data point there), so every
// value each routine writes can be read back exactly; and the decoder's
// waits against a decoder that stays busy.
#include "generated/game/game_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kTimers = 0x801E2000u;  // three counters of 16 bytes
constexpr uint32_t kIrqRegs = 0x801E2100u; // status, mask
constexpr uint32_t kMaskBits = 0x800843B4u;

class GameTimers : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        set_word(0x800843ACu, kIrqRegs);
        set_word(0x800843B0u, kTimers);
        const uint32_t bits[4] = {0x10, 0x20, 0x40, 0x8000};  // the word after them is read for 3
        for (uint32_t i = 0; i < 4; ++i) set_word(kMaskBits + 4 * i, bits[i]);
        for (uint32_t a = kTimers; a < kTimers + 48; a += 4) set_word(a, 0xAAAAAAAAu);
    }
    uint16_t mode(uint32_t n) const { return half(kTimers + 16 * n + 4); }
    uint16_t target(uint32_t n) const { return half(kTimers + 16 * n + 8); }
};

TEST_F(GameTimers, SetWritesTargetAndModeByFlags) {
    struct Case {
        uint32_t id, target, flags, mode;
    } cases[] = {
        {0xF2000001u, 0xF8, 0x1000, 0x158}, {0xF2000001u, 0xFFFFFFFFu, 0x2000, 0x148},
        {0xF2000002u, 5, 0x1000, 0x258},   {0xF2000002u, 5, 0x1, 0x48},
        {0xF2000002u, 5, 0x10, 0x248},     {0xF2000000u, 7, 0x11, 0x49},
    };
    for (const Case& c : cases) {
        const uint32_t n = c.id & 0xFFFF;
        EXPECT_EQ(call_routine(0x80058468u, c.id, c.target, c.flags), 1u);
        EXPECT_EQ(mode(n), c.mode) << std::hex << c.id << " " << c.flags;
        EXPECT_EQ(target(n), c.target & 0xFFFF);
    }
}

TEST_F(GameTimers, NumberThreeTouchesNoCounterButTheMaskRoutinesHaveNoBound) {
    const uint32_t before = word(kTimers + 0x34);
    EXPECT_EQ(call_routine(0x80058468u, 0xF2000003u, 1, 0x1000), 0u);
    EXPECT_EQ(call_routine(0x800585B0u, 0xF2000003u), 0u);
    EXPECT_EQ(call_routine(0x80058508u, 0xF2000003u), 0u);
    EXPECT_EQ(word(kTimers + 0x34), before);
    set_word(kIrqRegs + 4, 0x1);
    EXPECT_EQ(call_routine(0x80058540u, 0xF2000003u), 0u) << "a bad number, told only by v0";
    EXPECT_EQ(word(kIrqRegs + 4), 0x8001u) << "the word after the three bits ORed in";
    EXPECT_EQ(call_routine(0x80058540u, 0xF2000001u), 1u);
    EXPECT_EQ(word(kIrqRegs + 4), 0x8021u);
    EXPECT_EQ(call_routine(0x80058578u, 0xF2000003u), 1u);
    EXPECT_EQ(word(kIrqRegs + 4), 0x21u);
}

TEST_F(GameTimers, CountIsReadAndResetAlone) {
    set_word(kTimers + 16, 0xAAAA1234u);
    EXPECT_EQ(call_routine(0x80058508u, 0xF2000001u), 0x1234u);
    set_word(kTimers, 0x77);
    call_routine(0x800585B0u, 0xF2000000u);
    EXPECT_EQ(half(kTimers), 0u);
    EXPECT_EQ(half(kTimers + 4), 0xAAAAu) << "mode and target stay";
    EXPECT_EQ(half(kTimers + 8), 0xAAAAu);
}

TEST_F(GameTimers, SetOnTheMachinesCounterRaisesItsInterruptAtTheTarget) {
    // The real counters: counter 2 at the system clock / 8 with a target
    // interrupt of 0x20 counts.
    set_word(0x800843B0u, 0x1F801100u);
    set_word(0x800843ACu, 0x1F801070u);
    i_stat = 0;
    EXPECT_EQ(call_routine(0x80058468u, 0xF2000002u, 0x20, 0x1000), 1u);
    call_routine(0x80058540u, 0xF2000002u);
    EXPECT_EQ(i_mask & 0x40u, 0x40u);
    psx_cpu_charge(8 * 0x30);
    psx_devices_service_to_now();
    EXPECT_EQ(i_stat & 0x40u, 0x40u);
}

// ---- Movie-decoder driver --------------------------------------------------

constexpr uint32_t kRegs = 0x801E2200u;  // DMA 0, DMA 1 (madr, bcr, chcr), cmd, ctrl, dpcr
constexpr uint32_t kMadr0 = kRegs, kBcr0 = kRegs + 4, kChcr0 = kRegs + 8;
constexpr uint32_t kMadr1 = kRegs + 12, kBcr1 = kRegs + 16, kChcr1 = kRegs + 20;
constexpr uint32_t kCmd = kRegs + 24, kCtrl = kRegs + 28, kDpcr = kRegs + 32;

class GameMdec : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        const uint32_t regs[9] = {kMadr0, kBcr0, kChcr0, kMadr1, kBcr1, kChcr1};
        for (uint32_t i = 0; i < 6; ++i) set_word(0x800844CCu + 4 * i, regs[i]);
        set_word(0x800844FCu, kCmd);
        set_word(0x80084500u, kCtrl);
        set_word(0x80084504u, kDpcr);
        for (uint32_t a = kRegs; a < kRegs + 36; a += 4) set_word(a, 0);
        set_word(kDpcr, 0x00000800u);
        for (uint32_t i = 0; i < 0x42; ++i) set_word(0x800843C4u + 4 * i, 0x01010101u * i);
        stub(0x80058E7Cu, [this](CPUState&) { ++exits; });
        stub(0x800686B0u, [this](CPUState&) { ++irq_resets; });
        // The kernel's print (A0:3F): format, a1..a3 and four stack words.
        stub(0x80058E6Cu, [this](CPUState& c) {
            std::vector<uint32_t> p = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]};
            for (uint32_t i = 0; i < 4; ++i) p.push_back(word(c.gpr[PSX_REG_SP] + 16 + 4 * i));
            mdec_prints.push_back(p);
        });
    }
    int exits = 0;
    std::vector<std::vector<uint32_t>> mdec_prints;
};

TEST_F(GameMdec, SendStartsChannelZeroWithTheCommandAndItsBlocks) {
    struct Case {
        uint32_t words, bcr;
    } cases[] = {{0x20, 0x00010020u}, {0x1F, 0x00000020u}, {0x1000, 0x00800020u}};
    for (const Case& c : cases) {
        set_word(0x80100000u, 0x30000000u | c.words);
        call_routine(0x80058AE4u, 0x80100000u, c.words);
        EXPECT_EQ(word(kBcr0), c.bcr) << c.words;
        EXPECT_EQ(word(kMadr0), 0x80100004u);
        EXPECT_EQ(word(kCmd), 0x30000000u | c.words);
        EXPECT_EQ(word(kChcr0), 0x01000201u);
        EXPECT_EQ(word(kDpcr), 0x888u);
    }
}

TEST_F(GameMdec, OutputFormatFlagsSetDepthAndMaskBitsThenSendTheOwnCount) {
    struct Case {
        uint32_t command, flags, sent;
    } cases[] = {
        {0x3A000040u, 1, 0x30000040u},  // bit 27 cleared, bit 25 cleared
        {0x30000040u, 2, 0x3A000040u},  // bit 27 set, bit 25 set
        {0x38000010u, 3, 0x32000010u},
    };
    for (const Case& c : cases) {
        set_word(0x80100000u, c.command);
        call_routine(0x800588B8u, 0x80100000u, c.flags);
        EXPECT_EQ(word(0x80100000u), c.sent) << c.flags;
        EXPECT_EQ(word(kCmd), c.sent);
        EXPECT_EQ(word(kBcr0), (((c.sent & 0xFFFF) >> 5) << 16) | 0x20u);
    }
}

TEST_F(GameMdec, ReceiveRestartsChannelOneIntoTheBuffer) {
    call_routine(0x80058934u, 0x80110000u, 0x60);
    EXPECT_EQ(word(kMadr1), 0x80110000u);
    EXPECT_EQ(word(kBcr1), 0x00030020u);
    EXPECT_EQ(word(kChcr1), 0x01000200u);
}

TEST_F(GameMdec, ResetModes) {
    // Mode 0 (through the entry): the service reset, the registers, then both
    // tables by channel 0 (the scale table last).
    set_word(kChcr0, 0x01000201u);
    set_word(kChcr1, 0x01000200u);
    call_routine(0x80058788u, 0);
    EXPECT_EQ(irq_resets, 1);
    EXPECT_EQ(word(kCtrl), 0x60000000u);
    EXPECT_EQ(word(kChcr1), 0u);
    EXPECT_EQ(word(kMadr0), 0x8008444Cu);
    EXPECT_EQ(word(kCmd), word(0x80084448u));
    EXPECT_EQ(word(kBcr0), 0x00010020u);

    // Mode 1: registers only; v0 = 0x60000000.
    set_word(kMadr0, 0);
    set_word(kChcr0, 0x01000201u);
    EXPECT_EQ(call_routine(0x800589DCu, 1), 0x60000000u);
    EXPECT_EQ(word(kChcr0), 0u);
    EXPECT_EQ(word(kMadr0), 0u) << "no tables";

    // Any other mode: a message and B0:38, no register access.
    set_word(kCtrl, 0x12345678u);
    mdec_prints.clear();  // (the RAM status word read busy while the tables went)
    call_routine(0x800589DCu, 5);
    ASSERT_EQ(mdec_prints.size(), 1u);
    EXPECT_EQ(mdec_prints[0][0], 0x80010D34u);
    EXPECT_EQ(mdec_prints[0][1], 5u);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(word(kCtrl), 0x12345678u);
}

TEST_F(GameMdec, TablesReadAndReplaced) {
    call_routine(0x800587C0u, 0x80120000u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(word(0x80120000u + 4 * i), word(0x800843C8u + 4 * i));
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(word(0x80120080u + 4 * i), word(0x8008444Cu + 4 * i));
    // Read then replace with the same buffer: the tables stay.
    std::vector<uint32_t> before;
    for (uint32_t i = 0; i < 0x42; ++i) before.push_back(word(0x800843C4u + 4 * i));
    EXPECT_EQ(call_routine(0x8005884Cu, 0x80120000u), 0x80120000u);
    for (uint32_t i = 0; i < 0x42; ++i) EXPECT_EQ(word(0x800843C4u + 4 * i), before[i]);
    // New quantisation tables; the scale table is not written.
    for (uint32_t i = 0; i < 64; ++i) set_word(0x80120000u + 4 * i, 0x5A000000u + i);
    call_routine(0x8005884Cu, 0x80120000u);
    EXPECT_EQ(word(0x800843C8u), 0x5A000000u);
    EXPECT_EQ(word(0x80084444u), 0x5A00001Fu);
    EXPECT_EQ(word(0x8008444Cu), before[0x22]);
    EXPECT_EQ(call_routine(0x800588ACu, 0x80120000u), 0u);
}

TEST_F(GameMdec, CallbackSettersNameTheirChannel) {
    std::vector<std::pair<uint32_t, uint32_t>> sets;
    stub(0x80068710u, [&sets](CPUState& c) {
        sets.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
        c.gpr[PSX_REG_V0] = 0x77;
    });
    EXPECT_EQ(call_routine(0x80058994u, 0x80023000u), 0x77u);
    EXPECT_EQ(call_routine(0x800589B8u, 0x80023160u), 0x77u);
    EXPECT_EQ(sets, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x80023000u}, {1, 0x80023160u}}));
}

TEST_F(GameMdec, WaitsTimeOutAfterTheirPollsReportAndResetTheDecoder) {
    // A decoder that stays busy: the counter runs down past 0, three prints
    // (the message; both channels' busy bits and addresses; seven status
    // bits), the register reset, -1.
    set_word(kCtrl, 0xE0000000u);
    set_word(kChcr0, 0x01000201u);
    set_word(kChcr1, 0x01000200u);
    set_word(kMadr0, 0x80100004u);
    set_word(kMadr1, 0x80110000u);
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(0x80058954u), 0xFFFFFFFFu);
    EXPECT_EQ(word(sp - 24 - 32 + 16), 0xFFFFFFFFu) << "the wait's counter, under the wrapper's frame";
    ASSERT_EQ(mdec_prints.size(), 3u);
    auto head = [&](size_t i, size_t n) { return std::vector<uint32_t>(mdec_prints[i].begin(), mdec_prints[i].begin() + n); };
    EXPECT_EQ(head(0, 2), (std::vector<uint32_t>{0x80010DD0u, 0x80010D50u}));
    EXPECT_EQ(head(1, 5), (std::vector<uint32_t>{0x80010D70u, 1, 1, 0x80100004u, 0x80110000u}));
    EXPECT_EQ(head(2, 8), (std::vector<uint32_t>{0x80010D98u, 0, 1, 1, 0, 0, 0, 0})) << "status 0xE0000000";
    EXPECT_EQ(word(kCtrl), 0x60000000u);
    EXPECT_EQ(word(kChcr0), 0u);
    EXPECT_EQ(word(kChcr1), 0u);

    // The output channel's wait: idle at once gives 0 without a report.
    mdec_prints.clear();
    EXPECT_EQ(call_routine(0x80058974u), 0u);
    EXPECT_TRUE(mdec_prints.empty());
    // Its time-out does not stop the receive that follows.
    set_word(kChcr1, 0x01000200u);
    call_routine(0x80058B78u, 0x80110000u, 0x40);
    ASSERT_EQ(mdec_prints.size(), 3u);
    EXPECT_EQ(mdec_prints[0][1], 0x80010D60u);
    EXPECT_EQ(word(kChcr1), 0x01000200u);
    EXPECT_EQ(word(kBcr1), 0x00020020u);
}

}  // namespace
}  // namespace Tamarind::test
