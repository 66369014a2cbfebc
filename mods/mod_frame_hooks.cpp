// Functions mods register to run once per host frame. The list lives for the
// process and only grows; a frame runs the hooks registered before its calls
// began, so a hook that registers another adds it from the next frame on.
#include "mods/mod_runtime.h"

#include <cstddef>
#include <vector>

namespace {

std::vector<PsxModFrameHook>& frame_hooks() {
    static std::vector<PsxModFrameHook> hooks;
    return hooks;
}

}  // namespace

extern "C" {

void mod_register_frame_hook(PsxModFrameHook hook) {
    if (hook) frame_hooks().push_back(hook);
}

const PsxModFrameHook* mod_frame_hooks(int* count) {
    std::vector<PsxModFrameHook>& hooks = frame_hooks();
    if (count) *count = static_cast<int>(hooks.size());
    return hooks.empty() ? nullptr : hooks.data();
}

void mod_run_frame_hooks(void) {
    std::vector<PsxModFrameHook>& hooks = frame_hooks();
    // By index: a hook may register another, which moves the list.
    const size_t n = hooks.size();
    for (size_t i = 0; i < n; ++i) hooks[i]();
}

void mod_frame_hooks_clear_for_tests(void) { frame_hooks().clear(); }

}  // extern "C"
