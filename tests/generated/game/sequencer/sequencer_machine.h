// A machine for the sound library's sequencer: the game machine with 16
// sequence slots of one record at 0x80129EA0 as the voice layer's slot
// set-up lays them out, the tick rate 60, the controller table of the
// game's read-only data written by the test, and every callee outside the
// sequencer (the voice layer, the interrupt service, the tone-edit and
// reverb routines, the print) answered by recording stand-ins. The voice
// layer's volume setter and reader act on the record's volume pair as the
// layer does (clamped to 0x7F), so fades read back what they set.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "generated/game/game_machine.h"

namespace Tamarind::test {

namespace seq {
constexpr uint32_t kWorkArea = 0x80129EA0u, kSlotTable = 0x8012A9F0u, kRecordBytes = 0xACu;
constexpr uint32_t kOpenMask = 0x8010EB68u, kTickRate = 0x80129E94u, kBusy = 0x800ED4F8u;
constexpr uint32_t kSlotCount = 0x8012B270u, kRecordsPerSlot = 0x8012B274u, kCallbacks = 0x8012AA70u;
constexpr uint32_t kRateCode = 0x8009D444u, kNoTimer = 0x8009D448u;
constexpr uint32_t kFrameCount = 0x8009D42Cu, kTickIrq = 0x8009D430u, kHalfRate = 0x8009D434u;
constexpr uint32_t kPrevVblank = 0x8009D43Cu, kToggle = 0x8009D440u;
constexpr uint32_t kControllerTable = 0x80011710u;
// Record fields.
enum : uint32_t {
    kChainSeq = 0x00, kPos = 0x04, kStart = 0x08, kSaved = 0x0C, kLoopSet = 0x10, kStatus = 0x11,
    kChannel = 0x12, kParam1 = 0x13, kParam2 = 0x14, kFunc = 0x15, kSelector = 0x16, kPan = 0x17,
    kLoopStart = 0x27, kLoopCount = 0x28, kParamCount = 0x29, kFuncCount = 0x2A, kPlayState = 0x2B,
    kProgram = 0x2C, kChainSlot = 0x3C, kFadeGate = 0x3E, kFadeAmount = 0x40, kFadeInterval = 0x42,
    kRampInterval = 0x44, kPlayCount = 0x46, kPasses = 0x48, kResolution = 0x4A, kBank = 0x4C, kVolume = 0x4E,
    kCountdown = 0x6E, kStep = 0x70, kStep0 = 0x72, kVolL = 0x74, kVolR = 0x76, kFadeL = 0x78, kFadeR = 0x7A,
    kDelta0 = 0x7C, kElapsed = 0x80, kTempo0 = 0x84, kDelta = 0x88, kTempo = 0x8C, kFlags = 0x90,
    kFadeCount = 0x98, kRampCount = 0xA0, kRampTarget = 0xA4, kVelocity = 0xA8,
};
// Entries.
constexpr uint32_t kTickSetUp = 0x8006EE38u, kTickSetUpOwn = 0x8006F0C8u, kTickSetUpFrame = 0x8006F0E8u;
constexpr uint32_t kTickShutdown = 0x8006F108u, kVblankHandler = 0x8006F1CCu, kHalvingHandler = 0x8006F200u;
constexpr uint32_t kSetUpRecord = 0x8006F9E0u, kOpen = 0x8006FD0Cu, kInterpreter = 0x8006FDD8u;
constexpr uint32_t kDecoder = 0x8006FEECu, kNote = 0x8007019Cu, kProgramChange = 0x800702B4u;
constexpr uint32_t kController = 0x80070330u, kLoopValue = 0x80070AFCu, kSelectorByte = 0x80070C30u;
constexpr uint32_t kParamByte1 = 0x80070D78u, kParamByte2 = 0x80070DF4u;
constexpr uint32_t kBendEvent = 0x8007171Cu, kMeta = 0x800717CCu, kDeltaReader = 0x80071B20u, kRestart = 0x800720E4u;
constexpr uint32_t kPlay = 0x80072308u, kPlaySlot = 0x80072408u, kPlayAny = 0x80072440u, kStartRequest = 0x80072478u;
constexpr uint32_t kKeyOnEntry = 0x800726C8u, kResetHandler = 0x80072708u, kResetSlot = 0x80072874u;
constexpr uint32_t kResetAny = 0x8007289Cu, kPass = 0x800728C8u, kStopHandler = 0x80072B3Cu;
constexpr uint32_t kPlayStateClear = 0x80072BDCu, kRamp = 0x80072C40u, kFadeOut = 0x80072E20u;
constexpr uint32_t kPlayStateSet = 0x80073148u, kPassInterpreter = 0x800733A8u, kSlotReset = 0x800733D4u;
constexpr uint32_t kSlotResetEntry = 0x80073550u, kSlotResetEntry2 = 0x80073574u, kFadeIn = 0x80073598u;
constexpr uint32_t kStopRequest = 0x80073958u, kStopSlot = 0x80073A30u, kStopAny = 0x80073A58u;
// Controller cases (entries of the handler's shared body).
constexpr uint32_t kCaseBank = 0x800703DCu, kCaseDataEntry = 0x800703F4u, kCaseVolume = 0x80070414u;
constexpr uint32_t kCasePan = 0x80070464u, kCaseProgramByte = 0x800704B0u, kCaseEnvelope = 0x8007050Cu;
constexpr uint32_t kCaseTones = 0x80070538u, kCaseReverb = 0x80070558u, kCaseLoopValue = 0x8007056Cu;
constexpr uint32_t kCaseSelector = 0x8007058Cu, kCaseParam1 = 0x800705ACu, kCaseParam2 = 0x800705CCu;
constexpr uint32_t kCaseChannelReset = 0x800705ECu, kCaseNone = 0x80070608u;
// Callees outside the sequencer.
constexpr uint32_t kKeyOn = 0x8006C120u, kKeyOff = 0x8006C72Cu, kVolumeSet = 0x8006CA60u;
constexpr uint32_t kVolumeGet = 0x8006CBE0u, kRelease = 0x8006CCF8u, kBend = 0x8006BC6Cu;
constexpr uint32_t kProgramVolume = 0x8006CE4Cu, kVoicesVolume = 0x8006CFDCu, kKeyOnPass = 0x8006BD5Cu;
constexpr uint32_t kIrqHandler = 0x800686E0u, kFrameRoutine = 0x80068740u, kPrint = 0x80058E6Cu;
constexpr uint32_t kDataEntry = 0x80070E70u, kTonesByte = 0x800708C8u, kChannelReset = 0x80070A30u;
constexpr uint32_t kEnvelopeOn = 0x800720D0u, kEnvelopeOff = 0x800722F8u, kReverbDepth = 0x8006F360u;
// Controller numbers of the table the tests write.
enum : uint8_t {
    kCtlBank = 0, kCtlDataEntry = 6, kCtlVolume = 7, kCtlPan = 10, kCtlProgramByte = 11, kCtlEnvelope = 12,
    kCtlTones = 13, kCtlReverb = 91, kCtlLoopValue = 98, kCtlSelector = 99, kCtlParam1 = 100,
    kCtlParam2 = 101, kCtlChannelReset = 121,
};
constexpr uint32_t record(uint32_t slot) { return kWorkArea + kRecordBytes * slot; }
// Sequence data: the header (format byte, version, resolution, tempo in
// microseconds per quarter note), then the first delta time and events.
inline std::vector<uint8_t> header(uint32_t resolution, uint32_t tempo, uint8_t format = 0x53, uint8_t version = 1) {
    return {format, 0, 0, 0, 0, 0, 0, version, static_cast<uint8_t>(resolution >> 8),
            static_cast<uint8_t>(resolution), static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
            static_cast<uint8_t>(tempo), 0, 0};
}
}  // namespace seq

class SequencerMachine : public GameMachine {
public:
    // A call of a stand-in: its address, a0..a3 and the caller's stack words
    // at sp+16 and sp+20.
    struct Call {
        uint32_t target, a0, a1, a2, a3, s16, s20;
        bool operator==(const Call& o) const {
            return target == o.target && a0 == o.a0 && a1 == o.a1 && a2 == o.a2 && a3 == o.a3 && s16 == o.s16 &&
                   s20 == o.s20;
        }
    };

protected:
    void SetUp() override {
        GameMachine::SetUp();
        for (uint32_t target : {seq::kKeyOn, seq::kKeyOff, seq::kRelease, seq::kBend, seq::kProgramVolume,
                                seq::kVoicesVolume, seq::kFrameRoutine, seq::kPrint, seq::kDataEntry,
                                seq::kTonesByte, seq::kChannelReset, seq::kEnvelopeOn, seq::kEnvelopeOff,
                                seq::kReverbDepth})
            stub(target, [this, target](CPUState& c) { log_call(target, c); });
        stub(seq::kKeyOnPass, [this](CPUState& c) {
            log_call(seq::kKeyOnPass, c);
            busy_seen.push_back(word(seq::kBusy));
        });
        // The volume pair of a key's record: stored, clamped to 0x7F.
        stub(seq::kVolumeSet, [this](CPUState& c) {
            log_call(seq::kVolumeSet, c);
            const uint32_t rec = key_record(c.gpr[PSX_REG_A0]);
            for (uint32_t side = 0; side < 2; ++side) {
                const uint16_t v = static_cast<uint16_t>(c.gpr[PSX_REG_A1 + side]);
                set_half(rec + seq::kVolL + 2 * side, v > 0x7F ? 0x7F : v);
            }
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] & 0xFFFF;
        });
        stub(seq::kVolumeGet, [this](CPUState& c) {
            log_call(seq::kVolumeGet, c);
            const uint32_t rec = key_record(c.gpr[PSX_REG_A0]);
            set_half(c.gpr[PSX_REG_A1], half(rec + seq::kVolL));
            set_half(c.gpr[PSX_REG_A2], half(rec + seq::kVolR));
        });
        // The interrupt service's handler table: the handler installed
        // before comes back.
        stub(seq::kIrqHandler, [this](CPUState& c) {
            log_call(seq::kIrqHandler, c);
            uint32_t& h = handlers[c.gpr[PSX_REG_A0]];
            c.gpr[PSX_REG_V0] = h;
            h = c.gpr[PSX_REG_A1];
        });
        set_word(seq::kTickRate, 60);
        set_word(seq::kOpenMask, 0);
        set_word(seq::kBusy, 0);
        call_routine(0x8006EAD8u, seq::kWorkArea, 16, 1);
        calls.clear();
    }

    // A call's argument registers.
    static bool args_are(const Call& c, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
        return c.a0 == a0 && c.a1 == a1 && c.a2 == a2 && c.a3 == a3;
    }
    // The stand-ins' calls to one target.
    std::vector<Call> calls_to(uint32_t target) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    }

    // The controller table: every number the no-action case but those
    // the test maps (the numbers of seq::kCtl*).
    void write_controller_table() {
        std::array<uint32_t, 122> t;
        t.fill(seq::kCaseNone);
        t[seq::kCtlBank] = seq::kCaseBank;
        t[seq::kCtlDataEntry] = seq::kCaseDataEntry;
        t[seq::kCtlVolume] = seq::kCaseVolume;
        t[seq::kCtlPan] = seq::kCasePan;
        t[seq::kCtlProgramByte] = seq::kCaseProgramByte;
        t[seq::kCtlEnvelope] = seq::kCaseEnvelope;
        t[seq::kCtlTones] = seq::kCaseTones;
        t[seq::kCtlReverb] = seq::kCaseReverb;
        t[seq::kCtlLoopValue] = seq::kCaseLoopValue;
        t[seq::kCtlSelector] = seq::kCaseSelector;
        t[seq::kCtlParam1] = seq::kCaseParam1;
        t[seq::kCtlParam2] = seq::kCaseParam2;
        t[seq::kCtlChannelReset] = seq::kCaseChannelReset;
        for (uint32_t n = 0; n + 1 < t.size(); ++n) set_word(seq::kControllerTable + 4 * n, t[n]);
        set_text_word(seq::kControllerTable + 4 * 121, t[121]);
    }

    void put_bytes(uint32_t a, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) set_byte(a++, b);
    }
    uint32_t flags(uint32_t slot) const { return word(seq::record(slot) + seq::kFlags); }
    void set_flags(uint32_t slot, uint32_t v) { set_word(seq::record(slot) + seq::kFlags, v); }

    std::vector<Call> calls;
    std::vector<uint32_t> busy_seen;
    std::map<uint32_t, uint32_t> handlers;

private:
    // The record a key names: its low byte the slot, the next the sequence.
    uint32_t key_record(uint32_t key) const {
        return word(seq::kSlotTable + 4 * (key & 0xFF)) + seq::kRecordBytes * ((key >> 8) & 0xFF);
    }
    void log_call(uint32_t target, const CPUState& c) {
        const uint32_t sp = c.gpr[PSX_REG_SP];
        calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                         word(sp + 16), word(sp + 20)});
    }
};

}  // namespace Tamarind::test
