// The widescreen primitive census: one record per drawing command in a ring
// made on first use, so a client can see afterwards where primitives fell
// and which were tagged.
#include "runtime/gpu/widescreen/gpu_ws_diag.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

constexpr uint64_t kRing = 0x200000;

std::unique_ptr<GpuWsCensusRecord[]> s_ring;
uint64_t s_seq = 0;
int s_on = 1;

}  // namespace

extern "C" {

int gpu_ws_census_set(int on) { return s_on = on != 0; }
int gpu_ws_census_on(void) { return s_on; }
uint64_t gpu_ws_census_seq(void) { return s_seq; }

void gpu_ws_census_note(const GpuWsCensusRecord* record) {
    if (!s_on || !record) return;
    if (!s_ring) {
        s_ring.reset(new (std::nothrow) GpuWsCensusRecord[kRing]);
        if (!s_ring) {
            s_on = 0;
            return;
        }
    }
    s_ring[s_seq & (kRing - 1)] = *record;
    ++s_seq;
}

int gpu_ws_census_dump(uint32_t first, uint32_t last, const char* path) {
    if (!s_ring) return 0;  // nothing was ever recorded: no file
    if (!path) return -1;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return -1;
    std::fputs("frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n", f);
    int rows = 0;
    const uint64_t n = s_seq < kRing ? s_seq : kRing;
    for (uint64_t i = s_seq - n; i < s_seq; i++) {
        const GpuWsCensusRecord& r = s_ring[i & (kRing - 1)];
        if (r.frame < first || r.frame > last) continue;
        std::fprintf(f, "%u,0x%08X,%d,%d,%d,%d,%d,%d,%d,0x%02X,%u\n", r.frame, r.src_addr, r.cam_x, r.cam_y, r.x,
                     r.y, r.xmin, r.xmax, r.base_x, r.opcode, r.tagged);
        ++rows;
    }
    if (std::fclose(f) != 0) return -1;
    return rows;
}

void gpu_ws_census_reset(void) {
    s_ring.reset();
    s_seq = 0;
    s_on = 1;
}

}  // extern "C"
