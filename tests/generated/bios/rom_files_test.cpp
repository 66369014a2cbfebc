// The ROM file layer on a test device whose callbacks are native stand-ins:
// the start-up, device table, path parsing, open, read, write, seek,
// control, close, rename and the one-path operation, with the error codes
// each failure leaves at RAM 0x4BF0. The kernel's string compare and block
// copy are the translated ROM routines.
#include "rom_machine.h"

#include <map>

namespace Tamarind::test {
namespace {

constexpr uint32_t kTemplate = 0x80190000u, kName = 0x80190100u, kDev = 0x801A0000u;
constexpr uint32_t kBuf = 0x801B0000u, kPath = 0x801B1000u;
constexpr uint32_t kError = 0x4BF0u;
uint32_t record(uint32_t fd) { return 0x6238u + 44u * fd; }

class RomFiles : public RomMachine {
protected:
    enum Slot { INIT = 16, OPEN = 20, TRANSFER = 24, CLOSE = 28, CONTROL = 32, DREAD = 36, DWRITE = 40,
                PATH = 44, RENAME = 68, REMOVE = 72 };

    void SetUp() override {
        RomMachine::SetUp();
        kernel_fn(0xA0, 0x17, 0xBFC05A44u);  // string compare
        kernel_fn(0xA0, 0x2A, 0xBFC085D8u);  // block copy
        kernel_stub(0xA0, 0x44, [](CPUState&) {});
        kernel_stub(0xA0, 0x3F, [this](CPUState& c) { prints_.push_back(c.gpr[PSX_REG_A0]); });
        kernel_stub(0xA0, 0xB2, [this](CPUState& c) { fatal_.push_back(c.gpr[PSX_REG_A0]); });
        for (uint32_t n : {0x96u, 0x97u, 0x98u, 0x99u}) kernel_stub(0xA0, n, [this, n](CPUState&) { kcalls_.push_back(n); });
        rom_text(0x97A0, "tty:");
        rom_text(0x97A8, "tty");
        // The test device.
        put(kName, "tdev");
        std::memset(ram + off(kTemplate), 0, 80);
        set_word(kTemplate, kName);
        set_word(kTemplate + 4, 2);  // flag bit 1
        for (Slot s : {INIT, OPEN, TRANSFER, CLOSE, CONTROL, DREAD, DWRITE, PATH, RENAME, REMOVE})
            set_word(kTemplate + s, kDev + s);
        stub(kDev + INIT, [this](CPUState&) { ++calls_[INIT]; });
        stub(kDev + OPEN, [this](CPUState& c) {
            ++calls_[OPEN];
            open_rest_ = cstring(c.gpr[PSX_REG_A1]);
            open_mode_ = c.gpr[PSX_REG_A2];
            set_word(c.gpr[PSX_REG_A0] + 16, 0x77);  // cleared by the layer after success
            if (open_rest_ == "fail") set_word(c.gpr[PSX_REG_A0] + 24, 5);
            c.gpr[PSX_REG_V0] = open_rest_ == "fail";
        });
        stub(kDev + TRANSFER, [this](CPUState& c) {
            ++calls_[TRANSFER];
            const uint32_t rec = c.gpr[PSX_REG_A0];
            direction_ = c.gpr[PSX_REG_A1];
            length_ = word(rec + 12);
            if (direction_ == 1)
                for (uint32_t i = 0; i < length_; ++i) ram[off(word(rec + 8) + i)] = static_cast<uint8_t>('A' + i);
            else
                written_ = std::string(reinterpret_cast<char*>(ram + off(word(rec + 8))), length_);
            if (static_cast<int32_t>(transfer_result_) < 0) set_word(rec + 24, 7);
            c.gpr[PSX_REG_V0] = transfer_result_ == 0xAAAAu ? length_ : transfer_result_;
        });
        stub(kDev + CLOSE, [this](CPUState& c) {
            ++calls_[CLOSE];
            if (close_result_) set_word(c.gpr[PSX_REG_A0] + 24, 8);
            c.gpr[PSX_REG_V0] = close_result_;
        });
        stub(kDev + CONTROL, [this](CPUState& c) {
            ++calls_[CONTROL];
            controls_.push_back(c.gpr[PSX_REG_A1]);
            if (static_cast<int32_t>(control_result_) < 0) set_word(c.gpr[PSX_REG_A0] + 24, 3);
            c.gpr[PSX_REG_V0] = control_result_;
        });
        for (Slot s : {DREAD, DWRITE})
            stub(kDev + s, [this, s](CPUState& c) {
                ++calls_[s];
                length_ = c.gpr[PSX_REG_A2];
                c.gpr[PSX_REG_V0] = direct_result_;
                if (static_cast<int32_t>(direct_result_) < 0) set_word(c.gpr[PSX_REG_A0] + 24, 4);
            });
        stub(kDev + PATH, [this](CPUState& c) {
            ++calls_[PATH];
            open_rest_ = cstring(c.gpr[PSX_REG_A1]);
            if (path_result_) set_word(c.gpr[PSX_REG_A0] + 24, 6);
            c.gpr[PSX_REG_V0] = path_result_;
        });
        stub(kDev + RENAME, [this](CPUState& c) {
            ++calls_[RENAME];
            rename_args_ = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A2], word(c.gpr[PSX_REG_A0] + 4), word(c.gpr[PSX_REG_A0] + 28)};
            open_rest_ = cstring(c.gpr[PSX_REG_A1]) + "|" + cstring(c.gpr[PSX_REG_A3]);
            c.gpr[PSX_REG_V0] = 0;
        });
        stub(kDev + REMOVE, [this](CPUState&) { ++calls_[REMOVE]; });
        ctx.write_byte = [](uint32_t a, uint32_t v) {
            if ((a & 0x1FFFFFFFu) == 0x1F802041u) s_posts->push_back(v);
            psx_write_byte(a, v);
        };
        s_posts = &posts_;
    }

    void start_up(uint32_t kind = 2) { call_routine(0x1FC04080u, kind); }
    uint32_t add_device() { return call_routine(0x1FC045E0u, kTemplate); }
    int32_t open(const std::string& path, uint32_t mode) {
        put(kPath, path);
        return static_cast<int32_t>(call_routine(0x1FC046C0u, kPath, mode));
    }
    int32_t io(uint32_t routine, uint32_t fd, uint32_t a1 = 0, uint32_t a2 = 0) {
        return static_cast<int32_t>(call_routine(routine, fd, a1, a2));
    }

    static inline std::vector<uint32_t>* s_posts = nullptr;
    std::vector<uint32_t> posts_, prints_, fatal_, kcalls_, controls_, rename_args_;
    std::map<int, int> calls_;
    std::string open_rest_, written_;
    uint32_t open_mode_ = 0, direction_ = 0, length_ = 0;
    uint32_t transfer_result_ = 0xAAAAu, close_result_ = 0, control_result_ = 0, direct_result_ = 0, path_result_ = 0;
};

constexpr uint32_t kRead = 0x1FC04840u, kWrite = 0x1FC04974u, kClose = 0x1FC04AA8u, kSeek = 0x1FC04790u,
                   kControl = 0x1FC04C0Cu, kFlags = 0x1FC0459Cu;

TEST_F(RomFiles, StartUpPublishesTheTablesAndNumbersTheRecords) {
    for (uint32_t a = 0x6238; a < 0x64F8; ++a) ram[a] = 0xEE;
    set_word(0x4BF4, 1);
    set_word(0x5F14, 1);
    start_up(2);
    EXPECT_EQ(posts_, (std::vector<uint32_t>{1, 3, 4, 2}));
    EXPECT_EQ(word(0x140), 0x6238u);
    EXPECT_EQ(word(0x144), 0x2C0u);
    EXPECT_EQ(word(0x150), 0x5F18u);
    EXPECT_EQ(word(0x154), 0x6238u);
    EXPECT_EQ(word(0x4C6C), 2u);
    EXPECT_EQ(word(0x64F4), 15u);
    EXPECT_EQ(word(record(3)), 0u);
    EXPECT_EQ(word(0x4BF4), 0u);
    EXPECT_EQ(word(0x5F14), 0u);
    EXPECT_EQ(kcalls_, (std::vector<uint32_t>{0x96, 0x97}));
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomFiles, DeviceTableAddFindAndRemove) {
    start_up();
    EXPECT_EQ(add_device(), 1u);
    EXPECT_EQ(calls_[INIT], 1);
    EXPECT_EQ(word(0x5F18), kName);
    EXPECT_EQ(word(0x5F18 + OPEN), kDev + OPEN);
    // Nine more fill the table; the eleventh is refused before any copy.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(add_device(), 1u);
    set_word(kTemplate + 4, 0x99);
    EXPECT_EQ(add_device(), 0u);
    EXPECT_EQ(word(0x5F18 + 9 * 80 + 4), 2u);
    // Removal: an unknown name calls nothing; a known one calls +72 first.
    put(kPath, "none");
    EXPECT_EQ(call_routine(0x1FC04270u, kPath), 0u);
    EXPECT_EQ(calls_[REMOVE], 0);
    put(kPath, "tdev");
    EXPECT_EQ(call_routine(0x1FC04270u, kPath), 1u);
    EXPECT_EQ(calls_[REMOVE], 1);
    EXPECT_EQ(word(0x5F18), 0u);
    EXPECT_EQ(word(0x5F18 + 80), kName);
}

TEST_F(RomFiles, DevicePathsAreParsed) {
    start_up();
    add_device();
    struct Case {
        std::string path;
        uint32_t unit;
        int32_t rest_offset;  // -1: no device
    } cases[] = {{"   tdev:x", 0, 8},  {"tdev10:abc", 0x10, 7}, {"tdev1a2:", 0x102, 8},
                 {"tdev", 0, 4},       {"tdev3", 0, -1},         {"other:x", 0, -1},
                 {std::string(40, 'a') + ":x", 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        put(kPath, c.path);
        set_word(kBuf, 0xFFFFFFFFu);
        set_word(kBuf + 4, 0xFFFFFFFFu);
        const uint32_t rest = call_routine(0x1FC043D0u, kPath, kBuf, kBuf + 4);
        EXPECT_EQ(word(kBuf + 4), c.unit);
        if (c.rest_offset < 0) {
            EXPECT_EQ(rest, 0xFFFFFFFFu);
            EXPECT_EQ(word(kBuf), 0u);
        } else {
            EXPECT_EQ(rest, kPath + static_cast<uint32_t>(c.rest_offset));
            EXPECT_EQ(word(kBuf), 0x5F18u);
        }
    }
    // An unknown name is reported: two messages and the device list.
    prints_.clear();
    put(kPath, "zz:");
    call_routine(0x1FC043D0u, kPath, kBuf, kBuf + 4);
    EXPECT_EQ(prints_, (std::vector<uint32_t>{0xBFC09710u, 0xBFC09728u, 0xBFC09704u}));
    // A name too long for the parser's buffer is refused without a search.
    prints_.clear();
    put(kPath, std::string(40, 'a') + ":x");
    call_routine(0x1FC043D0u, kPath, kBuf, kBuf + 4);
    EXPECT_TRUE(prints_.empty());
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomFiles, OpenReadWriteSeekControlClose) {
    start_up();
    add_device();
    ASSERT_EQ(open("tdev1:abc", 3), 0);
    EXPECT_EQ(open_rest_, "abc");
    EXPECT_EQ(open_mode_, 3u);
    EXPECT_EQ(word(record(0)), 3u);
    EXPECT_EQ(word(record(0) + 4), 1u);
    EXPECT_EQ(word(record(0) + 16), 0u);  // cleared after the open routine
    EXPECT_EQ(word(record(0) + 20), 2u);
    EXPECT_EQ(word(record(0) + 28), 0x5F18u);
    EXPECT_EQ(open("tdev:", 1), 1);
    // Read and write move the position by the transfer's result.
    EXPECT_EQ(io(kRead, 0, kBuf, 10), 10);
    EXPECT_EQ(direction_, 1u);
    EXPECT_EQ(bytes(kBuf, 3), (std::vector<uint8_t>{'A', 'B', 'C'}));
    put(kBuf, "wxyz");
    EXPECT_EQ(io(kWrite, 0, kBuf, 4), 4);
    EXPECT_EQ(direction_, 2u);
    EXPECT_EQ(written_, "wxyz");
    EXPECT_EQ(word(record(0) + 16), 14u);
    transfer_result_ = 0;
    EXPECT_EQ(io(kRead, 0, kBuf, 5), 0);
    EXPECT_EQ(word(record(0) + 16), 14u);
    // Seek origins.
    EXPECT_EQ(io(kSeek, 0, 100, 2), 14);
    EXPECT_EQ(io(kSeek, 0, 6, 1), 20);
    EXPECT_EQ(io(kSeek, 0, 3, 0), 3);
    // Control: 0x6601 is the layer's own; others reach the device.
    set_word(record(1), 1);
    EXPECT_EQ(io(kControl, 1, 0x6601, 5), 1);
    EXPECT_EQ(word(record(1)), 5u);
    EXPECT_EQ(io(kControl, 1, 0x6601, 0), 1);
    EXPECT_EQ(word(record(1)), 1u);
    EXPECT_EQ(calls_[CONTROL], 0);
    EXPECT_EQ(io(kControl, 1, 0x1234, 9), 1);
    EXPECT_EQ(controls_, (std::vector<uint32_t>{0x1234}));
    EXPECT_EQ(io(kFlags, 1), 1);
    // Close frees the record and returns the descriptor.
    EXPECT_EQ(io(kClose, 1), 1);
    EXPECT_EQ(word(record(1)), 0u);
    EXPECT_EQ(io(kFlags, 1), 1);  // the device it last had
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomFiles, ErrorCodesLandWhereStated) {
    start_up();
    add_device();
    ASSERT_EQ(open("tdev:a", 1), 0);
    struct Case {
        const char* what;
        uint32_t routine, fd, a1, a2;
        int32_t result;
        uint32_t error;
    } cases[] = {
        {"read past the table", kRead, 16, kBuf, 1, -1, 9},
        {"write on a free record", kWrite, 5, kBuf, 1, -1, 9},
        {"seek of a negative descriptor", kSeek, 0xFFFFFFFFu, 0, 0, -1, 9},
        {"control of a free record", kControl, 3, 0x1234, 0, -1, 9},
        {"close of a free record", kClose, 3, 0, 0, -1, 9},
        {"bad seek origin", kSeek, 0, 4, 3, -1, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_word(kError, 0);
        EXPECT_EQ(io(c.routine, c.fd, c.a1, c.a2), c.result);
        EXPECT_EQ(word(kError), c.error);
    }
    EXPECT_EQ(word(record(0) + 24), 22u);  // the bad origin lands in the record too
    EXPECT_EQ(io(kFlags, 16), 0);
    // The poll does not run for a bad descriptor: no control 0x6602.
    EXPECT_TRUE(controls_.empty());
    // Driver failures copy the record's +24.
    transfer_result_ = 0xFFFFFFFEu;
    EXPECT_EQ(io(kRead, 0, kBuf, 4), -2);
    EXPECT_EQ(word(kError), 7u);
    control_result_ = 0xFFFFFFFFu;
    EXPECT_EQ(io(kControl, 0, 0x55, 0), 0);
    EXPECT_EQ(word(kError), 3u);
    close_result_ = 1;
    EXPECT_EQ(io(kClose, 0), -1);
    EXPECT_EQ(word(kError), 8u);
    EXPECT_EQ(word(record(0)), 0u);  // freed all the same
    // Open: no device 19, driver failure with its code and the record free.
    EXPECT_EQ(open("nodev:x", 1), -1);
    EXPECT_EQ(word(kError), 19u);
    EXPECT_EQ(word(record(0)), 0u);
    EXPECT_EQ(open("tdev:fail", 1), -1);
    EXPECT_EQ(word(kError), 5u);
    EXPECT_EQ(word(record(0)), 0u);
    EXPECT_EQ(word(record(0) + 16), 0x77u);  // the position is not cleared
    // A full table: the fatal routine's message and A0 0xB2 with 1.
    for (uint32_t fd = 0; fd < 16; ++fd) set_word(record(fd), 1);
    prints_.clear();
    EXPECT_EQ(open("tdev:x", 1), -1);
    EXPECT_EQ(word(kError), 24u);
    EXPECT_EQ(prints_, (std::vector<uint32_t>{0xBFC0973Cu}));
    EXPECT_EQ(fatal_, (std::vector<uint32_t>{1}));
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomFiles, BlockDevicesTakeWholeBlocks) {
    start_up();
    set_word(kTemplate + 4, 4);       // a block device
    set_word(kTemplate + 8, 0x80);    // of 128-byte blocks
    add_device();
    ASSERT_EQ(open("tdev:b", 1), 0);
    EXPECT_EQ(io(kRead, 0, kBuf, 100), 0);  // 100 / 128 = 0 blocks
    EXPECT_EQ(length_, 0u);
    EXPECT_EQ(direction_, 1u);
    transfer_result_ = 0x800;
    EXPECT_EQ(io(kRead, 0, kBuf, 0x100), 0x800);
    EXPECT_EQ(length_, 2u);
    EXPECT_EQ(word(record(0) + 16), 0x800u);
    set_word(record(0) + 16, 0x81);
    set_word(kError, 0x1234);
    prints_.clear();
    EXPECT_EQ(io(kRead, 0, kBuf, 0x80), -1);
    EXPECT_EQ(prints_, (std::vector<uint32_t>{0xBFC09780u}));
    EXPECT_EQ(word(kError), 0x1234u);
    // A block size of 0 is the guest's divide trap.
    set_word(0x5F18 + 8, 0);
    ctx.gpr[PSX_REG_A0] = 0;
    ctx.gpr[PSX_REG_A1] = kBuf;
    ctx.gpr[PSX_REG_A2] = 4;
    Outcome o = call(kRead);
    EXPECT_NE(o.fatal.find("BREAK @ PC=0xBFC04914"), std::string::npos) << o.fatal;

}

// A direct-transfer device gets buffer and length; the position stays.
TEST_F(RomFiles, DirectDevicesKeepThePosition) {
    start_up();
    set_word(kTemplate + 4, 0x10);
    add_device();
    ASSERT_EQ(open("tdev:d", 3), 0);
    direct_result_ = 9;
    EXPECT_EQ(io(kWrite, 0, kBuf, 12), 9);
    EXPECT_EQ(calls_[DWRITE], 1);
    EXPECT_EQ(length_, 12u);
    EXPECT_EQ(word(record(0) + 16), 0u);
    direct_result_ = 0xFFFFFFF0u;
    EXPECT_EQ(io(kRead, 0, kBuf, 12), -16);
    EXPECT_EQ(word(kError), 4u);
}

TEST_F(RomFiles, RenameAndOnePathOperation) {
    start_up();
    add_device();
    put(kPath, "tdev2:old");
    put(kPath + 0x100, "tdev2:new");
    EXPECT_EQ(call_routine(0x1FC04FA4u, kPath, kPath + 0x100), 1u);
    EXPECT_EQ(open_rest_, "old|new");
    ASSERT_EQ(rename_args_.size(), 4u);
    EXPECT_EQ(rename_args_[0], rename_args_[1]);  // one record as a0 and a2
    EXPECT_EQ(rename_args_[2], 2u);
    EXPECT_EQ(rename_args_[3], 0x5F18u);
    EXPECT_EQ(word(rename_args_[0]), 0u);
    // Different units: 18, checked before the new device is.
    put(kPath + 0x100, "nodev3:new");
    EXPECT_EQ(call_routine(0x1FC04FA4u, kPath, kPath + 0x100), 0u);
    EXPECT_EQ(word(kError), 18u);
    put(kPath + 0x100, "nodev2:new");
    EXPECT_EQ(call_routine(0x1FC04FA4u, kPath, kPath + 0x100), 0u);
    EXPECT_EQ(word(kError), 19u);
    // One-path operation through +44.
    put(kPath, "tdev:one");
    EXPECT_EQ(call_routine(0x1FC050DCu, kPath), 1u);
    EXPECT_EQ(open_rest_, "one");
    path_result_ = 1;
    EXPECT_EQ(call_routine(0x1FC050DCu, kPath), 0u);
    EXPECT_EQ(word(kError), 6u);
    for (uint32_t fd = 0; fd < 16; ++fd) EXPECT_EQ(word(record(fd)), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

}  // namespace
}  // namespace Tamarind::test
