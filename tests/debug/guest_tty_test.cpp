#include "debug/guest_tty.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GuestTty, LinesRingAndControlCharacters) {
    psx_guest_tty_reset();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 300; ++i) psx_guest_tty_putchar('a');
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tty: " + std::string(256, 'a') + "\n") << "a full line is printed, the rest waits";
    testing::internal::CaptureStderr();
    for (char c : std::string("\r\x1b[2J\x07ok\n")) psx_guest_tty_putchar(c);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tty: " + std::string(44, 'a') + "?[2J?ok\n") << "control characters never reach the terminal";

    psx_guest_tty_reset();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 70000; ++i) psx_guest_tty_putchar('0' + i % 10);
    testing::internal::GetCapturedStderr();
    char buf[100];
    uint64_t total = 0;
    ASSERT_EQ(psx_guest_tty_snapshot(buf, sizeof buf, &total), 100u);
    EXPECT_EQ(total, 70000u);
    EXPECT_EQ(buf[99], '9');
    EXPECT_EQ(buf[0], '0');
    psx_guest_tty_reset();
}

}  // namespace
