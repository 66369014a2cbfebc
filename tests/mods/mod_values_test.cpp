#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

#include <clocale>
#include <limits>

namespace {

using namespace TamarindV4;

ModFeature feature_named(const char* id, bool on = false, bool legacy = false) {
    ModFeature f;
    f.id = id;
    f.default_enabled = on;
    f.legacy = legacy;
    return f;
}

TEST(ModVersions, Grammar) {
    struct Case {
        const char* text;
        bool valid;
        const char* prerelease;
    };
    const Case cases[] = {
        {"1.2.3", true, ""},          {"1.2", false, ""},           {"1.2.3.4", false, ""},
        {"1.2.3.", false, ""},        {"1..3", false, ""},          {"v1.2.3", false, ""},
        {"1.2.3+build", false, ""},   {" 1.2.3", false, ""},        {"1.2.3-rc.1+build", true, "rc.1+build"},
        {"1.2.3-", true, ""},         {"01.2.3", true, ""},         {"9223372036854775807.0.0", true, ""},
        {"9223372036854775808.0.0", false, ""}, {"1.0.0-/../../x", true, "/../../x"},
    };
    for (const Case& c : cases) {
        const SemVer v = parse_semver(c.text);
        EXPECT_EQ(v.valid, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(v.prerelease, c.prerelease) << c.text;
        }
    }
}

TEST(ModVersions, OrderAndRequirements) {
    EXPECT_GT(compare_semver("1.10.0", "1.9.0"), 0);
    EXPECT_GT(compare_semver("1.0.0", "1.0.0-rc.1"), 0);
    EXPECT_LT(compare_semver("1.0.0-rc.10", "1.0.0-rc.9"), 0);
    EXPECT_LT(compare_semver("1.0.0-beta", "1.0.0-rc"), 0);
    EXPECT_EQ(compare_semver("1.2.3-", "1.2.3"), 0);
    EXPECT_EQ(compare_semver("01.2.3", "1.2.3"), 0);
    EXPECT_GT(compare_semver("abc", "1.0.0"), 0);  // plain text order
    // Plain text order takes bytes as unsigned and a proper prefix first,
    // in pre-releases and in invalid texts alike.
    EXPECT_GT(compare_semver("1.0.0-\xc3\xa9", "1.0.0-z"), 0);
    EXPECT_GT(compare_semver("\xff", "abc"), 0);
    EXPECT_LT(compare_semver("1.0.0-rc", "1.0.0-rc.1"), 0);
    EXPECT_LT(compare_semver("ab", "abc"), 0);

    struct Case {
        const char* version;
        const char* requirement;
        bool ok;
    };
    const Case cases[] = {
        {"garbage", "", true},     {"garbage", "*", true},     {"1.0.0", ">=1.0.0", true},
        {"2.0.0", ">=1.0.0", true}, {"0.9.0", ">=1.0.0", false}, {"1.0.0", "<=1.0.0", true},
        {"1.0.1", "<1.0.1", false}, {"1.0.1", ">1.0.0", true},  {"1.9.9", "^1.2.0", true},
        {"2.0.0", "^1.2.0", false}, {"1.1.9", "^1.2.0", false}, {"1.2.0-beta", "^1.2.0", false},
        {"0.9.0", "^0.1.0", true},  {"1.0.0", "1.0.0", true},   {"01.0.0", "1.0.0", false},
        {"1.0.0", "=1.0.0", false}, {"1.0.0", "~1.0.0", false}, {"2.0.0", ">= 1.0.0", true},
    };
    for (const Case& c : cases) EXPECT_EQ(version_satisfies(c.version, c.requirement), c.ok) << c.version << " " << c.requirement;
}

TEST(ModValues, CanonicalIntegers) {
    int64_t v = 0;
    for (const char* ok : {"0", "-5", "9223372036854775807", "-9223372036854775808"}) EXPECT_TRUE(parse_canonical_int64(ok, v)) << ok;
    EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
    for (const char* bad : {"+5", "05", "-0", " 5", "5 ", "", "9223372036854775808", "1e3"}) {
        EXPECT_FALSE(parse_canonical_int64(bad, v)) << bad;
    }
}

TEST(ModValues, OptionValuesByType) {
    ModOption integer;
    integer.type = kModOptionInteger;
    integer.min = 0;
    integer.max = 10;
    integer.step = 5;
    ModOption decimal;
    decimal.type = kModOptionDecimal;
    decimal.min = 0;
    decimal.max = 2;
    ModOption binding;
    binding.type = kModOptionBinding;
    ModOption wheel = binding;
    wheel.allow_wheel = true;
    ModOption choice;
    choice.type = kModOptionChoice;
    choice.choices = {{"a", "A"}, {"b", "B"}};
    ModOption boolean;

    struct Case {
        const ModOption* option;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {&boolean, "true", true},     {&boolean, "True", false},       {&choice, "b", true},
        {&choice, "B", false},        {&integer, "0", true},           {&integer, "5", true},
        {&integer, "10", true},       {&integer, "3", false},          {&integer, "15", false},
        {&integer, "05", false},      {&decimal, "1.5", true},         {&decimal, "2", true},
        {&decimal, "2.5", false},     {&decimal, "-0.5", false},       {&decimal, ".5", false},
        {&decimal, "1e400", false},   {&decimal, "0x1p0", true},       {&decimal, "7.", false},
        {&decimal, std::string(33, '1'), false}, {&decimal, "default", false},
        // The length limit on its own: both lie within 0..2.
        {&decimal, "0." + std::string(30, '0'), true}, {&decimal, "0." + std::string(31, '0'), false},
        {&binding, "key:4,mouse:1", true}, {&binding, "key:0", false}, {&binding, "key:512", false},
        {&binding, "key:511", true},  {&binding, "mouse:6", false},    {&binding, "key:4,", false},
        {&binding, ",key:4", false},  {&binding, "none,none,none,none", false}, {&binding, "none", true},
        {&binding, "", false},        {&binding, "wheel:up", false},   {&wheel, "wheel:up", true},
        {&binding, "key:07", false},  {&binding, "Key:4", false},      {&binding, std::string("none\0junk", 9), true},
    };
    for (const Case& c : cases) EXPECT_EQ(valid_option_value(*c.option, c.text), c.ok) << c.text;

    // "7." is accepted by strtod, but 7 lies outside 0..2.
    decimal.max = 10;
    EXPECT_TRUE(valid_option_value(decimal, "7."));
    decimal.default_value = "default";
    EXPECT_TRUE(valid_option_value(decimal, "default"));
}

TEST(ModValues, DecimalsReadInTheCLocaleWhateverTheProcessLocale) {
    ModOption decimal;
    decimal.type = kModOptionDecimal;
    decimal.max = 2;
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale on this machine";
    const bool dot = valid_option_value(decimal, "1.5");
    const bool comma = valid_option_value(decimal, "1,5");
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_TRUE(dot);
    EXPECT_FALSE(comma);
}

TEST(ModValues, RangesFitEncodings) {
    ModOption o;
    o.min = 0;
    o.max = 255;
    EXPECT_TRUE(option_range_fits_encoding(o, kModEncodingU8, 0));
    EXPECT_FALSE(option_range_fits_encoding(o, kModEncodingU8, 1));
    o.min = -1;
    o.max = 254;
    EXPECT_TRUE(option_range_fits_encoding(o, kModEncodingU8, 1));
    EXPECT_FALSE(option_range_fits_encoding(o, kModEncodingU8, 0));
    o.max = std::numeric_limits<int64_t>::max();
    EXPECT_FALSE(option_range_fits_encoding(o, kModEncodingU32le, 2));  // overflow
    o.min = std::numeric_limits<int64_t>::min();
    EXPECT_FALSE(option_range_fits_encoding(o, kModEncodingU32le, -1));

    ModBytes out;
    ASSERT_TRUE(encode_unsigned_value(kModEncodingU16le, 513, out));
    EXPECT_EQ(out, (ModBytes{0x01, 0x02}));
    ASSERT_TRUE(encode_unsigned_value(kModEncodingU32le, 4294967295, out));
    EXPECT_EQ(out, (ModBytes{0xff, 0xff, 0xff, 0xff}));
    EXPECT_FALSE(encode_unsigned_value(kModEncodingU8, 256, out));
    EXPECT_FALSE(encode_unsigned_value(kModEncodingU16le, -1, out));
    EXPECT_FALSE(encode_unsigned_value(kModEncodingMipsLuiOri, 1, out));
    EXPECT_EQ(hex_bytes({0x00, 0x0a, 0xff}), "000aff");
    EXPECT_EQ(overlap_resource(kModTargetDiscUser, 4096), "disc_user:0x1000-0x1001");
}

TEST(ModValues, IdentifiersDigestsAndHex) {
    EXPECT_TRUE(valid_id(std::string(96, 'a')));
    EXPECT_FALSE(valid_id(std::string(97, 'a')));
    EXPECT_TRUE(valid_id("a.b-c_9"));
    for (const char* bad : {"", ".a", "a.", "aB", "a b", "a/b"}) EXPECT_FALSE(valid_id(bad)) << bad;
    const std::string digest(64, 'a');
    EXPECT_TRUE(valid_sha256(digest));
    EXPECT_FALSE(valid_sha256(std::string(63, 'a') + "A"));

    ModBytes bytes;
    EXPECT_TRUE(parse_hex_bytes("0A_bc ff\n", bytes));
    EXPECT_EQ(bytes, (ModBytes{0x0a, 0xbc, 0xff}));
    EXPECT_TRUE(parse_hex_bytes(" _ ", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(parse_hex_bytes("0x12", bytes));
    EXPECT_FALSE(parse_hex_bytes("123", bytes));

    ModChannel channel = kModChannelExperimental;
    EXPECT_FALSE(mod_channel_from_name("Stable", channel));
    EXPECT_EQ(channel, kModChannelExperimental);
    EXPECT_STREQ(mod_channel_name(7), "stable");
}

TEST(ModPaths, PackageRelativeNames) {
    for (const char* ok : {"docs/../readme.txt", "a/b.bin", "x"}) EXPECT_TRUE(safe_archive_name(ok)) << ok;
    const std::string bad[] = {"../x", "a/..", "/abs", "\\abs", "C:/x", "", std::string(513, 'a'), "docs/",
                               "..\\x", std::string("a\0b", 3), "a\x01"};
    for (const std::string& name : bad) EXPECT_FALSE(safe_archive_name(name)) << name;

    EXPECT_EQ(relative_status_file("notes/./status.txt"), std::filesystem::path("notes/./status.txt"));
    for (const std::string& name : {std::string("../x.txt"), std::string("/x.txt"), std::string("C:/x.txt"),
                                    std::string("a\0b", 3), std::string()}) {
        EXPECT_TRUE(relative_status_file(name).empty()) << name;
    }
}

// The effective values of a sparse selection: the highest version when none
// is chosen and no other when one is, a feature's own switch or its default,
// stored option values whatever the switch, exact-text conditions.
TEST(ModEffective, VersionsFeaturesOptionsAndConditions) {
    auto version = [](const std::string& v) {
        ModPackage p;
        p.version = v;
        return p;
    };
    const ModCatalog catalog = {{"demo", {{"1.0.0", version("1.0.0")}, {"1.10.0", version("1.10.0")}, {"1.2.0", version("1.2.0")}}},
                                {"tie", {{"1.2.3", version("1.2.3")}, {"01.2.3", version("01.2.3")}, {"1.2.3-", version("1.2.3-")}}},
                                {"empty", {}}};
    ModSelection s;
    struct VersionCase {
        const char* package;
        const char* chosen;
        const char* found;  // null: none
    };
    for (const VersionCase& c : {VersionCase{"demo", "", "1.10.0"}, VersionCase{"demo", "1.2.0", "1.2.0"},
                                 VersionCase{"demo", "2.0.0", nullptr}, VersionCase{"empty", "", nullptr},
                                 VersionCase{"tie", "", "01.2.3"},  // equal versions: the first in text order
                                 VersionCase{"absent", "", nullptr}}) {
        s.version = c.chosen;
        const ModPackage* p = find_selected(catalog, c.package, s);
        EXPECT_EQ(p ? p->version : "none", c.found ? c.found : "none") << c.package << " " << c.chosen;
    }

    ModPackage p;
    p.features = {feature_named("on", true), feature_named("off")};
    ModOption rate;
    rate.feature = "on";
    rate.id = "rate";
    rate.default_value = "1.5";
    p.options = {rate};
    ModSelection sel;
    EXPECT_TRUE(is_feature_enabled(p, sel, p.features[0]));
    EXPECT_FALSE(is_feature_enabled(p, sel, p.features[1]));
    EXPECT_TRUE(has_enabled_feature(p, sel));
    sel.features["on"].values["rate"] = "1.50";  // the switch stays unset
    EXPECT_TRUE(is_feature_enabled(p, sel, p.features[0]));
    EXPECT_EQ(effective_option_value(p, sel, "on", "rate"), "1.50");
    EXPECT_FALSE(conditions_match(p, sel, "on", {{"rate", "1.5"}}));
    EXPECT_TRUE(conditions_match(p, sel, "on", {{"rate", "1.50"}}));
    EXPECT_TRUE(conditions_match(p, sel, "on", {}));
    EXPECT_EQ(effective_option_value(p, sel, "off", "rate"), "") << "an option of no feature";
    EXPECT_EQ(effective_option_value(p, ModSelection{}, "on", "rate"), "1.5");
    sel.features["on"].enabled = false;
    EXPECT_FALSE(is_feature_enabled(p, sel, p.features[0]));
    EXPECT_FALSE(has_enabled_feature(p, sel));
    sel.features["off"].enabled = true;
    EXPECT_TRUE(has_enabled_feature(p, sel));

    ModPackage legacy;
    legacy.features = {feature_named("legacy", true, true)};
    ModOption mode;
    mode.id = "mode";
    mode.default_value = "a";
    legacy.options = {mode};
    ModSelection plain;
    EXPECT_FALSE(feature_in_effect(legacy, plain, legacy.features[0])) << "the package switch, not the default";
    EXPECT_FALSE(has_enabled_feature(legacy, plain));
    plain.enabled = true;
    plain.values["mode"] = "b";
    plain.features["legacy"].values["mode"] = "c";  // a legacy feature has no feature selection
    EXPECT_TRUE(feature_in_effect(legacy, plain, legacy.features[0]));
    EXPECT_EQ(effective_option_value(legacy, plain, "legacy", "mode"), "b");
}

// A resource's path: the player's choice as given (even when gone), else the
// packaged default only when it is there, of its type and inside the package,
// else the caller's fallback when the package offers no default at all.
TEST(ModEffective, ResourcePaths) {
    namespace fs = std::filesystem;
    Tamarind::test::TempDir dir;
    const fs::path base = dir / "pkg";
    fs::create_directories(base / "folder");
    Tamarind::test::write_file(base / "a.bin", "a");
    Tamarind::test::write_file(dir / "outside.bin", "o");
    fs::create_symlink(dir / "outside.bin", base / "out.bin");
    ASSERT_EQ(::mkfifo((base / "pipe.bin").c_str(), 0600), 0);
    fs::create_symlink(base / "loop.bin", base / "loop.bin");
    ModPackage p;
    p.directory = base;
    p.features = {feature_named("f"), feature_named("legacy", false, true)};
    auto resource = [](const std::string& id, const std::string& format, const std::string& path,
                       const std::string& feature = "f") {
        ModResource r;
        r.feature = feature;
        r.id = id;
        r.format = format;
        r.default_path = path;
        return r;
    };
    p.resources = {resource("file", "file", "a.bin"),        resource("dir", "directory", "folder"),
                   resource("dir2", "folder", "folder"),     resource("gone", "file", "missing.bin"),
                   resource("notdir", "directory", "a.bin"), resource("notfile", "file", "folder"),
                   resource("out", "file", "out.bin"),       resource("up", "file", "../outside.bin"),
                   resource("bare", "file", ""),             resource("old", "file", "a.bin", "legacy"),
                   resource("pipe", "file", "pipe.bin"),     resource("loop", "file", "loop.bin")};
    const fs::path fallback = dir / "generated";
    ModSelection s;
    s.features["f"].resources["chosen"] = (dir / "no-longer-there.bin").string();
    s.features["f"].resources["bare"] = "";  // an empty choice is no choice
    struct Case {
        const char* feature;
        const char* id;
        fs::path expected;
    };
    const Case cases[] = {
        {"f", "chosen", dir / "no-longer-there.bin"},
        {"f", "file", base / "a.bin"},
        {"f", "dir", base / "folder"},
        {"f", "dir2", base / "folder"},
        {"f", "gone", {}},
        {"f", "notdir", {}},
        {"f", "notfile", {}},
        {"f", "out", {}},
        {"f", "up", {}},
        {"f", "pipe", {}},
        {"f", "loop", {}},
        {"f", "bare", fallback},
        {"f", "unknown", fallback},
        {"legacy", "old", {}},
        {"nofeature", "file", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effective_resource_path(p, s, c.feature, c.id, fallback), c.expected) << c.feature << "/" << c.id;
    }
    p.directory.clear();
    EXPECT_EQ(effective_resource_path(p, s, "f", "file", fallback), fallback) << "no package folder";
}

// A path is contained when its canonical form lies in the folder's: the folder
// itself counts, a missing candidate and a link that leads out do not.
TEST(ModPaths, ContainedPathsAreCanonicalAndInsideTheFolder) {
    namespace fs = std::filesystem;
    Tamarind::test::TempDir dir;
    const fs::path base = dir / "pkg", outside = dir / "outside.bin";
    fs::create_directories(base / "data");
    Tamarind::test::write_file(base / "data" / "a.bin", "a");
    Tamarind::test::write_file(outside, "o");
    fs::create_symlink(outside, base / "data" / "out.bin");
    fs::create_symlink(base / "data" / "a.bin", dir / "via.bin");
    const fs::path canonical_base = fs::canonical(base);
    EXPECT_EQ(canonical_contained_path(base, base), canonical_base);
    EXPECT_EQ(canonical_contained_path(base, base / "data" / "." / ".." / "data" / "a.bin"),
              canonical_base / "data" / "a.bin");
    EXPECT_EQ(canonical_contained_path(base, dir / "via.bin"), canonical_base / "data" / "a.bin")
        << "a link from outside that leads in is judged by where it leads";
    for (const fs::path& refused : {base / "data" / "missing.bin", base / "data" / "out.bin", outside, dir.path(),
                                    base / ".." / "outside.bin"}) {
        EXPECT_TRUE(canonical_contained_path(base, refused).empty()) << refused;
    }
    EXPECT_TRUE(canonical_contained_path(dir / "no-such-folder", base / "data" / "a.bin").empty());
}

// A package file is read whole only when it is a regular file: a folder or a
// named pipe under its name is refused at once, never waited on.
TEST(ModPaths, PackageFilesAreReadOnlyWhenRegular) {
    Tamarind::test::TempDir dir;
    const std::filesystem::path file = dir / "manifest.toml", pipe = dir / "pipe.toml", folder = dir / "folder";
    Tamarind::test::write_file(file, "id = \"x\"\n");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    ModBytes bytes;
    std::string error;
    ASSERT_TRUE(mod_read_file(file, bytes, &error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "id = \"x\"\n");
    const std::pair<std::filesystem::path, std::string> refused[] = {
        {pipe, "is a named pipe, not a file"},
        {folder, "is a folder, not a file"},
        {dir / "missing", "could not be opened: No such file or directory"},
    };
    for (const auto& [p, why] : refused) {
        EXPECT_FALSE(mod_read_file(p, bytes, &error)) << p;
        EXPECT_EQ(error, "cannot open " + p.string() + ": " + why);
    }
}

// The size limit holds for every package file: one of exactly 256 MiB is
// read whole, one byte more is refused with the archive's words before any
// byte is read. Both files are sparse.
TEST(ModPaths, PackageFilesUpToTheLimitAreRead) {
    Tamarind::test::TempDir dir;
    const std::filesystem::path at = dir / "at.bin", over = dir / "over.bin";
    Tamarind::test::write_file(at, "");
    Tamarind::test::write_file(over, "");
    std::filesystem::resize_file(at, kModFileLimit);
    std::filesystem::resize_file(over, kModFileLimit + 1);
    ModBytes bytes;
    std::string error;
    EXPECT_FALSE(mod_read_file(over, bytes, &error));
    EXPECT_EQ(error, "archive is too large");
    ASSERT_TRUE(mod_read_file(at, bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), kModFileLimit);
}

}  // namespace
