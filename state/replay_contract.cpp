// The controller layout a recording can reproduce: two plain pads on their
// own ports, player 2 idle (only player 1's input is stored).
#include "state/replay_services.h"

#include "runtime/sio/sio_pads.h"

#include <cstdio>

extern "C" int replay_sio_input_contract(uint64_t* profile, char* reason, size_t size) {
    const auto refuse = [&](const char* why) {
        if (reason && size > 0) std::snprintf(reason, size, "%s", why);
        return 0;
    };
    if (sio_get_multitap() || sio_get_pads_swapped()) return refuse("this controller layout is not supported");
    uint64_t bits = 0;
    for (int p = 0; p < 2; ++p) {
        const int type = sio_get_pad_analog(p);
        if (sio_get_port_device(p) != SIO_DEVICE_PAD || (type != SIO_PAD_DIGITAL && type != SIO_PAD_ANALOG))
            return refuse("special peripherals are not supported");
        if (sio_get_pad_connected(static_cast<unsigned>(p))) bits |= 1ull << (2 * p);
        if (sio_get_pad_config_capable(p)) bits |= 1ull << (2 * p + 1);
    }
    if (sio_get_pad_connected(1)) {
        bool idle = (sio_get_pad_buttons_slot(1) & 0xFFFF) == 0xFFFF;
        if (idle && !(sio_get_pad_analog(1) == SIO_PAD_DIGITAL && !sio_get_pad_config_mode(1))) {
            uint8_t sticks[4];
            sio_get_pad_sticks(1, sticks);
            for (uint8_t s : sticks) idle = idle && s == 128;
        }
        if (!idle) return refuse("Player 2 input is not recorded");
    }
    bits |= sio_pad_host_type_generation() << 4;
    if (profile) *profile = bits;
    if (reason && size > 0) reason[0] = '\0';
    return 1;
}
