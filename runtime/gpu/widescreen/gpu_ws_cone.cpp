// Aspect-cone sites: the game keeps an object when it lies inside a view
// cone around the camera's forward vector. Under widening a rejection gets a
// second opinion from a cone as much wider as the screen, with hysteresis
// per object and a guard that never lets the game's object queues overfill.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"

namespace {

constexpr int kSites = 256, kMemory = 512;

struct ConeSite {
    uint32_t addr, expected, cos_q10;
    uint8_t obj_reg, x_reg, z_reg, y_reg, queue_guard;
    GpuWsConeCounters n;
};

struct ConeMemory {
    uint32_t site, object, frame;
    uint8_t kept;
};

ConeSite s_sites[kSites];
int s_n = 0;
uint32_t s_forward_addr = 0;
int32_t s_offsets[3] = {0, 2, 4};
int32_t s_type_offset = 0, s_hysteresis = 0, s_reserve = 0;
uint32_t s_count_addrs[3], s_capacities[3], s_type_masks[3];
GpuWsConeCounters s_total;
uint32_t s_highwater[3];
ConeMemory s_memory[kMemory];
int s_latched = 0;

uint32_t now() { return static_cast<uint32_t>(s_frame_count); }

// Pixels of the displayed width in 320-space.
int32_t to_320(int32_t px) {
    const int64_t h = ws_cull_half_width();
    return h == 160 ? px : static_cast<int32_t>((static_cast<int64_t>(px) * 160 + h / 2) / h);
}

void count(ConeSite& s, uint64_t GpuWsConeCounters::*field) {
    ++(s.n.*field);
    ++(s_total.*field);
}

ConeMemory& remember(uint32_t site, uint32_t object) {
    const uint32_t start = ((object >> 2) * 0x9E3779B1u) ^ ((site >> 2) * 0x85EBCA77u);
    ConeMemory* oldest = nullptr;
    for (uint32_t k = 0; k < 8; k++) {
        ConeMemory& e = s_memory[(start + k) % kMemory];
        if (e.site == site && e.object == object) {
            e.frame = now();
            return e;
        }
        if (e.object == 0 || now() - e.frame > 120) {
            e = {site, object, now(), 0};
            return e;
        }
        if (!oldest || static_cast<int32_t>(e.frame - oldest->frame) < 0) oldest = &e;
    }
    *oldest = {site, object, now(), 0};
    return *oldest;
}

int16_t half_at(uint32_t address) { return static_cast<int16_t>(psx_read_half_raw(address) & 0xFFFFu); }

// The queue an object enters, by its type: whether it has room to spare.
bool queue_has_room(uint32_t object) {
    if (object == 0) return false;
    const uint32_t type = psx_read_byte_raw(object + static_cast<uint32_t>(s_type_offset)) & 0xFFu;
    if (type > 31) return true;
    for (int q = 0; q < 3; q++) {
        if (!(s_type_masks[q] & (1u << type))) continue;
        if (s_capacities[q] == 0 || s_count_addrs[q] == 0) return true;
        const uint32_t c = psx_read_half_raw(s_count_addrs[q]) & 0xFFFFu;
        const uint32_t cap = s_capacities[q], reserve = static_cast<uint32_t>(s_reserve);
        return reserve < cap && c < cap - reserve;
    }
    return true;
}

}  // namespace

extern "C" {

void gpu_ws_set_aspect_cone(const uint32_t* addresses, const uint32_t* expected, const uint32_t* cos_q10,
                            const uint8_t* obj_regs, const uint8_t* x_regs, const uint8_t* z_regs,
                            const uint8_t* y_regs, const uint8_t* queue_guards, int count_in,
                            uint32_t forward_addr, const int32_t* forward_offsets, int object_type_offset,
                            int hysteresis_pixels, int queue_reserve, const uint32_t* count_addrs,
                            const uint32_t* capacities, const uint32_t* type_masks) {
    std::memset(s_sites, 0, sizeof s_sites);
    s_n = addresses ? std::clamp(count_in, 0, kSites) : 0;
    for (int i = 0; i < s_n; i++) {
        ConeSite& s = s_sites[i];
        s.addr = addresses[i] & 0x1FFFFFFFu;
        s.expected = expected ? expected[i] : 0;
        s.cos_q10 = cos_q10 ? cos_q10[i] : 0;
        s.obj_reg = obj_regs ? obj_regs[i] & 31 : 0;
        s.x_reg = x_regs ? x_regs[i] & 31 : 0;
        s.z_reg = z_regs ? z_regs[i] & 31 : 0;
        s.y_reg = y_regs ? y_regs[i] & 31 : 0;
        s.queue_guard = queue_guards ? queue_guards[i] != 0 : 1;
    }
    s_forward_addr = forward_addr;
    for (int k = 0; k < 3; k++) {
        s_offsets[k] = forward_offsets ? forward_offsets[k] : 2 * k;
        s_count_addrs[k] = count_addrs ? count_addrs[k] : 0;
        s_capacities[k] = capacities ? capacities[k] : 0;
        s_type_masks[k] = type_masks ? type_masks[k] : 0;
        s_highwater[k] = 0;
    }
    s_type_offset = object_type_offset;
    s_hysteresis = hysteresis_pixels;
    s_reserve = queue_reserve;
    s_total = GpuWsConeCounters{};
    std::memset(s_memory, 0, sizeof s_memory);
    s_latched = 0;
    gpu_ws_sites_refresh_live();
}

int gpu_ws_aspect_cone_count(void) { return s_n; }

int psx_ws_aspect_cone_contains(int px, int pz, int py, int fx, int fz, int fy, int cos_q10, int margin160) {
    if (cos_q10 < 1 || cos_q10 > 1023 || margin160 < 0) return 0;
    const double r = std::hypot(static_cast<double>(fx), static_cast<double>(fz));
    if (r < 1) return 0;
    const double w = (static_cast<double>(fx) * px + static_cast<double>(fz) * pz + static_cast<double>(fy) * py) /
                     4096.0;
    if (w <= 0) return 0;
    const double c = cos_q10 / 1024.0, t = std::sqrt((1 - c * c) / (c * c)), l = t * w;
    const double b = (static_cast<double>(fx) * fy * px - py * r * r + static_cast<double>(fy) * fz * pz) /
                     (4096.0 * r);
    if (std::fabs(b) > l) return 0;
    const double s = std::fabs(static_cast<double>(fz) * px - static_cast<double>(fx) * pz) / r;
    return (margin160 + 160) / 160.0 * l >= s;
}

int psx_ws_aspect_cone_result(uint32_t pc, int vanilla, uint32_t object, int x, int z, int y) {
    pc &= 0x1FFFFFFFu;
    ConeSite* site = nullptr;
    for (int i = 0; i < s_n && !site; i++)
        if (s_sites[i].addr == pc) site = &s_sites[i];
    if (!site) return vanilla;
    count(*site, &GpuWsConeCounters::calls);
    const int32_t m = psx_ws_x_margin_320();
    if (m <= 0) {
        count(*site, &GpuWsConeCounters::identity_43);
        if (s_latched) {
            s_latched = 0;
            std::memset(s_memory, 0, sizeof s_memory);
        }
        return vanilla;
    }
    s_latched = 1;
    for (int q = 0; q < 3; q++)
        if (s_count_addrs[q]) s_highwater[q] = std::max(s_highwater[q], psx_read_half_raw(s_count_addrs[q]) & 0xFFFFu);
    ConeMemory& mem = remember(site->addr, object);
    if (vanilla == 0) {
        count(*site, &GpuWsConeCounters::vanilla_keep);
        mem.kept = 1;
        return 0;
    }
    const int fx = half_at(s_forward_addr + static_cast<uint32_t>(s_offsets[0]));
    const int fz = half_at(s_forward_addr + static_cast<uint32_t>(s_offsets[1]));
    const int fy = half_at(s_forward_addr + static_cast<uint32_t>(s_offsets[2]));
    const int g = static_cast<int>(site->cos_q10);
    const int32_t guard = to_320(ws_cull_guard_pixels);
    if (psx_ws_aspect_cone_contains(x, z, y, fx, fz, fy, g, guard < m ? m - guard : 0)) {
        count(*site, &GpuWsConeCounters::visible_keep);
        mem.kept = 1;
        return 0;
    }
    uint64_t GpuWsConeCounters::*outcome = nullptr;
    if (psx_ws_aspect_cone_contains(x, z, y, fx, fz, fy, g, m)) outcome = &GpuWsConeCounters::guard_keep;
    else if (mem.kept && psx_ws_aspect_cone_contains(x, z, y, fx, fz, fy, g, m + to_320(s_hysteresis)))
        outcome = &GpuWsConeCounters::hysteresis_keep;
    if (!outcome) {
        count(*site, &GpuWsConeCounters::outside_reject);
        mem.kept = 0;
        return 1;
    }
    if (!site->queue_guard || queue_has_room(object)) {
        count(*site, outcome);
        mem.kept = 1;
        return 0;
    }
    count(*site, &GpuWsConeCounters::queue_reject);
    mem.kept = 0;
    return 1;
}

static int cone_from_registers(CPUState* ctx, const ConeSite& s, uint32_t pc, uint32_t result) {
    const uint32_t* r = ctx->gpr;
    return psx_ws_aspect_cone_result(pc, static_cast<int>(result), r[s.obj_reg], static_cast<int16_t>(r[s.x_reg]),
                                     static_cast<int16_t>(r[s.z_reg]), static_cast<int16_t>(r[s.y_reg]));
}

int psx_ws_aspect_cone_site(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t result, uint32_t* out) {
    const uint32_t a = pc & 0x1FFFFFFFu;
    for (int i = 0; i < s_n; i++) {
        const ConeSite& s = s_sites[i];
        if (s.addr != a || (insn != 0 && s.expected != insn)) continue;
        if (out && ctx) *out = static_cast<uint32_t>(cone_from_registers(ctx, s, pc, result));
        return 1;
    }
    return 0;
}

uint32_t psx_ws_aspect_cone_from_registers(CPUState* ctx, uint32_t pc, uint32_t result) {
    const uint32_t a = pc & 0x1FFFFFFFu;
    for (int i = 0; i < s_n && ctx; i++)
        if (s_sites[i].addr == a) return static_cast<uint32_t>(cone_from_registers(ctx, s_sites[i], pc, result));
    return result;
}

int gpu_ws_get_aspect_cone_site_debug(uint32_t address, GpuWsConeSiteDebug* out) {
    if (!out) return 0;
    const uint32_t a = address & 0x1FFFFFFFu;
    for (int i = 0; i < s_n; i++) {
        if (s_sites[i].addr != a) continue;
        out->address = a | 0x80000000u;
        out->n = s_sites[i].n;
        return 1;
    }
    return 0;
}

void gpu_ws_aspect_cone_totals(GpuWsConeCounters* totals, uint32_t highwater[3]) {
    if (totals) *totals = s_total;
    if (highwater) std::copy(s_highwater, s_highwater + 3, highwater);
}

}  // extern "C"
