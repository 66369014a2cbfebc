// The texts one Dear ImGui frame draws, dialogs included: the end of a
// top-level window (a modal) stops ImGui's log and drops a buffered one, so
// the log goes to a file, restarted after every dialog by the code under
// test's own dump hook.
#pragma once

#include "launcher/ui/draw.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

namespace Tamarind::test {

template <class Begin, class Draw, class End>
std::string logged_text(Begin&& begin, Draw&& draw, End&& end) {
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    begin();
    ImGui::LogBegin(ImGuiLogType_TTY, 99);
    GImGui->LogFile = f;
    g_text_dump_on = true;
    draw();
    g_text_dump_on = false;
    if (GImGui->LogEnabled) ImGui::LogFinish();
    end();
    std::string text;
    std::rewind(f);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
    return text;
}

}  // namespace Tamarind::test
