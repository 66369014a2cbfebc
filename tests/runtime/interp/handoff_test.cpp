// Interpreted code and translated code together: the dispatcher falls back to
// the interpreter for run-time code, the interpreter runs translated callees
// natively, and game text with a valid translation is handed back to it.
#include <gtest/gtest.h>

#include "psx_cycles.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp_internal.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"

namespace Tamarind::test {
namespace {

using namespace mips;

constexpr uint32_t CODE = 0x80100000u;  // run-time code (above the overlay floor)
constexpr uint32_t RET = 0x80001000u;  // clean kernel RAM: runs end when they get there
constexpr uint32_t TEXT = 0x80020000u;  // game text with translated functions
constexpr uint32_t F1 = TEXT + 0x100;   // translated, intact
constexpr uint32_t F2 = TEXT + 0x110;   // translated, intact, right after untranslated code

int g_native_runs;
void native_f1(CPUState* ctx) {
    g_native_runs++;
    ctx->gpr[PSX_REG_V0] = 99;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}
void native_f2(CPUState* ctx) {
    g_native_runs += 10;
    ctx->gpr[PSX_REG_V1] = 7;
    ctx->pc = ctx->gpr[PSX_REG_RA];
}

const PsxGameDispatchEntry kRows[] = {{F1, 0, 0, 1, native_f1}, {F2, 0, 1, 1, native_f2}};
const PsxCodeRange kRanges[] = {{F1, 12}, {F2, 12}};
uint16_t g_index[0x1000 / 4];
PsxGameTables g_tables;

class Handoff : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        g_native_runs = 0;
        g_index[(F1 - TEXT) / 4] = 1;
        g_index[(F2 - TEXT) / 4] = 2;
        g_tables = {kRows, 2, g_index, TEXT & 0x1FFFFFFFu, 0x400, kRanges, 2, nullptr, 0, 0, 0,
                    TEXT & 0x1FFFFFFFu, (TEXT & 0x1FFFFFFFu) + 0x1000};
        psx_game_tables_install(&g_tables);
        // The text as translated: F1 and F2 are jr-terminated leaves; the
        // untranslated word at F2 - 4 falls into F2.
        poke_all({{F1, addiu(2, 0, 99)}, {F1 + 4, jr(31)}, {F1 + 8, NOP}, {F2 - 4, addiu(4, 0, 5)},
                  {F2, addiu(3, 0, 7)}, {F2 + 4, jr(31)}, {F2 + 8, NOP}});
        dirty_ram_register_text_image(TEXT & 0x1FFFFFFFu, m.ram_at(TEXT), 0x1000);
        psx_bios_set_active(&Zovirarodu_psx_bios_backend);
    }
    void TearDown() override {
        psx_bios_set_active(nullptr);
        fntrace_set_game_range(0);
        InterpTest::TearDown();
    }
    void poke_all(std::initializer_list<std::pair<uint32_t, uint32_t>> words) {
        for (auto [a, w] : words) m.poke(a, w);
    }
};

TEST_F(Handoff, DispatcherInterpretsRunTimeCodeAndStartsTheGameAtItsEntry) {
    fntrace_set_game_range(0xA0100000u);  // the entry, named through another segment
    poke_all({{CODE, addiu(2, 0, 7)}, {CODE + 4, jr(31)}, {CODE + 8, NOP}});
    r()[PSX_REG_RA] = RET;
    psx_dispatch_call(&ctx(), CODE, RET);
    EXPECT_EQ(r()[2], 7u);
    EXPECT_TRUE(fntrace_is_game_started());
}

TEST_F(Handoff, InterpretedCallRunsTranslatedCalleeNatively) {
    poke_all({{CODE, addu(16, 31, 0)}, {CODE + 4, jal(F1)}, {CODE + 8, NOP}, {CODE + 12, addu(4, 2, 2)},
              {CODE + 16, jr(16)}, {CODE + 20, NOP}});
    r()[PSX_REG_RA] = RET;
    uint32_t depth = g_mixed_depth;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(g_native_runs, 1);
    EXPECT_EQ(r()[4], 198u);
    EXPECT_EQ(ctx().pc, RET);
    EXPECT_EQ(g_mixed_depth, depth);
}

TEST_F(Handoff, IntactGameTextRunsAsTranslatedCode) {
    r()[PSX_REG_RA] = RET;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), F1, 0), 1);
    EXPECT_EQ(g_native_runs, 1);
    EXPECT_EQ(ctx().pc, RET);
}

TEST_F(Handoff, InterpretedGameTextHandsBackAtTheNextTranslatedEntry) {
    r()[PSX_REG_RA] = RET;
    uint64_t handoffs = g_dirty_ram_native_handoffs;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), F2 - 4, 0), 1);
    EXPECT_EQ(r()[4], 5u);         // interpreted
    EXPECT_EQ(g_native_runs, 10);  // then F2 natively
    EXPECT_EQ(r()[3], 7u);
    EXPECT_EQ(g_dirty_ram_native_handoffs, handoffs + 1);
}

TEST_F(Handoff, ChangedTranslatedCodeIsInterpreted) {
    m.poke(F1, addiu(2, 0, 55));  // the bytes no longer match the translation
    psx_write_word(F1, addiu(2, 0, 55));
    r()[PSX_REG_RA] = RET;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), F1, 0), 1);
    EXPECT_EQ(g_native_runs, 0);
    EXPECT_EQ(r()[2], 55u);
    EXPECT_EQ(ctx().pc, RET);
}

}  // namespace
}  // namespace Tamarind::test
