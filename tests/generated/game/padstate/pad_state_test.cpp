// The pad state on synthetic receive buffers and main state: the port
// handlers by class and the class re-detection, the pad records, the Start
// and Select soft reset (its callees recorded), the pause toggle, the
// paused screen's pad scan, the shoulder-button switch and the drawing-done
// callback.
#include "generated/game/game_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kMain = 0x800CE2ACu, kPads = 0x800CE530u, kBuf0 = 0x800DCEACu, kBuf1 = 0x800DCECEu;
constexpr uint32_t kClass = kMain + 0x328u, kRestart = 0x800CE648u, kPauseEnable = 0x800CE65Eu;
constexpr uint32_t kResetEnable = 0x800CE65Fu, kPending = kMain + 0x42Cu, kTasks = kMain + 0x360u;
constexpr uint32_t kOwner = kMain + 0x3B0u, kPaused = kMain + 0x426u, kMenu = 0x8009DD2Cu;
constexpr uint32_t kGame = 0x800DB090u;

constexpr uint32_t kSingle = 0x800132ECu, kRedetectA = 0x800133ACu, kRedetectB = 0x800133CCu;
constexpr uint32_t kFourSlot = 0x800133ECu, kRedetect = 0x800134E4u;
constexpr uint32_t kWatch = 0x80013600u, kPause = 0x80013798u, kScan = 0x80011F0Cu;
constexpr uint32_t kShoulder = 0x80011F60u, kDrawDone = 0x80011EFCu;
constexpr uint32_t kAudio = 0x80024ECCu, kTick = 0x800279C8u, kLoaderStatus = 0x8002954Cu;
constexpr uint32_t kTaskEnd = 0x80018918u, kVsync = 0x80069220u, kCdCommand = 0x80065090u;
constexpr uint32_t kScreenMove = 0x80022DFCu, kDispEnv = 0x8005A7E8u;

struct Rec {
    uint32_t held, prev, pressed, released;
    bool operator==(const Rec&) const = default;
};
void PrintTo(const Rec& r, std::ostream* os) {
    *os << std::hex << "{" << r.held << " " << r.prev << " " << r.pressed << " " << r.released << "}";
}

class PadState : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        set_word(kMain + 0x32C, kBuf0);
        set_word(kMain + 0x330, kBuf1);
        for (uint32_t a : {kAudio, kTick, kLoaderStatus, kTaskEnd, kVsync, kCdCommand, kScreenMove, kDispEnv})
            stub(a, [this, a](CPUState& c) {
                calls.push_back({a, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
                if (a == kLoaderStatus) c.gpr[PSX_REG_V0] = 0x100u | loader_status;
            });
    }
    Rec rec(uint32_t i) const {
        const uint32_t r = kPads + 20 * i;
        return {word(r), word(r + 4), word(r + 12), word(r + 16)};
    }
    void set_buttons(uint32_t buf, std::initializer_list<uint8_t> b) {
        uint32_t a = buf;
        for (uint8_t v : b) set_byte(a++, v);
    }
    std::vector<uint32_t> called() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls) out.push_back(c.fn);
        return out;
    }
    struct Call {
        uint32_t fn, a0, a1;
    };
    std::vector<Call> calls;
    uint32_t loader_status = 0;
};

TEST_F(PadState, SingleControllerUpdatesItsRecordOrReDetects) {
    std::vector<uint32_t> watched;
    stub(kWatch, [&](CPUState& c) { watched.push_back(c.gpr[PSX_REG_A1]); });
    set_buttons(kBuf0, {0x00, 0x41, 0xFF, 0xFF});
    call_routine(kSingle, kMain, 0);
    EXPECT_EQ(rec(0), (Rec{0xFFFF0000u, 0, 0xFFFF0000u, 0}));
    set_buttons(kBuf0 + 2, {0xF7, 0xFE});  // Start and L2 pressed
    call_routine(kSingle, kMain, 0);
    EXPECT_EQ(rec(0), (Rec{0xFFFF0801u, 0xFFFF0000u, 0x0801u, 0}));
    set_buttons(kBuf0 + 2, {0xFF, 0xFE});
    call_routine(kSingle, kMain, 0);
    EXPECT_EQ(rec(0), (Rec{0xFFFF0001u, 0xFFFF0801u, 0, 0x0800u}));
    EXPECT_EQ(watched, (std::vector<uint32_t>{0, 0, 0}));

    // Port 1 answering 0x73: re-detected, class kept, its records marked.
    set_half(kClass + 2, 1);
    for (uint32_t i = 4; i < 8; ++i) set_word(kPads + 20 * i, 0x1234);
    set_buttons(kBuf1, {0x00, 0x73, 0x00, 0x00});
    call_routine(kSingle, kMain, 1);
    EXPECT_EQ(half(kClass + 2), 1u);
    for (uint32_t i = 4; i < 8; ++i) {
        EXPECT_EQ(word(kPads + 20 * i), 0u) << i;
        EXPECT_EQ(word(kPads + 20 * i + 12), 0x600u) << i;
    }
    EXPECT_EQ(ctx.gpr[PSX_REG_A3], 0x600u);
    EXPECT_EQ(watched.size(), 3u);
}

TEST_F(PadState, ClassReDetectionMapsTheIdentity) {
    struct Case {
        uint8_t id;
        uint16_t was, becomes;
    };
    for (uint32_t routine : {kRedetect, kRedetectA, kRedetectB}) {
        for (const Case c : {Case{0x12, 3, 0}, Case{0x23, 3, 1}, Case{0x34, 0, 2}, Case{0x41, 0, 2}, Case{0x80, 0, 3},
                             Case{0x00, 1, 1}, Case{0x73, 1, 1}, Case{0x5A, 2, 2}, Case{0xF1, 1, 1}}) {
            set_half(kClass, c.was);
            set_byte(kBuf0 + 1, c.id);
            call_routine(routine, kMain, 0);
            EXPECT_EQ(half(kClass), c.becomes) << std::hex << c.id;
        }
    }
}

TEST_F(PadState, FourSlotPortUpdatesAnsweringSlotsAndClearsTheOthers) {
    std::vector<uint32_t> watched;
    stub(kWatch, [&](CPUState& c) { watched.push_back(c.gpr[PSX_REG_A1]); });
    for (uint32_t i = 0; i < 8; ++i) {
        set_word(kPads + 20 * i, 0x5555);
        set_word(kPads + 20 * i + 12, 0x5555);
    }
    set_buttons(kBuf0, {0x00, 0x80});
    const uint8_t ids[4] = {0x41, 0x73, 0x41, 0xFF};
    for (uint32_t s = 0; s < 4; ++s) set_buttons(kBuf0 + 2 + 8 * s, {0x00, ids[s], 0xFF, static_cast<uint8_t>(0xF0 + s)});
    call_routine(kFourSlot, kMain, 0);
    EXPECT_EQ(watched, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(rec(0).held, 0xFFFF000Fu);
    EXPECT_EQ(rec(2).held, 0xFFFF000Du);
    for (uint32_t i : {1u, 3u}) {
        EXPECT_EQ(rec(i).held, 0u) << i;
        EXPECT_EQ(rec(i).pressed, 0u) << i;
    }
    EXPECT_EQ(rec(4).held, 0x5555u);
    // A port without a multi-tap answering: re-detected.
    set_buttons(kBuf0, {0x00, 0x41});
    set_half(kClass, 3);
    call_routine(kFourSlot, kMain, 0);
    EXPECT_EQ(half(kClass), 2u);
    EXPECT_EQ(rec(0).pressed, 0x600u);
}

TEST_F(PadState, StartAndSelectForSixtyCallsSoftReset) {
    set_byte(kResetEnable, 1);
    set_byte(kPauseEnable, 1);
    set_word(kTasks, 0x80100000u);
    set_word(0x80100000u, 0x80100100u);
    set_word(0x80100100u, 0);
    set_word(kPads, 0xFFFF0900u);  // Start and Select held on pad 0
    for (int n = 1; n < 60; ++n) call_routine(kWatch, kMain, 0);
    EXPECT_EQ(half(kMain + 0x3A0), 59u);
    EXPECT_TRUE(calls.empty());
    // The loader busy (2): requested, postponed.
    loader_status = 2;
    call_routine(kWatch, kMain, 0);
    EXPECT_EQ(word(kPending), 1u);
    EXPECT_EQ(word(kRestart), 0u);
    EXPECT_EQ(called(), std::vector<uint32_t>{kLoaderStatus});
    // Released: the pending request is retried and carried out.
    calls.clear();
    loader_status = 0;
    set_word(kPads, 0xFFFF0000u);
    call_routine(kWatch, kMain, 0);
    EXPECT_EQ(half(kMain + 0x3A0), 0u);
    EXPECT_EQ(word(kRestart), 1u);
    EXPECT_EQ(byte(kPauseEnable), 0u);
    EXPECT_EQ(called(), (std::vector<uint32_t>{kLoaderStatus, kTaskEnd, kTaskEnd, kAudio, kVsync, kTick, kCdCommand}));
    EXPECT_EQ(calls[1].a0, 0x80100000u);
    EXPECT_EQ(calls[2].a0, 0x80100100u);
    EXPECT_EQ(calls[3].a0, 0x3Cu);
    EXPECT_EQ(calls[4].a0, 0u);
    EXPECT_EQ(calls[6].a0, 10u);
    EXPECT_EQ(calls[6].a1, 0u);
    // The scheduler between slots: requested but not carried out.
    calls.clear();
    set_word(kRestart, 0);
    set_half(kMain + 0x3C4, 1);
    call_routine(kWatch, kMain, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word(kRestart), 0u);
    // The reset switched off and nothing pending: held for ever, no request.
    set_word(kPending, 0);
    set_half(kMain + 0x3C4, 0);
    set_byte(kResetEnable, 0);
    set_word(kPads, 0xFFFF0900u);
    for (int n = 0; n < 100; ++n) call_routine(kWatch, kMain, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word(kPending), 0u);
}

TEST_F(PadState, OnlyThePausingPlayerUnpauses) {
    set_byte(kPauseEnable, 1);
    set_byte(kGame + 0x39, 3);
    const uint8_t pads[3] = {0, 4, 5};
    for (uint32_t p = 0; p < 3; ++p) {
        set_byte(kGame + 0x1C44 + p, pads[p]);
        set_half(kGame + 0x1BF4 + 20 * p + 6, 0xFFFF);
    }
    set_half(kGame + 0x1BF4 + 6, 0);  // player 1 may not pause
    auto press = [&](uint32_t pad, uint32_t held, uint32_t pressed) {
        for (uint32_t i = 0; i < 8; ++i) set_word(kPads + 20 * i + 12, 0);
        set_word(kPads + 20 * pad, held);
        set_word(kPads + 20 * pad + 12, pressed);
    };
    press(0, 0xFFFF0800u, 0x800u);
    call_routine(kPause, kMain);
    EXPECT_EQ(half(kOwner), 0u) << "player 1 is not allowed";
    press(5, 0xFFFF0800u, 0x800u);
    call_routine(kPause, kMain);
    EXPECT_EQ(half(kOwner), 3u);
    EXPECT_EQ(half(kPaused), 1u);
    EXPECT_EQ(called(), (std::vector<uint32_t>{kAudio, kTick}));
    // Another player's Start, or the menu not in state 2: still paused.
    set_byte(kMenu, 2);
    press(4, 0xFFFF0800u, 0x800u);
    call_routine(kPause, kMain);
    EXPECT_EQ(half(kOwner), 3u);
    set_byte(kMenu, 1);
    press(5, 0xFFFF0800u, 0x800u);
    call_routine(kPause, kMain);
    EXPECT_EQ(half(kOwner), 3u);
    set_byte(kMenu, 2);
    call_routine(kPause, kMain);
    EXPECT_EQ(half(kOwner), 0u);
    EXPECT_EQ(half(kPaused), 0u);
    // A re-detected pad (held 0, pressed 0x600) pauses like a Start press;
    // 0x600 with buttons held does not.
    set_byte(kMenu, 0);
    press(4, 0xFFFF0000u, 0x600u);
    call_routine(kPause, kMain);
    EXPECT_EQ(half(kOwner), 0u);
    press(4, 0, 0x600u);
    call_routine(kPause, kMain);
    EXPECT_EQ(half(kOwner), 2u);
    // Switched off: nothing at all.
    set_half(kOwner, 0);
    set_byte(kPauseEnable, 0);
    calls.clear();
    call_routine(kPause, kMain);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(half(kOwner), 0u);
}

TEST_F(PadState, PausedScanShoulderSwitchAndDrawingDone) {
    call_routine(kScan);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 8u);
    set_word(kPads + 20 * 3, 0xFFFF1020u);
    set_word(kPads + 20 * 6, 0xFFFF0020u);
    call_routine(kScan);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].fn, kScreenMove);
    EXPECT_EQ(calls[0].a0, 0xFFFF1020u);
    EXPECT_EQ(calls[0].a1, 4u);

    calls.clear();
    set_word(kMain + 0x380, 0x00050007u);
    struct Case {
        uint32_t held, pressed;
        bool switches;
    };
    for (const Case c : {Case{0xFFFF0007u, 0x1u, false}, Case{0xFFFF000Fu, 0, false}, Case{0xFFFF000Fu, 0x8u, true},
                         Case{0xFFFF000Fu, 0xFu, false}}) {
        set_word(kPads, c.held);
        set_word(kPads + 12, c.pressed);
        const uint32_t before = word(kMain + 0x380);
        call_routine(kShoulder, kMain);
        EXPECT_EQ(word(kMain + 0x380), c.switches ? 16u : before) << std::hex << c.held << " " << c.pressed;
    }
    EXPECT_EQ(word(kMain + 0x380), 16u);
    EXPECT_EQ(half(kMain + 0x41C), 7u);
    EXPECT_EQ(half(kMain + 0x41E), 1u);
    ASSERT_EQ(calls.size(), 1u) << "once: already in mode 16 after";
    EXPECT_EQ(calls[0].fn, kDispEnv);
    EXPECT_EQ(calls[0].a0, kMain + 0x408);

    set_half(0x800CE66Eu, 0x1234);
    call_routine(kDrawDone);
    EXPECT_EQ(half(0x800CE66Eu), 0u);
}

}  // namespace
}  // namespace Tamarind::test
