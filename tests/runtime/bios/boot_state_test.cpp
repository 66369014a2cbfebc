// The machine-state image: a machine saved mid-run and restored into a fresh
// process runs on exactly as the original; damaged, foreign and mismatched
// images are refused and leave the machine as it was; the format's details.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/process.h"
#include "psx_cycles.h"
#include "runtime/bios/boot_state.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/ram_size.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/interp/fntrace.h"
#include "runtime/core/video_timing.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/spu/spu.h"
#include "state_machine.h"
#include "support/temp_dir.h"

namespace {

using Tamarind::test::kStateBios;
using Tamarind::test::kStateEntry;
using Tamarind::test::StateMachine;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

uint32_t get32(const Bytes& b, size_t o) {
    uint32_t v;
    std::memcpy(&v, b.data() + o, 4);
    return v;
}
void put32(Bytes& b, size_t o, uint32_t v) { std::memcpy(b.data() + o, &v, 4); }
uint64_t get64(const Bytes& b, size_t o) {
    uint64_t v;
    std::memcpy(&v, b.data() + o, 8);
    return v;
}

using Sec = Tamarind::test::ImageSection;

// The image's header words and its sections, the digests left out.
struct Parsed {
    Bytes header;
    std::vector<Sec> secs;
};

Parsed parse(const Bytes& img) {
    return {Bytes(img.begin(), img.begin() + 36), Tamarind::test::image_sections(img.data(), img.size())};
}

// Writes the sections back with a correct count and fresh digests: a test
// edits one thing and only that thing is wrong.
Bytes rebuild(const Parsed& p) { return Tamarind::test::seal_image(p.header.data(), p.secs); }

Sec* find(Parsed& p, uint32_t id) {
    for (Sec& s : p.secs)
        if (s.id == id) return &s;
    return nullptr;
}

Bytes read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The id of the first section in which two raw images differ, for messages.
std::string first_difference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    const Parsed pa = parse(a), pb = parse(b);
    if (pa.header != pb.header) return "header";
    for (size_t i = 0; i < pa.secs.size(); ++i) {
        if (pa.secs[i].payload != pb.secs[i].payload) {
            size_t k = 0;
            while (pa.secs[i].payload[k] == pb.secs[i].payload[k]) ++k;
            return "section " + std::to_string(pa.secs[i].id) + " at byte " + std::to_string(k);
        }
    }
    return "none";
}

constexpr uint64_t kBefore = 40000;  // instructions before the save
constexpr uint64_t kAfter = 60000;   // and after it, in both machines

class BootState : public ::testing::Test {
protected:
    void SetUp() override {
        m.reset();
        cwd = std::make_unique<Tamarind::test::ScopedCwd>(dir.path());
    }
    void TearDown() override {
        boot_state_set_disc_source(nullptr);
        std::free(raw_buf);
        cwd.reset();
        m.release();
    }

    // The whole machine with the CPU context (registers, and timing relative
    // to now), to show a refused load changed nothing.
    Bytes fingerprint() { return m.raw_image(); }

    // A damaged image and what it is.
    struct Refused {
        std::string what;
        Bytes image;
    };
    // Each image is refused with a reason holding `reason_part` and the
    // machine still matches `before`.
    void expect_refused(const std::vector<Refused>& cases, const Bytes& before, const std::string& reason_part) {
        for (const Refused& c : cases) {
            EXPECT_EQ(boot_state_load_buffer(c.image.data(), c.image.size(), kStateBios, kStateEntry, &m.ctx), 0)
                << c.what;
            EXPECT_STRNE(boot_state_last_error(), "") << c.what;
            EXPECT_NE(std::string(boot_state_last_error()).find(reason_part), std::string::npos)
                << c.what << ": " << boot_state_last_error();
            ASSERT_TRUE(fingerprint() == before) << c.what << " changed the machine";
        }
    }

    // One raw capture into raw_buf, which copied this many VRAM rows,
    // incrementally or not.
    void capture_raw(uint32_t rows, uint32_t incremental) {
        ASSERT_EQ(boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &raw_buf, &raw_cap, &raw_size), 1);
        EXPECT_EQ(boot_state_last_vram_dirty_rows(), rows);
        EXPECT_EQ(boot_state_last_vram_incremental(), incremental);
    }
    uint8_t* raw_buf = nullptr;
    uint64_t raw_cap = 0, raw_size = 0;

    StateMachine m;
    Tamarind::test::TempDir dir;
    std::unique_ptr<Tamarind::test::ScopedCwd> cwd;
};

// The other half of the round trip, run by RoundTripIntoAFreshProcess in a
// child process whose working folder holds "mid.state": it restores the
// image into its fresh machine, runs on and writes "after.state".
TEST(BootStateChild, DISABLED_RestoreRunAndSave) {
    StateMachine m;
    m.reset_empty();
    ASSERT_EQ(boot_state_load("mid.state", kStateBios, kStateEntry, &m.ctx), 1) << boot_state_last_error();
    m.resync_after_load();
    ASSERT_TRUE(m.run(kAfter));
    const Bytes after = m.raw_image();
    ASSERT_FALSE(after.empty());
    std::ofstream("after.state", std::ios::binary).write(reinterpret_cast<const char*>(after.data()),
                                                         static_cast<std::streamsize>(after.size()));
    m.release();
}

TEST_F(BootState, RoundTripIntoAFreshProcess) {
    ASSERT_TRUE(m.start(kBefore));
    ASSERT_EQ(boot_state_save(&m.ctx, kStateBios, kStateEntry, "mid.state"), 1);
    ASSERT_TRUE(m.run(kAfter));
    const Bytes original = m.raw_image();
    ASSERT_FALSE(original.empty());

    const auto self = fs::read_symlink("/proc/self/exe").string();
    Tamarind::platform::ProcessOptions opt;
    opt.working_dir = dir.path();
    const auto r = Tamarind::platform::run_process(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=BootStateChild.DISABLED_RestoreRunAndSave"}, opt);
    ASSERT_TRUE(r.succeeded()) << Tamarind::platform::describe(r) << r.out << r.err;
    const Bytes restored = read_file(dir.path() / "after.state");
    EXPECT_TRUE(restored == original) << "first difference: " << first_difference(original, restored);

    // The same within this process, from the in-memory forms as well.
    const Bytes mid = read_file(dir.path() / "mid.state");
    for (int round = 0; round < 2; ++round) {
        m.reset_empty();
        ASSERT_EQ(m.load(mid), 1) << boot_state_last_error();
        ASSERT_TRUE(m.run(kAfter));
        const Bytes again = m.raw_image();
        EXPECT_TRUE(again == original) << "round " << round << ": " << first_difference(original, again);
    }
}

// The image carries whether the game has started: loading it sets the flag
// back, and a start that the load brings calls the game-load hook once.
int g_game_load_calls = 0;
TEST_F(BootState, TheImageCarriesWhetherTheGameHasStarted) {
    ASSERT_TRUE(m.start(kBefore));
    fntrace_restore_game_started(1);
    const Bytes started = m.image();
    fntrace_restore_game_started(0);
    const Bytes waiting = m.image();
    g_game_load_calls = 0;
    g_fntrace_game_load_hook = [] { ++g_game_load_calls; };
    ASSERT_EQ(m.load(started), 1) << boot_state_last_error();
    EXPECT_EQ(fntrace_is_game_started(), 1);
    EXPECT_EQ(g_game_load_calls, 1);
    ASSERT_EQ(m.load(started), 1) << boot_state_last_error();
    EXPECT_EQ(g_game_load_calls, 1) << "already started: no second call";
    ASSERT_EQ(m.load(waiting), 1) << boot_state_last_error();
    EXPECT_EQ(fntrace_is_game_started(), 0);
    g_fntrace_game_load_hook = nullptr;
}

// The file form, the growing buffer and the raw capture hold the same
// machine: each restores to the same state.
TEST_F(BootState, EveryWriteModeRestoresTheSameMachine) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes want = m.raw_image();
    const Bytes packed = m.image();
    ASSERT_EQ(boot_state_save(&m.ctx, kStateBios, kStateEntry, "s.state"), 1);
    EXPECT_EQ(read_file(dir.path() / "s.state"), packed);
    EXPECT_LT(packed.size(), want.size() / 4);

    uint8_t* reuse = nullptr;
    uint64_t cap = 0, size = 0;
    ASSERT_EQ(boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &reuse, &cap, &size), 1);
    const Bytes captured(reuse, reuse + size);
    std::free(reuse);
    EXPECT_EQ(cap % (64 * 1024), 0u);

    for (const Bytes* img : {&packed, &captured, &want}) {
        m.reset_empty();
        ASSERT_EQ(m.load(*img), 1) << boot_state_last_error();
        EXPECT_TRUE(m.raw_image() == want) << first_difference(want, m.raw_image());
    }
}

// Each damaged or foreign image is refused with a reason, and the machine
// (every section of its state and the CPU context) is exactly as before.
TEST_F(BootState, DamagedAndForeignImagesAreRefusedAndChangeNothing) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes good = m.image();
    const Bytes raw = m.raw_image();
    ASSERT_TRUE(m.run(5000));  // the machine moves on from the saved state
    ASSERT_TRUE(m.run_to_loop_top());
    const Bytes before = fingerprint();

    std::vector<Refused> cases;
    for (size_t n : {size_t{0}, size_t{10}, size_t{35}, size_t{36}, size_t{52}, good.size() / 2, good.size() - 1}) {
        cases.push_back({"truncated to " + std::to_string(n), Bytes(good.begin(), good.begin() + n)});
    }
    for (size_t word = 0; word < 9; ++word) {
        Bytes b = good;
        b[4 * word] ^= 0x10;
        cases.push_back({"header word " + std::to_string(word) + " changed", b});
    }
    {
        Bytes b = good;
        put32(b, 4, BOOT_STATE_VERSION_MODS + 1);  // a newer image
        cases.push_back({"newer version", b});
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        png.resize(4096, 0x42);
        cases.push_back({"foreign file", png});
        Bytes other(good.size(), 0);
        for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i * 131 + 7);
        cases.push_back({"noise", other});
        // A whole state with anything after its end is not that state.
        for (const Bytes* img : {&good, &raw}) {
            for (size_t extra : {size_t{1}, size_t{16}, size_t{4096}}) {
                Bytes b = *img;
                b.resize(b.size() + extra, 0);
                cases.push_back({std::to_string(extra) + " byte(s) after the end", b});
            }
        }
    }
    // A flipped byte in each section, stored and compressed forms alike,
    // the digests included.
    for (const Bytes* img : {&good, &raw}) {
        size_t pos = 36;
        for (uint32_t i = 0; i < get32(*img, 28); ++i) {
            const size_t len = get64(*img, pos + 8);
            for (size_t at : {pos + 3, pos + 16 + len / 2, pos + 16 + len - 1}) {
                Bytes b = *img;
                b[at] ^= 0x01;
                cases.push_back({std::string(img == &good ? "file" : "raw") + " section " +
                                     std::to_string(get32(*img, pos)) + " byte " + std::to_string(at - pos),
                                 b});
            }
            pos += 16 + len;
        }
    }
    // Wrong section sizes with the digests made right again: the section's
    // own test refuses them. (The movie decoder's block may carry trailing
    // bytes by its own design.)
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 16u, 18u, 20u, 21u, 23u}) {
        Parsed p = parse(raw);
        Sec* s = find(p, id);
        ASSERT_NE(s, nullptr) << id;
        s->payload.push_back(0);
        if (id == 14) s->payload.resize(s->payload.size() + 3 + 4 * 4096);  // a multiple of 4, too long
        cases.push_back({"section " + std::to_string(id) + " one byte long", rebuild(p)});
    }
    {
        Parsed p = parse(raw);
        p.secs.erase(p.secs.begin() + 1);  // main RAM gone
        cases.push_back({"required section missing", rebuild(p)});
        Parsed q = parse(raw);
        q.secs.push_back(q.secs[0]);
        cases.push_back({"CPU section twice", rebuild(q)});
        Parsed g = parse(raw);
        put32(find(g, BOOT_STATE_SEC_GPU)->payload, 140, 9);  // a GP0 state that does not exist
        cases.push_back({"GPU block out of range", rebuild(g)});
        Parsed d = parse(raw);
        put32(find(d, BOOT_STATE_SEC_LOAD_DELAY)->payload, 32, 1);  // armed into r0
        cases.push_back({"load delay armed into r0", rebuild(d)});
        Parsed n = parse(raw);
        n.secs.clear();
        cases.push_back({"no sections but the digests", rebuild(n)});
    }

    expect_refused(cases, before, "");
    // The undamaged images still load.
    EXPECT_EQ(m.load(good), 1) << boot_state_last_error();
    EXPECT_STREQ(boot_state_last_error(), "");
}

TEST_F(BootState, HeaderChecksNameEveryCause) {
    const Bytes good = m.image();
    char reason[256];
    EXPECT_EQ(boot_state_check_buffer(good.data(), good.size(), kStateBios, kStateEntry, reason, sizeof reason), 1);
    EXPECT_STREQ(reason, "");

    Bytes b = good;
    EXPECT_EQ(boot_state_check_buffer(b.data(), b.size(), kStateBios + 1, kStateEntry, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "bios=0BADB105(want 0BADB106)");
    EXPECT_EQ(boot_state_check_buffer(b.data(), b.size(), kStateBios + 1, kStateEntry, nullptr, 0), 0);
    char tiny[1];
    EXPECT_EQ(boot_state_check_buffer(b.data(), b.size(), kStateBios + 1, kStateEntry, tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");

    put32(b, 0, 0x12345678u);
    put32(b, 4, 3);
    EXPECT_EQ(boot_state_check_buffer(b.data(), b.size(), kStateBios, kStateEntry, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "magic=12345678(want 50535842),version=3(want 13..14)");
    char cut[20];
    EXPECT_EQ(boot_state_check_buffer(b.data(), b.size(), kStateBios, kStateEntry, cut, sizeof cut), 0);
    EXPECT_STREQ(cut, "magic=12345678(want");

    EXPECT_EQ(boot_state_check_buffer(good.data(), 35, kStateBios, kStateEntry, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "missing_or_truncated");
    EXPECT_EQ(boot_state_check_buffer(good.data(), BOOT_STATE_MAX_BYTES + 1ull, kStateBios, kStateEntry, reason,
                                      sizeof reason),
              0);
    EXPECT_STREQ(reason, "too_large");

    // A 2 MiB image offered to a machine running with 8 MiB.
    psx_mod_set_main_ram_8mb(1);
    psx_ram_apply_size_request();
    EXPECT_EQ(boot_state_check_buffer(good.data(), good.size(), kStateBios, kStateEntry, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "main_ram=2MiB(want 8MiB)");
    psx_ram_reset_size_request();
    psx_ram_apply_size_request();
}

TEST_F(BootState, FormatOfTheWrittenImage) {
    const Bytes img = m.image();
    EXPECT_EQ(get32(img, 0), BOOT_STATE_MAGIC);
    EXPECT_EQ(get32(img, 4), 13u);
    EXPECT_EQ(get32(img, 8), kStateBios);
    EXPECT_EQ(get32(img, 12), kStateEntry);
    EXPECT_EQ(get32(img, 20), 40u);
    EXPECT_EQ(get32(img, 24), 19u);
    EXPECT_EQ(get32(img, 28), 21u);  // 20 sections and the digests
    const std::vector<uint32_t> order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 14, 18, 21, 20, 23, 32};
    size_t pos = 36;
    for (uint32_t id : order) {
        ASSERT_EQ(get32(img, pos), id);
        const uint64_t len = get64(img, pos + 8);
        // Sections of 256 bytes or more are compressed in file images; the
        // digests are always stored.
        const uint32_t flag = get32(img, pos + 4);
        const uint64_t stored = flag ? get32(img, pos + 16) : len;
        EXPECT_EQ(flag, (id != 32 && stored >= 256) ? 1u : 0u) << "section " << id << " of " << stored;
        pos += 16 + len;
    }
    EXPECT_EQ(pos, img.size());

    // Raw captures store everything; unknown and reserved sections are
    // ignored, bytes after the last section refuse the image.
    const Bytes raw = m.raw_image();
    EXPECT_EQ(get32(raw, 36 + 4), 0u);
    Parsed p = parse(raw);
    p.secs.insert(p.secs.begin() + 3, Sec{40, 0, Bytes(7, 0xEE)});
    p.secs.insert(p.secs.begin() + 5, Sec{25, 0, Bytes(3, 0xEE)});
    Bytes extra = rebuild(p);
    Bytes tail = extra;
    tail.insert(tail.end(), {1, 2, 3, 4, 5});
    m.reset_empty();
    EXPECT_EQ(m.load(tail), 0);
    EXPECT_STREQ(boot_state_last_error(), "5 byte(s) after the state's end");
    ASSERT_EQ(m.load(extra), 1) << boot_state_last_error();
    EXPECT_TRUE(m.raw_image() == raw);

    // A version-14 image needs the mod snapshot; without providers the
    // version-13 image loads without it.
    Parsed v = parse(raw);
    put32(v.header, 4, 14);
    const Bytes v14 = rebuild(v);
    EXPECT_EQ(m.load(v14), 0);
    EXPECT_NE(std::string(boot_state_last_error()).find("mod snapshot"), std::string::npos) << boot_state_last_error();
}

// A savestate says which disc it was made on, in its first section (the
// head of the file is enough to read it): loaded on another disc it is
// refused with a reason a player reads, and the machine is left as it was.
// Images that name no disc (older states, the per-frame raw images) load on
// any disc.
const char* s_disc_text = "";
const char* disc_text() { return s_disc_text; }

TEST_F(BootState, AStateOfAnotherDiscIsRefusedWithTheReason) {
    boot_state_set_disc_source(disc_text);
    s_disc_text = "TEST_000.01|aaaa";
    const Bytes made = m.image();
    const Bytes raw = m.raw_image();
    char named[200];
    ASSERT_EQ(boot_state_image_disc(made.data(), 256, named, sizeof named), 1);
    EXPECT_STREQ(named, "TEST_000.01|aaaa");
    EXPECT_EQ(get32(made, 36), uint32_t{BOOT_STATE_SEC_DISC}) << "first after the header";
    EXPECT_EQ(boot_state_image_disc(raw.data(), raw.size(), named, sizeof named), 0);
    s_disc_text = "";
    const Bytes old = m.image();  // made where no disc was known, as states were before
    EXPECT_EQ(boot_state_image_disc(old.data(), old.size(), named, sizeof named), 0);

    struct Case {
        const char* mounted;
        const char* refusal;  // "" when it loads
    };
    const Case cases[] = {
        {"TEST_000.01|aaaa", ""},
        {"", ""},  // no disc known here: nothing to compare
        {"TEST_000.02|bbbb", "This state was made on another disc (TEST_000.01), not on TEST_000.02"},
        {"TEST_000.01|cccc", "This state was made on another image of TEST_000.01 whose tracks differ from this one's"},
        {"|dddd", "This state was made on another disc (TEST_000.01), not on a disc without a boot serial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mounted);
        s_disc_text = c.mounted;
        const Bytes before = fingerprint();
        EXPECT_EQ(m.load(made), c.refusal[0] ? 0 : 1) << boot_state_last_error();
        EXPECT_STREQ(boot_state_disc_refusal(), c.refusal);
        if (c.refusal[0]) {
            EXPECT_TRUE(fingerprint() == before) << "the refused state changed the machine";
        }
        EXPECT_EQ(m.load(old), 1) << "a state that names no disc: " << boot_state_last_error();
        EXPECT_EQ(m.load(raw), 1) << boot_state_last_error();
        EXPECT_STREQ(boot_state_disc_refusal(), "");
    }
}

// The disc section is read where the writer puts it, first after the header;
// a copy anywhere else is skipped like an unknown id, and not refused as a
// second copy.
TEST_F(BootState, ADiscSectionAnywhereButFirstIsSkipped) {
    boot_state_set_disc_source(disc_text);
    s_disc_text = "TEST_000.01|aaaa";
    Parsed p = parse(m.image());
    ASSERT_EQ(p.secs.front().id, uint32_t{BOOT_STATE_SEC_DISC});
    Sec other = p.secs.front();
    const std::string elsewhere = "TEST_000.02|bbbb";
    other.payload.assign(elsewhere.begin(), elsewhere.end());
    p.secs.push_back(other);
    EXPECT_EQ(m.load(rebuild(p)), 1) << boot_state_last_error();
    // Moved from the front, it is no longer the state's disc: nothing is compared.
    p.secs.erase(p.secs.begin());
    s_disc_text = "TEST_000.03|cccc";
    EXPECT_EQ(m.load(rebuild(p)), 1) << boot_state_last_error();
    EXPECT_STREQ(boot_state_disc_refusal(), "");
    s_disc_text = "";
    boot_state_set_disc_source(nullptr);
}

// A state records the digest of its disc's first sectors and boot file too:
// a disc without a boot serial, or one with the same serial and the same
// tracks, is told apart by its data. A state made before the digest was
// recorded (serial and tracks only, as above) still loads on its disc.
TEST_F(BootState, AStateOfAnotherDiscWithTheSameTracksIsRefused) {
    boot_state_set_disc_source(disc_text);
    struct Case {
        const char* made_on;
        const char* mounted;
        const char* refusal;  // "" when it loads
    };
    const Case cases[] = {
        {"|aaaa|c1", "|aaaa|c1", ""},
        {"|aaaa|c1", "|aaaa|c2",
         "This state was made on another disc without a boot serial: its tracks are the same as this one's, its data "
         "is not"},
        {"TEST-00001|aaaa|c1", "TEST-00001|aaaa|c2",
         "This state was made on another image of TEST-00001 whose data differs from this one's"},
        {"TEST-00001|aaaa|c1", "TEST-00001|bbbb|c1",
         "This state was made on another image of TEST-00001 whose tracks differ from this one's"},
        {"TEST-00001|aaaa|c1", "TEST-00002|aaaa|c1",
         "This state was made on another disc (TEST-00001), not on TEST-00002"},
        {"|aaaa", "|aaaa|c2", ""},  // made before the digest was recorded
        {"TEST-00001|aaaa", "TEST-00001|aaaa|c2", ""},
        {"|aaaa", "|bbbb|c2", "This state was made on another image of a disc without a boot serial whose tracks "
                             "differ from this one's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.made_on) + " on " + c.mounted);
        s_disc_text = c.made_on;
        const Bytes made = m.image();
        s_disc_text = c.mounted;
        const Bytes before = fingerprint();
        EXPECT_EQ(m.load(made), c.refusal[0] ? 0 : 1) << boot_state_last_error();
        EXPECT_STREQ(boot_state_disc_refusal(), c.refusal);
        if (c.refusal[0]) {
            EXPECT_TRUE(fingerprint() == before) << "the refused state changed the machine";
        }
    }
}

TEST_F(BootState, ModMemoryInUseAddsItsSection) {
    mod_memory_used = 64;
    mod_memory[5] = 0x5A;
    const Bytes img = m.raw_image();
    EXPECT_EQ(get32(img, 28), 22u);
    Parsed p = parse(img);
    ASSERT_NE(find(p, BOOT_STATE_SEC_MOD_MEMORY), nullptr);
    EXPECT_EQ(p.secs[3].id, static_cast<uint32_t>(BOOT_STATE_SEC_MOD_MEMORY));
    mod_memory[5] = 0;
    ASSERT_EQ(m.load(img), 1) << boot_state_last_error();
    EXPECT_EQ(mod_memory[5], 0x5A);
    // A machine whose arenas are laid out otherwise refuses it.
    mod_memory_used = 128;
    EXPECT_EQ(m.load(img), 0);
    mod_memory_used = 0;
}

// Mod snapshot providers: their blob travels as section 22 of a version-14
// image, is checked before anything is applied, read back and announced.
struct FakeMods {
    static inline uint32_t state = 0, cookie = 0;
    static inline int reads = 0, notes = 0;
    static BootStateModSnapshot providers() {
        BootStateModSnapshot p{};
        p.ready = [] { return 1; };
        p.capture = [](uint8_t** blob, size_t* len) {
            *blob = static_cast<uint8_t*>(std::malloc(4));
            std::memcpy(*blob, &state, 4);
            *len = 4;
            return 1;
        };
        p.layout_cookie = [] { return cookie; };
        p.layout_cookie_matches = [](uint32_t c) { return c == cookie ? 1 : 0; };
        p.validate = [](const uint8_t* b, size_t n) { return n == 4 && b[3] == 0 ? 1 : 0; };
        p.read = [](const uint8_t* b, size_t) {
            std::memcpy(&state, b, 4);
            ++reads;
            return 1;
        };
        p.notify_loaded = [](const uint8_t*, size_t) { ++notes; };
        return p;
    }
};

TEST_F(BootState, ModSnapshotTravelsInItsOwnSection) {
    FakeMods::state = 0x00ABCDEFu, FakeMods::cookie = 0x77u, FakeMods::reads = FakeMods::notes = 0;
    const BootStateModSnapshot p = FakeMods::providers();
    boot_state_set_mod_snapshot(&p);
    psx_guest_cycle_scale_set(2);
    const Bytes img = m.image();
    EXPECT_EQ(get32(img, 4), 14u);
    EXPECT_EQ(get32(img, 28), 23u);  // 20, the cycle scale, the mod snapshot and the digests
    Parsed parsed = parse(img);
    EXPECT_EQ(parsed.secs.back().id, static_cast<uint32_t>(BOOT_STATE_SEC_MOD_SNAPSHOT));

    FakeMods::state = 5;
    ASSERT_EQ(m.load(img), 1) << boot_state_last_error();
    EXPECT_EQ(FakeMods::state, 0x00ABCDEFu);
    EXPECT_EQ(FakeMods::notes, 1);
    EXPECT_EQ(boot_state_load_buffer_quiet(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx), 1);
    EXPECT_EQ(FakeMods::notes, 1);  // the quiet load tells no one

    // A blob its providers refuse, and a registry laid out otherwise.
    parsed.secs.back().payload[3] = 1;
    const int reads = FakeMods::reads;
    EXPECT_EQ(m.load(rebuild(parsed)), 0);
    EXPECT_EQ(FakeMods::reads, reads);
    FakeMods::cookie = 0x78u;
    char reason[128];
    EXPECT_EQ(boot_state_check_buffer(img.data(), img.size(), kStateBios, kStateEntry, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "enhancement_memory_layout_or_execution_profile_or_host_provider");
    boot_state_set_mod_snapshot(nullptr);
}

// Every load reports how long it took, the quiet form too (it only keeps
// the mod runtime out of it); a load that is refused and put back reports
// no timing of its own.
TEST_F(BootState, EveryLoadFormReportsItsTiming) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes img = m.image();
    auto accept = [](uint32_t) { return 1; };
    auto refuse = [](uint32_t) { return 0; };
    const struct {
        const char* name;
        std::function<int()> load;
        int result;
        bool timed;
    } cases[] = {
        {"plain", [&] { return boot_state_load_buffer(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx); }, 1,
         true},
        {"checked",
         [&] { return boot_state_load_buffer_checked(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx, accept); },
         1, true},
        {"quiet", [&] { return boot_state_load_buffer_quiet(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx); },
         1, true},
        {"refused pc",
         [&] { return boot_state_load_buffer_checked(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx, refuse); },
         0, false},
    };
    const std::string want = "savestate: load_timing read=0.0 inflate=";
    const std::string size = "(file=" + std::to_string(img.size()) + ")";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const int r = c.load();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.result);
        const size_t at = err.find(want);
        EXPECT_EQ(at != std::string::npos, c.timed) << err;
        if (c.timed && at != std::string::npos) {
            EXPECT_NE(err.find(size, at), std::string::npos) << err;
        }
    }
}

// The resume-PC callback refuses after the image was applied: the machine
// is put back as it was.
TEST_F(BootState, RefusedResumePcPutsTheMachineBack) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes img = m.image();
    ASSERT_TRUE(m.run(3000));
    ASSERT_TRUE(m.run_to_loop_top());
    const Bytes before = fingerprint();
    static uint32_t seen;
    seen = 0;
    auto refuse = [](uint32_t pc) {
        seen = pc;
        return 0;
    };
    EXPECT_EQ(boot_state_load_buffer_checked(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx, refuse), 0);
    EXPECT_EQ(seen, StateMachine::kLoop);
    const Bytes after = fingerprint();
    EXPECT_TRUE(after == before) << first_difference(before, after);
    auto accept = [](uint32_t) { return 1; };
    EXPECT_EQ(boot_state_load_buffer_checked(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx, accept), 1);
}

// The CPU's pending-result deadlines are stored as what was left of them;
// they are counted from the restored cycle counter even in an image that
// places their section before the counter's.
TEST_F(BootState, CpuTimingCountsFromTheRestoredCycleCounterWhereverItsSectionStands) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes img = m.image();
    Parsed p = parse(img);
    size_t cycles = p.secs.size(), timing = p.secs.size();
    for (size_t i = 0; i < p.secs.size(); ++i) {
        if (p.secs[i].id == 6) cycles = i;
        if (p.secs[i].id == 20) timing = i;
    }
    ASSERT_LT(cycles, timing);
    const Sec moved = p.secs[timing];
    p.secs.erase(p.secs.begin() + static_cast<long>(timing));
    p.secs.insert(p.secs.begin() + static_cast<long>(cycles), moved);
    const Bytes reordered = rebuild(p);

    ASSERT_TRUE(m.run(3000));
    ASSERT_EQ(boot_state_load_buffer_quiet(img.data(), img.size(), kStateBios, kStateEntry, &m.ctx), 1);
    const uint64_t now = psx_cycle_count, gte = m.ctx.gte_ready_cycle, muldiv = m.ctx.muldiv_ready_cycle;
    ASSERT_TRUE(m.run(3000));
    ASSERT_NE(psx_cycle_count, now);
    ASSERT_EQ(boot_state_load_buffer_quiet(reordered.data(), reordered.size(), kStateBios, kStateEntry, &m.ctx), 1);
    EXPECT_EQ(psx_cycle_count, now);
    EXPECT_EQ(m.ctx.gte_ready_cycle, gte);
    EXPECT_EQ(m.ctx.muldiv_ready_cycle, muldiv);
}

// Values no running machine holds, with the digests made right again: the
// CPU timing's register and counter indexes above 32, and a CD audio ring
// longer than the ring or whose frame count disagrees with its length.
TEST_F(BootState, TimingIndexesAndCdAudioFramesOutsideTheMachineAreRefused) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes raw = m.raw_image();
    ASSERT_TRUE(m.run(5000));
    ASSERT_TRUE(m.run_to_loop_top());
    const Bytes before = fingerprint();
    std::vector<Refused> cases;
    for (size_t at : {size_t{41}, size_t{42}, size_t{43}}) {
        Parsed p = parse(raw);
        find(p, BOOT_STATE_SEC_CPU_TIMING)->payload[at] = 33;
        cases.push_back({"CPU timing byte " + std::to_string(at) + " = 33", rebuild(p)});
    }
    {
        Parsed p = parse(raw);
        Sec* cd = find(p, BOOT_STATE_SEC_SPU_CD);
        cd->payload.assign(4 + 4ull * (SPU_CD_RING_FRAMES + 1), 0);
        put32(cd->payload, 0, SPU_CD_RING_FRAMES + 1);
        cases.push_back({"CD audio ring one frame longer than the ring", rebuild(p)});
        Parsed q = parse(raw);
        Sec* short_ring = find(q, BOOT_STATE_SEC_SPU_CD);
        short_ring->payload.assign(12, 0);
        put32(short_ring->payload, 0, 1);  // one frame, two frames of bytes
        cases.push_back({"CD audio frame count and length disagree", rebuild(q)});
    }
    expect_refused(cases, before, "bad length");
    EXPECT_EQ(m.load(raw), 1) << boot_state_last_error();
}

// A count of cycles since the vertical blank of eleven periods or more is
// none this machine holds (a blank a card transfer holds back is raised once
// ten periods pass without progress); loaded, it would raise a blank, and
// run a host frame, for every one of its periods at once. It is refused as
// any bad field is; one cycle less loads.
TEST_F(BootState, ACountSinceTheVerticalBlankPastTheHoldBackIsRefused) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes raw = m.raw_image();
    ASSERT_TRUE(m.run(5000));
    ASSERT_TRUE(m.run_to_loop_top());
    const Bytes before = fingerprint();
    const uint32_t eleven = 11 * g_psx_vblank_cycles;
    auto with_count = [&](uint32_t count) {
        Parsed p = parse(raw);
        Sec* irq = find(p, BOOT_STATE_SEC_IRQ);
        EXPECT_EQ(irq->payload.size(), 12u);
        put32(irq->payload, 8, count);
        return rebuild(p);
    };
    expect_refused({{"eleven periods", with_count(eleven)}, {"all ones", with_count(0xFFFFFFFFu)}}, before,
                   "interrupt controller): bad length");
    const Bytes held = with_count(eleven - 1);
    EXPECT_EQ(boot_state_load_buffer(held.data(), held.size(), kStateBios, kStateEntry, &m.ctx), 1)
        << boot_state_last_error();
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), eleven - 1);
}

// A multiply, divide or GTE result is due some dozens of cycles after its
// instruction; one a vertical-blank period or more away is none this machine
// holds, and would stall the next instruction that reads it that long (up
// to 2^32 cycles, every device and frame stepped through at once). Each of
// the two distances is refused from a period on; one cycle less loads.
TEST_F(BootState, AResultDueAFrameOrMoreAwayIsRefused) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes raw = m.raw_image();
    ASSERT_TRUE(m.run(5000));
    ASSERT_TRUE(m.run_to_loop_top());
    auto with_distance = [&](size_t at, uint32_t cycles) {
        Parsed p = parse(raw);
        Sec* timing = find(p, BOOT_STATE_SEC_CPU_TIMING);
        EXPECT_EQ(timing->payload.size(), 48u);
        put32(timing->payload, at, cycles);
        return rebuild(p);
    };
    std::vector<Refused> cases;
    for (const size_t at : {size_t{0}, size_t{4}})  // the GTE's, then the multiplier's
        for (const uint32_t cycles : {g_psx_vblank_cycles, 0xFFFFFFFFu})
            cases.push_back({"byte " + std::to_string(at) + " = " + std::to_string(cycles), with_distance(at, cycles)});
    expect_refused(cases, fingerprint(), "CPU timing): bad length");
    for (const size_t at : {size_t{0}, size_t{4}}) {
        const Bytes near = with_distance(at, g_psx_vblank_cycles - 1);
        EXPECT_EQ(boot_state_load_buffer(near.data(), near.size(), kStateBios, kStateEntry, &m.ctx), 1)
            << boot_state_last_error();
        EXPECT_EQ((at == 0 ? m.ctx.gte_ready_cycle : m.ctx.muldiv_ready_cycle) - psx_cycle_count,
                  uint64_t{g_psx_vblank_cycles} - 1);
        ASSERT_EQ(m.load(raw), 1) << boot_state_last_error();
    }
}

// A card transfer that keeps making progress holds the vertical blank back
// for as long as it does, and a stalled one for ten more periods: the count
// of such a machine passes eleven periods, and its saved state loads with
// it. The same count without a transfer in flight is none a machine holds.
TEST_F(BootState, AStateSavedWhileACardTransferHoldsTheBlankLoads) {
    ASSERT_TRUE(m.start(kBefore));
    ASSERT_TRUE(m.run(5000));
    ASSERT_TRUE(m.run_to_loop_top());
    const uint32_t period = g_psx_vblank_cycles;
    const uint64_t raised = g_vblank_raise_count;
    mc_state = 5;  // a sector command under way
    interrupts_set_cycles_since_vblank(period - 1);
    for (int quarter = 0; quarter < 4 * 12; ++quarter) {
        sio_trace_seq++;  // a byte exchanged
        interrupts_advance_cycles(period / 4);
    }
    uint8_t* buffer = nullptr;
    size_t size = 0;
    ASSERT_EQ(boot_state_save_buffer(&m.ctx, kStateBios, kStateEntry, &buffer, &size), 1);
    const uint32_t held = interrupts_get_cycles_since_vblank();  // with what the save brought in
    ASSERT_GE(held, 12 * period);
    ASSERT_EQ(g_vblank_raise_count, raised) << "the transfer holds the blank back";
    const Bytes saved(buffer, buffer + size);
    std::free(buffer);
    mc_state = 0;
    interrupts_set_cycles_since_vblank(0);
    EXPECT_EQ(boot_state_load_buffer(saved.data(), saved.size(), kStateBios, kStateEntry, &m.ctx), 1)
        << boot_state_last_error();
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), held);
    EXPECT_EQ(mc_state, 5u);

    mc_state = 0;
    ASSERT_EQ(boot_state_save_buffer(&m.ctx, kStateBios, kStateEntry, &buffer, &size), 1);
    const Bytes idle(buffer, buffer + size);
    std::free(buffer);
    EXPECT_EQ(boot_state_load_buffer(idle.data(), idle.size(), kStateBios, kStateEntry, &m.ctx), 0);
    EXPECT_NE(std::string(boot_state_last_error()).find("interrupt controller): bad length"), std::string::npos)
        << boot_state_last_error();
    interrupts_set_cycles_since_vblank(0);
}

// Every form a state is taken in (a slot file, a buffer, a raw buffer for
// rollbacks, a rewind capture) loads when it was taken while a transfer held
// the blank, whether the transfer is the live one or one a port switch
// parked.
TEST_F(BootState, EveryFormOfStateTakenWhileACardTransferHoldsTheBlankLoads) {
    ASSERT_TRUE(m.start(kBefore));
    ASSERT_TRUE(m.run(5000));
    ASSERT_TRUE(m.run_to_loop_top());
    const uint32_t period = g_psx_vblank_cycles;
    const fs::path file = dir.path() / "held.state";
    const std::function<Bytes()> takers[] = {
        [&] { return m.image(); },
        [&] { return m.raw_image(); },
        [&] {
            uint8_t* buffer = nullptr;
            uint64_t capacity = 0, size = 0;
            EXPECT_EQ(boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &buffer, &capacity, &size), 1);
            const Bytes out(buffer, buffer + size);
            std::free(buffer);
            return out;
        },
        [&] {
            EXPECT_EQ(boot_state_save(&m.ctx, kStateBios, kStateEntry, file.c_str()), 1);
            return read_file(file);
        },
    };
    for (const bool parked : {false, true}) {
        for (size_t t = 0; t < std::size(takers); ++t) {
            SCOPED_TRACE((parked ? "parked transfer, form " : "live transfer, form ") + std::to_string(t));
            (parked ? mc_slots[1].state : mc_state) = 5;
            interrupts_set_cycles_since_vblank(period - 1);
            for (int quarter = 0; quarter < 4 * 12; ++quarter) {
                sio_trace_seq++;  // a byte exchanged
                interrupts_advance_cycles(period / 4);
            }
            const Bytes saved = takers[t]();
            const uint32_t held = interrupts_get_cycles_since_vblank();  // with what taking it brought in
            ASSERT_GE(held, 12 * period);
            ASSERT_FALSE(saved.empty());
            mc_state = 0;
            mc_slots[1].state = 0;
            interrupts_set_cycles_since_vblank(0);
            EXPECT_EQ(boot_state_load_buffer_checked(saved.data(), saved.size(), kStateBios, kStateEntry, &m.ctx,
                                                     nullptr),
                      1)
                << boot_state_last_error();
            EXPECT_EQ(interrupts_get_cycles_since_vblank(), held);
            EXPECT_EQ(parked ? mc_slots[1].state : mc_state, 5u);
            mc_state = 0;
            mc_slots[1].state = 0;
            interrupts_set_cycles_since_vblank(0);
        }
    }
}

// The farthest result a running machine waits for is the longest GTE
// command's (NCDT) or a divide's, at unity scale and less at every larger
// guest cycle scale the settings allow (1 to 64): a state saved right after
// either is issued loads with its distance.
TEST_F(BootState, AStateSavedRightAfterTheLongestResultsLoadsAtEveryScale) {
    ASSERT_TRUE(m.start(kBefore));
    ASSERT_TRUE(m.run(5000));
    ASSERT_TRUE(m.run_to_loop_top());
    for (uint32_t scale = 1; scale <= PSX_GCS_MAX_SCALE; ++scale) {
        psx_guest_cycle_scale_set(scale);
        psx_gte_set(&m.ctx, psx_gte_cmd_latency(0x16));
        psx_muldiv_set(&m.ctx, PSX_DIV_LATENCY);
        uint8_t* buffer = nullptr;
        size_t size = 0;
        ASSERT_EQ(boot_state_save_buffer(&m.ctx, kStateBios, kStateEntry, &buffer, &size), 1) << scale;
        const Bytes saved(buffer, buffer + size);
        std::free(buffer);
        const uint64_t gte = m.ctx.gte_ready_cycle - psx_cycle_count;
        const uint64_t muldiv = m.ctx.muldiv_ready_cycle - psx_cycle_count;
        ASSERT_LE(gte, 43u) << scale;
        ASSERT_LE(muldiv, uint64_t{PSX_DIV_LATENCY}) << scale;
        if (scale == 1) {
            EXPECT_EQ(gte, 43u);
            EXPECT_EQ(muldiv, uint64_t{PSX_DIV_LATENCY});
        }
        m.ctx.gte_ready_cycle = m.ctx.muldiv_ready_cycle = 0;
        ASSERT_EQ(boot_state_load_buffer(saved.data(), saved.size(), kStateBios, kStateEntry, &m.ctx), 1)
            << scale << ": " << boot_state_last_error();
        EXPECT_EQ(m.ctx.gte_ready_cycle - psx_cycle_count, gte) << scale;
        EXPECT_EQ(m.ctx.muldiv_ready_cycle - psx_cycle_count, muldiv) << scale;
    }
    psx_guest_cycle_scale_set(1);
}

TEST_F(BootState, RawCapturesCopyOnlyDrawnRows) {
    gpu_vram_dirty_set_tracking(1);
    capture_raw(512, 0);
    capture_raw(0, 1);
    ASSERT_TRUE(m.run(200));  // fills 16 x 16 blocks in rows 0..15
    capture_raw(16, 1);
    const Bytes incremental(raw_buf, raw_buf + raw_size);
    gpu_vram_dirty_set_tracking(0);
    EXPECT_TRUE(m.raw_image() == incremental);

    uint64_t no_cap = 7, size = 0;
    EXPECT_EQ(boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, nullptr, &no_cap, &size), 0);
}

// The buffer and its capacity travel as a pair: a buffer with no capacity or a
// capacity with no buffer is refused and both are left as they were.
TEST_F(BootState, ARawCaptureRefusesABufferAndCapacityThatDisagree) {
    ASSERT_TRUE(m.start(kBefore));
    uint8_t held[16] = {};
    struct Case {
        uint8_t* buffer;
        uint64_t capacity;
    };
    for (const Case c : {Case{nullptr, 4096}, Case{held, 0}}) {
        uint8_t* buffer = c.buffer;
        uint64_t capacity = c.capacity, size = 99;
        EXPECT_EQ(boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &buffer, &capacity, &size), 0);
        EXPECT_EQ(buffer, c.buffer);
        EXPECT_EQ(capacity, c.capacity);
        EXPECT_EQ(size, 99u);
    }
    uint8_t* buffer = nullptr;
    uint64_t capacity = 0, size = 0;
    ASSERT_EQ(boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &buffer, &capacity, &size), 1);
    EXPECT_EQ(Bytes(buffer, buffer + size), m.raw_image());
    std::free(buffer);
}

// The per-frame captures (rewind, the capture ring) need no one to switch
// row tracking on: the first raw capture with the software renderer does,
// and copies everything; the next copies only the rows drawn since. A
// machine reset switches it off again.
TEST_F(BootState, RawCapturesOfTheSoftwareRendererTrackRowsByThemselves) {
    ASSERT_EQ(gr_backend(), 0);
    ASSERT_EQ(gpu_vram_dirty_tracking(), 0);
    capture_raw(512, 0);
    EXPECT_EQ(gpu_vram_dirty_tracking(), 1);
    capture_raw(0, 1);
    ASSERT_TRUE(m.run(200));  // fills 16 x 16 blocks in rows 0..15
    capture_raw(16, 1);
    Parsed image = parse(Bytes(raw_buf, raw_buf + raw_size));
    const Sec* pixels = find(image, BOOT_STATE_SEC_VRAM);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->payload.size(), 0x100000u);
    EXPECT_EQ(std::memcmp(pixels->payload.data(), gpu_get_vram(), 0x100000), 0);
    m.reset();
    EXPECT_EQ(gpu_vram_dirty_tracking(), 0);
}

// A write that fails keeps the previous file and leaves no temporary file;
// a save while the mod runtime cannot be captured writes nothing.
TEST_F(BootState, FailedWritesKeepThePreviousFile) {
    ASSERT_EQ(boot_state_save(&m.ctx, kStateBios, kStateEntry, "slot.state"), 1);
    const Bytes first = read_file(dir.path() / "slot.state");
    auto failing = [](BootStateTarget* t, void*) {
        const uint8_t half[3] = {1, 2, 3};
        t->buffer = static_cast<uint8_t*>(std::malloc(3));
        std::memcpy(t->buffer, half, 3);
        t->written = 3;
        return 0;
    };
    EXPECT_EQ(boot_state_write_file_atomic("slot.state", failing, nullptr), 0);
    BootStateModSnapshot busy{};
    busy.ready = [] { return 0; };
    boot_state_set_mod_snapshot(&busy);
    EXPECT_EQ(boot_state_save(&m.ctx, kStateBios, kStateEntry, "slot.state"), 0);
    EXPECT_EQ(boot_state_save(&m.ctx, kStateBios, kStateEntry, "other.state"), 0);
    boot_state_set_mod_snapshot(nullptr);
    EXPECT_EQ(read_file(dir.path() / "slot.state"), first);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"slot.state"});

    EXPECT_EQ(boot_state_load("missing.state", kStateBios, kStateEntry, &m.ctx), 0);
    EXPECT_STREQ(boot_state_last_error(), "missing missing.state");
    std::ofstream("short.state") << "tiny";
    EXPECT_EQ(boot_state_load("short.state", kStateBios, kStateEntry, &m.ctx), 0);
    EXPECT_STREQ(boot_state_last_error(), "bad size 4 for short.state");
}

// The one-shot capture armed for the game's first entry writes once.
TEST_F(BootState, BootCaptureWritesOnceWhenTheGameStarts) {
    boot_state_set_capture("boot.state", kStateBios, kStateEntry);
    ASSERT_NE(g_fntrace_boot_capture_hook, nullptr);
    g_fntrace_boot_capture_hook(&m.ctx);
    ASSERT_TRUE(fs::exists(dir.path() / "boot.state"));
    fs::remove(dir.path() / "boot.state");
    boot_state_trigger_capture(&m.ctx);
    EXPECT_FALSE(fs::exists(dir.path() / "boot.state"));
    boot_state_set_capture(std::string(600, 'a').c_str(), kStateBios, kStateEntry);  // too long: not armed
    boot_state_trigger_capture(&m.ctx);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A raw image is never compressed, so one longer than any image the reader
// takes is refused before its buffer is reserved: a per-frame ring would
// otherwise hold entries it can never restore.
TEST_F(BootState, ARawImageLongerThanTheReaderTakesIsNotWritten) {
    BootStateModSnapshot huge{};
    huge.ready = [] { return 1; };
    huge.capture = [](uint8_t** blob, size_t* len) {
        *len = BOOT_STATE_MAX_BYTES;
        *blob = static_cast<uint8_t*>(std::calloc(1, *len));
        return *blob ? 1 : 0;
    };
    uint8_t* buffer = nullptr;
    uint64_t capacity = 0, size = 0;
    EXPECT_EQ(boot_state_capture_raw(nullptr, kStateBios, kStateEntry, &buffer, &capacity, &size), 0);
    EXPECT_EQ(buffer, nullptr);  // no CPU context: nothing written
    boot_state_set_mod_snapshot(&huge);
    EXPECT_EQ(boot_state_capture_raw(&m.ctx, kStateBios, kStateEntry, &buffer, &capacity, &size), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(capacity, 0u);
    EXPECT_EQ(size, 0u);
    std::free(buffer);
    boot_state_set_mod_snapshot(nullptr);
}

// A state file is read only when it is a regular file; a folder in a slot's
// place is named as what it is, and a named pipe does not hold the load up.
TEST_F(BootState, AStateThatIsNoRegularFileIsNamedAsWhatItIs) {
    fs::create_directory(dir.path() / "folder.state");
    EXPECT_EQ(boot_state_load("folder.state", kStateBios, kStateEntry, &m.ctx), 0);
    EXPECT_STREQ(boot_state_last_error(), "folder.state is a folder, not a file");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.state").c_str(), 0600), 0);
    EXPECT_EQ(boot_state_load("pipe.state", kStateBios, kStateEntry, &m.ctx), 0);
    EXPECT_STREQ(boot_state_last_error(), "pipe.state is a named pipe, not a file");
}

// A load given no CPU context to restore into is refused before any section
// is applied, with its cause.
TEST_F(BootState, ALoadWithoutACpuContextChangesNothing) {
    ASSERT_TRUE(m.start(kBefore));
    const Bytes good = m.image();
    ASSERT_TRUE(m.run(5000));
    const Bytes before = fingerprint();
    testing::internal::CaptureStderr();
    EXPECT_EQ(boot_state_load_buffer(good.data(), good.size(), kStateBios, kStateEntry, nullptr), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(boot_state_last_error(), "no CPU context to restore into");
    EXPECT_NE(said.find("boot_state: reject \xE2\x80\x94 no CPU context to restore into\n"), std::string::npos) << said;
    EXPECT_TRUE(fingerprint() == before);
}

}  // namespace
