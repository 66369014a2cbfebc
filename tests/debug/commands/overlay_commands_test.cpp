// Overlay, shard and data-shard commands over the overlay loader (inactive
// here: no cache was scanned), its switches and its diagnostic rings.
#include "debug/debug_server.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/validity/dirty_ram.h"
#include "state/host_frame_state.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <utility>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

TEST(OverlayCommands, SwitchesReportWhatTheLoaderHolds) {
    struct Case {
        const char* request;
        const char* key;
        json value;
    } cases[] = {
        {R"({"cmd":"overlay_native_off"})", "native_exec", 0},
        {R"({"cmd":"overlay_native_on"})", "native_exec", 1},
        {R"({"cmd":"overlay_diff_on"})", "diff_mode", 1},
        {R"({"cmd":"overlay_diff_off"})", "diff_mode", 0},
        {R"({"cmd":"overlay_irq_suppress_on"})", "irq_suppress", 1},
        {R"({"cmd":"overlay_irq_suppress_off"})", "was_suppressed", 0},  // no native code ran
        {R"({"cmd":"overlay_irq_ratelimit","n":0})", "ratelimit", 1},
        {R"({"cmd":"overlay_irq_ratelimit","n":-5})", "ratelimit", 1},
        {R"({"cmd":"overlay_irq_ratelimit","n":7})", "ratelimit", 7},
        {R"({"cmd":"overlay_irq_suppress_off"})", "irq_suppress", 0},
        {R"({"cmd":"overlay_native_event_granularity","mode":"conservative"})", "event_granularity", "conservative"},
        {R"({"cmd":"overlay_native_event_granularity","mode":"Conservative"})", "event_granularity", "normal"},
        {R"({"cmd":"overlay_native_event_granularity"})", "error", "missing mode (conservative|normal)"},
        {R"({"cmd":"overlay_static_entries"})", "error",
         "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)"},
        {R"({"cmd":"overlay_cps_probe","addr":"0x80012340"})", "probe_pc", "0x00012340"},  // held physical
        {R"({"cmd":"data_shards","enable":1})", "enabled", 1},
        {R"({"cmd":"data_shards","enable":7})", "enabled", 1},
        {R"({"cmd":"data_shards","enable":0})", "enabled", 0},
        {R"({"cmd":"autocompile_run"})", "backend", "gcc"},
        {R"({"cmd":"autocompile_run"})", "started", 0},  // nothing configured
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.request)[c.key], c.value) << c.request;
    EXPECT_EQ(g_event_step_conservative, 0u);
    EXPECT_EQ(overlay_loader_get_native_exec(), 1);
}

TEST(OverlayCommands, NativeBlockListHoldsPhysicalAddressesOnce) {
    run(R"({"cmd":"overlay_native_block","clear":1})");
    json r = run(R"({"cmd":"overlay_native_block","addr":"0x80012340"})");
    r = run(R"({"cmd":"overlay_native_block","addr":"00012340"})");
    EXPECT_EQ(r["count"], 1);
    EXPECT_EQ(r["blocked"][0], "0x00012340");
    // These commands read an address as far as its digits go.
    r = run(R"({"cmd":"overlay_native_block","addr":"0x8001O000"})");
    EXPECT_EQ(r["blocked"][1], "0x00008001");
    run(R"({"cmd":"overlay_native_block","clear":1})");
    run(R"({"cmd":"overlay_native_block","addr":"0x80012340"})");
    for (int i = 1; i < 70; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, R"({"cmd":"overlay_native_block","addr":"0x%X"})", 0x20000 + i * 4);
        r = run(line);
    }
    EXPECT_EQ(r["count"], 64) << "a full list refuses silently";
    EXPECT_EQ(r["blocked"].size(), 64u);
    EXPECT_EQ(run(R"({"cmd":"overlay_native_block","clear":1})")["count"], 0);
}

TEST(OverlayCommands, StatusRingsAndTheFingerprintFile) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const json st = run(R"({"cmd":"overlay_loader_status"})");
    EXPECT_EQ(st["active"], 0);
    EXPECT_FALSE(st.contains("checked")) << "no region was checked";
    EXPECT_TRUE(st.contains("ci_enter") && st.contains("irq_skip_nested"));
    EXPECT_TRUE(run(R"({"cmd":"overlay_candidates"})")["candidates"].is_array());
    EXPECT_EQ(run(R"({"cmd":"overlay_candidates","pc":"0x8001ABCD"})"),
              run(R"({"cmd":"overlay_candidates","pc":"8001abcd"})"));
    EXPECT_TRUE(run(R"({"cmd":"overlay_candidates","pc":"8001abcd","lazy":1})")["candidates"]["entries"].is_array());
    EXPECT_TRUE(run(R"({"cmd":"overlay_native_ring"})")["ring"]["recent"].is_array());
    EXPECT_TRUE(run(R"({"cmd":"overlay_shadow_dump"})")["shadow"]["records"].is_array());
    EXPECT_TRUE(run(R"({"cmd":"overlay_shadow_detail"})")["detail"]["regs"].is_array());
    EXPECT_EQ(run(R"({"cmd":"overlay_rescan","id":5})"), json::parse(R"({"id":5,"ok":true})"));

    EXPECT_FALSE(run(R"({"cmd":"overlay_fp_dump","path":"../fp.json"})")["ok"]);
    const json fp = run(R"({"cmd":"overlay_fp_dump"})");
    EXPECT_EQ(fp["file"], "overlay_fp.json");
    EXPECT_EQ(fp["entries"], 0);
    EXPECT_TRUE(json::parse(Tamarind::test::read_file(dir / "overlay_fp.json")).is_array());
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "fp.json"));
}

// The loader's folder and game id are texts the player's file system and
// disc give: a quote, a backslash or a line break in them still gives a
// reply a client can read, holding the text as it is.
TEST(OverlayCommands, StatusTextsStayReadableWhateverTheyHold) {
    Tamarind::test::TempDir dir;
    const std::string root = (dir.path() / "ca\"che\\x\ny").string();
    overlay_loader_init(root.c_str(), "GA\"ME", 0);
    const json st = run(R"({"cmd":"overlay_loader_status"})");
    EXPECT_EQ(st.value("cache_dir", ""), root) << st.dump();
    EXPECT_EQ(st.value("game_id", ""), "GA\"ME") << st.dump();
    overlay_loader_reset();
}

TEST(OverlayCommands, DumpSavesRunsOfWrittenPagesInAFolderOfTheDiagnosticsFolder) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    psx_runtime_reset_all();
    std::vector<uint32_t> words(dirty_ram_get_bitmap_word_count(), 0);
    ASSERT_GT(words.size(), 8u);
    for (uint32_t page : {0x97u, 0x98u, 0x99u, 0x100u}) words[page / 32] |= 1u << (page % 32);
    dirty_ram_set_bitmap_words(words.data(), static_cast<uint32_t>(words.size()));
    for (uint32_t i = 0; i < 0x2000; ++i) g_psx_ram[0x98000 + i] = static_cast<uint8_t>(i * 7);

    EXPECT_EQ(run(R"({"cmd":"overlay_dump","dir":"../out"})")["error"],
              "dir: file name must be a bare name without a folder part");
    const json all = run(R"({"cmd":"overlay_dump","dir":"ovl"})");
    ASSERT_EQ(all["regions"].size(), 2u) << "the default start page is 0x98";
    EXPECT_EQ(all["regions"][0]["addr"], "0x00098000");
    EXPECT_EQ(all["regions"][0]["size"], 0x2000);
    EXPECT_EQ(all["regions"][1]["addr"], "0x00100000");
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X", crc32_compute(g_psx_ram + 0x98000, 0x2000));
    EXPECT_EQ(all["regions"][0]["crc32"], crc);
    const std::string file = all["regions"][0]["file"];
    EXPECT_EQ(Tamarind::test::read_file(dir / "ovl" / file),
              std::string(reinterpret_cast<const char*>(g_psx_ram) + 0x98000, 0x2000));
    const json from = run(R"({"cmd":"overlay_dump","lo":"0x99000","dir":"ovl"})");
    EXPECT_EQ(from["regions"][0]["addr"], "0x00099000");
    EXPECT_EQ(from["regions"][0]["size"], 0x1000);
    EXPECT_TRUE(run(R"({"cmd":"overlay_dump","lo":"0x101000","dir":"none"})")["regions"].empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "none")) << "no region, no file";
    dirty_ram_reset_for_test();
}

// A start that is a number but none of 32 bits (negative, or past them)
// lies past the end of RAM: nothing is dumped. One that holds no number
// starts at page 0.
TEST(OverlayCommands, DumpStartsPastRamForANumberPastThirtyTwoBits) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    psx_runtime_reset_all();
    std::vector<uint32_t> words(dirty_ram_get_bitmap_word_count(), 0);
    ASSERT_GT(words.size(), 8u);
    for (uint32_t page : {0x01u, 0x98u}) words[page / 32] |= 1u << (page % 32);
    dirty_ram_set_bitmap_words(words.data(), static_cast<uint32_t>(words.size()));
    for (const char* lo : {"-5", "0x100000000", "99999999999999999999999"}) {
        const json r = run(std::string(R"({"cmd":"overlay_dump","dir":"far","lo":")") + lo + "\"}");
        EXPECT_TRUE(r["regions"].empty()) << lo << ": " << r.dump();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "far")) << "no region, no file";
    const json none = run(R"({"cmd":"overlay_dump","dir":"zero","lo":"zz"})");
    ASSERT_EQ(none["regions"].size(), 2u) << none.dump();
    EXPECT_EQ(none["regions"][0]["addr"], "0x00001000");
    dirty_ram_reset_for_test();
}

TEST(OverlayCommands, MenuOverlaysWhileClosed) {
    const json st = run(R"({"cmd":"overlay_status"})");
    EXPECT_EQ(st["save_menu_open"], false);
    EXPECT_EQ(st["rewind_open"], false);
    EXPECT_EQ(st["save_slot"], 0);
    struct Case {
        const char* request;
        const char* error;
    } cases[] = {
        {R"({"cmd":"overlay_image","panel":"rewind"})", "panel and path required"},
        {R"({"cmd":"overlay_image","panel":"menu","path":"a.png"})", "panel must be save_states or rewind"},
        {R"({"cmd":"overlay_image","panel":"Rewind","path":"a.png"})", "panel must be save_states or rewind"},
        {R"({"cmd":"overlay_image","panel":"rewind","path":"a.png"})", "overlay is not open"},
        {R"({"cmd":"overlay_image","panel":"save_states","path":"a.png"})", "overlay is not open"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.request)["error"], c.error) << c.request;
}

// The open slot menu renders to a PNG in the diagnostics folder; a file that
// cannot be opened or written is the PNG error, whatever the reason.
TEST(OverlayCommands, OpenSlotMenuRendersToAPngOrAnswersThePngError) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    savestate_requests_reset_for_test();
    savestate_slots_reset_for_test();
    static const SavestateFrontendHooks hooks = {nullptr, nullptr, nullptr, nullptr, nullptr};
    savestate_set_frontend_hooks(&hooks);
    savestate_configure(dir.path().c_str(), 0x1234u, 0x80012ABCu, "", 0);
    psx_savestate_menu_set_state(1, 0);
    const json shot = run(R"({"cmd":"overlay_image","panel":"save_states","path":"menu.png"})");
    EXPECT_EQ(shot["width"], 640) << shot.dump();
    EXPECT_EQ(shot["height"], 480);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "menu.png"));
    std::filesystem::create_directory(dir.path() / "taken.png");
    // A refused name says why; a target that is a folder fails as a write.
    for (const auto& [path, error] : {std::pair{"sub/menu.png", "file name must be a bare name without a folder part"},
                                      std::pair{"taken.png", "overlay PNG write failed"}}) {
        const json r = run(std::string(R"({"cmd":"overlay_image","panel":"save_states","path":")") + path + "\"}");
        EXPECT_EQ(r["error"], error) << path;
    }
    psx_savestate_menu_set_state(0, 0);
    savestate_set_frontend_hooks(nullptr);
    savestate_requests_reset_for_test();
    savestate_slots_reset_for_test();
}

}  // namespace
