// Under AddressSanitizer's leak check: the software OpenGL driver stays
// loaded for the whole test process. Its one-time set-up allocations are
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
#endif
