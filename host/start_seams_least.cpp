// Smallest forms of the entry points declared in start_seams.h. Each goes
// away when its owner is merged: the run loop returns at once, the memory
// module keeps the reference image and the page comparison's count, the
// build has no page table until the game is generated, and no netplay match
// ever runs.
#include "host/start_seams.h"

#include "host/text_source.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

namespace {
constexpr uint32_t kRamSize = 8u * 1024u * 1024u;
uint32_t s_text_foreign_bitmap[64];
uint32_t s_text_foreign_pages = 0;
}  // namespace

extern "C" {

void psx_scheduler_run(CPUState*) {}
uint32_t psx_return_to_lobby_requested(void) { return 0; }
void psx_clear_return_to_lobby(void) {}

const uint32_t* psx_game_source_page_crc32(uint32_t* count, uint32_t* base, uint32_t* size) {
    if (count) *count = 0;
    if (base) *base = 0;
    if (size) *size = 0;
    return nullptr;
}

void dirty_ram_register_text_image(uint32_t physical, const uint8_t* bytes, uint32_t length) {
    if (!bytes || length == 0 || physical >= kRamSize) return;
    for (uint32_t& w : s_text_foreign_bitmap) w = 0;
    s_text_foreign_pages = 0;
}

uint32_t dirty_ram_text_note_source_image(const uint8_t* bytes, uint32_t physical, uint32_t length,
                                          const uint32_t* crcs, uint32_t crc_count, uint32_t crc_base,
                                          uint32_t crc_span, uint32_t* first_out) {
    for (uint32_t& w : s_text_foreign_bitmap) w = 0;
    if (first_out) *first_out = 0;
    if (physical >= kRamSize) {
        s_text_foreign_pages = 0;
        return 0;
    }
    if (length > kRamSize - physical) length = kRamSize - physical;
    s_text_foreign_pages = psx_text_source_mismatch(bytes, physical, length, crcs, crc_count, crc_base, crc_span,
                                                    s_text_foreign_bitmap, 64, first_out);
    return s_text_foreign_pages;
}

uint32_t dirty_ram_text_foreign_pages(void) { return s_text_foreign_pages; }

FntraceHook g_fntrace_game_load_hook = nullptr;
void dirty_ram_pc_table_game_load(void) {}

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

int psx_netplay_active(void) { return 0; }

}  // extern "C"
