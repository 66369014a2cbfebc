// Widescreen commands over the real coprocessor and widescreen layer: the
// aspect's squash, the margin override's range, and the census switch and
// dump with its bare file name.
#include "debug/debug_server.h"
#include "debug/host_controls.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_diag.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"
#include "psx_memory.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <vector>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;
using Tamarind::GTE::g_projection;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

// The widescreen layer keeps its state outside the runtime reset, and other
// suites leave theirs (a configured aspect, census records): each test
// starts from the defaults and leaves them.
class WsCommands : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        reset_widescreen();
    }
    void TearDown() override {
        reset_widescreen();
        MachineCoreTest::TearDown();
    }
    static void reset_widescreen() {
        gte_set_display_aspect(0, 0);
        gpu_ws_config_reset();
        gpu_ws_census_reset();
        gpu_ws_adaptive_reset();
        gpu_ws_set_backdrop_debug_gate(0, 0, 0, 0);
        gpu_ws_set_nw_hud_tag_rects(0);
        g_ws_bd_stretch_on = g_ws_bd_phase_mode = 1;
        g_ws_bd_stretch_pct = 0;
        g_ws_bd_phase_thresh = 24;
        gte_ws_set_dome_expand(0, 1, 1);
        gte_dome_probe(0, 4000);
        gte_ws_set_far_threshold(900);
    }
};

TEST_F(WsCommands, AspectSetsTheSquash) {
    json r = run(R"({"cmd":"ws_aspect","num":16,"den":9})");
    EXPECT_EQ(r["num"], 16);
    EXPECT_EQ(g_projection.ws_xnum * 4, g_projection.ws_xden * 3);
    r = run(R"({"cmd":"ws_aspect","num":4,"den":3})");
    EXPECT_EQ(r["den"], 3);
    EXPECT_EQ(g_projection.ws_xnum, g_projection.ws_xden) << "4:3 squashes nothing";
    gte_set_display_aspect(16, 9);
    r = run(R"({"cmd":"ws_aspect","num":0,"den":3})");
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["error"], "need num>0 den>0 (4 3 = squash off)");
    EXPECT_NE(g_projection.ws_xnum, g_projection.ws_xden) << "the aspect stays";
}

int s_native_wide = 0;

TEST_F(WsCommands, NativeWideAndItsProjectionCorrection) {
    const DebugHostControls saved = debug_host_controls();
    DebugHostControls host{};
    host.set_native_wide = [](int on) {
        s_native_wide = on;
        gpu_ws_configure(16, 9, 0, 0, on ? 2 : 0);
    };
    host.native_wide = [] { return s_native_wide; };
    debug_set_host_controls(&host);
    gpu_ws_set_full_2d(1);  // gameplay, presented wide
    json r = run(R"({"cmd":"ws_nw","on":1,"projection_correction":1})");
    EXPECT_EQ(r["native_wide"], 1);
    EXPECT_EQ(r["mode"], 2);
    EXPECT_EQ(r["nw_extra"], 2 * ws_nw_configured_offset());
    EXPECT_GT(r["nw_extra"].get<int>(), 0);
    EXPECT_EQ(r["projection_correction"], 1);
    EXPECT_EQ(r["projection_vertices"], 0);
    EXPECT_TRUE(r.contains("nclip_rescues") && r.contains("oversize_triangles")) << r.dump();
    // A triangle whose vertex the coprocessor saturated at x 1023, with the
    // vertex's real position recorded: the correction counts it.
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4000000u | 319u | (239u << 10));
    gpu_write_gp0(0xE5000000u | (static_cast<uint32_t>(-700) & 0x7FFu));
    const uint32_t packet = 0x80001004u;
    const uint32_t words[4] = {0x200000FFu, 1023u | (100u << 16), 700u | (60u << 16), 700u | (140u << 16)};
    for (uint32_t i = 0; i < 4; ++i) psx_write_word(packet + 4 * i, words[i]);
    PGXPValue* v = Tamarind::PGXP::slot_of(packet + 4);
    ASSERT_NE(v, nullptr);
    *v = PGXPValue{};
    v->value = words[1];
    v->x = 1500 * 65536;
    v->y = 100 * 65536;
    v->z = 100;
    v->flags = PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z;
    v->generation = Tamarind::PGXP::s_gen;
    gpu_set_gp0_source(packet);
    for (uint32_t w : words) gpu_write_gp0(w);
    EXPECT_EQ(run(R"({"cmd":"ws_nw"})")["projection_vertices"], 1);
    r = run(R"({"cmd":"ws_nw"})");
    EXPECT_EQ(r["native_wide"], 1) << "no keys: both stay";
    EXPECT_EQ(r["projection_correction"], 1);
    r = run(R"({"cmd":"ws_nw","on":0,"projection_correction":0})");
    EXPECT_EQ(r["native_wide"], 0);
    EXPECT_EQ(r["mode"], 0);
    EXPECT_EQ(r["nw_extra"], 0);
    EXPECT_EQ(r["projection_correction"], 0);
    gpu_ws_set_full_2d(0);
    debug_set_host_controls(&saved);
}

TEST_F(WsCommands, MarginOverrideAndItsRange) {
    json r = run(R"({"cmd":"ws_margin","value":40})");
    EXPECT_EQ(r["override"], 40);
    EXPECT_EQ(r["x_margin"], 40);
    EXPECT_EQ(r["activation_margin"], 40);
    EXPECT_EQ(r["active"], 0) << "no squash is configured";
    for (const char* bad : {R"({"cmd":"ws_margin","value":-2})", R"({"cmd":"ws_margin"})"}) {
        r = run(bad);
        EXPECT_EQ(r["error"], "missing value (>=0 to force, -1 to clear)") << bad;
    }
    EXPECT_EQ(ws_margin_override, 40) << "a refused request changes nothing";
    r = run(R"({"cmd":"ws_margin","value":-1})");
    EXPECT_EQ(r["x_margin"], 0);
    EXPECT_EQ(ws_margin_override, -1);
}

TEST_F(WsCommands, CensusSwitchAndDump) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    json r = run(R"({"cmd":"ws_census","action":"On"})");
    EXPECT_EQ(r["error"], "missing start/end (or action on|off)") << "the switch is exactly on or off";
    r = run(R"({"cmd":"ws_census","action":"off"})");
    EXPECT_EQ(r["on"], 0);
    GpuWsCensusRecord rec{};
    rec.frame = 5;
    gpu_ws_census_note(&rec);
    EXPECT_EQ(gpu_ws_census_seq(), 0u) << "off records nothing";
    r = run(R"({"cmd":"ws_census","action":"on"})");
    EXPECT_EQ(r["on"], 1);
    for (uint32_t f : {4u, 5u, 9u}) {
        rec = GpuWsCensusRecord{f, 0x80012340u, -3, 7, -40, 20, -40, 100, 0, 0x28, 1};
        gpu_ws_census_note(&rec);
    }
    r = run(R"({"cmd":"ws_census","start":5,"end":9,"out":"c.csv"})");
    EXPECT_EQ(r["rows"], 2);
    EXPECT_EQ(r["path"], "c.csv");
    EXPECT_EQ(r["seq"], 3);
    std::ifstream f(dir / "c.csv");
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(),
              "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n"
              "5,0x80012340,-3,7,-40,20,-40,100,0,0x28,1\n"
              "9,0x80012340,-3,7,-40,20,-40,100,0,0x28,1\n");
    r = run(R"({"cmd":"ws_census","start":6,"end":8,"out":"empty.csv"})");
    EXPECT_EQ(r["rows"], 0) << "only the header";
    r = run(R"({"cmd":"ws_census","start":0,"end":9,"out":"sub/c.csv"})");
    EXPECT_EQ(r["ok"], false);
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
    r = run(R"({"cmd":"ws_census","start":0,"end":9,"out":"../c.csv"})");
    EXPECT_EQ(r["ok"], false);
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "c.csv"));
}

TEST_F(WsCommands, AspectConeSiteCounters) {
    json r = run(R"({"cmd":"ws_aspect_cone_site"})");
    EXPECT_EQ(r["error"], "missing address");
    r = run(R"({"cmd":"ws_aspect_cone_site","address":"0x80040000"})");
    EXPECT_EQ(r["error"], "aspect-cone site not configured");
    const uint32_t addr[] = {0x80040000u}, cos[] = {512};
    gpu_ws_set_aspect_cone(addr, nullptr, cos, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr, 0, 0, 0,
                           nullptr, nullptr, nullptr);
    EXPECT_EQ(psx_ws_aspect_cone_result(0x80040000u, 1, 0, 0, 0, 0), 1) << "4:3: the guest's answer";
    r = run(R"({"cmd":"ws_aspect_cone_site","address":"A0040000"})");
    EXPECT_EQ(r["address"], "0x80040000");
    EXPECT_EQ(r["calls"], 1);
    EXPECT_EQ(r["identity_43"], 1);
    gpu_ws_set_aspect_cone(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0,
                           0, nullptr, nullptr, nullptr);
}

TEST_F(WsCommands, BackdropMarginAndRing) {
    json r = run(R"({"cmd":"ws_backdrop_margin","m":-5})");
    EXPECT_EQ(r["mode"], "whole-row");
    r = run(R"({"cmd":"ws_backdrop_margin","m":-2})");
    EXPECT_EQ(r["mode"], "adaptive");
    r = run(R"({"cmd":"ws_backdrop_margin"})");
    EXPECT_EQ(r["margin"], -2) << "absent leaves it";
    for (uint32_t i = 0; i < 600; i++) psx_ws_backdrop_ring_note(i, 1, 60, i, i + 1, 0, 0, 0, 0, 0);
    r = run(R"({"cmd":"ws_backdrop_ring"})");
    EXPECT_EQ(r["seq"], 600);
    EXPECT_EQ(r["n"], 512);
    ASSERT_FALSE(r["ents"].empty());
    EXPECT_EQ(r["ents"][0]["pc"], "00000058") << "the oldest kept is event 88";
    gpu_ws_backdrop_reset();
}

TEST_F(WsCommands, FreshfixSwitchesAndValidatesOnRequest) {
    json r = run(R"({"cmd":"brin_freshfix"})");
    EXPECT_EQ(r["freshfix"], 1);
    EXPECT_EQ(r["last_refill_cols"], 0);
    EXPECT_EQ(r["validate_total"], 0);
    EXPECT_EQ(r["validate_bad"], -1) << "not validated";
    r = run(R"({"cmd":"brin_freshfix","on":0,"validate":1})");
    EXPECT_EQ(r["freshfix"], 0);
    EXPECT_EQ(gpu_ws_brin_freshfix_get(), 0);
    EXPECT_EQ(r["validate_total"], 0) << "no page map in guest RAM";
    EXPECT_EQ(r["validate_bad"], 0);
    r = run(R"({"cmd":"brin_freshfix","on":-1})");
    EXPECT_EQ(r["freshfix"], 0) << "left as it is";
}

TEST_F(WsCommands, HudModeNeedsItsSwitch) {
    json r = run(R"({"cmd":"ws_hud_mode"})");
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["error"], "missing tag_rects (0|1)");
    EXPECT_EQ(run(R"({"cmd":"ws_hud_mode","tag_rects":5})")["tag_rects"], 1) << "any non-zero value";
    EXPECT_EQ(run(R"({"cmd":"ws_hud_mode","tag_rects":0})")["tag_rects"], 0);
}

TEST_F(WsCommands, TagStatsListAllFourGroups) {
    s_frame_count = 77;
    json r = run(R"({"cmd":"ws_tag_stats"})");
    s_frame_count = 0;
    EXPECT_EQ(r["frame"], 77);
    for (const char* group : {"hud", "background", "hud_roles", "world_roles"}) {
        ASSERT_TRUE(r.contains(group)) << group;
        for (const char* key : {"tag_calls", "tag_rejected", "hit", "stale", "guard_mismatch", "last_tag_frame",
                                "last_hit_frame"})
            EXPECT_TRUE(r[group].contains(key)) << group << "." << key;
    }
    EXPECT_EQ(r["world_roles"]["tag_calls"], 0);
}

TEST_F(WsCommands, DomeFarThresholdAndProbe) {
    json r = run(R"({"cmd":"ws_dome"})");
    EXPECT_EQ(r["on"], 1);
    EXPECT_EQ(r["num"], 16);
    EXPECT_EQ(r["den"], 9);
    EXPECT_EQ(g_projection.dome_num, 48);
    EXPECT_EQ(g_projection.dome_den, 36);
    r = run(R"({"cmd":"ws_dome","on":0,"num":4,"den":3})");
    EXPECT_EQ(r["on"], 0);
    EXPECT_EQ(g_projection.dome_num, 1) << "4:3 expands nothing";

    g_projection.sz_n = 5;
    r = run(R"({"cmd":"ws_far_threshold","t":1200})");
    EXPECT_EQ(r["threshold"], 1200);
    EXPECT_EQ(r["sz_n"], 5);
    r = run(R"({"cmd":"ws_far_threshold"})");
    EXPECT_EQ(r["threshold"], 1200) << "left as it was";
    EXPECT_EQ(r["sz_n"], 0) << "only what came since the first read";

    r = run(R"({"cmd":"ws_dome_probe","on":1,"thr":10})");
    EXPECT_EQ(g_projection.probe_on, 1);
    EXPECT_EQ(g_projection.probe_thr, 10);
    EXPECT_EQ(r["n"], 0);
    EXPECT_TRUE(r["funcs"].is_array());
    run(R"({"cmd":"ws_dome_probe"})");
    EXPECT_EQ(g_projection.probe_on, 1) << "no \"on\": left running";
}

// The probe's sites, most counted first; equal counts keep the table's
// order, and empty slots are no sites.
TEST_F(WsCommands, DomeProbeListsItsSitesByCountKeepingTheTablesOrderForTies) {
    run(R"({"cmd":"ws_dome_probe","on":1,"thr":10})");
    std::vector<uint32_t> expected_sites;
    for (int count = 4; count >= 1; --count) {
        for (int i = 0; i < 48; ++i) {
            if (i % 5 != 4 && i % 4 + 1 == count) expected_sites.push_back(0x80010000u + 4u * i);
        }
    }
    for (int i = 0; i < 48; ++i) {
        g_projection.probe[i] = {0x80010000u + 4u * i, i % 5 == 4 ? 0u : static_cast<uint32_t>(i % 4 + 1), 100 + i};
    }
    const json r = run(R"({"cmd":"ws_dome_probe"})");
    run(R"({"cmd":"ws_dome_probe","on":1})");  // empties the table for the tests after
    run(R"({"cmd":"ws_dome_probe","on":0})");
    ASSERT_EQ(r["n"], expected_sites.size());
    ASSERT_EQ(r["funcs"].size(), expected_sites.size());
    for (size_t k = 0; k < expected_sites.size(); ++k) {
        char ra[16];
        std::snprintf(ra, sizeof ra, "0x%08X", expected_sites[k]);
        const json& f = r["funcs"][k];
        EXPECT_EQ(f["ra"], ra) << k;
        const int i = static_cast<int>((expected_sites[k] - 0x80010000u) / 4);
        EXPECT_EQ(f["n"], i % 4 + 1) << k;
        EXPECT_EQ(f["max_sz"], 100 + i) << k;
    }
}

TEST_F(WsCommands, BackdropStretchAndDebugSelection) {
    json r = run(R"({"cmd":"ws_backdrop_stretch"})");
    EXPECT_EQ(r["on"], 1);
    EXPECT_EQ(r["thresh"], 24);
    EXPECT_EQ(r["mode"], 1);
    EXPECT_EQ(r["dbg"]["bd_lo"], "00000000");
    r = run(R"({"cmd":"ws_backdrop_stretch","on":0,"pct":120,"thresh":-3})");
    EXPECT_EQ(r["on"], 0);
    EXPECT_EQ(r["pct"], 120);
    EXPECT_EQ(r["thresh"], 24) << "a negative value leaves it";

    r = run(R"({"cmd":"ws_dbg_stretch","mode":1,"lo":"0x80012345","hi":"A0020000","clut":"0x1234F"})");
    EXPECT_EQ(r["mode"], 1);
    EXPECT_EQ(r["on"], 1) << "a debug mode turns the stretch on";
    EXPECT_EQ(r["pct"], 120);
    EXPECT_EQ(r["lo"], "00012345");
    EXPECT_EQ(r["hi"], "00020000");
    EXPECT_EQ(r["clut"], "234f");
    r = run(R"({"cmd":"ws_dbg_stretch","lo":"zz"})");
    EXPECT_EQ(r["lo"], "00012345") << "not a hex value: left";
    // Up to 39 characters are read; a longer value is left, not cut to its
    // first digits (zeros).
    r = run(R"({"cmd":"ws_dbg_stretch","lo":"0x)" + std::string(29, '0') + R"(80012346"})");
    EXPECT_EQ(r["lo"], "00012346");
    r = run(R"({"cmd":"ws_dbg_stretch","lo":"0x)" + std::string(38, '0') + R"(80012347"})");
    EXPECT_EQ(r["lo"], "00012346") << "a value too long: left";
}

TEST_F(WsCommands, UiGroupsWrapsTheListing) {
    json r = run(R"({"cmd":"ws_ui_groups"})");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["join_gap"], 24);
    EXPECT_EQ(r["rank"], -1) << "no pre-pass yet";
    EXPECT_TRUE(r["items"].is_array());
    EXPECT_EQ(r["rejected"].size(), 7u);
}

}  // namespace
