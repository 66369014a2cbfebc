// The common start of interpreter tests: a fresh guest machine, the
// interpreter's and the dispatch layer's process-wide state put back to its
// start, and small helpers to place code.
#pragma once

#include <gtest/gtest.h>

#include "runtime/core/icache.h"

#include <initializer_list>

#include "psx_cycles.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/interp/interp_internal.h"
#include "tests/runtime/interp/guest_program.h"

namespace Tamarind::test {

class InterpTest : public ::testing::Test {
protected:
    void SetUp() override {
        psx_runtime_reset_all();
        // Interpreter tests count pipeline cycles; the instruction cache's
        // fill costs are the cache model's own tests.
        g_psx_icache_active = 0;
        psx_game_tables_install(nullptr);
        dirty_ram_span_set(0, 0);
        ctx().gpr[PSX_REG_SP] = 0x801FFF00u;
    }
    void TearDown() override {
        psx_game_tables_install(nullptr);
        dirty_ram_span_set(0, 0);
        psx_runtime_reset_all();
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

}  // namespace Tamarind::test
