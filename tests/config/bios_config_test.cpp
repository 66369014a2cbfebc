#include "config/bios_config.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
using TamarindV4::load_bios_config;

const std::string kProgram = "[program]\nname = \"Zovirarodu\"\nrom = \"bios/Zovirarodu.BIN\"\n"
                             "load_address = \"0xBFC00000\"\ntext_size = \"0x80000\"\n";
const std::string kRecompiler = "[recompiler]\nseeds = \"seeds/bios.toml\"\n";

class BiosProfile : public ::testing::Test {
protected:
    void SetUp() override { write_file(dir / ".gitignore", ""); }
    std::string error(const std::string& text) {
        write_file(dir / "bios.toml", text);
        try {
            load_bios_config(dir / "bios.toml");
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    TempDir dir;
};

TEST_F(BiosProfile, ReadsTheProgramAndItsDefaults) {
    write_file(dir / "bios.toml",
               "[game]\nname = \"Zovirarodu\"\nexe = \"bios/Zovirarodu.BIN\"\nload_address = \"0xBFC00000\"\n"
               "text_size = \"0x80000\"\n" + kRecompiler +
               "[[recompiler.install_slots]]\nram_addr = \"0xA0\"\n"
               "[recompiler.address_model]\nnormalize_mask = \"0x1FFFFFFF\"\n"
               "[[recompiler.address_model.copy]]\nname = \"kernel\"\nrom_lo = \"0xBFC10000\"\nrom_hi = "
               "\"0xBFC20000\"\nram_lo = \"0x500\"\nruntime_base = \"0x500\"\ndispatch_key = \"ram\"\n");
    const TamarindV4::BiosConfig c = load_bios_config(dir / "bios.toml");
    EXPECT_EQ(c.name, "Zovirarodu");
    EXPECT_EQ(c.entry_pc, 0xBFC00000u);  // defaults to the load address
    EXPECT_EQ(c.text_size, 0x80000u);
    EXPECT_TRUE(c.strict);
    EXPECT_EQ(c.out_dir, dir / "generated");
    EXPECT_EQ(c.seeds, dir / "seeds" / "bios.toml");
    EXPECT_EQ(c.out_stem, "Zovirarodu");
    ASSERT_EQ(c.install_slots.size(), 1u);
    EXPECT_EQ(c.install_slots[0].len, 0x10u);
    EXPECT_EQ(c.install_slots[0].resume, 0u);
    ASSERT_EQ(c.addr_copies.size(), 1u);
    EXPECT_TRUE(c.addr_copies[0].dispatch_key_ram);
    EXPECT_EQ(c.shell_entry_phys, 0u);
}

TEST_F(BiosProfile, RefusalsCarryTheProfilePath) {
    const std::string shown = (dir / "bios.toml").string();
    EXPECT_EQ(error(kProgram + kRecompiler + "[runtime]\n").rfind(shown + ": a BIOS profile has no [runtime] block", 0),
              0u);
    EXPECT_EQ(error(kRecompiler), shown + ": missing [program] (or [game]) block");
    EXPECT_EQ(error(kProgram), shown + ": missing [recompiler] block");
    EXPECT_EQ(error(kProgram + "[recompiler]\n"), shown + ": [recompiler] missing 'seeds' field");
    EXPECT_EQ(error(kProgram + kRecompiler + "[recompiler.address_model]\nnormalize_mask = \"0xFFFFFFFF\"\n"),
              shown + ": address_model.normalize_mask must be 0x1FFFFFFF");
    EXPECT_EQ(error(kProgram + kRecompiler + "[[recompiler.install_slots]]\nram_addr = \"0xa0\"\nresume = \"Jalr\"\n"),
              shown + ": install_slots 0x000000A0: resume must be \"jalr\", \"fallthrough\" or \"none\", got 'Jalr'");
    EXPECT_EQ(error("[program]\nname = \"x\"\nload_address = \"0\"\ntext_size = \"0\"\n" + kRecompiler),
              shown + ": [program] missing 'rom' or 'exe' field");
    EXPECT_EQ(error(std::string()).empty(), false);
    EXPECT_THROW(load_bios_config(dir / "missing.toml"), std::runtime_error);
}

// [program] wins over [game]; the stem comes from the image text's last
// component alone; an image named by another spelling of its model token is
// found beside the name; a dispatch key other than "ram" or "rom" is named.
TEST_F(BiosProfile, ProgramTableImageNameAndDispatchKey) {
    fs::create_directories(dir / "roms.bin");
    write_file(dir / "roms.bin" / "SCPH-5501.ROM", "b");
    write_file(dir / "bios.toml",
               "[game]\nname = \"Game table\"\nrom = \"x.bin\"\nload_address = \"0\"\ntext_size = \"0\"\n"
               "[program]\nname = \"Program table\"\nrom = \"roms.bin/scph-5501.exe\"\n"
               "load_address = \"0xBFC00000\"\ntext_size = \"0x80000\"\n" +
                   kRecompiler);
    const TamarindV4::BiosConfig c = load_bios_config(dir / "bios.toml");
    EXPECT_EQ(c.name, "Program table");
    EXPECT_EQ(c.out_stem, "scph-5501") << "the folder roms.bin plays no part";
    EXPECT_EQ(c.image_path, dir / "roms.bin" / "SCPH-5501.ROM");

    const std::string shown = (dir / "bios.toml").string();
    EXPECT_EQ(error(kProgram + kRecompiler +
                    "[[recompiler.address_model.copy]]\nname = \"kernel\"\nrom_lo = \"0\"\nrom_hi = \"0\"\n"
                    "ram_lo = \"0\"\nruntime_base = \"0\"\ndispatch_key = \"RAM\"\n"),
              shown + ": address_model.copy 'kernel': dispatch_key must be \"ram\" or \"rom\", got 'RAM'");
    EXPECT_EQ(error(kProgram + kRecompiler + "[recompiler.address_model]\n"), "") << "no normalize_mask passes";
    try {
        load_bios_config(dir / "missing.toml");
        ADD_FAILURE() << "a missing profile was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("config file not found: " + (dir / "missing.toml").string()).c_str());
    }
}

TEST_F(BiosProfile, OnlyARuntimeTableIsRefused) {
    // A top-level key that merely shares the name is no [runtime] block.
    write_file(dir / "bios.toml", "runtime = \"notes\"\n" + kProgram + kRecompiler);
    EXPECT_EQ(load_bios_config(dir / "bios.toml").name, "Zovirarodu");
    EXPECT_NE(error(kProgram + kRecompiler + "[runtime]\nfast = true\n").find("a BIOS profile has no [runtime] block"),
              std::string::npos);
}

}  // namespace
