// The machine-state image reader: any bytes offered as a savestate. Each
// input is loaded as it is, and again with its digests made right, so that
// mutations also reach every section's own checks and every device block's
// validation. A refused image must leave the machine exactly as it was; an
// accepted one must give a machine whose own image loads again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/bios/boot_state.h"
#include "tests/runtime/bios/state_machine.h"

namespace {

using Tamarind::test::kStateBios;
using Tamarind::test::kStateEntry;
using Tamarind::test::StateMachine;

StateMachine& machine() {
    static StateMachine m;
    return m;
}

// The machine's raw image, written into one buffer kept across inputs: an
// image is megabytes, and a fresh one for every write cost far more than the
// load under test.
struct Capture {
    uint8_t* data = nullptr;
    uint64_t capacity = 0, size = 0;
};

void capture(Capture& c) {
    StateMachine& m = machine();
    m.ctx.pc = m.pc;
    if (!boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &c.data, &c.capacity, &c.size)) {
        std::fprintf(stderr, "the machine's image cannot be written: %s\n", boot_state_last_error());
        std::abort();
    }
}

// The machine some way into its run, and its raw image.
const Capture& base() {
    static const Capture image = [] {
        if (!machine().start(20000)) std::abort();
        Capture c;
        capture(c);
        return c;
    }();
    return image;
}

bool same(const Capture& a, const Capture& b) { return a.size == b.size && std::memcmp(a.data, b.data, a.size) == 0; }

void offer(const uint8_t* data, size_t size) {
    static Capture now;
    StateMachine& m = machine();
    if (!boot_state_load_buffer_quiet(data, size, kStateBios, kStateEntry, &m.ctx)) {
        capture(now);
        if (!same(now, base())) {
            std::fprintf(stderr, "a refused image changed the machine: %s\n", boot_state_last_error());
            std::abort();
        }
        return;
    }
    m.resync_after_load();
    capture(now);
    if (!boot_state_load_buffer_quiet(now.data, now.size, kStateBios, kStateEntry, &m.ctx)) {
        std::fprintf(stderr, "the machine refuses its own image after an accepted one: %s\n", boot_state_last_error());
        std::abort();
    }
    // Back to the base state for the next input.
    if (!boot_state_load_buffer_quiet(base().data, base().size, kStateBios, kStateEntry, &m.ctx)) std::abort();
    m.resync_after_load();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)base();
    offer(data, size);
    if (size >= BOOT_STATE_HEADER_BYTES) {
        const std::vector<uint8_t> sealed = Tamarind::test::seal_image(data, Tamarind::test::image_sections(data, size));
        offer(sealed.data(), sealed.size());
    }
    return 0;
}
