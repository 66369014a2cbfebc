// The dispatch-table generator: declarations in, sorted tables out, and a
// clear refusal for declarations that cannot form a table.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

using platform::ProcessResult;

ProcessResult generate(const TempDir& dir, const std::string& source) {
    write_file(dir / "unit.c", source);
    return platform::run_process({"python3", std::string(TAMARIND_SOURCE_DIR) + "/generated/gen_dispatch_tables.py",
                                  "--out", (dir / "tables.c").string(), "--game-prefix", "k_x", "--text-base",
                                  "0x80010000", "--text-size", "0x2000", (dir / "unit.c").string()});
}

TEST(DispatchTableGenerator, RowsAreSortedAndIndexed) {
    TempDir dir;
    ProcessResult r = generate(dir,
                           "PSX_GAME_FUNCTION(func_80010100, 0x80010100, 0x80010100, 0x20)\n"
                           "PSX_GAME_RESUME(func_80010100, 0x80010110)\n"
                           "PSX_GAME_FUNCTION(func_80010020, 0x80010020, 0x80010020, 0x10)\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string c = read_file(dir / "tables.c");
    size_t a = c.find("{0x80010020u, 0x00000000u, 1u, 1u, func_80010020}");
    size_t b = c.find("{0x80010100u, 0x00000000u, 0u, 1u, func_80010100}");
    size_t d = c.find("{0x80010110u, 0x80010110u, 0u, 1u, func_80010100}");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(d, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, d);
    EXPECT_NE(c.find("k_x_dispatch_index, 0x00010020u, 61u"), std::string::npos);  // (0x110 - 0x20) / 4 + 1
}

TEST(DispatchTableGenerator, RefusesDeclarationsThatCannotFormATable) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"PSX_GAME_FUNCTION(f, 0x80010000, 0x80010000, 8)\nPSX_GAME_FUNCTION(g, 0x80010000, 0x80010000, 8)\n",
         "declared twice"},
        {"PSX_GAME_FUNCTION(f, 0x80010002, 0x80010000, 8)\n", "not word aligned"},
        {"PSX_GAME_FUNCTION(f, 0x80010000, 0x80010000, 8)\nPSX_GAME_RESUME(f, 0x80010040)\n",
         "outside f's code range"},
        {"PSX_GAME_RESUME(nobody, 0x80010040)\n", "unknown function nobody"},
        {"PSX_BIOS_PATCH_RANGE(0x100, 0x200)\nPSX_BIOS_PATCH_RANGE(0x180, 0x300)\n", "overlap"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ProcessResult r = generate(dir, c.source);
        EXPECT_EQ(r.exit_code, 1) << c.source;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace Tamarind::test
