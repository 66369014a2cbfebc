// The ignore and block list: what the file's sections give, how entries
// change, the joined block list, and names that cannot reach the file as
// lines of their own.
#include "launcher/netplay/moderation.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using Tamarind::test::TempDir;

std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Got {
    std::string id, label;
    int kind = -1;
};
Got entry(int i) {
    char id[40], label[64];
    Got g;
    if (recomp_moderation_get(i, id, sizeof id, label, sizeof label, &g.kind)) g.id = id, g.label = label;
    return g;
}

TEST(Moderation, OnlyTheTwoSectionsAreRead) {
    TempDir dir;
    std::ofstream(dir.path() / "moderation.ini")
        << "stray = before any section\n[Ignored]\nwrongcase = x\n[ignored] extra\nafter = x\n"
           "[ignored]\n  quiet1 =  Quiet One  \r\n; note\n# note\n\n[blocked]\nwholeline id\n"
        << std::string(40, 'k') << " = too long\n" << "cut = " << std::string(62, 'n') << "  tail\n[other]\nnope = x\n";
    EXPECT_EQ(recomp_moderation_load(dir.path().string().c_str()), 0);
    ASSERT_EQ(recomp_moderation_count(), 3);
    EXPECT_EQ(entry(2).label, std::string(62, 'n')) << "a label cut at 63 bytes loses the blank it ends on";
    EXPECT_EQ(entry(0).id, "quiet1");
    EXPECT_EQ(entry(0).label, "Quiet One");
    EXPECT_EQ(entry(0).kind, 1);
    EXPECT_EQ(entry(1).id, "wholeline id") << "no \"=\": the whole line is the id";
    EXPECT_EQ(entry(1).label, "");
    EXPECT_EQ(entry(1).kind, 2);
    EXPECT_EQ(recomp_moderation_level("wrongcase"), 0);
    EXPECT_EQ(recomp_moderation_get(3, nullptr, 0, nullptr, 0, nullptr), 0);
}

TEST(Moderation, BlockingAnIgnoredPlayerKeepsOneEntryAndUnblockingForgetsIt) {
    TempDir dir;
    recomp_moderation_load(dir.path().string().c_str());
    recomp_moderation_set("acct-7", "Seven", 1);
    recomp_moderation_set("acct-7", "", 2);
    EXPECT_EQ(recomp_moderation_count(), 1);
    EXPECT_EQ(entry(0).label, "Seven") << "an empty label keeps the old one";
    EXPECT_EQ(recomp_moderation_is_blocked("acct-7"), 1);
    EXPECT_EQ(recomp_moderation_is_ignored("acct-7"), 1) << "blocking includes ignoring";
    EXPECT_EQ(recomp_moderation_is_ignored("ACCT-7"), 0) << "ids compare exactly";
    EXPECT_EQ(read_file(dir.path() / "moderation.ini").find("\n[ignored]\n"), std::string::npos)
        << "only the blocked section is written";
    EXPECT_NE(read_file(dir.path() / "moderation.ini").find("\n[blocked]\nacct-7 = Seven\n"), std::string::npos);
    recomp_moderation_set("acct-7", nullptr, 0);
    EXPECT_EQ(recomp_moderation_count(), 0);
    EXPECT_EQ(recomp_moderation_level("acct-7"), 0);

    // The file reads back as what was set, in order within each section.
    recomp_moderation_set("b1", "B", 2);
    recomp_moderation_set("i1", "I", 1);
    recomp_moderation_set("b2", "BB", 2);
    recomp_moderation_load(dir.path().string().c_str());
    ASSERT_EQ(recomp_moderation_count(), 3);
    EXPECT_EQ(entry(0).id, "i1");
    EXPECT_EQ(entry(1).id, "b1");
    EXPECT_EQ(entry(2).id, "b2");
    EXPECT_EQ(read_file(dir.path() / "moderation.ini").rfind("# Players you have chosen not to hear from", 0), 0u);
}

TEST(Moderation, BlockListIsCutLikeSnprintf) {
    TempDir dir;
    recomp_moderation_load(dir.path().string().c_str());
    char buf[16] = "x";
    EXPECT_EQ(recomp_moderation_blocked_list(buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    recomp_moderation_set("ab", "", 2);
    recomp_moderation_set("ign", "", 1);
    recomp_moderation_set("cde", "", 2);
    EXPECT_EQ(recomp_moderation_blocked_list(nullptr, 0), 6u);
    EXPECT_EQ(recomp_moderation_blocked_list(buf, 6), 6u);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(recomp_moderation_blocked_list(buf, 7), 6u);
    EXPECT_STREQ(buf, "ab;cde");
}

TEST(Moderation, NamesFromTheLobbyCannotAddLinesOfTheirOwn) {
    TempDir dir;
    recomp_moderation_load(dir.path().string().c_str());
    recomp_moderation_set("victim", "x\n[blocked]\nfriend = y", 1);
    for (const char* bad : {"a=b", " pad", "#c", "[blocked]", "line\nfeed"}) recomp_moderation_set(bad, "", 2);
    recomp_moderation_load(dir.path().string().c_str());
    ASSERT_EQ(recomp_moderation_count(), 1);
    EXPECT_EQ(entry(0).id, "victim");
    EXPECT_EQ(entry(0).kind, 1);
    EXPECT_EQ(recomp_moderation_level("friend"), 0);
    EXPECT_EQ(entry(0).label, "x [blocked] friend = y");
}

TEST(Moderation, SavingNeedsALoadAndTheTableHoldsFiveHundredTwelve) {
    TempDir dir;
    {
        std::ofstream f(dir.path() / "moderation.ini");
        f << "[ignored]\n";
        for (int i = 0; i < 520; ++i) f << "id" << i << " = x\n";
    }
    recomp_moderation_load(dir.path().string().c_str());
    EXPECT_EQ(recomp_moderation_count(), 512) << "reading stops at a full table";
    recomp_moderation_set("one-more", "", 2);
    EXPECT_EQ(recomp_moderation_level("one-more"), 0);
    recomp_moderation_set("id0", "", 2);
    EXPECT_EQ(recomp_moderation_level("id0"), 2) << "a full table still changes its entries";
    recomp_moderation_load((dir.path() / "missing").string().c_str());
    EXPECT_EQ(recomp_moderation_count(), 0);
    EXPECT_EQ(recomp_moderation_save(), -1) << "the folder does not exist";
}

TEST(Moderation, AFolderOfAnyLengthKeepsItsWholePath) {
    TempDir dir;
    // Deeper than the 1,024 bytes a fixed path field would hold.
    std::filesystem::path folder = dir.path();
    while (folder.string().size() < 1100) folder /= std::string(100, 'd');
    std::filesystem::create_directories(folder);
    recomp_moderation_load(folder.string().c_str());
    recomp_moderation_set("far", "Far", 2);
    EXPECT_NE(read_file(folder / "moderation.ini").find("\n[blocked]\nfar = Far\n"), std::string::npos);
    recomp_moderation_load(folder.string().c_str());
    EXPECT_EQ(recomp_moderation_level("far"), 2);
}

}  // namespace
