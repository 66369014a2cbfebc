// The state test binary's global allocation functions: plain malloc and
// free, except for the sizes an AllocationRefusal names, counting the bytes
// they hold.
#include "tests/state/allocation_refusal.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_from{0};   // 0: nothing refused
std::atomic<size_t> g_below{0};  // 0: no upper bound
std::atomic<size_t> g_held{0};   // usable bytes of the blocks handed out

void* allocate(size_t n) {
    const size_t from = g_from.load(std::memory_order_relaxed);
    const size_t below = g_below.load(std::memory_order_relaxed);
    if (from != 0 && n >= from && (below == 0 || n < below)) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) {
        g_held.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}

void release(void* p) {
    if (!p) return;
    g_held.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

namespace Tamarind::test {

size_t allocated_bytes() { return g_held.load(std::memory_order_relaxed); }

AllocationRefusal::AllocationRefusal(size_t from, size_t below) {
    g_below = below;
    g_from = from;
}

AllocationRefusal::~AllocationRefusal() {
    g_from = 0;
    g_below = 0;
}

}  // namespace Tamarind::test

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
