#include "support/bios_image.h"

#include "runtime/bios/bios_backend.h"
#include "runtime/disc/digest.h"

namespace Tamarind::test {

void force_crc(std::vector<uint8_t>& data, uint32_t target) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i + 4 < data.size(); ++i) reg = (reg >> 8) ^ table[(reg ^ data[i]) & 0xFF];
    uint32_t want = target ^ 0xFFFFFFFFu;
    uint8_t idx[4];
    for (int i = 3; i >= 0; --i) {
        for (uint32_t k = 0; k < 256; ++k) {
            if ((table[k] >> 24) == (want >> 24)) {
                idx[i] = uint8_t(k);
                want = (want ^ table[k]) << 8;
                break;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        data[data.size() - 4 + size_t(i)] = uint8_t((reg ^ idx[i]) & 0xFF);
        reg = (reg >> 8) ^ table[idx[i]];
    }
}

std::vector<uint8_t> synthetic_bios_image(uint32_t seed) {
    std::vector<uint8_t> rom(512 * 1024);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : rom) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return rom;
}

std::string sha256_hex(const std::vector<uint8_t>& bytes) {
    uint8_t digest[32];
    psx_sha256_compute(bytes.data(), bytes.size(), digest);
    char hex[65];
    psx_digest_hex(digest, sizeof digest, hex);
    return hex;
}

const PsxBiosBackend* test_bios_backend(const std::vector<uint8_t>& image, const char* id) {
    static PsxBiosImage record;
    static PsxBiosBackend backend;
    record = *Zovirarodu_psx_bios_backend.image;
    record.size = uint32_t(image.size());
    record.crc32 = crc32_compute(image.data(), image.size());
    record.sha256 = "";
    record.image_id = id;
    record.bundled = 0;
    backend = Zovirarodu_psx_bios_backend;
    backend.image = &record;
    return &backend;
}

}  // namespace Tamarind::test
