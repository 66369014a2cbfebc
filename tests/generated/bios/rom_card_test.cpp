// The ROM's memory-card stack against the kernel's translated card driver,
// the machine's serial port and a 128 KiB card image file: format, the
// checked directory read, create, write, read, rename, delete and the
// listing, with the results and codes they give and the bytes the image
// file then holds. The card waits, requests and events are the ROM's and
// the kernel's own translated routines.
#include "driver_machine.h"

#include <string>
#include <vector>

#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kA0 = 0x200u, kB0 = 0x49CCu, kC0 = 0x494Cu;
constexpr uint32_t kFcb = 0x7800u;  // clear of the test kernel's thread records
constexpr uint32_t kName = 0x80110000u, kName2 = 0x80110100u, kData = 0x80100000u, kRecord = 0x80120000u;
constexpr uint32_t kDir = 0x4E28u, kTable = 0x4C88u;

// The state steps of the card callback as the test image's table holds
// them (states 0..8).
constexpr uint32_t kCallbackSteps[9] = {0xBFC01124u, 0xBFC00FB0u, 0xBFC00FB8u, 0xBFC010D0u, 0xBFC011E0u,
                                        0xBFC00F8Cu, 0xBFC010C4u, 0xBFC00F8Cu, 0xBFC01124u};

class RomCard : public DriverMachine {
protected:
    void SetUp() override {
        DriverMachine::SetUp();
        memcard_init(dir_.path().c_str());
        ASSERT_TRUE(memcard_is_present(0));
        for (uint32_t n : {0x3Fu, 0x44u}) a0_function(n);
        // The kernel's card completions reach the ROM's callback and event
        // handlers; the card requests are the ROM's starters.
        set_word(kA0 + 4 * 0xA7, 0xBFC00EE0u);
        set_word(kA0 + 4 * 0xA8, 0xBFC01570u);
        set_word(kA0 + 4 * 0xA9, 0xBFC015E0u);
        set_word(kA0 + 4 * 0xAA, 0xBFC01650u);
        set_word(kB0 + 4 * 0x4D, 0xBFC078B0u);
        set_word(kB0 + 4 * 0x4E, 0xBFC07808u);
        set_word(kB0 + 4 * 0x4F, 0xBFC07760u);
        set_word(kB0 + 4 * 0x50, 0xBFC07750u);
        set_word(kB0 + 4 * 0x58, 0xBFC07944u);
        for (uint32_t s = 0; s < 9; ++s) set_rom_word(0xBFC09FACu + 4 * s, kCallbackSteps[s]);
        set_word(kC0 + 4 * 0x1A, 0x80075000u);
        set_word(kC0 + 4 * 0x1D, 0x80075010u);
        counting_stub(0x80075000u, &c0_1a_, 0);
        stub(0x80075010u, [this](CPUState& c) { c.gpr[PSX_REG_V0] = deleted_files_ ? 1u : 0u; });
        start_card_service();
        for (uint32_t spec : {0x0004u, 0x8000u, 0x0100u, 0x2000u}) open_event(0xF4000001u, spec);
        std::memset(ram + off(kFcb), 0, 44);
        set_word(kFcb + 4, 0x00);  // port 0
    }

    // A guest call that may wait for the card: guest time passes in the
    // ROM's wait loops while the driver moves the bytes.
    uint32_t run(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        const Outcome o = call(routine, 200'000'000);
        EXPECT_TRUE(o.returned) << std::hex << routine << " " << o.fatal << (o.step_limit ? " step limit" : "");
        return ctx.gpr[PSX_REG_V0];
    }
    void put(uint32_t at, const std::string& s) { std::memcpy(ram + off(at), s.c_str(), s.size() + 1); }
    std::string cstr(uint32_t a) const { return std::string(reinterpret_cast<const char*>(ram + off(a))); }
    uint32_t fcb(uint32_t o) const { return word(kFcb + o); }
    uint32_t entry_word(uint32_t i, uint32_t o) const { return word(kDir + 32 * i + o); }
    uint32_t entry_next(uint32_t i) const { return word(kDir + 32 * i + 8) & 0xFFFFu; }

    std::string image() const {
        memcard_flush(0);
        return read_file(dir_.path() / "card1.mcd");
    }
    static std::string sector(const std::string& img, uint32_t s) { return img.substr(128 * s, 128); }
    static uint32_t le32(const std::string& b, size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    static bool check_byte_ok(const std::string& frame) {
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i) x ^= uint8_t(frame[i]);
        return x == uint8_t(frame[127]);
    }

    uint32_t format() { return run(0x1FC019B4u, kFcb); }
    uint32_t open(const std::string& name, uint32_t mode) {
        put(kName, name);
        return run(0x1FC01BC4u, kFcb, kName, mode);
    }

    int c0_1a_ = 0;
    bool deleted_files_ = false;
};

TEST_F(RomCard, FormatWritesTheHeaderTheFreeDirectoryAndTheEmptyTable) {
    ASSERT_EQ(format(), 0u);
    EXPECT_EQ(fcb(0x18), 0u);
    const std::string img = image();
    ASSERT_EQ(img.size(), 128u * 1024);
    EXPECT_EQ(img.substr(0, 2), "MC");
    EXPECT_TRUE(check_byte_ok(sector(img, 0)));
    for (uint32_t s = 1; s <= 15; ++s) {
        const std::string f = sector(img, s);
        EXPECT_EQ(le32(f, 0), 0xA0u) << s;
        EXPECT_EQ(le32(f, 4), 0u) << s;
        EXPECT_EQ(le32(f, 8) & 0xFFFF, 0xFFFFu) << s;
        EXPECT_TRUE(check_byte_ok(f)) << s;
    }
    for (uint32_t s = 16; s <= 35; ++s) {
        const std::string f = sector(img, s);
        EXPECT_EQ(le32(f, 0), 0xFFFFFFFFu) << s;
        // The rest keeps the last directory frame's bytes.
        EXPECT_EQ(le32(f, 4), 0u) << s;
        EXPECT_EQ(le32(f, 8) & 0xFFFF, 0xFFFFu) << s;
        EXPECT_TRUE(check_byte_ok(f)) << s;
    }
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(word(kTable + 4 * i), 0xFFFFFFFFu);
    // A port with a request in progress is not formatted.
    set_word(0x4BA4, 3);
    EXPECT_EQ(format(), 1u);
    EXPECT_EQ(fcb(0x18), 16u);
}

TEST_F(RomCard, FilesAreCreatedWrittenReadRenamedListedAndDeleted) {
    ASSERT_EQ(format(), 0u);
    // Both ports reset and read: port 0 formatted, port 1 empty.
    EXPECT_EQ(run(0x1FC00C48u), 0u);
    EXPECT_EQ(entry_word(0, 0), 0xA0u);

    // Create: two blocks in entries 0 and 1.
    ASSERT_EQ(open("BESLES-00001GAME", 0x00020200u), 0u);
    EXPECT_EQ(fcb(0x18), 0u);
    EXPECT_EQ(fcb(0x24), 0u) << "first block";
    EXPECT_EQ(fcb(0x20), 2u * 8192);
    EXPECT_EQ(fcb(0x10), 0u);
    EXPECT_EQ(entry_word(0, 0), 0x51u);
    EXPECT_EQ(entry_next(0), 1u);
    EXPECT_EQ(entry_word(1, 0), 0x53u);
    EXPECT_EQ(entry_next(1), 0xFFFFu);
    std::string img = image();
    EXPECT_EQ(le32(sector(img, 1), 0), 0x51u);
    EXPECT_EQ(sector(img, 1).substr(10, 16), "BESLES-00001GAME");
    EXPECT_EQ(le32(sector(img, 2), 0), 0x53u);
    EXPECT_TRUE(check_byte_ok(sector(img, 1)));
    // The same name again: 17; no room for 14 blocks: 28.
    EXPECT_EQ(open("BESLES-00001GAME", 0x00010200u), 1u);
    EXPECT_EQ(fcb(0x18), 17u);
    EXPECT_EQ(open("BESLES-00002BIG", 0x000E0200u), 1u);
    EXPECT_EQ(fcb(0x18), 28u);

    // Write 256 bytes at 0, then 256 at sector 63 (across the block link).
    ASSERT_EQ(open("BESLES-00001GAME", 0x0001u), 0u);
    std::vector<uint8_t> data(512);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 1);
    std::memcpy(ram + off(kData), data.data(), data.size());
    EXPECT_EQ(run(0x1FC029A4u, kFcb, kData, 256), 256u);
    EXPECT_EQ(fcb(0x10), 256u);
    set_word(kFcb + 0x10, 63 * 128);
    EXPECT_EQ(run(0x1FC029A4u, kFcb, kData + 256, 256), 256u);
    img = image();
    const std::string d(data.begin(), data.end());
    EXPECT_EQ(img.substr(64 * 128, 256), d.substr(0, 256)) << "block 0 at sector 64";
    EXPECT_EQ(sector(img, 127), d.substr(256, 128)) << "the block's last sector";
    EXPECT_EQ(sector(img, 128), d.substr(384, 128)) << "the next block's first";
    // Read them back, waiting.
    std::memset(ram + off(kData), 0, 512);
    set_word(kFcb + 0x10, 0);
    EXPECT_EQ(run(0x1FC02640u, kFcb, kData, 256), 256u);
    set_word(kFcb + 0x10, 63 * 128);
    EXPECT_EQ(run(0x1FC02640u, kFcb, kData + 256, 256), 256u);
    EXPECT_EQ(std::memcmp(ram + off(kData), data.data(), 512), 0);
    EXPECT_EQ(fcb(0x10), 65u * 128);
    set_word(kFcb + 0x10, 100);
    EXPECT_EQ(run(0x1FC02640u, kFcb, kData, 128), 0xFFFFFFFFu);
    EXPECT_EQ(fcb(0x18), 22u);

    // Rename, then list with a pattern.
    put(kName, "BESLES-00001GAME");
    put(kName2, "BESLES-00001SAVE");
    EXPECT_EQ(run(0x1FC023C8u, kFcb, kName, 0, kName2), 0u);
    EXPECT_EQ(fcb(0x18), 0u);
    EXPECT_EQ(image().substr(128 + 10, 17), std::string("BESLES-00001SAVE\0", 17));
    put(kName, "BESLES*");
    EXPECT_EQ(run(0x1FC02258u, kFcb, kName, kRecord), kRecord);
    EXPECT_EQ(cstr(kRecord), "BESLES-00001SAVE");
    EXPECT_EQ(word(kRecord + 0x14), 0x50u);
    EXPECT_EQ(word(kRecord + 0x18), 2u * 8192);
    EXPECT_EQ(word(kRecord + 0x20), 64u);
    EXPECT_EQ(run(0x1FC02144u, kFcb, kRecord), 0u) << "one file";
    EXPECT_EQ(fcb(0x18), 2u);

    // Delete: 0xA1 and 0xA3 on the card.
    put(kName, "BESLES-00001SAVE");
    EXPECT_EQ(run(0x1FC01EECu, kFcb, kName), 0u);
    img = image();
    EXPECT_EQ(le32(sector(img, 1), 0), 0xA1u);
    EXPECT_EQ(le32(sector(img, 2), 0), 0xA3u);
    EXPECT_EQ(run(0x1FC01EECu, kFcb, kName), 1u);
    EXPECT_EQ(fcb(0x18), 2u) << "gone";
    EXPECT_GE(c0_1a_, 4);
}

TEST_F(RomCard, ADamagedDirectoryFrameFailsTheCheckedRead) {
    ASSERT_EQ(format(), 0u);
    std::vector<uint8_t> raw(128 * 1024);
    ASSERT_EQ(memcard_export_raw(0, raw.data()), 0);
    raw[5 * 128 + 20] ^= 0x40;  // frame 5 no longer matches its check byte
    ASSERT_EQ(memcard_import_raw(0, raw.data()), 0);
    set_word(kTable, 0x1234u);
    EXPECT_EQ(run(0x1FC00894u, 0x00), 0u);
    for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(entry_word(i, 0), 0u) << i;
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(word(kTable + 4 * i), 0xFFFFFFFFu) << i;
    // An unformatted card: read fails, or is formatted when the flag allows.
    raw.assign(raw.size(), 0);
    ASSERT_EQ(memcard_import_raw(0, raw.data()), 0);
    EXPECT_EQ(run(0x1FC00894u, 0x00), 0u);
    EXPECT_EQ(run(0x1FC017C0u, 1), 0u) << "the old flag";
    EXPECT_EQ(run(0x1FC00894u, 0x00), 1u) << "formatted";
    EXPECT_EQ(image().substr(0, 2), "MC");
    EXPECT_EQ(run(0x1FC017C0u, 0), 1u);
}

}  // namespace
}  // namespace Tamarind::test
