// The camera-path scene's set-up, path choice and keyframe camera over a
// model block with its path table in synthetic guest memory, the record,
// model and image routines stood in for: the camera's keyframes and the
// path's end, the set-up's calls and props (stored relative to address 0
// when no record is free), with every interrupt check switching away and
// back.
#include "generated/game/screens/screen_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSetUp = 0x8004D100u, kPath = 0x8004D2CCu, kStep = 0x8004D33Cu;
constexpr uint32_t kBlock = 0x80180E20u, kCamera = 0x800CE4A8u, kPathWord = 0x800DB1D4u;
constexpr uint32_t kFreeRecord = 0x80038FC8u, kFirstPart = 0x8002F948u, kPartNodes = 0x80158000u;

class SceneSetup : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        for (uint32_t t : {0x8005CE68u, 0x8005E274u, 0x80014280u, 0x80032184u, 0x8005DCA4u, 0x8005E124u,
                           0x8005EB8Cu})
            fake(t);
        fake(kFreeRecord, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = records_left > 0 ? rec(4 + static_cast<uint32_t>(6 - records_left--)) : 0;
        });
        fake(kFirstPart, [this](CPUState& c) { c.gpr[PSX_REG_V0] = kPartNodes + 0xCC * parts++; });
        // A block with 2 motions and 3 parts, then four paths.
        set_byte(kBlock + 1, 3);
        set_byte(kBlock + 2, 2);
        const uint32_t table = kBlock + 4 + 4 * 5;
        for (uint32_t j = 0; j < 4; ++j) set_word(table + 4 * j, 0x100 + 0x80 * j);
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t path = kBlock + 0x100 + 0x80 * j;
            const uint32_t n = j == 3 ? 1 : 3;  // path 3: one keyframe
            for (uint32_t k = 0; k < n; ++k)
                set_halves(path + 12 * k, {int(100 * j + k), -int(k), 0x7FFF, 7, 8, -9});
            set_half(path + 12 * n, 0x7FFF);
        }
        set_word(0x800DB1B8u, 0x80170000u);
    }
    std::vector<int32_t> camera() const {
        std::vector<int32_t> out;
        for (uint32_t k = 0; k < 6; ++k) out.push_back(static_cast<int32_t>(word(kCamera + 4 * k)));
        return out;
    }
    int records_left = 6;
    uint32_t parts = 0;
};

// A path applies keyframe 0 at once; each step applies the next one; the
// last is kept; 0x7FFF elsewhere is a coordinate; a one-keyframe path stays.
TEST_F(SceneSetup, KeyframesUntilThePathEnds) {
    call_routine(kPath, 1);
    EXPECT_EQ(word(kPathWord), kBlock + 0x180);
    EXPECT_EQ(camera(), (std::vector<int32_t>{100, 0, 0x7FFF, 7, 8, -9}));
    EXPECT_EQ(word(kPlay + 0x4C), 1u);
    for (int32_t k : {1, 2, 2, 2}) {
        call_routine(kStep, kPlay, kRecords);
        EXPECT_EQ(camera()[0], 100 + k);
        EXPECT_EQ(camera()[1], -k);
    }
    EXPECT_EQ(word(kPlay + 0x4C), 2u);
    call_routine(kPath, 3);
    EXPECT_EQ(word(kPlay + 0x4C), 0u);
    call_routine(kStep, kPlay, kRecords);
    EXPECT_EQ(camera()[0], 300);
    EXPECT_EQ(of(0x8005E274u).back().a0, kCamera);
}

// The set-up's calls in order, actor 0, the counter and height, six props
// with their part fields, five effects.
TEST_F(SceneSetup, SetUpBuildsTheScene) {
    for (uint32_t k = 0; k < 6; ++k) set_word(0x80010B94u + 4 * k, 0x80190000u + 0x100 * k);
    set_half(0x80170000u + 0x50, 0x1234);
    call_routine(kSetUp, 2);
    EXPECT_EQ(of(0x80012F08u)[0].a0, 0x200u);
    EXPECT_EQ(of(0x8005CE68u)[0].a0, 0x280u);
    EXPECT_EQ(of(0x8002F4CCu)[0].a1, 0x801860B0u);
    EXPECT_EQ(half(0x80170000u + 0x50), 0u);
    EXPECT_EQ(word(0x800DB180u), 0x28Au);
    EXPECT_EQ(word(kPathWord), kBlock + 0x200);
    std::vector<uint32_t> images;
    for (const Call& c : of(0x80014280u)) images.push_back(c.a0);
    EXPECT_EQ(images, (std::vector<uint32_t>{0x80170000u, 0x80172080u, 0x801740E0u, 0x80181E90u}));
    EXPECT_EQ(of(0x80032184u)[0].a0, 0x80178300u);
    ASSERT_EQ(of(0x8005E124u).size(), 6u);
    for (uint32_t k = 0; k < 6; ++k) {
        const uint32_t p = kPartNodes + 0xCC * k;
        EXPECT_EQ(of(0x8005E124u)[k].a0, 0x80190004u + 0x100 * k);
        EXPECT_EQ((std::vector<uint32_t>{of(0x8005EB8Cu)[k].a0, of(0x8005EB8Cu)[k].a1}),
                  (std::vector<uint32_t>{0x8019000Cu + 0x100 * k, p + 0x68}));
        EXPECT_EQ(word(p + 0x78), rec(4 + k));
        EXPECT_EQ(word(p + 0x68), 0x40u);
        EXPECT_EQ(word(p + 0x6C), p + 0x7C);
        EXPECT_EQ(half(p + 0x4A) & 0x4001u, 0x4001u);
    }
    const auto effects = of(0x80013964u);
    ASSERT_EQ(effects.size(), 5u);
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(std::make_pair(effects[k].a0, effects[k].a1), std::make_pair(k + 3, 0x800786D4u + 12 * k));
}

// The set-up tests neither search nor allocation, as the guest does not:
// with two free records the other four props (and with no part record the
// frame counter) are stored relative to address 0, into the kernel's RAM,
// every prop still mapped and linked.
TEST_F(SceneSetup, WithoutRecordsTheStoresGoRelativeToAddressZero) {
    records_left = 2;
    fake(kFirstPart, [this](CPUState& c) { c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] ? kPartNodes + 0xCC * parts++ : 0; });
    set_word(0x800DB1B8u, 0);
    for (uint32_t a = 0; a < 0x100; a += 4) set_word(a, 0xEEEEEEEEu);
    call_routine(kSetUp, 0);
    EXPECT_EQ(of(kFreeRecord).size(), 6u);
    EXPECT_EQ(of(0x8005E124u).size(), 6u);
    ASSERT_EQ(of(0x8005EB8Cu).size(), 6u);
    EXPECT_EQ(of(0x8005EB8Cu)[5].a1, 0x68u) << "linked into the part at 0";
    EXPECT_EQ(of(0x80013964u).size(), 5u);
    EXPECT_EQ(word(0x78), 0u) << "the owning record 0";
    EXPECT_EQ(word(0x68), 0x40u);
    EXPECT_EQ(word(0x6C), 0x7Cu);
    EXPECT_EQ(word(0x38), 0u);
    EXPECT_EQ(half(0x4A) & 0x4001u, 0x4001u);
    EXPECT_EQ(half(0x50), 0u) << "the frame counter of no part record";
    EXPECT_EQ(word(0x60), 0xEEEEEEEEu);
}

// The three routines with every interrupt check switching match plain runs.
TEST_F(SceneSetup, SwitchingMatchesPlain) {
    for (uint32_t routine : {kSetUp, kPath, kStep}) {
        const auto prepare = [&] {
            calls.clear();
            records_left = 6;
            parts = 0;
            set_word(kPlay + 0x4C, 0);
            set_word(kPathWord, kBlock + 0x100);
            for (int reg = PSX_REG_S0; reg < PSX_REG_S0 + 8; ++reg) ctx.gpr[reg] = 0;
        };
        prepare();
        call_routine(routine, routine == kStep ? kPlay : 1u, kRecords);
        const std::vector<uint8_t> after(ram + 0x70000, ram + 0x1A0000);
        const auto plain = calls;
        prepare();
        const SwitchedCall s = switching_call(routine, routine == kStep ? kPlay : 1u, kRecords);
        EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
        EXPECT_EQ(calls, plain) << std::hex << routine;
        EXPECT_TRUE(std::equal(after.begin(), after.end(), ram + 0x70000)) << std::hex << routine;
    }
}

}  // namespace
}  // namespace Tamarind::test
