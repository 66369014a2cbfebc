#include "mods/mod_fixture.h"
#include "mods/mod_media.h"
#include "mods/mod_packages.h"
#include "mods/mod_plugin_registry.h"
#include "platform/process.h"
#include "support/cd_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace {

using namespace TamarindV4;
using namespace Tamarind::mod_test;
using Tamarind::test::TempDir;

void plugin_activation() {}

const std::string kDisc(64, 'd');
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class ModResolve : public ::testing::Test {
protected:
    void SetUp() override {
        mod_clear_plugins_for_tests();
        mod_clear_builtin_resolvers_for_tests();
        ASSERT_EQ(mod_register_activation_plugin("test.plugin", plugin_activation), 1);
        ASSERT_EQ(mod_register_activation_plugin("test.beta", plugin_activation), 1);
        // A Mode 2 donor disc and its canonical bytes.
        cue = Tamarind::test::frame_iso_as_mode2(small_iso("donor text"), dir / "donor.bin", dir / "donor.cue");
        std::ifstream bin(dir / "donor.bin", std::ios::binary);
        const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
        for (size_t at = 0; at < raw.size(); at += 2352) donor.insert(donor.end(), raw.begin() + at + 16, raw.begin() + at + 2352);
        const uint8_t* pvd = raw.data() + 16 * 2352 + 24;
        slice_sha = fingerprint_bytes(pvd, 6);
        bin_sha = fingerprint_bytes(raw.data(), raw.size());
        bin_size = raw.size();
    }
    void package(const std::string& id, const std::string& version, const std::string& body, int format = 11) {
        write(dir / "mods" / "installed" / id / version / "manifest.toml",
              manifest_head(id, version, format, "game_id = \"ruckus\"\ndisc_sha256 = \"" + kDisc + "\"") + body);
    }
    ModPackageManager scan() {
        ModPackageManager m(dir / "mods");
        std::string error;
        EXPECT_TRUE(m.scan(&error)) << error;
        EXPECT_TRUE(m.scan_errors.empty()) << m.scan_errors[0];
        return m;
    }
    TempDir dir;
    std::filesystem::path cue;
    std::vector<uint8_t> donor;
    std::string slice_sha;
    std::string bin_sha;
    size_t bin_size = 0;
};

TEST_F(ModResolve, PlanInDependencyOrderWithItsCanonicalText) {
    write(dir / "mods" / "installed" / "zbase" / "1.0.0" / "payload.bin", "abc");
    package("zbase", "1.0.0",
            "[[feature]]\nid = \"core\"\nname = \"Core\"\ndefault_enabled = true\n"
            "[[patch]]\nfeature = \"core\"\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"00000000\"\nreplace = \"01000000\"\n"
            "[[overlay]]\nfeature = \"core\"\ntarget = \"disc_user\"\noffset = 40960\nfile = \"payload.bin\"\nsha256 = \"" + kAbc + "\"\n");
    package("beta", "1.0.0",
            "[[dependency]]\nid = \"zbase\"\n"
            "[[feature]]\nid = \"b\"\nname = \"B\"\ndefault_enabled = true\n"
            "[[plugin]]\nfeature = \"b\"\nid = \"test.beta\"\n");
    package("addon", "2.0.0",
            "[[dependency]]\nid = \"zbase\"\nversion = \"^1.0.0\"\n"
            "[[feature]]\nid = \"extra\"\nname = \"Extra\"\ndefault_enabled = true\n"
            "[[option]]\nfeature = \"extra\"\nid = \"speed\"\nlabel = \"Speed\"\ntype = \"integer\"\nmin = 0\nmax = 1000\ndefault = 100\n"
            "[[resource]]\nfeature = \"extra\"\nid = \"donor\"\nlabel = \"Donor\"\nformat = \"psx-mode2\"\nrequired = true\n"
            "size = " + std::to_string(donor.size()) + "\nsha256 = \"" + fingerprint_bytes(donor.data(), donor.size()) + "\"\n"
            "[[patch]]\nfeature = \"extra\"\ntarget = \"main_exe\"\naddress = 0x80020000\nexpected = \"00000000\"\n"
            "replace_from = { option = \"speed\", encoding = \"u16le\", offset = 2 }\n"
            "[[patch]]\nfeature = \"extra\"\ntarget = \"disc_raw\"\noffset = 2352\nexpected = \"0000000000000000\"\n"
            "fields = [{ offset = 4, replace = \"aa\" }, { offset = 0, option = \"speed\", encoding = \"u16le\" }]\n"
            "[[resource]]\nfeature = \"extra\"\nid = \"blob\"\nlabel = \"Blob\"\n"
            "size = " + std::to_string(bin_size) + "\nsha256 = \"" + bin_sha + "\"\n"
            "[[overlay]]\nfeature = \"extra\"\ntarget = \"disc_user\"\noffset = 81920\nresource = \"blob\"\n"
            "resource_offset = " + std::to_string(16 * 2352 + 24) + "\nsize = 6\nsha256 = \"" + slice_sha +
            "\"\nexpected_sha256 = \"" + kAbc + "\"\n"
            "[[plugin]]\nfeature = \"extra\"\nid = \"test.plugin\"\norder = 5\n");
    ModPackageManager m = scan();
    std::string error;

    // The donor is required: without it the plan fails.
    ASSERT_TRUE(m.set_feature_resource_path("addon", "extra", "blob", dir / "donor.bin", &error)) << error;
    ModResolution plan = m.resolve("ruckus", "", kDisc, false);
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"addon/extra: required resource not selected: donor"});
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_TRUE(plan.fingerprint.empty());

    ASSERT_TRUE(m.set_feature_resource_path("addon", "extra", "donor", cue, &error)) << error;
    ASSERT_TRUE(m.set_feature_option("addon", "extra", "speed", "513", &error)) << error;
    plan = m.resolve("ruckus", "", kDisc, false);
    ASSERT_TRUE(plan.ok) << plan.errors[0];
    ASSERT_EQ(plan.packages.size(), 3u);
    EXPECT_EQ(plan.packages[0]->id, "zbase");
    EXPECT_EQ(plan.packages[1]->id, "addon");
    EXPECT_EQ(plan.packages[2]->id, "beta");
    ASSERT_EQ(plan.writes.size(), 3u);
    EXPECT_EQ(plan.writes[1].replace, (ModBytes{0, 0, 0x01, 0x02}));  // u16le of 513 at offset 2
    ASSERT_EQ(plan.overlays.size(), 2u);
    EXPECT_EQ(plan.overlays[1].payload, (ModBytes{1, 'C', 'D', '0', '0', '1'}));
    ASSERT_EQ(plan.plugins.size(), 2u);
    EXPECT_EQ(plan.plugins[0].package, "addon");
    EXPECT_EQ(plan.writes[2].fields.size(), 2u);
    ASSERT_EQ(plan.resources.size(), 2u);
    EXPECT_EQ(plan.resources[0].bytes->size(), donor.size());
    EXPECT_EQ(plan.resources[1].bytes->size(), bin_size);

    // The package records stay with the plan when the catalog changes.
    m.packages.clear();
    EXPECT_EQ(plan.packages[1]->options[0].id, "speed");
}

TEST_F(ModResolve, GoldenTextAndFingerprint) {
    write(dir / "mods" / "installed" / "zbase" / "1.0.0" / "payload.bin", "abc");
    package("zbase", "1.0.0",
            "[[feature]]\nid = \"core\"\nname = \"Core\"\ndefault_enabled = true\n"
            "[[option]]\nfeature = \"core\"\nid = \"mode\"\nlabel = \"Mode\"\ntype = \"choice\"\ndefault = \"a\"\n"
            "choice = [{ value = \"a\", label = \"A\" }, { value = \"b\", label = \"B\" }]\n"
            "[[feature]]\nid = \"off\"\nname = \"Off\"\n"
            "[[patch]]\nfeature = \"core\"\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"00000000\"\nreplace = \"01000000\"\n"
            "[[overlay]]\nfeature = \"core\"\ntarget = \"disc_user\"\noffset = 40960\nfile = \"payload.bin\"\nsha256 = \"" + kAbc + "\"\n"
            "[[plugin]]\nfeature = \"core\"\nid = \"test.plugin\"\n"
            "[[feature]]\nid = \"view\"\nname = \"View\"\ndefault_enabled = true\n"
            "[[plugin]]\nfeature = \"view\"\nid = \"host.view\"\nnetplay = \"host_only\"\n");
    ASSERT_EQ(mod_register_vblank_plugin("host.view", plugin_activation), 1);
    ModPackageManager m = scan();
    std::string error;
    ASSERT_TRUE(m.set_feature_option("zbase", "core", "mode", "b", &error)) << error;
    const ModResolution plan = m.resolve("ruckus", "", kDisc, true);
    ASSERT_TRUE(plan.ok) << plan.errors[0];
    const std::string golden = "source_disc=" + kDisc +
                               "\n"
                               "zbase@1.0.0\n"
                               "feature:core=enabled\n"
                               "feature:core:mode=b\n"
                               "feature:off=disabled\n"
                               "main_exe@80010000:00000000>01000000:zbase:core\n"
                               "disc_user_overlay@a000:" + kAbc + "::zbase:core\n"
                               "plugin:test.plugin:zbase:core\n";
    EXPECT_EQ(canonical_resolution(plan.packages, plan.selections, plan.writes, plan.overlays, plan.derived_discs,
                                   plan.plugins, plan.resources, kDisc),
              golden);
    write(dir / "plan.txt", golden);
    const auto sum = Tamarind::platform::run_process({"sha256sum", (dir / "plan.txt").string()});
    ASSERT_TRUE(sum.succeeded()) << sum.err;
    EXPECT_EQ(plan.fingerprint, sum.out.substr(0, 64));
    EXPECT_EQ(plan.plugins.size(), 2u);  // the host-only one runs but leaves the fingerprint alone
}

TEST_F(ModResolve, ErrorLinesByCase) {
    package("a", "1.0.0", "[[dependency]]\nid = \"b\"\n[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    package("b", "1.0.0", "[[dependency]]\nid = \"a\"\n[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    ModPackageManager m = scan();
    ModResolution plan = m.resolve("ruckus", "", kDisc, false);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"dependency cycle includes a"});

    m.selections["a"].features["f"].enabled = false;
    m.selections["b"].version = "9.0.0";
    m.selections["gone"].enabled = true;
    plan = m.resolve("ruckus", "", kDisc, false);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"selected package/version is not installed: b"});

    m.selections.clear();
    plan = m.resolve("other", "", kDisc, false);
    EXPECT_EQ(plan.errors, (std::vector<std::string>{"package does not target this game/image: a",
                                                     "package does not target this game/image: b"}));
    plan = m.resolve("ruckus", "", std::string(64, 'e'), false);
    EXPECT_EQ(plan.errors.size(), 2u);

    TempDir other;
    auto put = [&](const std::string& id, const std::string& keys, const std::string& body) {
        write(other / "mods" / "installed" / id / "1.0.0" / "manifest.toml",
              manifest_head(id, "1.0.0", 11, "game_id = \"*\"", keys) + body);
    };
    const std::string on = "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n";
    put("c1", "conflicts = [\"c2\"]\n", on + "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 16\nexpected = \"0000\"\nreplace = \"0101\"\n");
    put("c2", "conflicts = [\"c1\"]\n", on + "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 17\nexpected = \"00\"\nreplace = \"02\"\n"
              "[[plugin]]\nfeature = \"f\"\nid = \"not.compiled.in\"\n");
    put("dep", "", "[[dependency]]\nid = \"c1\"\nversion = \"^2.0.0\"\n[[dependency]]\nid = \"missing\"\n" + on);
    ModPackageManager n(other / "mods");
    ASSERT_TRUE(n.scan(nullptr));
    plan = n.resolve("ruckus", "", kDisc, false);
    EXPECT_EQ(plan.errors, (std::vector<std::string>{"c1 conflicts with c2", "c2 conflicts with c1",
                                                     "dep requires c1 ^2.0.0", "dep requires enabled package missing"}));
    n.packages.erase("dep");
    n.packages["c1"].begin()->second.conflicts.clear();
    n.packages["c2"].begin()->second.conflicts.clear();
    plan = n.resolve("ruckus", "", kDisc, false);
    EXPECT_EQ(plan.errors, (std::vector<std::string>{"c2/f: trusted plugin is unavailable: not.compiled.in",
                                                     "c2/f collides at main_exe:0x11-0x12 with c1/f"}));
    ASSERT_EQ(plan.diagnostics.size(), 1u);
    EXPECT_EQ(plan.diagnostics[0].resource, "main_exe:0x11-0x12");
    EXPECT_FALSE(plan.ok);
    EXPECT_TRUE(plan.writes.empty());
}

TEST_F(ModResolve, OptionPatchesAndConditions) {
    package("p", "1.0.0",
            "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
            "[[option]]\nfeature = \"f\"\nid = \"v\"\nlabel = \"V\"\ntype = \"integer\"\nmin = 0\nmax = 100000\ndefault = 5\n"
            "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"0000023c00004234\"\n"
            "replace_from = { option = \"v\", encoding = \"mips_lui_ori_u32\" }\norder = 5\n"
            "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0x80020000\nexpected = \"0000000000000000\"\n"
            "replace_from = { option = \"v\", encoding = \"u32le\", offset = 2, omit_when_default = true }\norder = 1\n"
            "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0x80030000\nexpected = \"00\"\nreplace = \"01\"\n"
            "when_integer = { option = \"v\", op = \"le\", value = 3 }\norder = 5\n");
    ModPackageManager m = scan();
    std::string error;
    struct Case {
        const char* value;
        std::vector<uint64_t> addresses;
    };
    const Case cases[] = {{"5", {0x80010000}},  // default: the omitted write stays out
                          {"0", {0x80020000, 0x80030000}},
                          {"3", {0x80020000, 0x80010000, 0x80030000}},
                          {"65538", {0x80020000, 0x80010000}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m.set_feature_option("p", "f", "v", c.value, &error)) << error;
        const ModResolution plan = m.resolve("ruckus", "", kDisc, false);
        std::vector<uint64_t> addresses;
        for (const auto& w : plan.writes) addresses.push_back(w.address);
        EXPECT_EQ(addresses, c.addresses) << c.value << " " << (plan.errors.empty() ? "" : plan.errors[0]);
    }
    m.packages["p"].begin()->second.patches.erase(m.packages["p"].begin()->second.patches.begin() + 1);
    const ModResolution pair = m.resolve("ruckus", "", kDisc, false);
    ASSERT_TRUE(pair.ok) << pair.errors[0];
    EXPECT_EQ(pair.writes[0].replace, (ModBytes{0x01, 0x00, 0x02, 0x3c, 0x02, 0x00, 0x42, 0x34}));
    // 2^32 does not fit the pair (a manifest would refuse such a range; the record is widened here).
    m.packages["p"].begin()->second.options[0].max = int64_t(1) << 33;
    ASSERT_TRUE(m.set_feature_option("p", "f", "v", "4294967296", &error)) << error;
    EXPECT_EQ(m.resolve("ruckus", "", kDisc, false).errors,
              std::vector<std::string>{"p/f: could not encode replace_from option v"});
}

// An option patch's number is the value plus the addend, an error when
// either is no integer, the sum leaves 64 bits or the encoding cannot hold it.
// (A manifest keeps ranges and addends inside the encoding; the records are
// widened here to reach the limits.)
TEST_F(ModResolve, OptionValuesAndAddendsAtTheLimits) {
    package("n", "1.0.0",
            "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
            "[[option]]\nfeature = \"f\"\nid = \"v\"\nlabel = \"V\"\ntype = \"integer\"\nmin = 0\nmax = 255\ndefault = 0\n"
            "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"0000\"\n"
            "replace_from = { option = \"v\", encoding = \"u8\", offset = 1 }\n");
    ModPackageManager m = scan();
    ModPackage& p = m.packages["n"].begin()->second;
    p.options[0].min = std::numeric_limits<int64_t>::min();
    p.options[0].max = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* value;
        int64_t addend;
        int byte;  // the byte written at offset 1; -1: the error line; -2: no write
    };
    const Case cases[] = {
        {"9223372036854775807", 1, -1},  {"-9223372036854775808", -1, -1}, {"-9223372036854775808", kMax, -1},
        {"9223372036854775807", 1 - kMax, 0x01}, {"-1", 2, 0x01}, {"256", -1, 0xFF}, {"256", 0, -1}, {"-1", 0, -1},
        {"255", kMin + 1, -1}, {"-9223372036854775807", kMin + 2, -1}, {"0", 0, -2},
    };
    std::string error;
    for (const Case& c : cases) {
        p.patches[0].addend = c.addend;
        ASSERT_TRUE(m.set_feature_option("n", "f", "v", c.value, &error)) << error;
        const ModResolution plan = m.resolve("ruckus", "", kDisc, false);
        const std::string label = std::string(c.value) + " + " + std::to_string(c.addend);
        if (c.byte == -1) {
            EXPECT_EQ(plan.errors, std::vector<std::string>{"n/f: could not encode replace_from option v"}) << label;
            continue;
        }
        ASSERT_TRUE(plan.ok) << label << " " << plan.errors[0];
        if (c.byte == -2) {
            EXPECT_TRUE(plan.writes.empty()) << label;
            continue;
        }
        ASSERT_EQ(plan.writes.size(), 1u) << label;
        EXPECT_EQ(plan.writes[0].replace, (ModBytes{0x00, uint8_t(c.byte)})) << label;
    }
}

// Sparse patches: a run that writes what the guard holds is dropped, a
// typed MIPS field gives its two halves as runs of their own, the runs come
// sorted by offset, and a patch left with no run makes no write.
TEST_F(ModResolve, SparseRunsKeepOnlyWhatChangesTheGuard) {
    package("s", "1.0.0",
            "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
            "[[option]]\nfeature = \"f\"\nid = \"v\"\nlabel = \"V\"\ntype = \"integer\"\nmin = 0\nmax = 200000\ndefault = 0\n"
            "[[option]]\nfeature = \"f\"\nid = \"w\"\nlabel = \"W\"\ntype = \"integer\"\nmin = 0\nmax = 255\ndefault = 0\n"
            "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0x80040000\nexpected = \"0000023c0000423400000000\"\n"
            "fields = [{ offset = 8, replace = \"01\" }, { offset = 0, option = \"v\", encoding = \"mips_lui_ori_u32\" }]\n"
            "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0x80050000\nexpected = \"0000\"\n"
            "fields = [{ offset = 1, replace = \"00\" }, { offset = 0, option = \"w\", encoding = \"u8\" }]\n");
    ModPackageManager m = scan();
    // A stored value the u8 field cannot hold (the manifest would refuse such a range).
    for (ModOption& o : m.packages["s"].begin()->second.options) {
        if (o.id == "w") o.max = 300;
    }
    using Runs = std::vector<std::pair<uint64_t, ModBytes>>;
    struct Case {
        const char* v;
        const char* w;
        Runs first;   // the runs of the LUI/ORI patch
        Runs second;  // the u8 patch's runs; none: no write
    };
    const Case cases[] = {
        {"0", "0", {{8, {0x01}}}, {}},
        {"65538", "0", {{0, {0x01, 0x00}}, {4, {0x02, 0x00}}, {8, {0x01}}}, {}},  // upper half 1, lower half 2
        {"131072", "7", {{0, {0x02, 0x00}}, {8, {0x01}}}, {{0, {0x07}}}},        // the lower half is already 0
        {"7", "255", {{4, {0x07, 0x00}}, {8, {0x01}}}, {{0, {0xFF}}}},
    };
    std::string error;
    for (const Case& c : cases) {
        ASSERT_TRUE(m.set_feature_option("s", "f", "v", c.v, &error)) << error;
        ASSERT_TRUE(m.set_feature_option("s", "f", "w", c.w, &error)) << error;
        const ModResolution plan = m.resolve("ruckus", "", kDisc, false);
        ASSERT_TRUE(plan.ok) << c.v << " " << plan.errors[0];
        std::map<uint64_t, Runs> runs;
        for (const auto& w : plan.writes) {
            EXPECT_TRUE(w.replace.empty()) << c.v;
            for (const auto& f : w.fields) runs[w.address].push_back({f.offset, f.bytes});
        }
        EXPECT_EQ(runs[0x80040000], c.first) << c.v;
        EXPECT_EQ(runs.count(0x80050000) ? runs[0x80050000] : Runs{}, c.second) << c.w;
        EXPECT_EQ(plan.writes.size(), c.second.empty() ? 1u : 2u) << c.w;
    }
    // The first field was fine; the second cannot be encoded: one line, no write of that patch.
    ASSERT_TRUE(m.set_feature_option("s", "f", "w", "256", &error)) << error;
    const ModResolution plan = m.resolve("ruckus", "", kDisc, false);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"s/f: could not encode sparse field option w"});
}

// Overlays: which are in effect (a named feature of a package outside the
// plan counts as off), and the lines of those whose payload cannot be had.
TEST_F(ModResolve, OverlaysInEffectAndTheirFailures) {
    const fs::path base = dir / "mods" / "installed" / "ov" / "1.0.0";
    write(base / "a.bin", "abc");
    write(base / "b.bin", "abc");
    const std::string file = "file = \"b.bin\"\nsha256 = \"" + kAbc + "\"\n";
    package("ov", "1.0.0",
            "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
            "[[resource]]\nfeature = \"f\"\nid = \"blob\"\nlabel = \"Blob\"\nsize = 3\nsha256 = \"" + kAbc + "\"\n"
            "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 0\nfile = \"a.bin\"\nsha256 = \"" + kAbc + "\"\n"
            "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 16\nresource = \"blob\"\nsize = 3\n"
            "sha256 = \"" + kAbc + "\"\nexpected_sha256 = \"" + kAbc + "\"\n"
            "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 32\n" + file +
            "when_feature = { package = \"absent\", feature = \"x\", enabled = false }\n"
            "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 48\n" + file +
            "when_feature = { package = \"absent\", feature = \"x\", enabled = true }\n"
            "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 64\n" + file +
            "when_feature = { package = \"ov\", feature = \"f\", enabled = true }\norder = -1\n");
    ModPackageManager m = scan();
    write(base / "a.bin", "abd");  // edited after installation
    std::shared_ptr<const ModBytes> none;
    std::string loader;
    ASSERT_FALSE(load_mod_media({}, "file", 3, kAbc, none, &loader));
    ModResolution plan = m.resolve("ruckus", "", kDisc, false);
    EXPECT_EQ(plan.errors, (std::vector<std::string>{"ov/f: overlay payload changed after installation", "ov/f: " + loader}));
    EXPECT_TRUE(plan.overlays.empty());

    write(base / "a.bin", "abc");
    write(dir / "blob.bin", "abc");
    std::string error;
    ASSERT_TRUE(m.set_feature_resource_path("ov", "f", "blob", dir / "blob.bin", &error)) << error;
    plan = m.resolve("ruckus", "", kDisc, false);
    ASSERT_TRUE(plan.ok) << plan.errors[0];
    std::vector<uint64_t> offsets;
    for (const auto& o : plan.overlays) offsets.push_back(o.offset);
    EXPECT_EQ(offsets, (std::vector<uint64_t>{64, 0, 16, 32}));

    // A light resolution leaves the resource-backed overlay to the preparation of a package that prepares.
    m.packages["ov"].begin()->second.prepare = "builtin:none";
    plan = m.resolve("ruckus", "", kDisc, true);
    offsets.clear();
    for (const auto& o : plan.overlays) offsets.push_back(o.offset);
    EXPECT_EQ(offsets, (std::vector<uint64_t>{64, 0, 32})) << (plan.errors.empty() ? "" : plan.errors[0]);
}

// Builtin resolvers: one that is not compiled in, one that fails without a
// word, one that fails with its own line; a stored value that is no longer
// valid for its option.
TEST_F(ModResolve, BuiltinResolversAndStoredValues) {
    const std::string feature = "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n";
    const std::string target = "game_id = \"ruckus\"";
    const auto put = [&](const std::string& id, const std::string& keys, const std::string& body) {
        write(dir / "mods" / "installed" / id / "1.0.0" / "manifest.toml", manifest_head(id, "1.0.0", 11, target, keys) + body);
    };
    put("absent", "resolver = \"builtin:none\"\n", feature);
    ModPackageManager m = scan();
    ModResolution plan = m.resolve("ruckus", "", kDisc, false);
    ASSERT_EQ(plan.errors.size(), 1u);
    EXPECT_EQ(plan.errors[0], "absent: built-in resolver is unavailable: none");
    std::filesystem::remove_all(dir / "mods" / "installed" / "absent");

    int calls = 0;
    ASSERT_EQ(mod_register_builtin_resolver("quiet", [&](const ModPackage&, const ModSelection&, const ModBuiltinResolverContext&,
                                                         std::vector<ModResolution::Write>&, std::vector<std::string>&) {
                  ++calls;
                  return false;
              }),
              1);
    ASSERT_EQ(mod_register_builtin_resolver("loud", [](const ModPackage&, const ModSelection&, const ModBuiltinResolverContext&,
                                                       std::vector<ModResolution::Write>&, std::vector<std::string>& errors) {
                  errors.push_back("loud: the resolver's own words");
                  return false;
              }),
              1);
    put("quiet", "resolver = \"builtin:quiet\"\n", feature);
    m = scan();
    plan = m.resolve("ruckus", "", kDisc, false);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(plan.errors.size(), 1u);
    EXPECT_EQ(plan.errors[0], "quiet: built-in resolver failed");
    EXPECT_TRUE(plan.packages.empty());
    std::filesystem::remove_all(dir / "mods" / "installed" / "quiet");

    put("loud", "resolver = \"builtin:loud\"\n", feature);
    m = scan();
    plan = m.resolve("ruckus", "", kDisc, false);
    ASSERT_EQ(plan.errors.size(), 1u);
    EXPECT_EQ(plan.errors[0], "loud: the resolver's own words");
    std::filesystem::remove_all(dir / "mods" / "installed" / "loud");

    put("opt", "",
        feature + "[[option]]\nfeature = \"f\"\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 10\ndefault = 1\n");
    m = scan();
    m.selections["opt"].features["f"].values["n"] = "11";
    plan = m.resolve("ruckus", "", kDisc, false);
    ASSERT_EQ(plan.errors.size(), 1u);
    EXPECT_EQ(plan.errors[0], "opt/f: invalid value for n");
    m.selections["opt"].features["f"].enabled = false;
    plan = m.resolve("ruckus", "", kDisc, false);
    EXPECT_TRUE(plan.ok) << "a feature that is off is not checked";
    mod_clear_builtin_resolvers_for_tests();
}

}  // namespace
