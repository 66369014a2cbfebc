// The phase sampler's record keeping, for tests: one sample as the sampler
// thread takes it, and everything back to zero.
#pragma once

#include <cstdint>

// One sample taken in host second `second`: the execution phase, the native
// overlay function and the static function last entered, the exception flag.
void phase_sampler_sample(uint64_t second, int phase, uint32_t native_fn, uint32_t static_fn, int in_exception);
uint64_t phase_sampler_host_second();
void phase_sampler_reset_for_test();
// Holds the sampler's clock at `second` and keeps the sampler thread from
// sampling until it is let go with 0.
void phase_sampler_hold_clock_for_test(uint64_t second);

extern "C" int ce_profile_json(char* buf, int size);
