// The dispatch-table generator: declarations in, sorted tables out, a clear
// refusal for declarations that cannot form a table, and the BIOS's own list
// data giving each routine its resume points.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// A group may keep its lists in its own folder below the list folder, under
// the plain names: they are read as its group files would be, after the list
// folder's own (the rows' order is the code ranges' order, so the tables stay
// the same when groups move into folders).
TEST(DispatchTableGenerator, GameGroupFoldersBelowTheListFolderAreRead) {
    TempDir dir;
    std::filesystem::create_directories(dir / "lists/loop");
    std::map<std::string, std::string> lists = {
        {"routines.list", "func_80020000 0x80020000 0x80020010\n"},
        {"loop/routines.list", "func_80011A0C 0x80011A0C 0x80011A20\n"},
        {"loop/resumes.list", "func_80011A0C 0x80011A14\n"},
        {"loop/aliases.list", "psx_alias_body_80011A0C 0x80011A18\n"},
        {"loop/kernel_stubs.list", "func_80011A20 B0 0x17\n"},
    };
    const char* const bodies =
        "PSX_ROUTINE(func_80020000) {}\nPSX_ROUTINE(func_80011A0C) {}\nPSX_ALIAS_ROUTINE(psx_alias_body_80011A0C) {}\n";
    ProcessResult r = generate_game(dir, lists, bodies);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string tables = read_file(dir / "tables.c"), glue = read_file(dir / "glue.c");
    EXPECT_NE(tables.find("{0x80020000u, 0x00000000u, 0u, 1u, func_80020000}"), std::string::npos) << tables;
    EXPECT_NE(tables.find("{0x80011A14u, 0x80011A14u, 1u, 1u, func_80011A0C}"), std::string::npos);
    EXPECT_NE(tables.find("{0x80011A18u, 0x00000000u, 1u, 1u, func_80011A18}"), std::string::npos);
    EXPECT_NE(glue.find("PSX_GAME_VECTOR_STUB(func_80011A20, 0x80011A20u, 0xB0u, 0x17u)"), std::string::npos) << glue;

    // A row in a group folder is checked like any other.
    lists["loop/resumes.list"] = "func_80011A0C 0x80011A24\n";
    r = generate_game(dir, lists, bodies);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("loop/resumes.list:1"), std::string::npos) << r.err;
}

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

// A body whose extra entry takes the resume points inside it: their rows
// name that entry, the body's ladder holds them (and not the owner's resume
// points after its first entry, which the owner keeps), and a synthetic
// point gets its mark.
TEST(DispatchTableGenerator, AnExtraEntryTakesTheBodysResumePoints) {
    TempDir dir;
    std::map<std::string, std::string> lists = kAliasLists;
    lists["resumes_taken.list"] = "func_80010110 0x80010114\nfunc_80010110 synthetic 0x80010118 0x8001011C\n";
    ProcessResult r = generate_game(dir, lists, kAliasBodies);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string tables = read_file(dir / "tables.c"), meta = read_file(dir / "meta.h");
    EXPECT_NE(tables.find("{0x80010114u, 0x80010114u, 0u, 1u, func_80010110}"), std::string::npos) << tables;
    EXPECT_NE(tables.find("{0x8001011Cu, 0x8001011Cu, 0u, 1u, func_80010110}"), std::string::npos);
    EXPECT_NE(tables.find("{0x80010130u, 0x80010130u, 0u, 1u, func_80010100}"), std::string::npos);
    EXPECT_NE(meta.find("#define PSX_ALIAS_LADDER_psx_alias_body_80010100(e) switch (e) { case 0x80010110u: goto "
                        "L_80010110; case 0x80010114u: goto L_80010114; case 0x80010118u: goto L_80010118; "
                        "case 0x8001011Cu: goto L_8001011C; case 0x80010120u: goto L_80010120; default: break; }"),
              std::string::npos)
        << meta;
    EXPECT_NE(meta.find("#define PSX_SYNTHETIC_80010118 1"), std::string::npos);
    EXPECT_NE(meta.find("#define PSX_SYNTHETIC_8001011C 1"), std::string::npos);
    EXPECT_EQ(meta.find("#define PSX_SYNTHETIC_80010114"), std::string::npos) << "a given point has no mark";

    const struct {
        std::string resumes, message;
    } refused[] = {
        {"func_80010110 0x80010150\n", "lies outside func_80010110's code"},
        {"func_80010110 0x80010120\n", "is also listed as one of its resume points"},
        {"func_80010110 0x80010130\n", "listed twice"},
        {"func_80010500 0x80010114\n", "unknown routine func_80010500"},
        {"func_80010110 synthetic\n", "no resume address"},
    };
    for (const auto& c : refused) {
        TempDir bad;
        lists["resumes_taken.list"] = c.resumes;
        ProcessResult e = generate_game(bad, lists, kAliasBodies);
        EXPECT_EQ(e.exit_code, 1) << c.message;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    }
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

// The resume points each translated ROM routine is to have (the boot
// program's included), by routine key: the generator, run on the BIOS's own
// list data and bodies, must give every one of them exactly that many in its
// resume ladder. The thread switch (0x1FC06924) has none: its system call
// is no branch. The main start-up sequence (0x1FC06C7C) is held address by
// address below. The exit routine (0x1FC00084) has the four points its
// handler loop gives and the card directory check (0x1FC01830) the eighteen
// its calls and branches give: each one an interrupt check or a return can
// come back to.
struct ResumeCount {
    uint32_t key;
    int count;
};
constexpr ResumeCount kBiosResumeCounts[] = {
        {0x1FC00000, 0}, {0x1FC00084, 4}, {0x1FC00144, 3}, {0x1FC0019C, 0}, {0x1FC001AC, 7}, {0x1FC0039C, 2},
        {0x1FC003C4, 2}, {0x1FC003F8, 17}, {0x1FC00514, 0}, {0x1FC00520, 0}, {0x1FC0052C, 16}, {0x1FC006C8, 24},
        {0x1FC00894, 62}, {0x1FC00C48, 7}, {0x1FC00CFC, 5}, {0x1FC00D60, 17}, {0x1FC00E98, 0}, {0x1FC00EE0, 4},
        {0x1FC00F8C, 1}, {0x1FC00FB0, 0}, {0x1FC00FB8, 11}, {0x1FC010C4, 0}, {0x1FC010D0, 4}, {0x1FC01124, 0},
        {0x1FC01154, 4}, {0x1FC011E0, 51}, {0x1FC0153C, 3}, {0x1FC01570, 5}, {0x1FC015E0, 5}, {0x1FC01650, 5},
        {0x1FC016C0, 6}, {0x1FC0175C, 5}, {0x1FC017C0, 0}, {0x1FC017D0, 5}, {0x1FC01830, 18}, {0x1FC019B4, 7},
        {0x1FC01A44, 3}, {0x1FC01A84, 21}, {0x1FC01BC4, 48}, {0x1FC01EEC, 33}, {0x1FC02144, 12}, {0x1FC02258, 24},
        {0x1FC023C8, 23}, {0x1FC02554, 3}, {0x1FC02594, 4}, {0x1FC025EC, 4}, {0x1FC02640, 48}, {0x1FC029A4, 66},
        {0x1FC02DD8, 0}, {0x1FC02DEC, 5}, {0x1FC02E70, 11}, {0x1FC02FB8, 6}, {0x1FC03000, 14}, {0x1FC030BC, 0},
        {0x1FC030D0, 4}, {0x1FC0310C, 46}, {0x1FC03404, 21}, {0x1FC035B4, 19}, {0x1FC036E0, 17}, {0x1FC037F0, 13},
        {0x1FC038FC, 23}, {0x1FC03A30, 5}, {0x1FC03A78, 45}, {0x1FC03CEC, 0}, {0x1FC03D0C, 0}, {0x1FC03D28, 1},
        {0x1FC03DA0, 1}, {0x1FC03DE0, 8}, {0x1FC03E70, 8}, {0x1FC03F00, 10}, {0x1FC03FB0, 0}, {0x1FC03FD4, 11},
        {0x1FC04080, 6}, {0x1FC0414C, 0}, {0x1FC0415C, 0}, {0x1FC04168, 5}, {0x1FC041D0, 11}, {0x1FC04270, 9},
        {0x1FC04304, 2}, {0x1FC04330, 0}, {0x1FC04348, 1}, {0x1FC04374, 5}, {0x1FC043D0, 21}, {0x1FC044D0, 5},
        {0x1FC04538, 4}, {0x1FC0459C, 3}, {0x1FC045E0, 8}, {0x1FC04668, 4}, {0x1FC046C0, 12}, {0x1FC04790, 13},
        {0x1FC04840, 21}, {0x1FC04974, 21}, {0x1FC04AA8, 8}, {0x1FC04B2C, 5}, {0x1FC04B84, 7}, {0x1FC04C0C, 12},
        {0x1FC04CBC, 3}, {0x1FC04CF0, 1}, {0x1FC04D1C, 8}, {0x1FC04DA0, 1}, {0x1FC04DCC, 25}, {0x1FC04F1C, 4},
        {0x1FC04F64, 1}, {0x1FC04FA4, 20}, {0x1FC050DC, 12}, {0x1FC05190, 0}, {0x1FC051A0, 0}, {0x1FC051CC, 1},
        {0x1FC051F8, 8}, {0x1FC052E4, 0}, {0x1FC052F4, 14}, {0x1FC053C4, 1}, {0x1FC05474, 1}, {0x1FC054A0, 4},
        {0x1FC054F4, 3}, {0x1FC05578, 6}, {0x1FC05600, 5}, {0x1FC05648, 3}, {0x1FC056B4, 2}, {0x1FC056EC, 2},
        {0x1FC05724, 0}, {0x1FC0574C, 2}, {0x1FC0578C, 5}, {0x1FC057F0, 2}, {0x1FC05858, 2}, {0x1FC05878, 2},
        {0x1FC05894, 5}, {0x1FC058C8, 5}, {0x1FC0590C, 2}, {0x1FC05930, 5}, {0x1FC0596C, 5}, {0x1FC0599C, 5},
        {0x1FC059CC, 3}, {0x1FC059F4, 7}, {0x1FC05A44, 2}, {0x1FC05A68, 5}, {0x1FC05AA4, 7}, {0x1FC05AFC, 2},
        {0x1FC05B24, 2}, {0x1FC05B64, 0}, {0x1FC05B74, 0}, {0x1FC05B88, 0}, {0x1FC05B94, 0}, {0x1FC05B9C, 0},
        {0x1FC05BA4, 0}, {0x1FC05BB0, 1}, {0x1FC05BD8, 1}, {0x1FC05C00, 0}, {0x1FC05C0C, 0}, {0x1FC05C14, 2},
        {0x1FC05C8C, 13}, {0x1FC05E10, 1}, {0x1FC05E54, 0}, {0x1FC05E6C, 0}, {0x1FC05E74, 6}, {0x1FC05EC4, 0},
        {0x1FC05ED4, 1}, {0x1FC05F08, 6}, {0x1FC05F48, 9}, {0x1FC05FA8, 9}, {0x1FC06008, 5}, {0x1FC0604C, 3},
        {0x1FC06084, 4}, {0x1FC060C4, 3}, {0x1FC060E4, 0}, {0x1FC06110, 0}, {0x1FC0611C, 7}, {0x1FC06180, 8},
        {0x1FC06220, 1}, {0x1FC06248, 0}, {0x1FC06254, 0}, {0x1FC06260, 0}, {0x1FC06270, 0}, {0x1FC06278, 0},
        {0x1FC06288, 0}, {0x1FC06290, 0}, {0x1FC06298, 0}, {0x1FC062A0, 0}, {0x1FC062A8, 9}, {0x1FC06324, 4},
        {0x1FC0637C, 4}, {0x1FC063E4, 9}, {0x1FC0648C, 29}, {0x1FC06634, 6}, {0x1FC066B0, 0}, {0x1FC066EC, 0},
        {0x1FC06728, 13}, {0x1FC06834, 7}, {0x1FC0688C, 3}, {0x1FC068F8, 0}, {0x1FC06924, 0}, {0x1FC06950, 0}, {0x1FC06960, 0},
        {0x1FC06970, 0}, {0x1FC06980, 0}, {0x1FC06990, 0}, {0x1FC0699C, 2}, {0x1FC069B8, 5}, {0x1FC069F4, 0},
        {0x1FC06A10, 0}, {0x1FC06A38, 4}, {0x1FC06A8C, 1}, {0x1FC06AA8, 4}, {0x1FC06AE4, 31}, {0x1FC06C54, 0}, {0x1FC06C7C, 117},
        {0x1FC07390, 4}, {0x1FC073E0, 0}, {0x1FC073F8, 0}, {0x1FC07424, 0}, {0x1FC0742C, 5}, {0x1FC07484, 5}, {0x1FC074DC, 7}, {0x1FC07578, 3},
        {0x1FC07604, 10}, {0x1FC0767C, 11}, {0x1FC07704, 0}, {0x1FC07714, 0}, {0x1FC07724, 0}, {0x1FC07734, 0},
        {0x1FC07744, 0}, {0x1FC07750, 0}, {0x1FC07760, 5}, {0x1FC07808, 5}, {0x1FC078B0, 4}, {0x1FC07944, 0},
        {0x1FC07968, 0}, {0x1FC079C8, 2}, {0x1FC07A24, 2}, {0x1FC07A74, 30}, {0x1FC07CA4, 17}, {0x1FC07D94, 0},
        {0x1FC07DA8, 0}, {0x1FC07DBC, 11}, {0x1FC07E84, 26}, {0x1FC08060, 0}, {0x1FC08068, 0}, {0x1FC08070, 0},
        {0x1FC08078, 0}, {0x1FC0809C, 0}, {0x1FC080A4, 0}, {0x1FC080AC, 0}, {0x1FC080D0, 0}, {0x1FC080F4, 0},
        {0x1FC080FC, 0}, {0x1FC08104, 0}, {0x1FC0810C, 1}, {0x1FC0817C, 1}, {0x1FC081EC, 1}, {0x1FC08220, 1},
        {0x1FC08254, 1}, {0x1FC08288, 1}, {0x1FC082DC, 1}, {0x1FC08330, 0}, {0x1FC08338, 3}, {0x1FC08360, 0},
        {0x1FC08370, 0}, {0x1FC08378, 0}, {0x1FC08380, 0}, {0x1FC08388, 0}, {0x1FC08390, 0}, {0x1FC08398, 0},
        {0x1FC083A0, 0}, {0x1FC083A8, 0}, {0x1FC083B0, 0}, {0x1FC083B8, 10}, {0x1FC08478, 23}, {0x1FC085D8, 3},
        {0x1FC08604, 9}, {0x1FC08674, 7}, {0x1FC086C4, 3}, {0x1FC086E8, 42}, {0x1FC088F0, 57}, {0x1FC08C58, 1},
        {0x1FC0B184, 0}, {0x1FC0B218, 0}, {0x1FC0B280, 0}, {0x1FC0B298, 0}, {0x1FC0B378, 0}, {0x1FC0B7D4, 0},
        {0x1FC0B7EC, 0}, {0x1FC0CE20, 4}, {0x1FC0CE78, 0}, {0x1FC0CE9C, 0}, {0x1FC0CF14, 0}, {0x1FC0CF50, 0},
        {0x1FC0CF90, 3}, {0x1FC0CFC0, 7}, {0x1FC0D024, 2}, {0x1FC0D070, 0}, {0x1FC0D08C, 0}, {0x1FC0D0A4, 12},
        {0x1FC0D11C, 2}, {0x1FC0D140, 1}, {0x1FC0D168, 0}, {0x1FC0D174, 2}, {0x1FC0D198, 1}, {0x1FC0D1B8, 6},
        {0x1FC0D214, 11}, {0x1FC0D29C, 6}, {0x1FC0D2F8, 11}, {0x1FC0D3A8, 15}, {0x1FC0D4DC, 10}, {0x1FC0D588, 4},
        {0x1FC0D624, 7}, {0x1FC0D698, 20}, {0x1FC0D884, 0}, {0x1FC0DD00, 3}, {0x1FC0DD48, 3}, {0x1FC0DD84, 3},
        {0x1FC0DDC0, 1}, {0x1FC0DDD0, 1}, {0x1FC0DDF0, 7}, {0x1FC0DE50, 1}, {0x1FC0DE70, 1}, {0x1FC0DEA0, 5},
        {0x1FC0DEF4, 0}, {0x1FC0DF00, 0}, {0x1FC0DF18, 0}, {0x1FC0DF30, 4}, {0x1FC0DF68, 0}, {0x1FC0DF80, 2},
        {0x1FC0DFAC, 1}, {0x1FC0DFD4, 0}, {0x1FC0DFDC, 9}, {0x1FC0E050, 0},
};

// The main start-up sequence's resume points are the guest's own block
// leaders: every call's return address, branch target and not-taken path,
// the leader after the jump over the empty identification note, and no
// point after its system call (which is no branch).
constexpr uint32_t kStartupResumes[] = {
        0xBFC06CC4u, 0xBFC06CD0u, 0xBFC06CDCu, 0xBFC06CE4u, 0xBFC06CF4u, 0xBFC06CFCu, 0xBFC06D0Cu, 0xBFC06D18u,
        0xBFC06D30u, 0xBFC06D50u, 0xBFC06D60u, 0xBFC06D78u, 0xBFC06D8Cu, 0xBFC06D90u, 0xBFC06DB4u, 0xBFC06DBCu,
        0xBFC06DC8u, 0xBFC06DD8u, 0xBFC06DECu, 0xBFC06E1Cu, 0xBFC06E34u, 0xBFC06E3Cu, 0xBFC06E48u, 0xBFC06E54u,
        0xBFC06E60u, 0xBFC06E6Cu, 0xBFC06E78u, 0xBFC06E84u, 0xBFC06E8Cu, 0xBFC06E94u, 0xBFC06EA8u, 0xBFC06EBCu,
        0xBFC06EC8u, 0xBFC06ED0u, 0xBFC06ED8u, 0xBFC06F0Cu, 0xBFC06F14u, 0xBFC06F20u, 0xBFC06F2Cu, 0xBFC06F34u,
        0xBFC06F4Cu, 0xBFC06F54u, 0xBFC06F68u, 0xBFC06F70u, 0xBFC06F7Cu, 0xBFC06F84u, 0xBFC06F88u, 0xBFC06FC0u,
        0xBFC06FC4u, 0xBFC06FCCu, 0xBFC06FD4u, 0xBFC06FE0u, 0xBFC06FF8u, 0xBFC07000u, 0xBFC0700Cu, 0xBFC0701Cu,
        0xBFC0702Cu, 0xBFC07038u, 0xBFC07044u, 0xBFC0704Cu, 0xBFC07060u, 0xBFC0706Cu, 0xBFC07074u, 0xBFC070A0u,
        0xBFC070B4u, 0xBFC070BCu, 0xBFC070E0u, 0xBFC070F4u, 0xBFC07110u, 0xBFC07124u, 0xBFC0712Cu, 0xBFC07140u,
        0xBFC0714Cu, 0xBFC07154u, 0xBFC07164u, 0xBFC07170u, 0xBFC07178u, 0xBFC07194u, 0xBFC0719Cu, 0xBFC071B4u,
        0xBFC071C0u, 0xBFC071C8u, 0xBFC071DCu, 0xBFC071F8u, 0xBFC0720Cu, 0xBFC07220u, 0xBFC07238u, 0xBFC07240u,
        0xBFC07248u, 0xBFC07250u, 0xBFC07260u, 0xBFC0726Cu, 0xBFC0727Cu, 0xBFC07284u, 0xBFC0728Cu, 0xBFC07294u,
        0xBFC0729Cu, 0xBFC072A4u, 0xBFC072ACu, 0xBFC072B8u, 0xBFC072C0u, 0xBFC072C8u, 0xBFC072D8u, 0xBFC072E0u,
        0xBFC072E8u, 0xBFC072F0u, 0xBFC072F8u, 0xBFC07300u, 0xBFC0730Cu, 0xBFC07314u, 0xBFC0732Cu, 0xBFC0733Cu,
        0xBFC07344u, 0xBFC07354u, 0xBFC07370u, 0xBFC0737Cu, 0xBFC07384u,
};

TEST(DispatchTableGenerator, EveryBiosRoutineHasItsResumePoints) {
    TempDir dir;
    const std::filesystem::path bios = std::filesystem::path(TAMARIND_SOURCE_DIR) / "generated" / "bios";
    std::vector<std::string> argv = {"python3",
                                     std::string(TAMARIND_SOURCE_DIR) + "/generated/gen_dispatch_tables.py",
                                     "--out",
                                     (dir / "tables.c").string(),
                                     "--bios-lists",
                                     (bios / "lists").string(),
                                     "--bios-glue-out",
                                     (dir / "glue.c").string(),
                                     "--bios-meta-out",
                                     (dir / "meta.h").string()};
    for (const auto& e : std::filesystem::directory_iterator(bios))
        if (e.path().extension() == ".c") argv.push_back(e.path().string());
    const ProcessResult r = platform::run_process(argv);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Resume points per routine, from the ladders of the generated header.
    std::map<uint32_t, int> ladders;
    std::vector<uint32_t> startup;
    std::istringstream meta(read_file(dir / "meta.h"));
    const std::string prefix = "#define PSX_LADDER_Zovirarodu_func_";
    for (std::string line; std::getline(meta, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        const uint32_t key = static_cast<uint32_t>(std::stoul(line.substr(prefix.size(), 8), nullptr, 16));
        int cases = 0;
        for (size_t at = line.find("case 0x"); at != std::string::npos; at = line.find("case 0x", at + 1)) ++cases;
        ladders[key] = cases;
        if (key == 0x1FC06C7Cu)
            for (size_t at = line.find("case 0x"); at != std::string::npos; at = line.find("case 0x", at + 1))
                startup.push_back(static_cast<uint32_t>(std::stoul(line.substr(at + 5, 10), nullptr, 16)));
    }
    for (const ResumeCount& c : kBiosResumeCounts) {
        const auto it = ladders.find(c.key);
        ASSERT_NE(it, ladders.end()) << std::hex << c.key << " has no routine";
        EXPECT_EQ(it->second, c.count) << "routine " << std::hex << c.key;
    }
    EXPECT_EQ(startup, std::vector<uint32_t>(std::begin(kStartupResumes), std::end(kStartupResumes)));
}

// The round's routines that are re-entered at every guest block start: the
// generator, run on the game's own list data and bodies, must give each
// the block starts given for it (its call returns and the starts known)
// and, in place of the ones not given, synthetic points numbered upward
// from its entry past the given ones, each marked synthetic.
struct EveryBlock {
    uint32_t entry;
    std::vector<uint32_t> given;
    int synthetic;
};
const EveryBlock kEveryBlock[] = {
        {0x80019F0Cu,
         {0x80019F44u, 0x80019F4Cu, 0x80019F78u, 0x80019F8Cu, 0x80019F9Cu, 0x80019FB4u, 0x80019FC4u, 0x80019FCCu,
          0x80019FE0u, 0x80019FE8u, 0x80019FFCu, 0x8001A004u, 0x8001A010u, 0x8001A018u, 0x8001A020u, 0x8001A028u,
          0x8001A030u, 0x8001A038u, 0x8001A048u, 0x8001A060u, 0x8001A070u, 0x8001A078u, 0x8001A088u, 0x8001A08Cu,
          0x8001A0A0u, 0x8001A0A4u, 0x8001A0B8u, 0x8001A0C8u, 0x8001A0DCu, 0x8001A0F4u},
         0},
        {0x8001BBECu, {0x8001BC10u, 0x8001BC58u, 0x8001BCDCu, 0x8001BD4Cu, 0x8001BDD4u, 0x8001BDFCu, 0x8001BE14u}, 21},
        {0x8001BE54u,
         {0x8001BE94u, 0x8001BEACu, 0x8001BED0u, 0x8001BED8u, 0x8001BEE8u, 0x8001BEF0u, 0x8001BF1Cu, 0x8001BF4Cu,
          0x8001BF8Cu, 0x8001BFA8u, 0x8001BFB8u, 0x8001BFC0u, 0x8001BFCCu, 0x8001BFF8u, 0x8001C040u, 0x8001C048u,
          0x8001C068u},
         13},
        {0x8001C0A4u,
         {0x8001C0E0u, 0x8001C168u, 0x8001C1C4u, 0x8001C280u, 0x8001C2ACu, 0x8001C300u, 0x8001C324u, 0x8001C3DCu,
          0x8001C3ECu, 0x8001C4F0u, 0x8001C500u, 0x8001C518u, 0x8001C520u, 0x8001C574u, 0x8001C5A8u, 0x8001C5DCu,
          0x8001C614u, 0x8001C644u, 0x8001C670u, 0x8001C6A8u, 0x8001C6B0u, 0x8001C6C0u, 0x8001C6E0u, 0x8001C6E8u,
          0x8001C740u, 0x8001C754u, 0x8001C780u, 0x8001C7A4u, 0x8001C7BCu},
         69},
        {0x8001D344u,
         {0x8001D440u, 0x8001D53Cu, 0x8001D568u, 0x8001D5CCu, 0x8001D5DCu, 0x8001D678u, 0x8001D6B8u, 0x8001D6FCu}, 40},
        {0x8001D740u, {0x8001D89Cu}, 18},
        {0x8001D904u,
         {0x8001D968u, 0x8001DA1Cu, 0x8001DA5Cu, 0x8001DA84u, 0x8001DAC8u, 0x8001DAF4u, 0x8001DB24u, 0x8001DB84u,
          0x8001DBACu, 0x8001DBF0u},
         17},
        // The case entries of its switch are entries of its shared body.
        {0x8001DCD4u,
         {0x8001DCF4u, 0x8001DD10u, 0x8001DD28u, 0x8001DD30u, 0x8001DD38u, 0x8001DD50u, 0x8001DD74u, 0x8001DD84u,
          0x8001DD94u, 0x8001DDA4u, 0x8001DDB4u},
         0},
};

TEST(DispatchTableGenerator, EveryBlockStartOfTheRoundsRoutinesIsAResumePoint) {
    TempDir dir;
    const std::filesystem::path game = std::filesystem::path(TAMARIND_SOURCE_DIR) / "generated" / "game";
    std::vector<std::string> argv = {"python3",
                                     std::string(TAMARIND_SOURCE_DIR) + "/generated/gen_dispatch_tables.py",
                                     "--out",
                                     (dir / "tables.c").string(),
                                     "--game-lists",
                                     game.string(),
                                     "--game-glue-out",
                                     (dir / "glue.c").string(),
                                     "--game-meta-out",
                                     (dir / "meta.h").string()};
    for (const auto& e : std::filesystem::recursive_directory_iterator(game))
        if (e.path().extension() == ".c") argv.push_back(e.path().string());
    const ProcessResult r = platform::run_process(argv);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string meta = read_file(dir / "meta.h");
    for (const EveryBlock& k : kEveryBlock) {
        std::ostringstream name;
        name << "#define PSX_LADDER_func_" << std::hex << std::uppercase << k.entry << "(";
        const size_t at = meta.find(name.str());
        ASSERT_NE(at, std::string::npos) << name.str();
        const std::string line = meta.substr(at, meta.find('\n', at) - at);
        std::vector<uint32_t> ladder;
        for (size_t c = line.find("case 0x"); c != std::string::npos; c = line.find("case 0x", c + 1))
            ladder.push_back(static_cast<uint32_t>(std::stoul(line.substr(c + 5, 10), nullptr, 16)));
        std::vector<uint32_t> want = k.given, synthetic;
        for (uint32_t a = k.entry + 4; static_cast<int>(synthetic.size()) < k.synthetic; a += 4)
            if (std::find(k.given.begin(), k.given.end(), a) == k.given.end()) synthetic.push_back(a);
        want.insert(want.end(), synthetic.begin(), synthetic.end());
        std::sort(want.begin(), want.end());
        std::sort(ladder.begin(), ladder.end());
        EXPECT_EQ(ladder, want) << std::hex << k.entry;
        auto marked = [&](uint32_t a) {
            std::ostringstream mark;
            mark << "#define PSX_SYNTHETIC_" << std::hex << std::uppercase << a << " ";
            return meta.find(mark.str()) != std::string::npos;
        };
        for (uint32_t a : synthetic) EXPECT_TRUE(marked(a)) << std::hex << a << " is not marked synthetic";
        for (uint32_t a : k.given) EXPECT_FALSE(marked(a)) << std::hex << a << " is given, not synthetic";
    }
}

}  // namespace
}  // namespace Tamarind::test
