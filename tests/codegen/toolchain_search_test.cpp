// Toolchain search, activation and health.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "codegen/toolchain_fixture.h"
#include "codegen/toolchain_health.h"
#include "codegen/toolchain_paths.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using codegen_test::HostWorld;
using codegen_test::make_pack;
using codegen_test::PackOptions;

TEST(ToolchainVersion, ComparesNumericRunsAndStopsAtOtherText) {
    struct Case {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"1.0.14", "v1.0.14", 0}, {"1.0.14", "1.0.15", -1}, {"1.0.14", "1.0.14.1", -1}, {"1.0", "1", 1},
        {"1.0.14", "1.0.14-rc1", 0}, {"V2", "1.9.9", 1}, {"", "", 0}, {nullptr, "0", -1},
        {"1.0.10", "1.0.9", 1}, {"99999999999999999999999.1", "99999999999999999999998.9", 1}, {"v", "1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(version_cmp(c.a, c.b), c.want) << (c.a ? c.a : "(null)") << " vs " << c.b;
}

TEST(ToolchainVersion, ReadsTheFirstVersionMemberAsText) {
    EXPECT_EQ(toolchain_version_from_text("{\"version\": \"1.0.15 beta\"}"), "1.0.15 beta");
    EXPECT_EQ(toolchain_version_from_text("{\"name\":\"x\",\"version\":\"2\",\"version\":\"3\"}"), "2");
    EXPECT_EQ(toolchain_version_from_text("{\"version\": \"1.0.14"), "1.0.14");  // cut short
    EXPECT_EQ(toolchain_version_from_text("{\"versions\": \"9\"}"), "");
    EXPECT_EQ(toolchain_version_from_text("{\"version\": \"" + std::string(100, '7') + "\"}").size(), 63u);
}

TEST_F(HostWorld, AFolderHoldingAPackOneLevelDownIsAcceptedTwoLevelsIsNot) {
    make_pack(path("one/pack"));
    make_pack(path("two/a/pack"));
    std::string bin;
    tc_setenv("NIMBREL_TOOLCHAIN_DIR", path("two").string());
    EXPECT_FALSE(resolve_toolchain_bin(bin));
    tc_setenv("NIMBREL_TOOLCHAIN_DIR", path("one").string());
    ASSERT_TRUE(resolve_toolchain_bin(bin));
    EXPECT_EQ(bin, path("one/pack/bin").string());
}

TEST_F(HostWorld, SearchOrderAndRejectedFoldersAreSkipped) {
    make_pack(cache() / "latest");
    make_pack(cache() / "offline");
    std::string bin;
    ASSERT_TRUE(resolve_toolchain_bin(bin));
    EXPECT_EQ(bin, (cache() / "latest/bin").string());
    toolchain_reject_bin(bin, "cmake does not run");
    ASSERT_TRUE(resolve_toolchain_bin(bin));
    EXPECT_EQ(bin, (cache() / "offline/bin").string());
    // An explicit choice comes first.
    make_pack(path("chosen"));
    g_cli_toolchain_bin = path("chosen/bin").string();
    ASSERT_TRUE(resolve_toolchain_bin(bin));
    EXPECT_EQ(bin, path("chosen/bin").string());
}

TEST_F(HostWorld, ANinthRejectedFolderIsNotRecorded) {
    for (int i = 0; i < 9; ++i) toolchain_reject_bin("/x/" + std::to_string(i), "cmake does not run");
    EXPECT_EQ(g_tc_rejected.size(), 8u);
    EXPECT_FALSE(toolchain_bin_is_rejected("/x/8"));
}

TEST_F(HostWorld, CacheBasesKeepTheirOrderWithoutRepeats) {
    tc_setenv("XDG_DATA_HOME", path("home/.local/share").string());
    tc_setenv("HOME", path("home").string() + "/");
    const auto bases = collect_toolchain_cache_bases();
    ASSERT_EQ(bases.size(), 3u);
    EXPECT_EQ(bases[0], cache().string());
    EXPECT_EQ(bases[1], path("home/.local/share/nimbrel/toolchains/cmake-clang-v1").string());
    EXPECT_EQ(bases[2], path("home/.local/share/tamarind/toolchains/cmake-clang-v1").string());
    // The installer's cache is the first one naming nimbrel.
    EXPECT_EQ(shared_toolchain_cache(), bases[1]);
}

// Two spellings of one folder (a "." step, a trailing "/") are one base,
// kept where it came first.
TEST_F(HostWorld, CacheBasesSpelledTwoWaysAreOneBase) {
    tc_setenv("NIMBREL_TOOLCHAIN_CACHE", path("home/.local/share/nimbrel/./toolchains/cmake-clang-v1/").string());
    tc_setenv("HOME", path("home").string());
    const auto bases = collect_toolchain_cache_bases();
    ASSERT_EQ(bases.size(), 2u);
    EXPECT_EQ(bases[0], path("home/.local/share/nimbrel/./toolchains/cmake-clang-v1/").string());
    EXPECT_EQ(bases[1], path("home/.local/share/tamarind/toolchains/cmake-clang-v1").string());
}

// With PATH unset, programs are looked for where the system's own program
// start looks for them, never in the current folder.
TEST_F(HostWorld, WithPathUnsetProgramsComeFromTheSystemsFoldersNotTheCurrentOne) {
    if (!fs::exists("/bin/sh") && !fs::exists("/usr/bin/sh")) GTEST_SKIP() << "no sh";
    Tamarind::test::write_file(path("work/sh"), "#!/bin/sh\nexit 0\n");
    fs::permissions(path("work/sh"), fs::perms::owner_all);
    Tamarind::test::write_file(path("work/cmake"), "#!/bin/sh\nexit 0\n");
    fs::permissions(path("work/cmake"), fs::perms::owner_all);
    tc_unsetenv("PATH");
    const fs::path sh = tc_find_program("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_TRUE(sh == "/usr/local/bin/sh" || sh == "/usr/bin/sh" || sh == "/bin/sh") << sh;
    const fs::path cmake = tc_find_program("cmake");
    EXPECT_TRUE(cmake.empty() || cmake.parent_path() != fs::current_path()) << cmake;
}

// A cache folder named by a value longer than a base may be is left out,
// not cut to a shorter path that names another folder.
TEST_F(HostWorld, ACacheFolderTooLongForItsSlotIsLeftOutNotCut) {
    tc_unsetenv("XDG_DATA_HOME");
    tc_unsetenv("HOME");
    tc_unsetenv("NIMBREL_DATA_HOME");
    const std::string fits = "/" + std::string(kToolchainPathMax - 1, 'c');
    tc_setenv("NIMBREL_TOOLCHAIN_CACHE", fits);
    EXPECT_EQ(collect_toolchain_cache_bases(), std::vector<std::string>{fits});
    tc_setenv("NIMBREL_TOOLCHAIN_CACHE", fits + "x");
    EXPECT_TRUE(collect_toolchain_cache_bases().empty());
    EXPECT_EQ(shared_toolchain_cache(), "");
}

TEST_F(HostWorld, WithNothingFoundTheSystemToolsStandInWithoutAVersion) {
    std::string bin;
    EXPECT_FALSE(resolve_toolchain_bin(bin));
    if (!fs::exists("/usr/bin/cmake") || !fs::exists("/usr/bin/clang") || !fs::exists("/usr/bin/ld.lld"))
        GTEST_SKIP() << "no system cmake, clang and ld.lld";
    use_system_path();
    ASSERT_TRUE(resolve_toolchain_bin(bin));
    EXPECT_EQ(bin, "/usr/bin");
    EXPECT_TRUE(refresh_active_toolchain());
    // Exempt from the minimum version, and /usr never becomes a pack root.
    EXPECT_TRUE(active_toolchain_meets_min());
    EXPECT_FALSE(tc_getenv("NIMBREL_TOOLCHAIN_DIR").has_value());
    EXPECT_TRUE(host_portable_cmake_ready());
}

TEST_F(HostWorld, ActivationPutsThePackInFrontOnceAndRepeatsHarmlessly) {
    make_pack(path("pack"));
    const std::string bin = path("pack/bin").string();
    tc_setenv("PATH", "/usr/bin:" + bin + "/:/bin::" + bin);
    tc_setenv("CMAKE_PREFIX_PATH", "/opt/x");
    g_toolchain_bin = bin;
    activate_toolchain_path();
    EXPECT_EQ(*tc_getenv("PATH"), bin + ":/usr/bin:/bin:");
    EXPECT_EQ(*tc_getenv("CMAKE_PREFIX_PATH"), path("pack").string() + ":/opt/x");
    EXPECT_EQ(*tc_getenv("NIMBREL_TOOLCHAIN_DIR"), path("pack").string());
    activate_toolchain_path();
    EXPECT_EQ(*tc_getenv("PATH"), bin + ":/usr/bin:/bin:");
    EXPECT_EQ(*tc_getenv("CMAKE_PREFIX_PATH"), path("pack").string() + ":/opt/x");
    // The children see the overlay; the host's own environment is untouched.
    bool seen = false;
    for (const auto& e : tc_child_environment()) seen = seen || e == "NIMBREL_TOOLCHAIN_DIR=" + path("pack").string();
    EXPECT_TRUE(seen);
    const char* own = std::getenv("NIMBREL_TOOLCHAIN_DIR");
    EXPECT_TRUE(!own || std::string(own) != path("pack").string());
}

TEST_F(HostWorld, ThePacksInterpreterFolderGoesInFrontAndRootedParentsStayRooted) {
    make_pack(path("pack"));
    fs::create_directories(path("pack/python/bin"));
    { std::FILE* f = std::fopen(path("pack/python/bin/python3").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    const std::string bin = path("pack/bin").string();
    tc_setenv("PATH", "/usr/bin");
    g_toolchain_bin = bin;
    activate_toolchain_path();
    // The folder that holds the interpreter, not the pack's "python" folder.
    EXPECT_EQ(*tc_getenv("PATH"), path("pack/python/bin").string() + ":" + bin + ":/usr/bin");
    EXPECT_EQ(*tc_getenv("NIMBREL_PYTHON"), path("pack/python/bin/python3").string());
    // A path of one component below the root has the root as its parent.
    EXPECT_EQ(dirname_copy("/pack"), "/");
    EXPECT_EQ(dirname_copy("//"), "/");
    EXPECT_EQ(dirname_copy("pack//"), ".");
    EXPECT_EQ(dirname_copy("a/b//c/"), "a/b");
}

TEST_F(HostWorld, TheReadOnlySwitchKeepsTheStampAsItWas) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    const struct {
        const char* value;
        bool written;
    } cases[] = {{"0", true}, {"", true}, {"1", false}, {"yes", false}};
    for (const auto& c : cases) {
        fs::remove_all(path("proj/toolchain"));
        tc_setenv("TAMARIND_TOOLCHAIN_READONLY", c.value);
        write_project_toolchain_stamp("/some/bin");
        EXPECT_EQ(fs::exists(path("proj/toolchain/.tamarind-bin")), c.written) << '"' << c.value << '"';
    }
    tc_unsetenv("TAMARIND_TOOLCHAIN_READONLY");
    fs::create_directories(path("proj/toolchain"));
    Tamarind::test::write_file(path("proj/toolchain/.tamarind-bin"), path("pack/bin").string() + "  \r\n");
    make_pack(path("pack"));
    std::string bin;
    ASSERT_TRUE(resolve_toolchain_bin(bin));
    EXPECT_EQ(bin, path("pack/bin").string());
}

// A named pipe in the stamp's place is never read: the search neither waits
// on it nor takes the folder a writer put in it.
TEST_F(HostWorld, AStampThatIsANamedPipeIsNotRead) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    make_pack(path("pack"));
    fs::create_directories(path("proj/toolchain"));
    const std::string stamp = path("proj/toolchain/.tamarind-bin").string();
    ASSERT_EQ(::mkfifo(stamp.c_str(), 0600), 0);
    // Held open for writing with a line in it, an ordinary read returns at once.
    const int fd = ::open(stamp.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string line = path("pack/bin").string() + "\n";
    ASSERT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
    std::string bin;
    resolve_toolchain_bin(bin);
    EXPECT_NE(bin, path("pack/bin").string());
    ::close(fd);
}

// A project whose toolchain folder is a link to a pack names the pack by the
// link: no stamp is written into the pack through it, and a stamp the pack
// holds is not removed through it either.
TEST_F(HostWorld, NoStampIsWrittenOrRemovedThroughALinkedToolchainFolder) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    make_pack(path("pack"));
    fs::create_directory_symlink(path("pack"), path("proj/toolchain"));
    write_project_toolchain_stamp(path("pack/bin").string());
    EXPECT_FALSE(fs::exists(path("pack/.tamarind-bin")));
    Tamarind::test::write_file(path("pack/.tamarind-bin"), "/elsewhere/bin\n");
    clear_project_toolchain_stamp();
    EXPECT_TRUE(fs::exists(path("pack/.tamarind-bin")));
    EXPECT_TRUE(fs::is_symlink(path("proj/toolchain")));
}

// A cmake found only on PATH is kept by its full path, so the one that runs
// is the one found, never a cmake in whichever folder is current.
TEST_F(HostWorld, ACmakeFoundOnPathIsKeptByItsFullPath) {
    fs::create_directories(path("tools"));
    Tamarind::test::write_file(path("tools/cmake"), "#!/bin/sh\nexit 0\n");
    fs::permissions(path("tools/cmake"), fs::perms::owner_all);
    Tamarind::test::write_file(path("work/cmake"), "#!/bin/sh\nexit 0\n");
    fs::permissions(path("work/cmake"), fs::perms::owner_all);
    EXPECT_FALSE(find_cmake());
    tc_setenv("PATH", path("tools").string());
    ASSERT_TRUE(find_cmake());
    EXPECT_EQ(g_cmake, path("tools/cmake").string());
}

TEST_F(HostWorld, MinimumVersionIsCheckedUnlessSwitchedOff) {
    make_pack(cache() / "1.0.13", {.version = "1.0.13"});
    make_pack(path("nover"), {.version = ""});
    ASSERT_TRUE(refresh_active_toolchain());
    EXPECT_FALSE(active_toolchain_meets_min());
    for (const char* off : {"OFF", "none", "0"}) {
        tc_setenv("NIMBREL_TOOLCHAIN_MIN_VERSION", off);
        EXPECT_TRUE(active_toolchain_meets_min()) << off;
    }
    tc_setenv("NIMBREL_TOOLCHAIN_MIN_VERSION", "1.0.13");
    EXPECT_TRUE(active_toolchain_meets_min());
    tc_unsetenv("NIMBREL_TOOLCHAIN_MIN_VERSION");
    g_cli_toolchain_bin = path("nover/bin").string();
    ASSERT_TRUE(refresh_active_toolchain());
    EXPECT_FALSE(active_toolchain_meets_min());
}

TEST_F(HostWorld, APackWithoutClangIsNotedKeptAndSkipped) {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    make_pack(cache() / "latest", {.clang = false});
    make_pack(cache() / "offline", {.clang_runs = false});
    EXPECT_FALSE(host_toolchain_is_ready());
    ASSERT_NE(host_toolchain_repair_note(), nullptr);
    EXPECT_STREQ(host_toolchain_repair_note(),
                 "The portable toolchain did not pass its check: clang or the linker is missing from the pack. It was "
                 "not removed. Download the latest pack to replace it.");
    EXPECT_TRUE(fs::exists(cache() / "latest/bin/cmake"));
    EXPECT_TRUE(toolchain_bin_is_rejected((cache() / "latest/bin").string()));
    // The next candidate was tried as well, and failed its own step.
    EXPECT_TRUE(toolchain_bin_is_rejected((cache() / "offline/bin").string()));
    EXPECT_STREQ(g_tc_check_step, "clang does not run");
}

TEST_F(HostWorld, AWorkingPackIsReadyAndCompilesTheProbe) {
    if (!fs::exists("/usr/bin/clang")) GTEST_SKIP() << "no system clang";
    make_project(path("proj"));
    g_project_root = path("proj").string();
    make_pack(cache() / "1.0.14");
    EXPECT_TRUE(host_toolchain_is_ready());
    EXPECT_EQ(host_toolchain_repair_note(), nullptr);
    // The probe's private folder is gone afterwards.
    EXPECT_TRUE(fs::is_empty(path("tmp")));
}

TEST_F(HostWorld, ASetAsidePackOfAnEndedOwnerIsPutBack) {
    // A process id no process can have (a reaped child's number could be
    // taken again at once on a busy machine).
    long dead = 4194304;
    if (std::FILE* f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
        if (std::fscanf(f, "%ld", &dead) != 1) dead = 4194304;
        std::fclose(f);
    }
    dead += 1;
    const std::string gone = ".old-" + std::to_string(dead) + "-1.0.14";
    const std::string alive = ".old-" + std::to_string(getppid()) + "-1.0.13";
    make_pack(cache() / gone);
    make_pack(cache() / alive);
    std::string former;
    EXPECT_EQ(aside_entry_fate(cache().string(), gone, former), 1);
    EXPECT_EQ(former, (cache() / "1.0.14").string());
    EXPECT_EQ(aside_entry_fate(cache().string(), alive, former), 0);
    for (const char* bad : {".old-", ".old-12", ".old-x-1", ".old-12.-a", ".old-12-", ".old-12-..", "old-12-a"})
        EXPECT_EQ(aside_entry_fate(cache().string(), bad, former), 0) << bad;
    toolchain_put_back_set_aside();
    EXPECT_TRUE(fs::exists(cache() / "1.0.14/bin/cmake"));
    EXPECT_FALSE(fs::exists(cache() / gone));
    EXPECT_TRUE(fs::exists(cache() / alive));
}

// An id longer than any number holds is no process's: its owner is gone,
// and the pack goes back as any other whose owner ended.
TEST_F(HostWorld, ASetAsideIdNoProcessCanHaveCountsAsAnEndedOwner) {
    const std::string huge = ".old-123456789012345678901234567890-1.0.14";
    make_pack(cache() / huge);
    std::string former;
    EXPECT_EQ(aside_entry_fate(cache().string(), huge, former), 1);
    EXPECT_EQ(former, (cache() / "1.0.14").string());
    EXPECT_EQ(aside_entry_fate(cache().string(), ".old-99999999999999999999.7-1.0.14", former), 1);
    // Nor is id 0 (a signal to it would reach this process's own group).
    former.clear();
    EXPECT_EQ(aside_entry_fate(cache().string(), ".old-0-1.0.14", former), 1);
    EXPECT_EQ(former, (cache() / "1.0.14").string());
    toolchain_put_back_set_aside();
    EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.14/bin/cmake"));
    EXPECT_FALSE(fs::exists(cache() / huge));
}

// PATH so long that the pack's folder in front would make an environment
// entry the system refuses: the check says so and runs with PATH as it is.
TEST_F(HostWorld, APathTooLongForThePacksFolderInFrontIsLeftAsItIs) {
    if (!fs::exists("/usr/bin/clang")) GTEST_SKIP() << "no system clang";
    make_pack(path("pack"));
    const long page = ::sysconf(_SC_PAGESIZE);
    const size_t limit = static_cast<size_t>(page > 0 ? page : 4096) * 32;
    std::string long_path = "/usr/bin:/bin";
    while (long_path.size() + 8 < limit - 6) long_path += ":/absent";
    long_path.append(limit - 7 - long_path.size(), 'x');  // "PATH=" + it + NUL fills the limit but one
    tc_setenv("PATH", long_path);
    testing::internal::CaptureStderr();
    const bool healthy = toolchain_bin_is_healthy(path("pack/bin").string());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(healthy) << g_tc_check_step;
    EXPECT_STREQ(g_tc_check_step, "");
    EXPECT_NE(err.find("tamarind-codegen: PATH is too long to put the pack's bin folder in front for the toolchain "
                       "check; the check runs with PATH as it is\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(*tc_getenv("PATH"), long_path);
}

TEST_F(HostWorld, HealingRemovesALatestLinkToNothingAndKeepsAnEmptyFolder) {
    fs::create_directories(cache());
    fs::create_directory_symlink(path("vanished"), cache() / "latest");
    heal_broken_toolchain_pointers();
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache() / "latest")));
    fs::create_directories(cache() / "latest");
    heal_broken_toolchain_pointers();
    EXPECT_TRUE(fs::is_directory(cache() / "latest"));
    EXPECT_TRUE(g_tc_repair_note.empty());
}

TEST_F(HostWorld, HealingRemovesALatestLinkToAFolderWithoutAPackAndKeepsTheFolder) {
    fs::create_directories(cache());
    fs::create_directories(path("emptied/bin"));
    fs::create_directory_symlink(path("emptied"), cache() / "latest");
    heal_broken_toolchain_pointers();
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache() / "latest")));
    EXPECT_TRUE(fs::is_directory(path("emptied/bin")));
    EXPECT_TRUE(g_tc_repair_note.empty());
}

TEST_F(HostWorld, ALinkOverAFolderHoldingAWorkingPackKeepsTheFolder) {
    make_pack(path("target"));
    make_pack(path("link/pack"));
    EXPECT_TRUE(junction_dir(path("link").string(), path("target").string()));
    EXPECT_FALSE(fs::is_symlink(path("link")));
    fs::create_directories(path("other/junk"));
    EXPECT_TRUE(junction_dir(path("other").string(), path("target").string()));
    EXPECT_TRUE(fs::is_symlink(path("other")));
    // The folder that was in the way is gone, not left set aside.
    for (const auto& e : fs::directory_iterator(path(""))) EXPECT_NE(e.path().filename().string().rfind(".old-", 0), 0u);
    // A link is no folder of the player's: even one that leads to a working
    // pack is made to lead to the new target.
    fs::create_directory_symlink(path("link/pack"), path("old"));
    EXPECT_TRUE(junction_dir(path("old").string(), path("target").string()));
    EXPECT_TRUE(fs::is_symlink(path("old")));
    EXPECT_TRUE(fs::equivalent(path("old"), path("target")));
}

// The old cache's pack under a name longer than a link can hold (a stand-in
// for a file system that has no links): the shared "latest" becomes a copy.
TEST_F(HostWorld, WhereNoLinkCanBeMadeTheOldCachesPackIsCopiedIntoTheSharedOne) {
    const codegen_test::DeepWorkingFolder deep(path("deep"), "x");
    tc_unsetenv("NIMBREL_TOOLCHAIN_CACHE");
    tc_setenv("XDG_DATA_HOME", "x");
    make_pack("x/tamarind/toolchains/cmake-clang-v1/latest/pack");
    migrate_legacy_tamarind_toolchain();
    const fs::path latest = "x/nimbrel/toolchains/cmake-clang-v1/latest";
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(latest)));
    EXPECT_TRUE(fs::is_regular_file(latest / "bin/cmake"));
    EXPECT_TRUE(fs::is_regular_file("x/tamarind/toolchains/cmake-clang-v1/latest/pack/bin/cmake"));
}

TEST_F(HostWorld, APackInTheOldCacheIsLinkedIntoTheSharedOne) {
    tc_unsetenv("NIMBREL_TOOLCHAIN_CACHE");
    tc_setenv("XDG_DATA_HOME", path("data").string());
    const fs::path legacy = path("data/tamarind/toolchains/cmake-clang-v1/latest");
    const fs::path shared = path("data/nimbrel/toolchains/cmake-clang-v1");
    make_pack(legacy / "pack");
    tc_setenv("TAMARIND_TOOLCHAIN_READONLY", "1");
    migrate_legacy_tamarind_toolchain();
    EXPECT_FALSE(fs::exists(shared / "latest"));
    tc_unsetenv("TAMARIND_TOOLCHAIN_READONLY");
    migrate_legacy_tamarind_toolchain();
    EXPECT_EQ(fs::read_symlink(shared / "latest"), legacy / "pack");
    // A shared cache with a pack of its own is left alone.
    fs::remove(shared / "latest");
    make_pack(shared / "latest");
    migrate_legacy_tamarind_toolchain();
    EXPECT_FALSE(fs::is_symlink(shared / "latest"));
}

TEST_F(HostWorld, ShutdownEndsARunningChildAndItsGroup) {
    if (!fs::exists("/bin/sh")) GTEST_SKIP() << "no /bin/sh";
    use_system_path();
    const std::string pidfile = path("grandchild.pid").string();
    Tamarind::platform::ProcessResult r;
    std::thread runner([&] {
        // The shell starts a grandchild in the same group, names it (the
        // file appears whole) and waits for it.
        r = tc_run({"/bin/sh", "-c", "sleep 30 & echo $! > " + pidfile + ".tmp; mv " + pidfile + ".tmp " + pidfile +
                                         "; wait"});
    });
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return fs::exists(pidfile); }));
    codegen_host_shutdown();
    runner.join();
    // Signalled, not ended by the shell after the grandchild's 30 s.
    EXPECT_EQ(r.end, Tamarind::platform::ProcessEnd::signaled);
    const pid_t grandchild = pid_t(std::stol(Tamarind::test::read_file(pidfile)));
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        // Killed and not yet reaped by whoever inherited it counts as gone.
        if (::kill(grandchild, 0) != 0) return true;
        const std::string stat = Tamarind::test::read_file("/proc/" + std::to_string(grandchild) + "/stat");
        const size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
    }));
    // Later runs end at once too, until the host is started again.
    EXPECT_FALSE(tc_run({"/bin/sh", "-c", "exit 0"}).succeeded());
    codegen_host_allow_children();
    EXPECT_TRUE(tc_run({"/bin/sh", "-c", "exit 0"}).succeeded());
}
