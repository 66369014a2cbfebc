#include "mods/mod_guest_services.h"

#include "mods/mod_guest_memory.h"
#include "mods/mod_scope.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/spu/spu.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint32_t kSpuTransferAddress = 0x1F801DA6u;
constexpr uint32_t kSpuControl = 0x1F801DAAu;
constexpr uint16_t kSpuTransferModeBits = 0x0030u;
constexpr uint16_t kSpuTransferDmaWrite = 0x0020u;
constexpr uint32_t kSectorBytes = 2048;

bool host_output() { return psx_mod_host_output_scope() != 0; }

// A guest RAM range: a KUSEG/KSEG0/KSEG1 address whose physical part and
// length stay inside main RAM (computed in 64 bits, so no length wraps).
bool guest_ram_range(uint32_t address, uint64_t length) {
    if (address > 0xBFFFFFFFu) return false;
    const uint64_t physical = address & 0x1FFFFFFFu;
    return physical + length <= g_psx_ram_size;
}

// The timing-model tail of the context (load and bus timing state), saved
// and put back whole by the uncharged calls.
constexpr size_t kTimingOffset = offsetof(CPUState, muldiv_ready_cycle);
constexpr size_t kTimingBytes = sizeof(CPUState) - kTimingOffset;

uint32_t call_guest(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0, uint32_t a1, uint32_t a2,
                    uint32_t a3) {
    uint32_t gpr[32];
    std::memcpy(gpr, cpu->gpr, sizeof gpr);
    const uint32_t pc = cpu->pc, hi = cpu->hi, lo = cpu->lo;
    cpu->gpr[31] = return_address;
    cpu->gpr[4] = a0, cpu->gpr[5] = a1, cpu->gpr[6] = a2, cpu->gpr[7] = a3;
    psx_snapshot_host_call_begin();
    psx_dispatch_call(cpu, target, return_address);
    const uint32_t v0 = cpu->gpr[2];
    std::memcpy(cpu->gpr, gpr, sizeof gpr);
    cpu->pc = pc, cpu->hi = hi, cpu->lo = lo;
    psx_snapshot_host_call_end();
    return v0;
}

struct ResidentCopy {
    uint32_t destination;
    const uint8_t* data;
    uint32_t length;
    int32_t lba;
};

int resident_cd_copy(void* user) {
    const ResidentCopy* copy = static_cast<const ResidentCopy*>(user);
    if (host_output()) return 0;
    return dma_host_cdrom_write(copy->destination, copy->data, copy->length, copy->lba);
}

}  // namespace

extern "C" {

uint32_t psx_mod_call_guest(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0, uint32_t a1,
                            uint32_t a2, uint32_t a3) {
    if (!cpu || host_output()) return 0;
    return call_guest(cpu, target, return_address, a0, a1, a2, a3);
}

uint32_t psx_mod_call_guest_uncharged_counted(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0,
                                              uint32_t a1, uint32_t a2, uint32_t a3, uint32_t limit, int* thawed,
                                              uint64_t* counted) {
    if (thawed) *thawed = 0;
    if (counted) *counted = 0;
    if (!cpu || host_output()) return 0;
    unsigned char timing[kTimingBytes];
    std::memcpy(timing, reinterpret_cast<const unsigned char*>(cpu) + kTimingOffset, kTimingBytes);
    PsxCycleFreezeRecord record{};
    // Inside another frozen or uncharged section the call simply runs in it.
    const bool started = psx_cycle_uncharged_begin(&record, limit) != 0;
    const uint32_t v0 = call_guest(cpu, target, return_address, a0, a1, a2, a3);
    if (started) {
        const uint64_t cycles = psx_cycle_uncharged_counted();
        const bool restored = psx_cycle_uncharged_end(&record) != 0;
        if (restored) std::memcpy(reinterpret_cast<unsigned char*>(cpu) + kTimingOffset, timing, kTimingBytes);
        if (thawed) *thawed = restored ? 0 : 1;
        if (counted) *counted = cycles;
    }
    return v0;
}

uint32_t psx_mod_call_guest_uncharged(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0,
                                      uint32_t a1, uint32_t a2, uint32_t a3, uint32_t limit, int* thawed) {
    return psx_mod_call_guest_uncharged_counted(cpu, target, return_address, a0, a1, a2, a3, limit, thawed, nullptr);
}

int psx_mod_resident_cd_read(uint32_t destination, const uint8_t* data, int32_t lba, uint32_t count) {
    if (count == 0 || count > 0x1FFFFFu || !data || (destination & 3u) || host_output()) return 0;
    ResidentCopy copy{destination, data, count * kSectorBytes, lba};
    return cdrom_resident_complete_read(lba, count, data + size_t(count - 1) * kSectorBytes, resident_cd_copy, &copy);
}

int psx_mod_resident_cd_sector(int32_t lba, const uint8_t* data) {
    if (!data || host_output()) return 0;
    return cdrom_resident_feed_sector(lba, data);
}

int psx_mod_dma_write_ram(uint32_t destination, const void* data, uint32_t length, int32_t source_lba) {
    if (host_output()) return 0;
    return dma_host_cdrom_write(destination, data, length, source_lba);
}

int psx_mod_host_write_ram(uint32_t address, const void* data, uint32_t length) {
    if (host_output() || (!data && length > 0) || !guest_ram_range(address, length)) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    while (done < length && ((address + done) & 3u)) {
        psx_host_write_byte(address + done, bytes[done]);
        ++done;
    }
    while (length - done >= 4) {
        const uint32_t word = uint32_t(bytes[done]) | uint32_t(bytes[done + 1]) << 8 |
                              uint32_t(bytes[done + 2]) << 16 | uint32_t(bytes[done + 3]) << 24;
        psx_host_write_word(address + done, word);
        done += 4;
    }
    for (; done < length; ++done) psx_host_write_byte(address + done, bytes[done]);
    return 1;
}

int psx_mod_spu_upload(uint32_t spu_address, uint32_t source, uint32_t length, int stop) {
    if ((source & 3u) || (length & 3u) || (spu_address & 7u) || host_output() || spu_address > 0x7FFFFu ||
        length > 0x80000u || !guest_ram_range(source, length)) {
        return 0;
    }
    spu_write(kSpuTransferAddress, uint16_t(spu_address / 8));
    const uint16_t control = uint16_t(spu_ctrl_read() & ~kSpuTransferModeBits);
    spu_write(kSpuControl, uint16_t(control | kSpuTransferDmaWrite));
    for (uint32_t at = 0; at < length; at += 4) spu_dma_write(psx_mod_read_word(source + at));
    if (stop) spu_write(kSpuControl, control);
    return 1;
}

int psx_mod_psyq_load_image(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t source) {
    if (width < 1 || width > 1024 || height < 1 || height > 512 || x >= 1024 || y >= 512 || (source & 3u) ||
        host_output()) {
        return 0;
    }
    const uint32_t words = (width * height + 1) / 2;
    if (!guest_ram_range(source, uint64_t(words) * 4)) return 0;
    gpu_set_gp0_source(source);
    gpu_write_gp1(0x04000000u);
    gpu_write_gp0(0x01000000u);
    gpu_write_gp0(0xA0000000u);
    gpu_write_gp0(x | y << 16);
    gpu_write_gp0(width | height << 16);
    for (uint32_t i = 0; i < words; ++i) {
        gpu_set_gp0_source(source + i * 4);
        gpu_write_gp0(psx_mod_read_word(source + i * 4));
    }
    // The SDK's loader leaves the GPU in CPU-to-GP0 DMA mode after a DMA
    // transfer, which it uses from 16 words on.
    if (width * height + 1 >= 32) gpu_write_gp1(0x04000002u);
    return 1;
}

int psx_mod_spu_sample_bank(uint32_t bank, const void* data, uint32_t length) {
    return host_output() ? 0 : spu_register_sample_bank(bank, data, length);
}

uint32_t psx_mod_spu_sample_bank_epoch(void) { return spu_sample_bank_epoch(); }

int psx_mod_spu_bind_voice_bank(uint32_t voice, uint32_t bank) {
    return host_output() ? 0 : spu_bind_next_voice_bank(voice, bank);
}

int psx_mod_spu_private_voice_play(uint32_t voice, uint32_t bank, const uint16_t registers[8], uint32_t mode) {
    return host_output() ? 0 : spu_private_voice_play(voice, bank, registers, mode);
}

void psx_mod_spu_private_voice_stop(uint32_t mask) {
    if (!host_output()) spu_private_voice_stop(mask);
}

int psx_mod_spu_private_voice_volume(uint32_t voice, int left, int right) {
    return host_output() ? 0 : spu_private_voice_volume(voice, left, right);
}

uint32_t psx_mod_spu_private_voice_active(void) { return spu_private_voice_active(); }

int psx_mod_spu_private_voice_claim(uint64_t owner, uint32_t mask) {
    return host_output() ? 0 : spu_private_voice_claim(owner, mask);
}

int psx_mod_spu_private_voice_release(uint64_t owner, uint32_t mask) {
    return host_output() ? 0 : spu_private_voice_release(owner, mask);
}

uint64_t psx_mod_spu_private_voice_owner(uint32_t voice) { return spu_private_voice_owner(voice); }

int psx_mod_spu_private_voice_play_owned(uint64_t owner, uint32_t voice, uint32_t bank, const uint16_t registers[8],
                                         uint32_t mode) {
    return host_output() ? 0 : spu_private_voice_play_owned(owner, voice, bank, registers, mode);
}

int psx_mod_spu_private_voice_stop_owned(uint64_t owner, uint32_t mask) {
    return host_output() ? 0 : spu_private_voice_stop_owned(owner, mask);
}

int psx_mod_spu_private_voice_volume_owned(uint64_t owner, uint32_t voice, int left, int right) {
    return host_output() ? 0 : spu_private_voice_volume_owned(owner, voice, left, right);
}

}  // extern "C"
