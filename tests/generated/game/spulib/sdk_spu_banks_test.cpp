// Sound banks: the header open (slot choice, header checks, program and
// tone tables, sample sizes and sound RAM addresses into the program
// table, each refusal with what it leaves), its entries, and the bank
// slots' sample upload, open-and-upload and close, over the transfer and
// allocation services of the library's other half answered by stand-ins.
#include "spu_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHeader = 0x80180000u;

struct Bank {
    uint8_t kind = 0x70;
    int32_t version = 7;
    uint16_t programs = 2;
    uint8_t samples = 3;
    uint8_t tone_counts[3] = {3, 0, 2};
    std::vector<uint16_t> sizes{0, 0x20, 0x40, 0x10};
    uint32_t magic = 0x564142;
};

class SoundBanks : public SpuMachine {
protected:
    void SetUp() override {
        SpuMachine::SetUp();
        install_bank_services();
        for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, 0);
        set_half(spu::kSlotCount, 0);
    }
    // The header at kHeader; its program-entry count N.
    uint32_t write_bank(const Bank& b) {
        std::memset(ram + (kHeader & 0x1FFFFF), 0, 0x4000);
        set_word(kHeader, b.magic << 8 | b.kind);
        set_word(kHeader + 4, static_cast<uint32_t>(b.version));
        set_half(kHeader + 0x12, b.programs);
        set_byte(kHeader + 0x16, b.samples);
        for (uint32_t k = 0; k < 3; ++k) set_byte(kHeader + 0x20 + 16 * k, b.tone_counts[k]);
        const uint32_t n = entries(b);
        for (size_t i = 0; i < b.sizes.size(); ++i)
            set_half(size_table(b) + 2 * static_cast<uint32_t>(i), b.sizes[i]);
        (void)n;
        return n;
    }
    static uint32_t entries(const Bank& b) { return b.kind == 0x70 && b.version > 4 ? 128 : 64; }
    static uint32_t tone_table(const Bank& b) { return kHeader + 0x20 + 16 * entries(b); }
    static uint32_t size_table(const Bank& b) { return tone_table(b) + 512u * b.programs; }
    uint32_t open(uint32_t slot = 0xFFFFFFFFu, uint32_t mode = 0, uint32_t address = 0) {
        return call_routine(spu::kBankOpen, kHeader, slot, mode, address);
    }
    uint32_t program_word(uint32_t k, uint32_t field) const { return word(kHeader + 0x20 + 16 * k + field); }
    uint16_t program_half(uint32_t k, uint32_t field) const { return half(kHeader + 0x20 + 16 * k + field); }
};

TEST_F(SoundBanks, OpenRecordsTheTablesAndTheSampleAddresses) {
    const Bank b;
    write_bank(b);
    ctx.gpr[1] = 0;
    EXPECT_EQ(open(), 0u);
    EXPECT_EQ(byte(spu::kSlotState), 2u);
    EXPECT_EQ(ctx.gpr[1], spu::kSlotState) << "at = the address of the last indexed access";
    EXPECT_EQ(half(spu::kSlotCount), 1u);
    EXPECT_EQ(word(spu::kBusy), 0u) << "the upload that follows clears it";
    EXPECT_EQ(word(spu::kSlotHeaders), kHeader);
    EXPECT_EQ(word(spu::kSlotPrograms), kHeader + 0x20);
    EXPECT_EQ(word(spu::kSlotTones), tone_table(b));
    EXPECT_EQ(word(spu::kSlotSource), size_table(b) + 512);
    EXPECT_EQ(half(spu::kProgramLimit), 128u);
    // Sizes in 8-byte units: 0, 0x100, 0x200, 0x80 bytes.
    EXPECT_EQ(allocations, (std::vector<uint32_t>{0x380}));
    EXPECT_EQ(word(spu::kSlotAddr), 0x1010u);
    EXPECT_EQ(word(spu::kSlotSize), 0x380u);
    // Group indices: non-empty programs before each entry.
    EXPECT_EQ(program_word(0, 8), 0u);
    EXPECT_EQ(program_word(1, 8), 1u);
    EXPECT_EQ(program_word(2, 8), 1u);
    EXPECT_EQ(program_word(3, 8), 2u);
    EXPECT_EQ(program_word(127, 8), 2u);
    // Each index's running end, divided by 8: entry k holds 2k and 2k + 1.
    EXPECT_EQ(program_half(0, 0x0C), (0x1010u + 0) / 8);
    EXPECT_EQ(program_half(0, 0x0E), (0x1010u + 0x100) / 8);
    EXPECT_EQ(program_half(1, 0x0C), (0x1010u + 0x300) / 8);
    EXPECT_EQ(program_half(1, 0x0E), (0x1010u + 0x380) / 8);
    EXPECT_EQ(program_half(2, 0x0C), 0u);
}

TEST_F(SoundBanks, VersionAndKindChooseEntriesAndUnits) {
    struct Case {
        uint8_t kind;
        int32_t version;
        uint32_t entries, unit;
    } cases[] = {{0x70, 7, 128, 8}, {0x70, 5, 128, 8}, {0x70, 4, 64, 4}, {0x71, 7, 64, 8}, {0x00, 2, 64, 4}};
    for (const Case& k : cases) {
        for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, 0);
        set_word(spu::kBusy, 1);
        allocations.clear();
        Bank b;
        b.kind = k.kind;
        b.version = k.version;
        b.samples = 0;
        b.sizes = {0x30};
        write_bank(b);
        EXPECT_EQ(open(), 0u) << int(k.kind) << " " << k.version;
        EXPECT_EQ(half(spu::kProgramLimit), k.entries);
        EXPECT_EQ(word(spu::kSlotTones), kHeader + 0x20 + 16 * k.entries);
        EXPECT_EQ(allocations, (std::vector<uint32_t>{0x30 * k.unit}));
        EXPECT_EQ(program_half(0, 0x0C), (0x1010 + 0x30 * k.unit) / 8);
        next_sound_address = 0x1010;
    }
}

TEST_F(SoundBanks, RefusalsAndWhatTheyLeave) {
    struct Case {
        const char* what;
        std::function<void(Bank&)> prepare;
        uint32_t slot;
        int count_change;
        uint8_t state_after;  // of the slot asked for, or slot 0
        bool count_stored = true;  // at = the slot count's upper half
    } cases[] = {
        {"transfer outstanding", [this](Bank&) { set_word(spu::kBusy, 0); }, 0xFFFFFFFFu, 0, 0, false},
        {"slot 16", [](Bank&) {}, 16, 0, 0, false},
        {"slot in use", [this](Bank&) { set_byte(spu::kSlotState + 5, 1); }, 5, -1, 1},
        {"no free slot",
         [this](Bank&) {
             for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, 2);
         },
         0xFFFFFFFFu, -1, 2},
        {"magic", [](Bank& b) { b.magic = 0x564143; }, 0xFFFFFFFFu, 0, 0},
        {"65 programs of 64",
         [](Bank& b) {
             b.version = 4;
             b.programs = 65;
         },
         0xFFFFFFFFu, 0, 0},
        {"no sound RAM", [this](Bank&) { refuse_allocation = true; }, 0xFFFFFFFFu, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, 0);
        set_half(spu::kSlotCount, 4);
        set_word(spu::kBusy, 1);
        set_word(spu::kSlotHeaders, 0);
        refuse_allocation = false;
        Bank b;
        k.prepare(b);
        write_bank(b);
        const uint32_t busy = word(spu::kBusy);
        ctx.gpr[1] = 0;
        EXPECT_EQ(open(k.slot), 0xFFFFFFFFu);
        // A store through the slot count's fixed address leaves at on its
        // upper half.
        EXPECT_EQ(ctx.gpr[1], k.count_stored ? ((spu::kSlotCount + 0x8000u) & 0xFFFF0000u) : 0u);
        EXPECT_EQ(half(spu::kSlotCount), static_cast<uint32_t>(4 + k.count_change));
        EXPECT_EQ(byte(spu::kSlotState + (k.slot < 16 ? k.slot : 0)), k.state_after);
        EXPECT_EQ(word(spu::kBusy), busy == 0 ? 0u : 1u) << "a refusal after the test clears the transfer";
    }
    // The header word stays written after a bad magic; 64 programs after P = 65.
    EXPECT_EQ(word(spu::kSlotHeaders), kHeader);
    Bank b;
    b.version = 4;
    b.programs = 65;
    write_bank(b);
    open();
    EXPECT_EQ(half(spu::kProgramLimit), 64u);
}

TEST_F(SoundBanks, GivenAddressUpToTheEndOfSoundRam) {
    for (uint32_t total : {0x1000u, 0x1008u}) {
        for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, 0);
        set_word(spu::kBusy, 1);
        Bank b;
        b.samples = 1;
        b.sizes = {0, static_cast<uint16_t>(total / 8)};
        write_bank(b);
        const uint32_t slot = call_routine(spu::kBankOpenAt, kHeader, 0xFFFF0003u, 0x7F000);
        if (total == 0x1000) {
            EXPECT_EQ(slot, 3u);
            EXPECT_EQ(word(spu::kSlotAddr + 12), 0x7F000u);
            EXPECT_EQ(program_half(0, 0x0C), 0x7F000u / 8);
        } else {
            EXPECT_EQ(slot, 0xFFFFFFFFu);
            EXPECT_EQ(byte(spu::kSlotState + 3), 0u);
        }
        EXPECT_TRUE(allocations.empty());
    }
    // The twin entry does the same.
    for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, 0);
    set_word(spu::kBusy, 1);
    EXPECT_EQ(call_routine(spu::kBankOpenAt2, kHeader, 7, 0x7F000), 0xFFFFFFFFu);
}

TEST_F(SoundBanks, FreeSlotSearchSkipsOpenedSlots) {
    set_byte(spu::kSlotState + 0, 2);
    set_byte(spu::kSlotState + 1, 2);
    write_bank(Bank{});
    EXPECT_EQ(call_routine(spu::kBankOpenAlloc, kHeader, 0xFFFF), 2u);
    EXPECT_EQ(byte(spu::kSlotState + 2), 2u);
}

TEST_F(SoundBanks, UploadThenClose) {
    const Bank b;
    write_bank(b);
    ASSERT_EQ(open(3), 3u);
    service_calls.clear();
    EXPECT_EQ(call_routine(spu::kBankUpload, 0x80190000u, 0x10003), 3u);
    EXPECT_EQ(byte(spu::kSlotState + 3), 1u);
    ASSERT_EQ(service_calls.size(), 3u);
    EXPECT_EQ(service_calls[0].target, spu::kXferModeSet);
    EXPECT_EQ(service_calls[0].a0, 0u);
    EXPECT_EQ(service_calls[1].target, spu::kXferAddrSet);
    EXPECT_EQ(service_calls[1].a0, 0x1010u);
    EXPECT_EQ(service_calls[2].target, spu::kXferStartCall);
    EXPECT_EQ(service_calls[2].a0, 0x80190000u);
    EXPECT_EQ(service_calls[2].a1, 0x380u);
    // Refused uploads: a slot not opened, a slot beyond 16.
    for (uint32_t slot : {3u, 17u}) {
        set_word(spu::kBusy, 0);
        service_calls.clear();
        EXPECT_EQ(call_routine(spu::kBankUpload, 0x80190000u, slot), 0xFFFFFFFFu);
        EXPECT_TRUE(service_calls.empty());
        EXPECT_EQ(word(spu::kBusy), 1u);
    }
    // Close: 16 is out of range, 0x10003 is slot 3.
    const uint16_t count = half(spu::kSlotCount);
    call_routine(spu::kBankClose, 16);
    EXPECT_TRUE(service_calls.empty());
    call_routine(spu::kBankClose, 0x10003);
    EXPECT_EQ(byte(spu::kSlotState + 3), 0u);
    EXPECT_EQ(half(spu::kSlotCount), count - 1);
    ASSERT_EQ(service_calls.size(), 1u);
    EXPECT_EQ(service_calls[0].target, spu::kFree);
    EXPECT_EQ(service_calls[0].a0, 0x1010u);
    // A closed slot again: nothing.
    call_routine(spu::kBankClose, 3);
    EXPECT_EQ(service_calls.size(), 1u);
}

TEST_F(SoundBanks, OpenAndUpload) {
    write_bank(Bank{});
    EXPECT_EQ(call_routine(spu::kBankOpenUpload, kHeader), 0u);
    EXPECT_EQ(byte(spu::kSlotState), 1u);
    ASSERT_EQ(service_calls.size(), 3u);
    EXPECT_EQ(service_calls[2].a0, word(spu::kSlotSource));
    // The open refused: no upload.
    service_calls.clear();
    set_word(spu::kBusy, 0);
    EXPECT_EQ(call_routine(spu::kBankOpenUpload, kHeader), 0xFFFFFFFFu);
    EXPECT_TRUE(service_calls.empty());
}

// Every interrupt check switches away and back through its resume entry:
// the open gives what one plain call gives.
TEST_F(SoundBanks, SwitchedOpenAgrees) {
    const auto run = [&](bool switched) {
        for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, s < 2 ? 2 : 0);
        set_half(spu::kSlotCount, 2);
        set_word(spu::kBusy, 1);
        next_sound_address = 0x1010;
        write_bank(Bank{});
        if (switched) {
            const SwitchedCall s = switching_call(spu::kBankOpen, kHeader, 0xFFFFFFFFu, 0, 0);
            EXPECT_TRUE(s.returned) << s.fatal;
            EXPECT_GT(s.switches.size(), 100u);
        } else {
            open();
        }
        std::vector<uint32_t> out{ctx.gpr[PSX_REG_V0], word(spu::kBusy), half(spu::kSlotCount),
                                  word(spu::kSlotAddr + 8), word(spu::kSlotSize + 8), word(spu::kSlotSource + 8)};
        for (uint32_t a = kHeader + 0x20; a < kHeader + 0x20 + 16 * 128; a += 4) out.push_back(word(a));
        return out;
    };
    const std::vector<uint32_t> plain = run(false);
    EXPECT_EQ(plain[0], 2u);
    EXPECT_EQ(run(true), plain);
}

}  // namespace
}  // namespace Tamarind::test
