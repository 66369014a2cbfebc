// A machine for the sound library's voice layer: the game machine with the
// layer's work areas at their addresses, the register base pointer on the
// real sound processor, one sound data slot as the middle layer's opener
// leaves it (program, header and tone tables, state byte), a synthetic
// pitch table, the sound processor library and the interrupt service's
// table entry answered by recording stand-ins, the processor's register
// writes logged in order through the bus trace hooks, and envelope levels
// answered per voice by a wrapper of its I/O range when a test asks.
#pragma once

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "generated/game/game_machine.h"
#include "runtime/core/bus_hooks.h"
#include "runtime/core/machine_tables.h"
#include "runtime/spu/spu.h"

namespace Tamarind::test {

namespace snd {
constexpr uint32_t kRegsPtr = 0x8009D274u, kRegs = 0x1F801C00u;
constexpr uint32_t kVoiceTemplate = 0x8009D3FCu, kCommonTemplate = 0x8009D40Cu;
constexpr uint32_t kPitchTable = 0x8009D278u;
constexpr uint32_t kVideoMode = 0x8009D438u, kTickMode = 0x8009D444u, kNoTimer = 0x8009D448u;
constexpr uint32_t kTickRate = 0x80129E94u, kBusy = 0x800ED4F8u, kProgramLimit = 0x800ED4FCu;
constexpr uint32_t kMono = 0x800EB100u, kVoiceCount = 0x8010EA38u;
constexpr uint32_t kLastChannel = 0x8010EB8Au, kCurVoice = 0x8010EB8Eu;
constexpr uint32_t kSeqCount = 0x8012B270u, kChannels = 0x8012B274u, kSeqTable = 0x8012A9F0u;
constexpr uint32_t kKoffLo = 0x8012B368u, kKoffHi = 0x8012B36Cu, kKonLo = 0x800CE29Cu, kKonHi = 0x800CE2A0u;
constexpr uint32_t kReverbLo = 0x800CE2A4u, kReverbHi = 0x800CE2A8u;
constexpr uint32_t kSilenceIndex = 0x8009E768u, kSilence = 0x8009E76Cu, kSweepInhibit = 0x8010EBA8u;
constexpr uint32_t kSlotState = 0x8010EB94u, kSlotSize = 0x8012B298u, kSlotAddr = 0x8012B2DCu;
constexpr uint32_t kXferLeft = 0x8009D26Cu, kXferSlot = 0x8009D270u;
constexpr uint32_t kSlotPrograms = 0x800DE6FCu, kSlotHeaders = 0x800DE764u, kSlotTones = 0x800DE7A8u;
constexpr uint32_t kPrograms = 0x8010D52Cu, kHeader = 0x8010D534u, kTones = 0x8010D53Cu;
constexpr uint32_t kEnv2Offset = 0x800DE7A4u;
// Request block.
constexpr uint32_t kRqNote = 0x8010EB76u, kRqVelocity = 0x8010EB78u, kRqPan = 0x8010EB79u;
constexpr uint32_t kRqProgram = 0x8010EB7Au, kRqBlock = 0x8010EB7Bu, kRqSlot = 0x8010EB75u;
constexpr uint32_t kRqProgVol = 0x8010EB7Eu, kRqProgPan = 0x8010EB7Fu, kRqTone = 0x8010EB80u;
constexpr uint32_t kRqToneVol = 0x8010EB81u, kRqTonePan = 0x8010EB82u, kRqPriority = 0x8010EB83u;
constexpr uint32_t kRqCentre = 0x8010EB84u, kRqCentreFine = 0x8010EB85u, kRqMode = 0x8010EB88u;
constexpr uint32_t kRqSample = 0x8010EB8Cu;
constexpr uint32_t shadow(uint32_t v) { return 0x8009E0F0u + 16u * v; }
constexpr uint32_t dirty(uint32_t v) { return 0x8009E270u + v; }
constexpr uint32_t voice(uint32_t v) { return 0x8009E288u + 52u * v; }
// Voice record fields.
enum : uint32_t {
    kSample = 0x00, kAge = 0x02, kPitch = 0x04, kLevel = 0x06, kVelocity = 0x08, kPan = 0x0A, kNote = 0x0C,
    kOwner = 0x0E, kBlock = 0x10, kProgram = 0x12, kTone = 0x14, kSlot = 0x16, kPriority = 0x18, kState = 0x1B,
    kVolRamp = 0x1C, kPanRamp = 0x28,
};
// Callees outside the layer.
constexpr uint32_t kIrqInit = 0x800686B0u, kSpuInitReset = 0x80075D5Cu, kSpuInitKeep = 0x80073B18u;
constexpr uint32_t kSpuAllocInit = 0x80076130u, kSpuXferMode = 0x80076184u, kSpuXferAddr = 0x800761B8u;
constexpr uint32_t kSpuXferWait = 0x80076254u, kSpuWrite = 0x80076558u, kSpuNoise = 0x80074600u;
constexpr uint32_t kIrqServiceReset = 0x80FE0100u;  // the interrupt service table's +0x0C
// The layer's entries the tests call.
constexpr uint32_t kStartUp = 0x8006EA98u, kStartUpKeep = 0x8006EAB8u, kVoiceStart = 0x8006B430u;
constexpr uint32_t kSlotSetUp = 0x8006EAD8u, kVoiceReset = 0x8006E598u, kFlush = 0x8006BD5Cu;
constexpr uint32_t kTransfer = 0x80069404u, kSelect = 0x8006E7A4u, kAllocate = 0x80069574u;
constexpr uint32_t kNoteOn = 0x8006C120u, kNoteOff = 0x8006C72Cu, kDirectNote = 0x8006C938u;
constexpr uint32_t kDirectNoteOff = 0x8006CA24u, kEffect = 0x8006D4EC, kKeyOnVoice = 0x8006DAF8u;
constexpr uint32_t kKeyOffIf = 0x8006D8DCu, kKeyOff = 0x8006DEECu;
constexpr uint32_t kTickSetUp = 0x8006ECB8u;

// One sound data slot's tables (slot 3 unless a test says otherwise).
constexpr uint32_t kProgramTable = 0x80150000u, kSlotHeader = 0x80150800u, kToneTable = 0x80151000u;
constexpr uint32_t kSlotNumber = 3;
}  // namespace snd

// A tone entry of the tone table.
struct Tone {
    uint8_t priority = 10, mode = 0, volume = 127, pan = 64, centre = 60, centre_fine = 0, lowest = 0,
            highest = 127;
    uint8_t bend_down = 2, bend_up = 2;
    uint16_t env1 = 0x80FF, env2 = 0x5FC8;
    uint8_t sample = 1;
};

class SoundMachine : public GameMachine {
public:
    struct RegWrite {
        uint32_t address, value;
        bool operator==(const RegWrite& o) const { return address == o.address && value == o.value; }
    };

protected:
    struct Call {
        uint32_t target, a0, a1;
    };
    void SetUp() override {
        GameMachine::SetUp();
        s_self = this;
        set_word(snd::kRegsPtr, snd::kRegs);
        for (uint32_t i = 0; i < 192; ++i)
            set_half(snd::kPitchTable + 2 * i, static_cast<uint16_t>(0x1000 + 0x40 * (i / 16) + 2 * (i % 16)));
        set_word(0x8009D1ECu, kIrqTable);
        set_word(kIrqTable + 0x0C, snd::kIrqServiceReset);
        set_word(0x8009D200u, 0);
        for (uint32_t target : {snd::kIrqServiceReset, snd::kSpuInitReset, snd::kSpuInitKeep, snd::kSpuAllocInit,
                                snd::kSpuXferMode, snd::kSpuXferAddr, snd::kSpuXferWait, snd::kSpuWrite,
                                snd::kSpuNoise})
            stub(target, [this, target](CPUState& c) {
                calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
                c.gpr[PSX_REG_V0] = 0;
            });
        static const PsxBusTraceHooks hooks = {nullptr, log_write, nullptr};
        psx_bus_set_trace_hooks(&hooks);
    }
    void TearDown() override {
        psx_bus_set_trace_hooks(nullptr);
        s_self = nullptr;
        GameMachine::TearDown();
    }

    // The voice layer started (24 voices, registers written), the log of
    // its writes and calls then emptied.
    void start_voices(uint32_t count = 24) {
        call_routine(snd::kVoiceStart, count);
        writes.clear();
        calls.clear();
    }

    // Slot s ready (state 1) with program 0 of `tones.size()` tones in tone
    // block `block`, program volume and pan, slot volume 127, two tone
    // blocks, and sample k starting at sound RAM 0x1000 + 0x100 k (units of
    // 8 bytes: 0x200 + 0x20 k).
    void open_slot(const std::vector<Tone>& tones, uint32_t s = snd::kSlotNumber, uint8_t block = 1,
                   uint8_t program_volume = 127, uint8_t program_pan = 64, uint8_t state = 1) {
        set_word(snd::kSlotPrograms + 4 * s, snd::kProgramTable);
        set_word(snd::kSlotHeaders + 4 * s, snd::kSlotHeader);
        set_word(snd::kSlotTones + 4 * s, snd::kToneTable);
        set_byte(snd::kSlotState + s, state);
        set_half(snd::kProgramLimit, 0x80);
        for (uint32_t p = 0; p < 0x80; ++p) {
            const uint32_t e = snd::kProgramTable + 16 * p;
            set_byte(e + 0, static_cast<uint8_t>(tones.size()));
            set_byte(e + 1, program_volume);
            set_byte(e + 4, program_pan);
            set_byte(e + 8, block);
            set_half(e + 0x0C, static_cast<uint16_t>(0x200 + 0x20 * (2 * p + 1)));
            set_half(e + 0x0E, static_cast<uint16_t>(0x200 + 0x20 * (2 * p + 2)));
        }
        set_half(snd::kSlotHeader + 0x12, 2);
        set_byte(snd::kSlotHeader + 0x18, 127);
        for (size_t t = 0; t < tones.size(); ++t) set_tone(block, static_cast<uint32_t>(t), tones[t]);
    }
    void set_tone(uint32_t block, uint32_t t, const Tone& tone) {
        const uint32_t e = snd::kToneTable + 32 * (16 * block + t);
        const uint8_t bytes[8] = {tone.priority, tone.mode,   tone.volume, tone.pan,
                                  tone.centre,   tone.centre_fine, tone.lowest, tone.highest};
        for (uint32_t i = 0; i < 8; ++i) set_byte(e + i, bytes[i]);
        set_byte(e + 0x0C, tone.bend_down);
        set_byte(e + 0x0D, tone.bend_up);
        set_half(e + 0x10, tone.env1);
        set_half(e + 0x12, tone.env2);
        set_byte(e + 0x16, tone.sample);
    }

    // Sequence slots laid out by the layer in a work area of the test.
    void lay_out_channels(uint32_t slots = 2, uint32_t channels = 16) {
        call_routine(snd::kSlotSetUp, kWorkArea, slots, channels);
    }
    static uint32_t channel_record(uint32_t id) { return kWorkArea + 16u * 0xACu * (id & 0xFF) + 0xACu * (id >> 8); }

    // The note-on routine with the velocity and pan stack arguments.
    uint32_t note_on(uint32_t channel, uint32_t slot, uint32_t program, uint32_t note, uint32_t velocity,
                     uint32_t pan = 64) {
        stack_args({velocity, pan});
        return call_routine(snd::kNoteOn, channel, slot, program, note);
    }
    void stack_args(std::initializer_list<uint32_t> words) {
        uint32_t a = ctx.gpr[PSX_REG_SP] + 16;
        for (uint32_t w : words) {
            set_word(a, w);
            a += 4;
        }
    }

    // Envelope levels the sound processor answers for the voices (the real
    // processor's for a voice left unset).
    void answer_levels(const std::array<std::optional<uint16_t>, 24>& levels) {
        s_levels = levels;
        std::vector<PsxIoRange> ranges;
        for (uint32_t a = PSX_IO_PAGE; a < PSX_IO_PAGE + PSX_IO_PAGE_SIZE; a += 4) {
            const PsxIoRange* r = psx_bus_io_range_at(a);
            if (!r || (!ranges.empty() && ranges.back().base == r->base)) continue;
            ranges.push_back(*r);
            if (r->base == snd::kRegs) {
                s_spu_read = r->read;
                ranges.back().read = level_read;
            }
        }
        ASSERT_EQ(psx_bus_set_io_ranges(ranges.data(), static_cast<uint32_t>(ranges.size())), 1);
    }

    // The register writes of the sound processor's voice or key registers.
    std::vector<RegWrite> writes_to(uint32_t lo, uint32_t hi) const {
        std::vector<RegWrite> out;
        for (const RegWrite& w : writes)
            if (w.address >= lo && w.address < hi) out.push_back(w);
        return out;
    }
    uint16_t voice_half(uint32_t v, uint32_t field) const { return half(snd::voice(v) + field); }
    void set_voice_half(uint32_t v, uint32_t field, uint16_t value) { set_half(snd::voice(v) + field, value); }
    std::vector<Call> calls_to(uint32_t target) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    }

    static constexpr uint32_t kWorkArea = 0x80160000u;
    std::vector<Call> calls;
    std::vector<RegWrite> writes;

private:
    static void log_write(uint32_t address, uint32_t value, int width) {
        if (s_self && (address & 0x1FFFFFFFu) >= snd::kRegs && (address & 0x1FFFFFFFu) < snd::kRegs + 0x400 &&
            width == 2)
            s_self->writes.push_back({address & 0x1FFFFFFFu, value & 0xFFFFu});
    }
    static int level_read(uint32_t address, unsigned width, uint32_t* value) {
        const uint32_t off = address - snd::kRegs;
        if (width == 2 && off < 24 * 16 && (off & 15u) == 0xC && s_levels[off / 16]) {
            *value = *s_levels[off / 16];
            return 1;
        }
        return s_spu_read(address, width, value);
    }

    static inline SoundMachine* s_self = nullptr;
    static inline std::array<std::optional<uint16_t>, 24> s_levels{};
    static inline int (*s_spu_read)(uint32_t, unsigned, uint32_t*) = nullptr;
};

}  // namespace Tamarind::test
