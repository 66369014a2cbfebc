// Cover art: serials, templates and URLs, the picture check, the whole fetch
// over stub downloads, the worker job, and curl itself against a loopback
// HTTPS server with a certificate made for the test.
#include "launcher/model/cover_art.h"

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Tamarind::test::TempDir;

void be(Bytes& b, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes png(uint32_t w, uint32_t h, size_t size = 2048) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    be(b, 13, 4);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    be(b, w, 4);
    be(b, h, 4);
    b.resize(size, 0);
    return b;
}

void segment(Bytes& b, uint8_t marker, const Bytes& body) {
    b.insert(b.end(), {0xFF, marker});
    be(b, uint32_t(body.size() + 2), 2);
    b.insert(b.end(), body.begin(), body.end());
}

Bytes sof(uint32_t w, uint32_t h, uint8_t comps = 3) {
    Bytes s = {8};
    be(s, h, 2);
    be(s, w, 2);
    s.push_back(comps);
    for (int i = 0; i < comps; ++i) s.insert(s.end(), {uint8_t(i + 1), 0x11, 0});
    return s;
}

Bytes jpeg(uint8_t frame_marker, uint32_t w, uint32_t h, bool scan_first = false) {
    Bytes b = {0xFF, 0xD8};
    segment(b, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    b.push_back(0xFF);  // a fill byte
    segment(b, 0xC4, Bytes(20, 0));
    if (scan_first) segment(b, 0xDA, Bytes(10, 0));
    segment(b, frame_marker, sof(w, h));
    segment(b, 0xDA, Bytes(10, 0));
    b.resize(3000, 0x55);
    return b;
}

void write(const fs::path& p, const Bytes& b) { Tamarind::test::write_file(p, std::string(b.begin(), b.end())); }

TEST(CoverArt, Serials) {
    const struct {
        const char* raw;
        const char* normal;
    } cases[] = {
        {"slus-99999", "SLUS-99999"}, {"SLUS_999.99", "SLUS-99999"}, {"SLUS99999", "SLUS-99999"},
        {"sLuS_99999", "SLUS-99999"}, {"SLU-99999", nullptr},        {"SLUS-9999", nullptr},
        {"SLUS-999999", nullptr},     {"SLUS-99.999", nullptr},      {"SLUS--99999", nullptr},
        {"SLUS-99999 ", nullptr},     {"", nullptr},                 {"SLUS-999.9.9", nullptr},
    };
    for (const auto& c : cases) {
        char out[COVER_SERIAL_BYTES] = "unchanged";
        EXPECT_EQ(launcher_cover_serial(c.raw, out), c.normal ? 1 : 0) << c.raw;
        if (c.normal) {
            EXPECT_STREQ(out, c.normal) << c.raw;
        }
    }
}

TEST(CoverArt, TemplatesAndUrls) {
    const struct {
        const char* t;
        bool ok;
    } cases[] = {
        {"https://covers.example/psx/{serial}.jpg", true},
        {"https://a/{serial}/{serial}_x", true},
        {"https://covers.example:8443/{serial}.jpg", false},
        {"https://covers.example/{serial}.jpg?size=big", false},
        {"https://covers.example/{serial}.jpg#top", false},
        {"https://covers.example/%7Bserial%7D", false},
        {"https://covers.example/cover.jpg", false},
        {"http://covers.example/{serial}.jpg", false},
        {"https://-covers/{serial}", false},
        {"https://{serial}", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(launcher_cover_template_ok(c.t), c.ok ? 1 : 0) << c.t;
        EXPECT_EQ(launcher_cover_fetch_offered(c.t, 0), c.ok ? 1 : 0) << c.t;
    }
    EXPECT_EQ(launcher_cover_fetch_offered("https://a/{serial}", 1), 0) << "suppressed";
    const std::string long_template = "https://a/" + std::string(382, 'b') + "{serial}";
    ASSERT_EQ(long_template.size(), 400u);
    EXPECT_EQ(launcher_cover_template_ok(long_template.c_str()), 0);

    char url[64];
    ASSERT_EQ(launcher_cover_url("https://a/{serial}/{serial}.png", "slus_999.99", url, sizeof url), 1);
    EXPECT_STREQ(url, "https://a/SLUS-99999/SLUS-99999.png");
    char tight[35];  // one short of the text and its terminator
    EXPECT_EQ(launcher_cover_url("https://a/{serial}/{serial}.png", "SLUS-99999", tight, sizeof tight), 0);
    EXPECT_STREQ(tight, "");
    EXPECT_EQ(launcher_cover_url("https://a/{serial}", "SLU-9", url, sizeof url), 0);
    EXPECT_STREQ(url, "");
}

TEST(CoverArt, PictureCheck) {
    const struct {
        const char* what;
        Bytes bytes;
        int w, h;
    } cases[] = {
        {"png", png(300, 400), 300, 400},
        {"png 63 wide", png(63, 100), 0, 0},
        {"png 4097 high", png(100, 4097), 0, 0},
        {"png of 900 bytes", png(300, 400, 900), 0, 0},
        {"png of exactly 1 KiB", png(64, 64, 1024), 64, 64},
        {"png above 8 MiB", png(300, 400, 8 * 1024 * 1024 + 1), 0, 0},
        {"jpeg baseline", jpeg(0xC0, 640, 480), 640, 480},
        {"jpeg progressive", jpeg(0xC2, 64, 4096), 64, 4096},
        {"jpeg lossless frame", jpeg(0xC3, 640, 480), 0, 0},
        {"jpeg arithmetic frame", jpeg(0xC9, 640, 480), 0, 0},
        {"jpeg scan before the frame", jpeg(0xC0, 640, 480, true), 0, 0},
        {"text", Bytes(2048, 'a'), 0, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        write(dir / "p", c.bytes);
        int w = -1, h = -1;
        EXPECT_EQ(launcher_cover_check_file((dir / "p").c_str(), &w, &h), c.w ? 1 : 0) << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
    }
    Bytes bad_components = jpeg(0xC0, 640, 480);
    EXPECT_EQ(launcher_cover_check_bytes(bad_components.data(), bad_components.size(), nullptr, nullptr), 1);
    Bytes b = {0xFF, 0xD8};
    Bytes frame = sof(640, 480, 5);
    segment(b, 0xC0, frame);
    b.resize(2000, 0);
    EXPECT_EQ(launcher_cover_check_bytes(b.data(), b.size(), nullptr, nullptr), 0) << "five components";
    Bytes overrun = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF};
    overrun.resize(2000, 0);
    EXPECT_EQ(launcher_cover_check_bytes(overrun.data(), overrun.size(), nullptr, nullptr), 0)
        << "a segment running past the end";
    EXPECT_EQ(launcher_cover_check_file((dir / "missing").c_str(), nullptr, nullptr), 0);
}

// A stub download: answers per serial from a table, writing the body given.
struct Stub {
    std::vector<std::string> urls;
    std::vector<std::pair<int, Bytes>> answers;  // by call, the last repeats
    static int fetch(void* user, const char* url, const char* out) {
        Stub& s = *static_cast<Stub*>(user);
        const size_t i = std::min(s.urls.size(), s.answers.size() - 1);
        s.urls.push_back(url);
        const auto& [code, body] = s.answers[i];
        if (code == COVER_FETCH_OK) write(out, body);
        return code;
    }
};

TEST(CoverArt, WholeFetchOutcomes) {
    const char* t = "https://covers.example/{serial}.jpg";
    const Bytes html = Bytes(2048, '<');
    const Bytes picture = png(200, 300);
    const struct {
        const char* what;
        std::vector<const char*> serials;
        std::vector<std::pair<int, Bytes>> answers;
        int state;
        size_t calls;
    } cases[] = {
        {"saved", {"SLUS-99999"}, {{COVER_FETCH_OK, picture}}, COVER_STATE_SAVED, 1},
        {"one serial in two forms: one download", {"slus_999.99", "SLUS99999"}, {{COVER_FETCH_NOT_FOUND, {}}},
         COVER_STATE_NO_COVER, 1},
        {"404 for every serial", {"SLUS-99999", "SCUS-11111"}, {{COVER_FETCH_NOT_FOUND, {}}}, COVER_STATE_NO_COVER,
         2},
        {"a page that is not a picture", {"SLUS-99999"}, {{COVER_FETCH_OK, html}}, COVER_STATE_NOT_PICTURE, 1},
        {"no network", {"SLUS-99999"}, {{COVER_FETCH_FAILED, {}}}, COVER_STATE_NETWORK, 1},
        {"no curl stops at once", {"SLUS-99999", "SCUS-11111"}, {{COVER_FETCH_NO_TOOL, {}}}, COVER_STATE_NO_TOOL, 1},
        {"non-picture wins over network", {"SLUS-99999", "SCUS-11111"},
         {{COVER_FETCH_FAILED, {}}, {COVER_FETCH_OK, html}}, COVER_STATE_NOT_PICTURE, 2},
        {"second serial saved", {"bad", "SLUS-99999", "SCUS-11111"},
         {{COVER_FETCH_NOT_FOUND, {}}, {COVER_FETCH_OK, picture}}, COVER_STATE_SAVED, 2},
        {"no usable serial", {"", "nope"}, {{COVER_FETCH_OK, picture}}, COVER_STATE_NO_SERIAL, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path dest = dir / "launcher-cover.jpg";
        Stub stub;
        stub.answers = c.answers;
        char saved[COVER_SERIAL_BYTES] = "x";
        EXPECT_EQ(launcher_cover_fetch_sync(t, c.serials.data(), int(c.serials.size()), dest.c_str(), Stub::fetch,
                                            &stub, saved),
                  c.state)
            << c.what;
        EXPECT_EQ(stub.urls.size(), c.calls) << c.what;
        EXPECT_FALSE(fs::exists(dest.string() + ".part")) << c.what << ": the part file is removed";
        EXPECT_EQ(fs::exists(dest), c.state == COVER_STATE_SAVED) << c.what;
        if (c.state == COVER_STATE_SAVED) {
            EXPECT_STREQ(saved, stub.urls.back().find("SCUS") != std::string::npos ? "SCUS-11111" : "SLUS-99999");
        } else {
            EXPECT_STREQ(saved, "") << c.what;
        }
    }
    Stub stub;
    stub.answers = {{COVER_FETCH_OK, picture}};
    const char* one[] = {"SLUS-99999"};
    TempDir dir;
    EXPECT_EQ(launcher_cover_fetch_sync("https://a:1/{serial}", one, 1, (dir / "c").c_str(), Stub::fetch, &stub,
                                        nullptr),
              COVER_STATE_NO_SOURCE);
    EXPECT_EQ(launcher_cover_fetch_sync(t, one, 1, "", Stub::fetch, &stub, nullptr), COVER_STATE_NOT_SAVED);
    const std::string too_long(1025, 'd');
    EXPECT_EQ(launcher_cover_fetch_sync(t, one, 1, too_long.c_str(), Stub::fetch, &stub, nullptr),
              COVER_STATE_NOT_SAVED);
    EXPECT_EQ(launcher_cover_fetch_sync(t, nullptr, 0, (dir / "c").c_str(), Stub::fetch, &stub, nullptr),
              COVER_STATE_NO_SERIAL);
    EXPECT_TRUE(stub.urls.empty());
    EXPECT_STREQ(launcher_cover_state_text(3), "No cover for this disc at the source.");
    EXPECT_STREQ(launcher_cover_state_text(10), "");
}

std::atomic<bool> g_release{false};
std::atomic<int> g_blocked_calls{0};
int blocking_fetch(void*, const char*, const char* out) {
    ++g_blocked_calls;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    write(out, png(100, 100));
    return COVER_FETCH_OK;
}

TEST(CoverArt, JobRunsOneAtATime) {
    TempDir dir;
    const fs::path dest = dir / "launcher-cover.jpg";
    const char* serials[] = {"slus-99999", "SLUS_999.99", "SCUS-11111"};
    g_release = false;
    g_blocked_calls = 0;
    launcher_cover_job_take_finished();
    ASSERT_EQ(launcher_cover_job_start("https://a/{serial}", serials, 3, dest.c_str(), blocking_fetch, nullptr), 1);
    EXPECT_EQ(launcher_cover_job_poll(nullptr), 1);
    EXPECT_EQ(launcher_cover_job_start("https://a/{serial}", serials, 3, dest.c_str(), blocking_fetch, nullptr), 0)
        << "a second job while one runs";
    EXPECT_EQ(launcher_cover_job_take_finished(), 0);
    g_release = true;
    EXPECT_TRUE(Tamarind::test::wait_until([] { return launcher_cover_job_poll(nullptr) != 1; }));
    char serial[COVER_SERIAL_BYTES] = {};
    EXPECT_EQ(launcher_cover_job_poll(serial), COVER_STATE_SAVED);
    EXPECT_STREQ(serial, "SLUS-99999");
    EXPECT_EQ(g_blocked_calls.load(), 1) << "the first job was left alone";
    EXPECT_EQ(launcher_cover_job_take_finished(), 1);
    EXPECT_EQ(launcher_cover_job_take_finished(), 0) << "taken once";
    EXPECT_EQ(launcher_cover_job_poll(nullptr), COVER_STATE_SAVED) << "the result stays until the next start";
    EXPECT_TRUE(fs::exists(dest));
    EXPECT_EQ(launcher_cover_job_start("https://a/{serial}", serials, 3, "", blocking_fetch, nullptr), 0);
}

// ---- curl ----

// A curl stand-in that prints a four-digit code: that is no HTTP code.
TEST(CoverArtCurl, FourDigitCodeIsNoCode) {
    TempDir dir;
    const fs::path tool = dir / "curl";
    Tamarind::test::write_file(tool, "#!/bin/sh\nprintf 2000\n");
    fs::permissions(tool, fs::perms::owner_all);
    launcher_cover_set_tool_for_test(tool.c_str(), nullptr, 0);
    Tamarind::test::write_file(dir / "out", "old");
    EXPECT_EQ(launcher_cover_fetch_curl(nullptr, "https://a/b", (dir / "out").c_str()), COVER_FETCH_FAILED);
    EXPECT_FALSE(fs::exists(dir / "out"));
    Tamarind::test::write_file(tool, "#!/bin/sh\nprintf 404\n");
    EXPECT_EQ(launcher_cover_fetch_curl(nullptr, "https://a/b", (dir / "out").c_str()), COVER_FETCH_NOT_FOUND);
    Tamarind::test::write_file(tool, "#!/bin/sh\nprintf 200\nexit 6\n");
    EXPECT_EQ(launcher_cover_fetch_curl(nullptr, "https://a/b", (dir / "out").c_str()), COVER_FETCH_FAILED)
        << "curl failed";
    EXPECT_EQ(launcher_cover_fetch_curl(nullptr, "https://a:1/b", (dir / "out").c_str()), COVER_FETCH_FAILED);
    EXPECT_EQ(launcher_cover_fetch_curl(nullptr, "https://a/b", ""), COVER_FETCH_FAILED);
    launcher_cover_set_tool_for_test((dir / "none").c_str(), nullptr, 0);
    EXPECT_EQ(launcher_cover_tool_available(), 0);
    EXPECT_EQ(launcher_cover_fetch_curl(nullptr, "https://a/b", (dir / "out").c_str()), COVER_FETCH_NO_TOOL);
    launcher_cover_set_tool_for_test(nullptr, nullptr, 0);
}

// An HTTPS server on a loopback port: python3's http.server over ssl with a
// self-signed certificate for "localhost"; curl is pointed at its port and
// told to trust the certificate.
class LoopbackHttps {
public:
    explicit LoopbackHttps(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir / "www" / "covers");
        if (!Tamarind::test::run_tool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                       "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", (dir / "key.pem").string(),
                                       "-out", (dir / "cert.pem").string(), "-days", "2", "-subj", "/CN=localhost",
                                       "-addext", "subjectAltName=DNS:localhost"})) {
            return;
        }
        const std::string script =
            "import http.server, os, ssl, sys, time\n"
            "root, cert, key, port_file, stop = sys.argv[1:6]\n"
            "os.chdir(root)\n"
            "class H(http.server.SimpleHTTPRequestHandler):\n"
            "    def log_message(self, *a): pass\n"
            "srv = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
            "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "ctx.load_cert_chain(cert, key)\n"
            "srv.socket = ctx.wrap_socket(srv.socket, server_side=True)\n"
            "srv.timeout = 0.05\n"
            "open(port_file + '.tmp', 'w').write(str(srv.server_address[1]))\n"
            "os.rename(port_file + '.tmp', port_file)\n"
            "end = time.time() + 60\n"
            "while not os.path.exists(stop) and time.time() < end: srv.handle_request()\n";
        Tamarind::platform::ProcessOptions options;
        options.timeout = std::chrono::seconds(90);
        server_ = std::thread([this, script, options] {
            Tamarind::platform::run_process({"python3", "-c", script, (dir_ / "www").string(),
                                             (dir_ / "cert.pem").string(), (dir_ / "key.pem").string(),
                                             (dir_ / "port").string(), (dir_ / "stop").string()},
                                            options);
        });
        Tamarind::test::wait_until([&] { return fs::exists(dir / "port"); });
        std::ifstream(dir / "port") >> port_;
    }
    ~LoopbackHttps() {
        Tamarind::test::write_file(dir_ / "stop", "");
        if (server_.joinable()) server_.join();
    }
    int port() const { return port_; }
    fs::path www() const { return dir_ / "www"; }
    std::vector<std::string> curl_args() const {
        return {"--noproxy", "*", "--cacert", (dir_ / "cert.pem").string(), "--connect-to",
                "localhost:443:127.0.0.1:" + std::to_string(port_)};
    }

private:
    fs::path dir_;
    std::thread server_;
    int port_ = 0;
};

TEST(CoverArtCurl, LoopbackHttpsServer) {
    if (!launcher_cover_tool_available()) GTEST_SKIP() << "no /usr/bin/curl";
    if (!Tamarind::test::have_tool("openssl") || !Tamarind::test::have_tool("python3")) {
        GTEST_SKIP() << "openssl or python3 is not installed";
    }
    TempDir dir;
    LoopbackHttps server(dir.path());
    ASSERT_GT(server.port(), 0) << "the server did not start";
    const std::vector<std::string> args = server.curl_args();
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    launcher_cover_set_tool_for_test(nullptr, argv.data(), int(argv.size()));

    const char* t = "https://localhost/covers/{serial}.jpg";
    const fs::path dest = dir / "game" / "launcher-cover.jpg";
    fs::create_directories(dest.parent_path());
    const char* serials[] = {"SLUS-99999"};
    EXPECT_EQ(launcher_cover_fetch_sync(t, serials, 1, dest.c_str(), nullptr, nullptr, nullptr), COVER_STATE_NO_COVER)
        << "404";
    Tamarind::test::write_file(server.www() / "covers" / "SLUS-99999.jpg",
                               "<html><body>" + std::string(2000, 'x') + "</body></html>\n");
    EXPECT_EQ(launcher_cover_fetch_sync(t, serials, 1, dest.c_str(), nullptr, nullptr, nullptr),
              COVER_STATE_NOT_PICTURE)
        << "a text page";
    EXPECT_FALSE(fs::exists(dest));
    // A file past the largest picture is not downloaded at all: curl stops
    // at the announced size, so the disk never takes it.
    Tamarind::test::write_file(server.www() / "covers" / "SLUS-99999.jpg", std::string(9u << 20, 'x'));
    EXPECT_EQ(launcher_cover_fetch_sync(t, serials, 1, dest.c_str(), nullptr, nullptr, nullptr), COVER_STATE_NETWORK)
        << "a file of 9 MiB";
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(dest.string() + ".part"));
    write(server.www() / "covers" / "SLUS-99999.jpg", jpeg(0xC0, 320, 240));
    char saved[COVER_SERIAL_BYTES];
    EXPECT_EQ(launcher_cover_fetch_sync(t, serials, 1, dest.c_str(), nullptr, nullptr, saved), COVER_STATE_SAVED);
    EXPECT_STREQ(saved, "SLUS-99999");
    EXPECT_EQ(Tamarind::test::read_file(dest).size(), 3000u);
    EXPECT_FALSE(fs::exists(dest.string() + ".part"));
    launcher_cover_set_tool_for_test(nullptr, nullptr, 0);
}

}  // namespace
