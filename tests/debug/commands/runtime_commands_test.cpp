// Runtime control and status commands over their owners: the runtime menu
// and its overlay picture, the savestate, rewind and netplay state, mod
// commands and counters, resident packs and text translation.
#include "debug/debug_server.h"
#include "host/media/disc_tray.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/psx_runtime_menu.h"
#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime.h"
#include "runtime/gpu/gpu_ports.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

int s_settings[3] = {0, 2, 50};

const PsxRuntimeMenuHost kSettings = {
    nullptr,
    [](void*, int id, int* out) {
        if (id < 0 || id > 2) return false;
        *out = s_settings[id];
        return true;
    },
    [](void*, int id, int value) {
        if (id < 0 || id > 2) return false;
        s_settings[id] = value;
        return true;
    },
    nullptr,
};

class RuntimeMenuCommand : public testing::Test {
protected:
    void SetUp() override {
        psx_disc_tray_reset();
        ingame_menus_reset();
        psx_runtime_menu_reset();
        psx_runtime_menu_set_plain(1);
        psx_runtime_menu_set_host(&kSettings);
        psx_runtime_menu_init();
    }
    void TearDown() override {
        psx_runtime_menu_reset();
        ingame_menus_reset();
    }
    Tamarind::test::TempDir dir_;
    Tamarind::test::ScopedCwd cwd_{dir_.path()};
};

TEST_F(RuntimeMenuCommand, OperationsAndTheOverlayPicture) {
    struct Case {
        const char* request;
        bool ok;
        bool open;
    } cases[] = {
        {R"({"cmd":"runtime_menu"})", true, false},
        {R"({"cmd":"runtime_menu","op":"image","path":"shut.ppm"})", false, false},  // nothing drawn while closed
        {R"({"cmd":"runtime_menu","op":"open"})", true, true},
        {R"({"cmd":"runtime_menu","op":"input","button":99})", true, true},  // out-of-range code: ignored
        {R"({"cmd":"runtime_menu","op":"select","n":2})", false, true},      // a single-disc game
        {R"({"cmd":"runtime_menu","op":"image"})", false, true},             // no path
        {R"({"cmd":"runtime_menu","op":"image","path":"../menu.ppm"})", false, true},
        {R"({"cmd":"runtime_menu","op":"image","path":"menu.ppm"})", true, true},
        {R"({"cmd":"runtime_menu","op":"Open"})", false, true},
        {R"({"cmd":"runtime_menu","op":"close"})", true, false},
        {R"({"cmd":"runtime_menu","op":"status"})", true, false},
    };
    for (const Case& c : cases) {
        const json r = run(c.request);
        EXPECT_EQ(r["ok"], c.ok) << c.request;
        EXPECT_EQ(r["open"], c.open) << c.request;
        EXPECT_EQ(r["tray_events"], 0) << c.request;
        EXPECT_TRUE(r["mounted"].is_number() && r["selected"].is_number()) << c.request;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "menu.ppm"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "shut.ppm"));
    const std::string ppm = Tamarind::test::read_file(dir_ / "menu.ppm");
    const std::string header = "P6\n640 480\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 640u * 480u * 3u);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    // Each pixel is stored as its red, green and blue bytes.
    ASSERT_EQ(run(R"({"cmd":"runtime_menu","op":"open"})")["open"], true);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(psx_runtime_menu_overlay_image(&px, &w, &h), 1);
    for (size_t i : {size_t{0}, size_t{640 * 240 + 320}, size_t{640 * 480 - 1}}) {
        const char rgb[3] = {static_cast<char>(px[i] >> 16), static_cast<char>(px[i] >> 8),
                             static_cast<char>(px[i])};
        EXPECT_EQ(ppm.substr(header.size() + i * 3, 3), std::string(rgb, 3)) << i;
    }
}

TEST(ModCommands, CommandsCountersPacksAndTranslation) {
    struct Case {
        const char* request;
        const char* error;
    } cases[] = {
        {R"({"cmd":"mod_cmd"})", "name required"},
        {R"({"cmd":"mod_cmd","name":""})", "name required"},
        {R"({"cmd":"mod_cmd","name":"reload","args":"all"})", "unknown mod command"},
        {R"({"cmd":"resident_events","count":0})", "count must be positive"},
        {R"({"cmd":"resident_events","count":-3})", "count must be positive"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.request)["error"], c.error) << c.request;

    EXPECT_EQ(run(R"({"cmd":"resident_status"})")["packs"], json::array());
    const json ev = run(R"({"cmd":"resident_events","frame_lo":-5,"frame_hi":10})");
    EXPECT_EQ(ev["ok"], true);
    EXPECT_EQ(ev["total"], 0);
    EXPECT_EQ(ev["capacity"], 8192);
    EXPECT_EQ(ev["entries"], json::array());
    const json stats = run(R"({"cmd":"xlate"})")["xlate"];
    EXPECT_EQ(stats["apply"], false) << "no tables loaded";
    EXPECT_TRUE(stats.contains("calls"));
    EXPECT_TRUE(run(R"({"cmd":"xlate","sub":"glyphs"})")["xlate"].is_array()) << "another view lists the captures";
}

TEST(ModCommands, CountersAreNamedCleanlyAndBounded) {
    psx_mod_counters_reset();
    for (int i = 0; i < 77; ++i) mod_runtime_on_vblank();
    psx_mod_counter_add("vr.\"quoted\\\x01name", 2);
    const std::string same = std::string("vr.\"quoted\\\x01") + "name";  // another pointer, same name
    psx_mod_counter_add(same.c_str(), 3);
    const std::string longest(200, 'n');
    psx_mod_counter_add(longest.c_str(), 1);
    json r = run(R"({"cmd":"mod_counters"})");
    EXPECT_EQ(r["frame"], 77);
    ASSERT_EQ(r["counters"].size(), 2u);
    EXPECT_EQ(r["counters"][0]["name"], "vr.quotedname");
    EXPECT_EQ(r["counters"][0]["count"], 5);
    EXPECT_EQ(r["counters"][0]["last_frame"], 77);
    EXPECT_EQ(r["counters"][1]["name"].get<std::string>().size(), 94u);
    EXPECT_EQ(r["overflow"], 0);

    // The table holds 128 names; a 129th name's amounts go to the overflow.
    std::vector<std::string> names;
    for (int i = 0; i < 130; ++i) names.push_back("c" + std::to_string(i));
    for (const std::string& n : names) psx_mod_counter_add(n.c_str(), 3);
    psx_mod_counter_add("", 5);
    psx_mod_counter_add(nullptr, 5);
    r = run(R"({"cmd":"mod_counters"})");
    EXPECT_EQ(r["counters"].size(), 128u);
    EXPECT_EQ(r["overflow"], 12) << "four names found no slot, three each";
    EXPECT_EQ(psx_mod_counters_snapshot(nullptr, nullptr, nullptr, 4, nullptr), 128) << "not clamped";
    psx_mod_counters_reset();
}

// A mod's output or a counter's name may hold bytes that are no UTF-8
// letter; the reply stays JSON and letters pass whole.
TEST(ModCommands, RepliesStayJsonWhateverBytesAModGives) {
    ASSERT_EQ(psx_mod_register_command("dbg_bytes",
                                       +[](const char*, char* reply, uint32_t size) {
                                           std::snprintf(reply, size, "a\xff\"\xc3\xa9\n\xc3");
                                           return 3;
                                       }),
              1);
    const json r = run(R"({"cmd":"mod_cmd","name":"dbg_bytes"})");
    EXPECT_EQ(r["result"], 3);
    EXPECT_EQ(r["reply"], "a\"\xc3\xa9\n");

    psx_mod_counters_reset();
    psx_mod_counter_add("bad\xfe" "byte", 1);
    psx_mod_counter_add((std::string(93, 'n') + "\xc3\xa9").c_str(), 1);
    const json c = run(R"({"cmd":"mod_counters"})");
    ASSERT_EQ(c["counters"].size(), 2u);
    EXPECT_EQ(c["counters"][0]["name"], "badbyte");
    EXPECT_EQ(c["counters"][1]["name"], std::string(93, 'n')) << "the cut splits no letter";
    psx_mod_counters_reset();
}

TEST(SessionCommands, SavestateRewindNetplayAndMenuHostWithoutASession) {
    const json ss = run(R"({"cmd":"savestate_status"})");
    EXPECT_EQ(ss["ok"], true);
    EXPECT_EQ(ss["pending"], 0);
    EXPECT_EQ(ss["last_slot"], -1) << "no request was accepted";
    EXPECT_EQ(ss["last_op"], "save");
    EXPECT_EQ(ss["wait"], "") << "nothing waits";
    const json rw = run(R"({"cmd":"rewind_status"})");
    EXPECT_EQ(rw["enabled"], false);
    EXPECT_EQ(rw["snaps"], 0);
    const json np = run(R"({"cmd":"netplay_status"})");
    EXPECT_EQ(np["active"], 0);
    EXPECT_EQ(np["architecture"], "off");
    EXPECT_EQ(np["stall"], "off");
    EXPECT_EQ(np.size(), 16u);
    const json mh = run(R"({"cmd":"menu_host"})");
    EXPECT_TRUE(mh.contains("provider") && mh.contains("disc_count"));
    EXPECT_EQ(run(R"({"cmd":"window_size","w":640,"h":480})")["error"], "need a window and 64<=w,h<=16384")
        << "no window in tests";
}

}  // namespace
