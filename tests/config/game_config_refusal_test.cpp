// Every refusal of the game.toml reader, byte for byte.
#include "game_toml_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using Tamarind::test::GameTomlProject;
using Tamarind::test::minimal_game;
using Tamarind::test::with_path;

struct Refusal {
    std::string text;      // the whole game.toml
    std::string expected;  // "{P}" is the config path
};

void expect_refusals(const std::vector<Refusal>& cases) {
    GameTomlProject project;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(project.refusal(c.text), with_path(c.expected, project.path_text()));
    }
}

const std::string kHead = "[game]\nname = \"Ruckus\"\nexe = \"SLUS_999.99\"\n";
const std::string kAddrs =
    "load_address = \"0x80010000\"\nentry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFFF0\"\n";
const std::string kRec = "[recompiler]\nseeds = \"seeds.toml\"\n";

std::string tail(const std::string& tables) { return minimal_game("", "", tables); }
std::string game(const std::string& keys) { return minimal_game(keys); }
std::string rec(const std::string& keys) { return minimal_game("", keys); }

// n entries of an array of tables, each made by entry(i).
template <typename F>
std::string repeat(int n, F entry) {
    std::string out;
    for (int i = 0; i < n; ++i) out += entry(i);
    return out;
}

// TOML is UTF-8: other bytes are refused, naming their line, before the TOML
// library sees the file (it read past its buffer on a single-quoted string
// holding them).
TEST(GameConfigRefusal, TextThatIsNotUtf8) {
    auto why = [](int line, int byte, int column) {
        return "TOML syntax error in {P}: " +
               fmt::format("line {}: byte 0x{:02X} at column {} is not UTF-8 (a TOML file must be UTF-8 text)", line,
                           byte, column);
    };
    expect_refusals({
        {"name = 'Jos\xE9'\n", why(1, 0xE9, 12)},
        {kHead + "region = 'x\xC0\xAF'\n" + kAddrs + kRec, why(4, 0xC0, 12)},
        {kHead + kAddrs + kRec + "# caf\xE9\n", why(10, 0xE9, 6)},
        {kHead + "id = '\xED\xA0\x80'\n" + kAddrs + kRec, why(4, 0xED, 7)},  // a surrogate
    });
    // Well-formed letters of every length load.
    GameTomlProject project;
    EXPECT_EQ(project.refusal(minimal_game("id = 'Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE'")), "(loaded)");
}

TEST(GameConfigRefusal, IdentityTable) {
    const std::string digest63(63, 'a');
    expect_refusals({
        {kRec, "{P}: missing [game] (or [program]) block"},
        {"[game]\nname = \"R\"\n" + kAddrs + kRec, "{P}: [game] missing 'exe' or 'rom' field"},
        {kHead + "load_address = \"zz\"\n" + kRec, "config field 'game.load_address': expected hex string, got 'zz' (stoul)"},
        {kHead + "load_address = \"100000000\"\n" + kRec,
         "config field 'game.load_address': expected hex string, got '100000000' (stoul)"},
        {kHead + "load_address = \"-1\"\n" + kRec, "config field 'game.load_address': expected hex string, got '-1' (stoul)"},
        // A minus sign names no address, with or without the prefix.
        {kHead + "load_address = \"-0x10\"\n" + kRec,
         "config field 'game.load_address': expected hex string, got '-0x10' (stoul)"},
        {kHead + "load_address = \"-80010000\"\n" + kRec,
         "config field 'game.load_address': expected hex string, got '-80010000' (stoul)"},
        {kHead + "load_address = \"0xZZZZ\"\n" + kRec,
         "config field 'game.load_address': expected hex string, got '0xZZZZ' (stoul)"},
        {kHead + "load_address = \"0x8001000G\"\n" + kRec,
         "config field 'game.load_address': expected hex string, got '0x8001000G' (stoul)"},
        {kHead + "load_address = \"80010000zz\"\n" + kRec,
         "config field 'game.load_address': expected hex string, got '80010000zz' (stoul)"},
        {kHead + "text_size = \"0x1000\"\n" + kRec,
         "game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header"},
        {kHead + "load_address = \"0x80010000\"\n" + kRec,
         "game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header"},
        {game("discs = [\"a.cue\", \"b.cue\"]\nprogram_discs = [1, 1]"),
         "[game] program_discs must list distinct 1-based positions in [game] discs; got 1 with 2 disc(s)"},
        {game("discs = [\"a.cue\", \"b.cue\"]\nprogram_discs = [0]"),
         "[game] program_discs must list distinct 1-based positions in [game] discs; got 0 with 2 disc(s)"},
        {game("discs = [\"a.cue\", \"b.cue\"]\nprogram_discs = [3]"),
         "[game] program_discs must list distinct 1-based positions in [game] discs; got 3 with 2 disc(s)"},
        {game("program_discs = [1]"),
         "[game] program_discs must list distinct 1-based positions in [game] discs; got 1 with 0 disc(s)"},
        {game("required_disc_sha256 = []"), "game.required_disc_sha256 must not be empty"},
        {game("required_disc_sha256 = [\"" + digest63 + "\"]"),
         "game.required_disc_sha256 requires 64 hexadecimal characters per hash"},
        {game("required_disc_fps = [\"" + digest63 + "aa\"]"), "game.required_disc_fps requires 64 hexadecimal characters per hash"},
        {game("required_disc_fps = [\"" + digest63 + "g\"]"), "game.required_disc_fps requires 64 hexadecimal characters per hash"},
        {kHead + kAddrs, "{P}: missing [recompiler] block"},
        // [netplay] is read before the missing [recompiler] is noticed.
        {kHead + kAddrs + "[netplay]\nlocal_viewport = \"x\"\n",
         "[netplay] local_viewport must be \"vertical_split\", got 'x'"},
        {tail("[quality.high]\nx = 1"),
         "{P}: [quality.*] graphics presets are no longer supported; delete the [quality] tables (the title's [video] "
         "keys are its only look, and players adjust it through the built-in CRT Filter and Image Filtering mods, "
         "docs/config_schema.md)"},
        {"quality = 1\n" + minimal_game(), "{P}: [quality.*] graphics presets are no longer supported; delete the "
                                           "[quality] tables (the title's [video] keys are its only look, and players "
                                           "adjust it through the built-in CRT Filter and Image Filtering mods, "
                                           "docs/config_schema.md)"},
    });
}

TEST(GameConfigRefusal, Netplay) {
    const std::string vp = "[netplay]\nlocal_viewport = \"vertical_split\"\n";
    const std::string proj = vp + "local_viewport_renderer = \"projection\"\n";
    std::string seventeen = "local_viewport_width_sites = [";
    for (int i = 0; i < 17; ++i) seventeen += fmt::format("\"0x{:08X}\",", 0x80041000 + 4 * i);
    seventeen += "]\n";
    expect_refusals({
        {tail("[netplay]\nlocal_viewport = \"Horizontal\""), "[netplay] local_viewport must be \"vertical_split\", got 'horizontal'"},
        {tail(vp + "local_viewport_aspect = \"4:3\""),
         "[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", \"fixed\", or \"adaptive\", got '4:3'"},
        {tail("[netplay]\nlocal_viewport_aspect = \"16:9\""), "[netplay] local_viewport_aspect requires local_viewport"},
        {tail(vp + "local_viewport_renderer = \"\""),
         "[netplay] local_viewport_renderer must be \"native_wide\" or \"projection\", got ''"},
        {tail("[netplay]\nlocal_viewport_renderer = \"projection\""), "[netplay] local_viewport_renderer requires local_viewport"},
        {tail(vp + "local_viewport_width_sites = [\"0x80041000\"]"),
         "[netplay] local_viewport_width_sites requires projection renderer"},
        {tail(proj + seventeen), "[netplay] local_viewport_width_sites supports at most 16 sites"},
        {tail(proj + "local_viewport_width_sites = [\"0x80041002\"]"),
         "[netplay] local_viewport_width_sites requires aligned main RAM addresses"},
        {tail(proj + "local_viewport_width_sites = [\"0x80800000\"]"),
         "[netplay] local_viewport_width_sites requires aligned main RAM addresses"},
        {tail(proj + "local_viewport_width_sites = [\"0x00041000\", \"0xA0041000\"]"),
         "[netplay] duplicate local_viewport_width_sites address"},
        {tail(proj + "local_viewport_width_sites = [\"zz\"]"),
         "config field 'netplay.local_viewport_width_sites': expected hex string, got 'zz' (stoul)"},
        {tail(vp + "local_viewport_state_addr = \"0x800F0000\""),
         "[netplay] local_viewport_state_addr and local_viewport_state_values must be set together"},
        {tail(vp + "local_viewport_state_values = [\"1\"]"),
         "[netplay] local_viewport_state_addr and local_viewport_state_values must be set together"},
        {tail("[netplay]\nlocal_viewport_state_addr = \"0x800F0000\"\nlocal_viewport_state_values = [\"1\"]"),
         "[netplay] local_viewport_state_addr requires local_viewport"},
        {tail(vp + "local_viewport_state_addr = \"0x800F0000\"\nlocal_viewport_state_values = []"),
         "[netplay] local_viewport_state_values must not be empty"},
    });
}

TEST(GameConfigRefusal, Recompiler) {
    const std::string patch = "[[recompiler.patch]]\nid = \"{}\"\naddress = \"{}\"\nexpected = \"0\"\nreplacement = \"0\"\n";
    auto p = [&](const char* id, const char* addr) { return fmt::format(fmt::runtime(patch), id, addr); };
    expect_refusals({
        {kHead + kAddrs + "[recompiler]\nstrict = true\n", "{P}: [recompiler] missing 'seeds' field"},
        {rec("discovery = \"Reachable\""), "{P}: [recompiler].discovery must be 'whole-image' or 'reachable'"},
        {rec(p("", "0x80012002")), "recompiler.patch.id must not be empty"},
        {rec(p("a", "0x80012002")), "{P}: recompiler patch 'a' address 0x80012002 is not instruction-aligned"},
        {rec(p("a", "0x80012000") + p("a", "0x80013000")), "{P}: duplicate [[recompiler.patch]] id 'a'"},
        {rec(p("a", "0x80012000") + p("b", "0xA0012000")),
         "{P}: duplicate [[recompiler.patch]] physical address 0x00012000 (KUSEG/KSEG aliases are one site)"},
        {rec("[[recompiler.patch]]\nid = \"a\"\naddress = \"x\"\nexpected = \"0\"\nreplacement = \"0\"\n"),
         "config field 'recompiler.patch.address': expected hex string, got 'x' (stoul)"},
        {rec("mod_instruction_sites = [\"0xC0000000\"]"), "mod instruction site must be aligned main RAM"},
        {rec("mod_instruction_sites = [\"0x80000002\"]"), "mod instruction site must be aligned main RAM"},
        {rec("mod_instruction_sites = [\"0x80800000\"]"), "mod instruction site must be aligned main RAM"},
        {rec("hot_funcs = [\"0x8001\", \"q\"]"), "config field 'recompiler.hot_funcs': expected hex string, got 'q' (stoul)"},
        {rec("[recompiler.geometry_control_frames]\n\"0x80080000\" = \"1guard\""),
         "geometry_control_frames requires aligned entries and C guard identifiers"},
        {rec("[recompiler.geometry_control_frames]\n\"0x80080000\" = \"guard-x\""),
         "geometry_control_frames requires aligned entries and C guard identifiers"},
        {rec("[recompiler.geometry_control_frames]\n\"0x80080002\" = \"guard\""),
         "geometry_control_frames requires aligned entries and C guard identifiers"},
        {rec("geometry_scratch_frames = [\"0x80080000\"]"),
         "geometry_scratch_frames requires an exact geometry_control_frames guard"},
        {rec("geometry_scratch_frames = [\"0x80080004\"]\n[recompiler.geometry_control_frames]\n\"0x80080000\" = \"g\""),
         "geometry_scratch_frames requires an exact geometry_control_frames guard"},
        {tail("[load_accel.vsync_query]\nfunc = \"0x800A0000\""),
         "{P}: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, and timer1_cache_addr "
         "must be set together"},
        {tail("[data_shards]\nfuncs = [\"-\"]"), "config field 'data_shards.funcs': expected hex string, got '-' (stoul)"},
    });
}

TEST(GameConfigRefusal, Widescreen) {
    const std::string w = "[widescreen]\n";
    auto sxb = [](const char* addr, const char* word) {
        return fmt::format("[[widescreen.signed_x_bound]]\naddress = \"{}\"\nexpected = \"{}\"\n", addr, word);
    };
    expect_refusals({
        {tail(w + "sprite_tag_funcs = [\"0x800B0000\"]"), "{P}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {tail(w + "sprite_tag_funcs = [\"0x800B0000\"]\nsprite_anchor_addr = \"0\""),
         "{P}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {tail(w + "auto_ui_anchor = \"Edges\""), "{P}: [widescreen] auto_ui_anchor must be \"edges\" or \"in_place\", got \"Edges\""},
        {tail(w + "auto_ui_size = \"big\""),
         "{P}: [widescreen] auto_ui_size must be \"original\" or \"proportional\", got \"big\""},
        {tail(w + "gameplay_state_addr = \"0x800B2000\""),
         "{P}: [widescreen] gameplay_state_addr and gameplay_state_values must be set together"},
        {tail(w + "gameplay_state_values = [\"1\"]"),
         "{P}: [widescreen] gameplay_state_addr and gameplay_state_values must be set together"},
        {tail(w + "gameplay_state_addr = \"0x800B2000\"\ngameplay_state_values = []"),
         "{P}: [widescreen] gameplay_state_values must not be empty"},
        {tail(w + "nw_left_hud_packet_lo = \"0x800B3000\""),
         "{P}: [widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together"},
        {tail(w + "nw_left_hud_packet_lo = \"0x800B3000\"\nnw_left_hud_packet_hi = \"0x800B3000\""),
         "{P}: [widescreen] nw_left_hud_packet range is empty or reversed"},
        {tail(w + "nw_textured_edge_scale = 99"), "{P}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        {tail(w + "nw_textured_edge_scale = 401"), "{P}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        {tail(w + "nw_textured_edge_scale = -1"), "{P}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        // ADDIU with rs 4 and rt 0: rs is tested first.
        {tail(w + sxb("0x800C0000", "0x24800005")), "{P}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must use rs=$zero"},
        {tail(w + sxb("0x800C0000", "0x34000005")), "{P}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must not write $zero"},
        {tail(w + sxb("0x800C0000", "0x24020000")),
         "{P}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must have a non-zero signed screen edge"},
        {tail(w + sxb("0x800C0000", "0x00000000")), "{P}: [[widescreen.signed_x_bound]] expected must be LUI or ADDIU/ORI"},
        {tail(w + sxb("0x000C0000", "0x3C020140") + sxb("0x800C0000", "0x3C030140")),
         "{P}: duplicate [[widescreen.signed_x_bound]] address 0x800C0000"},
        {tail(w + "[widescreen.bg2d]\nring_cols = 0"), "widescreen.bg2d.ring_cols must be a positive 32-bit integer"},
        {tail(w + "[widescreen.bg2d]\npacket_cap = 4294967296"), "widescreen.bg2d.packet_cap must be a positive 32-bit integer"},
        {tail(w + "[widescreen.bg2d]\nring_cols = 48"), "widescreen.bg2d.ring_cols must be a power of two"},
        // A count that is not an integer is told the count rule, not a type error.
        {tail(w + "[widescreen.bg2d]\nring_cols = \"64\""), "widescreen.bg2d.ring_cols must be a positive 32-bit integer"},
        {tail(w + "[widescreen.bg2d]\nlayer_count = 2.5"), "widescreen.bg2d.layer_count must be a positive 32-bit integer"},
        {tail(w + "[widescreen.bg2d]\ncap_site = \"g\""), "config field 'widescreen.bg2d.cap_site': expected hex string, got 'g' (stoul)"},
    });
}

TEST(GameConfigRefusal, CullLists) {
    const std::string c = "[widescreen]\n[widescreen.cull]\n";
    auto mr = [](uint32_t addr, const char* word, const char* mask) {
        return fmt::format("[[widescreen.cull.masked_reject]]\naddress = \"0x{:08X}\"\nexpected = \"{}\"\nreject_mask = \"{}\"\n",
                           addr, word, mask);
    };
    auto px = [](uint32_t addr, const char* word) {
        return fmt::format("[[widescreen.cull.packed_x]]\naddress = \"0x{:08X}\"\nexpected = \"{}\"\n", addr, word);
    };
    auto keep = [](const char* addr, const char* word, int result) {
        return fmt::format("[[widescreen.cull.keep]]\naddress = \"{}\"\nexpected = \"{}\"\nresult = {}\n", addr, word, result);
    };
    auto scale = [](const char* addr, const char* word, const char* operand, int half) {
        return fmt::format("[[widescreen.cull.scale]]\naddress = \"{}\"\nexpected = \"{}\"\noperand = \"{}\"\nhalf_extent = {}\n",
                           addr, word, operand, half);
    };
    auto angle = [](const char* addr, const char* word) {
        return fmt::format("[[widescreen.cull.angle]]\naddress = \"{}\"\nexpected = \"{}\"\n", addr, word);
    };
    const std::string mr_msg = "masked_reject needs aligned BNE reg,zero or BLTZ reg and nonzero reject_mask";
    const std::string px_msg = "packed_x needs aligned SLTU rd,rs,rt with nonzero registers";
    const std::string angle_msg = "{P}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]";
    expect_refusals({
        {tail(c + "clip_edge_width = 0"), "{P}: [widescreen.cull] clip_edge_width must be 1..1024"},
        {tail(c + "clip_edge_width = 1025"), "{P}: [widescreen.cull] clip_edge_width must be 1..1024"},
        {tail(c + "bias_sites = [\"\"]"), "config field 'widescreen.cull.bias_sites': expected hex string, got '' (stoul)"},
        {tail(c + mr(0x800E0000, "0x04000003", "1")), mr_msg},  // BLTZ on $zero
        {tail(c + mr(0x800E0000, "0x04810003", "1")), mr_msg},  // BGEZ
        {tail(c + mr(0x800E0002, "0x14800003", "1")), mr_msg},
        {tail(c + mr(0x800E0000, "0x14800003", "0")), mr_msg},
        {tail(c + mr(0x000E0000, "0x14800003", "1") + mr(0x800E0000, "0x04800003", "1")), "duplicate masked_reject address"},
        {tail(c + repeat(257, [&](int i) { return mr(0x800E0000 + 4 * i, "0x14800003", "1"); })),
         "masked_reject supports at most 256 sites"},
        {tail(c + px(0x800E1000, "0x0005102B")), px_msg},
        {tail(c + px(0x800E1000, "0x0085102A")), px_msg},
        {tail(c + px(0x800E1001, "0x0085102B")), px_msg},
        {tail(c + px(0x800E1000, "0x0085102B") + px(0xA00E1000, "0x0085102B")), "duplicate packed_x address"},
        {tail(c + repeat(257, [&](int i) { return px(0x800E1000 + 4 * i, "0x0085102B"); })),
         "packed_x supports at most 256 sites"},
        {tail(c + keep("0x800E2000", "0x28820140", 2)), "{P}: [[widescreen.cull.keep]] result must be 0 or 1"},
        {tail(c + keep("0x800E2000", "0x24820140", 2)), "{P}: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU"},
        {tail(c + keep("0x800E2000", "0x28820140", 1) + keep("0x000E2000", "0x0085102A", 0)),
         "{P}: duplicate [[widescreen.cull.keep]] address 0x000E2000"},
        {tail(c + scale("0x800E3000", "0x0085102A", "RS", 0)), "{P}: [[widescreen.cull.scale]] operand must be rs or rt"},
        {tail(c + scale("0x800E3000", "0x0085102A", "rs", 0)), "{P}: [[widescreen.cull.scale]] half_extent must be 1..1024"},
        {tail(c + scale("0x800E3000", "0x0085102A", "rs", 1025)), "{P}: [[widescreen.cull.scale]] half_extent must be 1..1024"},
        {tail(c + scale("0x800E3000", "0x28820140", "rs", 10)), "{P}: [[widescreen.cull.scale]] expected must be SLT/SLTU"},
        {tail(c + scale("0x800E3000", "0x0085102A", "rs", 10) + scale("0x800E3000", "0x0085102B", "rt", 10)),
         "{P}: duplicate [[widescreen.cull.scale]] address 0x800E3000"},
        {tail(c + angle("0x800E4000", "0x24020000")), angle_msg},
        {tail(c + angle("0x800E4000", "0x24020400")), angle_msg},
        {tail(c + angle("0x800E4000", "0x2402FFFF")), angle_msg},
        {tail(c + angle("0x800E4000", "0x20820200")), angle_msg},
        {tail(c + angle("0x800E4002", "0x24020200")), "{P}: cull-angle address 0x800E4002 is not instruction-aligned"},
        {tail(c + angle("0x800E4000", "0x24020200") + angle("0x000E4000", "0x24020100")),
         "{P}: duplicate cull-angle address 0x000E4000"},
        {tail(c + "guard_pixels = -1"), "{P}: [widescreen.cull] guard_pixels must be in [0, 256]"},
        {tail(c + "guard_pixels = 257"), "{P}: [widescreen.cull] guard_pixels must be in [0, 256]"},
        {tail(c + "activation_guard_pixels = 300"), "{P}: [widescreen.cull] activation_guard_pixels must be in [0, 256]"},
    });
}

// A triangle fold: ANDs of $4, $5, $6 into $8 with mask $7, then a BEQ.
std::string sxy(const std::string& kind, const std::string& regs, const std::string& addrs, const std::string& words,
                const std::string& consumer = "0x80020018", const std::string& branch = "0x11000005") {
    return fmt::format("[[widescreen.cull.sxy]]\nkind = \"{}\"\nvertex_regs = {}\nfold_addresses = {}\nfold_expected = {}\n"
                       "consumer_address = \"{}\"\nconsumer_expected = \"{}\"\n",
                       kind, regs, addrs, words, consumer, branch);
}

TEST(GameConfigRefusal, SxySites) {
    const std::string c = "[widescreen]\n[widescreen.cull]\n";
    const std::string regs = "[4, 5, 6]";
    const std::string addrs = "[\"0x80020000\", \"0x80020008\", \"0x80020010\"]";
    const std::string words = "[\"0x00874024\", \"0x00A84024\", \"0x00C84024\"]";
    auto x = [](const std::string& text) { return "{P}: [[widescreen.cull.sxy]] " + text; };
    std::string sixty_four;
    for (int i = 0; i < 64; ++i) {
        const uint32_t b = 0x80020000 + 0x100 * i;
        sixty_four += sxy("tri", regs, fmt::format("[\"0x{:08X}\", \"0x{:08X}\", \"0x{:08X}\"]", b, b + 8, b + 16), words,
                          fmt::format("0x{:08X}", b + 24));
    }
    const std::string sixty_five =
        sixty_four + sxy("tri", regs, "[\"0x80030000\", \"0x80030008\", \"0x80030010\"]", words, "0x80030018");
    expect_refusals({
        {tail(c + sxy("quad", regs, addrs, words)), x("quad needs exactly 4 vertex_regs, fold_addresses and fold_expected")},
        {tail(c + sxy("pent", regs, addrs, words)), x("kind must be \"tri\" or \"quad\"")},
        {tail(c + sxy("tri", "[4, 0, 6]", "[\"zz\"]", words)), x("vertex_regs: 0 is not a GPR 1..31")},
        {tail(c + sxy("tri", "[4, 4, 6]", addrs, words)), x("vertex_regs must be distinct")},
        {tail(c + sxy("tri", regs, "[\"0x80020000\", \"0x80020000\", \"0x80020010\"]", words)),
         x("0x80020000 must follow 0x80020000")},
        {tail(c + sxy("tri", regs, "[\"0x80020000\", \"0x00020008\", \"0x80020010\"]", words)),
         x("0x00020008 must be word-aligned and in the segment of the first AND")},
        {tail(c + sxy("tri", regs, "[\"0x80020000\", \"0x80020006\", \"0x80020010\"]", words)),
         x("0x80020006 must be word-aligned and in the segment of the first AND")},
        {tail(c + sxy("tri", regs, "[\"0x80020000\", \"0x80020008\", \"0x80020040\"]", words, "0x80020044")),
         x("the AND fold spans more than 16 instructions")},
        {tail(c + sxy("tri", regs, addrs, words, "0x80020024")), x("consumer_address must be within 4 instructions of the last AND")},
        {tail(c + sxy("tri", regs, addrs, "[\"0x00870024\", \"0x00A84024\", \"0x00C84024\"]")),
         x("the AND fold must not write $zero")},
        {tail(c + sxy("tri", regs, addrs, "[\"0x00874024\", \"0x00A84825\", \"0x00C84024\"]")),
         x("fold_expected 0x00A84825 must be `and r, ...` with the same destination as the first AND")},
        {tail(c + sxy("tri", "[4, 5, 8]", addrs, words)), x("vertex register 8 is the fold register")},
        {tail(c + sxy("tri", "[4, 5, 9]", addrs, words)), x("fold_expected 0x00C84024 does not read vertex register 9")},
        // The first AND uses a later vertex register ($5) as its mask.
        {tail(c + sxy("tri", regs, addrs, "[\"0x00854024\", \"0x00A84024\", \"0x00C84024\"]")),
         x("first AND 0x00854024 must combine vertex register 4 with a separate mask register")},
        // Nor is $zero or the fold register itself a mask.
        {tail(c + sxy("tri", regs, addrs, "[\"0x00804024\", \"0x00A84024\", \"0x00C84024\"]")),
         x("first AND 0x00804024 must combine vertex register 4 with a separate mask register")},
        {tail(c + sxy("tri", regs, addrs, "[\"0x00884024\", \"0x00A84024\", \"0x00C84024\"]")),
         x("first AND 0x00884024 must combine vertex register 4 with a separate mask register")},
        {tail(c + sxy("tri", regs, addrs, "[\"0x00874024\", \"0x00A74024\", \"0x00C84024\"]")),
         x("fold_expected 0x00A74024 must combine vertex register 5 with the fold register 8")},
        {tail(c + sxy("tri", regs, addrs, words, "0x80020018", "0x11080005")),
         x("consumer_expected 0x11080005 must be beq/bne of the fold register 8 against $zero")},
        {tail(c + sxy("tri", regs, addrs, words) +
              sxy("tri", regs, "[\"0x80021000\", \"0x80021008\", \"0x80021010\"]", words, "0x00020018")),
         x("0x00020018 must be word-aligned and in the segment of the first AND")},
        {tail(c + sxy("tri", regs, addrs, words) +
              sxy("tri", regs, "[\"0x80020004\", \"0x8002000C\", \"0x80020014\"]", words, "0x80020018")),
         x("address 0x80020018 is already used by another sxy site")},
        {tail(c + sixty_five), "{P}: [[widescreen.cull.sxy]] supports at most 64 sites"},
        // The same location through its KUSEG alias is the same site.
        {tail(c + sxy("tri", regs, addrs, words) +
              sxy("tri", regs, "[\"0x00020000\", \"0x00020008\", \"0x00020010\"]", words, "0x00020018")),
         x("address 0x00020000 is already used by another sxy site")},
        // An AND word with a shift amount is no AND the fold takes.
        {tail(c + sxy("tri", regs, addrs, "[\"0x00874064\", \"0x00A84024\", \"0x00C84024\"]")),
         x("fold_expected 0x00874064 must be `and r, ...` with the same destination as the first AND")},
        {tail(c + sixty_four), "(loaded)"},
        // The branch tests the fold register against $zero in either order,
        // as a BEQ or a BNE; against anything else it is no such test.
        {tail(c + sxy("tri", regs, addrs, words, "0x80020018", "0x10080005")), "(loaded)"},
        {tail(c + sxy("tri", regs, addrs, words, "0x80020018", "0x15000005")), "(loaded)"},
        {tail(c + sxy("tri", regs, addrs, words, "0x80020018", "0x15080005")),
         x("consumer_expected 0x15080005 must be beq/bne of the fold register 8 against $zero")},
        {tail(c + sxy("tri", regs, addrs, words, "0x80020018", "0x10000005")),
         x("consumer_expected 0x10000005 must be beq/bne of the fold register 8 against $zero")},
        {tail(c + sxy("tri", regs, addrs, words, "0x80020018", "0x19000005")),
         x("consumer_expected 0x19000005 must be beq/bne of the fold register 8 against $zero")},
        // A quad folds a fourth vertex register into the same register.
        {tail(c + sxy("quad", "[4, 5, 6, 9]", "[\"0x80020000\", \"0x80020008\", \"0x80020010\", \"0x80020014\"]",
                      "[\"0x00874024\", \"0x00A84024\", \"0x00C84024\", \"0x01284024\"]", "0x8002001C")),
         "(loaded)"},
        // The widest fold (60 bytes) and the farthest consumer (16 bytes on) are taken.
        {tail(c + sxy("tri", regs, "[\"0x80020000\", \"0x80020008\", \"0x8002003C\"]", words, "0x8002004C")),
         "(loaded)"},
    });
}

TEST(GameConfigRefusal, AspectCone) {
    const std::string head = "[widescreen]\n[widescreen.cull.aspect_cone]\n";
    const std::string regs = "object_type_offset = 12\nobject_reg = 16\nx_reg = 8\nz_reg = 9\ny_reg = 10\n";
    const std::string queues = "queue_count_addrs = [\"0x800F2000\", \"0x800F2002\", \"0x800F2004\"]\n"
                               "queue_capacities = [32, 64, 16]\nqueue_type_masks = [\"0x1\", \"0x2\", \"0x4\"]\n";
    const std::string site = "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800F3000\"\nexpected = \"0x288202BC\"\n";
    auto cone = [&](const std::string& extra, const std::string& q, const std::string& sites) {
        return tail(head + "forward_addr = \"0x800F1000\"\n" + extra + q + sites);
    };
    const std::string pre = "{P}: [widescreen.cull.aspect_cone] ";
    const std::string spre = "{P}: [[widescreen.cull.aspect_cone.sites]] ";
    expect_refusals({
        {cone("object_type_offset = 65536\nobject_reg = 1\nx_reg = 1\nz_reg = 1\ny_reg = 1\n", queues, site),
         pre + "object_type_offset must be in [0, 65535]"},
        {cone("object_type_offset = 1\nobject_reg = 32\nx_reg = 1\nz_reg = 1\ny_reg = 1\n", queues, site),
         pre + "register indices must be in [0, 31]"},
        {cone(regs + "queue_reserve = 257\n", queues, site), pre + "hysteresis_pixels and queue_reserve must be in [0, 256]"},
        {tail(head + "forward_addr = \"0x800F1001\"\n" + regs + queues + site), pre + "forward_addr must be halfword-aligned"},
        {cone(regs + "forward_offsets = [0, 2, 2]\n", queues, site),
         pre + "forward_offsets must be a permutation of [0, 2, 4] for X, Z, Y (Y is world vertical)"},
        {cone(regs + "forward_offsets = [0, 2, 6]\n", queues, site),
         pre + "forward_offsets must be a permutation of [0, 2, 4] for X, Z, Y (Y is world vertical)"},
        {cone(regs + "forward_offsets = [0, 2]\n", queues, site), pre + "forward_offsets must contain exactly three values"},
        {cone(regs + "forward_offsets = [-2, 2, 4]\n", queues, site), pre + "forward_offsets values must be non-negative"},
        {cone(regs + "forward_offsets = [-2, \"2\", 4]\n", queues, site), pre + "forward_offsets must contain exactly three values"},
        {cone(regs, "queue_count_addrs = [\"0\", 2, \"4\"]\nqueue_capacities = [32, 64, 16]\nqueue_type_masks = [\"1\", \"2\", \"4\"]\n", site),
         pre + "queue_count_addrs must contain exactly three values"},
        {cone(regs, "queue_count_addrs = [\"0\", \"2\", \"4\"]\nqueue_capacities = [32, 64.0, 16]\nqueue_type_masks = [\"1\", \"2\", \"4\"]\n", site),
         pre + "queue_capacities must contain exactly three values"},
        {cone(regs,
              "queue_count_addrs = [\"0x800F2001\", \"0x800F2002\", \"0x800F2004\"]\nqueue_capacities = [32, 64, 16]\n"
              "queue_type_masks = [\"1\", \"2\", \"4\"]\n",
              site),
         pre + "queue_count_addrs values must be halfword-aligned"},
        {cone(regs,
              "queue_count_addrs = [\"0\", \"2\", \"4\"]\nqueue_capacities = [32, 0, 16]\nqueue_type_masks = [\"1\", \"2\", \"4\"]\n",
              site),
         pre + "queue_capacities values must be in [1, 32767]"},
        // Values past 32 bits are judged whole, never as their low 32 bits.
        {cone(regs,
              "queue_count_addrs = [\"0\", \"2\", \"4\"]\nqueue_capacities = [32, 4294967297, 16]\n"
              "queue_type_masks = [\"1\", \"2\", \"4\"]\n",
              site),
         pre + "queue_capacities values must be in [1, 32767]"},
        {cone(regs + "forward_offsets = [4294967296, 2, 4]\n", queues, site),
         pre + "forward_offsets must be a permutation of [0, 2, 4] for X, Z, Y (Y is world vertical)"},
        {cone(regs + "queue_reserve = 16\n", queues, site), pre + "queue_reserve must be smaller than every queue capacity"},
        {cone(regs + "queue_reserve = 15\n", queues, site), "(loaded)"},
        {cone(regs,
              "queue_count_addrs = [\"0\", \"2\", \"4\"]\nqueue_capacities = [32, 64, 16]\nqueue_type_masks = [\"1\", \"2\", \"3\"]\n",
              site),
         pre + "queue_type_masks must not overlap"},
        {cone(regs, "queue_count_addrs = [\"0\", \"2\", \"4\"]\nqueue_capacities = [32, 64, 16]\nqueue_type_masks = [\"1\"]\n", site),
         pre + "queue_type_masks must contain exactly three values"},
        {cone(regs, queues, ""), pre + "requires at least one [[...sites]] entry"},
        {cone(regs, queues + "sites = []\n", ""), pre + "requires at least one [[...sites]] entry"},
        {cone(regs, queues,
              "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800F3000\"\nexpected = \"0x24020001\"\n"),
         spre + "expected must be signed SLTI or SLT"},
        {cone(regs, queues,
              "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800F3000\"\nexpected = \"0x28827FFF\"\n"),
         spre + "cosine_threshold must be in [1, 1023] (and is required for SLT)"},
        {cone(regs, queues,
              "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800F3000\"\nexpected = \"0x0085102A\"\n"),
         spre + "cosine_threshold must be in [1, 1023] (and is required for SLT)"},
        {cone(regs, queues, site + "z_reg = 40\ny_reg = 50\n"), spre + "z_reg must be in [0, 31]"},
        {cone(regs, queues,
              "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800F3002\"\nexpected = \"0x288202BC\"\n"),
         "{P}: aspect-cone address 0x800F3002 is not instruction-aligned"},
        {cone(regs, queues,
              site + "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0xA00F3000\"\nexpected = \"0x288202BC\"\n"),
         "{P}: duplicate aspect-cone address 0xA00F3000"},
    });
}

// Unlike forward_offsets, queue_capacities is required: a table without it
// is refused, naming the key.
TEST(GameConfigRefusal, AspectConeWithoutQueueCapacities) {
    GameTomlProject project;
    const std::string refusal = project.refusal(tail(
        "[widescreen]\n[widescreen.cull.aspect_cone]\nforward_addr = \"0x800F1000\"\nobject_type_offset = 12\n"
        "object_reg = 16\nx_reg = 8\nz_reg = 9\ny_reg = 10\n"
        "queue_count_addrs = [\"0x800F2000\", \"0x800F2002\", \"0x800F2004\"]\n"
        "queue_type_masks = [\"0x1\", \"0x2\", \"0x4\"]\n"
        "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800F3000\"\nexpected = \"0x288202BC\"\n"));
    EXPECT_NE(refusal, "(loaded)");
    EXPECT_NE(refusal.find("queue_capacities"), std::string::npos) << refusal;
}

TEST(GameConfigRefusal, DrawDistanceAndModImmediates) {
    auto clamp = [](const char* addr, const char* word, int64_t reg, int64_t max) {
        return fmt::format("[[draw_distance.clamp]]\naddress = \"{}\"\nexpected = \"{}\"\nreg = {}\nmax = {}\n", addr, word,
                           reg, max);
    };
    auto imm = [](const char* addr, const char* word, int64_t group, const char* values) {
        return fmt::format("[[mod_immediate.sites]]\naddress = \"{}\"\nexpected = \"{}\"\ngroup = {}\nvalues = {}\n", addr,
                           word, group, values);
    };
    expect_refusals({
        {tail(clamp("0x80130002", "0x24820010", 4, 1)), "{P}: draw-distance clamp address 0x80130002 is not instruction-aligned"},
        {tail(clamp("0x80130000", "0x24820010", 4, 1) + clamp("0x00130000", "0x24830010", 4, 1)),
         "{P}: duplicate draw-distance clamp address 0x00130000"},
        {tail(clamp("0x80130000", "0x24020010", 0, 1)), "{P}: draw-distance clamp at 0x80130000: reg must be 1..31"},
        {tail(clamp("0x80130000", "0x24820010", 4, 2147483648)),
         "{P}: draw-distance clamp at 0x80130000: max is not a signed 32-bit value"},
        // LUI reads nothing; an SLL whose rd alone is the register does not read it.
        {tail(clamp("0x80130000", "0x3C040010", 4, 1)),
         "{P}: draw-distance clamp at 0x80130000: expected 0x3C040010 must be an ALU instruction that reads reg 4"},
        {tail(clamp("0x80130000", "0x00052080", 4, 1)),
         "{P}: draw-distance clamp at 0x80130000: expected 0x00052080 must be an ALU instruction that reads reg 4"},
        {tail(imm("0x80140000", "0x24820010", 1, "[65536]")),
         "{P}: mod_immediate site 0x80140000: value 65536 does not fit 16 bits"},
        {tail(imm("0x80140000", "0x24820010", 1, "[-32769]")),
         "{P}: mod_immediate site 0x80140000: value -32769 does not fit 16 bits"},
        {tail(imm("0x80140002", "0x00000000", 1, "[1]")), "{P}: mod_immediate site 0x80140002: address is not instruction-aligned"},
        {tail(imm("0x80800000", "0x24820010", 1, "[1]")), "{P}: mod_immediate site 0x80800000: address is not main RAM"},
        {tail(imm("0xC0000000", "0x24820010", 1, "[1]")), "{P}: mod_immediate site 0xC0000000: address is not main RAM"},
        {tail(imm("0x80140000", "0x9C820010", 1, "[1]")),
         "{P}: mod_immediate site 0x80140000: expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)"},
        {tail(imm("0x80140000", "0x24820010", 64, "[1]")), "{P}: mod_immediate site 0x80140000: group must be 0..63"},
        {tail(imm("0x80140000", "0x24820010", -1, "[1]")), "{P}: mod_immediate site 0x80140000: group must be 0..63"},
        {tail(imm("0x80140000", "0x24820010", 1, "[]")), "{P}: mod_immediate site 0x80140000: values must list at least one immediate"},
        {tail(imm("0x80140000", "0x24820010", 1, "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]")),
         "{P}: mod_immediate site 0x80140000: at most 15 values"},
        {tail(imm("0x80140000", "0x24820010", 1, "[1]") + imm("0x00140000", "0x24820010", 2, "[2]")),
         "{P}: duplicate mod_immediate site 0x00140000"},
    });
}

// The edges on the accepted side of the same rules load, in written order:
// an SLL that reads the register through rt, the smallest max, the 16-bit
// ends (-32768 and 65535 both kept as their low 16 bits), the first byte past
// 2 MiB of RAM, the uncached segment, SW and LUI, group 63, fifteen values,
// and a second site at one address with another instruction word.
TEST(GameConfigRefusal, DrawDistanceAndModImmediateEdgesThatLoad) {
    auto imm = [](const char* addr, const char* word, int64_t group, const char* values) {
        return fmt::format("[[mod_immediate.sites]]\naddress = \"{}\"\nexpected = \"{}\"\ngroup = {}\nvalues = {}\n", addr,
                           word, group, values);
    };
    const std::string text =
        tail("[[draw_distance.clamp]]\naddress = \"0x80130000\"\nexpected = \"0x00041080\"\nreg = 4\n"
             "max = -2147483648\n" +
             imm("0x80200000", "0xAC820010", 0, "[65535, -32768]") +
             imm("0x80200000", "0x3C040010", 63, "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]") +
             imm("0xA0100000", "0x24820010", 1, "[-1]"));
    GameTomlProject project;
    ASSERT_EQ(project.refusal(text), "(loaded)");
    const TamarindV4::GameConfig c = project.load(text);
    ASSERT_EQ(c.draw_distance_clamps.size(), 1u);
    EXPECT_EQ(c.draw_distance_clamps[0].reg, 4u);
    EXPECT_EQ(c.draw_distance_clamps[0].max, INT32_MIN);
    ASSERT_EQ(c.mod_immediate_sites.size(), 3u);
    EXPECT_EQ(c.mod_immediate_sites[0].address, 0x80200000u);
    EXPECT_EQ(c.mod_immediate_sites[0].values, (std::vector<uint16_t>{0xFFFF, 0x8000}));
    EXPECT_EQ(c.mod_immediate_sites[1].expected, 0x3C040010u);
    EXPECT_EQ(c.mod_immediate_sites[1].group, 63u);
    EXPECT_EQ(c.mod_immediate_sites[1].values.size(), 15u);
    EXPECT_EQ(c.mod_immediate_sites[2].address, 0xA0100000u);
    EXPECT_EQ(c.mod_immediate_sites[2].values, (std::vector<uint16_t>{0xFFFF}));
}

TEST(GameConfigRefusal, RuntimeBlock) {
    auto rt = [](const std::string& table, const std::string& keys) { return tail("[" + table + "]\n" + keys); };
    const std::string route = "[[runtime.warm_cd_routes]]\n";
    expect_refusals({
        {rt("runtime", "debug_port = 65536"), "[runtime] debug_port out of range (0..65535): 65536"},
        {rt("runtime", "controller = \"Analog\""), "[runtime] controller must be 'digital' or 'dualshock', got 'analog'"},
        {rt("runtime", "instant_max_per_frame = 0"), "[runtime] instant_max_per_frame out of range (1..4096): 0"},
        {rt("runtime", "overlay_capture_persist_dir = \"C:/x\""), "runtime.overlay_capture_persist_dir must be project-relative"},
        {rt("runtime", "overlay_capture_persist_dir = \"/x\""), "runtime.overlay_capture_persist_dir must be project-relative"},
        {rt("runtime", "overlay_capture_persist_dir = \"\\\\x\""), "runtime.overlay_capture_persist_dir must be project-relative"},
        {rt("runtime", "overlay_capture_persist_dir = \"a\\\\..\\\\b\""),
         "runtime.overlay_capture_persist_dir must stay inside the project"},
        {rt("runtime", "overlay_capture_persist_dir = \"a/\\u0000b\""),
         "runtime.overlay_capture_persist_dir must not contain a NUL byte"},
        // Texts handed on as C strings would end at the NUL: refused whole.
        {rt("runtime", "memcard_dir = \"cards\\u0000x\""), "runtime.memcard_dir must not contain a NUL byte"},
        {rt("runtime", "game_data = \"data\\u0000\""), "runtime.game_data must not contain a NUL byte"},
        {rt("runtime", "overlay_backend = \"gcc\\u0000x\""), "runtime.overlay_backend must not contain a NUL byte"},
        {rt("runtime", "overlay_autocompile_cmd = \"make\\u0000 x\""),
         "runtime.overlay_autocompile_cmd must not contain a NUL byte"},
        {rt("runtime", "overlay_autocompile_cmd_tcc = [\"tcc\", \"a\\u0000b\"]"),
         "runtime.overlay_autocompile_cmd_tcc must not contain a NUL byte"},
        {rt("runtime", "language = \"fr\\u0000\""), "runtime.language must not contain a NUL byte"},
        {rt("localization", "language = \"fr\\u0000\""), "localization.language must not contain a NUL byte"},
        {rt("localization", "default = \"fr\\u0000\""), "localization.default must not contain a NUL byte"},
        {rt("localization", "languages = [{ code = \"fr\\u0000\" }]"),
         "localization.languages code must not contain a NUL byte"},
        {rt("video", "post_shader = \"crt.glsl\\u0000x\""), "video.post_shader must not contain a NUL byte"},
        {rt("controller", "direct_shortcut = \"rewind\"\ndirect_shortcut_button = \"back\\u0000x\""),
         "controller.direct_shortcut_button must not contain a NUL byte"},
        {rt("controller", "p1_device = \"Pad\\u0000 2\""), "controller.p1_device must not contain a NUL byte"},
        {rt("controller", "p2_device = \"Pad\\u0000 2\""), "controller.p2_device must not contain a NUL byte"},
        {rt("runtime", "window_title = \"Ruckus\\u0000x\""), "runtime.window_title must not contain a NUL byte"},
        {rt("runtime", "overlay_region_floor = 0xFFFF"),
         "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): 0x0000FFFF"},
        {rt("runtime", "overlay_region_floor = 4294967296"),
         "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): 4294967296"},
        {rt("runtime", "overlay_region_floor = \"0x80800000\""),
         "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): 0x80800000"},
        {rt("runtime", "overlay_autocompile_cmd = \"cc 'unclosed\""), "[runtime] overlay_autocompile_cmd has an unterminated quote"},
        {rt("runtime", "idle_skip_store_counter_sites = [\"x\"]"),
         "config field 'runtime.idle_skip_store_counter_sites': expected hex string, got 'x' (stoul)"},
        {rt("runtime", "warm_cd_route = { arm_lba = 1 }"), "[runtime.warm_cd_route] arm_lba and lbas are required"},
        {rt("runtime", "warm_cd_routes = []"), "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {rt("runtime", "warm_cd_routes = [1]"), "[[runtime.warm_cd_routes]] entries must be tables"},
        {tail(repeat(17, [&](int i) { return route + fmt::format("arm_lba = {}\nlbas = [1]\n", i); })),
         "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {tail(route + "arm_lba = -1\nlbas = [1]"), "[[runtime.warm_cd_routes]] entry 0 arm_lba out of range: -1"},
        {tail(route + "arm_lba = 1\nlbas = []"), "[[runtime.warm_cd_routes]] entry 0 lbas must contain 1..64 entries"},
        {tail(route + "arm_lba = 1\nlbas = [2147483648]"), "[[runtime.warm_cd_routes]] entry 0 LBA out of range: 2147483648"},
        {tail(route + "arm_lba = 1\nlbas = [1]\ninstant_max_per_frame = 4097"),
         "[[runtime.warm_cd_routes]] entry 0 instant_max_per_frame out of range (1..4096): 4097"},
        {tail("[runtime]\nwarm_cd_route = { arm_lba = 5, lbas = [9] }\n" + route + "arm_lba = 5\nlbas = [9, 10]"),
         "[[runtime.warm_cd_routes]] entry 0 duplicates route arm 5 / first LBA 9"},
        {rt("corvane_timing", "extra_early = 61"), "[corvane_timing] extra_early out of range (0..60): 61"},
        {rt("corvane_timing", "extra_late = -1"), "[corvane_timing] extra_late out of range (0..60): -1"},
        {rt("timing", "guest_cycle_scale = 65"), "[timing] guest_cycle_scale must be 1..64"},
        {rt("timing", "guest_cycle_scale_gate = [" + repeat(9, [](int) { return std::string("{addr = 0, value = 0},"); }) + "]"),
         "[timing] guest_cycle_scale_gate: at most 8 predicates"},
        {rt("timing", "guest_cycle_scale_gate = { addr = 0x80000000, value = -1 }"),
         "[timing] guest_cycle_scale_gate: value must be 0..0xFFFFFFFF"},
        {rt("timing", "guest_cycle_scale_gate = { addr = 0x80000002, value = 1 }"),
         "[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4"},
        {rt("timing", "guest_cycle_scale_gate = { addr = 0x80800000, value = 1 }"),
         "[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4"},
        {rt("timing", "guest_cycle_scale_gate = { addr = 0x80000000, value = 1, size = 3 }"),
         "[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4"},
        {rt("video", "supersampling = 33"), "[video] supersampling out of range (1..32): 33"},
        {rt("video", "depth24_trailing_margin = 65"), "[video] depth24_trailing_margin out of range (0..64): 65"},
        {rt("video", "internal_resolution = 1"),
         "[video] internal_resolution must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, auto, or a "
         "number of lines"},
        {rt("video", "internal_resolution = true"),
         "[video] internal_resolution must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, auto, or a "
         "number of lines"},
        {rt("video", "internal_resolution = \"4x\\u0000junk\""),
         "[video] internal_resolution must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, auto, or a "
         "number of lines"},
        {rt("video", "dynamic_resolution_min = \"720p\\u0000\""),
         "[video] dynamic_resolution_min must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or a number "
         "of lines"},
        {rt("video", "dynamic_resolution_min = \"auto\""),
         "[video] dynamic_resolution_min must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or a number "
         "of lines"},
        {rt("video", "resolution_reference_lines = 119"), "[video] resolution_reference_lines out of range (120..1024): 119"},
        {rt("video", "match_display_max_lines = 239"), "[video] match_display_max_lines must be 0 (no cap) or 240..8640: 239"},
        {rt("video", "supersample_disable_at_lines = 8641"), "[video] supersample_disable_at_lines must be 0 or 240..8640: 8641"},
        {rt("video", "window_width = 639"), "[video] window_width out of range (640..7680): 639"},
        {rt("video", "antialiasing_mode = \"FXAA\""), "[video] antialiasing_mode must be \"off\", \"fxaa\" or \"fxaa_hq\": FXAA"},
        {rt("video", "bloom = 2.5"), "[video] bloom out of range (0.0..2.0): 2.5"},
        {rt("video", "bloom = 3"), "[video] bloom out of range (0.0..2.0): 3"},
        {rt("video", "bloom = nan"), "[video] bloom out of range (0.0..2.0): nan"},
        {rt("video", "supersample = 4.0001"), "[video] supersample out of range (1.0..4.0): 4.0001"},
        {rt("video", "texture_filtering = \"linear\""),
         "[video] texture_filtering must be \"nearest\", \"bilinear\", \"stable\" or \"xbr\": linear"},
        {rt("video", "fmv_filter = \"x\""), "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": x"},
        {rt("video", "renderer = \"OpenGL\""), "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": OpenGL"},
        {rt("video", "texture_lod = \"on\""), "[video] texture_lod must be \"off\" or \"mipmap\": on"},
        {rt("video", "anisotropic_filtering = 17"), "[video] anisotropic_filtering must be 1..16: 17"},
        {rt("video", "anisotropic_filtering = 4294967297"), "[video] anisotropic_filtering must be 1..16: 4294967297"},
        {rt("video", "dithering = \"coarse\""), "[video] dithering must be \"on\", \"fine\" or \"off\": coarse"},
        {rt("video", "pgxp_seam = \"x\""), "[video] pgxp_seam must be \"off\", \"fine\" or \"wide\""},
        {rt("video", "crt_filter = \"pvm\""), "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": pvm"},
        {rt("video", "fmv_skip_no_xa_hold = 3"), "[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks"},
        {rt("video", "frame_generation_method = \"x\""), "[video] frame_generation_method must be \"redraw\"|\"reprojection\": x"},
        {rt("video", "vsync = \"yes\""), "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\"|\"vrr\": yes"},
        {rt("video", "frame_interpolation_fps = 60"), "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
        {rt("video", "frame_interpolation_fps = 4294967386"), "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
        {rt("video", "frame_interpolation_fps = -4294967206"), "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
        {rt("video", "aspect_ratio = \"5:4\""),
         "[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than 32:9 (e.g. \"4:3\", \"16:9\"): 5:4"},
        {rt("audio", "buffer_ms = 29"), "[audio] buffer_ms out of range (30..500): 29"},
        {rt("controller", "p1_mode = \"HYBRID\""),
         "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a game.toml value. "
         "Use \"analog\" or \"digital\" here."},
        {rt("controller", "deadzone = 32768"), "[controller] deadzone out of range (0..32767): 32768"},
        {rt("controller", "multitap_port = 3"), "[controller] multitap_port must be 1 or 2, got 3"},
        {rt("controller", "direct_shortcut = \"Rewind\""),
         "[controller] direct_shortcut must be rewind, save_state_menu, fast_forward or fast_forward_toggle, got 'Rewind'"},
        {rt("controller", "direct_shortcut = \"rewind\""), "[controller] direct_shortcut needs direct_shortcut_button"},
        {rt("controller", "anti_deadzone = -1"), "[controller] anti_deadzone out of range (0..32767): -1"},
    });
}

// Type errors and missing members are the TOML library's own; they name the
// file, and the read fails as a whole.
TEST(GameConfigRefusal, LibraryErrorsNameTheFile) {
    GameTomlProject project;
    for (const std::string& text : {
             std::string("[game]\nexe = \"x\"\n") + kAddrs + kRec,           // name missing
             minimal_game("players = \"two\""),                             // wrong type
             minimal_game("", "", "[video]\nbloom = \"bright\""),           // number expected
             minimal_game("load_address2 = 1", "strict = 1"),               // bool expected
             minimal_game("", "[[recompiler.patch]]\nid = \"a\"\naddress = \"0\"\nexpected = \"0\""),  // member missing
             minimal_game("", "", "[timing]\nguest_cycle_scale_gate = { value = 1 }"),
             minimal_game("", "", "[widescreen]\ncull = 5"),
         }) {
        SCOPED_TRACE(text);
        const std::string message = project.refusal(text);
        EXPECT_NE(message, "(loaded)");
        EXPECT_NE(message.find(project.path_text()), std::string::npos) << message;
    }
}

// The executable is looked for on the disc and beside the program, so a
// missing file is no fault; a name that can name no file is refused with the
// line: an empty name, a folder's, and where the name points a folder, pipe
// or device (a folder's size once made the text guard ask for exabytes).
TEST(GameConfigRefusal, AnExeThatCanNameNoFile) {
    GameTomlProject project;
    std::filesystem::create_directory(project.root() / "bios");
    ASSERT_EQ(::mkfifo((project.root() / "fifo").c_str(), 0600), 0);
    const struct {
        std::string exe;
        std::string fault;
    } cases[] = {
        {"", "names no file"},
        {"  ", "names no file"},
        {"bios", "names a folder, not a file"},
        {".", "names a folder, not a file"},
        {"..", "names a folder, not a file"},
        {"/", "names a folder, not a file"},
        {"SLUS/", "names a folder, not a file"},
        {"fifo", "names a named pipe, not a file"},
        {"/dev/null", "names a device, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        std::string text = minimal_game();
        text.replace(text.find("SLUS_999.99"), 11, c.exe);
        const std::string message = project.refusal(text);
        EXPECT_NE(message.find(project.path_text() + ": [game] exe \"" + c.exe + "\" " + c.fault), std::string::npos)
            << message;
        EXPECT_NE(message.find("3 | exe = \"" + c.exe + "\""), std::string::npos) << "the line is shown: " << message;
    }
    // A name of no file here is read from the disc.
    EXPECT_EQ(project.refusal(minimal_game()), "(loaded)");
}

}  // namespace
