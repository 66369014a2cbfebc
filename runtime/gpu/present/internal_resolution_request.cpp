// A mod's request for an internal resolution in lines. Set from the
// emulation thread only; the host reads it when it picks the scale.
#include "runtime/gpu/present/gl_presentation.h"

namespace {
unsigned s_requested_lines = 0;
}  // namespace

extern "C" {

int psx_mod_set_internal_resolution(unsigned lines) {
    if (lines != 0 && (lines < 120 || lines > 8192)) return 0;
    s_requested_lines = lines;
    return 1;
}

int psx_mod_internal_resolution_request(void) { return static_cast<int>(s_requested_lines); }

void psx_mod_internal_resolution_reset(void) { s_requested_lines = 0; }

}  // extern "C"
