// The object record routines on synthetic records: the companion
// placement, the two spawns, the swap with the selected character and the
// extent setters, their callees answered by recording stand-ins through
// the override hook (sine and cosine by the integer models), run plainly
// and with every interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/play_log.h"
#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPlaceCompanion = 0x80057958u, kSpawn38 = 0x80057AD8u, kSwap = 0x80057B78u;
constexpr uint32_t kSpawn36 = 0x80057C88u;
constexpr uint32_t kSetters[7] = {0x80057C58u, 0x80057C64u, 0x80057C70u, 0x80057C7Cu,
                                  0x80056D70u, 0x80056E28u, 0x80056E34u};
constexpr uint32_t kReact = 0x8002C654u, kSetLevel = 0x8002F490u, kObjectModel = 0x80038D44u;
constexpr uint32_t kSelected = 0x800DB100u, kSpawnHeight = 0x80078810u, kHeightFlip = 0x8007899Au;
constexpr uint32_t kSizes = 0x800788B4u, kSideTemplates = 0x800789A0u, kLampModel = 0x8017CC70u;

class ObjectRecords : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        psx_play_reset_notes();
        for (uint32_t t : {kReact, kSetLevel, kObjectModel, kMotion}) model(t, {});
        model(kFreeRecord, [this](CPUState& c) { c.gpr[PSX_REG_V0] = free_record; });
        // The part toggle: bit 31 of +0x68 of the record's first part.
        model(kBlink, [this](CPUState& c) {
            const uint32_t p = word(c.gpr[PSX_REG_A0] + 0x54);
            if (p) set_word(p + 0x68, word(p + 0x68) ^ 0x80000000u);
        });
        model(kBind, [this](CPUState& c) {
            if (nodes_left-- > 0) set_word(c.gpr[PSX_REG_A0] + 0x54, fresh_node());
        });
    }
    uint32_t free_record = rec(10);
};

// The parent at (1000, -200, 3000) turned 0x200; the offsets (100, -50,
// 200) turned with it, both horizontal terms in each of x and z.
TEST_F(ObjectRecords, CompanionStandsBesideItsParentAndHitsACharacter) {
    const uint32_t o = rec(20), q = rec(21);
    const uint32_t p = give_part(20, 36, 1);
    set_word(o + 0x7C, q);
    set_word(q + 0x18, 1000);
    set_word(q + 0x1C, static_cast<uint32_t>(-200));
    set_word(q + 0x20, 3000);
    set_half(q + 0x5A, 0x1200);  // the sign-extended halfword, beyond a turn
    set_word(p + 0x94, 100);
    set_word(p + 0x98, static_cast<uint32_t>(-50));
    set_word(p + 0x9C, 200);
    const int32_t c = trig::cosine(0x1200), s = trig::sine(0x1200);
    struct Case {
        uint32_t contact;
        uint16_t phase, phase_after;
        bool hit;
    };
    const Case cases[] = {{2, 4, 5, true}, {0, 3, 3, true}, {4, 4, 4, false}, {0xFFFFFFFFu, 4, 4, false}};
    for (const Case& k : cases) {
        for (bool switching : {false, true}) {
            calls.clear();
            scan_result = k.contact;
            set_half(p + 0x44, k.phase);
            run_as(switching, kPlaceCompanion, o, p);
            EXPECT_EQ(sword(o + 0x18), 1000 + ((100 * c) >> 12) + ((200 * s) >> 12));
            EXPECT_EQ(sword(o + 0x1C), -250);
            EXPECT_EQ(sword(o + 0x20), 3000 + ((100 * s) >> 12) + ((200 * c) >> 12));
            EXPECT_EQ(half(o + 0x64), 600u);
            EXPECT_EQ(half(o + 0x66), 600u);
            EXPECT_EQ(half(o + 0x68), 400u);
            EXPECT_EQ(half(p + 0x44), k.phase_after) << k.contact;
            EXPECT_EQ(count(kScan), 1);
            if (k.hit) {
                ASSERT_EQ(count(kAudio), 1);
                EXPECT_EQ(of(kAudio)[0].a0, 0x10D6u);
                ASSERT_EQ(count(kReact), 1);
                EXPECT_EQ(of(kReact)[0].a0, o);
                EXPECT_EQ(of(kReact)[0].a1, k.contact);
                ASSERT_EQ(count(kContactFx), 1);
                EXPECT_EQ(of(kContactFx)[0].a0, rec(k.contact));
                EXPECT_EQ(of(kContactFx)[0].a1, o);
            } else {
                EXPECT_EQ(count(kAudio) + count(kReact) + count(kContactFx), 0) << k.contact;
            }
        }
    }
    // A hidden part: placed all the same, its height zeroed, no contact.
    calls.clear();
    set_word(p + 0x68, 0x80000000u);
    set_word(o + 0x18, 0);
    set_half(o + 0x66, 77);
    set_half(o + 0x64, 11);
    run_as(false, kPlaceCompanion, o, p);
    EXPECT_EQ(sword(o + 0x18), 1000 + ((100 * c) >> 12) + ((200 * s) >> 12));
    EXPECT_EQ(half(o + 0x66), 0u);
    EXPECT_EQ(half(o + 0x64), 11u);
    EXPECT_EQ(count(kScan), 0);
}

TEST_F(ObjectRecords, Type38SpawnsTurnedAtRandom) {
    set_half(kSpawnHeight, static_cast<uint16_t>(-300));
    for (bool switching : {false, true}) {
        calls.clear();
        randoms = {0x1ABCu};
        set_word(kSelected, 0);
        run_as(switching, kSpawn38, 0, 0);
        const uint32_t o = rec(10), p = word(o + 0x54);
        ASSERT_NE(p, 0u);
        EXPECT_EQ(word(kSelected), 10u);
        EXPECT_EQ(half(p + 0x0C), 38u);
        EXPECT_EQ(half(p + 0x0E) & 0x1000u, 0x1000u);
        EXPECT_EQ(sword(o + 0x1C), -300);
        EXPECT_EQ(shalf(p + 0x1E), -300);
        EXPECT_EQ(half(o + 0x5A), 0xABCu);
        EXPECT_EQ(byte(o + 0x63), 0xFFu);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kFreeRecord, kFirstNode, kObjectModel, kRandom, kMatrix}));
        EXPECT_EQ(of(kMatrix)[0].a0, o + 0x58);
        EXPECT_EQ(of(kMatrix)[0].a1, o + 4);
        set_word(o + 0x54, 0);
    }
}

TEST_F(ObjectRecords, Type36SpawnsWithItsSideEntryAndSizes) {
    for (uint32_t k = 0; k < 4; ++k) set_byte(kSideTemplates + 4 * 36 + k, static_cast<uint8_t>(0xA0 + k));
    set_halves(kSizes + 6 * 36, {120, 130, 140});
    free_record = rec(13);  // its side entry is not word-aligned to a record boundary
    run_as(true, kSpawn36, 0, 0);
    const uint32_t o = rec(13), p = word(o + 0x54);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kFreeRecord, kBind, kMotion, kSetLevel, kBlink}));
    EXPECT_EQ(of(kBind)[0].a1, kLampModel);
    EXPECT_EQ(of(kMotion)[0].a1, 0u);
    EXPECT_EQ(of(kSetLevel)[0].a1, 1u);
    EXPECT_EQ(half(p + 0x0C), 36u);
    EXPECT_EQ(half(p + 0x42), 1u);
    EXPECT_EQ(half(p + 0x0E), 0x42u);
    EXPECT_EQ(word(kObjSides + 4 * 13), 0xA3A2A1A0u);
    EXPECT_EQ(half(o + 0x64), 120u);
    EXPECT_EQ(half(o + 0x66), 0u);
    EXPECT_EQ(half(o + 0x68), 140u);
    EXPECT_EQ(word(kSelected), o);
}

// With every object record taken the spawns store nothing (the game would
// write through record 0 into kernel RAM) and say so once.
TEST_F(ObjectRecords, NoFreeRecordStoresNothingAndIsNotedOnce) {
    free_record = 0;
    set_word(kSelected, 0x1234u);
    // The fields the spawns write, at record address 0.
    const uint32_t fields[] = {0x18, 0x1C, 0x20, 0x58, 0x5C, 0x60, 0x64, 0x68};
    for (uint32_t f : fields) set_word(0x80000000u + f, 0x5A5A5A5Au ^ f);
    testing::internal::CaptureStderr();
    for (int k = 0; k < 2; ++k) {
        run_as(false, kSpawn38, 0, 0);
        run_as(true, kSpawn36, 0, 0);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    for (uint32_t f : fields) EXPECT_EQ(word(0x80000000u + f), 0x5A5A5A5Au ^ f) << f;
    EXPECT_EQ(word(kSelected), 0x1234u);
    EXPECT_EQ(count(kRandom) + count(kBind), 0);
    EXPECT_NE(log.find("absent record"), std::string::npos) << log;
    EXPECT_EQ(log.find("absent record"), log.rfind("absent record")) << "noted once";
    // A record whose binding made no part: the part's stores are left out too.
    free_record = rec(14);
    nodes_left = 0;
    run_as(false, kSpawn36, 0, 0);
    EXPECT_EQ(word(kSelected), 0x1234u);
    // A record the node pool gives no part: its number is selected, and the
    // part's stores (type, flags, position halves at address 0) are left out.
    const uint32_t part_fields[] = {0x0C, 0x1A, 0x1E, 0x22};
    for (uint32_t f : part_fields) set_word(0x80000000u + f, 0x6B6B6B6Bu ^ f);
    calls.clear();
    run_as(false, kSpawn38, 0, 0);
    for (uint32_t f : part_fields) EXPECT_EQ(word(0x80000000u + f), 0x6B6B6B6Bu ^ f) << f;
    EXPECT_EQ(word(kSelected), 14u);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kFreeRecord, kFirstNode}));
}

// Twice restores the display bytes, the hidden bits, the height and the
// flag; the position copied when the character is shown, the touched byte
// and the flags word stay as the first call left them.
TEST_F(ObjectRecords, SwapTwiceRestoresWhatItToggles) {
    const uint32_t r = rec(9), c = rec(1);
    const uint32_t pr = give_part(9, 5, 1), pc = give_part(1, 0, 1);
    set_word(kSelected, 1);
    set_half(kHeightFlip, 0x0F0F);
    set_half(c + 0x66, 0x1234);
    set_half(pc + 0x0E, 0x0041);
    set_byte(r + 0x63, 0xFF);
    set_byte(c + 0x63, 0);
    set_byte(c + 0x6C, 9);
    set_word(c + 0x00, 0xCAFEu);
    set_word(r + 0x18, 0x00012345u);
    set_word(r + 0x20, 0x0000F000u);
    run_as(false, kSwap, r, 0);
    EXPECT_EQ(byte(r + 0x63), 0u);
    EXPECT_EQ(byte(c + 0x63), 0xFFu);
    EXPECT_EQ(half(c + 0x66), 0x1234u ^ 0x0F0Fu);
    EXPECT_EQ(half(pc + 0x0E), 0x0001u);
    EXPECT_EQ(word(pr + 0x68), 0x80000000u);
    EXPECT_EQ(word(pc + 0x68), 0x80000000u);
    EXPECT_EQ(byte(c + 0x6C), 0u);
    EXPECT_EQ(word(c + 0x18), 0x2345u);
    EXPECT_EQ(half(pc + 0x1A), 0x2345u);
    EXPECT_EQ(sword(c + 0x20), -4096);
    EXPECT_EQ(half(pc + 0x22), 0xF000u);
    EXPECT_EQ(word(c + 0x00), 0u);
    set_word(r + 0x18, 0x777u);
    set_word(c + 0x00, 0xBEEFu);
    run_as(true, kSwap, r, 0);
    EXPECT_EQ(byte(r + 0x63), 0xFFu);
    EXPECT_EQ(byte(c + 0x63), 0u);
    EXPECT_EQ(half(c + 0x66), 0x1234u);
    EXPECT_EQ(half(pc + 0x0E), 0x0041u);
    EXPECT_EQ(word(pr + 0x68), 0u);
    EXPECT_EQ(word(pc + 0x68), 0u);
    EXPECT_EQ(word(c + 0x18), 0x2345u);  // hidden again: not moved
    EXPECT_EQ(word(c + 0x00), 0xBEEFu);
}

TEST_F(ObjectRecords, SettersStoreOnlyTheExtent) {
    const uint32_t values[7] = {500, 450, 825, 600, 600, 800, 700};
    std::mt19937 rng(0x6A);
    for (int k = 0; k < 7; ++k) {
        const uint32_t r = rec(30);
        std::vector<uint8_t> before;
        for (uint32_t o = 0; o < 0x80; ++o) set_byte(r + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x80; ++o) before.push_back(byte(r + o));
        EXPECT_EQ(run_as(k & 1, kSetters[k], r, 0), values[k]);
        for (uint32_t o = 0; o < 0x80; ++o)
            if (o != 0x6A && o != 0x6B) {
                EXPECT_EQ(byte(r + o), before[o]) << o;
            }
        EXPECT_EQ(half(r + 0x6A), values[k]);
    }
}

// Random bytes in the records, parts, selected word and tables never fault
// the host.
TEST_F(ObjectRecords, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x5795);
    const uint32_t routines[] = {kPlaceCompanion, kSpawn38, kSwap, kSpawn36};
    for (int round = 0; round < 120; ++round) {
        next_node = 0;
        for (uint32_t a = kRecords; a < kRecords + 52 * 0x80; a += 4) set_word(a, rng());
        for (uint32_t i = 0; i < 52; ++i)
            if (rng() & 1) give_part(i, static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()));
        for (uint32_t a = kNodes; a < kNodes + 60 * 0xCC; a += 4) set_word(a, rng());
        for (uint32_t a = kSizes; a < kSideTemplates + 0x400; a += 4) set_word(a, rng());
        set_word(kSelected, rng() & 1 ? rng() : rng() % 52);
        free_record = rng() & 3 ? rec(4 + rng() % 48) : 0;
        scan_result = rng() & 1 ? rng() % 6 : rng();
        randoms = {static_cast<uint32_t>(rng())};
        const uint32_t r = rec(rng() % 52);
        run_as(round & 1, routines[round % 4], r, word(r + 0x54));
        randoms.clear();
    }
}

}  // namespace
}  // namespace Tamarind::test
