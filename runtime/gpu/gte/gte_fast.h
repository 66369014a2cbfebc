// Fast forms of the hottest commands for their common case. Each returns
// false, having changed nothing, when the command needs the general path.
#pragma once

#include "cpu_state.h"

namespace Tamarind::GTE {

// RTPS (0x01) or RTPT (0x30): translation below 2^30 in magnitude.
bool gte_fast_projection(CPUState* ctx, unsigned command);
// MVMVA (0x12): register matrix, no far-colour translation, translation
// below 2^30 in magnitude.
bool gte_fast_mvmva(CPUState* ctx, unsigned command);

}  // namespace Tamarind::GTE
