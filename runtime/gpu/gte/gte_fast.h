// Fast forms of the hottest commands for their common case. Each returns
// false, having changed nothing, when the command needs the general path.
#pragma once

#include "cpu_state.h"

namespace Tamarind::GTE {

// A vector form of RTPT exists on x86-64 and runs where the processor has
// AVX2; the portable form serves RTPS and every other processor.
#if defined(__x86_64__) && defined(__GNUC__)
#define GTE_FAST_VECTOR 1
#else
#define GTE_FAST_VECTOR 0
#endif

// RTPS (0x01) or RTPT (0x30): translation below 2^30 in magnitude. Picks
// the vector form when this processor runs it.
bool gte_fast_projection(CPUState* ctx, unsigned command);
bool gte_fast_projection_portable(CPUState* ctx, unsigned command);
#if GTE_FAST_VECTOR
bool gte_fast_projection_vector(CPUState* ctx, unsigned command);
#endif
bool gte_fast_vector_available();
// MVMVA (0x12): register matrix, no far-colour translation, translation
// below 2^30 in magnitude.
bool gte_fast_mvmva(CPUState* ctx, unsigned command);

}  // namespace Tamarind::GTE
