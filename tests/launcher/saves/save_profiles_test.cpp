// The save-profile store: naming rules, list order, inspection verdicts,
// every import layout, soft deletes, exports, writes that never replace or
// leave half a file, migration and the first run.
#include "launcher/saves/memcard_format.h"
#include "launcher/saves/save_profiles.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::string blank_card() {
    std::string card(TAMUI_MEMCARD_BYTES, '\0');
    tamui_memcard_format(reinterpret_cast<unsigned char*>(card.data()));
    return card;
}

// A card holding one save of `blocks` blocks of another game.
std::string card_with_save(int blocks) {
    std::string card = blank_card();
    for (int i = 0; i < blocks; ++i) card[128 * (i + 1)] = static_cast<char>(i == 0 ? 0x51 : i + 1 == blocks ? 0x53 : 0x52);
    return card;
}

// A single save: "SC", then a recognisable fill per block.
std::string single_save(int blocks) {
    std::string save(size_t(blocks) * 8192, '\0');
    for (int b = 0; b < blocks; ++b) std::memset(save.data() + b * 8192, 0x10 + b, 8192);
    save[0] = 'S';
    save[1] = 'C';
    save[2] = 0x11;
    return save;
}

std::vector<std::string> names(const std::vector<rui_saves::Profile>& ps) {
    std::vector<std::string> out;
    for (const auto& p : ps) out.push_back(p.name);
    return out;
}

std::vector<std::string> folder_names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

unsigned u16_at(const std::string& s, size_t at) {
    return unsigned(uint8_t(s[at])) | (unsigned(uint8_t(s[at + 1])) << 8);
}

class SaveProfiles : public ::testing::Test {
protected:
    void SetUp() override { rui_saves::set_extension(".mcd"); }
    TempDir tmp;
    std::string saves() const { return (tmp / "saves").string(); }
};

TEST_F(SaveProfiles, SanitizeNameByTable) {
    const std::string two = "\xC3\xA9";  // é
    const struct {
        std::string in, out;
    } cases[] = {
        {"  My: save?. ", "My save"},
        {". .", ""},
        {"Con", "Con save"},
        {"CON", "CON save"},
        {"con.txt", "con.txt"},
        {"COM5", "COM5"},
        {"lpt3", "lpt3 save"},
        {"a\x01" "b\x7F" "c<>|*\"/\\d", "abcd"},
        {"..name..", "name"},
        {std::string(60, 'x'), std::string(48, 'x')},
        // a two-byte character in bytes 47 and 48, and in bytes 48 and 49
        {std::string(46, 'x') + two + "yy", std::string(46, 'x')},
        {std::string(47, 'x') + two + "yy", std::string(47, 'x')},
        {"caf" + two, "caf" + two},
    };
    for (const auto& c : cases) EXPECT_EQ(rui_saves::sanitize_name(c.in), c.out) << "in: " << c.in;
}

TEST_F(SaveProfiles, UniqueNameCountsUpFromSave) {
    EXPECT_EQ(rui_saves::unique_name(saves(), ""), "Save");
    EXPECT_EQ(rui_saves::unique_name(saves(), "?:*"), "Save");
    fs::create_directories(saves());
    write_file(fs::path(saves()) / "Save.mcd", blank_card());
    EXPECT_EQ(rui_saves::unique_name(saves(), "<>"), "Save 2");
    write_file(fs::path(saves()) / "Save 2.mcd", blank_card());
    EXPECT_EQ(rui_saves::unique_name(saves(), "Save"), "Save 3");
    EXPECT_EQ(rui_saves::unique_name(saves(), "Other"), "Other");
}

TEST_F(SaveProfiles, ListsCardsOfTheExtensionInNameOrder) {
    const fs::path d = saves();
    fs::create_directories(d / "Deleted");
    for (const char* n : {"c.mcd", "B.mcd", "a.mcd", "X.MCD", "b.mcd", "note.txt", "card.mcr"})
        write_file(d / n, blank_card());
    write_file(d / "Deleted" / "old.mcd", blank_card());
    EXPECT_EQ(names(rui_saves::list(d.string(), nullptr)),
              (std::vector<std::string>{"a", "B", "b", "c", "X"}));
    EXPECT_TRUE(rui_saves::list((tmp / "missing").string(), nullptr).empty());
}

TEST_F(SaveProfiles, InspectionVerdicts) {
    rui_saves::Profile p;
    const std::string zeros(TAMUI_MEMCARD_BYTES, '\0');
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    EXPECT_FALSE(rui_saves::inspect_bytes(bytes(zeros), zeros.size(), nullptr, p));
    EXPECT_FALSE(p.is_card);
    EXPECT_EQ(p.summary, "Not a usable save file");

    const std::string blank = blank_card();
    EXPECT_TRUE(rui_saves::inspect_bytes(bytes(blank), blank.size(), nullptr, p));
    EXPECT_TRUE(p.is_card);
    EXPECT_EQ(p.summary, "Empty: nothing saved yet");

    const std::string other = card_with_save(3);
    auto never = [](const uint8_t*, uint32_t, char*, uint32_t) { return 0; };
    for (rui_saves::DescribeFn hook : {static_cast<rui_saves::DescribeFn>(nullptr), +never}) {
        EXPECT_TRUE(rui_saves::inspect_bytes(bytes(other), other.size(), hook, p));
        EXPECT_EQ(p.blocks_used, 3);
        EXPECT_FALSE(p.has_game_save);
        EXPECT_EQ(p.summary, "No save of this game inside (3 of 15 blocks hold other data)");
    }
    auto ours = [](const uint8_t* card, uint32_t size, char* out, uint32_t cap) {
        if (size != TAMUI_MEMCARD_BYTES || cap != 192 || out[0] || out[191]) return 0;  // whole card, zeroed buffer
        std::strcpy(out, card[128] == 0x51 ? "Round 3, 2 players" : "");
        return 1;
    };
    EXPECT_TRUE(rui_saves::inspect_bytes(bytes(other), other.size(), +ours, p));
    EXPECT_TRUE(p.has_game_save);
    EXPECT_EQ(p.summary, "Round 3, 2 players");
    EXPECT_TRUE(rui_saves::inspect_bytes(bytes(blank), blank.size(), +ours, p)) << "an empty description";
    EXPECT_FALSE(p.has_game_save);
    // A description that fills the whole buffer ends at its last byte.
    auto full = [](const uint8_t*, uint32_t, char* out, uint32_t cap) {
        std::memset(out, 'd', cap);
        return 1;
    };
    EXPECT_TRUE(rui_saves::inspect_bytes(bytes(other), other.size(), +full, p));
    EXPECT_EQ(p.summary, std::string(191, 'd'));

    write_file(tmp / "big.mcd", blank + "x");
    EXPECT_FALSE(rui_saves::inspect((tmp / "big.mcd").string(), nullptr, p));
    EXPECT_EQ(p.summary, "Cannot be read");
    EXPECT_EQ(p.name, "big");
}

struct ImportCase {
    const char* what;
    std::string file_name;
    std::string bytes;
    const char* refusal;  // null: imported
};

TEST_F(SaveProfiles, ImportsEveryLayoutAndRefusesTheRest) {
    const std::string card = card_with_save(2);
    const std::string save = single_save(2);
    std::string frame_hdr(128, '\0');
    frame_hdr[0] = 0x51;
    std::memcpy(frame_hdr.data() + 10, "BASLUS-99999Ruckus", 18);
    std::string vsp(132, '\0');
    std::memcpy(vsp.data() + 1, "VSP", 3);
    std::memcpy(vsp.data() + 100, "BASLUS-99999Ruckus", 18);
    std::string h54(54, '\0');
    std::memcpy(h54.data(), "BASLUS-99999Ruckus", 18);
    const char* blank_msg = "That file is not a usable PlayStation save file (it is blank or unformatted).";
    const char* unreadable = "That file is not a save file this game can read.";
    const char* too_large = "That file could not be read, or is too large to be a save file.";
    const ImportCase cases[] = {
        {"raw card", "raw.mcr", card, nullptr},
        {"raw card not formatted", "raw.mcr", std::string(131072, '\0'), blank_msg},
        {"16-block bare save", "BASLUS-99999Ruckus.bin", single_save(16), blank_msg},
        {"card behind 4096 bytes", "gme.gme", std::string(4096, 'h') + card, nullptr},
        {"card behind 4097 bytes", "big.gme", std::string(4097, 'h') + card, too_large},
        {"tiny", "t.mcs", std::string(132, 'S'), unreadable},
        {"frame header", "a.mcs", frame_hdr + save, nullptr},
        {"VSP header", "b.psv", vsp + save, nullptr},
        {"54-byte header", "c.mcb", h54 + save, nullptr},
        {"bare save", "BASLUS-99999Ruckus.bin", save, nullptr},
        {"bare save without internal name", "save.bin", save,
         "That file holds a save without its internal name. Name the file after the save (for example "
         "BASLUS-99999Ruckus) and try again."},
        {"frame header without SC body", "d.mcs", frame_hdr + std::string(8192, 'x'), unreadable},
        {"frame header, 16 blocks", "e.mcs", frame_hdr + single_save(16), "That save file has an unexpected size."},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path in = tmp / "in" / c.file_name;
        fs::create_directories(in.parent_path());
        write_file(in, c.bytes);
        const rui_saves::Result r = rui_saves::import_file(saves(), in.string());
        EXPECT_EQ(read_file(in), c.bytes) << "the source stays as it was";
        if (c.refusal) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, c.refusal);
            EXPECT_TRUE(r.path.empty());
            continue;
        }
        ASSERT_TRUE(r.ok) << r.message;
        const std::string made = read_file(r.path);
        ASSERT_EQ(made.size(), TAMUI_MEMCARD_BYTES);
        EXPECT_EQ(made.substr(0, 2), "MC");
        EXPECT_EQ(r.message, "Imported as \"" + fs::path(r.path).stem().string() + "\". The original file was not changed.");
        if (c.bytes.size() >= 131072) {
            EXPECT_EQ(made, card);
        } else {
            EXPECT_EQ(made.substr(8192, save.size()), save);
            EXPECT_EQ(std::string(made.data() + 128 + 10), "BASLUS-99999Ruckus");
        }
    }
}

TEST_F(SaveProfiles, FifteenBlockSaveLinksEveryFrame) {
    const fs::path in = tmp / "BASLUS-99999Ruckus.bin";
    const std::string save = single_save(15);
    ASSERT_EQ(save.size(), 122880u);
    write_file(in, save);
    const rui_saves::Result r = rui_saves::import_file(saves(), in.string());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(fs::path(r.path).filename(), "BASLUS-99999Ruckus.mcd");
    const std::string card = read_file(r.path);
    for (int k = 1; k <= 15; ++k) {
        const std::string f = card.substr(128 * k, 128);
        EXPECT_EQ(uint8_t(f[0]), k == 1 ? 0x51 : k == 15 ? 0x53 : 0x52) << "frame " << k;
        EXPECT_EQ(u16_at(f, 8), k == 15 ? 0xFFFFu : unsigned(k)) << "frame " << k;
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i) x ^= uint8_t(f[i]);
        EXPECT_EQ(uint8_t(f[127]), x) << "frame " << k;
    }
    EXPECT_EQ(u16_at(card, 128 + 4) | (unsigned(uint8_t(card[128 + 6])) << 16), 122880u);
    EXPECT_EQ(card.substr(8192), save);
}

TEST_F(SaveProfiles, OneBlockSaveIsOneFirstBlockWithoutLink) {
    const fs::path in = tmp / "BASLUS-99999Ruckus.bin";
    write_file(in, single_save(1));
    const rui_saves::Result r = rui_saves::import_file(saves(), in.string());
    ASSERT_TRUE(r.ok) << r.message;
    const std::string card = read_file(r.path);
    EXPECT_EQ(uint8_t(card[128]), 0x51);
    EXPECT_EQ(u16_at(card, 128 + 8), 0xFFFFu);
    EXPECT_EQ(u16_at(card, 128 + 4) | (unsigned(uint8_t(card[128 + 6])) << 16), 8192u);
    EXPECT_EQ(uint8_t(card[256]), 0xA0) << "the next frame stays free";
    rui_saves::Profile p;
    EXPECT_TRUE(rui_saves::inspect(r.path, nullptr, p));
    EXPECT_EQ(p.blocks_used, 1);
}

std::string stamp_at(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &tm);
    return out;
}

// The deletion stamp's time, held for one test.
class HeldDeletionTime {
public:
    explicit HeldDeletionTime(std::time_t when) { rui_saves::set_deletion_time_for_test(when); }
    ~HeldDeletionTime() { rui_saves::set_deletion_time_for_test(0); }
};

constexpr std::time_t kDeletedAt = 1767225600;  // a fixed second: both deletions fall in it

TEST_F(SaveProfiles, DeletesTwiceInOneSecondWithoutReplacing) {
    const HeldDeletionTime held(kDeletedAt);
    const fs::path d = saves();
    fs::create_directories(d);
    write_file(d / "A.mcd", blank_card());
    const rui_saves::Result first = rui_saves::remove(d.string(), (d / "A.mcd").string());
    write_file(d / "A.mcd", card_with_save(1));
    const rui_saves::Result second = rui_saves::remove(d.string(), (d / "A.mcd").string());
    ASSERT_TRUE(first.ok && second.ok) << first.message << second.message;
    EXPECT_EQ(first.message, "Deleted \"A\" (kept in the Deleted folder).");
    EXPECT_EQ(first.path, (d / "Deleted" / ("A " + stamp_at(kDeletedAt) + ".mcd")).string());
    EXPECT_EQ(second.path, (d / "Deleted" / ("A " + stamp_at(kDeletedAt) + "-1.mcd")).string());
    EXPECT_EQ(read_file(first.path), blank_card());
    EXPECT_EQ(read_file(second.path), card_with_save(1));
    EXPECT_FALSE(fs::exists(d / "A.mcd"));
    const rui_saves::Result gone = rui_saves::remove(d.string(), (d / "A.mcd").string());
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.message, "That save no longer exists.");
}

// All hundred names of the second are taken: the delete is refused and no
// earlier deleted save is replaced. A name taken by a link that names
// nothing counts as taken too.
TEST_F(SaveProfiles, DeleteRefusesWhenEveryNameOfTheSecondIsTaken) {
    const HeldDeletionTime held(kDeletedAt);
    const fs::path d = saves();
    fs::create_directories(d / "Deleted");
    for (int i = 0; i <= 99; ++i) {
        const fs::path taken = d / "Deleted" / ("A " + stamp_at(kDeletedAt) + (i ? "-" + std::to_string(i) : "") + ".mcd");
        if (i == 0) fs::create_symlink(tmp / "nothing-here", taken);
        else write_file(taken, "old");
    }
    write_file(d / "A.mcd", blank_card());
    const rui_saves::Result r = rui_saves::remove(d.string(), (d / "A.mcd").string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The save could not be moved to the Deleted folder.");
    EXPECT_EQ(read_file(d / "A.mcd"), blank_card());
    for (const auto& e : fs::directory_iterator(d / "Deleted")) {
        if (fs::is_symlink(e.symlink_status())) continue;
        ASSERT_EQ(read_file(e.path()), "old") << e.path();
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d / "Deleted" / ("A " + stamp_at(kDeletedAt) + ".mcd"))));
}

TEST_F(SaveProfiles, ExportAppendsTheExtensionAndRefusesTheProfileItself) {
    const fs::path d = saves();
    fs::create_directories(d / "sub");
    const std::string card = card_with_save(2);
    write_file(d / "Mine.mcd", card);
    const std::string profile = (d / "Mine.mcd").string();

    rui_saves::Result r = rui_saves::export_to(profile, (tmp / "backup").string(), false);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.path, (tmp / "backup.mcd").string());
    EXPECT_EQ(r.message, "Exported to " + r.path);
    EXPECT_EQ(read_file(tmp / "backup.mcd"), card);
    r = rui_saves::export_to(profile, (tmp / "backup.bin").string(), false);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(fs::exists(tmp / "backup.bin"));

    for (const fs::path& self : {d / "Mine.mcd", d / "sub" / ".." / "Mine", d / "." / "Mine.mcd"}) {
        r = rui_saves::export_to(profile, self.string(), true);
        EXPECT_FALSE(r.ok) << self;
        EXPECT_EQ(r.message, "Choose a different place: that is the save itself.");
    }
    fs::create_symlink(d / "Mine.mcd", tmp / "link.mcd");
    EXPECT_FALSE(rui_saves::export_to(profile, (tmp / "link.mcd").string(), true).ok);
    EXPECT_EQ(read_file(d / "Mine.mcd"), card);

    write_file(tmp / "taken.mcd", "keep");
    r = rui_saves::export_to(profile, (tmp / "taken.mcd").string(), false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "A file with that name already exists.");
    EXPECT_EQ(read_file(tmp / "taken.mcd"), "keep");
    EXPECT_TRUE(rui_saves::export_to(profile, (tmp / "taken.mcd").string(), true).ok);
    EXPECT_EQ(read_file(tmp / "taken.mcd"), card);
}

TEST_F(SaveProfiles, RenameNeverReplacesAndIsCaseSensitiveHere) {
    const fs::path d = saves();
    fs::create_directories(d);
    write_file(d / "Old.mcd", blank_card());
    write_file(d / "Other.mcd", card_with_save(1));
    rui_saves::Result r = rui_saves::rename(d.string(), (d / "Old.mcd").string(), "Other");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "A save called \"Other\" already exists.");
    EXPECT_EQ(read_file(d / "Other.mcd"), card_with_save(1));
    r = rui_saves::rename(d.string(), (d / "Old.mcd").string(), " . ");
    EXPECT_EQ(r.message, "Type a name first.");
    r = rui_saves::rename(d.string(), (d / "Old.mcd").string(), "old");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Renamed to \"old\".");
    EXPECT_EQ(r.path, (d / "old.mcd").string());
    EXPECT_FALSE(fs::exists(d / "Old.mcd"));
    r = rui_saves::rename(d.string(), (d / "gone.mcd").string(), "New");
    EXPECT_EQ(r.message, "The save could not be renamed.");
    // A name taken by a link that names nothing is taken: the move refuses it.
    fs::create_symlink(tmp / "nothing-here", d / "Linked.mcd");
    r = rui_saves::rename(d.string(), (d / "old.mcd").string(), "Linked");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "A save called \"Linked\" already exists.");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d / "Linked.mcd")));
    EXPECT_EQ(read_file(d / "old.mcd"), blank_card());
}

TEST_F(SaveProfiles, CreateBlankWritesTheFormattedCardOnce) {
    rui_saves::Result r = rui_saves::create_blank(saves(), "  ");
    EXPECT_EQ(r.message, "Type a name for the save first.");
    r = rui_saves::create_blank(saves(), "Slot: one");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Created \"Slot one\".");
    EXPECT_EQ(read_file(r.path), blank_card());
    r = rui_saves::create_blank(saves(), "Slot one");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "A save called \"Slot one\" already exists.");
    EXPECT_EQ(folder_names(saves()), (std::vector<std::string>{"Slot one.mcd"})) << "no temporary file left";
}

// A write that runs out of room (here a file-size limit) reports it and
// leaves neither the target nor its temporary file.
TEST_F(SaveProfiles, FailedWriteLeavesNoFileBehind) {
    const fs::path d = saves();
    fs::create_directories(d);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const rui_saves::Result r = rui_saves::create_blank(d.string(), "A");
        _exit(!r.ok && r.message == "Writing failed (disk full?)." ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(folder_names(d).empty());

    write_file(tmp / "plain", "x");
    const rui_saves::Result r = rui_saves::create_blank((tmp / "plain").string(), "A");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Could not create the save folder.");
}

TEST_F(SaveProfiles, CopyInTakesOnlyCards) {
    const std::string card = card_with_save(1);
    rui_saves::Result r =
        rui_saves::copy_in_bytes(saves(), reinterpret_cast<const uint8_t*>(card.data()), card.size(), "Bundled");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Added \"Bundled\" to your saves.");
    r = rui_saves::copy_in_bytes(saves(), reinterpret_cast<const uint8_t*>(card.data()), card.size(), "Bundled");
    EXPECT_EQ(fs::path(r.path).filename(), "Bundled 2.mcd");
    r = rui_saves::copy_in_bytes(saves(), nullptr, card.size(), "x");
    EXPECT_EQ(r.message, "That is not a usable save file.");
    write_file(tmp / "short.mcd", card.substr(0, 1000));
    r = rui_saves::copy_in(saves(), (tmp / "short.mcd").string(), "x");
    EXPECT_EQ(r.message, "That file is missing or is not a save file.");
}

// A pipe or a folder in a save file's place is never opened for reading (a
// pipe would hold the launcher until something wrote to it): every reader
// takes it for a file it cannot read.
TEST_F(SaveProfiles, WhatIsNoRegularFileIsNeverRead) {
    const fs::path pipe = tmp / "pipe.mcd";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(tmp / "folder.mcd");
    for (const fs::path& p : {pipe, tmp / "folder.mcd"}) {
        rui_saves::Profile prof;
        EXPECT_FALSE(rui_saves::inspect(p.string(), nullptr, prof)) << p;
        EXPECT_EQ(prof.summary, "Cannot be read") << p;
        EXPECT_EQ(rui_saves::import_file(saves(), p.string()).message,
                  "That file could not be read, or is too large to be a save file.")
            << p;
        EXPECT_EQ(rui_saves::copy_in(saves(), p.string(), "x").message, "That file is missing or is not a save file.")
            << p;
    }
    EXPECT_FALSE(fs::exists(saves())) << "nothing was added";
}

// The temporary file of a write is made new: a link planted under its name
// is never written through.
TEST_F(SaveProfiles, AWriteNeverGoesThroughALinkAtItsTemporaryName) {
    fs::create_directories(saves());
    write_file(tmp / "victim", "keep");
    rui_saves::seed_temp_names_for_test(12345);
    std::mt19937 same(12345);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(same()));
    fs::create_symlink(tmp / "victim", fs::path(saves()) / (std::string("Planted.mcd") + suffix));
    const rui_saves::Result r = rui_saves::create_blank(saves(), "Planted");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Could not write in that folder.");
    EXPECT_EQ(read_file(tmp / "victim"), "keep");
    EXPECT_FALSE(fs::exists(fs::path(saves()) / "Planted.mcd"));
}

TEST_F(SaveProfiles, ExtensionIsLowerCasedAndGuarded) {
    rui_saves::set_extension("x");
    rui_saves::set_extension(".");
    EXPECT_EQ(rui_saves::extension(), ".mcd");
    rui_saves::set_extension(".SRM");
    EXPECT_EQ(rui_saves::extension(), ".srm");
    rui_saves::set_extension(".mcd");
}

TEST_F(SaveProfiles, MigrationCopiesOnceAndKeepsTheOriginals) {
    const fs::path old = tmp / "old", now = saves();
    fs::create_directories(old);
    fs::create_directories(now);
    const std::string a = card_with_save(1), b = card_with_save(2);
    write_file(old / "a.MCR", a);
    write_file(old / "b.mcr", b);
    write_file(old / "junk.mcr", "not a card");
    write_file(now / "a.mcd", a);  // already there with the same bytes
    write_file(now / "b.mcd", blank_card());  // a different card under the same name
    std::string in_use = "unchanged";
    int count = -1;
    rui_saves::Result r =
        rui_saves::migrate_folder(old.string(), ".mcr", now.string(), (old / "b.mcr").string(), &in_use, &count);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(in_use, (now / "b 2.mcd").string());
    EXPECT_EQ(r.path, in_use);
    EXPECT_EQ(r.message, "Your saves were moved to the new saves folder (the old files are kept as a backup).");
    EXPECT_EQ(read_file(now / "b 2.mcd"), b);
    EXPECT_EQ(read_file(now / "b.mcd"), blank_card());
    EXPECT_EQ(fs::last_write_time(now / "b 2.mcd"), fs::last_write_time(old / "b.mcr"));
    EXPECT_EQ(read_file(now / ".migrated"), "Saves were copied here from " + old.string() +
                                                " (2 file(s)).\nThe originals were left there untouched as a backup.\n");
    EXPECT_EQ(folder_names(old), (std::vector<std::string>{"a.MCR", "b.mcr", "junk.mcr"}));

    fs::remove(now / "b 2.mcd");
    r = rui_saves::migrate_folder(old.string(), ".mcr", now.string(), "", nullptr, &count);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(r.message.empty());
    EXPECT_FALSE(fs::exists(now / "b 2.mcd")) << "a second migration does nothing";
    r = rui_saves::migrate_folder((tmp / "nowhere").string(), ".mcr", now.string(), "", nullptr, &count);
    EXPECT_TRUE(r.ok);
}

TEST_F(SaveProfiles, FirstRunAdoptsTheExistingCardOrMakesABlankOne) {
    const std::string card = card_with_save(1);
    write_file(tmp / "card1.mcd", card);
    rui_saves::Result r = rui_saves::first_run(saves(), (tmp / "card1.mcd").string(), "My save", "New save");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Your existing save is now the profile \"My save\".");
    EXPECT_EQ(read_file(r.path), card);
    r = rui_saves::first_run(saves(), (tmp / "card1.mcd").string(), "My save", "New save");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.message.empty()) << "profiles exist already";

    const std::string other = (tmp / "other").string();
    write_file(tmp / "bad.mcd", "short");
    r = rui_saves::first_run(other, (tmp / "bad.mcd").string(), "My save", "New save");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Created \"New save\".");
    EXPECT_EQ(read_file(r.path), blank_card());
}

TEST_F(SaveProfiles, SameFileThroughOtherSpellings) {
    fs::create_directories(tmp / "a");
    write_file(tmp / "a" / "x.mcd", "x");
    const std::string x = (tmp / "a" / "x.mcd").string();
    EXPECT_TRUE(rui_saves::same_file(x, (tmp / "a" / "." / "x.mcd").string()));
    EXPECT_TRUE(rui_saves::same_file((tmp / "a" / "y.mcd").string(), (tmp / "a" / "b" / ".." / "y.mcd").string()))
        << "missing files compare by their normalised paths";
    EXPECT_FALSE(rui_saves::same_file(x, ""));
    EXPECT_FALSE(rui_saves::same_file(x, (tmp / "a" / "y.mcd").string()));
    EXPECT_TRUE(rui_saves::exists(x));
    EXPECT_FALSE(rui_saves::exists((tmp / "a").string()));
}

}  // namespace
