// The free UDP port probe against a port another process holds, the scan
// ranges, and the endpoint texts.
#include "launcher/netplay/udp_probe.h"

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A python process binds a UDP socket on all interfaces, says its port and
// holds it until told to stop.
TEST(UdpProbe, PortHeldByAnotherProcessIsBusy) {
    if (Tamarind::platform::find_program("python3").empty()) GTEST_SKIP() << "python3 is not installed";
    Tamarind::test::TempDir dir;
    const fs::path port_file = dir / "port", stop_file = dir / "stop";
    const std::string script =
        "import os, socket, sys, time\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "s.bind(('0.0.0.0', 0))\n"
        "open(sys.argv[1] + '.tmp', 'w').write(str(s.getsockname()[1]))\n"
        "os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
        "end = time.time() + 30\n"
        "while not os.path.exists(sys.argv[2]) and time.time() < end: time.sleep(0.01)\n";
    Tamarind::platform::ProcessOptions options;
    options.timeout = std::chrono::seconds(40);
    std::thread holder([&] {
        Tamarind::platform::run_process({"python3", "-c", script, port_file.string(), stop_file.string()}, options);
    });
    int port = 0;
    EXPECT_TRUE(Tamarind::test::wait_until([&] { return fs::exists(port_file); })) << "the holder never bound";
    std::ifstream(port_file) >> port;
    EXPECT_GT(port, 0);
    if (port > 0) {
        EXPECT_EQ(launcher_udp_port_available(port), 0) << "port " << port << " is held";
        if (port < 65535) {
            const int found = launcher_udp_find_free_port(port, 2);
            EXPECT_NE(found, port);
        }
    }
    Tamarind::test::write_file(stop_file, "");
    holder.join();
    ASSERT_GT(port, 0) << "the holder did not report its port";
    // Once the holder is gone the port binds again, and the probe itself
    // holds nothing: probing twice answers the same.
    EXPECT_EQ(launcher_udp_port_available(port), 1);
    EXPECT_EQ(launcher_udp_port_available(port), 1);
}

TEST(UdpProbe, RangesAndGuestBind) {
    for (int bad : {0, -1, 65536}) EXPECT_EQ(launcher_udp_port_available(bad), 0) << bad;
    const int free_default = launcher_udp_find_free_port(0, 0);
    if (free_default > 0) {
        EXPECT_GE(free_default, 7777);
        EXPECT_LE(free_default, 7808);
    }
    const int high = launcher_udp_find_free_port(65530, 32);
    if (high > 0) {
        EXPECT_GE(high, 65530);
        EXPECT_LE(high, 65535);
    }
    char text[32];
    const int r = launcher_udp_prepare_guest_bind(text, sizeof text);
    if (r == 0) {
        int port = 0;
        ASSERT_EQ(std::sscanf(text, "0.0.0.0:%d", &port), 1) << text;
        EXPECT_GE(port, 7778);
        EXPECT_LE(port, 7809);
    }
    char small[15];
    EXPECT_EQ(launcher_udp_prepare_guest_bind(small, sizeof small), -1);
    EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 64), -1);
    EXPECT_EQ(dud_net_startup(), 1) << "already started by the probes";
}

TEST(EndpointText, Port) {
    const struct {
        const char* text;
        int port;
    } cases[] = {
        {"1.2.3.4:9000", 9000}, {"host:70000", 7777}, {":", 7777},       {"[::1]:7780", 7780},
        {"", 7777},             {"nohost", 7777},     {"h:12ab", 12},    {"h:0", 7777},
        {"h:-5", 7777},         {"h:65535", 65535},   {"h:99999999999", 7777},
    };
    for (const auto& c : cases) EXPECT_EQ(launcher_endpoint_port(c.text), c.port) << c.text;
    EXPECT_EQ(launcher_endpoint_port(nullptr), 7777);
}

TEST(EndpointText, SetPort) {
    const struct {
        const char* before;
        size_t size;
        int port;
        int result;
        const char* after;
    } cases[] = {
        {"1.2.3.4:7777", 64, 9000, 0, "1.2.3.4:9000"},
        {"", 64, 9000, 0, "0.0.0.0:9000"},
        {":1234", 64, 9000, 0, "0.0.0.0:9000"},
        {"example.org", 64, 1, 0, "example.org:1"},
        {"[::1]:5", 64, 80, 0, "[::1]:80"},
        {"abcdef", 8, 9000, -1, "abcdef:"},
        {"x", 64, 0, -1, "x"},
        {"x", 3, 80, -1, "x"},
    };
    for (const auto& c : cases) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", c.before);
        EXPECT_EQ(launcher_endpoint_set_port(buf, c.size, c.port), c.result) << c.before;
        EXPECT_STREQ(buf, c.after) << c.before;
    }
    char longer[128];
    std::memset(longer, 'h', 100);
    std::snprintf(longer + 100, 28, ":1");
    ASSERT_EQ(launcher_endpoint_set_port(longer, sizeof longer, 2), 0);
    EXPECT_EQ(std::string(longer), std::string(63, 'h') + ":2") << "the host part keeps 63 characters";
    EXPECT_EQ(launcher_endpoint_set_port(nullptr, 64, 80), -1);
}

}  // namespace
