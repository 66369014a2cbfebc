// The BIOS boot-phase report: where interpreted addresses count, the line's
// two forms, and that one run prints it once.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/boot/boot_services.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"

namespace Tamarind::test {
namespace {

class BiosPhaseReport : public MachineCoreTest {};

TEST_F(BiosPhaseReport, Places) {
    const struct {
        uint32_t address;
        int place;
    } cases[] = {{0x0000FFFCu, 0}, {0x80000500u, 0}, {0x30000u, 1}, {0x5AFFFu, 1},
                 {0x5B000u, 2},    {0x97FEFu, 2},    {0x97FF0u, 3}, {0xBFC00000u, 3}};
    for (const auto& c : cases) EXPECT_EQ(bios_phase_place(c.address), c.place) << std::hex << c.address;
}

TEST_F(BiosPhaseReport, Lines) {
    DirtyPcEntry table[4] = {};
    table[0].key = 0x500;
    table[0].dispatches = 3;
    table[1].key = 0x30010;
    table[1].dispatches = 2;
    table[2].key = 0x30100;
    table[2].dispatches = 5;
    table[3].key = 0x80000;  // no dispatches: not counted
    BiosPhaseSummary s;
    bios_phase_count_table(table, 4, &s);
    char line[384];
    EXPECT_GT(bios_phase_format(line, sizeof line, "game_entry", 7, &s), 0);
    EXPECT_STREQ(line,
                 "tamarind: bios phase: end=game_entry frame=7 disp_interp=10 kernel=3 shell=7 shell_tail=0 other=0 "
                 "shell_pcs=2 shell_rom=0x1FC18010-0x1FC18100");
    bios_phase_count_table(table, 1, &s);
    bios_phase_format(line, sizeof line, nullptr, 0, &s);
    EXPECT_NE(std::strstr(line, "end=? "), nullptr);
    EXPECT_NE(std::strstr(line, "shell_pcs=0 shell_rom=none"), nullptr);
    EXPECT_EQ(bios_phase_format(line, sizeof line, "x", 1, nullptr), 35);
    EXPECT_STREQ(line, "tamarind: bios phase: end=x frame=1");
    EXPECT_EQ(bios_phase_format(line, 10, "x", 1, nullptr), -1);
    EXPECT_STREQ(line, "");
}

TEST_F(BiosPhaseReport, OneLinePerRun) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(bios_phase_report_install(), 1);
    EXPECT_EQ(bios_phase_report_install(), 0);
    EXPECT_EQ(g_fntrace_game_entry_hook, bios_phase_on_game_entry);
    bios_phase_on_game_entry();
    bios_phase_on_exit();
    bios_phase_on_game_entry();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(bios_phase_report_lines(), 1u);
    EXPECT_EQ(out.rfind("tamarind: bios phase: end=game_entry frame=", 0), 0u) << out;
    EXPECT_NE(out.find(" disp_interp=0 kernel=0 shell=0"), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    bios_phase_report_reset();
    testing::internal::CaptureStdout();
    bios_phase_on_exit();
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("tamarind: bios phase: end=exit_no_game_entry", 0), 0u);
}

}  // namespace
}  // namespace Tamarind::test
