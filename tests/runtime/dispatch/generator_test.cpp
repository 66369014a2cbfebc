// The dispatch-table generator: declarations in, sorted tables out, and a
// clear refusal for declarations that cannot form a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

// Game list data in dir/lists (group files beside the plain ones) and
// bodies in dir/bodies.c.
ProcessResult generate_game(const TempDir& dir, const std::map<std::string, std::string>& lists,
                            const std::string& bodies) {
    std::filesystem::create_directories(dir / "lists");
    for (const auto& [name, text] : lists) write_file(dir / "lists" / name, text);
    write_file(dir / "bodies.c", bodies);
    return platform::run_process({"python3", std::string(TAMARIND_SOURCE_DIR) + "/generated/gen_dispatch_tables.py",
                                  "--out", (dir / "tables.c").string(), "--game-prefix", "k_g", "--game-lists",
                                  (dir / "lists").string(), "--game-glue-out", (dir / "glue.c").string(),
                                  "--game-meta-out", (dir / "meta.h").string(), (dir / "bodies.c").string()});
}

const std::map<std::string, std::string> kAliasLists = {
    {"routines.list", "func_80010100 0x80010100 0x80010140\n"},
    {"resumes.list", "func_80010100 0x80010108\n"},
    {"routines_extra.list", "func_80010200 0x80010200 0x80010210\n"},
    {"resumes_extra.list", "func_80010100 0x80010130\n"},
    {"kernel_stubs.list", ""},
    {"kernel_stubs_extra.list", "func_80010300 B0 0x17\n"},
    {"aliases.list", "psx_alias_body_80010100 0x80010120 0x80010110\n"},
};
const char* const kAliasBodies =
    "PSX_ROUTINE(func_80010100) {}\nPSX_ROUTINE(func_80010200) {}\nPSX_ALIAS_ROUTINE(psx_alias_body_80010100) {}\n";

TEST(DispatchTableGenerator, SharedBodiesGetEntryFunctionsRowsAndALadder) {
    TempDir dir;
    ProcessResult r = generate_game(dir, kAliasLists, kAliasBodies);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string tables = read_file(dir / "tables.c"), glue = read_file(dir / "glue.c"),
                      meta = read_file(dir / "meta.h");
    // An entry row per extra entry, over the owner's code range.
    EXPECT_NE(tables.find("{0x80010110u, 0x00000000u, 0u, 1u, func_80010110}"), std::string::npos) << tables;
    EXPECT_NE(tables.find("{0x80010120u, 0x00000000u, 0u, 1u, func_80010120}"), std::string::npos);
    EXPECT_NE(tables.find("{0x80010130u, 0x80010130u, 0u, 1u, func_80010100}"), std::string::npos)
        << "a resume point from a group file";
    EXPECT_NE(glue.find("PSX_GAME_ALIAS_ENTRY(func_80010110, 0x80010110u, psx_alias_body_80010100)"),
              std::string::npos)
        << glue;
    EXPECT_NE(glue.find("PSX_GAME_VECTOR_STUB(func_80010300, 0x80010300u, 0xB0u, 0x17u)"), std::string::npos);
    EXPECT_NE(meta.find("void psx_alias_body_80010100(CPUState* ctx, uint32_t entry);"), std::string::npos);
    // The body's ladder: its entries and the owner's resume points from the
    // first entry on (0x80010108 lies before it).
    EXPECT_NE(meta.find("#define PSX_ALIAS_LADDER_psx_alias_body_80010100(e) switch (e) { case 0x80010110u: goto "
                        "L_80010110; case 0x80010120u: goto L_80010120; case 0x80010130u: goto L_80010130; "
                        "default: break; }"),
              std::string::npos)
        << meta;
}

TEST(DispatchTableGenerator, SharedBodiesAndTheirListMustAgree) {
    struct Case {
        std::string aliases, bodies, message;
    } cases[] = {
        {"psx_alias_body_80010100 0x80010150\n", kAliasBodies, "lies outside func_80010100's code"},
        {"psx_alias_body_80010100 0x80010108\n", kAliasBodies, "one of its resume points"},
        {"psx_alias_body_80010100 0x80010100\n", kAliasBodies, "func_80010100's entry"},
        {"psx_alias_body_80010400 0x80010110\n", kAliasBodies, "unknown routine func_80010400"},
        {"shared_80010100 0x80010110\n", kAliasBodies, "is not psx_alias_body_"},
        {"psx_alias_body_80010100 0x80010110 0x80010110\n", kAliasBodies, "listed twice"},
        {"psx_alias_body_80010100 0x80010110\n", "PSX_ROUTINE(func_80010100) {}\nPSX_ROUTINE(func_80010200) {}\n",
         "has no body"},
        {"", kAliasBodies, "has no entry in aliases.list"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::map<std::string, std::string> lists = kAliasLists;
        lists["aliases.list"] = c.aliases;
        ProcessResult r = generate_game(dir, lists, c.bodies);
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace Tamarind::test
