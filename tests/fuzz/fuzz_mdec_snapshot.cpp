// The movie decoder's snapshot block, then the decoder running on from it:
// the input is a length (two bytes), the block, and a script of what the
// guest and the DMA channels do next (command and parameter words, status
// and data reads, block transfers both ways). An accepted block must write
// back byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "harness.h"
#include "psx_cycles.h"
#include "runtime/mdec/mdec.h"

namespace {

constexpr uint32_t kData = 0x1F801820u, kCtrl = 0x1F801824u;

void run_script(Tamarind::fuzz::Cursor& in) {
    std::vector<uint32_t> words(256);
    for (int step = 0; step < 64 && in.left(); ++step) {
        switch (in.u8() % 8) {
        case 0: mdec_write(kData, in.u32()); break;
        case 1: mdec_write(kCtrl, in.u32()); break;
        case 2: (void)mdec_read(kData); (void)mdec_read(kCtrl); break;
        case 3: {
            const uint32_t n = in.u8();
            for (uint32_t i = 0; i < n; ++i) words[i] = in.u32();
            (void)mdec_dma_write_words(words.data(), n);
            break;
        }
        case 4: if (mdec_dma_write_ready()) mdec_dma_write_word(in.u32()); break;
        case 5: if (mdec_dma_read_ready()) (void)mdec_dma_read_words(words.data(), in.u8()); break;
        case 6: if (mdec_dma_read_ready()) (void)mdec_dma_read_word(); break;
        default: {
            psx_cycle_count += in.u16();
            (void)mdec_recently_active(in.u8());
            (void)mdec_color_age_cycles();
            MdecDebugState st;
            mdec_debug_get_state(&st);
            break;
        }
        }
    }
}

}  // namespace

// The decoder as it starts, restored before each input (starting it afresh
// runs its arithmetic self-tests, which take far longer than an input).
const std::vector<uint8_t>& fresh_block() {
    static const std::vector<uint8_t> block = [] {
        mdec_init();
        std::vector<uint8_t> b(static_cast<size_t>(mdec_snapshot_bytes()));
        mdec_snapshot_write(b.data());
        return b;
    }();
    return block;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t>& fresh = fresh_block();
    psx_cycle_count = 5000000;
    if (!mdec_snapshot_read(fresh.data(), fresh.size())) std::abort();
    Tamarind::fuzz::Cursor in(data, size);
    const size_t claimed = in.u16();
    const size_t length = claimed < in.left() ? claimed : in.left();
    const std::vector<uint8_t> block(in.here(), in.here() + length);
    const uint8_t* rest = in.here() + length;
    const int valid = mdec_snapshot_validate(block.data(), block.size());
    const int applied = mdec_snapshot_read(block.data(), block.size());
    if (valid != applied) {
        std::fprintf(stderr, "the check and the read disagree about a block\n");
        std::abort();
    }
    if (applied) {
        // Written back, the block is the same but for its version, the
        // reserved words and the colour age (kept relative to the clock);
        // bytes beyond its own length were never part of it.
        std::vector<uint8_t> back(mdec_snapshot_bytes());
        mdec_snapshot_write(back.data());
        auto same = [&](size_t from, size_t to) {
            return std::equal(back.begin() + long(from), back.begin() + long(to), block.begin() + long(from));
        };
        if (back.size() < MDEC_SNAPSHOT_HEADER_BYTES || back.size() > block.size() || !same(4, 52) ||
            !same(60, 332) || !same(MDEC_SNAPSHOT_HEADER_BYTES, back.size())) {
            std::fprintf(stderr, "an accepted block does not write back unchanged\n");
            std::abort();
        }
    }
    Tamarind::fuzz::Cursor script(rest, size - size_t(rest - data));
    run_script(script);
    return 0;
}
