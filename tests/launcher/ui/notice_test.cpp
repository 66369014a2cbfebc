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
    // Line feeds stay, an empty paragraph is an empty line, and a word wider
    // than the width stands alone.
    EXPECT_EQ(notice_lines("one\n\ntwo", 500.0f), (std::vector<std::string>{"one", "", "two"}));
    EXPECT_EQ(notice_lines("a " + std::string(200, 'w') + " b", 100.0f),
              (std::vector<std::string>{"a", std::string(200, 'w'), "b"}));
    end();
}

}  // namespace
