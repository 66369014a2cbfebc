#include "pgxp_fixture.h"

#include <cstring>

namespace Tamarind::pgxp_test {
namespace {

enum { MFC2 = 0, CFC2 = 2, MTC2 = 4, CTC2 = 6 };
constexpr uint32_t LWC2 = 0x32, SWC2 = 0x3A;

class PgxpCop2 : public PgxpTest {
protected:
    // MTC2 as the interpreter runs it: the GTE write, then the hook.
    void mtc2(uint32_t rt, uint32_t rd, uint32_t value) {
        gte_write_data(&ctx, rd, value);
        psx_pgxp_cop2(&ctx, cop2(MTC2, rt, rd), value, 0);
    }
};

TEST_F(PgxpCop2, Mtc2IntoSxypPushesTheFifo) {
    const PGXPValue a = precise(0x00010001, fx(1.25), fx(1.5));
    const PGXPValue b = precise(0x00020002, fx(2.25), fx(2.5));
    const PGXPValue c = precise(0x00030003, fx(3.25), fx(3.5));
    s_gpr[4] = a;
    mtc2(4, 15, a.value);
    s_gpr[4] = b;
    mtc2(4, 15, b.value);
    s_gpr[4] = c;
    mtc2(4, 15, c.value);
    EXPECT_EQ(s_gte[12].x, a.x);
    EXPECT_EQ(s_gte[13].x, b.x);
    EXPECT_EQ(s_gte[14].x, c.x);
    EXPECT_EQ(s_gte[15].x, c.x);
    EXPECT_EQ(gte_read_data(&ctx, 12), a.value);

    // A direct SXY2 write leaves SXY0 and SXY1 and mirrors into SXYP.
    mtc2(0, 14, 0x00090009);
    EXPECT_EQ(s_gte[12].x, a.x);
    EXPECT_EQ(s_gte[13].x, b.x);
    EXPECT_EQ(s_gte[15].value, 0x00090009u);
    EXPECT_EQ(s_gte[15].flags, 0);
}

TEST_F(PgxpCop2, Lwc2AndSwc2) {
    psx_pgxp_cop2(&ctx, itype(LWC2, 0, 14, 0), 0x00050005, 0x1F801000);  // no slot
    EXPECT_TRUE(live(s_gte[14]));
    EXPECT_EQ(s_gte[14].flags, 0);
    EXPECT_EQ(s_gte[15].value, 0x00050005u);

    *slot(0x100) = precise(0x00070007, fx(7.5), fx(7.75));
    psx_pgxp_cop2(&ctx, itype(LWC2, 0, 13, 0), 0x00070007, 0x100);
    EXPECT_EQ(s_gte[13].x, fx(7.5));

    // SWC2 of a register without a live record: the interpreter makes the
    // slot plain, the translated-code companion leaves it alone.
    *slot(0x200) = precise(0x00080008, fx(8.5), fx(8.5));
    s_gte[12].generation = 0;
    gte_precision_store_word(0x200, 12);
    EXPECT_EQ(slot(0x200)->x, fx(8.5));
    psx_pgxp_cop2(&ctx, itype(SWC2, 0, 12, 0), 0x00080008, 0x200);
    EXPECT_TRUE(live(*slot(0x200)));
    EXPECT_EQ(slot(0x200)->flags, 0);

    // The companion copies a live screen register and ignores others.
    s_gte[14] = precise(0x00110011, fx(17.5), fx(17.25));
    gte_precision_store_word(0x300, 14);
    EXPECT_EQ(slot(0x300)->x, fx(17.5));
    gte_precision_store_word(0x304, 16);
    EXPECT_FALSE(live(*slot(0x304)));
}

TEST_F(PgxpCop2, ControlTransfersCarryRecordsOnlyInCpuMode) {
    s_gpr[4] = precise(0x00010002, fx(2.5), fx(1.5));
    s_gtc[5] = precise(0x00030004, fx(4.5), fx(3.5));
    s_gte[9] = precise(0x00000006, fx(6.5), 0);
    psx_pgxp_cop2(&ctx, cop2(CTC2, 4, 7), 0x00010002, 0);
    EXPECT_EQ(s_gtc[7].flags, 0);
    psx_pgxp_cop2(&ctx, cop2(CFC2, 5, 5), 0x00030004, 0);
    EXPECT_EQ(s_gpr[5].flags, 0);
    psx_pgxp_cop2(&ctx, cop2(MFC2, 6, 9), 0x00000006, 0);
    EXPECT_EQ(s_gpr[6].x, fx(6.5));

    pgxp_set_cpu_mode(1);
    psx_pgxp_cop2(&ctx, cop2(CTC2, 4, 7), 0x00010002, 0);
    EXPECT_EQ(s_gtc[7].x, fx(2.5));
    psx_pgxp_cop2(&ctx, cop2(CFC2, 5, 7), 0x00010002, 0);
    EXPECT_EQ(s_gpr[5].x, fx(2.5));
}

TEST_F(PgxpCop2, FifoNoticesAreIgnoredWhileSuppressed) {
    s_gte[14] = precise(0x00010001, fx(1.5), fx(1.5));
    pgxp_suppress_begin();
    pgxp_gte_reg_written(15, 0x00020002);
    EXPECT_EQ(s_gte[14].x, fx(1.5));
    pgxp_suppress_end();
    pgxp_gte_reg_written(15, 0x00020002);
    EXPECT_EQ(s_gte[13].x, fx(1.5));
    EXPECT_EQ(s_gte[14].flags, 0);
    EXPECT_EQ(s_gte[15].value, 0x00020002u);
}

TEST_F(PgxpCop2, FifoNoticesForNoRegisterChangeNothing) {
    s_gte[14] = precise(0x00010001, fx(1.5), fx(1.5));
    PGXPValue before[32];
    std::memcpy(before, s_gte, sizeof before);
    // A register number below 0 or above 31 names no record: the one below
    // would be written in front of the record array.
    for (int reg : {-1, -32, 32, 1000}) {
        pgxp_gte_reg_written(reg, 0x00020002);
        EXPECT_EQ(std::memcmp(before, s_gte, sizeof before), 0) << reg;
    }
}

}  // namespace
}  // namespace Tamarind::pgxp_test
