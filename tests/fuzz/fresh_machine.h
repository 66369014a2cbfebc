// One fresh test machine per input for the targets built on the BIOS machine
// fixture. The set-up's reset is the only one an input pays: the previous
// input's machine is torn down without it and lives until the next set-up
// has run (the runtime still points into it until that reset).
#pragma once

#include "harness.h"

namespace Tamarind::fuzz {

// Machine has begin() (the set-up), run(Cursor&) and end() (end_input()).
template <class Machine>
void run_on_fresh_machine(Cursor& in) {
    static Machine* previous = nullptr;
    auto* m = new Machine;
    m->begin();
    delete previous;
    m->run(in);
    m->end();
    previous = m;
}

}  // namespace Tamarind::fuzz
