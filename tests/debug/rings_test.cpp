// The event ring and the host span and frame stamp rings.
#include "debug/event_ring.h"
#include "debug/host_span.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/dynamic/overlay_loader.h"
#include "support/temp_dir.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

TEST(EventRing, KeepsTheNewestAndDumpsThem) {
    event_ring_clear();
    char buf[4096];
    int n = event_ring_dump_json(buf, sizeof buf, 10);
    EXPECT_EQ(json::parse(std::string(buf, static_cast<size_t>(n))), json::parse(R"({"total":0,"events":[]})"));
    for (uint32_t i = 0; i < 70000; ++i) event_ring_record_aux(EVENT_DMA_KICK, i & 7, i);
    EXPECT_EQ(event_ring_total(), 70000u);
    EventRecord e{};
    EXPECT_EQ(event_ring_get(4463, &e), 0);
    ASSERT_EQ(event_ring_get(4464, &e), 1);
    EXPECT_EQ(e.aux, 4464u);
    EXPECT_EQ(e.mode, 1) << "translated code";
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    ASSERT_EQ(event_ring_dump_file(nullptr), 65536);
    const json dumped = json::parse(Tamarind::test::read_file(dir / "event_ring.json"));
    EXPECT_EQ(dumped.front()["seq"], 4464);
    EXPECT_EQ(dumped.back()["seq"], 69999);
    EXPECT_EQ(dumped.back()["kind"], "DMA_KICK");
    EXPECT_EQ(event_ring_dump_file("sub/x.json"), -1) << "a folder part is refused";
    // A small buffer stops early and still closes the text.
    n = event_ring_dump_json(buf, 1200, 100);
    const json small = json::parse(std::string(buf, static_cast<size_t>(n)));
    EXPECT_EQ(small["total"], 70000);
    EXPECT_LT(small["events"].size(), 100u);
    // A buffer too small for the head and its close holds no text, and
    // nothing is written past its end.
    for (int size : {16, 24, 27}) {
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(event_ring_dump_json(buf, size, 10), 0) << size;
        EXPECT_EQ(buf[0], '\0');
        for (size_t i = static_cast<size_t>(size); i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << size << " " << i;
    }
}

// A record made while an overlay load runs names that load and the overlay
// mode.
TEST(EventRing, StampsTheOverlayLoadInProgress) {
    event_ring_clear();
    overlay_loader_set_native_nesting(1, 0x80165000u);
    EXPECT_EQ(event_ring_record(EVENT_DMA_KICK, 3), 2) << "the mode recorded";
    overlay_loader_set_native_nesting(0, 0);
    EXPECT_EQ(event_ring_record_aux(EVENT_DMA_KICK, 3, 0), 1);
    EventRecord e{};
    ASSERT_EQ(event_ring_get(0, &e), 1);
    EXPECT_EQ(e.ovl, 0x80165000u);
    EXPECT_STREQ(event_ring_mode_name(e.mode), "NATIVE_OVERLAY");
    ASSERT_EQ(event_ring_get(1, &e), 1);
    EXPECT_EQ(e.ovl, 0u);
    EXPECT_STREQ(event_ring_mode_name(e.mode), "STATIC");
    event_ring_clear();
}

TEST(HostSpans, ThresholdCapAndThreads) {
    const uint64_t before = host_span_total();
    const uint64_t now = host_clock_us();
    host_span_record(HOST_SPAN_DISC_READ, now, 49, 1);
    EXPECT_EQ(host_span_total(), before) << "49 us is not recorded and takes no sequence number";
    host_span_record(HOST_SPAN_DISC_READ, now, 50, 2);
    host_span_record(HOST_SPAN_MOD_WORK, now, 5000000000ull, 3);
    HostSpan s{};
    ASSERT_EQ(host_span_get(before, &s), 1);
    EXPECT_EQ(s.duration_us, 50u);
    EXPECT_EQ(s.argument, 2u);
    ASSERT_EQ(host_span_get(before + 1, &s), 1);
    EXPECT_EQ(s.duration_us, 0xFFFFFFFFu);
    EXPECT_EQ(host_span_get(before + 2, &s), 0) << "not written yet";
    host_frame_stamp(77, 5, 0);
    std::thread([now] { host_span_record(HOST_SPAN_AC_CHILD, now, 100, 9); }).join();
    ASSERT_EQ(host_span_get(before + 2, &s), 1);
    EXPECT_EQ(s.on_frame_thread, 0);
    EXPECT_EQ(s.frame, 77u);
    EXPECT_STREQ(host_span_kind_name(s.kind), "ac_child");
    EXPECT_STREQ(host_span_kind_name(17), "?");
    uint32_t frame = 0, v1 = 0;
    ASSERT_EQ(host_frame_stamp_get(host_frame_stamp_total() - 1, &frame, nullptr, &v1, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(frame, 77u);
    EXPECT_EQ(v1, 5u);
    for (int i = 0; i < 70000; ++i) host_span_record(HOST_SPAN_NONE, now, 60, 0);
    EXPECT_EQ(host_span_get(before, &s), 0) << "overwritten";
}

// A frame stamp's read figure counts the bytes the process read, also when
// the file came from the system's cache (no storage was touched).
TEST(HostSpans, FrameStampsCountTheBytesTheProcessRead) {
    Tamarind::test::TempDir dir;
    const fs::path file = dir / "data.bin";
    {
        std::ofstream out(file, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 4; ++i) out << block;
    }
    host_frame_stamp(1, 0, 0);
    uint32_t before = 0, after = 0;
    ASSERT_EQ(host_frame_stamp_get(host_frame_stamp_total() - 1, nullptr, nullptr, nullptr, nullptr, nullptr, &before),
              1);
    std::vector<char> buffer(1 << 20);
    std::ifstream in(file, std::ios::binary);
    size_t read = 0;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        read += static_cast<size_t>(in.gcount());
    }
    ASSERT_EQ(read, 4u << 20);
    host_frame_stamp(2, 0, 0);
    ASSERT_EQ(host_frame_stamp_get(host_frame_stamp_total() - 1, nullptr, nullptr, nullptr, nullptr, nullptr, &after),
              1);
    EXPECT_GE(after - before, 4096u) << "four MiB read";
}

}  // namespace
