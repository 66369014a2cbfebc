// BIOS modules built by a stand-in builder script (it writes a known module
// source and compiles it with the system compiler), cached with their
// manifest, checked before they are loaded, loaded and registered; the
// builder's failures, time limit and progress lines; cache entries that are
// foreign, changed or unsafe are refused and never loaded.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/process.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/bios_module.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/disc/digest.h"
#include "support/bios_image.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kScph1001 = 0x37157331u;

void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The builder script: its mode comes from TAMARIND_BIOS_BUILD_MODE (ok,
// exit3, nofile, abi, sleep); every run is counted in builds.log; the module
// it writes counts its loads in loaded.log.
std::string builder_script(const fs::path& tools, uint32_t hash) {
    return R"PY(import os, sys, subprocess, time, zlib
args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
tools = )PY" + std::string("\"") + tools.string() + R"PY("
mode = os.environ.get("TAMARIND_BIOS_BUILD_MODE", "ok")
open(os.path.join(tools, "builds.log"), "a").write(" ".join(sys.argv[1:]) + "\n")
open(os.path.join(tools, "child.log"), "w").write("%d %s\n" % (os.nice(0), os.path.realpath("/proc/self/fd/0")))
print("dump: " + args["--dump"])
print("emit: module source")
print("  opcode 0x2F at 0x1FC00000 skipped")
print("compile: " + args["--stem"], flush=True)
if mode == "exit3":
    sys.exit(3)
if mode == "nofile":
    sys.exit(0)
if mode == "sleep":
    time.sleep(60)
crc = zlib.crc32(open(args["--dump"], "rb").read()) & 0xffffffff
abi = 0x40004 if mode == "abi" else 0x40003
src = """
#include <stdio.h>
typedef struct { unsigned lo, hi, off, shell, ret, size, crc, sum; const char* sha; const char* id; unsigned bundled; } Image;
typedef struct { const Image* image; void (*dispatch)(void*, unsigned); void (*call)(void*, unsigned, unsigned);
                 const void* bodies; unsigned nbodies; const void* patches; unsigned npatches; } Backend;
static void run(void* c, unsigned t) { (void)c; (void)t; }
static void run_call(void* c, unsigned t, unsigned r) { (void)c; (void)t; (void)r; }
static const Image image = {0x500, 0x4BA0, 0x1E4D4, 0, 0, 0x80000, %(crc)uu, 0, "", "%(stem)s", 0};
static const Backend backend = {&image, run, run_call, 0, 0, 0, 0};
__attribute__((constructor)) static void loaded(void) { FILE* f = fopen("%(log)s", "a"); if (f) { fputs("x\\n", f); fclose(f); } }
unsigned psx_bios_module_abi(void) { return %(abi)uu; }
unsigned psx_bios_module_codegen_hash(void) { return %(hash)uu; }
int psx_bios_module_init(const void* overlay, const unsigned* callbacks) { (void)overlay; return callbacks && callbacks[0] == 200; }
const Backend* psx_bios_module_backend(void) { return &backend; }
""" % dict(crc=crc, stem=args["--stem"], log=os.path.join(tools, "loaded.log"), abi=abi, hash=)PY" +
           std::to_string(hash) + R"PY()
open(args["--out"] + ".c", "w").write(src)
compiler = args.get("--gcc", "gcc")
subprocess.run([compiler, "-shared", "-fPIC", "-O1", "-o", args["--out"], args["--out"] + ".c"], check=True)
print("self-check: ok")
print("PSX_BIOS_MODULE_PUBLISHED")
)PY";
}

struct Progress {
    std::vector<std::pair<float, std::string>> seen;
    static void record(void* self, float fraction, const char* message) {
        static_cast<Progress*>(self)->seen.emplace_back(fraction, message);
    }
};

class BiosModule : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        unsetenv("TAMARIND_BIOS_BUILD_MODE");
        program_ = dir_.path() / "program";
        tools_ = program_ / "overlay_toolchain";
        fs::create_directories(tools_ / "python");
        fs::create_symlink(platform::find_program("python3"), tools_ / "python" / "python");
        write_file(tools_ / "bios_module_build.py", builder_script(tools_, psx_bios_module_host_codegen_hash()));
        write_file(tools_ / "tamarind-bios", "");
        bios_ = dir_.path() / "scph1001.bin";
        std::vector<uint8_t> image(0x80000);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 31 + (i >> 9));
        force_crc(image, kScph1001);
        write(bios_, image);
        char path[1400];
        ASSERT_EQ(psx_bios_module_cache_path(program_.c_str(), "SCPH1001", kScph1001, path, sizeof path), 1);
        cache_ = path;
    }
    void TearDown() override {
        unsetenv("TAMARIND_BIOS_BUILD_MODE");
        MachineCoreTest::TearDown();
    }

    const PsxBiosBackend* acquire(int build, std::string& error) {
        char err[512] = "";
        const PsxBiosBackend* b = psx_bios_module_acquire(bios_.c_str(), program_.c_str(), build, err, sizeof err);
        error = err;
        return b;
    }
    size_t lines_of(const std::string& name) {
        std::ifstream in(tools_ / name);
        size_t n = 0;
        for (std::string l; std::getline(in, l);) ++n;
        return n;
    }
    // A library like a module that counts its loads, compiled at path.
    void compile_foreign(const fs::path& path) {
        const fs::path src = dir_.path() / "foreign.c";
        write_file(src, "#include <stdio.h>\n__attribute__((constructor)) static void loaded(void) { FILE* f = "
                        "fopen(\"" + (tools_ / "loaded.log").string() +
                            "\", \"a\"); if (f) { fputs(\"foreign\\n\", f); fclose(f); } }\n"
                            "unsigned psx_bios_module_abi(void) { return 0x40003; }\n");
        ASSERT_TRUE(platform::run_process({"gcc", "-shared", "-fPIC", "-o", path.string(), src.string()}).succeeded());
    }

    TempDir dir_;
    fs::path program_, tools_, bios_, cache_;
};

TEST_F(BiosModule, KnownImagesAndTheCachePath) {
    EXPECT_STREQ(psx_bios_module_known_id(0x37157331u, 0x80000), "SCPH-1001");
    EXPECT_STREQ(psx_bios_module_known_id(0xD786F0B9u, 0x80000), "SCPH-5552");
    EXPECT_EQ(psx_bios_module_known_id(0x37157331u, 0x80001), nullptr);
    EXPECT_EQ(psx_bios_module_known_id(0x12345678u, 0x80000), nullptr);
    char path[80];
    ASSERT_EQ(psx_bios_module_cache_path("/prog", "SCPH5500", 0xFF3EEB8Cu, path, sizeof path), 1);
    EXPECT_STREQ(path, "/prog/cache/bios/linux-x64/bm3_5a1e0019_f4/SCPH5500_FF3EEB8C.so");
    EXPECT_EQ(psx_bios_module_cache_path("/prog", "SCPH5500", 0xFF3EEB8Cu, path, 20), 0);
    PsxBiosModuleCallbacks r;
    psx_bios_module_fill_callbacks(&r);
    EXPECT_EQ(r.size, 200u);
    EXPECT_EQ(sizeof r, 200u);
    EXPECT_EQ(r.slots[14], &g_psx_bios_hle_hook);
    EXPECT_EQ(r.slots[11], nullptr);  // the host's, not installed here
}

TEST_F(BiosModule, ImagesThatCannotBeBuiltAreRefused) {
    std::string error;
    std::vector<uint8_t> other(0x80000, 0x11);
    write(bios_, other);
    EXPECT_EQ(acquire(1, error), nullptr);
    EXPECT_EQ(error, "no shipped profile matches this image (size/CRC)");
    std::vector<uint8_t> short_one(1000, 0x22);
    force_crc(short_one, kScph1001);
    ASSERT_EQ(crc32_compute(short_one.data(), short_one.size()), kScph1001);
    write(bios_, short_one);
    EXPECT_EQ(acquire(1, error), nullptr);
    EXPECT_EQ(error, "no shipped profile matches this image (size/CRC)");
    fs::remove(bios_);
    EXPECT_EQ(acquire(1, error), nullptr);
    EXPECT_EQ(error, "cannot read the BIOS file");
}

TEST_F(BiosModule, WithoutToolchainOrBuildNothingIsMade) {
    std::string error;
    EXPECT_EQ(psx_bios_module_is_cached(bios_.c_str(), program_.c_str()), 0);
    EXPECT_EQ(acquire(0, error), nullptr);
    EXPECT_EQ(error, "not built yet");
    char err[256];
    EXPECT_EQ(psx_bios_module_acquire(bios_.c_str(), "", 1, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "no overlay toolchain beside the executable (or no compiler)");
    EXPECT_EQ(psx_bios_module_supported(""), 0);
    EXPECT_EQ(psx_bios_module_supported(program_.c_str()), 1);
    fs::remove(tools_ / "tamarind-bios");
    EXPECT_EQ(psx_bios_module_supported(program_.c_str()), 0);
    EXPECT_EQ(acquire(1, error), nullptr);
    EXPECT_EQ(error, "no overlay toolchain beside the executable (or no compiler)");
    EXPECT_EQ(lines_of("builds.log"), 0u);
}

// An empty program folder has no toolchain beside it, even when the working
// folder holds one: nothing is built.
TEST_F(BiosModule, AnEmptyProgramFolderHasNoToolchainWhateverTheWorkingFolderHolds) {
    setenv("TAMARIND_BIOS_BUILD_MODE", "exit3", 1);
    const fs::path before = fs::current_path();
    fs::current_path(program_);
    char err[256] = "";
    const PsxBiosBackend* b = psx_bios_module_acquire(bios_.c_str(), "", 1, err, sizeof err);
    fs::current_path(before);
    EXPECT_EQ(b, nullptr);
    EXPECT_STREQ(err, "no overlay toolchain beside the executable (or no compiler)");
    EXPECT_EQ(lines_of("builds.log"), 0u);
}

TEST_F(BiosModule, ABuiltModuleIsCachedLoadedRegisteredAndReused) {
    Progress progress;
    psx_bios_module_set_progress(Progress::record, &progress);
    std::string error;
    testing::internal::CaptureStdout();
    const PsxBiosBackend* b = acquire(1, error);
    const std::string out = testing::internal::GetCapturedStdout();
    psx_bios_module_set_progress(nullptr, nullptr);
    ASSERT_NE(b, nullptr) << error << out;
    EXPECT_STREQ(b->image->image_id, "SCPH1001");
    EXPECT_EQ(b->image->crc32, kScph1001);
    EXPECT_EQ(psx_bios_find("SCPH1001"), b);
    EXPECT_EQ(psx_bios_has_selectable(), 1);
    EXPECT_EQ(psx_bios_module_is_cached(bios_.c_str(), program_.c_str()), 1);
    EXPECT_TRUE(fs::is_regular_file(cache_.string() + ".manifest"));
    EXPECT_NE(out.find("psx_bios_module: building SCPH1001 backend from " + bios_.string() +
                       " with gcc (one-time; this can take a while)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("psx_bios_module: \"" + tools_.string() + "/python/python\" \"" + tools_.string() +
                       "/bios_module_build.py\" --dump \"" + bios_.string() + "\" --toolchain \"" + tools_.string() +
                       "\" --stem SCPH1001 --out \"" + cache_.string() +
                       "\" --flavor 4 --arch-abi linux-x64 --compiler gcc\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  opcode 0x2F at 0x1FC00000 skipped\n"), std::string::npos);
    EXPECT_NE(out.find("psx_bios_module: loaded " + cache_.string() + " (SCPH1001, CRC 37157331)\n"), std::string::npos);
    const std::vector<std::pair<float, std::string>> want = {
        {0.02f, "Starting the BIOS build\xE2\x80\xA6"},
        {0.05f, "dump: " + bios_.string()},
        {0.15f, "Recompiling your BIOS image\xE2\x80\xA6"},
        {0.30f, "Compiling the BIOS backend (this is the long step)\xE2\x80\xA6"},
        {0.90f, "Checking the built backend\xE2\x80\xA6"},
        {1.0f, "BIOS backend ready."},
    };
    EXPECT_EQ(progress.seen, want);
    // A second request in the process builds and loads nothing.
    EXPECT_EQ(acquire(1, error), b);
    EXPECT_EQ(lines_of("builds.log"), 1u);
    EXPECT_EQ(lines_of("loaded.log"), 1u);
}

// The builder runs below the program's priority and reads no input: the
// program's own standard input (a pipe here) never reaches it.
TEST_F(BiosModule, TheBuilderRunsBelowNormalPriorityWithAnEmptyInput) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const int saved_stdin = dup(0);
    ASSERT_GE(saved_stdin, 0);
    dup2(pipe_fds[0], 0);
    std::string error;
    testing::internal::CaptureStdout();
    const PsxBiosBackend* b = acquire(1, error);
    testing::internal::GetCapturedStdout();
    dup2(saved_stdin, 0);
    close(saved_stdin);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    ASSERT_NE(b, nullptr) << error;
    std::ifstream in(tools_ / "child.log");
    int child_nice = -100;
    std::string child_stdin;
    in >> child_nice >> child_stdin;
    const int own = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(child_stdin, "/dev/null");
    // At the lowest priority already, no child can run below it.
    if (own >= 19) GTEST_SKIP() << "this test process already runs at the lowest priority";
    EXPECT_EQ(child_nice, std::min(own + 10, 19));
}

TEST_F(BiosModule, BuilderFailures) {
    const struct {
        const char* mode;
        const char* error;
    } cases[] = {
        {"exit3", "bios_module_build.py exited 3 (see log above)"},
        {"nofile", "builder reported success but wrote no module"},
        {"abi", "freshly built module rejected: ABI tag 00040004 != host 00040003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        setenv("TAMARIND_BIOS_BUILD_MODE", c.mode, 1);
        std::string error;
        testing::internal::CaptureStdout();
        EXPECT_EQ(acquire(1, error), nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, c.error);
    }
    // The rejected module stays in the cache; the next request refuses and
    // deletes it, and without a build that is all.
    ASSERT_TRUE(fs::is_regular_file(cache_));
    unsetenv("TAMARIND_BIOS_BUILD_MODE");
    std::string error;
    testing::internal::CaptureStdout();
    EXPECT_EQ(acquire(0, error), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "not built yet");
    EXPECT_NE(out.find("psx_bios_module: cached module " + cache_.string() +
                       " rejected: ABI tag 00040004 != host 00040003 (rebuilding)\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(cache_));
    EXPECT_STREQ(psx_bios_module_last_message(),
                 ("cached module " + cache_.string() + " rejected: ABI tag 00040004 != host 00040003 (rebuilding)").c_str());
}

TEST_F(BiosModule, ABuildThatRunsTooLongIsStopped) {
    setenv("TAMARIND_BIOS_BUILD_MODE", "sleep", 1);
    psx_bios_module_set_build_time_limit(1);
    std::string error;
    testing::internal::CaptureStdout();
    EXPECT_EQ(acquire(1, error), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "bios_module_build.py ran longer than 1 s and was stopped (see log above)");
}

TEST_F(BiosModule, CacheEntriesThatFailTheirChecksAreNeverLoaded) {
    std::string error;
    testing::internal::CaptureStdout();
    const PsxBiosBackend* built = acquire(1, error);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(built, nullptr) << error;
    ASSERT_EQ(lines_of("loaded.log"), 1u);
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string reason;
    } cases[] = {
        {"foreign: no manifest", [&] { compile_foreign(cache_); fs::remove(cache_.string() + ".manifest"); },
         "no cache manifest beside the module (a foreign file)"},
        {"changed after it was built", [&] { compile_foreign(cache_); }, "the module file does not match its cache manifest"},
        {"damaged manifest",
         [&] { std::ofstream(cache_.string() + ".manifest", std::ios::app) << "extra line\n"; },
         "its cache manifest is damaged"},
        {"writable by others", [&] { chmod(cache_.c_str(), 0777); },
         "module file is writable by its group or other users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh entry, built and loaded, then damaged; the registry forgets it.
        psx_bios_registry_reset_for_test();
        if (!fs::exists(cache_)) {
            testing::internal::CaptureStdout();
            built = acquire(1, error);
            testing::internal::GetCapturedStdout();
            ASSERT_NE(built, nullptr) << error;
        }
        psx_bios_registry_reset_for_test();
        c.damage();
        const size_t loads = lines_of("loaded.log");
        testing::internal::CaptureStdout();
        EXPECT_EQ(acquire(0, error), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, "not built yet");
        EXPECT_NE(out.find("rejected: " + c.reason + " (rebuilding)"), std::string::npos) << out;
        EXPECT_EQ(lines_of("loaded.log"), loads);
        EXPECT_FALSE(fs::exists(cache_));
    }
}

}  // namespace
}  // namespace Tamarind::test
