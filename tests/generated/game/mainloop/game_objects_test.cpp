// The game's scene-node pool and its five chained lists against a C++ model
// on random take and release runs, the release's field clear, the node copy,
// the word copy and effect slot start, and the bank fix-ups.
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "generated/game/game_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHeads = 0x800EAD00u, kFreeHead = 0x8010ED2Cu, kNode = 0xCCu;
constexpr uint32_t kTake = 0x80013BF8u, kRelease = 0x80013C90u, kWalkAll = 0x800141A4u, kWalkFrom = 0x80014204u;

uint32_t head(uint32_t k) { return kHeads + kNode * k; }

// The model: the records of each list in order, the free records in the
// order they are handed out, and the records that keep themselves.
struct PoolModel {
    std::vector<uint32_t> lists[5];
    std::vector<uint32_t> free;
    std::set<uint32_t> keep;

    PoolModel() {
        for (uint32_t i = 0; i < 191; ++i) free.push_back(kFreeHead + kNode * (i + 1));
    }
    uint32_t take(uint32_t k) {
        if (free.empty()) return 0;
        const uint32_t n = free.front();
        free.erase(free.begin());
        lists[k].push_back(n);
        return n;
    }
    void release(uint32_t n) {
        if (keep.count(n)) return;
        for (auto& l : lists) l.erase(std::remove(l.begin(), l.end(), n), l.end());
        free.insert(free.begin(), n);
    }
    std::vector<uint32_t> chain() const {
        std::vector<uint32_t> c;
        for (uint32_t k = 0; k < 5; ++k) {
            c.push_back(head(k));
            c.insert(c.end(), lists[k].begin(), lists[k].end());
        }
        return c;
    }
    // The walk from head k: every record but the chain's last element.
    void walk(uint32_t k) {
        std::vector<uint32_t> c = chain();
        const auto from = std::find(c.begin(), c.end(), head(k));
        for (auto it = from; it + 1 < c.end(); ++it)
            if ((*it - kHeads) % kNode != 0 || *it >= head(5)) release(*it);
    }
};

class GameObjects : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        // The pool as the start-up builds it.
        set_word(0x8009DCECu, 0x80141000u);
        call_routine(0x80012CA8u, 0x800CE2ACu);
    }
    // The guest chain from head 0 and the free list, checking each link back.
    void expect_matches(const PoolModel& m, const char* when) {
        std::vector<uint32_t> chain;
        uint32_t prev = 0;
        for (uint32_t e = kHeads; e != 0 && chain.size() < 400; e = word(e + 4)) {
            const bool is_head = e >= kHeads && e < head(5) && (e - kHeads) % kNode == 0;
            if (!is_head) { ASSERT_EQ(word(e), prev) << when << ": back link of " << std::hex << e; }
            chain.push_back(e);
            prev = e;
        }
        ASSERT_EQ(chain, m.chain()) << when;
        for (uint32_t k = 0; k < 5; ++k)
            ASSERT_EQ(word(head(k)), m.lists[k].empty() ? head(k) : m.lists[k].back()) << when << " head " << k;
        std::vector<uint32_t> free;
        for (uint32_t e = word(kFreeHead + 4); e != 0 && free.size() < 200; e = word(e + 4)) free.push_back(e);
        ASSERT_EQ(free, m.free) << when;
    }
};

TEST_F(GameObjects, PoolAndListsEqualTheModelOnRandomRuns) {
    PoolModel m;
    expect_matches(m, "start");
    std::mt19937 rng(77);
    for (int op = 0; op < 3000; ++op) {
        const uint32_t choice = rng() % 100;
        if (choice < 55) {
            const uint32_t k = rng() % 5;
            const uint32_t got = call_routine(kTake, k);
            ASSERT_EQ(got, m.take(k)) << op;
            if (got && rng() % 8 == 0) {
                set_half(got + 0x4A, 0x8000);
                m.keep.insert(got);
            }
        } else if (choice < 97) {
            std::vector<uint32_t> used;
            for (auto& l : m.lists) used.insert(used.end(), l.begin(), l.end());
            if (used.empty()) continue;
            const uint32_t n = used[rng() % used.size()];
            call_routine(kRelease, n);
            m.release(n);
        } else if (choice < 99) {
            const uint32_t k = rng() % 5;
            call_routine(kWalkFrom, k);
            m.walk(k);
        } else {
            call_routine(kWalkAll);
            m.walk(0);
        }
        expect_matches(m, "run");
        if (HasFatalFailure()) {
            ADD_FAILURE() << "operation " << op;
            return;
        }
    }
    // Empty pool: nothing changes.
    while (!m.free.empty()) ASSERT_EQ(call_routine(kTake, 2), m.take(2));
    EXPECT_EQ(call_routine(kTake, 1), 0u);
    expect_matches(m, "empty pool");
}

TEST_F(GameObjects, ReleaseClearsItsFieldsAndCopyKeepsTheLinks) {
    const uint32_t n = call_routine(kTake, 3);
    for (uint32_t i = 8; i < kNode; ++i) set_byte(n + i, 0xEE);
    set_half(n + 0x4A, 0x4000);
    call_routine(kRelease, n);
    const std::set<uint32_t> untouched = {0x56, 0x57, 0x6C, 0x6D, 0x6E, 0x6F, 0x74, 0x75, 0x76, 0x77};
    for (uint32_t i = 8; i < kNode; ++i)
        EXPECT_EQ(byte(n + i), untouched.count(i) || i >= 0x7C ? 0xEE : 0) << std::hex << i;
    // The clear on its own does the same stores.
    for (uint32_t i = 8; i < kNode; ++i) set_byte(0x80135000u + i, 0xEE);
    call_routine(0x80013A28u, 0x80135000u);
    for (uint32_t i = 8; i < kNode; ++i) EXPECT_EQ(byte(0x80135000u + i), byte(n + i)) << std::hex << i;

    const uint32_t a = call_routine(kTake, 0), b = call_routine(kTake, 0);
    for (uint32_t i = 8; i < kNode; ++i) set_byte(b + i, static_cast<uint8_t>(i));
    const uint32_t links[2] = {word(a), word(a + 4)};
    call_routine(0x800139C0u, a, b);
    EXPECT_EQ(word(a), links[0]);
    EXPECT_EQ(word(a + 4), links[1]);
    for (uint32_t i = 8; i < kNode; ++i) EXPECT_EQ(byte(a + i), i) << std::hex << i;
}

TEST_F(GameObjects, WordCopyAndEffectSlotStart) {
    for (uint32_t i = 0; i < 6; ++i) set_word(0x80136000u + 4 * i, 0x1000u + i);
    ctx.gpr[PSX_REG_V0] = 0x77;
    for (auto [dst, src, n] : {std::tuple{0u, 0x80136000u, 3u}, {0x80137000u, 0u, 3u}, {0x80137000u, 0x80136000u, 0u}}) {
        call_routine(0x8001391Cu, dst, src, n);
        EXPECT_EQ(word(0x80137000u), 0u) << "nothing written";
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x77u);
    }
    call_routine(0x8001391Cu, 0x80137000u, 0x80136000u, 5);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(word(0x80137000u + 4 * i), 0x1000u + i);
    EXPECT_EQ(word(0x80137014u), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    // Overlapping upwards repeats the source words.
    call_routine(0x8001391Cu, 0x80136004u, 0x80136000u, 3);
    EXPECT_EQ(word(0x8013600Cu), 0x1000u);

    for (uint32_t i = 0; i < 12; ++i) set_byte(0x800EB2E8u + 12 * 5 + i, 0x99);
    call_routine(0x80013964u, 5, 0x80138000u);
    EXPECT_EQ(word(0x800EB2E8u + 60), 0x80138000u);
    EXPECT_EQ(word(0x800EB2E8u + 64), 0u);
    EXPECT_EQ(word(0x800EB2E8u + 68), 0u);
    call_routine(0x80013964u, 5, 0);
    EXPECT_EQ(word(0x800EB2E8u + 60), 0u) << "0 frees the slot";
}

TEST_F(GameObjects, RelocatingTwiceAddsTwiceAndMirroringTwiceRestoresX) {
    constexpr uint32_t Bank = 0x80139000u;
    // Header: 2 entries in table A, 1 in table B; offsets from the bank.
    set_halves(Bank, {2, 1});
    set_word(Bank + 8, 0x40);
    set_word(Bank + 0xC, 0x20);
    set_word(Bank + 0x10, 0x28);
    set_word(Bank + 0x20, 0x40);
    set_word(Bank + 0x24, 0x80);
    set_word(Bank + 0x28, 0x40);
    // Element 0: 2 records; element 1: no records.
    set_halves(Bank + 0x40, {2, 0, 0, 0x10});
    set_halves(Bank + 0x4C, {0x08, 0, 0xFF << 8, 0x0E});  // x 8, byte +4 0x00, +5 0xFF, width 14
    set_halves(Bank + 0x58, {0x30, 0, 0x12FF, 0xFFF0});  // x 0x30, +4 0xFF, +5 0x12, width -16
    set_halves(Bank + 0x80, {0, 0, 0, 0x22});
    call_routine(0x80013DC4u, Bank, Bank);
    EXPECT_EQ(word(Bank + 8), Bank + 0x40);
    EXPECT_EQ(word(Bank + 0x20), Bank + 0x40);
    EXPECT_EQ(word(Bank + 0x24), Bank + 0x80);
    EXPECT_EQ(word(Bank + 0x28), Bank + 0x40);
    // Nothing marks a bank as relocated: a second relocation adds the base
    // again (counts 0 here, so only the header words move).
    constexpr uint32_t Empty = 0x8013A000u;
    set_halves(Empty, {0, 0});
    set_word(Empty + 8, 0x40);
    set_word(Empty + 0xC, 0x20);
    set_word(Empty + 0x10, 0x28);
    call_routine(0x80013DC4u, Empty, 0x300);
    call_routine(0x80013DC4u, Empty, 0x300);
    EXPECT_EQ(word(Empty + 8), 0x640u);
    EXPECT_EQ(word(Empty + 0xC), 0x620u);
    EXPECT_EQ(word(Empty + 0x10), 0x628u);
    const uint16_t x0 = half(Bank + 0x4C), x1 = half(Bank + 0x58), e0 = half(Bank + 0x46), e1 = half(Bank + 0x86);
    call_routine(0x80013E74u, Bank);
    EXPECT_EQ(half(Bank + 0x4C), 0x80 - 14 - 8);
    EXPECT_EQ(half(Bank + 0x46), 0x80 - 0x10);
    EXPECT_EQ(half(Bank + 0x86), 0x80 - 0x22) << "an element without records: only its x";
    // c = 0xFF, width 14: ((0xFF + 16) & ~15) - 15 - 1 = 0x10F - 15 - 1 (mod 256).
    EXPECT_EQ(byte(Bank + 0x4C + 5), static_cast<uint8_t>(((0xFF + 16) & ~15) - 15 - 14 / 8));
    EXPECT_EQ(byte(Bank + 0x58 + 5), static_cast<uint8_t>(((0x12 + 16) & ~15) - 2 - (-16 / 8)));
    call_routine(0x80013E74u, Bank);
    EXPECT_EQ(half(Bank + 0x4C), x0);
    EXPECT_EQ(half(Bank + 0x58), x1);
    EXPECT_EQ(half(Bank + 0x46), e0);
    EXPECT_EQ(half(Bank + 0x86), e1);
    // Byte +4 raised, 0xFF wrapping to 0.
    call_routine(0x80013F38u, Bank);
    EXPECT_EQ(byte(Bank + 0x4C + 4), 0x01);
    EXPECT_EQ(byte(Bank + 0x58 + 4), 0x00);
}

}  // namespace
}  // namespace Tamarind::test
