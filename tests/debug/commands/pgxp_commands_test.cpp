// Precision-layer commands over the real GTE and precision layer: the
// switches they set (and the order nclip_stats reports and applies), the
// tolerance key's loose reading, and the shadows and rings they list.
#include "debug/debug_server.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "support/guest_gpu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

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

// A quoted tolerance that no float holds (an infinity, not a number, one past
// the largest float) sets nothing: the reply stays valid JSON with the
// tolerance as it was.
TEST_F(PgxpCommands, AQuotedToleranceNoFloatHoldsSetsNothing) {
    struct Restore {
        float tolerance = pgxp_tolerance();
        ~Restore() { pgxp_set_tolerance(tolerance); }
    } restore;
    pgxp_set_tolerance(0.5f);
    for (const char* value : {"-nan", "-inf", "-infinity", "1e39", "-1e39"}) {
        const std::string line = std::string(R"({"cmd":"pgxp","tolerance":")") + value + "\"}";
        json reply;
        ASSERT_NO_THROW(reply = run(line)) << value;
        EXPECT_DOUBLE_EQ(reply["tolerance"].get<double>(), 0.5) << value;
        EXPECT_EQ(pgxp_tolerance(), 0.5f) << value;
    }
}

// The correction figures are the GPU's and the renderer's own counters:
// a textured triangle the CPU sends counts as a texture-correction attempt
// without a source, a perspective triangle of the rasteriser counts too.
TEST_F(PgxpCommands, CorrectionFiguresComeFromTheirOwners) {
    gpu_texture_correction_set(1);
    gpu_write_gp0(0x24808080u);  // textured triangle, three vertices with texture words
    for (uint32_t w : {0x00000000u, 0x00000000u, 0x00000010u, 0x00000010u, 0x00100000u, 0x00001000u})
        gpu_write_gp0(w);
    sw_set_perspective_triangle(1, 1.0f, 1.0f, 1.0f);
    sw_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    uint64_t tc[5] = {};
    gpu_texture_correction_stats(&tc[0], &tc[1], &tc[2], &tc[3], &tc[4]);
    ASSERT_GT(tc[0], 0u) << "the triangle was an attempt";
    const json g = run(R"({"cmd":"geom_correction"})");
    EXPECT_EQ(g["texcorr"]["attempts"], tc[0]);
    EXPECT_EQ(g["texcorr"]["no_source"], tc[3]);
    EXPECT_GT(g["perspective_triangles"].get<int>(), 0);
    EXPECT_EQ(g["perspective_triangles"], sw_perspective_triangle_count());
    uint64_t depth_tris = 0, depth_clears = 0, seam_tris = 0;
    gl_renderer_pgxp_render_stats(&depth_tris, &depth_clears, &seam_tris);
    const json p = run(R"({"cmd":"pgxp"})");
    EXPECT_EQ(p["depth_buffer"], gl_renderer_get_pgxp_depth());
    EXPECT_EQ(p["depth_clears"], depth_clears);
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

// Each triangle of a quad lists the vertex words as the packet gave them
// (bits above the coordinates included) and which vertex of the packet each
// one is: the second half of a quad is vertices 2, 1 and 3.
TEST_F(PgxpCommands, TriangleRingKeepsEachVertexWordAndItsPlaceInThePacket) {
    gpu_init();
    run(R"({"cmd":"pgxp","geometry":1})");
    Tamarind::test::guest_gp0({0xE3000000u, 0xE4077E7Fu});  // drawing area 0,0 .. 1023,511
    const uint32_t v[4] = {0x00000000u, 0x0000F810u, 0x00100000u, 0x00100010u};  // v1: x 16 with high bits set
    struct Kind {
        uint32_t command;
        int stride;  // words per vertex
    };
    for (const Kind& k : {Kind{0x28404040u, 1}, Kind{0x38404040u, 2}}) {
        std::vector<uint32_t> packet{k.command};
        for (uint32_t word : v) {
            if (k.stride == 2 && packet.size() > 1) packet.push_back(0x00404040u);  // the next vertex's colour
            packet.push_back(word);
        }
        for (uint32_t w : packet) Tamarind::test::guest_gp0({w});
        const json t = run(R"({"cmd":"pgxp_tri_ring","count":2})");
        ASSERT_EQ(t["tris"].size(), 2u) << t.dump();
        const int want[2][3] = {{0, 1, 2}, {2, 1, 3}};
        for (int tri = 0; tri < 2; ++tri) {
            for (int n = 0; n < 3; ++n) {
                const json& vert = t["tris"][tri]["v"][n];
                const int index = want[tri][n];
                char raw[16];
                std::snprintf(raw, sizeof raw, "0x%08X", v[index]);
                EXPECT_EQ(vert[1], raw) << std::hex << k.command << " " << t.dump();
                EXPECT_EQ(vert[6], index) << std::hex << k.command << " " << t.dump();
            }
        }
        EXPECT_EQ(t["tris"][0]["v"][1][2], 16) << "the coordinate is the word's low 11 bits";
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
