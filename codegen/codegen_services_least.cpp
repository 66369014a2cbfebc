// Smallest working form of native code production at start and exit: this
// build has no code-generation host, so its self-check reports that, and no
// compile tier or overlay capture ever runs, so there is nothing to finish.
#include "codegen/codegen_services.h"


void autocompile_shutdown() {}
void code_provider_session_end_interpreted() {}
void overlay_autocapture_shutdown() {}
void overlay_capture_wait_pending() {}
void overlay_capture_write_json() {}

void overlay_autocapture_tick() {}

const CodeProviderOps* code_provider_active() {
    static const CodeProviderOps interpreted = {"interpreted", nullptr};
    return &interpreted;
}

int autocompile_busy() { return 0; }
