#include "host/start_steps.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
namespace fs = std::filesystem;

namespace {

TEST(BiosResolve, ModelToken) {
    EXPECT_EQ(bios_model_token("bios/SCPH-1001.bin"), "1001");
    EXPECT_EQ(bios_model_token("scph1001.bin"), "SCPH1001");
    EXPECT_EQ(bios_model_token("Zovirarodu.BIN"), "ZOVIRARODU");
}

TEST(BiosResolve, TokenFindsAnotherSpellingInTheFolder) {
    TempDir dir;
    fs::create_directory(dir / "bios");
    write_file(dir / "bios/SCPH5501.BIN", "a");
    EXPECT_EQ(TamarindV4::resolve_bios_rom(dir / "bios/scph-5501.bin"), dir / "bios/scph-5501.bin")
        << "token SCPH5501 is not 5501";
    write_file(dir / "bios/SCPH-5501.ROM", "b");
    EXPECT_EQ(TamarindV4::resolve_bios_rom(dir / "bios/scph-5501.bin"), dir / "bios/SCPH-5501.ROM");
}

TEST(BiosResolve, DefaultNameMatchesInAnyLetterCase) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    fs::create_directory(dir / "bios");
    write_file(dir / "bios/zovirarodu.bin", "rom");
    EXPECT_EQ(resolve_bios_path(s_bundled_bios_rel.c_str(), nullptr), fs::absolute("bios/zovirarodu.bin"));
    EXPECT_EQ(s_bundled_bios_rel, "bios/Zovirarodu.BIN");
}

TEST(BiosResolve, EmptyRequestAndExactMatch) {
    TempDir dir;
    EXPECT_EQ(resolve_bios_path(nullptr, nullptr), fs::path());
    EXPECT_EQ(resolve_bios_path("", nullptr), fs::path());
    write_file(dir / "Zovirarodu.BIN", "rom");
    EXPECT_EQ(resolve_bios_path((dir / "Zovirarodu.BIN").c_str(), nullptr), dir / "Zovirarodu.BIN");
}

TEST(BiosResolve, UnmatchedFileIsNoBackendAndShipsOwnBios) {
    TempDir dir;
    write_file(dir / "x.bin", std::string(1024, 'x'));
    uint32_t crc = 0;
    uint64_t size = 0;
    EXPECT_EQ(bios_backend_for_file(dir / "x.bin", &crc, &size), nullptr);
    EXPECT_EQ(size, 1024u);
    EXPECT_NE(crc, 0u);
    EXPECT_EQ(bios_backend_for_file(dir / "missing.bin", &crc, &size), nullptr);
    EXPECT_EQ(bios_accepted_images(), "(this build ships its own BIOS)");
}

}  // namespace
