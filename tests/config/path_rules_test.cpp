// The host's absolute-path rule and resolution against a base folder.
#include "config/path_rules.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(PathRules, AbsoluteForms) {
    using TamarindV4::host_path_is_absolute;
    const std::pair<const char*, bool> cases[] = {
        {"/usr/bin", true},        {"\\\\server\\share", true}, {"//server/share", true}, {"C:\\games", true},
        {"c:/games", true},        {"C:games", false},          {"\\games", false},       {"\\\\\\x", false},
        {"games/ruckus", false},   {"", false},                 {"1:\\x", false},
    };
    for (const auto& [text, absolute] : cases) EXPECT_EQ(host_path_is_absolute(text), absolute) << text;
    EXPECT_EQ(TamarindV4::host_resolve("/base", "\\\\server\\share"), "\\\\server\\share");
    EXPECT_EQ(TamarindV4::host_resolve("/base", "D:\\x"), "D:\\x");
    EXPECT_EQ(TamarindV4::host_resolve("/base", "sub/x"), "/base/sub/x");
    EXPECT_EQ(TamarindV4::host_resolve("/base", "/abs"), "/abs");
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(TamarindV4::host_absolute("C:/x", ec), "C:/x");
    EXPECT_FALSE(ec);
    EXPECT_EQ(TamarindV4::host_absolute("rel", ec), fs::current_path() / "rel");
}

}  // namespace
