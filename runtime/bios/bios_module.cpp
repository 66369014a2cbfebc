// BIOS modules: build, cache and load. The builder is run as an argument
// vector with a time limit; its output goes to standard output as it comes
// and feeds the progress callback. The cache entry is the module library and
// a manifest written after a build (what was built, for which image and host,
// its size and SHA-256); nothing in the cache is loaded before the manifest,
// the file's safety and its exports have been checked.
#include "runtime/bios/bios_module.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "platform/regular_file.h"

namespace fs = std::filesystem;


namespace {

struct KnownImage {
    uint32_t crc;
    const char* name;
    const char* stem;
};
constexpr KnownImage kKnown[] = {
    {0x37157331u, "SCPH-1001", "SCPH1001"},
    {0xFF3EEB8Cu, "SCPH-5500", "SCPH5500"},
    {0x8D8CB7E4u, "SCPH-5501", "SCPH5501"},
    {0xD786F0B9u, "SCPH-5552", "SCPH5552"},
};
constexpr uint32_t kImageSize = 0x80000u;
constexpr size_t kCachePathBytes = 1400, kCommandBytes = 6144;
constexpr int kBuilderNice = 10;

#ifdef _WIN32
constexpr const char* kPython = "python/python.exe";
constexpr const char* kTranslator = "tamarind-bios.exe";
constexpr const char* kTcc = "tcc/tcc.exe";
#else
constexpr const char* kPython = "python/python";
constexpr const char* kTranslator = "tamarind-bios";
constexpr const char* kTcc = "tcc/tcc";
#endif
constexpr const char* kScript = "bios_module_build.py";
constexpr const char* kManifestHead = "tamarind bios module 1";

char s_note[512];
PsxBiosModuleProgressFn s_progress;
void* s_progress_context;
PsxBiosModuleHostSlotsFn s_host_slots;
uint32_t s_time_limit = 1800;

std::string vformat(const char* fmt, va_list ap) {
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, ap);
    return text;
}

__attribute__((format(printf, 1, 2))) void note(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string text = vformat(fmt, ap);
    va_end(ap);
    std::snprintf(s_note, sizeof s_note, "%s", text.c_str());
    std::printf("psx_bios_module: %s\n", s_note);
    std::fflush(stdout);
}

// The reason into the caller's buffer, cut to fit and always terminated.
void say(char* err, size_t size, const std::string& text) {
    if (!err || size == 0) return;
    std::snprintf(err, size, "%s", text.c_str());
}

__attribute__((format(printf, 3, 4))) const PsxBiosBackend* fail(char* err, size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    say(err, size, vformat(fmt, ap));
    va_end(ap);
    return nullptr;
}

bool regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

fs::path toolchain(const char* folder) { return fs::path(folder) / "overlay_toolchain"; }

bool toolchain_present(const char* folder) {
    const fs::path t = toolchain(folder);
    return regular(t / kPython) && regular(t / kScript) && regular(t / kTranslator);
}

// The first line of compiler.txt when it names a regular file; else empty.
std::string compiler_from_file(const char* folder) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
        Tamarind::platform::open_regular_stream(toolchain(folder) / "compiler.txt", nullptr), std::fclose);
    if (!in) return {};
    std::string line(1100, '\0');
    line.resize(std::fread(line.data(), 1, line.size(), in.get()));
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return !line.empty() && regular(line) ? line : std::string();
}

bool compiler_on_path() {
    for (const char* name : {"gcc", "cc", "clang"})
        if (!Tamarind::platform::find_program(name).empty()) return true;
    return false;
}

// The BIOS file whole: 1 byte to 8 MiB, read completely.
bool read_bios(const char* path, std::vector<uint8_t>& out) {
    if (!path || !regular(path)) return false;
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size < 1 || size > 0x800000u) return false;
    return Tamarind::platform::read_regular_file(path, out, nullptr, size) && out.size() == size;
}

const KnownImage* identify(const std::vector<uint8_t>& image, uint32_t& crc) {
    crc = crc32_compute(image.data(), image.size());
    if (image.size() != kImageSize) return nullptr;
    for (const KnownImage& k : kKnown)
        if (k.crc == crc) return &k;
    return nullptr;
}

std::string hex32(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08x", v);
    return s;
}

// ---------------------------------------------------------------- manifest

fs::path manifest_path(const std::string& module) { return module + ".manifest"; }

// Size and SHA-256 (lower-case hex) of an open file.
bool digest_fd(int fd, uint64_t& size, std::string& sha) {
    PsxSha256Ctx c;
    psx_sha256_init(&c);
    uint8_t buf[1 << 16];
    size = 0;
    for (off_t off = 0;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, off);
        if (n < 0) return false;
        if (n == 0) break;
        psx_sha256_update(&c, buf, uint64_t(n));
        off += n;
        size += uint64_t(n);
    }
    uint8_t out[32];
    psx_sha256_final(&c, out);
    sha.clear();
    for (uint8_t b : out) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", b);
        sha += h;
    }
    return true;
}

struct Manifest {
    std::string abi, codegen, flavor, arch, size, sha256;
};

// The manifest's lines after its head, "key value" each; empty optional
// text on any damage.
bool parse_manifest(const std::string& text, Manifest& m) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kManifestHead) return false;
    int seen = 0;
    while (std::getline(in, line)) {
        const size_t sp = line.find(' ');
        if (sp == std::string::npos || sp == 0 || sp + 1 >= line.size()) return false;
        const std::string key = line.substr(0, sp), value = line.substr(sp + 1);
        std::string* slot = key == "abi"       ? &m.abi
                            : key == "codegen" ? &m.codegen
                            : key == "flavor"  ? &m.flavor
                            : key == "arch"    ? &m.arch
                            : key == "size"    ? &m.size
                            : key == "sha256"  ? &m.sha256
                                               : nullptr;
        if (!slot || !slot->empty()) return false;
        *slot = value;
        ++seen;
    }
    return seen == 6;
}

bool write_manifest(const std::string& module, std::string& why) {
    PsxDynlibFileCheck check;
    const int fd = psx_dynlib_open_file(module.c_str(), &check);
    if (fd < 0) {
        why = std::string("the module ") + psx_dynlib_file_check_text(check);
        return false;
    }
    uint64_t size = 0;
    std::string sha;
    const bool ok = digest_fd(fd, size, sha);
    psx_dynlib_file_close(fd);
    if (!ok) {
        why = "the module cannot be read";
        return false;
    }
    const std::string text = std::string(kManifestHead) + "\nabi " + hex32(PSX_BIOS_MODULE_ABI) + "\ncodegen " +
                             hex32(psx_bios_module_host_codegen_hash()) + "\nflavor " +
                             std::to_string(PSX_BIOS_MODULE_FLAVOR) + "\narch " + PSX_DYNLIB_ARCH_TAG + "\nsize " +
                             std::to_string(size) + "\nsha256 " + sha + "\n";
    const std::string_view parts[1] = {text};
    if (!Tamarind::platform::atomic_replace_file(manifest_path(module), parts, nullptr, 0644)) {
        why = "the cache manifest cannot be written";
        return false;
    }
    return true;
}

// Why the cache entry must not be loaded, or empty when the open module
// matches its manifest.
std::string check_manifest(const std::string& module, int module_fd) {
    PsxDynlibFileCheck check;
    const std::string mpath = manifest_path(module).string();
    const int fd = psx_dynlib_open_file(mpath.c_str(), &check);
    if (fd < 0) {
        if (check == PSX_DYNLIB_FILE_MISSING) return "no cache manifest beside the module (a foreign file)";
        return std::string("its cache manifest ") + psx_dynlib_file_check_text(check);
    }
    std::string text(4096, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    psx_dynlib_file_close(fd);
    Manifest m;
    if (n <= 0 || size_t(n) == text.size() || !parse_manifest(text.substr(0, size_t(n)), m))
        return "its cache manifest is damaged";
    if (m.abi != hex32(PSX_BIOS_MODULE_ABI) || m.codegen != hex32(psx_bios_module_host_codegen_hash()) ||
        m.flavor != std::to_string(PSX_BIOS_MODULE_FLAVOR) || m.arch != PSX_DYNLIB_ARCH_TAG)
        return "its cache manifest is for another build of the program";
    uint64_t size = 0;
    std::string sha;
    if (!digest_fd(module_fd, size, sha) || std::to_string(size) != m.size || sha != m.sha256)
        return "the module file does not match its cache manifest";
    return {};
}

void remove_entry(const std::string& module) {
    std::error_code ec;
    fs::remove(module, ec);
    fs::remove(manifest_path(module), ec);
}

// ------------------------------------------------------------- the builder

// Output lines of the builder as progress, while a callback is set.
void progress_line(std::string line) {
    if (!s_progress) return;
    size_t a = 0;
    while (a < line.size() && (line[a] == ' ' || line[a] == '\t')) ++a;
    line.erase(0, a);
    if (line.empty() || line.find("opcode 0x2F") != std::string::npos) return;
    auto starts = [&](const char* p) { return line.rfind(p, 0) == 0; };
    float fraction = -1.0f;
    const char* replaced = nullptr;
    if (starts("dump:")) {
        fraction = 0.05f;
    } else if (starts("emit:")) {
        fraction = 0.15f;
        replaced = "Recompiling your BIOS image\xE2\x80\xA6";
    } else if (starts("compile:")) {
        fraction = 0.30f;
        replaced = "Compiling the BIOS backend (this is the long step)\xE2\x80\xA6";
    } else if (starts("self-check:")) {
        fraction = 0.90f;
        replaced = "Checking the built backend\xE2\x80\xA6";
    } else if (starts("PSX_BIOS_MODULE_PUBLISHED")) {
        fraction = 1.0f;
        replaced = "BIOS backend ready.";
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() > 199) line.resize(199);
    s_progress(s_progress_context, fraction, replaced ? replaced : line.c_str());
}

struct LineSplitter {
    std::string pending;
    void feed(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                progress_line(pending);
                pending.clear();
            } else {
                pending.push_back(data[i]);
                if (pending.size() == 1023) {
                    progress_line(pending);
                    pending.clear();
                }
            }
        }
    }
    void finish() {
        if (!pending.empty()) progress_line(pending);
        pending.clear();
    }
};

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

extern "C" {

uint32_t psx_bios_module_host_codegen_hash(void) { return overlay_loader_codegen_hash(); }

const char* psx_bios_module_known_id(uint32_t crc, uint32_t size) {
    if (size != kImageSize) return nullptr;
    for (const KnownImage& k : kKnown)
        if (k.crc == crc) return k.name;
    return nullptr;
}

int psx_bios_module_cache_path(const char* folder, const char* stem, uint32_t crc, char* out, size_t size) {
    if (!folder || !stem || !out || size == 0) return 0;
    const int n = std::snprintf(out, size, "%s/cache/bios/%s/bm%d_%08x_f%d/%s_%08X%s", folder, PSX_DYNLIB_ARCH_TAG,
                                PSX_BIOS_MODULE_FORMAT, psx_bios_module_host_codegen_hash(), PSX_BIOS_MODULE_FLAVOR,
                                stem, crc, PSX_DYNLIB_EXTENSION);
    return n >= 0 && size_t(n) < size;
}

int psx_bios_module_supported(const char* folder) {
    if (!psx_bios_bundled() || !folder || !*folder || !toolchain_present(folder)) return 0;
    if (!compiler_from_file(folder).empty()) return 1;
    return compiler_on_path() || regular(toolchain(folder) / kTcc);
}

int psx_bios_module_is_cached(const char* bios_path, const char* folder) {
    std::vector<uint8_t> image;
    uint32_t crc = 0;
    if (!read_bios(bios_path, image)) return 0;
    const KnownImage* k = identify(image, crc);
    if (!k || !folder) return 0;
    char path[kCachePathBytes];
    if (!psx_bios_module_cache_path(folder, k->stem, crc, path, sizeof path)) return 0;
    return regular(path);
}

void psx_bios_module_fill_callbacks(PsxBiosModuleCallbacks* r) {
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    r->size = sizeof *r;
    void** s = r->slots;
    s[0] = reinterpret_cast<void*>(psx_arith_overflow);
    s[1] = reinterpret_cast<void*>(psx_break);
    s[2] = reinterpret_cast<void*>(psx_unaligned_access);
    s[3] = reinterpret_cast<void*>(psx_rfe_escape_check);
    s[4] = reinterpret_cast<void*>(dirty_ram_dispatch);
    s[5] = reinterpret_cast<void*>(dirty_ram_is_dirty);
    s[6] = reinterpret_cast<void*>(dirty_ram_text_native_ok);
    s[7] = reinterpret_cast<void*>(psx_kernel_bless_dispatchable);
    s[8] = reinterpret_cast<void*>(psx_game_address_in_text);
    s[9] = reinterpret_cast<void*>(fntrace_is_game_started);
    s[10] = reinterpret_cast<void*>(fntrace_record);
    s[13] = reinterpret_cast<void*>(psx_segment_miss_record_kind);
    s[14] = &g_psx_bios_hle_hook;
    s[15] = &g_psx_dispatch_depth;
    s[16] = &g_dispatch_static_hits;
    s[18] = &g_psx_bail_flattened;
    s[19] = &g_psx_ram_mask;
    s[20] = &s_frame_count;
    s[23] = &g_psx_func_override_hook;
    /* Slots 12, 13 (debug server), 18 (its current function) and 22, 23
     * (mod runtime) belong to the host. */
    if (s_host_slots) s_host_slots(r);
}

void psx_bios_module_set_host_slots(PsxBiosModuleHostSlotsFn fill) { s_host_slots = fill; }
void psx_bios_module_set_build_time_limit(uint32_t seconds) { s_time_limit = seconds ? seconds : 1; }

void psx_bios_module_set_progress(PsxBiosModuleProgressFn callback, void* context) {
    s_progress = callback;
    s_progress_context = callback ? context : nullptr;
}

const char* psx_bios_module_last_message(void) { return s_note; }

const PsxBiosBackend* psx_bios_module_load(const char* module_path, char* err, size_t err_size) {
    const std::string path = module_path ? module_path : "";
    PsxDynlibFileCheck check = PSX_DYNLIB_FILE_MISSING;
    const int fd = path.empty() ? -1 : psx_dynlib_open_file(path.c_str(), &check);
    if (fd < 0) {
        if (check == PSX_DYNLIB_FILE_MISSING || check == PSX_DYNLIB_FILE_NOT_REGULAR)
            return fail(err, err_size, "module file missing");
        return fail(err, err_size, "module file %s", psx_dynlib_file_check_text(check));
    }
    struct Close {
        int fd;
        ~Close() { psx_dynlib_file_close(fd); }
    } closer{fd};
    if (std::string why = check_manifest(path, fd); !why.empty()) return fail(err, err_size, "%s", why.c_str());
    static const char* const kExports[4] = {"psx_bios_module_abi", "psx_bios_module_codegen_hash",
                                            "psx_bios_module_init", "psx_bios_module_backend"};
    int found = 0;
    auto count = [](void* user, const char* name) {
        for (const char* e : kExports)
            if (std::strcmp(e, name) == 0) ++*static_cast<int*>(user);
    };
    if (psx_dynlib_read_exports(fd, count, &found) < 0 || found != 4)
        return fail(err, err_size, "not a BIOS module (exports missing)");

    PsxDynlib* lib = psx_dynlib_load_fd(fd);
    if (!lib) return fail(err, err_size, "LoadLibrary failed (%lu)", psx_dynlib_last_error_code());
    struct Unload {
        PsxDynlib* lib;
        ~Unload() { psx_dynlib_close(lib); }
    } unload{lib};
    using AbiFn = uint32_t (*)();
    using InitFn = int (*)(const void*, const PsxBiosModuleCallbacks*);
    using BackendFn = const PsxBiosBackend* (*)();
    const auto abi = reinterpret_cast<AbiFn>(psx_dynlib_symbol(lib, kExports[0]));
    const auto hash = reinterpret_cast<AbiFn>(psx_dynlib_symbol(lib, kExports[1]));
    const auto init = reinterpret_cast<InitFn>(psx_dynlib_symbol(lib, kExports[2]));
    const auto backend_of = reinterpret_cast<BackendFn>(psx_dynlib_symbol(lib, kExports[3]));
    if (!abi || !hash || !init || !backend_of) return fail(err, err_size, "not a BIOS module (exports missing)");
    if (abi() != PSX_BIOS_MODULE_ABI)
        return fail(err, err_size, "ABI tag %08x != host %08x", abi(), unsigned(PSX_BIOS_MODULE_ABI));
    if (hash() != psx_bios_module_host_codegen_hash())
        return fail(err, err_size, "codegen hash %08x != host %08x", hash(), psx_bios_module_host_codegen_hash());
    PsxBiosModuleCallbacks callbacks;
    psx_bios_module_fill_callbacks(&callbacks);
    if (!init(overlay_loader_callbacks(), &callbacks))
        return fail(err, err_size, "module init refused the callback tables");
    const PsxBiosBackend* b = backend_of();
    if (!b || !b->image || !b->dispatch || !b->dispatch_call) return fail(err, err_size, "module descriptor incomplete");
    if (!psx_bios_register(b)) return fail(err, err_size, "backend registry full");
    // A loaded module stays for the rest of the process (held here, so that
    // its record stays reachable).
    static auto* const kept = new std::vector<PsxDynlib*>;
    kept->push_back(lib);
    unload.lib = nullptr;
    note("loaded %s (%s, CRC %08X)", path.c_str(), b->image->image_id ? b->image->image_id : "?", b->image->crc32);
    return b;
}

const PsxBiosBackend* psx_bios_module_acquire(const char* bios_path, const char* folder, int build, char* err,
                                              size_t err_size) {
    if (!psx_bios_bundled()) return fail(err, err_size, "no bundled backend (setup host)");
    std::vector<uint8_t> image;
    if (!read_bios(bios_path, image)) return fail(err, err_size, "cannot read the BIOS file");
    uint32_t crc = 0;
    const KnownImage* known = identify(image, crc);
    if (!known) return fail(err, err_size, "no shipped profile matches this image (size/CRC)");
    for (uint32_t i = 0; i < psx_bios_registry_seeded_count(); ++i) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        if (b && b->image && b->image->crc32 == crc && b->image->size == kImageSize) return b;
    }
    char cache[kCachePathBytes];
    if (!folder || !psx_bios_module_cache_path(folder, known->stem, crc, cache, sizeof cache))
        return fail(err, err_size, "cache path too long");

    if (regular(cache)) {
        char why[256];
        if (const PsxBiosBackend* b = psx_bios_module_load(cache, why, sizeof why)) return b;
        note("cached module %s rejected: %s (rebuilding)", cache, why);
        remove_entry(cache);
    }
    if (!build) return fail(err, err_size, "not built yet");
    const char* no_toolchain = "no overlay toolchain beside the executable (or no compiler)";
    // An empty folder names none: the working folder is not the program's.
    if (!*folder || !toolchain_present(folder)) return fail(err, err_size, "%s", no_toolchain);
    const fs::path tools = toolchain(folder);
    std::string compiler_path = compiler_from_file(folder), compiler = "gcc";
    if (compiler_path.empty() && !compiler_on_path()) {
        if (!regular(tools / kTcc)) return fail(err, err_size, "%s", no_toolchain);
        compiler = "tcc";
        compiler_path = (tools / kTcc).string();
    }
    if (std::strlen(cache) < 1200) {
        std::error_code ec;
        fs::create_directories(fs::path(cache).parent_path(), ec);
    }
    const std::string python = (tools / kPython).string(), script = (tools / kScript).string();
    std::vector<std::string> argv = {python,        script, "--dump",   bios_path,
                                     "--toolchain", tools.string(), "--stem", known->stem,
                                     "--out",       cache,  "--flavor", std::to_string(PSX_BIOS_MODULE_FLAVOR),
                                     "--arch-abi",  PSX_DYNLIB_ARCH_TAG, "--compiler", compiler};
    if (!compiler_path.empty()) {
        argv.push_back(compiler == "tcc" ? "--tcc" : "--gcc");
        argv.push_back(compiler_path);
    }
    // The command as the log shows it: paths quoted, other values bare.
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& flag = i ? argv[i - 1] : argv[i];
        const bool path = i < 2 || flag == "--dump" || flag == "--toolchain" || flag == "--out" || flag == "--gcc" ||
                          flag == "--tcc";
        line += (i ? " " : "") + (path ? in_quotes(argv[i]) : argv[i]);
    }
    if (line.size() >= kCommandBytes) return fail(err, err_size, "build command too long");
    note("building %s backend from %s with %s (one-time; this can take a while)", known->stem, bios_path,
         compiler.c_str());
    if (s_progress) s_progress(s_progress_context, 0.02f, "Starting the BIOS build\xE2\x80\xA6");
    std::printf("psx_bios_module: %s\n", line.c_str());
    std::fflush(stdout);

    LineSplitter lines;
    Tamarind::platform::ProcessOptions options;
    options.timeout = std::chrono::seconds(s_time_limit);
    // A one-time build of minutes: below the program's priority, as the
    // overlay compiler runs, so the launcher and the desktop stay responsive.
    options.nice = kBuilderNice;
    options.on_output = [&lines](const char* data, size_t size) {
        std::fwrite(data, 1, size, stdout);
        lines.feed(data, size);
    };
    const auto result = Tamarind::platform::run_process(argv, options);
    lines.finish();
    std::fflush(stdout);
    if (result.end == Tamarind::platform::ProcessEnd::timed_out)
        return fail(err, err_size, "%s ran longer than %u s and was stopped (see log above)", kScript, s_time_limit);
    if (result.end != Tamarind::platform::ProcessEnd::exited || result.exit_code != 0)
        return fail(err, err_size, "%s exited %d (see log above)", kScript,
                    result.end == Tamarind::platform::ProcessEnd::exited ? result.exit_code : -1);
    if (!regular(cache)) return fail(err, err_size, "builder reported success but wrote no module");
    std::string why;
    if (!write_manifest(cache, why)) return fail(err, err_size, "freshly built module rejected: %s", why.c_str());
    char reason[256];
    if (const PsxBiosBackend* b = psx_bios_module_load(cache, reason, sizeof reason)) return b;
    return fail(err, err_size, "freshly built module rejected: %s", reason);
}

void psx_bios_module_reset(void) {
    s_note[0] = '\0';
    s_progress = nullptr;
    s_progress_context = nullptr;
    s_host_slots = nullptr;
    s_time_limit = 1800;
}

}  // extern "C"
