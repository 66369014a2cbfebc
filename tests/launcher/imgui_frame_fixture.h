// A Dear ImGui context without a window or GL: fonts built in memory, one
// frame at a time, for views that only need their draw lists and items.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>

namespace Tamarind::test {

class ImGuiFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.DisplaySize = ImVec2(1100, 880);
        io.DeltaTime = 1.0f / 60.0f;
    }
    void TearDown() override { ImGui::DestroyContext(ctx_); }

    // A frame with one full-size window open; the caller draws into it.
    void begin() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    }
    void end() {
        ImGui::End();
        ImGui::Render();
    }

    // Frames with the mouse at pos: one to hover, one pressed, one released;
    // draw(frame) runs inside each. Answers what draw returned on the last.
    template <class Draw>
    auto click_at(ImVec2 pos, Draw&& draw) {
        ImGuiIO& io = ImGui::GetIO();
        decltype(draw()) last{};
        for (int step = 0; step < 3; ++step) {
            io.MousePos = pos;
            io.MouseDown[0] = step == 1;
            begin();
            last = draw();
            end();
        }
        return last;
    }

    // One frame of draw with Dear ImGui's log on; the text it logged.
    template <class Draw>
    std::string logged(Draw&& draw) {
        begin();
        ImGui::LogToBuffer();
        draw();
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return text;
    }

    // An item draw() draws (answering its id) rings the focus colour only
    // while it has the focus and the navigation highlight shows: not when
    // unfocused, not when the mouse moved last.
    template <class Draw>
    void expect_ring_only_while_navigation_shows(ImU32 ring, Draw&& draw) {
        begin();
        const ImGuiID id = draw();
        end();
        EXPECT_FALSE(drew_color(ring)) << "no focus";
        for (const bool shown : {true, false}) {
            begin();
            GImGui->NavId = id;
            GImGui->NavDisableHighlight = !shown;
            draw();
            end();
            EXPECT_EQ(drew_color(ring), shown) << (shown ? "keyboard or pad" : "mouse");
        }
        GImGui->NavId = 0;
    }

    // Whether any vertex of the last rendered frame has the colour.
    static bool drew_color(ImU32 c) {
        const ImDrawData* d = ImGui::GetDrawData();
        for (int l = 0; d && l < d->CmdListsCount; ++l)
            for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
                if (v.col == c) return true;
        return false;
    }

    ImGuiContext* ctx_ = nullptr;
};

}  // namespace Tamarind::test
