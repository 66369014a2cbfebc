// The serial port's snapshot block (any of its layouts), then the guest
// driving the port on from it: a length (two bytes), the block, and a script
// of selects, bytes, reads and time. What the port writes after accepting a
// block it must read back and write again unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "harness.h"
#include "runtime/core/core_reset.h"
#include "runtime/sio/sio_guest.h"

namespace {

void run_script(Tamarind::fuzz::Cursor& in) {
    Tamarind::test::SioGuest guest;
    // A byte's wait polls every 64 cycles instead of 8: an input with many
    // bytes that never complete spent most of its time polling.
    guest.poll_cycles = 64;
    for (int step = 0; step < 48 && in.left(); ++step) {
        const uint8_t op = in.u8();
        switch (op % 7) {
        case 0: guest.select(op >> 7); break;
        case 1: guest.deselect(); break;
        case 2: guest.byte(in.u8()); break;
        case 3: psx_write_byte(Tamarind::test::kSioData, in.u8()); break;
        case 4: Tamarind::test::pass_cycles(in.u16()); break;
        case 5: (void)psx_read_half(Tamarind::test::kSioStat); (void)psx_read_byte(Tamarind::test::kSioData); break;
        default: psx_write_half(Tamarind::test::kSioCtrl, in.u16()); break;
        }
        (void)sio_cycles_to_irq(0xFFFFFFFFu);
    }
}

// Between inputs the port and its cards with the clock and interrupts.
void reset_for_input() {
    Tamarind::fuzz::reset_core_once();
    sio_reset_all();
    memcard_reset_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_for_input();
    memcard_init(Tamarind::fuzz::scratch().c_str());  // two formatted cards, never written back
    i_mask = 0x80u;
    sio_set_pad_connected(0, 1);

    Tamarind::fuzz::Cursor in(data, size);
    const size_t claimed = in.u16();
    const size_t length = claimed < in.left() ? claimed : in.left();
    const std::vector<uint8_t> block(in.here(), in.here() + length);
    const int valid = sio_snapshot_validate(block.data(), uint32_t(block.size()));
    const int applied = sio_snapshot_read(block.data(), uint32_t(block.size()));
    if (valid != applied || (!applied && !sio_snapshot_last_error())) {
        std::fprintf(stderr, "the check and the read disagree about a block\n");
        std::abort();
    }
    if (applied) {
        // Fields a port never holds in another form are taken in their
        // running form (a pad kind, a lock flag); what the port then writes
        // it must read back and write again unchanged.
        std::vector<uint8_t> back(sio_snapshot_bytes());
        sio_snapshot_write(back.data());
        std::vector<uint8_t> again(back.size());
        if (!sio_snapshot_read(back.data(), uint32_t(back.size()))) {
            std::fprintf(stderr, "the port refuses its own block: %s\n", sio_snapshot_last_error());
            std::abort();
        }
        sio_snapshot_write(again.data());
        const auto diff = std::mismatch(again.begin(), again.end(), back.begin());
        if (diff.first != again.end()) {
            std::fprintf(stderr, "a written block does not read back unchanged: byte %zu was 0x%02X, is 0x%02X\n",
                         size_t(diff.first - again.begin()), *diff.second, *diff.first);
            std::abort();
        }
    }
    Tamarind::fuzz::Cursor script(in.here() + length, in.left() - length);
    run_script(script);
    sio_reset_all();
    memcard_reset_all();
    return 0;
}
