#include "host/startup/start_refusal.h"

#include "debug/crash_trace.h"
#include "host/startup/start_flags.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Tamarind::test::TempDir;

namespace {

class StartRefusalTest : public testing::Test {
protected:
    void SetUp() override {
        start_refusal_reset_for_test();
        g_headless = 1;
        g_hidden_window = 0;
        g_standalone = false;
        s_start_interactive = false;
    }
    void TearDown() override {
        start_refusal_reset_for_test();
        g_headless = 0;
        g_standalone = false;
    }
    static std::string json() {
        char buf[4096];
        psx_start_refusal_json(buf, sizeof buf);
        return buf;
    }
};

std::string filtered(const char* text, size_t cap = 1024) {
    std::string buf(cap, '\x7f');
    psx_start_refusal_without_folders(buf.data(), cap, text);
    return buf.c_str();
}

TEST(FolderFilter, DropsFoldersOfPathsLineByLine) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Could not open C:\\Users\\player\\games\\disc.cue", "Could not open disc.cue"},
        {"see /opt/data/x.bin", "see x.bin"},
        {"a/b", "a/b"},
        {"\\\\server\\share\\dir\\f.iso here", "f.iso here"},
        {"path=/home/p/x.cue\nsecond /a/b.bin\nkeep 1/2", "path=x.cue\nsecond b.bin\nkeep 1/2"},
        {"(\"/tmp/q/r.toml\") ok", "(\"r.toml\") ok"},
        {"single /root only", "single /root only"},
        {"", ""},
        {"x\n", "x\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(filtered(c.in), c.out) << c.in;
    EXPECT_EQ(filtered(nullptr), "");
    EXPECT_EQ(filtered("abcdef", 4), "abc");
    psx_start_refusal_without_folders(nullptr, 10, "x");  // nothing happens
}

// The desktop message box does not wrap its lines, so the text it gets is
// broken at blanks to fit; the player's own line breaks stay, and a word
// longer than a line (a path) is never cut.
TEST(MessageBoxLines, BreakAtBlanksWithinTheWidthAndKeepLongWordsWhole) {
    const struct {
        const char* text;
        size_t columns;
        const char* want;
    } cases[] = {
        {"short line", 20, "short line"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"first paragraph here\n\nsecond one", 10, "first\nparagraph\nhere\n\nsecond one"},
        {"see /a/very/long/path/to/a/file.bin now", 10, "see\n/a/very/long/path/to/a/file.bin\nnow"},
        {"/a/very/long/path", 5, "/a/very/long/path"},
        {"", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(message_box_lines(c.text, c.columns), c.want) << c.text;
    // The BIOS refusal a newcomer meets first fits a message box.
    const std::string bios =
        "This build ships its own BIOS (ZOVIRARODU), but the identity of the image it was translated from (its "
        "size, CRC-32 and SHA-256) is not part of this build, so no BIOS file can be checked against it and none "
        "is accepted.";
    const std::string lines = message_box_lines(bios, kMessageBoxColumns);
    size_t b = 0;
    for (size_t e = lines.find('\n'); b <= lines.size(); e = lines.find('\n', b)) {
        if (e == std::string::npos) e = lines.size();
        EXPECT_LE(e - b, kMessageBoxColumns) << lines.substr(b, e - b);
        b = e + 1;
    }
    std::string joined = lines;
    for (char& ch : joined)
        if (ch == '\n') ch = ' ';
    EXPECT_EQ(joined, bios);
}

TEST_F(StartRefusalTest, FirstRefusalWins) {
    EXPECT_EQ(json(), "null");
    EXPECT_EQ(psx_start_refusal_kind(), nullptr);
    psx_start_refusal_set("", "t", "m");
    EXPECT_EQ(psx_start_refusal_kind(), nullptr) << "an empty kind records nothing";
    psx_start_refusal_set("no_disc", "No disc selected", "see /a/b/c.cue");
    psx_start_refusal_set("no_bios", "other", "other");
    EXPECT_EQ(json(), "{\"kind\": \"no_disc\", \"title\": \"No disc selected\", \"message\": \"see c.cue\"}");
    psx_start_refusal_reset();
    EXPECT_EQ(json(), "null");
}

TEST_F(StartRefusalTest, JsonEscapes) {
    psx_start_refusal_set("k", "q\"b\\s", "l1\r\nl2\t\xFF \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC0\xAF \xED\xA0\x80");
    EXPECT_EQ(json(), "{\"kind\": \"k\", \"title\": \"q\\\"b\\\\s\", \"message\": \"l1\\nl2 \\u00ff \xC3\xA9 "
                      "\xE2\x82\xAC \xF0\x9F\x98\x80 \\u00c0\\u00af \\u00ed\\u00a0\\u0080\"}");
}

TEST_F(StartRefusalTest, TinyAndShortBuffers) {
    char buf[64] = "unchanged";
    EXPECT_EQ(psx_start_refusal_json(nullptr, 10), 0u);
    EXPECT_EQ(psx_start_refusal_json(buf, 0), 0u);
    EXPECT_STREQ(buf, "unchanged");
    EXPECT_EQ(psx_start_refusal_json(buf, 4), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(psx_start_refusal_json(buf, 5), 4u);
    EXPECT_STREQ(buf, "null");
    psx_start_refusal_set("no_disc", "No disc selected", "No disc image was selected, so the game cannot start.");
    EXPECT_EQ(psx_start_refusal_json(buf, sizeof buf), 4u) << "an object that does not fit becomes null";
    EXPECT_STREQ(buf, "null");
}

// A buffer too small for "null" gets the empty text in its place, but a
// value that fits is written as it is.
TEST_F(StartRefusalTest, AValueThatFitsATinyBufferIsWritten) {
    char buf[8] = "x";
    psx_disc_warning_set("a");
    EXPECT_EQ(psx_disc_warning_json(buf, 4), 3u);
    EXPECT_STREQ(buf, "\"a\"");
    EXPECT_EQ(psx_disc_warning_json(buf, 3), 0u);
    EXPECT_STREQ(buf, "");
}

TEST_F(StartRefusalTest, LauncherNotesAndDiscWarning) {
    char buf[256];
    psx_start_launcher_status_json(buf, sizeof buf);
    EXPECT_STREQ(buf, "null");
    psx_start_note_launcher("bios", "BIOS ok at /x/y/b.bin");
    psx_start_note_launcher("other", "ignored");
    psx_start_note_launcher(nullptr, "ignored");
    psx_start_launcher_status_json(buf, sizeof buf);
    EXPECT_STREQ(buf, "{\"bios\": \"BIOS ok at b.bin\", \"disc\": \"\"}");
    psx_disc_warning_json(buf, sizeof buf);
    EXPECT_STREQ(buf, "null");
    psx_disc_warning_set("careful\nnow");
    psx_disc_warning_json(buf, sizeof buf);
    EXPECT_STREQ(buf, "\"careful\\nnow\"");
    psx_start_refusal_reset();
    psx_start_launcher_status_json(buf, sizeof buf);
    EXPECT_STREQ(buf, "null");
    psx_disc_warning_json(buf, sizeof buf);
    EXPECT_STREQ(buf, "\"careful\\nnow\"") << "the reset leaves the disc warning";
}

TEST_F(StartRefusalTest, RefuseStartRecordsLogsAndAnswersOne) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(refuse_start("no_bios", "No PlayStation BIOS selected", "No BIOS.", s_player_message_seq), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: start refused (no_bios)\n");
    EXPECT_STREQ(psx_start_refusal_kind(), "no_bios");
    EXPECT_STREQ(psx_start_refusal_title(), "No PlayStation BIOS selected");
    EXPECT_STREQ(psx_crash_trace_exit_origin(), "start_refused");
}

TEST_F(StartRefusalTest, PlayerMessageShownMeanwhileIsRecorded) {
    const unsigned seq = s_player_message_seq;
    testing::internal::CaptureStderr();
    launcher_warning("Disc Image Not Found", "Selected path:\n/x/y/z.cue");
    refuse_start("no_disc", "No disc selected", "No disc image was selected, so the game cannot start.", seq);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Disc Image Not Found: Selected path:\n/x/y/z.cue\ntamarind: start refused (no_disc)\n");
    EXPECT_EQ(json(), "{\"kind\": \"no_disc\", \"title\": \"Disc Image Not Found\", \"message\": \"Selected "
                      "path:\\nz.cue\"}");
}

TEST_F(StartRefusalTest, StandalonePlainWording) {
    std::string title = "PlayStation BIOS could not be used", message = "details";
    EXPECT_FALSE(standalone_plain_message("bios_mismatch", title, message)) << "only in the standalone layout";
    g_standalone = true;
    EXPECT_TRUE(standalone_plain_message("bios_mismatch", title, message));
    EXPECT_EQ(title, "The game could not start");
    EXPECT_EQ(message, "A file the game needs is missing or damaged. Installing the game again (or unpacking it "
                       "again) should fix this.");
    title = "Hello";
    message = "Nothing technical here";
    EXPECT_FALSE(standalone_plain_message(nullptr, title, message));
    testing::internal::CaptureStderr();
    refuse_start("bios_mismatch", "PlayStation BIOS could not be used", "x", s_player_message_seq);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: PlayStation BIOS could not be used: x\ntamarind: start refused (bios_mismatch)\n")
        << "the caller's texts go to the log when plain wording replaces them";
    EXPECT_STREQ(psx_start_refusal_title(), "PlayStation BIOS could not be used");
}

TEST_F(StartRefusalTest, ProgramSetLockIsExclusiveBetweenProcesses) {
    TempDir dir;
    EXPECT_EQ(psx_program_set_lock_acquire(nullptr), -1);
    EXPECT_EQ(psx_program_set_lock_acquire(""), -1);
    EXPECT_EQ(psx_program_set_lock_acquire(std::string(1181, 'a').c_str()), -1);
    EXPECT_EQ(psx_program_set_lock_acquire((dir.path() / "missing").c_str()), -1);
    const std::string folder = dir.path().string() + "/";
    ASSERT_EQ(psx_program_set_lock_acquire(folder.c_str()), 1);
    EXPECT_EQ(psx_program_set_lock_acquire(folder.c_str()), 1) << "already held";
    pid_t pid = fork();
    if (pid == 0) {
        start_refusal_reset_for_test();  // the child's inherited descriptor is closed, the lock stays the parent's
        _exit(psx_program_set_lock_acquire(folder.c_str()) == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second program gets 0";
}

// The lock file must be a file the program can lock: a named pipe or a
// folder in its place is an error at once, never a wait for a reader.
TEST_F(StartRefusalTest, ProgramSetLockTakesOnlyARegularFileAndNeverWaits) {
    TempDir pipe_dir, folder_dir;
    ASSERT_EQ(::mkfifo((pipe_dir.path() / ".program-set.lock").c_str(), 0600), 0);
    EXPECT_EQ(psx_program_set_lock_acquire(pipe_dir.path().c_str()), -1);
    std::filesystem::create_directory(folder_dir.path() / ".program-set.lock");
    EXPECT_EQ(psx_program_set_lock_acquire(folder_dir.path().c_str()), -1);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe_dir.path() / ".program-set.lock")) << "left as it was";
}

}  // namespace
