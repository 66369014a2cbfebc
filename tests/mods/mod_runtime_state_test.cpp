// The mod runtime's record and its helpers: launch-timing snapshots, resource
// preparation around the disc digest, applying main-executable writes, disc
// range digests over BIN and ISO images and cue sheets, and guest memory as
// plugins see it inside and outside the host-output scope.
#include "mods/launch_timing.h"
#include "mods/mod_disc_digests.h"
#include "mods/mod_guest_memory.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_scope.h"
#include "mods/mod_services.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_content.h"
#include "runtime/include/psx_memory.h"
#include "runtime/validity/dirty_ram.h"
#include "support/temp_dir.h"

#include "mod_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using Bytes = std::vector<uint8_t>;

std::string sha_hex(const Bytes& b) {
    uint8_t d[32];
    psx_sha256_compute(b.data(), b.size(), d);
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    return hex;
}

void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

using Tamarind::mod_test::counter_total;

// A raw 2352-byte-sector image whose every byte names its position, so a
// digest over the wrong bytes cannot match.
Bytes raw_image(uint32_t sectors) {
    Bytes b(size_t(sectors) * 2352);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7 + (i >> 11));
    // A Mode 2 sync pattern and header, so the reader takes it as raw.
    for (uint32_t s = 0; s < sectors; ++s) {
        uint8_t* p = b.data() + size_t(s) * 2352;
        p[0] = 0;
        std::memset(p + 1, 0xFF, 10);
        p[11] = 0;
        p[15] = 2;
    }
    return b;
}

TEST(ModLaunchTiming, SnapshotKeepsTheNewest256OldestFirst) {
    uint64_t total0 = 0;
    host_launch_timing_snapshot(nullptr, 0, &total0, nullptr);
    // Fill the process-wide ring so that 300 more completions follow.
    for (int i = 0; i < 300; ++i) {
        HostLaunchTimingScope s(i % 2 ? HostLaunchStage::resolve : HostLaunchStage::commit, host_launch_timing_ring());
        if (i == 299) s.mark_ok();
    }
    uint64_t total = 0, overwritten = 0;
    EXPECT_EQ(host_launch_timing_snapshot(nullptr, 10, &total, &overwritten), 0u) << "null output copies nothing";
    EXPECT_EQ(total, total0 + 300);
    EXPECT_EQ(overwritten, total - 256);
    std::vector<HostLaunchTimingRecord> out(300);
    ASSERT_EQ(host_launch_timing_snapshot(out.data(), 300, nullptr, nullptr), 256u);
    EXPECT_EQ(out[0].completion_seq, total - 255);
    EXPECT_EQ(out[255].completion_seq, total);
    EXPECT_EQ(out[255].flags & kHostLaunchOk, kHostLaunchOk);
    EXPECT_EQ(out[254].flags & kHostLaunchOk, 0u) << "a scope not marked ok is recorded as failed";
    ASSERT_EQ(host_launch_timing_snapshot(out.data(), 2, nullptr, nullptr), 2u);
    EXPECT_EQ(out[1].completion_seq, total);
    EXPECT_STREQ(host_launch_timing_stage_name(out[1].stage), "resolve");
}

class ModRuntimeState : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = state().initialized;
        g_psx_ram_mask = 0x1FFFFF;
        std::memset(memory_get_ram_ptr(), 0, 0x200000);
    }
    void TearDown() override {
        RuntimeMods& s = state();
        s.initialized = saved_;
        s.measured_disc_path.clear();
        s.measured_disc_sha256.clear();
        s.local_view_plan = false;
        s.current_plugin = nullptr;
        s_host_output_depth = 0;
    }
    Tamarind::test::TempDir dir;
    bool saved_ = false;
};

TEST_F(ModRuntimeState, PreparationMeasuresTheDiscOnceAndOnlyWhenInitialised) {
    const fs::path disc = dir.path() / "game.bin";
    write_file(disc, raw_image(4));
    RuntimeMods& s = state();
    s.manager.set_root(dir.path() / "mods");
    const uint64_t hashes = counter_total("startup.disc_hash");

    s.initialized = false;
    EXPECT_TRUE(prepare_resources(disc, nullptr, true, nullptr));
    EXPECT_TRUE(s.measured_disc_sha256.empty()) << "nothing is touched before initialisation";
    EXPECT_EQ(counter_total("startup.disc_hash"), hashes);

    s.initialized = true;
    std::string error;
    EXPECT_TRUE(mod_runtime_prepare_resources(disc, &error)) << error;
    EXPECT_EQ(s.measured_disc_path, disc);
    std::string direct;
    ASSERT_TRUE(disc_content_sha256(disc, direct));
    EXPECT_EQ(s.measured_disc_sha256, direct);
    EXPECT_EQ(counter_total("startup.disc_hash"), hashes + 1);
    EXPECT_TRUE(mod_runtime_prepare_resources(disc, &error));
    EXPECT_EQ(counter_total("startup.disc_hash"), hashes + 1) << "a known digest is not measured again";

    // A disc that cannot be measured: no plan here names a disc digest, so
    // none is needed, and the other disc's digest is not taken for it.
    const fs::path missing = dir.path() / "missing.bin";
    error.clear();
    EXPECT_TRUE(mod_runtime_prepare_resources(missing, &error)) << error;
    EXPECT_EQ(s.measured_disc_path, missing);
    EXPECT_TRUE(s.measured_disc_sha256.empty());

    // Once a package in effect targets discs by digest, the measurement is
    // needed and its failure ends the preparation with the reader's reason.
    Tamarind::mod_test::write(dir.path() / "mods/installed/by-disc/1.0.0/manifest.toml",
                              Tamarind::mod_test::manifest_head("by-disc", "1.0.0", 11,
                                                                "game_id = \"*\"\ndisc_sha256 = \"" + direct + "\"") +
                                  "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    ASSERT_TRUE(s.manager.scan(&error)) << error;
    ASSERT_TRUE(s.manager.selection_names_disc_digest());
    EXPECT_FALSE(mod_runtime_prepare_resources(missing, &error));
    EXPECT_EQ(error, "cannot fingerprint image: " + missing.string());
    EXPECT_EQ(error, s.last_error);
    EXPECT_TRUE(mod_runtime_prepare_resources(disc, &error)) << error;
    EXPECT_EQ(s.measured_disc_sha256, direct);
    s.manager.packages.clear();
}

TEST_F(ModRuntimeState, ImportFolderAndProgress) {
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    std::error_code ec;
    struct Case {
        const char* cache;  // null: unset
        const char* home;
        fs::path folder;
    } cases[] = {
        {nullptr, nullptr, fs::temp_directory_path(ec) / "tamarind" / "imports"},
        {"", "", fs::temp_directory_path(ec) / "tamarind" / "imports"},
        {"/data/cache", "/home/p", "/data/cache/tamarind/imports"},
        {"", "/home/p", "/home/p/.cache/tamarind/imports"},
        {"relative/cache", "/home/p", "/home/p/.cache/tamarind/imports"},
    };
    for (const Case& c : cases) {
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(prepare_imports_folder(), c.folder) << (c.cache ? c.cache : "unset");
    }
    unsetenv("XDG_CACHE_HOME");
    home ? setenv("HOME", saved_home.c_str(), 1) : unsetenv("HOME");

    std::string error;
    EXPECT_TRUE(preparation_continues(1.0f, "Content ready", &error)) << "no preparation running";
    std::vector<std::string> seen;
    const ModProgress progress = [&](float, const std::string& text) {
        seen.push_back(text);
        return seen.size() < 2;
    };
    active_prepare_progress = &progress;
    EXPECT_TRUE(preparation_continues(-1.0f, "Checking selected content", &error));
    EXPECT_FALSE(preparation_continues(1.0f, "Content ready", &error));
    active_prepare_progress = nullptr;
    EXPECT_EQ(error, "Preparation canceled.");
    EXPECT_EQ(seen, (std::vector<std::string>{"Checking selected content", "Content ready"}));
}

// The per-user folder that LOCALAPPDATA names wins over the cache folder;
// an empty value counts as unset.
TEST_F(ModRuntimeState, ImportFolderFollowsLocalAppData) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string saved_cache = saved ? saved : "";
    setenv("XDG_CACHE_HOME", "/data/cache", 1);
    const struct {
        const char* local;  // null: unset
        fs::path folder;
    } cases[] = {
        {"/users/p/local", "/users/p/local/tamarind/imports"},
        {"", "/data/cache/tamarind/imports"},
        {nullptr, "/data/cache/tamarind/imports"},
    };
    for (const auto& c : cases) {
        c.local ? setenv("LOCALAPPDATA", c.local, 1) : unsetenv("LOCALAPPDATA");
        EXPECT_EQ(prepare_imports_folder(), c.folder) << (c.local ? c.local : "unset");
    }
    unsetenv("LOCALAPPDATA");
    saved ? setenv("XDG_CACHE_HOME", saved_cache.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
}

TEST_F(ModRuntimeState, SessionFingerprintAndTextDigest) {
    const uint64_t before = state().selection_generation;
    mod_runtime_set_session_plan_fp("");
    EXPECT_EQ(state().selection_generation, before + 1) << "an empty fingerprint still counts";
    mod_runtime_set_session_plan_fp("abc");
    EXPECT_EQ(mod_runtime_session_plan_fp(), "abc");
    EXPECT_EQ(&session_plan_fp(), &mod_runtime_session_plan_fp());
    mod_runtime_set_session_plan_fp("");
    EXPECT_EQ(sha256_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(mod_runtime_try_prepare_cached("x.cue"));
}

TEST_F(ModRuntimeState, MainWritesPutFieldsOrReplaceBytesAndDistrustTheCode) {
    ModResolution::Write w;
    w.address = 0x80010000u;
    w.replace = {1, 2, 3, 4};
    uint32_t gen = g_dirty_ram_code_gen;
    apply_main_write(w);
    EXPECT_EQ(psx_read_word(0x80010000u), 0x04030201u);
    EXPECT_GT(g_dirty_ram_code_gen, gen);

    w.address = 0x80020000u;
    w.fields = {{2, {0xAA}}, {8, {0xBB, 0xCC}}};
    apply_main_write(w);
    EXPECT_EQ(psx_read_word(0x80020000u), 0x00AA0000u) << "with fields, the replace bytes are not written";
    EXPECT_EQ(psx_read_word(0x80020008u), 0x0000CCBBu);

    ModResolution::Write empty;
    empty.address = 0x80030000u;
    gen = g_dirty_ram_code_gen;
    apply_main_write(empty);
    EXPECT_EQ(g_dirty_ram_code_gen, gen) << "an empty range marks nothing";
    EXPECT_EQ(psx_read_word(0x80030000u), 0u);
}

TEST_F(ModRuntimeState, CueSheetsNameTheirDataFile) {
    struct Case {
        const char* cue;
        const char* file;  // null: no usable FILE line
    } cases[] = {
        {"FILE \"My Game (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n", "My Game (Track 1).bin"},
        {"\t file game.bin BINARY\r\n", "game.bin"},
        {"FILE game.bin\r\n", "game.bin"},  // a carriage return is no part of the name
        {"FILE \"unclosed.bin BINARY\nFILE second.bin BINARY\n", "second.bin"},
        {"REM FILE x\nFILE\nFILE   \n", nullptr},
        // An empty quoted name names no file, as for the disc reader: the
        // next FILE line is the one it mounts.
        {"FILE \"\" BINARY\nFILE next.bin BINARY\n", "next.bin"},
        {"FILE \"\" BINARY\n", nullptr},
        // A byte-order mark an editor put before the first line is no part
        // of it: the first FILE line still names the data file, as the disc
        // reader takes it.
        {"\xEF\xBB\xBF" "FILE first.bin BINARY\nFILE second.bin BINARY\n", "first.bin"},
        {"\xEF\xBB\xBF" "FILE only.bin BINARY\n", "only.bin"},
    };
    for (const Case& c : cases) {
        const fs::path cue = dir.path() / "disc.cue";
        std::ofstream(cue) << c.cue;
        std::string error;
        const fs::path got = raw_image_path(cue, &error);
        if (c.file) {
            EXPECT_EQ(got, (dir.path() / c.file).lexically_normal()) << c.cue;
        } else {
            EXPECT_TRUE(got.empty()) << c.cue;
            EXPECT_EQ(error, "disc CUE has no source file: " + cue.string());
        }
    }
    // The data file the disc reader mounts: a backslash separates folders
    // and a name in another case finds the file that is there.
    fs::create_directories(dir.path() / "tracks");
    write_file(dir.path() / "tracks" / "game.bin", Bytes(16));
    for (const char* sheet : {"FILE \"tracks\\game.bin\" BINARY\n", "FILE \"tracks/GAME.BIN\" BINARY\n"}) {
        const fs::path cue = dir.path() / "disc.cue";
        std::ofstream(cue) << sheet;
        std::string error;
        EXPECT_EQ(raw_image_path(cue, &error), (dir.path() / "tracks" / "game.bin").lexically_normal()) << sheet;
    }
    EXPECT_EQ(raw_image_path("a/b.CHD", nullptr), fs::path("a/b.CHD"));
    EXPECT_EQ(raw_image_path("c.iso", nullptr), fs::path("c.iso"));
    std::string error;
    EXPECT_TRUE(raw_image_path(dir.path() / "none.cue", &error).empty());
    EXPECT_EQ(error, "cannot open disc CUE: " + (dir.path() / "none.cue").string());
    // Larger than any cue sheet, as the disc reader judges: not read.
    const fs::path huge = dir.path() / "huge.cue";
    std::ofstream(huge) << "FILE game.bin BINARY\n" << std::string((1u << 20), ' ');
    error.clear();
    EXPECT_TRUE(raw_image_path(huge, &error).empty());
    EXPECT_EQ(error, "cannot open disc CUE: " + huge.string());
}

TEST_F(ModRuntimeState, RangeDigestsFollowTheSectorSpace) {
    const Bytes image = raw_image(4);
    write_file(dir.path() / "raw.bin", image);
    std::ofstream(dir.path() / "raw.cue") << "FILE \"raw.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    // A user range from 100 bytes before the end of sector 0's user data:
    // 100 bytes there, then sector 1's user data after its 304-byte gap.
    Bytes expect(image.begin() + 24 + 1948, image.begin() + 24 + 2048);
    expect.insert(expect.end(), image.begin() + 2352 + 24, image.begin() + 2352 + 24 + 50);
    std::string digest, error;
    ASSERT_TRUE(sha256_disc_range(dir.path() / "raw.cue", kModTargetDiscUser, 1948, 150, digest, &error)) << error;
    EXPECT_EQ(digest, sha_hex(expect));
    ASSERT_TRUE(sha256_disc_range(dir.path() / "raw.cue", kModTargetDiscRaw, 2000, 3000, digest, &error)) << error;
    EXPECT_EQ(digest, sha_hex(Bytes(image.begin() + 2000, image.begin() + 5000)));
    ASSERT_TRUE(sha256_disc_range(dir.path() / "raw.bin", kModTargetDiscRaw, 0, 0, digest, &error));
    EXPECT_EQ(digest, sha_hex({})) << "a zero length hashes nothing";

    Bytes iso(2048 * 20);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = uint8_t(i ^ (i >> 8));
    write_file(dir.path() / "plain.iso", iso);
    ASSERT_TRUE(sha256_disc_range(dir.path() / "plain.iso", kModTargetDiscUser, 4000, 300, digest, &error)) << error;
    EXPECT_EQ(digest, sha_hex(Bytes(iso.begin() + 4000, iso.begin() + 4300))) << "2048-byte sectors map one to one";

    struct Refusal {
        const char* image;
        ModPatchTarget target;
        uint64_t offset, length;
        std::string error;
    } refusals[] = {
        {"raw.bin", kModTargetDiscRaw, 4 * 2352 - 10, 11, "overlay expected range exceeds stock image"},
        {"raw.cue", kModTargetDiscUser, 4 * 2048 - 1, 2, "overlay expected range exceeds stock image"},
        {"raw.bin", kModTargetDiscRaw, UINT64_MAX - 5, 10, "overlay expected range exceeds stock image"},
        {"gone.bin", kModTargetDiscRaw, 0, 1, "cannot open stock image range: " + (dir.path() / "gone.bin").string()},
        {"gone.chd", kModTargetDiscRaw, 0, 1, "cannot open stock CHD range: " + (dir.path() / "gone.chd").string()},
        // No image at all is refused with a reason, not with none.
        {"", kModTargetDiscUser, 0, 1, "cannot open stock image range: "},
    };
    for (const Refusal& r : refusals) {
        digest = "unchanged";
        error.clear();
        const fs::path image = *r.image ? dir.path() / r.image : fs::path();
        EXPECT_FALSE(sha256_disc_range(image, r.target, r.offset, r.length, digest, &error))
            << r.image << " " << r.offset;
        EXPECT_EQ(error, r.error);
        EXPECT_EQ(digest, "unchanged");
    }
}

TEST_F(ModRuntimeState, MeasuredDigestOfNoDiscIsEmptyAndUncounted) {
    const uint64_t hashes = counter_total("startup.disc_hash");
    std::string digest = "x";
    EXPECT_TRUE(measured_disc_digest({}, digest, nullptr));
    EXPECT_TRUE(digest.empty());
    EXPECT_EQ(counter_total("startup.disc_hash"), hashes);
}

TEST_F(ModRuntimeState, HostOutputScopeOnlyLooks) {
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::memcpy(memory_get_ram_ptr() + 0x1000, bytes, sizeof bytes);
    RuntimeMods& s = state();
    s_host_output_depth = 1;
    EXPECT_EQ(psx_mod_host_output_scope(), 0) << "the scope needs a local-view plan";
    s.local_view_plan = true;
    ASSERT_EQ(psx_mod_host_output_scope(), 1);
    EXPECT_EQ(psx_mod_read_word(0x80001001u), 0x55443322u) << "unaligned: four byte peeks";
    EXPECT_EQ(psx_mod_read_half(0x80001003u), 0x5544u);
    EXPECT_EQ(psx_mod_read_half(0x80001006u), 0x8877u);
    EXPECT_EQ(psx_mod_read_byte(0x80001005u), 0x66u);
    EXPECT_EQ(psx_mod_read_word(0x1F801070u), 0u) << "registers are not peeked";
    const uint32_t gen = g_dirty_ram_code_gen;
    psx_mod_write_code_word(0x80001000u, 0xDEADBEEFu);
    psx_mod_write_byte(0x80001000u, 0);
    EXPECT_EQ(std::memcmp(memory_get_ram_ptr() + 0x1000, bytes, sizeof bytes), 0);
    EXPECT_EQ(g_dirty_ram_code_gen, gen) << "a dropped code write marks nothing";
    EXPECT_EQ(psx_mod_alloc_guest_memory(16, 4), 0u);
    EXPECT_EQ(psx_mod_alloc_gpu_dma_memory(16, 4), 0u);

    // Outside the scope a host-output plugin under a local-view plan is
    // still refused its writes; others write.
    s_host_output_depth = 0;
    ModResolution::Plugin plugin;
    plugin.netplay_host_output = true;
    s.current_plugin = &plugin;
    psx_mod_write_word(0x80001000u, 0xDEADBEEFu);
    EXPECT_EQ(psx_read_word(0x80001000u), 0x44332211u);
    plugin.netplay_host_output = false;
    psx_mod_write_word(0x80001000u, 0xDEADBEEFu);
    EXPECT_EQ(psx_read_word(0x80001000u), 0xDEADBEEFu);
    s.local_view_plan = false;
    plugin.netplay_host_output = true;
    psx_mod_write_code_word(0x80001004u, 0x01020304u);
    EXPECT_EQ(psx_mod_read_word(0x80001004u), 0x01020304u) << "without a local-view plan every plugin writes";
    EXPECT_GT(g_dirty_ram_code_gen, gen);
}

}  // namespace
