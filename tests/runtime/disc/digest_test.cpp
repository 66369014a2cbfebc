#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "runtime/disc/digest.h"

namespace {

std::string hex(const uint8_t* d, size_t n) {
    std::vector<char> out(2 * n + 1);
    psx_digest_hex(d, n, out.data());
    return out.data();
}

std::string sha256_hex(const std::string& s) {
    uint8_t d[32];
    psx_sha256_compute(s.data(), s.size(), d);
    return hex(d, 32);
}

std::string sha1_hex(const std::string& s) {
    uint8_t d[20];
    psx_sha1_compute(s.data(), s.size(), d);
    return hex(d, 20);
}

TEST(Crc32, KnownValues) {
    EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_compute("", 0), 0u);
    EXPECT_EQ(tamui_crc32_compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(tamui_crc32_compute("", 0), 0u);
    EXPECT_EQ(crc32_compute("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

// No buffer is an empty message, whatever count comes with it.
TEST(Crc32, NoBufferIsTheEmptyMessage) {
    EXPECT_EQ(crc32_update(0x12345678u, nullptr, 9), 0x12345678u);
    EXPECT_EQ(crc32_compute(nullptr, 9), 0u);
    EXPECT_EQ(tamui_crc32_compute(nullptr, 9), 0u);
}

TEST(Crc32, ChainedPiecesOfAnySizeEqualOneShot) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data(10007);
    for (uint8_t& b : data) b = uint8_t(rng());
    const uint32_t whole = crc32_compute(data.data(), data.size());
    EXPECT_EQ(tamui_crc32_compute(data.data(), data.size()), whole);
    for (size_t piece : {size_t(1), size_t(3), size_t(7), size_t(8), size_t(9), size_t(64), size_t(1000)}) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t at = 0; at < data.size(); at += piece) {
            c = crc32_update(c, data.data() + at, std::min(piece, data.size() - at));
            c = crc32_update(c, data.data(), 0);  // empty pieces change nothing
        }
        EXPECT_EQ(~c, whole) << piece;
    }
}

TEST(Sha256, PublishedVectors) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha1, PublishedVectors) {
    EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1_hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha256, UpdatesSplitAtEveryPositionGiveTheSameDigest) {
    std::string msg;
    for (int i = 0; i < 200; ++i) msg.push_back(char('a' + i % 26));
    const std::string want = sha256_hex(msg);
    for (size_t cut = 0; cut <= msg.size(); ++cut) {
        PsxSha256Ctx ctx;
        psx_sha256_init(&ctx);
        psx_sha256_update(&ctx, msg.data(), cut);
        psx_sha256_update(&ctx, msg.data() + cut, msg.size() - cut);
        uint8_t d[32];
        psx_sha256_final(&ctx, d);
        ASSERT_EQ(hex(d, 32), want) << cut;
        PsxSha1Ctx c1;
        psx_sha1_init(&c1);
        psx_sha1_update(&c1, msg.data(), cut);
        psx_sha1_update(&c1, msg.data() + cut, msg.size() - cut);
        uint8_t d1[20];
        psx_sha1_final(&c1, d1);
        ASSERT_EQ(hex(d1, 20), sha1_hex(msg)) << cut;
    }
}

// Lengths around the padding boundaries and random data, against Python's
// hashlib and zlib.
TEST(Digests, MatchPythonOnRandomData) {
    Tamarind::test::TempDir dir;
    std::mt19937 rng(20261217);
    std::vector<size_t> lengths = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65536, 1u << 20, (1u << 20) + 13};
    for (int i = 0; i < 8; ++i) lengths.push_back(rng() % 300000);
    std::string ours;
    for (size_t i = 0; i < lengths.size(); ++i) {
        std::vector<uint8_t> data(lengths[i]);
        for (uint8_t& b : data) b = uint8_t(rng());
        Tamarind::disc_test::write_bytes(dir / ("in" + std::to_string(i)), data);
        uint8_t s256[32], s1[20];
        psx_sha256_compute(data.data(), data.size(), s256);
        psx_sha1_compute(data.data(), data.size(), s1);
        char crc[16];
        std::snprintf(crc, sizeof(crc), "%08x", crc32_compute(data.data(), data.size()));
        ours += hex(s256, 32) + " " + hex(s1, 20) + " " + crc + "\n";
    }
    const std::string script =
        "import hashlib, zlib, sys\n"
        "d = sys.argv[1]; n = int(sys.argv[2]); out = []\n"
        "for i in range(n):\n"
        "    b = open(f'{d}/in{i}', 'rb').read()\n"
        "    out.append(f'{hashlib.sha256(b).hexdigest()} {hashlib.sha1(b).hexdigest()} {zlib.crc32(b) & 0xffffffff:08x}\\n')\n"
        "open(f'{d}/python.txt', 'w').write(''.join(out))\n";
    Tamarind::test::write_file(dir / "digests.py", script);
    const auto py = Tamarind::disc_test::run_process(
        {"python3", (dir / "digests.py").string(), dir.path().string(), std::to_string(lengths.size())});
    ASSERT_TRUE(py.succeeded()) << Tamarind::disc_test::describe(py) << "\n" << py.err;
    EXPECT_EQ(Tamarind::test::read_file(dir / "python.txt"), ours);
}

TEST(Sha256File, ResultsAndLargeFiles) {
    Tamarind::test::TempDir dir;
    uint8_t d[32];
    std::memset(d, 0xEE, sizeof(d));
    EXPECT_EQ(psx_sha256_file(dir / "missing", d), PsxFileHashResult::open_failed);
    for (uint8_t b : d) EXPECT_EQ(b, 0xEE);  // untouched

    Tamarind::test::write_file(dir / "empty", "");
    ASSERT_EQ(psx_sha256_file(dir / "empty", d), PsxFileHashResult::ok);
    EXPECT_EQ(hex(d, 32), sha256_hex(""));

    std::string big((3u << 20) + 777, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 + (i >> 12));
    Tamarind::test::write_file(dir / "big", big);
    ASSERT_EQ(psx_sha256_file(dir / "big", d), PsxFileHashResult::ok);
    EXPECT_EQ(hex(d, 32), sha256_hex(big));
    EXPECT_EQ(psx_sha256_file_utf8((dir / "big").string().c_str(), d), 0);
    EXPECT_EQ(psx_sha256_file_utf8((dir / "nope").string().c_str(), d), 1);
}

// Only a regular file has a digest: a named pipe is refused without waiting
// for a writer, and a folder is refused too; the digest stays untouched.
TEST(Sha256File, APipeOrAFolderIsNoFile) {
    Tamarind::test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    uint8_t d[32];
    std::memset(d, 0xEE, sizeof(d));
    EXPECT_EQ(psx_sha256_file(dir / "pipe", d), PsxFileHashResult::open_failed);
    EXPECT_EQ(psx_sha256_file(dir / "folder", d), PsxFileHashResult::open_failed);
    for (uint8_t b : d) EXPECT_EQ(b, 0xEE);
}

}  // namespace
