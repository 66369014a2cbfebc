// Draw-distance clamps (stored, found, switched and applied by the
// interpreter) and the intro's ordering-table hints.
#include <vector>

#include "runtime/gpu/widescreen/gpu_ws_clamps.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"

namespace Tamarind::test {
namespace {

using namespace mips;

class WsClamps : public ::testing::Test {
protected:
    void SetUp() override { gpu_ws_clamps_reset(); }
    void TearDown() override { gpu_ws_clamps_reset(); }
};

TEST_F(WsClamps, SitesGivenUnsortedAreFoundByAddressAndWord) {
    const PsxDrawDistanceClamp sites[] = {
        {0x80030010u, 0x00852021u, 4, 100},
        {0xA0010000u, 0x00A62821u, 5, 200},  // kseg1: masked to 29 bits
        {0x80020008u, 0x00C73021u, 6, 300},
    };
    EXPECT_EQ(psx_draw_distance_set_clamp_sites(sites, 3), 3);
    EXPECT_EQ(psx_draw_distance_clamp_site_count(), 3);
    const PsxDrawDistanceClamp* c = psx_draw_distance_clamp_find(0x80010000u, 0x00A62821u);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->address, 0x00010000u);
    EXPECT_EQ(c->limit, 200);
    ASSERT_NE(psx_draw_distance_clamp_find(0x00030010u, 0x00852021u), nullptr);
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80030010u, 0x00852021u)->reg, 4u);
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80020008u, 0x00C73021u)->limit, 300);
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80030010u, 0x00852020u), nullptr) << "an overlay replaced the word";
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80030014u, 0x00852021u), nullptr);
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80040000u, 0x00852021u), nullptr) << "past the last site";
}

TEST_F(WsClamps, TheClampIsLiveOnlyWithSitesAndTheSwitch) {
    const PsxDrawDistanceClamp site{0x80020000u, 0x00852021u, 4, 100};
    EXPECT_EQ(psx_mod_set_draw_distance_clamp(1), 0) << "no sites yet";
    EXPECT_EQ(psx_mod_draw_distance_clamp_enabled(), 1);
    EXPECT_EQ(g_psx_draw_distance_clamp_live, 0u);
    psx_draw_distance_set_clamp_sites(&site, 1);
    EXPECT_EQ(g_psx_draw_distance_clamp_live, 1u) << "storing sites under the switch";
    EXPECT_EQ(psx_mod_set_draw_distance_clamp(0), 1);
    EXPECT_EQ(g_psx_draw_distance_clamp_live, 0u);
    EXPECT_EQ(psx_mod_set_draw_distance_clamp(7), 1);
    EXPECT_EQ(g_psx_draw_distance_clamp_live, 1u);
    for (int n : {0, -1}) {
        EXPECT_EQ(psx_draw_distance_set_clamp_sites(&site, n), 0);
        EXPECT_EQ(g_psx_draw_distance_clamp_live, 0u) << n;
        psx_draw_distance_set_clamp_sites(&site, 1);
    }
    EXPECT_EQ(psx_draw_distance_set_clamp_sites(nullptr, 1), 0);
    EXPECT_EQ(psx_draw_distance_clamp_site_count(), 0);
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80020000u, 0x00852021u), nullptr);
}

TEST_F(WsClamps, MoreThan256SitesKeepTheFirst256) {
    std::vector<PsxDrawDistanceClamp> sites;
    for (uint32_t i = 0; i < 300; i++) sites.push_back({0x80020000u + i * 4, 0x00852021u, 4, 100});
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_draw_distance_set_clamp_sites(sites.data(), 300), 256);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: [[draw_distance.clamp]] lists 300 sites; keeping the first 256\n");
    EXPECT_NE(psx_draw_distance_clamp_find(0x80020000u + 255 * 4, 0x00852021u), nullptr);
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80020000u + 256 * 4, 0x00852021u), nullptr);
}

TEST_F(WsClamps, OrderingTableHintsTakeOnlyTheIntroArea) {
    psx_nd_note_wood_batch_ot(0x800F8000u);
    psx_nd_note_wood_batch_ot(0x800F0002u);
    psx_nd_note_wood_batch_ot(0x800EFFFCu);
    EXPECT_EQ(psx_nd_wood_batch_ot(), 0u);
    psx_nd_note_wood_batch_ot(0x800F7FFCu);
    EXPECT_EQ(psx_nd_wood_batch_ot(), 0x800F7FFCu) << "the last word-aligned address of the area";
    psx_nd_note_wood_batch_ot_tagged(0x800F0100u, 0x5F584F42u);  // "BOX_"
    EXPECT_EQ(psx_nd_wood_batch_ot(), 0x800F0100u);
    psx_nd_note_wood_batch_ot_tagged(0x800F0200u, 0x45444F43u);  // "CODE"
    psx_nd_note_wood_batch_ot(0x800F0300u);
    EXPECT_EQ(psx_nd_wood_batch_ot(), 0x800F0200u) << "CODE before BOX_ and the untagged one";
    psx_nd_note_wood_batch_ot_tagged(0x800F9000u, 0x574F4C47u);  // outside: ignored whatever the tag
    EXPECT_EQ(psx_nd_wood_batch_ot(), 0x800F0200u);
    psx_nd_note_sibling_ot_hint(0x800F0010u);
    psx_nd_note_sibling_ot_hint(0x800F0011u);
    EXPECT_EQ(psx_nd_sibling_ot_hint(), 0x800F0010u);
}

// Game text without translated functions, so the interpreter runs it.
const PsxGameTables kText = {nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0x20000u, 0x30000u};

class WsClampsInterp : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        gpu_ws_clamps_reset();
    }
    void TearDown() override {
        gpu_ws_clamps_reset();
        InterpTest::TearDown();
    }
    // addu v0, a0, zero at `at` with a0 = value; the result in v0.
    int32_t run(uint32_t at, int32_t value) {
        code({addu(2, 4, 0), jr(31), NOP}, at);
        r()[4] = static_cast<uint32_t>(value);
        r()[2] = 0;
        ctx().gpr[PSX_REG_RA] = 0x80001000u;
        EXPECT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
        return static_cast<int32_t>(r()[2]);
    }
};

TEST_F(WsClampsInterp, TheRegisterIsCappedBeforeTheInstructionInGameTextOnly) {
    constexpr uint32_t at = 0x80020000u, outside = 0x80100000u;
    const PsxDrawDistanceClamp sites[] = {{at, addu(2, 4, 0), 4, 100}, {outside, addu(2, 4, 0), 4, 100}};
    psx_draw_distance_set_clamp_sites(sites, 2);
    psx_mod_set_draw_distance_clamp(1);
    psx_game_tables_install(&kText);
    EXPECT_EQ(run(at, 5000), 100);
    EXPECT_EQ(r()[4], 100u) << "the register itself is capped";
    EXPECT_EQ(run(at, -5), -5) << "a signed comparison";
    EXPECT_EQ(run(outside, 5000), 5000) << "not in the executable's text";
    psx_mod_set_draw_distance_clamp(0);
    EXPECT_EQ(run(at, 5000), 5000) << "switched off";
}

}  // namespace
}  // namespace Tamarind::test
