#include "config/bios_config.h"

#include "config/bios_model.h"
#include "config/config_toml.h"
#include "config/path_rules.h"
#include "config/project_root.h"

#include <fmt/format.h>

#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

using cfg::find;
using cfg::need;

// A network path, or one with both a root name and a root folder, stays as
// written; everything else is made absolute.
fs::path absolute_profile_path(const fs::path& p) {
    const std::string s = p.string();
    const bool network = s.size() > 2 && (s[0] == '/' || s[0] == '\\') && (s[1] == '/' || s[1] == '\\') &&
                         s[2] != '/' && s[2] != '\\';
    if (network || (p.has_root_name() && p.has_root_directory())) return p;
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? p : a;
}

// The image path: resolved against the project root; a name that does not
// exist is looked for by its model token beside it, then in "bios" there.
fs::path image_path(const fs::path& root, const std::string& text) { return resolve_bios_rom(host_resolve(root, text)); }

uint32_t low32(const toml::value& v) { return uint32_t(uint64_t(cfg::integer(v))); }

void read_vectors(const toml::value& r, BiosConfig& c) {
    const toml::value* list = find(r, "bios_vectors");
    if (!list) return;
    for (const toml::value& e : cfg::array(*list)) {
        BiosVectorTable t;
        t.ram_addr = cfg::hex(need(e, "ram_addr"), "bios_vectors.ram_addr");
        t.index_reg = low32(need(e, "index_reg"));
        t.table_rom_addr = cfg::hex(need(e, "table_rom_addr"), "bios_vectors.table_rom_addr");
        t.table_count = low32(need(e, "table_count"));
        cfg::read_hex(e, "table_ram_addr", "bios_vectors.table_ram_addr", t.table_ram_addr);
        c.vector_tables.push_back(t);
    }
}

void read_aliases(const toml::value& r, BiosConfig& c) {
    const toml::value* list = find(r, "bios_aliases");
    if (!list) return;
    for (const toml::value& e : cfg::array(*list)) {
        c.aliases.push_back(BiosAlias{cfg::hex(need(e, "ram_addr"), "bios_aliases.ram_addr"),
                                      cfg::hex(need(e, "target_key"), "bios_aliases.target_key")});
    }
}

void read_address_model(const toml::value& r, const std::string& shown, BiosConfig& c) {
    const toml::value* model = find(r, "address_model");
    if (!model) return;
    uint32_t mask = 0;
    if (cfg::read_hex(*model, "normalize_mask", "address_model.normalize_mask", mask) && mask != 0x1FFFFFFFu) {
        config_fail(fmt::format("{}: address_model.normalize_mask must be 0x1FFFFFFF", shown));
    }
    const toml::value* list = find(*model, "copy");
    if (!list) return;
    for (const toml::value& e : cfg::array(*list)) {
        BiosAddrCopy copy;
        copy.name = cfg::text(need(e, "name"));
        copy.rom_lo = cfg::hex(need(e, "rom_lo"), "address_model.copy.rom_lo");
        copy.rom_hi = cfg::hex(need(e, "rom_hi"), "address_model.copy.rom_hi");
        copy.ram_lo = cfg::hex(need(e, "ram_lo"), "address_model.copy.ram_lo");
        copy.runtime_base = cfg::hex(need(e, "runtime_base"), "address_model.copy.runtime_base");
        const std::string& key = cfg::text(need(e, "dispatch_key"));
        if (key != "ram" && key != "rom") {
            config_fail(fmt::format("{}: address_model.copy '{}': dispatch_key must be \"ram\" or \"rom\", got '{}'",
                                    shown, copy.name, key));
        }
        copy.dispatch_key_ram = key == "ram";
        cfg::read(e, "kernel_bless", copy.kernel_bless);
        c.addr_copies.push_back(copy);
    }
}

void read_install_slots(const toml::value& r, const std::string& shown, BiosConfig& c) {
    const toml::value* list = find(r, "install_slots");
    if (!list) return;
    for (const toml::value& e : cfg::array(*list)) {
        BiosInstallSlot slot;
        slot.ram_addr = cfg::hex(need(e, "ram_addr"), "install_slots.ram_addr");
        cfg::read_hex(e, "len", "install_slots.len", slot.len);
        std::string resume = "jalr";
        cfg::read(e, "resume", resume);
        if (resume == "jalr") slot.resume = 0;
        else if (resume == "fallthrough") slot.resume = 1;
        else if (resume == "none") slot.resume = 2;
        else {
            config_fail(fmt::format("{}: install_slots 0x{:08X}: resume must be \"jalr\", \"fallthrough\" or \"none\", "
                                    "got '{}'",
                                    shown, slot.ram_addr, resume));
        }
        c.install_slots.push_back(slot);
    }
}

}  // namespace

BiosConfig load_bios_config(const fs::path& path) {
    BiosConfig c;
    c.config_path = absolute_profile_path(path);
    const std::string shown = c.config_path.string();
    if (!path_entry_exists(c.config_path)) config_fail(fmt::format("config file not found: {}", shown));
    c.project_root = find_project_root(c.config_path);
    const toml::value root = cfg::parse_file(c.config_path, shown, "BIOS config");

    if (const toml::value* runtime = find(root, "runtime"); runtime && runtime->is_table()) {
        config_fail(fmt::format(
            "{}: a BIOS profile has no [runtime] block \xE2\x80\x94 it describes an image, not a preference. Runtime "
            "options belong in game.toml / settings.toml. (The BIOS-dependent HLE gating is expressed by "
            "[recompiler.runtime_exports]: shell_entry_phys enables the boot-skip, deliver_event_ret enables the "
            "kernel-call HLE tier.)",
            shown));
    }
    const toml::value* program = find(root, "program");
    if (!program) program = find(root, "game");
    if (!program) config_fail(fmt::format("{}: missing [program] (or [game]) block", shown));
    c.name = cfg::text(need(*program, "name"));
    cfg::read(*program, "id", c.id);
    std::string image_text;
    if (!cfg::read(*program, "rom", image_text) && !cfg::read(*program, "exe", image_text)) {
        config_fail(fmt::format("{}: [program] missing 'rom' or 'exe' field", shown));
    }
    c.image_path = image_path(c.project_root, image_text);
    c.load_address = cfg::hex(need(*program, "load_address"), "program.load_address");
    c.entry_pc = c.load_address;
    cfg::read_hex(*program, "entry_pc", "program.entry_pc", c.entry_pc);
    c.text_size = cfg::hex(need(*program, "text_size"), "program.text_size");
    if (const toml::value* image = find(*program, "image")) {
        cfg::read(*image, "sha256", c.image_sha256);
        cfg::read(*image, "redistributable", c.redistributable);
    }

    const toml::value* rec = find(root, "recompiler");
    if (!rec) config_fail(fmt::format("{}: missing [recompiler] block", shown));
    const toml::value* seeds = find(*rec, "seeds");
    if (!seeds) config_fail(fmt::format("{}: [recompiler] missing 'seeds' field", shown));
    c.seeds = host_resolve(c.project_root, cfg::text(*seeds));
    std::string out_dir = "generated";
    cfg::read(*rec, "out_dir", out_dir);
    c.out_dir = host_resolve(c.project_root, out_dir);
    cfg::read(*rec, "strict", c.strict);
    if (!cfg::read(*rec, "out_stem", c.out_stem)) {
        const size_t slash = image_text.find_last_of("/\\");
        c.out_stem = derive_out_stem(slash == std::string::npos ? image_text : image_text.substr(slash + 1));
    }
    read_vectors(*rec, c);
    read_aliases(*rec, c);
    read_address_model(*rec, shown, c);
    read_install_slots(*rec, shown, c);
    if (const toml::value* exports = find(*rec, "runtime_exports")) {
        cfg::read_hex(*exports, "shell_entry_phys", "runtime_exports.shell_entry_phys", c.shell_entry_phys);
        cfg::read_hex(*exports, "deliver_event_ret", "runtime_exports.deliver_event_ret", c.deliver_event_ret);
    }
    return c;
}

}  // namespace TamarindV4
