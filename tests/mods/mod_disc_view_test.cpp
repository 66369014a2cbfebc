// The disc a committed plan shows the drive, read through the real disc
// image layer: extents appended after the stock image, raw and user-space
// writes on Mode 2 Form 1 and Form 2 sectors, the expected-byte guard, the
// CD audio view, file reads over patched sectors and the disc request.
#include "mods/mod_disc_view.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "runtime/disc/disc_image.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/native_machine.h"
#include "runtime/interp/fntrace.h"
#include "support/cd_image.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using Bytes = std::vector<uint8_t>;

void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 13 + seed + (i >> 9));
    return b;
}

struct Handle {
    explicit Handle(const fs::path& p) : h(iso_open(p.string().c_str())) {}
    ~Handle() { iso_close(h); }
    void* h;
};

// The record and the view's registrations as a fresh runtime has them.
void reset_disc_view_state() {
    RuntimeMods& s = state();
    s.clear_disc_additions();
    s.derived_disc_patches.clear();
    s.plan = ModResolution{};
    s.raw_write_sectors.clear();
    s.user_write_sectors.clear();
    s.raw_overlay_sectors.clear();
    s.user_overlay_sectors.clear();
    s.initialized = s.disc_patches_enabled = s.disc_guard_failed = s.activating = false;
    s.local_view_plan = false;
    s.current_plugin = nullptr;
    s.measured_disc_path.clear();
    s.effective_disc_path.clear();
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    psx_mod_set_disc_request_provider(nullptr);
}

class ModDiscView : public ::testing::Test {
protected:
    void SetUp() override {
        static const DiscModView view = {mod_runtime_disc_extent_start, mod_runtime_disc_sector_count,
                                         mod_runtime_read_disc_extent,  mod_runtime_patch_disc_sector,
                                         mod_runtime_cdda_track_count,  mod_runtime_cdda_track_start,
                                         mod_runtime_read_cdda_sector};
        iso_set_mod_view(&view);
        reset_disc_view_state();
        RuntimeMods& s = state();
        s.initialized = true;
        s.plan.ok = true;
        s.plan.fingerprint = "f00d";
    }
    void TearDown() override {
        reset_disc_view_state();
        iso_set_mod_view(nullptr);
    }
    // Adds a write to the plan and lists it under `lba` of its space.
    static void add_write(ModPatchTarget target, uint32_t lba, uint64_t address, Bytes expected, Bytes replace) {
        RuntimeMods& s = state();
        ModResolution::Write w;
        w.target = target;
        w.address = address;
        w.expected = std::move(expected);
        w.replace = std::move(replace);
        s.plan.writes.push_back(w);
        (target == kModTargetDiscRaw ? s.raw_write_sectors : s.user_write_sectors)[lba].push_back(
            s.plan.writes.size() - 1);
    }
    Tamarind::test::TempDir dir;
};

TEST_F(ModDiscView, ExtentAfterTheStockImageIsOneMoreTrack) {
    // A sparse 200,000-sector raw image: only its first sector is stored.
    const fs::path bin = dir / "big.bin";
    {
        const Bytes user(2048, 0x11);
        write_file(bin, Tamarind::test::mode2_form1_sector(0, user.data()));
        fs::resize_file(bin, uint64_t(200000) * 2352);
    }
    const Bytes stored = pattern(10 * 2336, 5);
    RuntimeMods& s = state();
    s.disc_extents.push_back({200000, 10, stored.data()});
    s.extent_start_sector = 200000;
    Handle disc(bin);
    ASSERT_NE(disc.h, nullptr);

    EXPECT_EQ(iso_sector_count(disc.h), 200000u) << "the view is off until start-up enables it";
    uint8_t raw[2352];
    EXPECT_EQ(iso_read_raw_sector(disc.h, 200000, raw, sizeof raw), 0);

    mod_runtime_enable_disc_patches();
    EXPECT_EQ(mod_runtime_disc_extent_start(), 200000u);
    EXPECT_EQ(mod_runtime_disc_sector_count(200000), 200010u);
    EXPECT_EQ(mod_runtime_disc_sector_count(300000), 300000u);
    EXPECT_EQ(iso_sector_count(disc.h), 200010u);
    EXPECT_EQ(iso_track_count(disc.h), 2);
    EXPECT_EQ(iso_track_start_lba(disc.h, 2), 200000u);
    ASSERT_EQ(iso_read_raw_sector(disc.h, 200000, raw, sizeof raw), 1);
    const uint8_t head[16] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0x00, 0x44, 0x28, 0x50, 0x02};
    EXPECT_EQ(std::memcmp(raw, head, 16), 0);
    EXPECT_EQ(std::memcmp(raw + 16, stored.data(), 2336), 0);
    uint8_t user[2048];
    ASSERT_EQ(iso_read_sector(disc.h, 200009, user, sizeof user), 1);
    EXPECT_EQ(std::memcmp(user, stored.data() + 9 * 2336 + 8, 2048), 0) << "user data follows the subheader";
    EXPECT_EQ(iso_read_sector(disc.h, 200010, user, sizeof user), 0) << "past the extent";
    EXPECT_EQ(mod_runtime_read_disc_extent(200000, 1, raw, 2351), 0) << "a short buffer is refused";
    EXPECT_EQ(mod_runtime_read_disc_extent(200000, 0, user, 2047), 0);
}

TEST_F(ModDiscView, Form1TakesRawThenUserWritesForm2OnlyRaw) {
    // Sector 0 Form 1, sector 1 Form 2, sector 2 Form 1 again.
    Bytes image;
    for (uint32_t lba = 0; lba < 3; ++lba) {
        const Bytes user = pattern(2048, uint8_t(lba * 40));
        Bytes sector = Tamarind::test::mode2_form1_sector(lba, user.data());
        if (lba == 1) sector[18] = sector[22] = 0x20;
        image.insert(image.end(), sector.begin(), sector.end());
    }
    write_file(dir / "disc.bin", image);
    const uint8_t* at = image.data();
    // Raw write on user byte 76 of sector 0; the user write then guards on
    // what the raw write left there.
    add_write(kModTargetDiscRaw, 0, 100, {at[100], at[101]}, {0xA1, 0xA2});
    add_write(kModTargetDiscUser, 0, 76, {0xA1, 0xA2, at[102]}, {0xB1, 0xB2, 0xB3});
    add_write(kModTargetDiscRaw, 1, 2352 + 30, {at[2352 + 30]}, {0xC1});
    add_write(kModTargetDiscUser, 1, 2048 + 6, {at[2352 + 30]}, {0xD1});
    // Straddles sectors 1 and 2: neither checked nor applied.
    add_write(kModTargetDiscRaw, 1, 2 * 2352 - 2, {0xEE, 0xEE, 0xEE, 0xEE}, {1, 2, 3, 4});
    add_write(kModTargetDiscRaw, 2, 2 * 2352 - 2, {0xEE, 0xEE, 0xEE, 0xEE}, {1, 2, 3, 4});
    // A replacement longer than its guard stops at the sector's end.
    add_write(kModTargetDiscUser, 2, 2 * 2048 + 2046, {at[2 * 2352 + 24 + 2046]}, {0x55, 0x66, 0x77, 0x88});
    mod_runtime_enable_disc_patches();
    Handle disc(dir / "disc.bin");
    ASSERT_NE(disc.h, nullptr);

    Bytes raw(2352 + 16, 0x5A);
    ASSERT_EQ(iso_read_raw_sector(disc.h, 0, raw.data(), 2352), 1);
    EXPECT_EQ(raw[100], 0xB1);
    EXPECT_EQ(raw[101], 0xB2);
    EXPECT_EQ(raw[102], 0xB3);
    // The file reads' path takes the raw sector first too.
    PS1::ISOReader reader;
    ASSERT_TRUE(reader.Open((dir / "disc.bin").string()));
    uint8_t user[2048];
    ASSERT_TRUE(read_effective_user_sector(reader, 0, user));
    EXPECT_EQ(user[76], 0xB1);
    EXPECT_EQ(user[78], 0xB3);

    ASSERT_EQ(iso_read_raw_sector(disc.h, 1, raw.data(), 2352), 1);
    EXPECT_EQ(raw[30], 0xC1);
    EXPECT_EQ(raw[24 + 6], 0xC1) << "Form 2 gets no user-space write";
    EXPECT_EQ(std::memcmp(raw.data() + 2350, at + 2352 + 2350, 2), 0);

    ASSERT_EQ(iso_read_raw_sector(disc.h, 2, raw.data(), 2352), 1);
    EXPECT_EQ(raw[0], at[2 * 2352]);
    EXPECT_EQ(raw[24 + 2046], 0x55);
    EXPECT_EQ(raw[24 + 2047], 0x66);
    EXPECT_EQ(raw[24 + 2048], at[2 * 2352 + 24 + 2048]) << "nothing past the user data";
    EXPECT_EQ(raw[2352], 0x5A) << "nothing past the caller's sector";
    EXPECT_FALSE(state().disc_guard_failed);
}

TEST_F(ModDiscView, FailedGuardIsReportedOnceAndStopsAllPatching) {
    Bytes image;
    for (uint32_t lba = 0; lba < 2; ++lba) {
        const Bytes user = pattern(2048, uint8_t(lba));
        const Bytes sector = Tamarind::test::mode2_form1_sector(lba, user.data());
        image.insert(image.end(), sector.begin(), sector.end());
    }
    write_file(dir / "disc.bin", image);
    add_write(kModTargetDiscRaw, 0, 40, {uint8_t(image[40] ^ 1)}, {0x99});
    add_write(kModTargetDiscRaw, 1, 2352 + 40, {image[2352 + 40]}, {0x98});
    mod_runtime_enable_disc_patches();
    Handle disc(dir / "disc.bin");
    uint8_t raw[2352];
    ASSERT_EQ(iso_read_raw_sector(disc.h, 1, raw, sizeof raw), 1);
    EXPECT_EQ(raw[40], 0x98);

    testing::internal::CaptureStderr();
    ASSERT_EQ(iso_read_raw_sector(disc.h, 0, raw, sizeof raw), 1);
    ASSERT_EQ(iso_read_raw_sector(disc.h, 0, raw, sizeof raw), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tamarind: disc mod plan f00d rejected at LBA 0+40 (expected-byte guard failed; disc overlay "
                   "disabled)\n");
    EXPECT_TRUE(state().disc_guard_failed);
    EXPECT_EQ(raw[40], image[40]);
    ASSERT_EQ(iso_read_raw_sector(disc.h, 1, raw, sizeof raw), 1);
    EXPECT_EQ(raw[40], image[2352 + 40]) << "the other sector's write is off too";
}

TEST_F(ModDiscView, AudioTracksFollowTheDataTrackFromLba150) {
    const Bytes audio = pattern(20 * 2352, 9);
    RuntimeMods& s = state();
    s.cdda_tracks.push_back({150, 20, 0, audio.data()});
    s.cdda_tracks.push_back({170, 30, 1000, nullptr});
    EXPECT_EQ(mod_runtime_cdda_track_count(), 0) << "off until enabled";
    mod_runtime_enable_disc_patches();
    struct Start {
        int track;
        uint32_t lba;
    } starts[] = {{0, 200}, {1, 0}, {2, 150}, {3, 170}, {4, 0}, {-1, 0}};
    EXPECT_EQ(mod_runtime_cdda_track_count(), 3);
    for (const Start& c : starts) EXPECT_EQ(mod_runtime_cdda_track_start(c.track), c.lba) << c.track;
    EXPECT_EQ(iso_cdda_track_count(nullptr), 3);
    EXPECT_EQ(iso_cdda_track_is_audio(nullptr, 1), 0);
    EXPECT_EQ(iso_cdda_track_is_audio(nullptr, 3), 1);

    uint8_t out[2352];
    int source = -1;
    ASSERT_EQ(mod_runtime_read_cdda_sector(169, out, sizeof out, &source), 1);
    EXPECT_EQ(std::memcmp(out, audio.data() + 19 * 2352, 2352), 0);
    ASSERT_EQ(mod_runtime_read_cdda_sector(175, out, sizeof out, &source), 2);
    EXPECT_EQ(source, 1005);
    EXPECT_EQ(mod_runtime_read_cdda_sector(149, out, sizeof out, &source), 0);
    EXPECT_EQ(mod_runtime_read_cdda_sector(200, out, sizeof out, &source), 0);
    EXPECT_EQ(mod_runtime_read_cdda_sector(150, out, 2351, &source), 0);
}

TEST_F(ModDiscView, FilesReadThroughPatchedSectors) {
    const Bytes data = pattern(5000, 3);
    const fs::path cue = Tamarind::test::make_boot_disc(
        dir.path(), {{"SYSTEM.CNF", Bytes{'B', 'O', 'O', 'T'}}, {"DATA/FILE.BIN", data}});
    RuntimeMods& s = state();
    s.measured_disc_path = cue;

    uint32_t lba = 0, size = 0;
    ASSERT_EQ(psx_mod_disc_file_extent("\\data/file.bin", &lba, &size), 1) << "either separator, any case";
    EXPECT_EQ(size, 5000u);
    Bytes spare(5000);
    uint32_t got = 7;
    // A derived image stands in for the stock one the start-up mounted.
    const Bytes other = pattern(3000, 99);
    fs::create_directories(dir / "derived");
    s.effective_disc_path = Tamarind::test::make_boot_disc(dir / "derived", {{"DATA/FILE.BIN", other}});
    static std::string mounted;
    mounted = cue.string();
    mod_runtime_set_mounted_disc_resolver([]() { return mounted.c_str(); }, nullptr);
    EXPECT_EQ(psx_mod_mounted_disc(), 0);
    ASSERT_EQ(psx_mod_read_disc_file("DATA/FILE.BIN", spare.data(), 5000, &got), 1);
    EXPECT_EQ(got, 3000u);
    mounted = (dir / "elsewhere.cue").string();
    EXPECT_EQ(psx_mod_read_disc_file("DATA/FILE.BIN", spare.data(), 5000, &got), 0) << "another disc is mounted";
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    s.effective_disc_path.clear();

    // A derived-disc byte patch and a user write on the file's second sector.
    s.derived_disc_patches.push_back({uint64_t(lba) * 2048 + 10, {0xDE, 0xAD}});
    add_write(kModTargetDiscUser, lba + 1, uint64_t(lba + 1) * 2048 + 4, {data[2048 + 4]}, {0x42});
    Bytes expect = data;
    expect[10] = 0xDE;
    expect[11] = 0xAD;
    expect[2052] = 0x42;

    got = 7;
    EXPECT_EQ(psx_mod_read_disc_file("DATA/FILE.BIN", nullptr, 0, &got), 1);
    EXPECT_EQ(got, 5000u) << "a null buffer asks for the size";
    Bytes buffer(5000);
    EXPECT_EQ(psx_mod_read_disc_file("DATA/FILE.BIN", buffer.data(), 4999, &got), 0);
    EXPECT_EQ(got, 0u) << "one byte short";
    ASSERT_EQ(psx_mod_read_disc_file("DATA/FILE.BIN", buffer.data(), 5000, &got), 1);
    EXPECT_EQ(buffer, expect) << "file reads patch whether or not the drive view is on";

    std::vector<uint8_t> sectors;
    uint32_t flba = 0, fsize = 0;
    std::string error;
    ASSERT_TRUE(mod_runtime_read_disc_file_sectors("DATA\\FILE.BIN", 0, sectors, flba, fsize, &error)) << error;
    EXPECT_EQ(sectors.size(), 3u * 2048);
    EXPECT_EQ(flba, lba);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), sectors.begin()));

    struct Refusal {
        std::string path;
        uint32_t limit;
        std::string error;
    } refusals[] = {
        {"DATA/NONE.BIN", 0, "DATA/NONE.BIN: not found on the disc"},
        {"DATA", 0, "DATA: not found on the disc"},
        {"SYSTEM.CNF/X", 0, "SYSTEM.CNF/X: not found on the disc"},
        {"DATA/FILE.BIN", 4999, "DATA/FILE.BIN: unsupported size 5000"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(mod_runtime_read_disc_file_sectors(r.path, r.limit, sectors, flba, fsize, &error)) << r.path;
        EXPECT_EQ(error, r.error);
        EXPECT_TRUE(sectors.empty());
        EXPECT_EQ(fsize, 0u);
    }

    // The start-up's mounted disc decides; none mounted means no disc.
    mod_runtime_set_mounted_disc_resolver([]() -> const char* { return ""; }, []() { return 2; });
    EXPECT_EQ(psx_mod_mounted_disc(), 2);
    EXPECT_FALSE(mod_runtime_read_disc_file_sectors("DATA/FILE.BIN", 0, sectors, flba, fsize, &error));
    EXPECT_EQ(error, "DATA/FILE.BIN: no disc mounted");
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    s.measured_disc_path = dir / "missing.cue";
    EXPECT_FALSE(mod_runtime_read_disc_file_sectors("DATA/FILE.BIN", 0, sectors, flba, fsize, &error));
    EXPECT_EQ(error, "DATA/FILE.BIN: cannot open disc");

    // Long reads beat the host's heartbeat: before the first 2 MiB and at the end.
    s.measured_disc_path = cue;
    static int beats = 0;
    beats = 0;
    g_progress_hook = [] { ++beats; };
    ASSERT_EQ(psx_mod_read_disc_file("DATA/FILE.BIN", buffer.data(), 5000, &got), 1);
    g_progress_hook = nullptr;
    EXPECT_EQ(beats, 2);

    // A failed guard makes effective reads fail.
    add_write(kModTargetDiscUser, lba, uint64_t(lba) * 2048, {uint8_t(data[0] ^ 0xFF)}, {0});
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_read_disc_file("DATA/FILE.BIN", buffer.data(), 5000, &got), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.disc_guard_failed);
}

// A data track of 20 sectors and an audio track of 30.
fs::path data_and_audio_disc(const fs::path& dir) {
    Bytes image;
    for (uint32_t lba = 0; lba < 20; ++lba) {
        const Bytes user = pattern(2048, uint8_t(lba));
        const Bytes sector = Tamarind::test::mode2_form1_sector(lba, user.data());
        image.insert(image.end(), sector.begin(), sector.end());
    }
    const Bytes audio = pattern(30 * 2352, 77);
    image.insert(image.end(), audio.begin(), audio.end());
    write_file(dir / "av.bin", image);
    std::ofstream(dir / "av.cue") << "FILE \"av.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                     "  TRACK 02 AUDIO\n    INDEX 01 00:00:20\n";
    return dir / "av.cue";
}

TEST_F(ModDiscView, PluginsAppendExtentsAndAudioTracksDuringActivation) {
    RuntimeMods& s = state();
    s.measured_disc_path = data_and_audio_disc(dir.path());
    const ModResolution::Plugin plugin{"psx.media", "pkg", "feat"};
    Bytes media = pattern(3 * 2336 + 100, 1);
    for (int i = 0; i < 3; ++i) std::memcpy(media.data() + 100 + i * 2336 + 4, media.data() + 100 + i * 2336, 4);
    auto add_resource = [&](const char* id, Bytes bytes) {
        ModResolution::Resource r;
        r.package = "pkg";
        r.feature = "feat";
        r.id = id;
        r.bytes = std::make_shared<const ModBytes>(std::move(bytes));
        s.plan.resources.push_back(r);
        return s.plan.resources.back().bytes->data();
    };
    const uint8_t* media_at = add_resource("media", media);
    const uint8_t* music_at = add_resource("music", pattern(4 * 2352, 2));

    uint32_t first = 9;
    EXPECT_EQ(psx_mod_append_disc_extent("media", 100, 2, &first), 0) << "only while activation runs";
    EXPECT_EQ(first, 0u);
    s.activating = true;
    s.current_plugin = &plugin;
    EXPECT_EQ(psx_mod_append_disc_extent("media", 101, 3, &first), 0) << "three sectors do not fit from 101";
    EXPECT_EQ(psx_mod_append_disc_extent("media", 0, 1, &first), 0) << "subheader copies differ";
    EXPECT_EQ(psx_mod_append_disc_extent("other", 0, 1, &first), 0);
    ASSERT_EQ(psx_mod_append_disc_extent("media", 100, 2, &first), 1);
    EXPECT_EQ(first, 50u) << "the first extent starts at the image's end";
    ASSERT_EQ(psx_mod_append_disc_extent("media", 100 + 2 * 2336, 1, &first), 1);
    EXPECT_EQ(first, 52u);
    EXPECT_EQ(s.extent_start_sector, 50u);
    ASSERT_EQ(s.disc_extents.size(), 2u);
    EXPECT_EQ(s.disc_extents[1].sectors, media_at + 100 + 2 * 2336) << "served from the resource, not a copy";

    const PSXModCddaTrack good[] = {{nullptr, 0, 0, 2}, {"music", 0, 4, 0}};
    uint32_t starts[2] = {1, 1}, counts[2] = {1, 1};
    ASSERT_EQ(psx_mod_append_cdda_tracks(good, 2, starts, counts), 1);
    EXPECT_EQ(starts[0], 150u);
    EXPECT_EQ(counts[0], 30u);
    EXPECT_EQ(starts[1], 180u);
    EXPECT_EQ(counts[1], 4u);
    ASSERT_EQ(s.cdda_tracks.size(), 2u);
    EXPECT_EQ(s.cdda_tracks[1].sectors, music_at);

    struct Refused {
        const char* why;
        PSXModCddaTrack second;
    } refused[] = {
        {"a data track", {nullptr, 0, 0, 1}},
        {"a stock track with an offset", {nullptr, 2352, 0, 2}},
        {"no such track", {nullptr, 0, 0, 3}},
        {"too few resource bytes", {"music", 2352, 4, 0}},
        {"a resource track naming a stock track", {"music", 0, 1, 2}},
    };
    for (const Refused& r : refused) {
        const PSXModCddaTrack both[] = {{"music", 0, 2, 0}, r.second};
        starts[0] = counts[0] = 5;
        EXPECT_EQ(psx_mod_append_cdda_tracks(both, 2, starts, counts), 0) << r.why;
        EXPECT_EQ(s.cdda_tracks.size(), 2u) << r.why << ": the first request is taken back";
        EXPECT_EQ(starts[0] | counts[0], 0u) << r.why;
    }
    mod_runtime_enable_disc_patches();
    EXPECT_EQ(mod_runtime_cdda_track_count(), 3);
    EXPECT_EQ(mod_runtime_cdda_track_start(0), 184u);
    uint8_t out[2352];
    int source = 0;
    EXPECT_EQ(mod_runtime_read_cdda_sector(155, out, sizeof out, &source), 2);
    EXPECT_EQ(source, 25);
}

int g_provider_calls = 0;
const ModResolution::Plugin* g_seen_plugin = nullptr;
int provider(int* flag) {
    ++g_provider_calls;
    g_seen_plugin = state().current_plugin;
    *flag = 1;
    return 3;
}

TEST_F(ModDiscView, DiscRequestRunsAsItsOwnerOnceTheGameStarted) {
    RuntimeMods& s = state();
    const ModResolution::Plugin owner{"psx.disc-swap", "pkg", "feature"};
    psx_mod_set_disc_request_provider(provider);
    int flag = 9;
    EXPECT_EQ(mod_runtime_disc_request(&flag), 0) << "outside activation the registration is ignored";
    EXPECT_EQ(flag, 0);
    s.activating = true;
    s.current_plugin = &owner;
    psx_mod_set_disc_request_provider(provider);
    s.activating = false;
    s.current_plugin = nullptr;

    const int started = fntrace_is_game_started();
    fntrace_restore_game_started(0);
    EXPECT_EQ(mod_runtime_disc_request(&flag), 0) << "not before the game starts";
    fntrace_restore_game_started(1);
    g_provider_calls = 0;
    EXPECT_EQ(mod_runtime_disc_request(&flag), 3);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(g_provider_calls, 1);
    EXPECT_EQ(g_seen_plugin, &owner);
    EXPECT_EQ(s.current_plugin, nullptr) << "the context is restored";
    s.local_view_plan = true;
    EXPECT_EQ(mod_runtime_disc_request(&flag), 0);
    EXPECT_EQ(mod_runtime_disc_request(nullptr), 0);
    EXPECT_EQ(g_provider_calls, 1);
    fntrace_restore_game_started(started);
}

}  // namespace

namespace Tamarind::test {
namespace {

// The native loader service reads the executable through the disc view, so
// a plan's write to the PS-X EXE on the disc is what lands in guest RAM.
class ModDiscViewLoadExec : public NativeMachine {
protected:
    void TearDown() override {
        reset_disc_view_state();
        psx_native_bios_set_disc_file_reader(nullptr);
        NativeMachine::TearDown();
    }
};

TEST_F(ModDiscViewLoadExec, BootsThePatchedExecutable) {
    const NativeBootDisc& disc = native_boot_disc("hello");
    std::string message;
    ASSERT_TRUE(boot(disc.cue, message)) << message;
    RuntimeMods& s = state();
    s.initialized = true;
    s.plan.ok = true;
    s.measured_disc_path = disc.cue;
    uint32_t lba = 0, size = 0;
    ASSERT_EQ(psx_mod_disc_file_extent(disc.exe_name.c_str(), &lba, &size), 1);
    ASSERT_EQ(size, disc.exe.size());
    ModResolution::Write w;
    w.target = kModTargetDiscUser;
    w.address = uint64_t(lba + 1) * 2048 + 8;  // the ninth byte of the program text
    w.expected.assign(disc.exe.begin() + 2048 + 8, disc.exe.begin() + 2048 + 12);
    w.replace = {0x11, 0x22, 0x33, 0x44};
    s.plan.writes.push_back(w);
    s.user_write_sectors[lba + 1].push_back(0);
    psx_native_bios_set_disc_file_reader(psx_mod_read_disc_file);

    const std::string name = "cdrom:\\" + disc.exe_name + ";1";
    std::memcpy(ram + 0x100000, name.c_str(), name.size() + 1);
    ctx.gpr[PSX_REG_A0] = 0x80100000u;
    ctx.gpr[PSX_REG_A1] = 0x801FFF00u;
    ctx.gpr[PSX_REG_A2] = 0;
    ASSERT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x51), 2);
    EXPECT_EQ(ctx.pc, disc.program.entry);
    const uint32_t at = disc.program.load & 0x1FFFFFu;
    const uint8_t patched[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(std::memcmp(ram + at + 8, patched, 4), 0);
    EXPECT_EQ(std::memcmp(ram + at, disc.exe.data() + 2048, 8), 0);
    EXPECT_EQ(std::memcmp(ram + at + 12, disc.exe.data() + 2060, 64), 0);
}

}  // namespace
}  // namespace Tamarind::test
