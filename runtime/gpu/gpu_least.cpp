// Smallest working form of the GPU ports: accepts words, reports an idle GPU.
// The GPU core replaces these definitions in place, one by one.
#include "runtime/gpu/gpu_ports.h"
#include "psx_memory.h"

extern "C" {

uint64_t s_frame_count = 0;

void gpu_write_gp0(uint32_t) {}
void gpu_write_gp1(uint32_t) {}
// Ready to receive a command, VRAM-to-CPU and DMA blocks; display disabled.
uint32_t gpu_read_gpustat(void) { return 0x1C802000u; }
uint32_t gpu_read_gpuread(void) { return 0; }
void gpu_set_gp0_source(uint32_t) {}
void gpu_submit_gp0_node(uint32_t, uint32_t words, const uint32_t* values) {
    for (uint32_t i = 0; i < words; ++i) gpu_write_gp0(values[i]);
}
void gpu_set_gp0_linked_list_node(uint32_t, uint32_t) {}
void gpu_timeline_note(int, uint32_t, uint32_t) {}
void gpu_vblank_tick(void) {}
void gpu_vblank_flush_present(void) {}
void gpu_vblank_clear_deferred_present(void) {}

uint32_t psx_ram_apply_size_request(void) {
    g_psx_ram_mask = 0x1FFFFF;
    g_psx_ram_size = 0x200000;
    return g_psx_ram_mask;
}

}  // extern "C"
