// ROM block routines against reference models, the Shell sort against the
// same algorithm on the host, the start-up call lists and the fixed
// routines.
#include "bios_machine.h"

#include <vector>

extern "C" {
void Zovirarodu_func_1FC085D8(CPUState* ctx);
void Zovirarodu_func_1FC08330(CPUState* ctx);
void Zovirarodu_func_1FC083B0(CPUState* ctx);
}

namespace Tamarind::test {
namespace {

class RomMemory : public BiosMachine {
protected:
    static constexpr uint32_t kBuf = 0x80120000u;
    template <typename... Args>
    uint32_t rcall(uint32_t routine, Args... args) {
        return call_routine(routine, static_cast<uint32_t>(args)...);
    }
    void fill_pattern(uint32_t at, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) ram[off(at + i)] = static_cast<uint8_t>(0x10 + i);
    }
    std::vector<uint8_t> bytes(uint32_t at, uint32_t n) const {
        return std::vector<uint8_t>(ram + off(at), ram + off(at) + n);
    }
};

// The copies against a byte-at-a-time reference on a host buffer.
TEST_F(RomMemory, CopiesMatchTheirReference) {
    struct Case {
        bool overlap_safe;
        uint32_t dst, src, n;
    } cases[] = {{false, 0x40, 0x00, 0x20}, {false, 0x01, 0x00, 0x10}, {true, 0x01, 0x00, 0x10},
                 {true, 0x00, 0x01, 0x10},  {true, 0x08, 0x08, 0x10},  {true, 0x20, 0x00, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> model(0x80);
        for (uint32_t i = 0; i < model.size(); ++i) model[i] = static_cast<uint8_t>(0x10 + i);
        fill_pattern(kBuf, 0x80);
        if (c.overlap_safe && c.dst > c.src) {
            for (uint32_t i = c.n; i-- > 0;) model[c.dst + i] = model[c.src + i];
        } else if (c.dst != c.src) {
            for (uint32_t i = 0; i < c.n; ++i) model[c.dst + i] = model[c.src + i];
        }
        const uint32_t v0 = rcall(c.overlap_safe ? 0x1FC08604u : 0x1FC085D8u, kBuf + c.dst, kBuf + c.src, c.n);
        EXPECT_EQ(v0, kBuf + c.dst);
        EXPECT_EQ(bytes(kBuf, 0x80), model) << c.overlap_safe << " " << c.dst << " " << c.src;
    }
    // One byte up: the forward copy repeats the first byte.
    EXPECT_EQ(bytes(kBuf, 4), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
}

TEST_F(RomMemory, CompareIsUnsignedAndFillStoresTheLowByte) {
    struct Case {
        std::vector<uint8_t> a, b;
        uint32_t n, expect;
    } cases[] = {{{0x80}, {0x7F}, 1, 1},        {{0x7F}, {0x80}, 1, 0xFFFFFFFFu},
                 {{1, 2, 3}, {1, 2, 4}, 3, 0xFFFFFFFFu}, {{1, 2, 3}, {1, 2, 4}, 2, 0},
                 {{9}, {1}, 0, 0}};
    for (const Case& c : cases) {
        std::memcpy(ram + off(kBuf), c.a.data(), c.a.size());
        std::memcpy(ram + off(kBuf + 0x100), c.b.data(), c.b.size());
        EXPECT_EQ(rcall(0x1FC08674u, kBuf, kBuf + 0x100, c.n), c.expect);
    }
    fill_pattern(kBuf, 0x10);
    EXPECT_EQ(rcall(0x1FC086C4u, kBuf + 2, 0x1A5, 5), kBuf + 2);
    EXPECT_EQ(bytes(kBuf, 8), (std::vector<uint8_t>{0x10, 0x11, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0x17}));
    EXPECT_EQ(rcall(0x1FC086C4u, kBuf, 0, 0), kBuf);
    EXPECT_EQ(byte(kBuf), 0x10);
}

// The sort as the ROM does it, on host words.
int ref_shell_sort(std::vector<int32_t>& v) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    int calls = 0;
    if (n <= 1) return 0;
    const uint32_t q = (n - 1) / 3;
    uint32_t h = 0;
    while (h < q) h = 3 * h + 1;
    for (uint32_t gap = h; gap != 0; gap = (gap - 1) / 3) {
        for (uint32_t i = gap; i < n; ++i) {
            for (uint32_t j = i; j >= gap; j -= gap) {
                ++calls;
                if (v[j - gap] - v[j] <= 0) break;
                std::swap(v[j - gap], v[j]);
            }
        }
    }
    return calls;
}

TEST_F(RomMemory, ShellSortMatchesTheReference) {
    int calls = 0;
    stub(0x8007A000u, [&](CPUState& c) {
        ++calls;
        int32_t a, b;
        std::memcpy(&a, ram + off(c.gpr[PSX_REG_A0]), 4);
        std::memcpy(&b, ram + off(c.gpr[PSX_REG_A1]), 4);
        c.gpr[PSX_REG_V0] = static_cast<uint32_t>(a - b);
    });
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 14u, 16u, 41u}) {
        std::vector<int32_t> v(n);
        for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>((i * 7919u) % 23u) - 11;
        if (n) std::memcpy(ram + off(kBuf), v.data(), 4 * n);  // an empty vector's data may be null
        std::vector<int32_t> expect = v;
        const int expect_calls = ref_shell_sort(expect);
        calls = 0;
        const uint32_t s7 = ctx.gpr[PSX_REG_S0 + 7] = 0x77u;
        rcall(0x1FC08478u, kBuf, n, 4, 0x8007A000u);
        std::vector<int32_t> got(n);
        if (n) std::memcpy(got.data(), ram + off(kBuf), 4 * n);
        EXPECT_EQ(got, expect) << n;
        EXPECT_EQ(calls, expect_calls) << n;
        EXPECT_EQ(ctx.gpr[PSX_REG_S0 + 7], s7);
        if (n == 2 || n == 3) {
            EXPECT_EQ(calls, 0);
        }
    }
    // Element size 0: nothing compared.
    calls = 0;
    rcall(0x1FC08478u, kBuf, 8, 0, 0x8007A000u);
    EXPECT_EQ(calls, 0);
}

TEST_F(RomMemory, StartupCallListsAndFixedRoutines) {
    int called = 0;
    counting_stub(0x8007B000u, &called, 0);
    set_word(0x4B88, 0x4B4Bu);
    for (uint32_t word : {0u, 0x8007B000u}) {
        std::memcpy(bios_rom + 0x80, &word, 4);
        rcall(0x1FC083B8u, 0, 0, 0);
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0x4B4Bu);
    }
    EXPECT_EQ(called, 1);
    // Empty routines charge two ROM instructions.
    ctx.gpr[PSX_REG_RA] = 0x80010000u;
    EXPECT_EQ(run_native(Zovirarodu_func_1FC08330), 10u);
    EXPECT_EQ(run_native(Zovirarodu_func_1FC083B0), 10u);
    EXPECT_EQ(ctx.pc, 0x80010000u);
    // A ROM loop of five instructions with one byte load charges 27 a pass.
    ctx.gpr[PSX_REG_A0] = kBuf;
    ctx.gpr[PSX_REG_A1] = kBuf + 0x100;
    ctx.gpr[PSX_REG_A2] = 1;
    const uint64_t one = run_native(Zovirarodu_func_1FC085D8);
    ctx.gpr[PSX_REG_A2] = 2;
    EXPECT_EQ(run_native(Zovirarodu_func_1FC085D8) - one, 27u);
}

}  // namespace
}  // namespace Tamarind::test
