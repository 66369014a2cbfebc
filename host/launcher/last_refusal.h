// Why the game did not start the last time, as that run's report published
// it ("start_refused" in psx_last_run_report.json): the launcher shows it when
// it opens next.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct LastRefusal {
    std::string kind;
    std::string title;    // at most 95 bytes
    std::string message;  // at most 1023 bytes
};

// The refusal a report's text names; none for a report without one, or for
// a text that is not a report.
std::optional<LastRefusal> last_refusal_from_report(std::string_view report);
// The same from the report file (at most 64 MiB read); none without a file.
std::optional<LastRefusal> last_run_refusal(const std::filesystem::path& report);
