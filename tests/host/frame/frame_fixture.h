// What host frame tests share: a simulated host clock (every counter read
// moves it on by a microsecond, every sleep by the time slept; installed for
// the life of the object) and the host frame's side back at its start.
#pragma once

#include <cstdint>

#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"

namespace Tamarind::test {

class SimHostClock {
public:
    SimHostClock() {
        current() = this;
        const PsxHostClock clock{read, 1000000000ull, sleep};
        psx_host_time_set_clock(&clock);
    }
    ~SimHostClock() {
        psx_host_time_set_clock(nullptr);
        current() = nullptr;
    }
    SimHostClock(const SimHostClock&) = delete;
    SimHostClock& operator=(const SimHostClock&) = delete;

    void advance_ms(uint64_t ms) { now += ms * 1000000ull; }

    uint64_t now = 1000000000ull;  // ns
    uint64_t slept = 0;            // ns

private:
    static SimHostClock*& current() {
        static SimHostClock* clock = nullptr;
        return clock;
    }
    static uint64_t read() { return current()->now += 1000; }
    static void sleep(uint64_t ns) {
        current()->slept += ns;
        current()->now += ns;
    }
};

inline void reset_host_frame_side() {
    host_frame_reset();
    present_cadence_reset();
    video_settings_reset();
    sw_present_reset();
    host_osd_reset();
    g_manual_turbo_latched = 0;
    g_headless = 0;
}

}  // namespace Tamarind::test
