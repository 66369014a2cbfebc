// Under AddressSanitizer's leak check: the software OpenGL driver stays
// loaded for the whole process. Its one-time set-up allocations are
// held by the driver's own globals; once SDL unloads the driver they look
// leaked, with no module name left to tell them apart from ours.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMARIND_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAMARIND_TEST_ASAN 1
#endif

#if defined(TAMARIND_TEST_ASAN) && defined(__linux__)
#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool g_driver_pinned = [] {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE)) return true;
    }
    return false;
}();

}  // namespace

// Leaks inside system libraries reached through SDL: the session bus client
// keeps its buffers to the end of the process. Built in, so that programs
// started with their own environment (the tests' child processes) know them
// too; our own code is never listed here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// The leak check's tracking of dynamically allocated thread-local blocks
// guesses the C library's block header; this C library takes those blocks
// from malloc, so the guess reads the allocator's own chunk header as a
// range and the check crashes at exit whenever a block lands 16 bytes into
// a page. The blocks stay reachable without it: the dynamic linker
// allocates them, and the check treats the linker's allocations as roots.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0:intercept_tls_get_addr=0"; }
#endif
