#include "launcher/netplay/lobby_text.h"

#include "launcher/ui/draw.h"

#include <imgui.h>

void np_format(char* dst, size_t size, const char* format, ...) {
    if (!dst || !size) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(dst, size, format, args);
    va_end(args);
}

void np_append(char* dst, size_t size, const char* separator, const char* text) {
    if (!dst || !size) return;
    const size_t used = std::strlen(dst);
    const size_t sep = separator ? std::strlen(separator) : 0;
    const size_t add = text ? std::strlen(text) : 0;
    if (used + sep + add + 1 > size) return;
    if (sep) std::memcpy(dst + used, separator, sep);
    if (add) std::memcpy(dst + used + sep, text, add);
    dst[used + sep + add] = '\0';
}

bool np_starts_with(const char* text, const char* prefix) {
    return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void np_text(const DudColor& color, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(color));
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopStyleColor();
}

void np_text_wrapped(const DudColor& color, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(color));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void np_tooltip(const char* text, float width, bool when_disabled) {
    if (!ImGui::IsItemHovered(when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0)) return;
    ImGui::BeginTooltip();
    if (width > 0.0f) ImGui::PushTextWrapPos(width);
    ImGui::TextUnformatted(text ? text : "");
    if (width > 0.0f) ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}
