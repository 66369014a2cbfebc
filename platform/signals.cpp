// Linux signal handling for the crash and exit handlers.
#include "platform/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace Tamarind::platform {
namespace {

constexpr size_t kAltStackBytes = 256 * 1024;

std::atomic<CrashFunction> g_crash_fn{nullptr};
std::atomic<SignalFunction> g_abort_fn{nullptr};
std::atomic<SignalFunction> g_soft_fn{nullptr};
std::atomic<int> g_crash_claimed{0};
std::atomic<int> g_soft_claimed{0};
int g_soft_pipe[2] = {-1, -1};

void restore_and_reraise(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
}

void crash_handler(int sig, siginfo_t* info, void* uc_void) {
    int expected = 0;
    CrashFunction fn = g_crash_fn.load();
    if (fn && g_crash_claimed.compare_exchange_strong(expected, 1)) {
        CrashContext c;
        c.signal = sig;
        c.code = info ? info->si_code : 0;
        c.fault_address = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
#if defined(__x86_64__)
        if (uc_void) {
            const auto* uc = static_cast<const ucontext_t*>(uc_void);
            const greg_t* g = uc->uc_mcontext.gregs;
            c.pc = static_cast<uintptr_t>(g[REG_RIP]);
            c.sp = static_cast<uintptr_t>(g[REG_RSP]);
            c.rax = static_cast<uintptr_t>(g[REG_RAX]);
            c.rcx = static_cast<uintptr_t>(g[REG_RCX]);
            c.rdx = static_cast<uintptr_t>(g[REG_RDX]);
            c.r8 = static_cast<uintptr_t>(g[REG_R8]);
            c.r9 = static_cast<uintptr_t>(g[REG_R9]);
            if (sig == SIGSEGV || sig == SIGBUS) {
                // Page-fault error code: bit 1 a write, bit 4 an instruction fetch.
                const uint64_t err = static_cast<uint64_t>(g[REG_ERR]);
                c.access = (err & 0x10) ? FaultAccess::execute : (err & 0x2) ? FaultAccess::write : FaultAccess::read;
            }
        }
#else
        (void)uc_void;
#endif
        fn(c);
    }
    restore_and_reraise(sig);
}

void abort_handler(int sig) {
    int expected = 0;
    SignalFunction fn = g_abort_fn.load();
    if (fn && g_crash_claimed.compare_exchange_strong(expected, 1)) fn(sig);
    restore_and_reraise(sig);
}

void soft_handler(int sig) {
    const int saved = errno;
    int expected = 0;
    if (g_soft_claimed.compare_exchange_strong(expected, 1)) {
        const unsigned char b = static_cast<unsigned char>(sig);
        ssize_t ignored = write(g_soft_pipe[1], &b, 1);
        (void)ignored;
    }
    errno = saved;
}

void* soft_watcher(void*) {
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = read(g_soft_pipe[0], &b, 1);
        if (n == 1) {
            if (SignalFunction fn = g_soft_fn.load()) fn(b);
            g_soft_claimed.store(0);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return nullptr;
        }
    }
}

bool set_action(int sig, void (*action)(int, siginfo_t*, void*), int extra_flags) {
    struct sigaction sa{};
    sa.sa_sigaction = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | extra_flags;
    return sigaction(sig, &sa, nullptr) == 0;
}

bool set_plain(int sig, void (*handler)(int), int extra_flags) {
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = extra_flags;
    return sigaction(sig, &sa, nullptr) == 0;
}

}  // namespace

bool prepare_thread_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackBytes) {
        return true;
    }
    void* mem = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return false;
    stack_t st{};
    st.ss_sp = mem;
    st.ss_size = kAltStackBytes;
    return sigaltstack(&st, nullptr) == 0;
}

bool install_crash_signals(CrashFunction fn) {
    g_crash_fn.store(fn);
    prepare_thread_alternate_stack();
    bool ok = true;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ok = set_action(sig, crash_handler, SA_ONSTACK) && ok;
    return ok;
}

bool install_abort_signal(SignalFunction fn) {
    g_abort_fn.store(fn);
    return set_plain(SIGABRT, abort_handler, SA_ONSTACK);
}

bool install_soft_exit_signals(SignalFunction fn) {
    g_soft_fn.store(fn);
    if (g_soft_pipe[0] < 0) {
        if (pipe2(g_soft_pipe, O_CLOEXEC) != 0) return false;
        pthread_t watcher;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // The watcher must not take the soft signals itself: block them while
        // it is created so it inherits the mask.
        sigset_t block, old;
        sigemptyset(&block);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        const int rc = pthread_create(&watcher, &attr, soft_watcher, nullptr);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        pthread_attr_destroy(&attr);
        if (rc != 0) return false;
        pthread_setname_np(watcher, "psx-signals");
    }
    bool ok = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ok = set_plain(sig, soft_handler, SA_RESTART) && ok;
    return ok;
}

bool ignore_file_size_signal() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGXFSZ, &sa, nullptr) == 0;
}

uint32_t current_thread_id() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

}  // namespace Tamarind::platform
