#include "host/startup/overlay_worker.h"

#include "codegen/overlay_compile.h"
#include "config/game_toml_fixture.h"
#include "host/startup/compiler_store.h"
#include "host/startup/runtime_paths.h"
#include "mods/launch_timing.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "runtime/dynamic/overlay_loader.h"
#include "support/allocation_refusal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

void write_script(const fs::path& p, const std::string& body) {
    fs::create_directories(p.parent_path());
    write_file(p, "#!/bin/sh\n" + body + "\n");
    fs::permissions(p, fs::perms::owner_all);
}

class OverlayWorker : public ::testing::Test {
protected:
    void SetUp() override {
        autocompile_reset_for_test();
        compiler_store_release_lock_for_test();
        for (PsxSwitchId id : kSwitches) psx_switch_set(id, nullptr);
        fs::create_directories(dir / "game");
        in.argv0 = (dir / "ruckus").string();
        in.project_root = dir / "game";
        in.game_id = "SLUS-99999";
        in.game_config = dir / "game" / "game.toml";
        toolchain.dir = dir / "overlay_toolchain";
        runtime_paths_set_module_path_for_test(in.argv0.c_str(), true);
    }
    void TearDown() override {
        runtime_paths_set_module_path_for_test(nullptr, false);
        for (PsxSwitchId id : kSwitches) psx_switch_set(id, nullptr);
        compiler_store_release_lock_for_test();
    }
    // A toolchain whose interpreter only echoes its arguments and whose
    // headers carry this build's code-generation hash.
    void fake_toolchain() {
        write_script(toolchain.interpreter(), "echo \"$@\"");
        fs::create_directories(toolchain.include());
        write_file(toolchain.include() / "overlay_codegen_hash.h",
                   fmt::format("#define PSX_OVERLAY_CODEGEN_HASH 0x{:08X}u\n", overlay_loader_codegen_hash()));
    }
    std::string run_error() {
        try {
            testing::internal::CaptureStdout();
            overlay_worker_run(in);
            testing::internal::GetCapturedStdout();
        } catch (const std::exception& e) {
            testing::internal::GetCapturedStdout();
            return e.what();
        }
        return "";
    }
    fs::path install_store(const std::string& clang_body = "echo clang") {
        write_script(dir / "src" / "clang", clang_body);
        write_file(dir / "src" / "libc.a", "archive");
        return install_overlay_compiler_store(dir / "shared",
                                              {{"bin/clang", dir / "src" / "clang"}, {"lib/libc.a", dir / "src" / "libc.a"}},
                                              toolchain.dir);
    }
    static constexpr PsxSwitchId kSwitches[] = {PSX_SW_OVERLAY_CAPTURES, PSX_SW_OVERLAY_CAPTURE_ROOT,
                                                PSX_SW_OVERLAY_ALLOW_STALE_TOOLCHAIN, PSX_SW_OVERLAY_AUTOCOMPILE_CMD,
                                                PSX_SW_OVERLAY_AUTOCOMPILE_OFF, PSX_SW_OVERLAY_AUTOCOMPILE_CWD};
    TempDir dir;
    OverlayWorkerInputs in;
    OverlayToolchain toolchain;
};

TEST_F(OverlayWorker, CaptureStoreComesFromTheSwitchesOrAnEnvironmentFile) {
    const fs::path exe = dir.path();
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id), exe / "overlay_captures.json");
    write_file(in.project_root / ".env", "# captures\nPSX_OVERLAY_CAPTURES =  'caps/my store.json'\nnoise\n");
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id),
              in.project_root / "caps" / "my store.json");
    EXPECT_TRUE(fs::is_directory(in.project_root / "caps"));
    // A switch in the process's record: no environment file is read.
    psx_switch_set(PSX_SW_OVERLAY_CAPTURE_ROOT, "roots");
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id),
              in.project_root / "roots" / "SLUS-99999" / "overlay_captures.json");
    // A folder that cannot be made falls back beside the program.
    write_file(dir / "blocker", "");
    psx_switch_set(PSX_SW_OVERLAY_CAPTURES, (dir / "blocker" / "x.json").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id), exe / "overlay_captures.json");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot create overlay capture store"), std::string::npos);
}

// An environment file far larger than a few lines is not read: it counts
// as one that does not open, and the search goes on.
TEST_F(OverlayWorker, AnEnvironmentFileLargerThanTheTextLimitIsSkipped) {
    const fs::path exe = dir.path();
    write_file(in.project_root / ".tamarind.env", "PSX_OVERLAY_CAPTURES=huge.json\n");
    fs::resize_file(in.project_root / ".tamarind.env", (64ull << 20) + 1);  // sparse: nothing more is written
    write_file(in.project_root / ".env", "PSX_OVERLAY_CAPTURES=small.json\n");
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id), in.project_root / "small.json");
}

// Beside the program, ".tamarind.env" is looked for in its folder and the
// folders above it, eight folders in all.
TEST_F(OverlayWorker, EnvironmentFilesAreLookedForInEightFoldersFromTheProgramUp) {
    fs::path exe = dir.path();
    std::vector<fs::path> chain;
    for (const char* part : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
        exe /= part;
        chain.insert(chain.begin(), exe);
    }
    fs::create_directories(exe);
    write_file(dir.path() / ".tamarind.env", "PSX_OVERLAY_CAPTURES=ninth.json\n");
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id), exe / "overlay_captures.json")
        << "the ninth folder up is not searched";
    write_file(chain[7] / ".tamarind.env", "PSX_OVERLAY_CAPTURES=eighth.json\n");
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id), chain[7] / "eighth.json");
    write_file(chain[0] / ".tamarind.env", "PSX_OVERLAY_CAPTURE_ROOT=roots\n");
    EXPECT_EQ(resolve_overlay_capture_path(in.project_root, exe, in.game_id),
              exe / "roots" / "SLUS-99999" / "overlay_captures.json")
        << "the program's own folder comes first";
}

TEST_F(OverlayWorker, BundledToolchainGivesTheCompileCommandAsAnArgumentVector) {
    fake_toolchain();
    in.native_block = {0x80100000u};
    testing::internal::CaptureStdout();
    overlay_worker_run(in);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("overlay native blocklist seeded with 1 entry\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tamarind: overlay autocompile enabled ("), std::string::npos) << out;
    const AutocompileConfig& c = autocompile_config();
    const std::string store = (dir / "overlay_captures.json").string();
    const std::vector<std::string> expected = {
        toolchain.interpreter().string(), toolchain.driver().string(), "--captures", store, "--game-toml",
        in.game_config.string(), "--recompiler", toolchain.recompiler().string(), "--runtime-include",
        toolchain.include().string(), "--project-root", toolchain.dir.string(), "--out-dir",
        (dir / "cache").string(), "--compiler", "gcc"};
    EXPECT_EQ(c.command, expected);
    EXPECT_EQ(c.working_dir, in.project_root.string());
    EXPECT_TRUE(c.capture_enabled);
    EXPECT_TRUE(c.autocapture);
    EXPECT_TRUE(c.provider_ready);
    // The command runs directly: a path with blanks and quotes stays one
    // argument, and nothing is read as shell text.
    const AutocompileRun run = autocompile_run({"a b", "\"$HOME\";"}, std::chrono::seconds(20), 1 << 20);
    EXPECT_TRUE(run.ok) << run.what;
    EXPECT_NE(run.output.find("--compiler gcc a b \"$HOME\";\n"), std::string::npos) << run.output;
    // The CPS switch comes last, after the compiler choice.
    in.cps_mode = true;
    testing::internal::CaptureStdout();
    overlay_worker_run(in);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> with_cps = expected;
    with_cps.emplace_back("--cps");
    EXPECT_EQ(autocompile_config().command, with_cps);
}

TEST_F(OverlayWorker, CompileRunsHaveATimeLimitAndAnOutputCap) {
    // A tool stopped at its limit never reaches its own end.
    write_script(dir / "slow", "sleep 30; touch '" + (dir / "woke").string() + "'");
    write_script(dir / "loud", "head -c 3000000 /dev/zero; exit 3");
    autocompile_configure({(dir / "slow").string()}, dir.path().c_str());
    AutocompileRun run = autocompile_run({}, std::chrono::milliseconds(300), 1024);
    EXPECT_TRUE(run.timed_out);
    EXPECT_FALSE(run.ok);
    EXPECT_FALSE(fs::exists(dir / "woke"));
    autocompile_configure({(dir / "loud").string()}, dir.path().c_str());
    run = autocompile_run({}, std::chrono::seconds(20), 4096);
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_TRUE(run.output_truncated);
    EXPECT_EQ(run.output.size(), 4096u);
}

TEST_F(OverlayWorker, EnvironmentSwitchesReplaceOrStopLiveCompilation) {
    fake_toolchain();
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_CMD, "my-cc 'one arg' two");
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_OFF, "1");
    testing::internal::CaptureStdout();
    overlay_worker_run(in);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("overridden by environment"), std::string::npos);
    EXPECT_NE(out.find("overlay autocompile disabled by environment"), std::string::npos);
    EXPECT_TRUE(autocompile_config().command.empty());
    EXPECT_FALSE(autocompile_config().autocapture);
    // Without the switch that stops it, the override is the command, split
    // into words without a shell.
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_OFF, nullptr);
    testing::internal::CaptureStdout();
    overlay_worker_run(in);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(autocompile_config().command, (std::vector<std::string>{"my-cc", "one arg", "two"}));
}

// The configured command is text; it runs as its words, quotes grouping,
// with nothing a shell would do.
TEST_F(OverlayWorker, TheConfiguredCommandRunsAsItsWords) {
    in.compile_cmd_set = true;
    in.compile_cmd = "my-cc \"out dir/x.c\" '$HOME' a;b";
    testing::internal::CaptureStdout();
    overlay_worker_run(in);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(autocompile_config().command, (std::vector<std::string>{"my-cc", "out dir/x.c", "$HOME", "a;b"}));
}

TEST_F(OverlayWorker, InputsComeFromTheGameConfiguration) {
    Tamarind::test::GameTomlProject project;
    const TamarindV4::GameConfig c = project.load(Tamarind::test::minimal_game(
        "", "", "[runtime]\noverlay_cache = true\noverlay_capture_history = true\n"
                "overlay_capture_persist_dir = \"captures/history\"\noverlay_backend = \"tcc\"\n"
                "overlay_native_block = [\"0x80100000\", \"0x80100040\"]\n"
                "overlay_autocompile_cmd = [\"cc\", \"-O2\"]\n"));
    const OverlayWorkerInputs got = overlay_worker_inputs(c, "/opt/ruckus/ruckus");
    EXPECT_EQ(got.project_root, project.root());
    EXPECT_EQ(got.game_config, project.config_path());
    EXPECT_TRUE(got.history_on);
    EXPECT_EQ(got.history_dir, "captures/history");
    EXPECT_EQ(got.backend, "tcc");
    EXPECT_EQ(got.native_block, (std::vector<uint32_t>{0x80100000u, 0x80100040u}));
    EXPECT_TRUE(got.compile_cmd_set);
    EXPECT_EQ(got.compile_cmd, "cc -O2");
    EXPECT_FALSE(got.tcc_cmd_set);
    EXPECT_EQ(got.config_hash, TamarindV4::overlay_codegen_config_hash(c));
}

TEST_F(OverlayWorker, StaleOrMissingToolchainGivesNoCommand) {
    write_script(toolchain.interpreter(), "true");
    fs::create_directories(toolchain.include());
    write_file(toolchain.include() / "overlay_codegen_hash.h",
               fmt::format("#define PSX_OVERLAY_CODEGEN_HASH 0x{:08X}u\n", overlay_loader_codegen_hash() ^ 1u));
    in.backend = "tcc";
    testing::internal::CaptureStdout();
    overlay_worker_run(in);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tcc tier active but no bundled toolchain"), std::string::npos) << out;
    EXPECT_TRUE(autocompile_config().command.empty());
    psx_switch_set(PSX_SW_OVERLAY_ALLOW_STALE_TOOLCHAIN, "1");
    testing::internal::CaptureStdout();
    overlay_worker_run(in);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(autocompile_config().command.empty());
    EXPECT_EQ(autocompile_config().command.back(), toolchain.tcc().string());
}

// The header the toolchain is staged with decides whether its shards are
// this runtime's: the start-up reads it as staged, in any C base, and a
// stale one leaves the tier off with the reason the debug server shows.
TEST_F(OverlayWorker, TheStagedCodegenHashHeaderDecidesWhetherTheToolchainIsUsed) {
    const uint32_t own = overlay_loader_codegen_hash();
    struct Case {
        std::string header;
        bool used;
    };
    const Case cases[] = {
        {fmt::format("#pragma once\n#define PSX_OVERLAY_CODEGEN_HASH 0x{:08X}u\n", own), true},
        {fmt::format("#define PSX_OVERLAY_CODEGEN_HASH {}\n", own), true},
        {fmt::format("#define PSX_OVERLAY_CODEGEN_HASH 0x{:08x}\n", own ^ 0x10u), false},
        {fmt::format("#define PSX_OVERLAY_CODEGEN_HASH 0{:o}\n", own + 1), false},
        {"/* no hash named here */\n", true},
        {"#define PSX_OVERLAY_CODEGEN_HASH\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        autocompile_reset_for_test();
        // Everything the compile command names exists: only the header decides.
        write_script(toolchain.interpreter(), "true");
        write_script(toolchain.recompiler(), "true");
        fs::create_directories(toolchain.include());
        write_file(toolchain.include() / "overlay_codegen_hash.h", c.header);
        testing::internal::CaptureStdout();
        overlay_worker_run(in);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(!autocompile_config().command.empty(), c.used);
        const char* reason = autocompile_degraded_reason();
        if (c.used) {
            EXPECT_EQ(reason, nullptr);
        } else {
            ASSERT_NE(reason, nullptr);
            EXPECT_EQ(std::string(reason).rfind("stale overlay toolchain: " + toolchain.include().string() +
                                                    " names codegen hash 0x",
                                                0),
                      0u)
                << reason;
            EXPECT_NE(std::string(reason).find("Restage overlay_toolchain/ from the framework this runtime was built "
                                               "against (tamarind_cli.py rebuild, or tools/release_stage.py)."),
                      std::string::npos)
                << reason;
        }
    }
}

TEST_F(OverlayWorker, PinnedCompilerStoreIsVerifiedAndUsed) {
    fake_toolchain();
    const fs::path store = install_store();
    EXPECT_EQ(store.filename().string().rfind("overlay-clang-", 0), 0u);
    const std::string pin = read_file(toolchain.dir / "compiler-store.sha256");
    EXPECT_EQ(pin, store.filename().string().substr(14) + "\n");
    EXPECT_EQ(read_file(store / "SHA256SUMS.txt"),
              compiler_store_file_digest(store / "bin" / "clang") + "  bin/clang\n" +
                  compiler_store_file_digest(store / "lib" / "libc.a") + "  lib/libc.a\n");
    EXPECT_EQ(run_error(), "");
    const auto& cmd = autocompile_config().command;
    ASSERT_GE(cmd.size(), 2u);
    EXPECT_EQ(cmd[cmd.size() - 2], "--gcc");
    EXPECT_EQ(cmd.back(), (store / "bin" / "clang").string());
    EXPECT_TRUE(fs::exists(store.string() + ".lock"));
}

TEST_F(OverlayWorker, TamperedCompilerStoreIsRefused) {
    fake_toolchain();
    const fs::path store = install_store();
    const std::string manifest = read_file(store / "SHA256SUMS.txt");
    const std::string pin = read_file(toolchain.dir / "compiler-store.sha256");
    const auto refusal = [&](const fs::path& p) {
        return "shared overlay compiler unavailable or corrupt: " + p.string() +
               "; repair or reinstall the shared compiler store, or rebuild as portable";
    };
    // One changed byte in a listed file.
    write_file(store / "lib" / "libc.a", "archivE");
    EXPECT_EQ(run_error(), refusal(store / "lib" / "libc.a"));
    write_file(store / "lib" / "libc.a", "archive");
    write_file(store / "unlisted", "ignored");
    EXPECT_EQ(run_error(), "");
    // The pin file: a carriage return, an upper-case digest.
    write_file(toolchain.dir / "compiler-store.sha256", pin.substr(0, 64) + "\r\n");
    EXPECT_EQ(run_error(), refusal(toolchain.dir / "compiler-store.sha256"));
    std::string upper = pin;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    write_file(toolchain.dir / "compiler-store.sha256", upper);
    EXPECT_EQ(run_error(), refusal(toolchain.dir / "compiler-store.sha256"));
    write_file(toolchain.dir / "compiler-store.sha256", pin);
    // A manifest changed in any way no longer hashes to the pin.
    write_file(store / "SHA256SUMS.txt", manifest + "\n");
    EXPECT_EQ(run_error(), refusal(store / "SHA256SUMS.txt"));
    write_file(store / "SHA256SUMS.txt", manifest);
    // A compiler line outside the pinned store.
    write_file(toolchain.dir / "compiler.txt", "/usr/bin/cc\n");
    EXPECT_EQ(run_error(), refusal(toolchain.dir / "compiler.txt"));
}

TEST_F(OverlayWorker, ManifestRulesHoldEvenWithMatchingDigests) {
    fs::create_directories(toolchain.dir);
    write_script(dir / "bin" / "clang", "true");
    const std::string clang_digest = compiler_store_file_digest(dir / "bin" / "clang");
    // Builds a store from a manifest text as given, pinned.
    const auto store_with = [&](const std::string& manifest, const std::string& extra_path) {
        uint8_t d[32];
        psx_sha256_compute(manifest.data(), manifest.size(), d);
        char hex[65];
        psx_digest_hex(d, 32, hex);
        const fs::path store = dir / "pinned" / (std::string("overlay-clang-") + hex);
        fs::create_directories(store / "bin");
        fs::copy_file(dir / "bin" / "clang", store / "bin" / "clang", fs::copy_options::overwrite_existing);
        if (!extra_path.empty()) {
            fs::create_directories((store / extra_path).parent_path());
            fs::copy_file(dir / "bin" / "clang", store / extra_path, fs::copy_options::overwrite_existing);
        }
        write_file(store / "SHA256SUMS.txt", manifest);
        write_file(toolchain.dir / "compiler-store.sha256", std::string(hex) + "\n");
        write_file(toolchain.dir / "compiler.txt", (store / "bin" / "clang").string() + "\n");
        return store;
    };
    const auto verify = [&]() -> std::string {
        compiler_store_release_lock_for_test();
        try {
            resolve_overlay_compiler_path(toolchain.dir, read_file(toolchain.dir / "compiler.txt").substr(
                                                             0, read_file(toolchain.dir / "compiler.txt").size() - 1));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    const std::string line = clang_digest + "  bin/clang\n";
    store_with(line, "");
    EXPECT_EQ(verify(), "");
    for (const std::string& bad : {clang_digest + "  lib/x\n" + line, line + clang_digest + "  ./lib/x\n",
                                   line + clang_digest + "  lib//x\n", line + clang_digest + "  lib/../x\n",
                                   line + clang_digest + "  lib\\x\n", clang_digest + "  lib/x\n"}) {
        const fs::path store = store_with(bad, "lib/x");
        EXPECT_EQ(verify().find("corrupt: " + (store / "SHA256SUMS.txt").string() + ";"), 39u) << bad;
    }
    // A control byte in a path is a bad manifest: a NUL would cut the path,
    // and the refusal naming it, where the system reads it.
    for (const std::string& bad : {line + clang_digest + "  lib/" + std::string(1, '\0') + "x\n",
                                   line + clang_digest + "  lib/x\r\n", line + clang_digest + "  lib/\x01x\n"}) {
        const fs::path store = store_with(bad, "");
        const std::string why = verify();
        EXPECT_EQ(why, "shared overlay compiler unavailable or corrupt: " + (store / "SHA256SUMS.txt").string() +
                           "; repair or reinstall the shared compiler store, or rebuild as portable")
            << bad;
    }
    // Without a pin, a relative compiler line is looked up in the toolchain.
    fs::remove(toolchain.dir / "compiler-store.sha256");
    write_script(toolchain.dir / "bin" / "cc", "true");
    EXPECT_EQ(resolve_overlay_compiler_path(toolchain.dir, "bin/cc"), toolchain.dir / "bin" / "cc");
    EXPECT_EQ(resolve_overlay_compiler_path(toolchain.dir, "bin/none"), fs::path());
}

// The compiler line and the manifest lines are checked for their form before
// any digest: each bad form names the file that holds it.
TEST_F(OverlayWorker, CompilerLineAndManifestFormsNameTheirOwnFile) {
    fs::create_directories(toolchain.dir);
    const fs::path store = install_store();
    const std::string compiler = (store / "bin" / "clang").string();
    const auto verify = [&](const std::string& line) -> std::string {
        compiler_store_release_lock_for_test();
        try {
            resolve_overlay_compiler_path(toolchain.dir, line);
        } catch (const std::exception& e) {
            const std::string what = e.what();
            const std::string head = "shared overlay compiler unavailable or corrupt: ";
            return what.substr(head.size(), what.find(';') - head.size());
        }
        return "";
    };
    EXPECT_EQ(verify(compiler), "");
    // The compiler must be the store's bin/clang, in a store named by the pin.
    fs::create_directories(store / "libexec");
    fs::copy_file(store / "bin" / "clang", store / "libexec" / "clang");
    fs::copy_file(store / "bin" / "clang", store / "bin" / "cc");
    EXPECT_EQ(verify((store / "libexec" / "clang").string()), (toolchain.dir / "compiler.txt").string());
    EXPECT_EQ(verify((store / "bin" / "cc").string()), (toolchain.dir / "compiler.txt").string());
    const fs::path renamed = dir / "shared" / ("overlay-clang-" + std::string(64, '0'));
    fs::create_directories(renamed / "bin");
    fs::copy_file(store / "bin" / "clang", renamed / "bin" / "clang");
    fs::copy_file(store / "SHA256SUMS.txt", renamed / "SHA256SUMS.txt");
    EXPECT_EQ(verify((renamed / "bin" / "clang").string()), renamed.string());
    // An upper-case digest in a manifest line is a bad manifest, whatever the
    // file's bytes.
    std::string manifest = read_file(store / "SHA256SUMS.txt");
    for (size_t i = 0; i < 64; ++i) manifest[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(manifest[i])));
    write_file(store / "SHA256SUMS.txt", manifest);
    uint8_t d[32];
    psx_sha256_compute(manifest.data(), manifest.size(), d);
    char hex[65];
    psx_digest_hex(d, 32, hex);
    const fs::path upper = dir / "shared" / (std::string("overlay-clang-") + hex);
    fs::rename(store, upper);
    write_file(toolchain.dir / "compiler-store.sha256", std::string(hex) + "\n");
    EXPECT_EQ(verify((upper / "bin" / "clang").string()), (upper / "SHA256SUMS.txt").string());
}

// The store lock is taken once per process: a second verification holds the
// first one's lock and opens none of its own.
TEST_F(OverlayWorker, TheStoreLockIsTakenOncePerProcess) {
    fs::create_directories(toolchain.dir);
    const fs::path store = install_store();
    const std::string line = (store / "bin" / "clang").string();
    const fs::path lock = store.string() + ".lock";
    EXPECT_EQ(resolve_overlay_compiler_path(toolchain.dir, line), fs::path(line));
    ASSERT_TRUE(fs::exists(lock));
    fs::remove(lock);
    EXPECT_EQ(resolve_overlay_compiler_path(toolchain.dir, line), fs::path(line));
    EXPECT_FALSE(fs::exists(lock)) << "a second lock was opened";
}

TEST_F(OverlayWorker, WorkerErrorsTravelToTheJoin) {
    fake_toolchain();
    write_file(toolchain.dir / "compiler.txt", "bin/missing-cc\n");
    EXPECT_EQ(overlay_worker_join(), nullptr);  // never started
    testing::internal::CaptureStdout();
    overlay_worker_start(in);
    EXPECT_TRUE(overlay_worker_started());
    std::exception_ptr e = overlay_worker_join();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(e, nullptr);
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        EXPECT_EQ(std::string(x.what()), "bundled overlay compiler is missing: " +
                                             (toolchain.dir / "bin/missing-cc").string());
    }
    EXPECT_FALSE(overlay_worker_started());
}

// The worker's launch stage is recorded whatever ends it: a worker an error
// ends leaves its record without the success bit, so the ring's readers show
// the failed stage.
TEST_F(OverlayWorker, ItsLaunchStageIsRecordedAsFailedWhenAnErrorEndsIt) {
    const auto last_record = [] {
        HostLaunchTimingRing& ring = TamarindV4::host_launch_timing_ring();
        std::lock_guard<std::mutex> lock(ring.mutex);
        EXPECT_GT(ring.completed, 0u);
        return ring.slots[(ring.completed - 1) % kHostLaunchTimingSlots];
    };
    fake_toolchain();
    EXPECT_EQ(run_error(), "");
    HostLaunchTimingRecord r = last_record();
    EXPECT_EQ(r.stage, static_cast<uint32_t>(HostLaunchStage::overlay_worker));
    EXPECT_NE(r.flags & kHostLaunchOk, 0u);
    write_file(toolchain.dir / "compiler.txt", "bin/missing-cc\n");
    EXPECT_NE(run_error(), "");
    r = last_record();
    EXPECT_EQ(r.stage, static_cast<uint32_t>(HostLaunchStage::overlay_worker));
    EXPECT_EQ(r.flags & kHostLaunchOk, 0u);
}

// A worker whose thread cannot be made fails as a worker that ran and
// failed: its error waits for the join, which refuses the start with it.
TEST_F(OverlayWorker, AThreadThatCannotBeMadeIsAnErrorAtTheJoin) {
    const OverlayWorkerInputs none;  // nothing to copy: the thread's own record is all it allocates
    {
        Tamarind::test::AllocationRefusal nothing(1, 0);
        overlay_worker_start(none);
    }
    EXPECT_TRUE(overlay_worker_started());
    const std::exception_ptr e = overlay_worker_join();
    EXPECT_NE(e, nullptr) << "the start would go on without its worker";
    EXPECT_FALSE(overlay_worker_started());
}

// Inputs the worker cannot copy for its thread fail the same way: the
// error waits for the join.
TEST_F(OverlayWorker, InputsThatCannotBeCopiedAreAnErrorAtTheJoin) {
    OverlayWorkerInputs big;
    big.game_id = std::string(4096, 'g');
    {
        Tamarind::test::AllocationRefusal no_copy(4096, 0);
        overlay_worker_start(big);
    }
    EXPECT_TRUE(overlay_worker_started());
    const std::exception_ptr e = overlay_worker_join();
    EXPECT_NE(e, nullptr) << "the start would go on without its worker";
    EXPECT_FALSE(overlay_worker_started());
}

}  // namespace
