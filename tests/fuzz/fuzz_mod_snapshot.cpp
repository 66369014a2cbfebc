// The mod snapshot section of a machine-state image: any bytes are validated
// and read against two active providers and a legacy guard; a section that
// validates is read with every record inside the section, each provider once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "harness.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_snapshots.h"

namespace {

using namespace TamarindV4;

const uint8_t* g_begin = nullptr;
const uint8_t* g_end = nullptr;
int g_reads[2] = {};

void check(const uint8_t* data, uint32_t length) {
    if (length && (data < g_begin || data + length > g_end)) std::abort();
}
uint32_t size_of() { return 4; }
int write_zero(uint8_t* d, uint32_t n) {
    std::memset(d, 0, n);
    return 1;
}
int accept(const uint8_t* data, uint32_t length) {
    check(data, length);
    return 1;
}
void read_a(const uint8_t* data, uint32_t length) {
    check(data, length);
    ++g_reads[0];
}
void read_b(const uint8_t* data, uint32_t length) {
    check(data, length);
    ++g_reads[1];
}

void setup() {
    RuntimeMods& s = state();
    s.initialized = s.committed = true;
    s.plan.ok = true;
    for (const char* id : {"a.mod", "b.mod", "c.mod"}) {
        auto p = std::make_shared<ModPackage>();
        p->id = id;
        s.plan.packages.push_back(p);
    }
    const PsxModSnapshotProvider a{0xA, size_of, write_zero, accept, read_a, nullptr};
    const PsxModSnapshotProvider b{0xB, size_of, write_zero, accept, read_b, nullptr};
    psx_mod_register_snapshot_provider("a.mod", &a);
    psx_mod_register_snapshot_provider("b.mod", &b);
    psx_mod_register_snapshot_guard("c.mod", nullptr, 0xC, accept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size > PSX_MOD_SNAPSHOT_MAX_BYTES) return 0;
    // A private copy, so reads past the input are caught exactly.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    g_begin = copy.get();
    g_end = copy.get() + size;
    g_reads[0] = g_reads[1] = 0;
    const int valid = psx_mod_snapshot_validate(copy.get(), uint32_t(size));
    psx_mod_snapshot_read(copy.get(), uint32_t(size));
    const bool each_once = g_reads[0] == 1 && g_reads[1] == 1;
    const bool none = g_reads[0] == 0 && g_reads[1] == 0;
    if (valid ? !each_once : !none) std::abort();
    return 0;
}
