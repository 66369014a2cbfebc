#include "mods/mod_packages.h"

#include <gtest/gtest.h>

namespace {

using namespace TamarindV4;
using Write = ModResolution::Write;
using Overlay = ModResolution::Overlay;

Write plain(ModPatchTarget target, uint64_t address, ModBytes guard, ModBytes replace, const char* package) {
    Write w;
    w.target = target;
    w.address = address;
    w.expected = std::move(guard);
    w.replace = std::move(replace);
    w.package = package;
    w.feature = "f";
    return w;
}

Write sparse(uint64_t address, ModBytes guard, std::vector<Write::Field> fields, const char* package) {
    Write w = plain(kModTargetDiscRaw, address, std::move(guard), {}, package);
    w.fields = std::move(fields);
    return w;
}

Overlay overlay(ModPatchTarget target, uint64_t offset, ModBytes payload, const char* package,
                const char* expected = "") {
    Overlay o;
    o.target = target;
    o.offset = offset;
    o.payload = std::move(payload);
    o.expected_sha256 = expected;
    o.package = package;
    o.feature = "f";
    return o;
}

TEST(ModPlanChecks, WritesByCase) {
    struct Case {
        const char* name;
        std::vector<Write> writes;
        size_t kept;
        std::vector<std::string> errors;
        const char* resource;
    };
    const Case cases[] = {
        {"identical writes keep the first",
         {plain(kModTargetMainExe, 16, {1, 2}, {3, 4}, "a"), plain(kModTargetMainExe, 16, {1, 2}, {3, 4}, "b")}, 1, {}, ""},
        {"same guard, other bytes",
         {plain(kModTargetMainExe, 16, {1, 2, 3, 4}, {1, 9, 3, 4}, "a"),
          plain(kModTargetMainExe, 16, {1, 2, 3, 4}, {1, 2, 8, 4}, "b")},
         1,
         {"b/f collides at main_exe:0x11-0x12 with a/f"},
         "main_exe:0x11-0x12"},
        {"guards that differ",
         {plain(kModTargetDiscRaw, 0, {1, 2}, {5, 2}, "a"), plain(kModTargetDiscRaw, 1, {7, 3}, {7, 4}, "b")},
         1,
         {"b/f has an incompatible guard at disc_raw:0x1-0x2 with a/f"},
         "disc_raw:0x1-0x2"},
        {"sparse writes owning different fields of one guard",
         {sparse(0, {0, 0, 0, 0}, {{0, {1}}}, "a"), sparse(0, {0, 0, 0, 0}, {{2, {1, 1}}}, "b")}, 2, {}, ""},
        {"other targets never meet",
         {plain(kModTargetDiscRaw, 0, {1}, {2}, "a"), plain(kModTargetDiscUser, 0, {1}, {3}, "b")}, 2, {}, ""},
        // User byte 4 of sector 1 is raw byte 2352 + 24 + 4; the view applies
        // the raw write first, so the user write's guard must expect what the
        // raw write leaves there.
        {"a raw write under a user write's guard",
         {plain(kModTargetDiscRaw, 2380, {1}, {2}, "a"), plain(kModTargetDiscUser, 2052, {1}, {3}, "b")},
         1,
         {"b/f collides at disc_user:0x804-0x805 with a/f"},
         "disc_user:0x804-0x805"},
        {"a user write before the raw write that breaks its guard",
         {plain(kModTargetDiscUser, 2050, {0, 0, 1}, {0, 0, 3}, "a"), plain(kModTargetDiscRaw, 2380, {1}, {2}, "b")},
         1,
         {"b/f collides at disc_raw:0x94c-0x94d with a/f"},
         "disc_raw:0x94c-0x94d"},
        {"a raw guard byte left as it was but unlike the user guard",
         {sparse(2378, {1, 1, 5}, {{0, {9}}}, "a"), plain(kModTargetDiscUser, 2052, {1}, {3}, "b")},
         1,
         {"b/f collides at disc_user:0x804-0x805 with a/f"},
         "disc_user:0x804-0x805"},
        {"a user write expecting what the raw write leaves",
         {plain(kModTargetDiscRaw, 2380, {1}, {2}, "a"), plain(kModTargetDiscUser, 2052, {2}, {3}, "b")}, 2, {}, ""},
        {"a raw write owning other bytes of a shared guard",
         {sparse(2378, {1, 1, 1}, {{0, {9}}}, "a"), plain(kModTargetDiscUser, 2052, {1}, {3}, "b")}, 2, {}, ""},
        {"invalid writes",
         {plain(kModTargetMainExe, 0, {}, {}, "a"), plain(kModTargetMainExe, 0, {1, 2}, {1}, "b"),
          sparse(0, {0, 0}, {{1, {1}}, {0, {1}}}, "c"), sparse(0, {0, 0}, {{1, {1, 1}}}, "d"),
          sparse(0, {0, 0}, {{1, {1}}}, "e")},
         1,
         {"a/f: resolver emitted invalid write", "b/f: resolver emitted invalid write",
          "c/f: resolver emitted invalid write", "d/f: resolver emitted invalid write"},
         ""},
    };
    for (const Case& c : cases) {
        ModResolution plan;
        plan.writes = c.writes;
        check_plan(plan);
        EXPECT_EQ(plan.writes.size(), c.kept) << c.name;
        EXPECT_EQ(plan.errors, c.errors) << c.name;
        if (*c.resource) {
            ASSERT_EQ(plan.diagnostics.size(), 1u) << c.name;
            EXPECT_EQ(plan.diagnostics[0].resource, c.resource);
            EXPECT_EQ(plan.diagnostics[0].other_package, "a");
        }
    }
}

TEST(ModPlanChecks, OverlaysPluginsAndDerivedDiscs) {
    ModResolution plan;
    plan.writes = {plain(kModTargetDiscRaw, 4, {0, 0}, {7, 8}, "w"), plain(kModTargetMainExe, 0, {0}, {1}, "m")};
    plan.overlays = {overlay(kModTargetDiscRaw, 0, {0, 0, 0, 0, 7, 8}, "agrees"),
                     overlay(kModTargetDiscRaw, 3, {0, 9}, "differs"),
                     overlay(kModTargetDiscUser, 4, {1, 1}, "other-view"),
                     overlay(kModTargetDiscRaw, 0, {0, 0, 0, 0, 7, 8}, "same"),
                     overlay(kModTargetDiscRaw, 0, {0, 0, 0, 0, 7, 8}, "other-expected", "e"),
                     overlay(kModTargetDiscRaw, 1, {0, 5}, "payloads-differ")};
    ModResolution::Plugin p{"plug", "a", "f"};
    ModResolution::Plugin twice = p;
    ModResolution::Plugin other{"plug", "b", "g"};
    plan.plugins = {p, twice, other};
    plan.derived_discs = {{"vcdiff", {}, "", 1, "", "x"}, {"vcdiff", {}, "", 1, "", "y"}};
    check_plan(plan);
    ASSERT_EQ(plan.overlays.size(), 3u);
    EXPECT_EQ(plan.overlays[0].package, "agrees");  // "same" was dropped quietly
    EXPECT_EQ(plan.overlays[1].package, "other-view");
    EXPECT_EQ(plan.overlays[2].package, "other-expected");
    EXPECT_EQ(plan.plugins.size(), 1u);
    const std::vector<std::string> errors = {
        "more than one derived-disc provider is active: x, y",
        "b/g collides at plugin:plug with a/f",
        "differs/f collides at disc_raw:0x4-0x5 with w/f",
        "payloads-differ/f collides at disc_raw:0x2-0x3 with agrees/f",
    };
    EXPECT_EQ(plan.errors, errors);
}

TEST(ModPlanChecks, CanonicalTextAndFingerprint) {
    auto package = std::make_shared<ModPackage>();
    package->id = "demo";
    package->version = "1.0.0";
    ModFeature on;
    on.id = "on";
    on.default_enabled = true;
    ModFeature hidden;
    hidden.id = "host";
    hidden.host_only = true;
    package->features = {on, hidden};
    ModOption o;
    o.feature = "on";
    o.id = "speed";
    o.default_value = "3";
    package->options = {o};
    ModSelections selections;
    selections["demo"].features["on"].values["speed"] = "5";

    std::vector<ModResolution::Write> writes = {plain(kModTargetMainExe, 0x80010000, {0xaa}, {0xbb}, "demo"),
                                                sparse(0x930, {0, 1, 2}, {{0, {9}}, {2, {8}}}, "demo")};
    std::vector<ModResolution::Overlay> overlays = {overlay(kModTargetDiscUser, 0x800, {1}, "demo")};
    overlays[0].sha256 = "s";
    std::vector<ModResolution::Plugin> plugins = {{"p", "demo", "on"}, {"hidden", "demo", "host", false, false, false, true}};
    ModResolution::Resource verified{"demo", "on", "donor", "/x", "psx-disc", "d",
                                     std::make_shared<const ModBytes>(ModBytes(4096))};
    ModResolution::Resource file{"demo", "on", "cfg", "/cfg/a b.txt", "file", "", nullptr};
    ModResolution::Resource host{"demo", "host", "cfg", "/h", "file", "", nullptr};
    const std::string text = canonical_resolution({package}, selections, writes, overlays,
                                                  {{"vcdiff", "/p", "ps", 1234, "os", "demo"}}, plugins,
                                                  {verified, file, host}, "disc");
    EXPECT_EQ(text,
              "source_disc=disc\n"
              "demo@1.0.0\n"
              "feature:on=enabled\n"
              "feature:on:speed=5\n"
              "main_exe@80010000:aa>bb:demo:f\n"
              "sparse_disc_raw@930:guard=000102:owned=0=09,2=08,:demo:f\n"
              "disc_user_overlay@800:s::demo:f\n"
              "derived_disc:vcdiff:ps:1234:os:demo\n"
              "plugin:p:demo:on\n"
              "resource:demo:on:donor=psx-disc:4096:d\n"
              "resource:demo:on:cfg=/cfg/a b.txt\n");
    EXPECT_EQ(fingerprint_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(canonical_resolution({}, {}, {}, {}, {}, {}, {}, "d"), "source_disc=d\n");

    // Copies of a plan share the verified bytes.
    ModResolution plan;
    plan.resources = {verified};
    std::weak_ptr<const ModBytes> weak = plan.resources[0].bytes;
    verified.bytes.reset();
    {
        ModResolution copy = plan;
        EXPECT_EQ(copy.resources[0].bytes.get(), plan.resources[0].bytes.get());
    }
    EXPECT_FALSE(weak.expired());
    plan.resources.clear();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
