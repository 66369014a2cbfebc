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
    Bytes back(bytes());
    write(back.data());
    if (!read(back.data(), uint32_t(back.size()))) {
        std::fprintf(stderr, "the processor refuses its own block\n");
        std::abort();
    }
    Bytes again(back.size());
    write(again.data());
    const auto diff = std::mismatch(again.begin(), again.end(), back.begin());
    if (diff.first != again.end()) {
        std::fprintf(stderr, "a written block does not read back unchanged: byte %zu\n",
                     size_t(diff.first - again.begin()));
        std::abort();
    }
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

// The whole runtime is reset once; between inputs the processor (its own
// reset), the interrupt controller and the clock (a whole reset clears far
// more memory than an input takes to run).
void reset_for_input() {
    static bool whole = true;
    if (whole) {
        Tamarind::test::reset_machine_core();
        whole = false;
    }
    psx_irq_controller_reset();
    psx_scheduler_reset();
}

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
