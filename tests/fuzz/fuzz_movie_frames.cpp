// The opening movie's player over frames the input makes (the disc's data):
// a header (number, width, height, whether its copies of the first two data
// words agree, and the expander's output limit) and up to 512 halfwords of
// frame data, fetched and checked, expanded into run-length codes and
// started on the movie decoder, then up to two slice callbacks over the
// record the frame left (rectangle and slice sizes from the header). Frames
// of any content stay guest behaviour: no host fault, no write outside guest
// memory.
#include <cstdint>

#include "generated/game/loading/movie_machine.h"
#include "fresh_machine.h"
#include "harness.h"
#include "runtime/dma/dma.h"
#include "runtime/mdec/mdec.h"

namespace {

using namespace Tamarind::test;

class Machine : public MovieMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() { end_input(); }

    void run(Tamarind::fuzz::Cursor& in) {
        set_word(kMoviePointer, kMovieRecord);
        set_word(0x801FFF00u + 16, 240);
        guest(0x800230DCu, kMovieRecord + 4, 0, 0, 0);
        Film f;
        f.width = in.u16();
        f.height = in.u16();
        const uint8_t flags = in.u8();
        corrupt_next = (flags & 1) != 0;
        // The expander's output limit: as the game sets it, or an eighth of
        // that. Expanding up to the game's limit takes a tenth of a second
        // here, and the smaller one reaches the limit's own path (the state
        // saved for a continuation) with less data.
        set_word(0x80084508u, flags & 2 ? 0x400u : 0x2000u);
        const uint32_t halves = in.u16() % 513u;
        for (uint32_t i = 0; i < halves; ++i) f.data.push_back(in.u16());
        film = {f};
        // The rest of the frame's place in the ring holds end-of-frame codes
        // of both kinds: an end of block ("10") before ten bits of 0x1FF
        // (versions 1 and 2), then one before ten set bits (version 3),
        // again and again. Entered at any bit and in any block, either
        // expander ends the frame within 66 bits of it. Ends of block alone
        // ran version 2 up to its output limit (a tenth of a second each)
        // and never ended version 3, which has no limit: it went on through
        // all of memory for minutes.
        static constexpr uint16_t kEnds[3] = {0x9FFBu, 0xFF9Fu, 0xFBFFu};
        for (uint32_t a = kFilm, i = 0; a < kFilm + 0x4000u; a += 2, i = (i + 1) % 3) set_half(a, kEnds[i]);
        guest(kFetch, kMovieRecord + 4, 0, 0, 0);
        guest(kFetchDecode, kMovieRecord + 4, 0, 0, 0);
        guest(0x800588B8u, word(kMovieRecord + 4 + 4 * (word(kMovieRecord + 0xC) & 1)), 1, 0, 0);
        // At most two slices: a slice after the first waits for the decoder
        // output's channel, up to the driver's whole time-out (a million
        // polls, a second and more here) when the frame gave the decoder
        // nothing to put out, or a command longer than its input. That wait
        // reads no frame data (the unit tests take it), so the input ends
        // before it instead.
        const uint32_t slices = in.u8() % 3u;
        for (uint32_t k = 0; k < slices && word(kMovieRecord + 0x30) == 0; ++k) {
            set_word(0x800DE760u, in.u8() & 1);
            if (k > 0 && output_stalled()) break;
            guest(kSliceCallback, 0, 0, 0, 0);
        }
    }

private:
    // The output channel still runs and the decoder neither holds output nor
    // works on a command that would give more: it has none, or it waits for
    // input words that the stopped input channel will not bring.
    static bool output_stalled() {
        MdecDebugState s{};
        mdec_debug_get_state(&s);
        const bool starved = s.input_count < s.expected_halfwords && !(dma_read(0x1F801088u) & 0x01000000u);
        return (dma_read(0x1F801098u) & 0x01000000u) && !mdec_dma_read_ready() && (!s.busy || starved);
    }

    void guest(uint32_t target, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        (void)call(target, 200000);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    Tamarind::fuzz::run_on_fresh_machine<Machine>(in);
    return 0;
}
