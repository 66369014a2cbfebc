// The mod snapshot registry and its "MSNP" section: ordering, refusals, the
// layout cookie and a capture that must stay consistent with itself.
#include <gtest/gtest.h>

#include "mods/mod_runtime_state.h"
#include "mods/mod_snapshots.h"
#include "runtime/bios/boot_state.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/include/psx_irq.h"
#include "runtime/include/psx_memory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace TamarindV4;

std::vector<std::string> g_reads;
uint32_t g_a_size = 3;
uint32_t g_b_size = 2;
int g_size_calls = 0;
bool g_a_ready = true;

uint32_t a_size() { return g_a_size; }
uint32_t b_size() { return g_b_size; }
// Answers one more byte on every call after the first of a capture.
uint32_t growing_size() { return 4u + uint32_t(g_size_calls++ > 0); }
int fill_a(uint8_t* d, uint32_t n) {
    std::memset(d, 'a', n);
    return 1;
}
int fill_b(uint8_t* d, uint32_t n) {
    std::memset(d, 'b', n);
    return 1;
}
int accept(const uint8_t*, uint32_t) { return 1; }
int refuse(const uint8_t*, uint32_t) { return 0; }
void read_a(const uint8_t* d, uint32_t n) { g_reads.push_back("a:" + std::string(reinterpret_cast<const char*>(d), n)); }
void read_b(const uint8_t* d, uint32_t n) { g_reads.push_back("b:" + std::string(reinterpret_cast<const char*>(d), n)); }
int a_ready() { return g_a_ready ? 1 : 0; }
int g_observed = 0;
void observe(const void*, uint32_t) { ++g_observed; }

PsxModSnapshotProvider provider(uint32_t tag, uint32_t (*size)(), int (*write)(uint8_t*, uint32_t),
                                void (*read)(const uint8_t*, uint32_t), int (*ready)() = nullptr) {
    return PsxModSnapshotProvider{tag, size, write, accept, read, ready};
}

std::shared_ptr<const ModPackage> package(const std::string& id) {
    auto p = std::make_shared<ModPackage>();
    p->id = id;
    return p;
}

void activate(const std::vector<std::string>& ids) {
    RuntimeMods& s = state();
    s.plan = ModResolution{};
    s.plan.ok = true;
    s.initialized = true;
    s.committed = true;
    for (const std::string& id : ids) s.plan.packages.push_back(package(id));
}

struct Blob {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ~Blob() { std::free(data); }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data, data + size); }
};

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A section built by hand: records of (tag, name, data) in the order given.
std::vector<uint8_t> section(const std::vector<std::tuple<uint32_t, std::string, std::string>>& records) {
    std::vector<uint8_t> b;
    put32(b, PSX_MOD_SNAPSHOT_MAGIC);
    put32(b, 1);
    put32(b, uint32_t(records.size()));
    put32(b, 0);
    for (const auto& [tag, name, data] : records) {
        put32(b, tag);
        put32(b, uint32_t(name.size()));
        put32(b, uint32_t(data.size()));
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

class ModSnapshots : public ::testing::Test {
protected:
    void SetUp() override {
        psx_mod_snapshot_reset_registry();
        g_reads.clear();
        g_a_size = 3, g_b_size = 2, g_size_calls = 0, g_a_ready = true, g_observed = 0;
        activate({"a.mod", "b.mod"});
    }
    void TearDown() override {
        psx_mod_snapshot_reset_registry();
        state().plan = ModResolution{};
        state().initialized = state().committed = false;
    }
};

TEST_F(ModSnapshots, NamesFollowTheRules) {
    const PsxModSnapshotProvider p = provider(7, a_size, fill_a, read_a);
    for (const char* bad : {"Upper", "has space", ".lead", "trail.", ""}) {
        EXPECT_EQ(psx_mod_register_snapshot_provider(bad, &p), 0) << bad;
    }
    EXPECT_EQ(psx_mod_register_snapshot_provider(std::string(97, 'x').c_str(), &p), 0);
    EXPECT_EQ(psx_mod_register_snapshot_provider(std::string(96, 'x').c_str(), &p), 1);
    EXPECT_EQ(psx_mod_register_snapshot_provider("ok-1_2.x", &p), 1);
    EXPECT_EQ(psx_mod_register_snapshot_provider("ok-1_2.x", &p), 0) << "a name is taken once";
    EXPECT_EQ(psx_mod_register_snapshot_guard("ok-1_2.x", nullptr, 0, nullptr), 0) << "also by a guard";
    PsxModSnapshotProvider no_tag = p;
    no_tag.format_tag = 0;
    EXPECT_EQ(psx_mod_register_snapshot_provider("z", &no_tag), 0);
    PsxModSnapshotProvider no_read = p;
    no_read.read = nullptr;
    EXPECT_EQ(psx_mod_register_snapshot_provider("z", &no_read), 0);
    EXPECT_EQ(psx_mod_register_snapshot_provider("z", nullptr), 0);
    EXPECT_EQ(psx_mod_register_snapshot_guard("g", nullptr, 5, nullptr), 0) << "a legacy tag needs its validator";
    EXPECT_EQ(psx_mod_register_snapshot_guard("g", nullptr, 0, accept), 0);
}

TEST_F(ModSnapshots, RegistryAndLegacyGuardsAreBounded) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(psx_mod_register_snapshot_guard(("legacy" + std::to_string(i)).c_str(), nullptr, 10u + i, accept), 1);
    }
    EXPECT_EQ(psx_mod_register_snapshot_guard("legacy8", nullptr, 99, accept), 0) << "a ninth legacy guard";
    EXPECT_EQ(psx_mod_register_snapshot_guard("plain", nullptr, 0, nullptr), 1) << "a guard without a tag still fits";
    const PsxModSnapshotProvider p = provider(7, a_size, fill_a, read_a);
    for (int i = 9; i < 64; ++i) EXPECT_EQ(psx_mod_register_snapshot_provider(("p" + std::to_string(i)).c_str(), &p), 1);
    EXPECT_EQ(psx_mod_register_snapshot_provider("one-too-many", &p), 0) << "the 65th entry";
}

TEST_F(ModSnapshots, NothingActiveCapturesNothing) {
    Blob blob;
    EXPECT_EQ(psx_mod_snapshot_capture(&blob.data, &blob.size), 1);
    EXPECT_EQ(blob.data, nullptr);
    EXPECT_EQ(blob.size, 0u);
    EXPECT_EQ(psx_mod_snapshot_layout_cookie(), 0u);
    const PsxModSnapshotProvider p = provider(7, a_size, fill_a, read_a);
    ASSERT_EQ(psx_mod_register_snapshot_provider("idle.mod", &p), 1);
    EXPECT_EQ(psx_mod_snapshot_capture(&blob.data, &blob.size), 1) << "registered but its plugin is not in the plan";
    EXPECT_EQ(blob.data, nullptr);
    EXPECT_EQ(psx_mod_snapshot_layout_cookie(), 0u);
    EXPECT_EQ(psx_mod_snapshot_capture(nullptr, &blob.size), 0);
}

TEST_F(ModSnapshots, RecordsGoInNameOrderAndReadBack) {
    const PsxModSnapshotProvider b = provider(0xB, b_size, fill_b, read_b);
    const PsxModSnapshotProvider a = provider(0xA, a_size, fill_a, read_a);
    ASSERT_EQ(psx_mod_register_snapshot_provider("b.mod", &b), 1);
    ASSERT_EQ(psx_mod_register_snapshot_provider("a.mod", &a), 1);
    Blob blob;
    ASSERT_EQ(psx_mod_snapshot_capture(&blob.data, &blob.size), 1);
    EXPECT_EQ(blob.bytes(), section({{0xA, "a.mod", "aaa"}, {0xB, "b.mod", "bb"}}));
    psx_mod_snapshot_read(blob.data, blob.size);
    EXPECT_EQ(g_reads, (std::vector<std::string>{"a:aaa", "b:bb"}));

    // FNV-1a over "a.mod\0", tag 0xA, "b.mod\0", tag 0xB (python oracle).
    EXPECT_EQ(psx_mod_snapshot_layout_cookie(), 0xBD30E483u);
    EXPECT_EQ(psx_mod_snapshot_layout_cookie_matches(0xBD30E483u), 1);
    EXPECT_EQ(psx_mod_snapshot_layout_cookie_matches(0xBD30E484u), 0);
}

TEST_F(ModSnapshots, MalformedSectionsAreRefused) {
    const PsxModSnapshotProvider b = provider(0xB, b_size, fill_b, read_b);
    const PsxModSnapshotProvider a = provider(0xA, a_size, fill_a, read_a);
    ASSERT_EQ(psx_mod_register_snapshot_provider("b.mod", &b), 1);
    ASSERT_EQ(psx_mod_register_snapshot_provider("a.mod", &a), 1);
    const PsxModSnapshotProvider c = provider(0xC, a_size, fill_a, read_a);
    ASSERT_EQ(psx_mod_register_snapshot_provider("c.mod", &c), 1);  // not in the plan
    const auto good = section({{0xA, "a.mod", "x"}, {0xB, "b.mod", "y"}});
    ASSERT_EQ(psx_mod_snapshot_validate(good.data(), uint32_t(good.size())), 1);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> reserved = good;
    reserved[12] = 1;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"wrong order", section({{0xB, "b.mod", "y"}, {0xA, "a.mod", "x"}})},
        {"repeated name", section({{0xA, "a.mod", "x"}, {0xA, "a.mod", "x"}, {0xB, "b.mod", "y"}})},
        {"missing record", section({{0xA, "a.mod", "x"}})},
        {"inactive provider", section({{0xA, "a.mod", "x"}, {0xB, "b.mod", "y"}, {0xC, "c.mod", "z"}})},
        {"unknown name", section({{0xA, "a.mod", "x"}, {0xB, "b.mod", "y"}, {0xD, "d.mod", "z"}})},
        {"wrong tag", section({{0xA, "a.mod", "x"}, {0xC, "b.mod", "y"}})},
        {"trailing byte", trailing},
        {"reserved word", reserved},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(psx_mod_snapshot_validate(c.bytes.data(), uint32_t(c.bytes.size())), 0) << c.what;
        g_reads.clear();
        psx_mod_snapshot_read(c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_TRUE(g_reads.empty()) << c.what;
    }
    EXPECT_EQ(psx_mod_snapshot_validate(nullptr, 16), 0);

    psx_mod_snapshot_reset_registry();
    PsxModSnapshotProvider picky = a;
    picky.validate = refuse;
    ASSERT_EQ(psx_mod_register_snapshot_provider("a.mod", &picky), 1);
    ASSERT_EQ(psx_mod_register_snapshot_provider("b.mod", &b), 1);
    EXPECT_EQ(psx_mod_snapshot_validate(good.data(), uint32_t(good.size())), 0) << "a record its provider refuses";
    Blob blob;
    EXPECT_EQ(psx_mod_snapshot_capture(&blob.data, &blob.size), 0) << "capture checks its own section";
    EXPECT_EQ(blob.data, nullptr);
}

TEST_F(ModSnapshots, LegacyGuardRecordIsOptional) {
    const PsxModSnapshotProvider a = provider(0xA, a_size, fill_a, read_a);
    ASSERT_EQ(psx_mod_register_snapshot_provider("a.mod", &a), 1);
    const uint32_t without = psx_mod_snapshot_layout_cookie();
    ASSERT_EQ(psx_mod_register_snapshot_guard("b.mod", nullptr, 0x77, accept), 1);
    EXPECT_EQ(psx_mod_snapshot_layout_cookie(), without) << "the current layout counts no guard";
    // The older layout that also stored b.mod's record.
    uint32_t with = 0x811C9DC5u;
    for (const char* n : {"a.mod", "b.mod"}) {
        for (size_t k = 0; k <= std::strlen(n); ++k) with = (with ^ uint8_t(n[k])) * 0x01000193u;
        const uint32_t tag = n[0] == 'a' ? 0xA : 0x77;
        for (int k = 0; k < 4; ++k) with = (with ^ uint8_t(tag >> (8 * k))) * 0x01000193u;
    }
    EXPECT_EQ(psx_mod_snapshot_layout_cookie_matches(without), 1);
    EXPECT_EQ(psx_mod_snapshot_layout_cookie_matches(with), 1);
    const auto old = section({{0xA, "a.mod", "x"}, {0x77, "b.mod", "legacy"}});
    EXPECT_EQ(psx_mod_snapshot_validate(old.data(), uint32_t(old.size())), 1);
    psx_mod_snapshot_read(old.data(), uint32_t(old.size()));
    EXPECT_EQ(g_reads, std::vector<std::string>{"a:x"}) << "a guard's record is never read";
}

TEST_F(ModSnapshots, CaptureFailsWhenItsInputsMove) {
    const PsxModSnapshotProvider grows = provider(0xA, growing_size, fill_a, read_a);
    ASSERT_EQ(psx_mod_register_snapshot_provider("a.mod", &grows), 1);
    Blob blob;
    EXPECT_EQ(psx_mod_snapshot_capture(&blob.data, &blob.size), 0);
    EXPECT_EQ(blob.data, nullptr);
    EXPECT_EQ(blob.size, 0u);

    psx_mod_snapshot_reset_registry();
    const PsxModSnapshotProvider waits = provider(0xA, a_size, fill_a, read_a, a_ready);
    ASSERT_EQ(psx_mod_register_snapshot_provider("a.mod", &waits), 1);
    g_a_ready = false;
    EXPECT_EQ(psx_mod_snapshot_ready(), 0);
    EXPECT_EQ(psx_mod_snapshot_capture(&blob.data, &blob.size), 0);
    g_a_ready = true;
    EXPECT_EQ(psx_mod_snapshot_capture(&blob.data, &blob.size), 1);
    EXPECT_EQ(blob.size, 16u + 12u + 5u + 3u);
}

TEST_F(ModSnapshots, SharedObserverCallbackRunsOnce) {
    ASSERT_EQ(psx_mod_register_snapshot_loaded_observer("a.mod", observe), 1);
    ASSERT_EQ(psx_mod_register_snapshot_loaded_observer("b.mod", observe), 1);
    ASSERT_EQ(psx_mod_register_snapshot_loaded_observer("b.mod", observe), 0);
    const uint8_t image[4] = {};
    psx_mod_snapshot_notify_loaded(image, sizeof image);
    EXPECT_EQ(g_observed, 1);
    psx_mod_snapshot_notify_loaded(image, 0);
    EXPECT_EQ(g_observed, 1);
}

}  // namespace

namespace {

std::string g_plugin_state;
uint32_t state_size() { return uint32_t(g_plugin_state.size()); }
int write_state(uint8_t* d, uint32_t n) {
    std::memcpy(d, g_plugin_state.data(), n);
    return 1;
}
void read_state(const uint8_t* d, uint32_t n) { g_plugin_state.assign(reinterpret_cast<const char*>(d), n); }

// The registry reaches the machine-state image once a provider registered:
// the plugin's state is saved with the machine and read back on load.
TEST_F(ModSnapshots, ProviderStateTravelsWithTheMachineState) {
    psx_runtime_reset_all();
    CPUState cpu{};
    psx_cpu_context_reset(&cpu);
    memory_set_sr_ptr(&cpu.cop0[PSX_COP0_SR]);
    psx_irq_set_cause_ptr(&cpu.cop0[PSX_COP0_CAUSE]);
    g_psx_ram_mask = 0x1FFFFF;
    g_psx_ram_size = 0x200000;
    std::memset(memory_get_ram_ptr(), 0, 0x200000);
    const PsxModSnapshotProvider p = provider(0x51, state_size, write_state, read_state);
    ASSERT_EQ(psx_mod_register_snapshot_provider("a.mod", &p), 1);
    g_plugin_state = "saved with the machine";
    uint8_t* image = nullptr;
    size_t size = 0;
    ASSERT_EQ(boot_state_save_buffer(&cpu, 0x0BADB105u, 0x80010000u, &image, &size), 1) << boot_state_last_error();
    g_plugin_state = "changed later";
    EXPECT_EQ(boot_state_load_buffer_quiet(image, size, 0x0BADB105u, 0x80010000u, &cpu), 1) << boot_state_last_error();
    std::free(image);
    EXPECT_EQ(g_plugin_state, "saved with the machine");
    boot_state_set_mod_snapshot(nullptr);
    psx_runtime_reset_all();
}

}  // namespace
