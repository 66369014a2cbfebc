// Smallest working form of the crash trace at start-up: no handlers are
// installed yet, the exit origin is remembered, and the diagnostics report
// carries what the launcher reads after the process has ended.
#include "debug/crash_trace.h"

#include "config/atomic_file.h"
#include "host/start_refusal.h"

#include <string>
#include <vector>

namespace {

std::string s_exit_origin;
bool s_exit_origin_set = false;

std::string member(size_t (*writer)(char*, size_t), size_t capacity) {
    std::vector<char> buf(capacity);
    size_t n = writer(buf.data(), buf.size());
    return n ? std::string(buf.data(), n) : std::string("null");
}

}  // namespace

extern "C" {

void psx_crash_trace_install_handlers(void) {}

void psx_crash_trace_set_exit_origin(const char* origin) {
    s_exit_origin = origin ? origin : "";
    s_exit_origin_set = origin != nullptr;
}

const char* psx_crash_trace_exit_origin(void) { return s_exit_origin_set ? s_exit_origin.c_str() : nullptr; }

void psx_crash_trace_dump(const char* reason, const char* extra) {
    std::string origin = s_exit_origin_set ? start_refusal_json_string(s_exit_origin.c_str()) : "null";
    std::string text = "{\n  \"fatal\": " + std::string(reason ? "true" : "false") +
                       ",\n  \"reason\": " + (reason ? start_refusal_json_string(reason) : "null") +
                       ",\n  \"extra\": " + (extra ? start_refusal_json_string(extra) : "null") +
                       ",\n  \"exit_origin\": " + origin +
                       ",\n  \"start_refused\": " + member(psx_start_refusal_json, 7072) +
                       ",\n  \"launcher_status\": " + member(psx_start_launcher_status_json, 3904) +
                       ",\n  \"disc_warning\": " + member(psx_disc_warning_json, 6148) + "\n}\n";
    psx::atomic_write_file("psx_last_run_report.json", text, nullptr);
}

}  // extern "C"
