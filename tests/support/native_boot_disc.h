// Discs that boot natively, made at test time: freestanding MIPS test
// programs (tests/support/native_boot/) built with the cross compiler,
// wrapped as PS-X EXE files, put with a SYSTEM.CNF into an ISO9660 image by
// xorriso and framed as a Mode 2 cue/bin. Each program calls kernel services
// through the A0/B0/C0 vectors as a game does and reports through the
// console output service; it ends the run by jumping to guest address 0
// after printing "exit N", unless it was built to run for ever.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Tamarind::test {

namespace fs = std::filesystem;

struct GuestProgram {
    std::vector<uint8_t> text;  // the bytes from the load address on
    uint32_t load = 0;
    uint32_t entry = 0;
    uint32_t gp = 0;
    uint32_t bss = 0;
    uint32_t bss_size = 0;
};

// Builds tests/support/native_boot/<name>.c with the start code and the
// kernel-call stubs; each define is passed as -D<define>. Throws when the
// cross compiler fails.
GuestProgram build_guest_program(const std::string& name, const std::vector<std::string>& defines = {});

// The PS-X EXE file of a program: a 2048-byte header ("PS-X EXE", pc0, gp0,
// t_addr, t_size, BSS, stack) and the text padded to whole 2048-byte sectors.
std::vector<uint8_t> make_psx_exe(const GuestProgram& program, uint32_t stack = 0x801FFF00u);

// SYSTEM.CNF naming the boot file, with the kernel sizing values.
std::string system_cnf(const std::string& boot_name, const std::string& tcb = "4", const std::string& event = "10",
                       const std::string& stack = "801FFF00");

// A disc holding the given files ("NAME" or "DIR/NAME" -> bytes) as a Mode 2 cue/bin in
// dir; returns the cue sheet.
fs::path make_boot_disc(const fs::path& dir, const std::map<std::string, std::vector<uint8_t>>& files);

// A disc in dir whose SYSTEM.CNF boots a 4 KiB file named boot_name
// ("SLUS_999.99"): enough for disc identification. Returns the cue sheet.
fs::path make_serial_disc(const fs::path& dir, const std::string& boot_name);

struct NativeBootDisc {
    fs::path cue;
    fs::path iso;  // the same file system as a plain image of 2048-byte sectors
    GuestProgram program;
    std::vector<uint8_t> exe;
    std::string exe_name;  // its name on the disc
};

// The native-boot test disc of a program ("hello", "card"), made once per
// process (each set of defines is its own disc).
const NativeBootDisc& native_boot_disc(const std::string& program = "hello",
                                       const std::vector<std::string>& defines = {});

// A folder of this process for discs made at test time.
const fs::path& native_boot_scratch();

}  // namespace Tamarind::test
