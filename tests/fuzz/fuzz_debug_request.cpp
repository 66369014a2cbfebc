// Debug-server request lines, through the server's line check and the
// emulation thread's command path: a refused line has a reason and never
// runs; every reply is JSON objects, the first with "ok", whatever the line
// held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "harness.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The line as the server cut it at its line feed.
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!debug_request_line_error(line).empty()) return 0;
    // What the check lets through is one whole line the command path reads.
    if (line.size() > 8191 || std::strlen(line.c_str()) != line.size()) {
        std::fprintf(stderr, "a line with a NUL or over 8,191 bytes was let through\n");
        std::abort();
    }
    char name[64];
    debug_request_command_name(line.c_str(), name);
    if (std::strcmp(name, "quit") == 0) return 0;  // ends the program, as asked
    // Commands that write files write them in the process's own folder.
    static Tamarind::test::ScopedCwd cwd(Tamarind::fuzz::scratch());
    debug_server_run_command(line.c_str());
    const std::string reply = debug_server_reply_text();
    // Each reply line one JSON object (or the whole reply one object), the
    // first with "ok". Each line is parsed once: a memory read's reply runs
    // to megabytes, and parsing it again made one input take seconds.
    bool every_line = true;
    std::string joined;
    nlohmann::json j;
    for (size_t at = 0; at < reply.size();) {
        size_t end = reply.find('\n', at);
        if (end == std::string::npos) end = reply.size();
        const std::string one = reply.substr(at, end - at);
        const bool first = at == 0;
        at = end + 1;
        joined += one;
        if (one.empty() && !first) continue;
        nlohmann::json parsed = nlohmann::json::parse(one, nullptr, false);
        if (!one.empty() && !parsed.is_object()) every_line = false;
        if (first) j = std::move(parsed);
    }
    if (joined.empty()) return 0;
    if (!every_line) j = nlohmann::json::parse(joined, nullptr, false);
    if (!j.is_object() || !j.contains("ok")) {
        std::fprintf(stderr, "a reply that is not JSON with \"ok\": %.200s\n", reply.c_str());
        std::abort();
    }
    return 0;
}
