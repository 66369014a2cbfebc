// The launcher's SHA-256 and SHA-1 against the FIPS 180-4 example messages,
// and the block boundary where the padding needs a second block.
#include "launcher/model/hashes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t* d, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

struct Vector {
    std::string message;
    const char* sha256;
    const char* sha1;
};

TEST(LauncherHashes, FipsExampleMessages) {
    const Vector vectors[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstn"
         "opqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Vector& v : vectors) {
        uint8_t d256[32], d1[20];
        EXPECT_EQ(tamui_sha256_compute(v.message.data(), v.message.size(), d256), d256) << "answers its output";
        tamui_sha1_compute(v.message.data(), v.message.size(), d1);
        EXPECT_EQ(hex(d256, 32), v.sha256) << v.message.size() << " bytes";
        EXPECT_EQ(hex(d1, 20), v.sha1) << v.message.size() << " bytes";
        char text[41];
        tamui_sha1_hex(d1, text);
        EXPECT_EQ(std::string(text), v.sha1);
    }
}

// 55 bytes leave room for the length in the last block; 56 need one more.
TEST(LauncherHashes, PaddingAtTheBlockBoundary) {
    const struct {
        size_t n;
        const char* sha256;
        const char* sha1;
    } cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
         "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
         "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    };
    for (const auto& c : cases) {
        const std::string m(c.n, 'a');
        uint8_t d256[32], d1[20];
        tamui_sha256_compute(m.data(), m.size(), d256);
        tamui_sha1_compute(m.data(), m.size(), d1);
        EXPECT_EQ(hex(d256, 32), c.sha256) << c.n;
        EXPECT_EQ(hex(d1, 20), c.sha1) << c.n;
    }
}

// No buffer is no data, whatever size comes with it: the empty message's
// digests, never a read through the null pointer.
TEST(LauncherHashes, NoBufferHashesAsTheEmptyMessage) {
    uint8_t d256[32], d1[20];
    tamui_sha256_compute(nullptr, 5, d256);
    tamui_sha1_compute(nullptr, 5, d1);
    EXPECT_EQ(hex(d256, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(d1, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

}  // namespace
