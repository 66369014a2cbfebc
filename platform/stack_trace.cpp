// Stack capture through the unwinder behind backtrace(3); symbol names from
// each module's ELF symbol table (so functions with internal linkage are
// named too), demangled.
#include "platform/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Tamarind::platform {
namespace {

struct Symbol {
    uintptr_t lo;
    uintptr_t size;
    std::string name;
};

// Function symbols of one module, sorted by address (run-time addresses).
struct ModuleSymbols {
    std::vector<Symbol> symbols;
};

std::mutex g_symbols_mutex;
std::map<std::string, std::unique_ptr<ModuleSymbols>> g_modules;

std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && out) {
        std::string s(out);
        std::free(out);
        return s;
    }
    return name;
}

// Reads the static symbol table (or the dynamic one when stripped).
std::unique_ptr<ModuleSymbols> load_symbols(const std::string& path, uintptr_t load_base) {
    auto mod = std::make_unique<ModuleSymbols>();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return mod;
    struct stat st{};
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
        close(fd);
        return mod;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return mod;
    const auto* base = static_cast<const unsigned char*>(map);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
    const bool elf64 = std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64;
    if (elf64 && eh->e_shoff && eh->e_shentsize == sizeof(Elf64_Shdr) &&
        eh->e_shoff + uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) <= size) {
        const auto* sh = reinterpret_cast<const Elf64_Shdr*>(base + eh->e_shoff);
        const uintptr_t bias = eh->e_type == ET_DYN ? load_base : 0;
        for (int want : {SHT_SYMTAB, SHT_DYNSYM}) {
            for (int i = 0; i < eh->e_shnum; ++i) {
                if (sh[i].sh_type != static_cast<uint32_t>(want) || sh[i].sh_link >= eh->e_shnum) continue;
                const Elf64_Shdr& strs = sh[sh[i].sh_link];
                if (sh[i].sh_offset + sh[i].sh_size > size || strs.sh_offset + strs.sh_size > size) continue;
                const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + sh[i].sh_offset);
                const size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
                for (size_t k = 0; k < n; ++k) {
                    if (ELF64_ST_TYPE(syms[k].st_info) != STT_FUNC || syms[k].st_value == 0) continue;
                    if (syms[k].st_name >= strs.sh_size) continue;
                    const char* nm = reinterpret_cast<const char*>(base + strs.sh_offset + syms[k].st_name);
                    const size_t maxlen = strs.sh_size - syms[k].st_name;
                    mod->symbols.push_back({bias + syms[k].st_value, syms[k].st_size,
                                            demangle(std::string(nm, strnlen(nm, maxlen)).c_str())});
                }
            }
            if (!mod->symbols.empty()) break;
        }
    }
    munmap(map, size);
    std::sort(mod->symbols.begin(), mod->symbols.end(),
              [](const Symbol& a, const Symbol& b) { return a.lo < b.lo; });
    return mod;
}

// Signal-safe helpers for the memory map reader.
uintptr_t parse_hex(const char*& p, const char* end) {
    uintptr_t v = 0;
    while (p < end) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else break;
        v = (v << 4) | static_cast<uintptr_t>(d);
        ++p;
    }
    return v;
}

void skip_field(const char*& p, const char* end) {
    while (p < end && *p != ' ') ++p;
    while (p < end && *p == ' ') ++p;
}

bool parse_maps_line(const char* p, const char* end, MemoryRegion* r) {
    r->lo = parse_hex(p, end);
    if (p >= end || *p != '-') return false;
    ++p;
    r->hi = parse_hex(p, end);
    if (p >= end || *p != ' ' || end - p < 5) return false;
    ++p;
    r->readable = p[0] == 'r';
    r->writable = p[1] == 'w';
    r->executable = p[2] == 'x';
    skip_field(p, end);
    r->file_offset = parse_hex(p, end);
    skip_field(p, end);  // offset end
    skip_field(p, end);  // device
    skip_field(p, end);  // inode
    size_t n = 0;
    while (p < end && n + 1 < sizeof r->path) r->path[n++] = *p++;
    r->path[n] = '\0';
    return true;
}

}  // namespace

void stack_trace_prepare() {
    void* frames[4];
    backtrace(frames, 4);
}

int capture_stack(void** frames, int max) { return max > 0 ? backtrace(frames, max) : 0; }

bool module_of(const void* address, std::string* path, uintptr_t* offset) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return false;
    if (path) *path = info.dli_fname;
    if (offset) *offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    return true;
}

std::string symbol_name(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    if (path.empty() || path.find('/') == std::string::npos) {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) path.assign(exe, static_cast<size_t>(n));
    }
    std::lock_guard<std::mutex> lock(g_symbols_mutex);
    auto& slot = g_modules[path];
    if (!slot) slot = load_symbols(path, reinterpret_cast<uintptr_t>(info.dli_fbase));
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const auto& syms = slot->symbols;
    auto it = std::upper_bound(syms.begin(), syms.end(), a, [](uintptr_t v, const Symbol& s) { return v < s.lo; });
    if (it == syms.begin()) return {};
    --it;
    if (it->size != 0 && a >= it->lo + it->size) return {};
    char off[32];
    std::snprintf(off, sizeof off, "+0x%zx", static_cast<size_t>(a - it->lo));
    return it->name + off;
}

int read_memory_regions(MemoryRegion* out, int max) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    static char buf[8192];
    static char line[512];
    size_t line_len = 0;
    int count = 0;
    bool overlong = false;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c != '\n') {
                if (line_len < sizeof line) line[line_len++] = c;
                else overlong = true;
                continue;
            }
            if (count < max && parse_maps_line(line, line + line_len, &out[count])) ++count;
            (void)overlong;
            overlong = false;
            line_len = 0;
        }
    }
    close(fd);
    return count;
}

const MemoryRegion* find_region(const MemoryRegion* regions, int count, uintptr_t address) {
    for (int i = 0; i < count; ++i) {
        if (address >= regions[i].lo && address < regions[i].hi) return &regions[i];
    }
    return nullptr;
}

bool program_text_range(uintptr_t* base, uintptr_t* lo, uintptr_t* hi) {
    struct Found {
        uintptr_t base = 0, lo = 0, hi = 0;
        bool ok = false;
    } found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* user) -> int {
            auto* f = static_cast<Found*>(user);
            // The program itself is listed first, with an empty name.
            if (info->dlpi_name && info->dlpi_name[0]) return 1;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X)) {
                    f->base = info->dlpi_addr;
                    f->lo = info->dlpi_addr + ph.p_vaddr;
                    f->hi = f->lo + ph.p_memsz;
                    f->ok = true;
                    return 1;
                }
            }
            return 1;
        },
        &found);
    if (!found.ok) return false;
    if (base) *base = found.base;
    if (lo) *lo = found.lo;
    if (hi) *hi = found.hi;
    return true;
}

}  // namespace Tamarind::platform
