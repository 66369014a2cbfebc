// Smallest forms of the entry points declared in start_seams.h whose owners
// are not merged yet. Each goes away when its owner is merged (the run loop,
// the text image tracking, the function trace hook and netplay have been).
#include "host/start_seams.h"


#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

extern "C" {

uint32_t crc32_compute(const void* data, uint64_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* p = static_cast<const Bytef*>(data);
    while (size > 0) {
        uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, p, piece);
        p += piece;
        size -= piece;
    }
    return static_cast<uint32_t>(crc);
}

int psx_sha256_file_utf8(const char* path, uint8_t out[32]) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 1;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    static thread_local unsigned char buf[1 << 16];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) ok = EVP_DigestUpdate(ctx.get(), buf, n) == 1;
    ok = ok && !std::ferror(f);
    std::fclose(f);
    uint8_t digest[32];
    unsigned len = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1 || len != 32) return 2;
    for (int i = 0; i < 32; ++i) out[i] = digest[i];
    return 0;
}

}  // extern "C"
