// Model data through the extended graphics library: mapping, object
// preparation into runs, the drawing walk with recording stand-ins in the
// primitive routine table, and the primitive-type routines on the machine's
// GTE: packets, links, culling, semi-transparency and the split members.
#include "generated/game/gte/gte_lib_machine.h"

#include <map>

namespace Tamarind::test {
namespace {

constexpr uint32_t kHeader = 0x80110000u;  // a model header
constexpr uint32_t kHandler = 0x80100000u;
constexpr uint32_t kPrims = 0x80120000u;
constexpr uint32_t kVerts = 0x80128000u, kNormals = 0x8012A000u;
constexpr uint32_t kOtHeader = 0x8010E9C8u;
constexpr uint32_t kPackets = 0x80140000u, kWork = 0x80100200u;
constexpr uint32_t kPrepCases = 0x800111CCu, kDrawCases = 0x80011104u;
constexpr uint32_t kRoutineTable = 0x800DCD94u, kPacketArea = 0x800DE494u;
constexpr uint32_t kSemi = 0x80119E90u;
constexpr uint32_t kStandIns = 0x80FE1000u;  // recording stand-ins of the table's routines

class GteModels : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        // Preparation cases: 0x20 (flag-sized 24/16), 0x24 (flag-sized
        // 28/20), 0x28 (32), 0x2C (44), 0x30 (36); the rest unlisted.
        for (uint32_t i = 0; i < 30; ++i) set_word(kPrepCases + 4 * i, 0x8005EC98u);
        set_word(kPrepCases + 4 * 0x00, 0x8005EC38u);
        set_word(kPrepCases + 4 * 0x04, 0x8005EC54u);
        set_word(kPrepCases + 4 * 0x08, 0x8005EC80u);
        set_word(kPrepCases + 4 * 0x0C, 0x8005EC88u);
        set_word(kPrepCases + 4 * 0x10, 0x8005EC90u);
        set_text(0x800111ACu, "bad type");
        // Drawing cases: every case entry at an index of its own.
        const uint32_t cases[] = {0x8005D654u, 0x8005D6E0u, 0x8005D724u, 0x8005D7F4u, 0x8005D858u, 0x8005D8C0u,
                                  0x8005D904u, 0x8005D948u, 0x8005D9B0u, 0x8005D9E0u, 0x8005DA38u, 0x8005DA98u,
                                  0x8005DAECu, 0x8005DB44u, 0x8005DB98u};
        for (uint32_t i = 0; i < 30; ++i) set_word(kDrawCases + 4 * i, 0x8005DC58u);
        for (uint32_t i = 0; i < 15; ++i) set_word(kDrawCases + 8 * i, cases[i]);
        set_text(0x800110E4u, "unknown type");
        // Every slot of the routine table: a stand-in that notes its slot and
        // arguments and returns the packet pointer + 8.
        for (uint32_t s = 0; s < 70; ++s) {
            const uint32_t at = kStandIns + 16 * s;
            set_word(kRoutineTable + 4 * s, at);
            stub(at, [this, s](CPUState& c) {
                Call call{s, {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]}};
                for (uint32_t k = 0; k < 4; ++k) call.args.push_back(word(c.gpr[PSX_REG_SP] + 16 + 4 * k));
                calls.push_back(call);
                const bool with = s < 64 ? (s % 8) < 6 : true;
                c.gpr[PSX_REG_V0] = (with ? c.gpr[PSX_REG_A3] : c.gpr[PSX_REG_A2]) + 8;
            });
        }
        set_word(0x8010D544u, 320);
        set_word(0x8010D548u, 240);
    }
    struct Call {
        uint32_t slot;
        std::vector<uint32_t> args;  // a0..a3, then the stack words from sp + 16
    };
    // Records of the given type bytes and flag bytes, each `size` bytes.
    uint32_t put_records(uint32_t at, const std::vector<std::pair<uint8_t, uint8_t>>& types, uint32_t size) {
        for (const auto& [type, flag] : types) {
            for (uint32_t b = 0; b < size; ++b) set_byte(at + b, 0);
            set_half(at, 0xEEEE);
            set_byte(at + 2, flag);
            set_byte(at + 3, type);
            at += size;
        }
        return at;
    }
    void set_object(uint32_t attributes, uint32_t count) {
        set_word(kHandler, attributes);
        set_word(kHandler + 8, kHeader + 8);
        set_word(kHeader + 8 + 0x00, kVerts);
        set_word(kHeader + 8 + 0x08, kNormals);
        set_word(kHeader + 8 + 0x10, kPrims);
        set_word(kHeader + 8 + 0x14, count);
    }
    std::vector<Call> calls;
};

TEST_F(GteModels, MappingTurnsOffsetsIntoAddressesOnce) {
    set_word(kHeader, 0x80000002u);
    set_word(kHeader + 4, 2);
    const uint32_t table = kHeader + 8;
    for (uint32_t e = 0; e < 2; ++e)
        for (uint32_t k = 0; k < 7; ++k) set_word(table + 28 * e + 4 * k, 0x100u * e + 4 * k);
    call_routine(0x8005E124u, kHeader);
    EXPECT_EQ(word(kHeader), 0x80000003u);
    for (uint32_t e = 0; e < 2; ++e) {
        for (uint32_t k = 0; k < 7; ++k) {
            const uint32_t plain = 0x100u * e + 4 * k;
            const bool mapped = k == 0 || k == 2 || k == 4;
            EXPECT_EQ(word(table + 28 * e + 4 * k), mapped ? plain + table : plain) << e << " " << k;
        }
    }
    EXPECT_EQ(word(table), table) << "offset 0 is the object table";
    const std::vector<uint8_t> once(ram, ram + 0x200000);
    call_routine(0x8005E124u, kHeader);
    EXPECT_TRUE(std::equal(once.begin(), once.end(), ram));
    // No entries: the flag alone.
    for (int32_t n : {0, -3}) {
        set_word(kHeader, 0);
        set_word(kHeader + 4, static_cast<uint32_t>(n));
        set_word(table, 5);
        call_routine(0x8005E124u, kHeader);
        EXPECT_EQ(word(kHeader), 1u);
        EXPECT_EQ(word(table), 5u);
    }
}

TEST_F(GteModels, PreparationCutsRuns) {
    auto prepare = [&](uint32_t count) {
        set_object(0, count);
        call_routine(0x8005EB8Cu, kHeader + 8 - 28, kHandler, 1);
        EXPECT_EQ(word(kHandler + 8), kHeader + 8);
    };
    // A, A, B, A: 2, 1, 1.
    put_records(kPrims, {{0x20, 0}, {0x20, 0}, {0x28, 0}, {0x20, 0}}, 0);
    put_records(kPrims, {{0x20, 0}, {0x20, 0}}, 16);
    put_records(kPrims + 32, {{0x28, 0}}, 32);
    put_records(kPrims + 64, {{0x20, 0}}, 16);
    prepare(4);
    EXPECT_EQ(half(kPrims), 2u);
    EXPECT_EQ(half(kPrims + 16), 0xEEEEu) << "the other records of a run keep their halfword";
    EXPECT_EQ(half(kPrims + 32), 1u);
    EXPECT_EQ(half(kPrims + 64), 1u);
    // A type and its semi-transparent twin: one record size, two runs; the
    // flag byte changes the step inside a run without splitting it.
    put_records(kPrims, {{0x24, 4}}, 28);
    put_records(kPrims + 28, {{0x24, 0}}, 20);
    put_records(kPrims + 48, {{0x26, 0}}, 20);
    put_records(kPrims + 68, {{0x24, 0}}, 20);
    prepare(4);
    EXPECT_EQ(half(kPrims), 2u);
    EXPECT_EQ(half(kPrims + 48), 1u);
    EXPECT_EQ(half(kPrims + 68), 1u);
    // Count 0: halfword 0 at the list's first record.
    set_half(kPrims, 0x5555);
    prepare(0);
    EXPECT_EQ(half(kPrims), 0u);
    // A, A, X, B, C with X unlisted: X printed three times, its run counts 3.
    put_records(kPrims, {{0x20, 0}, {0x20, 0}, {0x3C, 0}, {0x28, 0}, {0x2C, 0}}, 16);
    printed.clear();
    prepare(5);
    EXPECT_EQ(half(kPrims), 2u);
    EXPECT_EQ(half(kPrims + 32), 3u);
    EXPECT_EQ(half(kPrims + 48), 0xEEEEu);
    EXPECT_EQ(printed, (std::vector<std::string>(3, "bad type")));
}

TEST_F(GteModels, DrawingChoosesLightingIndexAndDivision) {
    // One run of type 0x24 (jump-table entry 2: group 1 with normals).
    put_records(kPrims, {{0x24, 0}, {0x24, 0}}, 20);
    set_half(kPrims, 2);
    struct Case {
        uint32_t attributes, mode;
        uint32_t slot;
        bool work;
    } cases[] = {
        {0x60 | 0x08, 0, 8 + 2, false},        // bit 6 wins
        {0x20 | 0x10, 1, 8 + 0, false},        // own light mode 2
        {0x20 | 0x08, 0, 8 + 1, false},        // own light mode 1
        {0x00, 1, 8 + 1, false},               // the drawing mode word
        {0x00, 2, 8 + 0, false},
        {0x00, 3, 8 + 0, false},
        {5u << 9, 1, 8 + 3 + 1, true},         // division
        {(5u << 9) | 0x40, 0, 8 + 3 + 2, true},
    };
    for (const Case& c : cases) {
        set_object(c.attributes | 0x40000000u, 2);
        set_word(0x8012A9E8u, c.mode);
        set_word(kPacketArea, kPackets);
        for (uint32_t k = 0; k < 3; ++k) set_word(kWork + 4 * k, 0xA5A5A5A5u);
        calls.clear();
        call_routine(0x8005D4B4u, kHandler, kOtHeader, 6, kWork);
        ASSERT_EQ(calls.size(), 1u) << std::hex << c.attributes;
        EXPECT_EQ(calls[0].slot, c.slot) << std::hex << c.attributes;
        EXPECT_EQ(calls[0].args, (std::vector<uint32_t>{kPrims, kVerts, kNormals, kPackets, 2, 6, kOtHeader, kWork}));
        EXPECT_EQ(word(kPacketArea), kPackets + 8);
        EXPECT_EQ(word(kWork), c.work ? 5u : 0xA5A5A5A5u);
        if (c.work) {
            EXPECT_EQ(word(kWork + 4), 320u);
            EXPECT_EQ(word(kWork + 8), 240u);
        }
        EXPECT_EQ(word(kSemi), 1u);
        EXPECT_EQ(word(0x8012B320u), c.attributes >> 9 & 7);
    }
    // Not drawn: nothing written.
    set_object(0x80000078u, 2);
    set_word(0x800DAFD8u, 9);
    calls.clear();
    call_routine(0x8005D4B4u, kHandler, kOtHeader, 6, kWork);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word(0x800DAFD8u), 9u);
    // No records: the attribute words, no call.
    set_object(0x18, 0);
    call_routine(0x8005D4B4u, kHandler, kOtHeader, 6, kWork);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word(0x800DAFD8u), 3u);
}

TEST_F(GteModels, DrawingWalksRunsByTheirCases) {
    // 0x20 and 0x22 share an entry; flag 4 on case 0x8005D654 steps 24; a
    // run without normal indices; records of every size.
    uint32_t at = kPrims;
    struct Run {
        uint8_t type, flag;
        uint16_t n;
        uint32_t size, slot;
        bool with;
    } runs[] = {
        {0x20, 0, 2, 16, 0, true},   {0x22, 4, 1, 24, 64, true}, {0x26, 4, 2, 28, 67, true},
        {0x30, 0, 1, 16, 6, false},  {0x3A, 0, 1, 36, 3 * 8 + 6, false},
    };
    uint32_t total = 0;
    for (const Run& r : runs) {
        for (uint16_t i = 0; i < r.n; ++i) at = put_records(at, {{r.type, r.flag}}, r.size);
        set_half(at - r.size * r.n, r.n);
        total += r.n;
    }
    set_object(0, total);
    set_word(kPacketArea, kPackets);
    call_routine(0x8005D4B4u, kHandler, kOtHeader, 0, 0);
    ASSERT_EQ(calls.size(), 5u);
    uint32_t first = kPrims, packets = kPackets;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[i].slot, runs[i].slot) << i;
        EXPECT_EQ(calls[i].args[0], first) << i;
        if (runs[i].with) {
            EXPECT_EQ(calls[i].args[3], packets);
            EXPECT_EQ(calls[i].args[4], runs[i].n);
        } else {
            EXPECT_EQ(calls[i].args[2], packets);
            EXPECT_EQ(calls[i].args[3], runs[i].n);
            EXPECT_EQ(calls[i].args[5], kOtHeader);
        }
        first += runs[i].size * runs[i].n;
        packets += 8;
    }
    EXPECT_EQ(word(kPacketArea), packets);
    // An unknown type: one report, and the object's walk ends.
    put_records(kPrims, {{0x20, 0}}, 16);
    set_half(kPrims, 1);
    put_records(kPrims + 16, {{0x1F, 0}}, 16);
    set_half(kPrims + 16, 1);
    put_records(kPrims + 32, {{0x20, 0}}, 16);
    set_half(kPrims + 32, 1);
    set_object(0, 3);
    calls.clear();
    printed.clear();
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    call_routine(0x8005D4B4u, kHandler, kOtHeader, 0, 0);
    EXPECT_EQ(printed, std::vector<std::string>{"unknown type"});
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    set_word(kPrims + 16, 0x40000001u);  // type 0x40: past the table
    calls.clear();
    call_routine(0x8005D4B4u, kHandler, kOtHeader, 0, 0);
    EXPECT_EQ(printed.size(), 2u);
}

}  // namespace
}  // namespace Tamarind::test
