// Keeps the register records in step with the interpreter's load delay: the
// delay-slot instruction sees the old record, the loaded one lands after it.
#include "runtime/gpu/pgxp/pgxp_internal.h"

namespace Tamarind::PGXP {

LoadWindow s_load_window;

void clear_load_window() { s_load_window = LoadWindow{}; }

}  // namespace Tamarind::PGXP

using namespace Tamarind::PGXP;

namespace {

PGXPRegisterState capture(uint32_t r) { return PGXPRegisterState{s_gpr[r], s_gpr_s[r], tag_of(&s_gpr[r])}; }

void restore(uint32_t r, const PGXPRegisterState& st) {
    s_gpr[r] = st.value;
    set_tag(&s_gpr[r], st.tag);
    s_gpr_s[r] = st.scalar;
    psx_pgxp_plain_mask &= ~(1u << r);
}

}  // namespace

extern "C" {

int psx_pgxp_load_delay_prepare(uint32_t r) {
    LoadWindow& w = s_load_window;
    w.prepared = 0;
    if (!g_pgxp_active || r < 1 || r > 31) return 0;
    w.staged = capture(r);
    w.prepared = r;
    return 1;
}

int psx_pgxp_load_delay_arm(uint32_t r) {
    LoadWindow& w = s_load_window;
    w.armed = w.begun = 0;
    if (!g_pgxp_active || r != w.prepared || r == 0) return (int)g_pgxp_active;
    w.pre = w.staged;
    w.prepared = 0;
    w.armed_reg = r;
    w.armed_generation = s_gen;
    w.armed = 1;
    return (int)s_gen;
}

void psx_pgxp_load_delay_begin(uint32_t r) {
    LoadWindow& w = s_load_window;
    if (!w.armed || r != w.armed_reg || s_gen != w.armed_generation || !g_pgxp_active) return;
    w.loaded = capture(r);
    restore(r, w.pre);
    w.begun = 1;
}

void psx_pgxp_load_delay_end(uint32_t r, int overwritten) {
    LoadWindow& w = s_load_window;
    if (!w.armed || r != w.armed_reg) return;
    if (w.begun && !overwritten && s_gen == w.armed_generation) restore(r, w.loaded);
    w.armed = w.begun = 0;
}

void psx_pgxp_load_delay_discard(void) { clear_load_window(); }

}  // extern "C"
