// CHD images made by chdman (and by the zstd test writer) read exactly like
// the cue/bin they were made from.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "disc_fixture.h"
#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/disc_image.h"
#include "runtime/disc/disc_content.h"
#include "support/bios_image.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"
#include "support/peak_memory.h"

namespace {

using namespace Tamarind::disc_test;

class ChdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new Tamarind::test::TempDir();
        disc_ = new GameDisc(make_game_disc(dir_->path()));
    }
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }
    static fs::path Chd(const std::string& codec) {
        fs::path out = dir_->path() / ("game_" + codec + ".chd");
        if (!fs::exists(out)) make_chd(disc_->cue, out, codec);
        return out;
    }
    static fs::path ZstdChd(bool map_first, bool self_refs) {
        fs::path out = dir_->path() / ("game_zstd_" + std::to_string(map_first) + std::to_string(self_refs) + ".chd");
        if (!fs::exists(out)) {
            EXPECT_TRUE(write_zstd_chd(Chd("cdlz"), out, map_first, self_refs));
        }
        return out;
    }

    static void ExpectSameDisc(PS1::ISOReader& want, PS1::ISOReader& got) {
        ASSERT_EQ(want.GetSectorCount(), got.GetSectorCount());
        ASSERT_EQ(want.TrackCount(), got.TrackCount());
        for (int t = 1; t <= want.TrackCount(); ++t) {
            EXPECT_EQ(want.TrackStartLBA(t), got.TrackStartLBA(t)) << "track " << t;
            EXPECT_EQ(want.TrackPregapLBA(t), got.TrackPregapLBA(t)) << "track " << t;
            EXPECT_EQ(want.TrackIsAudio(t), got.TrackIsAudio(t)) << "track " << t;
        }
        EXPECT_EQ(TamarindV4::disc_toc_fingerprint(want), TamarindV4::disc_toc_fingerprint(got));
        EXPECT_EQ(want.GetVolumeID(), got.GetVolumeID());
        uint8_t a[2352], b[2352];
        int raw_mismatch = 0, user_mismatch = 0, q_mismatch = 0;
        for (uint32_t lba = 0; lba < want.GetSectorCount(); ++lba) {
            ASSERT_TRUE(want.ReadRawSector(lba, a)) << lba;
            ASSERT_TRUE(got.ReadRawSector(lba, b)) << lba << ": " << got.LastError();
            raw_mismatch += std::memcmp(a, b, 2352) != 0;
            ASSERT_TRUE(want.ReadSector(lba, a));
            ASSERT_TRUE(got.ReadSector(lba, b));
            user_mismatch += std::memcmp(a, b, 2048) != 0;
            bool va = false, vb = false;
            ASSERT_TRUE(want.ReadSubChannelQ(lba, a, &va));
            ASSERT_TRUE(got.ReadSubChannelQ(lba, b, &vb));
            q_mismatch += std::memcmp(a, b, 12) != 0;
        }
        EXPECT_EQ(raw_mismatch, 0);
        EXPECT_EQ(user_mismatch, 0);
        EXPECT_EQ(q_mismatch, 0);
    }

    static Tamarind::test::TempDir* dir_;
    static GameDisc* disc_;
};

Tamarind::test::TempDir* ChdTest::dir_ = nullptr;
GameDisc* ChdTest::disc_ = nullptr;

class ChdCodecTest : public ChdTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ChdCodecTest, EverySectorTrackAndSubQMatchesTheCueBin) {
    fs::path chd = Chd(GetParam());
    ASSERT_FALSE(chd.empty());
    PS1::ISOReader bin, c;
    ASSERT_TRUE(bin.Open(disc_->cue.string())) << bin.LastError();
    ASSERT_TRUE(c.Open(chd.string())) << c.LastError();
    EXPECT_EQ(c.GetBinPath(), chd.string());
    ExpectSameDisc(bin, c);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ChdCodecTest, ::testing::Values("cdlz", "cdzl", "cdfl", "none", "cdlz,cdzl,cdfl"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (ch == ',') ch = '_';
                             return n;
                         });

TEST_F(ChdTest, ZstdHunksWithSelfReferencesMatchTheCueBin) {
    for (bool self_refs : {false, true}) {
        PS1::ISOReader bin, c;
        ASSERT_TRUE(bin.Open(disc_->cue.string()));
        ASSERT_TRUE(c.Open(ZstdChd(false, self_refs).string())) << c.LastError();
        ExpectSameDisc(bin, c);
    }
}

TEST_F(ChdTest, TrackLayoutFollowsTheMetadata) {
    PS1::ISOReader c;
    ASSERT_TRUE(c.Open(Chd("cdlz").string()));
    const uint32_t d = disc_->data_sectors;
    ASSERT_EQ(c.TrackCount(), 3);
    EXPECT_FALSE(c.TrackIsAudio(1));
    EXPECT_EQ(c.TrackStartLBA(1), 0u);
    // Stored pregap (INDEX 00): the pregap is part of the track's frames.
    EXPECT_EQ(c.TrackPregapLBA(2), d);
    EXPECT_EQ(c.TrackStartLBA(2), d + 10);
    // PREGAP not stored: five zero sectors come first.
    EXPECT_EQ(c.TrackPregapLBA(3), d + disc_->audio2_sectors);
    EXPECT_EQ(c.TrackStartLBA(3), d + disc_->audio2_sectors + 5);
    EXPECT_EQ(c.GetSectorCount(), d + disc_->audio2_sectors + 5 + disc_->audio3_sectors);
    uint8_t s[2352];
    ASSERT_TRUE(c.ReadRawSector(d + disc_->audio2_sectors + 2, s));
    for (uint8_t b : s) ASSERT_EQ(b, 0);
    EXPECT_FALSE(c.ReadRawSector(c.GetSectorCount(), s));
}

TEST_F(ChdTest, ChdMadeFromAnIsoReadsUserDataFromTheFrameStart) {
    fs::path chd = make_chd(disc_->iso, dir_->path() / "from_iso.chd", "cdlz,cdzl");
    ASSERT_FALSE(chd.empty());
    PS1::ISOReader iso, c;
    ASSERT_TRUE(iso.Open(disc_->iso.string()));
    ASSERT_TRUE(c.Open(chd.string())) << c.LastError();
    ASSERT_EQ(c.GetSectorCount(), iso.GetSectorCount());
    EXPECT_EQ(c.GetVolumeID(), "RUCKUSDISC");
    EXPECT_FALSE(c.TrackIsRaw(1));
    uint8_t a[2352], b[2352];
    for (uint32_t lba = 0; lba < iso.GetSectorCount(); ++lba) {
        ASSERT_TRUE(iso.ReadSector(lba, a));
        ASSERT_TRUE(c.ReadSector(lba, b));
        ASSERT_EQ(std::memcmp(a, b, 2048), 0) << lba;
    }
    // No sync or header is made up, as for the .iso itself.
    EXPECT_FALSE(c.ReadRawSector(0, b));
    EXPECT_FALSE(iso.ReadRawSector(0, a));
    uint8_t cnf[64] = {};
    EXPECT_GT(c.ReadFile("SYSTEM.CNF", cnf, sizeof(cnf)), 0u);
    EXPECT_EQ(std::memcmp(cnf, "BOOT = cdrom:", 13), 0);
    EXPECT_EQ(TamarindV4::disc_toc_fingerprint(iso), TamarindV4::disc_toc_fingerprint(c));
}

TEST_F(ChdTest, Mode1SectorsGetSyncAndParityBack) {
    // chdman drops sync and parity of Mode 1 sectors whose parity checks out;
    // the reader must regenerate them bit for bit.
    const fs::path dir = dir_->path() / "mode1";
    fs::create_directories(dir);
    std::vector<uint8_t> bin;
    // chdman 0.251 writes a broken hunk map for images of only a few hunks
    // (its own verify rejects them), so the image is not made smaller.
    const uint32_t kSectors = 200;
    for (uint32_t lba = 0; lba < kSectors; ++lba) {
        uint8_t user[2048];
        for (int i = 0; i < 2048; ++i) user[i] = uint8_t((i * (lba + 3)) ^ (i >> 3));
        std::vector<uint8_t> s = mode1_sector(lba, user);
        ASSERT_TRUE(PS1::cd_ecc_verify(s.data()));
        bin.insert(bin.end(), s.begin(), s.end());
    }
    write_bytes(dir / "m1.bin", bin);
    Tamarind::test::write_file(dir / "m1.cue", "FILE \"m1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    for (const char* codec : {"cdzl", "cdlz"}) {
        fs::path chd = make_chd(dir / "m1.cue", dir / (std::string(codec) + ".chd"), codec);
        ASSERT_FALSE(chd.empty());
        PS1::ISOReader c;
        ASSERT_TRUE(c.Open(chd.string())) << c.LastError();
        uint8_t s[2352];
        for (uint32_t lba = 0; lba < kSectors; ++lba) {
            ASSERT_TRUE(c.ReadRawSector(lba, s));
            ASSERT_EQ(std::memcmp(s, &bin[size_t(lba) * 2352], 2352), 0) << codec << " lba " << lba;
            ASSERT_TRUE(c.ReadSector(lba, s));
            ASSERT_EQ(std::memcmp(s, &bin[size_t(lba) * 2352 + 16], 2048), 0);
        }
    }
}

TEST(ChdCrc16, CheckValueAndSlicedTail) {
    // CRC-16 with polynomial 0x1021 and initial value 0xFFFF, unreflected.
    EXPECT_EQ(PS1::chd_crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x29B1);
    EXPECT_EQ(PS1::chd_crc16(nullptr, 0), 0xFFFF);
    uint8_t data[37];
    for (int i = 0; i < 37; ++i) data[i] = uint8_t(i * 29 + 3);
    // Against a plain bitwise form, for every length around the 8-byte steps.
    for (size_t n = 0; n <= sizeof(data); ++n) {
        uint16_t c = 0xFFFF;
        for (size_t i = 0; i < n; ++i) {
            c ^= uint16_t(data[i] << 8);
            for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
        }
        EXPECT_EQ(PS1::chd_crc16(data, n), c) << n;
    }
}

// --- damage -----------------------------------------------------------------

std::unique_ptr<PS1::ISOReader> open_reader(const fs::path& p, std::string* error) {
    auto r = std::make_unique<PS1::ISOReader>();
    if (!r->Open(p.string())) {
        *error = r->LastError();
        return nullptr;
    }
    return r;
}

TEST_F(ChdTest, DamagedHeadersAndMapsFailAtOpenWithAReason) {
    const std::vector<uint8_t> good = read_bytes(Chd("cdlz"));
    const uint64_t map_offset = [&] {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | good[40 + size_t(i)];
        return v;
    }();
    uint64_t meta_offset = 0;
    for (int i = 0; i < 8; ++i) meta_offset = (meta_offset << 8) | good[48 + size_t(i)];
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"signature", [](auto& f) { f[0] = 'X'; }, "bad signature"},
        {"version", [](auto& f) { f[15] = 4; }, "version 4"},
        {"hunk size", [](auto& f) { f[56] = f[57] = f[58] = f[59] = 0; }, "hunk size"},
        {"codec", [](auto& f) { f[16] = 'x'; }, "codec"},
        {"parent", [](auto& f) { f[110] = 1; }, "parent"},
        {"map crc", [&](auto& f) { f[map_offset + 10] ^= 0x5A; }, "CRC mismatch"},
        {"map bits", [&](auto& f) { f[map_offset + 16] ^= 0xFF; }, "map"},
        {"metadata loop", [&](auto& f) { for (int i = 0; i < 8; ++i) f[meta_offset + 8 + size_t(i)] = uint8_t(meta_offset >> (56 - 8 * i)); },
         "metadata chain is damaged"},
        // A track whose frame count reaches past the hunks the image has.
        {"track frames", [&](auto& f) {
             const std::string key = "FRAMES:";
             auto at = std::search(f.begin() + std::ptrdiff_t(meta_offset), f.end(), key.begin(), key.end());
             ASSERT_NE(at, f.end());
             for (at += std::ptrdiff_t(key.size()); at != f.end() && *at >= '0' && *at <= '9'; ++at) *at = '9';
             *(at - 1) = '9';
         },
         "runs past the end of the image"},
        {"truncated header", [](auto& f) { f.resize(100); }, "too short"},
        {"truncated map", [](auto& f) { f.resize(f.size() - 8); }, "truncated"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = good;
        c.damage(f);
        const fs::path p = dir_->path() / "damaged.chd";
        write_bytes(p, f);
        std::string why;
        EXPECT_EQ(open_reader(p, &why), nullptr) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find("damaged.chd"), std::string::npos) << c.name << ": " << why;
    }
}

// Sizes from the file are checked against the file before they size
// anything: a 140-byte CHD whose compressed map claims 4 GiB, or whose
// uncompressed map needs more bytes than the file has, fails at once.
TEST(ChdDamage, MapSizesBeyondTheFileFailBeforeAllocating) {
    Tamarind::test::mark_peak_resident();
    // What earlier tests of this process keep resident is not this reader's.
    const uint64_t resident_before = Tamarind::test::peak_resident_bytes();
    auto be = [](std::vector<uint8_t>& f, size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
    };
    std::vector<uint8_t> f(124 + 16, 0);
    std::memcpy(f.data(), "MComprHD", 8);
    be(f, 8, 124, 4);                      // header length
    be(f, 12, 5, 4);                       // version
    be(f, 16, PS1::kChdCodecCdZlib, 4);    // compressor 0
    be(f, 32, 8 * 2448, 8);                // logical bytes: one hunk
    be(f, 40, 124, 8);                     // map offset
    be(f, 56, 8 * 2448, 4);                // hunk bytes
    be(f, 60, 2448, 4);                    // unit bytes
    be(f, 124, 0xFFFFFFFFu, 4);            // compressed map bytes
    Tamarind::test::TempDir dir;
    PS1::ChdFile chd;
    std::string why;
    write_bytes(dir / "map.chd", f);
    EXPECT_FALSE(chd.Open((dir / "map.chd").string(), &why));
    EXPECT_NE(why.find("hunk map is truncated"), std::string::npos) << why;

    be(f, 16, 0, 4);                       // uncompressed: 4 bytes per hunk
    be(f, 32, uint64_t(1) << 37, 8);       // 512 Ki hunks of 256 KiB
    be(f, 56, 1u << 18, 4);
    be(f, 60, 512, 4);
    write_bytes(dir / "raw.chd", f);
    EXPECT_FALSE(chd.Open((dir / "raw.chd").string(), &why));
    EXPECT_NE(why.find("hunk map is truncated"), std::string::npos) << why;

    // More hunks than any CD needs: the fuzzer's 650-byte file claiming 1.75
    // million hunks decoded a run-length map that long on every open.
    be(f, 16, PS1::kChdCodecCdZlib, 4);
    be(f, 32, uint64_t(8 * 2448) << 20, 8);  // 1 Mi hunks of 8 frames
    be(f, 56, 8 * 2448, 4);
    be(f, 60, 2448, 4);
    write_bytes(dir / "many.chd", f);
    EXPECT_FALSE(chd.Open((dir / "many.chd").string(), &why));
    EXPECT_NE(why.find("logical size in the header is damaged"), std::string::npos) << why;
    EXPECT_LT(Tamarind::test::peak_resident_bytes() - resident_before, 1ull << 30);
}

// A track entry is read as at most 255 characters of text: fields past that
// are not there, so an entry padded beyond it is refused as unparsable, while
// one whose fields all come first still opens.
// The text of an image's first metadata entry (track 1's), and the image
// with a copy of that entry holding `text` at the end of the file, taking
// the first's place in the chain.
uint64_t be_at(const std::vector<uint8_t>& f, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | f[at + size_t(i)];
    return v;
}

std::string first_track_meta(const std::vector<uint8_t>& good) {
    const uint64_t first = be_at(good, 48, 8);
    EXPECT_EQ(be_at(good, first, 4), 0x43485432u) << "the first entry is track 1's";
    const size_t length = size_t(be_at(good, first + 5, 3));
    std::string text(good.begin() + std::ptrdiff_t(first + 16), good.begin() + std::ptrdiff_t(first + 16 + length));
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

std::vector<uint8_t> with_first_track_meta(const std::vector<uint8_t>& good, const std::string& text) {
    const uint64_t first = be_at(good, 48, 8);
    std::vector<uint8_t> f = good;
    const uint64_t at = f.size();
    f.insert(f.end(), good.begin() + std::ptrdiff_t(first), good.begin() + std::ptrdiff_t(first + 16));
    f.insert(f.end(), text.begin(), text.end());
    f.push_back(0);
    const uint64_t n = text.size() + 1;
    for (int i = 0; i < 3; ++i) f[at + 5 + size_t(i)] = uint8_t(n >> (16 - 8 * i));
    for (int i = 0; i < 8; ++i) f[48 + size_t(i)] = uint8_t(at >> (56 - 8 * i));
    return f;
}

TEST_F(ChdTest, TrackMetadataIsReadAsItsFirst255Characters) {
    const std::vector<uint8_t> good = read_bytes(Chd("cdlz"));
    const std::string text = first_track_meta(good);
    const size_t postgap = text.find(" POSTGAP:");
    ASSERT_NE(postgap, std::string::npos) << text;
    struct Case {
        const char* name;
        std::string text;
        bool opens;
    };
    const Case cases[] = {
        // The last field starts at character 250 and ends past 255.
        {"cut", text.substr(0, postgap) + std::string(250 - postgap, ' ') + text.substr(postgap), false},
        // Every field within 255, spaces after them.
        {"padded", text + std::string(300, ' '), true},
    };
    for (const Case& c : cases) {
        const fs::path p = dir_->path() / "long_meta.chd";
        write_bytes(p, with_first_track_meta(good, c.text));
        std::string why;
        auto r = open_reader(p, &why);
        EXPECT_EQ(r != nullptr, c.opens) << c.name << ": " << why;
        if (!c.opens) {
            EXPECT_NE(why.find("track metadata 1 cannot be parsed"), std::string::npos) << c.name << ": " << why;
        }
        if (r) {
            EXPECT_EQ(r->TrackCount(), 3) << c.name;
        }
    }
}

// Track 1 numbered 2^32 + 1, its frame count plus 2^32 (neither read as its
// low 32 bits) or a negative pregap is refused.
TEST_F(ChdTest, TrackMetadataNumbersNoTrackHasAreRefused) {
    const std::vector<uint8_t> good = read_bytes(Chd("cdlz"));
    const std::string text = first_track_meta(good);
    // The entry with the number after `key` replaced by what `to` gives.
    auto with = [&](const std::string& key, const std::function<long long(long long)>& to) {
        const size_t at = text.find(key);
        EXPECT_NE(at, std::string::npos) << key << " in " << text;
        if (at == std::string::npos) return text;
        const size_t from = at + key.size(), end = text.find(' ', from);
        const long long v = std::stoll(text.substr(from, end - from));
        return text.substr(0, from) + std::to_string(to(v)) + (end == std::string::npos ? "" : text.substr(end));
    };
    auto plus_2_32 = [](long long v) { return v + (1LL << 32); };
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {with("TRACK:", plus_2_32), "track metadata is out of sequence at track 1"},
        {with("FRAMES:", plus_2_32), "track 1 runs past the end of the image"},
        {with(" PREGAP:", [](long long) { return -1LL; }), "track 1 has a negative pregap"},
    };
    for (const auto& c : cases) {
        const fs::path p = dir_->path() / "wide_meta.chd";
        write_bytes(p, with_first_track_meta(good, c.text));
        std::string why;
        EXPECT_EQ(open_reader(p, &why), nullptr) << c.text;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
    }
    // The same entry copied unchanged opens.
    const fs::path p = dir_->path() / "wide_meta.chd";
    write_bytes(p, with_first_track_meta(good, text));
    std::string why;
    EXPECT_NE(open_reader(p, &why), nullptr) << why;
}

// A pregap of up to 2^31 - 1 sectors reads as a number; one that puts the
// layout past the drive's largest position is refused, one that ends there
// opens. Past it a track start no longer fits the drive's signed sector sums.
TEST_F(ChdTest, APregapPastTheDrivesLargestPositionIsRefused) {
    const std::vector<uint8_t> good = read_bytes(Chd("cdlz"));
    const std::string text = first_track_meta(good);
    std::string why;
    const auto plain = open_reader(Chd("cdlz"), &why);
    ASSERT_NE(plain, nullptr) << why;
    const uint32_t sectors = plain->GetSectorCount();
    // Track 1's pregap set to `pregap`, not stored in the file.
    auto with_pregap = [&](uint64_t pregap) {
        const size_t at = text.find(" PREGAP:"), type = text.find(" PGTYPE:"), sub = text.find(" PGSUB:");
        EXPECT_TRUE(at != std::string::npos && type != std::string::npos && sub != std::string::npos) << text;
        if (at == std::string::npos || type == std::string::npos || sub == std::string::npos) return text;
        return text.substr(0, at) + " PREGAP:" + std::to_string(pregap) + " PGTYPE:MODE1" + text.substr(sub);
    };
    const uint64_t fits = uint64_t(PSX_DISC_MAX_LBA) - sectors;
    const struct {
        uint64_t pregap;
        bool opens;
    } cases[] = {{2147483647u, false}, {fits + 1, false}, {fits, true}, {150, true}};
    for (const auto& c : cases) {
        const fs::path p = dir_->path() / "long_pregap.chd";
        write_bytes(p, with_first_track_meta(good, with_pregap(c.pregap)));
        why.clear();
        const auto r = open_reader(p, &why);
        EXPECT_EQ(r != nullptr, c.opens) << c.pregap << ": " << why;
        if (r) {
            EXPECT_EQ(r->GetSectorCount(), sectors + c.pregap) << c.pregap;
        } else {
            EXPECT_NE(why.find("track "), std::string::npos) << why;
            EXPECT_NE(why.find(" runs past the end of the image"), std::string::npos) << why;
        }
    }
}

TEST_F(ChdTest, DamagedHunksFailOnlyTheirSectors) {
    // Map before the data, so cutting the file loses hunks, not the map.
    const std::vector<uint8_t> good = read_bytes(ZstdChd(true, false));
    PS1::ISOReader ref;
    ASSERT_TRUE(ref.Open(ZstdChd(true, false).string()));
    const uint32_t sectors = ref.GetSectorCount();
    const fs::path p = dir_->path() / "hunks.chd";

    // Truncated: the early sectors still read, the last ones give an error.
    std::vector<uint8_t> f(good.begin(), good.begin() + good.size() * 3 / 4);
    write_bytes(p, f);
    std::string why;
    auto r = open_reader(p, &why);
    ASSERT_NE(r, nullptr) << why;
    uint8_t s[2352];
    EXPECT_TRUE(r->ReadRawSector(0, s));
    EXPECT_FALSE(r->ReadRawSector(sectors - 1, s));
    EXPECT_NE(r->LastError().find("truncated"), std::string::npos) << r->LastError();
    EXPECT_FALSE(r->ReadRawSector(sectors - 1, s));  // tried again, still an error
    EXPECT_TRUE(r->ReadRawSector(1, s));

    // Bytes changed inside compressed data: a codec error or a CRC mismatch
    // for the sectors of that hunk only.
    f = good;
    for (size_t i = good.size() / 2; i < good.size() / 2 + 64; ++i) f[i] ^= 0xA5;
    write_bytes(p, f);
    r = open_reader(p, &why);
    ASSERT_NE(r, nullptr) << why;
    int failed = 0;
    for (uint32_t lba = 0; lba < sectors; ++lba)
        if (!r->ReadRawSector(lba, s)) {
            ++failed;
            const std::string& e = r->LastError();
            EXPECT_TRUE(e.find("CRC mismatch") != std::string::npos || e.find("cdzs decode failed") != std::string::npos) << e;
            EXPECT_NE(e.find("sector " + std::to_string(lba)), std::string::npos) << e;
        }
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, int(sectors) / 2);
}

TEST_F(ChdTest, RandomCorruptionNeverCrashes) {
    for (const char* codec : {"cdlz", "cdzl", "cdfl"}) {
        const std::vector<uint8_t> good = read_bytes(Chd(codec));
        uint32_t seed = 99;
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> f = good;
            for (int k = 0; k < 8; ++k) {
                seed = seed * 1664525u + 1013904223u;
                // Half the flips land in the first 2 KiB (header, metadata).
                size_t at = (k & 1) ? seed % std::min<size_t>(2048, f.size()) : seed % f.size();
                f[at] ^= uint8_t(1u << (seed >> 29));
            }
            if (round % 5 == 0) f.resize(f.size() - (seed % f.size()));
            const fs::path p = dir_->path() / "fuzz.chd";
            write_bytes(p, f);
            PS1::ISOReader r;
            if (!r.Open(p.string())) {
                EXPECT_FALSE(r.LastError().empty());
                continue;
            }
            uint8_t s[2352];
            const uint32_t n = std::min<uint32_t>(r.GetSectorCount(), 400);
            for (uint32_t lba = 0; lba < n; ++lba) {
                if (!r.ReadRawSector(lba, s)) {
                    EXPECT_FALSE(r.LastError().empty());
                }
                r.ReadSector(lba, s);
            }
        }
    }
}

}  // namespace

namespace {

using Tamarind::test::sha256_hex;

// Every raw sector the image decodes to, in order; empty when it cannot be
// read whole.
std::vector<uint8_t> raw_sectors(const fs::path& image) {
    PS1::ISOReader reader;
    if (!reader.Open(image.string())) return {};
    std::vector<uint8_t> raw(size_t(reader.GetSectorCount()) * 2352);
    for (uint32_t lba = 0; lba < reader.GetSectorCount(); ++lba)
        if (!reader.ReadRawSector(lba, &raw[lba * 2352ull])) return {};
    return raw;
}

// The content digest of an image: a plain image and a cue sheet are their
// file's bytes (a track file chosen beside its sheet counts as the sheet);
// a CHD is its decoded raw sectors, so every codec gives the same digest.
TEST_F(ChdTest, ContentDigestIsTheFileOrTheDecodedSectors) {
    const std::vector<uint8_t> raw = raw_sectors(disc_->cue);
    ASSERT_FALSE(raw.empty());
    const struct {
        fs::path image;
        std::string digest;
    } cases[] = {
        {disc_->iso, sha256_hex(read_bytes(disc_->iso))},
        {disc_->cue, sha256_hex(read_bytes(disc_->cue))},
        {disc_->data_bin, sha256_hex(read_bytes(disc_->cue))},
        {Chd("cdlz"), sha256_hex(raw)},
        {Chd("cdzl"), sha256_hex(raw)},
        {ZstdChd(false, false), sha256_hex(raw)},
    };
    for (const auto& c : cases) {
        std::string digest, why;
        EXPECT_TRUE(TamarindV4::disc_content_sha256(c.image, digest, &why)) << c.image << ": " << why;
        EXPECT_EQ(digest, c.digest) << c.image;
    }
    std::string digest = "stale";
    EXPECT_TRUE(TamarindV4::disc_content_sha256(fs::path(), digest));
    EXPECT_EQ(digest, "");
}

TEST_F(ChdTest, ContentDigestFailuresNameTheImage) {
    // Map before the data, so a cut file opens and loses its last hunks.
    const std::vector<uint8_t> good = read_bytes(ZstdChd(true, false));
    const fs::path cut = dir_->path() / "cut.CHD";
    write_bytes(cut, std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 3 / 4));
    const fs::path missing = dir_->path() / "missing.iso";
    const fs::path folder = dir_->path() / "folder.iso";
    fs::create_directories(folder);
    const std::string not_chd = dir_->path().string() + "/game.cue.chd";
    write_bytes(not_chd, std::vector<uint8_t>(4096, 0x11));
    const struct {
        fs::path image;
        std::string error;
    } cases[] = {
        {cut, "cannot finish decoding image fingerprint: " + cut.string()},
        {not_chd, "cannot decode image fingerprint: " + not_chd},
        {missing, "cannot fingerprint image: " + missing.string()},
        {folder, "cannot fingerprint image: " + folder.string()},
    };
    for (const auto& c : cases) {
        std::string digest = "stale", why;
        EXPECT_FALSE(TamarindV4::disc_content_sha256(c.image, digest, &why)) << c.image;
        EXPECT_EQ(why, c.error);
        EXPECT_EQ(digest, "");
    }
}

// The digest the required-dump check compares goes the other way: a cue
// sheet (or its track file) is the raw sectors it decodes to, and a CHD is
// its whole file, so each codec's CHD is a dump of its own.
TEST_F(ChdTest, DumpDigestIsTheDecodedSectorsOrTheChdFile) {
    const std::vector<uint8_t> raw = raw_sectors(disc_->cue);
    ASSERT_FALSE(raw.empty());
    const struct {
        fs::path image;
        std::string digest;
    } cases[] = {
        {disc_->cue, sha256_hex(raw)},
        {disc_->data_bin, sha256_hex(raw)},
        {Chd("cdlz"), sha256_hex(read_bytes(Chd("cdlz")))},
        {Chd("cdzl"), sha256_hex(read_bytes(Chd("cdzl")))},
    };
    for (const auto& c : cases) {
        std::string digest, why;
        EXPECT_TRUE(TamarindV4::disc_dump_sha256(c.image, digest, &why)) << c.image << ": " << why;
        EXPECT_EQ(digest, c.digest) << c.image;
    }
    EXPECT_NE(cases[2].digest, cases[3].digest);
    EXPECT_NE(cases[2].digest, sha256_hex(raw));
    std::string digest = "stale";
    EXPECT_TRUE(TamarindV4::disc_dump_sha256(fs::path(), digest));
    EXPECT_EQ(digest, "");
    const fs::path missing_iso = dir_->path() / "missing.iso", missing_chd = dir_->path() / "missing.chd";
    const struct {
        fs::path image;
        std::string error;
    } failures[] = {
        {missing_iso, "cannot decode image fingerprint: " + missing_iso.string()},
        {missing_chd, "cannot fingerprint image: " + missing_chd.string()},
    };
    for (const auto& f : failures) {
        std::string why;
        digest = "stale";
        EXPECT_FALSE(TamarindV4::disc_dump_sha256(f.image, digest, &why)) << f.image;
        EXPECT_EQ(why, f.error);
        EXPECT_EQ(digest, "");
    }
}

}  // namespace
