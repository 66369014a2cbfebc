// The drum screen: the driver over its steps, the set-up, the opening with
// its waits, the spin's six cases from the confirm to the entry marked used
// (the drum's roll stepped as the real builder steps it), the advance over
// used entries, every interrupt check switching away and back, and a spin
// frame drawn by the software rasteriser.
#include <random>

#include "generated/game/builders/builders_machine.h"
#include "generated/game/screens/screen_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDriver = 0x8004D994u, kSetUp = 0x8004DA64u, kOpening = 0x8004DAF8u, kSpin = 0x8004DC24u;
constexpr uint32_t kItems = 0x8004DF78u, kAdvance = 0x8004DEE8u;
constexpr uint32_t kDrum = 0x80046680u, kEffect = 0x80055EB8u, kBar = 0x80045E2Cu, kSprites = 0x80045618u;
constexpr uint32_t kGlyphs = 0x80019398u, kStrip = 0x80018EBCu, kSqueezed = 0x80045898u;
constexpr uint32_t kSpinCounter = kPlay + 0x48, kRoll = kPlay + 0x4C, kEntry = kPlay + 0x50;
constexpr uint32_t kUsed = kPlay + 0x1C4E, kSubState = 0x800CE63Cu;
constexpr uint32_t kCases[6] = {0x8004DC74u, 0x8004DCC8u, 0x8004DD1Cu, 0x8004DD44u, 0x8004DD68u, 0x8004DDC0u};

class Drum : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        for (uint32_t k = 0; k < 6; ++k) set_word(0x80010BACu + 4 * k, kCases[k]);
        for (uint32_t t : {kEffect, kBar, kStrip, kSprites, kSqueezed, 0x800187F0u}) fake(t);
        fake(0x800187F0u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 2; });
        fake(kItems);
        fake_value(kGlyphs, 9);
        // The drum builder's roll: one step toward 0 per drawing, 1 at rest.
        fake(kDrum, [this](CPUState& c) {
            int32_t roll = static_cast<int32_t>(word(kRoll));
            roll += roll > 0 ? -1 : roll < 0 ? 1 : 0;
            set_word(kRoll, static_cast<uint32_t>(roll));
            c.gpr[PSX_REG_V0] = roll == 0;
        });
        set_half(kTaskIndex, 2);
        set_half(kTaskStatus + 4, 1);
    }
    void spin_frame() {
        calls.clear();
        call_routine(kSpin, kPlay);
    }
    std::vector<uint32_t> drum_entries() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kDrum)) out.push_back(c.a0);
        return out;
    }
};

// The step of each state, none outside 0..3; the effect and the bar always.
TEST_F(Drum, DriverRunsTheStateStep) {
    const uint32_t steps[4] = {kSetUp, kOpening, kSpin, kItems};
    for (uint32_t k : steps) fake(k);
    for (uint32_t state : {0u, 1u, 2u, 3u, 4u, 0xFFFFFFFFu}) {
        calls.clear();
        set_word(kStateWord, state);
        call_routine(kDriver);
        std::vector<uint32_t> want;
        if (state < 4) want.push_back(steps[state]);
        want.push_back(kEffect);
        want.push_back(kBar);
        EXPECT_EQ(targets(), want) << state;
        if (state < 4) {
            EXPECT_EQ(calls[0].a0, kPlay);
        }
        EXPECT_EQ((std::vector<uint32_t>{calls.back().a0, calls.back().a1, calls.back().a2}),
                  (std::vector<uint32_t>{0, 0xC8, 0x140}));
    }
}

// The set-up in one frame; with no free node the node word is 0 and
// nothing is written through it.
TEST_F(Drum, SetUpTakesItsNodeAndStartsTheImageThread) {
    call_routine(kSetUp, kPlay);
    const uint32_t node = word(kResultNode);
    EXPECT_EQ(node, kNodes);
    EXPECT_EQ(half(node + 0xC), 8u);
    EXPECT_EQ(word(kRoll), 11u);
    EXPECT_EQ(of(0x800187F0u)[0].a0, 0x8004B004u);
    EXPECT_EQ(half(kTaskIndex), 2u);
    EXPECT_EQ(of(0x80012F08u)[0].a0, 0x140u);
    EXPECT_EQ(of(0x80018D84u)[0].a0, 0x8007A0A8u);
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(word(kSubState), 0u);
    pool_empty = true;
    const uint32_t low = word(0xC);
    call_routine(kSetUp, kPlay);
    EXPECT_EQ(word(kResultNode), 0u);
    EXPECT_EQ(word(0xC), low);
}

// An image thread already ended and an idle loader: the opening lasts two
// frames (squeeze 11, then 10) and leaves the roll word at -7.
TEST_F(Drum, OpeningWaitsForTheThreadAndTheLoader) {
    set_word(kRoll, 11);
    set_word(kStateWord, 1);
    set_half(kTaskStatus + 4, 0x11);
    loader_busy = 1;
    std::vector<uint32_t> squeezes;
    for (int frame = 0; frame < 6; ++frame) {
        calls.clear();
        if (frame == 3) loader_busy = 0;
        call_routine(kOpening, kPlay);
        squeezes.push_back(of(kSqueezed)[0].a3);
        EXPECT_EQ(of(kSqueezed)[0].a0, 0x8007981Cu);
        if (word(kStateWord) == 2) break;
    }
    EXPECT_EQ(squeezes, (std::vector<uint32_t>{11, 10, 9, 8}));
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x101}));
    EXPECT_EQ(word(kRoll), 0xFFFFFFF9u);
    EXPECT_EQ(word(kSubState), 0u);
    EXPECT_EQ(of(0x80023C20u)[0].a0, 0x80023C54u);
}

// A whole spin: the first case until the confirm, six more entries, two
// (or three with a random value whose low bits are 0), the rest, 16 blink
// frames, the pause until the task has ended; the entry marked used and
// the banner drawn; the screen goes on to its state 3.
TEST_F(Drum, SpinStopsOnAFreeEntry) {
    for (uint32_t random : {5u, 8u}) {
        set_word(kStateWord, 2);
        set_word(kSubState, 0);
        set_word(kRoll, 0xFFFFFFF9u);
        set_word(kEntry, 0);
        set_byte(kUsed, 0x06);  // entries 1 and 2 used
        set_half(kTaskStatus + 4, 1);
        randoms = {random};
        std::vector<uint32_t> entries = {0};
        int frames = 0, blink_bright = 0;
        for (; frames < 400 && word(kStateWord) == 2; ++frames) {
            if (frames == 10) set_word(pad_new(0), 0x40);
            if (frames == 11) set_word(pad_new(0), 0);
            if (frames == 200) set_half(kTaskStatus + 4, 0x11);
            const uint32_t sub = word(kSubState);
            spin_frame();
            if (word(kEntry) != entries.back()) entries.push_back(word(kEntry));
            if (sub == 4 && of(kDrum)[0].a1 == 0xFF) ++blink_bright;
            // The tail: the fixed sprites, then the label of the entry selected on entry.
            const auto sprites = of(kSprites);
            ASSERT_EQ(sprites.size(), 2u);
            EXPECT_EQ(sprites[0].a0, 0x8007981Cu);
        }
        EXPECT_EQ(word(kStateWord), 3u);
        EXPECT_EQ(blink_bright, 8);
        // 5 advances of the fast case before the confirm frame (one every
        // second frame), 6 medium, 2 or 3 slow; never entry 1 or 2.
        for (uint32_t e : entries) EXPECT_TRUE(e != 1 && e != 2) << e;
        const uint32_t last = word(kEntry);
        EXPECT_TRUE(byte(kUsed) & (1u << last));
        EXPECT_EQ(byte(kUsed) & 0x06, 0x06);
        EXPECT_EQ(entries.size(), 1 + 5 + 6 + (random == 8 ? 3u : 2u)) << random;
        EXPECT_TRUE(randoms.empty());
        EXPECT_EQ(of(0x80018D84u).back().a0, 0x80079FA4u);
    }
}

// The advance skips used entries, wraps after 6, tries 0 first from above
// 6; with all seven used it keeps the entry after one pass.
TEST_F(Drum, AdvanceSkipsUsedEntries) {
    struct Case {
        uint32_t from;
        uint8_t used;
        uint32_t to;
    };
    for (const Case& k : {Case{0, 0x06, 3}, Case{6, 0, 0}, Case{6, 0x01, 1}, Case{9, 0, 0}, Case{5, 0x7F, 5},
                          Case{3, 0x77, 3}, Case{3, 0x7E, 0}}) {
        set_word(kEntry, k.from);
        set_byte(kUsed, k.used);
        set_word(kRoll, 1);
        EXPECT_EQ(call_routine(kAdvance, kPlay), 1u);
        EXPECT_EQ(word(kEntry), k.to) << k.from << " " << int(k.used);
        EXPECT_EQ(word(kRoll), 0xFFFFFFF9u);
    }
    set_word(kRoll, 3);
    set_word(kEntry, 4);
    EXPECT_EQ(call_routine(kAdvance, kPlay), 0u);
    EXPECT_EQ(word(kEntry), 4u);
}

// A sub-state above 5 runs no case: the tail alone.
TEST_F(Drum, SubStateAbove5DrawsTheTailOnly) {
    for (uint32_t sub : {6u, 0x80000000u}) {
        set_word(kSubState, sub);
        set_word(kEntry, 4);
        spin_frame();
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kSprites, kSprites}));
        EXPECT_EQ(calls[1].a0, 0x8007984Cu + 48);
    }
}

// Each case and the tail with every interrupt check switching matches a
// plain run.
TEST_F(Drum, SwitchingMatchesPlain) {
    for (uint32_t sub = 0; sub < 7; ++sub) {
        for (uint32_t routine : {kSpin, kDriver, kSetUp, kOpening}) {
            const auto prepare = [&] {
                calls.clear();
                nodes_taken = 0;
                randoms = {3};
                set_word(kStateWord, 2);
                set_word(kSubState, sub);
                set_word(kRoll, sub == 0 ? 0xFFFFFFFDu : 1u);
                set_word(kSpinCounter, 0);
                set_word(kEntry, 6);
                set_byte(kUsed, 0x01);
                set_half(kTaskStatus + 4, 0x11);
                set_word(pad_new(0), 0x40);
                for (int reg = PSX_REG_S0; reg < PSX_REG_S0 + 8; ++reg) ctx.gpr[reg] = 0;
            };
            prepare();
            call_routine(routine, kPlay);
            const std::vector<uint8_t> after(ram + 0x70000, ram + 0x170000);
            const auto plain = calls;
            prepare();
            const SwitchedCall s = switching_call(routine, kPlay);
            EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            EXPECT_EQ(calls, plain) << std::hex << routine << " " << sub;
            EXPECT_TRUE(std::equal(after.begin(), after.end(), ram + 0x70000)) << std::hex << routine << " " << sub;
        }
    }
}

// Random bytes in the game record's drum words, the mask and the case
// table's neighbours never fault the host.
TEST_F(Drum, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        set_word(kSubState, rng() % 8);
        set_word(kRoll, rng());
        set_word(kSpinCounter, rng() % 40);
        set_word(kEntry, rng() % 9);
        set_byte(kUsed, static_cast<uint8_t>(rng()));
        set_word(pad_new(0), rng());
        set_half(kTaskIndex, static_cast<uint16_t>(rng() % 5));
        randoms = {static_cast<uint32_t>(rng() & 0x7FFF)};
        set_word(kStateWord, rng() % 6);
        calls.clear();
        call_routine(kDriver);
        EXPECT_LT(of(kDrum).size() + of(kSprites).size(), 4u);
    }
}

// ---- Manual choice ---------------------------------------------------------------------

constexpr uint32_t kManual = 0x8004AD48u, kWorkRecord = 0x80160000u;

class DrumChoice : public Drum {
protected:
    void SetUp() override {
        Drum::SetUp();
        set_byte(kCount, 2);
        set_byte(kPorts + 0, 4);
        set_byte(kPorts + 1, 1);
        set_word(kRoll, 0);
        set_word(kEntry, 0);
        set_half(kWorkRecord + 0x42, 0);
    }
    void frame(uint32_t held, uint32_t pressed, uint32_t pad = 1) {
        for (uint32_t k = 0; k < 8; ++k) {
            set_word(pad_held(k), k == pad ? held : 0);
            set_word(pad_new(k), k == pad ? pressed : 0);
        }
        calls.clear();
        call_routine(kManual, kPlay, kWorkRecord);
    }
};

// A held direction moves once per rest (every 7 frames); next beats
// previous, a move beats the confirm; 6 wraps to 0 and 0 to 6; the pads of
// players not taking part are not read.
TEST_F(DrumChoice, MovesWhileAtRest) {
    std::vector<uint32_t> seen;
    for (int f = 0; f < 15; ++f) {
        frame(0x1000 | 0x4000, 0x40);
        seen.push_back(word(kEntry));
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(half(kWorkRecord + 0x42), 0u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1002}));
    set_word(kRoll, 0);
    set_word(kEntry, 6);
    frame(0x1000, 0);
    EXPECT_EQ(word(kEntry), 0u);
    set_word(kRoll, 0);
    frame(0x4000, 0);
    EXPECT_EQ(word(kEntry), 6u);
    EXPECT_EQ(word(kRoll), 7u);
    set_word(kRoll, 0);
    frame(0x1000, 0x40, 2);  // pad 2 is nobody's
    EXPECT_EQ(word(kEntry), 6u);
    EXPECT_EQ(half(kWorkRecord + 0x42), 0u);
}

// The confirm on entry 0: the play kind byte 0xFF and its text before the
// two sounds; the highlight fades over 15 frames, the countdown of 20
// frames, then the next handler once the task has ended.
TEST_F(DrumChoice, ConfirmHighlightsAndHandsOver) {
    set_word(kStateWord, 4);
    set_byte(kRule, 1);
    frame(0, 0x40, 4);
    EXPECT_EQ(byte(kRule), 0xFFu);
    EXPECT_EQ(targets()[3], 0x80018D84u);
    EXPECT_EQ(of(0x80018D84u)[0].a0, 0x8007A0D4u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1003, 7}));
    EXPECT_EQ(half(kWorkRecord + 0x42), 1u);
    std::vector<uint32_t> greys;
    for (int f = 0; f < 40 && half(kWorkRecord + 0x42) == 1; ++f) {
        frame(0x1000, 0x40, 4);
        greys.push_back(of(kDrum)[0].a1);
    }
    EXPECT_EQ(greys.size(), 15u);
    EXPECT_EQ(greys.front(), 0xF8u);
    EXPECT_EQ(greys.back(), 0x88u);
    EXPECT_EQ(word(kEntry), 0u);
    int frames = 0;
    for (; frames < 60 && word(kStateWord) == 4; ++frames) {
        if (frames == 30) set_half(kTaskStatus + 4, 0x11);
        frame(0, 0);
        EXPECT_EQ(of(kDrum)[0].a1, 0x80u);
    }
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(word(kStateWord), 5u);
    // Another entry leaves the byte and the text area alone.
    set_half(kWorkRecord + 0x42, 0);
    set_word(kEntry, 3);
    set_byte(kRule, 1);
    frame(0, 0x40, 1);
    EXPECT_EQ(byte(kRule), 1u);
    EXPECT_TRUE(of(0x80018D84u).empty());
    // With no taking-part player nothing is chosen.
    set_half(kWorkRecord + 0x42, 0);
    set_byte(kCount, 0);
    frame(0x1000, 0x40, 4);
    EXPECT_EQ(half(kWorkRecord + 0x42), 0u);
    EXPECT_EQ(word(kEntry), 3u);
    const SwitchedCall s = switching_call(kManual, kPlay, kWorkRecord);
    EXPECT_TRUE(s.returned) << s.fatal;
}

// ---- A spin frame, drawn ------------------------------------------------------------------

class DrumPicture : public BuilderMachine {};

TEST_F(DrumPicture, SpinFrame) {
    prepare_vram();
    for (uint32_t k = 0; k < 7; ++k)
        set_descriptor(0x80079D4Cu + 8 * k, kPage4, clut(k), static_cast<uint8_t>(32 * k), 0x80, 0x7F, 0x3F);
    for (uint32_t k = 0; k < 2; ++k)
        set_list_entry(0x8007981Cu + 12 * k, kPage4, clut(k + 2), static_cast<uint16_t>(0xC0 + 0x40 * k), 0x30,
                       static_cast<uint8_t>(64 * k), 0xC0, 48, 32, 0);
    for (uint32_t k = 0; k < 7; ++k)
        set_list_entry(0x8007984Cu + 12 * k, kPage4, clut(k), 0xC8, 0x90, static_cast<uint8_t>(16 * k), 0xE0, 64, 16, 0);
    for (uint32_t k = 0; k < 6; ++k) set_word(0x80010BACu + 4 * k, kCases[k]);
    // The background effect stands in as its black quad alone; the strip's
    // text routines are the next cases' concern.
    stub(kEffect, [this](CPUState& c) {
        const uint32_t ra = c.gpr[PSX_REG_RA], sp = c.gpr[PSX_REG_SP];
        set_word(sp - 8, 0);
        set_word(sp - 4, 0);
        c.gpr[PSX_REG_SP] = sp - 24;
        call_routine(0x80045508u, 0, 0, 0, 0);
        c.gpr[PSX_REG_SP] = sp;
        c.gpr[PSX_REG_RA] = ra;
    });
    start_frame(0);
    set_word(kStateWord, 2);
    set_word(kSubState, 2);
    set_word(kRoll, 0xFFFFFFFCu);
    set_word(kEntry, 3);
    set_byte(kUsed, 0x10);
    call_routine(kDriver);
    const std::vector<uint32_t> drawn = draw_frame();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/drum_spin_frame.png", 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
