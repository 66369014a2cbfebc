// Stores that leave the ordinary store path: cache-isolated stores and the
// routing of stores made during a render pass.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "runtime/core/isolated_store.h"
#include "runtime/core/store_observer.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace Tamarind::test {
namespace {

struct Routed {
    uint32_t address, value;
    int width;
    uint32_t isolated;
};

std::vector<Routed> g_routed;
int g_router_answer = -1;
std::vector<std::string> g_traces;

int record_route(const PsxRenderPassStoreContext* c, uint32_t a, uint32_t v, int w) {
    g_routed.push_back({a, v, w, c->isolated});
    return g_router_answer;
}

void record_trace(uint32_t p, uint32_t old_value, uint32_t new_value, int w) {
    g_traces.push_back(std::to_string(p) + " " + std::to_string(old_value) + " " + std::to_string(new_value) + " " +
                       std::to_string(w));
}

class IsolatedStore : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        g_routed.clear();
        g_traces.clear();
        g_router_answer = -1;
        memory_set_sr_ptr(&sr_);
    }
    void TearDown() override {
        if (g_psx_render_pass_active) psx_cycle_freeze_end(&freeze_);
        MachineCoreTest::TearDown();
    }
    void isolate() { sr_ = 0x10000u; }
    void install_router() {
        static const PsxRenderPassOps ops = {record_route, nullptr};
        psx_bus_set_render_pass_ops(&ops);
    }
    void begin_render_pass() { ASSERT_TRUE(psx_cycle_freeze_begin(&freeze_, 0, nullptr)); }

    uint32_t sr_ = 0;
    PsxCycleFreezeRecord freeze_{};
};

TEST_F(IsolatedStore, ScratchpadTakesTheStoreWrappingInsideItsKilobyte) {
    PsxStoreObserver observer{psx_store_bookkeeping_ram, psx_store_bookkeeping_scratchpad,
                              psx_store_bookkeeping_arena, record_trace, nullptr};
    psx_bus_set_store_observer(&observer);
    scratchpad[0x3FF] = 0x55;
    isolate();
    cache_ctrl = 0x80;
    psx_write_word(0x800003FEu, 0x44332211u);
    EXPECT_EQ(scratchpad[0x3FE], 0x11u);
    EXPECT_EQ(scratchpad[0x3FF], 0x22u);
    EXPECT_EQ(scratchpad[0x000], 0x33u);
    EXPECT_EQ(scratchpad[0x001], 0x44u);
    uint32_t ram_word;
    std::memcpy(&ram_word, ram + 0x3FC, 4);
    EXPECT_EQ(ram_word, 0u);
    ASSERT_EQ(g_traces.size(), 1u);
    // The old bytes as they stood, wrapped the same way.
    EXPECT_EQ(g_traces[0], std::to_string(0x1F8003FEu) + " " + std::to_string(0x5500u) + " " +
                               std::to_string(0x44332211u) + " 4");
}

TEST_F(IsolatedStore, OtherCacheControlValuesChangeNoMemory) {
    for (uint32_t ctrl : {0x81u, 0x00u, 0x01u}) {
        isolate();
        cache_ctrl = ctrl;
        psx_write_word(0x80000100u, 0xDEADBEEFu);
        psx_write_half(0x1F800010u, 0xBEEFu);
        psx_write_byte(0xFFFE0130u, 0xEF);  // the cache control word too
        EXPECT_EQ(ram[0x100], 0u) << ctrl;
        EXPECT_EQ(scratchpad[0x10], 0u) << ctrl;
        EXPECT_EQ(cache_ctrl, ctrl);
    }
    // A host store reaches memory whatever the cache does.
    psx_host_write_word(0x80000100u, 0x01020304u);
    EXPECT_EQ(ram[0x100], 0x04u);
}

TEST_F(IsolatedStore, RenderPassHandsRamAndKseg2StoresToTheRouter) {
    install_router();
    psx_mod_memory_alloc(16, 4);
    begin_render_pass();
    psx_write_word(0x80001000u, 0x11223344u);
    psx_write_word(0xFFFE0130u, 0x804u);
    psx_write_half(0x80001001u, 0xBBAAu);  // odd halfword in RAM: two bytes
    g_router_answer = 3;
    psx_host_write_byte(0x1F801080u, 0x12);
    ASSERT_EQ(g_routed.size(), 5u);
    EXPECT_EQ(g_routed[0].address, 0x80001000u);
    EXPECT_EQ(g_routed[0].width, 4);
    EXPECT_EQ(g_routed[1].address, 0xFFFE0130u);
    EXPECT_EQ(g_routed[2].address, 0x80001001u);
    EXPECT_EQ(g_routed[2].value, 0xAAu);
    EXPECT_EQ(g_routed[2].width, 1);
    EXPECT_EQ(g_routed[3].address, 0x80001002u);
    EXPECT_EQ(g_routed[3].value, 0xBBu);
    EXPECT_EQ(g_render_pass_dropped_writes[3], 1u);
    // Nothing of the ordinary path ran: no RAM change, no journal.
    EXPECT_EQ(ram[0x1000], 0u);
    EXPECT_EQ(cache_ctrl, 0u);
    EXPECT_EQ(g_render_pass_mod_pages, 0u);
}

// KSEG2 addresses are never reduced, so a misaligned store there is never one
// for the I/O page, whatever its low bits: it reaches the router as bytes. An
// I/O page store below KSEG2 keeps its width.
TEST_F(IsolatedStore, MisalignedKseg2StoresReachTheRouterAsBytes) {
    install_router();
    begin_render_pass();
    psx_write_half(0xFF801001u, 0xBBAAu);
    psx_write_word(0xDF801002u, 0x44332211u);
    psx_write_half(0x1F801071u, 0x0102u);
    ASSERT_EQ(g_routed.size(), 7u);
    const uint32_t addresses[] = {0xFF801001u, 0xFF801002u, 0xDF801002u, 0xDF801003u, 0xDF801004u, 0xDF801005u};
    const uint32_t values[] = {0xAAu, 0xBBu, 0x11u, 0x22u, 0x33u, 0x44u};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g_routed[i].address, addresses[i]) << i;
        EXPECT_EQ(g_routed[i].value, values[i]) << i;
        EXPECT_EQ(g_routed[i].width, 1) << i;
    }
    EXPECT_EQ(g_routed[6].address, 0x1F801071u);
    EXPECT_EQ(g_routed[6].width, 2);
}

// With no router installed every routed store is refused as "anything
// else"; an answer past the six reasons is counted nowhere.
TEST_F(IsolatedStore, WithoutARouterStoresAreRefusedAndOddAnswersUncounted) {
    psx_bus_set_render_pass_ops(nullptr);
    begin_render_pass();
    psx_write_word(0x80000200u, 0x77u);
    EXPECT_EQ(ram[0x200], 0u);
    EXPECT_EQ(g_render_pass_dropped_writes[5], 1u);
    install_router();
    g_router_answer = PSX_RENDER_PASS_REFUSALS;
    psx_write_word(0x80000200u, 0x77u);
    ASSERT_EQ(g_routed.size(), 1u);
    uint64_t counted = 0;
    for (uint64_t n : g_render_pass_dropped_writes) counted += n;
    EXPECT_EQ(counted, 1u);
}

TEST_F(IsolatedStore, IsolatedRenderPassStoreTakesTheIsolatedPathFirst) {
    install_router();
    isolate();
    cache_ctrl = 0x80;
    begin_render_pass();
    psx_write_word(0x80000013u, 0xA1B2C3D4u);  // isolated: not split
    ASSERT_EQ(g_routed.size(), 1u);
    EXPECT_EQ(g_routed[0].isolated, 1u);
    EXPECT_EQ(g_routed[0].width, 4);
    EXPECT_EQ(scratchpad[0x13], 0xD4u);
    EXPECT_EQ(ram[0x13], 0u);
}

// Through the machine's own wiring: what the render pass applies reaches the
// registers, what it refuses is counted by reason.
TEST_F(IsolatedStore, WiredRouterAppliesScreenedRegistersAndCountsRefusals) {
    begin_render_pass();
    psx_write_word(0x1F801074u, 0x5u);  // I_MASK: applied
    psx_write_half(0x1F801C00u, 0x1);   // sound processor: refused
    psx_write_byte(0x1F801800u, 0x1);   // CD-ROM: refused
    psx_write_word(0x80000200u, 0x77u);
    EXPECT_EQ(i_mask, 0x5u);
    EXPECT_EQ(g_render_pass_dropped_writes[0], 1u);
    EXPECT_EQ(g_render_pass_dropped_writes[1], 1u);
    EXPECT_EQ(ram[0x200], 0x77u);
}

}  // namespace
}  // namespace Tamarind::test
