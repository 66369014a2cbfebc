// The CD-ROM drive's snapshot block (any of its layouts), with the test disc
// in the drive, then the guest driving the drive on from it: a length (two
// bytes), the block, and a script of register writes and reads, commands and
// time. What the drive writes after accepting a block it must read back and
// write again unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "harness.h"
#include "runtime/core/core_reset.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_guest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The guest's side of the drive, with the fixture's helpers.
class Guest : public Tamarind::cdrom_test::CdromGuestTest {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    using CdromGuestTest::mount;
    using CdromGuestTest::r;
    using CdromGuestTest::run;
    using CdromGuestTest::send;
    using CdromGuestTest::w;
};

void run_script(Tamarind::fuzz::Cursor& in) {
    for (int step = 0; step < 32 && in.left(); ++step) {
        const uint8_t op = in.u8();
        switch (op % 5) {
        case 0: Guest::w(op >> 3 & 3, in.u8()); break;
        case 1: (void)Guest::r(op >> 3 & 3); break;
        case 2: Guest::send(in.u8(), {in.u8(), in.u8(), in.u8()}); break;
        case 3: Guest::run(in.u16(), 4096); break;
        default: psx_write_half(0x1F801070u, uint16_t(~in.u16())); break;  // acknowledge lines
        }
    }
}

// The whole runtime is reset once; between inputs the drive is mounted
// afresh (its own reset) and the interrupt controller and the clock reset (a
// whole reset clears far more memory than an input takes to run).
void reset_for_input() {
    static Guest guest;
    if (Tamarind::fuzz::reset_core_once()) guest.begin();
    Guest::mount(Tamarind::cdrom_test::test_disc().game.cue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_for_input();
    Tamarind::fuzz::Cursor in(data, size);
    const size_t claimed = in.u16();
    const size_t length = claimed < in.left() ? claimed : in.left();
    const Bytes block(in.here(), in.here() + length);
    const int valid = cdrom_snapshot_validate(block.data(), int(block.size()));
    if (valid != cdrom_snapshot_read(block.data(), int(block.size()))) {
        std::fprintf(stderr, "the check and the read disagree about a block\n");
        std::abort();
    }
    if (valid) {
        Tamarind::fuzz::expect_settled(
            "drive", size_t(cdrom_snapshot_bytes()), [](uint8_t* b) { cdrom_snapshot_write(b); },
            [](const uint8_t* b, size_t n) { return cdrom_snapshot_read(b, int(n)) != 0; });
    }
    Tamarind::fuzz::Cursor script(in.here() + length, in.left() - length);
    run_script(script);
    return 0;
}
