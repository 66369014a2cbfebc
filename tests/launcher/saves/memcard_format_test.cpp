// Blank memory cards written by the launcher: the exact blank image, and
// files the runtime's card code loads as empty cards.
#include "launcher/saves/memcard_format.h"
#include "runtime/sio/memcard.h"

#include "support/allocation_refusal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <vector>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::vector<unsigned char> formatted() {
    std::vector<unsigned char> card(TAMUI_MEMCARD_BYTES, 0x5A);
    tamui_memcard_format(card.data());
    return card;
}

TEST(MemcardFormat, BlankImageHasTheStandardLayoutAndChecksums) {
    const auto card = formatted();
    EXPECT_EQ(card, formatted()) << "formatting is deterministic whatever the buffer held";
    EXPECT_EQ(card[0], 'M');
    EXPECT_EQ(card[1], 'C');
    struct Span {
        int first, last;
        unsigned char checksum;
    };
    for (const Span s : {Span{0, 0, 0x0E}, Span{1, 15, 0xA0}, Span{16, 35, 0x00}, Span{63, 63, 0x0E}})
        for (int f = s.first; f <= s.last; ++f) {
            unsigned char x = 0;
            for (int i = 0; i < 127; ++i) x ^= card[f * 128 + i];
            EXPECT_EQ(card[f * 128 + 127], x) << "frame " << f;
            EXPECT_EQ(card[f * 128 + 127], s.checksum) << "frame " << f;
        }
    for (int f = 1; f <= 15; ++f) {
        EXPECT_EQ(card[f * 128 + 0], 0xA0) << "free block " << f;
        EXPECT_EQ(card[f * 128 + 8], 0xFF);
        EXPECT_EQ(card[f * 128 + 9], 0xFF) << "no next block";
    }
    for (int f = 16; f <= 35; ++f)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(card[f * 128 + i], 0xFF) << "no broken sector, frame " << f;
    for (size_t i = 36 * 128; i < 63 * 128; ++i) ASSERT_EQ(card[i], 0x00) << "offset " << i;
    for (size_t i = 8192; i < card.size(); ++i) ASSERT_EQ(card[i], 0xFF) << "save area offset " << i;
}

TEST(MemcardFormat, EqualsTheCardDevicesBlankImage) {
    std::vector<unsigned char> device(MEMCARD_IMAGE_BYTES);
    memcard_format(device.data());
    EXPECT_EQ(formatted(), device);
}

TEST(MemcardFormat, NullBufferIsLeftAlone) {
    tamui_memcard_format_buffer(nullptr);  // must not crash
    std::vector<unsigned char> card(TAMUI_MEMCARD_BYTES, 0);
    tamui_memcard_format_buffer(card.data());
    EXPECT_EQ(card, formatted());
}

TEST(MemcardFormat, FileLoadsAsAnEmptyCardInTheRuntime) {
    TempDir dir;
    const std::string path = (dir / "new.mcd").string();
    ASSERT_EQ(tamui_memcard_format_file(path.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 131072u);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    MemcardSummary s{};
    ASSERT_EQ(memcard_summary_path(path.c_str(), &s), 0);
    EXPECT_EQ(s.exists, 1);
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.used_blocks, 0);

    memcard_reset_all();
    const MemcardSlotConfig slots{path.c_str(), 1, nullptr, 0};
    memcard_init_slots(dir.path().string().c_str(), &slots);
    ASSERT_EQ(memcard_is_present(0), 1);
    EXPECT_STREQ(memcard_status_message(0), "");
    std::vector<unsigned char> loaded(MEMCARD_IMAGE_BYTES);
    ASSERT_EQ(memcard_export_raw(0, loaded.data()), 0);
    EXPECT_EQ(loaded, formatted());
    memcard_reset_all();
}

TEST(MemcardFormat, FileRefusesExistingAndUnusablePaths) {
    TempDir dir;
    const auto taken = dir / "taken.mcd";
    write_file(taken, "mine");
    EXPECT_EQ(tamui_memcard_format_file(taken.string().c_str()), -1);
    EXPECT_EQ(read_file(taken), "mine") << "an existing file keeps its bytes";
    EXPECT_EQ(tamui_memcard_format_file(nullptr), -1);
    EXPECT_EQ(tamui_memcard_format_file(""), -1);
    EXPECT_EQ(tamui_memcard_format_file((dir / "no" / "folder.mcd").string().c_str()), -1);
}

// A card's worth of memory that cannot be had is refused like an unusable
// path: no file is created, and a later try with memory makes the card.
TEST(MemcardFormat, NoMemoryForTheCardIsARefusalThatCreatesNothing) {
    TempDir dir;
    const std::string path = (dir / "new.mcd").string();
    {
        const Tamarind::test::AllocationRefusal no_card(TAMUI_MEMCARD_BYTES, TAMUI_MEMCARD_BYTES + 1);
        EXPECT_EQ(tamui_memcard_format_file(path.c_str()), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(tamui_memcard_format_file(path.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 131072u);
}

// A write that runs out of room (here a file-size limit) must not leave a
// short card behind that later passes for a card.
TEST(MemcardFormat, FailedWriteLeavesNoPartialFile) {
    TempDir dir;
    const std::string path = (dir / "short.mcd").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(tamui_memcard_format_file(path.c_str()) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a short write is a failure";
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
