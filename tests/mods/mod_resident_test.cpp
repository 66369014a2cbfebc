// Resident packs over a disc made at test time: building from the disc view,
// the cache file's round trip and its defects, pruning, the status records
// and their outcomes, the queries, the event ring and the guest digest.
#include "mods/mod_debug.h"
#include "mods/mod_disc_files.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_resident.h"
#include "mods/mod_resident_pack.h"
#include "mods/mod_runtime_state.h"
#include "psx_cycles.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/include/psx_memory.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"

#include "mod_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using Bytes = std::vector<uint8_t>;
using Tamarind::mod_test::counter_total;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 11 + seed + (i >> 10));
    return b;
}

std::string sectors_sha(const Bytes& bytes) {
    Bytes padded = bytes;
    padded.resize((bytes.size() + 2047) / 2048 * 2048, 0);
    const ResidentDigest d = resident::sha(padded.data(), padded.size());
    return resident::hex(d.data(), d.size());
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string status_json() {
    std::vector<char> buf(1 << 20);
    EXPECT_EQ(psx_resident_status_json(buf.data(), uint32_t(buf.size())), 1);
    return buf.data();
}

// The status object of one title and format (records hold no nested objects).
std::string status_of(const std::string& title, const std::string& format) {
    const std::string all = status_json();
    const size_t at = all.find("{\"title\":\"" + title + "\",\"format\":\"" + format + "\"");
    if (at == std::string::npos) return {};
    return all.substr(at, all.find('}', at) - at + 1);
}

std::string field(const std::string& object, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    const size_t at = object.find(k);
    if (at == std::string::npos) return {};
    size_t from = at + k.size();
    if (object[from] == '"') {
        const size_t end = object.find('"', from + 1);
        return object.substr(from + 1, end - from - 1);
    }
    const size_t end = object.find_first_of(",}", from);
    return object.substr(from, end - from);
}

const Bytes kA = pattern(3000, 1);
const Bytes kC = pattern(5000, 2);

// Sets the resident cache switch for one scope and puts the old text back.
class ScopedCacheSwitch {
public:
    explicit ScopedCacheSwitch(const char* value) {
        if (const char* old = psx_switch(PSX_SW_RESIDENT_CACHE)) old_ = old;
        psx_switch_set(PSX_SW_RESIDENT_CACHE, value);
    }
    ~ScopedCacheSwitch() { psx_switch_set(PSX_SW_RESIDENT_CACHE, old_ ? old_->c_str() : nullptr); }

private:
    std::optional<std::string> old_;
};

class Resident : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeMods& s = state();
        s.clear_disc_additions();
        s.plan = ModResolution{};
        s.initialized = true;
        s.plan.ok = true;
        s.plan.fingerprint = "plan-fingerprint";
        s.disc_guard_failed = false;
        mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
        static fs::path disc;
        static Tamarind::test::TempDir* disc_dir = nullptr;
        if (disc.empty()) {
            disc_dir = new Tamarind::test::TempDir();  // one disc for every test of the process
            disc = Tamarind::test::make_boot_disc(disc_dir->path(),
                                                  {{"SYSTEM.CNF", Bytes{'B', 'O', 'O', 'T'}},
                                                   {"DATA/A.BIN", kA},
                                                   {"DATA/B.BIN", kA},
                                                   {"DATA/C.BIN", kC}});
        }
        s.measured_disc_path = disc;
        // A derived image another test left in effect would stand in for it.
        s.effective_disc_path.clear();
        a_sha = sectors_sha(kA);
        files[0] = {"DATA/A.BIN", 3000, a_sha.c_str()};
        files[1] = {"data\\b.bin", 0, nullptr};
        files[2] = {"DATA/C.BIN", 0, nullptr};
        request = PSXResidentSpec{};
        request.size = sizeof(PSXResidentSpec);
        request.title = title.c_str();
        request.format = "fmt";
        request.files = files;
        request.file_count = 3;
        request.keep = 3;
    }
    void TearDown() override {
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.initialized = false;
        s.measured_disc_path.clear();
    }
    fs::path cache_file() const { return fs::u8path(field(status_of(title, request.format), "path")); }

    Tamarind::test::TempDir dir;
    ScopedCacheSwitch cache_switch{(dir / "cache").c_str()};
    // Status records live for the process: each test names its own.
    std::string title = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string a_sha;
    PSXResidentFile files[3];
    PSXResidentSpec request;
};

TEST_F(Resident, SpecRecordHasTheCallersLayout) { EXPECT_EQ(sizeof(PSXResidentSpec), 72u); }

TEST_F(Resident, SecondCallIsVerifiedWithTheSameContents) {
    const uint64_t prepared = counter_total("resident.prepared"), verified = counter_total("resident.verified");
    const PSXResidentPack* first = psx_resident_prepare(&request);
    ASSERT_NE(first, nullptr) << status_of(title, "fmt");
    const std::string one = status_of(title, "fmt");
    EXPECT_EQ(field(one, "state"), "prepared");
    EXPECT_EQ(field(one, "error"), "");
    EXPECT_EQ(field(one, "files"), "3");
    EXPECT_EQ(field(one, "modified"), "2") << "only A had an expected digest";
    EXPECT_EQ(field(one, "blobs"), "2") << "A and B hold the same bytes once";
    EXPECT_EQ(field(one, "bytes"), std::to_string(4096 + 6144));
    const fs::path path = cache_file();
    EXPECT_EQ(path.parent_path(), dir / "cache" / title);
    EXPECT_EQ(path.filename().string().substr(0, 4), "fmt-");
    EXPECT_EQ(path.filename().string().size(), 4 + 32 + 5u);
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(counter_total("resident.prepared"), prepared + 1);

    struct File {
        Bytes bytes;
        uint32_t lba, size, stored, stock;
    };
    auto files_of = [](const PSXResidentPack* p) {
        std::vector<File> out;
        for (uint32_t i = 0; i < psx_resident_file_count(p); ++i) {
            uint32_t size = 0, stored = 0;
            const uint8_t* b = psx_resident_file(p, i, &size, &stored);
            out.push_back({Bytes(b, b + stored), psx_resident_file_lba(p, i), size, stored,
                           psx_resident_file_stock(p, i)});
        }
        return out;
    };
    const std::vector<File> built = files_of(first);
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built[0].stock, 1u);
    EXPECT_EQ(built[1].stock, 0u);
    EXPECT_EQ(built[0].size, 3000u);
    EXPECT_EQ(built[0].stored, 4096u);
    EXPECT_TRUE(std::equal(kA.begin(), kA.end(), built[1].bytes.begin()));
    EXPECT_TRUE(std::equal(kC.begin(), kC.end(), built[2].bytes.begin()));

    const PSXResidentPack* second = psx_resident_prepare(&request);
    ASSERT_NE(second, nullptr);
    const std::string two = status_of(title, "fmt");
    EXPECT_EQ(field(two, "state"), "verified");
    EXPECT_EQ(counter_total("resident.verified"), verified + 1);
    const std::vector<File> loaded = files_of(second);
    ASSERT_EQ(loaded.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(loaded[i].bytes, built[i].bytes) << i;
        EXPECT_EQ(loaded[i].lba, built[i].lba) << i;
        EXPECT_EQ(loaded[i].size, built[i].size) << i;
        EXPECT_EQ(loaded[i].stock, built[i].stock) << i;
    }
    for (const char* key : {"files", "modified", "blobs", "bytes", "path"}) EXPECT_EQ(field(two, key), field(one, key));

    // An independent reader agrees with the file's layout and digests.
    if (!Tamarind::test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    EXPECT_TRUE(Tamarind::test::run_tool({"python3", std::string(TAMARIND_SOURCE_DIR) + "/tests/mods/psxres_reader.py",
                                          path.string(), "3", "0", "2", std::to_string(4096 + 6144),
                                          std::to_string(built[0].lba)}));
}

TEST_F(Resident, ChangedCacheFileIsRejectedAndRebuilt) {
    ASSERT_NE(psx_resident_prepare(&request), nullptr);
    const fs::path path = cache_file();
    const std::string good = Tamarind::test::read_file(path);
    const size_t records = 20 * 3 + 48 * 2;
    struct Damage {
        const char* what;
        long at;  // byte flipped; -1 appends one, -2 drops the last
    } damages[] = {
        {"magic", 3},            {"version", 8},          {"file count", 12},     {"cache key", 40},          {"data size", 56},
        {"file record", 64 + 4}, {"blob record", 64 + 60 + 10}, {"index digest", long(64 + records + 3)},
        {"blob contents", long(96 + records + 5000)}, {"one byte more", -1}, {"one byte less", -2},
    };
    for (const Damage& d : damages) {
        std::string bad = good;
        if (d.at == -1) bad += '\0';
        else if (d.at == -2) bad.pop_back();
        else bad[size_t(d.at)] ^= 0x20;
        Tamarind::test::write_file(path, bad);
        const ResidentDigest key = resident::cache_key(request, "plan-fingerprint");
        EXPECT_EQ(resident::load(path, key, 3), nullptr) << d.what;
        const uint64_t rejected = counter_total("resident.cache_rejected");
        ASSERT_NE(psx_resident_prepare(&request), nullptr) << d.what;
        EXPECT_EQ(field(status_of(title, "fmt"), "state"), "prepared") << d.what;
        EXPECT_EQ(counter_total("resident.cache_rejected"), rejected + 1) << d.what;
        EXPECT_EQ(Tamarind::test::read_file(path), good) << d.what << ": the file is replaced";
    }
    ASSERT_NE(psx_resident_prepare(&request), nullptr);
    EXPECT_EQ(field(status_of(title, "fmt"), "state"), "verified");
}

TEST_F(Resident, CachedPackMustNameTheSectorsTheDiscShowsNow) {
    ASSERT_NE(psx_resident_prepare(&request), nullptr);
    // C's directory record now points at other sectors: same plan, same key.
    RuntimeMods& s = state();
    s.activating = true;
    ModResolution::Plugin plugin;
    s.current_plugin = &plugin;
    uint32_t lba = 0;
    ASSERT_EQ(psx_mod_replace_disc_file("DATA/C.BIN", kC.data(), uint32_t(kC.size()), &lba), 1);
    s.activating = false;
    s.current_plugin = nullptr;
    const uint64_t rejected = counter_total("resident.cache_rejected");
    const PSXResidentPack* pack = psx_resident_prepare(&request);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(field(status_of(title, "fmt"), "state"), "prepared");
    EXPECT_EQ(counter_total("resident.cache_rejected"), rejected + 1);
    EXPECT_EQ(psx_resident_file_lba(pack, 2), lba);
    s.clear_disc_additions();
}

// The pack holds a file's bytes as the mod plan delivers them: a file a
// plugin replaced no longer matches its stock digest and is kept as changed.
TEST_F(Resident, AReplacedFileIsHeldAsThePlanDeliversIt) {
    RuntimeMods& s = state();
    s.activating = true;
    ModResolution::Plugin plugin;
    s.current_plugin = &plugin;
    const Bytes other = pattern(3000, 9);
    uint32_t lba = 0;
    ASSERT_EQ(psx_mod_replace_disc_file("DATA/A.BIN", other.data(), uint32_t(other.size()), &lba), 1);
    s.activating = false;
    s.current_plugin = nullptr;
    const PSXResidentPack* pack = psx_resident_prepare(&request);
    ASSERT_NE(pack, nullptr) << status_of(title, "fmt");
    EXPECT_EQ(psx_resident_file_stock(pack, 0), 0u) << "A's stock digest no longer matches";
    uint32_t size = 0, stored = 0;
    const uint8_t* a = psx_resident_file(pack, 0, &size, &stored);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 3000u);
    EXPECT_TRUE(std::equal(other.begin(), other.end(), a));
    EXPECT_EQ(psx_resident_file_lba(pack, 0), lba);
    s.clear_disc_additions();
}

TEST_F(Resident, KeepThreePrunesTheTwoOldestOfTheFormat) {
    const fs::path folder = dir / "cache" / title;
    fs::create_directories(folder);
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> older;
    for (int i = 0; i < 5; ++i) {
        older.push_back(folder / ("fmt-" + std::string(31, 'a') + std::to_string(i) + ".pack"));
        Tamarind::test::write_file(older.back(), "x");
        fs::last_write_time(older.back(), now - std::chrono::hours(10 - i));  // 0 is the oldest
    }
    // Other formats (one whose name begins with "fmt-" too), other
    // extensions and names that are no cache file's are never touched.
    const std::string hex32(32, 'b');
    const fs::path strangers[] = {folder / ("other-" + hex32 + ".pack"), folder / ("fmt-" + hex32 + ".txt"),
                                  folder / ("fmtx-" + hex32 + ".pack"), folder / ("fmt-b-" + hex32 + ".pack"),
                                  folder / "fmt-old.pack", folder / ("fmt-" + std::string(32, 'B') + ".pack")};
    for (const fs::path& p : strangers) {
        Tamarind::test::write_file(p, "y");
        fs::last_write_time(p, now - std::chrono::hours(100));
    }
    ASSERT_NE(psx_resident_prepare(&request), nullptr);
    EXPECT_TRUE(fs::exists(cache_file()));
    EXPECT_FALSE(fs::exists(older[0]));
    EXPECT_FALSE(fs::exists(older[1]));
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(fs::exists(older[i])) << i;
    for (const fs::path& p : strangers) EXPECT_TRUE(fs::exists(p)) << p;

    // A verified file is touched, so it is the newest when pruning again.
    fs::last_write_time(cache_file(), now - std::chrono::hours(50));
    request.keep = 1;
    ASSERT_NE(psx_resident_prepare(&request), nullptr);
    EXPECT_EQ(field(status_of(title, "fmt"), "state"), "verified");
    EXPECT_TRUE(fs::exists(cache_file()));
    EXPECT_TRUE(fs::exists(older[4]));
    EXPECT_FALSE(fs::exists(older[3]));
}

TEST_F(Resident, OutcomesWithoutAUsableCache) {
    // No plan committed: built, nothing read or written.
    state().plan.fingerprint.clear();
    ASSERT_NE(psx_resident_prepare(&request), nullptr);
    std::string st = status_of(title, "fmt");
    EXPECT_EQ(field(st, "state"), "prepared (uncached: no mod plan)");
    EXPECT_EQ(field(st, "path"), "");
    EXPECT_FALSE(fs::exists(dir / "cache"));
    state().plan.fingerprint = "plan-fingerprint";

    {
        ScopedCacheSwitch a(nullptr);
        ScopedEnv b("XDG_CACHE_HOME", nullptr), c("HOME", nullptr), d("LOCALAPPDATA", nullptr);
        const uint64_t failed = counter_total("resident.cache_write_failed");
        ASSERT_NE(psx_resident_prepare(&request), nullptr);
        st = status_of(title, "fmt");
        EXPECT_EQ(field(st, "state"), "prepared (memory only: no cache directory)");
        EXPECT_EQ(field(st, "path"), "");
        EXPECT_EQ(counter_total("resident.cache_write_failed"), failed + 1);
    }
    {
        // The user cache folder when the switch is unset.
        ScopedCacheSwitch a("");
        ScopedEnv b("XDG_CACHE_HOME", (dir / "xdg").c_str()), c("LOCALAPPDATA", nullptr);
        ASSERT_NE(psx_resident_prepare(&request), nullptr);
        EXPECT_EQ(cache_file().parent_path(), dir / "xdg" / title / "seamless");
        EXPECT_TRUE(fs::is_regular_file(cache_file()));
    }
    {
        // The per-user local folder LOCALAPPDATA names comes first.
        ScopedCacheSwitch a("");
        ScopedEnv b("XDG_CACHE_HOME", (dir / "xdg").c_str()), c("LOCALAPPDATA", (dir / "local").c_str());
        ASSERT_NE(psx_resident_prepare(&request), nullptr);
        EXPECT_EQ(cache_file().parent_path(), dir / "local" / title / "seamless");
        EXPECT_TRUE(fs::is_regular_file(cache_file()));
    }
    {
        // The cache folder cannot be made: a file stands where it should be.
        Tamarind::test::write_file(dir / "blocked", "z");
        ScopedCacheSwitch a((dir / "blocked").c_str());
        ASSERT_NE(psx_resident_prepare(&request), nullptr) << "the pack is still returned";
        st = status_of(title, "fmt");
        EXPECT_EQ(field(st, "state").rfind("prepared (memory only: ", 0), 0u) << st;
        EXPECT_NE(field(st, "path"), "");
    }
}

int g_derive_mode = 0;
int g_emit_result = -1;

int derive(PSXResidentSink* sink, uint32_t index, const uint8_t* data, uint32_t length, int stock, void* user) {
    const uint8_t param[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    switch (g_derive_mode) {
        case 0:  // a 100-byte summary and an empty blob for every file
            if (!psx_resident_emit(sink, index, 0x100 + index, param, data, 100)) return 0;
            return psx_resident_emit(sink, index, 7, nullptr, nullptr, 0);
        case 1: return 0;
        case 2: return psx_resident_emit(sink, index == 0 ? 1 : 0, 1, nullptr, data, 4);
        case 3:
            g_emit_result = psx_resident_emit(sink, 3, 1, nullptr, data, 4);
            return 1;
        case 4: {
            // Preparing another pair from inside is allowed; the same pair is not.
            PSXResidentSpec inner = *static_cast<PSXResidentSpec*>(user);
            inner.derive = nullptr;
            if (psx_resident_prepare(&inner) != nullptr) return 0;
            inner.format = "inner";
            return psx_resident_prepare(&inner) != nullptr;
        }
        case 5:
            // The pack is nearly full: the emit is refused with the store's
            // reason, which the failed build then reports.
            sink->pack->built_bytes = resident::kPackLimit - 10;
            return psx_resident_emit(sink, index, 1, nullptr, data, 20);
    }
    return 0;
}

TEST_F(Resident, DerivedBlobsAndQueriesSurviveTheCache) {
    g_derive_mode = 0;
    request.derive = derive;
    const PSXResidentPack* built = psx_resident_prepare(&request);
    ASSERT_NE(built, nullptr) << status_of(title, "fmt");
    const PSXResidentPack* loaded = psx_resident_prepare(&request);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(field(status_of(title, "fmt"), "state"), "verified");
    const PSXResidentPack* pack = loaded;
    ASSERT_EQ(psx_resident_derived_count(pack), 6u);
    uint32_t file = 9, tag = 9, size = 9;
    uint8_t param[16] = {};
    const uint8_t* d = psx_resident_derived(pack, 4, &file, &tag, param, &size);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(file, 2u);
    EXPECT_EQ(tag, 0x102u);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(param[15], 16);
    EXPECT_EQ(std::memcmp(d, kC.data(), 100), 0);
    ASSERT_NE(psx_resident_derived(pack, 5, &file, &tag, param, &size), nullptr) << "an empty blob has an address";
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(tag, 7u);
    EXPECT_EQ(param[0], 0) << "no param gives zeros";
    EXPECT_EQ(psx_resident_derived(pack, 6, &file, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(file, 2u) << "outputs stay as they were";
    EXPECT_EQ(field(status_of(title, "fmt"), "derived"), "6");
    // A, C, A's summary (B's too), the empty blob and C's summary.
    EXPECT_EQ(field(status_of(title, "fmt"), "blobs"), "5") << "B's file and summary are A's";

    // Sector look-ups: inside C, past its stored end, before the first file.
    const uint32_t c = psx_resident_file_lba(pack, 2);
    uint32_t index = 99;
    const uint8_t* at = psx_resident_find_lba(pack, c + 2, 2048, &index);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(at, psx_resident_file(pack, 2, nullptr, nullptr) + 2 * 2048);
    EXPECT_EQ(psx_resident_find_lba(pack, c + 2, 2049, nullptr), nullptr) << "more bytes than stored";
    uint32_t lowest = c;
    for (uint32_t i = 0; i < 3; ++i) lowest = std::min(lowest, psx_resident_file_lba(pack, i));
    EXPECT_EQ(psx_resident_find_lba(pack, lowest - 1, 1, &index), nullptr);
    if (c + 3 != psx_resident_file_lba(pack, 0) && c + 3 != psx_resident_file_lba(pack, 1)) {
        EXPECT_EQ(psx_resident_find_lba(pack, c + 3, 1, nullptr), nullptr) << "just past C";
        EXPECT_NE(psx_resident_find_lba(pack, c + 3, 0, nullptr), nullptr) << "its end, asking for nothing";
    }
    EXPECT_EQ(psx_resident_modified_files(pack), 2u);
    // A null pack or an index past the end answers nothing.
    uint32_t keep = 5;
    EXPECT_EQ(psx_resident_file(pack, 3, &keep, &keep), nullptr);
    EXPECT_EQ(keep, 5u);
    EXPECT_EQ(psx_resident_file_count(nullptr), 0u);
    EXPECT_EQ(psx_resident_find_lba(nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(psx_resident_derived_count(nullptr), 0u);
    EXPECT_EQ(psx_resident_file_lba(pack, 3), 0u);
}

TEST_F(Resident, FailedBuildsReportTheirReasonAndNoPack) {
    request.derive = derive;
    const std::string upper_sha = [&] {
        std::string t = a_sha;
        for (char& ch : t) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return t;
    }();
    struct Case {
        const char* why;
        int mode;
        uint32_t strict;
        const char* a_sha;
        uint32_t a_size;
        const char* c_name;
        std::string error;
    } cases[] = {
        {"derive fails", 1, 0, nullptr, 0, "DATA/C.BIN", "DATA/A.BIN: derive failed"},
        {"emits for another file", 2, 0, nullptr, 0, "DATA/C.BIN", "DATA/A.BIN: derived blob names another file"},
        {"strict, digest differs", 3, 1, upper_sha.c_str(), 0, "DATA/C.BIN", "DATA/A.BIN: differs from the original disc"},
        {"strict, size differs", 3, 1, a_sha.c_str(), 2999, "DATA/C.BIN", "DATA/A.BIN: differs from the original disc"},
        {"file missing", 3, 0, nullptr, 0, "DATA/NONE.BIN", "DATA/NONE.BIN: not found on the disc"},
        {"emit refused by the size limit", 5, 0, nullptr, 0, "DATA/C.BIN", "pack size limit"},
    };
    for (const Case& c : cases) {
        g_derive_mode = c.mode;
        request.strict = c.strict;
        files[0].sha256 = c.a_sha;
        files[0].size = c.a_size;
        files[2].name = c.c_name;
        const uint64_t failed = counter_total("resident.prepare_failed");
        EXPECT_EQ(psx_resident_prepare(&request), nullptr) << c.why;
        EXPECT_EQ(counter_total("resident.prepare_failed"), failed + 1) << c.why;
        const std::string st = status_of(title, "fmt");
        EXPECT_EQ(field(st, "state"), "failed") << c.why;
        EXPECT_EQ(field(st, "error"), c.error) << c.why;
        for (const char* key : {"files", "modified", "derived", "blobs", "bytes"}) EXPECT_EQ(field(st, key), "0") << key;
    }
    // Not strict: an uppercase digest or another size just marks A changed;
    // an emit for a file past the list is refused without failing the build.
    g_derive_mode = 3;
    request.strict = 0;
    files[0].sha256 = upper_sha.c_str();
    files[0].size = 0;
    files[2].name = "DATA/C.BIN";
    g_emit_result = -1;
    const PSXResidentPack* pack = psx_resident_prepare(&request);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(g_emit_result, 0);
    EXPECT_EQ(psx_resident_file_stock(pack, 0), 0u);
    EXPECT_EQ(psx_resident_modified_files(pack), 3u);
    EXPECT_EQ(psx_resident_emit(nullptr, 0, 0, nullptr, nullptr, 0), 0);
}

// Strict mode holds only the files that name a digest to it: one without a
// digest is kept as changed.
TEST_F(Resident, StrictModeKeepsAFileWithoutADigestAsChanged) {
    request.strict = 1;
    const PSXResidentPack* pack = psx_resident_prepare(&request);
    ASSERT_NE(pack, nullptr) << status_of(title, "fmt");
    EXPECT_EQ(psx_resident_file_stock(pack, 0), 1u) << "A matches its digest";
    EXPECT_EQ(psx_resident_file_stock(pack, 1), 0u);
    EXPECT_EQ(psx_resident_file_stock(pack, 2), 0u);
    EXPECT_EQ(psx_resident_modified_files(pack), 2u);
    EXPECT_EQ(psx_resident_file(pack, 0, nullptr, nullptr), psx_resident_file(pack, 1, nullptr, nullptr))
        << "A and B hold the same bytes: one blob serves both";
    EXPECT_NE(psx_resident_file(pack, 0, nullptr, nullptr), psx_resident_file(pack, 2, nullptr, nullptr));
}

// A listed file whose sectors lie past the image's end fails the build with
// the sector the reader could not give.
TEST_F(Resident, AFileThatRunsPastTheImageNamesTheUnreadableSector) {
    std::vector<uint8_t> iso = Tamarind::mod_test::small_iso("hello");
    Tamarind::mod_test::directory_record(iso, 18 * 2048 + 68, 40, 3000, false, "HELLO.TXT;1");
    const fs::path image = dir / "short.iso";
    Tamarind::mod_test::write(image, iso);
    state().measured_disc_path = image;
    const PSXResidentFile one[1] = {{"HELLO.TXT", 0, nullptr}};
    request.files = one;
    request.file_count = 1;
    EXPECT_EQ(psx_resident_prepare(&request), nullptr);
    EXPECT_EQ(field(status_of(title, "fmt"), "error"), "HELLO.TXT: unreadable sector 40");
    EXPECT_EQ(field(status_of(title, "fmt"), "state"), "failed");
}

// Files listed out of disc order are still found by their sectors: the
// pack keeps an index sorted by start sector.
TEST_F(Resident, FilesListedOutOfDiscOrderAreFoundByTheirSectors) {
    const PSXResidentFile reversed[2] = {{"DATA/C.BIN", 0, nullptr}, {"DATA/A.BIN", 0, nullptr}};
    request.files = reversed;
    request.file_count = 2;
    const PSXResidentPack* pack = psx_resident_prepare(&request);
    ASSERT_NE(pack, nullptr) << status_of(title, "fmt");
    const uint32_t c = psx_resident_file_lba(pack, 0), a = psx_resident_file_lba(pack, 1);
    ASSERT_GT(c, a) << "C lies after A on the disc";
    for (const auto& [lba, want] : {std::pair<uint32_t, uint32_t>{c, 0}, {a, 1}, {c + 1, 0}, {a + 1, 1}}) {
        uint32_t index = 99;
        EXPECT_NE(psx_resident_find_lba(pack, lba, 1, &index), nullptr) << lba;
        EXPECT_EQ(index, want) << lba;
    }
}

struct DeriveCall {
    uint32_t index, length;
    int stock;
    void* user;
    bool operator==(const DeriveCall& o) const {
        return index == o.index && length == o.length && stock == o.stock && user == o.user;
    }
};
std::vector<DeriveCall> g_derive_calls;
int note_derive(PSXResidentSink*, uint32_t index, const uint8_t*, uint32_t length, int stock, void* user) {
    g_derive_calls.push_back({index, length, stock, user});
    return 1;
}

// The derive callback is called once per file, in list order, with the
// file's stored length (whole sectors), its stock flag and the caller's user
// pointer.
TEST_F(Resident, DeriveSeesEachFilesStoredBytesAndStockFlag) {
    g_derive_calls.clear();
    int user = 0;
    request.derive = note_derive;
    request.derive_user = &user;
    ASSERT_NE(psx_resident_prepare(&request), nullptr) << status_of(title, "fmt");
    const std::vector<DeriveCall> want = {{0, 4096, 1, &user}, {1, 4096, 0, &user}, {2, 6144, 0, &user}};
    EXPECT_EQ(g_derive_calls, want);
}

TEST_F(Resident, InvalidSpecsAreRefusedWithoutARecord) {
    const std::string before = status_json();
    const PSXResidentFile no_name[1] = {{"", 0, nullptr}};
    const PSXResidentFile short_sha[1] = {{"DATA/A.BIN", 0, "abc"}};
    struct Case {
        const char* why;
        void (*edit)(PSXResidentSpec&, const PSXResidentFile*, const PSXResidentFile*);
    } cases[] = {
        {"size below 72", [](PSXResidentSpec& s, auto, auto) { s.size = 71; }},
        {"title with a dot", [](PSXResidentSpec& s, auto, auto) { s.title = "a.b"; }},
        {"title with a slash", [](PSXResidentSpec& s, auto, auto) { s.title = "a/b"; }},
        {"title with a colon", [](PSXResidentSpec& s, auto, auto) { s.title = "a:b"; }},
        {"title with a backslash", [](PSXResidentSpec& s, auto, auto) { s.title = "a\\b"; }},
        {"empty title", [](PSXResidentSpec& s, auto, auto) { s.title = ""; }},
        {"no format", [](PSXResidentSpec& s, auto, auto) { s.format = nullptr; }},
        {"format with a space", [](PSXResidentSpec& s, auto, auto) { s.format = "a b"; }},
        {"no files", [](PSXResidentSpec& s, auto, auto) { s.files = nullptr; }},
        {"file count 0", [](PSXResidentSpec& s, auto, auto) { s.file_count = 0; }},
        {"strict 2", [](PSXResidentSpec& s, auto, auto) { s.strict = 2; }},
        {"empty file name", [](PSXResidentSpec& s, auto n, auto) { s.files = n, s.file_count = 1; }},
        {"digest of 3 digits", [](PSXResidentSpec& s, auto, auto h) { s.files = h, s.file_count = 1; }},
    };
    for (const Case& c : cases) {
        PSXResidentSpec bad = request;
        c.edit(bad, no_name, short_sha);
        const uint64_t invalid = counter_total("resident.invalid_spec");
        EXPECT_EQ(psx_resident_prepare(&bad), nullptr) << c.why;
        EXPECT_EQ(counter_total("resident.invalid_spec"), invalid + 1) << c.why;
    }
    EXPECT_EQ(psx_resident_prepare(nullptr), nullptr);
    EXPECT_EQ(status_json(), before);
    EXPECT_FALSE(fs::exists(dir / "cache"));
    PSXResidentSpec dotted = request;
    dotted.format = "a-b_c.9";
    EXPECT_TRUE(resident::request_valid(&dotted));
}

TEST_F(Resident, NestedPreparationKeepsTheOuterRecord) {
    g_derive_mode = 4;
    request.derive = derive;
    request.derive_user = &request;
    request.format = "outer";
    const PSXResidentPack* pack = psx_resident_prepare(&request);
    ASSERT_NE(pack, nullptr) << status_json();
    EXPECT_EQ(field(status_of(title, "outer"), "state"), "prepared");
    EXPECT_EQ(field(status_of(title, "inner"), "state"), "verified") << "the 2nd and 3rd file found it cached";
    EXPECT_EQ(psx_resident_file_count(pack), 3u);
    const std::string all = status_json();
    EXPECT_LT(all.find("\"format\":\"outer\""), all.find("\"format\":\"inner\"")) << "listed in order of first use";
}

TEST(ResidentFiles, CacheKeyCoversWhatSelectsTheContents) {
    const PSXResidentFile files[1] = {{"A.BIN", 0, nullptr}};
    PSXResidentSpec a{};
    a.size = sizeof a;
    a.title = "t";
    a.format = "f";
    a.files = files;
    a.file_count = 1;
    PSXResidentSpec b = a;
    b.keep = 9;
    b.derive = [](PSXResidentSink*, uint32_t, const uint8_t*, uint32_t, int, void*) { return 1; };
    EXPECT_EQ(resident::cache_key(a, "p"), resident::cache_key(b, "p"));
    b = a;
    b.max_file_bytes = 737280000;
    EXPECT_NE(resident::cache_key(a, "p"), resident::cache_key(b, "p")) << "0 and 737280000 differ";
    EXPECT_NE(resident::cache_key(a, "p"), resident::cache_key(a, "q"));
    // Items are separated, so moving a character between them changes the key.
    PSXResidentSpec c = a;
    c.title = "tf";
    c.format = "";
    EXPECT_NE(resident::cache_key(a, "p"), resident::cache_key(c, "p"));
}

TEST(ResidentFiles, BlobsAre16AlignedAndTheGapIsNotChecked) {
    Tamarind::test::TempDir dir;
    struct Case {
        uint32_t first, second, offset, total;
    } cases[] = {{2048, 100, 2048, 2148}, {100, 2048, 112, 2160}};
    for (const Case& c : cases) {
        PSXResidentPack pack;
        pack.built = true;
        PSXResidentSink sink;
        sink.pack = &pack;
        const Bytes one = pattern(c.first, 1), two = pattern(c.second, 2);
        EXPECT_EQ(resident::add_blob(sink, one.data(), c.first, nullptr, nullptr), 0u);
        EXPECT_EQ(resident::add_blob(sink, two.data(), c.second, nullptr, nullptr), 1u);
        EXPECT_EQ(resident::add_blob(sink, one.data(), c.first, nullptr, nullptr), 0u) << "same contents";
        EXPECT_EQ(pack.blobs[1].offset, c.offset);
        EXPECT_EQ(pack.built_bytes, c.total);
        pack.files.push_back({10, 2000, 2048, 0, c.first == 2048 ? 0u : 1u});
        const ResidentDigest key = resident::sha(nullptr, 0);
        const fs::path path = dir / ("p" + std::to_string(c.first) + ".pack");
        resident::publish(path, pack, key);
        EXPECT_FALSE(fs::exists(path.string() + "." + std::to_string(getpid()) + ".tmp"));
        std::string bytes = Tamarind::test::read_file(path);
        const size_t data = 96 + 20 + 2 * 48;
        EXPECT_EQ(bytes.size(), data + c.total);
        ASSERT_NE(resident::load(path, key, 1), nullptr);
        EXPECT_EQ(resident::load(path, key, 2), nullptr) << "another file count";
        if (c.first == 100) {
            EXPECT_EQ(bytes.substr(data + 100, 12), std::string(12, '\0'));
            bytes[data + 105] = 1;
            EXPECT_NE(resident::load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), key, 1),
                      nullptr)
                << "a gap byte is no blob's";
            bytes[data + 1] ^= 1;
            EXPECT_EQ(resident::load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), key, 1),
                      nullptr);
        }
    }
    {
        // An empty blob has an address even when it came with its own buffer.
        PSXResidentPack pack;
        pack.built = true;
        PSXResidentSink sink;
        sink.pack = &pack;
        Bytes none;
        EXPECT_EQ(resident::add_blob(sink, none.data(), 0, nullptr, &none), 0u);
        EXPECT_NE(pack.blob_bytes(0), nullptr);
        EXPECT_EQ(pack.blobs[0].size, 0u);
    }
    // Past 2 GiB the store refuses.
    PSXResidentPack pack;
    pack.built = true;
    PSXResidentSink sink;
    sink.pack = &pack;
    sink.file_count = 1;
    const Bytes small = pattern(20, 3);
    EXPECT_EQ(psx_resident_emit(&sink, 0, 0, nullptr, nullptr, 20), 0) << "no bytes behind a length";
    EXPECT_TRUE(pack.blobs.empty());
    EXPECT_TRUE(pack.derived.empty());
    EXPECT_EQ(sink.error, "");
    pack.built_bytes = resident::kPackLimit - 10;
    EXPECT_EQ(psx_resident_emit(&sink, 0, 0, nullptr, small.data(), 20), 0);
    EXPECT_EQ(sink.error, "pack size limit");
    EXPECT_TRUE(pack.blobs.empty());
}

// A built pack of one file (2,000 bytes in one sector, blob 0) and one
// derived blob of 100 bytes (blob 1): S = 2,148.
PSXResidentPack small_pack(Bytes& sector, Bytes& summary) {
    PSXResidentPack pack;
    pack.built = true;
    PSXResidentSink sink;
    sink.pack = &pack;
    sink.file_count = 1;
    sector = pattern(2048, 5);
    summary = pattern(100, 6);
    EXPECT_EQ(resident::add_blob(sink, sector.data(), 2048, nullptr, nullptr), 0u);
    EXPECT_EQ(resident::add_blob(sink, summary.data(), 100, nullptr, nullptr), 1u);
    pack.files.push_back({16, 2000, 2048, 0, 0});
    PSXResidentPack::DerivedRec derived;
    derived.file = 0;
    derived.tag = 9;
    derived.blob = 1;
    pack.derived.push_back(derived);
    return pack;
}

// Records whose index digest is right but which name bytes, blobs or files
// that are not there are refused one by one; the same file untouched loads.
TEST(ResidentFiles, RecordsPastTheirBoundsAreRejected) {
    Tamarind::test::TempDir dir;
    Bytes sector, summary;
    const PSXResidentPack pack = small_pack(sector, summary);
    const ResidentDigest key = resident::sha(nullptr, 0);
    const fs::path path = dir / "p.pack";
    resident::publish(path, pack, key);
    const std::string good = Tamarind::test::read_file(path);
    const size_t file_rec = 64, derived_rec = 64 + 20, blob_rec = 64 + 20 + 28, digest_at = 64 + 20 + 28 + 96;
    ASSERT_EQ(good.size(), digest_at + 32 + 2148);
    struct Change {
        size_t at;
        uint32_t value;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
    } cases[] = {
        {"untouched", {}},
        {"a blob starting past the data area", {{blob_rec + 48, 2149}}},
        {"a blob running past the data area", {{blob_rec + 48 + 8, 101}}},
        {"a file naming a blob that is not there", {{file_rec + 16, 2}}},
        {"a file whose stored size is not its blob's", {{file_rec + 8, 4096}}},
        {"a stored size of no whole sector", {{file_rec + 16, 1}, {file_rec + 8, 100}, {file_rec + 4, 100}}},
        {"a file larger than its stored size", {{file_rec + 4, 2049}}},
        {"a sector or more stored past the file", {{file_rec + 4, 0}}},
        {"a derived blob that is not there", {{derived_rec + 24, 2}}},
        {"a derived blob of a file that is not there", {{derived_rec, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        for (const Change& ch : c.changes) {
            for (int i = 0; i < 4; ++i) bytes[ch.at + size_t(i)] = char(ch.value >> (8 * i));
        }
        const ResidentDigest index = resident::sha(reinterpret_cast<const uint8_t*>(bytes.data()), digest_at);
        std::memcpy(bytes.data() + digest_at, index.data(), index.size());
        const auto loaded = resident::load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), key, 1);
        EXPECT_EQ(loaded != nullptr, c.changes.empty());
    }
}

// Whatever stands at the temporary name is replaced: a link's target is
// never written through, and a pipe never becomes the cache file.
TEST(ResidentFiles, ALinkOrPipeAtTheTemporaryNameIsReplaced) {
    Tamarind::test::TempDir dir;
    Bytes sector, summary;
    const PSXResidentPack pack = small_pack(sector, summary);
    const ResidentDigest key = resident::sha(nullptr, 0);
    const fs::path path = dir / "p.pack";
    const fs::path temp = path.string() + "." + std::to_string(getpid()) + ".tmp";

    const fs::path victim = dir / "victim.txt";
    Tamarind::test::write_file(victim, "the player's own file");
    fs::create_symlink(victim, temp);
    resident::publish(path, pack, key);
    EXPECT_TRUE(Tamarind::test::read_file(victim) == "the player's own file") << "the link's target was written";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_NE(resident::load(path, key, 1), nullptr);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));

    fs::remove(path);
    ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
    const int reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK);  // so no open waits
    ASSERT_GE(reader, 0);
    resident::publish(path, pack, key);
    ::close(reader);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_NE(resident::load(path, key, 1), nullptr);
}

// A temporary name that cannot be made (a folder stands there) fails with
// the temporary path and leaves no cache file.
TEST(ResidentFiles, AnUnwritableTemporaryFileIsNamed) {
    Tamarind::test::TempDir dir;
    Bytes sector, summary;
    const PSXResidentPack pack = small_pack(sector, summary);
    const fs::path path = dir / "p.pack";
    const fs::path temp = path.string() + "." + std::to_string(getpid()) + ".tmp";
    fs::create_directories(temp / "inside");
    try {
        resident::publish(path, pack, resident::sha(nullptr, 0));
        ADD_FAILURE() << "publishing through a folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + temp.string());
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(ResidentFiles, OnlyARegularFileIsRead) {
    // A named pipe where the cache file should be would block an ordinary
    // open until a writer came; it is refused at once.
    Tamarind::test::TempDir dir;
    const fs::path pipe = dir / "fmt.pack";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(resident::load(pipe, ResidentDigest{}, 1), nullptr);
    EXPECT_EQ(resident::load(dir.path(), ResidentDigest{}, 1), nullptr) << "a folder";
    EXPECT_EQ(resident::load(dir / "none.pack", ResidentDigest{}, 1), nullptr);
}

TEST(ResidentFiles, PublishFailureLeavesTheOldFileAndNoTemporary) {
    Tamarind::test::TempDir dir;
    PSXResidentPack pack;
    pack.built = true;
    const fs::path path = dir / "sub" / "x.pack";
    fs::create_directories(path);  // a folder where the file should go
    const ResidentDigest key{};
    try {
        resident::publish(path, pack, key);
        ADD_FAILURE() << "publishing over a folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot publish " + path.string());
    }
    EXPECT_FALSE(fs::exists(path.string() + "." + std::to_string(getpid()) + ".tmp"));
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(ResidentEvents, RingKeepsTheNewest8192InOrder) {
    std::vector<char> buf(4 << 20);
    for (int i = 0; i < 10000; ++i) psx_resident_record("read", i % 5, uint32_t(i), 2048, uint32_t(i & 1));
    ASSERT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), 0, -1, 100000), 1);
    const std::string all = buf.data();
    const size_t total_at = all.find("\"total\":");
    const uint64_t total = std::stoull(all.substr(total_at + 8));
    EXPECT_GE(total, 10000u);
    EXPECT_EQ(all.rfind("{\"total\":", 0), 0u);
    EXPECT_NE(all.find(",\"capacity\":8192,\"entries\":["), std::string::npos);
    uint64_t count = 0, last = 0;
    bool ordered = true;
    for (size_t at = all.find("{\"seq\":"); at != std::string::npos; at = all.find("{\"seq\":", at + 1)) {
        const uint64_t seq = std::stoull(all.substr(at + 7));
        if (count && seq <= last) ordered = false;
        if (count == 0) {
            EXPECT_GE(seq, total - 8192);
        }
        last = seq;
        ++count;
    }
    EXPECT_EQ(count, 8192u);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, total - 1);

    ASSERT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), 5, 4, 100), 1);
    EXPECT_EQ(std::string(buf.data()), "{\"total\":" + std::to_string(total) + ",\"capacity\":8192,\"entries\":[]}");
    ASSERT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), 0, -1, 0), 1);
    EXPECT_NE(std::string(buf.data()).find("\"entries\":[]"), std::string::npos) << "0 selects none";
}

TEST(ResidentEvents, TheWindowAndTheLimitCompareUnsigned) {
    for (int i = 0; i < 3; ++i) psx_resident_record("read", 0, uint32_t(i), 2048, 1);
    std::vector<char> buf(4 << 20);
    ASSERT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), -1, -1, 100), 1);
    EXPECT_NE(std::string(buf.data()).find("\"entries\":[]}"), std::string::npos)
        << "a lower bound of -1 is the largest frame: nothing is that late";
    ASSERT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), 0, -1, -1), 1);
    const std::string all = buf.data();
    const uint64_t total = std::stoull(all.substr(all.find("\"total\":") + 8));
    uint64_t entries = 0;
    for (size_t at = all.find("{\"seq\":"); at != std::string::npos; at = all.find("{\"seq\":", at + 1)) ++entries;
    EXPECT_EQ(entries, std::min<uint64_t>(total, 8192)) << "a limit of -1 is no limit";
}

// Each event carries the frame counter and the guest time of its recording,
// and the window takes both of its bounds.
TEST(ResidentEvents, EventsCarryTheirFrameAndCycleAndTheWindowIsInclusive) {
    const uint64_t frame_before = s_frame_count, cycle_before = psx_cycle_count;
    constexpr uint64_t kFrame = 2000000000u;  // far past any frame another test records at
    std::vector<uint64_t> cycles;
    for (uint64_t k = 0; k < 4; ++k) {
        s_frame_count = kFrame - 1 + k;
        psx_cycle_count = 7000000 + 1000 * k;
        cycles.push_back(psx_get_cycle_count());
        psx_resident_record("window", int32_t(k), uint32_t(k), 1, 1);
    }
    s_frame_count = frame_before;
    psx_cycle_count = cycle_before;
    std::vector<char> buf(1 << 16);
    ASSERT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), int(kFrame), int(kFrame + 1), 100), 1);
    const std::string text = buf.data();
    const std::string entries = text.substr(text.find("\"entries\":["));
    std::string want = "\"entries\":[";
    for (uint64_t k = 1; k <= 2; ++k) {
        const uint64_t total = std::stoull(text.substr(text.find("\"total\":") + 8));
        want += std::string(k == 1 ? "" : ",") + "{\"seq\":" + std::to_string(total - 4 + k) +
                ",\"frame\":" + std::to_string(kFrame - 1 + k) + ",\"cycle\":" + std::to_string(cycles[k]) +
                ",\"op\":\"window\",\"file\":" + std::to_string(k) + ",\"lba\":" + std::to_string(k) +
                ",\"bytes\":1,\"served\":1}";
    }
    EXPECT_EQ(entries, want + "]}") << "only the frames of the window, both bounds included";
}

TEST(ResidentEvents, OpTextsAndTheFit) {
    static const char control[] = "a\x01\"\\b";
    EXPECT_EQ(psx_resident_record(nullptr, -1, 1, 2, 0), 0);
    EXPECT_EQ(psx_resident_record("", 0, 1, 2, 7), 1);
    psx_resident_record(control, 3, 4, 5, 1);
    std::vector<char> buf(1 << 16);
    ASSERT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), 0, -1, 3), 1);
    const std::string text = buf.data();
    const size_t at = text.find("\"entries\":[");
    ASSERT_NE(at, std::string::npos);
    const std::string entries = text.substr(at);
    EXPECT_NE(entries.find("\"op\":\"?\",\"file\":-1,\"lba\":1,\"bytes\":2,\"served\":0}"), std::string::npos);
    EXPECT_NE(entries.find("\"op\":\"?\",\"file\":0,\"lba\":1,\"bytes\":2,\"served\":1}"), std::string::npos);
    EXPECT_NE(entries.find("\"op\":\"a\\u0001\\\"\\\\b\",\"file\":3"), std::string::npos) << entries;

    std::vector<char> exact(text.size() + 1, 'Q');
    EXPECT_EQ(psx_resident_events_json(exact.data(), uint32_t(exact.size()), 0, -1, 3), 1) << "size - 1 fits";
    EXPECT_EQ(std::string(exact.data()), text);
    std::vector<char> small(text.size(), 'Q');
    EXPECT_EQ(psx_resident_events_json(small.data(), uint32_t(small.size()), 0, -1, 3), 0);
    EXPECT_EQ(small[0], 'Q') << "left untouched";
    EXPECT_EQ(psx_resident_events_json(nullptr, 100, 0, -1, 3), 0);

    std::string json;
    resident::json_string(json, "\n\x7f\xc3\xa9");
    EXPECT_EQ(json, "\"\\u000a\x7f\xc3\xa9\"");
}

TEST(ResidentGuest, RangesHashInOrder) {
    g_psx_ram_mask = 0x1FFFFF;
    uint8_t* ram = memory_get_ram_ptr();
    const Bytes bytes = pattern(600, 8);
    std::memcpy(ram + 0x2000, bytes.data(), bytes.size());
    const std::string want = resident::hex(resident::sha(bytes.data(), 600).data(), 32);
    const PSXResidentGuestRange whole[] = {{0x80002000u, 0x80002000u}, {0x80002000u, 0x80002258u}};
    EXPECT_EQ(psx_resident_guest_ranges_match(whole, 2, want.c_str()), 1) << "an empty range adds nothing";
    const PSXResidentGuestRange split[] = {{0x80002000u, 0x80002101u}, {0x80002101u, 0x80002258u}};
    EXPECT_EQ(psx_resident_guest_ranges_match(split, 2, want.c_str()), 1);
    std::string upper = want;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(psx_resident_guest_ranges_match(whole, 2, upper.c_str()), 0);
    const PSXResidentGuestRange backwards[] = {{0x80002010u, 0x80002000u}};
    EXPECT_EQ(psx_resident_guest_ranges_match(backwards, 1, want.c_str()), 0);
    EXPECT_EQ(psx_resident_guest_ranges_match(whole, 0, want.c_str()), 0);
    EXPECT_EQ(psx_resident_guest_ranges_match(nullptr, 1, want.c_str()), 0);
    EXPECT_EQ(psx_resident_guest_ranges_match(whole, 2, nullptr), 0);
}

}  // namespace
