#include "pgxp_fixture.h"

namespace Tamarind::pgxp_test {
namespace {

enum { ADDIU = 0x09, ANDI = 0x0C, ORI = 0x0D, LUI = 0x0F, SH = 0x29 };
enum { SLL = 0x00, SRA = 0x03, MFHI = 0x10, MTHI = 0x11, MFLO = 0x12, MULTU = 0x19, DIV = 0x1A, ADDU = 0x21, SUBU = 0x23, OR = 0x25 };

class PgxpAlu : public PgxpTest {
protected:
    void alu(uint32_t insn, uint32_t result, uint32_t a, uint32_t b) { psx_pgxp_alu(&ctx, insn, result, a, b); }
};

TEST_F(PgxpAlu, MovesCopyTheRecordInAnyMode) {
    for (int cpu : {0, 1}) {
        pgxp_set_cpu_mode(cpu);
        const uint32_t w = 0x00400020;
        s_gpr[4] = precise(w, fx(32.25), fx(64.5));
        const uint32_t moves[] = {rtype(ADDU, 4, 0, 5), rtype(OR, 0, 4, 6), itype(ADDIU, 4, 7, 0)};
        for (uint32_t insn : moves) {
            alu(insn, w, w, 0);
            const uint32_t d = ((insn >> 26) != 0) ? (insn >> 16) & 31 : (insn >> 11) & 31;
            EXPECT_EQ(s_gpr[d].x, fx(32.25)) << "cpu " << cpu << " insn " << std::hex << insn;
            EXPECT_EQ(s_gpr[d].y, fx(64.5));
        }
        alu(itype(ADDIU, 0, 8, 5), 5, 0, 5);
        EXPECT_EQ(s_gpr[8].flags, 0) << "ADDIU from $zero is plain";
    }
}

TEST_F(PgxpAlu, AndiKeepsTheCoordinateBits) {
    s_gpr[4] = precise(0x12340123, fx(291.75), fx(4660.0));
    alu(itype(ANDI, 4, 5, 0x7FF), 0x123, 0x12340123, 0x7FF);
    EXPECT_EQ(s_gpr[5].flags & (PGXP_VALID_X | PGXP_VALID_Y), PGXP_VALID_X | PGXP_VALID_Y);
    EXPECT_EQ(s_gpr[5].x, fx(291.75));
    EXPECT_EQ(s_gpr[5].y, 0);  // exact zero high half
}

TEST_F(PgxpAlu, LuiOriBuildsExactHalves) {
    alu(itype(LUI, 0, 5, 0x1234), 0x12340000, 0, 0);
    alu(itype(ORI, 5, 5, 0x5678), 0x12345678, 0x12340000, 0x5678);
    EXPECT_EQ(s_gpr[5].flags, PGXP_VALID_X | PGXP_VALID_Y);
    EXPECT_EQ((uint32_t)s_gpr[5].x, 0x56780000u);
    EXPECT_EQ((uint32_t)s_gpr[5].y, 0x12340000u);
}

TEST_F(PgxpAlu, AdditionCarriesPreciseHalvesOnlyInCpuMode) {
    s_gpr[4] = precise(0x00100010, fx(16.25), fx(16.5));
    s_gpr[5] = precise(0x00010002, fx(2.5), fx(1.0));
    alu(rtype(ADDU, 4, 5, 6), 0x00110012, 0x00100010, 0x00010002);
    EXPECT_EQ(s_gpr[6].flags, 0);
    pgxp_set_cpu_mode(1);
    alu(rtype(ADDU, 4, 5, 6), 0x00110012, 0x00100010, 0x00010002);
    EXPECT_EQ(s_gpr[6].x, fx(18.75));
    EXPECT_EQ(s_gpr[6].y, fx(17.5));
    alu(rtype(SUBU, 4, 5, 6), 0x000F000E, 0x00100010, 0x00010002);
    EXPECT_EQ(s_gpr[6].x, fx(13.75));
    // A borrow across bit 15 gives up.
    alu(rtype(SUBU, 5, 4, 6), 0xFFF0FFF2, 0x00010002, 0x00100010);
    EXPECT_EQ(s_gpr[6].flags, 0);
}

TEST_F(PgxpAlu, ShiftBy16MovesAHalfInCpuMode) {
    pgxp_set_cpu_mode(1);
    s_gpr[4] = precise(0x00300000, 0, fx(48.75));
    alu(rtype(SRA, 0, 4, 5, 16), 0x30, 0x00300000, 16);
    EXPECT_EQ(s_gpr[5].x, fx(48.75));
    EXPECT_EQ(s_gpr[5].flags, PGXP_VALID_X | PGXP_VALID_Y);
    EXPECT_EQ(s_gpr[5].y, 0);
    alu(rtype(SLL, 0, 5, 6, 16), 0x00300000, 0x30, 16);
    EXPECT_EQ(s_gpr[6].y, fx(48.75));
    EXPECT_EQ(s_gpr[6].x, 0);
}

TEST_F(PgxpAlu, DivisionQuotientBecomesAPreciseHalf) {
    pgxp_set_cpu_mode(1);
    // r4 = 100 (exact), r5 = 3: LO = 33 with the real 33.333...
    alu(itype(ADDIU, 0, 4, 100), 100, 0, 100);
    s_gpr_s[4] = make_scalar(100.0, 100);
    psx_pgxp_muldiv(&ctx, rtype(DIV, 4, 5, 0), 1, 33, 100, 3);
    ASSERT_TRUE(live(s_gpr_s[kLo]));
    EXPECT_NEAR(s_gpr_s[kLo].real, 100.0 / 3.0, 1e-9);
    alu(rtype(MFLO, 0, 0, 6), 33, 33, 0);
    ASSERT_TRUE(live(s_gpr_s[6]));
    EXPECT_EQ(s_gpr_s[6].value, 33u);
    psx_pgxp_store(&ctx, itype(SH, 0, 6, 0), 0x9000, 33);
    const PGXPValue& s = *slot_of(0x9000);
    EXPECT_TRUE(s.flags & PGXP_VALID_X);
    EXPECT_EQ(s.x, (int32_t)(100.0 / 3.0 * 65536.0));
}

TEST_F(PgxpAlu, UnsignedMultiplyOfLargeOperandsHasNoScalar) {
    pgxp_set_cpu_mode(1);
    s_gpr_s[4] = make_scalar(2.5, 2);
    psx_pgxp_muldiv(&ctx, rtype(MULTU, 4, 5, 0), 0, 6, 2, 3);
    EXPECT_TRUE(live(s_gpr_s[kLo]));
    EXPECT_DOUBLE_EQ(s_gpr_s[kLo].real, 7.5);
    psx_pgxp_muldiv(&ctx, rtype(MULTU, 4, 5, 0), 1, 0, 2, 0x80000000u);
    EXPECT_FALSE(live(s_gpr_s[kLo]));
    EXPECT_TRUE(live(s_gpr[kLo]));
    EXPECT_EQ(s_gpr[kLo].flags, 0);
}

TEST_F(PgxpAlu, HiLoMovesReKeyTheRecordTheyRead) {
    pgxp_set_cpu_mode(1);
    // HI's record was made for 0x00100010; MFHI reads HI as 0x00100011 (its
    // low half changed where no hook saw it). HI's own record is re-keyed:
    // the changed half loses its precise value, the other keeps it.
    s_gpr[kHi] = precise(0x00100010, fx(16.25), fx(16.5));
    alu(rtype(MFHI, 0, 0, 6), 0x00100011, 0x00100011, 0);
    EXPECT_EQ(s_gpr[kHi].value, 0x00100011u);
    EXPECT_FALSE(s_gpr[kHi].flags & PGXP_VALID_X);
    EXPECT_EQ(s_gpr[kHi].y, fx(16.5));
    EXPECT_EQ(s_gpr[6].value, 0x00100011u);
    EXPECT_FALSE(s_gpr[6].flags & PGXP_VALID_X);
    EXPECT_EQ(s_gpr[6].y, fx(16.5));

    // MTHI re-keys its source register the same way.
    s_gpr[4] = precise(0x00200020, fx(32.25), fx(32.5));
    alu(rtype(MTHI, 4, 0, 0), 0x00210020, 0x00210020, 0);
    EXPECT_EQ(s_gpr[4].value, 0x00210020u);
    EXPECT_FALSE(s_gpr[4].flags & PGXP_VALID_Y);
    EXPECT_EQ(s_gpr[4].x, fx(32.25));
    EXPECT_EQ(s_gpr[kHi].value, 0x00210020u);
    EXPECT_EQ(s_gpr[kHi].x, fx(32.25));
}

}  // namespace
}  // namespace Tamarind::pgxp_test
