#include "host/startup/text_image_guard.h"

#include "host/startup/start_seams.h"
#include "runtime/validity/text_source.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

constexpr uint32_t kBase = 0x10000;

struct Table {
    std::vector<uint8_t> image;
    std::vector<uint32_t> crcs;
};

// An image of pages pages and its per-page CRC table.
Table make_table(uint32_t pages) {
    Table t;
    t.image.resize(pages * 0x1000u);
    for (size_t i = 0; i < t.image.size(); ++i) t.image[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    for (uint32_t p = 0; p < pages; ++p) t.crcs.push_back(crc32_compute(t.image.data() + p * 0x1000u, 0x1000u));
    return t;
}

uint32_t compare(const Table& t, const std::vector<uint8_t>& image, uint32_t address, uint32_t* first,
                 uint32_t bitmap[64]) {
    for (int i = 0; i < 64; ++i) bitmap[i] = 0;
    return psx_text_source_mismatch(image.data(), address, static_cast<uint32_t>(image.size()), t.crcs.data(),
                                    static_cast<uint32_t>(t.crcs.size()), kBase,
                                    static_cast<uint32_t>(t.crcs.size() * 0x1000u), bitmap, 64, first);
}

TEST(TextSource, IdenticalImageHasNoForeignPage) {
    Table t = make_table(4);
    uint32_t bitmap[64], first = 1;
    EXPECT_EQ(compare(t, t.image, kBase, &first, bitmap), 0u);
    EXPECT_EQ(first, 0u);
}

TEST(TextSource, ChangedAndMissingPagesAreForeign) {
    Table t = make_table(4);
    std::vector<uint8_t> changed = t.image;
    changed[0x2000 + 5] ^= 1;
    uint32_t bitmap[64], first = 0;
    EXPECT_EQ(compare(t, changed, kBase, &first, bitmap), 1u);
    EXPECT_EQ(first, 0x12000u);
    EXPECT_EQ(bitmap[0], 1u << 0x12);
    std::vector<uint8_t> shorter(t.image.begin(), t.image.begin() + 0x1800);
    EXPECT_EQ(compare(t, shorter, kBase, &first, bitmap), 3u) << "pages beyond the end are foreign";
    EXPECT_EQ(first, 0x11000u);
}

TEST(TextSource, ImageLoadedElsewhereIsAllForeign) {
    Table t = make_table(4);
    uint32_t bitmap[64], first = 0;
    EXPECT_EQ(compare(t, t.image, 0x20800, &first, bitmap), 5u) << "every touched page, partial ones too";
    EXPECT_EQ(first, 0x20000u);
}

class TextImageGuardTest : public testing::Test {
protected:
    std::string arm(const std::string& exe, const std::string& disc = "") {
        testing::internal::CaptureStdout();
        arm_text_image_guard(exe, 0x80010000u, disc);
        return testing::internal::GetCapturedStdout();
    }
    const std::string not_armed_ =
        "tamarind: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) \xE2\x80\x94 no statically "
        "compiled game function will run; the game's own code is interpreted\n";
};

TEST_F(TextImageGuardTest, NothingToArmWith) {
    EXPECT_EQ(arm(""), not_armed_);
    EXPECT_EQ(arm("/nonexistent/SLUS_999.99"), not_armed_);
}

TEST_F(TextImageGuardTest, HeaderOnlyExecutableIsIgnored) {
    TempDir dir;
    write_file(dir / "SLUS_999.99", std::string(2048, 'h'));
    EXPECT_EQ(arm((dir / "SLUS_999.99").string()), not_armed_);
}

TEST_F(TextImageGuardTest, LocalExecutableArmsTheGuard) {
    TempDir dir;
    write_file(dir / "SLUS_999.99", std::string(2048, 'h') + std::string(0x3000, 't'));
    EXPECT_EQ(arm((dir / "SLUS_999.99").string()), "tamarind: text image guard armed (0x80010000..0x80013000, local EXE)\n");
}

// An executable larger than guest RAM's window: only what the window can
// hold is read (a file the size of a disc image is never held whole).
TEST_F(TextImageGuardTest, ALocalExecutableIsReadOnlyAsFarAsTheRamWindow) {
    TempDir dir;
    const auto exe = dir / "SLUS_999.99";
    write_file(exe, std::string(2048, 'h') + std::string(0x1000, 't'));
    std::filesystem::resize_file(exe, 2048 + 0x4000000);  // 64 MiB of text, sparse
    EXPECT_EQ(arm(exe.string()), "tamarind: text image guard armed (0x80010000..0x80810000, local EXE)\n");
    dirty_ram_reset_for_test();
}

TEST_F(TextImageGuardTest, NotingLogsTheForeignPages) {
    Table t = make_table(3);
    std::vector<uint8_t> changed = t.image;
    changed[0x1000] ^= 0xFF;
    testing::internal::CaptureStdout();
    uint32_t n = note_text_source_image_with_table(changed.data(), kBase, static_cast<uint32_t>(changed.size()),
                                                   "local boot executable", t.crcs.data(), 3, kBase, 0x3000);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(dirty_ram_text_foreign_pages(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind: text image guard: 1 page(s) of the local boot executable differ from the executable this "
              "build was generated from (first 0x80011000); code on those pages runs from RAM\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(note_text_source_image_with_table(t.image.data(), kBase, 0x3000, "x", t.crcs.data(), 3, kBase, 0x3000),
              0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an identical image logs nothing";
    EXPECT_EQ(note_text_source_image_with_table(t.image.data(), kBase, 0x3000, "x", nullptr, 0, kBase, 0x3000), 0u);
}


// The running program arms the guard whenever it runs with the game's
// configuration, named on the command line or found beside the program:
// with no local executable, from the mounted disc's boot executable (its
// text, after the header, from the load address). Unarmed, no translated
// game function could ever run.
TEST(TextImageGuardProgram, TheGamesConfigurationArmsTheGuardFromTheDisc) {
    const std::string disc = Tamarind::test::native_boot_disc("hello").cue.string();
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "--game given" : "game.toml beside the program");
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        std::vector<std::string> args{"--headless", "--disc", disc, "--exit-at-frame", "2"};
        if (named) args.insert(args.begin(), {"--game", (dir / "game.toml").string()});
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const size_t armed = r.out.find("tamarind: text image guard armed (0x80010000..0x");
        ASSERT_NE(armed, std::string::npos) << r.out;
        const std::string line = r.out.substr(armed, r.out.find('\n', armed) - armed);
        EXPECT_EQ(line, "tamarind: text image guard armed (0x80010000..0x80011000, disc " +
                            Tamarind::test::native_boot_disc("hello").exe_name + ")");
        EXPECT_EQ(r.out.find("text image guard NOT armed"), std::string::npos) << r.out;
    }
}

}  // namespace
