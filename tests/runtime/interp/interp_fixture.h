// The common start of interpreter tests: a fresh guest machine, the
// interpreter's and the dispatch layer's process-wide state put back to its
// start, and small helpers to place code.
#pragma once

#include <gtest/gtest.h>

#include "runtime/core/icache.h"

#include <initializer_list>

#include "psx_cycles.h"
#include "runtime/interp/interp_internal.h"
#include "tests/runtime/interp/guest_program.h"

namespace tamarind::test {

class InterpTest : public ::testing::Test {
protected:
    void SetUp() override {
        psx_cycles_reset_for_boot();
        // Interpreter tests count pipeline cycles; the instruction cache's
        // fill costs are the cache model's own tests.
        g_psx_icache_active = 0;
        dirty_ram_reset_for_test();
        psx_game_tables_install(nullptr);
        dirty_ram_ld_delay_discard();
        dirty_ram_span_set(0, 0);
        g_exec_phase = 0;
        g_dirty_interp_active = 0;
        g_unsupported_seen = 0;
        g_psx_call_bail = 0;
        g_psx_func_override_hook = nullptr;
        ctx().gpr[PSX_REG_SP] = 0x801FFF00u;
    }
    void TearDown() override {
        g_psx_func_override_hook = nullptr;
        g_psx_call_bail = 0;
        g_unsupported_seen = 0;
        dirty_ram_span_set(0, 0);
        dirty_ram_ld_delay_discard();
        psx_game_tables_install(nullptr);
        dirty_ram_reset_for_test();
    }

    CPUState& ctx() { return m.ctx(); }
    uint32_t* r() { return m.ctx().gpr; }
    void code(std::initializer_list<uint32_t> words, uint32_t at) {
        for (uint32_t w : words) {
            m.poke(at, w);
            at += 4;
        }
    }

    InterpMachine m;
};

}  // namespace tamarind::test
