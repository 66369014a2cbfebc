// Runs a request line in-process and reads its reply as one JSON object (a
// reply of several lines is joined without its line feeds).
#pragma once

#include "debug/debug_server.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Tamarind::test {

inline nlohmann::json run_debug_command(const std::string& line) {
    debug_server_run_command(line.c_str());
    std::string joined;
    for (const char* p = debug_server_reply_text(); *p; ++p) {
        if (*p != '\n') joined += *p;
    }
    return nlohmann::json::parse(joined);
}

}  // namespace Tamarind::test
