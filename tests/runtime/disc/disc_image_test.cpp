// The C interface the CD-ROM controller uses, without mods.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_fixture.h"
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

}  // namespace
