// The start-from scan over a save folder laid out as the savestate and replay
// writers lay it out: which states and replays are listed, in which order,
// with which labels, thumbnails and build marks, and what the summary counts.
#include "launcher/model/handover.h"
#include "launcher/model/start_from.h"

#include "state/replay_file_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Tamarind::test::TempDir;
using Tamarind::test::write_file;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHash = 0x1234ABCDu;

void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void write_bytes(const fs::path& p, const Bytes& b) {
    fs::create_directories(p.parent_path());
    write_file(p, std::string(b.begin(), b.end()));
}

void set_time(const fs::path& p, int64_t t) {
    struct utimbuf times{static_cast<time_t>(t), static_cast<time_t>(t)};
    ASSERT_EQ(::utime(p.c_str(), &times), 0) << p;
}

// A machine-state image header: magic, then the build's hash at byte 16.
void state(const fs::path& p, int64_t time, uint32_t hash = kHash) {
    Bytes b;
    put32(b, 0x50535842u);
    for (int i = 1; i < 9; ++i) put32(b, i == 4 ? hash : 0);
    b.resize(100, 0xEE);
    write_bytes(p, b);
    set_time(p, time);
}

void thumb(const fs::path& p, uint32_t w, uint32_t h, size_t pixels) {
    Bytes b;
    put32(b, 0x48545350u);
    put32(b, w);
    put32(b, h);
    b.resize(12 + 4 * pixels, 0x11);
    write_bytes(p, b);
}

struct Folder {
    TempDir dir;
    fs::path root = dir.path();
    fs::path saves = dir / "saves";
    void hash_header(uint32_t h) {
        char line[80];
        std::snprintf(line, sizeof line, "#define PSX_OVERLAY_CODEGEN_HASH 0x%08Xu\n", h);
        write_file(root / "overlay_codegen_hash.h", line);
    }
    std::vector<LauncherStartEntry> scan(LauncherStartSummary* summary = nullptr, int max = 48) {
        std::vector<LauncherStartEntry> rows(48);
        LauncherStartSummary s{9, 9, 9, 9};
        const int n = psx_start_scan(saves.string().c_str(), root.string().c_str(), rows.data(), max, &s);
        rows.resize(n);
        if (summary) *summary = s;
        return rows;
    }
};

TEST(StartFromScan, ThirtyStatesGiveTwentyFourRowsAndSixOlder) {
    Folder f;
    f.hash_header(kHash);
    for (int i = 0; i < 30; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "state_0000ABCD_disc%d_slot%02d.pst", 1 + i / 10, i % 10);
        state(f.saves / "zovirarodu" / name, 1000000 + i, i % 2 ? kHash : kHash + 1);
    }
    LauncherStartSummary s;
    const auto rows = f.scan(&s);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(s.build_known, 1u);
    EXPECT_EQ(s.older_states, 6u);
    EXPECT_EQ(s.other, 0u);
    EXPECT_EQ(s.older_replays, 0u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int made = 29 - static_cast<int>(i);
        EXPECT_EQ(rows[i].time, 1000000 + made) << "newest first";
        EXPECT_EQ(rows[i].kind, LAUNCHER_START_STATE);
        EXPECT_EQ(rows[i].slot, made % 10);
        EXPECT_EQ(rows[i].disc, 1 + made / 10);
        EXPECT_EQ(rows[i].build, made % 2 ? LAUNCHER_BUILD_THIS : LAUNCHER_BUILD_OTHER);
    }
    EXPECT_EQ(f.scan(nullptr, 5).size(), 5u) << "the caller's row limit";
}

TEST(StartFromScan, NewestStateChoosesBiosAndGame) {
    Folder f;
    state(f.saves / "scph1001" / "state_0000ABCD_slot00.pst", 500);
    state(f.saves / "scph1001" / "state_0000ABCD_slot01.pst", 600);
    state(f.saves / "zovirarodu" / "state_0000ABCD_slot02.pst", 700);
    state(f.saves / "zovirarodu" / "state_0000EEEE_slot03.pst", 650);
    state(f.saves / "zovirarodu" / "state_0000ABCD_slot04.pst", 100);
    LauncherStartSummary s;
    const auto rows = f.scan(&s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].slot, 2);
    EXPECT_EQ(rows[1].slot, 4);
    EXPECT_EQ(s.other, 3u) << "two of the other BIOS, one of another game";
    EXPECT_EQ(s.build_known, 0u);
    EXPECT_EQ(rows[0].build, LAUNCHER_BUILD_UNCHECKED) << "no hash header: nothing is marked";
}

TEST(StartFromScan, StateNamesAndLabels) {
    const struct {
        const char* name;
        bool listed;
        const char* label;
        int disc;
    } cases[] = {
        {"state_0000abcd_slot03.pst", true, "Slot 4", 0},
        {"state_0000ABCD_slot00.pst", true, "Slot 1", 0},
        {"state_0000ABCD_disc2_slot11.pst", true, "Slot 12", 2},
        {"state_0000ABCD_slot12.pst", false, "", 0},
        {"state_0000ABCD_disc0_slot01.pst", false, "", 0},
        {"state_0000ABCD_disc4294967298_slot01.pst", true, "Slot 2", INT_MAX},  // not disc 2
        {"state_0000ABCD_disc-4294967295_slot01.pst", false, "", 0},           // not disc 1
        {"state_0000ABCD_quick.pst", false, "", 0},
        {"state_0000ABCD_slot01.pst.bak", false, "", 0},
        {"state_0000ABCD_slot01.thumb", false, "", 0},
        {"state_0000ABCD_slot01_mod0123.pst", false, "", 0},
    };
    for (const auto& c : cases) {
        Folder f;
        state(f.saves / "zovirarodu" / c.name, 1000);
        const auto rows = f.scan();
        ASSERT_EQ(rows.size(), c.listed ? 1u : 0u) << c.name;
        if (!c.listed) continue;
        EXPECT_STREQ(rows[0].label, c.label) << c.name;
        EXPECT_EQ(rows[0].disc, c.disc) << c.name;
        EXPECT_EQ(fs::path(rows[0].path), f.saves / "zovirarodu" / c.name);
    }
    Folder f;
    write_bytes(f.saves / "zovirarodu" / "state_0000ABCD_slot05.pst", Bytes(36, 0));  // not an image
    write_bytes(f.saves / "zovirarodu" / "state_0000ABCD_slot06.pst", {});             // empty
    Bytes short_header = {0x42, 0x58, 0x53, 0x50};
    write_bytes(f.saves / "zovirarodu" / "state_0000ABCD_slot07.pst", short_header);
    EXPECT_TRUE(f.scan().empty()) << "files without a machine-state header";
}

TEST(StartFromScan, EqualTimesInPathOrderAndThumbnails) {
    Folder f;
    const fs::path dir = f.saves / "zovirarodu";
    state(dir / "state_0000ABCD_slot02.pst", 800);
    state(dir / "state_0000ABCD_slot01.pst", 800);
    state(dir / "state_0000ABCD_slot03.pst", 800);
    thumb(dir / "state_0000ABCD_slot01.thumb", 128, 96, 128 * 96);
    thumb(dir / "state_0000ABCD_slot02.thumb", 128, 96, 128 * 96 - 1);  // one pixel short
    thumb(dir / "state_0000ABCD_slot03.thumb", 513, 1, 513);             // too wide
    const auto rows = f.scan();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].slot, 1);
    EXPECT_EQ(rows[1].slot, 2);
    EXPECT_EQ(rows[2].slot, 3);
    EXPECT_EQ(fs::path(rows[0].thumb_path), dir / "state_0000ABCD_slot01.thumb");
    EXPECT_EQ(rows[0].thumb_offset, 12u);
    EXPECT_EQ(rows[0].thumb_width, 128u);
    EXPECT_EQ(rows[0].thumb_height, 96u);
    EXPECT_STREQ(rows[1].thumb_path, "") << "a short companion leaves the row without a thumbnail";
    EXPECT_STREQ(rows[2].thumb_path, "");
}

// A companion whose path the row cannot hold whole is no thumbnail of the
// row: a cut path would name another file, which the view would read as its
// pixels. The state itself is listed.
TEST(StartFromScan, AThumbnailPathTheRowCannotHoldIsLeftOut) {
    Folder f;
    const size_t base = f.root.string().size();
    ASSERT_LT(base, 250u);
    const size_t rest = 471 - base - 200;
    ASSERT_GT(rest, 0u);
    ASSERT_LT(rest, 256u);
    f.saves = f.root / std::string(200, 'p') / std::string(rest, 'q');
    const fs::path dir = f.saves / "zovirarodu";
    const fs::path pst = dir / "state_0000ABCD_slot01.pst";
    ASSERT_EQ(pst.string().size(), 510u);
    state(pst, 800);
    thumb(dir / "state_0000ABCD_slot01.thumb", 8, 8, 64);
    ASSERT_EQ((dir / "state_0000ABCD_slot01.thumb").string().size(), 512u);
    const auto rows = f.scan();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0].path), pst.string());
    EXPECT_STREQ(rows[0].thumb_path, "");
    EXPECT_EQ(rows[0].thumb_width, 0u);
}

// Named pipes where a thumbnail and the hash header would be are passed over
// without waiting for a writer.
TEST(StartFromScan, PipesAreNotRead) {
    Folder f;
    state(f.saves / "zovirarodu" / "state_0000ABCD_slot01.pst", 900);
    ASSERT_EQ(::mkfifo((f.saves / "zovirarodu" / "state_0000ABCD_slot01.thumb").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((f.root / "overlay_codegen_hash.h").c_str(), 0600), 0);
    LauncherStartSummary s;
    const auto rows = f.scan(&s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].thumb_path, "");
    EXPECT_EQ(s.build_known, 0u);
}

// A named pipe at the thumbnail companion's name that a writer holds open
// holds a thumbnail's header: the scan never reads from it (the bytes stay in
// the pipe) and the state is listed without a thumbnail.
TEST(StartFromScan, AThumbnailPipeWithAWriterIsNotReadFrom) {
    Folder f;
    state(f.saves / "zovirarodu" / "state_0000ABCD_slot01.pst", 900);
    const fs::path companion = f.saves / "zovirarodu" / "state_0000ABCD_slot01.thumb";
    ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0);
    const int pipe = ::open(companion.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    Bytes head;
    put32(head, 0x48545350u);
    put32(head, 1);
    put32(head, 1);
    ASSERT_EQ(::write(pipe, head.data(), head.size()), ssize_t(head.size()));
    const auto rows = f.scan();
    uint8_t left[16] = {};
    const ssize_t still = ::read(pipe, left, sizeof left);
    ::close(pipe);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].thumb_path, "");
    EXPECT_EQ(still, ssize_t(head.size())) << "the scan took the pipe's bytes";
}

TEST(StartFromScan, NoSaveFolder) {
    Folder f;
    f.hash_header(kHash);
    LauncherStartSummary s;
    EXPECT_TRUE(f.scan(&s).empty());
    EXPECT_EQ(s.build_known, 1u);
    EXPECT_EQ(s.other + s.older_states + s.older_replays, 0u);
    LauncherStartEntry row;
    EXPECT_EQ(psx_start_scan("", f.root.c_str(), &row, 1, &s), 0);
    EXPECT_EQ(psx_start_scan(f.saves.c_str(), f.root.c_str(), &row, 0, &s), 0);
}

TEST(StartFromScan, LoadIntoTheModelsSink) {
    Folder f;
    state(f.saves / "zovirarodu" / "state_0000ABCD_slot01.pst", 900);
    struct Got {
        int calls = 0, count = -1;
        LauncherStartSummary summary{};
        std::string first;
    } got;
    auto sink = [](void* user, const LauncherStartEntry* rows, int count, const LauncherStartSummary* summary) {
        Got& g = *static_cast<Got*>(user);
        ++g.calls;
        g.count = count;
        g.summary = *summary;
        if (count) g.first = rows[0].label;
    };
    psx_start_from_load_into(0, f.root.c_str(), nullptr, sink, &got);
    EXPECT_EQ(got.calls, 0) << "the start-from list is off";
    psx_start_from_load_into(1, f.root.c_str(), nullptr, sink, &got);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.count, 1) << "root/saves by default";
    EXPECT_EQ(got.first, "Slot 2");
    psx_start_from_load_into(1, f.root.c_str(), (f.root / "elsewhere").c_str(), sink, &got);
    EXPECT_EQ(got.count, 0);
}

// A name with no UTF-8 form is passed over; the rest of the list stays.
TEST(StartFromScan, NameThatIsNotUtf8IsSkipped) {
    Folder f;
    state(f.saves / "zovirarodu" / "state_0000ABCD_slot01.pst", 900);
    state(f.saves / "zovirarodu" / "state_0000ABCD_slot02\xff.pst", 950);
    Tamarind::test::ReplayFixture power_on;
    write_bytes(f.saves / "replays" / "run-boot-20260101-120000Z.psxrpl", power_on.bytes());
    write_bytes(f.saves / "replays" / "r\xc0\xafn-boot-20260101-120000Z.psxrpl", power_on.bytes());
    const auto rows = f.scan();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].slot, 1);
    EXPECT_EQ(rows[1].kind, LAUNCHER_START_REPLAY);
}

// ---- Replays ----

TEST(StartFromReplays, WriterFilesLabelsAndBuildMarks) {
    Folder f;
    f.hash_header(kHash);
    const fs::path dir = f.saves / "replays";
    Tamarind::test::ReplayFixture power_on(4);
    power_on.parts.product = "Ruckus\ncodegen=1234abcd\n";
    write_bytes(dir / "a-boot-20260101-120000Z.psxrpl", power_on.bytes());
    Tamarind::test::ReplayFixture named(2);
    named.use_anchor(64);
    named.parts.name = "Boss rush";
    named.parts.product = "codegen=deadbeef";
    std::vector<uint32_t> pixels(8 * 4, 0xFF00FF00u);
    named.parts.thumbnail = pixels.data();
    named.parts.thumbnail_w = 8;
    named.parts.thumbnail_h = 4;
    write_bytes(dir / "b-boot-20260101-120000Z-2.psxrpl", named.bytes());
    Tamarind::test::ReplayFixture anchored(1);
    anchored.use_anchor(16);
    write_bytes(dir / "c-boot-20260101-120000Z-12.psxrpl", anchored.bytes());
    set_time(dir / "a-boot-20260101-120000Z.psxrpl", 3000);
    set_time(dir / "b-boot-20260101-120000Z-2.psxrpl", 2000);
    set_time(dir / "c-boot-20260101-120000Z-12.psxrpl", 1000);

    const auto rows = f.scan();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0].label, "Replay from power-on");
    EXPECT_EQ(rows[0].power_on, 1u);
    EXPECT_EQ(rows[0].frames, 4u);
    EXPECT_EQ(rows[0].slot, -1);
    EXPECT_EQ(rows[0].build, LAUNCHER_BUILD_THIS);
    EXPECT_STREQ(rows[1].label, "Boss rush");
    EXPECT_EQ(rows[1].power_on, 0u);
    EXPECT_EQ(rows[1].build, LAUNCHER_BUILD_OTHER);
    EXPECT_EQ(fs::path(rows[1].thumb_path), fs::path(rows[1].path));
    EXPECT_EQ(rows[1].thumb_width, 8u);
    EXPECT_EQ(rows[1].thumb_height, 4u);
    // The offset points at the pixels inside the file.
    const std::string bytes = Tamarind::test::read_file(rows[1].path);
    ASSERT_LE(rows[1].thumb_offset + 4u, bytes.size());
    uint32_t first;
    std::memcpy(&first, bytes.data() + rows[1].thumb_offset, 4);
    EXPECT_EQ(first, 0xFF00FF00u);
    EXPECT_STREQ(rows[2].label, "Replay");
    EXPECT_EQ(rows[2].build, LAUNCHER_BUILD_UNCHECKED) << "no product line: not checked";
}

TEST(StartFromReplays, FileNames) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"run_1-boot-20260101-120000Z.psxrpl", true},
        {"R-boot-20260101-120000Z-9.psxrpl", true},
        {"R-boot-20260101-120000Z-12.psxrpl", true},
        {"-boot-20260101-120000Z.psxrpl", false},
        {"R-boot-20260101-120000Z-0.psxrpl", false},
        {"R-boot-20260101-120000Z-100.psxrpl", false},
        {"R-boot-20260101-120000Z-01.psxrpl", false},
        {"R-boot-2026010-1120000Z.psxrpl", false},
        {"R-boot-20260101-120000z.psxrpl", false},
        {"R-boot-20260101-120000Z.PSXRPL", false},
        {"R.x-boot-20260101-120000Z.psxrpl", false},
        {"R-boot-20260101-120000Zx.psxrpl", false},
        {".psxrpl", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_replay_name(c.name), c.ok) << c.name;
}

// Hand-made extension areas: the launcher's own acceptance rules.
Bytes replay_with(const std::vector<std::pair<uint32_t, Bytes>>& entries, uint32_t frames = 2) {
    Bytes ext;
    for (const auto& [tag, payload] : entries) {
        put32(ext, tag);
        put32(ext, static_cast<uint32_t>(payload.size()));
        ext.insert(ext.end(), payload.begin(), payload.end());
        while (ext.size() % 4) ext.push_back(0);
    }
    Bytes b = {'T', 'M', 'R', 'D', 'T', 'I', '3', 0};
    put32(b, 3);
    put32(b, 12);
    put32(b, frames);
    put32(b, 0);
    put32(b, static_cast<uint32_t>(ext.size()));
    b.insert(b.end(), ext.begin(), ext.end());
    b.resize(b.size() + 12 * frames, 0);
    return b;
}

TEST(StartFromReplays, ExtensionEntries) {
    const Bytes four = {0, 0, 0, 0};
    const Bytes name = {'n', 'a', 'm', 'e'};
    const Bytes bad_name = {'n', 0x01};
    const struct {
        const char* what;
        Bytes file;
        bool listed;
        const char* label;
    } cases[] = {
        {"power-on only", replay_with({{0x306, four}}), true, "Replay from power-on"},
        {"anchor and power-on", replay_with({{0x301, four}, {0x306, four}}), false, ""},
        {"neither start", replay_with({{0x302, four}}), false, ""},
        {"unknown mandatory tag 0x308", replay_with({{0x306, four}, {0x308, four}}), false, ""},
        {"unknown identity-range tag", replay_with({{0x306, four}, {0x80000106u, four}}), false, ""},
        {"unknown optional tag", replay_with({{0x301, four}, {0x90000000u, Bytes(5, 1)}}), true, "Replay"},
        {"name", replay_with({{0x301, four}, {0x80000305u, name}}), true, "name"},
        {"name with a control byte", replay_with({{0x301, four}, {0x80000305u, bad_name}}), true, "Replay"},
        {"accepted mandatory tags", replay_with({{0x302, four}, {0x303, four}, {0x307, four}, {0x306, four}}), true,
         "Replay from power-on"},
    };
    for (const auto& c : cases) {
        Folder f;
        write_bytes(f.saves / "replays" / "x-boot-20260101-120000Z.psxrpl", c.file);
        const auto rows = f.scan();
        ASSERT_EQ(rows.size(), c.listed ? 1u : 0u) << c.what;
        if (c.listed) {
            EXPECT_STREQ(rows[0].label, c.label) << c.what;
        }
    }
    // Damaged headers and sizes.
    Bytes good = replay_with({{0x306, four}});
    std::vector<std::pair<const char*, Bytes>> damaged;
    Bytes longer = good;
    longer.push_back(0);
    damaged.push_back({"a byte more than the records", longer});
    Bytes version = good;
    version[8] = 2;
    damaged.push_back({"version", version});
    Bytes entry_past = replay_with({{0x306, four}});
    entry_past[28 + 4] = 9;  // payload length past the area
    damaged.push_back({"entry past the extension area", entry_past});
    for (const auto& [what, file] : damaged) {
        ReplayInfo info;
        Folder f;
        write_bytes(f.saves / "r.bin", file);
        EXPECT_FALSE(read_replay(f.saves / "r.bin", &info)) << what;
    }
}

// The product text's "codegen=" line decides the build mark; only the first
// 1 KiB of the text is looked at, and a NUL byte before the line hides nothing.
TEST(StartFromReplays, ProductTextBuildLine) {
    const Bytes four = {0, 0, 0, 0};
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    std::string late(1021, 'x');
    late[1020] = '\n';
    late += "codegen=1234abcd";
    const struct {
        const char* what;
        Bytes product;
        int build;
    } cases[] = {
        {"first line", text("codegen=1234abcd"), LAUNCHER_BUILD_THIS},
        {"after a line feed", text("Ruckus\ncodegen=1234ABCD\n"), LAUNCHER_BUILD_THIS},
        {"after a NUL byte's line", text(std::string("Ruckus\0\ncodegen=1234abcd", 24)), LAUNCHER_BUILD_THIS},
        {"another build", text("codegen=0badf00d"), LAUNCHER_BUILD_OTHER},
        {"too large for 32 bits", text("codegen=1234abcd0"), LAUNCHER_BUILD_OTHER},
        {"not at a line's start", text("Ruckus codegen=1234abcd"), LAUNCHER_BUILD_UNCHECKED},
        {"past the first 1 KiB", text(late), LAUNCHER_BUILD_UNCHECKED},
    };
    for (const auto& c : cases) {
        Folder f;
        f.hash_header(kHash);
        write_bytes(f.saves / "replays" / "x-boot-20260101-120000Z.psxrpl",
                    replay_with({{0x306, four}, {0x80000308u, c.product}}));
        const auto rows = f.scan();
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].build, c.build) << c.what;
    }
}

// ---- Build hash header ----

TEST(StartFromBuildHash, HeaderFiles) {
    const struct {
        std::string text;
        bool found;
        uint32_t value;
    } cases[] = {
        {"#define PSX_OVERLAY_CODEGEN_HASH 0x89ABCDEFu\n", true, 0x89ABCDEFu},
        {"#define PSX_OVERLAY_CODEGEN_HASH\t89abcdef\n", true, 0x89ABCDEFu},
        {"PSX_OVERLAY_CODEGEN_HASH\n#define PSX_OVERLAY_CODEGEN_HASH 0x10\n", true, 0x10},
        {"#define PSX_OVERLAY_CODEGEN_HASH 5\n", false, 0},
        {"#define PSX_OVERLAY_CODEGEN_HASH 0x123456789\n", true, 0xFFFFFFFFu},
        {std::string(2040, ' ') + "PSX_OVERLAY_CODEGEN_HASH 0x1234\n", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "overlay_codegen_hash.h", c.text);
        uint32_t v = 0;
        EXPECT_EQ(psx_start_codegen_hash(dir.path().c_str(), &v), c.found ? 1 : 0) << c.text.substr(0, 60);
        if (c.found) {
            EXPECT_EQ(v, c.value) << c.text.substr(0, 60);
        }
    }
    TempDir dir;
    write_file(dir / "overlay_codegen_hash.h", "PSX_OVERLAY_CODEGEN_HASH 0x222\n");
    fs::create_directories(dir / "overlay_toolchain" / "include");
    write_file(dir / "overlay_toolchain" / "include" / "overlay_codegen_hash.h", "PSX_OVERLAY_CODEGEN_HASH 0x111\n");
    uint32_t v = 0;
    ASSERT_EQ(psx_start_codegen_hash(dir.path().c_str(), &v), 1);
    EXPECT_EQ(v, 0x111u) << "the toolchain's header wins";
    EXPECT_EQ(psx_start_codegen_hash(nullptr, &v), 0);
    EXPECT_EQ(psx_start_codegen_hash(dir.path().c_str(), nullptr), 0);
}

}  // namespace
