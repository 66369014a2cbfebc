// The start notice's text layout: broken at blanks only, so a file name with
// a full stop in it stays whole on its line.
#include "launcher/ui/notice.h"

#include "launcher/imgui_frame_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using NoticeLines = Tamarind::test::ImGuiFrame;

const char* const kRefusal =
    "Name the image in a BIOS profile ([program.image] sha256) that game.toml's [recompiler] bios_config points to, "
    "or build the program with the translated BIOS of that image.";

// Where Dear ImGui's own wrapping would end each line.
std::vector<std::string> library_lines(const char* text, float width) {
    std::vector<std::string> lines;
    const char* end = text + std::strlen(text);
    for (const char* at = text; at < end;) {
        const char* stop = ImGui::GetFont()->CalcWordWrapPositionA(1.0f, at, end, width);
        if (stop == at) ++stop;
        lines.emplace_back(at, stop);
        at = stop;
        while (at < end && *at == ' ') ++at;
    }
    return lines;
}

TEST_F(NoticeLines, BreakAtBlanksOnlyAndFitTheWidth) {
    begin();
    bool library_splits_a_name = false;
    for (float width = 200.0f; width <= 520.0f; width += 4.0f) {
        SCOPED_TRACE(width);
        const std::vector<std::string> theirs = library_lines(kRefusal, width);
        for (size_t i = 0; i + 1 < theirs.size(); ++i) library_splits_a_name |= theirs[i].back() == '.';
        const std::vector<std::string> lines = notice_lines(kRefusal, width);
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            EXPECT_LE(ImGui::CalcTextSize(l.c_str()).x, width) << l;
            if (i + 1 < lines.size()) {
                EXPECT_NE(l.back(), '.') << "only the last line ends a sentence here: " << l;
            }
            joined += (joined.empty() ? "" : " ") + l;
        }
        EXPECT_NE(lines.back().find("image."), std::string::npos);
        EXPECT_EQ(joined, kRefusal);
    }
    EXPECT_TRUE(library_splits_a_name) << "the case shows what the library's own wrapping does";
    // Line feeds stay, and an empty paragraph is an empty line.
    EXPECT_EQ(notice_lines("one\n\ntwo", 500.0f), (std::vector<std::string>{"one", "", "two"}));
    // A word wider than the width (a SHA-256 digest) is broken where the
    // line ends: every line fits, and nothing of it is lost.
    const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    for (const float width : {100.0f, 240.0f}) {
        SCOPED_TRACE(width);
        const std::vector<std::string> lines = notice_lines("Wanted: " + digest + " here", width);
        ASSERT_GE(lines.size(), 3u);
        std::string joined;
        for (const std::string& l : lines) {
            EXPECT_LE(ImGui::CalcTextSize(l.c_str()).x, width) << l;
            joined += l;
        }
        EXPECT_EQ(lines.front(), "Wanted:");
        EXPECT_NE(joined.find(digest), std::string::npos) << joined;
    }
    end();
}

}  // namespace
