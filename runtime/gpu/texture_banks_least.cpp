// The texture-bank part of the mod texture services: defining, looking up
// and forgetting banks, and the batching switch. The packet tagging, the
// packet arenas and the on-demand resolver come with the texture
// replacement session.
#include "runtime/gpu/texture_banks.h"

#include <cstring>
#include <memory>
#include <new>

#include "runtime/gpu/gl_renderer.h"

namespace {

struct Bank {
    std::unique_ptr<uint16_t[]> pixels;
    int32_t width = 0, height = 0;
};

constexpr uint64_t kBankBytesMax = 256ull << 20;

Bank s_banks[65536];
uint64_t s_bank_bytes = 0;
bool s_bank_batching = false;

void forget(unsigned id) {
    Bank& b = s_banks[id];
    if (!b.pixels) return;
    s_bank_bytes -= static_cast<uint64_t>(b.width) * static_cast<uint64_t>(b.height) * 2;
    b = Bank{};
}

}  // namespace

extern "C" {

int psx_mod_define_texture_bank(unsigned id, unsigned width, unsigned height, const void* pixels) {
    id &= 0xFFFFu;
    if (id == 0 || !pixels || height < 1 || height > 512 || width < 1 || width > 1024) return 0;
    const size_t words = static_cast<size_t>(width) * height;
    Bank& b = s_banks[id];
    if (b.pixels) {
        return b.width == static_cast<int32_t>(width) && b.height == static_cast<int32_t>(height) &&
               std::memcmp(b.pixels.get(), pixels, words * 2) == 0;
    }
    if (s_bank_bytes + words * 2 > kBankBytesMax) return 0;
    std::unique_ptr<uint16_t[]> copy(new (std::nothrow) uint16_t[words]);
    if (!copy) return 0;
    std::memcpy(copy.get(), pixels, words * 2);
    b.pixels = std::move(copy);
    b.width = static_cast<int32_t>(width);
    b.height = static_cast<int32_t>(height);
    s_bank_bytes += words * 2;
    return 1;
}

int psx_mod_forget_texture_bank_range(unsigned first, unsigned count) {
    if (first == 0 || count == 0 || first > 0xFFFFu || count > 0x10000u - first) return 0;
    gl_renderer_forget_texture_bank_range(first, count);
    for (unsigned i = 0; i < count; ++i) forget(first + i);
    return 1;
}

void psx_mod_set_texture_bank_batching(int on) { s_bank_batching = on != 0; }

void mod_texture_banks_clear(void) {
    gl_renderer_forget_texture_bank_range(1, 0xFFFF);
    for (unsigned id = 1; id <= 0xFFFFu; ++id) forget(id);
    s_bank_bytes = 0;
    s_bank_batching = false;
}

const uint16_t* mod_texture_bank_pixels(unsigned id, int32_t* width, int32_t* height) {
    id &= 0xFFFFu;
    if (!width || !height || id == 0) return nullptr;
    const Bank& b = s_banks[id];
    *width = b.pixels ? b.width : 0;
    *height = b.pixels ? b.height : 0;
    return b.pixels.get();
}

int mod_texture_bank_batchable(int bank_selected, int mask_check, int blend_mode) {
    return s_bank_batching && bank_selected && !mask_check && (blend_mode == 0 || blend_mode == 1 || blend_mode == 3);
}

}  // extern "C"
