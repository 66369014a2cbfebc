#include "config/game_options.h"

#include "psx_memory.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <sys/stat.h>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
using TamarindV4::load_game_options;

std::string load_error(const std::string& toml) {
    TempDir dir;
    write_file(dir / "game_options.toml", toml);
    try {
        load_game_options(dir / "game_options.toml");
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(GameOptionsReader, DeclarationsAndTheirRefusals) {
    TempDir dir;
    EXPECT_TRUE(load_game_options(dir / "game_options.toml").empty());
    write_file(dir / "game_options.toml",
               "[[option]]\nname = \"difficulty\"\naddr = \"0x800A0000\"\nsize = 2\ninit_store_pc = \"0x80012340\"\n"
               "max = 3\nmin = 1\n\n[[option]]\nname = \"lang\"\naddr = \"800A0004\"\nsize = 1\nmin = 5\n");
    const auto opts = load_game_options(dir / "game_options.toml");
    ASSERT_EQ(opts.size(), 2u);
    EXPECT_EQ(opts[0].addr, 0x800A0000u);
    EXPECT_EQ(opts[0].size, 2u);
    EXPECT_EQ(opts[0].init_store_pc, 0x80012340u);
    EXPECT_TRUE(opts[0].ranged);
    EXPECT_EQ(opts[0].min, 1);
    EXPECT_EQ(opts[0].max, 3);
    EXPECT_FALSE(opts[1].ranged);  // min without max is ignored
    EXPECT_EQ(opts[1].min, 0);

    EXPECT_EQ(load_error("[[option]]\nname = \"a\"\naddr = \"0x10\"\nsize = 4\n"),
              "game_options [[option]] 'a' size must be 1 or 2: 4");
    EXPECT_EQ(load_error("[[option]]\nname = \"a\"\naddr = \"0x10\"\nsize = 1\nmax = 10\nmin = 20\n"),
              "game_options 'a' max (10) < min (20)");
    EXPECT_NE(load_error("[[option]]\nname = \"a\"\naddr = \"zz\"\nsize = 1\n").find("'a' addr"), std::string::npos);
    EXPECT_NE(load_error("[[option]\n").find("TOML syntax error"), std::string::npos);
}

class GameOptionsTable : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(ram + 0x0A0000, 0, 16);
        path = (dir / "SLUS-99999.options").string();
    }
    void configure(int count = 3) {
        game_options_configure(path.c_str(), addrs, sizes, names, mins, maxs, count);
    }
    TempDir dir;
    std::string path;
    uint32_t addrs[3] = {0x800A0000u, 0x800A0002u, 0x800A0004u};
    uint8_t sizes[3] = {2, 1, 1};
    const char* names[3] = {"difficulty", "lang", "volume"};
    int32_t mins[3] = {0, 0, INT32_MIN};
    int32_t maxs[3] = {3, 9, INT32_MAX};
};

TEST_F(GameOptionsTable, SavedValuesAreCheckedAgainstTheirRanges) {
    write_file(path, "# comment\nformat_version=1\ndifficulty=2\nlang=12\nvolume =5\nvolume=0x10\nunknown=1\n");
    configure();
    // A guest store of the option is given the saved value, in any segment.
    EXPECT_EQ(psx_game_option_store(0x000A0000u, 0), 2u);
    EXPECT_EQ(psx_game_option_store(0xA00A0002u, 7), 7u);  // 12 was out of range
    EXPECT_EQ(psx_game_option_store(0x800A0004u, 1), 16u);
    char json[2048];
    const int n = game_options_debug_json(json, sizeof json);
    EXPECT_EQ(n, static_cast<int>(std::strlen(json)));
    const std::string j = json;
    EXPECT_NE(j.find("\"count\":3,\"have_file\":1,\"fopen\":1,\"matched\":2,\"rejected\":1,\"version_rejected\":0"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("{\"name\":\"difficulty\",\"addr\":\"0x800A0000\",\"size\":2,\"min\":0,\"max\":3,\"loaded\":2,"
                     "\"valid\":1,\"cur\":0}"),
              std::string::npos)
        << j;
}

TEST_F(GameOptionsTable, DebugViewStaysJsonWhateverTheNamesAndPathHold) {
    path = (dir / "quote\"d.options").string();
    const char* odd[3] = {"a\"b", "back\\slash", "tab\there"};
    game_options_configure(path.c_str(), addrs, sizes, odd, mins, maxs, 3);
    char json[2048];
    game_options_debug_json(json, sizeof json);
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(json)) << json;
    EXPECT_EQ(j["fields"][0]["name"], "a\"b");
    EXPECT_EQ(j["fields"][2]["name"], "tab\there");
    EXPECT_NE(j["path"].get<std::string>().find("quote\"d.options"), std::string::npos);
}

// A backslash is a file-name byte on this system: the view names the file
// that was read, not another one.
TEST_F(GameOptionsTable, DebugViewShowsThePathAsItIs) {
    path = (dir / "back\\slash.options").string();
    write_file(path, "difficulty=1\n");
    configure();
    char json[2048];
    game_options_debug_json(json, sizeof json);
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(json)) << json;
    EXPECT_EQ(j["have_file"], 1) << json;
    EXPECT_EQ(j["path"], path) << json;
}

TEST_F(GameOptionsTable, ALaterLineForAnOptionWinsAndEveryAcceptedLineIsCounted) {
    write_file(path, "difficulty=1\ndifficulty=3\nlang=4\n");
    configure();
    EXPECT_EQ(psx_game_option_store(0x800A0000u, 0), 3u);
    char json[2048];
    game_options_debug_json(json, sizeof json);
    EXPECT_NE(std::string(json).find("\"have_file\":1,\"fopen\":1,\"matched\":3,\"rejected\":0"), std::string::npos)
        << json;
}

TEST_F(GameOptionsTable, ATooNewFormatDiscardsTheWholeFile) {
    write_file(path, "difficulty=2\nformat_version=2\n");
    configure();
    EXPECT_EQ(psx_game_option_store(0x800A0000u, 1), 1u);
    char json[512];
    game_options_debug_json(json, sizeof json);
    EXPECT_NE(std::string(json).find("\"have_file\":0,\"fopen\":1,\"matched\":0,\"rejected\":0,\"version_rejected\":1"),
              std::string::npos);
}

TEST_F(GameOptionsTable, SavingWritesCurrentGuestValuesOnlyWhenThereIsSomethingToKeep) {
    configure();
    game_options_save_now();  // all zero, no previous file: nothing written
    EXPECT_FALSE(std::filesystem::exists(path));
    ram[0x0A0000] = 0x34;
    ram[0x0A0001] = 0x12;
    ram[0x0A0004] = 200;
    game_options_save_now();
    EXPECT_EQ(read_file(path), "# Persistent game options (issue #5). Written by the runtime on exit.\n"
                               "format_version=1\ndifficulty=4660\nlang=0\nvolume=200\n");
    // With a usable previous file, zeros are written too.
    write_file(path, "lang=1\n");
    configure();
    std::memset(ram + 0x0A0000, 0, 8);
    game_options_save_now();
    EXPECT_NE(read_file(path).find("difficulty=0\nlang=0\nvolume=0\n"), std::string::npos);
}

// The values are written whole beside the old file and moved over it: the
// old file is never truncated in place (a second name of it keeps the
// previous values), and nothing is left beside the new one.
TEST_F(GameOptionsTable, SavingReplacesTheValuesFileWholeAndNeverInPlace) {
    write_file(path, "difficulty=2\n");
    const std::filesystem::path second = dir / "second-name-of-the-old-file";
    std::filesystem::create_hard_link(path, second);
    configure();
    ram[0x0A0000] = 3;
    game_options_save_now();
    EXPECT_EQ(read_file(second), "difficulty=2\n");
    EXPECT_NE(read_file(path).find("\ndifficulty=3\n"), std::string::npos) << read_file(path);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path() != second;
    EXPECT_EQ(entries, 1u);
}

// The table holds the first 32 options; a name is kept to 31 characters,
// and the values file names it so.
TEST_F(GameOptionsTable, TheFirst32OptionsPersistUnderNamesOfAtMost31Characters) {
    constexpr int kGiven = 33;
    std::memset(ram + 0x0A0000, 0, kGiven);
    uint32_t many_addrs[kGiven];
    uint8_t many_sizes[kGiven];
    std::string texts[kGiven];
    const char* many_names[kGiven];
    for (int i = 0; i < kGiven; ++i) {
        many_addrs[i] = 0x800A0000u + static_cast<uint32_t>(i);
        many_sizes[i] = 1;
        texts[i] = "o" + std::to_string(i);
        many_names[i] = texts[i].c_str();
    }
    texts[0] = std::string(40, 'n');
    many_names[0] = texts[0].c_str();
    const std::string cut(31, 'n');
    // The whole name matches nothing; the 33rd option is not in the table.
    write_file(path, std::string(40, 'n') + "=5\n" + cut + "=6\no31=7\no32=8\n");
    game_options_configure(path.c_str(), many_addrs, many_sizes, many_names, nullptr, nullptr, kGiven);
    EXPECT_EQ(psx_game_option_store(0x800A0000u, 0), 6u);
    EXPECT_EQ(psx_game_option_store(0x800A001Fu, 0), 7u);
    EXPECT_EQ(psx_game_option_store(0x800A0020u, 0), 0u);
    char json[8192];
    game_options_debug_json(json, sizeof json);
    const nlohmann::json j = nlohmann::json::parse(json);
    EXPECT_EQ(j["count"], 32);
    EXPECT_EQ(j["matched"], 2);
    EXPECT_EQ(j["fields"].size(), 32u);
    EXPECT_EQ(j["fields"][0]["name"], cut);
    ram[0x0A0000] = 9;
    game_options_save_now();
    const std::string saved = read_file(path);
    EXPECT_NE(saved.find("format_version=1\n" + cut + "=9\no1=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\no31=0\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("o32"), std::string::npos) << saved;
}

// The values file is found by its whole path however long, and only a
// regular file is read: a pipe in its place is never waited on.
TEST_F(GameOptionsTable, TheValuesFileIsReadByItsWholePathAndOnlyWhenRegular) {
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 1100) deep /= "a-folder-of-the-memory-cards";
    std::filesystem::create_directories(deep);
    path = (deep / "SLUS-99999.options").string();
    write_file(path, "difficulty=2\n");
    configure();
    EXPECT_EQ(psx_game_option_store(0x800A0000u, 0), 2u) << "read by its whole path";

    path = (dir / "pipe.options").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    configure();
    char json[512];
    game_options_debug_json(json, sizeof json);
    EXPECT_NE(std::string(json).find("\"have_file\":0,\"fopen\":0"), std::string::npos) << json;
}

}  // namespace
