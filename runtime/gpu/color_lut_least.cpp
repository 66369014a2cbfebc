// Smallest form of the live internal-scale changes as the host frame sees
// them: the internal scale cannot change live, and the dynamic-resolution
// step has nothing to report.
#include <initializer_list>

#include "runtime/gpu/gl_presentation.h"

extern "C" {

void gl_renderer_host_ledger(uint64_t* a, uint64_t* b, uint64_t* c, uint64_t* swap_ticks, uint64_t* e,
                             uint64_t* swaps) {
    for (uint64_t* p : {a, b, c, swap_ticks, e, swaps}) {
        if (p) *p = 0;
    }
}

}  // extern "C"
