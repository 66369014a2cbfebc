// The sound processor's snapshot blocks (the main block in its layouts, and
// the CD-audio block), then the processor running on from them: a selector
// byte, a length (two bytes), the block, and a script of register writes and
// reads, sound-RAM transfers and time. What the processor writes after
// accepting a block it must read back and write again unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "harness.h"
#include "runtime/core/core_reset.h"
#include "runtime/spu/spu_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void settled(uint32_t (*bytes)(), void (*write)(void*), int (*read)(const void*, uint32_t)) {
    Tamarind::fuzz::expect_settled(
        "sound processor", bytes(), [&](uint8_t* b) { write(b); },
        [&](const uint8_t* b, size_t n) { return read(b, uint32_t(n)) != 0; });
}

void run_script(Tamarind::fuzz::Cursor& in) {
    for (int step = 0; step < 32 && in.left(); ++step) {
        const uint8_t op = in.u8();
        const uint32_t reg = Tamarind::test::kSpuBase + 2u * (in.u16() % 0x200u);
        switch (op % 5) {
        case 0: spu_write(reg, in.u16()); break;
        case 1: (void)spu_read(reg); break;
        case 2: spu_dma_write(in.u32()); break;
        case 3: (void)spu_dma_read(); break;
        default: Tamarind::test::advance_frames(in.u8() % 16); break;
        }
    }
}

// Between inputs the processor (its own reset) with the clock and
// interrupts.
void reset_for_input() { Tamarind::fuzz::reset_core_once(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_for_input();
    spu_init();
    Tamarind::test::spu_set(Tamarind::test::kSpuCnt, 0x8000);
    Tamarind::fuzz::Cursor in(data, size);
    const bool cd = in.u8() & 1;
    const size_t claimed = in.u16();
    const size_t length = claimed < in.left() ? claimed : in.left();
    const Bytes block(in.here(), in.here() + length);
    if (cd) {
        if (spu_cd_snapshot_read(block.data(), uint32_t(block.size())))
            settled(spu_cd_snapshot_bytes, spu_cd_snapshot_write, spu_cd_snapshot_read);
    } else {
        const int valid = spu_snapshot_validate(block.data(), uint32_t(block.size()));
        if (valid != spu_snapshot_read(block.data(), uint32_t(block.size()))) {
            std::fprintf(stderr, "the check and the read disagree about a block\n");
            std::abort();
        }
        if (valid) settled(spu_snapshot_bytes, spu_snapshot_write, spu_snapshot_read);
    }
    Tamarind::fuzz::Cursor script(in.here() + length, in.left() - length);
    run_script(script);
    spu_output_flush();
    return 0;
}
