// Debug-server request lines, through the emulation thread's command path
// (the sockets' framing has its own test): every reply is JSON objects, the
// first with "ok", whatever the line held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "harness.h"
#include "support/temp_dir.h"

namespace {

bool is_object(const std::string& text) { return nlohmann::json::parse(text, nullptr, false).is_object(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The server cuts a line at a NUL and at 8,191 bytes.
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(std::strlen(line.c_str()));
    if (line.size() > 8191) line.resize(8191);
    char name[64];
    debug_request_command_name(line.c_str(), name);
    if (std::strcmp(name, "quit") == 0) return 0;  // ends the program, as asked
    // Commands that write files write them in the process's own folder.
    static Tamarind::test::ScopedCwd cwd(Tamarind::fuzz::scratch());
    debug_server_run_command(line.c_str());
    const std::string reply = debug_server_reply_text();
    // Each reply line one JSON object (or the whole reply one object), the
    // first with "ok".
    bool every_line = true;
    std::string joined;
    for (size_t at = 0; at < reply.size();) {
        size_t end = reply.find('\n', at);
        if (end == std::string::npos) end = reply.size();
        const std::string one = reply.substr(at, end - at);
        at = end + 1;
        joined += one;
        if (!one.empty() && !is_object(one)) every_line = false;
    }
    if (joined.empty()) return 0;
    const std::string first = every_line ? reply.substr(0, reply.find('\n')) : joined;
    const nlohmann::json j = nlohmann::json::parse(first, nullptr, false);
    if (!j.is_object() || !j.contains("ok")) {
        std::fprintf(stderr, "a reply that is not JSON with \"ok\": %.200s\n", reply.c_str());
        std::abort();
    }
    return 0;
}
