// Shared set-up for the precision-shadow tests: PGXP on with default
// switches, every shadow dropped, and small instruction encoders.
#pragma once

#include <gtest/gtest.h>

#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

namespace Tamarind::pgxp_test {

using namespace Tamarind::PGXP;

inline uint32_t itype(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}
inline uint32_t rtype(uint32_t funct, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
inline uint32_t cop2(uint32_t sub, uint32_t rt, uint32_t rd) { return (0x12u << 26) | (sub << 21) | (rt << 16) | (rd << 11); }

// A record with both halves precise.
inline PGXPValue precise(uint32_t word, int32_t x, int32_t y, uint16_t flags = PGXP_VALID_X | PGXP_VALID_Y,
                         uint16_t z = 0) {
    PGXPValue r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.flags = flags;
    r.value = word;
    r.generation = s_gen;
    return r;
}

inline int32_t fx(double v) { return (int32_t)(v * 65536.0); }

class PgxpTest : public ::testing::Test {
protected:
    CPUState ctx{};
    void SetUp() override { reset(); }
    void TearDown() override {
        while (pgxp_test_suppress_depth() > 0) pgxp_suppress_end();
        reset();
    }
    static void reset() {
        pgxp_set_cpu_mode(0);
        pgxp_set_preserve_projection(0);
        pgxp_set_projection_tracking(0);
        pgxp_set_tolerance(0.5f);
        pgxp_set_culling(0);
        pgxp_set_enabled(1);
        ASSERT_TRUE(pgxp_active());
        pgxp_invalidate_all();
    }
    PGXPValue* slot(uint32_t addr) { return slot_of(addr); }
    void load(uint32_t op, uint32_t rt, uint32_t addr, uint32_t loaded) {
        psx_pgxp_load(&ctx, itype(op, 0, rt, 0), addr, loaded);
    }
    void store(uint32_t op, uint32_t rt, uint32_t addr, uint32_t value) {
        psx_pgxp_store(&ctx, itype(op, 0, rt, 0), addr, value);
    }
};

}  // namespace Tamarind::pgxp_test
