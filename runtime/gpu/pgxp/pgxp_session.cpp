// The switches that change how the precision layer behaves, suppression,
// projective scopes, and the once-per-session decision of which precision
// features are on.
#include <cstdlib>
#include "runtime/core/switches.h"
#include <stdexcept>

#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

extern "C" void gpu_texture_correction_set(int on);

using namespace Tamarind::PGXP;

namespace {

uint32_t s_mod_request = 0;
uint32_t s_mod_request_cpu = 0;
uint32_t s_mod_request_cull = 0;
uint32_t s_corrections_set = 0;
uint32_t s_geometry = 0;
uint32_t s_texture = 0;

void switch_on() {
    s_enabled = 1;
    pgxp_invalidate_all();
    refresh_active();
}

void switch_off() {
    s_enabled = 0;
    pgxp_invalidate_all();
    refresh_active();
}

// -1 unset; 0 for an empty value or one that begins with '0'; else 1.
int env_switch(PsxSwitchId id) {
    const char* v = psx_switch(id);
    if (!v) return -1;
    return (v[0] == '\0' || v[0] == '0') ? 0 : 1;
}

}  // namespace

namespace TamarindV4::precision {
void reject_legacy_operations() {
    throw std::logic_error(
        "PSX_PGXP_OPERATIONS is DEPRECATED and disabled. Use PSX_PGXP_DEMAND_REGIONS only with "
        "regenerated, qualified ENHANCED sources, or leave the deprecated options OFF for full "
        "precision tracking and REFERENCE builds.");
}
}  // namespace TamarindV4::precision

extern "C" {

void pgxp_set_enabled(int on) {
    if (on && ensure_stores()) {
        if (!s_enabled) switch_on();
        return;
    }
    if (s_enabled) switch_off();
}

uint32_t pgxp_enabled(void) { return s_enabled; }
int pgxp_active(void) { return (int)g_pgxp_active; }

int pgxp_set_cpu_mode(int on) { return (int)(s_cpu_mode = on != 0); }
uint32_t pgxp_cpu_mode(void) { return s_cpu_mode; }

void pgxp_set_projection_tracking(int on) {
    const uint32_t v = on != 0;
    if (v == s_projection_tracking) return;
    s_projection_tracking = v;
    pgxp_invalidate_all();
}
int pgxp_projection_tracking(void) { return (int)s_projection_tracking; }

void pgxp_set_tolerance(float tolerance) { s_tolerance = tolerance; }
float pgxp_tolerance(void) { return s_tolerance; }

int pgxp_set_position_fallback(int on) { return (int)(s_position_fallback = on != 0); }
int pgxp_position_fallback(void) { return (int)s_position_fallback; }

int pgxp_set_preserve_projection(int on) { return (int)(s_preserve_projection = on != 0); }
int pgxp_preserve_projection(void) { return (int)s_preserve_projection; }

int pgxp_set_culling(int on) { return (int)(s_culling = on != 0); }
int pgxp_culling(void) { return (int)s_culling; }

int pgxp_mod_request(int request, int cpu, int cull) {
    s_mod_request = request != 0;
    s_mod_request_cpu = s_mod_request && cpu != 0;
    s_mod_request_cull = s_mod_request && cull != 0;
    return (int)s_mod_request_cull;
}

int pgxp_mod_requested(int* cpu, int* cull) {
    if (cpu) *cpu = (int)s_mod_request_cpu;
    if (cull) *cull = (int)s_mod_request_cull;
    return (int)s_mod_request;
}

int pgxp_mod_request_take(int* cpu, int* cull) {
    const int r = pgxp_mod_requested(cpu, cull);
    s_mod_request = s_mod_request_cpu = s_mod_request_cull = 0;
    return r;
}

int pgxp_suppress_begin(void) {
    ++s_suppress;
    refresh_active();
    return (int)g_pgxp_active;
}

int pgxp_suppress_end(void) {
    if (s_suppress == 0) return 0;
    if (--s_suppress != 0) return (int)s_suppress;
    if (s_deferred_invalidate) {
        s_deferred_invalidate = 0;
        pgxp_invalidate_all();
    }
    refresh_active();
    return (int)g_pgxp_active;
}

int pgxp_projective_scope_begin(PGXPProjectiveScope* scope) {
    if (!scope || scope->open) return 0;
    scope->saved_enabled = s_enabled;
    scope->saved_cpu_mode = s_cpu_mode;
    if (!s_enabled) {
        if (!ensure_stores()) return 0;
        switch_on();
    }
    scope->open = 1;
    s_cpu_mode = 1;
    return 1;
}

void pgxp_projective_scope_end(PGXPProjectiveScope* scope) {
    if (!scope || !scope->open) return;
    s_cpu_mode = scope->saved_cpu_mode;
    if (!scope->saved_enabled && s_enabled) switch_off();
    scope->open = 0;
}

void psx_pgxp_session_reset(void) {
    pgxp_mod_request(0, 0, 0);
    s_corrections_set = 0;
}

int psx_pgxp_session_request_corrections(int geometry, int texture) {
    s_corrections_set = 1;
    s_geometry = geometry != 0;
    s_texture = texture != 0;
    return (int)s_texture;
}

PsxPgxpSessionSwitches* psx_pgxp_session_arm(PsxPgxpSessionSwitches* out, const PsxPgxpSessionSettings* in,
                                             PsxPgxpSessionReport* report) {
    const PsxPgxpSessionSettings zero{};
    if (!in) in = &zero;
    const int env_geometry = env_switch(PSX_SW_GEOMETRY_CORRECTION);
    const int env_texture = env_switch(PSX_SW_PERSPECTIVE_TEXTURING);
    const int env_cpu = env_switch(PSX_SW_PGXP_CPU_MODE);
    const int env_cull = env_switch(PSX_SW_PGXP_CULLING);

    int req_cpu = 0, req_cull = 0;
    const bool req = pgxp_mod_request_take(&req_cpu, &req_cull) != 0;
    const bool corrections_set = s_corrections_set != 0;
    const bool explicit_geometry = s_geometry != 0, explicit_texture = s_texture != 0;
    s_corrections_set = 0;
    const bool expl = req && corrections_set;
    const bool mod_only = in->mod_only != 0;

    bool geometry;
    if (env_geometry >= 0) geometry = env_geometry != 0;
    else if (in->player_geometry_set) geometry = in->geometry_correction != 0;
    else if (expl) geometry = explicit_geometry;
    else geometry = (in->geometry_correction && !mod_only) || req;

    bool texture;
    if (env_texture >= 0) texture = env_texture != 0;
    else if (in->player_texture_set) texture = in->perspective_texturing != 0;
    else texture = (req && (explicit_texture || !expl)) || (in->perspective_texturing && !expl && !mod_only);

    bool cpu = (req && req_cpu) || (in->cpu_mode && (in->player_cpu_set || !mod_only));
    if (env_cpu >= 0) cpu = env_cpu != 0;

    bool culling = false;
    if (!in->netplay && geometry) {
        culling = (req && req_cull) ? true : in->player_culling != 0;
        if (env_cull >= 0) culling = env_cull != 0;
    }

    pgxp_set_tolerance(in->tolerance_set ? in->tolerance : 0.5f);
    pgxp_set_position_fallback(in->position_fallback_set ? (int)in->position_fallback : 1);
    pgxp_set_preserve_projection((int)in->preserve_projection);
    pgxp_set_culling(culling);
    gte_geometry_correction_set(geometry);
    gpu_texture_correction_set(texture);
    pgxp_set_cpu_mode(cpu);

    if (out) *out = PsxPgxpSessionSwitches{geometry, texture, cpu, culling};
    if (report) {
        *report = PsxPgxpSessionReport{in->geometry_correction != 0,
                                       in->perspective_texturing != 0,
                                       in->cpu_mode != 0,
                                       env_geometry,
                                       env_texture,
                                       env_cpu,
                                       env_cull,
                                       req,
                                       req && req_cpu,
                                       req && req_cull,
                                       mod_only,
                                       in->netplay != 0,
                                       corrections_set,
                                       explicit_geometry,
                                       explicit_texture,
                                       (int32_t)in->player_geometry_set,
                                       (int32_t)in->player_texture_set,
                                       in->player_cpu_set != 0,
                                       in->player_culling != 0};
    }
    return out;
}

void psx_pgxp_operation_begin(void) { TamarindV4::precision::reject_legacy_operations(); }
void psx_pgxp_operation_end(void) { TamarindV4::precision::reject_legacy_operations(); }

}  // extern "C"
