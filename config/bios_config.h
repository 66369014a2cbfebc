// A BIOS profile: a TOML file that describes one BIOS image as a program to
// be translated (its identity, where the image is, load address, entry and
// size, the translator's seeds and output, and the BIOS facts the translator
// and the runtime exports need). game.toml names it in [recompiler]
// bios_config. It describes an image, not a preference: a profile with a
// [runtime] table is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {

struct BiosVectorTable {
    uint32_t ram_addr = 0;
    uint32_t index_reg = 0;
    uint32_t table_rom_addr = 0;
    uint32_t table_count = 0;
    uint32_t table_ram_addr = 0;
};

struct BiosAlias {
    uint32_t ram_addr = 0;
    uint32_t target_key = 0;
};

struct BiosAddrCopy {
    std::string name;
    uint32_t rom_lo = 0;
    uint32_t rom_hi = 0;
    uint32_t ram_lo = 0;
    uint32_t runtime_base = 0;
    bool dispatch_key_ram = false;  // "ram" true, "rom" false
    bool kernel_bless = false;
};

struct BiosInstallSlot {
    uint32_t ram_addr = 0;
    uint32_t len = 0x10;
    uint32_t resume = 0;  // 0 "jalr", 1 "fallthrough", 2 "none"
};

struct BiosConfig {
    std::filesystem::path config_path;
    std::filesystem::path project_root;
    std::string name;
    std::string id;
    std::filesystem::path image_path;
    uint32_t load_address = 0;
    uint32_t entry_pc = 0;
    uint32_t text_size = 0;
    std::string image_sha256;  // as written; empty when absent
    bool redistributable = false;
    std::filesystem::path seeds;
    std::filesystem::path out_dir;
    bool strict = true;
    std::string out_stem;
    std::vector<BiosVectorTable> vector_tables;
    std::vector<BiosAlias> aliases;
    std::vector<BiosAddrCopy> addr_copies;
    std::vector<BiosInstallSlot> install_slots;
    uint32_t shell_entry_phys = 0;
    uint32_t deliver_event_ret = 0;
};

// Reads and checks the whole profile; throws std::runtime_error with the
// exact message at the first problem (the TOML library's own type and key
// errors pass through). Relative paths resolve against the project root.
BiosConfig load_bios_config(const std::filesystem::path& path);

}  // namespace TamarindV4
