// The serial port as a game's own drivers reach it in the running program: a
// guest program on a made disc polls the pad in port 1 and writes and reads a
// memory-card sector register by register, each byte waited for on the
// port's status; the written sector is in the card file when the run ends.
// A card file this program cannot write back whole is never overwritten: the
// guest's write is kept in memory and answered as failed.
#include "platform/socket.h"
#include "runtime/sio/memcard.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(SerialPortRun, AGuestDriverPollsThePadAndWritesASectorIntoTheCardFile) {
    Tamarind::test::TempDir dir;
    const fs::path cards = dir.path() / "cards";
    const Tamarind::test::GameRun r = Tamarind::test::run_test_program(dir.path(), "sio", {"--memcard-dir", cards.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A digital pad with nothing pressed; every byte but the last acknowledged.
    EXPECT_NE(r.out.find("pad: ff 41 5a ff ff acks 4\n"), std::string::npos) << r.out << r.err;
    // A fresh card's flag is 8; the write is stored and reported good.
    EXPECT_NE(r.out.find("card write: flag 8 end 5c 5d 47 acks 137\n"), std::string::npos) << r.out;
    // Read back: the flag is cleared by the completed write, the sector's
    // bytes and checksum come back and the end status is good.
    EXPECT_NE(r.out.find("card read: flag 0 head 5a 5d 5c 5d sector 1 23 same 1 sum 1 end 47 acks 139\n"),
              std::string::npos)
        << r.out;

    std::ifstream in(cards / "card1.mcd", std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 131072u);
    EXPECT_EQ(image[0], 'M');
    EXPECT_EQ(image[1], 'C');
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(image[0x123 * 128 + i], static_cast<uint8_t>(i * 3 + 7)) << i;
    }
}

TEST(SerialPortRun, ACardFileWithAnOverlongTrailerIsNeverOverwrittenAndTheWriteIsReportedFailed) {
    Tamarind::test::TempDir dir;
    const fs::path cards = dir.path() / "cards";
    fs::create_directories(cards);
    // An image followed by more extension data than a card can carry.
    std::string file(131072, '\0');
    file[0] = 'M';
    file[1] = 'C';
    file += std::string(131073, '\xAB');
    Tamarind::test::write_file(cards / "card1.mcd", file);
    const Tamarind::test::GameRun r = Tamarind::test::run_test_program(dir.path(), "sio", {"--memcard-dir", cards.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The end status says the write did not reach the card; the flag clears
    // all the same and the sector reads back from memory.
    EXPECT_NE(r.out.find("card write: flag 8 end 5c 5d 4e acks 137\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("card read: flag 0 head 5a 5d 5c 5d sector 1 23 same 1 sum 1 end 47 acks 139\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(Tamarind::test::read_file(cards / "card1.mcd") == file) << "the file was written";
    EXPECT_NE(r.err.find("card1.mcd: longer than a memory-card image with its largest extension"), std::string::npos)
        << r.err;
}

// Under a file-size limit smaller than a card the program is not ended by
// the limit's signal at its first card write: the write fails as on a full
// disk, the guest is told, the old file stays whole and the run goes on.
TEST(SerialPortRun, UnderAFileSizeLimitACardWriteFailsLikeAFullDiskAndTheRunGoesOn) {
    Tamarind::test::TempDir dir;
    const fs::path cards = dir.path() / "cards";
    fs::create_directories(cards);
    ASSERT_EQ(memcard_format_file((cards / "card1.mcd").c_str()), 0);
    const std::string before = Tamarind::test::read_file(cards / "card1.mcd");
    Tamarind::test::install_test_game_folder(dir.path());
    const fs::path disc = Tamarind::test::native_boot_disc("sio").cue;  // made before the limit
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 65536;  // the program inherits it
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", disc.string(), "--memcard-dir", cards.string()});
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("card write: flag 8 end 5c 5d 4e acks 137\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("card1.mcd: the card could not be written; the old file is kept whole"), std::string::npos)
        << r.err;
    EXPECT_TRUE(Tamarind::test::read_file(cards / "card1.mcd") == before) << "the old card file is kept";
    for (const auto& e : fs::directory_iterator(cards))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << "a temporary file is left";
}

// Two running programs on one card folder: the first holds the card files;
// the second loads them as written and never writes them back, says so on
// the terminal, and its guest is told the write failed.
TEST(SerialPortRun, ASecondProgramOnTheSameCardsUsesThemReadOnlyAndSaysSo) {
    Tamarind::test::TempDir first_dir, second_dir, shared;
    const fs::path cards = shared.path() / "cards";
    Tamarind::test::install_test_game_folder(first_dir.path());
    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    Tamarind::test::RunningGame first(
        first_dir.path(),
        {"--headless", "--disc", Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string(), "--memcard-dir",
         cards.string(), "--debug-port", std::to_string(port)},
        {"PSX_DEBUG_SERVER=1"});
    // The server starts after the cards are set up.
    ASSERT_NE(Tamarind::test::game_debug_request(port, "ping"), "") << first.output();
    const std::string before = Tamarind::test::read_file(cards / "card1.mcd");
    ASSERT_EQ(before.size(), 131072u) << first.output();

    const Tamarind::test::GameRun second =
        Tamarind::test::run_test_program(second_dir.path(), "sio", {"--memcard-dir", cards.string()});
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("card write: flag 8 end 5c 5d 4e acks 137\n"), std::string::npos) << second.out;
    EXPECT_NE(second.err.find("card1.mcd: in use by another running copy of the game; card 1 is used read-only here"),
              std::string::npos)
        << second.err;
    EXPECT_TRUE(Tamarind::test::read_file(cards / "card1.mcd") == before) << "the second program wrote the card";
    first.stop();

    // With the first gone the card is this program's again.
    const Tamarind::test::GameRun third =
        Tamarind::test::run_test_program(second_dir.path(), "sio", {"--memcard-dir", cards.string()});
    EXPECT_NE(third.out.find("card write: flag 8 end 5c 5d 47 acks 137\n"), std::string::npos) << third.out;
    EXPECT_EQ(third.err.find("in use by another running copy"), std::string::npos) << third.err;
}

}  // namespace
