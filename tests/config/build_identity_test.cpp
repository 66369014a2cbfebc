#include "config/build_identity.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BuildIdentity, ExecutableDigestIsStable) {
    uint8_t a[32] = {}, b[32] = {};
    EXPECT_EQ(psx_running_executable_sha256(nullptr), 0);
    ASSERT_EQ(psx_running_executable_sha256(a), 1);
    ASSERT_EQ(psx_running_executable_sha256(b), 1);
    EXPECT_EQ(std::memcmp(a, b, 32), 0);
    const uint8_t zero[32] = {};
    EXPECT_NE(std::memcmp(a, zero, 32), 0);
}

}  // namespace
