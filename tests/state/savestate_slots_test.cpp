// Savestate slot files: names and scopes, cross-disc lookups, thumbnails,
// the durable slot write and the one-time legacy move into BIOS folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "state/host_frame_state.h"
#include "state/replay_services.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"
#include "state/state_hooks.h"
#include "tests/runtime/bios/state_machine.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;
constexpr uint32_t kEntry = 0x80012ABCu;

class SavestateSlots : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        savestate_slots_reset_for_test();
        savestate_set_content_scope(nullptr);
    }
    static std::string name(unsigned slot, const char* ext = "pst") {
        char buf[SAVESTATE_NAME_MAX];
        return slot_file_path(slot, savestate_disc_scope(), ext, buf, sizeof buf) ? buf : "<fail:" + std::string(buf) + ">";
    }
    static void set_mtime(const std::string& path, time_t t) {
        utimbuf times{t, t};
        ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
    }
    TempDir dir_;
};

TEST_F(SavestateSlots, NamesCarryEntryDiscContentAndSlot) {
    EXPECT_EQ(name(0), "<fail:>") << "not configured";
    savestate_configure("", 1, kEntry, "zovirarodu", 0);
    EXPECT_EQ(name(3), "state_80012ABC_slot03.pst") << "empty root: working folder, no separator";
    EXPECT_EQ(name(11, "thumb"), "state_80012ABC_slot11.thumb");
    EXPECT_EQ(name(12, "hdres"), "state_80012ABC_quick.hdres");
    EXPECT_EQ(name(13), "<fail:>");
    EXPECT_EQ(name(~0u), "<fail:>") << "slots are unsigned";
    savestate_set_disc_scope(2);
    EXPECT_EQ(name(0), "state_80012ABC_disc2_slot00.pst");
    const std::string digest(64, 'a');
    EXPECT_EQ(savestate_set_content_scope(digest.c_str()), 1);
    EXPECT_EQ(name(12), "state_80012ABC_disc2_mods_" + digest + "_quick.pst");
    savestate_set_disc_scope(-4);
    EXPECT_EQ(savestate_disc_scope(), 0);
    EXPECT_EQ(savestate_set_content_scope(""), 1);
    EXPECT_EQ(name(1), "state_80012ABC_slot01.pst");

    char at_limit[SAVESTATE_NAME_MAX];
    ASSERT_EQ(slot_file_path(1, 2147483647, "pst", at_limit, sizeof at_limit), 1);
    EXPECT_STREQ(at_limit, "state_80012ABC_disc2147483647_slot01.pst") << "the largest disc number whole";

    char small[25];
    EXPECT_EQ(slot_file_path(3, 0, "pst", small, sizeof small), 0) << "26 bytes do not fit 25";
    EXPECT_STREQ(small, "");
    char exact[26];
    EXPECT_EQ(slot_file_path(3, 0, "pst", exact, sizeof exact), 1);
}

TEST_F(SavestateSlots, RootGetsABiosFolderWithTrailingSeparatorsDropped) {
    const std::string root = (dir_ / "states").string();
    savestate_configure((root + "//").c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_EQ(std::string(savestate_root_dir()), root);
    EXPECT_EQ(std::string(savestate_dir()), root + "/scph1001");
    EXPECT_TRUE(fs::is_directory(root + "/scph1001"));
    EXPECT_EQ(name(0), root + "/scph1001/state_80012ABC_slot00.pst");
    EXPECT_TRUE(fs::exists(root + "/.pst_bios_isolated"));

    savestate_slots_reset_for_test();
    const std::string plain = (dir_ / "a" / "b").string();
    savestate_configure(plain.c_str(), 1, kEntry, nullptr, 0);
    EXPECT_EQ(std::string(savestate_dir()), plain) << "no token: the root itself";
    EXPECT_EQ(std::string(savestate_root_dir()), "");
    EXPECT_TRUE(fs::is_directory(plain));
}

TEST_F(SavestateSlots, BadContentDigestFailsEveryNameAndCancelsTheQueue) {
    StateMachine m;
    ASSERT_TRUE(m.start(4000));
    savestate_anchor_reset();
    savestate_configure("", 1, kEntry, "", 0);
    ASSERT_EQ(savestate_request_anchor(), 1);
    std::string digest(64, '0');
    digest[10] = 'A';
    EXPECT_EQ(savestate_set_content_scope(digest.c_str()), 0);
    for (unsigned slot : {0u, 5u, 12u}) EXPECT_EQ(name(slot), "<fail:>") << slot;
    EXPECT_EQ(savestate_slot_exists(0), 0);
    savestate_poll(&m.ctx, m.pc);  // the kept checkpoint fires, but no anchor is written
    EXPECT_EQ(savestate_take_anchor(nullptr, nullptr, nullptr, nullptr), -1) << "the queued anchor failed";
    savestate_anchor_reset();

    for (const char* bad : {"abc", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg"}) {
        EXPECT_EQ(savestate_set_content_scope(bad), 0) << bad;
    }
    EXPECT_EQ(savestate_set_content_scope(std::string(65, 'a').c_str()), 0);
    EXPECT_EQ(savestate_set_content_scope(nullptr), 1);
    EXPECT_EQ(name(0), "state_80012ABC_slot00.pst");
}

TEST_F(SavestateSlots, RosterKeepsPositiveDiscsAndTheNewestOtherDiscWins) {
    ScopedCwd cwd(dir_.path());
    savestate_set_disc_scope(2);
    savestate_configure("", 1, kEntry, "", 0);
    const int roster[] = {0, 1, -1, 2, 3};
    savestate_set_disc_roster(roster, 5);
    write_file("state_80012ABC_disc1_slot04.pst", "one");
    write_file("state_80012ABC_disc3_slot04.pst", "three");
    write_file("state_80012ABC_disc0_slot04.pst", "zero");
    set_mtime("state_80012ABC_disc1_slot04.pst", 1000);
    set_mtime("state_80012ABC_disc3_slot04.pst", 2000);
    EXPECT_EQ(savestate_slot_disc(4), 3) << "newer";
    EXPECT_EQ(savestate_slot_exists(4), 1);
    int64_t t = -1;
    EXPECT_EQ(savestate_slot_mtime(4, &t), 1);
    EXPECT_EQ(t, 2000);
    set_mtime("state_80012ABC_disc1_slot04.pst", 3000);
    EXPECT_EQ(savestate_slot_disc(4), 1);
    set_mtime("state_80012ABC_disc3_slot04.pst", 3000);
    EXPECT_EQ(savestate_slot_disc(4), 1) << "equal times: the earlier roster entry";

    write_file("state_80012ABC_disc2_slot04.pst", "two");
    EXPECT_EQ(savestate_slot_disc(4), 2) << "the current disc first";
    write_file("state_80012ABC_disc2_slot04.pst", "");
    EXPECT_EQ(savestate_slot_disc(4), 1) << "an empty file is no state";

    savestate_set_cross_disc(0);
    EXPECT_EQ(savestate_slot_disc(4), 0);
    EXPECT_EQ(savestate_slot_exists(4), 0);
    EXPECT_EQ(savestate_slot_mtime(4, &t), 0);
    EXPECT_EQ(t, 0);
    savestate_set_cross_disc(1);

    const int only[] = {0, 2, -1, 3};
    savestate_set_disc_roster(only, 4);
    EXPECT_EQ(savestate_slot_disc(4), 3) << "disc 1 left the roster, 2 and 3 stay";
    const int none[] = {0, -1};
    savestate_set_disc_roster(none, 2);
    EXPECT_EQ(savestate_slot_disc(4), 0);
    savestate_set_disc_roster(nullptr, 3);
    EXPECT_EQ(savestate_slot_disc(4), 0);

    savestate_set_disc_scope(0);
    EXPECT_EQ(savestate_slot_disc(4), 0) << "no disc scope, no lookup";
}

// Two discs' states saved within the same second: the one saved later is
// the newer, whatever the roster order.
TEST_F(SavestateSlots, WithinOneSecondTheLaterSavedStateOfAnotherDiscWins) {
    ScopedCwd cwd(dir_.path());
    savestate_set_disc_scope(2);
    savestate_configure("", 1, kEntry, "", 0);
    const int roster[] = {1, 2, 3};
    savestate_set_disc_roster(roster, 3);
    write_file("state_80012ABC_disc1_slot04.pst", "one");
    write_file("state_80012ABC_disc3_slot04.pst", "three");
    auto set_ns = [](const char* path, long ns) {
        const timespec times[2] = {{5000, ns}, {5000, ns}};
        ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0) << path;
    };
    set_ns("state_80012ABC_disc1_slot04.pst", 200'000'000);
    set_ns("state_80012ABC_disc3_slot04.pst", 700'000'000);
    EXPECT_EQ(savestate_slot_disc(4), 3);
    set_ns("state_80012ABC_disc1_slot04.pst", 900'000'000);
    EXPECT_EQ(savestate_slot_disc(4), 1);
}

// A slot that resolves to another disc shows that disc's thumbnail and
// is checked in that disc's state.
TEST_F(SavestateSlots, TheThumbnailAndTheCheckFollowTheDiscTheSlotResolvesTo) {
    ScopedCwd cwd(dir_.path());
    savestate_set_disc_scope(1);
    savestate_configure("", 1, kEntry, "", 0);
    const int roster[] = {1, 2};
    savestate_set_disc_roster(roster, 2);
    write_file("state_80012ABC_disc1_slot04.pst", "not an image");
    ASSERT_EQ(savestate_capture_thumb(4), 1);
    savestate_set_disc_scope(2);
    ASSERT_EQ(savestate_slot_disc(4), 1);
    static uint32_t px[SAVESTATE_THUMB_W * SAVESTATE_THUMB_H];
    EXPECT_EQ(savestate_read_thumb(4, px, 128, 96), 1);
    char reason[128] = "";
    EXPECT_EQ(savestate_slot_compatible(4, reason, sizeof reason), 0);
    EXPECT_STRNE(reason, "missing") << "disc 1's state was read and checked";
    EXPECT_STRNE(reason, "");
    savestate_set_cross_disc(0);
    EXPECT_EQ(savestate_read_thumb(4, px, 128, 96), 0);
    EXPECT_EQ(savestate_slot_compatible(4, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "missing");
}

// Only a regular file under a slot's name is a state: a folder there is
// neither listed nor preferred over another disc's state.
TEST_F(SavestateSlots, AFolderUnderASlotNameIsNoState) {
    ScopedCwd cwd(dir_.path());
    savestate_configure("", 1, kEntry, "", 0);
    fs::create_directories("state_80012ABC_slot05.pst/inside");
    int64_t t = -1;
    EXPECT_EQ(savestate_slot_exists(5), 0);
    EXPECT_EQ(savestate_slot_mtime(5, &t), 0);
    EXPECT_EQ(t, 0);

    savestate_set_disc_scope(2);
    const int roster[] = {1, 2, 3};
    savestate_set_disc_roster(roster, 3);
    write_file("state_80012ABC_disc1_slot04.pst", "one");
    set_mtime("state_80012ABC_disc1_slot04.pst", 1000);
    fs::create_directories("state_80012ABC_disc3_slot04.pst/inside");
    set_mtime("state_80012ABC_disc3_slot04.pst", 2000);
    EXPECT_EQ(savestate_slot_disc(4), 1) << "the newer folder of disc 3 is no state";
    fs::create_directories("state_80012ABC_disc2_slot04.pst/inside");
    EXPECT_EQ(savestate_slot_disc(4), 1) << "nor is a folder of the current disc";
    EXPECT_EQ(savestate_slot_mtime(4, &t), 1);
    EXPECT_EQ(t, 1000);
}

std::vector<uint8_t> thumb_block(uint32_t w, uint32_t h, size_t size = SAVESTATE_THUMB_BYTES) {
    std::vector<uint8_t> b(size, 0x11);
    std::memcpy(b.data(), "PSTH", 4);
    std::memcpy(b.data() + 4, &w, 4);
    std::memcpy(b.data() + 8, &h, 4);
    return b;
}

TEST_F(SavestateSlots, ThumbnailBlocksAreCheckedWhole) {
    static uint32_t px[SAVESTATE_THUMB_W * SAVESTATE_THUMB_H];
    const struct {
        const char* what;
        std::vector<uint8_t> block;
        int ok;
    } cases[] = {
        {"128x96", thumb_block(128, 96), 1},
        {"trailing bytes ignored", thumb_block(128, 96, SAVESTATE_THUMB_BYTES + 7), 1},
        {"160x120, long enough", thumb_block(160, 120, 160 * 120 * 4 + 12), 0},
        {"one pixel byte short", thumb_block(128, 96, SAVESTATE_THUMB_BYTES - 1), 0},
        {"header only", thumb_block(128, 96, 12), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(savestate_parse_thumb(c.block.data(), c.block.size(), px), c.ok) << c.what;
    }
    auto bad_magic = thumb_block(128, 96);
    bad_magic[3] = 'X';
    EXPECT_EQ(savestate_parse_thumb(bad_magic.data(), bad_magic.size(), px), 0);
    EXPECT_EQ(px[0], 0x11111111u) << "the last accepted block's pixels";

    ScopedCwd cwd(dir_.path());
    savestate_configure("", 1, kEntry, "", 0);
    const auto wide = thumb_block(160, 120, 160 * 120 * 4 + 12);
    write_file("state_80012ABC_slot02.thumb", std::string(wide.begin(), wide.end()));
    EXPECT_EQ(savestate_read_thumb(2, px, 128, 96), 0);
    EXPECT_EQ(savestate_read_thumb(2, px, 160, 120), 0) << "only 128 x 96 is asked for";
    EXPECT_EQ(savestate_read_thumb(2, nullptr, 128, 96), 0);
}

TEST_F(SavestateSlots, CapturedThumbnailIsTheBlockAndReadsBack) {
    ScopedCwd cwd(dir_.path());
    savestate_configure("", 1, kEntry, "", 0);
    ASSERT_EQ(savestate_capture_thumb(5), 1);
    const std::string bytes = read_file("state_80012ABC_slot05.thumb");
    ASSERT_EQ(bytes.size(), 49164u);
    EXPECT_EQ(bytes.substr(0, 4), "PSTH");
    static uint32_t px[SAVESTATE_THUMB_W * SAVESTATE_THUMB_H];
    ASSERT_EQ(savestate_read_thumb(5, px, 128, 96), 1);
    for (uint32_t p : px) ASSERT_EQ(p >> 24, 0xFFu) << "alpha is always set";
    EXPECT_EQ(savestate_capture_thumb(13), 0);

    // A red picture on show, then the display switched off: opaque black.
    gpu_reset_state(1);
    for (uint16_t& v : vram) v = 0x001F;
    gpu_write_gp1(0x03000000u);
    ASSERT_EQ(savestate_capture_thumb(5), 1);
    ASSERT_EQ(savestate_read_thumb(5, px, 128, 96), 1);
    EXPECT_EQ(px[0] & 0xFF00FFFFu, 0xFF000000u) << std::hex << px[0];
    EXPECT_GE((px[0] >> 16) & 0xFFu, 0xF8u) << std::hex << px[0];
    gpu_write_gp1(0x03000001u);
    ASSERT_EQ(savestate_capture_thumb(5), 1);
    ASSERT_EQ(savestate_read_thumb(5, px, 128, 96), 1);
    for (uint32_t p : px) ASSERT_EQ(p, 0xFF000000u) << std::hex << p;
    gpu_reset_state(1);
    EXPECT_FALSE(fs::exists("state_80012ABC_slot05.thumb.tmp-" + std::to_string(getpid())));
}

TEST_F(SavestateSlots, SlotWriteReplacesWholeAndAFailedWriteKeepsTheOldState) {
    ScopedCwd cwd(dir_.path());
    const std::string root = (dir_ / "r").string();
    savestate_configure(root.c_str(), 1, kEntry, "zovirarodu", 0);
    const std::string path = name(1);
    ASSERT_EQ(savestate_write_slot(1, "first state", 11), 1);
    ASSERT_EQ(savestate_write_slot(1, "2nd", 3), 1);
    EXPECT_EQ(read_file(path), "2nd") << "nothing of the longer old file is left";
    void* data = nullptr;
    size_t len = 0;
    ASSERT_EQ(savestate_read_slot(1, &data, &len), 1);
    EXPECT_EQ(std::string(static_cast<char*>(data), len), "2nd");
    std::free(data);
    EXPECT_EQ(savestate_write_slot(1, nullptr, 4), 0);
    EXPECT_EQ(savestate_write_slot(1, "x", 0), 0);
    EXPECT_EQ(savestate_write_slot(13, "x", 1), 0);

    // A target that cannot be replaced (a folder in its place) fails, and
    // leaves no partial or temporary file behind.
    const std::string blocked = name(2);
    fs::create_directories(blocked + "/keep");
    EXPECT_EQ(savestate_write_slot(2, "x", 1), 0);
    EXPECT_TRUE(fs::is_directory(blocked + "/keep"));
    for (const auto& e : fs::directory_iterator(savestate_dir())) {
        EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

// A link standing at the temporary's name (a link a killed run or another
// program left) is replaced, never written through: its target keeps its
// bytes and the slot and its thumbnail become files of their own.
TEST_F(SavestateSlots, ALinkAtTheTemporarysNameIsNeverWrittenThrough) {
    const std::string root = (dir_ / "r").string();
    savestate_configure(root.c_str(), 1, kEntry, "zovirarodu", 0);
    const fs::path outside = dir_ / "outside.bin";
    write_file(outside, "keep");
    const std::string suffix = ".tmp-" + std::to_string(static_cast<long>(::getpid()));
    for (const std::string& path : {name(3), name(3, "thumb")}) fs::create_symlink(outside, path + suffix);
    ASSERT_EQ(savestate_write_slot(3, "state", 5), 1);
    ASSERT_EQ(savestate_capture_thumb(3), 1);
    EXPECT_TRUE(read_file(outside) == "keep") << "the link's target keeps its bytes";
    for (const std::string& path : {name(3), name(3, "thumb")}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path;
        EXPECT_FALSE(fs::exists(fs::symlink_status(path + suffix))) << path;
    }
    EXPECT_EQ(read_file(name(3)), "state");
    EXPECT_EQ(fs::file_size(name(3, "thumb")), static_cast<uintmax_t>(SAVESTATE_THUMB_BYTES));
}

// A write with no name to write to says why; the stored identity reads back.
TEST_F(SavestateSlots, AWriteWithNoNameSaysWhyAndTheIdentityReadsBack) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(savestate_write_slot(3, "x", 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "savestate: write_slot=3 failed (not configured / bad slot) dir='' configured=0\n");
    const std::string root = (dir_ / "r").string();
    savestate_configure(root.c_str(), 0xC0FFEEu, kEntry, "zovirarodu", 0x1234u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(savestate_write_slot(13, "x", 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "savestate: write_slot=13 failed (not configured / bad slot) dir='" +
                                                          root + "/zovirarodu' configured=1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(savestate_write_slot(3, nullptr, 1), 0);
    EXPECT_EQ(savestate_write_slot(3, "x", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no data: silent";
    uint32_t sum = 0, entry = 0;
    savestate_get_integrity(&sum, &entry);
    EXPECT_EQ(sum, 0xC0FFEEu);
    EXPECT_EQ(entry, kEntry);
    savestate_get_integrity(nullptr, nullptr);
    EXPECT_STREQ(savestate_bios_token(), "zovirarodu");
    EXPECT_EQ(savestate_zovirarodu_wordsum(), 0x1234u);
}

// Each way a slot write can fail says which step failed, and leaves no
// temporary file behind.
TEST_F(SavestateSlots, EachWriteFailureNamesItsStep) {
    const std::string root = (dir_ / "r").string();
    savestate_configure(root.c_str(), 1, kEntry, "zovirarodu", 0);
    const std::string folder = savestate_dir();
    const std::string path = name(4);
    const std::string state(8192, 's');
    struct Case {
        const char* what;
        void (*arrange)(const std::string& folder, const std::string& path);
        void (*undo)(const std::string& folder, const std::string& path);
        std::string expected;
    };
    const Case cases[] = {
        {"the folder is a file",
         [](const std::string& f, const std::string&) {
             fs::remove_all(f);
             write_file(f, "");
         },
         [](const std::string& f, const std::string&) {
             fs::remove(f);
             fs::create_directories(f);
         },
         "savestate: write_slot fopen('" + path + "') failed: Not a directory\n"},
        // The limit leaves room for the captured message.
        {"files may grow to 4 KiB",
         [](const std::string&, const std::string&) {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small{};
             getrlimit(RLIMIT_FSIZE, &small);
             small.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [](const std::string&, const std::string&) {
             rlimit all{};
             getrlimit(RLIMIT_FSIZE, &all);
             all.rlim_cur = all.rlim_max;
             setrlimit(RLIMIT_FSIZE, &all);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         "savestate: write_slot fwrite('" + path + "') 4096/8192 failed: File too large\n"},
        {"a folder stands in the target's place",
         [](const std::string&, const std::string& p) { fs::create_directories(p + "/keep"); },
         [](const std::string&, const std::string& p) { fs::remove_all(p); },
         "savestate: write_slot flush/close('" + path + "') failed: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(folder, path);
        ::testing::internal::CaptureStderr();
        const int ok = savestate_write_slot(4, state.data(), state.size());
        const std::string err = ::testing::internal::GetCapturedStderr();
        c.undo(folder, path);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(err, c.expected);
        for (const auto& e : fs::directory_iterator(folder)) {
            EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
        }
    }
    EXPECT_EQ(savestate_write_slot(4, state.data(), state.size()), 1) << "each case was undone";
}

TEST_F(SavestateSlots, ReadSlotRefusesEmptyAndOversizedFiles) {
    ScopedCwd cwd(dir_.path());
    savestate_configure("", 1, kEntry, "", 0);
    void* data = reinterpret_cast<void*>(1);
    size_t len = 9;
    EXPECT_EQ(savestate_read_slot(0, &data, &len), 0) << "missing";
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(len, 0u);
    write_file(name(0), "");
    EXPECT_EQ(savestate_read_slot(0, &data, &len), 0) << "empty";
    fs::resize_file(name(0), SAVESTATE_SLOT_MAX_BYTES);
    EXPECT_EQ(savestate_read_slot(0, &data, &len), 1) << "16 MiB exactly";
    EXPECT_EQ(len, SAVESTATE_SLOT_MAX_BYTES);
    std::free(data);
    fs::resize_file(name(0), SAVESTATE_SLOT_MAX_BYTES + 1);
    EXPECT_EQ(savestate_read_slot(0, &data, &len), 0) << "one byte over";
    EXPECT_EQ(data, nullptr);
}

TEST_F(SavestateSlots, CompatibilityNamesWhyNot) {
    char reason[128];
    EXPECT_EQ(savestate_slot_compatible(0, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "not_configured");
    ScopedCwd cwd(dir_.path());
    savestate_configure("", 1, kEntry, "", 0);
    EXPECT_EQ(savestate_slot_compatible(0, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "missing");
    write_file(name(0), std::string(64, '\0'));
    EXPECT_EQ(savestate_slot_compatible(0, reason, sizeof reason), 0);
    EXPECT_STRNE(reason, "") << "the image check says why";
}

std::string legacy_image(uint32_t version, uint32_t wordsum) {
    const uint32_t words[3] = {0x50535842u, version, wordsum};
    return std::string(reinterpret_cast<const char*>(words), sizeof words) + "rest";
}

TEST_F(SavestateSlots, AFolderIsTakenWholeOrStatesAreOff) {
    // Deeper than a 512-byte field: the slot names keep every component.
    fs::path deep = dir_.path();
    while (deep.string().size() < 700) deep /= std::string(60, 'd');
    savestate_configure(deep.c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_EQ(name(2), (deep / "scph1001" / "state_80012ABC_slot02.pst").string());
    EXPECT_TRUE(fs::is_directory(deep / "scph1001"));

    // Longer than any path the system takes: nothing is named or made.
    savestate_slots_reset_for_test();
    fs::path huge = dir_ / "h";
    while (huge.string().size() < 4200) huge /= std::string(200, 'h');
    ::testing::internal::CaptureStderr();
    savestate_configure(huge.c_str(), 1, kEntry, "scph1001", 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("savestate: the folder is longer than the system takes; states are off: "), std::string::npos)
        << err;
    EXPECT_EQ(name(2).rfind("<fail:", 0), 0u) << name(2);
    EXPECT_FALSE(fs::exists(dir_ / "h"));
    EXPECT_EQ(savestate_write_slot(2, "x", 1), 0);
}

TEST_F(SavestateSlots, AMarkerThatCouldNotBeWrittenLetsTheMoveRunAgain) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t was = limit.rlim_cur;
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
    savestate_configure(root.c_str(), 1, kEntry, "scph1001", 0);
    limit.rlim_cur = was;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(fs::exists(root / ".pst_bios_isolated")) << "no empty marker stands for a move record";

    write_file(root / "state_80012ABC_slot01.pst", legacy_image(14, 0));
    savestate_slots_reset_for_test();
    savestate_configure(root.c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_TRUE(fs::exists(root / "scph1001" / "state_80012ABC_slot01.pst")) << "the next start moves";
    EXPECT_EQ(read_file(root / ".pst_bios_isolated"), "tamarind-pst-bios-isolated-v1\nmoved=1\nskipped=0\n");
}

// The notice of states without a disc part counts files: a folder of such
// a name is no state and makes no notice.
TEST_F(SavestateSlots, TheUndiscedStateNoticeCountsFilesOnly) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "scph1001" / "state_80012ABC_slot01.pst");
    savestate_set_disc_scope(1);
    testing::internal::CaptureStdout();
    savestate_configure(root.c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("predate per-disc naming"), std::string::npos);
    write_file(root / "scph1001" / "state_80012ABC_slot02.pst", "state");
    savestate_slots_reset_for_test();
    savestate_set_disc_scope(1);
    testing::internal::CaptureStdout();
    savestate_configure(root.c_str(), 1, kEntry, "scph1001", 0);
    const std::string out = testing::internal::GetCapturedStdout();
    savestate_slots_reset_for_test();
    savestate_set_disc_scope(0);
    testing::internal::CaptureStdout();
    savestate_configure(root.c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("predate per-disc naming"), std::string::npos)
        << "without a disc scope such states are the ones listed";
    EXPECT_NE(out.find("tamarind: 1 savestate(s) in " + (root / "scph1001").string() +
                       " predate per-disc naming and are not listed; nothing in them says which disc they were taken "
                       "on, so rename with the disc token to use one.\n"),
              std::string::npos)
        << out;
}

// Every legacy name that is not a folder is sorted: a link that leads
// nowhere reads as no image, so it goes to the other BIOS's folder (the link
// itself is moved, nothing through it); a link to a folder stays.
TEST_F(SavestateSlots, LegacyMoveSortsALinkThatLeadsNowhere) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "elsewhere");
    fs::create_symlink(root / "gone.pst", root / "state_80012ABC_slot06.pst");
    fs::create_directory_symlink(root / "elsewhere", root / "state_80012ABC_slot07.pst");
    savestate_configure(root.c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "scph1001" / "state_80012ABC_slot06.pst")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "state_80012ABC_slot06.pst")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "state_80012ABC_slot07.pst"))) << "a folder is not moved";
    EXPECT_EQ(read_file(root / ".pst_bios_isolated"), "tamarind-pst-bios-isolated-v1\nmoved=1\nskipped=0\n");
}

// A name already taken in the BIOS folder, by a link that leads nowhere
// too, keeps the legacy state where it is: nothing is moved over it.
TEST_F(SavestateSlots, LegacyMoveLeavesALinkAtTheTargetName) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "scph1001");
    write_file(root / "state_80012ABC_slot03.pst", legacy_image(14, 0));
    fs::create_symlink(root / "gone.pst", root / "scph1001" / "state_80012ABC_slot03.pst");
    savestate_configure(root.c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_EQ(read_file(root / "state_80012ABC_slot03.pst"), legacy_image(14, 0));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "scph1001" / "state_80012ABC_slot03.pst")));
    EXPECT_EQ(read_file(root / ".pst_bios_isolated"), "tamarind-pst-bios-isolated-v1\nmoved=0\nskipped=1\n");
}

TEST_F(SavestateSlots, LegacyMoveSortsOnlyUnscopedNumberedStatesOnce) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root);
    constexpr uint32_t kSum = 0x1234ABCDu;
    write_file(root / "state_80012ABC_slot01.pst", legacy_image(14, kSum));
    write_file(root / "state_1F_slot02.pst", legacy_image(13, kSum));
    write_file(root / "state_80012ABC_slot03.pst", legacy_image(14, kSum + 1));
    write_file(root / "state_80012ABC_slot04.pst", "short");
    write_file(root / "state_80012ABC_quick.pst", legacy_image(14, kSum));
    write_file(root / "state_80012ABC_disc1_slot01.pst", legacy_image(14, kSum));
    write_file(root / "state_123456789_slot01.pst", legacy_image(14, kSum));
    fs::create_directories(root / "scph1001");
    write_file(root / "scph1001" / "state_80012ABC_slot04.pst", "already there");

    testing::internal::CaptureStdout();
    savestate_configure(root.c_str(), 1, kEntry, "zovirarodu", kSum);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("tamarind: savestate BIOS isolate \xE2\x80\x94 migrated 3 legacy .pst "
                                                          "(skipped 1) under " +
                                                          root.string() + "\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(root / "zovirarodu" / "state_80012ABC_slot01.pst"));
    EXPECT_TRUE(fs::exists(root / "zovirarodu" / "state_1F_slot02.pst"));
    EXPECT_TRUE(fs::exists(root / "scph1001" / "state_80012ABC_slot03.pst")) << "another BIOS's sum";
    EXPECT_TRUE(fs::exists(root / "state_80012ABC_slot04.pst")) << "skipped: the target exists";
    EXPECT_EQ(read_file(root / "scph1001" / "state_80012ABC_slot04.pst"), "already there");
    for (const char* stays : {"state_80012ABC_quick.pst", "state_80012ABC_disc1_slot01.pst", "state_123456789_slot01.pst"}) {
        EXPECT_TRUE(fs::exists(root / stays)) << stays;
    }
    EXPECT_EQ(read_file(root / ".pst_bios_isolated"), "tamarind-pst-bios-isolated-v1\nmoved=3\nskipped=1\n");

    // A later session finds the marker and leaves new legacy files alone.
    write_file(root / "state_80012ABC_slot05.pst", legacy_image(14, kSum));
    savestate_slots_reset_for_test();
    savestate_configure(root.c_str(), 1, kEntry, "zovirarodu", kSum);
    EXPECT_TRUE(fs::exists(root / "state_80012ABC_slot05.pst"));

    // With no open-source BIOS sum every legacy file is the other BIOS's.
    const fs::path other = dir_ / "other";
    fs::create_directories(other);
    write_file(other / "state_80012ABC_slot01.pst", legacy_image(14, 0));
    savestate_slots_reset_for_test();
    savestate_configure(other.c_str(), 1, kEntry, "scph1001", 0);
    EXPECT_TRUE(fs::exists(other / "scph1001" / "state_80012ABC_slot01.pst"));
}

}  // namespace
}  // namespace Tamarind::test
