// POSIX sockets. SO_REUSEADDR on Linux only lets a bind pass over sockets in
// TIME_WAIT; a second listener on the same port is still refused, which is
// the exclusive use the debug server needs.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace Tamarind::platform {
namespace {

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void set_timeout(SocketHandle s, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(s, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

ListenResult tcp_listen_loopback(uint16_t port, int backlog) {
    ListenResult r;
    SocketHandle s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        r.failed_step = ListenStep::socket;
        r.error = errno;
        return r;
    }
    int one = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        r.failed_step = ListenStep::exclusive_option;
        r.error = errno;
        ::close(s);
        return r;
    }
    sockaddr_in a = loopback(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        r.failed_step = ListenStep::bind;
        r.error = errno;
        ::close(s);
        return r;
    }
    if (::listen(s, backlog) != 0 || !socket_set_blocking(s, false)) {
        r.failed_step = ListenStep::listen;
        r.error = errno;
        ::close(s);
        return r;
    }
    r.socket = s;
    return r;
}

uint16_t socket_local_port(SocketHandle s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

uint16_t tcp_free_loopback_port() {
    ListenResult r = tcp_listen_loopback(0, 1);
    if (r.socket == kInvalidSocket) return 0;
    const uint16_t port = socket_local_port(r.socket);
    ::close(r.socket);
    return port;
}

WaitResult socket_wait_readable(SocketHandle s, int timeout_ms) {
    pollfd p{};
    p.fd = s;
    p.events = POLLIN;
    const int n = ::poll(&p, 1, timeout_ms);
    if (n > 0) return WaitResult::ready;
    if (n == 0) return WaitResult::timed_out;
    return errno == EINTR ? WaitResult::interrupted : WaitResult::failed;
}

SocketHandle socket_accept(SocketHandle listener, bool* would_block, int* error) {
    *would_block = false;
    *error = 0;
    SocketHandle c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) {
        socket_set_blocking(c, true);
        return c;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) *would_block = true;
    *error = errno;
    return kInvalidSocket;
}

long socket_receive(SocketHandle s, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::recv(s, buffer, size, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

size_t socket_send_all(SocketHandle s, const void* data, size_t size, size_t chunk_limit, int per_send_timeout_ms,
                       int total_timeout_ms, void (*on_progress)(void*), void* user) {
    set_timeout(s, SO_SNDTIMEO, per_send_timeout_ms);
    const auto* p = static_cast<const char*>(data);
    const int64_t start = now_ms();
    size_t sent = 0;
    while (sent < size) {
        if (now_ms() - start > total_timeout_ms) break;
        size_t chunk = size - sent;
        if (chunk > chunk_limit) chunk = chunk_limit;
        const ssize_t n = ::send(s, p + sent, chunk, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
        if (on_progress) on_progress(user);
    }
    return sent;
}

bool socket_set_blocking(SocketHandle s, bool blocking) {
    const int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0) return false;
    const int want = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return want == flags || fcntl(s, F_SETFL, want) == 0;
}

void socket_finish(SocketHandle s) {
    if (s == kInvalidSocket) return;
    ::shutdown(s, SHUT_WR);
    char buf[4096];
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
    }
    ::close(s);
}

void socket_close(SocketHandle s) {
    if (s != kInvalidSocket) ::close(s);
}

int socket_poll(PollEntry* entries, int count, int timeout_ms) {
    pollfd fds[256];
    if (count > 256) count = 256;
    for (int i = 0; i < count; ++i) {
        fds[i].fd = entries[i].socket;
        fds[i].events = static_cast<short>((entries[i].want_read ? POLLIN : 0) | (entries[i].want_write ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const int n = ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
    for (int i = 0; i < count; ++i) {
        const short r = n > 0 ? fds[i].revents : 0;
        entries[i].readable = (r & (POLLIN | POLLHUP)) != 0;
        entries[i].writable = (r & POLLOUT) != 0;
        entries[i].failed = (r & (POLLERR | POLLNVAL)) != 0;
    }
    if (n < 0) return errno == EINTR ? 0 : -1;
    return n;
}

long socket_send_some(SocketHandle s, const void* data, size_t size) {
    for (;;) {
        const ssize_t n = ::send(s, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

WakeSignal::WakeSignal() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        read_ = fds[0];
        write_ = fds[1];
    }
}

WakeSignal::~WakeSignal() {
    socket_close(read_);
    socket_close(write_);
}

void WakeSignal::notify() {
    if (write_ == kInvalidSocket) return;
    const char b = 1;
    ssize_t ignored = ::write(write_, &b, 1);
    (void)ignored;
}

void WakeSignal::drain() {
    char buf[64];
    while (read_ != kInvalidSocket && ::read(read_, buf, sizeof buf) > 0) {
    }
}

SocketHandle tcp_connect_loopback(uint16_t port, int receive_timeout_ms) {
    SocketHandle s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return kInvalidSocket;
    sockaddr_in a = loopback(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return kInvalidSocket;
    }
    if (receive_timeout_ms > 0) set_timeout(s, SO_RCVTIMEO, receive_timeout_ms);
    return s;
}

}  // namespace Tamarind::platform
