// The debug server in a whole process: real sockets, the I/O thread beside a
// stand-in emulation thread, clients in Python and nc, the run report on
// every way out and the freeze dump of a wedged loop.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "config/game_toml_fixture.h"
#include "config/user_settings.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using namespace Tamarind::platform;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The host program running on a thread of the test; result() waits for it.
class Host {
public:
    Host(const fs::path& dir, const std::string& mode, int ms, std::vector<std::string> env = {})
        : port_(tcp_free_loopback_port()) {
        ProcessOptions o;
        o.working_dir = dir;
        std::vector<std::string> e{"PATH=/usr/bin:/bin", "LC_ALL=C"};
        e.insert(e.end(), env.begin(), env.end());
        o.environment = e;
        o.timeout = std::chrono::milliseconds(180000);  // beyond every bounded mode
        std::vector<std::string> argv{TAMARIND_DEBUG_TEST_HOST, std::to_string(port_), mode, std::to_string(ms)};
        run_ = std::async(std::launch::async, [argv, o] { return run_process(argv, o); });
    }
    ~Host() {
        if (run_.valid()) run_.wait();
    }
    uint16_t port() const { return port_; }
    ProcessResult result() { return run_.get(); }
    // Waits until the server accepts connections.
    bool wait_listening() {
        return Tamarind::test::wait_until(
            [&] {
                SocketHandle s = tcp_connect_loopback(port_, 1000);
                if (s == kInvalidSocket) return false;
                socket_close(s);
                return true;
            },
            60.0, std::chrono::milliseconds(20));
    }

private:
    uint16_t port_;
    std::future<ProcessResult> run_;
};

// One request on its own connection; everything the server sent until it
// closed the connection.
std::string request(uint16_t port, const std::string& bytes, int timeout_ms = 40000) {
    SocketHandle s = tcp_connect_loopback(port, timeout_ms);
    if (s == kInvalidSocket) return "(no connection)";
    socket_send_all(s, bytes.data(), bytes.size(), 1 << 20, 2000, 5000, nullptr, nullptr);
    std::string out;
    char buf[65536];
    for (;;) {
        const long n = socket_receive(s, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    socket_close(s);
    return out;
}

json first_line(const std::string& reply) { return json::parse(reply.substr(0, reply.find('\n'))); }

// The freeze dumps the program left in a folder's "diagnostics" folder: the
// finished ones, unless asked for the temporary file of a dump being
// written right now too (which reads as no JSON until it is moved in place).
std::vector<fs::path> freeze_dumps(const fs::path& folder, bool with_temporaries = false) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder / "diagnostics", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("psx_freeze_dump_psx-runtime_", 0) != 0) continue;
        if (with_temporaries || name.find(".tmp.") == std::string::npos) out.push_back(e.path());
    }
    return out;
}

// A JSON file another process writes; an empty object while it is missing
// or not yet whole.
json parsed(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return json::object();
    json j = json::parse(read_file(file), nullptr, false);
    return j.is_object() ? j : json::object();
}

TEST(DebugServerProcess, PythonClientGetsPingFrameUnknownAndErrorReplies) {
    TempDir dir;
    Host host(dir.path(), "serve", 4000);
    ASSERT_TRUE(host.wait_listening());
    const fs::path python = find_program("python3");
    ASSERT_FALSE(python.empty());
    const std::string port = std::to_string(host.port());
    ProcessResult r = run_process({python.string(), TAMARIND_DEBUG_CLIENT_PY, port, "{\"cmd\":\"ping\",\"id\":7}",
                                   "ping", "{\"cmd\":\"frame\",\"id\":3}", "{\"cmd\":\"no_such\",\"id\":4}",
                                   "{\"cmd\":\"read_ram\",\"id\":5}", "not json at all {{{"});
    ASSERT_TRUE(r.succeeded()) << describe(r) << r.err << r.out;
    std::vector<json> replies;
    size_t at = 0;
    while (at < r.out.size()) {
        const size_t end = r.out.find('\n', at);
        replies.push_back(json::parse(r.out.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_EQ(replies.size(), 6u) << r.out;
    EXPECT_EQ(replies[0][0], json::parse(R"({"id":0,"ok":true,"pong":true,"io_thread":true})"));
    EXPECT_EQ(replies[1][0]["ok"], true);
    EXPECT_TRUE(replies[1][0].contains("dispatch_miss_total")) << "a bare ping is the emulation thread's";
    EXPECT_EQ(replies[2][0]["id"], 3);
    EXPECT_TRUE(replies[2][0]["frame"].is_number_unsigned());
    EXPECT_EQ(replies[3][0], json::parse(R"({"id":4,"ok":false,"error":"unknown command"})"));
    EXPECT_EQ(replies[4][0], json::parse(R"({"id":5,"ok":false,"error":"missing addr"})"));
    EXPECT_EQ(replies[5][0], json::parse(R"({"id":0,"ok":false,"error":"request is neither a JSON object nor a )"
                                         R"(bare command name"})"));
    host.result();
}

// The stores the command families keep come into being when the server
// listens: the call-focus ring and the entry/exit rings answer their
// listings (empty: nothing records into them) rather than "not
// initialized".
TEST(DebugServerProcess, TheRingsOfTheCommandFamiliesExistOnceItListens) {
    TempDir dir;
    Host host(dir.path(), "serve", 60000);
    ASSERT_TRUE(host.wait_listening());
    const struct {
        const char* line;
        const char* key;
    } cases[] = {{"{\"cmd\":\"call_focus_dump\",\"id\":1}", "emitted"},
                 {"{\"cmd\":\"call_focus_stats\",\"id\":1}", "capacity"},
                 {"{\"cmd\":\"fn_entry_tail\",\"id\":1}", "emitted"},
                 {"{\"cmd\":\"fn_entry_dump\",\"id\":1}", "emitted"},
                 {"{\"cmd\":\"fn_exit_dump\",\"id\":1}", "emitted"}};
    for (const auto& c : cases) {
        const std::string reply = request(host.port(), std::string(c.line) + "\n");
        const json r = first_line(reply);
        EXPECT_EQ(r["ok"], true) << c.line << " " << reply;
        EXPECT_TRUE(r.contains(c.key)) << c.line << " " << reply;
    }
    EXPECT_EQ(first_line(request(host.port(), "{\"cmd\":\"call_focus_stats\"}\n"))["capacity"], 1048576);
    EXPECT_EQ(request(host.port(), "quit\n"), "{\"id\":0,\"ok\":true}\n");
    host.result();
}

TEST(DebugServerProcess, NetcatGetsReplies) {
    const fs::path nc = find_program("nc");
    if (nc.empty()) GTEST_SKIP() << "nc is not installed (scripts/setup.sh installs netcat-openbsd)";
    TempDir dir;
    Host host(dir.path(), "serve", 4000);
    ASSERT_TRUE(host.wait_listening());
    const std::string port = std::to_string(host.port());
    const struct {
        std::string line;
        std::string expect;
    } cases[] = {
        {"{\"cmd\":\"ping\"}\n", "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n"},
        {"{\"cmd\":\"bogus\",\"id\":12}\n", "{\"id\":12,\"ok\":false,\"error\":\"unknown command\"}\n"},
        {"{\"cmd\":\"pause\",\"id\":3}\n",
         "{\"id\":3,\"ok\":false,\"error\":\"pause is removed; query a ring buffer (fn_entry_tail, wtrace_dump, "
         "gpu_frame_dump, etc.) instead of synthesizing a snapshot\"}\n"},
    };
    for (const auto& c : cases) {
        ProcessOptions o;
        o.stdin_text = c.line;
        o.timeout = std::chrono::milliseconds(20000);
        ProcessResult r = run_process({nc.string(), "-N", "127.0.0.1", port}, o);
        EXPECT_TRUE(r.succeeded()) << describe(r) << r.err;
        EXPECT_EQ(r.out, c.expect);
    }
    ProcessOptions o;
    o.stdin_text = "frame\n";
    ProcessResult r = run_process({nc.string(), "-N", "127.0.0.1", port}, o);
    EXPECT_EQ(first_line(r.out)["ok"], true) << r.out;
    host.result();
}

TEST(DebugServerProcess, PingAnswersWhileTheEmulationThreadIsBlocked) {
    TempDir dir;
    // The block lasts until the test releases it, so a loaded machine still
    // shows the order that matters: the ping first, the frame after.
    Host host(dir.path(), "block", 60000);
    ASSERT_TRUE(host.wait_listening());
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return fs::exists(dir.path() / "blocked"); }));
    // A request for the emulation thread waits; meanwhile another client's
    // ping is answered at once, and a silent client holds nobody up.
    // The ping's answer comes while the emulation thread is still blocked
    // (nothing releases it before), which is what shows the I/O thread
    // gave it.
    SocketHandle silent = tcp_connect_loopback(host.port(), 10000);
    auto frame = std::async(std::launch::async, [&] { return request(host.port(), "{\"cmd\":\"frame\",\"id\":9}\n"); });
    const std::string pong = request(host.port(), "{\"cmd\":\"ping\",\"id\":1}\n");
    EXPECT_EQ(pong, "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n");
    EXPECT_EQ(frame.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "frame must wait";
    // The silent client is sent away with an error once its read deadline
    // passes, while the emulation thread is still blocked.
    std::string late;
    char buf[512];
    for (long n; (n = socket_receive(silent, buf, sizeof buf)) > 0;) late.append(buf, static_cast<size_t>(n));
    socket_close(silent);
    EXPECT_EQ(first_line(late)["ok"], false) << late;
    std::fclose(std::fopen((dir.path() / "release").string().c_str(), "w"));
    const std::string reply = frame.get();
    EXPECT_EQ(first_line(reply)["id"], 9) << reply;
    EXPECT_EQ(request(host.port(), "quit\n"), "{\"id\":0,\"ok\":true}\n");
    host.result();
}

// Requests that arrive together, while the emulation thread has not taken
// the first yet, each run and each get their own answer, in whatever order
// they are served.
void expect_each_answered(uint16_t port, const std::vector<std::string>& lines) {
    std::vector<std::future<std::string>> replies;
    for (const std::string& line : lines) {
        replies.push_back(std::async(std::launch::async, [port, line] { return request(port, line + "\n"); }));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string reply = replies[i].get();
        SCOPED_TRACE(lines[i]);
        ASSERT_FALSE(reply.empty());
        const json answer = first_line(reply);
        EXPECT_EQ(answer["id"], json::parse(lines[i])["id"]) << reply;
        EXPECT_EQ(answer["ok"], true) << reply;
    }
}

std::vector<std::string> frame_requests(int first, int count) {
    std::vector<std::string> lines;
    for (int id = first; id < first + count; ++id) lines.push_back("{\"cmd\":\"frame\",\"id\":" + std::to_string(id) + "}");
    return lines;
}

TEST(DebugServerProcess, RequestsThatArriveTogetherAreQueuedNotDropped) {
    TempDir dir;
    // While the emulation thread is stuck every request waits in the queue;
    // once it polls again each runs in turn.
    Host host(dir.path(), "block", 60000);
    ASSERT_TRUE(host.wait_listening());
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return fs::exists(dir.path() / "blocked"); }));
    std::vector<std::future<std::string>> waiting;
    for (int id = 1; id <= 8; ++id) {
        waiting.push_back(std::async(std::launch::async, [&host, id] {
            return request(host.port(), "{\"cmd\":\"frame\",\"id\":" + std::to_string(id) + "}\n");
        }));
    }
    std::fclose(std::fopen((dir.path() / "release").string().c_str(), "w"));
    for (int id = 1; id <= 8; ++id) {
        const std::string reply = waiting[size_t(id - 1)].get();
        EXPECT_EQ(first_line(reply)["id"], id) << reply;
    }
    // And bursts of clients while it polls every millisecond.
    for (int round = 0; round < 3; ++round) expect_each_answered(host.port(), frame_requests(100 * round + 10, 24));
    EXPECT_EQ(request(host.port(), "quit\n"), "{\"id\":0,\"ok\":true}\n");
    EXPECT_EQ(host.result().exit_code, 0);
}

// The game program with its debug server on, running a made disc: a burst of
// clients beside a savestate save, each answered, and the save carried out.
TEST(DebugServerProcess, TheGameAnswersEveryClientOfABurstAndCarriesOutTheSave) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const uint16_t port = tcp_free_loopback_port();
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    auto game = std::async(std::launch::async, [&] {
        return Tamarind::test::run_game_program(dir.path(), {"--headless", "--disc", disc, "--debug-port",
                                                             std::to_string(port)},
                                                {"PSX_DEBUG_SERVER=1"});
    });
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        SocketHandle s = tcp_connect_loopback(port, 1000);
        if (s == kInvalidSocket) return false;
        socket_close(s);
        return true;
    }));
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> lines = frame_requests(100 * round + 10, 15);
        if (round == 0) lines.push_back("{\"cmd\":\"savestate\",\"id\":5,\"op\":\"save\",\"slot\":1}");
        expect_each_answered(port, lines);
    }
    // The save was answered once it was made.
    const json status = first_line(request(port, "{\"cmd\":\"savestate_status\",\"id\":6}\n"));
    EXPECT_EQ(status.value("pending", 1), 0) << status.dump();
    EXPECT_EQ(status["last_op"], "save") << status.dump();
    EXPECT_EQ(status["last_slot"], 1) << status.dump();
    EXPECT_EQ(status["last_ok"], 1) << status.dump();
    EXPECT_EQ(request(port, "quit\n"), "{\"id\":0,\"ok\":true}\n");
    const Tamarind::test::GameRun r = game.get();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A save answered ok is made: ten saves sent together and ten sent one
// after another, each after the previous answer, are all on disk when their
// answers come. Under a file-size limit (a full disk to the program) a save
// that cannot be written is answered with the reason, never ok.
TEST(DebugServerProcess, EverySaveAnsweredOkIsOnDiskAndAFailedOneSaysWhy) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const uint16_t port = tcp_free_loopback_port();
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    Tamarind::test::RunningGame game(dir.path(), {"--headless", "--disc", disc, "--debug-port", std::to_string(port)},
                                     {"PSX_DEBUG_SERVER=1"});
    ASSERT_NE(Tamarind::test::game_debug_request(port, "ping"), "") << game.output();
    const auto save_line = [](int id, int slot) {
        return "{\"cmd\":\"savestate\",\"id\":" + std::to_string(id) + ",\"op\":\"save\",\"slot\":" +
               std::to_string(slot) + "}\n";
    };
    int requested = 0, answered_ok = 0, on_disk = 0;
    // The file an ok answer names exists as the answer arrives.
    const auto check = [&](const std::string& reply, int id, int slot) {
        SCOPED_TRACE("save " + std::to_string(id) + " of slot " + std::to_string(slot));
        ASSERT_FALSE(reply.empty());
        const json answer = first_line(reply);
        EXPECT_EQ(answer.value("id", -1), id) << reply;
        ASSERT_EQ(answer.value("ok", false), true) << reply;
        ++answered_ok;
        EXPECT_EQ(answer.value("slot", -1), slot) << reply;
        const fs::path file = dir.path() / answer.value("path", "");
        EXPECT_TRUE(fs::is_regular_file(file) && fs::file_size(file) > 36) << file;
        on_disk += fs::is_regular_file(file) ? 1 : 0;
        fs::remove(file);
    };
    std::vector<std::future<std::string>> together;
    for (int k = 0; k < 10; ++k) {
        ++requested;
        together.push_back(std::async(std::launch::async, [&, k] { return request(port, save_line(k + 1, k)); }));
    }
    for (int k = 0; k < 10; ++k) check(together[size_t(k)].get(), k + 1, k);
    for (int k = 0; k < 10; ++k) {
        ++requested;
        check(request(port, save_line(k + 11, k)), k + 11, k);
    }
    std::printf("saves requested=%d answered ok=%d found on disk=%d\n", requested, answered_ok, on_disk);
    EXPECT_EQ(on_disk, 20);
    // A paused game reaches no point to save at: the save is given up with
    // the reason (not left holding the server), and the game can be resumed.
    EXPECT_EQ(first_line(request(port, "{\"cmd\":\"host_pause\",\"id\":40,\"on\":1}\n")).value("depth", 0), 1);
    EXPECT_EQ(first_line(request(port, save_line(41, 4))),
              json::parse(R"x({"id":41,"ok":false,"error":"savestate save failed: the game reached no point to save )x"
                          R"x(at within 10 s (is it paused?)"})x"));
    EXPECT_EQ(first_line(request(port, "{\"cmd\":\"host_pause\",\"id\":42,\"on\":0}\n")).value("depth", 1), 0);
    check(request(port, save_line(43, 4)), 43, 4);
    EXPECT_EQ(request(port, "quit\n"), "{\"id\":0,\"ok\":true}\n");
    EXPECT_TRUE(game.ended_within(60)) << game.output();

    // The same program on a disk that takes no file of a state's size.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;  // the program inherits it
    const uint16_t full_port = tcp_free_loopback_port();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    Tamarind::test::RunningGame full(dir.path(),
                                     {"--headless", "--disc", disc, "--debug-port", std::to_string(full_port)},
                                     {"PSX_DEBUG_SERVER=1"});
    const std::string pong = Tamarind::test::game_debug_request(full_port, "ping");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_NE(pong, "") << full.output();
    const json failed = first_line(request(full_port, save_line(30, 2)));
    EXPECT_EQ(failed, json::parse(R"({"id":30,"ok":false,"error":"savestate save failed: the state could not be )"
                                  R"(written: File too large"})"))
        << failed.dump();
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(e.path().extension() != ".pst" && name.find(".pst.tmp.") == std::string::npos)
            << "a state file or its temporary is left: " << e.path();
    }
    EXPECT_EQ(request(full_port, "quit\n"), "{\"id\":0,\"ok\":true}\n");
}

// Runs the program in a folder on a disc, sends the request and answers the
// status of the savestate it asked for once that is done, with everything
// the program wrote.
static json savestate_run_on(const fs::path& folder, const fs::path& disc, const std::string& line,
                             std::string* output) {
    const uint16_t port = tcp_free_loopback_port();
    Tamarind::test::RunningGame game(folder, {"--headless", "--disc", disc.string(), "--debug-port", std::to_string(port)},
                                     {"PSX_DEBUG_SERVER=1"});
    EXPECT_NE(Tamarind::test::game_debug_request(port, "ping"), "") << game.output();
    const json answer = first_line(request(port, line));
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    json status;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        status = first_line(request(port, "{\"cmd\":\"savestate_status\",\"id\":9}\n"));
        return status.value("generation", 0) >= 1 && status.value("pending", 1) == 0;
    })) << status.dump();
    EXPECT_EQ(request(port, "quit\n"), "{\"id\":0,\"ok\":true}\n");
    EXPECT_TRUE(game.ended_within(60));
    *output = game.output();
    return status;
}

// A state says which disc it was made on: the same program on a disc with
// another boot serial refuses it with the reason (the other disc's state
// would run the other disc's program here); its own disc loads it.
TEST(DebugServerProcess, AStateMadeOnAnotherDiscIsRefusedWithTheReason) {
    TempDir dir, other;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::NativeBootDisc& made_on = Tamarind::test::native_boot_disc("hello", {"FOREVER"});
    const std::string cnf = Tamarind::test::system_cnf("TEST_000.02");
    const fs::path another = Tamarind::test::make_boot_disc(
        other.path(), {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())}, {"TEST_000.02", made_on.exe}});
    const auto run_on = [&](const fs::path& disc, const std::string& line, std::string* output) {
        return savestate_run_on(dir.path(), disc, line, output);
    };
    const std::string save = "{\"cmd\":\"savestate\",\"id\":1,\"op\":\"save\",\"slot\":3}\n";
    const std::string load = "{\"cmd\":\"savestate\",\"id\":2,\"op\":\"load\",\"slot\":3}\n";
    std::string out;
    ASSERT_EQ(run_on(made_on.cue, save, &out).value("last_ok", 0), 1) << out;
    EXPECT_EQ(run_on(another, load, &out).value("last_ok", 1), 0) << out;
    EXPECT_NE(out.find("savestate: This state was made on another disc (TEST-00001), not on TEST-00002\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(run_on(made_on.cue, load, &out).value("last_ok", 0), 1) << out;
    EXPECT_NE(out.find("savestate: LOADED slot 3"), std::string::npos) << out;
}

// Discs without a boot serial and with the same tracks are told apart by
// their data: a state made on one is refused on the other with the reason,
// and loads on its own.
TEST(DebugServerProcess, AStateOfAnotherDiscWithoutASerialAndTheSameTracksIsRefused) {
    TempDir dir, one, two;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::NativeBootDisc& program = Tamarind::test::native_boot_disc("hello", {"FOREVER"});
    const std::string cnf = Tamarind::test::system_cnf("MAIN.EXE");
    std::vector<uint8_t> other_exe = program.exe;
    other_exe.back() ^= 0x5A;  // the padding of the last sector: the same program, another file
    const auto disc = [&](const fs::path& folder, const std::vector<uint8_t>& exe) {
        return Tamarind::test::make_boot_disc(folder,
                                              {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())}, {"MAIN.EXE", exe}});
    };
    const fs::path made_on = disc(one.path(), program.exe), another = disc(two.path(), other_exe);
    ASSERT_EQ(fs::file_size(made_on.parent_path() / "boot.bin"), fs::file_size(another.parent_path() / "boot.bin"));
    const auto run_on = [&](const fs::path& disc, const std::string& line, std::string* output) {
        return savestate_run_on(dir.path(), disc, line, output);
    };
    const std::string save = "{\"cmd\":\"savestate\",\"id\":1,\"op\":\"save\",\"slot\":4}\n";
    const std::string load = "{\"cmd\":\"savestate\",\"id\":2,\"op\":\"load\",\"slot\":4}\n";
    std::string out;
    ASSERT_EQ(run_on(made_on, save, &out).value("last_ok", 0), 1) << out;
    EXPECT_NE(out.find("hello from the guest"), std::string::npos) << out;
    EXPECT_EQ(run_on(another, load, &out).value("last_ok", 1), 0) << out;
    EXPECT_NE(out.find("savestate: This state was made on another disc without a boot serial: its tracks are the "
                       "same as this one's, its data is not\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(run_on(made_on, load, &out).value("last_ok", 0), 1) << out;
    EXPECT_NE(out.find("savestate: LOADED slot 4"), std::string::npos) << out;
}

// The game program with its debug server on, running the made disc that
// loops for ever, on a thread of the test; quit() ends it through the server.
class DebuggedGame {
public:
    explicit DebuggedGame(std::vector<std::string> env = {}) : port_(tcp_free_loopback_port()) {
        Tamarind::test::install_test_game_folder(dir_.path());
        env.push_back("PSX_DEBUG_SERVER=1");
        const std::vector<std::string> args = {"--headless", "--disc", boot().cue.string(), "--debug-port",
                                               std::to_string(port_)};
        run_ = std::async(std::launch::async,
                          [this, args, env] { return Tamarind::test::run_game_program(dir_.path(), args, env); });
    }
    static const Tamarind::test::NativeBootDisc& boot() {
        return Tamarind::test::native_boot_disc("hello", {"FOREVER"});
    }
    // The first line of the reply once the server answers one; empty while it
    // does not yet (or the game has gone).
    json ask(const std::string& line) const {
        const std::string reply = request(port_, line + "\n");
        if (reply.empty() || reply[0] != '{') return json::object();
        const json whole = json::parse(reply, nullptr, false);
        return whole.is_object() ? whole : first_line(reply);
    }
    // A test that stops early still ends the game.
    ~DebuggedGame() {
        if (run_.valid()) {
            request(port_, "quit\n");
            run_.wait();
        }
    }
    Tamarind::test::GameRun quit() {
        EXPECT_EQ(request(port_, "quit\n"), "{\"id\":0,\"ok\":true}\n");
        const Tamarind::test::GameRun r = run_.get();
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return r;
    }

private:
    TempDir dir_;
    uint16_t port_;
    std::future<Tamarind::test::GameRun> run_;
};

// Text translation's dispatch hook through the program's own start-up:
// with nothing to capture or apply the game's dispatches pass it by; with
// capture switched on by the environment every dispatch reaches it.
TEST(DebugServerProcess, TextTranslationSeesTheGamesDispatchesOnlyWhileItCaptures) {
    const auto calls_after_frames = [](DebuggedGame& game) {
        json frame;
        EXPECT_TRUE(Tamarind::test::wait_until([&] {
            frame = game.ask(R"({"cmd":"frame_fingerprint","id":1,"count":1})");
            return frame.value("total", 0) > 30;
        })) << frame.dump();
        const json x = game.ask(R"({"cmd":"xlate","id":2,"sub":"stats"})");
        EXPECT_TRUE(x.contains("xlate") && x["xlate"].is_object()) << x.dump();
        return x.contains("xlate") && x["xlate"].is_object() ? x["xlate"].value("calls", -1) : -1;
    };
    {
        DebuggedGame quiet;
        EXPECT_EQ(calls_after_frames(quiet), 0);
        quiet.quit();
    }
    DebuggedGame capturing({"PSX_XLATE_CAPTURE=1"});
    EXPECT_GT(calls_after_frames(capturing), 0);
    capturing.quit();
}

// The game's own stores reach the write traces from its start-up on: the
// frame fingerprint counts them, the all-writes ring holds them, and a range
// a client arms records them with the storing PC.
TEST(DebugServerProcess, TheGamesStoresReachTheWriteTraces) {
    DebuggedGame game;
    json fp;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        fp = game.ask(R"({"cmd":"frame_fingerprint","id":1,"count":1})");
        return fp.value("total", 0) > 0 && !fp["entries"].empty() && fp["entries"][0].value("wc", 0) > 0;
    })) << fp.dump();
    EXPECT_GT(game.ask(R"({"cmd":"wtrace_all_stats","id":2})").value("total", 0), 0);
    EXPECT_EQ(game.ask(R"({"cmd":"wtrace_range","id":3,"lo":"0x0","hi":"0x200000"})").value("ok", false), true);
    json dump;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        dump = game.ask(R"({"cmd":"wtrace_dump","id":4,"newest":1,"count":1})");
        return dump.value("emitted", 0) == 1;
    })) << dump.dump();
    if (dump.value("emitted", 0) == 1) {
        EXPECT_NE(dump["entries"][0]["pc"], "0x00000000") << dump.dump();
    }
    game.quit();
}

// Function-trace targets armed from the environment when the server starts:
// the game's entry is armed and traced when the game dispatches it; a token
// with a sign is no number, so it turns on no record of every call.
TEST(DebugServerProcess, FunctionTraceTargetsFromTheEnvironmentTraceTheGamesEntry) {
    char entry[16];
    std::snprintf(entry, sizeof entry, "0x%08X", DebuggedGame::boot().program.entry);
    DebuggedGame game({std::string("PSX_FNTRACE_ARM=") + entry + ", +0xFFFFFFFF"});
    json armed;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        armed = game.ask(R"({"cmd":"fntrace_armed","id":1})");
        return armed.contains("count");
    })) << armed.dump();
    EXPECT_EQ(armed.value("count", 0), 1) << armed.dump();
    if (armed.contains("targets") && armed["targets"].size() == 1) {
        EXPECT_EQ(armed["targets"][0], entry);
    }
    json dump;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        dump = game.ask(R"({"cmd":"fntrace_dump","id":2,"count":64})");
        return dump.value("total", 0) > 0;
    })) << dump.dump();
    for (const json& e : dump.value("entries", json::array())) EXPECT_EQ(e.value("target", ""), entry) << dump.dump();
    game.quit();
}

// PSX_FNTRACE_ALL switches on the record of every call, "0..." does not.
TEST(DebugServerProcess, TheRecordOfEveryCallIsSwitchedFromTheEnvironment) {
    const auto traced_targets = [](const std::string& value) {
        DebuggedGame game({"PSX_FNTRACE_ALL=" + value});
        json frame;
        EXPECT_TRUE(Tamarind::test::wait_until([&] {
            frame = game.ask(R"({"cmd":"frame_fingerprint","id":1,"count":1})");
            return frame.value("total", 0) > 2;
        })) << frame.dump();
        const json dump = game.ask(R"({"cmd":"fntrace_dump","id":2,"count":16})");
        game.quit();
        return dump.value("total", -1);
    };
    EXPECT_GT(traced_targets("1"), 16);
    EXPECT_EQ(traced_targets("0x"), 0);
}

// A cycle watch armed from the environment at start sees the game arrive at
// its entry point once, then disarms itself.
TEST(DebugServerProcess, ACycleWatchArmedAtStartSeesTheGameArrive) {
    char entry[16];
    std::snprintf(entry, sizeof entry, "0x%08X", DebuggedGame::boot().program.entry);
    DebuggedGame game({std::string("PSX_CYC_WATCH=") + entry, "PSX_CYC_WATCH_N=1"});
    json watch;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        watch = game.ask(R"({"cmd":"cyc_watch_dump","id":1})");
        return watch.value("hits", 0) == 1;
    })) << watch.dump();
    EXPECT_EQ(watch.value("armed", 1), 0) << watch.dump();
    EXPECT_EQ(watch.value("anchor", ""), entry) << watch.dump();
    const Tamarind::test::GameRun r = game.quit();
    char armed[96];
    std::snprintf(armed, sizeof armed, "tamarind: cyc_watch armed from boot pc=%s end=0x00000000 n=1\n", entry);
    EXPECT_NE(r.out.find(armed), std::string::npos) << r.out;
}

// A parity trace armed at start with the game's entry point as its trigger
// freezes when the game's own dispatch reaches it: the last record is that
// dispatch, with the entry as its target, kept as the trigger.
TEST(DebugServerProcess, AParityTraceFreezesWhenTheGameDispatchesItsTrigger) {
    char entry[16];
    std::snprintf(entry, sizeof entry, "0x%08X", DebuggedGame::boot().program.entry);
    DebuggedGame game({"PSX_PARITY_TRACE=1", "PSX_PARITY_TCB=0", std::string("PSX_PARITY_TRIGGER=") + entry});
    json ctl;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        ctl = game.ask(R"({"cmd":"parity_ctl","id":1})");
        return ctl.value("frozen", 0) == 1;
    })) << ctl.dump();
    const json dump = game.ask(R"({"cmd":"parity_dump","id":2,"count":1})");
    ASSERT_EQ(dump.value("emitted", 0), 1) << dump.dump();
    EXPECT_EQ(dump["entries"][0]["kind"], "trigger") << dump.dump();
    EXPECT_EQ(dump["entries"][0]["target"], entry) << dump.dump();
    EXPECT_EQ(dump["entries"][0]["pc"], entry) << dump.dump();
    EXPECT_EQ(game.ask(R"({"cmd":"parity_ctl","id":3})")["total"], ctl["total"]) << "nothing recorded once frozen";
    game.quit();
}

// The phase sampler starts with the debug server of the game program and
// counts, once a millisecond, what the emulation thread is running.
TEST(DebugServerProcess, ThePhaseSamplerRunsBesideTheGame) {
    DebuggedGame game;
    json profile;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        profile = game.ask(R"({"cmd":"phase_profile","id":1,"window":62})");
        return profile.value("samples", 0) > 0;
    })) << profile.dump();
    EXPECT_GE(profile.value("samples_total", 0), profile.value("samples", 0)) << profile.dump();
    game.quit();
}

// The host sampler started with the game takes samples of its emulation
// thread (its ring storage is taken at the first sample) and the profile
// bins them by the program's own code.
TEST(DebugServerProcess, TheHostSamplerSamplesTheEmulationThread) {
    DebuggedGame game;
    json profile;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        profile = game.ask(R"({"cmd":"host_profile","id":2,"top":8})");
        return profile.value("samples", 0) >= 50;
    })) << profile.dump();
    EXPECT_EQ(profile["supported"], 1) << profile.dump();
    EXPECT_GE(profile.value("seq", 0), profile.value("samples", 0));
    ASSERT_TRUE(profile["top"].is_array());
    EXPECT_FALSE(profile["top"].empty()) << "samples land in the program's code";
    game.quit();
}

// The game program, headless on the made disc that draws for ever, with its
// debug server on; quit() ends it through the server and answers its status.
class GameWithServer {
public:
    // A windowed game needs the X server of the environment given; prepare
    // adds files to the folder before the program starts.
    explicit GameWithServer(const std::vector<std::string>& env = {}, bool windowed = false,
                            const std::function<void(const fs::path&)>& prepare = {})
        : port_(tcp_free_loopback_port()), boot_(Tamarind::test::native_boot_disc("hello", {"FOREVER"})) {
        Tamarind::test::install_test_game_folder(dir_.path());
        if (prepare) prepare(dir_.path());
        std::vector<std::string> e{"PSX_DEBUG_SERVER=1"};
        e.insert(e.end(), env.begin(), env.end());
        std::vector<std::string> args{"--disc", boot_.cue.string(), "--debug-port", std::to_string(port_)};
        args.insert(args.begin(), windowed ? "--no-launcher" : "--headless");
        game_ = std::async(std::launch::async,
                           [this, e, args] { return Tamarind::test::run_game_program(dir_.path(), args, e); });
    }
    ~GameWithServer() {
        if (game_.valid()) {
            request(port_, "quit\n");
            game_.wait();
        }
    }
    uint16_t port() const { return port_; }
    const fs::path& dir() const { return dir_.path(); }
    const Tamarind::test::NativeBootDisc& boot() const { return boot_; }
    // The first request waits until the server takes connections.
    json first(const std::string& line) { return json::parse(Tamarind::test::game_debug_request(port_, line)); }
    json ask(const std::string& line) { return first_line(request(port_, line + "\n")); }
    Tamarind::test::GameRun quit() {
        EXPECT_EQ(request(port_, "quit\n"), "{\"id\":0,\"ok\":true}\n");
        return game_.get();
    }
    // The run of a game that ends by itself.
    Tamarind::test::GameRun ended() { return game_.get(); }

private:
    TempDir dir_;
    uint16_t port_;
    const Tamarind::test::NativeBootDisc& boot_;
    std::future<Tamarind::test::GameRun> game_;
};

// The host frame of the game records every frame into the frame history:
// the registers, and the bytes of each snapshot window as they stood then.
TEST(DebugServerProcess, TheGameRecordsEachFrameIntoTheHistory) {
    GameWithServer game;
    const uint16_t port = game.port();
    const auto& boot = game.boot();
    char window[64];
    std::snprintf(window, sizeof window, R"({"cmd":"set_snapshot","id":2,"slot":1,"addr":"0x%08X"})",
                  boot.program.load);
    const json set = game.first(window);
    EXPECT_EQ(set["ok"], true) << set.dump();
    json history, frame;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        history = first_line(request(port, "{\"cmd\":\"history\",\"id\":3}\n"));
        return history.value("count", 0) >= 2;
    })) << history.dump();
    const uint64_t newest = history["newest"];
    EXPECT_EQ(history["oldest"], 0);
    frame = first_line(request(port, "{\"cmd\":\"get_frame\",\"id\":4,\"frame\":" + std::to_string(newest) + "}\n"));
    EXPECT_EQ(frame["ok"], true) << frame.dump();
    EXPECT_EQ(frame["frame"], newest);
    EXPECT_EQ(frame["gpr"].size(), 32u);
    EXPECT_EQ(frame["gpr"][0], "0x00000000");
    // The program's own first bytes, as read now and as the window kept them.
    std::snprintf(window, sizeof window, R"("addr":"0x%08X","len":16)", boot.program.load);
    const json live = first_line(request(port, std::string("{\"cmd\":\"read_ram\",\"id\":5,") + window + "}\n"));
    const json kept = first_line(request(
        port, "{\"cmd\":\"read_frame_ram\",\"id\":6,\"frame\":" + std::to_string(newest) + "," + window + "}\n"));
    EXPECT_EQ(kept["ok"], true) << kept.dump();
    EXPECT_EQ(kept["hex"], live["hex"]) << kept.dump();
    EXPECT_NE(kept["hex"], "00000000000000000000000000000000");
    const json ranges = first_line(request(port, "{\"cmd\":\"frame_range\",\"id\":7,\"start\":" +
                                                     std::to_string(newest - 1) + ",\"end\":" +
                                                     std::to_string(newest) + "}\n"));
    ASSERT_EQ(ranges["frames"].size(), 2u) << ranges.dump();
    EXPECT_FALSE(ranges["frames"][1].contains("available")) << ranges.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// Waits until the disc is in the drive again (the lid closed), and expects
// the drive's trace to hold the lid's opening ('O' with its 67,737,600
// cycles) and its close ('w', which has no name of its own in the dump;
// with close_stat >= 0 only a close with that status counts) 119 or 120
// frames apart. Answers the drive's state once the disc is back.
json expect_lid_closed_about_120_frames_after_it_opened(GameWithServer& game, int close_stat) {
    json state;
    EXPECT_TRUE(Tamarind::test::wait_until(
        [&] {
            state = game.ask(R"({"cmd":"cdrom_state","id":3})");
            return state.value("has_disc", 0) == 1;
        },
        120.0, std::chrono::milliseconds(20)))
        << state.dump();
    const json trace = game.ask(R"({"cmd":"cdrom_trace_dump","id":4,"count":4096})");
    int64_t opened = -1, closed = -1;
    for (const json& e : trace["entries"]) {
        if (e["kind"] == "overwrite" && e["val"] == "0x04099800") opened = e["frame"].get<int64_t>();
        else if (opened >= 0 && closed < 0 && e["kind"] == "unknown" && e["val"] == "0x00000001" &&
                 (close_stat < 0 || e["stat"] == close_stat))
            closed = e["frame"];
    }
    EXPECT_GE(opened, 0) << trace.dump();
    EXPECT_GE(closed, 0) << trace.dump();
    if (opened >= 0 && closed >= 0) {
        EXPECT_GE(closed - opened, 119) << trace.dump();
        EXPECT_LE(closed - opened, 120) << trace.dump();
    }
    return state;
}

// A reinsert asked of the running game opens the lid: the drive is empty
// until the lid closes onto the same disc two seconds of guest time later
// (the drive's trace holds both moments with their frames: about 120
// frames apart), with the motor on.
TEST(DebugServerProcess, AReinsertLeavesTheDriveEmptyUntilTheLidClosesTwoGuestSecondsLater) {
    GameWithServer game;
    const json reinsert = game.first(R"({"cmd":"cd_reinsert","id":2})");
    EXPECT_EQ(reinsert["ok"], true) << reinsert.dump();
    EXPECT_EQ(reinsert["has_disc"], false) << reinsert.dump();
    const json state = expect_lid_closed_about_120_frames_after_it_opened(game, -1);
    EXPECT_EQ(state["stat"].get<int>() & 0x02, 0x02) << state.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A disc change asked of a running two-disc game opens the lid, mounts the
// second disc and closes the lid on it 120 frames of guest time later.
TEST(DebugServerProcess, ADiscChangeMountsTheOtherDiscBehindATwoSecondLidCycle) {
    const auto two_discs = [](const fs::path& dir) {
        const fs::path cue = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue;
        fs::copy_file(cue.parent_path() / "boot.bin", dir / "data.bin", fs::copy_options::overwrite_existing);
        const std::string sheet = "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
        Tamarind::test::write_file(dir / "one.cue", sheet);
        Tamarind::test::write_file(dir / "two.cue", sheet + "  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n");
        Tamarind::test::write_file(dir / "game.toml", Tamarind::test::minimal_game("discs = [\"one.cue\", \"two.cue\"]", "bios_config = \"bios.toml\""));
    };
    GameWithServer game({}, false, two_discs);
    const json listed = game.first(R"({"cmd":"disc_select","id":1})");
    ASSERT_EQ(listed["ok"], true) << listed.dump();
    ASSERT_EQ(listed["count"], 2) << listed.dump();
    const json changed = game.ask(R"({"cmd":"disc_select","id":2,"n":2})");
    EXPECT_EQ(changed["ok"], true) << changed.dump();
    EXPECT_EQ(changed["selected"], 2) << changed.dump();
    EXPECT_EQ(changed["has_disc"], false) << "the lid is open" << changed.dump();
    EXPECT_EQ(changed["tracks"], 2) << changed.dump();
    expect_lid_closed_about_120_frames_after_it_opened(game, 18);
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A savestate loaded in the running game arms the drive's post-load boost,
// which the post-load probe reports.
TEST(DebugServerProcess, LoadingAStateArmsTheDrivesPostLoadBoost) {
    GameWithServer game({"PSX_POST_LOAD_PROBE=1"});
    const json saved = game.first(R"({"cmd":"savestate","id":1,"op":"save","slot":1})");
    ASSERT_EQ(saved["ok"], true) << saved.dump();
    json status;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        status = game.ask(R"({"cmd":"savestate_status","id":2})");
        return status.value("pending", 1) == 0 && status["last_op"] == "save";
    })) << status.dump();
    ASSERT_EQ(status["last_ok"], 1) << status.dump();
    const json loaded = game.ask(R"({"cmd":"savestate","id":3,"op":"load","slot":1})");
    ASSERT_EQ(loaded["ok"], true) << loaded.dump();
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        status = game.ask(R"({"cmd":"savestate_status","id":4})");
        return status.value("pending", 1) == 0 && status["last_op"] == "load";
    })) << status.dump();
    EXPECT_EQ(status["last_ok"], 1) << status.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("cdrom: savestate boost armed for 180 vblanks (delay cap 4096)\n"), std::string::npos)
        << r.err;
}

// The overlay loader's texts answer in the running game (a game without
// shards: empty lists, its opening and closing in place), and its register
// fingerprint log is written into the diagnostics folder (no call logged:
// an empty list), while a request naming a path elsewhere is refused.
TEST(DebugServerProcess, TheOverlayLoadersTextsAndFingerprintFileAnswerInTheRunningGame) {
    GameWithServer game({"PSX_OVERLAY_FP_LOG=1"});
    const json candidates = game.first(R"({"cmd":"overlay_candidates","id":1})");
    ASSERT_EQ(candidates["ok"], true) << candidates.dump();
    EXPECT_TRUE(candidates["candidates"].is_array() && candidates["candidates"].empty()) << candidates.dump();
    const json ring = game.ask(R"({"cmd":"overlay_native_ring","id":2})");
    EXPECT_TRUE(ring["ring"]["recent"].is_array()) << ring.dump();
    const json shadow = game.ask(R"({"cmd":"overlay_shadow_dump","id":3})");
    EXPECT_EQ(shadow["shadow"]["shadow_calls"], 0) << shadow.dump();
    const json detail = game.ask(R"({"cmd":"overlay_shadow_detail","id":4})");
    EXPECT_EQ(detail["detail"]["captured"], 0) << detail.dump();
    const json fp = game.ask(R"({"cmd":"overlay_fp_dump","id":5,"path":"fp.json"})");
    EXPECT_EQ(fp["entries"], 0) << fp.dump();
    const json elsewhere = game.ask(R"({"cmd":"overlay_fp_dump","id":6,"path":"../fp.json"})");
    EXPECT_EQ(elsewhere["ok"], false) << elsewhere.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(game.dir() / "fp.json"), "[]\n");
}

// The shadow diff switched on from the environment is on in the running
// game that keeps the cache of compiled code (the loader reads its switches
// when it starts), and the server turns it off and on again.
TEST(DebugServerProcess, TheShadowDiffIsSwitchedFromTheEnvironmentAndTheServer) {
    GameWithServer game({"PSX_OVERLAY_DIFF=1", "PSX_OVERLAY_DIFF_ADDR=0x80100000"}, false, [](const fs::path& d) {
        Tamarind::test::install_test_game_folder(d, "[runtime]\noverlay_cache = true\n");
    });
    const json on = game.first(R"({"cmd":"overlay_shadow_dump","id":1})");
    EXPECT_EQ(on["shadow"]["diff_mode"], 1) << on.dump();
    EXPECT_EQ(game.ask(R"({"cmd":"overlay_diff_off","id":2})")["diff_mode"], 0);
    EXPECT_EQ(game.ask(R"({"cmd":"overlay_shadow_dump","id":3})")["shadow"]["diff_mode"], 0);
    EXPECT_EQ(game.ask(R"({"cmd":"overlay_diff_on","id":4})")["diff_mode"], 1);
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The server's rescan reaches the running game's overlay loader, which a
// game keeping the cache of compiled code starts.
TEST(DebugServerProcess, TheServersRescanReachesTheRunningLoader) {
    GameWithServer game({}, false, [](const fs::path& d) {
        Tamarind::test::install_test_game_folder(d, "[runtime]\noverlay_cache = true\n");
    });
    const json status = game.first(R"({"cmd":"overlay_loader_status","id":1})");
    EXPECT_EQ(status["active"], 1) << status.dump();
    EXPECT_EQ(game.ask(R"({"cmd":"overlay_rescan","id":2})")["ok"], true);
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The running game's loader scans the cache beside the program at start:
// with the inventory asked for it lists what it indexed, and with nothing
// indexed but shards under another code generator's folder it says so.
TEST(DebugServerProcess, TheLoaderScansTheCacheBesideTheProgramAtStart) {
    GameWithServer game({"PSX_OVERLAY_CACHE_INVENTORY=1"}, false, [](const fs::path& d) {
        Tamarind::test::install_test_game_folder(d, "[runtime]\noverlay_cache = true\n");
        const fs::path other = d / "cache" / "gcc" / PSX_DYNLIB_ARCH_TAG / "cg18_00000000_gc00000000_f4";
        fs::create_directories(other);
        std::ofstream(other / ("00010000_00000001" PSX_DYNLIB_EXTENSION)).put('\n');
    });
    const json status = game.first(R"({"cmd":"overlay_loader_status","id":1})");
    EXPECT_EQ(status["active"], 1) << status.dump();
    const std::string msg = status.value("last_msg", "");
    EXPECT_EQ(msg.rfind("*** OVERLAY CACHE HASH MISMATCH: this build reads gcc/cg19_", 0), 0u) << status.dump();
    EXPECT_NE(msg.find(" but shards exist under gcc/cg18_00000000_gc00000000_f4."), std::string::npos) << msg;
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("overlay cache scan: 0 shared library file(s) indexed [arch=" PSX_DYNLIB_ARCH_TAG "]\n"),
              std::string::npos)
        << r.err;
}

// The overlay worker starts the loader once; building the machine after the
// worker's join leaves it alone. A second start would scan the cache again on
// the main thread and empty the range index of the shards already loaded.
TEST(DebugServerProcess, TheLoaderStartsOnceWhenTheOverlayWorkerRan) {
    GameWithServer game({"PSX_OVERLAY_CACHE_INVENTORY=1"}, false, [](const fs::path& d) {
        Tamarind::test::install_test_game_folder(d, "[runtime]\noverlay_cache = true\n");
    });
    const json status = game.first(R"({"cmd":"overlay_loader_status","id":1})");
    EXPECT_EQ(status["active"], 1) << status.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    size_t scans = 0;
    for (size_t at = r.err.find("overlay cache scan: "); at != std::string::npos;
         at = r.err.find("overlay cache scan: ", at + 1)) {
        ++scans;
    }
    EXPECT_EQ(scans, 1u) << r.err;
}

// The host frame of the game records its headroom counters once a frame,
// before the frame counter moves on: consecutive records name consecutive
// frames, and the game's own dispatches show in them.
TEST(DebugServerProcess, TheGameRecordsItsHeadroomCountersEachFrame) {
    GameWithServer game;
    const json first = game.first(R"({"cmd":"hr_counters","id":2})");
    ASSERT_EQ(first["ok"], true) << first.dump();
    json r;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        r = game.ask(R"({"cmd":"hr_counters","id":3,"frames":3})");
        return r.value("seq", 0) >= 4 && r["history"].size() == 3u;
    })) << r.dump();
    const json& h = r["history"];
    const std::vector<std::string> fields = r["fields"];
    const size_t dispatch = std::find(fields.begin(), fields.end(), "dispatch") - fields.begin();
    ASSERT_LT(dispatch, fields.size());
    uint64_t dispatches = 0;
    for (size_t k = 0; k < h.size(); ++k) {
        EXPECT_EQ(h[k]["counts"].size(), 120u);
        if (k == 0) continue;
        EXPECT_EQ(h[k]["seq"].get<uint64_t>(), h[k - 1]["seq"].get<uint64_t>() + 1) << r.dump();
        EXPECT_EQ(h[k]["frame"].get<uint64_t>(), h[k - 1]["frame"].get<uint64_t>() + 1) << r.dump();
        EXPECT_GT(h[k]["cycles"].get<uint64_t>(), h[k - 1]["cycles"].get<uint64_t>()) << r.dump();
        dispatches += h[k]["counts"][dispatch].get<uint64_t>();
    }
    EXPECT_GT(dispatches, 0u) << r.dump();
    const Tamarind::test::GameRun run = game.quit();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// PSX_DUMP_AT_FRAME asks the freeze heartbeat of the game program for one
// dump of kind "requested" once the frame counter has reached that frame;
// the heartbeat file reports the request and the dump done. Dumps go into
// the diagnostics folder, which keeps the newest 8 of them and every other
// file.
TEST(DebugServerProcess, ADumpRequestedAtAFrameIsWrittenOnceTheFrameArrives) {
    auto old_dump = [](int i) { return "psx_freeze_dump_psx-runtime_" + std::to_string(1000 + i) + "_0.json"; };
    GameWithServer game({"PSX_DUMP_AT_FRAME=30"}, false, [&](const fs::path& dir) {
        fs::create_directories(dir / "diagnostics");
        for (int i = 0; i < 9; ++i) Tamarind::test::write_file(dir / "diagnostics" / old_dump(i), "{}");
        Tamarind::test::write_file(dir / "diagnostics" / "notes.txt", "mine");
    });
    auto requested_dumps = [&] {
        std::vector<json> dumps;
        for (const fs::path& e : freeze_dumps(game.dir())) {
            const json d = parsed(e);
            if (d.value("wedge_kind_name", "") == "requested") dumps.push_back(d);
        }
        return dumps;
    };
    json heartbeat;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        heartbeat = parsed(game.dir() / "psx_freeze_heartbeat.json");
        return heartbeat.value("requested_dumps", 0) == 1 && requested_dumps().size() == 1;
    })) << heartbeat.dump();
    EXPECT_EQ(heartbeat["requested_dump_frame"], 30);
    const json dump = requested_dumps().front();
    EXPECT_EQ(dump["wedge_kind"], 6);
    EXPECT_GE(dump["frame_count"].get<uint64_t>(), 30u);
    EXPECT_TRUE(dump["main_stack"].empty());
    EXPECT_TRUE(dump["main_stack_samples"].empty());
    EXPECT_EQ(freeze_dumps(game.dir()).size(), 8u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(fs::exists(game.dir() / "diagnostics" / old_dump(i)), i >= 2) << i;
    EXPECT_TRUE(fs::exists(game.dir() / "diagnostics" / "notes.txt"));
    for (const auto& e : fs::directory_iterator(game.dir()))
        EXPECT_NE(e.path().filename().string().rfind("psx_freeze_dump_", 0), 0u) << "none beside the program";
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The screenshot commands of the game program write the displayed picture
// into its folder (the diagnostics folder), refuse a name with a folder part
// as a file that cannot be opened, and say that a headless run presents
// nothing to take a present shot from.
TEST(DebugServerProcess, ScreenshotsOfTheGameLandInItsFolder) {
    GameWithServer game;
    json shot = game.first(R"({"cmd":"screenshot","id":1})");
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        if (shot.value("ok", false)) return true;
        shot = game.ask(R"({"cmd":"screenshot","id":1})");
        return shot.value("ok", false);
    })) << shot.dump();
    EXPECT_EQ(shot["path"], "psx_screenshot.png");
    EXPECT_GT(shot.value("width", 0), 0);
    EXPECT_GT(fs::file_size(game.dir() / "psx_screenshot.png"), 0u);
    const json band = game.ask(R"({"cmd":"dump_buffer","id":2,"y":400,"path":"band.png"})");
    EXPECT_EQ(band["y"], 400) << band.dump();
    EXPECT_TRUE(fs::exists(game.dir() / "band.png"));
    const json refused = game.ask(R"({"cmd":"screenshot_file","id":3,"path":"sub/x.png"})");
    EXPECT_EQ(refused["error"], "file name must be a bare name without a folder part") << refused.dump();
    EXPECT_EQ(game.ask(R"({"cmd":"present_shot","id":4})")["error"],
              "present_shot unavailable (headless, or the Vulkan backend which has no present readback)");
    // The made disc's game draws no wide frame: the wide picture is refused
    // before a file is made.
    EXPECT_EQ(game.ask(R"({"cmd":"wide_shot","id":5,"path":"wide.png"})")["error"],
              "native-wide not engaged (extra=0; need a wide game frame)");
    EXPECT_FALSE(fs::exists(game.dir() / "wide.png"));
    // A pipe at the picture's name is neither opened nor replaced.
    ASSERT_EQ(mkfifo((game.dir() / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(game.ask(R"({"cmd":"screenshot_file","id":6,"path":"pipe.png"})")["error"],
              "target exists and is not a regular file");
    EXPECT_TRUE(fs::is_fifo(game.dir() / "pipe.png"));
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// Numbers of every form, in any key and at any depth, reach the game's
// server: one that no reader can take as it stands (past what a double holds,
// past 64 bits, a fraction or exponent where a whole number is read, an id
// its reply cannot echo) is refused with the reason and runs nothing; the
// rest are taken, each within its range. The game answers every one and
// lives.
TEST(DebugServerProcess, OddNumbersInAnyKeyAreAnsweredAndNeverEndTheGame) {
    GameWithServer game;
    ASSERT_EQ(game.first(R"({"cmd":"frame","id":1})")["id"], 1);
    const auto refused = [](const std::string& why) {
        return json{{"id", 0}, {"ok", false}, {"error", why}};
    };
    const std::string too_large = "request holds a number too large for any reader";
    const struct {
        const char* line;
        std::string why;
    } refusals[] = {
        {R"({"cmd":"frame","id":1e400})", too_large},
        {R"({"cmd":"frame","id":-1e400})", too_large},
        {R"({"cmd":"frame","id":2,"pad":{"deep":[0,{"x":1E+999}]}})", too_large},
        {R"({"cmd":"frame","id":2,"x":0.1e-99999})", "\"x\" takes a whole number"},
        {R"({"cmd":"frame","id":3,"frames":123456789012345678901234567890})", "\"frames\" is out of range"},
        {R"({"cmd":"frame","id":3,"n":-9223372036854775809})", "\"n\" is out of range"},
        {R"({"cmd":"read_ram","id":4,"addr":"0x80010000","len":1.5})", "\"len\" takes a whole number"},
        {R"({"cmd":"read_ram","id":4,"addr":"0x80010000","len":4e0})", "\"len\" takes a whole number"},
        {R"({"cmd":"frame","id":5,"opts":{"frames":[1,2E3]}})", "\"frames\" takes a whole number"},
        {R"({"cmd":"frame","id":-1})", "\"id\" is out of range"},
        {R"({"cmd":"frame","id":2147483648})", "\"id\" is out of range"},
        {R"({"cmd":"frame","id":7.5})", "\"id\" takes a whole number"},
        {R"({"cmd":"pgxp","id":6,"tolerance":1e39})", "\"tolerance\" is out of range"},
    };
    for (const auto& c : refusals) EXPECT_EQ(game.ask(c.line), refused(c.why)) << c.line;
    // Taken: the largest id, a fraction where one is read, numbers past a
    // key's range that its command answers within the range.
    EXPECT_EQ(game.ask(R"({"cmd":"frame","id":2147483647})")["id"], 2147483647);
    EXPECT_EQ(game.ask(R"({"cmd":"frame","id":0,"x":-9223372036854775808,"y":18446744073709551615})")["ok"], true);
    const json tolerance = game.ask(R"({"cmd":"pgxp","id":8,"tolerance":0.25e1})");
    EXPECT_DOUBLE_EQ(tolerance.value("tolerance", 0.0), 2.5) << tolerance.dump();
    // A string too large for a float sets nothing (its reply stays JSON).
    const json kept = game.ask(R"({"cmd":"pgxp","id":9,"tolerance":"1e39"})");
    EXPECT_DOUBLE_EQ(kept.value("tolerance", 0.0), 2.5) << kept.dump();
    // An address past 32 bits names no address (cut to 32 bits it would name
    // another); a length past the range is held to the memory's size.
    EXPECT_EQ(game.ask(R"({"cmd":"read_ram","id":10,"addr":"0x180010000","len":4})")["error"], "missing addr");
    EXPECT_EQ(game.ask(R"({"cmd":"read_ram","id":10,"addr":"99999999999999999999","len":4})")["error"],
              "missing addr");
    const json short_read = game.ask(R"({"cmd":"read_ram","id":11,"addr":"0x80010000","len":-5})");
    EXPECT_EQ(short_read.value("len", 0), 1) << short_read.dump();
    EXPECT_EQ(game.ask(R"({"cmd":"frame","id":12})")["id"], 12) << "the game still answers";
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// Every command that writes a file answers a name it may not use with the
// reason the name was refused, as the writers that check it first do, and
// writes nothing; a file that merely cannot be opened keeps its own text.
TEST(DebugServerProcess, FileWritersSayWhyANameIsRefused) {
    GameWithServer game;
    // The screenshot needs a picture on the display first.
    json shot = game.first(R"({"cmd":"screenshot_file","id":1,"path":"first.png"})");
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        if (shot.value("ok", false)) return true;
        shot = game.ask(R"({"cmd":"screenshot_file","id":1,"path":"first.png"})");
        return shot.value("ok", false);
    })) << shot.dump();
    struct Name {
        const char* path;
        const char* reason;
    };
    const Name names[] = {{"sub/x.out", "file name must be a bare name without a folder part"},
                          {"..", "file name must be a bare name"}};
    const char* commands[] = {"screenshot_file", "dirty_insn_dump_file", "dirty_block_dump_file", "audio_wav",
                              "hr_profile_dump",  "gcp_ring"};
    for (const char* cmd : commands) {
        for (const Name& n : names) {
            SCOPED_TRACE(std::string(cmd) + " " + n.path);
            const json reply =
                game.ask(std::string(R"({"cmd":")") + cmd + R"(","id":2,"path":")" + n.path + R"("})");
            EXPECT_FALSE(reply.value("ok", true)) << reply.dump();
            EXPECT_EQ(reply.value("error", ""), n.reason) << reply.dump();
        }
    }
    EXPECT_FALSE(fs::exists(game.dir() / "sub"));
    // A good name still gives the file.
    const json dumped = game.ask(R"({"cmd":"dirty_insn_dump_file","id":3,"path":"insn.json"})");
    EXPECT_EQ(dumped.value("file", ""), "insn.json") << dumped.dump();
    EXPECT_TRUE(fs::exists(game.dir() / "insn.json"));
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The game a test started in dir: the process running the program installed
// there, with dir as its current folder.
int process_in(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code cwd_ec, exe_ec;
        if (fs::read_symlink(e.path() / "cwd", cwd_ec) == dir &&
            fs::read_symlink(e.path() / "exe", exe_ec) == dir / "Ruckus_Zovirarodu") {
            return std::stoi(name);
        }
    }
    return 0;
}

// Busy loops on one processor, at the highest weight the test may give them
// (nice -20 where it is allowed), until the object ends. A thread at
// SCHED_IDLE beside them still gets its weight's share (3 against 1024 for
// each loop at nice 0, 88761 at nice -20), and it gets it as whole slices
// of a few milliseconds; a headless frame costs a fraction of one, and a
// held-back game makes up its missed frames back to back, so one loop gave
// it about twenty frames a second, too many for the watchdog's window to see
// stalled frames. Four loops at nice -20 leave it about one slice every
// few minutes; four at nice 0, about one every four seconds. Other work on
// that processor only shrinks its share further.
class ProcessorHog {
public:
    explicit ProcessorHog(int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        for (int i = 0; i < 4; ++i) {
            loops_.emplace_back([this, one] {
                sched_setaffinity(0, sizeof one, &one);
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20);
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~ProcessorHog() {
        stop_ = true;
        for (std::thread& t : loops_) t.join();
    }
    ProcessorHog(const ProcessorHog&) = delete;
    ProcessorHog& operator=(const ProcessorHog&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

// A machine too busy to give the game's emulation thread a processor is no
// frozen game: with the thread held back by busy loops on its processor,
// the frames stall, the watchdog says the machine is busy, and no freeze
// dump is written.
TEST(DebugServerProcess, ABusyMachineIsNoFreeze) {
    GameWithServer game;
    const fs::path heartbeat = game.dir() / "psx_freeze_heartbeat.json";
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return parsed(heartbeat).value("frame_count", 0) > 30; }, 120.0,
                                           std::chrono::milliseconds(20)));
    const int pid = process_in(game.dir());
    ASSERT_GT(pid, 0);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = CPU_SETSIZE - 1;
    while (cpu > 0 && !CPU_ISSET(cpu, &allowed)) --cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // The emulation thread is the process's main thread: it gets the
    // processor only when nothing else wants it, and the busy loops do.
    ASSERT_EQ(sched_setaffinity(pid, sizeof one, &one), 0);
    sched_param idle{};
    ASSERT_EQ(sched_setscheduler(pid, SCHED_IDLE, &idle), 0);
    json beat;
    bool excused = false;
    {
        ProcessorHog hog(cpu);
        excused = Tamarind::test::wait_until(
            [&] {
                beat = parsed(heartbeat);
                return beat.value("busy_machine_ticks", 0) >= 5;
            },
            120.0, std::chrono::milliseconds(50));
    }
    sched_param normal{};
    sched_setscheduler(pid, SCHED_OTHER, &normal);
    sched_setaffinity(pid, sizeof allowed, &allowed);
    EXPECT_TRUE(excused) << beat.dump();
    EXPECT_EQ(beat.value("automatic_freeze_dumps", -1), 0) << beat.dump();
    EXPECT_TRUE(freeze_dumps(game.dir(), true).empty());
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A PSX_DUMP_AT_FRAME that is no frame count of 1 or more is refused with a
// warning at start, and no dump is requested.
TEST(DebugServerProcess, ADumpFrameThatIsNoFrameCountIsRefused) {
    for (const char* value : {"0", "-5", "12x"}) {
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            dir.path(),
            {"--headless", "--disc", Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string(),
             "--exit-at-frame", "40"},
            {std::string("PSX_DUMP_AT_FRAME=") + value});
        EXPECT_EQ(r.status, 0) << value << r.err;
        EXPECT_NE(r.err.find("[freeze] PSX_DUMP_AT_FRAME is not a frame count of 1 or more; no dump is requested\n"),
                  std::string::npos)
            << value << r.err;
        EXPECT_TRUE(freeze_dumps(dir.path(), true).empty()) << value;
    }
}

// The pads the guest reads carry a tool's stick values, pad type and
// connected state, not only its button word.
TEST(DebugServerProcess, InputOverridesReachTheEmulatedPads) {
    GameWithServer game;
    EXPECT_EQ(game.first(R"({"cmd":"set_input","id":1,"buttons":"0xFFBF","pad_type":1,"lx":10,"ly":20,"rx":30,"ry":40})")["ok"],
              true);
    json pads;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        pads = game.ask(R"({"cmd":"pad_status","id":2})");
        return pads["slot0"]["sticks"] == json::parse("[10,20,30,40]") && pads["slot0"]["type"] == 1 &&
               pads["slot0"]["buttons"] == "0xFFBF";
    })) << pads.dump();
    for (const int connected : {0, 1, 0}) {
        const json set = game.ask(R"({"cmd":"set_input","id":3,"port":2,"buttons":"0xFFFF","connected":)" +
                                  std::to_string(connected) + "}");
        EXPECT_EQ(set["ok"], true) << set.dump();
        EXPECT_TRUE(Tamarind::test::wait_until([&] {
            pads = game.ask(R"({"cmd":"pad_status","id":4})");
            return pads["slot1"]["connected"] == (connected == 1);
        })) << connected << " " << pads.dump();
    }
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// With geometry correction on, the precision layer notes the game's stores;
// each note carries the store's PC and the frame, so the store-ring command
// finds a frame's stores by PC.
TEST(DebugServerProcess, ThePrecisionStoreNotesCarryTheStoresPcAndFrame) {
    GameWithServer game({"PSX_GEOMETRY_CORRECTION=1"});
    const auto& boot = game.boot();
    json ring;
    json note;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        ring = game.first(R"({"cmd":"pgxp_store_ring","id":1,"count":64})");
        for (const json& s : ring.value("stores", json::array())) {
            if (s.value("f", 0u) > 0) {
                note = s;
                return true;
            }
        }
        return false;
    })) << ring.dump();
    const uint32_t pc = std::stoul(note["pc"].get<std::string>(), nullptr, 16);
    EXPECT_GE(pc, boot.program.load) << note.dump();
    EXPECT_LT(pc, boot.program.load + boot.program.text.size()) << note.dump();
    // The command's own filters find the note by its PC and frame.
    const json found = game.ask(R"({"cmd":"pgxp_store_ring","id":2,"count":65536,"pc":")" +
                                note["pc"].get<std::string>() + R"(","frame":)" + std::to_string(note["f"].get<uint32_t>()) +
                                "}");
    EXPECT_GE(found.value("count", 0), 1) << found.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The precision switches of the environment reach the session the program
// starts: geometry correction brings the precision layer up, and the CPU
// mode and culling words are taken (any word not starting with 0 is on).
TEST(DebugServerProcess, TheSessionTakesThePrecisionSwitchesOfTheEnvironment) {
    GameWithServer game({"PSX_GEOMETRY_CORRECTION=1", "PSX_PGXP_CPU_MODE=yes", "PSX_PGXP_CULLING=on"});
    const json s = game.first(R"({"cmd":"pgxp","id":1})");
    EXPECT_EQ(s["enabled"], 1) << s.dump();
    EXPECT_EQ(s["cpu_mode"], 1) << s.dump();
    EXPECT_EQ(s["culling"], 1) << s.dump();
    EXPECT_DOUBLE_EQ(s.value("tolerance", 0.0), 0.5) << s.dump();
    EXPECT_EQ(s["position_fallback"], 1) << s.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: geometry correction on"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", precise culling"), std::string::npos) << r.out;
}

// The plain pause menu's Start screen and Quit end the run: the line naming
// the choice, the exit origin in the run report, status 0; without a window
// there is no relaunch.
TEST(DebugServerProcess, ThePlainPauseMenuEndsTheRunByItsChoice) {
    struct Case {
        int downs;
        const char* line;
        const char* origin;
    };
    for (const Case& c : {Case{3, "tamarind: pause menu -> start screen\n", "menu_to_launcher"},
                          Case{4, "tamarind: pause menu -> quit\n", "menu_quit"}}) {
        SCOPED_TRACE(c.origin);
        GameWithServer game({"PSX_STANDALONE=1"});
        const json opened = game.first(R"({"cmd":"runtime_menu","id":1,"op":"open"})");
        ASSERT_EQ(opened["open"], true) << opened.dump();
        for (int i = 0; i < c.downs; ++i) {
            EXPECT_EQ(game.ask(R"({"cmd":"runtime_menu","id":2,"op":"input","button":3})")["open"], true);
        }
        request(game.port(), R"({"cmd":"runtime_menu","id":3,"op":"input","button":6})" "\n");
        const Tamarind::test::GameRun r = game.ended();
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("relaunch failed"), std::string::npos) << r.err;
        const json report = json::parse(r.report);
        EXPECT_EQ(report["exit_origin"], c.origin) << r.report;
    }
}

// A tray cycle asked through the server lands in the disc-tray log, which the
// log command and the runtime menu's counters read.
TEST(DebugServerProcess, TrayCyclesReachTheDiscTrayLog) {
    GameWithServer game;
    json menu = game.first(R"({"cmd":"runtime_menu","id":1,"op":"status"})");
    EXPECT_EQ(menu["tray_events"], 0) << menu.dump();
    EXPECT_EQ(game.ask(R"({"cmd":"cd_reinsert","id":2})")["ok"], true);
    const json log = game.ask(R"({"cmd":"disc_tray_log","id":4})");
    ASSERT_EQ(log["total"], 1) << log.dump();
    ASSERT_EQ(log["events"].size(), 1u) << log.dump();
    EXPECT_EQ(log["events"][0]["origin"], "debug_reinsert") << log.dump();
    EXPECT_EQ(log["events"][0]["result"], "ok") << log.dump();
    EXPECT_EQ(log["events"][0]["seq"], 0);
    menu = game.ask(R"({"cmd":"runtime_menu","id":5})");
    EXPECT_EQ(menu["tray_events"], 1) << menu.dump();
    EXPECT_EQ(menu["last_result"], 0) << menu.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A change to the other disc of a two-disc game, asked through the server,
// goes through the disc tray to the host: the drive mounts it and the
// player's settings remember it for the next start.
TEST(DebugServerProcess, ADiscChangeIsRememberedInThePlayersSettings) {
    const fs::path other = Tamarind::test::native_boot_disc("hello", {"FOREVER", "PAD_SUM"}).cue;
    GameWithServer game({}, false, [&](const fs::path& dir) {
        std::string toml = Tamarind::test::read_file(dir / "game.toml");
        const std::string discs = "discs = [\"" + Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string() +
                                  "\", \"" + other.string() + "\"]\n";
        toml.insert(toml.find("\n[recompiler]"), "\n" + discs);
        Tamarind::test::write_file(dir / "game.toml", toml);
    });
    const json before = game.first(R"({"cmd":"disc_select","id":1})");
    ASSERT_EQ(before["count"], 2) << before.dump();
    EXPECT_EQ(before["selected"], 1) << before.dump();
    const json changed = game.ask(R"({"cmd":"disc_select","id":2,"n":2})");
    EXPECT_EQ(changed["ok"], true) << changed.dump();
    EXPECT_EQ(changed["selected"], 2) << changed.dump();
    const json log = game.ask(R"({"cmd":"disc_tray_log","id":3})");
    ASSERT_EQ(log["total"], 1) << log.dump();
    EXPECT_EQ(log["events"][0]["origin"], "debug_select") << log.dump();
    EXPECT_EQ(log["events"][0]["from"], 1) << log.dump();
    EXPECT_EQ(log["events"][0]["to"], 2) << log.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const TamarindV4::UserSettings s = TamarindV4::load_user_settings(game.dir() / "settings.toml");
    ASSERT_FALSE(s.load_failed);
    EXPECT_TRUE(s.has_disc_selected);
    EXPECT_EQ(s.disc_selected, 2);
    EXPECT_EQ(s.disc_path, other);
}

// A windowed game times each presentation into the host span ring, on the
// frame thread, stamped with the frame.
TEST(DebugServerProcess, PresentationsAreHostSpans) {
    const std::vector<std::string> x = Tamarind::test::x_display_env();
    if (x.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    GameWithServer game(x, true);
    json spans = game.first(R"({"cmd":"host_span_ring","id":1})");
    json present;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        spans = game.ask(R"({"cmd":"host_span_ring","id":2})");
        for (const json& e : spans["events"]) {
            if (e[1] == "frame_present") present = e;
        }
        return !present.is_null();
    })) << spans.dump();
    if (!present.is_null()) {
        EXPECT_GE(present[3].get<uint64_t>(), 50u) << "only spans of 50 us and more are kept";
        EXPECT_EQ(present[5], 1) << "on the frame thread";
        EXPECT_GT(present[4].get<uint64_t>(), 0u) << "the frame of the latest stamp";
        EXPECT_EQ(present[6], 0) << "no argument";
    }
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// Entering the game's executable closes the interpreter's preload record; the
// run report of a finished run shows it.
TEST(DebugServerProcess, GameEntryClosesThePreloadRecord) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const auto& boot = Tamarind::test::native_boot_disc("hello", {"FOREVER"});
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", boot.cue.string(), "--exit-at-frame", "30"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const json report = json::parse(r.report);
    const json& preload = report["interp_detail"]["per_address"]["preload"];
    EXPECT_EQ(preload["game_started"], 1) << preload.dump();
    EXPECT_EQ(preload["frame"], 0) << "a natively booted executable is entered before the first vertical blank";
}

// PSX_DEBUG_INITIAL_PAD_TYPE makes port 1 the named pad type (2, the one no
// host pad becomes by itself) from the start, with centred sticks.
TEST(DebugServerProcess, InitialPadTypeReachesPortOne) {
    GameWithServer game({"PSX_DEBUG_INITIAL_PAD_TYPE=2"});
    json pads = game.first(R"({"cmd":"pad_status","id":1})");
    EXPECT_EQ(pads["override_pad_type"], 2) << pads.dump();
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        pads = game.ask(R"({"cmd":"pad_status","id":2})");
        return pads["slot0"]["type"] == 2 && pads["slot0"]["sticks"] == json::parse("[128,128,128,128]");
    })) << pads.dump();
    const Tamarind::test::GameRun r = game.quit();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(DebugServerProcess, QuitRepliesThenExitsWithZeroAndReportNamesTheOrigin) {
    TempDir dir;
    Host host(dir.path(), "serve", 30000);
    ASSERT_TRUE(host.wait_listening());
    EXPECT_EQ(request(host.port(), "quit   \n"), "{\"id\":0,\"ok\":true}\n");
    ProcessResult r = host.result();
    EXPECT_EQ(r.end, ProcessEnd::exited) << describe(r);
    EXPECT_EQ(r.exit_code, 0);
    const json report = json::parse(read_file(dir / "psx_last_run_report.json"));
    EXPECT_EQ(report["reason"], "atexit");
    EXPECT_EQ(report["exit_origin"], "tcp_quit");
}

// What a killed run's debug writes left in the diagnostics folder is swept
// when the server starts, and the start says so; a temporary of a writer
// that may still run stays.
TEST(DebugServerProcess, TheStartSweepsTemporariesOfKilledDebugWritesAndSaysSo) {
    TempDir dir;
    unsigned long dead = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> dead;
    const fs::path stale = dir / (".shot.png.tmp" + std::to_string(dead + 1) + "_0");
    const fs::path live = dir / ".shot.png.tmp1_0";  // pid 1 always runs
    Tamarind::test::write_file(stale, "cut");
    Tamarind::test::write_file(live, "keep");
    Host host(dir.path(), "serve", 30000);
    ASSERT_TRUE(host.wait_listening());
    EXPECT_EQ(request(host.port(), "quit\n"), "{\"id\":0,\"ok\":true}\n");
    const ProcessResult r = host.result();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_NE(r.out.find("tamarind: removed 1 temporary file(s) interrupted debug writes left\n"), std::string::npos)
        << r.out;
}

TEST(DebugServerProcess, ListensOnLoopbackOnly) {
    const fs::path ss = find_program("ss");
    if (ss.empty()) GTEST_SKIP() << "ss is not installed (scripts/setup.sh installs iproute2)";
    TempDir dir;
    Host host(dir.path(), "serve", 3000);
    ASSERT_TRUE(host.wait_listening());
    ProcessResult r = run_process({ss.string(), "-Hltn", "sport = :" + std::to_string(host.port())});
    ASSERT_TRUE(r.succeeded()) << describe(r) << r.err;
    // Every listening socket on the port has the local address 127.0.0.1.
    std::istringstream lines(r.out);
    int listeners = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string state, recv_q, send_q, local;
        fields >> state >> recv_q >> send_q >> local;
        EXPECT_EQ(local, "127.0.0.1:" + std::to_string(host.port())) << line;
        ++listeners;
    }
    EXPECT_EQ(listeners, 1) << r.out;
    // A second server on the same port is refused at bind.
    TempDir dir2;
    ProcessOptions o;
    o.working_dir = dir2.path();
    ProcessResult second =
        run_process({TAMARIND_DEBUG_TEST_HOST, std::to_string(host.port()), "serve", "100"}, o);
    EXPECT_NE(second.out.find("tamarind: debug server bind(" + std::to_string(host.port()) + ") FAILED"),
              std::string::npos)
        << second.out;
    host.result();
}

TEST(DebugServerProcess, MalformedRequestsGetErrorsAndNothingCrashes) {
    TempDir dir;
    Host host(dir.path(), "serve", 5000);
    ASSERT_TRUE(host.wait_listening());
    const uint16_t port = host.port();
    const auto refused = [](const std::string& why) {
        return json{{"id", 0}, {"ok", false}, {"error", why}};
    };
    // What is not one whole, valid request line is refused with the reason
    // and never runs: a file command cut short would write a file.
    const std::string longline = "{\"cmd\":\"frame\",\"id\":2,\"pad\":\"" + std::string(10000, 'x') + "\"}\n";
    struct Case {
        std::string bytes;
        std::string why;
    };
    const Case cases[] = {
        {longline, "request line longer than 8191 bytes"},
        {longline.substr(0, 10000), "request line longer than 8191 bytes"},
        {"\n", "empty request line"},
        {"\r\n", "empty request line"},
        {std::string("{\"cmd\":\"screenshot_file\",\"path\":\"a\0b.png\"}\n", 43), "NUL byte in the request line"},
        {std::string("\x01\xff\xfe{\"cmd\":\x00zz\n", 14), "NUL byte in the request line"},
        {"{\"cmd\":\"frame\",\"id\":3\n", "request is not valid JSON (at byte 22)"},
        {"{\"cmd\":\"frame\",\"id\":3} trailing\n", "request is not valid JSON (at byte 26)"},
        {"{\"cmd\":\"frame\",\"note\":\"caf\xe9\"}\n", "request is not valid JSON (at byte 28)"},
        {"frame please\n", "request is neither a JSON object nor a bare command name"},
        {"{\"cmd\":\"frame\",\"id\":4}", "the request line has no line feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        // The client ends its sending after the bytes and reads the answer.
        SocketHandle s = tcp_connect_loopback(port, 40000);
        ASSERT_NE(s, kInvalidSocket);
        socket_send_all(s, c.bytes.data(), c.bytes.size(), 1 << 20, 2000, 5000, nullptr, nullptr);
        ::shutdown(s, SHUT_WR);
        std::string out;
        char buf[4096];
        for (long n; (n = socket_receive(s, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        socket_close(s);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(first_line(out), refused(c.why)) << out;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "a")) << "a request cut at its NUL ran";
    // A line of exactly 8,191 bytes is whole.
    std::string longest = "{\"cmd\":\"frame\",\"id\":8,\"pad\":\"";
    longest += std::string(8191 - longest.size() - 2, 'y') + "\"}";
    ASSERT_EQ(longest.size(), 8191u);
    EXPECT_EQ(first_line(request(port, longest + "\r\n"))["id"], 8);
    EXPECT_EQ(first_line(request(port, "{\"cmd\":\"frame\",\"id\":5}\r\n{\"cmd\":\"quit\"}\n"))["id"], 5)
        << "only the first line of a connection runs";
    EXPECT_EQ(first_line(request(port, "{\"cmd\":\"write_bulk\",\"addr\":\"0x80000000\",\"hex\":\"zz\"}\n")),
              json::parse(R"({"id":0,"ok":false,"error":"bad hex"})"));
    // A string escape that does not decode is named, and the command does not run.
    EXPECT_EQ(first_line(request(port, "{\"cmd\":\"frame\",\"id\":6,\"note\":\"\\ud800\"}\n")),
              refused("unpaired surrogate in a request string"));
    // Still alive and serving.
    EXPECT_EQ(first_line(request(port, "{\"cmd\":\"frame\",\"id\":77}\n"))["id"], 77);
    host.result();
}

struct ExitCase {
    const char* name;
    const char* mode;
    const char* reason;
    const char* origin;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class RunReport : public testing::TestWithParam<ExitCase> {};

TEST_P(RunReport, EveryWayOutLeavesAParseableReport) {
    const ExitCase& c = GetParam();
    TempDir dir;
    // Temporaries a killed run left (no process has this pid): swept at start.
    Tamarind::test::write_file(dir / "psx_last_run_report.json.tmp.999999999.0", "cut");
    Tamarind::test::write_file(dir / "psx_crash.txt.tmp.999999999.3", "cut");
    Host host(dir.path(), c.mode, 20000);
    ASSERT_TRUE(host.wait_listening());
    ProcessResult r = host.result();
    const std::string text = read_file(dir / "psx_last_run_report.json");
    json report;
    ASSERT_NO_THROW(report = json::parse(text)) << text;
    EXPECT_EQ(report["reason"], c.reason) << text;
    EXPECT_EQ(report["exit_origin"], c.origin);
    EXPECT_EQ(report["cpu"]["pc"], "0x80010000");
    EXPECT_TRUE(report["native_stack"].is_object());
    if (std::string(c.mode) == "segv") {
        EXPECT_EQ(r.end, ProcessEnd::signaled);
        EXPECT_EQ(report["seh"]["access"], "write");
        EXPECT_EQ(report["seh"]["fault_addr"], "0x0000000000000000");
        EXPECT_GT(report["native_stack"]["total_frames"].get<int>(), 0);
    } else if (std::string(c.mode) == "abort") {
        EXPECT_EQ(r.end, ProcessEnd::signaled);
        EXPECT_EQ(r.signal, 6);
    } else {
        EXPECT_EQ(r.end, ProcessEnd::exited) << describe(r);
        EXPECT_EQ(r.exit_code, 0);
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
            << e.path().filename() << ": a temporary was left";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exits, RunReport,
    testing::Values(ExitCase{"NormalExit", "exit", "atexit", "test_exit"},
                    ExitCase{"Sigterm", "term", "atexit", "signal_sigterm"},
                    ExitCase{"Sigint", "int", "atexit", "signal_sigint"},
                    ExitCase{"TerminalClosed", "hup", "atexit", "console_close"},
                    ExitCase{"Sigabrt", "abort", "signal_6", "unknown"},
                    ExitCase{"Sigsegv", "segv", "seh", "unknown"}),
    [](const testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

TEST(DebugServerProcess, FatalHaltKeepsTheServerAnsweringUntilQuit) {
    TempDir dir;
    Host host(dir.path(), "fatal", 0);
    ASSERT_TRUE(host.wait_listening());
    // The halt has happened once its report and its dump are written.
    auto halted = [&] {
        const json report = parsed(dir / "psx_last_run_report.json");
        if (!report.is_object() || report.value("reason", "") != "test fatal stop") return false;
        for (const fs::path& e : freeze_dumps(dir.path())) {
            if (parsed(e).value("wedge_kind_name", "") == "fatal") return true;
        }
        return false;
    };
    EXPECT_TRUE(Tamarind::test::wait_until(halted));
    // The thread switch and the exception return reported before the halt
    // are not recorded: the dump's two trace sections are empty lists.
    for (const fs::path& e : freeze_dumps(dir.path())) {
        const json dump = parsed(e);
        EXPECT_EQ(dump["thread_trace"], json::array()) << dump["thread_trace"].dump();
        EXPECT_EQ(dump["restore_trace"], json::array()) << dump["restore_trace"].dump();
        // The presenter's slow swaps and its vsync fallback are the live ones.
        EXPECT_EQ(dump["present_slow_count"], 2);
        EXPECT_EQ(dump["present_vsync_disabled"], 1);
    }
    const json pong = first_line(request(host.port(), "ping\n"));
    EXPECT_EQ(pong["ok"], true);
    EXPECT_EQ(request(host.port(), "quit\n"), "{\"id\":0,\"ok\":true}\n");
    ProcessResult r = host.result();
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    EXPECT_NE(r.err.find("FATAL: test fatal stop"), std::string::npos) << r.err;
}

TEST(DebugServerProcess, WedgedLoopLeavesAFreezeDumpWithASymbolisedStack) {
    TempDir dir;
    // Wedged until the test has seen what it waits for (a minute at most).
    Host host(dir.path(), "wedge", 60000);
    ASSERT_TRUE(host.wait_listening());
    // The heartbeat file is rewritten with a ring that takes one record a
    // tick (the oldest go once it is full): three records come after the
    // newest one first seen.
    const fs::path heartbeat = dir / "psx_freeze_heartbeat.json";
    json first;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        first = parsed(heartbeat);
        return first.contains("ring") && !first["ring"].empty();
    }));
    const json newest = first["ring"].back()["wall"];
    json second;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        second = parsed(heartbeat);
        if (!second.contains("ring")) return false;
        const json& ring = second["ring"];
        for (size_t i = 0; i < ring.size(); ++i) {
            if (ring[i]["wall"] == newest) return ring.size() - 1 - i >= 3;
        }
        return false;
    }));
    EXPECT_EQ(second["backend"], "psx-runtime");
    // The frames slow down first, then stop: the hard freeze is dumped while
    // the loop still spins.
    auto dumped = [&](const char* kind) {
        for (const fs::path& e : freeze_dumps(dir.path())) {
            if (parsed(e).value("wedge_kind_name", "") == kind) return true;
        }
        return false;
    };
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return dumped("hard_freeze"); }));
    std::fclose(std::fopen((dir.path() / "release").string().c_str(), "w"));
    ProcessResult r = host.result();
    EXPECT_TRUE(r.succeeded()) << describe(r) << r.err;
    // The frames slow down first (one dump from the general slot), then stop
    // (the escalation to a hard freeze dumps from the hard slot).
    std::map<std::string, json> dumps;
    for (const fs::path& e : freeze_dumps(dir.path())) {
        const json d = json::parse(read_file(e));
        dumps[d["wedge_kind_name"].get<std::string>()] = d;
    }
    ASSERT_EQ(dumps.count("hard_freeze"), 1u);
    EXPECT_LE(dumps.size(), 2u);
    const json& dump = dumps["hard_freeze"];
    // The frames served before the wedge are in the dump's history, newest last.
    ASSERT_FALSE(dump["frame_history"].empty());
    EXPECT_EQ(dump["frame_history"].back()["frame"].get<uint64_t>() + 1, dump["frame_count"].get<uint64_t>());
    EXPECT_EQ(dump["frame_history"].back()["last_func"], "(no tracking)");
    ASSERT_TRUE(dump["main_stack"].is_array());
    bool named = false;
    for (const json& f : dump["main_stack"]) {
        if (f.contains("symbol") && f["symbol"].get<std::string>().find("test_wedged_emulation_loop") != std::string::npos) {
            named = true;
        }
    }
    EXPECT_TRUE(named) << dump["main_stack"].dump(1);
}

// A game started with the device trace asked for says so, and the trace
// holds the vertical blanks the interrupt controller raised while it ran.
TEST(DebugServerProcess, AnArmedDeviceTraceHoldsTheRunningGamesVerticalBlanks) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const uint16_t port = tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    Tamarind::test::RunningGame game(
        dir.path(),
        {"--headless", "--disc", Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string(), "--debug-port",
         std::to_string(port)},
        {"PSX_DEBUG_SERVER=1", "PSX_DEVTRACE=1"});
    ASSERT_NE(Tamarind::test::game_debug_request(port, "ping"), "") << game.output();
    json dump;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        dump = json::parse(Tamarind::test::game_debug_request(port, R"({"cmd":"devtrace_dump","src":0,"count":16})"),
                           nullptr, false);
        return dump.is_object() && dump.value("emitted", 0) > 0;
    }))
        << dump.dump() << game.output();
    EXPECT_EQ(dump["armed"], 1);
    EXPECT_EQ(dump["events"][0]["src"], "vblank");
    EXPECT_NE(game.output().find("tamarind: device-event trace ARMED\n"), std::string::npos) << game.output();
    game.stop();
}


// The running game's debug server answers the thread commands: the
// thread-context ring holds the saves and restores of the guest's thread
// contexts as the interrupts come, oldest first, while the thread and restore
// traces, which nothing records, answer as empty rings and clear.
TEST(DebugServerProcess, TheRunningGamesThreadCommandsAnswerFromItsRings) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const uint16_t port = tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    Tamarind::test::RunningGame game(
        dir.path(),
        {"--headless", "--disc", Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string(), "--debug-port",
         std::to_string(port)},
        {"PSX_DEBUG_SERVER=1"});
    ASSERT_NE(Tamarind::test::game_debug_request(port, "ping"), "") << game.output();
    json ring;
    EXPECT_TRUE(Tamarind::test::wait_until([&] {
        ring = json::parse(Tamarind::test::game_debug_request(port, R"({"cmd":"thread_ctx_ring","count":4})"), nullptr,
                           false);
        return ring.is_object() && ring.value("total", 0) >= 4;
    }))
        << ring.dump() << game.output();
    ASSERT_TRUE(ring.is_object());
    const uint64_t total = ring["total"];
    EXPECT_EQ(ring["available"], std::min<uint64_t>(total, 256));
    ASSERT_EQ(ring["entries"].size(), 4u) << ring.dump();
    for (size_t i = 0; i < 4; ++i) {
        const json& e = ring["entries"][i];
        EXPECT_EQ(e["seq"], static_cast<uint32_t>(total - 4 + i)) << "the newest four, oldest first\n" << ring.dump();
        EXPECT_TRUE(e["op"] == "save" || e["op"] == "restore") << e.dump();
        for (const char* key : {"tcb", "resume_pc", "sp", "ra", "sr", "epc"}) {
            const std::string v = e.value(key, std::string());
            EXPECT_TRUE(v.size() == 10 && v.rfind("0x", 0) == 0 &&
                        v.find_first_not_of("0123456789ABCDEF", 2) == std::string::npos)
                << key << " " << e.dump();
        }
    }
    const json all = json::parse(Tamarind::test::game_debug_request(port, R"({"cmd":"thread_ctx_ring","count":1000})"),
                                 nullptr, false);
    ASSERT_TRUE(all.is_object());
    EXPECT_EQ(all["entries"].size(), all["available"].get<size_t>());
    EXPECT_LE(all["entries"].size(), 256u);
    const json trace = json::parse(Tamarind::test::game_debug_request(port, R"({"cmd":"thread_trace"})"), nullptr, false);
    EXPECT_EQ(trace.value("total", -1), 0) << trace.dump();
    EXPECT_EQ(trace["entries"], json::array());
    EXPECT_EQ(trace.value("emitted", -1), 0);
    EXPECT_EQ(trace.value("oldest_seq", -1), 0);
    const json restores = json::parse(Tamarind::test::game_debug_request(port, R"({"cmd":"restore_trace"})"), nullptr, false);
    EXPECT_EQ(restores.value("total", -1), 0) << restores.dump();
    const json window =
        json::parse(Tamarind::test::game_debug_request(port, R"({"cmd":"restore_trace_window"})"), nullptr, false);
    EXPECT_EQ(window.value("error", std::string()), "missing byte_seq") << window.dump();
    for (const char* clear : {R"({"cmd":"thread_trace_clear"})", R"({"cmd":"restore_trace_clear"})"}) {
        const json r = json::parse(Tamarind::test::game_debug_request(port, clear), nullptr, false);
        EXPECT_EQ(r.value("ok", false), true) << clear << " " << r.dump();
    }
    game.stop();
}

}  // namespace
