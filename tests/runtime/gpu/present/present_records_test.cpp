// The presentation ring, the frame profile ring's averages and the
// four-deep timer-query rotation, without a GL context: the queries are a
// fake that answers each buffer's results from what the test put there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/gpu/present/present_records.h"

namespace {

using namespace Tamarind::gl;

TEST(PresRing, KeepsTheNewest4096) {
    PresRing ring;
    PresEntry e;
    for (uint32_t i = 1; i <= 4097; ++i) {
        e.frame = i;
        ring.push(e);
    }
    EXPECT_EQ(ring.total(), 4097u);
    PresEntry got;
    EXPECT_FALSE(ring.get(0, &got));  // entry 1 was overwritten by 4097
    ASSERT_TRUE(ring.get(1, &got));
    EXPECT_EQ(got.frame, 2u);
    ASSERT_TRUE(ring.get(4096, &got));
    EXPECT_EQ(got.frame, 4097u);
    EXPECT_FALSE(ring.get(4097, &got));  // not written yet
    EXPECT_TRUE(ring.get(4096, nullptr));
}

PerfRecord record(double total, double wall, double scene, double present, uint32_t wide) {
    PerfRecord r;
    r.v[0] = total;
    r.v[1] = wall;
    r.v[2] = scene;
    r.v[3] = present;
    r.v[4] = scene / 2;
    r.v[5] = 100;
    for (int i = 6; i < 12; ++i) r.v[i] = i;
    r.wide = wide;
    return r;
}

TEST(PerfRing, AggregatesAveragesAndMaximaByKind) {
    PerfRing ring;
    double out[18];
    for (double& d : out) d = 7;
    EXPECT_EQ(ring.aggregate(-1, out), 0);
    for (double d : out) EXPECT_EQ(d, 0.0);

    ring.push(record(16, 4, 2, 1, 0));
    ring.push(record(20, 24, 6, 3, 0));  // wall beyond total: no CPU share
    ring.push(record(33, 5, 10, 2, 1));
    EXPECT_EQ(ring.aggregate(0, out), 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_DOUBLE_EQ(out[1], 18);  // total average
    EXPECT_DOUBLE_EQ(out[2], 20);  // total maximum
    EXPECT_DOUBLE_EQ(out[3], 6);   // (12 + 0) / 2
    EXPECT_DOUBLE_EQ(out[4], 14);
    EXPECT_DOUBLE_EQ(out[5], 4);
    EXPECT_DOUBLE_EQ(out[6], 6);
    EXPECT_DOUBLE_EQ(out[7], 2);
    EXPECT_DOUBLE_EQ(out[8], 3);
    EXPECT_DOUBLE_EQ(out[9], 100);
    EXPECT_DOUBLE_EQ(out[10], 2);  // mirror average (1 + 3) / 2
    EXPECT_DOUBLE_EQ(out[11], 3);  // mirror maximum
    for (int i = 12; i < 18; ++i) EXPECT_DOUBLE_EQ(out[i], i - 6);
    EXPECT_EQ(ring.aggregate(1, out), 1);
    EXPECT_DOUBLE_EQ(out[1], 33);
    EXPECT_EQ(ring.aggregate(-1, out), 3);
    EXPECT_EQ(ring.aggregate(2, out), 0);  // no frame of that kind
    for (double d : out) EXPECT_EQ(d, 0.0);

    // Only the newest 256 count.
    PerfRing full;
    for (int i = 0; i < 300; ++i) full.push(record(i < 44 ? 1000 : 10, 1, 1, 1, 0));
    EXPECT_EQ(full.aggregate(-1, out), 256);
    EXPECT_DOUBLE_EQ(out[2], 10);
}

TEST(PerfRing, LatestGpuAndItsAge) {
    PerfRing ring;
    double scene = -1, present = -1;
    int64_t ago = 99;
    EXPECT_FALSE(ring.latest_gpu(10, &scene, &present, &ago));
    PerfRecord r = record(16, 1, 2.5, 0.5, 0);
    r.guest_frame = 7;
    ring.push(r);
    struct Case {
        uint64_t now;
        int64_t ago;
    };
    const Case cases[] = {{7, 0}, {5, 0}, {10, 3}, {7 + 0xFFFFFFFFull, 0xFFFFFFFFll}, {8 + 0xFFFFFFFFull, -1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ring.latest_gpu(c.now, &scene, &present, &ago));
        EXPECT_EQ(ago, c.ago) << c.now;
    }
    EXPECT_DOUBLE_EQ(scene, 2.5);
    EXPECT_DOUBLE_EQ(present, 0.5);
    EXPECT_TRUE(ring.latest_gpu(7, nullptr, nullptr, nullptr));
}

// Answers each buffer's results as (issue number) ms of scene and
// (issue number) / 10 ms of present, so a record shows which present's
// queries it read; checks that queries nest as GL wants (one open at once).
struct FakeQueries : PerfQueries {
    int issued_scene[4] = {}, issued_present[4] = {};
    int issue = 0;
    int open = 0;  // 0 none, 1 scene, 2 present
    int bad_nesting = 0;
    int pairs_read = -1;
    void scene_begin(int b) override {
        if (open) ++bad_nesting;
        open = 1;
        issued_scene[b] = issue;
    }
    void scene_end(int) override {
        if (open != 1) ++bad_nesting;
        open = 0;
    }
    void present_begin(int b) override {
        if (open) ++bad_nesting;
        open = 2;
        issued_present[b] = ++issue;
    }
    void present_end(int) override {
        if (open != 2) ++bad_nesting;
        open = 0;
    }
    uint64_t scene_ns(int b) override { return static_cast<uint64_t>(issued_scene[b]) * 1000000; }
    uint64_t present_ns(int b) override { return static_cast<uint64_t>(issued_present[b]) * 100000; }
    uint64_t mirror_ns(int, int pairs) override {
        pairs_read = pairs;
        return 0;
    }
};

TEST(PerfFrames, FirstRecordAtTheFifthPresentDescribesTheSecond) {
    FakeQueries q;
    PerfRing ring;
    PerfFrames f;
    const uint64_t freq = 1000;  // ticks are milliseconds
    uint64_t t = 5000;
    PerfWork work;
    for (int present = 1; present <= 8; ++present) {
        work.primitives += static_cast<uint64_t>(present) * 10;
        f.enter(q, t, freq, work);
        t += present;  // present n takes n ms
        f.exit(q, ring, t, freq, present % 2, 100 + static_cast<uint64_t>(present));
        t += 16;
        EXPECT_EQ(ring.total(), present < 5 ? 0u : static_cast<uint64_t>(present - 4)) << present;
    }
    EXPECT_EQ(q.bad_nesting, 0);
    ASSERT_EQ(ring.total(), 4u);
    double scene = 0, present_ms = 0;
    int64_t ago = 0;
    ASSERT_TRUE(ring.latest_gpu(108, &scene, &present_ms, &ago));
    // The newest record (written by present 8) is present 5's: its present
    // query was the fifth issued; its scene query, the drawing before it,
    // began when present 4 ended.
    EXPECT_DOUBLE_EQ(present_ms, 0.5);
    EXPECT_DOUBLE_EQ(scene, 4.0);
    EXPECT_EQ(ago, 3);
    double out[18];
    ASSERT_EQ(ring.aggregate(0, out), 2);  // presents 2 and 4
    EXPECT_DOUBLE_EQ(out[4], 3);           // wall ms (2 + 4) / 2
    EXPECT_DOUBLE_EQ(out[1], 18);          // from the previous enter: ((1 + 16) + (3 + 16)) / 2
    EXPECT_DOUBLE_EQ(out[9], 30);          // primitives since the last enter: (20 + 40) / 2
    EXPECT_EQ(f.count(), 8u);
}

TEST(PerfFrames, MirrorPairsAreBoundedAndTheRestCounted) {
    FakeQueries q;
    PerfRing ring;
    PerfFrames f;
    for (int present = 0; present < 5; ++present) {
        if (present == 1) {
            int b = -1, i = -1;
            for (int k = 0; k < PerfFrames::kMirrorPairs; ++k) ASSERT_TRUE(f.mirror_begin(&b, &i));
            EXPECT_EQ(i, PerfFrames::kMirrorPairs - 1);
            EXPECT_FALSE(f.mirror_begin(&b, &i));
            EXPECT_FALSE(f.mirror_begin(&b, &i));
        }
        f.enter(q, 0, 1000, PerfWork{});
        f.exit(q, ring, 0, 1000, 0, 0);
    }
    // Present 2's record (the mirror draws came before it).
    ASSERT_EQ(ring.total(), 1u);
    double out[18];
    ASSERT_EQ(ring.aggregate(-1, out), 1);
    EXPECT_DOUBLE_EQ(out[12], PerfFrames::kMirrorPairs + 2);
    EXPECT_EQ(q.pairs_read, PerfFrames::kMirrorPairs);
    // The buffer starts empty again when it comes round.
    for (int present = 0; present < 4; ++present) {
        f.enter(q, 0, 1000, PerfWork{});
        f.exit(q, ring, 0, 1000, 0, 0);
    }
    ASSERT_EQ(ring.aggregate(-1, out), 5);
    EXPECT_DOUBLE_EQ(out[12], (PerfFrames::kMirrorPairs + 2) / 5.0);
}

TEST(PresentRecord, CarriesTheOverlayImagesAfterItsHeader) {
    std::vector<uint32_t> osd(200 * 20, 0x11223344u), menu(640 * 480, 0x55667788u), volume(4, 1);
    OverlayImage images[4];
    images[0] = {osd.data(), 200, 20};
    images[1] = {volume.data(), 2, 0};   // no size: not carried
    images[2] = {nullptr, 8, 8};         // no pixels: not carried
    images[3] = {menu.data(), 640, 480};
    const uint64_t bytes = present_record_bytes(images);
    EXPECT_EQ(bytes, 128u + 16000u + 1228800u);
    PresentRecordHeader h;
    h.latency_frame = 77;
    h.cycle = 0x123456789ull;
    h.timing[3] = 5;
    h.osd_needs_present = 1;
    h.rewind_slide = 0.25f;
    h.argc = 6;
    for (uint32_t i = 0; i < 6; ++i) h.args[i] = i + 1;
    std::vector<uint8_t> block(bytes);
    present_record_write(block.data(), h, images);

    PresentRecordHeader back;
    OverlaySnapshot snap;
    ASSERT_TRUE(present_record_read(block.data(), bytes, &back, &snap));
    EXPECT_EQ(back.image_flags, 9u);
    EXPECT_EQ(back.latency_frame, 77u);
    EXPECT_EQ(back.cycle, 0x123456789ull);
    EXPECT_EQ(back.timing[3], 5u);
    EXPECT_EQ(back.args[5], 6u);
    EXPECT_TRUE(snap.valid);
    EXPECT_EQ(snap.osd_needs_present, 1);
    EXPECT_FLOAT_EQ(snap.rewind_slide, 0.25f);
    EXPECT_EQ(snap.images[0].w, 200);
    EXPECT_EQ(snap.images[0].pixels[3999], 0x11223344u);
    EXPECT_EQ(snap.images[1].pixels, nullptr);
    EXPECT_EQ(snap.images[2].pixels, nullptr);
    EXPECT_EQ(snap.images[3].h, 480);
    EXPECT_EQ(snap.images[3].pixels[0], 0x55667788u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(snap.images[3].pixels), block.data() + 128 + 16000);

    // A block shorter than its header says is refused whole.
    OverlaySnapshot untouched;
    EXPECT_FALSE(present_record_read(block.data(), bytes - 1, nullptr, &untouched));
    EXPECT_FALSE(untouched.valid);
    EXPECT_FALSE(present_record_read(block.data(), 127, nullptr, nullptr));
    // Sizes whose product wraps do not pass as small.
    PresentRecordHeader huge;
    huge.image_flags = 1;
    huge.image_w[0] = 0x40000000u;
    huge.image_h[0] = 4;
    uint8_t raw[128 + 16];
    std::memcpy(raw, &huge, sizeof huge);
    EXPECT_FALSE(present_record_read(raw, sizeof raw, nullptr, nullptr));
    // Images too big for one command are not recorded at all.
    OverlayImage big[4];
    big[3] = {menu.data(), 0x7FFFFFFF, 2};
    EXPECT_EQ(present_record_bytes(big), 0u);
}

TEST(PresentDropRule, BehindByTwoDropsEverySecondRecord) {
    PresentDropRule rule;
    std::string seen;
    const uint64_t ahead[] = {0, 1, 3, 3, 3, 3, 3, 2, 1, 2, 2};
    for (uint64_t a : ahead) seen += rule.drop(a) ? 'x' : '.';
    EXPECT_EQ(seen, "..x.x.x..x.");  // at 1 behind nothing is dropped
}

}  // namespace
