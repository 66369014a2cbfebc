// The sound library's voice layer over guest data the input makes: the
// voice count, a program entry, the slot header's tone block limit, 16
// tone entries, the channel's velocity divisors, the pitch table's first
// rows and the voice records' fields, then requests through the note-on,
// the note off, the sound effect start, the key-on of a chosen voice and
// the flush, each a guest call with a step limit. Guest data of any value
// stays guest behaviour: no host fault, no write outside guest memory.
#include <cstdint>

#include "generated/game/sound/sound_machine.h"
#include "fresh_machine.h"
#include "harness.h"

namespace {

using namespace Tamarind::test;

class Machine : public SoundMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() { end_input(); }

    void run(Tamarind::fuzz::Cursor& in) {
        start_voices(in.u8() % 25u);
        set_byte(snd::kVoiceCount, in.u8() & 0x1F);
        lay_out_channels();
        open_slot({Tone{}});
        // The program entry, the header's block limit and slot volume, the
        // tone entries of blocks 0 and 1.
        for (uint32_t i = 0; i < 16; ++i) set_byte(snd::kProgramTable + i, in.u8());
        set_half(snd::kSlotHeader + 0x12, in.u8());
        set_byte(snd::kSlotHeader + 0x18, in.u8());
        for (uint32_t t = 0; t < 32; ++t)
            for (uint32_t i = 0; i < 32; ++i) set_byte(snd::kToneTable + 32 * t + i, in.u8());
        for (uint32_t i = 0; i < 8; ++i) set_half(channel_record(0x0201) + 0x4E + 2 * i, in.u16());
        set_byte(channel_record(0x0201) + 0x12, in.u8());
        for (uint32_t i = 0; i < 24; ++i) set_half(snd::kPitchTable + 2 * i, in.u16());
        for (uint32_t v = 0; v < 24; ++v) {
            set_byte(snd::voice(v) + snd::kState, in.u8() & 3);
            set_voice_half(v, snd::kLevel, in.u16());
            set_voice_half(v, snd::kPriority, in.u16());
            set_voice_half(v, snd::kAge, in.u16());
        }
        set_half(snd::kMono, in.u8() & 1);
        for (int step = 0; step < 24 && in.left() > 0; ++step) {
            const uint8_t op = in.u8();
            const uint32_t a = in.u16(), b = in.u16(), c = in.u16(), d = in.u16();
            switch (op % 5) {
                case 0:
                    stack_args({c, d});
                    guest(snd::kNoteOn, (op & 0x80) ? 0x21u : 0x0201u, snd::kSlotNumber, a & 0x7F, b);
                    break;
                case 1:
                    guest(snd::kNoteOff, (op & 0x80) ? 0x21u : 0x0201u, snd::kSlotNumber, a & 0x7F, b);
                    break;
                case 2:
                    stack_args({b, c & 0xFF, d & 0xFF});
                    set_word(snd::kBusy, op >> 6);
                    guest(snd::kEffect, snd::kSlotNumber, a & 0x7F, c >> 8, d >> 8);
                    break;
                case 3:
                    stack_args({b, c, a & 0xFF, d & 0xFF});
                    guest(snd::kKeyOnVoice, op >> 3, snd::kSlotNumber, a >> 8, c & 0xF);
                    break;
                default:
                    guest(snd::kFlush, 0, 0, 0, 0);
                    break;
            }
        }
    }

private:
    void guest(uint32_t target, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        (void)call(target, 20000);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    Tamarind::fuzz::run_on_fresh_machine<Machine>(in);
    return 0;
}
