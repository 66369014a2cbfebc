// The start-failure report of a netplay session, the aspect a title profile
// is fixed to and which mod commit a match runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mods/mod_netplay_commit.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "state/netplay_config.h"
#include "state/netplay_glue.h"
#include "state/netplay_services.h"
#include "state/netplay_title_profile.h"

namespace Tamarind::test {
namespace {

TEST(NetplayGlue, StartFailureTextAndLog) {
    PsxNetplayConfig config;
    psx_netplay_config_defaults(&config);
    config.slot = 1;
    std::snprintf(config.peer, sizeof config.peer, "%s", "%s%n");
    ::testing::internal::CaptureStderr();
    const char* text = netplay_start_failure(-1, &config);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(text, "This build has no netplay: it was built without the netplay library.");
    EXPECT_EQ(err,
              "tamarind: netplay start failed (-1) \xE2\x80\x94 This build has no netplay: it was built without the "
              "netplay library. (slot=1 bind=0.0.0.0:7777 peer=%s%n)\n")
        << "the peer's text is printed as it is";
    // Every code gives the same text while the library is absent, also
    // without a configuration (the buffer is rewritten, not kept).
    const std::string first = text;
    std::memset(const_cast<char*>(text), 'x', 8);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(netplay_start_failure(-3, nullptr)), first);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("tamarind: netplay start failed (-3) "), std::string::npos);
}

TEST(NetplayGlue, AspectCodes) {
    struct Case {
        int w, h;
        uint32_t code;
    } const cases[] = {
        {21, 9, 2},       {2520, 1080, 2}, {2100000000, 900000000, 2},  // exact, also where 32 bits overflow
        {2560, 1080, 0},  // sold as 21:9, but 64:27
        {1920, 1080, 1},  {16, 9, 1},      {1280, 960, 0},
        {0, 1080, 0},     {-16, 9, 0},     {16, -9, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(netplay_aspect_code(c.w, c.h), c.code) << c.w << "x" << c.h;
}

int g_direct_commits = 0;
std::filesystem::path g_committed_disc;
bool counting_commit(const std::filesystem::path& disc, std::string&, int) {
    ++g_direct_commits;
    g_committed_disc = disc;
    return true;
}
std::string some_fingerprint(const std::filesystem::path&, std::string*) { return std::string(64, 'b'); }
int g_num = 0, g_den = 0;
void video_aspect(int* num, int* den) {
    *num = g_num;
    *den = g_den;
}

class NetplayCommitChoice : public ::testing::Test {
protected:
    void SetUp() override {
        psx_mod_netplay_reset_for_test();
        TamarindV4::netplay_commit_services().commit = counting_commit;
        TamarindV4::netplay_commit_services().portable_fingerprint = some_fingerprint;
        TamarindV4::state().initialized = true;
        netplay_glue_set_video_aspect_probe(video_aspect);
        g_direct_commits = 0;
        g_committed_disc.clear();
    }
    void TearDown() override {
        psx_mod_netplay_reset_for_test();
        TamarindV4::netplay_commit_services_reset();
        TamarindV4::state().initialized = false;
        TamarindV4::state().offline_manager_before_netplay.reset();
        TamarindV4::mod_runtime_set_session_plan_fp("");
        netplay_glue_set_video_aspect_probe(nullptr);
        netplay_set_content_negotiation(0);
    }
    static int commit(std::string& error) {
        ::testing::internal::CaptureStdout();
        const int ok = netplay_commit_mods("disc.cue", &error);
        ::testing::internal::GetCapturedStdout();
        return ok;
    }
};

TEST_F(NetplayCommitChoice, NegotiationPicksTheDirectCommitAndATitleProfileItsOwn) {
    std::string error;
    netplay_set_content_negotiation(0);
    EXPECT_EQ(commit(error), 1) << error;
    EXPECT_EQ(g_direct_commits, 0) << "without negotiation only the own view is committed";
    netplay_set_content_negotiation(1);
    EXPECT_EQ(commit(error), 1) << error;
    EXPECT_EQ(g_direct_commits, 1) << "no lobby match: the direct commit";
    EXPECT_EQ(g_committed_disc, std::filesystem::path("disc.cue")) << "the commit is for the match's disc image";

    // A registered profile takes over, whatever the configuration says.
    static PSXModNetplayProfile p{};
    p.id = "title.sim";
    p.version = "3";
    p.aspects = 1 | 4;
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    g_num = 21;
    g_den = 9;
    EXPECT_EQ(commit(error), 0);
    EXPECT_EQ(error, "Title netplay simulation plugin is not registered");
    EXPECT_EQ(g_direct_commits, 1);
    EXPECT_EQ(psx_mod_netplay_aspect(), 2u) << "21:9 is allowed";
    g_num = 16;
    g_den = 9;
    commit(error);
    EXPECT_EQ(psx_mod_netplay_aspect(), 0u) << "16:9 is not: the native aspect";

    // A lobby match's picture size fixes the aspect, whatever the video
    // setting says.
    struct Match {
        uint32_t width, height;
        uint32_t aspect;
    } const matches[] = {{2520, 1080, 2}, {1920, 1080, 0}, {0, 1080, 0}};
    for (const Match& m : matches) {
        PsxLobbyMatchCaps caps{};
        caps.valid = 1;
        caps.aspect_width = m.width;
        caps.aspect_height = m.height;
        psx_lobby_set_match_caps_for_test(&caps);
        commit(error);
        psx_lobby_set_match_caps_for_test(nullptr);
        EXPECT_EQ(psx_mod_netplay_aspect(), m.aspect) << m.width << "x" << m.height;
    }
}

}  // namespace
}  // namespace Tamarind::test
