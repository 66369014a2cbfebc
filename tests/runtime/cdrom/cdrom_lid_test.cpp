// The lid and the multi-disc roster as the guest sees them: the lid
// interrupt, two seconds of an empty drive, the shell-open bit once after the
// lid closes; and the restore-time switch with its way back.
#include <gtest/gtest.h>

#include <vector>

#include "cdrom_guest.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"

namespace Tamarind::cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kLidOpen = 67737600;

int g_scope = -1;
void note_scope(int disc) { g_scope = disc; }

class CdromLidTest : public CdromGuestTest {
protected:
    void SetUp() override {
        CdromGuestTest::SetUp();
        g_scope = -1;
        CdromHostHooks hooks{};
        hooks.set_disc_scope = note_scope;
        cdrom_set_host_hooks(&hooks);
        const TestDisc& d = test_disc();
        disc1_ = d.game.cue.string();
        disc2_ = d.game.iso.string();
        const char* paths[] = {disc1_.c_str(), disc2_.c_str()};
        cdrom_disc_roster_set(paths, 2, 1);
        mount(disc1_);
    }
    std::string disc1_, disc2_;
};

TEST(CdromRoster, EntriesThatCannotBeKeptAreSkippedAndLaterDiscsMoveUp) {
    test::reset_machine_core();
    const std::string longest(1023, 'x'), too_long(1024, 'y');
    struct Case {
        std::vector<const char*> paths;
        int selected;
        std::vector<std::string> kept;
        int kept_selected;
    };
    const Case cases[] = {
        {{"a.cue", nullptr, "c.cue"}, 2, {"a.cue", "c.cue"}, 2},
        {{"a.cue", too_long.c_str(), longest.c_str()}, 3, {"a.cue", longest}, 0},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, 9, {"1", "2", "3", "4", "5", "6", "7", "8"}, 0},
        {{}, 1, {}, 0},
    };
    for (const Case& c : cases) {
        cdrom_disc_roster_set(c.paths.empty() ? nullptr : c.paths.data(), int(c.paths.size()), c.selected);
        ASSERT_EQ(cdrom_disc_roster_count(), int(c.kept.size()));
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(cdrom_disc_roster_path(int(i) + 1), c.kept[i]);
        EXPECT_EQ(cdrom_disc_roster_path(0), nullptr);
        EXPECT_EQ(cdrom_disc_roster_path(int(c.kept.size()) + 1), nullptr);
        EXPECT_EQ(cdrom_disc_selected(), c.kept_selected);
    }
    test::reset_machine_core();
}

TEST_F(CdromLidTest, ChangingDiscsOpensTheLidForTwoSecondsAndTheGuestSeesItOnce) {
    EXPECT_EQ(cdrom_disc_select(3), 0);  // not in the roster: nothing happens
    EXPECT_EQ(command(0x01).bytes, Bytes{0x02});
    EXPECT_EQ(cdrom_disc_selected(), 1);

    ASSERT_EQ(cdrom_disc_select(2), 1);
    EXPECT_EQ(g_scope, 2);
    Reply lid = next(100000);
    EXPECT_EQ(lid.kind, 5);
    EXPECT_EQ(lid.bytes, (Bytes{0x11, 0x08}));
    // The drive is empty while the lid is open.
    Reply id = command(0x1A);
    EXPECT_EQ(id.kind, 3);
    EXPECT_EQ(next().bytes, (Bytes{0x19, 0x80}));
    EXPECT_EQ(command(0x06).kind, 5);
    EXPECT_EQ(command(0x01).bytes, Bytes{0x11});
    run(kLidOpen);
    // Closed onto disc 2: the shell-open bit once, then a plain status.
    EXPECT_EQ(command(0x01).bytes, Bytes{0x12});
    EXPECT_EQ(command(0x01).bytes, Bytes{0x02});
    EXPECT_EQ(cdrom_disc_selected(), 2);
    EXPECT_EQ(cdrom_get_setloc_lba(), -1);
    const TestDisc& d = test_disc();
    EXPECT_EQ(cdrom_mounted_sector_count(), uint32_t(disc_test::read_bytes(d.game.iso).size() / 2048));
    EXPECT_EQ(read_sectors(d.cnf_lba, 1, 0x80).size(), 2048u);
}

TEST_F(CdromLidTest, TheLidInterruptWaitsForTheGuestToAcknowledgeTheOneStanding) {
    send(0x01);
    ASSERT_NE(wait_line(100000), ~0ull);
    ASSERT_EQ(cdrom_disc_select(2), 1);
    run(100000);
    EXPECT_EQ(flag(), 3);  // still Getstat's
    EXPECT_EQ(response(), Bytes{0x02});
    ack();
    Reply lid = next(100000);
    EXPECT_EQ(lid.kind, 5);
    EXPECT_EQ(lid.bytes, (Bytes{0x11, 0x08}));
    EXPECT_EQ(lid.waited, 5000u);
}

TEST_F(CdromLidTest, AReinsertRunsTheWholeLidCycleOnTheSameDisc) {
    start_read(16, 0x80);
    ASSERT_EQ(next().kind, 1);
    debug_force_cd_reinsert();
    EXPECT_EQ(next(100000).bytes, (Bytes{0x11, 0x08}));
    run(kLidOpen - 20000);
    EXPECT_EQ(command(0x01).bytes, Bytes{0x11});
    EXPECT_EQ(next(300000).kind, 0);  // the read stopped with the lid
    run(20000);
    EXPECT_EQ(command(0x01).bytes, Bytes{0x12});
    EXPECT_EQ(cdrom_disc_selected(), 1);
    EXPECT_EQ(read_sectors(test_disc().cnf_lba, 1, 0x80).size(), 2048u);
}

TEST_F(CdromLidTest, ADiscThatDoesNotOpenLeavesTheDriveEmpty) {
    const std::string missing = (scratch_dir() / "missing.cue").string();
    const char* paths[] = {disc1_.c_str(), missing.c_str()};
    cdrom_disc_roster_set(paths, 2, 1);
    EXPECT_EQ(cdrom_disc_select(2), 0);
    EXPECT_EQ(cdrom_disc_selected(), 0);
    EXPECT_EQ(cdrom_mounted_sector_count(), 0u);
    EXPECT_EQ(next(100000).kind, 5);
    run(kLidOpen);
    EXPECT_EQ(command(0x01).bytes, Bytes{0x10});
    EXPECT_EQ(cdrom_has_disc(), 0);
}

TEST_F(CdromLidTest, ARestoreSwitchCommitsOrRollsBackExactly) {
    const uint32_t sectors1 = cdrom_mounted_sector_count();
    ASSERT_EQ(cdrom_disc_restore_begin(2), 1);
    EXPECT_EQ(cdrom_disc_restore_begin(2), 0);  // one switch at a time
    EXPECT_NE(cdrom_mounted_sector_count(), sectors1);
    EXPECT_EQ(next(100000).kind, 0);  // no lid cycle
    cdrom_disc_restore_end(0);
    EXPECT_EQ(cdrom_mounted_sector_count(), sectors1);
    EXPECT_EQ(cdrom_disc_selected(), 1);
    EXPECT_EQ(read_sectors(test_disc().cnf_lba, 1, 0x80).size(), 2048u);

    ASSERT_EQ(cdrom_disc_restore_begin(2), 1);
    cdrom_disc_restore_end(1);
    EXPECT_NE(cdrom_mounted_sector_count(), sectors1);
    EXPECT_EQ(cdrom_disc_selected(), 2);
    cdrom_disc_restore_end(0);  // nothing open: nothing changes
    EXPECT_EQ(cdrom_disc_selected(), 2);
}

// The savestate scope a disc change sets: the disc's number in a roster of
// two or more, replaced by its scope token when one of 1 or more is set for
// it; a list of nine tokens keeps its first eight.
TEST_F(CdromLidTest, ADiscChangeSetsTheDiscsScopeOrItsToken) {
    struct Case {
        std::vector<uint32_t> tokens;
        int disc;
        int scope;
    };
    const Case cases[] = {
        {{}, 2, 2},        {{}, 1, 1},       {{0, 7}, 1, 1}, {{0, 7}, 2, 7},
        {{5}, 2, 2},       {{5}, 1, 5},      {{3, 0}, 2, 2},
    };
    for (const Case& c : cases) {
        cdrom_disc_scope_tokens_set(c.tokens.empty() ? nullptr : c.tokens.data(), int(c.tokens.size()));
        g_scope = -1;
        ASSERT_EQ(cdrom_disc_select(c.disc), 1);
        EXPECT_EQ(g_scope, c.scope) << "disc " << c.disc << " with " << c.tokens.size() << " tokens";
    }
    const uint32_t nine[9] = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    cdrom_disc_scope_tokens_set(nine, 9);
    ASSERT_EQ(cdrom_disc_select(2), 1);
    EXPECT_EQ(g_scope, 12);
    // One disc in the roster: no scope of its own.
    const char* one[] = {disc1_.c_str()};
    cdrom_disc_roster_set(one, 1, 1);
    cdrom_disc_scope_tokens_set(nullptr, 0);
    ASSERT_EQ(cdrom_disc_select(1), 1);
    EXPECT_EQ(g_scope, 0);
}

}  // namespace
}  // namespace Tamarind::cdrom_test
