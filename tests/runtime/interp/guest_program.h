// Freestanding MIPS test programs: built with the cross compiler, run under
// qemu-mipsel as the reference CPU, and run through the interpreter on a
// small guest machine with a system-call double (write, exit). Header-only so
// the interpreter benchmark can use it too.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu_state.h"
#include "psx_memory.h"
#include "runtime/interp/dirty_ram.h"
#include "runtime/interp/interp.h"

extern "C" char** environ;

namespace tamarind::test {

inline std::string find_on_path(const std::string& name) {
    const char* path = getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::filesystem::path candidate = std::filesystem::path(p.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs argv (no shell) and collects its standard output and error together.
// Returns the exit status, or -1 when it could not run or was killed.
inline int run_command(const std::vector<std::string>& argv, std::string* output) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        if (output) output->append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

struct CrossTools {
    std::string gcc, qemu;
    bool available() const { return !gcc.empty() && !qemu.empty(); }
};

inline CrossTools find_cross_tools() { return {find_on_path("mipsel-linux-gnu-gcc"), find_on_path("qemu-mipsel")}; }

inline std::filesystem::path program_source_dir() {
    return std::filesystem::path(TAMARIND_SOURCE_DIR) / "tests/runtime/interp/programs";
}

// Builds programs/<name>.c into elf; false with the compiler's text in log.
inline bool build_program(const CrossTools& tools, const std::string& name, const std::filesystem::path& elf,
                          std::string* log) {
    auto dir = program_source_dir();
    std::vector<std::string> argv = {tools.gcc, "-march=r3000", "-msoft-float", "-mno-abicalls", "-fno-pic",
                                     "-G0", "-ffreestanding", "-nostdlib", "-static", "-O2",
                                     "-mno-check-zero-division", "-Wl,--build-id=none",
                                     "-T", (dir / "link.ld").string(), "-o", elf.string(),
                                     (dir / "start.S").string(), (dir / (name + ".c")).string()};
    return run_command(argv, log) == 0;
}

struct GuestImage {
    uint32_t entry = 0;
    uint32_t lo = 0xFFFFFFFFu, hi = 0;  // loaded address range
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments;  // address, bytes (bss zero-filled)
};

// Reads the loadable segments of a little-endian 32-bit ELF executable.
inline bool load_elf(const std::filesystem::path& path, GuestImage* img) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t o) { return static_cast<uint32_t>(d[o] | d[o + 1] << 8); };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | d[o + 3] << 24); };
    if (d.size() < 52 || memcmp(d.data(), "\x7f" "ELF\x01\x01", 6) != 0) return false;
    img->entry = u32(24);
    uint32_t phoff = u32(28), phentsize = u16(42), phnum = u16(44);
    for (uint32_t i = 0; i < phnum; i++) {
        size_t ph = phoff + static_cast<size_t>(i) * phentsize;
        if (ph + 32 > d.size() || u32(ph) != 1) continue;  // PT_LOAD only
        uint32_t off = u32(ph + 4), vaddr = u32(ph + 8), filesz = u32(ph + 16), memsz = u32(ph + 20);
        if (static_cast<size_t>(off) + filesz > d.size() || filesz > memsz) return false;
        std::vector<uint8_t> bytes(memsz, 0);
        std::memcpy(bytes.data(), d.data() + off, filesz);
        img->segments.emplace_back(vaddr, std::move(bytes));
        img->lo = std::min(img->lo, vaddr);
        img->hi = std::max(img->hi, vaddr + memsz);
    }
    return !img->segments.empty();
}

// The machine's own 2 MiB RAM with the context's callbacks on the bus.
class InterpMachine {
public:
    InterpMachine() {
        std::memset(ram, 0, sizeof ram);
        g_psx_ram_mask = 0x1FFFFF;
        g_psx_ram_size = 0x200000;
        std::memset(&ctx_, 0, sizeof ctx_);
        ctx_.load_pending_reg = PSX_LOAD_NO_REG;
        ctx_.load_prev_reg = PSX_LOAD_NO_REG;
        ctx_.read_word = psx_read_word;
        ctx_.read_half = psx_read_half;
        ctx_.read_byte = psx_read_byte;
        ctx_.write_word = psx_write_word;
        ctx_.write_half = psx_write_half;
        ctx_.write_byte = psx_write_byte;
    }

    CPUState& ctx() { return ctx_; }

    void load(const GuestImage& img) {
        for (const auto& [addr, bytes] : img.segments) std::memcpy(ram + offset(addr), bytes.data(), bytes.size());
    }
    uint8_t* ram_at(uint32_t addr) { return ram + offset(addr); }
    void poke(uint32_t addr, uint32_t word) { std::memcpy(ram + offset(addr), &word, 4); }
    uint32_t peek(uint32_t addr) {
        uint32_t w;
        std::memcpy(&w, ram + offset(addr), 4);
        return w;
    }

    struct Result {
        std::string output;
        int exit_code = -1;
        uint64_t instructions = 0;
        std::string error;  // set when the run stopped for another reason
    };

    // Interprets from entry with the program's own range as the run span, so
    // calls are plain jumps. SYSCALL goes to the double: v0 4004 write(fd,
    // buf, n), v0 4001 exit(code).
    Result run(const GuestImage& img, uint64_t max_insns) {
        Result res;
        dirty_ram_span_set(img.lo & 0x1FFFFFFFu, img.hi & 0x1FFFFFFFu);
        uint32_t pc = img.entry;
        uint32_t* r = ctx_.gpr;
        while (res.instructions < max_insns) {
            uint32_t w = peek(pc);
            if ((w & 0xFC00003Fu) == 0x0000000Cu) {
                dirty_ram_ld_delay_flush(&ctx_);
                if (r[2] == 4001) {
                    res.exit_code = static_cast<int>(r[4]);
                    break;
                }
                if (r[2] != 4004) {
                    res.error = "unexpected system call " + std::to_string(r[2]);
                    break;
                }
                for (uint32_t i = 0; i < r[6]; i++) res.output += static_cast<char>(psx_read_byte(r[5] + i));
                r[2] = r[6];
                r[7] = 0;
                pc += 4;
                continue;
            }
            uint32_t next;
            int t = exec_one_fetched(&ctx_, pc, w, &next);
            res.instructions++;
            if (g_unsupported_seen) {
                res.error = std::string("unsupported instruction: ") + g_unsupported_reason;
                g_unsupported_seen = 0;
                break;
            }
            pc = t ? ctx_.pc : next;
        }
        if (res.instructions >= max_insns) res.error = "instruction limit";
        dirty_ram_span_set(0, 0);
        return res;
    }

private:
    static uint32_t offset(uint32_t a) { return a & 0x1FFFFFFFu & g_psx_ram_mask; }
    CPUState ctx_;
};

}  // namespace tamarind::test
