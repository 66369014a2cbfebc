// Random and mutated request lines: nothing crashes and every reply line is
// one JSON object with "ok". 100,000 lines go through the emulation thread's
// command path in-process; 5,000 also through the sockets of a running
// server (framing, long lines, NUL bytes, pings inside garbage). The full
// 100,000 over sockets takes about 40 s of mostly kernel time, so it runs on
// request: TAMARIND_DEBUG_FUZZ_LINES=100000 debug_tests --gtest_filter=RequestFuzz.*
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/frame_history.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/socket.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

using json = nlohmann::json;
using namespace Tamarind::platform;

class LineMaker {
public:
    explicit LineMaker(uint32_t seed) : rng_(seed) {
        for (const DebugCommand* c = debug_command_table(); c->name; ++c) {
            if (std::strcmp(c->name, "quit") != 0) names_.push_back(c->name);
        }
    }

    std::string next() {
        std::string line;
        switch (pick(6)) {
        case 0:
            line = valid();
            break;
        case 1:
            line = names_[pick(names_.size())];  // a bare name
            break;
        case 2:
            line = garbage(pick(200));
            break;
        default:
            line = mutate(valid());
            break;
        }
        if (pick(500) == 0) line += std::string(9000 + pick(4000), 'x');
        return line;
    }

private:
    size_t pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }

    std::string value() {
        static const char* const kValues[] = {"0",          "-1",          "2147483648", "99999999999999999999",
                                              "\"0x80000000\"", "\"80010000\"", "\"1F801070\"", "\"\"",
                                              "true",       "null",        "{}",          "[1,2]",
                                              "\"a\\\"b\"",  "\"zz\"",      "0x10",        "-2147483649",
                                              "\"0a0B\"",   "1e9",         "\"\\u0000\"", "4096",
                                              "\"caf\\u00e9\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\u12G4\"",
                                              "\"a\\qb\"",
                                              // Numbers of every form: past a double, past 64 bits, the
                                              // signed edges, fractions, exponents, nested.
                                              "1e400", "-1E+400", "123456789012345678901234567890",
                                              "-9223372036854775808", "18446744073709551615", "-0", "1.5",
                                              "2E-3", "3.5e38", "4.9e-325", "[0,-1e400]", "{\"len\":1e3}",
                                              "\"1e39\"", "\"0x100000000\"", "2147483648", "4294967296"};
        return kValues[pick(sizeof kValues / sizeof kValues[0])];
    }

    std::string valid() {
        static const char* const kKeys[] = {"addr", "len", "count", "val", "hex", "frame", "start", "end", "slot",
                                            "on",   "mode", "n",    "file", "name", "kind", "offset", "id", "cmd",
                                            "tolerance", "strength", "port", "frames"};
        std::string s = "{\"cmd\":\"" + names_[pick(names_.size())] + "\",\"id\":" + std::to_string(pick(100000));
        for (size_t k = pick(4); k > 0; --k) {
            s += ",\"";
            s += kKeys[pick(sizeof kKeys / sizeof kKeys[0])];
            s += "\":" + value();
        }
        return s + "}";
    }

    std::string garbage(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(pick(256)));
        return s;
    }

    std::string mutate(std::string s) {
        for (size_t m = 1 + pick(4); m > 0 && !s.empty(); --m) {
            const size_t at = pick(s.size());
            switch (pick(5)) {
            case 0:
                s[at] = static_cast<char>(pick(256));
                break;
            case 1:
                s.insert(at, garbage(1 + pick(8)));
                break;
            case 2:
                s.erase(at, 1 + pick(8));
                break;
            case 3:
                s.resize(at);
                break;
            default:
                s.insert(at, "\"" + std::string(1 + pick(3), '"') + ":\\");
                break;
            }
        }
        return s;
    }

    std::mt19937 rng_;
    std::vector<std::string> names_;
};

bool parses_as_object(const std::string& text) {
    try {
        return json::parse(text).is_object();
    } catch (const std::exception&) {
        return false;
    }
}

// Every reply is JSON: one object per line (a reply, or watchpoint events
// after it), or several lines that joined without their line feeds make one
// object; the first object carries "ok".
testing::AssertionResult reply_parses(const std::string& reply, const std::string& line) {
    std::string joined;
    bool every_line = true;
    size_t at = 0;
    while (at < reply.size()) {
        size_t end = reply.find('\n', at);
        if (end == std::string::npos) end = reply.size();
        const std::string one = reply.substr(at, end - at);
        at = end + 1;
        joined += one;
        if (!one.empty() && !parses_as_object(one)) every_line = false;
    }
    if (joined.empty()) return testing::AssertionSuccess();
    if (!every_line && !parses_as_object(joined)) {
        return testing::AssertionFailure() << "not JSON\nreply: " << reply << "\nline: "
                                           << json(line).dump(-1, ' ', false, json::error_handler_t::replace);
    }
    const std::string first = every_line ? reply.substr(0, reply.find('\n')) : joined;
    if (!json::parse(first).contains("ok")) return testing::AssertionFailure() << "no ok: " << first;
    return testing::AssertionSuccess();
}

bool is_quit(const std::string& line) {
    char name[64];
    debug_request_command_name(line.c_str(), name);
    return std::strcmp(name, "quit") == 0;
}

TEST(RequestFuzz, HundredThousandLinesThroughTheCommandPath) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    LineMaker maker(20240601);
    for (int i = 0; i < 100000; ++i) {
        std::string line = maker.next();
        line.resize(std::strlen(line.c_str()));  // the server cuts at a NUL and at 8,191 bytes
        if (line.size() > 8191) line.resize(8191);
        if (is_quit(line)) continue;
        debug_server_run_command(line.c_str());
        ASSERT_TRUE(reply_parses(debug_server_reply_text(), line)) << "line " << i;
    }
    // A random capture_freeze line freezes every trace of the process at its
    // frame; the tests after this one trace again.
    g_capture_freeze_frame = 0;
}

TEST(RequestFuzz, LinesThroughARunningServer) {
    Tamarind::test::TempDir dir;
    const uint16_t port = tcp_free_loopback_port();
    ProcessOptions o;
    o.working_dir = dir.path();
    o.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
    o.timeout = std::chrono::milliseconds(120000);
    auto host = std::async(std::launch::async, [&] {
        return run_process({TAMARIND_DEBUG_TEST_HOST, std::to_string(port), "fast", "600000"}, o);
    });
    ASSERT_TRUE(Tamarind::test::wait_until(
        [&] {
            const SocketHandle probe = tcp_connect_loopback(port, 1000);
            if (probe == kInvalidSocket) return false;
            socket_close(probe);
            return true;
        },
        60.0, std::chrono::milliseconds(20)));
    LineMaker maker(7);
    const char* wanted = std::getenv("TAMARIND_DEBUG_FUZZ_LINES");
    const int lines = wanted ? std::atoi(wanted) : 5000;
    for (int i = 0; i < lines; ++i) {
        std::string line = maker.next();
        if (is_quit(line.substr(0, line.find('\n')).c_str())) continue;
        SocketHandle s = tcp_connect_loopback(port, 40000);
        ASSERT_NE(s, kInvalidSocket) << "server gone at line " << i;
        const std::string bytes = line + "\n";
        socket_send_all(s, bytes.data(), bytes.size(), 1 << 20, 2000, 5000, nullptr, nullptr);
        std::string reply;
        char buf[65536];
        for (long n; (n = socket_receive(s, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
        socket_close(s);
        ASSERT_TRUE(reply_parses(reply, line)) << "line " << i;
    }
    SocketHandle s = tcp_connect_loopback(port, 10000);
    const char quit[] = "quit\n";
    socket_send_all(s, quit, 5, 64, 2000, 2000, nullptr, nullptr);
    char buf[64];
    while (socket_receive(s, buf, sizeof buf) > 0) {
    }
    socket_close(s);
    ProcessResult r = host.get();
    EXPECT_TRUE(r.succeeded()) << describe(r) << r.err;
}

}  // namespace
