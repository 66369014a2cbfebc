// Installing toolchain pack archives.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codegen/toolchain_fixture.h"
#include "codegen/toolchain_health.h"
#include "codegen/toolchain_install.h"
#include "codegen/toolchain_paths.h"

namespace fs = std::filesystem;
using codegen_test::ArchiveEntry;
using codegen_test::HostWorld;
using codegen_test::listing;
using codegen_test::pack_entries;
using codegen_test::PackOptions;
using codegen_test::write_zip;

TEST(ToolchainInstallTag, ComesFromTheVersionFileMadeSafe) {
    struct Case {
        const char* text;
        bool present;
        const char* tag;
    } cases[] = {
        {"{\"version\": \"1.0.15 beta\"}", true, "1.0.15_beta"},
        {"{\"version\": \"..\"}", true, "offline"},
        {"{\"version\": \".\"}", true, "offline"},
        {"{\"version\": \"latest\"}", true, "offline"},
        {"{\"version\": \"../x\"}", true, ".._x"},
        {"{\"version\": \"a/b\\\\c\"}", true, "a_b__c"},
        {"{\"version\": \"\"}", true, "offline"},
        {"{}", true, "offline"},
        {"", false, "offline"},
    };
    for (const auto& c : cases) EXPECT_EQ(toolchain_install_tag(c.text, c.present), c.tag) << c.text;
}

namespace {

void record(void* user, float fraction, const char* text) {
    static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(int(fraction * 100 + 0.5f)) + " " + text);
}

}  // namespace

class PackInstall : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        if (!fs::exists("/usr/bin/clang")) GTEST_SKIP() << "no system clang for the pack's compiler";
        make_project(path("proj"));
        g_project_root = path("proj").string();
    }
    bool install(const std::vector<ArchiveEntry>& entries) {
        write_zip(path("pack.zip"), entries);
        message_.clear();
        return host_install_toolchain_from_zip(path("pack.zip").string(), record, &progress_, message_);
    }
    std::string message_;
    std::vector<std::string> progress_;
};

TEST_F(PackInstall, APackInATopFolderInstallsUnderItsTagWithLatestAndTheProjectLinked) {
    ASSERT_TRUE(install(pack_entries("cmake-clang/", {.version = "1.0.15 beta"}))) << message_;
    EXPECT_EQ(progress_, (std::vector<std::string>{"45 Extracting portable cmake/clang\u2026",
                                                   "70 Installing into shared toolchain cache\u2026",
                                                   "85 Activating toolchain\u2026",
                                                   "92 Removing older toolchain installs\u2026"}));
    EXPECT_TRUE(fs::is_regular_file(cache() / "1.0.15_beta/bin/cmake"));
    EXPECT_EQ(fs::read_symlink(cache() / "latest"), cache() / "1.0.15_beta");
    EXPECT_EQ(fs::read_symlink(path("proj/toolchain")), cache() / "1.0.15_beta");
    EXPECT_EQ(g_cli_toolchain_bin, (cache() / "1.0.15_beta/bin").string());
    // Executable bits survive extraction.
    EXPECT_NE(fs::status(cache() / "1.0.15_beta/bin/clang").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(PackInstall, DotDotAsVersionInstallsAsOfflineInsideTheCache) {
    ASSERT_TRUE(install(pack_entries("", {.version = ".."}))) << message_;
    EXPECT_TRUE(fs::is_regular_file(cache() / "offline/bin/cmake"));
    EXPECT_FALSE(fs::exists(cache().parent_path() / "bin"));
}

TEST_F(PackInstall, UnsafeEntriesAreRefusedBeforeAnythingIsWritten) {
    const std::vector<ArchiveEntry> bad[] = {
        {{"../x", "evil", 0644, ""}},
        {{"top/../../x", "evil", 0644, ""}},
        {{"/tmp/x", "evil", 0644, ""}},
        {{"bin/link", "", 0777, "/etc/passwd"}},
    };
    for (const auto& extra : bad) {
        auto entries = pack_entries("");
        entries.insert(entries.end(), extra.begin(), extra.end());
        EXPECT_FALSE(install(entries)) << extra[0].name;
        EXPECT_NE(message_.find("was refused"), std::string::npos) << message_;
        EXPECT_FALSE(fs::exists(cache())) << extra[0].name;
        EXPECT_FALSE(fs::exists(path("x")));
    }
}

TEST_F(PackInstall, APackTwoFoldersDeepOrWithoutCmakeIsRefused) {
    EXPECT_FALSE(install(pack_entries("a/b/")));
    EXPECT_EQ(message_, "Extracted toolchain but cmake was not found.");
    EXPECT_FALSE(install({{"readme.txt", "no pack", 0644, ""}}));
    EXPECT_EQ(message_, "Toolchain zip missing bin/cmake.");
    // The staging folders of failed installs do not stay behind.
    EXPECT_EQ(listing(cache()), std::vector<std::string>{});
}

// An archive that passes the scan but cannot be extracted (a file placed
// inside another file) names the library's reason.
TEST_F(PackInstall, AnArchiveThatCannotBeExtractedNamesTheReason) {
    EXPECT_FALSE(install({{"bin/", "", 0755, ""}, {"bin/cmake", "x", 0755, ""}, {"bin/cmake/x", "y", 0644, ""}}));
    EXPECT_EQ(message_.rfind("Failed to extract toolchain zip (", 0), 0u) << message_;
    EXPECT_EQ(message_.substr(message_.size() - 2), ").") << message_;
    EXPECT_EQ(message_.find("tar exit"), std::string::npos) << message_;
    EXPECT_EQ(listing(cache()), std::vector<std::string>{});
}

// A pack whose absolute name is longer than a link can hold (a stand-in for
// a file system that has no links): "latest" becomes a copy of the pack.
TEST_F(HostWorld, WhereNoLinkCanBeMadeTheLatestPointerIsACopyOfThePack) {
    const codegen_test::DeepWorkingFolder deep(path("deep"), "pack");
    codegen_test::make_pack("pack");
    fs::create_directories(cache());
    set_toolchain_latest_pointer(cache().string(), "pack");
    const fs::path latest = cache() / "latest";
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(latest)));
    EXPECT_TRUE(fs::is_regular_file(latest / "bin/cmake"));
    EXPECT_TRUE(fs::is_regular_file(latest / "nimbrel-toolchain.json"));
    EXPECT_TRUE(fs::is_regular_file("pack/bin/cmake")) << "the pack itself stays";
}

// Asked to point "latest" at what "latest" already is (a link to a pack),
// nothing changes: the link is not removed first.
TEST_F(HostWorld, ALatestPointerAskedToPointAtItselfIsLeftAsItIs) {
    codegen_test::make_pack(path("pack"));
    fs::create_directories(cache());
    const fs::path latest = cache() / "latest";
    fs::create_directory_symlink(path("pack"), latest);
    set_toolchain_latest_pointer(cache().string(), latest.string());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(latest)));
    EXPECT_EQ(fs::read_symlink(latest), path("pack"));
    EXPECT_TRUE(fs::is_regular_file(latest / "bin/cmake"));
}

TEST_F(PackInstall, ABrokenNewPackLeavesTheInstalledOneAsItWas) {
    ASSERT_TRUE(install(pack_entries("", {.version = "1.0.14"}))) << message_;
    const auto before = listing(cache());
    EXPECT_FALSE(install(pack_entries("", {.version = "1.0.14", .clang_runs = false})));
    EXPECT_EQ(message_, "The new toolchain pack did not pass its check: clang does not run. The installed toolchain "
                        "was not changed.");
    EXPECT_EQ(listing(cache()), before);
}

TEST_F(PackInstall, ReinstallAndUpgradeEndWithOnlyTheNewPackAndLatest) {
    ASSERT_TRUE(install(pack_entries("", {.version = "1.0.14"}))) << message_;
    fs::create_directories(cache() / "stray-old");
    ASSERT_TRUE(install(pack_entries("", {.version = "1.0.14"}))) << message_;
    EXPECT_EQ(listing(cache()), (std::vector<std::string>{"1.0.14", "1.0.14/bin", "1.0.14/bin/clang", "1.0.14/bin/cmake",
                                                          "1.0.14/bin/ld.lld", "1.0.14/nimbrel-toolchain.json",
                                                          "latest -> 1.0.14"}));
    ASSERT_TRUE(install(pack_entries("", {.version = "1.0.15"}))) << message_;
    EXPECT_EQ(listing(cache()), (std::vector<std::string>{"1.0.15", "1.0.15/bin", "1.0.15/bin/clang", "1.0.15/bin/cmake",
                                                          "1.0.15/bin/ld.lld", "1.0.15/nimbrel-toolchain.json",
                                                          "latest -> 1.0.15"}));
    // The project's link follows the new pack, and no stamp was written
    // through it into a pack.
    EXPECT_EQ(fs::read_symlink(path("proj/toolchain")), cache() / "1.0.15");
    std::string bin;
    g_cli_toolchain_bin.clear();
    tc_unsetenv("NIMBREL_TOOLCHAIN_DIR");
    tc_unsetenv("TAMARIND_TOOLCHAIN_DIR");
    ASSERT_TRUE(resolve_toolchain_bin(bin));
    EXPECT_EQ(bin, path("proj/toolchain/bin").string());
}

// An install that was cut off (its process killed) leaves its staging
// folder; the next install removes it, and a link of that name (or inside
// it) only as a link. A staging folder whose owner still runs is its own.
TEST_F(PackInstall, StagingFoldersOfEndedInstallsAreRemovedAndLiveOnesKept) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string ended = ".staging-host-" + std::to_string(child) + "-";
    fs::create_directories(cache() / (ended + "a1b2c3") / "cmake-clang/bin");
    Tamarind::test::write_file(cache() / (ended + "a1b2c3") / "cmake-clang/bin/cmake", "half");
    fs::create_directories(path("outside"));
    Tamarind::test::write_file(path("outside/keep.txt"), "mine");
    fs::create_directory_symlink(path("outside"), cache() / (ended + "link"));
    fs::create_directory_symlink(path("outside"), cache() / (ended + "a1b2c3") / "inner");
    fs::create_directories(cache() / ".staging-host-1-d4e5f6");
    ASSERT_TRUE(install(pack_entries("", {.version = "1.0.14"}))) << message_;
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache() / (ended + "a1b2c3"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache() / (ended + "link"))));
    EXPECT_EQ(Tamarind::test::read_file(path("outside/keep.txt")), "mine");
    EXPECT_TRUE(fs::is_directory(cache() / ".staging-host-1-d4e5f6")) << "its owner runs";
}

// Pruning removes the older packs and links; a plain file in the cache is no
// pack and stays.
TEST_F(PackInstall, PruningKeepsAPlainFileInTheCache) {
    fs::create_directories(cache());
    Tamarind::test::write_file(cache() / "notes.txt", "mine");
    ASSERT_TRUE(install(pack_entries("", {.version = "1.0.14"}))) << message_;
    ASSERT_TRUE(install(pack_entries("", {.version = "1.0.15"}))) << message_;
    EXPECT_FALSE(fs::exists(cache() / "1.0.14"));
    EXPECT_EQ(Tamarind::test::read_file(cache() / "notes.txt"), "mine");
}

// A shared cache that cannot be made (a file stands where a folder of its
// path must be) is named as the problem before anything is extracted.
TEST_F(PackInstall, ACacheThatCannotBeMadeIsSaidSo) {
    Tamarind::test::write_file(path("blocker"), "a file");
    tc_setenv("NIMBREL_TOOLCHAIN_CACHE", path("blocker/cache").string());
    EXPECT_FALSE(install(pack_entries("")));
    EXPECT_EQ(message_, "Cannot resolve shared toolchain directory.");
    EXPECT_EQ(Tamarind::test::read_file(path("blocker")), "a file");
}

// A device or a named pipe in the archive's place is no archive: it is
// refused at once (reading a pipe would wait for a writer that never comes)
// and nothing is made. The device comes first: read as an archive it passes
// as an empty one, so a reader that takes it fails here without waiting.
TEST_F(PackInstall, APipeInTheArchivesPlaceIsNotFound) {
    const std::string fifo = path("pack.zip").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& archive : {std::string("/dev/zero"), fifo}) {
        ASSERT_EQ(toolchain_archive_refusal(archive), "the archive cannot be read") << archive;
        message_.clear();
        ASSERT_FALSE(host_install_toolchain_from_zip(archive, nullptr, nullptr, message_)) << archive;
        ASSERT_EQ(message_, "Toolchain zip not found: " + archive);
        ASSERT_FALSE(fs::exists(cache())) << archive;
    }
}

TEST_F(PackInstall, ReadOnlyAndMissingArchivesChangeNothing) {
    write_zip(path("pack.zip"), pack_entries(""));
    tc_setenv("TAMARIND_TOOLCHAIN_READONLY", "1");
    EXPECT_FALSE(host_install_toolchain_from_zip(path("pack.zip").string(), nullptr, nullptr, message_));
    EXPECT_EQ(message_, "The toolchain is read-only for this start (TAMARIND_TOOLCHAIN_READONLY). Nothing was installed.");
    tc_unsetenv("TAMARIND_TOOLCHAIN_READONLY");
    EXPECT_FALSE(host_install_toolchain_from_zip(path("none.zip").string(), nullptr, nullptr, message_));
    EXPECT_EQ(message_, "Toolchain zip not found: " + path("none.zip").string());
    EXPECT_FALSE(fs::exists(cache()));
    // A shared cache whose staging folder cannot be named is said so first.
    std::string deep = path("").string();
    while (deep.size() < 1390) deep += "/" + std::string(100, 'c');
    deep.resize(1390);
    tc_setenv("NIMBREL_TOOLCHAIN_CACHE", deep);
    EXPECT_FALSE(host_install_toolchain_from_zip(path("pack.zip").string(), nullptr, nullptr, message_));
    EXPECT_EQ(message_, "Staging path too long.");
    EXPECT_FALSE(fs::exists(path("").string() + "/" + std::string(100, 'c')));
}

TEST_F(PackInstall, AFailedActivationPutsTheSetAsidePackBack) {
    auto first = pack_entries("", {.version = "1.0.14"});
    first.push_back({"which.txt", "first", 0644, ""});
    ASSERT_TRUE(install(first)) << message_;
    const auto before = listing(cache());
    // The new pack passes its own check, but the cmake chosen to run it
    // (CMAKE) does not run, so it cannot be made the active one.
    Tamarind::test::write_file(path("badcmake"), "#!/bin/sh\nexit 1\n");
    fs::permissions(path("badcmake"), fs::perms::owner_all);
    tc_setenv("CMAKE", path("badcmake").string());
    auto second = pack_entries("", {.version = "1.0.14"});
    second.push_back({"which.txt", "second", 0644, ""});
    EXPECT_FALSE(install(second));
    EXPECT_EQ(message_, "Extracted toolchain but cmake is missing or will not run (bin/cmake --version failed).");
    EXPECT_EQ(listing(cache()), before);
    EXPECT_EQ(Tamarind::test::read_file(cache() / "1.0.14/which.txt"), "first");
    EXPECT_EQ(fs::read_symlink(cache() / "latest"), cache() / "1.0.14");
}
