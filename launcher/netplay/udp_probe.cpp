// A probe leaves nothing open: the socket is closed whether the bind worked
// or not, and is close-on-exec so a child started meanwhile never holds it.
#include "launcher/netplay/udp_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDefaultPort = 7777;
constexpr int kDefaultCount = 32;
constexpr size_t kHostMax = 63;

int g_net_started = 0;

}  // namespace

extern "C" {

int dud_net_startup(void) {
    if (g_net_started) return 1;
    g_net_started = 1;
    return 0;
}

int launcher_udp_port_available(int port) {
    if (port < 1 || port > 65535) return 0;
    dud_net_startup();
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return bound ? 1 : 0;
}

int launcher_udp_find_free_port(int first, int count) {
    if (first <= 0 || first > 65535) first = kDefaultPort;
    if (count <= 0) count = kDefaultCount;
    for (int i = 0; i < count && first + i <= 65535; ++i) {
        if (launcher_udp_port_available(first + i)) return first + i;
    }
    return -1;
}

int launcher_udp_prepare_guest_bind(char* out, size_t out_size) {
    const int port = launcher_udp_find_free_port(kDefaultPort + 1, kDefaultCount);
    if (port < 0 || !out || out_size < 16) return -1;
    const int n = std::snprintf(out, out_size, "0.0.0.0:%d", port);
    return n >= 0 && static_cast<size_t>(n) < out_size ? 0 : -1;
}

int launcher_endpoint_port(const char* endpoint) {
    if (!endpoint || !endpoint[0]) return kDefaultPort;
    const char* colon = std::strrchr(endpoint, ':');
    if (!colon || !colon[1]) return kDefaultPort;
    // Leading digits as atoi reads them, without its overflow.
    const char* p = colon + 1;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long v = 0;
    for (; *p >= '0' && *p <= '9' && v <= 65535; ++p) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    return v >= 1 && v <= 65535 ? static_cast<int>(v) : kDefaultPort;
}

int launcher_endpoint_set_port(char* text, size_t text_size, int port) {
    if (!text || text_size <= 3 || port < 1 || port > 65535) return -1;
    const size_t len = strnlen(text, text_size);
    size_t host_len = len;
    for (size_t i = 0; i < len; ++i) {
        if (text[i] == ':') host_len = i;
    }
    if (host_len > kHostMax) host_len = kHostMax;
    char host[kHostMax + 1];
    std::memcpy(host, text, host_len);
    host[host_len] = '\0';
    const int n = std::snprintf(text, text_size, "%s:%d", host_len ? host : "0.0.0.0", port);
    return n >= 0 && static_cast<size_t>(n) < text_size ? 0 : -1;
}

}  // extern "C"
