#include "runtime/gpu/textures/texture_banks.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/core/cycle_freeze.h"
#include "runtime/core/mod_arena.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_neighbours.h"

namespace {

struct Bank {
    std::unique_ptr<uint16_t[]> pixels;
    int32_t width = 0, height = 0;
};

struct Arena {
    uint32_t address = 0;  // physical
    uint32_t length = 0;
};

constexpr uint64_t kBankBytesMax = 256ull << 20;
constexpr uint32_t kArenasMax = 16;
constexpr uint32_t kPacketBytes = 36;        // nine words
constexpr uint32_t kPrecisionBytes = 40;     // the mark and nine floats
constexpr uint32_t kPrecisionMark = 0x48545031u;
constexpr uint32_t kShadedTexturedTriangle = 13;  // GP0 0x34..0x37, bits 31..26

Bank s_banks[65536];
uint64_t s_bank_bytes = 0;
bool s_bank_batching = false;
PsxTextureBankResolver s_resolver = nullptr;
bool s_resolving = false;
Arena s_arenas[kArenasMax];
uint32_t s_arena_count = 0;

void forget(unsigned id) {
    Bank& b = s_banks[id];
    if (!b.pixels) return;
    s_bank_bytes -= static_cast<uint64_t>(b.width) * static_cast<uint64_t>(b.height) * 2;
    b = Bank{};
}

void reset_all() {
    gl_renderer_forget_texture_bank_range(1, 0xFFFF);
    for (unsigned id = 1; id <= 0xFFFFu; ++id) forget(id);
    s_bank_bytes = 0;
    s_arena_count = 0;
    s_resolver = nullptr;
    s_bank_batching = false;
}

// A packet area of more than `shortest` bytes holding the physical address
// with at least `tail` bytes from it to the area's end.
bool in_arena(uint32_t address, uint32_t tail, uint32_t shortest) {
    const uint32_t physical = address & 0x1FFFFFFFu;
    for (uint32_t i = 0; i < s_arena_count; ++i) {
        const Arena& a = s_arenas[i];
        if (a.length > shortest && a.length >= tail && physical >= a.address && physical - a.address <= a.length - tail) {
            return true;
        }
    }
    return false;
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
    if (first == 0 || count == 0 || first > 0xFFFFu || count > 0x10000u - first || s_resolving) return 0;
    gl_renderer_forget_texture_bank_range(first, count);
    for (unsigned i = 0; i < count; ++i) forget(first + i);
    return 1;
}

void psx_mod_set_texture_bank_batching(int on) { s_bank_batching = on != 0; }

void psx_mod_set_texture_bank_resolver(PsxTextureBankResolver resolver) { s_resolver = resolver; }

uint32_t psx_mod_alloc_texture_packet_memory(unsigned length, int alignment) {
    if (psx_host_output_scope() || s_arena_count >= kArenasMax || length < kPrecisionBytes) return 0;
    const uint32_t address = psx_mod_gpu_dma_memory_alloc(length, static_cast<uint32_t>(alignment));
    if (address == 0) return 0;
    s_arenas[s_arena_count++] = Arena{address & 0x1FFFFFFFu, length};
    return address;
}

int mod_texture_banks_reset_session(void) {
    if (s_resolving || g_psx_render_pass_active) return 0;
    reset_all();
    return 1;
}

int mod_texture_banks_begin_session(int reset) { return reset ? mod_texture_banks_reset_session() : 1; }

void mod_texture_banks_clear(void) { reset_all(); }

const uint16_t* mod_texture_bank_pixels(unsigned id, int32_t* width, int32_t* height) {
    id &= 0xFFFFu;
    if (!width || !height || id == 0) return nullptr;
    if (!s_banks[id].pixels && s_resolver && !s_resolving) {
        s_resolving = true;
        s_resolver(id);
        s_resolving = false;
    }
    const Bank& b = s_banks[id];
    *width = b.pixels ? b.width : 0;
    *height = b.pixels ? b.height : 0;
    return b.pixels.get();
}

int mod_texture_bank_batchable(int bank_selected, int mask_check, int blend_mode) {
    return s_bank_batching && bank_selected && !mask_check && (blend_mode == 0 || blend_mode == 1 || blend_mode == 3);
}

uint16_t mod_texture_packet_bank(uint32_t source_address, const uint32_t* packet, int words) {
    if (!packet || words != 9 || (packet[0] >> 26) != kShadedTexturedTriangle) return 0;
    if (!in_arena(source_address, kPacketBytes, 0)) return 0;
    return static_cast<uint16_t>((packet[6] >> 24) << 8 | (packet[3] >> 24));
}

int mod_texture_packet_precision(uint32_t source_address, float* weights, float* positions) {
    if (!weights || !positions || !in_arena(source_address, kPacketBytes + kPrecisionBytes, 79)) return 0;
    const uint8_t* tail = psx_mod_gpu_dma_read_view(source_address + kPacketBytes, kPrecisionBytes);
    if (!tail) return 0;
    uint32_t mark = 0;
    std::memcpy(&mark, tail, 4);
    if (mark != kPrecisionMark) return 0;
    for (int i = 0; i < 9; ++i) {
        float v = 0;
        std::memcpy(&v, tail + 4 + 4 * i, 4);
        if (!std::isfinite(v)) return 0;
        if (i < 3) {
            if (!(v > 0.0f && v <= 1.0f)) return 0;
            weights[i] = v;
        } else {
            if (!(v >= -2048.0f && v <= 2048.0f)) return 0;
            positions[i - 3] = v;
        }
    }
    return 1;
}

}  // extern "C"
