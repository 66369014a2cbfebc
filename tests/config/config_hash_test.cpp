// The code-generation configuration hash: its exact byte stream for a
// default configuration, independence from entry order, and sensitivity to
// every hashed value (and to nothing else).
#include "game_toml_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <initializer_list>
#include <string>

namespace {

using Tamarind::test::full_game_text;
using Tamarind::test::GameTomlProject;
using TamarindV4::overlay_codegen_config_hash;

// The stream as the format defines it, fed by hand.
struct Fnv {
    uint32_t h = 0x811C9DC5u;
    void byte(uint8_t b) { h = (h ^ b) * 0x01000193u; }
    void word(uint32_t w) {
        for (int i = 0; i < 4; ++i) byte(uint8_t(w >> (8 * i)));
    }
    void text(const char* s) {
        while (*s) byte(uint8_t(*s++));
        byte(0);
    }
    void list(const char* name, std::initializer_list<uint32_t> sorted) {
        text(name);
        word(uint32_t(sorted.size()));
        for (uint32_t v : sorted) word(v);
    }
};

TEST(ConfigHash, DefaultConfigurationFeedsTheDocumentedStream) {
    Fnv f;
    f.text("tamarind-overlay-config-v1");
    f.list("sprite_tag_funcs", {});
    f.list("mod_function_entry_funcs", {});
    f.list("cull_bias", {});
    for (const char* name : {"cull_range", "cull_a1", "cull_screen_x", "cull_slti", "cull_slti_lower", "cull_bltz",
                             "cull_negsub", "cull_vxrange", "cull_depth", "cull_plane_nx", "cull_xclip_load",
                             "cull_nclip_keep", "cull_nclip_exact", "cull_branch_keep"}) {
        f.list(name, {});
    }
    f.list("cull_w_imms", {320, 321});
    f.list("cull_h_imms", {224, 241});
    f.list("backdrop_x", {});
    f.list("backdrop_unsquash", {});
    f.word(320);  // clip edge width falls back to the first width immediate
    f.text("flags");
    for (int i = 0; i < 5; ++i) f.word(0);
    for (const char* tag : {"signed_x_bounds", "cull_keep", "cull_angle"}) {
        f.text(tag);
        f.word(0);
    }
    f.text("aspect_cone");
    for (int i = 0; i < 1 + 1 + 7 + 9; ++i) f.word(0);  // no sites, forward_addr, parameters, queues
    f.text("instruction_patches");
    f.word(0);
    f.text("load_charge_batch");
    f.word(0);
    f.word(0);
    EXPECT_EQ(overlay_codegen_config_hash(TamarindV4::GameConfig{}), f.h);

    // The text primitive ends with a zero byte, so it is not plain FNV-1a.
    Fnv plain, with_zero;
    for (char c : std::string("abc")) plain.byte(uint8_t(c));
    with_zero.text("abc");
    EXPECT_NE(plain.h, with_zero.h);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

uint32_t hash_of(const GameTomlProject& project, const std::string& text) {
    return overlay_codegen_config_hash(project.load(text));
}

TEST(ConfigHash, IndependentOfEntryOrder) {
    GameTomlProject project;
    const std::string full = full_game_text();
    const uint32_t base = hash_of(project, full);
    std::string reordered = replaced(full, "bias_sites = [\"0x800D0000\", \"0x800D0004\"]",
                                     "bias_sites = [\"0x800D0004\", \"0x800D0000\", \"0x800D0004\"]");
    reordered = replaced(reordered, "mod_function_entry_funcs = [\"0x80060000\", \"0x80060100\"]",
                         "mod_function_entry_funcs = [\"0x80060100\", \"0x80060000\"]");
    // Swap the two patches and the two signed-x-bound entries.
    const std::string patch1 = "[[recompiler.patch]]\nid = \"skip-check\"\naddress = \"0x80012000\"\nexpected = "
                               "\"0x10400003\"\nreplacement = \"0x00000000\"\nnote = \"skip a region check\"\n\n";
    const std::string patch2 = "[[recompiler.patch]]\nid = \"fix-timer\"\naddress = \"0x80012100\"\nexpected = "
                               "\"0x24020001\"\nreplacement = \"0x24020002\"\n";
    reordered = replaced(reordered, patch1 + patch2, patch2 + "\n" + patch1);
    const std::string sx1 = "[[widescreen.signed_x_bound]]\naddress = \"0x800C0000\"\nexpected = \"0x3C020140\"\n\n";
    const std::string sx2 = "[[widescreen.signed_x_bound]]\naddress = \"0x800C0010\"\nexpected = \"0x2403FF60\"\n";
    reordered = replaced(reordered, sx1 + sx2, sx2 + "\n" + sx1);
    EXPECT_EQ(hash_of(project, reordered), base);
}

TEST(ConfigHash, ChangesWithEveryHashedValue) {
    GameTomlProject project;
    const std::string full = full_game_text();
    const uint32_t base = hash_of(project, full);
    const std::pair<const char*, const char*> edits[] = {
        {"sprite_tag_funcs = [\"0x800B0000\"]", "sprite_tag_funcs = [\"0x800B0004\"]"},
        {"\"0x80060100\"]", "\"0x80060104\"]"},
        {"geometry_scratch_frames = [\"0x80080000\"]", "geometry_scratch_frames = [\"0x80080100\"]"},
        {"\"_geo_guard_b\"", "\"_geo_guard_c\""},
        {"expected = \"0x0085102B\"", "expected = \"0x0086102B\""},
        {"reject_mask = \"0x0000FFFF\"", "reject_mask = \"0x0000FFFE\""},
        {"\"0xA0050008\"]", "\"0xA005000C\"]"},
        {"group = 3", "group = 4"},
        {"values = [1, 2, -1]", "values = [1, 2]"},
        {"bias_sites = [\"0x800D0000\"", "bias_sites = [\"0x800D0100\""},
        {"bias_lower_sites = [\"0x800D0008\"]", "bias_lower_sites = [\"0x800D0108\"]"},
        {"range_sites = [\"0x800D000C\"]", "range_sites = []"},
        {"a1_sites = [\"0x800D0010\"]", "a1_sites = []"},
        {"screen_x_sites = [\"0x800D0014\"]", "screen_x_sites = []"},
        {"slti_sites = [\"0x800D0018\"]", "slti_sites = []"},
        {"slti_lower_sites = [\"0x800D001C\"]", "slti_lower_sites = []"},
        {"bltz_sites = [\"0x800D0020\", \"0x800D0020\"]", "bltz_sites = []"},
        {"negsub_sites = [\"0x800D0024\"]", "negsub_sites = []"},
        {"vxrange_sites = [\"0x800D0028\"]", "vxrange_sites = []"},
        {"depth_sites = [\"0x800D002C\"]", "depth_sites = []"},
        {"plane_nx_sites = [\"0x800D0030\"]", "plane_nx_sites = []"},
        {"xclip_load_sites = [\"0x800D0034\"]", "xclip_load_sites = []"},
        {"nclip_keep_sites = [\"0x800D0038\"]", "nclip_keep_sites = []"},
        {"nclip_exact_sites = [\"0x800D003C\"]", "nclip_exact_sites = []"},
        {"branch_keep_sites = [\"0x800D0040\"]", "branch_keep_sites = []"},
        {"screen_w_imms = [\"0x140\", \"0x141\"]", "screen_w_imms = [\"0x140\"]"},
        {"screen_h_imms = [\"0xE0\", \"0xF1\"]", "screen_h_imms = [\"0xE0\"]"},
        {"x_sites = [\"0x80110000\"]", "x_sites = []"},
        {"unsquash_funcs = [\"0x80110100\"]", "unsquash_funcs = []"},
        {"bgez_sites = [\"0x800D0044\"]", "bgez_sites = []"},
        {"clip_edge_x_load_sites = [\"0x800D0048\"]", "clip_edge_x_load_sites = []"},
        {"clip_edge_width = 352", "clip_edge_width = 353"},
        {"\"0x80041000\", \"0x80041004\"]", "\"0x80041000\"]"},
        {"auto_screen_x = true", "auto_screen_x = false"},
        {"auto_backdrop = true", "auto_backdrop = false"},
        {"init_func = \"0x80100500\"", "init_func = \"0x80100504\""},
        {"guard_pixels = 16", "guard_pixels = 17"},
        {"activation_guard_pixels = 8", "activation_guard_pixels = 9"},
        {"expected = \"0x2403FF60\"", "expected = \"0x2403FF40\""},
        {"result = 1", "result = 0"},
        {"consumer_expected = \"0x11000005\"", "consumer_expected = \"0x11000004\""},
        {"half_extent = 160", "half_extent = 161"},
        {"expected = \"0x24020200\"", "expected = \"0x24020201\""},
        {"cosine_threshold = 512", "cosine_threshold = 513"},
        {"queue_guard = false", "queue_guard = true"},
        {"forward_addr = \"0x800F1000\"", "forward_addr = \"0x800F1002\""},
        {"forward_offsets = [4, 0, 2]", "forward_offsets = [2, 0, 4]"},
        {"object_type_offset = 12", "object_type_offset = 14"},
        {"hysteresis_pixels = 4", "hysteresis_pixels = 5"},
        {"queue_reserve = 2", "queue_reserve = 3"},
        {"\"0x800F2002\"", "\"0x800F2006\""},
        {"queue_capacities = [32, 64, 16]", "queue_capacities = [32, 64, 17]"},
        {"queue_type_masks = [\"0x1\", \"0x2\", \"0x4\"]", "queue_type_masks = [\"0x1\", \"0x2\", \"0x8\"]"},
        {"replacement = \"0x24020002\"", "replacement = \"0x24020003\""},
        {"load_charge_batch = true", "load_charge_batch = false"},
        {"load_charge_batch_funcs = [\"0x80070100\", \"0x80070000\", \"0x80070000\"]",
         "load_charge_batch_funcs = [\"0x80070100\", \"0x80070000\"]"},
    };
    for (const auto& [from, to] : edits) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        EXPECT_NE(hash_of(project, replaced(full, from, to)), base);
    }
}

TEST(ConfigHash, IgnoresEverythingElse) {
    GameTomlProject project;
    const std::string full = full_game_text();
    const uint32_t base = hash_of(project, full);
    const std::pair<const char*, const char*> edits[] = {
        {"name = \"Ruckus\"", "name = \"Other\""},
        {"id = \"skip-check\"", "id = \"renamed\""},
        {"note = \"skip a region check\"", "note = \"\""},
        // The physical form of a patch address is the same site.
        {"address = \"0x80012100\"", "address = \"0x00012100\""},
        {"hot_funcs = [\"0x80070000\", \"0x80070100\"]", "hot_funcs = []"},
        {"buffer_ms = 60", "buffer_ms = 90"},
        {"renderer = \"vulkan\"", "renderer = \"opengl\""},
        {"ring_cols = 32", "ring_cols = 16"},
    };
    for (const auto& [from, to] : edits) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        EXPECT_EQ(hash_of(project, replaced(full, from, to)), base);
    }
    // A signed-x-bound address is hashed in full: its physical form differs.
    EXPECT_NE(hash_of(project, replaced(full, "address = \"0x800C0000\"", "address = \"0x000C0000\"")), base);
}

TEST(ConfigHash, EquivalentSpellingsOfDefaults) {
    GameTomlProject project;
    const std::string cone =
        "[widescreen.cull.aspect_cone]\nforward_addr = \"0\"\nobject_type_offset = 0\nobject_reg = 0\nx_reg = 0\n"
        "z_reg = 0\ny_reg = 0\nqueue_count_addrs = [\"0\", \"0\", \"0\"]\nqueue_capacities = [1, 1, 1]\n"
        "queue_type_masks = [\"0\", \"0\", \"0\"]\n{}[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800F3000\"\n"
        "expected = \"0x28820100\"\n";
    auto with_cone = [&](const std::string& offsets) {
        return hash_of(project, Tamarind::test::minimal_game("", "", fmt::format(fmt::runtime(cone), offsets)));
    };
    EXPECT_EQ(with_cone("forward_offsets = [0, 2, 4]\n"), with_cone(""));
    EXPECT_NE(with_cone("forward_offsets = [2, 0, 4]\n"), with_cone(""));

    auto with_cull = [&](const std::string& keys) {
        return hash_of(project, Tamarind::test::minimal_game("", "", "[widescreen.cull]\n" + keys));
    };
    EXPECT_EQ(with_cull("clip_edge_width = 320"), with_cull(""));
    EXPECT_EQ(with_cull("screen_w_imms = []\nclip_edge_width = 320"), with_cull("screen_w_imms = []"));
    EXPECT_EQ(with_cull("bias_sites = [\"2\", \"1\", \"2\"]"), with_cull("bias_sites = [\"1\", \"2\"]"));
    EXPECT_NE(with_cull("bias_lower_sites = [\"1\"]"), with_cull(""));
}

}  // namespace
