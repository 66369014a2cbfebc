// The object machine for the special throws, bombs and blast rings: a
// routine run plainly or with every interrupt check switching away and
// back, for the scenarios that compare the two.
#pragma once

#include "generated/game/objects/objects_machine.h"

namespace Tamarind::test {

class ThrowsMachine : public ObjectsMachine {
protected:
    uint32_t run_as(bool switching, uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
        if (!switching) return call_routine(routine, a0, a1, a2, a3);
        const SwitchedCall s = switching_call(routine, a0, a1, a2, a3);
        EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
        return ctx.gpr[PSX_REG_V0];
    }
};

}  // namespace Tamarind::test
