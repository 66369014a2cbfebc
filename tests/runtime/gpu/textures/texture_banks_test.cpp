// Mod texture banks: definitions within the 256 MiB budget,
// forgetting ranges, the on-demand resolver and its guard against
// re-entrance, packet memory and the bank a packet carries, precise geometry
// behind a packet, batching, and what a session start keeps.
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/mod_arena.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/textures/texture_banks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class ModTextureBanks : public ::testing::Test {
protected:
    void SetUp() override {
        mod_texture_banks_clear();
        psx_mod_memory_reset_session();
    }
    void TearDown() override {
        mod_texture_banks_clear();
        psx_mod_memory_reset_session();
        psx_set_host_output_scope_query(nullptr);
    }
};

std::vector<uint16_t> pixels(size_t words, uint16_t fill) { return std::vector<uint16_t>(words, fill); }

TEST_F(ModTextureBanks, DefinitionsStayWithinTheBudget) {
    const std::vector<uint16_t> a = pixels(4 * 2, 0x7FFF);
    ASSERT_EQ(psx_mod_define_texture_bank(5, 4, 2, a.data()), 1);
    ASSERT_EQ(psx_mod_forget_texture_bank_range(5, 1), 1);

    // 256 banks of 1024x512 take the whole 256 MiB; redefining one as it is
    // counts nothing, and forgetting one makes room again.
    const std::vector<uint16_t> big = pixels(1024 * 512, 0x1234);
    for (unsigned id = 1; id <= 256; ++id) ASSERT_EQ(psx_mod_define_texture_bank(id, 1024, 512, big.data()), 1) << id;
    EXPECT_EQ(psx_mod_define_texture_bank(100, 1024, 512, big.data()), 1);
    EXPECT_EQ(psx_mod_define_texture_bank(257, 1024, 512, big.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(257, 1, 1, big.data()), 0);
    ASSERT_EQ(psx_mod_forget_texture_bank_range(1, 1), 1);
    EXPECT_EQ(psx_mod_define_texture_bank(257, 1024, 512, big.data()), 1);
}

TEST_F(ModTextureBanks, ForgettingRanges) {
    const std::vector<uint16_t> p = pixels(1, 1);
    ASSERT_EQ(psx_mod_define_texture_bank(0xFFFF, 1, 1, p.data()), 1);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(0, 1), 0);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(1, 0), 0);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(65535, 2), 0);
    int32_t w = 0, h = 0;
    EXPECT_NE(mod_texture_bank_pixels(0xFFFF, &w, &h), nullptr);
    EXPECT_EQ(psx_mod_forget_texture_bank_range(1, 65535), 1);
    EXPECT_EQ(mod_texture_bank_pixels(0xFFFF, &w, &h), nullptr);
}

int g_resolver_calls = 0;
const uint16_t* g_nested = reinterpret_cast<const uint16_t*>(1);
int g_refused_inside = -1;

TEST_F(ModTextureBanks, ResolverFillsMissingBanksOnceAtATime) {
    g_resolver_calls = 0;
    psx_mod_set_texture_bank_resolver([](unsigned id) {
        ++g_resolver_calls;
        int32_t w = 0, h = 0;
        g_nested = mod_texture_bank_pixels(id + 1, &w, &h);  // another missing bank: no second call
        g_refused_inside = psx_mod_forget_texture_bank_range(1, 1) + mod_texture_banks_reset_session();
        const uint16_t texel = static_cast<uint16_t>(id);
        psx_mod_define_texture_bank(id, 1, 1, &texel);
    });
    int32_t w = 0, h = 0;
    const uint16_t* got = mod_texture_bank_pixels(9, &w, &h);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], 9);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(g_resolver_calls, 1);
    EXPECT_EQ(g_nested, nullptr);
    EXPECT_EQ(g_refused_inside, 0);
    // Defined now: no further call.
    EXPECT_NE(mod_texture_bank_pixels(9, &w, &h), nullptr);
    EXPECT_EQ(g_resolver_calls, 1);
    psx_mod_set_texture_bank_resolver(nullptr);
    EXPECT_EQ(mod_texture_bank_pixels(11, &w, &h), nullptr);
    EXPECT_EQ(g_resolver_calls, 1);
}

// A shaded textured triangle (GP0 0x34) carrying a bank in bytes 15 and 27.
std::vector<uint32_t> triangle(uint8_t command, uint8_t low, uint8_t high) {
    std::vector<uint32_t> p(9, 0x00101010u);
    p[0] = uint32_t{command} << 24 | 0x808080u;
    p[3] = uint32_t{low} << 24 | 0x808080u;
    p[6] = uint32_t{high} << 24 | 0x808080u;
    return p;
}

TEST_F(ModTextureBanks, PacketsInPacketMemoryCarryTheirBank) {
    const uint32_t at = psx_mod_alloc_texture_packet_memory(72, 4);
    ASSERT_NE(at, 0u);
    const std::vector<uint32_t> p = triangle(0x34, 0x12, 0x34);
    EXPECT_EQ(mod_texture_packet_bank(at, p.data(), 9), 0x3412);
    EXPECT_EQ(mod_texture_packet_bank(at + 36, p.data(), 9), 0x3412) << "the last packet that fits";
    EXPECT_EQ(mod_texture_packet_bank(at + 40, p.data(), 9), 0);
    EXPECT_EQ((mod_texture_packet_bank((at & 0x1FFFFFFFu) | 0xA0000000u, p.data(), 9)), 0x3412);
    EXPECT_EQ(mod_texture_packet_bank(at - 4, p.data(), 9), 0);
    EXPECT_EQ(mod_texture_packet_bank(at, p.data(), 8), 0);
    EXPECT_EQ(mod_texture_packet_bank(at, triangle(0x37, 1, 0).data(), 9), 1);
    EXPECT_EQ(mod_texture_packet_bank(at, triangle(0x30, 1, 0).data(), 9), 0) << "untextured";
    EXPECT_EQ(mod_texture_packet_bank(at, triangle(0x34, 0, 0).data(), 9), 0);
    EXPECT_EQ(mod_texture_packet_bank(0x80010000u, p.data(), 9), 0) << "main RAM";
}

TEST_F(ModTextureBanks, PacketMemoryRefusals) {
    EXPECT_EQ(psx_mod_alloc_texture_packet_memory(39, 4), 0u);
    psx_set_host_output_scope_query([] { return 1; });
    EXPECT_EQ(psx_mod_alloc_texture_packet_memory(40, 4), 0u);
    psx_set_host_output_scope_query(nullptr);
    for (int i = 0; i < 16; ++i) ASSERT_NE(psx_mod_alloc_texture_packet_memory(40, 4), 0u) << i;
    EXPECT_EQ(psx_mod_alloc_texture_packet_memory(40, 4), 0u);
    // A reset forgets the areas.
    ASSERT_EQ(mod_texture_banks_reset_session(), 1);
    EXPECT_NE(psx_mod_alloc_texture_packet_memory(40, 4), 0u);
}

void write_precision(uint32_t at, const std::vector<float>& values, uint32_t mark = 0x48545031u) {
    std::vector<uint8_t> bytes(40);
    std::memcpy(bytes.data(), &mark, 4);
    std::memcpy(bytes.data() + 4, values.data(), 36);
    ASSERT_EQ(psx_mod_write_gpu_draw_memory(at + 36, bytes.data(), 40), 1);
}

TEST_F(ModTextureBanks, PreciseGeometryBehindAPacket) {
    const uint32_t at = psx_mod_alloc_texture_packet_memory(80, 4);
    ASSERT_NE(at, 0u);
    const std::vector<float> good = {0.5f, 1.0f, 0.25f, -2048.0f, 2048.0f, 1.5f, -3.25f, 0.0f, 100.0f};
    write_precision(at, good);
    float weights[3] = {}, coords[6] = {};
    ASSERT_EQ(mod_texture_packet_precision(at, weights, coords), 1);
    EXPECT_EQ(std::vector<float>(weights, weights + 3), std::vector<float>(good.begin(), good.begin() + 3));
    EXPECT_EQ(std::vector<float>(coords, coords + 6), std::vector<float>(good.begin() + 3, good.end()));
    EXPECT_EQ(mod_texture_packet_precision(at + 4, weights, coords), 0) << "past the area's end";

    struct Case {
        const char* name;
        size_t index;
        float value;
    };
    const Case cases[] = {
        {"weight 0", 0, 0.0f},
        {"weight above 1", 2, 1.0001f},
        {"coordinate 3000", 4, 3000.0f},
        {"coordinate below -2048", 8, -2048.5f},
        {"NaN", 1, std::numeric_limits<float>::quiet_NaN()},
        {"infinity", 6, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> bad = good;
        bad[c.index] = c.value;
        write_precision(at, bad);
        EXPECT_EQ(mod_texture_packet_precision(at, weights, coords), 0);
    }
    write_precision(at, good, 0x48545030u);
    EXPECT_EQ(mod_texture_packet_precision(at, weights, coords), 0) << "no mark";

    // An area of 79 bytes is too short for geometry, whatever it holds.
    const uint32_t short_area = psx_mod_alloc_texture_packet_memory(79, 4);
    ASSERT_NE(short_area, 0u);
    write_precision(short_area, good);
    EXPECT_EQ(mod_texture_packet_precision(short_area, weights, coords), 0);
}

TEST_F(ModTextureBanks, BatchingAndSessions) {
    psx_mod_set_texture_bank_batching(1);
    EXPECT_EQ(mod_texture_bank_batchable(1, 0, 0), 1);
    EXPECT_EQ(mod_texture_bank_batchable(1, 0, 1), 1);
    EXPECT_EQ(mod_texture_bank_batchable(1, 0, 3), 1);
    EXPECT_EQ(mod_texture_bank_batchable(1, 0, 2), 0);
    EXPECT_EQ(mod_texture_bank_batchable(1, 0, -1), 0) << "opaque";
    EXPECT_EQ(mod_texture_bank_batchable(1, 1, 0), 0);
    EXPECT_EQ(mod_texture_bank_batchable(0, 0, 0), 0);

    const uint16_t texel = 1;
    ASSERT_EQ(psx_mod_define_texture_bank(3, 1, 1, &texel), 1);
    const uint32_t at = psx_mod_alloc_texture_packet_memory(40, 4);
    const std::vector<uint32_t> p = triangle(0x34, 3, 0);
    EXPECT_EQ(mod_texture_banks_begin_session(0), 1);
    int32_t w = 0, h = 0;
    EXPECT_NE(mod_texture_bank_pixels(3, &w, &h), nullptr) << "kept into the next session";
    EXPECT_EQ(mod_texture_packet_bank(at, p.data(), 9), 3);

    g_psx_render_pass_active = 1;
    EXPECT_EQ(mod_texture_banks_begin_session(1), 0);
    g_psx_render_pass_active = 0;
    EXPECT_NE(mod_texture_bank_pixels(3, &w, &h), nullptr);
    EXPECT_EQ(mod_texture_banks_begin_session(1), 1);
    EXPECT_EQ(mod_texture_bank_pixels(3, &w, &h), nullptr);
    EXPECT_EQ(mod_texture_packet_bank(at, p.data(), 9), 0);
    EXPECT_EQ(mod_texture_bank_batchable(1, 0, 0), 0);
}

}  // namespace
