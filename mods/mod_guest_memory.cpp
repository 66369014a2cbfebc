#include "mods/mod_guest_memory.h"

#include "mods/mod_runtime_state.h"
#include "mods/mod_scope.h"
#include "runtime/core/mod_arena.h"
#include "runtime/include/psx_memory.h"
#include "runtime/validity/dirty_ram.h"

using TamarindV4::state;

extern "C" {

int s_host_output_depth = 0;

int psx_mod_host_output_scope(void) { return s_host_output_depth > 0 && state().local_view_plan ? 1 : 0; }

uint32_t ho_peek_byte(uint32_t address) {
    uint32_t word = 0;
    if (!psx_peek_word(address & ~3u, &word)) return 0;
    return (word >> ((address & 3u) * 8)) & 0xFFu;
}

uint32_t ho_peek_half(uint32_t address) {
    if (address & 1u) return ho_peek_byte(address) | (ho_peek_byte(address + 1) << 8);
    uint32_t word = 0;
    if (!psx_peek_word(address & ~3u, &word)) return 0;
    return (word >> ((address & 2u) * 8)) & 0xFFFFu;
}

uint32_t ho_peek_word(uint32_t address) {
    if (address & 3u) {
        uint32_t word = 0;
        for (uint32_t i = 0; i < 4; ++i) word |= ho_peek_byte(address + i) << (8 * i);
        return word;
    }
    uint32_t word = 0;
    return psx_peek_word(address, &word) ? word : 0;
}

void ho_drop_word(uint32_t, uint32_t) {}
void ho_drop_half(uint32_t, uint32_t) {}
void ho_drop_byte(uint32_t, uint32_t) {}

}  // extern "C"

namespace {

// Writes are dropped in the host-output scope, and by a host-output plugin
// under a local-view plan even outside one.
bool writes_dropped() {
    if (psx_mod_host_output_scope()) return true;
    const TamarindV4::RuntimeMods& s = state();
    return s.local_view_plan && s.current_plugin && s.current_plugin->netplay_host_output;
}

}  // namespace

extern "C" {

uint32_t psx_mod_read_byte(uint32_t address) {
    return psx_mod_host_output_scope() ? ho_peek_byte(address) : psx_read_byte(address);
}
uint32_t psx_mod_read_half(uint32_t address) {
    return psx_mod_host_output_scope() ? ho_peek_half(address) : psx_read_half(address);
}
uint32_t psx_mod_read_word(uint32_t address) {
    return psx_mod_host_output_scope() ? ho_peek_word(address) : psx_read_word(address);
}

void psx_mod_write_byte(uint32_t address, uint32_t value) {
    if (!writes_dropped()) psx_host_write_byte(address, value);
}
void psx_mod_write_half(uint32_t address, uint32_t value) {
    if (!writes_dropped()) psx_host_write_half(address, value);
}
void psx_mod_write_word(uint32_t address, uint32_t value) {
    if (!writes_dropped()) psx_host_write_word(address, value);
}
void psx_mod_write_code_word(uint32_t address, uint32_t value) {
    if (writes_dropped()) return;
    psx_host_write_word(address, value);
    dirty_ram_mark_executable_range(address & 0x1FFFFFFFu, 4);
}

uint32_t psx_mod_alloc_guest_memory(uint32_t length, uint32_t alignment) {
    return psx_mod_host_output_scope() ? 0 : psx_mod_memory_alloc(length, alignment);
}
uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t length, uint32_t alignment) {
    return psx_mod_host_output_scope() ? 0 : psx_mod_gpu_dma_memory_alloc(length, alignment);
}

}  // extern "C"
