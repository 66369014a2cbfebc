// game.toml: every default, the accepted forms, EXE header detection, and
// broken files ending in a refusal rather than a crash.
#include "game_toml_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::full_game_text;
using Tamarind::test::GameTomlProject;
using Tamarind::test::minimal_game;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_exe;
using TamarindV4::GameConfig;
using TamarindV4::RuntimeConfig;
using U32s = std::vector<uint32_t>;

TEST(GameConfig, MinimalFileHasEveryDefault) {
    GameTomlProject project;
    const GameConfig c = project.load(minimal_game());
    EXPECT_EQ(c.config_path, project.config_path());
    EXPECT_EQ(c.project_root, project.root());
    EXPECT_EQ(c.exe_path, project.root() / "SLUS_999.99");
    EXPECT_EQ(c.players, 1);
    EXPECT_TRUE(c.discs.empty());
    EXPECT_FALSE(c.has_disc_crc);
    EXPECT_EQ(c.seeds, project.root() / "seeds.toml");
    EXPECT_EQ(c.out_dir, project.root() / "generated");
    EXPECT_TRUE(c.bios_thunks.empty());
    EXPECT_TRUE(c.strict);
    EXPECT_EQ(c.discovery, "whole-image");
    EXPECT_EQ(c.out_stem, "SLUS_999.99");
    EXPECT_TRUE(c.patches.empty());
    EXPECT_FALSE(c.netplay_has_required_leadout);
    EXPECT_EQ(c.vsync_query_func, 0u);
    EXPECT_TRUE(c.native_wide);
    EXPECT_TRUE(c.offer);
    EXPECT_FALSE(c.offer_vulkan);
    EXPECT_EQ(c.screen_w_imms, (U32s{320, 321}));
    EXPECT_EQ(c.screen_h_imms, (U32s{224, 241}));
    EXPECT_EQ(c.forward_offsets, (std::array<uint32_t, 3>{0, 2, 4}));
    EXPECT_EQ(c.bg2d_layer_base, 0x800971F8u);
    EXPECT_EQ(c.bg2d_ring_base, 0x800A21B8u);
    EXPECT_EQ(c.bg2d_map_size_addr, 0x800CD338u);
    EXPECT_EQ(c.bg2d_layer_stride_addr, 0x8008EC10u);
    EXPECT_EQ(c.bg2d_ring_cols, 64u);
    EXPECT_EQ(c.bg2d_layer_count, 3u);
    EXPECT_EQ(c.bg2d_layer_struct_stride, 84u);
    EXPECT_EQ(c.bg2d_packet_cap, 1000u);
    EXPECT_TRUE(c.sxy_sites.empty() && c.aspect_cone_sites.empty() && c.draw_distance_clamps.empty());
    EXPECT_TRUE(c.mod_immediate_sites.empty() && c.geometry_control_frames.empty());

    const RuntimeConfig& r = c.runtime;
    EXPECT_EQ(r.language, "en");
    EXPECT_EQ(r.corvane_timing_mode, "stock");
    EXPECT_FALSE(r.corvane_timing_present);
    EXPECT_EQ(r.supersampling, 1);
    EXPECT_EQ(r.depth24_trailing_margin, 8);
    EXPECT_EQ(r.internal_resolution, 0);
    EXPECT_EQ(r.dynamic_resolution_min, 720);
    EXPECT_EQ(r.resolution_reference_lines, 240);
    EXPECT_EQ(r.supersample, 1000);
    EXPECT_EQ(r.renderer, 1);
    EXPECT_EQ(r.anisotropic_filtering, 1);
    EXPECT_EQ(r.dithering, 1);
    EXPECT_EQ(r.pgxp_tolerance, 0.5);
    EXPECT_EQ(r.pgxp_depth_threshold, 4096.0);
    EXPECT_EQ(r.guest_cycle_scale, 1);
    EXPECT_EQ(r.vsync, 1);
    EXPECT_EQ(r.scanline_strength, 0.5);
    EXPECT_EQ(r.fmv_skip_no_xa_hold, 4);
    EXPECT_EQ(r.aspect_width, 4);
    EXPECT_EQ(r.aspect_height, 3);
    EXPECT_EQ(r.audio_buffer_ms, 180);
    EXPECT_EQ(r.p1_pad_mode, 1);
    EXPECT_EQ(r.p2_pad_mode, 1);
    EXPECT_EQ(r.multitap_port, 1);
    // The switches that default on; every other switch and presence mark is off.
    for (bool on : {r.zovirarodu, r.bios_hle, r.hle_scheduler, r.antialiasing, r.accurate_blending,
                    r.pgxp_position_fallback, r.offer_render_pipeline, r.low_latency_input, r.offer_frame_interpolation,
                    r.offer_skip_fmv, r.select_shortcuts, r.multitap, r.multitap_analog}) {
        EXPECT_TRUE(on);
    }
    for (bool off : {r.debug_port_set, r.window_title_set, r.controller_set, r.memcard_dir_set, r.disc_speed_set,
                     r.instant_max_per_frame_set, r.fast_boot, r.overlay_cache, r.turbo_loads_set,
                     r.offer_turbo_loads_set, r.idle_skip, r.overlay_autocompile_cmd_set,
                     r.overlay_autocompile_cmd_tcc_set, r.overlay_region_floor_set, r.pgxp_tolerance_set,
                     r.pgxp_position_fallback_set, r.pad_modes_set, r.p1_device_set, r.deadzone_set,
                     r.multitap_port_set, r.multitap_analog_set, r.multitap_set, r.anti_deadzone_set,
                     r.launcher_quick_controls, r.offer_vulkan, r.dynamic_resolution, r.standalone,
                     r.bios_hle_keep_intro, r.hide_hidden_mod_features, r.overlay_capture_history, r.turbo_loads,
                     r.fast_loading_optout, r.offer_turbo_loads, r.turbo_audio_sink, r.idle_skip_store_counters,
                     r.geometry_correction, r.perspective_texturing, r.pgxp_cpu_mode, r.pgxp_preserve_projection,
                     r.pgxp_depth_buffer, r.fmv_chroma_smoothing, r.pgxp_color_correction, r.pgxp_mod_only,
                     r.texture_window_batching, r.render_thread, r.frame_generation, r.guest_cycle_scale_gated,
                     r.guest_cycle_scale_batch, r.present_thread, r.frame_interpolation, r.scanlines,
                     r.auto_skip_fmv, r.fmv_skip_no_xa, r.audio_spu_hq, r.p2_device_set, r.lock_mode,
                     r.lock_device, r.jogcon_force_feedback, r.jogcon_force_feedback_invert,
                     r.legacy_pad_config}) {
        EXPECT_FALSE(off);
    }
}

TEST(GameConfig, FullFixtureFillsEveryTable) {
    GameTomlProject project;
    const GameConfig c = project.load(full_game_text());
    const fs::path& root = project.root();
    EXPECT_EQ(c.name, "Ruckus");
    EXPECT_EQ(c.players, 2);
    EXPECT_EQ(c.exe_path, root / "disc/SLUS_999.99");
    EXPECT_EQ(c.entry_pc, 0x80010800u);
    EXPECT_EQ(c.text_size, 0x2B000u);
    EXPECT_EQ(c.stack_base, 0x801FFF00u);
    EXPECT_EQ(c.discs, (std::vector<fs::path>{root / "disc/ruckus1.cue", root / "disc/ruckus2.cue"}));
    EXPECT_EQ(c.program_discs, (std::vector<int32_t>{2, 1}));
    EXPECT_TRUE(c.has_disc_crc);
    EXPECT_EQ(c.disc_crc, 0xDEADBEEFu);
    EXPECT_EQ(c.disc_sha1, "abcdef0123456789abcdef0123456789abcdef01");
    EXPECT_EQ(c.required_disc_sha256.at(0), "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");

    EXPECT_TRUE(c.netplay_content_negotiation && c.netplay_require_cue && c.netplay_has_required_leadout);
    EXPECT_EQ(c.netplay_required_leadout_lba, 123456);
    EXPECT_EQ(c.netplay_required_disc_fp, "abc");
    EXPECT_EQ(c.netplay_required_disc_fps, (std::vector<std::string>{"def", "aaa"}));
    EXPECT_EQ(c.netplay_local_viewport, "vertical_split");
    EXPECT_EQ(c.netplay_local_viewport_renderer, "projection");
    EXPECT_EQ(c.netplay_local_viewport_state_values, (U32s{1, 2}));

    EXPECT_EQ(c.bios_config, root / "bios/bios.toml");
    EXPECT_EQ(c.out_dir, root / "gen");
    EXPECT_FALSE(c.strict);
    EXPECT_EQ(c.discovery, "reachable");
    EXPECT_EQ(c.out_stem, "SLUS_999.99");  // last component of the exe text only
    ASSERT_EQ(c.patches.size(), 2u);
    EXPECT_EQ(c.patches[0].note, "skip a region check");
    EXPECT_EQ(c.patches[1].replacement, 0x24020002u);
    EXPECT_EQ(c.load_charge_batch_funcs, (U32s{0x80070100, 0x80070000, 0x80070000}));
    EXPECT_EQ(c.geometry_control_frames.at(0x80080100), "_geo_guard_b");
    EXPECT_EQ(c.geometry_scratch_frames.count(0x80080000), 1u);
    EXPECT_EQ(c.data_shard_funcs, (U32s{0x80090000, 0x80090100}));
    EXPECT_EQ(c.vsync_query_timer1_cache_addr, 0x800A100Cu);
    EXPECT_TRUE(c.vsync_query_event_horizon_any);

    EXPECT_TRUE(c.auto_ui_in_place && c.auto_ui_proportional && !c.native_wide && !c.offer);
    EXPECT_TRUE(c.offer_vulkan && c.offer_ultrawide && c.adaptive_view);
    EXPECT_EQ(c.nw_textured_edge_scale, 150);
    EXPECT_EQ(c.signed_x_bounds.size(), 2u);
    EXPECT_EQ(c.bltz_sites, (U32s{0x800D0020, 0x800D0020}));  // duplicates kept
    EXPECT_EQ(c.clip_edge_width, 352u);
    EXPECT_EQ(c.masked_reject_sites.size(), 2u);
    ASSERT_EQ(c.sxy_sites.size(), 1u);
    EXPECT_EQ(c.sxy_sites[0].kind, 3u);
    EXPECT_EQ(c.scale_sites.at(0).operand, 1u);
    EXPECT_EQ(c.forward_offsets, (std::array<uint32_t, 3>{4, 0, 2}));
    ASSERT_EQ(c.aspect_cone_sites.size(), 2u);
    EXPECT_EQ(c.aspect_cone_sites[0].cosine_threshold, 700);  // the SLTI immediate
    EXPECT_EQ(c.aspect_cone_sites[1].x_reg, 11);
    EXPECT_EQ(c.aspect_cone_sites[1].object_reg, 16);  // from the table
    EXPECT_FALSE(c.aspect_cone_sites[1].queue_guard);
    EXPECT_EQ(c.bg2d_ring_cols, 32u);
    EXPECT_EQ(c.bg2d_init_func, 0x80100500u);
    EXPECT_EQ(c.call_sites, (U32s{0x80120000}));
    EXPECT_EQ(c.draw_distance_clamps.at(0).max, 4096);
    EXPECT_EQ(c.mod_immediate_sites.at(0).values, (std::vector<uint16_t>{1, 2, 0xFFFF}));

    const RuntimeConfig& r = c.runtime;
    EXPECT_EQ(r.language, "de");
    ASSERT_EQ(r.languages.size(), 2u);
    EXPECT_EQ(r.languages[1].label, "de");
    EXPECT_EQ(r.controller, "dualshock");
    EXPECT_EQ(r.memcard_dir, root / "cards");
    EXPECT_EQ(r.overlay_autocompile_cmd, "tools/cc -O2 \"out dir/x.c\"");
    EXPECT_EQ(r.overlay_autocompile_cmd_tcc, "tcc -run \"a b.c\"") << "an array is kept as its words' text";
    EXPECT_TRUE(r.overlay_autocompile_cmd_set && r.overlay_autocompile_cmd_tcc_set);
    EXPECT_EQ(r.overlay_region_floor, 0x80010000u);
    ASSERT_EQ(r.warm_cd_routes.size(), 2u);
    EXPECT_EQ(r.warm_cd_routes[1].instant_max_per_frame, 32);
    EXPECT_EQ(r.corvane_timing_mode, "fast");
    ASSERT_EQ(r.guest_cycle_scale_gate.size(), 2u);
    EXPECT_EQ(r.guest_cycle_scale_gate[0].size, 4u);
    EXPECT_EQ(r.guest_cycle_scale_gate[0].mask, 0xFFFFFFFFu);
    EXPECT_EQ(r.guest_cycle_scale_gate[1].mask, 0xFFu);
    EXPECT_EQ(r.internal_resolution, -104);
    EXPECT_EQ(r.dynamic_resolution_min, 1080);
    EXPECT_FLOAT_EQ(r.bloom, 0.75f);
    EXPECT_EQ(r.post_shader, root / "shaders/crt.glsl");
    EXPECT_EQ(r.supersample, 1250);
    EXPECT_EQ(r.renderer, 2);
    EXPECT_EQ(r.pgxp_tolerance, 1.0);
    EXPECT_TRUE(r.pgxp_tolerance_set && r.pgxp_position_fallback_set && !r.pgxp_position_fallback);
    EXPECT_EQ(r.scanline_strength, 1.0);
    EXPECT_EQ(r.fmv_skip_total_table, 0xFFFFFFFFu);
    // A guest address, held unsigned: the high half is no negative number.
    EXPECT_EQ(int64_t{r.fmv_skip_total_table}, int64_t{0xFFFFFFFF});
    EXPECT_EQ(int64_t{r.fmv_skip_movie_id}, 7);
    EXPECT_EQ(int64_t{r.fmv_skip_end_total}, 9);
    EXPECT_EQ(r.vsync, -1);
    EXPECT_EQ(r.aspect_width, 16);
    EXPECT_EQ(r.aspect_height, 9);
    EXPECT_EQ(r.p1_pad_mode, 2);  // p1_mode beats default_analog
    EXPECT_EQ(r.p2_pad_mode, 1);
    EXPECT_TRUE(r.p1_device_set);
    EXPECT_FALSE(r.p2_device_set);
    EXPECT_EQ(r.direct_shortcut_button, "l2");
    EXPECT_EQ(r.anti_deadzone, 2000);
}

// Accepted forms that differ from the plain spelling: each case loads and
// checks the field it shapes.
// Two spellings of one geometry frame address: the key that sorts first as
// text keeps its guard, whatever order the TOML library holds the keys in.
TEST(GameConfig, OneGeometryFrameAddressSpelledTwiceKeepsTheFirstKeyByText) {
    GameTomlProject project;
    const GameConfig c = project.load(minimal_game(
        "", "", "[recompiler.geometry_control_frames]\n\"80080000\" = \"plain\"\n\"0x80080000\" = \"lower\"\n"
                "\"0X80080000\" = \"upper\"\n\" 0x80080000\" = \"blank\"\n"));
    ASSERT_EQ(c.geometry_control_frames.size(), 1u);
    EXPECT_EQ(c.geometry_control_frames.at(0x80080000), "blank");

    // Several sets of spellings, the winner by text written last in each, so
    // that no iteration order of the library's table passes them all by chance.
    struct Case {
        std::vector<std::string> keys;  // in file order; the last is first by text
    };
    const Case cases[] = {
        {{"80080000", "0x80080000", "0X80080000", "0x80080000 ", "080080000"}},
        {{"80080000", "0x80080000", "0X80080000"}},
        {{"80080000", "0x80080000", "+80080000"}},
        {{"80080000 ", "80080000"}},
        {{"0x80080000", "0x080080000"}},
        {{"0X80080000", "80080000", "0x80080000", "+0x80080000", "\t80080000"}},
    };
    for (const Case& k : cases) {
        std::string table = "[recompiler.geometry_control_frames]\n";
        for (size_t i = 0; i < k.keys.size(); ++i) table += "\"" + k.keys[i] + "\" = \"g" + std::to_string(i) + "\"\n";
        SCOPED_TRACE(table);
        const GameConfig got = project.load(minimal_game("", "", table));
        ASSERT_EQ(got.geometry_control_frames.size(), 1u);
        EXPECT_EQ(got.geometry_control_frames.at(0x80080000), "g" + std::to_string(k.keys.size() - 1));
    }
}

TEST(GameConfig, AcceptedForms) {
    struct Case {
        std::string text;
        std::function<void(const GameConfig&)> check;
    };
    auto tail = [](const std::string& t) { return minimal_game("", "", t); };
    const std::vector<Case> cases = {
        {"[program]\nname = \"P\"\nrom = \"a/b\\\\GAME.EXE\"\nload_address = \"80010000 \"\nentry_pc = \"  0X80010000\"\n"
         "text_size = \"1000\"\nstack_base = \"0\"\n[recompiler]\nseeds = \"s\"\n",
         [](const GameConfig& c) {
             EXPECT_EQ(c.name, "P");
             EXPECT_EQ(c.load_address, 0x80010000u);
             EXPECT_EQ(c.entry_pc, 0x80010000u);
             EXPECT_EQ(c.stack_base, 0u);  // given as 0: the default is only for an absent key
             EXPECT_EQ(c.out_stem, "GAME");
         }},
        {"[game]\nname = \"G\"\nexe = \"x\"\n" + std::string("load_address = \"1\"\nentry_pc = \"1\"\ntext_size = \"1\"\n"
                                                              "stack_base = \"1\"\n[program]\nname = \"P\"\n[recompiler]\nseeds = \"s\"\n"),
         [](const GameConfig& c) { EXPECT_EQ(c.name, "G"); }},
        {minimal_game("disc = \"one.cue\""), [](const GameConfig& c) { EXPECT_EQ(c.discs.size(), 1u); }},
        // A player count past 32 bits stands at the nearest 32-bit count.
        {minimal_game("players = 4294967298"), [](const GameConfig& c) { EXPECT_EQ(c.players, INT32_MAX); }},
        {minimal_game("players = -4294967295"), [](const GameConfig& c) { EXPECT_EQ(c.players, INT32_MIN); }},
        {minimal_game("players = 3"), [](const GameConfig& c) { EXPECT_EQ(c.players, 3); }},
        // So do the netplay disc expectation's track count and lead-out.
        {minimal_game("", "", "[netplay]\nrequired_tracks = 4294967298\nrequired_leadout_lba = -4294967295"),
         [](const GameConfig& c) {
             EXPECT_EQ(c.netplay_required_tracks, INT32_MAX);
             EXPECT_EQ(c.netplay_required_leadout_lba, INT32_MIN);
             EXPECT_TRUE(c.netplay_has_required_leadout);
         }},
        // Minus zero is zero: a sign alone names no other value.
        {minimal_game("disc_crc = \"-0\""), [](const GameConfig& c) {
             EXPECT_TRUE(c.has_disc_crc);
             EXPECT_EQ(c.disc_crc, 0u);
         }},
        {minimal_game("disc = \"one.cue\"\ndiscs = [\"a\", \"b\"]"), [](const GameConfig& c) { EXPECT_EQ(c.discs.size(), 2u); }},
        {minimal_game("", "out_dir = \"/abs/out\""), [](const GameConfig& c) { EXPECT_EQ(c.out_dir, "/abs/out"); }},
        {minimal_game("", "load_charge_batch = true\nhot_funcs = [\"2\", \"1\"]"),
         [](const GameConfig& c) { EXPECT_EQ(c.load_charge_batch_funcs, (U32s{2, 1})); }},
        {minimal_game("", "hot_funcs = [\"2\"]"), [](const GameConfig& c) { EXPECT_TRUE(c.load_charge_batch_funcs.empty()); }},
        {minimal_game("", "mod_instruction_sites = [\"0x00001000\", \"0x80001000\", \"0xA07FFFFC\"]"),
         [](const GameConfig& c) { EXPECT_EQ(c.mod_instruction_sites.size(), 3u); }},
        {tail("[load_accel.vsync_query]\nevent_horizon_sites = [\"zz\"]"),
         [](const GameConfig& c) { EXPECT_TRUE(c.vsync_query_event_horizon_sites.empty()); }},
        {tail("[widescreen]\n[widescreen.cull]\nscreen_w_imms = []"), [](const GameConfig& c) { EXPECT_TRUE(c.screen_w_imms.empty()); }},
        {tail("[widescreen]\nnw_textured_edge_scale = 400\n[[widescreen.signed_x_bound]]\naddress = \"0x800C0002\"\nexpected = \"0x3C000000\""),
         [](const GameConfig& c) { EXPECT_EQ(c.signed_x_bounds.at(0).address, 0x800C0002u); }},
        {tail("[widescreen.cull.aspect_cone]\nforward_addr = \"0\"\nobject_type_offset = 0\nobject_reg = 0\nx_reg = 0\n"
              "z_reg = 0\ny_reg = 0\nhysteresis_pixels = \"x\"\nqueue_count_addrs = [\"0\", \"0\", \"0\"]\n"
              "queue_capacities = [1, 1, 1]\nqueue_type_masks = [\"0\", \"0\", \"0\"]\n[[widescreen.cull.aspect_cone.sites]]\n"
              "address = \"0x800F3000\"\nexpected = \"0x28827FFF\"\ncosine_threshold = 512\n"),
         [](const GameConfig& c) {  // a hysteresis of another type counts as absent
             EXPECT_EQ(c.hysteresis_pixels, 0u);
             EXPECT_EQ(c.aspect_cone_sites.at(0).cosine_threshold, 512);
         }},
        {tail("[runtime]\ncontroller = \"DualShock\"\noverlay_capture_persist_dir = \"a..b/c\"\noverlay_region_floor = 0x80010000\n"
              "overlay_autocompile_cmd = \"   \""),
         [](const GameConfig& c) {
             EXPECT_EQ(c.runtime.controller, "dualshock");
             EXPECT_EQ(c.runtime.overlay_region_floor, 0x80010000u);
             EXPECT_TRUE(c.runtime.overlay_autocompile_cmd_set) << "set means the text is not empty";
             EXPECT_EQ(c.runtime.overlay_autocompile_cmd, "   ");
         }},
        {tail("[localization]\nlanguages = \"en\"\n[runtime]\nlanguage = \"ja\""),
         [](const GameConfig& c) {
             EXPECT_EQ(c.runtime.language, "ja");
             EXPECT_TRUE(c.runtime.languages.empty());
         }},
        // Entries that are not tables carry no code, and are skipped like entries without one.
        {tail("[localization]\nlanguages = [\"xx\", 3, { label = \"none\" }, { code = \"fr\" }]"),
         [](const GameConfig& c) {
             ASSERT_EQ(c.runtime.languages.size(), 1u);
             EXPECT_EQ(c.runtime.languages[0].code, "fr");
             EXPECT_EQ(c.runtime.languages[0].label, "fr");
         }},
        {tail("[corvane_timing]"), [](const GameConfig& c) { EXPECT_TRUE(c.runtime.corvane_timing_present); }},
        {tail("[video]\ninternal_resolution = \"auto\"\ndithering = \"scaled\"\nvsync = \"immediate\"\nsupersample = 2\n"
              "scanline_strength = -3\nanisotropic_filtering = 16\nbloom = 2"),
         [](const GameConfig& c) {
             EXPECT_EQ(c.runtime.internal_resolution, -2);
             EXPECT_EQ(c.runtime.dithering, 1);
             EXPECT_EQ(c.runtime.vsync, 0);
             EXPECT_EQ(c.runtime.supersample, 2000);
             EXPECT_EQ(c.runtime.scanline_strength, 0.0);
             EXPECT_FALSE(c.offer_vulkan);
         }},
        // A strength that is no number is no strength at all: it reads as none.
        {tail("[video]\nscanline_strength = nan"),
         [](const GameConfig& c) { EXPECT_EQ(c.runtime.scanline_strength, 0.0); }},
        {tail("[video]\ninternal_resolution = 900\nvsync = \"vsync\"\noffer_vulkan = true\nfov_scale = 1.25"),
         [](const GameConfig& c) {
             EXPECT_EQ(c.runtime.internal_resolution, 900);
             EXPECT_EQ(c.runtime.vsync, 1);
             EXPECT_TRUE(c.offer_vulkan && c.runtime.offer_vulkan);
         }},
        {tail("[controller]\ndefault_mode = \"digital\"\np2_analog = true\np2_mode = \"negcon\""),
         [](const GameConfig& c) {
             EXPECT_EQ(c.runtime.p1_pad_mode, 2);
             EXPECT_EQ(c.runtime.p2_pad_mode, 1);  // negcon falls back to analog
             EXPECT_TRUE(c.runtime.pad_modes_set);
         }},
        {tail("[timing]\nguest_cycle_scale_gate = { addr = 0x807FFFFC, value = 5 }"),
         [](const GameConfig& c) { EXPECT_EQ(c.runtime.guest_cycle_scale_gate.at(0).value, 5u); }},
        {tail("[foo]\nbar = 1\n[widescreen]\nfoo = { quality = 1 }"), [](const GameConfig&) {}},
        // Brackets inside strings and comments are not nesting.
        {minimal_game("region = \"" + std::string(100, '[') + "\"\nid = '''\n" + std::string(100, '{') +
                      "'''\n# " + std::string(100, '[')),
         [](const GameConfig& c) { EXPECT_EQ(c.region, std::string(100, '[')); }},
    };
    GameTomlProject project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.check(project.load(c.text));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(GameConfig, RelativePathIsMadeAbsoluteFirst) {
    GameTomlProject project;
    Tamarind::test::write_file(project.config_path(), "[recompiler]\nseeds = \"x\"\n");
    ScopedCwd cwd(project.root());
    try {
        TamarindV4::load_game_config("game.toml");
        FAIL() << "accepted a file without [game]";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), project.path_text() + ": missing [game] (or [program]) block");
    }
    try {
        TamarindV4::load_game_config("missing.toml");
        FAIL() << "accepted a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "game config not found: " + (project.root() / "missing.toml").string());
    }
}

// A path that runs through a file names nothing: it is not found, like a
// missing file, rather than a failed query.
TEST(GameConfig, APathThroughAFileIsNotFound) {
    GameTomlProject project;
    const std::filesystem::path file = project.root() / "notes.txt";
    Tamarind::test::write_file(file, "plain text\n");
    const std::filesystem::path through = file / "game.toml";
    try {
        TamarindV4::load_game_config(through);
        FAIL() << "accepted a path through a file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "game config not found: " + through.string());
    }
}

// An empty path is named as such, in the reader's own words.
TEST(GameConfig, AnEmptyPathIsNotFoundAndSaysSo) {
    try {
        TamarindV4::load_game_config(std::filesystem::path());
        FAIL() << "accepted an empty path";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "game config not found: no file was named (the path is empty)");
    }
}

TEST(GameConfig, MissingHeaderValuesComeFromTheExecutable) {
    GameTomlProject project;
    const std::string head = "[game]\nname = \"R\"\nexe = \"GAME.EXE\"\n";
    const std::string rec = "[recompiler]\nseeds = \"s\"\n";
    write_exe(project.root() / "GAME.EXE", 0x80010800, 0x80010000, 0x2A800, 0x801FFF00);
    GameConfig c = project.load(head + rec);
    EXPECT_EQ(c.load_address, 0x80010000u);
    EXPECT_EQ(c.entry_pc, 0x80010800u);
    EXPECT_EQ(c.text_size, 0x2B000u);  // rounded up to a page
    EXPECT_EQ(c.stack_base, 0x801FFF00u);
    EXPECT_EQ(c.out_stem, "GAME");

    write_exe(project.root() / "GAME.EXE", 0x80010800, 0x80010000, 0x2B000, 0);
    c = project.load(head + "entry_pc = \"0x80011000\"\n" + rec);
    EXPECT_EQ(c.text_size, 0x2B000u);
    EXPECT_EQ(c.entry_pc, 0x80011000u);
    EXPECT_EQ(c.stack_base, 0x801FFFF0u);  // header word 0 gives the default

    // Unreadable executable: the entry falls back to the given load address.
    fs::remove(project.root() / "GAME.EXE");
    c = project.load(head + "load_address = \"0x80020000\"\ntext_size = \"0x1000\"\n" + rec);
    EXPECT_EQ(c.entry_pc, 0x80020000u);
    EXPECT_EQ(c.stack_base, 0x801FFFF0u);

    // A folder where the executable should be is not an executable: refused
    // with the line that names it.
    fs::create_directory(project.root() / "GAME.EXE");
    const std::string folder = project.refusal(head + rec);
    EXPECT_NE(folder.find("game.toml: [game] exe \"GAME.EXE\" names a folder, not a file"), std::string::npos)
        << folder;
    EXPECT_NE(folder.find("3 | exe = \"GAME.EXE\""), std::string::npos) << folder;
}

// Prefixes of a full file, and a few damaged forms, either load or end in a
// refusal; the TOML library's own errors (syntax, types, missing keys) name
// the file. Nothing crashes.
TEST(GameConfig, TruncatedOrDamagedFilesAreRefusedWithTheFileNamed) {
    GameTomlProject project;
    const std::string full = full_game_text();
    std::vector<std::string> texts;
    for (size_t n = 0; n < full.size(); n += 29) texts.push_back(full.substr(0, n));
    texts.push_back(std::string("\xEF\xBB\xBF") + "[game\n");
    texts.push_back(std::string("[game]\nname = \"\xFF\xFE\"\n"));
    texts.push_back(std::string(1, '\0'));
    texts.push_back(std::string(4096, '['));
    texts.push_back("a = " + std::string(100000, '['));  // would overflow the parser's stack
    int loaded = 0;
    for (const std::string& text : texts) {
        const std::string message = project.refusal(text);
        if (message == "(loaded)") {
            ++loaded;
            continue;
        }
        EXPECT_FALSE(message.empty());
        const bool from_library = message.rfind("[error]", 0) == 0 || message.rfind("TOML syntax error", 0) == 0;
        if (from_library) {
            EXPECT_NE(message.find(project.path_text()), std::string::npos) << text.size() << " bytes: " << message;
        }
    }
    EXPECT_GE(loaded, 1);
    for (const std::string& text : {std::string("[game\nname = 1\n"), "a = " + std::string(65, '[')}) {
        const std::string syntax = project.refusal(text);
        EXPECT_EQ(syntax.rfind("TOML syntax error in " + project.path_text() + ": ", 0), 0u) << syntax;
    }
}

TEST(GameConfig, AFolderNamedGameTomlIsRefused) {
    GameTomlProject project;
    fs::create_directory(project.config_path());
    try {
        TamarindV4::load_game_config(project.config_path());
        FAIL() << "read a folder as game.toml";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read game config: " + project.path_text() + ": is a folder, not a file");
    }
}

// A key the player is told to add, put below a table that does not read it
// (a line added at the end of the file lands in the file's last table), is
// named with the table that reads it; in its own table it is not.
TEST(GameConfig, AKeyUnderATableThatDoesNotReadItIsNamed) {
    GameTomlProject project;
    const GameConfig misplaced =
        project.load(minimal_game("", "", "[controller]\nmultitap_analog = true\nbios_config = \"bios.toml\"\n"));
    EXPECT_TRUE(misplaced.bios_config.empty());
    ASSERT_EQ(misplaced.warnings.size(), 1u);
    EXPECT_EQ(misplaced.warnings[0], project.path_text() +
                                         ": bios_config is under [controller], which does not read it; it is read "
                                         "only in [recompiler]: move the line into that table");
    const GameConfig both = project.load(minimal_game("idle_skip = true", "", "[runtime]\nidle_skip = true\n"));
    ASSERT_EQ(both.warnings.size(), 1u);
    EXPECT_NE(both.warnings[0].find("idle_skip is under [game]"), std::string::npos) << both.warnings[0];
    const GameConfig placed =
        project.load(minimal_game("", "bios_config = \"bios.toml\"", "[runtime]\nidle_skip = true\nstandalone = false\n"));
    EXPECT_TRUE(placed.warnings.empty());
    EXPECT_EQ(placed.bios_config, project.root() / "bios.toml");
}

// A command given as words is kept as text that splits back into exactly
// those words, whatever quotes and blanks they hold.
TEST(CommandWords, JoinedWordsSplitBackUnchanged) {
    const std::vector<std::vector<std::string>> cases = {
        {"cc", "-O2"},
        {"tools/cc", "out dir/x.c", ""},
        {"say", "it's", "\"quoted\"", "a\"b'c", "tab\there"},
        {},
    };
    for (const auto& words : cases) {
        const std::string text = TamarindV4::join_command_words(words);
        std::vector<std::string> back{"stale"};
        ASSERT_TRUE(TamarindV4::split_command_words(text, back)) << text;
        EXPECT_EQ(back, words) << text;
    }
    EXPECT_EQ(TamarindV4::join_command_words({"cc", "-O2"}), "cc -O2") << "plain words stay as written";
}

}  // namespace
