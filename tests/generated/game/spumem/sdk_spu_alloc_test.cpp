// The sound RAM allocator, release and block-table compaction against a
// reference written from their description, on random runs and on the
// cases named for them; and the reverb work-area clear over the real sound
// processor and DMA channel 4 with the reverb master enable.
#include <cstring>
#include <random>

#include "spu_alloc_model.h"
#include "generated/game/spulib/spu_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kInit = 0x80076130u, kAlloc = 0x80076290u, kRelease = 0x80075CE0u, kCompact = 0x800765E4u;
constexpr uint32_t kClear = 0x80075B30u, kReverbEnable = 0x80075D7Cu;
constexpr uint32_t kAreaUsed = 0x80074588u, kWaitEvent = 0x80075CD0u;
constexpr uint32_t kCapacityWord = 0x8009D984u, kEndWord = 0x8009D988u, kTableWord = 0x8009D98Cu;
constexpr uint32_t kKeep = 0x8009D52Cu, kReverbStart = 0x8009D544u, kReverbOn = 0x8009D528u;
constexpr uint32_t kEvent = 0x8009D57Cu, kZeroes = 0x8009D580u, kReverbStarts = 0x8009D990u;
constexpr uint32_t kUnitMaskWord = 0x8009D4F4u;
constexpr uint32_t kTable = 0x80120000u;
// Entries the comparison covers: the table's capacity + 1 and what lies
// behind (zeros, so an unbounded scan ends there).
constexpr uint32_t kEntriesCompared = 48;

class SpuAllocator : public SpuMachine {
protected:
    void SetUp() override {
        SpuMachine::SetUp();
        set_word(spu::kUnitShift, 3);
        set_word(kUnitMaskWord, 7);
    }
    struct Entry {
        uint32_t address, size;
        bool operator==(const Entry& o) const { return address == o.address && size == o.size; }
    };
    Entry entry(uint32_t k) const { return {word(kTable + 8 * k), word(kTable + 8 * k + 4)}; }
    void set_entries(std::initializer_list<Entry> entries, int32_t end) {
        uint32_t k = 0;
        for (const Entry& e : entries) {
            set_word(kTable + 8 * k, e.address);
            set_word(kTable + 8 * k + 4, e.size);
            ++k;
        }
        set_word(kEndWord, static_cast<uint32_t>(end));
    }
    SpuAllocModel model_of_memory() const {
        std::vector<uint32_t> words;
        for (uint32_t i = 0; i < 2 * kEntriesCompared; ++i) words.push_back(word(kTable + 4 * i));
        SpuAllocModel m(words);
        m.end = static_cast<int32_t>(word(kEndWord));
        m.capacity = static_cast<int32_t>(word(kCapacityWord));
        m.keep = word(kKeep);
        m.reverb_start = word(kReverbStart);
        return m;
    }
    // The guest's table words, end index and capacity equal the model's.
    void expect_same(const SpuAllocModel& m, const std::string& what) const {
        EXPECT_EQ(static_cast<int32_t>(word(kEndWord)), m.end) << what;
        EXPECT_EQ(static_cast<int32_t>(word(kCapacityWord)), m.capacity) << what;
        EXPECT_EQ(word(kTableWord), kTable) << what;
        for (uint32_t i = 0; i < 2 * kEntriesCompared; ++i)
            if (word(kTable + 4 * i) != m.mem[i]) {
                ADD_FAILURE() << what << ": table word " << i << " is 0x" << std::hex << word(kTable + 4 * i)
                              << ", the model's 0x" << m.mem[i];
                return;
            }
    }
};

TEST_F(SpuAllocator, FreshTableHandsOutFromTheEndEntry) {
    EXPECT_EQ(call_routine(kInit, 0x20, kTable), 0x20u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 3u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0x7EFF0u);
    EXPECT_EQ(entry(0), (Entry{0x40001010u, 0x7EFF0u}));
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(kAlloc, 0x1000), 0x1010u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(entry(0), (Entry{0x1010u, 0x1000u}));
    EXPECT_EQ(entry(1), (Entry{0x40002010u, 0x7DFF0u}));
    EXPECT_EQ(word(kEndWord), 1u);
    // 9 bytes take 16; releasing it and the first block returns all to the
    // end entry.
    EXPECT_EQ(call_routine(kAlloc, 9), 0x2010u);
    EXPECT_EQ(entry(1), (Entry{0x2010u, 16u}));
    call_routine(kRelease, 0x2010u);
    call_routine(kRelease, 0x1010u);
    EXPECT_EQ(word(kEndWord), 0u);
    EXPECT_EQ(entry(0), (Entry{0x40001010u, 0x7EFF0u}));
}

TEST_F(SpuAllocator, InitRefusesACapacityOfZeroOrLess) {
    set_word(kTableWord, 0x1234u);
    set_word(kCapacityWord, 7);
    for (uint32_t cap : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_EQ(call_routine(kInit, cap, kTable), 0u);
        EXPECT_EQ(word(kTableWord), 0x1234u);
        EXPECT_EQ(word(kCapacityWord), 7u);
    }
}

TEST_F(SpuAllocator, RefusalsAndTheReservedReverbTop) {
    call_routine(kInit, 4, kTable);
    // The reverb work area kept from 0xF000 units (0x78000) on.
    set_word(kKeep, 1);
    set_word(kReverbStart, 0xF000);
    EXPECT_EQ(call_routine(kAlloc, 0x77000), 0xFFFFFFFFu) << "into the reverb area";
    EXPECT_EQ(call_routine(kAlloc, 0x76FF0), 0x1010u);
    EXPECT_EQ(call_routine(kAlloc, 8), 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(kAlloc, 0x80000000u), 0xFFFFFFFFu) << "a negative size";
    // An end entry smaller than the top: the difference wraps, granted.
    set_word(kReverbStart, 0);
    EXPECT_EQ(call_routine(kAlloc, 0x800), 0x78000u);
    // Releasing an address inside a block, or the same block twice, changes
    // nothing.
    const SpuAllocModel before = model_of_memory();
    call_routine(kRelease, 0x1018u);
    expect_same(before, "an address inside a block");
    call_routine(kRelease, 0x78000u);
    SpuAllocModel once = model_of_memory();
    call_routine(kRelease, 0x78000u);
    expect_same(once, "released twice");
}

TEST_F(SpuAllocator, TheLastSlotIsNeverScanned) {
    // Capacity 2: two blocks fill slots 0 and 1, the end entry sits in slot
    // 2, where the scan does not look.
    call_routine(kInit, 2, kTable);
    EXPECT_EQ(call_routine(kAlloc, 0x100), 0x1010u);
    EXPECT_EQ(call_routine(kAlloc, 0x100), 0x1110u);
    EXPECT_EQ(word(kEndWord), 2u);
    EXPECT_EQ(call_routine(kAlloc, 0x100), 0xFFFFFFFFu);
    // A free block that fits is still found; a smaller request leaves no
    // room for a remainder record.
    call_routine(kRelease, 0x1010u);
    EXPECT_EQ(call_routine(kAlloc, 0x80), 0x1010u);
    EXPECT_EQ(entry(0), (Entry{0x1010u, 0x80u}));
}

TEST_F(SpuAllocator, CompactionCases) {
    set_word(kTableWord, kTable);
    set_word(kCapacityWord, 8);
    struct Case {
        const char* what;
        std::initializer_list<Entry> entries;
        int32_t end;
        uint32_t v0;
    } const cases[] = {
        {"N below 0", {{0x80001000u, 0x10}}, -1, 0xFFFFFFF0u},
        {"only the end entry", {{0x40001010u, 0x7EFF0u}}, 0, 0xFFFFFFF8u},
        {"three free blocks in a row",
         {{0x1010, 0x10}, {0x80001020u, 0x10}, {0x80001030u, 0x20}, {0x80001050u, 0x30}, {0x2000, 0x10},
          {0x40002010u, 0x100}},
         5, 0x2000},
        {"free blocks not touching, vacant between",
         {{0x80001010u, 0x10}, {0x2FFFFFFFu, 0x55}, {0x80001030u, 0x10}, {0x1040, 0x10}, {0x40001050u, 0x100}},
         4, 0x1040},
        {"free blocks at the top", {{0x1010, 0x10}, {0x80001020u, 0x10}, {0x80001030u, 0x10}, {0x40001040u, 0x100}},
         3, 0x1010},
        {"everything free", {{0x80001010u, 0x10}, {0x80001100u, 0x10}, {0x40001200u, 0x100}}, 2, 0x120},
        {"unsorted with a size-0 entry", {{0x3000, 0x10}, {0x1010, 0}, {0x2000, 0x10}, {0x40004000u, 0x100}}, 3, 0x3000},
        {"end entry of size 0", {{0x1010, 0x10}, {0x40001020u, 0}}, 1, 0x1010},
    };
    for (const Case& k : cases) {
        for (uint32_t i = 0; i < 2 * kEntriesCompared; ++i) set_word(kTable + 4 * i, 0);
        set_entries(k.entries, k.end);
        SpuAllocModel m = model_of_memory();
        const uint32_t model_v0 = m.compact();
        EXPECT_EQ(call_routine(kCompact), k.v0) << k.what;
        EXPECT_EQ(model_v0, k.v0) << k.what;
        expect_same(m, k.what);
    }
    // Spot checks of the outcomes.
    for (uint32_t i = 0; i < 2 * kEntriesCompared; ++i) set_word(kTable + 4 * i, 0);
    set_entries({{0x1010, 0x10}, {0x80001020u, 0x10}, {0x80001030u, 0x20}, {0x80001050u, 0x30}, {0x2000, 0x10},
                 {0x40002010u, 0x100}},
                5);
    call_routine(kCompact);
    EXPECT_EQ(entry(1), (Entry{0x80001020u, 0x60u})) << "three merged into the first";
    EXPECT_EQ(entry(3), (Entry{0x40002010u, 0x100u})) << "the end entry moved down onto the first vacant slot";
    EXPECT_EQ(word(kEndWord), 3u);
}

// Random runs of allocations and releases (and now and then a fresh
// table), the routine and the model compared on every result and table
// word after each call.
TEST_F(SpuAllocator, RandomRunsEqualTheModel) {
    std::mt19937 rng(0x5B0A11C);
    int granted = 0, refused = 0, merges = 0;
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int run = 0; run < 40; ++run) {
        for (uint32_t i = 0; i < 2 * kEntriesCompared; ++i) set_word(kTable + 4 * i, 0);
        const int32_t capacity = static_cast<int32_t>(1 + pick(32));
        set_word(kKeep, pick(4) == 0 ? 1u : 0u);
        set_word(kReverbStart, 0xE000u + 0x100u * pick(0x20));
        SpuAllocModel m = model_of_memory();
        EXPECT_EQ(call_routine(kInit, static_cast<uint32_t>(capacity), kTable), m.init(capacity));
        expect_same(m, "init");
        std::vector<uint32_t> handed;
        for (int step = 0; step < 120 && !HasFailure(); ++step) {
            std::string what = "run " + std::to_string(run) + " step " + std::to_string(step);
            const uint32_t kind = pick(10);
            if (kind < 5 || handed.empty()) {
                uint32_t size;
                switch (pick(6)) {
                case 0: size = pick(8); break;
                case 1: size = 8 * (1 + pick(64)); break;
                case 2: size = pick(0x4000); break;
                case 3: size = 0x1000u * (1 + pick(0x20)); break;
                case 4: size = pick(0x80000); break;
                default: size = 0x10 + pick(0x200); break;
                }
                what += " alloc " + std::to_string(size);
                const uint32_t want = m.alloc(size);
                EXPECT_EQ(call_routine(kAlloc, size), want) << what;
                if (want != 0xFFFFFFFFu) handed.push_back(want);
                ++(want != 0xFFFFFFFFu ? granted : refused);
            } else {
                const uint32_t i = pick(static_cast<uint32_t>(handed.size()));
                uint32_t address = handed[i];
                if (pick(8) == 0) address += 8;  // not the start of a block
                else handed.erase(handed.begin() + i);
                what += " release " + std::to_string(address);
                const int32_t end_before = m.end;
                const uint32_t want = m.release(address);
                merges += m.end < end_before;
                EXPECT_EQ(call_routine(kRelease, address), want) << what;
            }
            expect_same(m, what);
        }
    }
    // The runs reached every road: blocks granted and refused, tables that
    // shrank on a release.
    EXPECT_GT(granted, 1000);
    EXPECT_GT(refused, 100);
    EXPECT_GT(merges, 100);
}

// A few calls with every interrupt check switching away and back: the
// table as plain calls leave it.
TEST_F(SpuAllocator, SwitchedCallsAgree) {
    const auto run = [&](bool switched) {
        for (uint32_t i = 0; i < 2 * kEntriesCompared; ++i) set_word(kTable + 4 * i, 0);
        const auto go = [&](uint32_t routine, uint32_t a0, uint32_t a1 = 0) {
            if (!switched) return call_routine(routine, a0, a1);
            const SwitchedCall c = switching_call(routine, a0, a1);
            EXPECT_TRUE(c.returned) << c.fatal;
            return ctx.gpr[PSX_REG_V0];
        };
        std::vector<uint32_t> out;
        go(kInit, 6, kTable);
        for (uint32_t size : {0x100u, 0x40u, 3u, 0x200u, 0x40u}) out.push_back(go(kAlloc, size));
        out.push_back(go(kRelease, 0x1110u));
        out.push_back(go(kRelease, 0x1010u));
        out.push_back(go(kAlloc, 0x80u));
        out.push_back(go(kRelease, 0x1350u));
        for (uint32_t i = 0; i < 2 * kEntriesCompared; ++i) out.push_back(word(kTable + 4 * i));
        out.push_back(word(kEndWord));
        return out;
    };
    const std::vector<uint32_t> plain = run(false);
    EXPECT_EQ(plain[0], 0x1010u);
    EXPECT_EQ(run(true), plain);
}

// ---- Reverb work area ---------------------------------------------------------------------------

class SpuReverbArea : public SpuMachine {
protected:
    void SetUp() override {
        SpuMachine::SetUp();
        set_word(spu::kUnitShift, 3);
        psx_write_word(spu::kDpcr, psx_read_word(spu::kDpcr) | 0x000B0000u);
        set_reg(spu::kControl, 0xC000);
        set_word(kEvent, 0xF1000009u);
        for (uint32_t t = 0; t < 10; ++t) set_word(kReverbStarts + 4 * t, t == 0 ? 0x1234u : 0xF000u + 0x100u * t);
        set_word(kReverbStarts + 4 * 9, 0xFF10u);
        set_word(kReverbStarts + 4 * 8, 0xF000u);
        for (uint32_t i = 0; i < 0x400; ++i) set_byte(kZeroes + i, 0);
        stub(kAreaUsed, [this](CPUState& c) {
            area_asks.push_back(c.gpr[PSX_REG_A0]);
            c.gpr[PSX_REG_V0] = area_used;
        });
        stub(kWaitEvent, [this](CPUState& c) {
            waits.push_back({c.gpr[PSX_REG_A0], word(spu::kXferMode), word(spu::kCallback)});
            c.gpr[PSX_REG_V0] = 1;
        });
        std::memset(spu_get_ram() + 0x70000, 0xAA, 0x10000);
    }
    struct Wait {
        uint32_t descriptor, method, callback;
    };
    std::vector<uint32_t> block_counts() const {
        std::vector<uint32_t> out;
        for (const Access& w : writes)
            if (w.address == spu::kBcr) out.push_back(w.value >> 16);
        return out;
    }
    std::vector<uint32_t> area_asks;
    std::vector<Wait> waits;
    uint32_t area_used = 0;
};

TEST_F(SpuReverbArea, TypeZeroClearsOneChunkAndRestoresMethodAndCallback) {
    set_word(spu::kXferMode, 1);
    set_word(spu::kCallback, 0x80012340u);
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(kClear, 0), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(area_asks, (std::vector<uint32_t>{0x1234u}));
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].descriptor, 0xF1000009u);
    EXPECT_EQ(waits[0].method, 0u) << "DMA while clearing";
    EXPECT_EQ(waits[0].callback, 0u) << "the callback parked";
    EXPECT_EQ(word(spu::kXferMode), 1u);
    EXPECT_EQ(word(spu::kCallback), 0x80012340u);
    EXPECT_EQ(block_counts(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(reg(spu::kXferAddr), 0xFFF0u);
    for (uint32_t a = 0x7FF80; a < 0x80000; ++a) ASSERT_EQ(spu_get_ram()[a], 0) << std::hex << a;
    EXPECT_EQ(spu_get_ram()[0x7FF7F], 0xAA);
}

TEST_F(SpuReverbArea, ChunksOfTheWorkArea) {
    struct Case {
        uint32_t type;
        std::vector<uint32_t> blocks;
        uint32_t from;
    } const cases[] = {
        {8, std::vector<uint32_t>(32, 16), 0x78000},  // exactly 32 chunks of 0x400
        {9, {16, 14}, 0x7F880},                       // 0x780 bytes: one chunk and a shorter one
    };
    for (const Case& k : cases) {
        std::memset(spu_get_ram() + 0x70000, 0xAA, 0x10000);
        writes.clear();
        waits.clear();
        set_word(spu::kXferMode, 0);
        EXPECT_EQ(call_routine(kClear, k.type), 0u);
        EXPECT_EQ(block_counts(), k.blocks) << k.type;
        EXPECT_EQ(waits.size(), k.blocks.size());
        EXPECT_EQ(spu_get_ram()[k.from - 1], 0xAA);
        EXPECT_EQ(spu_get_ram()[k.from], 0);
        EXPECT_EQ(spu_get_ram()[0x7FFFF], 0);
    }
}

TEST_F(SpuReverbArea, RefusedTypesAndOverlaps) {
    for (uint32_t type : {10u, 0xFFFFFFFFu, 0x80000000u})
        EXPECT_EQ(call_routine(kClear, type), 0xFFFFFFFFu) << type;
    EXPECT_TRUE(area_asks.empty());
    area_used = 1;
    EXPECT_EQ(call_routine(kClear, 3), 0xFFFFFFFFu);
    EXPECT_EQ(area_asks, (std::vector<uint32_t>{0xF300u}));
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(block_counts().empty());
}

TEST_F(SpuReverbArea, ReverbEnable) {
    set_word(kReverbStart, 0xF800);
    struct Case {
        uint32_t on, keep, used;
        uint16_t control_before, control_after;
        uint32_t result;
        bool asked;
    } const cases[] = {
        {1, 0, 1, 0xC080, 0xC000, 0, true},   // overlap: bit 7 cleared
        {1, 0, 0, 0xC000, 0xC080, 1, true},   //
        {1, 1, 1, 0xC000, 0xC080, 1, false},  // the area kept: not asked
        {0, 0, 0, 0xC0FF, 0xC07F, 0, false},  //
        {2, 0, 0, 0xC0FF, 0xC0FF, 7, false},  // nothing changes
    };
    for (const Case& k : cases) {
        set_reg(spu::kControl, k.control_before);
        set_word(kKeep, k.keep);
        set_word(kReverbOn, 7);
        area_used = k.used;
        area_asks.clear();
        EXPECT_EQ(call_routine(kReverbEnable, k.on), k.result) << k.on << k.keep << k.used;
        EXPECT_EQ(reg(spu::kControl), k.control_after);
        EXPECT_EQ(word(kReverbOn), k.result);
        EXPECT_EQ(area_asks, k.asked ? std::vector<uint32_t>{0xF800u} : std::vector<uint32_t>{});
    }
}

}  // namespace
}  // namespace Tamarind::test
