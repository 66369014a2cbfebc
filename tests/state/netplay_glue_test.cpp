// The start-failure report of a netplay session.
#include <gtest/gtest.h>

#include <string>

#include "state/netplay_config.h"
#include "state/netplay_glue.h"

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
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(netplay_start_failure(-3, nullptr), text);
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace Tamarind::test
