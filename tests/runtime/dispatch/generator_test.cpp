// The dispatch-table generator: declarations in, sorted tables out, and a
// clear refusal for declarations that cannot form a table.
#include <gtest/gtest.h>

#include <filesystem>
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

// BIOS list data in dir/lists and bodies in dir/bodies.c.
ProcessResult generate_bios(const TempDir& dir, const std::string& routines, const std::string& resumes,
                            const std::string& bodies, const std::string& patches = "") {
    std::filesystem::create_directories(dir / "lists");
    write_file(dir / "lists/routines.list", routines);
    write_file(dir / "lists/resumes.list", resumes);
    write_file(dir / "lists/patch_ranges.list", patches);
    write_file(dir / "lists/unknown_stubs.list", "k_func_00004800  # a stub\n");
    write_file(dir / "bodies.c", bodies);
    return platform::run_process({"python3", std::string(TAMARIND_SOURCE_DIR) + "/generated/gen_dispatch_tables.py",
                                  "--out", (dir / "tables.c").string(), "--bios-prefix", "k_b", "--bios-lists",
                                  (dir / "lists").string(), "--bios-glue-out", (dir / "glue.c").string(),
                                  "--bios-meta-out", (dir / "meta.h").string(), (dir / "bodies.c").string()});
}

TEST(DispatchTableGenerator, BiosListsBecomeRowsThunksAndLadders) {
    TempDir dir;
    ProcessResult r = generate_bios(dir,
                                    "k_func_00002B20 0x2B20 0x2B5C\n"
                                    "k_func_1FC06950 0x1FC06950 0x1FC06980  # a ROM routine\n",
                                    "k_func_00002B20 0x2B3C thunk\nk_func_00002B20 0x2B54 piece\n"
                                    "k_func_1FC06950 0xBFC06960 thunk\n",
                                    "PSX_ROUTINE(k_func_00002B20) {}\nPSX_ROUTINE(k_func_1FC06950) {}\n",
                                    "0x2B44 0x2B4C\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string tables = read_file(dir / "tables.c"), glue = read_file(dir / "glue.c"),
                      meta = read_file(dir / "meta.h");
    // Kernel resume words are the ROM-copy addresses, ROM ones KSEG1.
    EXPECT_NE(glue.find("void k_func_00002B20_cont_BFC20B10(CPUState* ctx) {\n    ctx->pc = 0xBFC20B10u;\n"
                        "    k_func_00002B20(ctx);"),
              std::string::npos)
        << glue;
    EXPECT_NE(glue.find("k_func_1FC06950_cont_BFC06960"), std::string::npos);
    EXPECT_NE(glue.find("psx_unknown_dispatch(ctx, 0xBFC227D4u, 0x00004800u)"), std::string::npos);
    // Every instruction of a patch range is a resume point of its routine.
    EXPECT_NE(meta.find("case 0xBFC20B18u: goto L_00002B44; case 0xBFC20B1Cu: goto L_00002B48;"), std::string::npos)
        << meta;
    EXPECT_NE(meta.find("case 0xBFC06960u: goto L_BFC06960;"), std::string::npos);
    EXPECT_NE(meta.find("#define PSX_ENTRY_k_func_1FC06950 0x1FC06950u"), std::string::npos);
    EXPECT_NE(meta.find("psx_patch_intact_00002B44"), std::string::npos);
    EXPECT_NE(tables.find("{0x00002B54u, 0u, k_func_00002B20_cont_BFC20B28}"), std::string::npos);
    EXPECT_NE(tables.find("{0x00002B54u, 0x00002B20u, 0x00002B5Cu}"), std::string::npos);  // kernel body record
    EXPECT_NE(tables.find("{0x00004800u, 0x00004800u, 0x00004804u}"), std::string::npos);
    EXPECT_NE(tables.find("{0x00002B44u, 0x00002B4Cu}"), std::string::npos);              // patch range
    EXPECT_EQ(tables.find("{0x1FC06950u, 0x1FC06950u"), std::string::npos);               // ROM: no body record
}

// A group of game routines keeps its own pair of lists beside the others.
TEST(DispatchTableGenerator, GameGroupListsAddRoutinesAndTheirResumePoints) {
    TempDir dir;
    std::filesystem::create_directories(dir / "lists");
    write_file(dir / "lists/routines.list", "func_80020000 0x80020000 0x80020010\n");
    write_file(dir / "lists/resumes.list", "func_80020000 0x80020008\n");
    write_file(dir / "lists/kernel_stubs.list", "");
    write_file(dir / "lists/routines_loop.list", "func_80011A0C 0x80011A0C 0x80011A20  # a group\n");
    write_file(dir / "lists/resumes_loop.list", "func_80011A0C 0x80011A14 0x80011A1C\n");
    write_file(dir / "bodies.c", "PSX_ROUTINE(func_80020000) {}\nPSX_ROUTINE(func_80011A0C) {}\n");
    ProcessResult r = platform::run_process(
        {"python3", std::string(TAMARIND_SOURCE_DIR) + "/generated/gen_dispatch_tables.py", "--out",
         (dir / "tables.c").string(), "--game-prefix", "k_g", "--text-base", "0x80010000", "--text-size", "0x8E000",
         "--game-lists", (dir / "lists").string(), "--game-glue-out", (dir / "glue.c").string(), "--game-meta-out",
         (dir / "meta.h").string(), (dir / "bodies.c").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string meta = read_file(dir / "meta.h");
    EXPECT_NE(meta.find("case 0x80011A14u: goto L_80011A14; case 0x80011A1Cu: goto L_80011A1C;"), std::string::npos)
        << meta;
    EXPECT_NE(meta.find("case 0x80020008u: goto L_80020008;"), std::string::npos);

    // A group's resume point outside its owner is refused like any other.
    write_file(dir / "lists/resumes_loop.list", "func_80011A0C 0x80011A24\n");
    r = platform::run_process({"python3", std::string(TAMARIND_SOURCE_DIR) + "/generated/gen_dispatch_tables.py",
                               "--out", (dir / "tables.c").string(), "--game-prefix", "k_g", "--text-base",
                               "0x80010000", "--text-size", "0x8E000", "--game-lists", (dir / "lists").string(),
                               "--game-glue-out", (dir / "glue.c").string(), "--game-meta-out",
                               (dir / "meta.h").string(), (dir / "bodies.c").string()});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("outside func_80011A0C"), std::string::npos) << r.err;
}

TEST(DispatchTableGenerator, ListsAndBodiesMustAgree) {
    struct Case {
        const char* routines;
        const char* resumes;
        const char* bodies;
        const char* patches;
        const char* message;
    } cases[] = {
        {"k_func_00002B20 0x2B20 0x2B5C\n", "", "", "", "routine k_func_00002B20 has no body"},
        {"", "", "PSX_ROUTINE(k_func_00002B20) {}\n", "", "body of k_func_00002B20 has no entry in routines.list"},
        {"k_func_00002B20 0x2B20 0x2B5C\n", "", "PSX_ROUTINE(k_func_00002B20) {}\nPSX_ROUTINE(k_func_00002B20) {}\n",
         "", "written twice"},
        {"k_func_00002B20 0x2B20 0x2B5C\n", "k_func_00002B20 0x2B60 thunk\n", "PSX_ROUTINE(k_func_00002B20) {}\n",
         "", "lies outside k_func_00002B20's code"},
        {"k_func_00002B20 0x2B20 0x2B5C\n", "k_func_00002B20 0x2B3C jump\n", "PSX_ROUTINE(k_func_00002B20) {}\n",
         "", "kind must be thunk or piece"},
        {"k_func_00002B20 0x2B20 0x2B5C\n", "nobody 0x2B3C thunk\n", "PSX_ROUTINE(k_func_00002B20) {}\n", "",
         "unknown routine nobody"},
        {"k_func_00002B20 0x2B24 0x2B5C\n", "", "PSX_ROUTINE(k_func_00002B20) {}\n", "", "outside its code"},
        {"k_func_00002B20 0x2B20 0x2B5C\n", "", "PSX_ROUTINE(k_func_00002B20) {}\n", "0x2B40 0x2B46\n",
         "two word-aligned addresses"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ProcessResult r = generate_bios(dir, c.routines, c.resumes, c.bodies, c.patches);
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "tables.c")) << c.message;
    }
}

}  // namespace
}  // namespace Tamarind::test
