#include "support/native_boot_disc.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "platform/process.h"
#include "support/cd_image.h"
#include "support/temp_dir.h"

namespace Tamarind::test {

namespace {

using platform::run_process;

std::vector<uint8_t> file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put32(std::vector<uint8_t>& v, size_t at, uint32_t value) { std::memcpy(&v[at], &value, 4); }

// The fixture tools are not what is tested: one that crashed (xorriso was seen
// to die of SIGSEGV once when the machine ran out of memory, which it reports
// itself as "UNIX-SIGNAL") is run again before the case is given up.
std::string run_or_throw(const std::vector<std::string>& argv) {
    for (int attempt = 1;; ++attempt) {
        const auto r = run_process(argv);
        if (r.succeeded()) return r.out;
        const bool crashed = r.end == platform::ProcessEnd::signaled ||
                             r.err.find("UNIX-SIGNAL") != std::string::npos ||
                             r.out.find("UNIX-SIGNAL") != std::string::npos;
        if (!crashed || attempt == 3)
            throw std::runtime_error(argv[0] + " " + platform::describe(r) + "\n" + r.err + r.out);
    }
}

fs::path source_dir() { return fs::path(TAMARIND_SOURCE_DIR) / "tests" / "support" / "native_boot"; }

std::mutex s_lock;

}  // namespace

const fs::path& native_boot_scratch() {
    static TempDir dir;
    return dir.path();
}

GuestProgram build_guest_program(const std::string& name, const std::vector<std::string>& defines) {
    const fs::path src = source_dir();
    std::string tag = name;
    for (const std::string& d : defines) tag += "_" + d;
    const fs::path out = native_boot_scratch() / ("prog_" + tag);
    fs::create_directories(out);
    std::vector<std::string> cc = {"mipsel-linux-gnu-gcc", "-march=r3000", "-mabi=32", "-EL", "-mno-abicalls",
                                   "-fno-pic", "-G0", "-O2", "-ffreestanding", "-fno-builtin",
                                   "-fno-tree-loop-distribute-patterns", "-msoft-float", "-nostdlib", "-nostartfiles",
                                   "-static", "-Wl,--build-id=none", "-Wl,-T," + (src / "link.ld").string(), "-o",
                                   (out / "prog.elf").string()};
    for (const std::string& d : defines) cc.push_back("-D" + d);
    for (const char* f : {"crt0.S", "kernel.S", "common.c"}) cc.push_back((src / f).string());
    cc.push_back((src / (name + ".c")).string());
    run_or_throw(cc);
    run_or_throw({"mipsel-linux-gnu-objcopy", "-O", "binary", "-j", ".text", "-j", ".rodata", "-j", ".data", "-j",
                  ".sdata", (out / "prog.elf").string(), (out / "prog.bin").string()});
    std::map<std::string, uint32_t> symbols;
    std::istringstream nm(run_or_throw({"mipsel-linux-gnu-nm", (out / "prog.elf").string()}));
    for (std::string line; std::getline(nm, line);) {
        std::istringstream fields(line);
        std::string value, kind, symbol;
        if (fields >> value >> kind >> symbol) symbols[symbol] = uint32_t(std::stoul(value, nullptr, 16));
    }
    GuestProgram p;
    p.text = file_bytes(out / "prog.bin");
    p.load = 0x80010000u;
    p.entry = symbols.at("_start");
    p.gp = symbols.at("_gp");
    p.bss = symbols.at("_bss_start");
    p.bss_size = symbols.at("_bss_end") - p.bss;
    return p;
}

std::vector<uint8_t> make_psx_exe(const GuestProgram& program, uint32_t stack) {
    const size_t text = (program.text.size() + 2047) / 2048 * 2048;
    std::vector<uint8_t> exe(2048 + text, 0);
    std::memcpy(exe.data(), "PS-X EXE", 8);
    put32(exe, 0x10, program.entry);
    put32(exe, 0x14, program.gp);
    put32(exe, 0x18, program.load);
    put32(exe, 0x1C, uint32_t(text));
    put32(exe, 0x28, program.bss);
    put32(exe, 0x2C, program.bss_size);
    put32(exe, 0x30, stack);
    const char marker[] = "Tamarind test executable";
    std::memcpy(&exe[0x4C], marker, sizeof marker);
    std::memcpy(&exe[2048], program.text.data(), program.text.size());
    return exe;
}

std::string system_cnf(const std::string& boot_name, const std::string& tcb, const std::string& event,
                       const std::string& stack) {
    return "BOOT = cdrom:\\" + boot_name + ";1\r\nTCB = " + tcb + "\r\nEVENT = " + event + "\r\nSTACK = " + stack +
           "\r\n";
}

fs::path make_boot_disc(const fs::path& dir, const std::map<std::string, std::vector<uint8_t>>& files) {
    const fs::path tree = dir / "tree";
    fs::create_directories(tree);
    for (const auto& [name, bytes] : files) {
        fs::create_directories((tree / name).parent_path());
        std::ofstream out(tree / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const fs::path iso = dir / "boot.iso";
    run_or_throw({"xorriso", "-as", "mkisofs", "-quiet", "-V", "NATIVEBOOT", "-o", iso.string(), tree.string()});
    return frame_iso_as_mode2(file_bytes(iso), dir / "boot.bin", dir / "boot.cue");
}

const NativeBootDisc& native_boot_disc(const std::string& program, const std::vector<std::string>& defines) {
    std::lock_guard<std::mutex> hold(s_lock);
    static std::map<std::string, std::unique_ptr<NativeBootDisc>> made;
    std::string tag = program;
    for (const std::string& d : defines) tag += "_" + d;
    auto& slot = made[tag];
    if (!slot) {
        auto disc = std::make_unique<NativeBootDisc>();
        disc->program = build_guest_program(program, defines);
        disc->exe = make_psx_exe(disc->program);
        disc->exe_name = "TEST_000.01";
        const std::string cnf = system_cnf(disc->exe_name);
        const fs::path dir = native_boot_scratch() / ("disc_" + tag);
        fs::create_directories(dir);
        disc->cue = make_boot_disc(dir, {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())},
                                         {disc->exe_name, disc->exe}});
        disc->iso = dir / "boot.iso";
        slot = std::move(disc);
    }
    return *slot;
}

}  // namespace Tamarind::test

namespace Tamarind::test {

fs::path make_serial_disc(const fs::path& dir, const std::string& boot_name) {
    fs::create_directories(dir);
    const std::string cnf = system_cnf(boot_name);
    return make_boot_disc(dir, {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())},
                                {boot_name, std::vector<uint8_t>(4096, 1)}});
}

}  // namespace Tamarind::test
