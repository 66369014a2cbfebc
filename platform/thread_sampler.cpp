// Sampling by signal: the sampler sends a real-time signal to the target
// thread, whose handler records its interrupted context and unwinds its own
// stack, then posts a semaphore. A generation word ties each answer to its
// request so that an answer arriving after a time-out is thrown away.
#include "platform/thread_sampler.h"

#include "platform/stack_trace.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <mutex>

namespace Tamarind::platform {
namespace {

constexpr int kMaxFrames = 128;

// Request states: 0 idle, 1 waiting for the target, 2 target writing, 3 done.
struct Request {
    std::atomic<int> state{0};
    std::atomic<uint32_t> tid{0};
    uintptr_t pc = 0;
    bool want_stack = false;
    SampleProbe probe = nullptr;
    void* user = nullptr;
    void* frames[kMaxFrames];
    int frame_count = 0;
};

Request g_request;
sem_t g_done;
std::mutex g_sample_mutex;
std::once_flag g_install_once;
bool g_installed = false;

int sample_signal() { return SIGRTMIN + 3; }

void sample_handler(int, siginfo_t*, void* uc_void) {
    const int saved = errno;
    int expected = 1;
    if (g_request.tid.load() == static_cast<uint32_t>(syscall(SYS_gettid)) &&
        g_request.state.compare_exchange_strong(expected, 2)) {
        uintptr_t pc = 0;
#if defined(__x86_64__)
        if (uc_void) pc = static_cast<uintptr_t>(static_cast<const ucontext_t*>(uc_void)->uc_mcontext.gregs[REG_RIP]);
#else
        (void)uc_void;
#endif
        g_request.pc = pc;
        if (g_request.probe) g_request.probe(g_request.user);
        g_request.frame_count = 0;
        if (g_request.want_stack) {
            void* raw[kMaxFrames];
            const int n = capture_stack(raw, kMaxFrames);
            // Drop the handler's own frames: start at the interrupted pc.
            int start = -1;
            for (int i = 0; i < n; ++i) {
                if (reinterpret_cast<uintptr_t>(raw[i]) == pc) {
                    start = i;
                    break;
                }
            }
            int out = 0;
            if (start < 0) {
                g_request.frames[out++] = reinterpret_cast<void*>(pc);
                start = n;  // nothing trustworthy below the handler
            }
            for (int i = start; i < n && out < kMaxFrames; ++i) g_request.frames[out++] = raw[i];
            g_request.frame_count = out;
        }
        g_request.state.store(3);
        sem_post(&g_done);
    }
    errno = saved;
}

void install() {
    std::call_once(g_install_once, [] {
        stack_trace_prepare();
        sem_init(&g_done, 0, 0);
        struct sigaction sa{};
        sa.sa_sigaction = sample_handler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        g_installed = sigaction(sample_signal(), &sa, nullptr) == 0;
    });
}

bool run_request(const SampledThread& target, bool want_stack, SampleProbe probe, void* user, int timeout_ms) {
    install();
    if (!g_installed || target.tid == 0) return false;
    while (sem_trywait(&g_done) == 0) {
    }
    g_request.pc = 0;
    g_request.want_stack = want_stack;
    g_request.probe = probe;
    g_request.user = user;
    g_request.frame_count = 0;
    g_request.tid.store(target.tid);
    g_request.state.store(1);
    if (pthread_kill(static_cast<pthread_t>(target.handle), sample_signal()) != 0) {
        g_request.state.store(0);
        return false;
    }
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (sem_timedwait(&g_done, &deadline) == 0) break;
        if (errno == EINTR) continue;
        int expected = 1;
        if (g_request.state.compare_exchange_strong(expected, 0)) return false;  // never reached the target
        // The target is writing its answer right now: it finishes promptly.
        while (sem_wait(&g_done) != 0) {
        }
        break;
    }
    const bool ok = g_request.state.load() == 3;
    g_request.state.store(0);
    return ok;
}

}  // namespace

SampledThread sampled_thread_current() {
    SampledThread t;
    t.handle = static_cast<uint64_t>(pthread_self());
    t.tid = static_cast<uint32_t>(syscall(SYS_gettid));
    return t;
}

bool sample_thread(const SampledThread& target, uintptr_t* pc, SampleProbe probe, void* user, int timeout_ms) {
    std::lock_guard<std::mutex> lock(g_sample_mutex);
    if (!run_request(target, false, probe, user, timeout_ms)) return false;
    if (pc) *pc = g_request.pc;
    return true;
}

int sample_thread_stack(const SampledThread& target, void** frames, int max, int timeout_ms) {
    std::lock_guard<std::mutex> lock(g_sample_mutex);
    if (!run_request(target, true, nullptr, nullptr, timeout_ms)) return 0;
    int n = g_request.frame_count < max ? g_request.frame_count : max;
    for (int i = 0; i < n; ++i) frames[i] = g_request.frames[i];
    return n;
}

namespace {

// The whole of a small /proc file; empty when it cannot be read.
bool read_small_file(const char* path, char* text, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, text, size - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    return true;
}

}  // namespace

bool thread_run_times(const SampledThread& target, uint64_t* on_cpu_ns, uint64_t* waiting_ns, bool* runnable) {
    if (target.tid == 0) return false;
    // The scheduler's own account: "<on cpu> <waiting to run> <slices>".
    char path[64], text[512];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/schedstat", target.tid);
    unsigned long long run = 0, wait = 0;
    if (!read_small_file(path, text, sizeof text) || std::sscanf(text, "%llu %llu", &run, &wait) != 2) return false;
    // "<tid> (<name>) <state> ...": the name may hold blanks and brackets.
    std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", target.tid);
    if (!read_small_file(path, text, sizeof text)) return false;
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ' || !close[2]) return false;
    *on_cpu_ns = run;
    *waiting_ns = wait;
    *runnable = close[2] == 'R';
    return true;
}

int process_thread_times(ThreadCpuTime* out, int max) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    int n = 0;
    while (n < max) {
        const dirent* e = ::readdir(tasks);
        if (!e) break;
        char* end = nullptr;
        const unsigned long tid = std::strtoul(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || tid == 0 || tid > 0xFFFFFFFFul) continue;
        char path[64], text[512];
        unsigned long long run = 0;
        std::snprintf(path, sizeof path, "/proc/self/task/%lu/schedstat", tid);
        if (!read_small_file(path, text, sizeof text) || std::sscanf(text, "%llu", &run) != 1) continue;
        ThreadCpuTime& t = out[n];
        t = ThreadCpuTime{};
        t.tid = static_cast<uint32_t>(tid);
        t.on_cpu_ns = run;
        std::snprintf(path, sizeof path, "/proc/self/task/%lu/comm", tid);
        if (read_small_file(path, text, sizeof text)) {
            const size_t len = std::min(std::strcspn(text, "\n"), sizeof t.name - 1);
            std::memcpy(t.name, text, len);
        }
        ++n;
    }
    ::closedir(tasks);
    return n;
}

}  // namespace Tamarind::platform
