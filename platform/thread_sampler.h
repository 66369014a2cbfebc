/* Looking at another thread while it runs: its instruction pointer and its
 * native call stack, taken by interrupting it for the moment of the reading.
 * The samplers and the freeze dumps use this on the emulation thread. */
#ifndef TAMARIND_PLATFORM_THREAD_SAMPLER_H
#define TAMARIND_PLATFORM_THREAD_SAMPLER_H

#include <cstdint>

namespace Tamarind::platform {

struct SampledThread {
    uint64_t handle = 0; /* the thread's pthread handle */
    uint32_t tid = 0;    /* its operating-system id; 0 = none */
};

/* The calling thread, for later sampling from another thread. */
SampledThread sampled_thread_current();

/* While the target is interrupted, probe(user) runs on it (inside a signal
 * handler: only async-signal-safe work, no locks), after its instruction
 * pointer was stored in *pc. Waits at most timeout_ms for the target to
 * answer; false when it did not (a late answer is then discarded). Only one
 * sample is taken at a time in the process. */
using SampleProbe = void (*)(void* user);
bool sample_thread(const SampledThread& target, uintptr_t* pc, SampleProbe probe, void* user, int timeout_ms);

/* The target's return addresses, innermost (its instruction pointer) first;
 * the count, 0 when the target did not answer in time. */
int sample_thread_stack(const SampledThread& target, void** frames, int max, int timeout_ms);

/* How long the target has run on a processor and how long it has waited,
 * ready to run, for one (nanoseconds since it started; the system adds a
 * wait only once it ends), and whether it is ready to run now (running or
 * waiting for a processor, not sleeping); false where the system does not
 * say. A thread held back by the machine's load waits ready and runs little. */
bool thread_run_times(const SampledThread& target, uint64_t* on_cpu_ns, uint64_t* waiting_ns, bool* runnable);

/* Every thread of this process, with its name and how long it has run on a
 * processor (nanoseconds since it started): the count written, at most
 * max; 0 where the system does not say. */
struct ThreadCpuTime {
    uint32_t tid = 0;
    char name[32] = {};
    uint64_t on_cpu_ns = 0;
};
int process_thread_times(ThreadCpuTime* out, int max);

}  // namespace Tamarind::platform

#endif
