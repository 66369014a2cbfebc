// The C interface the CD-ROM controller uses, without mods.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "disc_fixture.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/disc/disc_image.h"
#include "runtime/disc/iso_reader.h"

namespace {

using namespace Tamarind::disc_test;

TEST(DiscImage, NullHandleAndShortBuffers) {
    uint8_t buf[2352];
    int valid = 0;
    EXPECT_EQ(iso_open("/nonexistent/game.cue"), nullptr);
    EXPECT_EQ(iso_open(nullptr), nullptr);
    char error[256];
    EXPECT_EQ(iso_open_checked("/nonexistent/game.iso", error, sizeof(error)), nullptr);
    EXPECT_NE(std::string(error).find("game.iso"), std::string::npos) << error;
    iso_close(nullptr);
    EXPECT_EQ(iso_read_sector(nullptr, 0, buf, 2048), 0);
    EXPECT_EQ(iso_read_raw_sector(nullptr, 0, buf, 2352), 0);
    EXPECT_EQ(iso_read_subq(nullptr, 0, buf, 12, &valid), 0);
    EXPECT_EQ(iso_read_cdda_sector(nullptr, 0, buf, 2352), 0);
    EXPECT_EQ(iso_sector_count(nullptr), 0u);
    EXPECT_EQ(iso_track_count(nullptr), 1);
    EXPECT_EQ(iso_cdda_track_count(nullptr), 1);
    EXPECT_EQ(iso_track_start_lba(nullptr, 1), 0u);
    EXPECT_EQ(iso_track_is_audio(nullptr, 1), 0);
    EXPECT_STREQ(iso_last_error(nullptr), "");
}

TEST(DiscImage, ReadsTracksAndQThroughTheHandle) {
    Tamarind::test::TempDir dir;
    const GameDisc disc = make_game_disc(dir.path());
    void* h = iso_open(disc.cue.string().c_str());
    ASSERT_NE(h, nullptr);
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(disc.cue.string()));

    EXPECT_EQ(iso_track_count(h), 3);
    EXPECT_EQ(iso_cdda_track_count(h), 3);
    EXPECT_EQ(iso_track_start_lba(h, 4), 0u);
    EXPECT_EQ(iso_sector_count(h), r.GetSectorCount());
    EXPECT_EQ(iso_cdda_sector_count(h), r.GetSectorCount());
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(iso_track_start_lba(h, t), r.TrackStartLBA(t));
        EXPECT_EQ(iso_track_pregap_lba(h, t), r.TrackPregapLBA(t));
        EXPECT_EQ(iso_cdda_track_start_lba(h, t), r.TrackStartLBA(t));
        EXPECT_EQ(iso_cdda_track_pregap_lba(h, t), r.TrackPregapLBA(t));
        EXPECT_EQ(iso_track_is_audio(h, t), r.TrackIsAudio(t) ? 1 : 0);
        EXPECT_EQ(iso_cdda_track_is_audio(h, t), r.TrackIsAudio(t) ? 1 : 0);
    }

    uint8_t a[2352], b[2352];
    const uint32_t audio = r.TrackStartLBA(2) + 3;
    ASSERT_EQ(iso_read_sector(h, 16, a, 2048), 1);
    ASSERT_TRUE(r.ReadSector(16, b));
    EXPECT_EQ(std::memcmp(a, b, 2048), 0);
    EXPECT_EQ(iso_read_sector(h, 16, a, 2047), 0);
    EXPECT_EQ(iso_read_raw_sector(h, 16, a, 2351), 0);
    ASSERT_EQ(iso_read_cdda_sector(h, audio, a, 2352), 1);
    ASSERT_TRUE(r.ReadRawSector(audio, b));
    EXPECT_EQ(std::memcmp(a, b, 2352), 0);
    EXPECT_EQ(iso_read_raw_sector(h, r.GetSectorCount(), a, 2352), 0);
    EXPECT_NE(std::string(iso_last_error(h)).find("beyond the end"), std::string::npos);

    int valid = 0;
    EXPECT_EQ(iso_read_subq(h, audio, a, 11, &valid), 0);
    ASSERT_EQ(iso_read_subq(h, audio, a, 12, &valid), 1);
    EXPECT_EQ(valid, 1);
    bool v = false;
    ASSERT_TRUE(r.ReadSubChannelQ(audio, b, &v));
    EXPECT_EQ(std::memcmp(a, b, 12), 0);
    iso_close(h);
}

// A mod view of its own: data extents from 300000 to 300100 after a
// one-track disc, a patch that flips the first byte of every sector it is
// handed, and a CD audio view of three tracks when switched on.
struct FakeView {
    static constexpr uint32_t kExtent = 300000, kExtentEnd = 300100;
    static inline int cdda_tracks = 0;
    static inline std::vector<std::tuple<int, int, int>> patches;  // lba, raw, length
    static inline std::vector<std::tuple<int, uint64_t, int>> spans;  // kind, start, lba

    static uint32_t extent_start() { return kExtent; }
    static uint32_t sector_count(uint32_t stock) { return stock > kExtentEnd ? stock : kExtentEnd; }
    static int read_extent(uint32_t lba, int raw, uint8_t* out, uint32_t len) {
        if (lba < kExtent || lba >= kExtentEnd) return 0;
        std::memset(out, int(lba & 0x7F) | (raw ? 0x40 : 0), raw ? 2352 : 2048);
        (void)len;
        return 1;
    }
    static int patch(int lba, int raw, uint8_t* sector, int len) {
        patches.emplace_back(lba, raw, len);
        sector[0] ^= 0x80;
        return 1;
    }
    static int cdda_count() { return cdda_tracks; }
    static uint32_t cdda_start(int track) {
        const uint32_t starts[4] = {5000, 0, 1000, 3000};
        return track >= 0 && track < 4 ? starts[track] : 0;
    }
    static int read_cdda(uint32_t lba, uint8_t* out, uint32_t len, int* stock) {
        if (lba >= 1000 && lba < 2000) {
            std::memset(out, 0xAA, len < 2352 ? len : 2352);
            return 1;
        }
        if (lba >= 3000 && lba < 5000) {
            *stock = int(lba - 3000);
            return 2;
        }
        return 0;
    }
    static uint64_t span_begin() { return 7; }
    static void span_end(int kind, uint64_t start, int lba) { spans.emplace_back(kind, start, lba); }
};

class DiscImageWithMods : public ::testing::Test {
protected:
    void SetUp() override {
        const Tamarind::disc_test::fs::path bin = dir.path() / "one.bin";
        std::vector<uint8_t> user(2048);
        for (size_t i = 0; i < user.size(); ++i) user[i] = uint8_t(i * 3);
        write_bytes(bin, mode2_form1_sector(0, user.data()));
        std::filesystem::resize_file(bin, uint64_t(1000) * 2352);
        static const DiscModView view = {FakeView::extent_start, FakeView::sector_count, FakeView::read_extent,
                                         FakeView::patch,        FakeView::cdda_count,   FakeView::cdda_start,
                                         FakeView::read_cdda};
        iso_set_mod_view(&view);
        static const PsxDiagHooks hooks = {nullptr, nullptr, FakeView::span_begin, FakeView::span_end};
        psx_set_diag_hooks(&hooks);
        FakeView::cdda_tracks = 0;
        FakeView::patches.clear();
        FakeView::spans.clear();
        h = iso_open(bin.string().c_str());
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(reader.Open(bin.string()));
    }
    void TearDown() override {
        iso_close(h);
        iso_set_mod_view(nullptr);
        psx_set_diag_hooks(nullptr);
    }
    Tamarind::test::TempDir dir;
    void* h = nullptr;
    PS1::ISOReader reader;
};

// The appended extents are one more data track, and its Q frame is made
// here: at LBA 300075, track 02 index 01, relative 00:01:00, absolute
// 66:43:00, with the inverted CRC-16 high byte first.
TEST_F(DiscImageWithMods, TheExtentsAreOneMoreDataTrackWithItsOwnQFrame) {
    ASSERT_EQ(reader.TrackCount(), 1);
    EXPECT_EQ(iso_track_count(h), 2);
    EXPECT_EQ(iso_sector_count(h), FakeView::kExtentEnd);
    EXPECT_EQ(iso_track_start_lba(h, 2), FakeView::kExtent);
    EXPECT_EQ(iso_track_pregap_lba(h, 2), FakeView::kExtent);
    EXPECT_EQ(iso_track_start_lba(h, 1), reader.TrackStartLBA(1));
    EXPECT_EQ(iso_track_is_audio(h, 2), 0);

    uint8_t q[12];
    int valid = 0;
    ASSERT_EQ(iso_read_subq(h, 300075, q, sizeof q, &valid), 1);
    EXPECT_EQ(valid, 1);
    const uint8_t head[10] = {0x41, 0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0x66, 0x43, 0x00};
    EXPECT_EQ(std::memcmp(q, head, 10), 0);
    uint16_t crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= uint16_t(q[i] << 8);
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    crc = uint16_t(~crc);
    EXPECT_EQ(q[10], crc >> 8);
    EXPECT_EQ(q[11], crc & 0xFF);
    // The extents' first sector is relative 00:00:00; before and past them
    // the image answers.
    ASSERT_EQ(iso_read_subq(h, FakeView::kExtent, q, sizeof q, &valid), 1);
    EXPECT_EQ(q[1], 0x02);
    EXPECT_EQ(q[3] | q[4] | q[5], 0);
    for (uint32_t lba : {16u, FakeView::kExtent - 1, FakeView::kExtentEnd}) {
        uint8_t stock[12];
        bool flag = false;
        valid = -1;
        const bool ok = reader.ReadSubChannelQ(lba, stock, &flag);
        ASSERT_EQ(iso_read_subq(h, lba, q, sizeof q, &valid), ok ? 1 : 0) << lba;
        if (!ok) continue;
        EXPECT_EQ(std::memcmp(q, stock, 12), 0) << lba;
        EXPECT_EQ(valid, flag ? 1 : 0) << lba;
        EXPECT_NE(q[1], 0x02) << lba;
    }
}

// A sector comes from the extents first, else from the image; the patches
// see it with its sector size (not the buffer's), and every read is timed
// with its LBA whether it succeeded or not. A short buffer is refused
// before anything happens.
TEST_F(DiscImageWithMods, ReadsTakeExtentsThenTheImageAreTimedAndPatched) {
    uint8_t buf[4096];
    ASSERT_EQ(iso_read_sector(h, 300005, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], (300005 & 0x7F) ^ 0x80);
    EXPECT_EQ(buf[1], 300005 & 0x7F);
    ASSERT_EQ(iso_read_raw_sector(h, 300006, buf, sizeof buf), 1);
    EXPECT_EQ(buf[1], (300006 & 0x7F) | 0x40);
    uint8_t want[2352];
    ASSERT_EQ(iso_read_raw_sector(h, 0, buf, 2352), 1);
    ASSERT_TRUE(reader.ReadRawSector(0, want));
    EXPECT_EQ(buf[0], want[0] ^ 0x80);
    EXPECT_EQ(std::memcmp(buf + 1, want + 1, 2351), 0);
    EXPECT_EQ(iso_read_sector(h, 200000, buf, 2048), 0);  // neither source has it
    const std::vector<std::tuple<int, int, int>> patches = {{300005, 0, 2048}, {300006, 1, 2352}, {0, 1, 2352}};
    EXPECT_EQ(FakeView::patches, patches);
    const std::vector<std::tuple<int, uint64_t, int>> spans = {
        {PSX_SPAN_DISC_READ, 7, 300005}, {PSX_SPAN_DISC_READ, 7, 300006}, {PSX_SPAN_DISC_READ, 7, 0},
        {PSX_SPAN_DISC_READ, 7, 200000}};
    EXPECT_EQ(FakeView::spans, spans);

    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(iso_read_sector(h, 300005, buf, 2047), 0);
    EXPECT_EQ(iso_read_raw_sector(h, 0, buf, 2351), 0);
    EXPECT_EQ(iso_read_cdda_sector(h, 0, buf, 2351), 0);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(FakeView::spans.size(), spans.size());
    EXPECT_EQ(FakeView::patches.size(), patches.size());
}

// With the CD audio view its tracks, starts and end are the view's, and its
// sectors are the view's own or raw stock sectors read as they stand,
// untimed and unpatched; without the view a CD audio read is a raw read.
TEST_F(DiscImageWithMods, TheCdAudioViewAnswersForItsTracks) {
    uint8_t buf[2352], want[2352];
    ASSERT_EQ(iso_read_cdda_sector(h, 0, buf, sizeof buf), 1);
    ASSERT_TRUE(reader.ReadRawSector(0, want));
    EXPECT_EQ(buf[0], want[0] ^ 0x80) << "without the view: a raw read, patched";
    EXPECT_EQ(FakeView::spans.size(), 1u);
    EXPECT_EQ(iso_cdda_track_count(h), 2);
    EXPECT_EQ(iso_cdda_sector_count(h), FakeView::kExtentEnd);

    FakeView::cdda_tracks = 3;
    FakeView::spans.clear();
    FakeView::patches.clear();
    EXPECT_EQ(iso_cdda_track_count(h), 3);
    EXPECT_EQ(iso_cdda_sector_count(h), 5000u);
    const struct {
        int track;
        uint32_t start;
        int audio;
    } tracks[] = {{1, 0, 0}, {2, 1000, 1}, {3, 3000, 1}, {4, 0, 0}};
    for (const auto& t : tracks) {
        EXPECT_EQ(iso_cdda_track_start_lba(h, t.track), t.start) << t.track;
        EXPECT_EQ(iso_cdda_track_pregap_lba(h, t.track), t.start) << t.track;
        EXPECT_EQ(iso_cdda_track_is_audio(h, t.track), t.audio) << t.track;
    }
    ASSERT_EQ(iso_read_cdda_sector(h, 1500, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 0xAA);
    ASSERT_EQ(iso_read_cdda_sector(h, 3000, buf, sizeof buf), 1);
    EXPECT_EQ(std::memcmp(buf, want, sizeof buf), 0) << "stock LBA 0 as it stands";
    EXPECT_EQ(iso_read_cdda_sector(h, 2500, buf, sizeof buf), 0);
    EXPECT_EQ(iso_read_cdda_sector(h, 3000 + 1000, buf, sizeof buf), 0) << "stock LBA 1000 is past the image";
    EXPECT_TRUE(FakeView::spans.empty());
    EXPECT_TRUE(FakeView::patches.empty());
}

}  // namespace
