// State digests: CRC-32s of the machine state, device by device, in the
// byte order the comparisons of replays, the self-check and netplay rely
// on. The snapshot buffers are kept between calls and only grow, since the
// self-check digests every frame of its window.
#include "state/state_digests.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/icache.h"
#include "runtime/core/switches.h"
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
#include "state/netplay_title_profile.h"
#include "state/replay_services.h"

namespace {

struct Crc {
    uint32_t v = 0xFFFFFFFFu;
    Crc& add(const void* p, uint64_t n) {
        if (p && n) v = crc32_update(v, p, n);
        return *this;
    }
    Crc& word(uint32_t w) {
        const uint8_t le[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        return add(le, 4);
    }
    uint32_t done() const { return ~v; }
};

std::vector<uint8_t> s_cd_buf, s_gpu_buf, s_sio_buf, s_sio_parts_buf, s_shared_buf;

// The buffer grown to bytes and filled by write; null when it cannot grow.
template <typename Write>
uint8_t* fill(std::vector<uint8_t>& buf, uint64_t bytes, Write write) {
    if (bytes == 0) return nullptr;
    try {
        if (buf.size() < bytes) buf.resize(bytes);
    } catch (...) {
        return nullptr;
    }
    write(buf.data());
    return buf.data();
}

template <typename Write>
uint32_t crc_of(std::vector<uint8_t>& buf, uint64_t bytes, Write write) {
    const uint8_t* p = fill(buf, bytes, write);
    return p ? Crc().add(p, bytes).done() : 0;
}

uint32_t cd_crc() {
    const int n = cdrom_snapshot_bytes();
    return crc_of(s_cd_buf, n > 0 ? static_cast<uint64_t>(n) : 0, [](uint8_t* p) { cdrom_snapshot_write(p); });
}
uint32_t spu_regs_crc() {
    return crc_of(s_shared_buf, spu_snapshot_bytes(), [](uint8_t* p) { spu_snapshot_write(p); });
}
uint32_t mdec_crc() {
    return crc_of(s_shared_buf, mdec_snapshot_bytes(), [](uint8_t* p) { mdec_snapshot_write(p); });
}
uint32_t dma_crc() {
    return crc_of(s_shared_buf, dma_snapshot_bytes(), [](uint8_t* p) { dma_snapshot_write(p); });
}

int s_regs_only = -1;
bool spu_regs_only() {
    if (s_regs_only < 0) {
        const char* v = psx_switch(PSX_SW_RB_SPU_DIG_REGS_ONLY);
        s_regs_only = v && std::strcmp(v, "1") == 0;
        if (s_regs_only) {
            std::fprintf(stderr, "tamarind: rb SPU digest REGS-ONLY (PSX_RB_SPU_DIG_REGS_ONLY=1 \xE2\x80\x94 skip SPU "
                                 "RAM in spu/aux)\n");
        }
    }
    return s_regs_only == 1;
}

// The section table describes the snapshot: ends non-decreasing, the last
// one its size.
bool sio_sections_consistent(const uint32_t ends[5], uint64_t size) {
    uint32_t prev = 0;
    for (int i = 0; i < 5; ++i) {
        if (ends[i] < prev || ends[i] > size) return false;
        prev = ends[i];
    }
    return ends[4] == size;
}

}  // namespace

extern "C" {

void netplay_core_digest_parts(const CPUState* cpu, NetplayCoreDigestParts* out) {
    if (!out) return;
    *out = NetplayCoreDigestParts{};
    if (!cpu) return;
    Crc c;
    c.add(cpu->gpr, sizeof cpu->gpr).word(cpu->pc).word(cpu->hi).word(cpu->lo);
    for (int r = 12; r <= 14; ++r) c.word(cpu->cop0[r]);
    c.add(cpu->gte_data, sizeof cpu->gte_data).add(cpu->gte_ctrl, sizeof cpu->gte_ctrl);
    out->cpu = c.done();

    const uint64_t cycles = psx_cycle_count;
    Crc clk;
    clk.word(static_cast<uint32_t>(cycles)).word(static_cast<uint32_t>(cycles >> 32));
    clk.word(i_stat).word(i_mask).word(interrupts_get_cycles_since_vblank());
    clk.add(g_psx_icache_tv, sizeof g_psx_icache_tv);
    out->clk = clk.done();

    uint16_t counts[3], targets[3];
    uint32_t modes[3], prescale[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, prescale, fracs);
    out->tim = Crc().add(counts, sizeof counts).add(modes, sizeof modes).add(targets, sizeof targets)
                   .add(prescale, sizeof prescale).add(fracs, sizeof fracs).done();

    const uint8_t* ram = memory_get_ram_ptr();
    out->ram = ram ? Crc().add(ram, g_psx_ram_size).done() : 0;
    Crc dirty;
    for (uint32_t w : dirty_ram_bitmap) dirty.word(w);
    out->dirty = dirty.done();
    // An active title profile may add a word of the title's own state.
    const bool title_word = psx_mod_netplay_has_state_digest() != 0;
    out->mod = title_word ? psx_mod_netplay_state_digest() : 0;
    Crc core;
    core.word(out->cpu).word(out->clk).word(out->tim).word(out->ram).word(out->dirty);
    if (title_word) core.word(out->mod);
    out->core = core.done();
}

uint32_t netplay_core_digest(const CPUState* cpu) {
    NetplayCoreDigestParts parts;
    netplay_core_digest_parts(cpu, &parts);
    return parts.core;
}

uint32_t netplay_cdrom_digest(void) { return cd_crc(); }

uint32_t netplay_av_digest(void) {
    const uint64_t n = gpu_snapshot_bytes();
    uint8_t* p = fill(s_gpu_buf, n, [](uint8_t* b) { gpu_snapshot_write(b); });
    if (!p) return 0;
    return netplay_av_digest_of(p, n, gpu_get_vram_ptr());
}

uint32_t netplay_av_digest_of(uint8_t* snapshot, uint64_t size, const uint16_t* vram) {
    // The block's last 12 bytes are not compared between runs.
    if (size > 11) std::memset(snapshot + size - 12, 0, 12);
    Crc c;
    c.add(snapshot, size);
    if (vram) c.add(vram, 1024u * 512u * 2u);
    return c.done();
}

uint32_t netplay_spu_regs_digest(void) { return spu_regs_crc(); }

uint32_t netplay_spu_digest(void) {
    Crc c;
    c.word(spu_regs_crc());
    const uint8_t* sram = spu_get_ram_ptr();
    if (sram && !spu_regs_only()) c.add(sram, spu_get_ram_bytes());
    return c.done();
}

uint32_t netplay_mdec_digest(void) { return mdec_crc(); }

uint32_t netplay_aux_digest(void) { return Crc().word(netplay_spu_digest()).word(mdec_crc()).done(); }

uint32_t netplay_spad_digest(void) {
    const uint8_t* spad = memory_get_scratchpad_ptr();
    return spad ? Crc().add(spad, PSX_SCRATCHPAD_SIZE).done() : 0;
}

uint32_t netplay_dma_digest(void) { return dma_crc(); }

uint32_t netplay_sio_digest(void) {
    const uint64_t n = sio_snapshot_bytes();
    const uint8_t* p = fill(s_sio_buf, n, [](uint8_t* b) { sio_snapshot_write(b); });
    if (!p) {
        // The shared buffer is the fallback when the serial port's own one
        // cannot grow.
        p = fill(s_shared_buf, n, [](uint8_t* b) { sio_snapshot_write(b); });
        if (!p) return 0;
    }
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    return netplay_sio_digest_of(p, n, ends);
}

uint32_t netplay_sio_digest_of(const uint8_t* snapshot, uint64_t size, const uint32_t ends[5]) {
    // The last section (transient transfer state) is left out when the table
    // describes the block.
    const uint64_t covered = ends && ends[4] == size && ends[3] <= size ? ends[3] : size;
    return Crc().add(snapshot, covered).done();
}

void netplay_sio_digest_parts_of(const uint8_t* snapshot, uint64_t size, const uint32_t ends[5],
                                 NetplaySioDigestParts* out) {
    if (!out) return;
    *out = NetplaySioDigestParts{};
    if (!snapshot || size == 0 || !ends || !sio_sections_consistent(ends, size)) return;
    for (uint32_t i = 0, start = 0; i < 5; start = ends[i], ++i)
        out->part[i] = Crc().add(snapshot + start, ends[i] - start).done();
}

uint64_t netplay_sio_digest_parts(NetplaySioDigestParts* out) {
    const uint64_t n = sio_snapshot_bytes();
    if (!out) return n;
    const uint8_t* p = fill(s_sio_parts_buf, n, [](uint8_t* b) { sio_snapshot_write(b); });
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    netplay_sio_digest_parts_of(p, n, ends, out);
    return n;
}

uint32_t netplay_baseline_ext_digest(void) {
    return Crc()
        .word(netplay_aux_digest())
        .word(cd_crc())
        .word(netplay_spad_digest())
        .word(dma_crc())
        .word(netplay_sio_digest())
        .done();
}

uint32_t netplay_master_digest(const CPUState* cpu) {
    if (!cpu) return 0;
    return Crc().word(netplay_core_digest(cpu)).word(cd_crc()).done();
}

void netplay_digests_reset_for_test(void) { s_regs_only = -1; }

}  // extern "C"
