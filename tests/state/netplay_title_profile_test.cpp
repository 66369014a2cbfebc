// The title netplay profile: which records register, what the queries
// answer with and without one, the session number and content identity.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mods/mod_title_profile.h"
#include "runtime/disc/digest.h"
#include "state/netplay_title_profile.h"

namespace Tamarind::test {
namespace {

class TitleProfile : public ::testing::Test {
protected:
    void SetUp() override { psx_mod_netplay_reset_for_test(); }
    void TearDown() override { psx_mod_netplay_reset_for_test(); }
};

PSXModNetplayProfile base_profile() {
    PSXModNetplayProfile p{};
    p.id = "ruckus";
    p.version = "1.2";
    p.rollback = 1;
    p.savestates = 0;
    return p;
}

TEST_F(TitleProfile, WithoutAProfile) {
    EXPECT_EQ(psx_mod_netplay_profile(), nullptr);
    EXPECT_EQ(psx_mod_netplay_rollback_supported(), 1);
    EXPECT_EQ(psx_mod_netplay_savestates_supported(), 1);
    psx_mod_netplay_set_active(1);
    EXPECT_EQ(psx_mod_netplay_is_active(), 0) << "nothing to activate";
    EXPECT_EQ(psx_mod_netplay_session_id(77), 77u);
    EXPECT_STREQ(psx_mod_netplay_version("dev"), "dev");
    EXPECT_EQ(psx_mod_netplay_renderer_allowed(0), 1);
    EXPECT_EQ(psx_mod_netplay_set_aspect(0), 0);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(std::string(64, 'a').c_str()), 0);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(""), 1);
    char out[65];
    EXPECT_EQ(psx_mod_netplay_content_identity(std::string(64, 'C').c_str(), out), 1);
    EXPECT_EQ(std::string(out), std::string(64, 'c')) << "the base lower-cased";
    EXPECT_EQ(psx_mod_netplay_content_identity(nullptr, out), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(psx_mod_netplay_content_identity(std::string(63, 'c').c_str(), out), 0);
    EXPECT_EQ(psx_mod_netplay_host_profiles(), nullptr);
}

TEST_F(TitleProfile, RegistrationChecks) {
    struct Case {
        const char* what;
        void (*change)(PSXModNetplayProfile&);
        int ok;
    } cases[] = {
        {"plain", [](PSXModNetplayProfile&) {}, 1},
        {"no id", [](PSXModNetplayProfile& p) { p.id = ""; }, 0},
        {"empty version", [](PSXModNetplayProfile& p) { p.version = ""; }, 0},
        {"aspect setting without its value", [](PSXModNetplayProfile& p) {
             p.aspect_feature = "wide";
             p.settings_package = "cfg";
             p.settings_feature = "net";
             p.aspect_setting = "a";
         }, 0},
        {"loading without its option", [](PSXModNetplayProfile& p) {
             p.loading_package = "l";
             p.loading_feature = "f";
         }, 0},
        {"a content count without its list", [](PSXModNetplayProfile& p) {
             p.settings_package = "cfg";
             p.settings_feature = "net";
             p.content_feature_count = 1;
         }, 0},
        {"a content feature without a name", [](PSXModNetplayProfile& p) {
             static const PSXModNetplayContentFeature f[] = {{"m", ""}};
             p.settings_package = "cfg";
             p.settings_feature = "net";
             p.content_features = f;
             p.content_feature_count = 1;
         }, 0},
        {"63-character version", [](PSXModNetplayProfile& p) { p.version = "123456789012345678901234567890123456789012345678901234567890123"; }, 1},
        {"64-character version", [](PSXModNetplayProfile& p) { p.version = "1234567890123456789012345678901234567890123456789012345678901234"; }, 0},
        {"aspects 8", [](PSXModNetplayProfile& p) { p.aspects = 8; }, 0},
        {"empty aspect feature", [](PSXModNetplayProfile& p) { p.aspect_feature = ""; }, 0},
        {"settings half", [](PSXModNetplayProfile& p) { p.settings_package = "cfg"; }, 0},
        {"aspect setting without settings", [](PSXModNetplayProfile& p) {
             p.aspect_feature = "wide";
             p.aspect_setting = "a";
             p.aspect_setting_value = "b";
         }, 0},
        {"loading and settings", [](PSXModNetplayProfile& p) {
             p.settings_package = "cfg";
             p.settings_feature = "net";
             p.loading_package = "l";
             p.loading_feature = "f";
             p.loading_option = "o";
         }, 0},
        {"loading option alone", [](PSXModNetplayProfile& p) { p.loading_option = "o"; }, 0},
        {"content without settings", [](PSXModNetplayProfile& p) {
             static const PSXModNetplayContentFeature f[] = {{"m", "x"}};
             p.content_features = f;
             p.content_feature_count = 1;
         }, 0},
        {"content in the settings package", [](PSXModNetplayProfile& p) {
             static const PSXModNetplayContentFeature f[] = {{"cfg", "x"}};
             p.settings_package = "cfg";
             p.settings_feature = "net";
             p.content_features = f;
             p.content_feature_count = 1;
         }, 0},
    };
    for (const Case& c : cases) {
        psx_mod_netplay_reset_for_test();
        PSXModNetplayProfile p = base_profile();
        c.change(p);
        EXPECT_EQ(psx_mod_register_netplay_profile(&p), c.ok) << c.what;
        EXPECT_EQ(psx_mod_netplay_profile() == &p, c.ok == 1) << c.what;
    }
    psx_mod_netplay_reset_for_test();
}

TEST_F(TitleProfile, TheAllowedAspectsChooseTheFirstAspect) {
    const struct {
        uint32_t aspects, first;
    } cases[] = {{0, 0}, {1, 0}, {3, 0}, {2, 1}, {6, 1}, {4, 2}};
    for (const auto& c : cases) {
        psx_mod_netplay_reset_for_test();
        PSXModNetplayProfile p = base_profile();
        p.aspects = c.aspects;
        ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1) << c.aspects;
        EXPECT_EQ(psx_mod_netplay_aspect(), c.first) << c.aspects;
    }
    psx_mod_netplay_reset_for_test();
}

TEST_F(TitleProfile, FirstRegistrationStays) {
    static PSXModNetplayProfile first = base_profile();
    static PSXModNetplayProfile second = base_profile();
    ASSERT_EQ(psx_mod_register_netplay_profile(&first), 1);
    EXPECT_EQ(psx_mod_register_netplay_profile(&second), 0);
    EXPECT_EQ(psx_mod_register_netplay_profile(&first), 1);
    EXPECT_EQ(psx_mod_netplay_profile(), &first);
    PSXModNetplayHostProfilesFn a = [](const PsxHostProfileQuery*, PsxHostProfileCatalog*) { return 0; };
    PSXModNetplayHostProfilesFn b = [](const PsxHostProfileQuery*, PsxHostProfileCatalog*) { return 1; };
    EXPECT_EQ(psx_mod_register_vanilla_host_profiles(nullptr), 0);
    EXPECT_EQ(psx_mod_register_vanilla_host_profiles(a), 1);
    EXPECT_EQ(psx_mod_register_vanilla_host_profiles(b), 0);
    EXPECT_EQ(psx_mod_netplay_host_profiles(), nullptr) << "a profile's own (null) callback, no fallback";
}

TEST_F(TitleProfile, SessionQueries) {
    static const PSXModNetplayContentFeature content[] = {{"music", "remix"}};
    static PSXModNetplayProfile p = base_profile();
    p.rollback = 0;
    p.aspects = 3;
    p.aspect_feature = "wide";
    p.texture_banks = 1;
    p.settings_package = "cfg";
    p.settings_feature = "net";
    p.content_features = content;
    p.content_feature_count = 1;
    p.state_digest = []() -> uint32_t { return 0xABCD; };
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    EXPECT_EQ(psx_mod_netplay_rollback_supported(), 0);
    EXPECT_EQ(psx_mod_netplay_savestates_supported(), 1) << "only an active profile forbids states";
    EXPECT_EQ(psx_mod_netplay_state_digest(), 0u);
    psx_mod_netplay_set_active(1);
    EXPECT_EQ(psx_mod_netplay_savestates_supported(), 0);
    EXPECT_EQ(psx_mod_netplay_state_digest(), 0xABCDu);
    EXPECT_EQ(psx_mod_netplay_renderer_allowed(1), 1);
    EXPECT_EQ(psx_mod_netplay_renderer_allowed(0), 0);
    EXPECT_EQ(psx_mod_netplay_content_feature("music", "remix"), 1);
    EXPECT_EQ(psx_mod_netplay_content_feature("music", "Remix"), 0);
    EXPECT_EQ(psx_mod_netplay_aspect(), 0u) << "bit 0 present: native";
    EXPECT_EQ(psx_mod_netplay_set_aspect(2), 0) << "21:9 is not allowed";
    EXPECT_EQ(psx_mod_netplay_set_aspect(1), 1);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(std::string(64, 'F').c_str()), 1);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(std::string(63, 'f').c_str()), 0);

    // FNV-1a over "1.2", then the aspect.
    uint32_t h = 0x811C9DC5u;
    for (char c : std::string("1.2")) h = (h ^ static_cast<uint8_t>(c)) * 0x01000193u;
    h = (h ^ 1u) * 0x01000193u;
    EXPECT_EQ(psx_mod_netplay_session_id(5), 5u ^ h);

    char out[65];
    ASSERT_EQ(psx_mod_netplay_content_identity(std::string(64, 'B').c_str(), out), 1);
    std::string input("tamarind-title-netplay-profile", 31);
    input += std::string(64, 'b') + '\0' + "ruckus" + '\0' + "1.2" + '\0';
    input += std::string("\x03\x01\x00\x00\x00\x01", 6);
    input += std::string("wide") + '\0' + "cfg" + '\0' + "net" + '\0' + std::string(64, 'f') + '\0' + "wide" + '\0' +
             '\0' + '\0';
    uint8_t digest[32];
    psx_sha256_compute(input.data(), input.size(), digest);
    char hex[65];
    psx_digest_hex(digest, 32, hex);
    EXPECT_STREQ(out, hex);
}

TEST_F(TitleProfile, LoadingEntersTheSessionNumber) {
    static PSXModNetplayProfile p = base_profile();
    p.loading_package = "load";
    p.loading_feature = "fast";
    p.loading_option = "on";
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    EXPECT_EQ(psx_mod_netplay_loading_feature("load", "fast"), 1);
    EXPECT_EQ(psx_mod_netplay_loading_feature("load", "slow"), 0);
    const uint32_t off = psx_mod_netplay_session_id(1);
    psx_mod_netplay_set_loading(5);
    EXPECT_EQ(psx_mod_netplay_loading(), 1);
    EXPECT_NE(psx_mod_netplay_session_id(1), off) << "peers with other loading choices part ways";
    EXPECT_EQ(psx_mod_netplay_set_options_identity(std::string(64, '0').c_str()), 1);

    // The loading flag and texts enter the content identity; the native
    // aspect hashes no aspect text, whatever the feature says.
    p.aspect_feature = "wide";
    char out[65];
    ASSERT_EQ(psx_mod_netplay_content_identity(nullptr, out), 1);
    std::string input("tamarind-title-netplay-profile", 31);
    input += std::string("\0ruckus\0001.2\0", 12);
    input += std::string("\x00\x00\x01\x00\x00\x00", 6);
    input += std::string("\0\x01load\0fast\0on\0", 15) + std::string(64, '0') + '\0';
    uint8_t digest[32];
    psx_sha256_compute(input.data(), input.size(), digest);
    char hex[65];
    psx_digest_hex(digest, 32, hex);
    EXPECT_STREQ(out, hex);
}

TEST_F(TitleProfile, TheModRuntimeSeesTheRegisteredProfile) {
    EXPECT_EQ(TamarindV4::mod_title_profile(), nullptr);
    static const PSXModNetplayContentFeature content[] = {{"maps", "all"}};
    static PSXModNetplayProfile p = base_profile();
    p.settings_package = "cfg";
    p.settings_feature = "main";
    p.content_features = content;
    p.content_feature_count = 1;
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    const TamarindV4::ModNetplayProfile* seen = TamarindV4::mod_title_profile();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->simulation_plugin, "ruckus");
    EXPECT_EQ(seen->version, "1.2");
    EXPECT_EQ(seen->settings_package, "cfg");
    EXPECT_EQ(seen->settings_feature, "main");
    EXPECT_TRUE(seen->is_content_feature("maps", "all"));
    EXPECT_FALSE(seen->is_content_feature("maps", "none"));

    // Its switches reach the profile, and switching off clears them all.
    TamarindV4::mod_title_profile_set_active(true);
    EXPECT_EQ(psx_mod_netplay_is_active(), 1);
    EXPECT_TRUE(TamarindV4::mod_title_profile_set_options_identity(std::string(64, 'A')));
    TamarindV4::mod_title_profile_set_loading(true);
    EXPECT_EQ(psx_mod_netplay_loading(), 1);
    TamarindV4::mod_title_profile_switch_off();
    EXPECT_EQ(psx_mod_netplay_is_active(), 0);
    EXPECT_EQ(psx_mod_netplay_loading(), 0);
    EXPECT_FALSE(TamarindV4::mod_title_profile_set_options_identity("short")) << "the profile's own check holds";

    psx_mod_netplay_reset_for_test();
    EXPECT_EQ(TamarindV4::mod_title_profile(), nullptr);
}

}  // namespace
}  // namespace Tamarind::test
