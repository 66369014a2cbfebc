// Whole ordering-table nodes into GP0. Complete commands inside a node run
// straight from it; everything else (commands split across nodes, polylines,
// transfer data) goes through the word intake, so the GPU sees exactly what
// word-by-word delivery would give, with the same source addresses.
#include <cstring>

#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"

namespace {

void feed_word(uint32_t address, uint32_t word) {
    gp0_next_source_addr = address;
    gpu_write_gp0_body(word);
}

}  // namespace

extern "C" {

void gpu_set_gp0_linked_list_node(uint32_t, uint32_t words) {
    if (words == 0) ++gp0_ot_rank;
}

void gpu_submit_gp0_node(uint32_t address, uint32_t words, const uint32_t* values) {
    if (words == 0) {
        ++gp0_ot_rank;
        return;
    }
    const uint32_t saved_phase = g_exec_phase;
    g_exec_phase = 4;
    uint32_t e = 0;
    while (e < words) {
        const uint32_t source = psx_mod_gpu_dma_resolve_address(address + 4 + 4 * e);
        const uint32_t word = values[e];
        const int n = gp0_state == 0 ? gp0_command_word_count(static_cast<uint8_t>(word >> 24)) : 0;
        if (n <= 0 || words - e < static_cast<uint32_t>(n)) {
            feed_word(source, word);
            ++e;
            continue;
        }
        std::memcpy(gp0_cmd_buf, values + e, sizeof(uint32_t) * static_cast<uint32_t>(n));
        gp0_write_count += static_cast<uint64_t>(n);
        gp0_cmd_source_addr = source;
        gp0_next_source_addr = psx_mod_gpu_dma_resolve_address(address + 4 * (e + n));
        gp0_words_needed = gp0_words_collected = n;
        gp0_execute_command();
        e += static_cast<uint32_t>(n);
    }
    g_exec_phase = saved_phase;
}

}  // extern "C"
