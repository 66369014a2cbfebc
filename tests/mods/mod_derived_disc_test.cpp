// Derived discs built by the real xdelta3 from a patch made with
// "xdelta3 -e", and by stand-in decoders that fail, hang or look at what
// they were given: every failure names its reason and leaves the cache
// without a file.
#include "mods/mod_derived_disc.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_content.h"
#include "support/cd_image.h"
#include "support/tools.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using Bytes = std::vector<uint8_t>;

void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string file_sha(const fs::path& p) {
    uint8_t d[32];
    if (psx_sha256_file(p, d) != PsxFileHashResult::ok) return {};
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    return hex;
}

Bytes raw_disc(uint32_t sectors, uint8_t seed) {
    Bytes image;
    for (uint32_t lba = 0; lba < sectors; ++lba) {
        Bytes user(2048);
        for (size_t i = 0; i < user.size(); ++i) user[i] = uint8_t(i * 3 + lba + seed);
        const Bytes s = Tamarind::test::mode2_form1_sector(lba, user.data());
        image.insert(image.end(), s.begin(), s.end());
    }
    return image;
}

void write_script(const fs::path& p, const std::string& body) {
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
}

class ModDerivedDisc : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TAMARIND_XDELTA3");
        mods = dir / "mods";
        fs::create_directories(mods);
        write_file(dir / "stock.bin", raw_disc(12, 0));
        std::ofstream(dir / "stock.cue") << "FILE \"stock.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
        Bytes target = raw_disc(14, 0);
        target[2352 * 5 + 100] ^= 0x5A;
        write_file(dir / "derived.bin", target);
        ASSERT_TRUE(Tamarind::test::run_tool({"xdelta3", "-e", "-f", "-s", (dir / "stock.bin").string(),
                                               (dir / "derived.bin").string(), (dir / "game.vcdiff").string()}));

        s.manager.root = mods;
        s.measured_disc_path = dir / "stock.cue";
        plan.fingerprint = "0123abcd";
        ModResolution::DerivedDisc d;
        d.patch = dir / "game.vcdiff";
        d.patch_sha256 = file_sha(d.patch);
        d.output_size = target.size();
        ASSERT_TRUE(disc_content_sha256(dir / "derived.bin", d.output_sha256, nullptr));
        d.package = "retro-pack";
        plan.derived_discs.push_back(d);
    }
    void TearDown() override { unsetenv("TAMARIND_XDELTA3"); }

    // Nothing but folders is left in the cache.
    bool cache_has_no_file() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(mods / "cache", ec)) {
            if (!e.is_directory()) return false;
        }
        return true;
    }

    Tamarind::test::TempDir dir;
    fs::path mods;
    RuntimeMods s;
    ModResolution plan;
};

TEST_F(ModDerivedDisc, BuildsVerifiesAndCaches) {
    fs::path out = "stale";
    std::string error;
    ASSERT_TRUE(materialize_derived_disc(s, plan, out, &error)) << error;
    EXPECT_EQ(out, mods / "cache" / "0123abcd.bin");
    EXPECT_EQ(read_bytes(out), read_bytes(dir / "derived.bin"));
    EXPECT_FALSE(fs::exists(mods / "cache" / ("0123abcd.tmp." + std::to_string(getpid()))));

    // A cached image of the right size is taken as it is, without a decoder.
    Bytes changed = read_bytes(out);
    changed[7] ^= 1;
    write_file(out, changed);
    setenv("TAMARIND_XDELTA3", (dir / "no-such-decoder").c_str(), 1);
    fs::path again;
    ASSERT_TRUE(materialize_derived_disc(s, plan, again, &error)) << error;
    EXPECT_EQ(again, out);
    EXPECT_EQ(read_bytes(again), changed);

    ModResolution none;
    EXPECT_TRUE(materialize_derived_disc(s, none, again, &error));
    EXPECT_TRUE(again.empty()) << "a plan without a derived disc gives no path";
}

// The patch is checked by its own bytes, even when a cue sheet beside it
// names it as its data file: that sheet's text is not the patch.
TEST_F(ModDerivedDisc, APatchBesideACueSheetThatNamesItIsCheckedByItsOwnBytes) {
    const fs::path patch = dir / "patch.bin";
    fs::copy_file(dir / "game.vcdiff", patch);
    std::ofstream(dir / "patch.cue") << "FILE \"patch.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    ModResolution p = plan;
    p.derived_discs[0].patch = patch;
    p.derived_discs[0].patch_sha256 = file_sha(patch);
    fs::path out;
    std::string error;
    ASSERT_TRUE(materialize_derived_disc(s, p, out, &error)) << error;
    EXPECT_EQ(read_bytes(out), read_bytes(dir / "derived.bin"));
    p.derived_discs[0].patch_sha256 = file_sha(dir / "patch.cue");
    fs::remove(out);
    EXPECT_FALSE(materialize_derived_disc(s, p, out, &error));
    EXPECT_EQ(error, "retro-pack: derived-disc patch checksum failed");
}

TEST_F(ModDerivedDisc, FailuresNameTheirReasonAndLeaveNoCacheFile) {
    const fs::path hung = dir / "hung.sh";
    // Writes part of its output, then never ends.
    write_script(hung, "printf x > \"$9\"\nexec /bin/sleep 60\n");
    write_script(dir / "exit2.sh", "exit 2\n");
    // Reports what it was given, then fails.
    write_script(dir / "probe.sh",
                 "printf '%s\\n' \"$@\" > '" + (dir / "args.txt").string() + "'\n/usr/bin/env > '" +
                     (dir / "env.txt").string() + "'\nls /proc/self/fd > '" + (dir / "fds.txt").string() +
                     "'\nexit 3\n");
    write_script(dir / "copy.sh", "cat \"$7\" > \"$9\"\n");
    write_script(dir / "killed.sh", "kill -9 $$\n");

    struct Case {
        const char* name;
        std::string decoder;  // empty: the real xdelta3
        std::string patch_sha;
        uint64_t size_delta;
        std::string error;
        std::string fingerprint = "0123abcd";
    } cases[] = {
        {"bad patch digest", "", std::string(64, '0'), 0, "retro-pack: derived-disc patch checksum failed"},
        {"exit code 2", (dir / "exit2.sh").string(), "", 0, "trusted xdelta3 decoder failed with exit code 2"},
        {"hung decoder", hung.string(), "", 0,
         "trusted xdelta3 decoder did not finish within 300 ms and was stopped"},
        {"missing decoder", (dir / "absent").string(), "", 0,
         "this mod needs the trusted xdelta3 decoder, but it is missing: " + (dir / "absent").string()},
        {"wrong size", "", "", 1, "retro-pack: derived disc has the wrong output size"},
        {"wrong content", (dir / "copy.sh").string(), "", 0, "retro-pack: derived disc checksum failed"},
        {"probe", (dir / "probe.sh").string(), "", 0, "trusted xdelta3 decoder failed with exit code 3"},
        {"ended by a signal", (dir / "killed.sh").string(), "", 0, "trusted xdelta3 decoder was ended by signal 9"},
        // The fingerprint names the cache file: a path in it is refused.
        {"fingerprint with a path", "", "", 0, "retro-pack: derived disc needs the plan fingerprint", "../escape"},
        {"no fingerprint", "", "", 0, "retro-pack: derived disc needs the plan fingerprint", ""},
    };
    // A descriptor the test leaves inheritable must not reach the decoder.
    const int null_fd = ::open("/dev/null", O_RDONLY);
    const int leak = ::fcntl(null_fd, F_DUPFD, 20);
    ::close(null_fd);
    ASSERT_GT(leak, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModResolution p = plan;
        if (!c.patch_sha.empty()) p.derived_discs[0].patch_sha256 = c.patch_sha;
        p.fingerprint = c.fingerprint;
        // copy.sh copies the stock image, whose size the plan then expects.
        if (std::string(c.name) == "wrong content") p.derived_discs[0].output_size = 12 * 2352;
        p.derived_discs[0].output_size += c.size_delta;
        if (c.decoder.empty()) {
            unsetenv("TAMARIND_XDELTA3");
        } else {
            setenv("TAMARIND_XDELTA3", c.decoder.c_str(), 1);
        }
        fs::path out = "stale";
        std::string error;
        // Only the decoder that never ends meets the short limit: the others'
        // verdicts must not hang on how fast a loaded machine runs them.
        const bool hangs = std::string(c.name) == "hung decoder";
        EXPECT_FALSE(materialize_derived_disc(s, p, out, &error,
                                              hangs ? std::chrono::milliseconds(300) : kDerivedDiscTimeLimit));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(cache_has_no_file());
        EXPECT_FALSE(fs::exists(mods / "escape.bin"));
        EXPECT_FALSE(fs::exists(mods / "cache" / ".bin"));
    }

    ::close(leak);
    // The decoder got the flags, the stock data file and no environment;
    // only the standard streams were open.
    std::ifstream args(dir / "args.txt");
    std::vector<std::string> got;
    for (std::string line; std::getline(args, line);) got.push_back(line);
    const std::vector<std::string> want = {"-f", "-n", "-D", "-R", "-d", "-s", (dir / "stock.bin").string(),
                                           (dir / "game.vcdiff").string(),
                                           (mods / "cache" / ("0123abcd.tmp." + std::to_string(getpid()))).string()};
    EXPECT_EQ(got, want);
    std::stringstream env;
    env << std::ifstream(dir / "env.txt").rdbuf();
    EXPECT_EQ(env.str().find("TAMARIND_XDELTA3"), std::string::npos) << env.str();
    EXPECT_EQ(env.str().find("HOME="), std::string::npos) << env.str();
    std::ifstream fds(dir / "fds.txt");
    std::vector<int> open;
    for (int fd; fds >> fd;) open.push_back(fd);
    for (const int fd : open) EXPECT_LE(fd, 3) << "fd 3 is ls's own directory";
}

// A folder in the cached image's place: an empty one gives way to the image,
// one with something in it refuses the publish and leaves no temporary.
TEST_F(ModDerivedDisc, AFolderWhereTheImageBelongs) {
    const fs::path cached = mods / "cache" / "0123abcd.bin";
    fs::create_directories(cached);
    fs::path out;
    std::string error;
    ASSERT_TRUE(materialize_derived_disc(s, plan, out, &error)) << error;
    EXPECT_EQ(out, cached);
    EXPECT_EQ(read_bytes(cached), read_bytes(dir / "derived.bin"));

    fs::remove(cached);
    fs::create_directories(cached / "kept");
    EXPECT_FALSE(materialize_derived_disc(s, plan, out, &error));
    EXPECT_EQ(error.rfind("cannot publish derived-disc cache: ", 0), 0u) << error;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(fs::is_directory(cached / "kept"));
    EXPECT_TRUE(cache_has_no_file());
}

// A pipe where the patch or the stock disc's cue sheet should be is refused
// at once, without waiting for a writer.
TEST_F(ModDerivedDisc, APipeInPlaceOfThePatchOrTheSheetIsRefused) {
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::path out;
    std::string error;
    ModResolution p = plan;
    p.derived_discs[0].patch = pipe;
    EXPECT_FALSE(materialize_derived_disc(s, p, out, &error));
    EXPECT_EQ(error, "retro-pack: derived-disc patch checksum failed");

    const fs::path sheet = dir / "piped.cue";
    ASSERT_EQ(::mkfifo(sheet.c_str(), 0600), 0);
    s.measured_disc_path = sheet;
    EXPECT_FALSE(materialize_derived_disc(s, plan, out, &error));
    EXPECT_EQ(error, "cannot open disc CUE: " + sheet.string());
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(cache_has_no_file());
}

// A decoder named by a relative path is the file of the working folder that
// was checked, not a program of that name found elsewhere.
TEST_F(ModDerivedDisc, ARelativeDecoderPathNamesAFileOfTheWorkingFolder) {
    const fs::path folder = dir / "tools";
    fs::create_directories(folder);
    write_script(folder / "xdelta3", "exit 7\n");
    Tamarind::test::ScopedCwd cwd(folder);
    setenv("TAMARIND_XDELTA3", "xdelta3", 1);
    fs::path out;
    std::string error;
    EXPECT_FALSE(materialize_derived_disc(s, plan, out, &error));
    EXPECT_EQ(error, "trusted xdelta3 decoder failed with exit code 7") << "the working folder's xdelta3 ran";
    EXPECT_TRUE(cache_has_no_file());
}

// A temporary file of this process left by an earlier build is removed
// before the decoder runs.
TEST_F(ModDerivedDisc, ALeftoverTemporaryIsRemovedBeforeTheDecoderRuns) {
    const fs::path temp = mods / "cache" / ("0123abcd.tmp." + std::to_string(getpid()));
    fs::create_directories(temp.parent_path());
    write_file(temp, Bytes(10, 0xEE));
    write_script(dir / "sees.sh", "[ -e \"$9\" ] && exit 9\nexit 3\n");
    setenv("TAMARIND_XDELTA3", (dir / "sees.sh").c_str(), 1);
    fs::path out;
    std::string error;
    EXPECT_FALSE(materialize_derived_disc(s, plan, out, &error));
    EXPECT_EQ(error, "trusted xdelta3 decoder failed with exit code 3") << "the decoder found no file at its output";
    EXPECT_FALSE(fs::exists(temp));
}

TEST(ModDerivedDiscDecoder, EnvironmentThenBesideTheModsFolderThenTheSystem) {
    Tamarind::test::TempDir dir;
    unsetenv("TAMARIND_XDELTA3");
    EXPECT_EQ(derived_disc_decoder(dir / "mods"), fs::path("/usr/bin/xdelta3"));
    fs::create_directories(dir / "xdelta3");
    EXPECT_EQ(derived_disc_decoder(dir / "mods"), fs::path("/usr/bin/xdelta3")) << "a folder of that name is no decoder";
    fs::remove(dir / "xdelta3");
    std::ofstream(dir / "xdelta3") << "";
    EXPECT_EQ(derived_disc_decoder(dir / "mods"), dir / "xdelta3");
    setenv("TAMARIND_XDELTA3", "", 1);
    EXPECT_EQ(derived_disc_decoder(dir / "mods"), dir / "xdelta3") << "an empty value is unset";
    setenv("TAMARIND_XDELTA3", "/opt/x", 1);
    EXPECT_EQ(derived_disc_decoder(dir / "mods"), fs::path("/opt/x"));
    unsetenv("TAMARIND_XDELTA3");
}

}  // namespace
