// Loopback sockets: exclusive listeners, readiness waits and wake-ups.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace Tamarind::platform {
namespace {

TEST(Sockets, ListenerIsExclusiveAndLoopback) {
    ListenResult a = tcp_listen_loopback(0, 4);
    ASSERT_NE(a.socket, kInvalidSocket);
    const uint16_t port = socket_local_port(a.socket);
    ASSERT_NE(port, 0);
    ListenResult b = tcp_listen_loopback(port, 4);
    EXPECT_EQ(b.socket, kInvalidSocket);
    EXPECT_EQ(b.failed_step, ListenStep::bind);
    SocketHandle c = tcp_connect_loopback(port, 1000);
    ASSERT_NE(c, kInvalidSocket);
    ASSERT_EQ(socket_wait_readable(a.socket, 1000), WaitResult::ready);
    bool would_block = false;
    int error = 0;
    SocketHandle s = socket_accept(a.socket, &would_block, &error);
    ASSERT_NE(s, kInvalidSocket);
    EXPECT_EQ(socket_accept(a.socket, &would_block, &error), kInvalidSocket);
    EXPECT_TRUE(would_block);
    EXPECT_EQ(socket_send_all(c, "hi\n", 3, 64, 1000, 1000, nullptr, nullptr), 3u);
    char buf[8];
    EXPECT_EQ(socket_receive(s, buf, sizeof buf), 3);
    socket_finish(s);
    EXPECT_EQ(socket_receive(c, buf, sizeof buf), 0) << "the peer sees an orderly close";
    socket_close(c);
    socket_close(a.socket);
    // After the close the port binds again, connections in TIME_WAIT or not.
    ListenResult again = tcp_listen_loopback(port, 4);
    EXPECT_NE(again.socket, kInvalidSocket);
    socket_close(again.socket);
}

TEST(Sockets, WakeSignalEndsAPoll) {
    WakeSignal wake;
    ASSERT_TRUE(wake.valid());
    PollEntry e{wake.socket(), true, false};
    EXPECT_EQ(socket_poll(&e, 1, 0), 0);
    std::thread t([&] { wake.notify(); });
    EXPECT_EQ(socket_poll(&e, 1, 5000), 1);
    EXPECT_TRUE(e.readable);
    t.join();
    wake.drain();
    EXPECT_EQ(socket_poll(&e, 1, 0), 0);
}

}  // namespace
}  // namespace Tamarind::platform
