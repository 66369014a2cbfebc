// The resident pack cache file reader: any input is refused or loads into a
// pack whose every record and query stays inside its data area. The input's
// own key and file count are the expected ones, so defects past the header
// are reached; the file reader and the in-memory reader must agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "mods/mod_resident_pack.h"

namespace {

using namespace TamarindV4::resident;

void check(const PSXResidentPack& pack) {
    const uint8_t* begin = pack.data.data();
    const uint8_t* end = begin + pack.data.size();
    auto inside = [&](const uint8_t* p, uint64_t n) {
        if (!p || p < begin || uint64_t(end - p) < n) std::abort();
    };
    const uint32_t files = psx_resident_file_count(&pack);
    for (uint32_t i = 0; i < files; ++i) {
        uint32_t size = 0, stored = 0;
        const uint8_t* bytes = psx_resident_file(&pack, i, &size, &stored);
        if (pack.data.empty() && stored == 0) continue;
        inside(bytes, stored);
        if (size > stored) std::abort();
        uint32_t index = 0;
        const uint8_t* at = psx_resident_find_lba(&pack, psx_resident_file_lba(&pack, i), 1, &index);
        if (at) inside(at, 1);
    }
    for (uint32_t i = 0; i < psx_resident_derived_count(&pack); ++i) {
        uint32_t file = 0, size = 0;
        const uint8_t* bytes = psx_resident_derived(&pack, i, &file, nullptr, nullptr, &size);
        if (file >= files) std::abort();
        if (size) inside(bytes, size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResidentDigest key{};
    uint32_t files = 0;
    if (size >= 56) {
        std::memcpy(key.data(), data + 24, key.size());
        files = uint32_t(data[12]) | uint32_t(data[13]) << 8 | uint32_t(data[14]) << 16 | uint32_t(data[15]) << 24;
    }
    const std::unique_ptr<PSXResidentPack> pack = load_bytes(data, size, key, files);
    if (pack) check(*pack);
    const std::filesystem::path path = Tamarind::fuzz::put("resident.pack", data, size);
    const std::unique_ptr<PSXResidentPack> again = load(path, key, files);
    if (bool(pack) != bool(again)) std::abort();
    if (pack && (pack->data != again->data || pack->files.size() != again->files.size())) std::abort();
    return 0;
}
