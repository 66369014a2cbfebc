// Fibers over Boost.Context's raw context switch. The raw layer is used rather
// than boost::context::fiber because destroying a suspended fiber must only
// free its stack: the fiber scheduler deletes fibers whose guest code is
// parked inside translated C frames, and a forced unwind through those frames
// would run code on a thread that is being thrown away.
#include "platform/fiber.h"

#include <boost/context/detail/fcontext.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace ctx = boost::context;
namespace detail = boost::context::detail;

namespace {

struct Fiber {
    detail::fcontext_t fctx = nullptr;  // where to resume it; null while running
    ctx::stack_context stack{};         // empty for a converted thread
    PsxFiberStart start = nullptr;
    void* param = nullptr;
    bool own_stack = false;
};

thread_local Fiber* t_current = nullptr;

// The converted thread itself. Its record is freed when the thread ends, so a
// worker thread that ran the fiber scheduler leaves nothing behind.
struct ThreadFiber {
    Fiber* fiber = nullptr;
    ~ThreadFiber() {
        if (t_current == fiber) t_current = nullptr;
        delete fiber;
    }
};
thread_local ThreadFiber t_thread_fiber;

// A fiber's first activation: note where the switcher stopped, then run the
// start routine. Returning from it has nowhere to go.
void fiber_trampoline(detail::transfer_t t) {
    auto* from = static_cast<Fiber*>(t.data);
    from->fctx = t.fctx;
    Fiber* self = t_current;
    self->start(self->param);
    std::fputs("tamarind: fiber start routine returned\n", stderr);
    std::abort();
}

}  // namespace

extern "C" PsxFiber psx_fiber_convert_thread(void) {
    if (t_current) return t_current;
    auto* f = new (std::nothrow) Fiber();
    if (!f) return nullptr;
    t_thread_fiber.fiber = f;
    t_current = f;
    return f;
}

extern "C" PsxFiber psx_fiber_current(void) { return t_current; }

namespace {
std::atomic<size_t> s_live_created{0};
}

extern "C" size_t psx_fiber_live_count_for_test(void) { return s_live_created.load(); }

extern "C" PsxFiber psx_fiber_create(size_t stack_bytes, PsxFiberStart start, void* param) {
    if (!start) return nullptr;
    auto* f = new (std::nothrow) Fiber();
    if (!f) return nullptr;
    try {
        ctx::protected_fixedsize_stack alloc(stack_bytes < 16384 ? 16384 : stack_bytes);
        f->stack = alloc.allocate();
    } catch (...) {
        delete f;
        return nullptr;
    }
    f->own_stack = true;
    f->start = start;
    f->param = param;
    f->fctx = detail::make_fcontext(f->stack.sp, f->stack.size, fiber_trampoline);
    s_live_created.fetch_add(1);
    return f;
}

extern "C" void psx_fiber_switch(PsxFiber fiber) {
    auto* to = static_cast<Fiber*>(fiber);
    Fiber* from = t_current;
    if (!to || to == from || !from) return;
    t_current = to;
    detail::fcontext_t target = to->fctx;
    to->fctx = nullptr;
    detail::transfer_t t = detail::jump_fcontext(target, from);
    // Back on `from`: whoever switched here told us its own resume point.
    static_cast<Fiber*>(t.data)->fctx = t.fctx;
}

extern "C" void psx_fiber_destroy(PsxFiber fiber) {
    auto* f = static_cast<Fiber*>(fiber);
    if (!f || f == t_current) return;
    if (f->own_stack) {
        ctx::protected_fixedsize_stack alloc(f->stack.size);
        alloc.deallocate(f->stack);
        s_live_created.fetch_sub(1);
    }
    if (f == t_thread_fiber.fiber) t_thread_fiber.fiber = nullptr;
    delete f;
}
