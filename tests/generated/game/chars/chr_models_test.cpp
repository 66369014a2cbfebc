// Model binding, release, motions and part attributes of the characters'
// code on synthetic model data blocks, with the node pool, the coordinate
// block and model routines and the animation step as logged models and the
// kernel's zero-fill running natively.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kBind = 0x8002F4CCu, kSingle = 0x8002F948u, kModelSet = 0x8002F9ECu;
constexpr uint32_t kBox = 0x8002F818u, kRelease = 0x8002F88Cu, kOwnMotion = 0x8002F660u;
constexpr uint32_t kGlobalMotion = 0x8002F6C0u, kSetFrame = 0x8002F720u, kStepAll = 0x8002F76Cu;
constexpr uint32_t kScale = 0x8002F490u, kAttr = 0x8002FB14u, kToggleDraw = 0x8002F7D0u;
constexpr uint32_t kToggleBit0 = 0x8002F9A8u, kScaleTo16 = 0x8002F420u, kScaleTo32 = 0x8002F3D4u;
constexpr uint32_t kRecolour = 0x8002FAACu;
constexpr uint32_t kBlock = 0x80170000u;

class ChrModels : public ChrMachine {
protected:
    // A block of p parts and m motions (offsets 0x100 + 0x40k), part model j
    // at offset 0x400 + 0x80j from block + 4, box entries after the table.
    void make_block(uint8_t p, uint8_t m, uint8_t flag = 0, uint8_t size = 0x0C, uint32_t sets = 0) {
        set_word(kBlock, flag | (p << 8) | (m << 16) | (size << 24));
        for (uint32_t k = 0; k < m; ++k) set_word(kBlock + 4 + 4 * k, 0x100 + 0x40 * k);
        for (uint32_t j = 0; j < p + sets; ++j) set_word(kBlock + 4 + 4 * (m + j), 0x400 + 0x80 * j);
    }
};

TEST_F(ChrModels, BindingMapsOnceAndGivesEachPartItsModel) {
    make_block(3, 2);
    const uint32_t r = rec(5);
    set_word(r + 0x54, 0xDEAD0000u);
    call_keeping(kBind, r, kBlock);
    EXPECT_EQ(word(kBlock + 4), kBlock + 0x100);
    EXPECT_EQ(word(kBlock + 8), kBlock + 0x140);
    EXPECT_EQ(byte(kBlock), 1u);
    EXPECT_EQ(word(r + 0x50), kBlock);
    ASSERT_EQ(byte(r + 0x62), 3u);
    const std::vector<uint32_t> parts = chain(r);
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t n = parts[k];
        EXPECT_EQ(word(n + 0x58), k);
        EXPECT_EQ(word(n + 0x78), r);
        EXPECT_EQ(word(n + 0x4C), r);
        EXPECT_EQ(word(n + 0x6C), n + 0x7C);
        EXPECT_EQ(byte(n + 0x30), 0x10u);
        EXPECT_EQ(byte(n + 0x31), 0x0Cu);
        EXPECT_EQ(half(n + 0x4A), 0x4000u);
    }
    const uint32_t model0 = kBlock + 4 + 0x400;
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kCoordInit, kNodeAlloc, kModelMap, kModelLink, kCoordInit, kNodeAlloc,
                                                kModelMap, kModelLink, kCoordInit, kNodeAlloc, kModelMap, kModelLink,
                                                kCoordInit}));
    EXPECT_EQ(calls[0], (Call{kCoordInit, 0, r, calls[0].a2, calls[0].a3}));
    EXPECT_EQ(calls[2].a0, model0);
    EXPECT_EQ(calls[3].a0, model0 + 8);
    EXPECT_EQ(calls[3].a1, parts[0] + 0x68);
    EXPECT_EQ(calls[3].a2, 0u);
    EXPECT_EQ(calls[10].a0, model0 + 0x100);
    EXPECT_EQ(calls[12], (Call{kCoordInit, r, parts[2] + 0x7C, calls[12].a2, calls[12].a3}));
    // Bound again: the table stays; the first part has no motion.
    set_word(parts[0] + 0x38, 0x1234);
    call_routine(kBind, rec(6), kBlock);
    EXPECT_EQ(word(kBlock + 4), kBlock + 0x100);
    EXPECT_EQ(word(word(rec(6) + 0x54) + 0x38), 0u);
    // A block marked 2 counts as mapped and stays 2.
    make_block(1, 1, 2);
    call_routine(kBind, rec(7), kBlock);
    EXPECT_EQ(word(kBlock + 4), 0x100u);
    EXPECT_EQ(byte(kBlock), 2u);
}

TEST_F(ChrModels, APoolEmptyAtTheThirdOfFivePartsReleasesTheRecord) {
    make_block(5, 1);
    const uint32_t r = rec(2);
    set_word(side(2) + 0x00, 0x11111111u);
    set_word(side(2) + 0x14, 0x77665544u);
    set_word(r + 0x74, 0x1234);
    nodes_left = 2;
    call_keeping(kBind, r, kBlock);
    EXPECT_EQ(byte(r + 0x62), 0u);
    EXPECT_EQ(word(r + 0x54), 0u);
    EXPECT_EQ(word(r + 0x50), 0u);
    EXPECT_EQ(word(r + 0x74), 0u);
    EXPECT_EQ(byte(r + 0x60), 2u);
    EXPECT_EQ(count(kNodeFree), 2);
    EXPECT_EQ(live_nodes, 0);
    EXPECT_EQ(word(side(2)), 0u);
    EXPECT_EQ(word(side(2) + 0x14), 0x77665500u) << "bytes +0x15..+0x17 stay";
}

TEST_F(ChrModels, ABlockWithoutPartsBindsNothingAndWritesNoPart) {
    make_block(0, 1);
    const uint32_t r = rec(8);
    set_word(r + 0x54, 0x80160000u);
    set_word(0x80160038u, 0x5555u);
    call_routine(kBind, r, kBlock);
    EXPECT_EQ(word(0x80160038u), 0x5555u);
    EXPECT_EQ(count(kNodeAlloc), 0);
}

TEST_F(ChrModels, ReleaseClearsRecordAndItsSideTable) {
    const uint32_t c = rec(3), o = rec(10);
    give_parts(c, 3);
    set_half(chain(c)[1] + 0x4A, 0x8000);
    for (uint32_t k = 0; k < 24; ++k) set_byte(side(3) + k, 0xAA);
    set_word(kObjectSides + 36, 0x99999999u);
    set_word(kObjectSides + 40, 0x88888888u);
    set_word(kObjectSides + 44, 0x77777777u);
    set_word(c + 0x18, 5);
    call_keeping(kRelease, c);
    EXPECT_EQ(count(kNodeFree), 3);
    EXPECT_EQ(live_nodes, 1) << "the node marked to survive stays";
    for (uint32_t k = 0; k < 0x80; ++k)
        if (k != 0x60) { EXPECT_EQ(byte(c + k), 0u) << k; }
    EXPECT_EQ(byte(c + 0x60), 3u);
    for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(byte(side(3) + k), k < 0x15 ? 0u : 0xAAu) << k;
    give_parts(o, 1);
    call_routine(kRelease, o);
    EXPECT_EQ(word(kObjectSides + 40), 0u);
    EXPECT_EQ(word(kObjectSides + 36), 0x99999999u);
    EXPECT_EQ(word(kObjectSides + 44), 0x77777777u);
    EXPECT_EQ(word(side(3) + 0x14) >> 8, 0xAAAAAAu);
}

TEST_F(ChrModels, SinglePartBoxAndModelSet) {
    const uint32_t r = rec(20);
    EXPECT_EQ(call_keeping(kSingle, 0), 0u);
    EXPECT_EQ(count(kNodeAlloc), 0);
    set_byte(r + 0x62, 3);
    const uint32_t n = call_routine(kSingle, r);
    EXPECT_NE(n, 0u);
    EXPECT_EQ(word(r + 0x54), n);
    EXPECT_EQ(byte(r + 0x62), 3u);
    set_byte(r + 0x62, 0);
    call_routine(kSingle, r);
    EXPECT_EQ(byte(r + 0x62), 1u);
    nodes_left = 0;
    set_byte(r + 0x62, 0);
    EXPECT_EQ(call_routine(kSingle, r), 0u);
    EXPECT_EQ(word(r + 0x54), 0u);
    EXPECT_EQ(byte(r + 0x62), 0u);

    nodes_left = 100;
    make_block(2, 3, 1, 0x10, 3);
    set_word(r + 0x50, kBlock);
    const uint32_t box = kBlock + 4 + 4 * 5 + 6 * 2;
    set_halves(box, {0x0010, 0x0030, 0x0008});
    set_half(r + 0x6A, 0x55);
    call_routine(kBox, r, 2);
    EXPECT_EQ(half(r + 0x64), 0x20u);
    EXPECT_EQ(half(r + 0x66), 0x60u);
    EXPECT_EQ(half(r + 0x68), 0x10u);
    EXPECT_EQ(half(r + 0x6A), 0u);

    give_parts(r, 2);
    calls.clear();
    call_keeping(kModelSet, r, 3);
    const uint32_t set3 = kBlock + 4 + 0x400 + 0x80 * 3;
    const std::vector<uint32_t> parts = chain(r);
    EXPECT_EQ(calls, (std::vector<Call>{{kModelMap, set3, calls[0].a1, calls[0].a2, calls[0].a3},
                                        {kModelLink, set3 + 8, parts[0] + 0x68, 0, calls[1].a3},
                                        {kModelMap, set3 + 0x80, calls[2].a1, calls[2].a2, calls[2].a3},
                                        {kModelLink, set3 + 0x88, parts[1] + 0x68, 0, calls[3].a3}}));
    set_byte(r + 0x62, 0);
    calls.clear();
    call_routine(kModelSet, r, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChrModels, SelectingTheRunningMotionKeepsFrameAndFlag) {
    const uint32_t r = rec(1);
    give_parts(r, 3);
    set_word(r + 0x50, kBlock);
    set_word(kBlock + 4 + 4 * 7, 0x80190000u);
    set_word(kMotions + 4 * 0x1B, 0x80190000u);
    set_word(kMotions + 4 * 0x1D, 0x80191000u);
    call_keeping(kOwnMotion, r, 7);
    for (uint32_t n : chain(r)) {
        EXPECT_EQ(word(n + 0x38), 0x80190000u);
        set_half(n + 0x3C, 5);
        set_half(n + 0x4A, 0x6000);
    }
    EXPECT_EQ(byte(r + 0x61), 7u);
    // The same address through the global table is the same motion.
    call_keeping(kGlobalMotion, r, 0x1B);
    for (uint32_t n : chain(r)) {
        EXPECT_EQ(half(n + 0x3C), 5u);
        EXPECT_EQ(half(n + 0x4A), 0x6000u);
    }
    EXPECT_EQ(byte(r + 0x61), 7u);
    // Another: frame 0, the flag stays set.
    call_routine(kGlobalMotion, r, 0x1D);
    for (uint32_t n : chain(r)) {
        EXPECT_EQ(word(n + 0x38), 0x80191000u);
        EXPECT_EQ(half(n + 0x3C), 0u);
        EXPECT_EQ(half(n + 0x4A), 0x6000u);
    }
    EXPECT_EQ(byte(r + 0x61), 0x1Du);
    // Frame set: frame and the end flag cleared on every part.
    call_keeping(kSetFrame, r, 9);
    for (uint32_t n : chain(r)) {
        EXPECT_EQ(half(n + 0x3C), 9u);
        EXPECT_EQ(half(n + 0x4A), 0x4000u);
    }
    // A count of 0 still records the motion number.
    set_byte(r + 0x62, 0);
    call_routine(kGlobalMotion, r, 0x1B);
    EXPECT_EQ(byte(r + 0x61), 0x1Bu);
    EXPECT_EQ(word(word(r + 0x54) + 0x38), 0x80191000u) << "no part written";
}

TEST_F(ChrModels, StepAllRunsTheStepOnEveryPartInOrder) {
    const uint32_t r = rec(0);
    give_parts(r, 4);
    call_keeping(kStepAll, r);
    std::vector<uint32_t> stepped;
    for (const Call& c : of(kAnimStep)) stepped.push_back(c.a0);
    EXPECT_EQ(stepped, chain(r));
    calls.clear();
    set_byte(r + 0x62, 0);
    call_routine(kStepAll, r);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChrModels, PartAttributesChangeTogether) {
    const uint32_t r = rec(9);
    give_parts(r, 3);
    call_keeping(kScale, r, 0x1234);
    call_keeping(kAttr, r, 0x70000000u);
    for (uint32_t n : chain(r)) {
        EXPECT_EQ(byte(n + 0x30), 0x34u);
        EXPECT_EQ(word(n + 0x68), 0x70000000u);
    }
    call_routine(kToggleDraw, r);
    call_routine(kToggleBit0, r);
    for (uint32_t n : chain(r)) {
        EXPECT_EQ(word(n + 0x68), 0xF0000000u);
        EXPECT_EQ(half(n + 0x4A), 1u);
    }
    call_routine(kToggleDraw, r);
    call_routine(kToggleBit0, r);
    for (uint32_t n : chain(r)) {
        EXPECT_EQ(word(n + 0x68), 0x70000000u);
        EXPECT_EQ(half(n + 0x4A), 0u);
    }
    set_byte(r + 0x62, 0);
    const std::vector<uint8_t> before(ram + 0x150000, ram + 0x151000);
    for (uint32_t routine : {kScale, kAttr, kToggleDraw, kToggleBit0, kSetFrame}) call_routine(routine, r, 0x77);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0x150000));
}

TEST_F(ChrModels, ScalesStepTowardTheirTargets) {
    const uint32_t r = rec(3);
    give_parts(r, 2);
    const uint32_t first = word(r + 0x54), second = chain(r)[1];
    struct Case {
        uint32_t routine;
        uint8_t from, to;
        uint32_t done;
    } cases[] = {
        {kScaleTo16, 0x0E, 0x0F, 0}, {kScaleTo16, 0x0F, 0x10, 1}, {kScaleTo16, 0x10, 0x10, 1},
        {kScaleTo16, 0x13, 0x12, 0}, {kScaleTo16, 0x11, 0x10, 1}, {kScaleTo32, 0x1F, 0x20, 1},
        {kScaleTo32, 0x10, 0x11, 0}, {kScaleTo32, 0x25, 0x20, 1},
    };
    for (const Case& k : cases) {
        set_byte(first + 0x30, k.from);
        set_byte(second + 0x30, 0x99);
        EXPECT_EQ(call_keeping(k.routine, r, first), k.done) << std::hex << k.routine << " " << int(k.from);
        EXPECT_EQ(byte(first + 0x30), k.to);
        EXPECT_EQ(byte(second + 0x30), k.to);
    }
}

TEST_F(ChrModels, RecolourSwapsOnlyMatchingColours) {
    const uint32_t part = 0x80160000u, object = 0x80161000u, prims = 0x80162000u;
    set_word(part + 0x70, object);
    set_word(object + 0x10, prims);
    set_word(object + 0x14, 3);
    for (uint32_t k = 0; k < 4; ++k) set_word(prims + 20 * k + 4, 0x2C000000u | (k == 1 ? 0x123456u : 0xABCDEFu));
    call_routine(kRecolour, part, 0xABCDEF, 0x00FF00);
    EXPECT_EQ(word(prims + 4), 0x2C00FF00u);
    EXPECT_EQ(word(prims + 24), 0x2C123456u);
    EXPECT_EQ(word(prims + 44), 0x2C00FF00u);
    EXPECT_EQ(word(prims + 64), 0x2CABCDEFu) << "only n primitives";
    call_routine(kRecolour, part, 0x01FFFFFF, 0);
    EXPECT_EQ(word(prims + 24), 0x2C123456u);
    call_routine(kRecolour, part, 0x123456, 0x7F000001u);
    EXPECT_EQ(word(prims + 24), 0x7F000001u) << "the new colour is not masked";
    set_word(object + 0x14, 0);
    call_routine(kRecolour, part, 0x00FF00, 0);
    EXPECT_EQ(word(prims + 4), 0x2C00FF00u);
}

}  // namespace
}  // namespace Tamarind::test
