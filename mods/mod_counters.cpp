// Named statistics counters that plugins and subsystems add to while the
// game runs (geometry, widescreen drawing, resident packs, disc digests, the
// memory-address hook), read by the debug server. Each remembers the
// vertical blank of its latest addition. Emulation thread only, no locks.
#include "mods/mod_counters.h"

#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"

#include <cstring>
#include <string>

namespace {

constexpr int kCounterSlots = 128;

// The name is copied whole: a caller may count under a name it frees or
// reuses for another name afterwards, so only the text identifies a counter.
struct ModCounter {
    std::string name;
    uint64_t total;
    uint64_t last_update;
};

ModCounter g_mod_counters[kCounterSlots];
int g_mod_counter_count;
uint64_t g_mod_counter_overflow;
uint64_t g_mod_vblanks;

ModCounter* find_counter(const char* name) {
    for (int i = 0; i < g_mod_counter_count; ++i) {
        if (std::strcmp(g_mod_counters[i].name.c_str(), name) == 0) return &g_mod_counters[i];
    }
    return nullptr;
}

}  // namespace

extern "C" {

void mod_counters_vblank(void) { ++g_mod_vblanks; }
uint64_t mod_counters_vblanks(void) { return g_mod_vblanks; }

// Amounts are unsigned: the int of the interface carries a u32.
void psx_mod_counter_add(const char* name, int amount) {
    if (!name || !*name) return;
    const uint64_t add = static_cast<uint32_t>(amount);
    ModCounter* c = find_counter(name);
    if (!c) {
        if (g_mod_counter_count == kCounterSlots) {
            g_mod_counter_overflow += add;
            return;
        }
        c = &g_mod_counters[g_mod_counter_count++];
        c->name = name;
        c->total = 0;
    }
    c->total += add;
    c->last_update = g_mod_vblanks;
}

int psx_mod_counters_snapshot(const char* names[], uint64_t totals[], uint64_t last_updates[], int capacity,
                              uint64_t* overflow) {
    for (int i = 0; i < g_mod_counter_count && i < capacity; ++i) {
        if (names) names[i] = g_mod_counters[i].name.c_str();
        if (totals) totals[i] = g_mod_counters[i].total;
        if (last_updates) last_updates[i] = g_mod_counters[i].last_update;
    }
    if (overflow) *overflow = g_mod_counter_overflow;
    return g_mod_counter_count;
}

void psx_mod_counters_reset(void) {
    g_mod_counter_count = 0;
    g_mod_counter_overflow = 0;
    g_mod_vblanks = 0;
}

}  // extern "C"
