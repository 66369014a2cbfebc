// Small TOML files that once crashed or stalled the TOML library, with the
// refusal the pre-check gives each: every TOML reader is tested on them.
#pragma once

#include <string>
#include <vector>

namespace Tamarind::test {

struct HostileToml {
    const char* what;
    std::string text;
    std::string reason;  // "line N: ..." as the pre-check gives it
};

inline std::string repeated(const std::string& piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// The shapes, each after one harmless line so that the line number shows.
inline std::vector<HostileToml> hostile_toml_files() {
    const std::string first = "# a harmless first line\n";
    const std::string deep = "line 2: tables, arrays and dotted keys nest deeper than 64 levels";
    return {
        {"a key of 100,000 dotted parts", first + "a" + repeated(".a", 99999) + " = 1\n", deep},
        {"a table name of 100,000 dotted parts", first + "[a" + repeated(".a", 99999) + "]\n", deep},
        {"arrays nested 20,000 deep", first + "a = " + repeated("[", 20000) + repeated("]", 20000) + "\n", deep},
        {"inline tables nested 20,000 deep", first + "a = " + repeated("{b = ", 20000) + "1" + repeated("}", 20000) + "\n",
         deep},
        {"dotted keys inside nested inline tables", first + "a = " + repeated("{b.b.b.b.b.b.b.b = ", 10) + "1" +
                                                        repeated("}", 10) + "\n",
         deep},
        {"a bare key of 2,000 bytes", first + std::string(2000, 'k') + " = 1\n", "line 2: a key is longer than 1024 bytes"},
        {"a quoted key of 2,000 bytes", first + "\"" + std::string(2000, 'k') + "\" = 1\n",
         "line 2: a key is longer than 1024 bytes"},
        {"a line of 100,000 values", first + "a = [" + repeated("1,", 100000) + "]\n",
         "line 2: the line is longer than 16384 bytes"},
        {"a byte that is not UTF-8", first + "a = 'caf\xE9'\n",
         "line 2: byte 0xE9 at column 9 is not UTF-8 (a TOML file must be UTF-8 text)"},
    };
}

}  // namespace Tamarind::test
