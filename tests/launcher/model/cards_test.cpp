// Seats, ports, the multitap, room sizes and the two memory-card slots.
#include "launcher/model/cards.h"
#include "launcher/controls/input.h"
#include "launcher/saves/memcard_format.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/psx_model_fixture.h"
#include "support/allocation_refusal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Tamarind::test::AllocationRefusal;
using Tamarind::test::psx_model;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

TEST(LauncherSeats, MultitapShowsAllPlayersAndMovesTheConfigPlayer) {
    RecompLauncherCGameInfo g{};
    g.player_count = 4;
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_multitap_available(m.get()), 1);
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 2);
    launcher_model_toggle_multitap(m.get());
    EXPECT_EQ(launcher_model_multitap_enabled(m.get()), 1);
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 4);
    EXPECT_EQ(launcher_model_controller_port(m.get(), 3), 3);
    m->current_player = 3;
    launcher_model_toggle_multitap(m.get());
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 2);
    EXPECT_EQ(m->current_player, 1) << "player 4 is no longer shown: player 2";
    EXPECT_EQ(launcher_model_controller_port(m.get(), 2), -1);

    RecompLauncherCGameInfo two{};
    auto t = psx_model(two);
    launcher_model_toggle_multitap(t.get());
    EXPECT_EQ(t->settings.multitap, 0) << "two players have no multitap";
    EXPECT_EQ(launcher_model_multitap_analog_available(t.get()), 0);
    EXPECT_EQ(launcher_model_visible_player_count(nullptr), 1);
}

TEST(LauncherSeats, AnalogMultitapIsRefusedForLockedDigitalPads) {
    RecompLauncherCGameInfo g{};
    g.player_count = 3;
    g.controller_types_offered = 1;
    g.locked_controller_type = 2;
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_multitap_analog_available(m.get()), 0);
    launcher_model_toggle_multitap_analog(m.get());
    EXPECT_EQ(m->settings.multitap_analog, 0);
    g.locked_controller_type = 1;
    auto n = psx_model(g);
    launcher_model_toggle_multitap_analog(n.get());
    EXPECT_EQ(launcher_model_multitap_analog_enabled(n.get()), 1);
    EXPECT_EQ(launcher_model_multitap_enabled(n.get()), 0) << "a switch of its own";
}

TEST(LauncherSeats, PortMaskNamesTheCardsPorts) {
    RecompLauncherCGameInfo g{};
    g.controller_port_mask = 0x14;  // ports 2 and 4
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_controller_port(m.get(), 0), 2);
    EXPECT_EQ(launcher_model_controller_port(m.get(), 1), 4);
    EXPECT_EQ(launcher_model_controller_port(m.get(), 2), -1);
    EXPECT_EQ(launcher_model_controller_port(m.get(), -1), -1);
    EXPECT_EQ(launcher_model_player_tabs(m.get()), 2);
    launcher_model_set_player_tab(m.get(), 9);
    EXPECT_EQ(m->player_tab, 7);
    EXPECT_EQ(launcher_model_player_tab(m.get()), 1);
    m->players_fixed = true;  // the host's switch, as the model keeps it
    EXPECT_EQ(launcher_model_player_tabs(m.get()), 0);
    EXPECT_EQ(launcher_model_player_tab(m.get()), 0);
}

TEST(LauncherSeats, OnePlayerMouseInSeatTwoShowsTwoSeats) {
    RecompLauncherCGameInfo g{};
    g.player_count = 1;
    g.mouse_source_allowed = 1;
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 1);
    m->settings.input_source[1] = LAUNCHER_SRC_MOUSE;
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 2);
    g.mouse_source_allowed = 0;
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 1);
}

TEST(LauncherSeats, FixedControllerNeedsItsPortAndAName) {
    RecompLauncherCFixedController fixed{};
    fixed.port = 1;
    fixed.name = "Light Gun";
    RecompLauncherCGameInfo g{};
    g.fixed_controller = &fixed;
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_fixed_controller(m.get(), 1), &fixed);
    EXPECT_EQ(launcher_model_fixed_controller(m.get(), 0), nullptr);
    fixed.name = "";
    EXPECT_EQ(launcher_model_fixed_controller(m.get(), 1), nullptr);
}

int g_room_answer = 0;

TEST(LauncherSeats, RoomSizes) {
    RecompLauncherCNetplayCallbacks client{};
    client.room_player_limit = [](void*, int) { return g_room_answer; };
    struct Case {
        bool with_client;
        int players, answer, size;
    } cases[] = {{true, 2, 12, 8}, {true, 3, 1, 3}, {false, 1, 0, 2}, {true, 1, 0, 2}, {true, 4, 2, 2}, {false, 8, 0, 8}};
    for (const Case& c : cases) {
        RecompLauncherCGameInfo g{};
        g.player_count = c.players;
        g.netplay_offered = c.with_client ? 1 : 0;
        g.netplay = c.with_client ? &client : nullptr;
        g_room_answer = c.answer;
        auto m = psx_model(g);
        EXPECT_EQ(launcher_model_netplay_room_max_players(m.get(), 1), c.size) << c.players << "/" << c.answer;
    }
    EXPECT_EQ(launcher_model_netplay_room_max_players(nullptr, 0), 2);
}

int g_seats_told = -1;
int g_seats_answer = 0;

// The client's room-seats operation hears the seat count whenever the host
// hands over a client, whether or not it offers netplay in this run.
TEST(LauncherSeats, TheRoomSeatsOperationIsToldTheSeatCount) {
    RecompLauncherCNetplayCallbacks client{};
    client.max_players_changed = [](void*, int seats) {
        g_seats_told = seats;
        return g_seats_answer;
    };
    const struct {
        int offered, players, answer;
        bool rollback;
    } cases[] = {{0, 1, 0, false}, {0, 3, 5, true}, {0, 4, -1, true}, {1, 4, 0, false}, {1, 2, -2, true}};
    for (const auto& c : cases) {
        RecompLauncherCGameInfo g{};
        g.player_count = c.players;
        g.netplay_offered = c.offered;
        g.netplay = &client;
        g_seats_told = -1;
        g_seats_answer = c.answer;
        auto m = psx_model(g);
        EXPECT_EQ(g_seats_told, std::max(2, c.players)) << c.offered << "/" << c.players;
        EXPECT_EQ(m->np.rollback_enabled, c.rollback) << c.offered << "/" << c.answer;
    }
    g_seats_told = -1;
}

TEST(LauncherCards, SlotCountsAndTabs) {
    RecompLauncherCGameInfo g{};
    g.memcard_slots = 2;
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_memcard_slot_count(m.get(), 3), 2);
    EXPECT_EQ(launcher_model_card_tabs(m.get()), 2);
    launcher_model_set_card_tab(m.get(), 5);
    EXPECT_EQ(m->card_tab, 1);
    g.memcard_slots = 1;
    EXPECT_EQ(launcher_model_card_tabs(m.get()), 1);
    EXPECT_EQ(launcher_model_card_tab(m.get()), 0);
    g.memcard_slots = 0;
    EXPECT_EQ(launcher_model_memcard_slot_count(m.get(), 3), 3);

    LauncherSystemProfile five = kSystemProfilePsx;
    five.card_tab_count = 5;
    m->system_profile = &five;
    EXPECT_EQ(launcher_model_card_tabs(m.get()), 2) << "an unknown tab count counts as 2";
    m->card_tab = -4;
    EXPECT_EQ(launcher_model_card_tab(m.get()), 0);
    five.tabbed_dashboard = 0;
    EXPECT_EQ(launcher_model_card_tabs(m.get()), 0);
    EXPECT_EQ(launcher_model_dashboard_tabbed(m.get()), 0);
}

// The inspection callback answers by file name.
int inspect(const char* path, RecompLauncherCMemcard* out) {
    const std::string p(path);
    if (p.find("bad") != std::string::npos) return 0;
    out->valid = p.find("junk") == std::string::npos;
    out->block_used[0] = out->block_used[14] = 1;
    return 1;
}

TEST(LauncherCards, InspectionGivesTheUsedBlocks) {
    RecompLauncherCGameInfo g{};
    g.memcard_inspect = inspect;
    auto m = psx_model(g);
    launcher_model_set_memcard_path(m.get(), 0, "/cards/good.mcd");
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0x4001);
    EXPECT_TRUE(m->memcard_valid[0]);
    launcher_model_set_memcard_path(m.get(), 1, "/cards/junk.mcd");
    EXPECT_FALSE(m->memcard_valid[1]);
    EXPECT_TRUE(m->memcard_inspected[1]);
    // A failed inspection shows nothing, not the placeholder.
    launcher_model_set_memcard_path(m.get(), 0, "/cards/bad.mcd");
    EXPECT_FALSE(m->memcard_inspected[0]);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0);
    launcher_model_set_memcard_path(m.get(), 2, "/cards/good.mcd");
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 2), 0);
    launcher_model_set_memcard_path(m.get(), 1, std::string(600, 'p').c_str());
    EXPECT_EQ(std::string(m->settings.memcard_path[1]), std::string(600, 'p')) << "kept whole";
    launcher_model_set_memcard_path(m.get(), 1, std::string(RECOMP_LAUNCHER_PATH_BYTES, 'q').c_str());
    EXPECT_EQ(std::string(m->settings.memcard_path[1]), std::string(600, 'p')) << "too long: refused, never cut";
    launcher_model_toggle_memcard(m.get(), 1);
    EXPECT_EQ(m->settings.memcard_enabled[1], 0);
}

// Where the launcher reads a card path: a relative one in the host's card
// folder, as the run reads it; empty and absolute ones as they stand.
TEST(LauncherCards, CardPathsAreReadWhereTheRunReadsThem) {
    RecompLauncherCGameInfo g{};
    g.card_folder = "/opt/ruckus";
    auto m = psx_model(g);
    std::snprintf(m->settings.memcard_path[0], sizeof m->settings.memcard_path[0], "%s", "memcards/./card1.mcd");
    struct Case {
        const char* folder;
        const char* path;
        const char* file;
    } cases[] = {{"/opt/ruckus", "memcards/./card1.mcd", "/opt/ruckus/memcards/card1.mcd"},
                 {"/opt/ruckus/", "../cards/c.mcd", "/opt/cards/c.mcd"},
                 {"/opt/ruckus", "/home/p/card.mcd", "/home/p/card.mcd"},
                 {"/opt/ruckus", "", ""},
                 {nullptr, "memcards/card1.mcd", "memcards/card1.mcd"},
                 {"", "memcards/card1.mcd", "memcards/card1.mcd"}};
    for (const Case& c : cases) {
        m->card_folder = c.folder;
        EXPECT_EQ(launcher_model_card_file(m.get(), c.path), c.file) << c.path;
    }
    m->card_folder = "/opt/ruckus";
    EXPECT_EQ(launcher_model_slot_card_file(m.get(), 0), "/opt/ruckus/memcards/card1.mcd");
    EXPECT_EQ(launcher_model_slot_card_file(m.get(), 2), "");
    EXPECT_EQ(launcher_model_card_file(m.get(), nullptr), "");
}

std::vector<std::string> g_inspected;
int record_inspect(const char* path, RecompLauncherCMemcard* out) {
    g_inspected.emplace_back(path);
    out->valid = 1;
    return 1;
}

// Started from another folder, the launcher inspects and makes cards in the
// card folder, and keeps the paths as they were chosen.
TEST(LauncherCards, RelativeCardsAreInspectedAndMadeInTheCardFolder) {
    namespace fs = std::filesystem;
    TempDir cards, elsewhere;
    Tamarind::test::ScopedCwd cwd(elsewhere.path());
    const std::string folder = cards.path().string();
    RecompLauncherCGameInfo g{};
    g.memcard_inspect = record_inspect;
    g.card_folder = folder.c_str();
    RecompLauncherCSettings s{};
    std::snprintf(s.memcard_path[0], sizeof s.memcard_path[0], "%s", "memcards/card1.mcd");
    std::snprintf(s.memcard_path[1], sizeof s.memcard_path[1], "%s", "/abs/card2.mcd");
    g_inspected.clear();
    auto m = psx_model(g, s);
    EXPECT_EQ(g_inspected, (std::vector<std::string>{(cards / "memcards/card1.mcd").string(), "/abs/card2.mcd"}));
    launcher_model_set_memcard_path(m.get(), 1, "other.mcd");
    EXPECT_EQ(g_inspected.back(), (cards / "other.mcd").string());
    EXPECT_STREQ(m->settings.memcard_path[1], "other.mcd") << "the stored path stays as chosen";
    launcher_model_new_memcard(m.get(), 0, "fresh.mcd");
    std::error_code ec;
    EXPECT_EQ(fs::file_size(cards / "fresh.mcd", ec), 131072u) << "the new card is in the card folder";
    EXPECT_FALSE(fs::exists(elsewhere / "fresh.mcd"));
    EXPECT_STREQ(m->settings.memcard_path[0], "fresh.mcd");
    EXPECT_TRUE(m->memcard_created[0]);
    g_inspected.clear();
}

// A profile's own placeholder hook fills the mask it shows; when it declines
// the fixed placeholders stand. A profile of one card kind has no card tabs.
bool hook_fills_slot_one(LauncherModel* m, int slot) {
    if (slot != 1) return false;
    m->memcard_mask[1] = 0x4001;
    return true;
}

TEST(LauncherCards, TheProfilesPlaceholderHookFillsTheMaskItShows) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    LauncherSystemProfile hooked = kSystemProfilePsx;
    hooked.card_inspect = hook_fills_slot_one;
    m->system_profile = &hooked;
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0x4001);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 37) << "the hook declined";
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 2), 0) << "no third slot";
    hooked.card_kinds = 1;
    EXPECT_EQ(launcher_model_card_tabs(m.get()), 0);
}

TEST(LauncherCards, PlaceholdersUntilACardIsCreated) {
    TempDir dir;
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 37);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 9);
    const std::string card = (dir / "new.mcd").string();
    launcher_model_new_memcard(m.get(), 1, card.c_str());
    EXPECT_STREQ(m->settings.memcard_path[1], card.c_str());
    EXPECT_TRUE(m->memcard_created[1]);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 37);

    // A new card never replaces an existing file, and the slot keeps its card.
    const std::string taken = (dir / "taken.mcd").string();
    write_file(taken, "mine");
    launcher_model_new_memcard(m.get(), 1, taken.c_str());
    EXPECT_STREQ(m->settings.memcard_path[1], card.c_str());
    std::ifstream in(taken, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
}

// The saves view's New with no memory for the card: nothing is created and
// the slot keeps the card it had, as when the file is taken.
TEST(LauncherCards, ANewCardWithoutMemoryLeavesTheSlotAsItWas) {
    TempDir dir;
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    const std::string card = (dir / "new.mcd").string();
    const std::string before = m->settings.memcard_path[1];
    const bool created = m->memcard_created[1];
    {
        const AllocationRefusal no_card(TAMUI_MEMCARD_BYTES, TAMUI_MEMCARD_BYTES + 1);
        launcher_model_new_memcard(m.get(), 1, card.c_str());
    }
    EXPECT_FALSE(std::filesystem::exists(card));
    EXPECT_EQ(m->settings.memcard_path[1], before);
    EXPECT_EQ(m->memcard_created[1], created);
}

TEST(LauncherCards, FormattedCardIsABlankStandardCard) {
    TempDir dir;
    const std::string path = (dir / "blank.mcd").string();
    ASSERT_EQ(tamui_memcard_format_file(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> card((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(card.size(), 131072u);
    EXPECT_EQ(card[0], 'M');
    EXPECT_EQ(card[1], 'C');
    for (int frame = 0; frame < 36; ++frame) {
        unsigned char x = 0;
        for (int i = 0; i < 127; ++i) x ^= card[frame * 128 + i];
        EXPECT_EQ(card[frame * 128 + 127], x) << "frame " << frame;
    }
    for (int block = 1; block <= 15; ++block) EXPECT_EQ(card[block * 128], 0xA0) << "block " << block << " free";
    EXPECT_EQ(tamui_memcard_format_file(path.c_str()), -1) << "never over an existing file";
    EXPECT_EQ(tamui_memcard_format_file(""), -1);
    EXPECT_EQ(tamui_memcard_format_file((dir / "no" / "such" / "folder.mcd").string().c_str()), -1);
}

}  // namespace
