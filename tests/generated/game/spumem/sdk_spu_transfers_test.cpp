// The sound processor library's start-up, shut-down, register access,
// address conversion, transfers and voice masks on the real sound processor
// and DMA channel 4, with the interrupt service, the hardware set-up and
// the kernel's event calls answered by recording stand-ins.
#include <cstring>

#include "generated/game/spulib/spu_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSource = 0x80100000u, kDest = 0x80180000u;
constexpr uint32_t kStartUp = 0x80075D5Cu, kStartUpMode = 0x80075E4Cu, kShutDown = 0x80075F98u;
constexpr uint32_t kHandlerSet = 0x80075F74u;
constexpr uint32_t kRegWrite = 0x80075A08u, kAddress = 0x80075A50u, kRegRead = 0x80075AF4u;
constexpr uint32_t kWrite = 0x80075918u, kRead = 0x800759A0u, kWait = 0x80076088u, kCapture = 0x80076014u;
constexpr uint32_t kContinued = 0x80076558u;
// Callees answered by the test.
constexpr uint32_t kIrqReset = 0x800686B0u, kDmaHandlerSet = 0x80068710u;
constexpr uint32_t kEnterCritical = 0x80058408u, kExitCritical = 0x80058678u, kOpenEvent = 0x80058648u;
constexpr uint32_t kCloseEvent = 0x800583E8u, kEnableEvent = 0x80058448u, kDisableEvent = 0x800585F8u;
constexpr uint32_t kTestEvent = 0x80058668u;
// State words.
constexpr uint32_t kRounding = 0x8009D4E8u, kUnitSize = 0x8009D4F0u, kUnitMask = 0x8009D4F4u;
constexpr uint32_t kSecondCallback = 0x8009D500u, kWord520 = 0x8009D520u, kXferKind = 0x8009D524u;
constexpr uint32_t kReverbOn = 0x8009D528u, kReverbKeep = 0x8009D52Cu, kReverbAttr = 0x8009D534u;
constexpr uint32_t kReverbStart = 0x8009D544u, kWord578 = 0x8009D578u, kEvent = 0x8009D57Cu;
constexpr uint32_t kEventOpen = 0x8009D980u, kReverbStarts = 0x8009D990u;
constexpr uint32_t kReverbArea = 0x1A2u;

class SpuTransfers : public SpuMachine {
protected:
    struct Call {
        uint32_t target, a0, a1, a2, a3;
        bool operator==(const Call& o) const {
            return target == o.target && a0 == o.a0 && a1 == o.a1 && a2 == o.a2 && a3 == o.a3;
        }
    };

    void SetUp() override {
        SpuMachine::SetUp();
        unstub(spu::kVoiceBits);
        // The words as the hardware set-up leaves them; channel 4 on.
        set_word(kRounding, 2);
        set_word(spu::kUnitShift, 3);
        set_word(kUnitSize, 8);
        set_word(kUnitMask, 7);
        set_word(spu::kBusy, 1);
        set_word(spu::kCallback, 0);
        psx_write_word(spu::kDpcr, psx_read_word(spu::kDpcr) | 0x000B0000u);
        set_reg(spu::kControl, 0xC000);
        for (uint32_t t : {kIrqReset, kDmaHandlerSet, kEnterCritical, kExitCritical, kCloseEvent, kEnableEvent,
                           kDisableEvent})
            record(t, 0);
        record(kOpenEvent, 0);
        stub(kOpenEvent, [this](CPUState& c) {
            log(c, kOpenEvent);
            c.gpr[PSX_REG_V0] = next_descriptor++;
        });
        // The hardware set-up as its callers rely on it: the unit words, the
        // transfer words and the callbacks.
        stub(spu::kReset, [this](CPUState& c) {
            log(c, spu::kReset);
            set_word(kRounding, 2);
            set_word(spu::kUnitShift, 3);
            set_word(kUnitSize, 8);
            set_word(kUnitMask, 7);
            set_word(spu::kXferMode, 0);
            set_word(spu::kBusy, 1);
            set_word(spu::kCallback, 0);
            set_word(kSecondCallback, 0);
            c.gpr[PSX_REG_V0] = 0;
        });
        for (uint32_t i = 0; i < 10; ++i) set_word(kReverbStarts + 4 * i, 0xF000u - 0x800u * i);
        for (uint32_t i = 0; i < 0x1000; i += 4) set_word(kSource + i, i * 2654435761u + 0x1234567u);
    }

    // The call is logged in `calls` and answers v0.
    void record(uint32_t target, uint32_t v0) {
        stub(target, [this, target, v0](CPUState& c) {
            log(c, target);
            c.gpr[PSX_REG_V0] = v0;
        });
    }
    void log(const CPUState& c, uint32_t target) {
        calls.push_back(
            {target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
    }
    int count(uint32_t target) const {
        int n = 0;
        for (const Call& k : calls) n += k.target == target;
        return n;
    }
    std::vector<uint32_t> targets() const {
        std::vector<uint32_t> out;
        for (const Call& k : calls) out.push_back(k.target);
        return out;
    }
    bool sound_ram_holds(uint32_t at, uint32_t source, uint32_t bytes) const {
        return std::memcmp(spu_get_ram() + at, ram + off(source), bytes) == 0;
    }

    std::vector<Call> calls;
    uint32_t next_descriptor = 0xF1000005u;
};

// ---- Start-up and shut-down ----------------------------------------------------------------

TEST_F(SpuTransfers, StartUpOpensTheEventOnceAndClearsTheReverbState) {
    for (uint32_t a : {kReverbOn, kReverbKeep, kReverbAttr, 0x8009D538u, 0x8009D53Cu, 0x8009D540u, kWord578,
                       kXferKind, spu::kXferMode, kWord520})
        set_word(a, 0xDDDDDDDDu);
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(kStartUp), spu::kRegs + kReverbArea);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kIrqReset, spu::kReset, kEnterCritical, kDmaHandlerSet, kOpenEvent,
                                                kEnableEvent, kExitCritical}));
    EXPECT_EQ(calls[1].a0, 0u) << "start-up mode 0";
    EXPECT_EQ(calls[3], (Call{kDmaHandlerSet, 4, spu::kDmaDone, calls[3].a2, calls[3].a3}));
    EXPECT_EQ(calls[4], (Call{kOpenEvent, 0xF0000009u, 0x20, 0x2000, 0}));
    EXPECT_EQ(calls[5].a0, 0xF1000005u);
    EXPECT_EQ(word(kEvent), 0xF1000005u);
    EXPECT_EQ(word(kEventOpen), 1u);
    for (uint32_t a : {kReverbOn, kReverbKeep, kReverbAttr, 0x8009D538u, 0x8009D53Cu, 0x8009D540u, kWord578,
                       kXferKind, spu::kXferMode, kWord520})
        EXPECT_EQ(word(a), 0u) << std::hex << a;
    EXPECT_EQ(word(kReverbStart), 0xF000u);
    EXPECT_EQ(reg(kReverbArea), 0xF000u) << "the table's start unshifted";

    // Again with mode 1: no second event, no second handler.
    calls.clear();
    EXPECT_EQ(call_routine(kStartUpMode, 1), spu::kRegs + kReverbArea);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kIrqReset, spu::kReset}));
    EXPECT_EQ(calls[1].a0, 1u);
    EXPECT_EQ(word(kEvent), 0xF1000005u);
}

TEST_F(SpuTransfers, ShutDownClosesThenDisablesAndOnlyWithTheGuardAtOne) {
    // Not started, or a guard other than 1: nothing.
    for (uint32_t guard : {0u, 2u}) {
        set_word(kEventOpen, guard);
        set_word(spu::kCallback, 0x80012345u);
        calls.clear();
        EXPECT_EQ(call_routine(kShutDown), 1u);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(word(kEventOpen), guard);
        EXPECT_EQ(word(spu::kCallback), 0x80012345u);
    }
    set_word(kEventOpen, 0);
    call_routine(kStartUp);
    set_word(spu::kCallback, 0x80012345u);
    set_word(kSecondCallback, 0x80012346u);
    calls.clear();
    call_routine(kShutDown);
    EXPECT_EQ(calls, (std::vector<Call>{
                         {kEnterCritical, calls[0].a0, calls[0].a1, calls[0].a2, calls[0].a3},
                         {kDmaHandlerSet, 4, 0, calls[1].a2, calls[1].a3},
                         {kCloseEvent, 0xF1000005u, calls[2].a1, calls[2].a2, calls[2].a3},
                         {kDisableEvent, 0xF1000005u, calls[3].a1, calls[3].a2, calls[3].a3},
                         {kExitCritical, calls[4].a0, calls[4].a1, calls[4].a2, calls[4].a3},
                     }));
    EXPECT_EQ(word(kEventOpen), 0u);
    EXPECT_EQ(word(spu::kCallback), 0u);
    EXPECT_EQ(word(kSecondCallback), 0u);
    EXPECT_EQ(word(kEvent), 0xF1000005u) << "the stale descriptor stays";
    // A start-up after it opens a new event.
    calls.clear();
    call_routine(kStartUp);
    EXPECT_EQ(count(kOpenEvent), 1);
    EXPECT_EQ(word(kEvent), 0xF1000006u);
}

TEST_F(SpuTransfers, HandlerSetterPassesChannelFour) {
    call_routine(kHandlerSet, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a0, 4u);
    EXPECT_EQ(calls[0].a1, 0u);
}

// ---- Register access and address conversion ------------------------------------------------

TEST_F(SpuTransfers, AddressConversionRoundsUpToTheUnit) {
    struct Case {
        uint32_t selector, address, result;
    } const cases[] = {
        {0xFFFFFFFFu, 0x1001, 0x201},  {0xFFFFFFFEu, 0x1001, 0x1008}, {0xFFFFFFFFu, 0x1000, 0x200},
        {0xFFFFFFFFu, 0x80000, 0},     {0xFFFFFFFFu, 0x7FFF9, 0},     {0xFFFFFFFEu, 0xFFFFFFFCu, 0},
        {0xD3, 0x2345, 0x2348},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(call_routine(kAddress, k.selector, k.address), k.result)
            << std::hex << k.selector << " " << k.address;
    }
    EXPECT_EQ(reg(spu::kXferAddr), 0x469u) << "the index form writes the unit address";
    // With rounding off no division is made: hi and lo keep their values.
    set_word(kRounding, 0);
    ctx.hi = 0x1111u;
    ctx.lo = 0x2222u;
    EXPECT_EQ(call_routine(kAddress, 0xFFFFFFFFu, 0x1001), 0x200u);
    EXPECT_EQ(ctx.hi, 0x1111u);
    EXPECT_EQ(ctx.lo, 0x2222u);
    // A unit size of 0: the divide's results, nothing rounded.
    set_word(kRounding, 2);
    set_word(kUnitSize, 0);
    EXPECT_EQ(call_routine(kAddress, 0xFFFFFFFEu, 0x1001), 0x1001u & ~7u) << "hi = the address: rounded by 0";
    EXPECT_EQ(ctx.lo, 0xFFFFFFFFu);
}

TEST_F(SpuTransfers, RegisterWritesAndReadsByIndex) {
    EXPECT_EQ(call_routine(kRegWrite, 0xD1, 0x12345, 0), spu::kRegs + 0x1A2);
    EXPECT_EQ(reg(0x1A2), 0x2345u) << "raw, low 16 bits";
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], spu::kRegs);
    EXPECT_EQ(call_routine(kRegWrite, 0xD1, 0x7FF80, 1), spu::kRegs + 0x1A2);
    EXPECT_EQ(reg(0x1A2), 0xFFF0u) << "a byte address in units";
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], spu::kRegs);
    EXPECT_EQ(call_routine(kRegRead, 0xD1, 0xFFFFFFFFu), 0xFFF0u);
    EXPECT_EQ(call_routine(kRegRead, 0xD1, 0), 0x7FF80u) << "any other form is shifted";
}

TEST_F(SpuTransfers, TransferStartAndKind) {
    EXPECT_EQ(call_routine(0x800761B8u, 0x1001), 0x1001u) << "the address as given";
    EXPECT_EQ(half(spu::kXferStart), 0x201u);
    struct Case {
        uint32_t kind, method;
    } const cases[] = {{0, 0}, {1, 1}, {2, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(call_routine(0x80076184u, k.kind), k.method);
        EXPECT_EQ(word(kXferKind), k.kind);
        EXPECT_EQ(word(spu::kXferMode), k.method);
    }
}

// ---- Transfers -----------------------------------------------------------------------------

TEST_F(SpuTransfers, WriteEntryClampsStartsTheDmaAndMarksItOutstanding) {
    set_half(spu::kXferStart, 0x202);
    EXPECT_EQ(call_routine(0x800761F4u, kSource, 0x80000), 0x7F000u);
    EXPECT_EQ(word(spu::kBusy), 0u);
    std::vector<Access> dma;
    for (const Access& w : writes)
        if (w.address >= spu::kMadr && w.address < spu::kMadr + 16) dma.push_back(w);
    EXPECT_EQ(dma, (std::vector<Access>{{spu::kMadr, kSource}, {spu::kBcr, 0x1FC00010u}, {spu::kChcr, 0x01000201u}}));
    EXPECT_TRUE(sound_ram_holds(0x1010, kSource, 0x1000));

    // Within the limit the size stands; with a callback the word stays 1.
    set_word(spu::kBusy, 1);
    set_word(spu::kCallback, 0x80012345u);
    set_half(spu::kXferStart, 0x400);
    EXPECT_EQ(call_routine(0x800761F4u, kSource + 0x100, 0x7F000), 0x7F000u);
    EXPECT_EQ(word(spu::kBusy), 1u);
    EXPECT_TRUE(sound_ram_holds(0x2000, kSource + 0x100, 0x800));
    EXPECT_EQ(call_routine(kWait, 1), 1u) << "nothing outstanding";
    EXPECT_TRUE(calls.empty());
}

TEST_F(SpuTransfers, WriteThroughTheDataPortForAnyOtherMethod) {
    for (uint32_t method : {1u, 2u}) {
        std::memset(spu_get_ram() + 0x3000, 0, 0x100);
        set_word(spu::kXferMode, method);
        set_half(spu::kXferStart, 0x600);
        writes.clear();
        EXPECT_EQ(call_routine(kWrite, kSource, 0x42), 0x42u);
        EXPECT_TRUE(sound_ram_holds(0x3000, kSource, 0x42));
        for (const Access& w : writes) EXPECT_FALSE(w.address == spu::kChcr) << "no DMA";
    }
}

TEST_F(SpuTransfers, ReadBackBySoundRamDma) {
    for (uint32_t i = 0; i < 0x200; ++i) spu_get_ram()[0x4000 + i] = static_cast<uint8_t>(i * 7 + 1);
    set_half(spu::kXferStart, 0x800);
    EXPECT_EQ(call_routine(kRead, kDest, 0x200), 0x200u);
    EXPECT_EQ(std::memcmp(ram + off(kDest), spu_get_ram() + 0x4000, 0x200), 0);
    EXPECT_EQ(word(spu::kDir), 1u);
}

TEST_F(SpuTransfers, TestAndWaitForTheTransferEvent) {
    std::vector<uint32_t> answers;
    stub(kTestEvent, [&](CPUState& c) {
        log(c, kTestEvent);
        c.gpr[PSX_REG_V0] = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
    });
    set_word(kEvent, 0xF1000007u);
    // Programmed I/O, or no transfer outstanding: 1 at once.
    set_word(kXferKind, 1);
    set_word(spu::kBusy, 0);
    EXPECT_EQ(call_routine(kWait, 1), 1u);
    set_word(kXferKind, 0);
    set_word(spu::kBusy, 1);
    EXPECT_EQ(call_routine(kWait, 0), 1u);
    EXPECT_TRUE(calls.empty());
    // One test before the event, then one after it.
    set_word(spu::kBusy, 0);
    answers = {0};
    EXPECT_EQ(call_routine(kWait, 0), 0u);
    EXPECT_EQ(word(spu::kBusy), 0u);
    answers = {1};
    EXPECT_EQ(call_routine(kWait, 2), 1u);
    EXPECT_EQ(word(spu::kBusy), 1u);
    EXPECT_EQ(count(kTestEvent), 2);
    // The wait tests until the kernel reports it.
    calls.clear();
    set_word(spu::kBusy, 0);
    answers = {0, 0, 0, 1};
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(kWait, 1), 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(count(kTestEvent), 4);
    for (const Call& k : calls) EXPECT_EQ(k.a0, 0xF1000007u);
    EXPECT_EQ(word(spu::kBusy), 1u);
}

TEST_F(SpuTransfers, TransferWordSetAndQuery) {
    struct Case {
        uint32_t flag, word, outstanding;
    } const cases[] = {{1, 0, 1}, {0, 1, 0}, {2, 1, 0}, {0xFFFFFFFFu, 1, 0}};
    for (const Case& k : cases) {
        set_word(spu::kBusy, 0x55u);
        EXPECT_EQ(call_routine(0x80076254u, k.flag), 1u);
        EXPECT_EQ(word(spu::kBusy), k.word);
        EXPECT_EQ(call_routine(0x80076280u), k.outstanding);
    }
}

TEST_F(SpuTransfers, CaptureAreaHalvesAndTheStatusBit) {
    for (uint32_t i = 0; i < 0x1000; ++i) spu_get_ram()[i] = static_cast<uint8_t>(i * 13 + 5);
    bool second_half = false;
    answer_reads([&](uint32_t off) -> std::optional<uint16_t> {
        if (off == spu::kStatus) return static_cast<uint16_t>(second_half ? 0x0C00 : 0x0400);
        return std::nullopt;
    });
    struct Case {
        uint32_t kind, from, to;
        bool second;
    } const cases[] = {{5, 0, 0x800, false}, {6, 0x800, 0x1000, true}, {0, 0, 0x1000, true}, {7, 0, 0x1000, false}};
    for (const Case& k : cases) {
        std::memset(ram + off(kDest), 0xEE, 0x1000);
        second_half = k.second;
        EXPECT_EQ(call_routine(kCapture, kDest, k.kind), k.second ? 1u : 0u);
        for (uint32_t i = 0; i < 0x1000; ++i) {
            const uint8_t want = i >= k.from && i < k.to ? spu_get_ram()[i] : 0xEE;
            if (byte(kDest + i) != want) {
                ADD_FAILURE() << "kind " << k.kind << " byte " << std::hex << i;
                break;
            }
        }
    }
}

// ---- Continued write and voice masks -----------------------------------------------------------

TEST_F(SpuTransfers, ContinuedWritesLayPiecesEndToEnd) {
    set_half(spu::kXferStart, 0x200);
    set_word(spu::kBusy, 1);
    EXPECT_EQ(call_routine(kContinued, kSource, 100), 100u);
    EXPECT_EQ(half(spu::kXferStart), 0x20Du);
    EXPECT_EQ(word(spu::kBusy), 0u);
    EXPECT_EQ(call_routine(kContinued, kSource + 0x200, 50), 50u);
    EXPECT_EQ(half(spu::kXferStart), 0x214u);
    EXPECT_TRUE(sound_ram_holds(0x1000, kSource, 100));
    EXPECT_TRUE(sound_ram_holds(0x1068, kSource + 0x200, 50));

    // Clamped, its end at 0x80000 wrapping to 0; with a callback the word
    // keeps its value; size 0 stays put.
    set_word(spu::kBusy, 1);
    set_word(spu::kCallback, 0x80012345u);
    set_half(spu::kXferStart, 0x200);
    EXPECT_EQ(call_routine(kContinued, kSource, 0x80000001u), 0x7F000u);
    EXPECT_EQ(half(spu::kXferStart), 0u);
    EXPECT_EQ(word(spu::kBusy), 1u);
    set_half(spu::kXferStart, 0x201);
    EXPECT_EQ(call_routine(kContinued, kSource, 0), 0u);
    EXPECT_EQ(half(spu::kXferStart), 0x201u);
}

TEST_F(SpuTransfers, VoiceMaskPairs) {
    struct Case {
        uint32_t mode, mask;
        uint16_t lo, hi;       // before
        uint16_t lo2, hi2;     // after
        uint32_t result, v1;
    } const cases[] = {
        {1, 0xFF012345u, 0x1000, 0xAB02, 0x3345, 0xAB03, 0x033345, 0xAB03},
        {0, 0xFF010005u, 0x1005, 0xAB03, 0x1000, 0xAB02, 0x021000, 0xAB02},
        {2, 0xFFFFFFFFu, 0x1234, 0xAB56, 0x1234, 0xAB56, 0x561234, 0x00FF0000u},
        {0xFFFFFFFFu, 0, 0x0001, 0xFF00, 0x0001, 0xFF00, 0x000001, 0x00FF0000u},
    };
    for (const Case& k : cases) {
        set_reg(spu::kNoiseLo, k.lo);
        set_reg(spu::kNoiseHi, k.hi);
        EXPECT_EQ(call_routine(spu::kVoiceBits, k.mode, k.mask, 0xCA, 0xCB), k.result) << k.mode;
        EXPECT_EQ(reg(spu::kNoiseLo), k.lo2);
        EXPECT_EQ(reg(spu::kNoiseHi), k.hi2);
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], k.v1);
    }
}

// Start-up, the continued write and the wait with every interrupt check
// switching away and back: the same words and sound RAM as plain calls.
TEST_F(SpuTransfers, SwitchedCallsAgree) {
    stub(kTestEvent, [](CPUState& c) { c.gpr[PSX_REG_V0] = 1; });
    const auto run = [&](bool switched) {
        std::memset(spu_get_ram() + 0x1000, 0, 0x400);
        set_word(kEventOpen, 0);
        next_descriptor = 0xF1000005u;
        set_half(spu::kXferStart, 0x200);
        const auto go = [&](uint32_t routine, uint32_t a0, uint32_t a1) {
            if (switched) {
                const SwitchedCall c = switching_call(routine, a0, a1);
                EXPECT_TRUE(c.returned) << c.fatal;
                EXPECT_FALSE(c.switches.empty());
            } else {
                call_routine(routine, a0, a1);
            }
        };
        go(kStartUp, 0, 0);
        go(kContinued, kSource, 100);
        go(kContinued, kSource + 0x100, 0x99);
        go(kAddress, 0xD3, 0x1001);
        go(kWait, 1, 0);
        std::vector<uint32_t> out = {half(spu::kXferStart), word(spu::kBusy), word(kEvent), word(kReverbStart),
                                     reg(kReverbArea), reg(spu::kXferAddr)};
        for (uint32_t i = 0; i < 0x400; i += 4) {
            uint32_t w;
            std::memcpy(&w, spu_get_ram() + 0x1000 + i, 4);
            out.push_back(w);
        }
        return out;
    };
    const std::vector<uint32_t> plain = run(false);
    EXPECT_EQ(plain[0], 0x221u);
    EXPECT_EQ(run(true), plain);
}

}  // namespace
}  // namespace Tamarind::test
