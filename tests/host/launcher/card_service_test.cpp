// The card service the card manager edits the memory cards through: what it
// reports of a card, copies, deletes, single saves out and in, and the rule
// that a card file is replaced only after both backup folders hold it.
#include "host/launcher/card_service.h"

#include "card_service_client.h"

#include "host/launcher/launcher_host.h"
#include "launcher/saves/memcard_format.h"
#include "platform/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::TempDir;

std::vector<uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void put(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
std::vector<uint8_t> blank_card() {
    std::vector<uint8_t> card(131072);
    tamui_memcard_format_buffer(card.data());
    return card;
}
std::vector<uint8_t> game_card() { return {ruckus_complete_save(), ruckus_complete_save() + 131072}; }

// A fresh folder on another volume than the test's own folder (the memory
// of a tmpfs), empty when the machine has none.
fs::path folder_on_another_volume(const fs::path& beside) {
    uint64_t mine = 0;
    if (!psx_path_volume(beside.string().c_str(), &mine)) return {};
    for (const char* root : {"/dev/shm", "/run/shm"}) {
        uint64_t theirs = 0;
        std::error_code ec;
        if (!psx_path_volume(root, &theirs) || theirs == mine) continue;
        static int serial = 0;
        const fs::path folder =
            fs::path(root) / ("tamarind-backup-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        if (fs::create_directory(folder, ec)) return folder;
    }
    return {};
}

class CardService : public ::testing::Test {
protected:
    void SetUp() override {
        backup_b_ = folder_on_another_volume(dir_.path());
        if (backup_b_.empty()) GTEST_SKIP() << "the backup folders must be on two volumes; this machine has one";
        card_service_set_settings_file(dir_ / "memcard_backups.txt");
        put(card1_, game_card());
        put(card2_, blank_card());
        fs::create_directories(dir_ / "backup-a");
        client_ = std::make_unique<Tamarind::test::CardServiceClient>();
        api_ = client_->api;
        ASSERT_TRUE(send(RECOMP_CARD_OPEN, 0, card1_.string())) << error_;
        ASSERT_TRUE(send(RECOMP_CARD_OPEN, 1, card2_.string())) << error_;
    }
    void TearDown() override {
        client_.reset();
        card_service_set_settings_file({});
        std::error_code ec;
        if (!backup_b_.empty()) fs::remove_all(backup_b_, ec);
    }
    const RecompCardSnapshot& card(int c) { return *client_->card(c); }
    bool send(int op, int c, const std::string& path = "", uint64_t index = 0, int target = 0, int confirmed = 0,
              uint64_t revision = ~0ull) {
        const bool ok = client_->send(op, c, path, index, target, confirmed, revision);
        error_ = client_->error;
        return ok;
    }
    bool backups() {
        return send(RECOMP_CARD_SET_PRIMARY_BACKUP, 0, (dir_ / "backup-a").string()) &&
               send(RECOMP_CARD_SET_SECONDARY_BACKUP, 0, backup_b_.string());
    }
    static size_t files_in(const fs::path& folder) {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    TempDir dir_;
    fs::path backup_b_;  // on another volume than backup-a
    const fs::path card1_ = dir_ / "card1.mcd", card2_ = dir_ / "card2.mcd";
    std::unique_ptr<Tamarind::test::CardServiceClient> client_;
    const RecompCardService* api_ = nullptr;
    std::string error_;
};

TEST_F(CardService, ReportsWhatTheCardsHold) {
    const RecompCardSnapshot& one = card(0);
    EXPECT_STREQ(one.path, card1_.string().c_str());
    EXPECT_TRUE(one.loaded && one.valid && one.structure_valid && one.writable);
    EXPECT_FALSE(one.dirty);
    ASSERT_EQ(one.save_count, 1u);
    EXPECT_STREQ(one.saves[0].file, "BASLUS-99999Ruckus");
    EXPECT_STREQ(one.saves[0].region, "America");
    EXPECT_STREQ(one.saves[0].game_id, "SLUS-99999");
    EXPECT_EQ(one.saves[0].block_count, 1u);
    EXPECT_EQ(one.free_blocks, 14);
    EXPECT_EQ(one.used_blocks, 1u);
    EXPECT_EQ(card(1).save_count, 0u);
    EXPECT_EQ(card(1).free_blocks, 15);
    // A file that is no card image is refused with its reason.
    put(dir_ / "short.mcd", std::vector<uint8_t>(100));
    EXPECT_FALSE(send(RECOMP_CARD_OPEN, 1, (dir_ / "short.mcd").string()));
    EXPECT_NE(error_.find("is not a memory card image"), std::string::npos) << error_;
    EXPECT_FALSE(send(RECOMP_CARD_OPEN, 1, (dir_ / "card3.mcd").string()));
    EXPECT_EQ(error_, "card3.mcd does not exist yet: the game makes it when it first starts.");
    EXPECT_FALSE(send(RECOMP_CARD_OPEN, 1, ""));
    EXPECT_TRUE(card(1).loaded) << "a refused open keeps the card that was open";
}

TEST_F(CardService, CopiesAndDeletesChangeOnlyTheDrafts) {
    ASSERT_TRUE(send(RECOMP_CARD_COPY, 0, "", 0, 1)) << error_;
    EXPECT_EQ(card(1).save_count, 1u);
    EXPECT_TRUE(card(1).dirty);
    EXPECT_FALSE(card(0).dirty);
    EXPECT_EQ(bytes_of(card2_), blank_card()) << "nothing reaches the file before Save";
    EXPECT_FALSE(send(RECOMP_CARD_COPY, 0, "", 0, 1));
    EXPECT_NE(error_.find("already holds a save named BASLUS-99999Ruckus"), std::string::npos) << error_;

    const uint64_t before = card(0).revision;
    EXPECT_FALSE(send(RECOMP_CARD_DELETE, 0, "", 0, 0, 0)) << "a delete needs its confirmation";
    EXPECT_FALSE(send(RECOMP_CARD_DELETE, 0, "", 0, 0, 1, before - 1)) << "made against an older card";
    ASSERT_TRUE(send(RECOMP_CARD_DELETE, 0, "", 0, 0, 1, before)) << error_;
    EXPECT_EQ(card(0).save_count, 0u);
    EXPECT_EQ(card(0).free_blocks, 15);
    EXPECT_GT(card(0).revision, before);
    ASSERT_TRUE(send(RECOMP_CARD_DISCARD, 0, "", 0, 0, 1));
    EXPECT_EQ(card(0).save_count, 1u) << "discarding reads the file again";
    EXPECT_FALSE(card(0).dirty);
}

TEST_F(CardService, ASingleSaveGoesOutAndBackIn) {
    const fs::path mcs = dir_ / "BASLUS-99999Ruckus.mcs";
    ASSERT_TRUE(send(RECOMP_CARD_EXPORT, 0, mcs.string(), 0)) << error_;
    EXPECT_EQ(fs::file_size(mcs), 128u + 8192u);
    EXPECT_FALSE(card(0).dirty) << "an export changes no card";
    ASSERT_TRUE(send(RECOMP_CARD_IMPORT, 1, mcs.string())) << error_;
    ASSERT_EQ(card(1).save_count, 1u);
    EXPECT_STREQ(card(1).saves[0].file, "BASLUS-99999Ruckus");
    put(dir_ / "junk.mcs", std::vector<uint8_t>(300, 7));
    EXPECT_FALSE(send(RECOMP_CARD_IMPORT, 1, (dir_ / "junk.mcs").string()));
    EXPECT_NE(error_.find("is not a single-save (.mcs) file"), std::string::npos) << error_;
}

TEST_F(CardService, SavingNeedsBothBackupsAndKeepsThem) {
    ASSERT_TRUE(send(RECOMP_CARD_COPY, 0, "", 0, 1)) << error_;
    EXPECT_FALSE(send(RECOMP_CARD_SAVE, 1, "", 0, 0, 1));
    EXPECT_EQ(error_, "Choose both backup folders before saving a card.");
    EXPECT_FALSE(send(RECOMP_CARD_SET_PRIMARY_BACKUP, 0, (dir_ / "no-such-folder").string()));
    ASSERT_TRUE(send(RECOMP_CARD_SET_PRIMARY_BACKUP, 0, (dir_ / "backup-a").string())) << error_;
    EXPECT_FALSE(send(RECOMP_CARD_SET_SECONDARY_BACKUP, 0, (dir_ / "backup-a").string())) << "one folder twice";
    fs::create_directories(dir_ / "backup-a" / "inner");
    EXPECT_FALSE(send(RECOMP_CARD_SET_SECONDARY_BACKUP, 0, (dir_ / "backup-a" / "inner").string())) << "nested";
    EXPECT_NE(error_.find("neither inside the other"), std::string::npos) << error_;
    fs::create_directories(dir_ / "beside-a");
    EXPECT_FALSE(send(RECOMP_CARD_SET_SECONDARY_BACKUP, 0, (dir_ / "beside-a").string())) << "one drive";
    EXPECT_NE(error_.find("must be on different drives"), std::string::npos) << error_;
    EXPECT_FALSE(send(RECOMP_CARD_SAVE, 1, "", 0, 0, 1)) << "one folder is not enough";
    ASSERT_TRUE(backups()) << error_;
    EXPECT_FALSE(send(RECOMP_CARD_SAVE, 1, "", 0, 0, 0)) << "a save needs its confirmation";
    ASSERT_TRUE(send(RECOMP_CARD_SAVE, 1, "", 0, 0, 1)) << error_;
    EXPECT_FALSE(card(1).dirty);
    EXPECT_EQ(bytes_of(card2_).size(), 131072u);
    EXPECT_NE(bytes_of(card2_), blank_card());
    // Each folder holds the card as it was before; a second save keeps that
    // copy and adds the one it replaces now.
    ASSERT_EQ(files_in(dir_ / "backup-a"), 2u) << "the card's copy beside the inner folder";
    EXPECT_EQ(bytes_of(fs::directory_iterator(backup_b_)->path()), blank_card());
    ASSERT_TRUE(send(RECOMP_CARD_DELETE, 1, "", 0, 0, 1)) << error_;
    ASSERT_TRUE(send(RECOMP_CARD_SAVE, 1, "", 0, 0, 1)) << error_;
    EXPECT_EQ(files_in(dir_ / "backup-a"), 3u);
    EXPECT_EQ(files_in(backup_b_), 2u);

    // Save As never replaces a file.
    ASSERT_TRUE(send(RECOMP_CARD_COPY, 0, "", 0, 1)) << error_;
    EXPECT_FALSE(send(RECOMP_CARD_SAVE_AS, 1, card1_.string(), 0, 0, 1));
    EXPECT_EQ(bytes_of(card1_), game_card());
    const fs::path copy = dir_ / "copy.mcd";
    ASSERT_TRUE(send(RECOMP_CARD_SAVE_AS, 1, copy.string(), 0, 0, 1)) << error_;
    EXPECT_STREQ(card(1).path, copy.string().c_str());
    EXPECT_EQ(bytes_of(copy).size(), 131072u);

    // The folders are remembered for the next time the manager opens.
    void* again = api_->create();
    EXPECT_EQ(fs::path(api_->backup_folder(again, 0)), fs::weakly_canonical(dir_ / "backup-a"));
    EXPECT_EQ(fs::path(api_->backup_folder(again, 1)), fs::weakly_canonical(backup_b_));
    api_->destroy(again);
}

// A relative card path is the runtime's: in the program's folder, whatever
// the working folder.
TEST_F(CardService, RelativeCardPathsAreFoundWhereTheRuntimeLooks) {
    TempDir elsewhere;
    Tamarind::test::ScopedCwd cwd(elsewhere.path());
    card_service_set_base_folder(dir_.path());
    EXPECT_TRUE(send(RECOMP_CARD_OPEN, 1, "card1.mcd")) << error_;
    EXPECT_EQ(fs::path(card(1).path), card1_);
    EXPECT_EQ(card(1).save_count, 1u);
    card_service_set_base_folder({});
}

// A card whose block chain does not add up is shown but never edited.
TEST_F(CardService, ADamagedCardIsShownButNotEdited) {
    std::vector<uint8_t> card = game_card();
    card[128 + 8] = 3;  // the save's next block is a free one
    card[128 + 9] = 0;
    uint8_t x = 0;
    for (int i = 0; i < 127; ++i) x ^= card[128 + i];
    card[128 + 127] = x;
    put(card1_, card);
    ASSERT_TRUE(send(RECOMP_CARD_OPEN, 0, card1_.string())) << error_;
    EXPECT_TRUE(this->card(0).loaded);
    EXPECT_FALSE(this->card(0).structure_valid);
    EXPECT_STRNE(this->card(0).problem, "");
    EXPECT_FALSE(send(RECOMP_CARD_DELETE, 0, "", 0, 0, 1));
    EXPECT_NE(error_.find("has errors"), std::string::npos) << error_;
}

}  // namespace
