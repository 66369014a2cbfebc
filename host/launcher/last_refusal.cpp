#include "host/launcher/last_refusal.h"

#include "platform/regular_file.h"

#include <nlohmann/json.hpp>

namespace {

constexpr uint64_t kReportCap = 64ull << 20;

// A member's text, cut to the record's capacity (between UTF-8 sequences).
bool text_of(const nlohmann::json& record, const char* name, size_t cap, std::string& out) {
    const auto it = record.find(name);
    if (it == record.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    if (out.size() > cap - 1) {
        size_t n = cap - 1;
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
        out.resize(n);
    }
    return true;
}

}  // namespace

std::optional<LastRefusal> last_refusal_from_report(std::string_view report) {
    const nlohmann::json doc = nlohmann::json::parse(report.begin(), report.end(), nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    const auto it = doc.find("start_refused");
    if (it == doc.end() || !it->is_object()) return std::nullopt;
    LastRefusal r;
    if (!text_of(*it, "kind", 48, r.kind) || r.kind.empty()) return std::nullopt;
    if (!text_of(*it, "title", 96, r.title) || !text_of(*it, "message", 1024, r.message)) return std::nullopt;
    return r;
}

std::optional<LastRefusal> last_run_refusal(const std::filesystem::path& report) {
    std::string text;
    if (!Tamarind::platform::read_regular_file(report, text, nullptr, kReportCap)) return std::nullopt;
    return last_refusal_from_report(text);
}
