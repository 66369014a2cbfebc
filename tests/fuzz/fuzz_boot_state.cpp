// The machine-state image reader: any bytes offered as a savestate. Each
// input is loaded as it is, and again with its digests made right, so that
// mutations also reach every section's own checks and every device block's
// validation. A refused image must leave the machine exactly as it was; an
// accepted one must give a machine whose own image loads again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The machine some way into its run, and its raw image.
const std::vector<uint8_t>& base() {
    static const std::vector<uint8_t> image = [] {
        StateMachine& m = machine();
        if (!m.start(20000)) std::abort();
        return m.raw_image();
    }();
    return image;
}

void offer(const uint8_t* data, size_t size) {
    StateMachine& m = machine();
    if (!boot_state_load_buffer_quiet(data, size, kStateBios, kStateEntry, &m.ctx)) {
        if (m.raw_image() != base()) {
            std::fprintf(stderr, "a refused image changed the machine: %s\n", boot_state_last_error());
            std::abort();
        }
        return;
    }
    m.resync_after_load();
    const std::vector<uint8_t> own = m.raw_image();
    if (own.empty() || !boot_state_load_buffer_quiet(own.data(), own.size(), kStateBios, kStateEntry, &m.ctx)) {
        std::fprintf(stderr, "the machine refuses its own image after an accepted one: %s\n", boot_state_last_error());
        std::abort();
    }
    // Back to the base state for the next input.
    if (!boot_state_load_buffer_quiet(base().data(), base().size(), kStateBios, kStateEntry, &m.ctx)) std::abort();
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
