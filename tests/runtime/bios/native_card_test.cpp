// The native memory-card services on the card images: files created,
// written and read through the descriptor table, directory searches, and
// the low-level requests the vertical-blank work completes, one port per
// vertical blank.
#include "runtime/boot/native_machine.h"

#include <functional>

#include "runtime/sio/sio.h"

namespace Tamarind::test {
namespace {

class NativeCard : public NativeKernel {
protected:
    static constexpr uint32_t kName = 0x80100000u, kBuf = 0x80110000u, kDirent = 0x80120000u;

    void SetUp() override {
        NativeKernel::SetUp();
        v0_of(0xB0, 0x4A, {0});
        v0_of(0xB0, 0x4B);
        v0_of(0xA0, 0x70);
    }
    uint32_t open_(const char* name, uint32_t mode) {
        set_bytes(kName, name, std::strlen(name) + 1);
        return v0_of(0xB0, 0x32, {kName, mode});
    }
    std::vector<uint8_t> sector(int card, int n) {
        std::vector<uint8_t> s(128);
        EXPECT_EQ(memcard_read_sector(card, n, s.data()), 0);
        return s;
    }
    uint32_t le(const std::vector<uint8_t>& s, size_t at, int bytes = 4) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | s[at + size_t(i)];
        return v;
    }
    // An enabled event block marked on delivery.
    uint32_t watch(uint32_t cls, uint32_t kind) {
        const uint32_t e = v0_of(0xB0, 0x08, {cls, kind, 0x2000, 0});
        v0_of(0xB0, 0x0C, {e});
        return e;
    }
    bool fired(uint32_t event) { return v0_of(0xB0, 0x0B, {event}) == 1; }
    uint32_t state(int port) { return word(0xB118 + 4 * port); }
    void vblank() { psx_native_card_vblank(&ctx); }
};

TEST_F(NativeCard, CreatingAFileWritesItsDirectoryFrames) {
    const uint32_t fd = open_("bu00:SAVE", 0x200 | (3 << 16));
    EXPECT_GE(fd, 2u);
    EXPECT_LE(fd, 15u);
    const uint8_t states[3] = {0x51, 0x52, 0x53};
    const uint32_t links[3] = {1, 2, 0xFFFF};
    for (int k = 1; k <= 3; ++k) {
        const std::vector<uint8_t> f = sector(0, k);
        EXPECT_EQ(f[0], states[k - 1]);
        EXPECT_EQ(le(f, 8, 2), links[k - 1]);
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i) x ^= f[size_t(i)];
        EXPECT_EQ(f[127], x);
    }
    EXPECT_EQ(le(sector(0, 1), 4), 24576u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector(0, 1).data() + 10)), "SAVE");
    EXPECT_EQ(open_("bu00:SAVE", 0x200 | (1 << 16)), 0xFFFFFFFFu);
    EXPECT_EQ(v0_of(0xB0, 0x36, {fd}), 0u);
    EXPECT_EQ(word(0xB180 + 44 * fd), 0u);
}

TEST_F(NativeCard, ReadingAcrossABlockBoundary) {
    const uint32_t fd = open_("bu00:TWO", 0x200 | (2 << 16));
    for (uint32_t i = 0; i < 16384; i += 4) set_word(kBuf + i, i * 2654435761u);
    EXPECT_EQ(v0_of(0xB0, 0x35, {fd, kBuf, 16384}), 16384u);
    EXPECT_EQ(v0_of(0xB0, 0x33, {fd, 8100, 0}), 8100u);
    EXPECT_EQ(v0_of(0xB0, 0x34, {fd, kBuf + 0x8000, 200}), 200u);
    EXPECT_EQ(std::memcmp(ram + ((kBuf + 0x8000) & 0x1FFFFFu), ram + ((kBuf + 8100) & 0x1FFFFFu), 200), 0);
    EXPECT_EQ(v0_of(0xB0, 0x33, {fd, static_cast<uint32_t>(-10), 2}), 16374u);
    EXPECT_EQ(v0_of(0xB0, 0x33, {fd, 0, 3}), 0xFFFFFFFFu);
    EXPECT_EQ(v0_of(0xB0, 0x33, {fd, static_cast<uint32_t>(-1), 0}), 0xFFFFFFFFu);
}

TEST_F(NativeCard, AnAsynchronousWriteOfLessThanASectorIsDoneAtOnce) {
    v0_of(0xB0, 0x36, {open_("bu00:ASYNC", 0x200 | (1 << 16))});
    const uint32_t fd = open_("bu00:ASYNC", 0x8002);
    const uint32_t fs_done = watch(0xF4000001u, 4);
    EXPECT_EQ(v0_of(0xB0, 0x35, {fd, kBuf, 100}), 0u);
    EXPECT_TRUE(fired(fs_done));
    EXPECT_EQ(state(0), 1u);
    // A whole sector is queued and written by the vertical-blank work.
    for (uint32_t i = 0; i < 256; i += 4) set_word(kBuf + i, 0xA5A5A5A5u);
    const uint32_t mine = watch(fd, 4);
    EXPECT_EQ(v0_of(0xB0, 0x35, {fd, kBuf, 256}), 0u);
    EXPECT_EQ(state(0), 10u);
    vblank();  // port 1
    vblank();  // port 0
    EXPECT_EQ(state(0), 1u);
    EXPECT_TRUE(fired(mine));
    EXPECT_TRUE(fired(fs_done));
    EXPECT_EQ(sector(0, 64)[0], 0xA5);
    EXPECT_EQ(sector(0, 65)[127], 0xA5);
}

TEST_F(NativeCard, RequestsAreServedOnePortPerVerticalBlank) {
    const uint32_t done = watch(0xF0000011u, 4);
    EXPECT_EQ(v0_of(0xB0, 0x4D, {0x00}), 1u);
    EXPECT_EQ(v0_of(0xB0, 0x4D, {0x00}), 0u);  // the port is busy
    vblank();                                 // serves port 1 first
    EXPECT_EQ(state(0), 0u);
    vblank();
    EXPECT_EQ(state(0), 1u);
    EXPECT_TRUE(fired(done));
    // Port 1 just served: its next request waits two vertical blanks.
    vblank();
    EXPECT_EQ(v0_of(0xB0, 0x4D, {0x10}), 1u);
    vblank();
    EXPECT_EQ(state(1), 0u);
    vblank();
    EXPECT_EQ(state(1), 1u);
    EXPECT_EQ(word(0xB114), 0x10u);
    // Sector reads land in the buffer (port 0 is next).
    EXPECT_EQ(v0_of(0xB0, 0x4F, {0x00, 0, kBuf}), 1u);
    vblank();
    EXPECT_EQ(std::memcmp(ram + (kBuf & 0x1FFFFFu), "MC", 2), 0);
    EXPECT_EQ(v0_of(0xB0, 0x4F, {0x00, 1024, kBuf}), 0u);
}

TEST_F(NativeCard, SearchesFollowTheDirectory) {
    for (const char* n : {"bu00:SAVE01", "bu00:OTHER", "bu00:SAVE02"}) v0_of(0xB0, 0x36, {open_(n, 0x200 | (1 << 16))});
    set_bytes(kName, "bu00:SAVE*", 11);
    EXPECT_EQ(v0_of(0xB0, 0x42, {kName, kDirent}), kDirent);
    EXPECT_EQ(text(kDirent), "SAVE01");
    EXPECT_EQ(word(kDirent + 24), 8192u);
    EXPECT_EQ(word(kDirent + 32), 64u);
    EXPECT_EQ(v0_of(0xB0, 0x43, {kDirent}), kDirent);
    EXPECT_EQ(text(kDirent), "SAVE02");
    EXPECT_EQ(v0_of(0xB0, 0x43, {kDirent}), 0u);
    set_bytes(kName, "bu00:S?VE0?", 12);
    EXPECT_EQ(v0_of(0xB0, 0x42, {kName, kDirent}), kDirent);
    // A damaged frame before the match ends the search.
    std::vector<uint8_t> f = sector(0, 1);
    f[127] ^= 1;
    memcard_write_sector(0, 1, f.data());
    set_bytes(kName, "bu00:SAVE02", 12);
    EXPECT_EQ(v0_of(0xB0, 0x42, {kName, kDirent}), 0u);
}

TEST_F(NativeCard, ExchangedCardsFailTheQueuedRequest) {
    const uint32_t error = watch(0xF0000011u, 0x8000);
    const uint32_t fd = open_("bu00:GONE", 0x200 | (1 << 16));
    EXPECT_EQ(v0_of(0xB0, 0x4F, {0x00, 0, kBuf}), 1u);
    sio_cards_replaced();
    EXPECT_EQ(word(0xB160), 0u);
    EXPECT_EQ(word(0xB180 + 44 * fd), 0u);
    vblank();
    vblank();
    EXPECT_EQ(state(0), 0x21u);
    EXPECT_TRUE(fired(error));
}

TEST_F(NativeCard, FormattingAndRefusedNames) {
    v0_of(0xB0, 0x36, {open_("bu00:X", 0x200 | (1 << 16))});
    set_bytes(kName, "bu00:", 6);
    EXPECT_EQ(v0_of(0xB0, 0x41, {kName}), 1u);
    EXPECT_EQ(sector(0, 1)[0], 0xA0);
    EXPECT_EQ(le(sector(0, 16), 0), 0xFFFFFFFFu);
    EXPECT_EQ(sector(0, 63)[0], 'M');
    EXPECT_EQ(state(0), 0u);  // a card-information request follows the format
    vblank();
    vblank();
    EXPECT_EQ(state(0), 1u);
    // Names off the card device are refused and stop the run; a name too long
    // for a frame is an error of the service.
    set_bytes(kName, "bu20:X", 7);
    ctx.gpr[PSX_REG_A0] = kName;
    ctx.gpr[PSX_REG_A1] = 1;
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xB0, 0x32), 0);
    EXPECT_EQ(open_("bu00:ABCDEFGHIJKLMNOPQRSTU", 0x200 | (1 << 16)), 0xFFFFFFFFu);
    EXPECT_EQ(open_("bu00:A/B", 0x200 | (1 << 16)), 0xFFFFFFFFu);
}

}  // namespace
// A card load checks the volume: a good one is done and usable, a card with
// no "MC" header is a new card, a damaged directory an error; each answer
// reaches both the file-system and the card events.
TEST_F(NativeCard, ACardLoadAnswersByTheVolume) {
    const std::vector<uint8_t> header = sector(0, 0), frame = sector(0, 5);
    struct Case {
        const char* what;
        std::function<void()> damage;
        uint32_t kind, state, volume;
    };
    const Case cases[] = {
        {"formatted", [] {}, 4, 1, 1},
        {"no header", [] {
             const std::vector<uint8_t> zero(128, 0);
             memcard_write_sector(0, 0, zero.data());
         }, 0x2000, 1, 0},
        {"bad directory frame", [&] {
             std::vector<uint8_t> f = frame;
             f[127] ^= 1;
             memcard_write_sector(0, 5, f.data());
         }, 0x8000, 0x21, 0},
    };
    for (const Case& c : cases) {
        memcard_write_sector(0, 0, header.data());
        memcard_write_sector(0, 5, frame.data());
        set_word(0xB160, 7);
        c.damage();
        const uint32_t fs = watch(0xF4000001u, c.kind), card = watch(0xF0000011u, c.kind);
        ASSERT_EQ(v0_of(0xA0, 0xAC, {0x00}), 1u) << c.what;
        EXPECT_EQ(state(0), 6u) << c.what;
        vblank();
        vblank();
        EXPECT_EQ(state(0), c.state) << c.what;
        EXPECT_EQ(word(0xB160), c.volume) << c.what;
        EXPECT_EQ(word(0xB114), 0u) << c.what;
        EXPECT_TRUE(fired(fs)) << c.what;
        EXPECT_TRUE(fired(card)) << c.what;
    }
}

}  // namespace Tamarind::test
