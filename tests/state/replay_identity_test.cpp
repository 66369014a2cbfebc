// The identity check between a recording and the current run, the product
// text's values, and the configuration and file digests.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "state/replay_identity.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {
namespace {

ReplayIdentity identity() {
    ReplayIdentity id{};
    std::snprintf(id.build, sizeof id.build, "%s", std::string(40, 'a').c_str());
    std::snprintf(id.serial, sizeof id.serial, "SLUS-99999");
    std::snprintf(id.bios, sizeof id.bios, "Zovirarodu");
    std::snprintf(id.boot_mode, sizeof id.boot_mode, "hle");
    id.disc_kind = 1;
    id.disc_digest[5] = 9;
    return id;
}

TEST(ReplayIdentityCheck, DiscBiosBootModeThenBuild) {
    struct Case {
        const char* name;
        void (*change)(ReplayIdentity&);
        const char* recorded_product;
        const char* current_product;
        int result;
        const char* why;
    };
    const Case cases[] = {
        {"identical", [](ReplayIdentity&) {}, "exe_sha256=ab\n", "exe_sha256=ab\n", 1, ""},
        {"other executable", [](ReplayIdentity&) {}, "exe_sha256=ab\n", "exe_sha256=cd", 2, ""},
        {"other build", [](ReplayIdentity& c) { c.build[3] = 'b'; }, "", "", 2, ""},
        {"other disc", [](ReplayIdentity& c) { c.disc_digest[0] = 1; }, "", "", 0,
         "it was recorded on a different game or disc image"},
        {"other disc kind", [](ReplayIdentity& c) { c.disc_kind = 2; }, "", "", 0,
         "it was recorded on a different game or disc image"},
        {"BIOS CRCs differing in case", [](ReplayIdentity& c) { std::strcpy(c.bios, "other"); },
         "bios_crc32=00ABCDEF\n", "x=1\nbios_crc32=00abcdef", 1, ""},
        {"one BIOS CRC: names compared", [](ReplayIdentity& c) { std::strcpy(c.bios, "ZOVIRARODU"); },
         "bios_crc32=00ABCDEF", "", 1, ""},
        {"other BIOS", [](ReplayIdentity& c) { std::strcpy(c.bios, "scph1001"); }, "", "", 0,
         "it was recorded with a different BIOS"},
        {"other boot mode", [](ReplayIdentity& c) { std::strcpy(c.boot_mode, "lle"); }, "", "", 0,
         "it was recorded with a different boot mode"},
    };
    for (const Case& c : cases) {
        const ReplayIdentity recorded = identity();
        ReplayIdentity current = identity();
        c.change(current);
        char err[128] = "stale";
        EXPECT_EQ(replay_identity_check(&recorded, c.recorded_product, &current, c.current_product, err, sizeof err),
                  c.result)
            << c.name;
        EXPECT_STREQ(err, c.why) << c.name;
    }
}

TEST(ReplayIdentityCheck, ProductLineValues) {
    char out[16] = "x";
    replay_identity_line_value("platform=linux-x64\nplatformx=1\ncodegen=1234abcd", "codegen", out, sizeof out);
    EXPECT_STREQ(out, "1234abcd");
    replay_identity_line_value("platformx=1\nplatform=linux-x64\n", "platform", out, sizeof out);
    EXPECT_STREQ(out, "linux-x64");
    replay_identity_line_value("a=1", "b", out, sizeof out);
    EXPECT_STREQ(out, "");
    replay_identity_line_value(nullptr, "b", out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST(ReplayIdentityDigests, ConfigurationAndFiles) {
    const char* base[] = {"HOME=/root", "PSX_B=2", "PSX_A=1", nullptr};
    char a[65], b[65];
    ASSERT_EQ(source_stateio_config_digest_of(base, a), 1);
    uint8_t want[32];
    const std::string text = "PSX_A=1\nPSX_B=2\n";
    psx_sha256_compute(text.data(), text.size(), want);
    char want_hex[65];
    psx_digest_hex(want, 32, want_hex);
    EXPECT_STREQ(a, want_hex) << "sorted entries, each with a line feed";
    const char* with_slot[] = {"PSX_LOAD_SLOT=3", "PSX_B=2", "PSX_A=1", "NOT_PSX=1", nullptr};
    ASSERT_EQ(source_stateio_config_digest_of(with_slot, b), 1);
    EXPECT_STREQ(a, b) << "PSX_LOAD_SLOT does not count";
    const char* bare[] = {"PSX_=", "PSX_B=2", "PSX_A=1", nullptr};
    ASSERT_EQ(source_stateio_config_digest_of(bare, b), 1);
    EXPECT_STRNE(a, b) << "a variable named PSX_ counts";
    std::vector<std::string> many;
    for (int i = 0; i < 513; ++i) many.push_back("PSX_V" + std::to_string(i) + "=1");
    std::vector<const char*> env;
    for (const std::string& s : many) env.push_back(s.c_str());
    env.push_back(nullptr);
    EXPECT_EQ(source_stateio_config_digest_of(env.data(), b), 0);
    EXPECT_STREQ(b, "");

    const TempDir dir;
    std::ofstream(dir / "f.bin", std::ios::binary) << "abc";
    ASSERT_EQ(source_stateio_file_sha256((dir / "f.bin").c_str(), a), 1);
    EXPECT_STREQ(a, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(source_stateio_file_sha256((dir / "none").c_str(), a), 0);
    EXPECT_STREQ(a, "");
    ASSERT_EQ(source_stateio_exe_sha256(a), 1);
    EXPECT_EQ(std::strlen(a), 64u);
    EXPECT_EQ(tas_checkpoint_start(), 0);
}

// The input-route digest is the named file's, and the first one found holds
// for the process.
TEST(ReplayIdentityDigests, InputRouteFile) {
    const TempDir dir;
    char got[65] = "x", want[65];
    source_stateio_route_reset_for_test();
    psx_switch_set(PSX_SW_INPUT_ROUTE_FILE, nullptr);
    EXPECT_EQ(source_stateio_route_sha256(got), 0);
    EXPECT_STREQ(got, "");
    psx_switch_set(PSX_SW_INPUT_ROUTE_FILE, "");
    EXPECT_EQ(source_stateio_route_sha256(got), 0);
    const std::string route = (dir / "route.txt").string();
    psx_switch_set(PSX_SW_INPUT_ROUTE_FILE, route.c_str());
    EXPECT_EQ(source_stateio_route_sha256(got), 0) << "not there yet";
    write_file(route, "route A\n");
    ASSERT_EQ(source_stateio_file_sha256(route.c_str(), want), 1);
    ASSERT_EQ(source_stateio_route_sha256(got), 1);
    EXPECT_STREQ(got, want);
    write_file(route, "route B\n");
    psx_switch_set(PSX_SW_INPUT_ROUTE_FILE, nullptr);
    ASSERT_EQ(source_stateio_route_sha256(got), 1) << "cached";
    EXPECT_STREQ(got, want);
    EXPECT_EQ(source_stateio_route_sha256(nullptr), 0);
    source_stateio_route_reset_for_test();
}

}  // namespace
}  // namespace Tamarind::test
