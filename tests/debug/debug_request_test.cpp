// Request value lookup and reply escaping: the envelope every command uses.
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "psx_cycles.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/core/switches.h"

#include "platform/socket.h"
#include "support/wait.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace {

std::string str(const char* line, const char* key, size_t cap = 64) {
    char out[1024];
    const char* r = json_get_str(line, key, out, cap);
    return r ? std::string(r) : std::string("(null)");
}

TEST(DebugRequest, StringValues) {
    const struct {
        const char* line;
        const char* key;
        size_t cap;
        const char* expect;
    } cases[] = {
        {R"({"cmd":"frame"})", "cmd", 64, "frame"},
        {R"({"cmd": "frame" })", "cmd", 64, "frame"},
        {R"({"addr":2147483648})", "addr", 64, "0x80000000"},
        {R"({"n":010})", "n", 64, "0xA"},
        {R"({"n":"010"})", "n", 64, "010"},
        {R"({"flag":true,"x":1})", "flag", 64, "true"},
        {R"({"s":"a\"b"})", "s", 64, "a\"b"},
        {R"({"s":"C:\\dir\/x\tq"})", "s", 64, "C:\\dir/x\tq"},
        {R"({"s":"caf\u00e9 \u20AC"})", "s", 64, "caf\xC3\xA9 \xE2\x82\xAC"},
        {R"({"s":"\ud83d\ude00!"})", "s", 64, "\xF0\x9F\x98\x80!"},
        {R"({"s":"ab\u00e9"})", "s", 4, "ab"},  // a letter that does not fit whole ends the value
        {R"({"s":,"t":1})", "s", 64, ""},
        {R"({"s":"unterminated)", "s", 64, "unterminated"},
        {R"({"other":1})", "s", 64, "(null)"},
        {R"({"n":99999999999999999999999})", "n", 64, "0xFFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(str(c.line, c.key, c.cap), c.expect) << c.line;
    const std::string hundred(100, 'q');
    EXPECT_EQ(str(("{\"s\":\"" + hundred + "\"}").c_str(), "s", 64), hundred.substr(0, 63));
    char tiny[1];
    EXPECT_STREQ(json_get_str(R"({"s":"abc"})", "s", tiny, 1), "");
}

TEST(DebugRequest, MalformedEscapesAreNamed) {
    const struct {
        const char* line;
        const char* error;  // null: every escape decodes
    } cases[] = {
        {R"({"s":"caf\u00e9","t":"\ud83d\ude00\n"})", nullptr},
        {R"(frame)", nullptr},
        {R"({"s":"a\qb"})", "bad escape in a request string"},
        {R"({"s":"a\)", "bad escape in a request string"},
        {R"({"s":"\u12G4"})", "bad \\u escape in a request string"},
        {R"({"s":"\u12"})", "bad \\u escape in a request string"},
        {R"({"s":"\ud83d"})", "unpaired surrogate in a request string"},
        {R"({"s":"\ud83d\u0041"})", "unpaired surrogate in a request string"},
        {R"({"s":"\ude00"})", "unpaired surrogate in a request string"},
        {R"({"s":"\u0000"})", "\\u0000 in a request string"},
    };
    for (const auto& c : cases) {
        const char* got = debug_request_bad_escape(c.line);
        EXPECT_EQ(got ? std::string(got) : "(null)", c.error ? c.error : "(null)") << c.line;
    }
}

TEST(DebugRequest, IntegerValues) {
    const struct {
        const char* line;
        int expect;
    } cases[] = {
        {R"({"cmd":"x","id":"12"})", 12}, {R"({"cmd":"x","id":true})", -5}, {R"({"cmd":"x"})", -5},
        {R"({"note":"id","id":5})", -5},  {R"({"id":2147483648})", 2147483647}, {R"({"id":-99999999999})", -2147483647 - 1},
        {R"({"id":0x10})", 16},            {R"({"id":010})", 8},              {R"({"id":+3})", -5},
        {R"({"id":7.9})", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(json_get_int(c.line, "id", -5), c.expect) << c.line;
}

TEST(DebugRequest, SignedValuesStayInTheSignedRange) {
    const struct {
        const char* value;
        bool parsed;
        int64_t expect;
    } cases[] = {
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775807", true, INT64_MAX},
        {"-0x10", true, -16},
        {"-010", true, -8},
        {"42", true, 42},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"-18446744073709551615", false, 0},  // its negation would wrap to 1
        {"99999999999999999999", false, 0},
        {"--5", false, 0},
        {"- 5", false, 0},
        {"x", false, 0},
    };
    for (const auto& c : cases) {
        const std::string line = std::string(R"({"start":")") + c.value + "\"}";
        int64_t v = 123;
        EXPECT_EQ(debug_request_i64(line.c_str(), "start", &v) != 0, c.parsed) << c.value;
        EXPECT_EQ(v, c.parsed ? c.expect : 123) << c.value;
    }
    int64_t v = 5;
    EXPECT_EQ(debug_request_i64(R"({"cmd":"x"})", "start", &v), 0);
    EXPECT_EQ(v, 5);
}

// The number readers take a value only when it is one whole number: a sign
// or a blank before the digits, text after them, or a value longer than the
// 31 characters a key reads is refused as if the key were missing and the
// output is kept.
TEST(DebugRequest, NumberReadersTakeOnlyAWholeNumber) {
    const std::string zeros(20, '0');
    const std::string many(40, '0');
    const struct {
        std::string value;  // quoted, or bare when it starts with '='
        bool u64, i64, u32, hex;  // read by each reader
        uint64_t expect;        // the value the readers that take it read (hex: as hexadecimal)
    } cases[] = {
        {"10", true, true, true, true, 10},      // hex reads 0x10: checked below
        {"=10", true, true, true, true, 10},     // a bare number arrives as 0xA
        {"0x10", true, true, true, true, 16},
        {"010", true, true, true, true, 8},      // octal for the base-prefix readers
        {"0x" + zeros + "10", true, true, true, true, 16},
        {"18446744073709551615", true, false, false, false, UINT64_MAX},
        {"4294967295", true, true, true, false, 4294967295u},
        {"4294967296", true, true, false, false, 4294967296u},
        {"-5", false, true, false, false, 0},
        {" -5", false, false, false, false, 0},
        {" 5", false, false, false, false, 0},
        {"+5", false, false, false, false, 0},
        {"5zz", false, false, false, false, 0},
        {"5 ", false, false, false, false, 0},
        {"0x10g", false, false, false, false, 0},
        {"08", false, false, false, true, 0},    // no octal digit (hexadecimal 8)
        {"0x", false, false, false, false, 0},
        {"", false, false, false, false, 0},
        {"zz", false, false, false, false, 0},
        {"99999999999999999999", false, false, false, false, 0},
        {"0x" + many + "10", false, false, false, false, 0},  // past 31 characters: cut, it would read as 0
        {"0" + many, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        const std::string value = c.value.rfind('=', 0) == 0 ? c.value.substr(1) : "\"" + c.value + "\"";
        const std::string line = R"({"cmd":"x","v":)" + value + "}";
        uint64_t u = 7;
        int64_t i = 7;
        uint32_t a = 7, h = 7;
        EXPECT_EQ(debug_request_u64(line.c_str(), "v", &u) != 0, c.u64) << line;
        EXPECT_EQ(u, c.u64 ? c.expect : 7u) << line;
        EXPECT_EQ(debug_request_i64(line.c_str(), "v", &i) != 0, c.i64) << line;
        EXPECT_EQ(i, c.i64 ? (c.value == "-5" ? -5 : static_cast<int64_t>(c.expect)) : 7) << line;
        EXPECT_EQ(debug_request_auto_u32(line.c_str(), "v", &a) != 0, c.u32) << line;
        EXPECT_EQ(a, c.u32 ? c.expect : 7u) << line;
        EXPECT_EQ(debug_request_hex(line.c_str(), "v", &h) != 0, c.hex) << line;
        if (!c.hex) {
            EXPECT_EQ(h, 7u) << line;
        }
    }
    uint32_t h = 0;
    ASSERT_TRUE(debug_request_hex(R"({"v":"10"})", "v", &h));
    EXPECT_EQ(h, 0x10u) << "quoted text is hexadecimal";
    EXPECT_FALSE(debug_request_hex(R"({"v":"0x0000000000000000000000000000000000000080010000"})", "v", &h));
    EXPECT_EQ(h, 0x10u) << "a long address is refused, not cut to 0";
    uint32_t t = 7;
    const std::string thirty_nine = R"({"v":"0x)" + std::string(29, '0') + R"(80010000"})";
    EXPECT_FALSE(debug_request_auto_u32(thirty_nine.c_str(), "v", &t));
    EXPECT_TRUE(debug_request_auto_u32_within(thirty_nine.c_str(), "v", 39, &t));
    EXPECT_EQ(t, 0x80010000u);
    uint32_t p = 0;
    EXPECT_TRUE(debug_parse_auto_u32("0x80010000", &p));
    EXPECT_EQ(p, 0x80010000u);
    EXPECT_FALSE(debug_parse_auto_u32("0x80010000 ", &p));
    EXPECT_FALSE(debug_parse_auto_u32(" 0x80010000", &p));
    EXPECT_FALSE(debug_parse_auto_u32(nullptr, &p));
    uint64_t u = 3;
    EXPECT_FALSE(debug_request_u64(R"({"cmd":"x"})", "v", &u));
    EXPECT_EQ(u, 3u);
}

TEST(DebugRequest, Escaping) {
    char out[64];
    json_escape_string(out, sizeof out, "a\tb\"c\\d\xc3\xa9");
    EXPECT_STREQ(out, "a\\u0009b\\\"c\\\\d\xc3\xa9");
    json_escape_string(out, 6, "ab\"\"cd");  // an item that does not fit ends the output
    EXPECT_STREQ(out, "ab\\\"");
    json_escape_string(out, 4, "\x01");
    EXPECT_STREQ(out, "");
    json_escape_string(out, sizeof out, nullptr);
    EXPECT_STREQ(out, "");
    // Bytes that are not UTF-8 are escaped, letters of every length pass
    // (the fuzzer's file name "md\xff:..." came back raw, and the reply was
    // no longer JSON).
    json_escape_string(out, sizeof out, "md\xff:\xe2\x82\xac\xf0\x9f\x8e\xae\xe2\x82");
    EXPECT_STREQ(out, "md\\u00FF:\xe2\x82\xac\xf0\x9f\x8e\xae\\u00E2\\u0082");
    json_escape_string(out, 5, "ab\xe2\x82\xac");  // a letter that does not fit whole ends the output
    EXPECT_STREQ(out, "ab");
}

TEST(DebugRequest, CommandNames) {
    char name[64];
    debug_request_command_name("{\"cmd\":\"frame\",\"id\":1}", name);
    EXPECT_STREQ(name, "frame");
    debug_request_command_name("quit  \r", name);
    EXPECT_STREQ(name, "quit");
    debug_request_command_name("  ping", name);
    EXPECT_STREQ(name, "  ping");
    debug_request_command_name("{\"id\":9}", name);
    EXPECT_STREQ(name, "{\"id\":9}");
    const std::string longname(100, 'n');
    debug_request_command_name(longname.c_str(), name);
    EXPECT_EQ(std::string(name), longname.substr(0, 63));
}

}  // namespace

namespace {

// The entry hook the runtime may call names the function last entered, as
// the cycle profile and the samplers read it.
TEST(DebugServerHooks, CallEntryNamesTheFunctionLastEntered) {
    const uint32_t before = g_psx_last_fn_entry;
    debug_server_log_call_entry_fn(0x80012340u);
    EXPECT_EQ(g_psx_last_fn_entry, 0x80012340u);
    g_psx_last_fn_entry = before;
}

}  // namespace

namespace {

using namespace Tamarind::platform;

// One request over TCP while this thread plays the emulation thread and
// polls; the reply text.
std::string request_while_polling(uint16_t port, const std::string& line) {
    std::atomic<bool> done{false};
    std::string reply;
    std::thread client([&] {
        const SocketHandle s = tcp_connect_loopback(port, 20000);
        if (s != kInvalidSocket) {
            const std::string out = line + "\n";
            socket_send_all(s, out.data(), out.size(), out.size(), 5000, 5000, nullptr, nullptr);
            char buf[4096];
            for (long n; (n = socket_receive(s, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
            socket_close(s);
        }
        done.store(true);
    });
    while (!done.load()) {
        debug_server_poll();
        std::this_thread::yield();
    }
    client.join();
    return reply;
}

// Only the emulation thread's polls beat the starvation watchdog: the I/O
// thread sends a reply without holding that thread or the hand-over, and
// gives no beat for it.
TEST(DebugServerCore, AReplysSendGivesTheStarvationWatchdogNoBeat) {
    const uint16_t port = tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    debug_server_init(port);
    starvation_ring_reset();
    std::atomic<bool> done{false};
    std::string reply;
    std::thread client([&] {
        const SocketHandle s = tcp_connect_loopback(port, 20000);
        if (s != kInvalidSocket) {
            const std::string out = "{\"cmd\":\"frame\",\"id\":7}\n";
            socket_send_all(s, out.data(), out.size(), out.size(), 5000, 5000, nullptr, nullptr);
            char buf[4096];
            for (long n; (n = socket_receive(s, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
            socket_close(s);
        }
        done.store(true);
    });
    uint64_t polls = 0;
    while (!done.load()) {
        debug_server_poll();
        ++polls;
        std::this_thread::yield();
    }
    client.join();
    debug_server_shutdown();
    EXPECT_NE(reply.find("\"id\":7,\"ok\":true"), std::string::npos) << reply;
    EXPECT_EQ(starvation_watchdog_heartbeats(), polls) << "one beat a poll, none for the send";
    starvation_ring_reset();
}

// The server stops listening at its shutdown, its last reply gone with its
// reply buffer, and listens again on the same port when started again;
// commands run in-process still answer while it is off.
TEST(DebugServerCore, ShutdownAndAStartAgainOnTheSamePort) {
    const uint16_t port = tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    debug_server_init(port);
    int listening = 0;
    unsigned at = 0;
    debug_server_get_status(&listening, &at, nullptr);
    ASSERT_EQ(listening, 1);
    EXPECT_EQ(at, port);
    EXPECT_NE(request_while_polling(port, R"({"cmd":"frame","id":4})").find("\"id\":4,\"ok\":true"), std::string::npos);

    debug_server_shutdown();
    EXPECT_STREQ(debug_server_reply_text(), "") << "the reply buffer is freed";
    debug_server_get_status(&listening, &at, nullptr);
    EXPECT_EQ(listening, 0);
    EXPECT_EQ(at, port) << "the port is kept";
    debug_server_poll();  // returns at once
    debug_server_run_command(R"({"cmd":"frame","id":5})");
    EXPECT_NE(std::string(debug_server_reply_text()).find("\"id\":5,\"ok\":true"), std::string::npos);

    debug_server_init(0);  // 0 keeps the port
    debug_server_get_status(&listening, &at, nullptr);
    ASSERT_EQ(listening, 1);
    EXPECT_EQ(at, port);
    EXPECT_NE(request_while_polling(port, R"({"cmd":"frame","id":6})").find("\"id\":6,\"ok\":true"), std::string::npos);
    debug_server_shutdown();
}

// Only PSX_DEBUG_SERVER "1" or the builtin mod's wish starts the server, and
// "0" stops one the mod asked for; any other text counts as unset.
TEST(DebugServerCore, TheStartPolicyFollowsTheSwitchThenTheModsWish) {
    const uint16_t port = tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    struct Case {
        const char* sw;  // nullptr: unset
        int mod;
        int listening_before;
        int listening_after;
    } const cases[] = {
        {nullptr, 0, 0, 0}, {nullptr, 1, 0, 1}, {"yes", 0, 0, 0}, {"yes", 1, 0, 1}, {"1", 0, 0, 1},
        {"0", 1, 1, 0},     {nullptr, 0, 1, 0}, {"1", 0, 1, 1},   {"", 1, 0, 1},    {"01", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switch " << (c.sw ? c.sw : "(unset)") << ", mod " << c.mod
                                        << ", listening before " << c.listening_before);
        if (c.listening_before) debug_server_init(port);
        psx_switch_set(PSX_SW_DEBUG_SERVER, c.sw);
        debug_switches_reload_for_test();
        debug_server_request(c.mod);
        testing::internal::CaptureStdout();
        debug_server_apply_request(port);
        testing::internal::GetCapturedStdout();
        int listening = -1;
        debug_server_get_status(&listening, nullptr, nullptr);
        EXPECT_EQ(listening, c.listening_after);
        debug_server_shutdown();
    }
    psx_switch_set(PSX_SW_DEBUG_SERVER, nullptr);
    debug_switches_reload_for_test();
    debug_server_request(0);
}

// PSX_RECORD_FRAME is read with the other start-time switches, so it arms the
// recorder also when the port is taken and the server never listens.
TEST(DebugServerCore, TheRecordFrameSwitchArmsTheRecorderWhenTheBindFails) {
    const uint16_t port = tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    const ListenResult taken = tcp_listen_loopback(port, 1);
    ASSERT_NE(taken.socket, kInvalidSocket);
    debug_server_run_command(R"({"cmd":"record_frame"})");  // disarmed
    psx_switch_set(PSX_SW_RECORD_FRAME, "0x20");
    debug_switches_reload_for_test();
    testing::internal::CaptureStdout();
    debug_server_init(port);
    const std::string out = testing::internal::GetCapturedStdout();
    psx_switch_set(PSX_SW_RECORD_FRAME, nullptr);
    debug_switches_reload_for_test();
    socket_close(taken.socket);
    int listening = 1;
    debug_server_get_status(&listening, nullptr, nullptr);
    ASSERT_EQ(listening, 0) << out;
    EXPECT_NE(out.find("FAILED"), std::string::npos) << out;
    debug_server_run_command(R"({"cmd":"record_reads_dump"})");
    const std::string reply = debug_server_reply_text();
    EXPECT_NE(reply.find("\"frame\":32,"), std::string::npos) << reply;
    debug_server_run_command(R"({"cmd":"record_frame"})");
}

// A listener whose accept keeps failing (shut down under the server here;
// no descriptor left does the same) is tried again after a pause, so the
// I/O thread does not spin on it.
TEST(DebugServerCore, AnAcceptThatKeepsFailingIsRetriedAfterAPause) {
    const uint16_t port = tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    debug_server_init(port);
    int listening = 0;
    debug_server_get_status(&listening, nullptr, nullptr);
    ASSERT_EQ(listening, 1);
    int listener = -1;
    for (int fd = 0; fd < 65536 && listener < 0; ++fd) {
        int accepting = 0;
        socklen_t len = sizeof accepting;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) == 0 && accepting &&
            socket_local_port(fd) == port) {
            listener = fd;
        }
    }
    ASSERT_GE(listener, 0);
    const uint64_t before = debug_server_io_backoffs();
    // The listener now reads as ready and every accept fails.
    ASSERT_EQ(::shutdown(listener, SHUT_RD), 0);
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return debug_server_io_backoffs() > before; }, 30.0));
    debug_server_shutdown();
}

// An id written as a string is read as an unsigned number: one that is no
// such number in 0..2147483647 answers as 0, so every command echoes the
// same id (some print it signed, some unsigned).
TEST(DebugServerCore, AQuotedIdOutsideTheEchoedRangeAnswersAsZero) {
    const struct {
        const char* line;
        const char* id;
    } cases[] = {
        {R"({"cmd":"frame","id":"7"})", "\"id\":7,"},
        {R"({"cmd":"frame","id":"0x10"})", "\"id\":16,"},
        {R"({"cmd":"frame","id":"-5"})", "\"id\":0,"},
        {R"({"cmd":"frame","id":"4000000000"})", "\"id\":0,"},
        {R"({"cmd":"frame","id":"one"})", "\"id\":0,"},
        {R"({"cmd":"frame","id":"12zz"})", "\"id\":0,"},  // no whole number, not 12
        {R"({"cmd":"frame","id":" 12"})", "\"id\":0,"},
    };
    for (const auto& c : cases) {
        debug_server_run_command(c.line);
        const std::string reply = debug_server_reply_text();
        EXPECT_EQ(reply.rfind(std::string("{") + c.id, 0), 0u) << c.line << " -> " << reply;
    }
}

}  // namespace
