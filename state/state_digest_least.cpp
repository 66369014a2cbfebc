// Digests of the running machine that tell two runs apart: the CPU core
// (registers, timing, counters, RAM, dirty pages), audio-video (GPU block
// and VRAM), auxiliary (SPU block and sound RAM, MDEC block) and an
// extended one (auxiliary, CD-ROM, scratchpad, DMA, serial port). Each is a
// CRC-32 over the devices' own snapshot blocks. The savestate and netplay
// subsystem replaces this file (its core digest also folds in a mod title
// profile's word; none exists here).
#include "state/replay_services.h"

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/icache.h"
#include "runtime/disc/digest.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"
#include "runtime/validity/dirty_ram.h"

#include <cstring>
#include <vector>

namespace {

// One running CRC-32.
struct Crc {
    uint32_t v = 0xFFFFFFFFu;
    Crc& add(const void* p, uint64_t n) {
        if (p && n) v = crc32_update(v, p, n);
        return *this;
    }
    Crc& word(uint32_t w) { return add(&w, 4); }
    uint32_t done() const { return ~v; }
};

// Snapshot buffers only grow: the digests run every frame of a check.
std::vector<uint8_t> s_block;

template <typename Write>
std::vector<uint8_t>& block(uint64_t bytes, Write write) {
    s_block.resize(bytes);
    if (bytes) write(s_block.data());
    return s_block;
}

uint32_t crc_of(const std::vector<uint8_t>& b) { return Crc().add(b.data(), b.size()).done(); }

uint32_t spu_digest() {
    const uint32_t regs = crc_of(block(spu_snapshot_bytes(), [](uint8_t* p) { spu_snapshot_write(p); }));
    Crc c;
    c.word(regs);
    if (const uint8_t* sram = spu_get_ram_ptr()) c.add(sram, spu_get_ram_bytes());
    return c.done();
}

uint32_t sio_digest() {
    const auto& b = block(sio_snapshot_bytes(), [](uint8_t* p) { sio_snapshot_write(p); });
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    // The last section (transient transfer state) is left out when the table
    // describes the block.
    const uint64_t n = ends[4] == b.size() && ends[3] <= b.size() ? ends[3] : b.size();
    return Crc().add(b.data(), n).done();
}

}  // namespace

extern "C" {

uint32_t netplay_core_digest(const CPUState* cpu) {
    if (!cpu) return 0;
    Crc cpu_crc;
    cpu_crc.add(cpu->gpr, sizeof cpu->gpr).word(cpu->pc).word(cpu->hi).word(cpu->lo);
    for (int r = 12; r <= 14; ++r) cpu_crc.word(cpu->cop0[r]);
    cpu_crc.add(cpu->gte_data, sizeof cpu->gte_data).add(cpu->gte_ctrl, sizeof cpu->gte_ctrl);

    Crc clk;
    const uint64_t cycles = psx_cycle_count;
    clk.add(&cycles, 8).word(i_stat).word(i_mask).word(interrupts_get_cycles_since_vblank());
    clk.add(g_psx_icache_tv, sizeof g_psx_icache_tv);

    uint16_t counts[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, toggles, fracs);
    Crc tim;
    tim.add(counts, sizeof counts).add(modes, sizeof modes).add(targets, sizeof targets);
    tim.add(toggles, sizeof toggles).add(fracs, sizeof fracs);

    const uint8_t* ram = memory_get_ram_ptr();
    const uint32_t ram_crc = ram ? Crc().add(ram, g_psx_ram_size).done() : 0;
    const uint32_t dirty = Crc().add(dirty_ram_bitmap, sizeof dirty_ram_bitmap).done();

    return Crc().word(cpu_crc.done()).word(clk.done()).word(tim.done()).word(ram_crc).word(dirty).done();
}

uint32_t netplay_av_digest(void) {
    auto& b = block(gpu_snapshot_bytes(), [](uint8_t* p) { gpu_snapshot_write(p); });
    // The block's last 12 bytes are not compared between runs.
    if (b.size() > 11) std::memset(b.data() + b.size() - 12, 0, 12);
    Crc c;
    c.add(b.data(), b.size());
    if (const uint16_t* v = gpu_get_vram_ptr()) c.add(v, 1024u * 512u * 2u);
    return c.done();
}

uint32_t netplay_aux_digest(void) {
    const uint32_t spu = spu_digest();
    const uint64_t mdec_bytes = mdec_snapshot_bytes();
    const uint32_t mdec = mdec_bytes ? crc_of(block(mdec_bytes, [](uint8_t* p) { mdec_snapshot_write(p); })) : 0;
    return Crc().word(spu).word(mdec).done();
}

uint32_t netplay_baseline_ext_digest(void) {
    const uint32_t aux = netplay_aux_digest();
    const int cd_bytes = cdrom_snapshot_bytes();
    const uint32_t cd =
        crc_of(block(cd_bytes > 0 ? static_cast<uint64_t>(cd_bytes) : 0, [](uint8_t* p) { cdrom_snapshot_write(p); }));
    const uint8_t* spad = memory_get_scratchpad_ptr();
    const uint32_t spad_crc = spad ? Crc().add(spad, PSX_SCRATCHPAD_SIZE).done() : 0;
    const uint32_t dma = crc_of(block(dma_snapshot_bytes(), [](uint8_t* p) { dma_snapshot_write(p); }));
    return Crc().word(aux).word(cd).word(spad_crc).word(dma).word(sio_digest()).done();
}

}  // extern "C"
