// The assets folder resolver, the mod text-path registry and its setter,
// and the language service.
#include "launcher/model/assets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string resolve(const std::string& base, size_t size = 4096) {
    std::string out(size, 'x');
    const size_t n = launcher_assets_dir_resolve(base.c_str(), out.data(), size);
    EXPECT_EQ(n, std::strlen(out.c_str())) << base;
    return out.c_str();
}

TEST(LauncherAssetsDir, StripsSlashesFindsAssetsAndCaches) {
    Tamarind::test::TempDir dir;
    const std::string root = dir.path().string();
    fs::create_directories(dir / "with" / "assets");
    fs::create_directories(dir / "without");
    EXPECT_EQ(resolve(root + "/with///"), root + "/with/assets");
    EXPECT_EQ(resolve(root + "/without\\/"), root + "/without");
    // The same base again answers from the cache even after the folder came.
    fs::create_directories(dir / "without" / "assets");
    EXPECT_EQ(resolve(root + "/without\\/"), root + "/without");
    EXPECT_EQ(resolve(root + "/without"), root + "/without/assets");
    // Slashes only keep the first.
    const std::string slashes = resolve("///");
    EXPECT_TRUE(slashes == "/" || slashes == "//assets") << slashes;

    const std::string want = root + "/with/assets";
    EXPECT_EQ(resolve(root + "/with", want.size()), "");  // one character too small
    EXPECT_EQ(resolve(root + "/with", want.size() + 1), want);
    char out[8] = "stale";
    EXPECT_EQ(launcher_assets_dir_resolve(nullptr, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(launcher_assets_dir_resolve("", out, sizeof out), 0u);
    EXPECT_EQ(launcher_assets_dir_resolve("/x", nullptr, 8), 0u);
    EXPECT_EQ(launcher_assets_dir_resolve("/x", out, 0), 0u);
    // Too long a base is refused and leaves the cache as it was.
    EXPECT_EQ(resolve(std::string(4096, 'a')), "");
    EXPECT_EQ(resolve(root + "/with", want.size() + 1), want);
}

RecompLauncherCModTextPath descriptor(int count, const char* first = "*.png") {
    RecompLauncherCModTextPath d{};
    std::snprintf(d.filter_description, sizeof d.filter_description, "Pictures");
    d.pattern_count = count;
    for (int i = 0; i < count && i < LAUNCHER_MOD_TEXT_PATH_PATTERNS; ++i)
        std::snprintf(d.patterns[i], sizeof d.patterns[i], "%s", i == 0 ? first : "*.jpg");
    return d;
}

class ModTextPaths : public testing::Test {
protected:
    void TearDown() override {
        recomp_launcher_unregister_mod_text_paths(&a_);
        recomp_launcher_unregister_mod_text_paths(&b_);
    }
    RecompLauncherCModProvider a_{}, b_{};
};

TEST_F(ModTextPaths, RegisterLookUpAndRemove) {
    const RecompLauncherCModTextPath d = descriptor(2);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "art", &d), 1);
    RecompLauncherCModTextPath got{};
    ASSERT_EQ(recomp_launcher_get_mod_text_path_v1(&a_, "pkg", "", "art", &got), 1);  // null and "" are one
    EXPECT_STREQ(got.filter_description, "Pictures");
    EXPECT_EQ(got.pattern_count, 2);
    EXPECT_STREQ(got.patterns[1], "*.jpg");
    EXPECT_EQ(recomp_launcher_get_mod_text_path_v1(&b_, "pkg", nullptr, "art", &got), 0);  // another owner
    EXPECT_EQ(got.pattern_count, 0);
    EXPECT_EQ(recomp_launcher_get_mod_text_path_v1(&a_, "PKG", nullptr, "art", nullptr), 0);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "art", nullptr), 1);
    EXPECT_EQ(recomp_launcher_get_mod_text_path_v1(&a_, "pkg", nullptr, "art", nullptr), 0);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "art", nullptr), 1);
}

TEST_F(ModTextPaths, RefusedIdsAndDescriptors) {
    const RecompLauncherCModTextPath ok = descriptor(1);
    const std::string long_id(96, 'i');
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "", nullptr, "art", &ok), 0);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, nullptr, &ok), 0);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, long_id.c_str(), nullptr, "art", &ok), 0);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", long_id.c_str(), "art", &ok), 0);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", long_id.substr(1).c_str(), "art", &ok), 1);
    RecompLauncherCModTextPath nine = descriptor(8);
    nine.pattern_count = 9;
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "art", &nine), 0);
    const RecompLauncherCModTextPath empty_first = descriptor(1, "");
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "art", &empty_first), 0);
    RecompLauncherCModTextPath open_ended = descriptor(1);
    std::memset(open_ended.filter_description, 'd', sizeof open_ended.filter_description);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "art", &open_ended), 0);
    RecompLauncherCModTextPath negative = descriptor(0);
    negative.pattern_count = -1;
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "art", &negative), 0);
}

TEST_F(ModTextPaths, AtMost128EntriesButUpdatesStillWork) {
    const RecompLauncherCModTextPath d = descriptor(1);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, std::to_string(i).c_str(), &d), 1);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&b_, "pkg", nullptr, "x", &d), 0);
    const RecompLauncherCModTextPath two = descriptor(2);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "5", &two), 1);
    RecompLauncherCModTextPath got{};
    ASSERT_EQ(recomp_launcher_get_mod_text_path_v1(&a_, "pkg", nullptr, "5", &got), 1);
    EXPECT_EQ(got.pattern_count, 2);
    recomp_launcher_unregister_mod_text_paths(&a_);
    EXPECT_EQ(recomp_launcher_get_mod_text_path_v1(&a_, "pkg", nullptr, "5", &got), 0);
    EXPECT_EQ(recomp_launcher_register_mod_text_path_v1(&b_, "pkg", nullptr, "x", &d), 1);
}

struct SetterLog {
    std::string last;
    int answer = 1;
};

TEST(ModTextPathSet, FeatureOrPackageSetter) {
    SetterLog log;
    RecompLauncherCModProvider p{};
    p.user = &log;
    EXPECT_EQ(launcher_mod_text_path_set(&p, "pkg", "feat", "art", "/a.png"), 0);  // no setter
    EXPECT_EQ(launcher_mod_text_path_set(&p, "pkg", nullptr, "art", "/a.png"), 0);
    p.feature_set_option = [](void* user, const char* pkg, const char* feat, const char* opt, const char* value) {
        SetterLog* l = static_cast<SetterLog*>(user);
        l->last = std::string("feature ") + pkg + "/" + feat + "/" + opt + "=" + value;
        return l->answer;
    };
    p.set_option = [](void* user, const char* pkg, const char* opt, const char* value) {
        SetterLog* l = static_cast<SetterLog*>(user);
        l->last = std::string("package ") + pkg + "/" + opt + "=" + value;
        return l->answer;
    };
    EXPECT_EQ(launcher_mod_text_path_set(&p, "pkg", "feat", "art", "/a.png"), 1);
    EXPECT_EQ(log.last, "feature pkg/feat/art=/a.png");
    EXPECT_EQ(launcher_mod_text_path_set(&p, "pkg", "", "art", "/b.png"), 1);
    EXPECT_EQ(log.last, "package pkg/art=/b.png");
    log.answer = 0;
    EXPECT_EQ(launcher_mod_text_path_set(&p, "pkg", nullptr, "art", "/c.png"), 0);
    log.last.clear();
    EXPECT_EQ(launcher_mod_text_path_set(&p, "pkg", nullptr, "art", std::string(128, 'p').c_str()), 0);
    EXPECT_EQ(launcher_mod_text_path_set(nullptr, "pkg", nullptr, "art", "/c.png"), 0);
    EXPECT_EQ(launcher_mod_text_path_set(&p, nullptr, nullptr, "art", "/c.png"), 0);
    EXPECT_EQ(launcher_mod_text_path_set(&p, "pkg", nullptr, "art", nullptr), 0);
    EXPECT_EQ(log.last, "");
}

TEST(LauncherI18n, TextsPassUnchanged) {
    EXPECT_STREQ(launcher_i18n_language(), "en");
    EXPECT_STREQ(launcher_i18n_text(nullptr), "");
    const char* t = "PLAY";
    EXPECT_EQ(launcher_i18n_text(t), t);
}

}  // namespace

namespace {

// A provider over a fixed list of features, with its hide flag.
struct Catalog {
    std::vector<RecompLauncherCModFeature> features;
    int failing_index = -1;
};

RecompLauncherCModFeature feature(const char* package, const char* id, bool hidden, bool enabled) {
    RecompLauncherCModFeature f{};
    std::snprintf(f.package_id, sizeof f.package_id, "%s", package);
    std::snprintf(f.id, sizeof f.id, "%s", id);
    f.hidden = hidden;
    f.enabled = enabled;
    return f;
}

RecompLauncherCModProvider provider_over(Catalog& c, bool hide) {
    RecompLauncherCModProvider p{};
    p.user = &c;
    p.feature_count = [](void* u) { return static_cast<int>(static_cast<Catalog*>(u)->features.size()); };
    p.feature_get = [](void* u, int i, RecompLauncherCModFeature* out) {
        Catalog* c = static_cast<Catalog*>(u);
        if (i < 0 || i >= static_cast<int>(c->features.size()) || i == c->failing_index) return 0;
        *out = c->features[i];
        return 1;
    };
    p.hide_hidden_features = hide ? 1u : 0u;
    return p;
}

TEST(ModVisibility, HiddenFeaturesAndPackages) {
    Catalog c;
    c.features = {feature("psx.runtime.settings", "speed", false, true), feature("a", "shown", false, false),
                  feature("a", "secret", true, true), feature("b", "only", true, true),
                  feature("b", "off", true, false)};
    const RecompLauncherCModProvider open = provider_over(c, false);
    const RecompLauncherCModProvider hiding = provider_over(c, true);
    const auto& f = c.features;
    EXPECT_EQ(launcher_mod_feature_listed(&open, &f[0]), 0);  // the settings package is never a mod
    EXPECT_EQ(launcher_mod_feature_listed(&hiding, &f[1]), 1);
    EXPECT_EQ(launcher_mod_feature_listed(&open, &f[2]), 1);  // hidden, enabled, flag off
    EXPECT_EQ(launcher_mod_feature_listed(&hiding, &f[2]), 0);
    EXPECT_EQ(launcher_mod_feature_listed(nullptr, &f[2]), 1);
    EXPECT_EQ(launcher_mod_feature_listed(&open, &f[4]), 0);  // hidden and disabled
    EXPECT_EQ(launcher_mod_feature_listed(&open, nullptr), 0);
    EXPECT_EQ(launcher_mod_feature_concealed(&hiding, &f[2]), 1);
    EXPECT_EQ(launcher_mod_feature_concealed(&open, &f[2]), 0);
    EXPECT_EQ(launcher_mod_feature_concealed(nullptr, &f[2]), 0);
    EXPECT_EQ(launcher_mod_feature_concealed(&hiding, &f[1]), 0);

    EXPECT_EQ(launcher_mod_package_listed(&hiding, "a"), 1);
    EXPECT_EQ(launcher_mod_package_listed(&hiding, "b"), 0);  // only hidden features
    EXPECT_EQ(launcher_mod_package_listed(&open, "b"), 1);
    EXPECT_EQ(launcher_mod_package_listed(&hiding, "none"), 1);  // no features at all
    EXPECT_EQ(launcher_mod_package_listed(&hiding, nullptr), 1);
    EXPECT_EQ(launcher_mod_package_listed(nullptr, "b"), 1);

    EXPECT_EQ(launcher_mod_listed_feature_count(&open), 3);    // shown, secret, only
    EXPECT_EQ(launcher_mod_listed_feature_count(&hiding), 1);  // shown
    c.failing_index = 1;
    EXPECT_EQ(launcher_mod_listed_feature_count(&hiding), 0);  // a failed fetch is not counted
    EXPECT_EQ(launcher_mod_listed_feature_count(nullptr), 0);
    RecompLauncherCModProvider no_slots{};
    EXPECT_EQ(launcher_mod_listed_feature_count(&no_slots), 0);
    EXPECT_EQ(launcher_mod_package_listed(&no_slots, "b"), 1);
}

}  // namespace
