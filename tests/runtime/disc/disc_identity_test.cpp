#include <gtest/gtest.h>

#include <sys/stat.h>

#include "disc_fixture.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"

namespace {

using namespace Tamarind::disc_test;
using namespace TamarindV4;

class DiscIdentityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new Tamarind::test::TempDir();
        disc_ = new GameDisc(make_game_disc(dir_->path()));
        chd_ = new fs::path(make_chd(disc_->cue, dir_->path() / "game.chd", "cdlz,cdzl,cdfl"));
        iso_chd_ = new fs::path(make_chd(disc_->iso, dir_->path() / "iso.chd", "cdzl"));
    }
    static void TearDownTestSuite() {
        delete iso_chd_;
        delete chd_;
        delete disc_;
        delete dir_;
    }
    static uint32_t FileCrc(const fs::path& p) {
        std::vector<uint8_t> b = read_bytes(p);
        return crc32_compute(b.data(), b.size());
    }
    // CRC-32 of every raw sector the reader gives, in order.
    static uint32_t RawSectorsCrc(const fs::path& p) {
        PS1::ISOReader r;
        EXPECT_TRUE(r.Open(p.string()));
        uint32_t reg = 0xFFFFFFFFu;
        uint8_t s[2352];
        for (uint32_t lba = 0; lba < r.GetSectorCount(); ++lba) {
            EXPECT_TRUE(r.ReadRawSector(lba, s)) << lba;
            reg = crc32_update(reg, s, sizeof s);
        }
        return ~reg;
    }
    static Tamarind::test::TempDir* dir_;
    static GameDisc* disc_;
    static fs::path* chd_;
    static fs::path* iso_chd_;
};

Tamarind::test::TempDir* DiscIdentityTest::dir_ = nullptr;
GameDisc* DiscIdentityTest::disc_ = nullptr;
fs::path* DiscIdentityTest::chd_ = nullptr;
fs::path* DiscIdentityTest::iso_chd_ = nullptr;

TEST_F(DiscIdentityTest, SameDiscIdentifiesAlikeInEveryContainer) {
    ASSERT_FALSE(chd_->empty());
    const uint32_t data_crc = FileCrc(disc_->data_bin);
    const uint32_t chd_crc = RawSectorsCrc(disc_->cue);
    ASSERT_NE(chd_crc, data_crc);
    const DiscIdentity cue = identify_disc(disc_->cue, "SLUS-99999", data_crc, true, true);
    const DiscIdentity chd = identify_disc(*chd_, "SLUS-99999", chd_crc, true, true);
    const DiscIdentity track = identify_disc(disc_->data_bin, "SLUS-99999", data_crc, true, true);
    for (const DiscIdentity* id : {&cue, &chd, &track}) {
        EXPECT_TRUE(id->toc_opened);
        EXPECT_TRUE(id->image_opened);
        EXPECT_TRUE(id->iso_header_found);
        EXPECT_EQ(id->volume_id, "RUCKUS DISC");
        EXPECT_EQ(id->serial, "SLUS-99999");
        EXPECT_EQ(id->region, "NTSC-U");
        EXPECT_TRUE(id->serial_matches);
        EXPECT_TRUE(id->crc_computed);
        EXPECT_TRUE(id->crc_matches);
        EXPECT_EQ(id->track_count, 3u);
        EXPECT_EQ(id->leadout_lba, cue.leadout_lba);
        EXPECT_EQ(id->toc_fingerprint, cue.toc_fingerprint);
        EXPECT_TRUE(id->message.empty()) << id->message;
    }
    // A one-file-per-track dump is checked by its data file; a CHD by every
    // raw sector of the disc, its audio tracks included.
    EXPECT_EQ(cue.image_crc32, data_crc);
    EXPECT_EQ(track.image_crc32, data_crc);
    EXPECT_EQ(chd.image_crc32, chd_crc);
    EXPECT_FALSE(identify_disc(*chd_, "", data_crc, true, true).crc_matches);
    EXPECT_TRUE(cue.is_cue);
    EXPECT_TRUE(track.substituted && track.is_cue);
    EXPECT_TRUE(chd.is_chd);

    // An ISO is checked by its file; the CHD made from it by its 2352-byte
    // frames, each the sector's 2048 bytes followed by zeros.
    const DiscIdentity iso = identify_disc(disc_->iso, "", 0, false, true);
    const DiscIdentity iso_chd = identify_disc(*iso_chd_, "", 0, false, true);
    const std::vector<uint8_t> cooked = read_bytes(disc_->iso);
    const std::vector<uint8_t> framed = chd_frames_of_cooked(cooked);
    EXPECT_EQ(iso.image_crc32, FileCrc(disc_->iso));
    EXPECT_TRUE(iso_chd.crc_computed);
    EXPECT_EQ(iso_chd.image_crc32, crc32_compute(framed.data(), framed.size()));
    EXPECT_EQ(iso_chd.toc_fingerprint, iso.toc_fingerprint);
    EXPECT_EQ(iso_chd.serial, "SLUS-99999");
    EXPECT_FALSE(iso.crc_matches);  // computed, not compared
}

// One .bin holding all three tracks is checked by the whole file's CRC,
// not its data track's, also when the data track has an unstored pregap;
// the CHD of it by its raw sectors, an unstored pregap read as zeros.
TEST_F(DiscIdentityTest, SingleFileImageIsCheckedByTheWholeImage) {
    const fs::path dir = dir_->path() / "single";
    fs::create_directories(dir);
    std::vector<uint8_t> bin = read_bytes(disc_->data_bin);
    for (const char* name : {"track02.bin", "track03.bin"}) {
        const std::vector<uint8_t> t = read_bytes(disc_->dir / name);
        bin.insert(bin.end(), t.begin(), t.end());
    }
    write_bytes(dir / "single.bin", bin);
    auto msf = [](uint32_t f) {
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", f / 4500, f / 75 % 60, f % 75);
        return std::string(text);
    };
    const uint32_t d = disc_->data_sectors;
    auto sheet = [&](const std::string& data_pregap) {
        return "FILE \"single.bin\" BINARY\n  TRACK 01 MODE2/2352\n" + data_pregap + "    INDEX 01 00:00:00\n" +
               "  TRACK 02 AUDIO\n    INDEX 00 " + msf(d) + "\n    INDEX 01 " + msf(d + 10) + "\n" +
               "  TRACK 03 AUDIO\n    PREGAP 00:00:05\n    INDEX 01 " + msf(d + 60) + "\n";
    };
    Tamarind::test::write_file(dir / "single.cue", sheet(""));
    Tamarind::test::write_file(dir / "gap.cue", sheet("    PREGAP 00:00:03\n"));

    const uint32_t whole = crc32_compute(bin.data(), bin.size());
    const uint32_t track = FileCrc(disc_->data_bin);
    ASSERT_NE(whole, track);
    for (const fs::path& disc : {dir / "single.cue", dir / "gap.cue", dir / "single.bin"}) {
        SCOPED_TRACE(disc.filename().string());
        const DiscIdentity id = identify_disc(disc, "SLUS-99999", whole, true, true);
        EXPECT_TRUE(id.crc_computed);
        EXPECT_EQ(id.image_crc32, whole);
        EXPECT_TRUE(id.crc_matches);
        EXPECT_EQ(id.track_count, 3u);
        EXPECT_FALSE(identify_disc(disc, "", track, true, true).crc_matches);
        EXPECT_FALSE(identify_disc(disc, "", whole ^ 1, true, true).crc_matches);
    }

    // The third track's unstored pregap is part of the CHD's sectors.
    const fs::path chd = make_chd(dir / "single.cue", dir / "single.chd", "cdzl");
    ASSERT_FALSE(chd.empty());
    const uint32_t raw = RawSectorsCrc(dir / "single.cue");
    ASSERT_NE(raw, whole);
    const DiscIdentity from_chd = identify_disc(chd, "", raw, true, true);
    EXPECT_EQ(from_chd.image_crc32, raw) << from_chd.message;
    EXPECT_TRUE(from_chd.crc_matches);
    EXPECT_FALSE(identify_disc(chd, "", whole, true, true).crc_matches);
    EXPECT_FALSE(identify_disc(chd, "", track, true, true).crc_matches);
}

TEST_F(DiscIdentityTest, SerialMatching) {
    DiscIdentity id = identify_disc(disc_->cue, "slus-99999");
    EXPECT_TRUE(id.serial_matches);
    EXPECT_FALSE(id.crc_computed);
    id = identify_disc(disc_->cue, "SLES-12345");
    EXPECT_FALSE(id.serial_matches);
    EXPECT_EQ(id.serial, "SLUS-99999");
    EXPECT_EQ(id.region, "NTSC-U");
    EXPECT_FALSE(identify_disc(disc_->cue).expected_serial_given);
}

TEST_F(DiscIdentityTest, FingerprintText) {
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(disc_->cue.string()));
    const uint32_t d = disc_->data_sectors;
    const std::string want = "tamarind-toc-v1\ntracks=3\nleadout=" + std::to_string(r.GetSectorCount()) +
                             "\nt=1,a=0,start=0,pregap=0\nt=2,a=1,start=" + std::to_string(d + 10) +
                             ",pregap=" + std::to_string(d) + "\nt=3,a=1,start=" + std::to_string(d + 65) +
                             ",pregap=" + std::to_string(d + 60) + "\n";
    EXPECT_EQ(disc_toc_text(r), want);
    uint8_t digest[32];
    psx_sha256_compute(want.data(), want.size(), digest);
    char hex[65];
    psx_digest_hex(digest, 32, hex);
    EXPECT_EQ(disc_toc_fingerprint(r), hex);
}

TEST(DiscTocText, AReaderWithNoTracksStillDescribesTrackOne) {
    // A reader that reports no tracks: the text names one track, all zero.
    const PS1::ISOReader none;
    const std::string want = "tamarind-toc-v1\ntracks=1\nleadout=0\nt=1,a=0,start=0,pregap=0\n";
    EXPECT_EQ(disc_toc_text(none), want);
    uint8_t digest[32];
    psx_sha256_compute(want.data(), want.size(), digest);
    char hex[65];
    psx_digest_hex(digest, 32, hex);
    EXPECT_EQ(disc_toc_fingerprint(none), hex);
}

TEST_F(DiscIdentityTest, NetplayExpectations) {
    const DiscIdentity cue = identify_disc(disc_->cue);
    NetplayDiscExpect any;
    struct Case {
        NetplayDiscExpect expect;
        const fs::path* disc;
        const char* message;
    };
    NetplayDiscExpect need_cue;
    need_cue.require_cue = true;
    NetplayDiscExpect tracks;
    tracks.required_tracks = 2;
    NetplayDiscExpect leadout;
    leadout.check_leadout = true;
    leadout.required_leadout_lba = 1;
    NetplayDiscExpect upper;
    upper.fingerprint = cue.toc_fingerprint;
    for (char& c : upper.fingerprint) c = char(std::toupper(static_cast<unsigned char>(c)));
    NetplayDiscExpect exact;
    exact.fingerprint = cue.toc_fingerprint;
    exact.require_cue = true;
    exact.required_tracks = 3;
    exact.check_leadout = true;
    exact.required_leadout_lba = cue.leadout_lba;
    const fs::path missing = dir_->path() / "missing.cue";
    const std::string lead_text = "Disc lead-out LBA " + std::to_string(cue.leadout_lba) + " != required 1.";
    const Case cases[] = {
        {any, &disc_->cue, ""},
        {any, &missing, "Disc TOC could not be opened for netplay."},
        {need_cue, &disc_->iso, "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump."},
        {need_cue, chd_, ""},
        {tracks, &disc_->cue, "Disc has 3 track(s); netplay requires 2 (use the supported multi-track .cue dump)."},
        {leadout, chd_, lead_text.c_str()},
        {upper, &disc_->cue, "Disc TOC fingerprint does not match this build's required dump."},
        {exact, &disc_->cue, ""},
        {exact, chd_, ""},
        {exact, &disc_->data_bin, ""},
    };
    for (const Case& c : cases) {
        const DiscIdentity id = identify_disc(*c.disc, "", 0, false, false, &c.expect);
        EXPECT_EQ(id.netplay_message, c.message) << c.disc->string();
        EXPECT_EQ(id.netplay_ok, std::string(c.message).empty()) << c.disc->string();
    }
    // Without an expectation a disc that cannot be opened is not netplay-ready.
    EXPECT_FALSE(identify_disc(missing).netplay_ok);
}

// The verdict is read from the identity alone, first failing rule first; a
// sheet that fell back to its data file is no complete cue sheet.
TEST(NetplayDiscVerdict, TheFirstUnmetRuleNamesTheVerdict) {
    DiscIdentity good;
    good.toc_opened = true;
    good.is_cue = true;
    good.track_count = 3;
    good.leadout_lba = 500;
    good.toc_fingerprint = std::string(64, 'a');
    NetplayDiscExpect all;
    all.require_cue = true;
    all.required_tracks = 3;
    all.check_leadout = true;
    all.required_leadout_lba = 500;
    all.fingerprint = good.toc_fingerprint;
    const std::string cue = "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.";
    struct Case {
        void (*change)(DiscIdentity&);
        std::string message;
    };
    const Case cases[] = {
        {[](DiscIdentity&) {}, ""},
        {[](DiscIdentity& d) { d.toc_opened = false, d.fell_back = true, d.track_count = 1; },
         "Disc TOC could not be opened for netplay."},
        {[](DiscIdentity& d) { d.fell_back = true; }, cue},
        {[](DiscIdentity& d) { d.is_cue = false, d.track_count = 1; }, cue},
        {[](DiscIdentity& d) { d.track_count = 1, d.leadout_lba = 7; },
         "Disc has 1 track(s); netplay requires 3 (use the supported multi-track .cue dump)."},
        {[](DiscIdentity& d) { d.leadout_lba = 7, d.toc_fingerprint.clear(); }, "Disc lead-out LBA 7 != required 500."},
        {[](DiscIdentity& d) { d.toc_fingerprint.pop_back(); },
         "Disc TOC fingerprint does not match this build's required dump."},
    };
    for (const Case& c : cases) {
        DiscIdentity id = good;
        c.change(id);
        id.netplay_ok = !c.message.empty();  // the verdict starts over
        id.netplay_message = "stale";
        apply_netplay_disc_expect(id, all);
        EXPECT_EQ(id.netplay_message, c.message);
        EXPECT_EQ(id.netplay_ok, c.message.empty()) << c.message;
    }
}

TEST_F(DiscIdentityTest, ImagesWithoutAFileSystemOrThatAreMissing) {
    // An audio-only CHD opens but has no volume descriptor.
    const fs::path dir = dir_->path() / "audio";
    fs::create_directories(dir);
    write_bytes(dir / "a.bin", audio_sectors(300, 5));
    Tamarind::test::write_file(dir / "a.cue", "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    const fs::path chd = make_chd(dir / "a.cue", dir / "a.chd", "cdfl");
    ASSERT_FALSE(chd.empty());
    DiscIdentity id = identify_disc(chd, "SCES-00001");
    EXPECT_TRUE(id.image_opened);
    EXPECT_FALSE(id.iso_header_found);
    EXPECT_EQ(id.message, "No ISO9660 CD001 header was found in the CHD data track.");
    EXPECT_EQ(id.region, "PAL");
    EXPECT_TRUE(id.netplay_ok);

    id = identify_disc(dir / "a.cue", "SCPS-00001");
    EXPECT_EQ(id.message, "No ISO9660 CD001 header was found at the standard PS1 disc locations.");
    EXPECT_EQ(id.region, "NTSC-J");

    Tamarind::test::write_file(dir / "tiny.iso", std::string(34815, 'x'));
    id = identify_disc(dir / "tiny.iso");
    EXPECT_EQ(id.message, "No ISO9660 CD001 header was found at the standard PS1 disc locations.");

    id = identify_disc(dir / "gone.chd");
    EXPECT_FALSE(id.toc_opened);
    EXPECT_EQ(id.message, "Could not open or decode the CHD disc image: file not found.");
    // A disc that opens nowhere is no disc a session could run, whatever its container.
    EXPECT_FALSE(id.netplay_ok);
    id = identify_disc(dir / "gone.iso");
    EXPECT_EQ(id.message, "Could not open the disc image or its CUE-referenced BIN file.");
    EXPECT_FALSE(id.netplay_ok);
}

// A named pipe in the image's place is no image: both the table of contents
// and the direct scan refuse it without waiting for a writer.
TEST_F(DiscIdentityTest, APipeNamedLikeAnImageIsRefusedWithoutWaiting) {
    const fs::path dir = dir_->path() / "pipe";
    fs::create_directories(dir);
    ASSERT_EQ(mkfifo((dir / "game.iso").c_str(), 0600), 0);
    const DiscIdentity id = identify_disc(dir / "game.iso");
    EXPECT_FALSE(id.toc_opened);
    EXPECT_FALSE(id.image_opened);
    EXPECT_EQ(id.message, "Could not open the disc image or its CUE-referenced BIN file.");
}

// A broken CHD is refused with the reader's own reason, not one sentence for
// every fault.
TEST_F(DiscIdentityTest, ABrokenChdCarriesTheReadersReason) {
    const std::string good = Tamarind::test::read_file(*chd_);
    auto with = [&](size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"short.chd", good.substr(0, 40), "file is too short for a CHD header"},
        {"junk.chd", std::string(4096, 'x'), "not a CHD file (bad signature)"},
        {"v4.chd", with(12, std::string("\0\0\0\4", 4)), "CHD version 4 is not supported (only version 5)"},
        {"parent.chd", with(104, "p"), "needs a parent image, which is not supported"},
        {"hunk.chd", with(56, std::string(4, '\0')), "hunk size in the header is damaged"},
    };
    const fs::path dir = dir_->path() / "broken";
    fs::create_directories(dir);
    for (const Case& k : cases) {
        Tamarind::test::write_file(dir / k.name, k.bytes);
        const DiscIdentity id = identify_disc(dir / k.name);
        EXPECT_FALSE(id.image_opened) << k.name;
        EXPECT_EQ(id.message, "Could not open or decode the CHD disc image: " + k.reason + ".") << k.name;
    }
}

}  // namespace
