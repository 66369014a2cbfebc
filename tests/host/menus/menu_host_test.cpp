// The in-game menu host table, its mailbox and the request service that
// carries the posts out: slot contracts, restart bits, setting keys and the
// look rows, pausing through the pause stack, launcher settings, exits and
// relaunches, callers on several threads, and the provider hook points.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/user_settings.h"
#include "host/audio/host_volume.h"
#include "host/frame/present_cadence.h"
#include "host/input/input_players.h"
#include "host/input/pad_input.h"
#include "host/launcher/launcher_host.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/menu_doubles.h"
#include "host/menus/overlay_menu.h"
#include "host/menus/pause_stack.h"
#include "host/menus/psx_menu_provider.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/menus/settings_exchange.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/self_relaunch.h"
#include "host/startup/teardown.h"
#include "host/video/host_osd.h"
#include "platform/process.h"
#include "runtime/core/switches.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

using Tamarind::test::FakeTray;
using Tamarind::test::g_tray;
using Tamarind::test::kFakeTray;

// ---- Doubles: a mod runtime with two presentation mods, a disc tray and a
// menu provider ----

struct FakeMods {
    std::set<std::string> selected, active;
    std::vector<std::string> calls;
    int saves = 0;
    bool live_capable = true;
    bool host_only = false;
};
FakeMods* g_mods = nullptr;

RecompLauncherCModProvider make_catalog() {
    RecompLauncherCModProvider p{};
    p.feature_count = [](void*) { return 2; };
    p.feature_get = [](void*, int index, RecompLauncherCModFeature* out) {
        *out = RecompLauncherCModFeature{};
        std::snprintf(out->package_id, sizeof out->package_id, "%s",
                      index == 0 ? "psx.enhancement.image-filtering" : "psx.enhancement.pgxp");
        std::snprintf(out->id, sizeof out->id, "%s", index == 0 ? "image-filtering" : "pgxp");
        out->option_count = index == 0 ? 2 : 0;
        return 1;
    };
    p.feature_option_get = [](void*, const char*, const char*, int index, RecompLauncherCModOption* out) {
        *out = RecompLauncherCModOption{};
        std::snprintf(out->id, sizeof out->id, "%s", index == 0 ? "smoothing" : "texture_filtering");
        return 1;
    };
    return p;
}
const RecompLauncherCModProvider kCatalog = make_catalog();

std::string key(const char* p, const char* f) { return std::string(p) + "/" + f; }

const MenuModOps kFakeMods = {
    [](const char* p, const char* f, const char* o, const char* v) {
        g_mods->calls.push_back("option " + key(p, f) + " " + o + "=" + v);
        return 1;
    },
    [](const char* p, const char* f, const char* o, const char* v) {
        g_mods->calls.push_back("live " + key(p, f) + " " + o + "=" + v);
        return 1;
    },
    [](const char* p, const char* f, int on) {
        g_mods->calls.push_back(std::string(on ? "enable " : "disable ") + key(p, f));
        return 1;
    },
    [] { ++g_mods->saves; },
    [](const char* p, const char* f) { return g_mods->selected.count(key(p, f)) ? 1 : 0; },
    [](const char* p, const char* f) { return g_mods->active.count(key(p, f)) ? 1 : 0; },
    [](const char*, const char*, const char*, char* buf, uint32_t size) {
        std::snprintf(buf, static_cast<size_t>(size), "sharp");
        return 1;
    },
    [](const char*, const char*) { return g_mods->host_only ? 1 : 0; },
    [](const char*, const char*) { return g_mods->live_capable ? 1 : 0; },
    [] { return &kCatalog; },
};


struct FakeProvider {
    bool open = false;
    int attach_result = 1;
    std::vector<int> set_open_calls;
    int detached = 0;
    int draws = 0;
};
FakeProvider* g_prov = nullptr;
PsxMenuProvider make_provider(uint32_t version = PSX_MENU_PROVIDER_VERSION) {
    PsxMenuProvider p{};
    p.version = version;
    p.name = "fake \"menu\"";
    p.attach = [](void*, SDL_Window*, void*, const PsxMenuHost* host) {
        return host && host->version == 2 ? g_prov->attach_result : 0;
    };
    p.event = [](void*, const SDL_Event*) { return g_prov->open ? 1 : 0; };
    p.is_open = [](void*) { return g_prov->open ? 1 : 0; };
    p.set_open = [](void*, int open) {
        g_prov->set_open_calls.push_back(open);
        g_prov->open = open != 0;
    };
    p.draw = [](void*, int, int) { ++g_prov->draws; };
    p.detach = [](void*) { ++g_prov->detached; };
    return p;
}

void set_netplay(bool on) {
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    g_ovl_netplay = on;
}

class MenuHost : public testing::Test {
protected:
    void SetUp() override {
        ingame_menus_reset();
        host_osd_reset();
        psx_host_pause_set_refuse_probe(nullptr);
        while (psx_host_pause_depth() > 0) psx_host_pause_pop();
        g_mods = &mods_;
        g_tray = &tray_;
        g_prov = &prov_;
        menu_host_set_mods_for_test(&kFakeMods);
        menu_host_set_discs_for_test(&kFakeTray);
        for (auto& p : g_ovl_look_posted) p.store(-1);
        g_ovl_look_posted_init.store(true);
        ovl_look_catalog_snapshot();
    }
    void TearDown() override {
        ingame_menus_reset();
        while (psx_host_pause_depth() > 0) psx_host_pause_pop();
        host_osd_reset();
        g_mods = nullptr;
        g_tray = nullptr;
        g_prov = nullptr;
    }
    // The fake provider attached as the service sees it.
    void attach_fake() {
        g_ovl = &provider_;
        g_ovl_on = true;
    }
    FakeMods mods_;
    FakeTray tray_;
    FakeProvider prov_;
    PsxMenuProvider provider_ = make_provider();
    const PsxMenuHost& h = g_menu_host;
};

TEST_F(MenuHost, RequestSlotsPostIntoTheMailbox) {
    EXPECT_EQ(h.version, 2u);
    EXPECT_EQ(h.request_exit(7), 1);
    EXPECT_EQ(g_ovl_exit.exchange(0), 1) << "an unknown kind is a quit";
    h.request_exit(1);
    EXPECT_EQ(g_ovl_exit.exchange(0), 2) << "to the launcher";
    h.request_exit(2);
    EXPECT_EQ(g_ovl_exit.exchange(0), 3);
    EXPECT_EQ(h.state_slot_count(), 12);
    EXPECT_EQ(h.state_save(12), 0);
    EXPECT_EQ(h.state_load(-1), 0);
    EXPECT_EQ(h.state_load(3), 0) << "an empty slot";
    EXPECT_EQ(g_ovl_state_req.load(), 0) << "and nothing is posted";
    EXPECT_EQ(h.state_save(4), 1);
    EXPECT_EQ(h.state_save(6), 1);
    EXPECT_EQ(g_ovl_state_req.load(), 0x107) << "only the last request is kept";
    EXPECT_EQ(h.state_available(), 1);
    int64_t mtime = -1;
    EXPECT_EQ(h.state_info(3, &mtime), 0);
    uint32_t thumb[4];
    EXPECT_EQ(h.state_thumb(3, thumb, 0, 2), 0);
    EXPECT_EQ(h.reload_bindings(), 1);
    EXPECT_EQ(g_ovl_reload_binds.load(), 1);
    EXPECT_EQ(h.disc_count(), 2);
    EXPECT_STREQ(h.disc_path(2), "/discs/disc two.cue");
    EXPECT_EQ(h.disc_insert(3), -1);
    EXPECT_EQ(h.disc_insert(0), -1);
    EXPECT_EQ(h.disc_insert(2), 0);
    EXPECT_EQ(g_ovl_disc_req.load(), 2);
    EXPECT_EQ(h.set_paused(1), 1);
    EXPECT_EQ(g_ovl_pause_wanted.load(), 1);
    set_netplay(true);
    EXPECT_EQ(h.netplay_active(), 1);
    EXPECT_EQ(h.set_paused(1), 0) << "no pause during netplay";
    EXPECT_EQ(h.set_paused(0), 1);
    EXPECT_EQ(g_ovl_pause_wanted.load(), 0);
    EXPECT_EQ(h.disc_insert(1), 3);
    EXPECT_EQ(h.state_available(), 0);
    EXPECT_EQ(h.state_save(1), 0);
}

TEST_F(MenuHost, VideoRecordsAndTheirRestartBits) {
    PsxHostVideoSettings current;
    h.video_get(&current);
    h.video_get(nullptr);
    struct Case {
        const char* name;
        void (*change)(PsxHostVideoSettings&);
        bool netplay;
        uint32_t bits;
    };
    const Case cases[] = {
        {"fullscreen only is live", [](PsxHostVideoSettings& v) { v.fullscreen = 2; }, false, 0},
        {"renderer", [](PsxHostVideoSettings& v) { v.renderer = 0; }, false, 1},
        {"scale", [](PsxHostVideoSettings& v) { v.scale = 3; }, false, 2},
        {"threads", [](PsxHostVideoSettings& v) { v.present_thread = 1; }, false, 4},
        {"resolution", [](PsxHostVideoSettings& v) { v.internal_resolution = 5; }, false, 2},
        {"vsync is live", [](PsxHostVideoSettings& v) { v.vsync = 0; }, false, 0},
        {"vsync during netplay waits", [](PsxHostVideoSettings& v) { v.vsync = 0; }, true, 0x80000000u},
        {"fullscreen during netplay is live", [](PsxHostVideoSettings& v) { v.fullscreen = 1; }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_netplay(c.netplay);
        PsxHostVideoSettings wanted = current;
        c.change(wanted);
        EXPECT_EQ(h.video_apply(&wanted), c.bits);
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        EXPECT_TRUE(g_ovl_video_pending);
        EXPECT_EQ(g_ovl_video_post.vsync, wanted.vsync);
    }
    EXPECT_EQ(h.video_apply(nullptr), 0u);
    EXPECT_EQ(psx_host_video_restart_bits_backend(&current, &current, 0), 0);
    PsxHostVideoSettings ss = current;
    ss.supersample_milli = 2000;
    EXPECT_EQ(psx_host_video_restart_bits_backend(&current, &ss, 0), 2);
    EXPECT_EQ(psx_host_video_restart_bits_backend(&current, &ss, 1), 0) << "resolution ignored";
    EXPECT_EQ(psx_host_video_live_changes(&current, &ss), 0x80);
    EXPECT_EQ(psx_host_video_live_changes(nullptr, &ss), 0);
}

TEST_F(MenuHost, SettingKeys) {
    int v = -7;
    EXPECT_EQ(h.session_set(1, 5), 0);
    EXPECT_EQ(h.session_set(1, 2), 0) << "no window";
    EXPECT_EQ(h.session_enabled(1), 0);
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        g_ovl_host.window = g_ovl_host.windowed = true;
        g_ovl_host.window_width = 960;
        g_ovl_host.port_swap_allowed = true;
        g_ovl_host.disc_in_drive = true;
        g_ovl_host.dithering = 1;
    }
    EXPECT_EQ(h.session_get(1, &v), 1);
    EXPECT_EQ(v, 3) << "a 960-pixel window";
    EXPECT_EQ(h.session_set(1, 2), 1);
    EXPECT_EQ(h.session_get(1, &v), 1);
    EXPECT_EQ(v, 2) << "the posted value";
    EXPECT_EQ(h.session_set(2, 101), 0);
    EXPECT_EQ(h.session_set(2, 0), 1);
    EXPECT_EQ(h.session_get(2, &v), 1);
    EXPECT_EQ(v, 0) << "0 is a value";
    EXPECT_EQ(h.session_set(13, 0), 0);
    EXPECT_EQ(h.session_enabled(13), 0);
    EXPECT_EQ(h.session_set(4, 2), 0);
    EXPECT_EQ(h.session_set(4, 1), 1);
    EXPECT_EQ(h.session_get(14, &v), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(h.session_set(14, 3), 0);
    EXPECT_EQ(h.session_set(14, 2), 1);
    EXPECT_EQ(g_ovl_sess_dither.load(), 2);
    EXPECT_EQ(h.session_set(9, 1), 1);
    EXPECT_EQ(g_ovl_sess_aa.load(), 1);
    EXPECT_EQ(h.session_enabled(3), 1);
    set_netplay(true);
    EXPECT_EQ(h.session_enabled(3), 0);
    EXPECT_EQ(h.session_enabled(4), 0);
    EXPECT_EQ(h.session_enabled(5), 0);
    EXPECT_EQ(h.session_set(5, 1), 0);
    EXPECT_EQ(h.session_enabled(2), 1);
}

TEST_F(MenuHost, LookRowsQueueModChanges) {
    int v = -1;
    EXPECT_EQ(h.session_enabled(12), 1) << "the catalog offers image filtering's texture option";
    EXPECT_EQ(h.session_enabled(6), 0) << "no internal-resolution mod";
    EXPECT_EQ(h.session_set(6, 1), 0);
    EXPECT_EQ(h.session_get(11, &v), 1);
    EXPECT_EQ(v, 0) << "the feature is not selected";
    mods_.selected.insert("psx.enhancement.image-filtering/image-filtering");
    EXPECT_EQ(h.session_get(11, &v), 1);
    EXPECT_EQ(v, 2) << "\"sharp\" among the choices";
    mods_.selected.clear();
    EXPECT_EQ(h.session_set(12, 0), 1) << "the default while off is only recorded";
    EXPECT_TRUE(g_ovl_mod_posts.empty());
    EXPECT_EQ(h.session_set(12, 1), 2);
    ASSERT_EQ(g_ovl_mod_posts.size(), 2u);
    EXPECT_EQ(g_ovl_mod_posts[0].value, "true");
    EXPECT_EQ(g_ovl_mod_posts[0].option, "");
    EXPECT_EQ(g_ovl_mod_posts[1].option, "texture_filtering");
    EXPECT_EQ(g_ovl_mod_posts[1].value, "nearest");
    EXPECT_EQ(h.session_get(12, &v), 1);
    EXPECT_EQ(v, 1);
    mods_.selected.insert("psx.enhancement.image-filtering/image-filtering");
    mods_.active.insert("psx.enhancement.image-filtering/image-filtering");
    EXPECT_EQ(h.session_set(11, 1), 1) << "active and live";
    EXPECT_EQ(h.session_set(11, 3), 0) << "three choices";
    EXPECT_EQ(h.session_set(7, 1), 2) << "the PGXP feature is not active yet";
    mods_.active.insert("psx.enhancement.pgxp/pgxp");
    EXPECT_EQ(h.session_set(7, 1), 1);
    g_ovl_look_posted_init.store(false);
    EXPECT_EQ(h.session_set(11, 1), 0);
    // mod_set rules.
    g_ovl_mod_posts.clear();
    EXPECT_EQ(h.mod_set(nullptr, "f", nullptr, "true"), 0);
    EXPECT_EQ(h.mod_set("p", "f", "o", "v"), 1) << "live capable";
    EXPECT_EQ(h.mod_set("p", "f", nullptr, "true"), 0) << "a feature toggle answers 0 but is queued";
    EXPECT_EQ(g_ovl_mod_posts.size(), 2u);
    set_netplay(true);
    EXPECT_EQ(h.mod_set("p", "f", nullptr, "true"), 0);
    EXPECT_EQ(g_ovl_mod_posts.size(), 2u) << "refused during netplay";
    mods_.host_only = true;
    h.mod_set("p", "f", "o", "v");
    EXPECT_EQ(g_ovl_mod_posts.size(), 3u) << "a live host-only option is allowed";
}

// During a match the look rows answer for what was posted: a feature row
// and an option row whose change the match refuses answer 0 and post
// nothing (not 1 or 2, as if the change were on its way); a live host-only
// option still goes through and answers as offline.
TEST_F(MenuHost, LookRowsARefusedMatchChangeAnswersZeroAndPostsNothing) {
    set_netplay(true);
    EXPECT_EQ(h.session_set(7, 1), 0) << "a feature toggle is refused during a match";
    EXPECT_EQ(h.session_set(12, 1), 0) << "enabling image filtering is refused during a match";
    mods_.selected.insert("psx.enhancement.image-filtering/image-filtering");
    mods_.active.insert("psx.enhancement.image-filtering/image-filtering");
    EXPECT_EQ(h.session_set(11, 1), 0) << "an option that is not live host-only";
    EXPECT_TRUE(g_ovl_mod_posts.empty());
    int v = -1;
    EXPECT_EQ(h.session_get(11, &v), 1);
    EXPECT_EQ(v, 2) << "nothing was recorded: the current value still reads";
    mods_.host_only = true;
    EXPECT_EQ(h.session_set(11, 1), 1) << "a live host-only option of an active feature";
    ASSERT_EQ(g_ovl_mod_posts.size(), 1u);
    EXPECT_EQ(g_ovl_mod_posts[0].option, "smoothing");
    EXPECT_EQ(g_ovl_mod_posts[0].value, "smooth");
}

TEST_F(MenuHost, ServiceFollowsTheMenuWithOneOverlayPause) {
    attach_fake();
    host_pause_service();
    EXPECT_FALSE(psx_host_ui_capture_active());
    h.set_paused(1);
    prov_.open = true;
    host_pause_service();
    host_pause_service();
    EXPECT_TRUE(psx_host_ui_capture_active());
    ASSERT_EQ(psx_host_pause_depth(), 1) << "exactly one overlay entry";
    EXPECT_STREQ(psx_host_pause_reason(), "overlay");
    ASSERT_EQ(psx_host_pause_push("debug"), 1);
    prov_.open = false;
    host_pause_service();
    EXPECT_EQ(psx_host_pause_depth(), 1) << "closing pops the overlay entry under another reason";
    EXPECT_STREQ(psx_host_pause_reason(), "debug");
    psx_host_pause_pop();
    EXPECT_FALSE(psx_host_ui_capture_active());
    // A refused push leaves the game running.
    psx_host_pause_set_refuse_probe([](const char*) { return 1; });
    prov_.open = true;
    host_pause_service();
    EXPECT_EQ(psx_host_pause_depth(), 0);
    EXPECT_FALSE(g_ovl_pause_held);
    psx_host_pause_set_refuse_probe(nullptr);
}

TEST_F(MenuHost, ServiceAppliesPostsAndRequests) {
    attach_fake();
    host_volume_set(70);
    h.session_set(2, 0);
    h.state_load(4);  // refused: no file
    g_ovl_state_req.store(5);
    tray_.result = 4;
    h.disc_insert(2);
    h.mod_set("pkg", "feat", "opt", "val");
    h.mod_set("pkg", "feat", nullptr, "false");
    testing::internal::CaptureStdout();
    host_pause_service();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(host_volume_get(), 0) << "a volume post of 0 is applied";
    EXPECT_NE(out.find("tamarind: in-game menu disc 2 -> 4"), std::string::npos) << out;
    EXPECT_EQ(prov_.set_open_calls, (std::vector<int>{1})) << "a failed disc change reopens the menu";
    EXPECT_EQ(mods_.calls, (std::vector<std::string>{"option pkg/feat opt=val", "live pkg/feat opt=val",
                                                     "disable pkg/feat"}));
    EXPECT_EQ(mods_.saves, 1);
    EXPECT_TRUE(g_ovl_mod_posts.empty());
    // The state request 5 loads slot 4: its file is missing, so the load's
    // own message is shown (the disc message came first).
    EXPECT_STREQ(host_osd_notice(), "Slot 5 is empty");
    host_pause_service();
    EXPECT_EQ(mods_.saves, 1) << "nothing queued: no save";
    EXPECT_EQ(tray_.cycled, (std::vector<int>{2}));
}

TEST_F(MenuHost, LauncherSettingsDeadZonesAndTheSettingsFile) {
    Tamarind::test::TempDir dir;
    g_ovl_argv0 = (dir / "Ruckus_Zovirarodu").string();
    runtime_paths_set_module_path_for_test(g_ovl_argv0.c_str(), true);
    attach_fake();
    host_volume_set(80);
    set_player_device(g_players[0], "keyboard", kModeAnalog);
    set_player_device(g_players[1], "none", kModeAnalog);
    struct Case {
        int pct, deadzone;
    };
    for (const Case c : {Case{100, 0x7FFF}, Case{0, 0}, Case{50, 0x7FFF * 50 / 100}}) {
        RecompLauncherCSettings r{};
        mh_launcher_settings_get(&r);
        r.deadzone[0] = c.pct;
        r.volume = 30;
        mh_launcher_settings_apply(&r);
        testing::internal::CaptureStdout();
        host_pause_service();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_players[0].deadzone, c.deadzone) << c.pct;
    }
    EXPECT_EQ(host_volume_get(), 30);
    const TamarindV4::UserSettings saved = TamarindV4::load_user_settings(dir / "settings.toml");
    EXPECT_EQ(saved.volume, 30);
    EXPECT_EQ(saved.pad_deadzone[0], 0x7FFF * 50 / 100);
    runtime_paths_set_module_path_for_test(nullptr, false);
}

// A record whose controller mode is none of analog, digital and NeGcon
// changes no mode, and the settings file keeps the player's own.
TEST_F(MenuHost, AModeOutsideTheThreeKindsIsNotTaken) {
    Tamarind::test::TempDir dir;
    g_ovl_argv0 = (dir / "Ruckus_Zovirarodu").string();
    runtime_paths_set_module_path_for_test(g_ovl_argv0.c_str(), true);
    attach_fake();
    set_player_device(g_players[0], "keyboard", kModeDigital);
    g_players[0].deadzone = 0;  // so that each record's 10 % is a change, whatever ran before
    for (const int mode : {0, 4, -1, 1}) {
        RecompLauncherCSettings r{};
        mh_launcher_settings_get(&r);
        r.controller_type[0] = mode;
        r.deadzone[0] = 10;  // a player change, so that the file is written
        mh_launcher_settings_apply(&r);
        testing::internal::CaptureStdout();
        host_pause_service();
        testing::internal::GetCapturedStdout();
        const uint32_t want = mode == 1 ? kModeAnalog : kModeDigital;
        EXPECT_EQ(g_players[0].mode, want) << mode;
        const TamarindV4::UserSettings saved = TamarindV4::load_user_settings(dir / "settings.toml");
        EXPECT_EQ(saved.pad_mode[0], static_cast<int32_t>(want)) << mode;
        g_players[0].deadzone = 0;
    }
    set_player_device(g_players[0], "none", kModeAnalog);
    runtime_paths_set_module_path_for_test(nullptr, false);
}

// A mouse or light-gun player keeps that device when the menu applies its
// settings: the record names the two as device types 3 and 4, and a posted
// record that changes only the volume changes no player.
TEST_F(MenuHost, MenuSettingsKeepAMouseOrLightGunPlayer) {
    Tamarind::test::TempDir dir;
    g_ovl_argv0 = (dir / "Ruckus_Zovirarodu").string();
    runtime_paths_set_module_path_for_test(g_ovl_argv0.c_str(), true);
    attach_fake();
    struct Case {
        const char* device;
        uint32_t kind;
    };
    for (const Case c : {Case{"mouse", kDeviceMouse}, Case{"guncon", kDeviceGuncon}}) {
        set_player_device(g_players[1], c.device, kModeDigital);
        host_volume_set(80);
        RecompLauncherCSettings r{};
        h.launcher_settings_get(&r);
        EXPECT_EQ(r.input_source[1], static_cast<int>(c.kind)) << c.device;
        r.volume = 40;
        h.launcher_settings_apply(&r);
        testing::internal::CaptureStdout();
        host_pause_service();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(host_volume_get(), 40) << c.device;
        EXPECT_EQ(g_players[1].device, c.kind) << c.device << " stays " << c.device;
    }
    set_player_device(g_players[1], "none", kModeAnalog);
    runtime_paths_set_module_path_for_test(nullptr, false);
}

// A game that locks the players' devices keeps them locked in the menu's
// settings pages: the start-up hands the lock to the attached menu, and a
// posted record that moves player 2 to the keyboard leaves player 2 alone.
TEST_F(MenuHost, TheGamesDeviceLockReachesTheMenusSettings) {
    Tamarind::test::TempDir dir;
    const std::string argv0 = (dir / "Ruckus_Zovirarodu").string();
    runtime_paths_set_module_path_for_test(argv0.c_str(), true);
    ASSERT_EQ(psx_menu_set_provider(&provider_), 1);
    const int gl = g_gl_active;
    for (const bool locked : {true, false}) {
        if (g_ovl) recomp_overlay_detach();
        set_player_device(g_players[1], "none", kModeAnalog);
        g_gl_active = 1;
        testing::internal::CaptureStdout();
        ingame_menus_startup(argv0.c_str(), "/discs/one.cue", locked);
        g_gl_active = gl;
        RecompLauncherCSettings r{};
        mh_launcher_settings_get(&r);
        r.input_source[1] = 1;  // keyboard
        mh_launcher_settings_apply(&r);
        host_pause_service();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(g_ovl_on);
        EXPECT_EQ(g_players[1].device, locked ? kDeviceNone : kDeviceKeyboard) << "locked " << locked;
    }
    EXPECT_EQ(psx_menu_set_provider(nullptr), 1);
    runtime_paths_set_module_path_for_test(nullptr, false);
}

TEST_F(MenuHost, QuitShutsTheRuntimeDownAndExits) {
    Tamarind::test::TempDir dir;
    const Tamarind::test::ScopedCwd cwd(dir.path());  // the shutdown writes its run report here
    attach_fake();
    static int code = -1;
    menu_service_set_exit_for_test([](int c) { code = c; });
    teardown_steps_clear();
    h.request_exit(0);
    host_pause_service();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(teardown_steps_run().empty()) << "the runtime was shut down";
    // To the launcher: the pause wish is cleared and the menu closed first.
    h.set_paused(1);
    prov_.open = true;
    host_pause_service();
    ASSERT_EQ(psx_host_pause_depth(), 1);
    psx_relaunch_set_program_for_test("/nonexistent/program");
    code = -1;
    h.request_exit(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    host_pause_service();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("tamarind: in-game menu -> relaunch to the launcher"), std::string::npos);
    EXPECT_NE(err.find("tamarind: relaunch failed ("), std::string::npos) << err;
    EXPECT_EQ(code, 0) << "a failed relaunch exits with 0";
    EXPECT_EQ(psx_host_pause_depth(), 0);
    EXPECT_EQ(g_ovl_pause_wanted.load(), 0);
    EXPECT_EQ(prov_.set_open_calls.back(), 0);
}

// The relaunch into the game, in a child process that the relaunch ends: the
// new process (a stand-in program) records the arguments and environment it
// got.
TEST_F(MenuHost, RelaunchIntoTheGameTakesTheMountedDiscAndForgetsTheStateSlot) {
    const std::filesystem::path python = Tamarind::platform::find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3";
    Tamarind::test::TempDir dir;
    const Tamarind::test::ScopedCwd cwd(dir.path());  // the shutdown writes its run report here
    const std::filesystem::path out = dir / "child.txt";
    const std::vector<std::string> own = {
        "Ruckus_Zovirarodu", "-c",
        "import os, sys\n"
        "open(" + std::string("'") + out.string() + ".tmp'" + ", 'w').write(repr((sys.argv[1:], os.environ.get('PSX_LOAD_SLOT'), "
        "os.environ.get('PSX_REPLAY_FILE'))))\n"
        // Renamed once whole, so that the file is complete once it is there.
        "os.rename('" + out.string() + ".tmp', '" + out.string() + "')\n"};
    attach_fake();
    tray_.mounted = 2;
    g_ovl_session_disc = "/discs/start.cue";
    EXPECT_EXIT(
        {
            psx_relaunch_set_program_for_test(python.c_str());
            psx_relaunch_set_arguments_for_test(&own);
            h.session_set(5, 1);
            h.request_exit(2);
            host_pause_service();
            std::exit(3);  // not reached: the relaunch ends the process
        },
        testing::ExitedWithCode(0), "tamarind: relaunching");
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return std::filesystem::exists(out); }));
    EXPECT_EQ(Tamarind::test::read_file(out), "(['--no-launcher', '--disc', '/discs/disc two.cue'], '', '')");
}

TEST_F(MenuHost, SlotsAreSafeFromManyThreads) {
    attach_fake();
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        g_ovl_host.window = g_ovl_host.windowed = true;
    }
    // Four callers of a fixed number of rounds each, while the emulation
    // thread serves the mailbox until they are done.
    constexpr int kRounds = 3000;
    std::atomic<int> running{4};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                PsxHostVideoSettings v;
                h.video_get(&v);
                v.vsync = i % 2;
                h.video_apply(&v);
                h.mod_set("pkg", "feat", (i % 3) ? "opt" : nullptr, "1");
                h.session_set(2, (i + t) % 100);
                h.session_set(12, i % 4);
                int out = 0;
                h.session_get(1, &out);
                h.session_get(11, &out);
                h.state_save(i % 12);
                h.set_paused(i % 2);
                h.netplay_active();
                RecompLauncherCSettings r{};
                h.launcher_settings_get(&r);
            }
            running.fetch_sub(1);
        });
    }
    while (running.load() > 0) {
        testing::internal::CaptureStdout();
        host_pause_service();
        testing::internal::GetCapturedStdout();
        char json[1024];
        psx_debug_menu_host_json(json, sizeof json);
    }
    for (std::thread& c : callers) c.join();
    testing::internal::CaptureStdout();
    host_pause_service();
    testing::internal::GetCapturedStdout();
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    EXPECT_TRUE(g_ovl_mod_posts.empty()) << "the service took every post";
    EXPECT_FALSE(g_ovl_video_pending);
}

TEST_F(MenuHost, DebugViewInItsOrder) {
    attach_fake();
    char json[1024];
    const int n = psx_debug_menu_host_json(json, sizeof json);
    ASSERT_GT(n, 0);
    const std::string text(json);
    EXPECT_EQ(text.rfind("\"provider\":\"fake \\\"menu\\\"\",\"attached\":1,\"default_selection\":0,\"open\":0", 0), 0u)
        << text;
    size_t at = 0;
    for (const char* member : {"\"paused\":", "\"pause_depth\":", "\"ui_capture\":", "\"netplay\":",
                               "\"internal_resolution\":", "\"fullscreen\":", "\"render_thread\":",
                               "\"frame_generation\":", "\"disc_count\":2", "\"disc_mounted\":1", "\"volume\":",
                               "\"p1_deadzone\":", "\"p2_device\":", "\"p1_cross_scancode\":", "\"p1_cross_button\":"}) {
        const size_t next = text.find(member, at);
        ASSERT_NE(next, std::string::npos) << member << " in " << text;
        at = next;
    }
    EXPECT_EQ(psx_debug_menu_host_json(json, 8), 7) << "cut to the buffer";
}

// The game record the menu gets is the one the launcher gets at start-up:
// the platform's profile, the disc check, and frame interpolation only when
// the game offers it; then the menu's own title and mounted disc.
TEST_F(MenuHost, LauncherGameInfoStartsFromTheStartUpProfile) {
    g_ovl_name = "Ruckus";
    g_ovl_disc_path = "/discs/Ruckus.cue";
    for (const int offered : {0, 1}) {
        g_offer_frame_interpolation = offered;
        RecompLauncherCGameInfo info{};
        h.launcher_game_info(&info);
        EXPECT_STREQ(info.platform_key, "psx");
        EXPECT_STREQ(info.platform_name, "PLAYSTATION");
        EXPECT_STREQ(info.media_noun, "Disc");
        EXPECT_EQ(info.disc_verify, &ae_disc_verify);
        EXPECT_EQ(info.frame_interpolation_offered, offered);
        EXPECT_STREQ(info.title, "Ruckus");
        ASSERT_EQ(info.disc_count, 1);
        EXPECT_STREQ(info.discs[0].label, "Game disc");
    }
    g_offer_frame_interpolation = 0;
    // The game's device lock: the menu's record offers no device choice.
    for (const bool locked : {true, false}) {
        g_ovl_lock_device = locked;
        RecompLauncherCGameInfo info{};
        h.launcher_game_info(&info);
        EXPECT_EQ(info.player_tabs_hidden, locked ? 1 : 0) << "locked " << locked;
    }
}

// The built-in game menu on the real host table offers every vsync mode the
// host applies, variable refresh among them, as the launcher does: a player
// who chose VRR there sees "VRR" in the game menu, not "?".
TEST_F(MenuHost, TheBuiltInMenuOffersVariableRefresh) {
    g_menu_host.builtin_provider = 1;
    const PsxMenuProvider* builtin = vazevo_ze_psx_menu_provider();
    ASSERT_EQ(builtin->attach(builtin->user, nullptr, nullptr, &g_menu_host), 1);
    const RecompRuntimeUi* ui = rui_psx::model();
    ASSERT_NE(ui, nullptr);
    const RecompRuntimeUiItem* vsync = nullptr;
    for (size_t i = 0; i < ui->item_count; ++i) {
        if (std::string(ui->items[i].id) == "graphics.vsync") vsync = &ui->items[i];
    }
    ASSERT_NE(vsync, nullptr);
    ASSERT_EQ(vsync->choice_count, 4u);
    EXPECT_STREQ(vsync->choices[3], "VRR");
    EXPECT_EQ(vsync->values[3], 2);
    builtin->detach(builtin->user);
}

// ---- Registration, attachment and the hook points ----

TEST_F(MenuHost, ProviderRegistrationAndAttachment) {
    const PsxMenuProvider old = make_provider(1);
    EXPECT_EQ(psx_menu_set_provider(&old), 0);
    EXPECT_EQ(psx_menu_provider(), nullptr);
    EXPECT_EQ(psx_menu_set_provider(&provider_), 1);
    EXPECT_EQ(psx_menu_provider(), &provider_);
    psx_runtime_menu_set_host(&kRuntimeMenuHost);
    psx_runtime_menu_init();
    const int gl = g_gl_active;
    g_gl_active = 0;
    recomp_overlay_setup(nullptr, "/discs/one.cue", 0, 0, nullptr);
    EXPECT_FALSE(g_ovl_on) << "the software renderer takes no provider";
    g_gl_active = 1;
    psx_switch_set(PSX_SW_OVERLAY, "0");
    recomp_overlay_setup(nullptr, "/discs/one.cue", 0, 0, nullptr);
    EXPECT_FALSE(g_ovl_on) << "PSX_OVERLAY=0";
    psx_switch_set(PSX_SW_OVERLAY, nullptr);
    prov_.attach_result = 0;
    recomp_overlay_setup(nullptr, "/discs/one.cue", 0, 0, nullptr);
    EXPECT_FALSE(g_ovl_on) << "the provider refused";
    EXPECT_EQ(psx_runtime_menu_open(), 1) << "the runtime menu stays the pause menu";
    psx_runtime_menu_close();
    prov_.attach_result = 1;
    testing::internal::CaptureStdout();
    recomp_overlay_setup(nullptr, "/discs/one.cue", 1, 0, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    g_gl_active = gl;
    ASSERT_TRUE(g_ovl_on);
    EXPECT_NE(out.find("tamarind: in-game menu ready (fake \"menu\")"), std::string::npos) << out;
    EXPECT_EQ(g_menu_host.builtin_provider, 0u);
    EXPECT_NE(g_menu_host.assets_dir, nullptr);
    EXPECT_EQ(psx_runtime_menu_open(), 0) << "an attached provider disables the fallback";
    EXPECT_TRUE(psx_host_overlay_has_draw());
    psx_host_overlay_draw(640, 480);
    psx_host_overlay_draw(0, 480);
    EXPECT_EQ(prov_.draws, 1);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    EXPECT_FALSE(host_input_sink_offer(e));
    prov_.open = true;
    EXPECT_TRUE(host_input_sink_offer(e));
    g_ovl_pause_wanted.store(1);
    g_ovl_exit.store(2);
    recomp_overlay_detach();
    EXPECT_EQ(prov_.detached, 1);
    EXPECT_EQ(g_ovl_pause_wanted.load(), 0) << "a pause the menu asked for goes with it";
    EXPECT_EQ(g_ovl_exit.load(), 0) << "so does a quit it asked for";
    EXPECT_FALSE(psx_host_overlay_has_draw());
    EXPECT_FALSE(host_input_sink_offer(e));
    EXPECT_EQ(psx_runtime_menu_open(), 1) << "detaching enables the runtime menu again";
    EXPECT_EQ(psx_menu_set_provider(nullptr), 1);
    EXPECT_EQ(psx_menu_provider(), nullptr);
}

// A registered provider without an attach operation is never attached:
// calling through it would end the program.
TEST_F(MenuHost, AProviderWithoutAnAttachIsNotAttached) {
    PsxMenuProvider bare = make_provider();
    bare.attach = nullptr;
    ASSERT_EQ(psx_menu_set_provider(&bare), 1);
    psx_runtime_menu_set_host(&kRuntimeMenuHost);
    psx_runtime_menu_init();
    const int gl = g_gl_active;
    g_gl_active = 1;
    recomp_overlay_setup(nullptr, "/discs/one.cue", 0, 0, nullptr);
    g_gl_active = gl;
    EXPECT_FALSE(g_ovl_on);
    EXPECT_FALSE(psx_host_overlay_has_draw());
    EXPECT_EQ(psx_runtime_menu_open(), 1) << "the runtime menu stays the pause menu";
    psx_runtime_menu_close();
    EXPECT_EQ(psx_menu_set_provider(nullptr), 1);
}

std::atomic<int> s_draw_stage{0};
std::atomic<bool> s_draw_released{false};
std::atomic<int> s_stage_when_clear_waited{-1};
std::atomic<bool> s_presenter_done{false};
std::atomic<int> s_steps_after_draw{0};

// What the wait step throws to end a clear that goes on waiting once the
// draw is over, so that such a clear fails the test instead of hanging it.
struct ClearWaitsForNoDraw {};

// The draw is held until the clear is seen waiting for it; a clear that did
// not wait would return with the draw still held.
TEST(OverlayHooks, ClearingWaitsForADrawOnAnotherThread) {
    s_draw_stage = 0;
    s_draw_released = false;
    s_stage_when_clear_waited = -1;
    s_presenter_done = false;
    s_steps_after_draw = 0;
    psx_host_overlay_set_draw_cb(
        [](int, int, void*) {
            s_draw_stage = 1;
            while (!s_draw_released.load()) std::this_thread::yield();
            s_draw_stage = 2;
        },
        nullptr);
    std::thread presenter([] {
        psx_host_overlay_draw(640, 480);
        s_presenter_done = true;
    });
    while (s_draw_stage.load() == 0 && !s_presenter_done.load()) std::this_thread::yield();
    EXPECT_EQ(s_draw_stage.load(), 1) << "the draw started and is held";
    overlay_hooks_set_wait_step_for_test([] {
        // A wait that began before the draw ended may take one more step;
        // a second one waits for a draw that is over.
        if (s_presenter_done.load() && s_steps_after_draw.fetch_add(1) >= 1) throw ClearWaitsForNoDraw{};
        if (s_draw_released.load()) return;
        s_stage_when_clear_waited = s_draw_stage.load();
        s_draw_released = true;
    });
    bool cleared = true;
    try {
        psx_host_overlay_set_draw_cb(nullptr, nullptr);
    } catch (const ClearWaitsForNoDraw&) {
        cleared = false;
    }
    overlay_hooks_set_wait_step_for_test(nullptr);
    EXPECT_TRUE(cleared) << "the clear went on waiting after the draw had finished";
    EXPECT_EQ(s_stage_when_clear_waited.load(), 1) << "the clear waited while the draw was held";
    EXPECT_EQ(s_draw_stage.load(), 2) << "the clear returned only after the draw finished";
    s_draw_released = true;  // a clear that did not wait left the draw held
    presenter.join();
    EXPECT_FALSE(psx_host_overlay_has_draw());
}

TEST(OverlayHooks, SettingTheHudFromInsideTheHudReturnsAtOnce) {
    static int answer = -1;
    psx_host_set_hud_draw_cb(
        [](int, int, void*) { answer = psx_host_set_hud_draw_cb([](int, int, void*) {}, nullptr); }, nullptr);
    psx_host_hud_draw(640, 480);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(psx_host_set_hud_draw_cb(nullptr, nullptr), 0);
    psx_host_hud_draw(640, 480);  // nothing set: nothing happens
}

}  // namespace
