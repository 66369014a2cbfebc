// The built-in PSX menu provider against a host table of its own: attaching,
// the item list by slots and discs, what each item reads, writes and runs,
// the pause and quick restart around opening and closing, and the keyboard
// and gamepad events it takes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "host/menus/psx_menu_host.h"
#include "host/menus/psx_menu_provider.h"
#include "host/menus/recomp_runtime_ui.h"

namespace {

struct Host {
    int discs = 2, mounted = 1, insert_result = 0;
    int paused_answer = 1;
    uint32_t apply_answer = 0;
    std::vector<int> paused, exits, inserts;
    std::map<int, int> session;
    std::map<int, int> session_set_answer;
    bool session_enabled = true;
    PsxHostVideoSettings video{0, 0, 1, 0, 1, 0, 0, 1000, 1};
    std::vector<PsxHostVideoSettings> applied;
};
Host* g = nullptr;

PsxMenuHost table(bool keyed, bool disc_slots, bool builtin) {
    PsxMenuHost t{};
    t.version = PSX_MENU_HOST_VERSION;
    t.builtin_provider = builtin ? 1 : 0;
    t.set_paused = [](int p) {
        g->paused.push_back(p);
        return p ? g->paused_answer : 1;
    };
    t.netplay_active = [] { return 0; };
    t.video_get = [](PsxHostVideoSettings* out) { *out = g->video; };
    t.video_apply = [](const PsxHostVideoSettings* v) {
        g->applied.push_back(*v);
        return g->apply_answer;
    };
    t.request_exit = [](int k) {
        g->exits.push_back(k);
        return 1;
    };
    if (disc_slots) {
        t.disc_count = [] { return g->discs; };
        t.disc_mounted = [] { return g->mounted; };
        t.disc_insert = [](int n) {
            g->inserts.push_back(n);
            return g->insert_result;
        };
    }
    if (keyed) {
        t.session_get = [](int key, int* out) {
            auto it = g->session.find(key);
            if (it == g->session.end()) return 0;
            *out = it->second;
            return 1;
        };
        t.session_set = [](int key, int value) {
            auto a = g->session_set_answer.find(key);
            const int answer = a == g->session_set_answer.end() ? 1 : a->second;
            if (answer) g->session[key] = value;
            return answer;
        };
        t.session_enabled = [](int) { return g->session_enabled ? 1 : 0; };
    }
    return t;
}

class PsxProvider : public testing::Test {
protected:
    void SetUp() override {
        rui_psx::reset_for_test();
        g = &host_;
    }
    void TearDown() override {
        rui_psx::reset_for_test();
        g = nullptr;
    }
    const PsxMenuProvider* p = vazevo_ze_psx_menu_provider();
    bool attach(const PsxMenuHost& t) {
        table_ = t;
        return p->attach(p->user, nullptr, nullptr, &table_) != 0;
    }
    RecompRuntimeUi* ui() { return rui_psx::model(); }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (size_t i = 0; i < ui()->item_count; ++i) out.push_back(ui()->items[i].id);
        return out;
    }
    const RecompRuntimeUiItem* find(const char* id) {
        for (size_t i = 0; i < ui()->item_count; ++i) {
            if (std::string(ui()->items[i].id) == id) return &ui()->items[i];
        }
        return nullptr;
    }
    // Selects the item's row on its page and sends one input.
    void press_on(const char* id, uint32_t kind, uint32_t repeat = 0) {
        const RecompRuntimeUiItem* it = find(id);
        ASSERT_NE(it, nullptr) << id;
        std::string section(it->section);
        ASSERT_EQ(recomp_runtime_ui_open_section(ui(), section.c_str()), 1);
        for (size_t r = 0; r < recomp_runtime_ui_page_entry_count(ui()); ++r) {
            if (recomp_runtime_ui_page_entry(ui(), r, nullptr, 0) == it) ui()->row = r;
        }
        recomp_runtime_ui_handle_input(ui(), kind, 1, repeat);
    }
    static SDL_Event key(SDL_Keycode k, Uint16 mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event button(int b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = static_cast<Uint8>(b);
        return e;
    }
    Host host_;
    PsxMenuHost table_{};
};

TEST_F(PsxProvider, AttachRulesAndItemLists) {
    EXPECT_EQ(p->version, 2u);
    EXPECT_STREQ(p->name, "vazevo-ze");
    PsxMenuHost old = table(true, true, false);
    old.version = 1;
    EXPECT_FALSE(attach(old));
    host_.discs = 1;
    EXPECT_FALSE(attach(table(true, true, true))) << "the built-in provider needs two discs";
    host_.discs = 2;
    ASSERT_TRUE(attach(table(false, true, true)));
    EXPECT_EQ(ids(), (std::vector<std::string>{"display.fullscreen", "system.resume", "system.pause_in_menu",
                                               "system.return_to_launcher", "system.quit", "graphics.renderer",
                                               "graphics.render_thread", "graphics.present_thread", "graphics.vsync",
                                               "media.disc", "media.insert"}));
    ASSERT_TRUE(attach(table(true, false, false)));
    EXPECT_EQ(find("media.disc"), nullptr);
    EXPECT_EQ(find("media.insert"), nullptr);
    EXPECT_EQ(find("media.reinsert"), nullptr) << "no disc_count: no disc items";
    EXPECT_NE(find("input.controller_port"), nullptr);
    EXPECT_NE(find("display.dithering"), nullptr);
    ASSERT_TRUE(attach(table(true, true, true)));
    std::vector<std::string> sections(ui()->sections, ui()->sections + ui()->section_count);
    EXPECT_EQ(sections, (std::vector<std::string>{"Display", "Audio", "System", "Graphics", "Disc", "Input"}));
    EXPECT_EQ(ui()->item_count, 24u);
    EXPECT_EQ(rui_psx::session_of(find("display.texture_filtering")), 12);
    EXPECT_EQ(rui_psx::session_of(find("graphics.renderer")), 0);
    EXPECT_EQ(find("graphics.vsync")->choice_count, 3u) << "no variable refresh offered";
    EXPECT_EQ(find("media.disc")->max, 2);
}

TEST_F(PsxProvider, OpeningPausesClosingResumesAndRestartsWhenNeeded) {
    ASSERT_TRUE(attach(table(true, true, true)));
    host_.mounted = 2;
    EXPECT_EQ(p->is_open(p->user), 0);
    p->set_open(p->user, 1);
    EXPECT_EQ(p->is_open(p->user), 1);
    EXPECT_EQ(host_.paused, (std::vector<int>{1}));
    EXPECT_STREQ(ui()->subtitle, "Mounted: Disc 2");
    EXPECT_EQ(ui()->in_page, 0u);
    // Switching the renderer asks for a restart when the menu closes.
    host_.apply_answer = 1;
    press_on("graphics.renderer", RUI_INPUT_LEFT);
    EXPECT_EQ(host_.applied.back().renderer, 0);
    EXPECT_STREQ(ui()->status, "Saved");
    p->set_open(p->user, 0);
    EXPECT_EQ(host_.paused, (std::vector<int>{1, 0}));
    EXPECT_EQ(host_.exits, (std::vector<int>{2})) << "closing after a renderer change restarts";
    // Reopening forgets it.
    p->set_open(p->user, 1);
    p->set_open(p->user, 0);
    EXPECT_EQ(host_.exits.size(), 1u);
    // A refused pause tells the player the game keeps running.
    host_.paused_answer = 0;
    p->set_open(p->user, 1);
    EXPECT_STREQ(ui()->status, "Online: the game keeps running");
    p->set_open(p->user, 0);
    EXPECT_EQ(host_.paused.back(), 1) << "no resume for a pause that never was";
}

TEST_F(PsxProvider, ItemRulesByTable) {
    ASSERT_TRUE(attach(table(true, true, true)));
    p->set_open(p->user, 1);
    host_.video.renderer = 0;
    p->set_open(p->user, 0);
    p->set_open(p->user, 1);
    EXPECT_EQ(recomp_runtime_ui_item_enabled(ui(), find("graphics.render_thread")), 0) << "software renderer";
    EXPECT_EQ(recomp_runtime_ui_item_enabled(ui(), find("graphics.present_thread")), 0);
    host_.video.renderer = 1;
    p->set_open(p->user, 0);
    p->set_open(p->user, 1);
    EXPECT_EQ(recomp_runtime_ui_item_enabled(ui(), find("graphics.render_thread")), 1);
    EXPECT_EQ(recomp_runtime_ui_item_enabled(ui(), find("graphics.present_thread")), 0) << "needs the render thread";
    // A renderer value of 3 with two renderers is refused.
    int dummy = 0;
    ASSERT_TRUE(recomp_runtime_ui_current_value(ui(), find("graphics.renderer"), &dummy));
    EXPECT_EQ(ui()->set_value(ui()->user, find("graphics.renderer"), 3), 0);
    // A video change deferred by a netplay match is accepted.
    host_.apply_answer = 0x80000000u;
    press_on("graphics.vsync", RUI_INPUT_RIGHT);
    EXPECT_STREQ(ui()->status, "Saved");
    // Keyed items go through the host's setting keys.
    host_.session[3] = 0;
    press_on("input.controller_port", RUI_INPUT_RIGHT);
    EXPECT_EQ(host_.session[3], 1);
    host_.session_set_answer[12] = 2;
    host_.session[12] = 0;
    press_on("display.texture_filtering", RUI_INPUT_RIGHT);
    p->set_open(p->user, 0);
    EXPECT_EQ(host_.exits, (std::vector<int>{2})) << "a keyed setting answered 2: quick restart on close";
    // Discs.
    p->set_open(p->user, 1);
    EXPECT_EQ(ui()->set_value(ui()->user, find("media.disc"), 3), 0);
    press_on("media.disc", RUI_INPUT_RIGHT);
    host_.insert_result = 3;
    press_on("media.insert", RUI_INPUT_ACCEPT);
    EXPECT_STREQ(ui()->status, "Disc changes are unavailable in this game mode.");
    host_.insert_result = 5;
    press_on("media.insert", RUI_INPUT_ACCEPT);
    EXPECT_STREQ(ui()->status, "That disc could not be inserted.");
    host_.insert_result = 0;
    press_on("media.insert", RUI_INPUT_ACCEPT);
    EXPECT_EQ(host_.inserts, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(p->is_open(p->user), 0) << "an inserted disc closes the menu";
}

TEST_F(PsxProvider, RestartGameNeedsTwoPressesWithNothingBetween) {
    ASSERT_TRUE(attach(table(true, true, true)));
    p->set_open(p->user, 1);
    press_on("system.restart_game", RUI_INPUT_ACCEPT);
    EXPECT_STREQ(ui()->status, "Press again to restart the game. Unsaved progress is lost.");
    // Any other action disarms it; this one (a refused disc change) keeps
    // the menu open, so only the disarm can stop the next press restarting.
    host_.insert_result = 5;
    press_on("media.insert", RUI_INPUT_ACCEPT);
    ASSERT_EQ(p->is_open(p->user), 1);
    press_on("system.restart_game", RUI_INPUT_ACCEPT);
    EXPECT_TRUE(host_.exits.empty());
    EXPECT_STREQ(ui()->status, "Press again to restart the game. Unsaved progress is lost.");
    press_on("system.restart_game", RUI_INPUT_ACCEPT);
    EXPECT_EQ(host_.exits, (std::vector<int>{2}));
    EXPECT_EQ(host_.session[5], 1);
    EXPECT_EQ(p->is_open(p->user), 0);
    host_.session_enabled = false;
    p->set_open(p->user, 1);
    EXPECT_EQ(recomp_runtime_ui_item_enabled(ui(), find("system.restart_game")), 0);
    ui()->action(ui()->user, find("system.restart_game"));
    EXPECT_STREQ(ui()->status, "Restart is unavailable online.");
}

TEST_F(PsxProvider, KeyboardAndGamepadEvents) {
    ASSERT_TRUE(attach(table(true, true, true)));
    SDL_Event e = key(SDLK_F10, 0, true);
    EXPECT_EQ(p->event(p->user, &e), 0) << "F10 on a repeat";
    e = key(SDLK_l);
    EXPECT_EQ(p->event(p->user, &e), 0) << "plain L while closed passes to the game";
    e = key(SDLK_l, KMOD_LCTRL);
    EXPECT_EQ(p->event(p->user, &e), 1);
    EXPECT_EQ(p->is_open(p->user), 1);
    e = key(SDLK_DOWN);
    EXPECT_EQ(p->event(p->user, &e), 1);
    EXPECT_EQ(ui()->section, 1u);
    e = key(SDLK_q);
    EXPECT_EQ(p->event(p->user, &e), 1) << "every key is taken while open";
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_EQ(p->event(p->user, &motion), 0);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_EQ(p->event(p->user, &click), 1);
    EXPECT_EQ(ui()->section, 1u) << "a click does nothing";
    e = button(0, true);
    EXPECT_EQ(p->event(p->user, &e), 1);
    EXPECT_EQ(ui()->in_page, 1u) << "South accepts";
    e = button(0, false);
    EXPECT_EQ(p->event(p->user, &e), 1);
    // Back held, then the left stick: one toggle; the stick again while Back
    // stays held toggles only after a release.
    e = button(4, true);
    EXPECT_EQ(p->event(p->user, &e), 1);
    e = button(7, true);
    p->event(p->user, &e);
    EXPECT_EQ(p->is_open(p->user), 0);
    e = button(7, true);
    EXPECT_EQ(p->event(p->user, &e), 0) << "closed and not a new chord";
    EXPECT_EQ(p->is_open(p->user), 0);
    e = button(7, false);
    EXPECT_EQ(p->event(p->user, &e), 0);
    e = button(7, true);
    p->event(p->user, &e);
    EXPECT_EQ(p->is_open(p->user), 1);
    e = key(SDLK_F10);
    EXPECT_EQ(p->event(p->user, &e), 1);
    EXPECT_EQ(p->is_open(p->user), 0);
    e = button(1, true);
    EXPECT_EQ(p->event(p->user, &e), 0) << "buttons pass through while closed";
    EXPECT_EQ(vazevo_ze_psx_menu_input(RUI_INPUT_MENU), 0);
    EXPECT_EQ(p->is_open(p->user), 1);
    p->draw(p->user, 0, 480);  // nothing to draw: no context is made
    p->detach(p->user);
    EXPECT_EQ(ui(), nullptr);
    EXPECT_EQ(host_.paused.back(), 0) << "detaching closes the menu, which resumes";
}

}  // namespace
