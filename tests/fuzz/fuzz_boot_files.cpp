// What the native boot reads, picked by the first byte: SYSTEM.CNF's kernel
// sizing values; a disc image (ISO9660) searched for its boot executable,
// whose PS-X EXE header is checked; and a BIOS module's cache manifest,
// checked against the module file beside it before anything of that file is
// loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "harness.h"
#include "runtime/bios/bios_module.h"
#include "runtime/boot/boot_services.h"

namespace {

void system_cnf(const std::string& text) {
    const std::optional<PsxDiscSystemConfig> c = psx_parse_system_cnf(text);
    (void)c;
}

void disc(const uint8_t* data, size_t size, const std::string& hint) {
    const std::string path = Tamarind::fuzz::put("disc.iso", data, size).string();
    uint32_t out_size = 0;
    std::string name;
    std::optional<PsxDiscBootHeader> header;
    std::optional<PsxDiscSystemConfig> config;
    uint8_t* image = psx_read_disc_boot_image(hint, path, out_size, name, &header, &config);
    if (image) {
        // A header that passed lies inside main RAM and within the bytes read.
        if (header && (header->text_size > out_size || (header->load_address & 0x1FFFFFFFu) + uint64_t(header->text_size) >
                                                            0x800000u)) {
            std::fprintf(stderr, "a boot header accepted beyond its bytes or RAM\n");
            std::abort();
        }
        std::free(image);
    }
}

// The module file is fixed (it is no shared object: nothing may load it);
// the manifest is the input.
void module_manifest(const uint8_t* data, size_t size) {
    static const std::string module = [] {
        const std::string text = "not a shared object\n";
        return Tamarind::fuzz::put("module.so", text).string();
    }();
    Tamarind::fuzz::put("module.so.manifest", data, size);
    char err[96];
    if (psx_bios_module_load(module.c_str(), err, sizeof err)) {
        std::fprintf(stderr, "a file that is no module was loaded\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Pick in;
    if (!Tamarind::fuzz::pick(data, size, 4, in)) return 0;
    const uint8_t* rest = in.data;
    const size_t n = in.size;
    switch (in.choice) {
    case 0: system_cnf(std::string(reinterpret_cast<const char*>(rest), n)); break;
    case 1: disc(rest, n, ""); break;
    case 2: disc(rest, n, "cdrom:\\GAME\\MAIN.EXE;1"); break;
    default: module_manifest(rest, n); break;
    }
    return 0;
}
