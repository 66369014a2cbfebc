// Precision-layer commands over the real GTE and precision layer: the
// switches they set (and the order nclip_stats reports and applies), the
// tolerance key's loose reading, and the shadows and rings they list.
#include "debug/debug_server.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/gpu/gpu_state.h"
#include "support/guest_gpu.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class PgxpCommands : public Tamarind::test::MachineCoreTest {
protected:
    void TearDown() override {
        gte_geometry_correction_set(0);
        gpu_texture_correction_set(0);
        gte_nclip_exact_set_enabled(0);
        MachineCoreTest::TearDown();
    }
};

TEST_F(PgxpCommands, SwitchesAndTolerance) {
    gte_geometry_correction_set(0);
    const json tex = run(R"({"cmd":"pgxp","texture":1})");
    EXPECT_EQ(gpu_texture_correction_enabled(), 1);
    EXPECT_EQ(gte_geometry_correction_enabled(), 0) << "texture alone leaves geometry";
    EXPECT_EQ(tex["enabled"], 1) << "texture correction needs the precision layer";
    run(R"({"cmd":"pgxp","geometry":1})");
    EXPECT_EQ(gte_geometry_correction_enabled(), 1);
    EXPECT_EQ(gpu_texture_correction_enabled(), 1) << "re-applied unchanged";

    EXPECT_DOUBLE_EQ(run(R"({"cmd":"pgxp","tolerance":"0.75"})")["tolerance"].get<double>(), 0.75);
    EXPECT_DOUBLE_EQ(run(R"({"cmd":"pgxp","tolerance":1.5})")["tolerance"].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(run(R"({"cmd":"pgxp","tolerance":"x2"})")["tolerance"].get<double>(), 1.5) << "a letter sets nothing";
    EXPECT_EQ(run(R"({"cmd":"pgxp","culling":1})")["culling"], 1);
    const json g = run(R"({"cmd":"geom_correction"})");
    EXPECT_EQ(g["geometry_correction"], 1);
    EXPECT_TRUE(g["pgxp"]["word"].contains("no_z"));
    EXPECT_EQ(run(R"({"cmd":"pgxp_hook_stats"})")["active_only"], true);
}

TEST_F(PgxpCommands, NclipReportsBeforeApplying) {
    gte_nclip_exact_set_enabled(1);
    EXPECT_EQ(run(R"({"cmd":"nclip_stats","exact":0})")["exact"], 1);
    EXPECT_EQ(gte_nclip_exact_enabled(), 0);
    const json again = run(R"({"cmd":"nclip_stats","reset":1})");
    EXPECT_EQ(again["exact"], 0);
    EXPECT_TRUE(again["funcs"].is_array());
}

TEST_F(PgxpCommands, ShadowsAndRings) {
    run(R"({"cmd":"pgxp","geometry":1})");
    const json gpr = run(R"({"cmd":"pgxp_shadow","space":"gpr","index":30,"count":10})");
    EXPECT_EQ(gpr["slots"].size(), 4u) << "registers 30..33 exist, 34 stops the listing";
    EXPECT_EQ(gpr["slots"][0]["key"], "0x0000001E");
    const json upper = run(R"({"cmd":"pgxp_shadow","space":"GPR","addr":"0x100","count":2})");
    ASSERT_FALSE(upper["slots"].empty()) << "upper case reads memory shadows";
    EXPECT_EQ(upper["slots"][0]["key"], "0x00000100");
    const json miss = run(R"({"cmd":"pgxp_miss_ring","count":-1})");
    EXPECT_TRUE(miss["entries"].empty());
    EXPECT_TRUE(miss["total"].is_number());
    const json tris = run(R"({"cmd":"pgxp_tri_ring","y0":5})");
    EXPECT_TRUE(tris["tris"].is_array());
    const json stores = run(R"({"cmd":"pgxp_store_ring"})");
    if (stores["ok"] == false) {
        EXPECT_EQ(stores["error"], "pgxp store ring not allocated (engine never armed)");
    } else {
        EXPECT_TRUE(stores["stores"].is_array());
    }
}

TEST_F(PgxpCommands, ShadedQuadCapture) {
    gpu_init();
    Tamarind::test::guest_gp0({0xE3000000u, 0xE4077E7Fu});  // drawing area 0,0 .. 1023,511
    const auto quad = [] {
        Tamarind::test::guest_gp0({0x38102030u, 0x00000000u, 0x00405060u, 0x00000010u, 0x00708090u, 0x00100000u,
                                   0x00A0B0C0u, 0x00100010u});
    };
    quad();  // before arming: not kept
    EXPECT_EQ(run(R"({"cmd":"capture_quads","id":3})"), json::parse(R"({"id":3,"ok":true})"));
    quad();
    const json q = run(R"({"cmd":"get_quads"})");
    ASSERT_EQ(q["count"], 1);
    EXPECT_EQ(q["quads"][0]["v"], json::parse("[0,0,16,0,0,16,16,16]"));
    EXPECT_EQ(q["quads"][0]["c"][0], "0x102030");
    EXPECT_EQ(q["quads"][0]["c"][3], "0xA0B0C0");
}

}  // namespace
