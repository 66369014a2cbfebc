// A machine for the sound processor library: the game machine with the
// library's game data at its addresses (the register base word on the real
// sound processor, the DMA register address words, a silent block), the
// register writes of the sound processor and the DMA controller logged in
// order through the bus trace hooks, reads of chosen sound processor
// registers answered by the test (a scripted double over its I/O range)
// and counted, and the routines of the library's other half, the
// interrupt service and the kernel answered by recording stand-ins.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "generated/game/game_machine.h"
#include "runtime/core/bus_hooks.h"
#include "runtime/core/machine_tables.h"
#include "runtime/spu/spu.h"

namespace Tamarind::test {

namespace spu {
constexpr uint32_t kRegs = 0x1F801C00u, kBase = 0x8009D4C8u;
constexpr uint32_t kPoll = 0x8009D4C0u, kXferStart = 0x8009D4C4u, kXferMode = 0x8009D4E0u;
constexpr uint32_t kUnitShift = 0x8009D4ECu, kBusy = 0x8009D4F8u, kCallback = 0x8009D4FCu;
constexpr uint32_t kSilent = 0x8009D504u, kDir = 0x8009D514u, kDmaAddr = 0x8009D518u, kDmaBlocks = 0x8009D51Cu;
constexpr uint32_t kMadr = 0x1F8010C0u, kBcr = 0x1F8010C4u, kChcr = 0x1F8010C8u, kDpcr = 0x1F8010F0u;
constexpr uint32_t kMemCtl = 0x1F801014u;
constexpr uint32_t kFormat = 0x800119C4u, kResetText = 0x800119D4u, kBusyText = 0x800119E4u;
constexpr uint32_t kFinalText = 0x800119F8u;
// Register offsets.
enum : uint32_t {
    kMainL = 0x180, kMainR = 0x182, kRevOutL = 0x184, kRevOutR = 0x186, kKeyOnLo = 0x188, kKeyOnHi = 0x18A,
    kKeyOffLo = 0x18C, kKeyOffHi = 0x18E, kNoiseLo = 0x194, kNoiseHi = 0x196, kXferAddr = 0x1A6,
    kXferData = 0x1A8, kControl = 0x1AA, kXferControl = 0x1AC, kStatus = 0x1AE, kCdL = 0x1B0, kCdR = 0x1B2,
    kExtL = 0x1B4, kExtR = 0x1B6,
};
// Routines.
constexpr uint32_t kNoise = 0x80074600u, kCommon = 0x80074624u, kStopMode = 0x800749B8u;
constexpr uint32_t kReset = 0x80074A48u, kPioWrite = 0x80074F90u, kDmaDone = 0x800752D4u;
constexpr uint32_t kDmaReadGo = 0x80075480u, kDmaControl = 0x80075670u;
// Callees outside (the library's other half, the kernel).
constexpr uint32_t kVoiceBits = 0x800768E4u, kPrint = 0x80058E6Cu, kDeliverEvent = 0x80067774u;
constexpr uint32_t kLeftModes = 0x80011984u, kRightModes = 0x800119A4u;
constexpr uint32_t kBusyGet = 0x80076280u, kBusySet = 0x80076254u, kAlloc = 0x80076290u, kFree = 0x80075CE0u;
constexpr uint32_t kXferModeSet = 0x80076184u, kXferAddrSet = 0x800761B8u, kXferStartCall = 0x800761F4u;
// Bank slot tables.
constexpr uint32_t kSlotState = 0x8010EB94u, kSlotCount = 0x8012B2D8u, kSlotSize = 0x8012B298u;
constexpr uint32_t kSlotAddr = 0x8012B2DCu, kSlotSource = 0x8012B324u, kSlotHeaders = 0x800DE764u;
constexpr uint32_t kSlotPrograms = 0x800DE6FCu, kSlotTones = 0x800DE7A8u, kProgramLimit = 0x800ED4FCu;
constexpr uint32_t kBankOpen = 0x8006F54Cu, kBankOpenAlloc = 0x8006F4B0u, kBankOpenAt = 0x8006F4E4u;
constexpr uint32_t kBankOpenAt2 = 0x8006F518u, kBankUpload = 0x800732D8u, kBankOpenUpload = 0x8007327Cu;
constexpr uint32_t kBankClose = 0x800731ECu;
}  // namespace spu

class SpuMachine : public GameMachine {
public:
    struct Access {
        uint32_t address, value;  // physical; 16-bit registers, 32-bit DMA words
        bool operator==(const Access& o) const { return address == o.address && value == o.value; }
    };

protected:
    void SetUp() override {
        GameMachine::SetUp();
        s_self = this;
        set_word(spu::kBase, spu::kRegs);
        set_word(0x8009D4CCu, spu::kMadr);
        set_word(0x8009D4D0u, spu::kBcr);
        set_word(0x8009D4D4u, spu::kChcr);
        set_word(0x8009D4D8u, spu::kDpcr);
        set_word(0x8009D4DCu, spu::kMemCtl);
        for (uint32_t i = 0; i < 16; ++i) set_byte(spu::kSilent + i, static_cast<uint8_t>(0xA0 + i));
        stub(spu::kPrint, [this](CPUState& c) {
            prints.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
            c.gpr[PSX_REG_V0] = 0x1234u;
        });
        stub(spu::kDeliverEvent, [this](CPUState& c) {
            events.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
            c.gpr[PSX_REG_V0] = 1;
        });
        // The voice-bit pair routine of the library's other half, as it is
        // described: high then low register read, then the change.
        stub(spu::kVoiceBits, [this](CPUState& c) {
            const uint32_t op = c.gpr[PSX_REG_A0], m = c.gpr[PSX_REG_A1] & 0xFFFFFFu;
            const uint32_t lo = spu::kRegs + 2 * c.gpr[PSX_REG_A2], hi = spu::kRegs + 2 * c.gpr[PSX_REG_A3];
            voice_bit_calls.push_back({c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
            uint32_t t = psx_read_half(lo) | ((psx_read_half(hi) << 16) & 0xFF0000u);
            if (op == 1) {
                t |= m;
                psx_write_half(lo, static_cast<uint16_t>(psx_read_half(lo) | m));
                psx_write_half(hi, static_cast<uint16_t>(psx_read_half(hi) | (m >> 16)));
            } else if (op == 0) {
                t &= ~m;
                psx_write_half(lo, static_cast<uint16_t>(psx_read_half(lo) & ~m));
                psx_write_half(hi, static_cast<uint16_t>(psx_read_half(hi) & ~(m >> 16)));
            }
            c.gpr[PSX_REG_V0] = t & 0xFFFFFFu;
        });
        static const PsxBusTraceHooks hooks = {nullptr, log_write, nullptr};
        psx_bus_set_trace_hooks(&hooks);
    }
    void TearDown() override {
        psx_bus_set_trace_hooks(nullptr);
        s_self = nullptr;
        s_answer = nullptr;
        s_reads.clear();
        GameMachine::TearDown();
    }

    // The transfer and allocation services of the library's other half as
    // the bank routines use them: the transfer word (1: no transfer
    // outstanding) tested and set, sound RAM handed out from `next` up in
    // the order asked (or refused), blocks freed, and the upload's calls
    // recorded.
    void install_bank_services() {
        stub(spu::kBusyGet, [this](CPUState& c) { c.gpr[PSX_REG_V0] = word(spu::kBusy) == 0 ? 1u : 0u; });
        stub(spu::kBusySet, [this](CPUState& c) { set_word(spu::kBusy, c.gpr[PSX_REG_A0] == 1 ? 0u : 1u); });
        stub(spu::kAlloc, [this](CPUState& c) {
            allocations.push_back(c.gpr[PSX_REG_A0]);
            if (refuse_allocation) {
                c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
                return;
            }
            c.gpr[PSX_REG_V0] = next_sound_address;
            next_sound_address += c.gpr[PSX_REG_A0];
        });
        for (uint32_t target : {spu::kFree, spu::kXferModeSet, spu::kXferAddrSet, spu::kXferStartCall})
            stub(target, [this, target](CPUState& c) {
                service_calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
                c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A1];
            });
        set_word(spu::kBusy, 1);
    }
    struct ServiceCall {
        uint32_t target, a0, a1;
    };
    std::vector<ServiceCall> service_calls;
    std::vector<uint32_t> allocations;
    uint32_t next_sound_address = 0x1010;
    bool refuse_allocation = false;

    // Reads of the sound processor's register at an offset answered by the
    // test (nullopt: the real processor answers); every read is counted.
    void answer_reads(std::function<std::optional<uint16_t>(uint32_t offset)> answer) {
        s_answer = std::move(answer);
        std::vector<PsxIoRange> ranges;
        for (uint32_t a = PSX_IO_PAGE; a < PSX_IO_PAGE + PSX_IO_PAGE_SIZE; a += 4) {
            const PsxIoRange* r = psx_bus_io_range_at(a);
            if (!r || (!ranges.empty() && ranges.back().base == r->base)) continue;
            ranges.push_back(*r);
            if (r->base <= spu::kRegs && spu::kRegs < r->base + r->size) {
                s_spu_read = r->read;
                ranges.back().read = scripted_read;
            }
        }
        ASSERT_EQ(psx_bus_set_io_ranges(ranges.data(), static_cast<uint32_t>(ranges.size())), 1);
    }
    static int reads_of(uint32_t offset) { return s_reads[offset]; }

    uint16_t reg(uint32_t offset) const { return static_cast<uint16_t>(psx_read_half(spu::kRegs + offset)); }
    static void set_reg(uint32_t offset, uint16_t v) { psx_write_half(spu::kRegs + offset, v); }

    // The logged writes to sound processor registers [lo, hi) (offsets).
    std::vector<Access> writes_to(uint32_t lo, uint32_t hi) const {
        std::vector<Access> out;
        for (const Access& w : writes)
            if (w.address >= spu::kRegs + lo && w.address < spu::kRegs + hi) out.push_back(w);
        return out;
    }
    std::vector<Access> spu_writes() const { return writes_to(0, 0x400); }
    static Access at(uint32_t offset, uint32_t value) { return {spu::kRegs + offset, value}; }
    uint8_t sound_ram(uint32_t a) const { return spu_get_ram()[a]; }

    struct Pair {
        uint32_t a0, a1;
    };
    std::vector<Access> writes;
    std::vector<Pair> prints, events, voice_bit_calls;

private:
    static void log_write(uint32_t address, uint32_t value, int width) {
        if (!s_self) return;
        const uint32_t p = address & 0x1FFFFFFFu;
        if (p >= spu::kRegs && p < spu::kRegs + 0x400 && width == 2)
            s_self->writes.push_back({p, value & 0xFFFFu});
        else if (((p >= 0x1F8010C0u && p < 0x1F8010D0u) || p == spu::kDpcr || p == spu::kMemCtl) && width == 4)
            s_self->writes.push_back({p, value});
    }
    static int scripted_read(uint32_t address, unsigned width, uint32_t* value) {
        const uint32_t off = (address & 0x1FFFFFFFu) - spu::kRegs;
        if (width == 2 && off < 0x400) {
            ++s_reads[off];
            if (s_answer) {
                if (const std::optional<uint16_t> v = s_answer(off)) {
                    *value = *v;
                    return 1;
                }
            }
        }
        return s_spu_read(address, width, value);
    }

    static inline SpuMachine* s_self = nullptr;
    static inline std::function<std::optional<uint16_t>(uint32_t)> s_answer;
    static inline std::map<uint32_t, int> s_reads;
    static inline int (*s_spu_read)(uint32_t, unsigned, uint32_t*) = nullptr;
};

}  // namespace Tamarind::test
