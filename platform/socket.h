/* TCP sockets on the loopback interface: the debug server's listener and its
 * one-request connections, and a free-port probe. Every socket is created
 * close-on-exec so child processes never inherit it, and sends never raise
 * SIGPIPE: a peer that went away is an ordinary error result. */
#ifndef TAMARIND_PLATFORM_SOCKET_H
#define TAMARIND_PLATFORM_SOCKET_H

#include <cstddef>
#include <cstdint>

namespace Tamarind::platform {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

/* Which step of opening a listener failed. */
enum class ListenStep { none, socket, exclusive_option, bind, listen };

struct ListenResult {
    SocketHandle socket = kInvalidSocket;
    ListenStep failed_step = ListenStep::none;
    int error = 0; /* errno of the failed step */
};

/* A non-blocking listener bound to 127.0.0.1:port. No other socket can listen
 * on the same port while it exists (a port in use fails at bind), yet a port
 * left in TIME_WAIT by an earlier run of this process binds again. */
ListenResult tcp_listen_loopback(uint16_t port, int backlog);

/* The port a bound socket has; 0 when it cannot be read. */
uint16_t socket_local_port(SocketHandle socket);

/* A port on 127.0.0.1 that was free a moment ago; 0 when none could be had. */
uint16_t tcp_free_loopback_port();

enum class WaitResult { ready, timed_out, interrupted, failed };

/* Waits until the socket has something to read (a connection, data or the
 * peer's close) for at most timeout_ms. */
WaitResult socket_wait_readable(SocketHandle socket, int timeout_ms);

/* Accepts one pending connection: kInvalidSocket when none is pending
 * (*would_block set) or on error (errno in *error). The new socket is
 * blocking and close-on-exec. */
SocketHandle socket_accept(SocketHandle listener, bool* would_block, int* error);

/* One receive: bytes read, 0 when the peer closed, -1 on error (a signal
 * interruption is retried). */
long socket_receive(SocketHandle socket, void* buffer, size_t size);

/* Sends the whole buffer on a blocking socket, each send waiting at most
 * per_send_timeout_ms and the whole at most total_timeout_ms. Returns the
 * bytes sent; fewer than size means it gave up. After every chunk that went
 * out, on_progress(user) is called when given. */
size_t socket_send_all(SocketHandle socket, const void* data, size_t size, size_t chunk_limit,
                       int per_send_timeout_ms, int total_timeout_ms, void (*on_progress)(void*), void* user);

bool socket_set_blocking(SocketHandle socket, bool blocking);
/* Ends a connection gently: no more sends, whatever the peer sent and was
 * not read is discarded (so the close does not reset the connection and
 * throw away the reply still on its way), then closes. */
void socket_finish(SocketHandle socket);
/* Closes the socket; kInvalidSocket is ignored. */
void socket_close(SocketHandle socket);

/* One entry of a readiness wait over several sockets. */
struct PollEntry {
    SocketHandle socket = kInvalidSocket;
    bool want_read = false, want_write = false;
    bool readable = false, writable = false, failed = false; /* filled in */
};

/* Waits until one entry is ready or timeout_ms passed; the count of ready
 * entries, 0 on time-out, -1 on error (an interruption counts as 0). */
int socket_poll(PollEntry* entries, int count, int timeout_ms);

/* One send that does not wait: bytes sent, 0 when the socket cannot take
 * more now, -1 on error. */
long socket_send_some(SocketHandle socket, const void* data, size_t size);

/* A wake-up for a thread waiting in socket_poll: its socket becomes readable
 * after notify(), until drain(). notify() is async-signal-safe. */
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    bool valid() const { return read_ != kInvalidSocket; }
    SocketHandle socket() const { return read_; }
    void notify();
    void drain();

private:
    SocketHandle read_ = kInvalidSocket;
    SocketHandle write_ = kInvalidSocket;
};

/* A client connection to 127.0.0.1:port with a receive time-out (tests and
 * tools); kInvalidSocket on failure. */
SocketHandle tcp_connect_loopback(uint16_t port, int receive_timeout_ms);

}  // namespace Tamarind::platform

#endif
