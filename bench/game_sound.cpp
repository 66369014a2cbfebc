// The sound library's voice layer on its hot paths, translated, over the
// real sound processor: voice flushes per second with all 24 voices marked
// (every shadow register written, then the six key registers), and
// note-ons per second (slot and program selection, a voice allocated over
// 24 sounding ones, its set-up, pitch and volumes, the key-on queued). And
// the sequencer's per-tick pass with 16 sequences playing a dense sequence
// (a note keyed on and off every tick of each), over the same voice layer.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kSentinel = 0x80FF0000u;
constexpr uint32_t kVoiceStart = 0x8006B430u, kFlush = 0x8006BD5Cu, kNoteOn = 0x8006C120u;
constexpr uint32_t kPrograms = 0x80150000u, kHeader = 0x80150800u, kTones = 0x80151000u;
constexpr uint32_t kWorkArea = 0x80160000u;

void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + (a & 0x1FFFFEu), &v, 2); }
void set_byte(uint32_t a, uint8_t v) { ram[a & 0x1FFFFFu] = v; }
uint16_t half(uint32_t a) {
    uint16_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFEu), 2);
    return v;
}

// The layer's data as the game leaves it: the register base pointer, a
// pitch table, slot 3 ready with program 0 of one tone (notes 0..127) in
// tone block 1, two sequence slots of 16 channels, 24 managed voices.
struct SoundBenchMachine : Tamarind::bench::BiosBenchMachine {
    SoundBenchMachine() {
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        set_word(0x8009D274u, 0x1F801C00u);
        for (uint32_t i = 0; i < 192; ++i) set_half(0x8009D278u + 2 * i, static_cast<uint16_t>(0x1000 + 8 * i));
        call(kVoiceStart, 24, 0, 0, 0);
        set_word(0x800DE6FCu + 12, kPrograms);
        set_word(0x800DE764u + 12, kHeader);
        set_word(0x800DE7A8u + 12, kTones);
        set_byte(0x8010EB94u + 3, 1);
        const uint8_t program[16] = {1, 127, 0, 0, 64, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x02, 0x20, 0x02};
        for (uint32_t i = 0; i < 16; ++i) set_byte(kPrograms + i, program[i]);
        set_half(kHeader + 0x12, 2);
        set_byte(kHeader + 0x18, 127);
        const uint8_t tone[32] = {10, 4, 127, 64, 60, 0, 0, 127, 0, 0, 0, 0, 2, 2, 0, 0,
                                  0xFF, 0x80, 0xC8, 0x5F, 0, 0, 1};
        for (uint32_t i = 0; i < 32; ++i) set_byte(kTones + 32 * 16 + i, tone[i]);
        call(0x8006EAD8u, kWorkArea, 2, 16, 0);
        set_half(kWorkArea + 0xAC + 0x4E, 127);  // channel 1's velocity divisor
    }
    uint32_t call(uint32_t target, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, target, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
};

void BM_VoiceFlush24Marked(benchmark::State& state) {
    SoundBenchMachine m;
    for (auto _ : state) {
        for (uint32_t v = 0; v < 24; ++v) set_byte(0x8009E270u + v, 0x1D);
        set_half(0x800CE29Cu, 0xFFFF);
        m.call(kFlush, 0, 0, 0, 0);
    }
    if (half(0x800CE29Cu) != 0) state.SkipWithError("the masks were not emptied");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_VoiceFlush24Marked);

void BM_NoteOn(benchmark::State& state) {
    SoundBenchMachine m;
    uint32_t note = 0;
    uint32_t keyed = 0;
    for (auto _ : state) {
        set_word(0x801FFF10u, 100);  // velocity
        set_word(0x801FFF14u, 64);   // pan
        m.ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        keyed += m.call(kNoteOn, 0x0100, 3, 0, 36 + (note++ % 48)) < 24u;
    }
    if (keyed != state.iterations()) state.SkipWithError("a note-on keyed no voice");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NoteOn);

// 16 sequence slots of one record, each playing the same endless sequence:
// a note on and its key-off every sequence tick, the tick step one sequence
// tick per pass (resolution 30 at 120 beats per minute, tick rate 60).
struct SequencerBenchMachine : SoundBenchMachine {
    static constexpr uint32_t kSequence = 0x80180000u;
    SequencerBenchMachine() {
        call(0x8006EAD8u, 0x80129EA0u, 16, 1, 0);
        std::memset(ram + (kSequence & 0x1FFFFFu), 0, 0x1000);
        const uint8_t head[16] = {0x53, 0, 0, 0, 0, 0, 0, 1, 0, 30, 0x07, 0xA1, 0x20, 0, 0, 0};
        uint32_t a = kSequence;
        for (uint8_t b : head) set_byte(a++, b);
        for (int i = 0; i < 64; ++i) {
            const uint8_t note = static_cast<uint8_t>(36 + i % 48);
            const uint8_t events[7] = {0x90, note, 100, 0x00, note, 0x00, 0x01};
            for (uint8_t b : events) set_byte(a++, b);
        }
        set_byte(a++, 0xFF);
        set_byte(a++, 0x2F);
        set_word(0x80129E94u, 60);
        for (uint32_t s = 0; s < 16; ++s) {
            call(0x8006FD0Cu, kSequence, 3, 0, 0);
            call(0x80072408u, s, 1, 0, 0);
        }
    }
};

void BM_SequencerPass16Sequences(benchmark::State& state) {
    SequencerBenchMachine m;
    for (auto _ : state) m.call(0x800728C8u, 0, 0, 0, 0);
    // The notes reached the voice layer: voices owned by sequence keys.
    uint32_t owned = 0;
    for (uint32_t v = 0; v < 24; ++v) owned += half(0x8009E288u + 52u * v + 0x0Eu) < 16u;
    uint32_t playing = 0;
    for (uint32_t s = 0; s < 16; ++s) {
        uint32_t flags;
        std::memcpy(&flags, ram + ((0x80129EA0u + 0xACu * s + 0x90u) & 0x1FFFFFu), 4);
        playing += flags & 1u;
    }
    if (playing != 16 || owned == 0) state.SkipWithError("the sequences did not play");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SequencerPass16Sequences);

}  // namespace
