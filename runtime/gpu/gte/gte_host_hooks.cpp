// The coprocessor's hooks into the layers above (runtime/gpu/gte/gte_hooks.h).
#include "runtime/gpu/gte/gte_hooks.h"

namespace {

GteHostHooks s_hooks{};

}  // namespace

extern "C" {

void gte_set_host_hooks(const GteHostHooks* hooks) { s_hooks = hooks ? *hooks : GteHostHooks{}; }

void gte_counter_add(const char* name, int n) {
    if (s_hooks.counter_add) s_hooks.counter_add(name, n);
}

int gte_overlay_shadow_diff_active(void) {
    return s_hooks.overlay_shadow_diff_active ? s_hooks.overlay_shadow_diff_active() : 0;
}

int gte_netplay_active(void) { return s_hooks.netplay_active ? s_hooks.netplay_active() : 0; }

}  // extern "C"
