// The code-generation host's actions: self-check, generate, the deferred
// rebuild script, sidecars and the download's refusals.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "codegen/codegen_services.h"
#include "codegen/rebuild.h"
#include "codegen/toolchain_download.h"
#include "codegen/toolchain_fixture.h"
#include "codegen/toolchain_generate.h"
#include "codegen/toolchain_paths.h"
#include "codegen/toolchain_project.h"
#include "platform/process.h"
#include "support/tools.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using codegen_test::HostWorld;
using Tamarind::test::read_file;
using Tamarind::test::write_file;

namespace {

void make_executable(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    write_file(p, text);
    fs::permissions(p, fs::perms::owner_all);
}

}  // namespace

// --- Self-check -------------------------------------------------------------

TEST_F(HostWorld, SelfCheckReportsMissingSourcesWithExitTwo) {
    make_project(path("proj"));
    tc_setenv("RUCKUSRECOMP_PROJECT_ROOT", path("proj").string());
    write_file(path("proj/game.toml"), "overlay_cache = true\n  overlay_cache_dir = \"x\"\n");
    std::string out;
    char prog[] = "game", flag[] = "--setup-selfcheck", other[] = "--x";
    char* argv[] = {prog, other, flag};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(host_selfcheck_or_return(codegen_host_config(), 3, argv), testing::ExitedWithCode(2), "")
        << "the check ends the process";
    EXPECT_EQ(host_selfcheck_report(codegen_host_config(), out), 2);
    EXPECT_EQ(out, "{\n"
                   "  \"display_name\": \"Ruckus\",\n"
                   "  \"project_root\": \"" + path("proj").string() + "\",\n"
                   "  \"expected_bios_stem\": \"\",\n"
                   "  \"expected_bios_id\": \"\",\n"
                   "  \"expected_bios_crc32\": null,\n"
                   "  \"game_dispatch\": \"generated/SLUS_999.99_dispatch.c\",\n"
                   "  \"game_dispatch_present\": false,\n"
                   "  \"bios_backends_present\": false,\n"
                   "  \"sources_missing\": true,\n"
                   "  \"overlay_cache_configured\": true,\n"
                   "  \"toolchain_ready\": false,\n"
                   "  \"toolchain_note\": \"\"\n"
                   "}\n");
    EXPECT_EQ(host_selfcheck_or_return(codegen_host_config(), 2, argv), -1);  // option absent
}

TEST_F(HostWorld, SelfCheckSourcesNeedTheMarkerAndTheBackendDefinition) {
    make_project(path("proj"));
    tc_setenv("RUCKUSRECOMP_PROJECT_ROOT", path("proj").string());
    write_file(path("proj/game.toml"), "overlay_cache = true\noverlay_cache=false\n");
    fs::create_directories(path("proj/generated"));
    fs::create_directories(path("proj/tamarind/generated"));
    write_file(path("proj/generated/SLUS_999.99_dispatch.c"), "");
    write_file(path("proj/tamarind/generated/Zovirarodu_full.c"), "");
    write_file(path("proj/tamarind/generated/Zovirarodu_dispatch.c"), std::string(5000, 'x') + "\nint other;\n");
    std::string out;
    EXPECT_EQ(host_selfcheck_report(codegen_host_config(), out), 2);
    EXPECT_NE(out.find("\"game_dispatch_present\": true"), std::string::npos);
    EXPECT_NE(out.find("\"bios_backends_present\": false"), std::string::npos);
    EXPECT_NE(out.find("\"overlay_cache_configured\": false"), std::string::npos);
    // The definition found across the reader's piece boundary.
    write_file(path("proj/tamarind/generated/Zovirarodu_dispatch.c"),
               std::string(4090, 'x') + "Zovirarodu_psx_bios_backend = {};\n");
    g_project_root.clear();
    EXPECT_EQ(host_selfcheck_report(codegen_host_config(), out), 0);
    EXPECT_NE(out.find("\"sources_missing\": false"), std::string::npos);
}

// game.toml is read in pieces of 511 characters, the rest of a longer line
// being a line of its own, and a game.toml that is no regular file (here a
// named pipe nobody writes to) is read as no setting at once.
TEST_F(HostWorld, SelfCheckReadsGameTomlInPiecesAndNeverWaitsOnAPipe) {
    const fs::path toml = path("game.toml");
    const struct {
        std::string text;
        bool on;
    } cases[] = {
        {std::string(511, 'x') + "overlay_cache = true\n", true},
        {std::string(510, 'x') + "overlay_cache = true\n", false},
        {std::string(510, 'x') + "\noverlay_cache = true", true},
    };
    for (const auto& c : cases) {
        write_file(toml, c.text);
        EXPECT_EQ(game_toml_overlay_cache_configured(toml.string()), c.on) << c.text.size();
    }
    // A file far larger than any configuration is not read.
    write_file(toml, "overlay_cache = true\n" + std::string((16u << 20) - 20, '#'));
    EXPECT_FALSE(game_toml_overlay_cache_configured(toml.string()));
    fs::remove(toml);
    ASSERT_EQ(::mkfifo(toml.c_str(), 0600), 0);
    EXPECT_FALSE(game_toml_overlay_cache_configured(toml.string()));
}

// A line counts by its words alone: leading blanks, blanks around "=", a
// value that begins with "true"; the last counted line decides, a comment or
// another key does not count, and sections are not looked at.
TEST_F(HostWorld, SelfCheckTakesTheLastOverlayCacheLineByItsWords) {
    const fs::path toml = path("game.toml");
    const struct {
        const char* text;
        bool on;
    } cases[] = {
        {"\t overlay_cache\t=\t true\n", true},
        {"overlay_cache=trueish\n", true},
        {"overlay_cache = True\n", false},
        {"overlay_cache == true\n", false},
        {"# overlay_cache = true\n", false},
        {"overlay_caches = true\n", false},
        {"[other]\noverlay_cache = true\n", true},
        {"overlay_cache = true\r\n[x]\noverlay_cache = \"true\"\n", false},
        {"overlay_cache = false\noverlay_cache = true", true},
        {"", false},
    };
    for (const auto& c : cases) {
        write_file(toml, c.text);
        EXPECT_EQ(game_toml_overlay_cache_configured(toml.string()), c.on) << c.text;
    }
    fs::remove(toml);
    EXPECT_FALSE(game_toml_overlay_cache_configured(toml.string())) << "no file";
}

// The marker counts when something that is not a folder stands at its path.
TEST_F(HostWorld, SelfCheckTakesAFolderAtTheMarkerForNoDispatch) {
    make_project(path("proj"));
    tc_setenv("RUCKUSRECOMP_PROJECT_ROOT", path("proj").string());
    fs::create_directories(path("proj/generated/SLUS_999.99_dispatch.c"));
    std::string out;
    EXPECT_EQ(host_selfcheck_report(codegen_host_config(), out), 2);
    EXPECT_NE(out.find("\"game_dispatch_present\": false"), std::string::npos) << out;
    fs::remove(path("proj/generated/SLUS_999.99_dispatch.c"));
    write_file(path("proj/generated/SLUS_999.99_dispatch.c"), "");
    g_project_root.clear();
    EXPECT_EQ(host_selfcheck_report(codegen_host_config(), out), 2) << "the backends are still missing";
    EXPECT_NE(out.find("\"game_dispatch_present\": true"), std::string::npos) << out;
}

// A control character in a printed text is escaped, so the report stays one
// JSON object whatever the project's folder is called.
TEST_F(HostWorld, SelfCheckEscapesControlCharactersInItsTexts) {
    make_project(path("pro\nj"));
    tc_setenv("RUCKUSRECOMP_PROJECT_ROOT", path("pro\nj").string());
    std::string out;
    host_selfcheck_report(codegen_host_config(), out);
    EXPECT_NE(out.find("pro\\u000aj\","), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 14) << out;
}

// A backslash or a double quote in a printed text is preceded by a
// backslash; no other printable character is touched.
TEST_F(HostWorld, SelfCheckDoublesBackslashesAndEscapesQuotes) {
    const std::string folder = "C:\\Games\\Ruck\"us'";
    make_project(path(folder));
    tc_setenv("RUCKUSRECOMP_PROJECT_ROOT", path(folder).string());
    std::string out;
    host_selfcheck_report(codegen_host_config(), out);
    // The project root ends in the folder's name, escaped.
    EXPECT_NE(out.find("/C:\\\\Games\\\\Ruck\\\"us'\",\n  \"expected_bios_stem\""), std::string::npos) << out;
}

TEST_F(HostWorld, SelfCheckWithoutProjectOrConfig) {
    std::string out;
    EXPECT_EQ(host_selfcheck_report(nullptr, out), 1);
    EXPECT_EQ(out, "{\"error\": \"no codegen host config linked\"}\n");
    Tamarind::test::ScopedCwd cwd(path("tmp"));
    EXPECT_EQ(host_selfcheck_report(codegen_host_config(), out), 1);
    EXPECT_EQ(out, "{\"error\": \"project root not found\"}\n");
}

TEST_F(HostWorld, ProjectRootSearchesWalkUpAndFindTheSourceCheckout) {
    make_project(path("x/src/current"));
    fs::create_directories(path("x/releases/1.2.0/bin"));
    EXPECT_TRUE(try_nimbrel_src_current(path("x/releases/1.2.0/bin").string()));
    EXPECT_EQ(g_project_root, path("x/src/current").string());
    // A marker without the generator script is no project root.
    write_file(path("x/releases/game.toml"), "");
    EXPECT_FALSE(looks_like_project_root(path("x/releases").string()));
    make_project(path("up"));
    std::string deep = path("up").string();
    for (int i = 0; i < 9; ++i) deep += "/d";
    fs::create_directories(deep);
    EXPECT_TRUE(walk_up_for_project_root(deep));
    EXPECT_FALSE(walk_up_for_project_root(deep + "/d"));  // eleven folders up
    // A marker without the script on the way up is passed over.
    write_file(path("up/d/game.toml"), "");
    EXPECT_TRUE(walk_up_for_project_root(deep));
    EXPECT_EQ(g_project_root, path("up").string());
    // A configured script that is not there: the usual one still makes the root.
    CodegenHostConfig other = *codegen_host_config();
    other.cli_path = "tools/cli.py";
    g_cfg = &other;
    std::string cli;
    EXPECT_TRUE(resolve_cli_path(path("up").string(), cli));
    EXPECT_EQ(cli, path("up/tamarind/tamarind_cli.py").string());
    g_cfg = nullptr;
}

TEST_F(HostWorld, AProjectRootNamedLongerThanTheRootHoldsIsNotTakenCut) {
    std::string rel = "long";
    while (path(rel).string().size() <= 1030) rel += "/" + std::string(100, 'p');
    make_project(path(rel));
    ASSERT_TRUE(looks_like_project_root(path(rel).string()));
    tc_setenv("TAMARIND_PROJECT_ROOT", path(rel).string());
    g_project_root.clear();
    discover_project_root();
    EXPECT_NE(g_project_root, path(rel).string());
    EXPECT_NE(g_project_root, path(rel).string().substr(0, 1023));
    // One that fits is taken as it is.
    make_project(path("short"));
    tc_setenv("TAMARIND_PROJECT_ROOT", path("short").string());
    EXPECT_TRUE(discover_project_root());
    EXPECT_EQ(g_project_root, path("short").string());
    // One named from the current folder is kept by its full path: the
    // generator and the rebuild script work from inside the root.
    ASSERT_EQ(fs::current_path(), path("work"));
    tc_setenv("TAMARIND_PROJECT_ROOT", "../short");
    EXPECT_TRUE(discover_project_root());
    EXPECT_EQ(g_project_root, path("short").string());
}

// The interpreter: the environment's, unless it is a Store interpreter;
// else one found on PATH, kept by the path it reports for itself, or by its
// own full path, never a bare name.
TEST_F(HostWorld, TheInterpreterIsTheEnvironmentsOrTheOnePathNamesInFull) {
    auto script = [&](const std::string& rel, const std::string& body) {
        fs::create_directories(path(rel).parent_path());
        write_file(path(rel), "#!/bin/sh\n" + body);
        fs::permissions(path(rel), fs::perms::owner_all);
    };
    script("WindowsApps/python3", "");
    script("env/python", "");
    tc_setenv("NIMBREL_PYTHON", path("WindowsApps/python3").string());
    tc_setenv("PYTHON", path("env/python").string());
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python, path("env/python").string()) << "a Store interpreter is passed over";
    // One named from the current folder is kept by its full path: the
    // generator and the rebuild script run it from the project root.
    ASSERT_EQ(fs::current_path(), path("work"));
    std::error_code ec;
    tc_setenv("PYTHON", "../env/python");
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python.front(), '/') << g_python;
    EXPECT_TRUE(fs::equivalent(g_python, path("env/python"), ec)) << g_python;
    // Named through a link and "..", it is the file the system found.
    script("elsewhere/python", "");
    fs::create_directories(path("elsewhere/deep"));
    fs::create_directory_symlink(path("elsewhere/deep"), path("work/link"));
    tc_setenv("PYTHON", "link/../python");
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python.front(), '/') << g_python;
    EXPECT_TRUE(fs::equivalent(g_python, path("elsewhere/python"), ec)) << g_python;
    tc_setenv("PYTHON", path("env/python").string());
    std::string deep = "deep";
    while (path(deep).string().size() < 600) deep += "/" + std::string(50, 'p');
    script(deep + "/python", "");
    tc_setenv("PYTHON", path(deep + "/python").string());
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python, path(deep + "/python").string()) << "a long path is kept whole";

    tc_unsetenv("NIMBREL_PYTHON");
    tc_unsetenv("PYTHON");
    script("real/python3", "");
    script("on-path/python3", "echo '" + path("real/python3").string() + "'\n");
    tc_setenv("PATH", path("on-path").string());
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python, path("real/python3").string()) << "the interpreter it reports";

    // An answer longer than a thousand characters is taken whole.
    std::string far = "far";
    while (path(far).string().size() < 1500) far += "/" + std::string(100, 'f');
    script(far + "/python3", "");
    script("on-path/python3", "echo '" + path(far + "/python3").string() + "'\n");
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python, path(far + "/python3").string()) << "the long path it reports";

    // The answer's line end is left out, a carriage return too.
    script("on-path/python3", "printf '%s\\r\\n' '" + path("real/python3").string() + "'\n");
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python, path("real/python3").string()) << "the interpreter it reports, without its CR";

    // An answer the output cap cuts is no answer, even when the part kept
    // (carriage returns left out) names a file.
    const std::string real = path("real/python3").string();
    script("on-path/python3", "printf '%s\\n' '" + std::string(4096 - real.size(), '\r') + real + "-and-more'\n");
    ASSERT_TRUE(find_python());
    EXPECT_EQ(g_python, path("on-path/python3").string()) << "a cut answer is not taken";

    for (const char* body : {"exit 0\n", "echo '%s'; exit 3\n"}) {
        char text[2048];
        std::snprintf(text, sizeof text, body, path("real/python3").c_str());
        script("on-path/python3", text);
        ASSERT_TRUE(find_python()) << body;
        EXPECT_EQ(g_python, path("on-path/python3").string()) << "its own full path: " << body;
    }

    tc_setenv("PATH", path("WindowsApps").string());
    EXPECT_FALSE(find_python()) << "one on PATH in a Store folder is passed over too";
    tc_setenv("PATH", path("nothing-here").string());
    EXPECT_FALSE(find_python());
}

// --- Generate ---------------------------------------------------------------

class Generate : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 for the stand-in generator";
        make_project(path("proj"));
        g_project_root = path("proj").string();
        g_cli_path = path("proj/tamarind/tamarind_cli.py").string();
        g_game_toml = path("proj/game.toml").string();
        g_ready = 1;
        tc_setenv("NIMBREL_PYTHON", "/usr/bin/python3");
        write_file(g_cli_path, R"(import os, sys
mode = os.environ.get("FAKE_GEN_MODE", "ok")
open("args.txt", "w").write("\n".join(sys.argv[1:]))
if mode == "wrongdump":
    sys.exit(3)
if mode == "handles":
    try:
        os.fstat(int(os.environ["FAKE_OPEN_FD"]))
        held = "held"
    except OSError:
        held = "closed"
    group = "own-group" if os.getpgrp() == os.getpid() else "parent-group"
    open("handles.txt", "w").write(os.path.realpath("/proc/self/fd/0") + " " + held + " " + group)
    sys.exit(0)
if mode == "traceback":
    print("working", flush=True)
    print("Traceback (most recent call last):", file=sys.stderr, flush=True)
    print("last plain line", flush=True)
    sys.exit(2)
print('{"event":"phase","phase":"extract","pct": 0.5}')
print('{"event":"log","message":""}')
print('{"event":"error","message":"say \\"hi\\""}')
print('{"event":"result","toolchain_bin":"%s"}' % os.environ.get("FAKE_TC_BIN", ""))
)");
        write_file(path("disc.cue"), "");
    }
    static void record(void* user, float f, const char* text) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(int(f * 100)) + " " +
                                                               (text ? text : "(null)"));
    }
    bool run(std::string& message) {
        std::string out;
        progress_.clear();
        return host_prepare_generate(path("disc.cue").string(), out, message, record, &progress_);
    }
    std::vector<std::string> progress_;
};

TEST_F(Generate, RunsTheGeneratorAndPassesItsProgressOn) {
    std::string message;
    ASSERT_TRUE(run(message)) << message;
    EXPECT_EQ(progress_, (std::vector<std::string>{"2 Starting tamarind generate\u2026", "50 extract",
                                                   "-100 say \"hi\"", "100 Generate complete"}));
    EXPECT_EQ(read_file(path("proj/args.txt")),
              "generate\n--project-root\n" + path("proj").string() + "\n--config\n" + path("proj/game.toml").string() +
                  "\n--disc\n" + path("disc.cue").string() + "\n--gen-marker\ngame_dispatch.c\n--json-progress");
    EXPECT_EQ(read_line_file(path("proj/disc.cfg").string()), path("disc.cue").string());
    EXPECT_TRUE(fs::exists(path("proj/.tamarind_last_generate")));
    EXPECT_FALSE(fs::exists(path("proj/.tamarind_write_probe")));
}

TEST_F(Generate, WrongDumpAndFailuresBecomeOneMessage) {
    std::string message;
    tc_setenv("FAKE_GEN_MODE", "wrongdump");
    EXPECT_FALSE(run(message));
    EXPECT_EQ(message, "Disc verification failed (wrong dump).");
    tc_setenv("FAKE_GEN_MODE", "traceback");
    EXPECT_FALSE(run(message));
    EXPECT_EQ(message, "tamarind generate failed (exit 2): Traceback (most recent call last):");
}

TEST_F(Generate, AResultLineIsTrustedOnlyInsideTheProjectOrACache) {
    std::string message;
    fs::create_directories(path("elsewhere/bin"));
    tc_setenv("FAKE_TC_BIN", path("elsewhere/bin").string());
    ASSERT_TRUE(run(message)) << message;
    EXPECT_TRUE(g_cli_toolchain_bin.empty());
    tc_setenv("FAKE_TC_BIN", (cache() / "1.0.14/bin").string());
    ASSERT_TRUE(run(message)) << message;
    EXPECT_TRUE(g_cli_toolchain_bin.empty()) << "a folder that does not exist is not taken";
    EXPECT_FALSE(tc_getenv("TAMARIND_TOOLCHAIN_DIR").has_value());
    fs::create_directories(cache() / "1.0.14/bin");
    tc_setenv("FAKE_TC_BIN", (cache() / "1.0.14/bin").string());
    ASSERT_TRUE(run(message)) << message;
    EXPECT_EQ(g_cli_toolchain_bin, (cache() / "1.0.14/bin").string());
    EXPECT_EQ(*tc_getenv("TAMARIND_TOOLCHAIN_DIR"), (cache() / "1.0.14").string());
}

// The generator reads nothing from the program's own input (a tool that asks
// would wait on the player's terminal), none of the program's open files
// stays open in it, and it runs in a group of its own that shutdown can end.
TEST_F(Generate, TheGeneratorGetsAnEmptyInputNoOpenFilesAndAGroupOfItsOwn) {
    if (!fs::exists("/proc/self/fd/0")) GTEST_SKIP() << "no /proc";
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const int saved_input = ::dup(0);
    ASSERT_GE(saved_input, 0);
    ASSERT_EQ(::dup2(input[0], 0), 0) << "the program's own input is a pipe here";
    const int held = ::open(path("proj/game.toml").c_str(), O_RDONLY);  // without close-on-exec
    tc_setenv("FAKE_GEN_MODE", "handles");
    tc_setenv("FAKE_OPEN_FD", std::to_string(held));
    std::string message;
    const bool ok = run(message);
    ::dup2(saved_input, 0);
    ::close(saved_input);
    ::close(input[0]);
    ::close(input[1]);
    if (held >= 0) ::close(held);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(read_file(path("proj/handles.txt")), "/dev/null closed own-group");
}

TEST_F(Generate, AProjectInTheTemporaryFolderIsRefusedBeforeAnythingIsWritten) {
    tc_setenv("TMPDIR", path("").string());
    std::string message;
    EXPECT_FALSE(run(message));
    EXPECT_EQ(message.rfind("This game is running from a temporary folder (", 0), 0u) << message;
    EXPECT_FALSE(fs::exists(path("proj/disc.cfg")));
}

// Inside the temporary folder means folder by folder: a project whose folder
// name only begins with the temporary folder's name is not in it.
TEST_F(Generate, AFolderThatOnlyBeginsWithTheTemporaryFoldersNameIsNotInIt) {
    tc_setenv("TMPDIR", path("pro").string());
    std::string message;
    EXPECT_TRUE(run(message)) << message;
}

TEST(GeneratorLines, TailNotesAndStrings) {
    struct Case {
        std::vector<std::string> lines;
        int code;
        const char* message;
    } cases[] = {
        {{}, 3, "Disc verification failed (wrong dump)."},
        {{"{\"event\":\"error\",\"message\":\"bad disc\"}", "done"}, 3, "Disc verification failed: bad disc"},
        {{"plain"}, 4, "tamarind generate failed (exit 4): plain"},
        {{}, 4, "tamarind generate failed (exit 4)."},
        {{"Build FAILED", "{\"event\":\"log\",\"message\":\"\"}", "next"}, 1, "tamarind generate failed (exit 1): Build FAILED"},
        {{"x"}, 0, ""},
    };
    for (const auto& c : cases) {
        GeneratorTailNote note;
        for (const auto& l : c.lines) cli_tail_note(note, l);
        EXPECT_EQ(generator_failure_message(c.code, note), c.message);
    }
    EXPECT_EQ(json_get_string("{\"a\":\"x\\\\y\\\"z\",\"a\":\"2\"}", "a"), "x\\y\"z");
    EXPECT_EQ(json_get_string("{\"a\": \"spaced\"}", "a"), "");
    EXPECT_EQ(json_get_string("{\"a\":\"" + std::string(100, 'q'), "a").size(), 63u);
}

// --- Deferred rebuild -------------------------------------------------------

// A project the deferred rebuild script runs in: a stand-in generator that
// logs each subcommand with whether the parent was still running, and a
// stand-in product that logs its start.
class DeferredRebuild : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        // Quotes and dollars in a path reach the commands as they are.
        root = path("it's $HOME proj");
        make_project(root);
        fs::create_directories(root / "generated");
        write_file(root / "generated/game_dispatch.c", "");
        g_project_root = root.string();
        g_python = "/usr/bin/python3";
        g_cli_path = (root / "tamarind/tamarind_cli.py").string();
        g_game_toml = (root / "game.toml").string();
        g_build_dir = (root / "build").string();
        g_exe_path = (root / "build/Ruckus").string();
        g_cmake_target = "Ruckus";
        g_display = "Ruckus";
        write_file(g_cli_path, R"(import os, sys
here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
pid = int(open(os.path.join(here, "parent.pid")).read())
try:
    os.kill(pid, 0)
    state = "alive"
except OSError:
    state = "gone"
with open(os.path.join(here, "cli.log"), "a") as f:
    f.write(sys.argv[1] + " parent " + state + " " + " ".join(sys.argv[2:4]) + "\n")
)");
        product(g_exe_path, "product");
    }
    void product(const std::string& file, const std::string& name) {
        make_executable(file, "#!/bin/sh\necho \"" + name + " $* in $(pwd)\" >> \"$(dirname \"$0\")/../cli.log\"\n");
    }
    // Writes the script for the stand-in parent and runs it.
    Tamarind::platform::ProcessResult run_script(int parent) {
        write_file(root / "parent.pid", std::to_string(parent));
        std::string message;
        EXPECT_TRUE(write_deferred_rebuild_helper(false, "", message)) << message;
        write_file(g_helper_path, deferred_rebuild_script_text(false, "", parent));
        Tamarind::platform::ProcessOptions o;
        o.timeout = std::chrono::seconds(30);
        return Tamarind::platform::run_process({"/bin/sh", g_helper_path}, o);
    }
    std::string script_log() const { return read_file(root / "build/recomp_deferred_rebuild.log"); }
    fs::path root;
};

TEST_F(DeferredRebuild, TheScriptWaitsForItsParentRebuildsAndStartsTheProduct) {
    if (!fs::exists("/usr/bin/python3") || !fs::exists("/bin/sleep")) GTEST_SKIP() << "no python3 or sleep";
    int parent = 0;
    std::string error;
    ASSERT_EQ(Tamarind::platform::start_program("/bin/sleep", {"sleep", "1"}, std::nullopt, &error, &parent), 0) << error;
    std::thread reaper([parent] { waitpid(parent, nullptr, 0); });
    const auto r = run_script(parent);
    reaper.join();
    EXPECT_TRUE(r.succeeded()) << Tamarind::platform::describe(r) << script_log();
    EXPECT_EQ(read_file(root / "cli.log"), "ensure-toolchain parent gone --project-root " + root.string() + "\n" +
                                               "rebuild parent gone --project-root " + root.string() + "\n" +
                                               "product --launcher in " + root.string() + "\n");
    EXPECT_NE(script_log().find("Waiting for Ruckus to exit..."), std::string::npos);
}

// A parent that has exited but that nobody has reaped yet is gone; the name
// the build published is taken without its trailing blanks and carriage
// return, as the setup wizard reads it.
TEST_F(DeferredRebuild, AnExitedUnreapedParentIsGoneAndThePublishedNameIsTrimmed) {
    if (!fs::exists("/usr/bin/python3") || !fs::exists("/bin/true")) GTEST_SKIP() << "no python3 or true";
    write_file(root / "build/tamarind_exe_name-Ruckus.txt", "Ruckus-pgo \t\r\n");
    product((root / "build/Ruckus-pgo").string(), "published");
    int parent = 0;
    std::string error;
    ASSERT_EQ(Tamarind::platform::start_program("/bin/true", {"true"}, std::nullopt, &error, &parent), 0) << error;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        const std::string stat = read_file("/proc/" + std::to_string(parent) + "/stat");
        return stat.find(") Z ") != std::string::npos;
    }));
    const auto r = run_script(parent);
    waitpid(parent, nullptr, 0);
    EXPECT_TRUE(r.succeeded()) << Tamarind::platform::describe(r) << script_log();
    const std::string log = read_file(root / "cli.log");
    EXPECT_NE(log.find("published --launcher in " + root.string() + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("product --launcher"), std::string::npos) << log;
}

// A built program that cannot be run is the missing executable: the script
// ends with its message and starts nothing.
TEST_F(DeferredRebuild, AProgramThatCannotBeRunIsTheMissingExecutable) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    fs::permissions(g_exe_path, fs::perms::owner_read | fs::perms::owner_write);
    const auto r = run_script(0x3FFFFFFF);  // no such process: the parent is gone
    EXPECT_FALSE(r.succeeded()) << Tamarind::platform::describe(r);
    EXPECT_NE(script_log().find("Build finished but the game executable is missing:\n  " + g_exe_path + "\n"),
              std::string::npos)
        << script_log();
    EXPECT_EQ(read_file(root / "cli.log").find("product --launcher"), std::string::npos);
}

// A project root that is not there any more stops the script before the
// generator runs: run from wherever the script stood, it would build the wrong
// folder or none.
TEST_F(DeferredRebuild, AProjectRootThatIsGoneStopsTheScriptBeforeTheGenerator) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    g_project_root = path("gone").string();
    const auto r = run_script(0x3FFFFFFF);
    EXPECT_FALSE(r.succeeded()) << Tamarind::platform::describe(r);
    EXPECT_FALSE(fs::exists(root / "cli.log")) << read_file(root / "cli.log");
    EXPECT_NE(script_log().find("Ensuring toolchain..."), std::string::npos) << script_log();
}

// The game's name goes into a variable of its own: the product inherits
// the desktop's DISPLAY from the script.
TEST_F(DeferredRebuild, TheGamesNameLeavesTheDesktopsDisplayVariableAlone) {
    const std::string text = deferred_rebuild_script_text(false, "", 1);
    EXPECT_EQ(text.find("\nDISPLAY="), std::string::npos) << text;
    EXPECT_NE(text.find("\nGAME_NAME='Ruckus'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("echo \"Starting $GAME_NAME...\""), std::string::npos) << text;
}

// The backend's name is found even where it straddles two reads of a line
// longer than one read.
TEST_F(HostWorld, TheBackendNameIsFoundAcrossTheEdgeOfARead) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    fs::create_directories(path("proj/tamarind/generated"));
    write_file(path("proj/tamarind/generated/Zovirarodu_full.c"), "");
    write_file(path("proj/tamarind/generated/Zovirarodu_dispatch.c"),
               std::string(4090, ' ') + "Zovirarodu_psx_bios_backend;\n");
    EXPECT_FALSE(bios_backends_missing());
    write_file(path("proj/tamarind/generated/Zovirarodu_dispatch.c"), std::string(4090, ' ') + "Zovirarodu_psx\n");
    EXPECT_TRUE(bios_backends_missing());
}

// A dispatch file that is no regular file (a named pipe nobody writes to, a
// folder) counts as missing at once: the self-check never waits on it.
TEST_F(HostWorld, ABackendDispatchFileThatIsNoRegularFileIsMissingWithoutWaiting) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    fs::create_directories(path("proj/tamarind/generated"));
    write_file(path("proj/tamarind/generated/Zovirarodu_full.c"), "");
    const fs::path dispatch = path("proj/tamarind/generated/Zovirarodu_dispatch.c");
    ASSERT_EQ(::mkfifo(dispatch.c_str(), 0600), 0);
    EXPECT_TRUE(bios_backends_missing());
    fs::remove(dispatch);
    fs::create_directories(dispatch);
    EXPECT_TRUE(bios_backends_missing());
    fs::remove(dispatch);
    write_file(dispatch, "int Zovirarodu_psx_bios_backend;\n");
    EXPECT_FALSE(bios_backends_missing());
}

TEST_F(HostWorld, ThePublishedNameIsStartedOnlyWhenItIsAPlainFileName) {
    g_project_root = "/p";
    g_build_dir = "/p/build";
    const std::string text = deferred_rebuild_script_text(true, "/d/disc.cue", 7);
    EXPECT_NE(text.find("PARENT_PID='7'\n"), std::string::npos);
    EXPECT_NE(text.find("DISC='/d/disc.cue'\n"), std::string::npos);
    EXPECT_NE(text.find("--force-pgo --pgo-video"), std::string::npos);
    EXPECT_EQ(text.find("TC_BIN="), std::string::npos);
    EXPECT_NE(text.find("\"\"|*/*|*\\\\*|.|..) ;;"), std::string::npos);
    EXPECT_EQ(shell_single_quote("a'b"), "'a'\\''b'");
}

TEST_F(HostWorld, SchedulingRefusesWithoutABuildOrADisc) {
    std::string helper, message;
    EXPECT_FALSE(host_rebuild_game("", helper, message, nullptr, nullptr));
    EXPECT_EQ(message, "CMake build environment is not available.");
    g_ready = 1;
    g_build_dir = path("build").string();
    for (const std::string& disc : {std::string(), path("").string()}) {
        EXPECT_FALSE(host_pgo_optimize(disc, helper, message, nullptr, nullptr));
        EXPECT_EQ(message, "Select a playable disc image before optimizing FMV.");
    }
    EXPECT_FALSE(fs::exists(path("build")));
    EXPECT_EQ(g_relaunch_is_helper, 0);
}

// The script cannot be written: each failure says why, and no script and
// no helper path are left.
TEST_F(HostWorld, AScriptThatCannotBeWrittenSaysWhy) {
    std::string message;
    g_helper_path.clear();
    g_build_dir = "/" + std::string(1099 - std::string_view(kDeferredRebuildScript).size() - 1, 'b');
    EXPECT_FALSE(write_deferred_rebuild_helper(false, "", message));
    EXPECT_EQ(message, "Failed to form helper path.");
    write_file(path("taken"), "a file where the build folder goes");
    g_build_dir = (path("taken") / "build").string();
    EXPECT_FALSE(write_deferred_rebuild_helper(false, "", message));
    EXPECT_EQ(message, "Failed to create build dir: " + g_build_dir);
    g_build_dir = path("build").string();
    const fs::path script = path("build") / kDeferredRebuildScript;
    fs::create_directories(script);
    EXPECT_FALSE(write_deferred_rebuild_helper(true, "/d.cue", message));
    EXPECT_EQ(message, "Failed to write rebuild helper: " + script.string());
    EXPECT_TRUE(fs::is_directory(script));
    EXPECT_EQ(g_helper_path, "");
    fs::remove(script);
    ASSERT_TRUE(write_deferred_rebuild_helper(true, "/d.cue", message)) << message;
    EXPECT_EQ(g_helper_path, script.string());
}

// --- Sidecars ---------------------------------------------------------------

TEST_F(HostWorld, SidecarsFollowTheWizardsChoices) {
    enter_relaunch_world();
    const char* discs[] = {"/a.cue", nullptr, "/c.cue"};
    host_persist_setup_discs(discs, 3, nullptr);
    EXPECT_EQ(read_file(path("proj/disc.cfg")), "/a.cue\n\n/c.cue\n");
    EXPECT_EQ(g_wizard_disc_count, 3);
    // A BIOS that exists is kept by its full path; "no BIOS" deletes them all.
    write_file(path("proj/bios.bin"), "b");
    host_persist_setup(nullptr, "bios.bin");
    EXPECT_EQ(read_line_file(path("cwd/bios.cfg").string()), path("proj/bios.bin").string());
    // A BIOS path that is not there counts as the choice of none.
    for (const char* choice : {"", "no-such-bios.bin"}) {
        host_persist_setup(nullptr, "bios.bin");
        write_file(path("product/bios.cfg"), "/old\n");
        host_persist_setup(nullptr, choice);
        EXPECT_EQ(g_wizard_bios, "") << choice;
        persist_relaunch_sidecars(path("product/game").string(), "");
        for (const char* p : {"proj/bios.cfg", "cwd/bios.cfg", "product/bios.cfg"})
            EXPECT_FALSE(fs::exists(path(p))) << choice << ": " << p;
    }
    // The project's disc set reaches the product; its settings are copied
    // once and never over the product's own.
    EXPECT_EQ(read_file(path("product/disc.cfg")), "/a.cue\n\n/c.cue\n");
    write_file(path("proj/settings.toml"), "mine = 1\n");
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(read_file(path("product/settings.toml")), "mine = 1\n");
    write_file(path("proj/settings.toml"), "mine = 2\n");
    persist_relaunch_sidecars(path("product/game").string(), "/new.cue");
    EXPECT_EQ(read_file(path("product/settings.toml")), "mine = 1\n");
    EXPECT_EQ(read_file(path("product/disc.cfg")), "/new.cue\n");
    EXPECT_FALSE(fs::exists(path("product/settings.toml.setup.tmp")));
}

// A disc path longer than a thousand characters stays whole in the set: a
// cut one would name another file.
TEST_F(HostWorld, ALongDiscPathOfASetIsKeptWhole) {
    enter_relaunch_world();
    const std::string deep = "/" + std::string(1500, 'd') + "/disc 2.cue";
    const char* discs[] = {"/a.cue", deep.c_str()};
    host_persist_setup_discs(discs, 2, nullptr);
    ASSERT_EQ(g_wizard_disc_count, 2);
    EXPECT_EQ(g_wizard_discs[1], deep);
    EXPECT_EQ(read_file(path("proj/disc.cfg")), "/a.cue\n" + deep + "\n");
}

// A BIOS in a folder deeper than a thousand characters is kept whole: it is
// no choice of "none", and no bios.cfg is deleted for it. A bios.cfg line
// longer than any path is nothing, never a cut path.
TEST_F(HostWorld, ABiosInADeepFolderIsKeptWhole) {
    enter_relaunch_world();
    std::string deep = "deep";
    while (path(deep).string().size() < 1500) deep += "/" + std::string(100, 'b');
    fs::create_directories(path(deep));
    write_file(path(deep + "/bios.bin"), "b");
    const std::string bios = path(deep + "/bios.bin").string();
    host_persist_setup(nullptr, bios.c_str());
    EXPECT_EQ(g_wizard_bios, bios);
    EXPECT_EQ(read_line_file(path("proj/bios.cfg").string(), kHostPathMax), bios);
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(read_file(path("product/bios.cfg")), bios + "\n");

    g_wizard_bios.clear();
    g_wizard_bios_explicit = 0;
    fs::remove(path("product/bios.cfg"));
    write_file(path("cwd/bios.cfg"), bios + "\r\n");
    fs::remove(path("proj/bios.cfg"));
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(read_file(path("product/bios.cfg")), bios + "\n") << "a remembered line is read whole";
    const std::string too_long = "/" + std::string(kHostPathMax, 'x');
    write_file(path("cwd/bios.cfg"), too_long + "\n");
    EXPECT_EQ(read_line_file(path("cwd/bios.cfg").string(), kHostPathMax), "");
}

// The product's own disc set is kept whenever it holds any disc, even when
// its first entry is the empty one; only a file of nothing but white space
// takes the project's.
TEST_F(HostWorld, AProductDiscSetWithAnEmptyFirstEntryIsKept) {
    enter_relaunch_world();
    write_file(path("proj/disc.cfg"), "/a.cue\n");
    write_file(path("product/disc.cfg"), "\n/b.cue\n");
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(read_file(path("product/disc.cfg")), "\n/b.cue\n");
    write_file(path("product/disc.cfg"), " \n\t\n");
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(read_file(path("product/disc.cfg")), "/a.cue\n");
}

// A named pipe in a sidecar's place is never read: the relaunch neither
// waits on it nor takes what a writer put in it. Each pipe holds more than
// a sidecar is read for, so an ordinary read would return at once.
TEST_F(HostWorld, SidecarsThatAreNamedPipesAreNotRead) {
    enter_relaunch_world();
    const std::string pipes[] = {path("proj/disc.cfg").string(), path("proj/bios.cfg").string()};
    std::vector<int> writers;
    for (const std::string& pipe : pipes) {
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
        const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << pipe;
        writers.push_back(fd);
        const std::string text = "/from-a-pipe.bin\n" + std::string(kDiscSetTextMax + 100, ' ');
        ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    }
    EXPECT_EQ(read_line_file(pipes[0]), "");
    EXPECT_EQ(read_prefix(pipes[1], 64), "");
    g_wizard_bios.clear();
    g_wizard_bios_explicit = 0;
    persist_relaunch_sidecars(path("product/game").string(), "");
    for (int fd : writers) ::close(fd);
    EXPECT_FALSE(fs::exists(path("product/disc.cfg"))) << "nothing taken from the pipe";
}

// The player's settings are handed over only from a regular file: a pipe
// in its place gives the product no (empty) settings file of its own.
TEST_F(HostWorld, SettingsThatAreANamedPipeAreNotHandedOver) {
    enter_relaunch_world();
    ASSERT_EQ(::mkfifo(path("proj/settings.toml").c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    persist_relaunch_sidecars(path("product/game").string(), "");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(path("product/settings.toml")));
}

// A temporary a killed hand-over left beside the product is removed with
// the failed hand-over, so the next relaunch hands the settings over.
TEST_F(HostWorld, ALeftoverSettingsTemporaryIsRemovedByTheFailedHandOver) {
    enter_relaunch_world();
    write_file(path("proj/settings.toml"), "volume = 3\n");
    write_file(path("product/settings.toml.setup.tmp"), "half");
    testing::internal::CaptureStderr();
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind-codegen: could not hand settings.toml to the product\n");
    EXPECT_FALSE(fs::exists(path("product/settings.toml.setup.tmp")));
    EXPECT_FALSE(fs::exists(path("product/settings.toml")));
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(read_file(path("product/settings.toml")), "volume = 3\n");
}

// The player's settings are handed over whole, however long the file: a
// copy cut at some size would give the product other settings.
TEST_F(HostWorld, TheSettingsAreHandedOverWhole) {
    enter_relaunch_world();
    const std::string text = "# " + std::string((16u << 20) + 100, 'x') + "\nvolume = 3\n";
    write_file(path("proj/settings.toml"), text);
    testing::internal::CaptureStderr();
    persist_relaunch_sidecars(path("product/game").string(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string handed = read_file(path("product/settings.toml"));
    EXPECT_EQ(handed.size(), text.size());
    EXPECT_TRUE(handed == text) << "the copy differs from the player's file";
    EXPECT_FALSE(fs::exists(path("product/settings.toml.setup.tmp")));
}

// --- Download ---------------------------------------------------------------

TEST(ToolchainRelease, TagsFromTheAnswerOrTheRedirect) {
    struct Case {
        std::string answer;
        const char* tag;
    } cases[] = {
        {"{\"url\":\"x\",\"tag_name\": \"v1.0.15\",\"name\":\"y\"}", "v1.0.15"},
        {"https://example.org/o/r/releases/tag/v2.0?x=1", "v2.0"},
        {"https://example.org/o/r/releases/tag/v3#frag", "v3"},
        {std::string("https://e/releases/tag/v4\0rest", 29), "v4"},
        {"{\"tag_name\":", ""},
        {"nothing here", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(toolchain_release_tag_from_answer(c.answer), c.tag) << c.answer;
    EXPECT_FALSE(toolchain_pin_digest("v1", "abc"));
    EXPECT_FALSE(toolchain_pin_digest("v1", std::string(64, 'g')));
}

class Download : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        make_project(path("proj"));
        g_project_root = path("proj").string();
        // A stand-in curl: answers the release query and "downloads" the
        // pack archive, logging how it was called.
        fs::create_directories(path("nobin"));
        make_executable(path("nobin/curl"), "#!/bin/sh\necho \"$@\" >> " + path("curl.log").string() + R"(
out=""; url=""
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out="$2"; shift ;;
    https://*) url="$1" ;;
  esac
  shift
done
case "$url" in
  */releases/latest) printf '{"tag_name":"v1.0.15"}' ;;
  */releases/download/*) /bin/cp )" + path("pack.zip").string() + R"( "$out" ;;
esac
)");
        codegen_test::write_zip(path("pack.zip"), codegen_test::pack_entries("", {.version = "1.0.15"}));
        tc_setenv("NIMBREL_TOOLCHAIN_DOWNLOAD", "1");
    }
    // A curl that answers the release query with v1.0.15 and ends every
    // other call (the pack's download) with status, fetching nothing.
    void curl_fetching_nothing(int status) {
        make_executable(path("nobin/curl"), "#!/bin/sh\n" R"(
for a in "$@"; do url="$a"; done
case "$url" in
  */releases/latest) printf '{"tag_name":"v1.0.15"}' ;;
  *) exit )" + std::to_string(status) + R"( ;;
esac
)");
    }
};

TEST_F(Download, AnUnpinnedOrMismatchedPackIsRefusedBeforeAnythingIsWritten) {
    std::string message;
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "The published toolchain pack v1.0.15 is not known to this build (no pinned digest). Nothing was "
                       "downloaded.");
    const std::string log = read_file(path("curl.log"));
    EXPECT_EQ(log.find("/releases/download/"), std::string::npos) << log;
    EXPECT_EQ(log.rfind("--proto =https --proto-redir =https ", 0), 0u) << log;
    ASSERT_TRUE(toolchain_pin_digest("v1.0.15", std::string(64, 'a')));
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "The downloaded toolchain pack v1.0.15 does not match its pinned digest. Nothing was installed.");
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_TRUE(fs::is_empty(path("tmp")));  // the download folder is gone
}

TEST_F(Download, APinnedPackInstallsAndDownloadingStaysOptIn) {
    if (!fs::exists("/usr/bin/clang")) GTEST_SKIP() << "no system clang for the pack's compiler";
    std::string message;
    tc_unsetenv("NIMBREL_TOOLCHAIN_DOWNLOAD");
    EXPECT_FALSE(host_ensure_toolchain_with_progress(1, "", message, nullptr, nullptr));
    EXPECT_EQ(message, "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                       "NIMBREL_TOOLCHAIN_DIR.");
    EXPECT_FALSE(fs::exists(path("curl.log")));
    tc_setenv("NIMBREL_TOOLCHAIN_DOWNLOAD", "1");
    tc_setenv("NIMBREL_TOOLCHAIN_RELEASES", "http://example.org/r");
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "The toolchain release address is not an https address; nothing was downloaded.");
    tc_unsetenv("NIMBREL_TOOLCHAIN_RELEASES");
    std::string local = "stale", remote;
    EXPECT_FALSE(host_toolchain_update_available(local, remote)) << "no pack is active: nothing to update";
    EXPECT_EQ(local, "");
    EXPECT_EQ(remote, "v1.0.15") << "the published version is read all the same";
    ASSERT_TRUE(toolchain_pin_digest("v1.0.15", toolchain_file_sha256(path("pack.zip").string())));
    EXPECT_TRUE(host_ensure_toolchain_with_progress(1, "", message, nullptr, nullptr)) << message;
    EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.15/bin/cmake"));
    EXPECT_FALSE(host_toolchain_update_available(local, remote));
    EXPECT_EQ(local, "1.0.15");
    EXPECT_EQ(remote, "v1.0.15");
    tc_setenv("NIMBREL_TOOLCHAIN_SKIP_UPDATE", "1");
    fs::remove(path("curl.log"));
    EXPECT_FALSE(host_toolchain_update_available(local, remote));
    EXPECT_FALSE(fs::exists(path("curl.log")));
}

TEST_F(Download, TheRedirectIsAskedOnlyWhenTheQueryFailsAndAnEmptyDownloadIsNamedInFull) {
    // The query answers without a tag: that is the answer, the web page is
    // not asked; a download that leaves no file gets the whole message.
    make_executable(path("nobin/curl"), "#!/bin/sh\necho \"$@\" >> " + path("curl.log").string() + R"(
for a in "$@"; do url="$a"; done
case "$url" in
  https://api.*) printf '{"name":"x"}' ;;
  */releases/latest) printf 'https://example.org/r/releases/tag/v9' ;;
esac
)");
    std::string tag = "stale";
    EXPECT_FALSE(host_remote_toolchain_version(tag));
    EXPECT_EQ(tag, "");
    EXPECT_EQ(read_file(path("curl.log")).find("-fsSIL"), std::string::npos) << read_file(path("curl.log"));
    curl_fetching_nothing(0);
    ASSERT_TRUE(toolchain_pin_digest("v1.0.15", std::string(64, 'a')));
    std::string message;
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "The toolchain pack was not downloaded: the pack could not be written into the temporary folder. "
                       "The installed toolchain was not changed. Check the free space and the permissions of the "
                       "temporary folder, then try again.");
    curl_fetching_nothing(7);
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "Toolchain download failed (curl exit 7). Check network / curl.");
    toolchain_forget_added_pins();
}

// An update asked for while downloading is off names the switch; a release
// service that answers nothing is named as such, and nothing is fetched.
TEST_F(Download, AnUpdateWithDownloadingOffAndAServiceWithoutAnswerAreNamed) {
    std::string message;
    tc_unsetenv("NIMBREL_TOOLCHAIN_DOWNLOAD");
    EXPECT_FALSE(host_ensure_toolchain_with_progress(2, "", message, nullptr, nullptr));
    EXPECT_EQ(message, "Downloading the toolchain is switched off. Set NIMBREL_TOOLCHAIN_DOWNLOAD=1 to allow it, pick a "
                       "cmake-clang-v1 zip, or set NIMBREL_TOOLCHAIN_DIR.");
    EXPECT_FALSE(fs::exists(path("curl.log")));
    tc_setenv("NIMBREL_TOOLCHAIN_DOWNLOAD", "1");
    make_executable(path("nobin/curl"), "#!/bin/sh\necho \"$@\" >> " + path("curl.log").string() + "\nexit 22\n");
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "The newest toolchain release could not be found. Check the network, then try again.");
    const std::string log = read_file(path("curl.log"));
    EXPECT_EQ(log.find("/releases/download/"), std::string::npos) << log;
    EXPECT_NE(log.find("-fsSIL"), std::string::npos) << "the web page is asked when the query fails: " << log;
}

// While the toolchain is read-only nothing is fetched, whatever the download
// switch says, and the skipped step is noted with the pack's name.
TEST_F(Download, AReadOnlyToolchainDownloadsNothing) {
    tc_setenv("TAMARIND_TOOLCHAIN_READONLY", "1");
    for (const char* allowed : {"1", "0"}) {
        tc_setenv("NIMBREL_TOOLCHAIN_DOWNLOAD", allowed);
        std::string message;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "tamarind-codegen: toolchain read-only (TAMARIND_TOOLCHAIN_READONLY): not done: download a toolchain "
                  "pack: cmake-clang-v1-linux-x64.zip\n");
        EXPECT_EQ(message, "The toolchain is read-only for this start (TAMARIND_TOOLCHAIN_READONLY). Nothing was "
                           "downloaded.");
    }
    EXPECT_FALSE(fs::exists(path("curl.log")));
    EXPECT_TRUE(fs::is_empty(path("tmp")));
    tc_unsetenv("TAMARIND_TOOLCHAIN_READONLY");
}

// curl's own write error names the temporary folder as the cause, and the
// download folder is gone afterwards.
TEST_F(Download, CurlsWriteErrorNamesTheTemporaryFolder) {
    curl_fetching_nothing(23);
    ASSERT_TRUE(toolchain_pin_digest("v1.0.15", std::string(64, 'a')));
    std::string message;
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "The toolchain pack was not downloaded: the pack could not be written into the temporary folder. "
                       "The installed toolchain was not changed. Check the free space and the permissions of the "
                       "temporary folder, then try again.");
    EXPECT_TRUE(fs::is_empty(path("tmp")));
    toolchain_forget_added_pins();
}

// Without a project root there is nothing to make ready: the ensure says so
// and the update check answers no without asking the release service.
TEST_F(Download, WithoutAProjectRootNothingIsEnsuredOrAsked) {
    codegen_test::make_pack(path("pack"));
    tc_setenv("NIMBREL_TOOLCHAIN_DIR", path("pack").string());
    g_project_root.clear();
    std::string message;
    EXPECT_FALSE(host_ensure_toolchain_with_progress(1, "", message, nullptr, nullptr));
    EXPECT_EQ(message, "Project root is not available.");
    std::string local = "stale", remote = "stale";
    EXPECT_FALSE(host_toolchain_update_available(local, remote));
    EXPECT_EQ(local, "");
    EXPECT_EQ(remote, "");
    EXPECT_FALSE(fs::exists(path("curl.log")));
}

// A downloaded pack that is installed but below the minimum version is named
// as not running; the progress texts name the download step by step.
TEST_F(Download, ADownloadedPackBelowTheMinimumIsNamedAsNotRunning) {
    if (!fs::exists("/usr/bin/clang")) GTEST_SKIP() << "no system clang for the pack's compiler";
    codegen_test::write_zip(path("pack.zip"), codegen_test::pack_entries("", {.version = "1.0.13"}));
    ASSERT_TRUE(toolchain_pin_digest("v1.0.15", toolchain_file_sha256(path("pack.zip").string())));
    std::vector<std::pair<float, std::string>> seen;
    auto note = [](void* user, float fraction, const char* text) {
        static_cast<std::vector<std::pair<float, std::string>>*>(user)->emplace_back(fraction, text);
    };
    for (int mode : {1, 2}) {
        seen.clear();
        std::string message;
        EXPECT_FALSE(host_ensure_toolchain_with_progress(mode, "", message, note, &seen));
        EXPECT_EQ(message, "Downloaded toolchain is present but cmake will not run (or is below "
                           "NIMBREL_TOOLCHAIN_MIN_VERSION). Check the pack's bin/cmake --version, or set "
                           "NIMBREL_TOOLCHAIN_DIR.");
        EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.13/bin/cmake"));
        const std::pair<float, std::string> step =
            mode == 1 ? std::make_pair(0.05f, std::string("Downloading latest portable cmake/clang\u2026"))
                      : std::make_pair(0.05f, std::string("Downloading toolchain update\u2026"));
        const auto at = std::find(seen.begin(), seen.end(), step);
        ASSERT_NE(at, seen.end()) << "mode " << mode;
        ASSERT_NE(at + 1, seen.end());
        EXPECT_EQ(at[1], std::make_pair(0.10f, std::string("Downloading portable cmake/clang\u2026")));
    }
    toolchain_forget_added_pins();
}

// The release service is asked with the fixed curl command lines: the REST
// query, then (when it fails) the web page's redirect, then the pack.
TEST_F(Download, TheReleaseServiceIsAskedWithTheFixedCommandLines) {
    make_executable(path("nobin/curl"), "#!/bin/sh\necho \"$@\" >> " + path("curl.log").string() + R"(
out=""; url=""
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out="$2"; shift ;;
    https://*) url="$1" ;;
  esac
  shift
done
case "$url" in
  https://api.*) exit 22 ;;
  */releases/latest) printf 'https://github.com/o/r/releases/tag/v1.0.15' ;;
  */releases/download/*) /bin/cp )" + path("pack.zip").string() + R"( "$out" ;;
esac
)");
    ASSERT_TRUE(toolchain_pin_digest("v1.0.15", std::string(64, 'a')));
    std::string message;
    EXPECT_FALSE(host_download_and_install_toolchain(nullptr, nullptr, message));
    EXPECT_EQ(message, "The downloaded toolchain pack v1.0.15 does not match its pinned digest. Nothing was installed.");
    std::vector<std::string> calls;
    {
        std::istringstream log(read_file(path("curl.log")));
        for (std::string line; std::getline(log, line);) calls.push_back(line);
    }
    ASSERT_EQ(calls.size(), 3u) << read_file(path("curl.log"));
    const std::string https = "--proto =https --proto-redir =https ";
    EXPECT_EQ(calls[0], https + "-fsSL --connect-timeout 5 --max-time 15 -A tamarind-codegen -H Accept: "
                                "application/vnd.github+json -o - "
                                "https://api.github.com/repos/tamarind-recomp/cmake-clang-v1/releases/latest");
    EXPECT_EQ(calls[1], https + "-fsSIL --connect-timeout 5 --max-time 15 -A tamarind-codegen -o /dev/null -w "
                                "%{url_effective} https://github.com/tamarind-recomp/cmake-clang-v1/releases/latest");
    const std::regex pack("--proto =https --proto-redir =https -fsSL --retry 3 --retry-delay 2 -o " +
                          path("tmp").string() +
                          "/tamarind-tc-[A-Za-z0-9]{6}/cmake-clang-v1-linux-x64\\.zip "
                          "https://github\\.com/tamarind-recomp/cmake-clang-v1/releases/download/v1\\.0\\.15/"
                          "cmake-clang-v1-linux-x64\\.zip");
    EXPECT_TRUE(std::regex_match(calls[2], pack)) << calls[2];
    toolchain_forget_added_pins();
}

// A pack older than the published tag is offered an update; switching the
// check off asks nothing, and a switch set to "0" leaves it on.
TEST_F(Download, AnOlderInstalledPackIsOfferedTheNewerPublishedTag) {
    codegen_test::make_pack(path("pack"));  // version 1.0.14
    tc_setenv("NIMBREL_TOOLCHAIN_DIR", path("pack").string());
    for (const char* skip : {"", "0"}) {
        tc_setenv("NIMBREL_TOOLCHAIN_SKIP_UPDATE", skip);
        fs::remove(path("curl.log"));
        std::string local, remote;
        EXPECT_TRUE(host_toolchain_update_available(local, remote)) << "skip=\"" << skip << "\"";
        EXPECT_EQ(local, "1.0.14");
        EXPECT_EQ(remote, "v1.0.15");
        EXPECT_NE(read_file(path("curl.log")).find("/releases/latest"), std::string::npos);
    }
    tc_setenv("NIMBREL_TOOLCHAIN_SKIP_UPDATE", "1");
    fs::remove(path("curl.log"));
    std::string local = "stale", remote = "stale";
    EXPECT_FALSE(host_toolchain_update_available(local, remote));
    EXPECT_EQ(local, "");
    EXPECT_EQ(remote, "");
    EXPECT_FALSE(fs::exists(path("curl.log")));
}

// With downloads not allowed by the caller (the switch is on), a missing
// toolchain ends with the no-toolchain message after the look and the
// repair, and nothing is fetched.
TEST_F(Download, TheNoDownloadModeEndsWithoutAToolchainAndFetchesNothing) {
    std::vector<std::pair<float, std::string>> seen;
    auto note = [](void* user, float fraction, const char* text) {
        static_cast<std::vector<std::pair<float, std::string>>*>(user)->emplace_back(fraction, text);
    };
    std::string message;
    EXPECT_FALSE(host_ensure_toolchain_with_progress(0, "", message, note, &seen));
    EXPECT_EQ(message, "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                       "NIMBREL_TOOLCHAIN_DIR.");
    const std::vector<std::pair<float, std::string>> want = {
        {0.02f, "Checking for an existing portable toolchain\u2026"},
        {0.03f, "Repairing broken toolchain cache if needed\u2026"}};
    EXPECT_EQ(seen, want);
    EXPECT_FALSE(fs::exists(path("curl.log")));
}

// A chosen archive is installed only when no toolchain works, except in the
// update mode, which installs it over a working one; an installed pack below
// the minimum version is named as not running.
TEST_F(Download, AChosenArchiveIsInstalledWhenNoneWorksOrForAnUpdate) {
    if (!fs::exists("/usr/bin/clang")) GTEST_SKIP() << "no system clang for the pack's compiler";
    std::vector<std::pair<float, std::string>> seen;
    auto note = [](void* user, float fraction, const char* text) {
        static_cast<std::vector<std::pair<float, std::string>>*>(user)->emplace_back(fraction, text);
    };
    auto saw = [&](float fraction, const std::string& text) {
        return std::find(seen.begin(), seen.end(), std::make_pair(fraction, text)) != seen.end();
    };
    codegen_test::write_zip(path("old.zip"), codegen_test::pack_entries("", {.version = "1.0.13"}));
    codegen_test::write_zip(path("new.zip"), codegen_test::pack_entries("", {.version = "1.0.16"}));
    std::string message;
    EXPECT_FALSE(host_ensure_toolchain_with_progress(0, path("old.zip").string(), message, note, &seen));
    EXPECT_EQ(message, "Toolchain zip installed but cmake will not run (or is below NIMBREL_TOOLCHAIN_MIN_VERSION). "
                       "Set NIMBREL_TOOLCHAIN_DIR to a pack whose bin/cmake passes --version.");
    EXPECT_TRUE(saw(0.05f, "Installing toolchain from zip\u2026"));
    EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.13/bin/cmake"));
    tc_setenv("NIMBREL_TOOLCHAIN_MIN_VERSION", "off");
    EXPECT_TRUE(host_ensure_toolchain_with_progress(0, path("new.zip").string(), message, note, &seen)) << message;
    EXPECT_FALSE(fs::exists(cache() / "1.0.16")) << "a working toolchain is kept";
    seen.clear();
    EXPECT_TRUE(host_ensure_toolchain_with_progress(2, path("new.zip").string(), message, note, &seen)) << message;
    EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.16/bin/cmake"));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(0.03f, std::string("Preparing toolchain update\u2026")));
    EXPECT_EQ(seen[1], std::make_pair(0.05f, std::string("Installing toolchain from zip\u2026")));
    std::string local;
    host_local_toolchain_version(local);
    EXPECT_EQ(local, "1.0.16");
    EXPECT_FALSE(fs::exists(path("curl.log"))) << "nothing is fetched";
}

// A release service over real TLS: openssl's test web server on the loopback
// address, answered by the real curl with only https allowed.
TEST_F(Download, FromAnHttpsReleaseServiceOnTheLoopback) {
    if (!fs::exists("/usr/bin/clang") || !Tamarind::test::have_tool("openssl") || !Tamarind::test::have_tool("curl"))
        GTEST_SKIP() << "no clang, openssl or curl";
    const std::string key = path("key.pem").string(), cert = path("cert.pem").string();
    ASSERT_TRUE(Tamarind::test::run_tool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                                          "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                          "subjectAltName=IP:127.0.0.1"}));
    fs::create_directories(path("www/releases/download/v1.0.15"));
    write_file(path("www/releases/latest"), "{\"tag_name\": \"v1.0.15\"}");
    fs::copy_file(path("pack.zip"), path("www/releases/download/v1.0.15/cmake-clang-v1-linux-x64.zip"));

    int port = 0;
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
        port = ntohs(a.sin_port);
        ::close(s);
    }
    int server = 0;
    std::string error;
    {
        // The server serves the files of its current folder.
        Tamarind::test::ScopedCwd cwd(path("www"));
        ASSERT_EQ(Tamarind::platform::start_program(
                      Tamarind::platform::find_program("openssl"),
                      {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key",
                       key, "-WWW", "-quiet"},
                      std::nullopt, &error, &server),
                  0)
            << error;
    }
    struct Stop {
        int pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{server};
    ASSERT_TRUE(Tamarind::test::wait_until(
        [&] {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            return up;
        },
        60.0, std::chrono::milliseconds(50)));

    use_system_path();
    fs::remove(path("nobin/curl"));
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    tc_setenv("NIMBREL_TOOLCHAIN_RELEASES", base);
    tc_setenv("NIMBREL_TOOLCHAIN_RELEASES_API", base);
    tc_setenv("CURL_CA_BUNDLE", cert);
    std::string tag;
    ASSERT_TRUE(host_remote_toolchain_version(tag));
    EXPECT_EQ(tag, "v1.0.15");
    std::string message;
    ASSERT_TRUE(toolchain_pin_digest("v1.0.15", toolchain_file_sha256(path("pack.zip").string())));
    EXPECT_TRUE(host_download_and_install_toolchain(nullptr, nullptr, message)) << message;
    EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.15/bin/cmake"));
}

TEST_F(HostWorld, RelaunchStartsTheScheduledScriptOrTheProductInTheProjectRoot) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    use_system_path();
    const std::string out = path("started").string();
    make_executable(path("proj/build/product"), "#!/bin/sh\necho \"product $* in $(pwd)\" > " + out + ".tmp && mv " + out +
                                                    ".tmp " + out + "\n");
    make_executable(path("proj/build/helper.sh"),
                    "echo \"helper in $(pwd)\" > " + out + ".tmp && mv " + out + ".tmp " + out + "\n");
    auto wait_for = [&](const std::string& want) {
        EXPECT_TRUE(Tamarind::test::wait_until([&] { return fs::exists(out); }));
        EXPECT_EQ(read_file(out), want);
        fs::remove(out);
    };
    EXPECT_EQ(tamarind_codegen_host_relaunch("", ""), 1);
    EXPECT_EQ(tamarind_codegen_host_relaunch(path("proj/build/product").string(), "/d.cue"), 0);
    wait_for("product --launcher in " + path("proj").string() + "\n");
    // A product named from the current folder is started from it too.
    ASSERT_EQ(fs::current_path(), path("work"));
    fs::create_directories(path("work/local"));
    fs::copy_file(path("proj/build/product"), path("work/local/product"));
    EXPECT_EQ(tamarind_codegen_host_relaunch("local/product", ""), 0);
    wait_for("product --launcher in " + path("proj").string() + "\n");
    // What cannot be started is a failed relaunch, with its reason.
    write_file(path("proj/build/not-a-program"), "");
    const struct {
        std::string target;
        std::string root;
        std::string why;
    } refused[] = {
        {path("proj/build/gone").string(), path("proj").string(),
         path("proj/build/gone").string() + " is not a program that can be started"},
        {path("proj/build/not-a-program").string(), path("proj").string(),
         path("proj/build/not-a-program").string() + " is not a program that can be started"},
        {path("proj/build/product").string(), path("no-root").string(),
         "cannot enter the project root " + path("no-root").string()},
    };
    for (const auto& c : refused) {
        g_project_root = c.root;
        testing::internal::CaptureStderr();
        EXPECT_EQ(tamarind_codegen_host_relaunch(c.target, ""), 1) << c.why;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("tamarind-codegen: the relaunch could not be started: " + c.why + "\n"), std::string::npos)
            << said;
    }
    g_project_root = path("proj").string();
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(read_file(path("proj/build/disc.cfg")), "/d.cue\n");
    // A product deeper than 511 characters is started again as well.
    std::string deep = "proj/build";
    while (path(deep).string().size() < 600) deep += "/" + std::string(60, 'd');
    fs::create_directories(path(deep));
    const std::string product = path(deep + "/product").string();
    fs::copy_file(path("proj/build/product"), product);
    EXPECT_EQ(tamarind_codegen_host_relaunch(product, ""), 0);
    wait_for("product --launcher in " + path("proj").string() + "\n");
    g_relaunch_is_helper = 1;
    EXPECT_EQ(tamarind_codegen_host_relaunch(path("proj/build/helper.sh").string(), ""), 0);
    wait_for("helper in " + path("proj").string() + "\n");
}

TEST_F(HostWorld, PgoNeedsTheGeneratedSourcesFirst) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    g_cfg = codegen_host_config();
    g_ready = 1;
    g_build_dir = path("proj/build").string();
    write_file(path("disc.cue"), "");
    std::string helper, message;
    EXPECT_FALSE(host_pgo_optimize(path("disc.cue").string(), helper, message, nullptr, nullptr));
    EXPECT_EQ(message, "Generated game C is missing \u2014 finish Generate & rebuild in the setup wizard first.");
    // Without any toolchain and with downloads off, the ensure step's
    // message ends the rebuild before a script is written.
    EXPECT_FALSE(host_rebuild_game("", helper, message, nullptr, nullptr));
    EXPECT_EQ(message, "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                       "NIMBREL_TOOLCHAIN_DIR.");
    EXPECT_FALSE(fs::exists(path("proj/build")));
}

TEST_F(Generate, ADiscSetIsRecordedAndAFailedRecordingDoesNotStopTheGenerate) {
    const fs::path script = path("proj/tamarind/tools/new_project_layout/update_disc_set.py");
    fs::create_directories(script.parent_path());
    write_file(script, "import sys\nopen(sys.argv[0] + '.args', 'w').write('\\n'.join(sys.argv[1:]))\nsys.exit(1)\n");
    const char* discs[] = {"/d1.cue", "/d2.cue"};
    host_persist_setup_discs(discs, 2, nullptr);
    std::string message;
    ASSERT_TRUE(run(message)) << message;
    EXPECT_EQ(read_file(script.string() + ".args"), "--game-toml\n" + path("proj/game.toml").string() + "\n/d1.cue\n/d2.cue");
    ASSERT_GE(progress_.size(), 3u);
    EXPECT_EQ(progress_[1], "3 Recording the disc set\u2026");
    EXPECT_EQ(progress_[2], "3 Could not record every disc \u2014 continuing with the boot disc.");
}

// Both command lines are argument vectors: no length limit of a joined
// command line cuts or skips them.
TEST_F(Generate, LongDiscPathsStillReachTheDiscSetScriptAndTheGenerator) {
    const fs::path script = path("proj/tamarind/tools/new_project_layout/update_disc_set.py");
    fs::create_directories(script.parent_path());
    write_file(script, "import sys\nopen(sys.argv[0] + '.args', 'w').write('\\n'.join(sys.argv[1:]))\n");
    std::vector<std::string> names;
    for (char c : {'a', 'b', 'c', 'd', 'e'}) names.push_back("/" + std::string(c == 'e' ? 1500 : 1000, c) + ".cue");
    const char* discs[] = {names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str(), names[4].c_str()};
    host_persist_setup_discs(discs, 5, nullptr);
    std::string expected = "--game-toml\n" + path("proj/game.toml").string();
    for (const auto& n : names) expected += "\n" + n;
    const std::string long_disc = "/" + std::string(4200, 'z') + ".cue";
    std::string out, message;
    progress_.clear();
    ASSERT_TRUE(host_prepare_generate(long_disc, out, message, record, &progress_)) << message;
    EXPECT_EQ(read_file(script.string() + ".args"), expected);
    EXPECT_NE(read_file(path("proj/args.txt")).find("\n--disc\n" + long_disc + "\n"), std::string::npos);
    EXPECT_EQ(out, long_disc);
}

// The phase fraction is read as a C number: signs and hexadecimal forms
// too, and leading blanks; a NaN is no fraction.
TEST(GeneratorLines, ThePhaseFractionIsACNumber) {
    struct Case {
        const char* pct;
        float expected;
    } cases[] = {
        {"0.5", 0.5f}, {" 0.25", 0.25f}, {"+0.75", 0.75f}, {"0x1p-2", 0.25f}, {"1e-1", 0.1f},
        {"NaN", -1.0f}, {"\"x\"", -1.0f}, {"", -1.0f},
    };
    for (const auto& c : cases) {
        std::vector<float> seen;
        handle_progress_line(std::string("{\"event\":\"phase\",\"phase\":\"p\",\"pct\":") + c.pct + "}",
                             [](void* user, float f, const char*) { static_cast<std::vector<float>*>(user)->push_back(f); },
                             &seen);
        ASSERT_EQ(seen.size(), 1u) << c.pct;
        EXPECT_FLOAT_EQ(seen[0], c.expected) << c.pct;
    }
}
