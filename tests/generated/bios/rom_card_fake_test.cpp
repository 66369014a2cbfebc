// The memory-card routines' own cases on a fake card driver: sector
// requests are served at once from an image in the test and complete by
// setting RAM 0x4C00, as the ROM's callback does; the callback's steps run
// when the test completes a request. Damaged directories, allocation and
// deletion orders, the name search, sector mapping, the check byte and the
// chain repair.
#include "rom_machine.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Tamarind::test {
namespace {

constexpr uint32_t kFcb = 0x7800u, kName = 0x80110000u, kBuffer = 0x80100000u;
constexpr uint32_t kDir = 0x4E28u, kTable = 0x4C88u;
constexpr uint32_t kCardClass = 0xF4000001u;

class RomCardFake : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        prepare();
    }
    // The fake driver and the kernel's table words, on a cleared card.
    void prepare() {
        image_.assign(128 * 1024, 0);
        kernel_stub(0xB0, 0x4F, [this](CPUState& c) { c.gpr[PSX_REG_V0] = request(c, false); });
        kernel_stub(0xB0, 0x4E, [this](CPUState& c) { c.gpr[PSX_REG_V0] = request(c, true); });
        // An information request completes at once, as the callback's
        // state-1 step would end it.
        kernel_stub(0xB0, 0x4D, [this](CPUState& c) {
            ++infos_;
            set_word(0x4BA4 + 4 * (c.gpr[PSX_REG_A0] >> 4), 0);
            set_word(0x4C00, 1);
            c.gpr[PSX_REG_V0] = 1;
        });
        kernel_stub(0xB0, 0x50, [](CPUState&) {});
        kernel_stub(0xB0, 0x58, [this](CPUState& c) { c.gpr[PSX_REG_V0] = channel_; });
        kernel_stub(0xB0, 0x07, [this](CPUState& c) { events_.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]}); });
        kernel_stub(0xB0, 0x20, [](CPUState&) {});
        kernel_stub(0xC0, 0x1A, [](CPUState&) {});
        kernel_stub(0xC0, 0x1D, [this](CPUState& c) {
            ++c0_1d_;
            c.gpr[PSX_REG_V0] = deleted_ ? 1u : 0u;
        });
        for (uint32_t s = 0; s < 9; ++s)
            rom_word(0x9FAC + 4 * s, (const uint32_t[]){0xBFC01124u, 0xBFC00FB0u, 0xBFC00FB8u, 0xBFC010D0u, 0xBFC011E0u,
                                                         0xBFC00F8Cu, 0xBFC010C4u, 0xBFC00F8Cu, 0xBFC01124u}[s]);
        std::memset(ram + off(kFcb), 0, 44);
    }
    // A sector request served at once; refusals as the test sets them.
    uint32_t request(CPUState& c, bool write) {
        const uint32_t sector = c.gpr[PSX_REG_A1], buf = c.gpr[PSX_REG_A2];
        if (refuse_.count(sector) || sector >= 1024) return 0;
        (write ? writes_ : reads_).push_back(sector);
        if (write) {
            for (uint32_t i = 0; i < 128; ++i) image_[128 * sector + i] = ram[off(buf + i)];
        } else {
            for (uint32_t i = 0; i < 128; ++i) ram[off(buf + i)] = image_[128 * sector + i];
        }
        if (!deferred_) set_word(0x4C00, 1);
        return 1;
    }
    // The card's frames: a formatted card with the given directory entries.
    void format_image() {
        image_[0] = 'M', image_[1] = 'C';
        for (uint32_t s = 1; s < 36; ++s) {
            uint8_t* f = &image_[128 * s];
            std::memset(f, 0, 128);
            if (s < 16) {
                f[0] = 0xA0, f[8] = f[9] = 0xFF;
            } else {
                std::memset(f, 0xFF, 4);
            }
            seal(s);
        }
        seal(0);
    }
    void seal(uint32_t s) {
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i) x ^= image_[128 * s + i];
        image_[128 * s + 127] = x;
    }
    void image_entry(uint32_t i, uint32_t state, uint32_t size, uint16_t next, const std::string& name) {
        uint8_t* f = &image_[128 * (i + 1)];
        std::memcpy(f, &state, 4);
        std::memcpy(f + 4, &size, 4);
        std::memcpy(f + 8, &next, 2);
        std::memset(f + 10, 0, 22);
        std::memcpy(f + 10, name.data(), name.size());
        seal(i + 1);
    }
    // A cache entry of port 0.
    void entry(uint32_t i, uint32_t state, uint32_t size, uint16_t next, const std::string& name = "") {
        const uint32_t e = kDir + 32 * i;
        std::memset(ram + e, 0, 32);
        set_word(e, state);
        set_word(e + 4, size);
        ram[e + 8] = uint8_t(next), ram[e + 9] = uint8_t(next >> 8);
        std::memcpy(ram + e + 10, name.data(), name.size());
    }
    void free_cache() {
        for (uint32_t i = 0; i < 15; ++i) entry(i, 0xA0, 0, 0xFFFF);
        for (uint32_t i = 0; i < 20; ++i) set_word(kTable + 4 * i, 0xFFFFFFFFu);
    }
    uint32_t state(uint32_t i) const { return word(kDir + 32 * i); }
    uint32_t next(uint32_t i) const { return word(kDir + 32 * i + 8) & 0xFFFF; }
    std::string name(uint32_t i) const { return cstring(kDir + 32 * i + 10, 22); }
    uint32_t run(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        return call_routine(routine, a0, a1, a2, a3);
    }
    // The kernel reports the port's request complete: the ROM's callback.
    void complete() { run(0x1FC00EE0u); }

    // The routine called, or with every interrupt check a switch away and
    // back through the resume entry when switching_ is set (the addresses of
    // the checks are gathered in switched_).
    uint32_t go(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        if (!switching_) return run(routine, a0, a1, a2, a3);
        const SwitchedCall c = call_switching(routine, a0, a1, a2, a3);
        EXPECT_TRUE(c.returned) << std::hex << routine << " " << c.fatal;
        switched_.insert(c.switches.begin(), c.switches.end());
        switch_count_ += c.switches.size();
        return ctx.gpr[PSX_REG_V0];
    }
    // Everything back to a fresh fixture.
    void start_over() {
        std::memset(ram, 0, 2 * 1024 * 1024);
        install_vectors();
        install_patch_words();
        reads_.clear(), writes_.clear(), events_.clear(), refuse_.clear();
        infos_ = c0_1d_ = 0;
        deleted_ = deferred_ = false;
        channel_ = 0;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        prepare();
    }
    bool switching_ = false;
    std::set<uint32_t> switched_;
    size_t switch_count_ = 0;

    std::vector<uint8_t> image_;
    std::vector<uint32_t> reads_, writes_;
    std::map<uint32_t, bool> refuse_;
    std::vector<std::pair<uint32_t, uint32_t>> events_;
    uint32_t channel_ = 0;
    int infos_ = 0, c0_1d_ = 0;
    bool deleted_ = false, deferred_ = false;
};

TEST_F(RomCardFake, CheckByteStoreAndTest) {
    std::memset(ram + off(kBuffer), 0, 128);
    run(0x1FC0039Cu, kBuffer);
    EXPECT_EQ(ram[off(kBuffer + 127)], 0u);
    EXPECT_EQ(run(0x1FC003C4u, kBuffer), 1u);
    ram[off(kBuffer + 64)] = 1;
    EXPECT_EQ(run(0x1FC003C4u, kBuffer), 0u);
    std::memset(ram + off(kBuffer), 0xFF, 128);
    EXPECT_EQ(run(0x1FC003C4u, kBuffer), 1u) << "127 bytes of 0xFF XOR to 0xFF";
    EXPECT_EQ(run(0x1FC00514u, 0x52), 0u);
    EXPECT_EQ(run(0x1FC00514u, 0x51), 1u);
    EXPECT_EQ(run(0x1FC00520u, 0x51), 0u);
}

TEST_F(RomCardFake, ChainCheckFreesBrokenChainsOnly) {
    free_cache();
    for (uint32_t st : {0x52u, 0xA0u, 0x53u}) {
        entry(0, st, 24576, 3, "X");
        EXPECT_EQ(run(0x1FC003F8u, 0, 0), 0u);
        EXPECT_EQ(state(0), st) << "nothing written";
    }
    entry(0, 0x51, 8192, 3, "ONE");
    EXPECT_EQ(run(0x1FC003F8u, 0, 0), 0u) << "one block: no walk";
    entry(0, 0x51, 0xFFFFE000u, 3, "NEG");
    EXPECT_EQ(run(0x1FC003F8u, 0, 0), 0u);
    // 0x51 with chain 3 -> 5 -> 7, entry 7 free: the first entry, 3 and 5.
    entry(0, 0x51, 24576, 3, "BROKEN");
    entry(3, 0x52, 0, 5), entry(5, 0x52, 0, 7), entry(7, 0xA0, 0, 9);
    EXPECT_EQ(run(0x1FC003F8u, 0, 0), 1u);
    EXPECT_EQ(state(0), 0xA0u);
    EXPECT_EQ(name(0), "");
    EXPECT_EQ(next(0), 0xFFFFu);
    EXPECT_EQ(state(3), 0xA0u);
    EXPECT_EQ(state(5), 0xA0u);
    EXPECT_EQ(next(7), 9u) << "entry 7 untouched";
    // A deleted file whose chain meets an entry in use.
    entry(1, 0xA1, 16384, 2, "DEL");
    entry(2, 0x52, 0, 0xFFFF);
    EXPECT_EQ(run(0x1FC003F8u, 0, 1), 1u);
    EXPECT_EQ(state(2), 0xA0u);
}

TEST_F(RomCardFake, NameSearchWithTheQuestionMark) {
    free_cache();
    entry(0, 0x51, 8192, 0xFFFF, "ABCD");
    entry(1, 0x51, 8192, 0xFFFF, "ABC");
    entry(2, 0x51, 8192, 0xFFFF, "AXC");
    entry(3, 0x51, 8192, 0xFFFF, "AB");
    entry(4, 0x51, 8192, 0xFFFF, "");
    entry(5, 0xA1, 8192, 0xFFFF, "ABZ");
    auto find = [&](const std::string& p, uint32_t from) {
        put(kName, p);
        return run(0x1FC01A84u, 0x00, from, kName);
    };
    EXPECT_EQ(find("A?C", 0), 1u);
    EXPECT_EQ(word(0x51F0), 1u);
    EXPECT_EQ(find("A?C", 2), 2u);
    EXPECT_EQ(find("A?C", 3), 0xFFFFFFFFu);
    EXPECT_EQ(find("AB?", 0), 1u) << "ABC";
    EXPECT_EQ(find("AB?", 2), 3u) << "the '?' meets the end of AB";
    EXPECT_EQ(find("ABZ", 0), 0xFFFFFFFFu) << "a deleted file";
    deleted_ = true;
    EXPECT_EQ(find("AB?", 0), 5u) << "C0 0x1D selects deleted files";
    deleted_ = false;
    c0_1d_ = 0;
    EXPECT_EQ(find("", 15), 0xFFFFFFFFu);
    EXPECT_EQ(c0_1d_, 0);
    EXPECT_EQ(find("X", 14), 0xFFFFFFFFu);
    EXPECT_EQ(c0_1d_, 1) << "one entry examined";
}

TEST_F(RomCardFake, SectorsOfAFileAndTheirReplacements) {
    free_cache();
    entry(3, 0x51, 16384, 7);
    entry(7, 0x53, 0, 0xFFFF);
    EXPECT_EQ(run(0x1FC02594u, 0, 3, 10), 266u);
    EXPECT_EQ(run(0x1FC02594u, 0, 3, 70), 518u);
    entry(3, 0x51, 16384, 0xFFFF);
    EXPECT_EQ(run(0x1FC02594u, 0, 3, 70), 0xFFFFFFFFu);
    set_word(kTable + 8, 300);
    EXPECT_EQ(run(0x1FC025ECu, 0, 300), 38u);
    EXPECT_EQ(run(0x1FC025ECu, 0, 301), 0xFFFFFFFFu);
    // The relocation takes the first free entry and writes its frame.
    writes_.clear();
    set_word(kTable, 200);
    std::memset(ram + off(kBuffer), 0x5A, 128);
    EXPECT_NE(run(0x1FC0052Cu, 0x00, 450, kBuffer), 0u);
    EXPECT_EQ(word(kTable + 4), 450u);
    EXPECT_EQ(writes_, (std::vector<uint32_t>{37, 17}));
    EXPECT_EQ(image_[128 * 37], 0x5Au);
    uint32_t v;
    std::memcpy(&v, &image_[128 * 17], 4);
    EXPECT_EQ(v, 450u);
    for (uint32_t i = 0; i < 20; ++i) set_word(kTable + 4 * i, i);
    EXPECT_EQ(run(0x1FC0052Cu, 0x00, 451, kBuffer), 0u) << "no free entry";
}

TEST_F(RomCardFake, CreateAllocatesFreeEntriesAndCommitsFurtherBlocksFirst) {
    format_image();
    free_cache();
    for (uint32_t i : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u}) entry(i, 0x51, 8192, 0xFFFF, "F");
    put(kName, "BASLUS-00001XYZ");
    // Mode bit 0x8000: the cache as it is, no card read.
    EXPECT_EQ(run(0x1FC01BC4u, kFcb, kName, 0x00038200u), 1u);
    EXPECT_EQ(word(kFcb + 0x18), 28u) << "two entries free";
    entry(4, 0xA0, 0, 0xFFFF);
    writes_.clear();
    EXPECT_EQ(run(0x1FC01BC4u, kFcb, kName, 0x00038200u), 0u);
    EXPECT_EQ(state(0), 0x51u);
    EXPECT_EQ(word(kDir + 4), 24576u);
    EXPECT_EQ(next(0), 1u);
    EXPECT_EQ(state(1), 0x52u);
    EXPECT_EQ(next(1), 4u);
    EXPECT_EQ(state(4), 0x53u);
    EXPECT_EQ(next(4), 0xFFFFu);
    EXPECT_EQ(name(0), "BASLUS-00001XYZ");
    EXPECT_EQ(writes_, (std::vector<uint32_t>{2, 5, 1})) << "further blocks, then the first";
    EXPECT_EQ(infos_, 2);
    EXPECT_EQ(word(kFcb + 0x24), 0u);
    EXPECT_EQ(word(kFcb + 0x20), 24576u);
    EXPECT_EQ(word(kFcb + 0x18), 0u);
    // A 25-character name keeps its first 20, without a zero byte.
    free_cache();
    put(kName, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(run(0x1FC01BC4u, kFcb, kName, 0x00018200u), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ram + kDir + 10), 22), std::string("ABCDEFGHIJKLMNOPQRST\0\0", 22));
    // A refused frame write: the entries taken are freed, error 16.
    free_cache();
    refuse_[1] = true;
    put(kName, "FAILS");
    EXPECT_EQ(run(0x1FC01BC4u, kFcb, kName, 0x00018200u), 1u);
    EXPECT_EQ(word(kFcb + 0x18), 16u);
    EXPECT_EQ(state(0), 0xA0u);
}

TEST_F(RomCardFake, DeleteMarksTheChainAndRenameKeepsTheOldNameOnFailure) {
    format_image();
    image_entry(2, 0x51, 24576, 5, "THREE");
    image_entry(5, 0x52, 0, 9, "");
    image_entry(9, 0x53, 0, 0xFFFF, "");
    image_entry(0, 0x51, 8192, 0xFFFF, "OLD");
    EXPECT_EQ(run(0x1FC00894u, 0x00), 1u);
    put(kName, "THREE");
    writes_.clear();
    EXPECT_EQ(run(0x1FC01EECu, kFcb, kName), 0u);
    EXPECT_EQ(state(2), 0xA1u);
    EXPECT_EQ(state(5), 0xA2u);
    EXPECT_EQ(state(9), 0xA3u);
    EXPECT_EQ(writes_, (std::vector<uint32_t>{6, 10, 3}));
    // Rename onto an existing name: 17 before the old name is looked for.
    put(kName, "MISSING");
    put(kName + 0x40, "OLD");
    EXPECT_EQ(run(0x1FC023C8u, kFcb, kName, 0, kName + 0x40), 1u);
    EXPECT_EQ(word(kFcb + 0x18), 17u);
    // A refused frame write puts the old name back.
    put(kName, "OLD");
    put(kName + 0x40, "NEW");
    refuse_[1] = true;
    EXPECT_EQ(run(0x1FC023C8u, kFcb, kName, 0, kName + 0x40), 1u);
    EXPECT_EQ(word(kFcb + 0x18), 16u);
    EXPECT_EQ(name(0), "OLD");
}

TEST_F(RomCardFake, ListingPatternsAndTheCallbackDrivenDirectoryRead) {
    format_image();
    image_entry(0, 0x51, 8192, 0xFFFF, "BASLUS");
    image_entry(3, 0x51, 8192, 0xFFFF, std::string(20, 'B'));
    ASSERT_EQ(run(0x1FC00894u, 0x00), 1u);
    put(kName, "BA*1");
    EXPECT_EQ(run(0x1FC02258u, kFcb, kName, kBuffer), kBuffer);
    EXPECT_EQ(cstring(0x51F4), "BA" + std::string(18, '?'));
    EXPECT_EQ(cstring(kBuffer), "BASLUS");
    put(kName, "");
    EXPECT_EQ(run(0x1FC02258u, kFcb, kName, kBuffer), kBuffer);
    EXPECT_EQ(run(0x1FC02144u, kFcb, kBuffer), 0u) << "a 20-character name is not matched by 19 '?'";
    EXPECT_EQ(word(kFcb + 0x18), 2u);
    EXPECT_EQ(word(0x51F0), 0u) << "kept after the last match";

    // The header read through the callback: phase 1, then 15 frames (one
    // damaged, skipped), then 20 table frames; spec 4 at the end.
    image_[128 * 4 + 30] ^= 1;
    deferred_ = true;
    reads_.clear();
    EXPECT_EQ(run(0x1FC016C0u, 0x00), 1u);
    EXPECT_EQ(word(0x4BA4), 4u);
    for (int i = 0; i < 36 && word(0x4BA4) == 4; ++i) complete();
    EXPECT_EQ(word(0x4BA4), 0u);
    EXPECT_EQ(reads_.size(), 36u);
    EXPECT_EQ(events_.back(), std::make_pair(kCardClass, 4u));
    EXPECT_EQ(state(0), 0x51u);
    EXPECT_EQ(state(3), 0xA0u) << "the damaged frame's entry stays free";
    // No header: spec 0x2000, done flag 0xAEA4.
    image_[0] = 0;
    events_.clear();
    EXPECT_EQ(run(0x1FC016C0u, 0x00), 1u);
    complete();
    EXPECT_EQ(word(0x4BA4), 0u);
    EXPECT_EQ(word(0xAEA4), 1u);
    EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{kCardClass, 0x2000u}}));
}

TEST_F(RomCardFake, CallbackStepsOfAsynchronousTransfers) {
    // A state above 8 fails the request.
    set_word(0x4BA4, 9);
    set_word(0x4C00, 1);
    complete();
    EXPECT_EQ(word(0xAE9C), 1u);
    EXPECT_EQ(word(0x4C00), 0u);
    EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{kCardClass, 0x8000u}}));
    // An asynchronous read of one sector: the card event, then the file's.
    free_cache();
    entry(0, 0x51, 8192, 0xFFFF, "F");
    set_word(kFcb + 0x00, 0x8001u);
    set_word(kFcb + 0x20, 8192);
    set_word(kFcb + 0x28, 0xF0001234u);
    deferred_ = true;
    events_.clear();
    EXPECT_EQ(run(0x1FC02640u, kFcb, kBuffer, 128), 0u);
    EXPECT_EQ(word(0x4BA4), 2u);
    EXPECT_EQ(reads_.back(), 64u);
    complete();
    EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{kCardClass, 4u}, {0xF0001234u, 4u}}));
    EXPECT_EQ(word(0x4BA4), 0u);
    // Three sectors: two more reads at the next sector indexes, the
    // replacement taken for a listed one.
    set_word(kTable, 65);
    reads_.clear();
    EXPECT_EQ(run(0x1FC02640u, kFcb, kBuffer, 384), 0u);
    complete();
    complete();
    complete();
    EXPECT_EQ(reads_, (std::vector<uint32_t>{64, 36, 66}));
    EXPECT_EQ(word(0x4BA4), 0u);
    // A zero-sector request ends at once with spec 4.
    events_.clear();
    EXPECT_EQ(run(0x1FC029A4u, kFcb, kBuffer, 0), 0u);
    EXPECT_EQ(word(0x4C00), 1u);
    EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{kCardClass, 4u}}));
    // A busy port: -1 and the control block untouched.
    set_word(0x4BA4, 3);
    set_word(kFcb + 0x18, 77);
    EXPECT_EQ(run(0x1FC029A4u, kFcb, kBuffer, 128), 0xFFFFFFFFu);
    EXPECT_EQ(word(kFcb + 0x18), 77u);
}


// Every check inside the card routines is a resume point: with each check
// switching the guest away and back through its resume entry, the card
// operations give what plain calls give, and the checks of the routines'
// division, remainder and port-index blocks are among those taken.
TEST_F(RomCardFake, EveryCheckResumesThroughItsEntry) {
    struct Outcome {
        std::vector<uint32_t> results;
        std::vector<uint8_t> ram, image;
        std::vector<uint32_t> reads, writes;
        std::vector<std::pair<uint32_t, uint32_t>> events;
    };
    auto operations = [&]() {
        Outcome o;
        format_image();
        image_entry(2, 0x51, 24576, 5, "THREE");
        image_entry(5, 0x52, 0, 9, "");
        image_entry(9, 0x53, 0, 0xFFFF, "");
        image_entry(0, 0x51, 8192, 0xFFFF, "OLD");
        image_entry(6, 0xA1, 16384, 7, "GONE");
        image_entry(7, 0x52, 0, 0xFFFF, "");
        auto& r = o.results;
        r.push_back(go(0x1FC00894u, 0x00));  // the checked read: chains counted
        put(kName, "BA*1");
        r.push_back(go(0x1FC02258u, kFcb, kName, kBuffer));
        r.push_back(go(0x1FC02144u, kFcb, kBuffer));
        put(kName, "OLD");
        put(kName + 0x40, "NEW");
        r.push_back(go(0x1FC023C8u, kFcb, kName, 0, kName + 0x40));
        put(kName, "THREE");
        r.push_back(go(0x1FC01EECu, kFcb, kName));
        put(kName, "MADE");
        r.push_back(go(0x1FC01BC4u, kFcb, kName, 0x00020200u));
        // A waiting read and write of two sectors across the chain's blocks.
        set_word(kFcb + 0x00, 0);
        set_word(kFcb + 0x10, 8064);
        for (uint32_t i = 0; i < 256; ++i) ram[off(kBuffer + i)] = uint8_t(i * 3);
        r.push_back(go(0x1FC029A4u, kFcb, kBuffer, 256));
        set_word(kFcb + 0x10, 8064);
        r.push_back(go(0x1FC02640u, kFcb, kBuffer + 0x400, 256));
        r.push_back(go(0x1FC0052Cu, 0x00, 450, kBuffer));
        // The callback-driven directory read, one completion at a time.
        deferred_ = true;
        r.push_back(go(0x1FC016C0u, 0x00));
        for (int i = 0; i < 40 && word(0x4BA4) == 4; ++i) r.push_back(go(0x1FC00EE0u));
        deferred_ = false;
        set_word(kFcb + 0x04, 0x00);
        r.push_back(go(0x1FC019B4u, kFcb));  // the format of a control block's port
        // A card without its header, formatted by the load check.
        image_[0] = 0;
        set_word(0x4BA0, 1);
        r.push_back(go(0x1FC01830u, 0x00));
        o.ram.assign(ram, ram + 0x10000);
        o.image = image_;
        o.reads = reads_, o.writes = writes_, o.events = events_;
        return o;
    };
    const Outcome plain = operations();
    start_over();
    switching_ = true;
    const Outcome switched = operations();
    EXPECT_EQ(switched.results, plain.results);
    EXPECT_TRUE(switched.ram == plain.ram) << "kernel RAM";
    EXPECT_TRUE(switched.image == plain.image) << "the card";
    EXPECT_EQ(switched.reads, plain.reads);
    EXPECT_EQ(switched.writes, plain.writes);
    EXPECT_EQ(switched.events, plain.events);
    EXPECT_GT(switch_count_, 1000u);
    for (uint32_t pc : {0xBFC00450u, 0xBFC00AB8u, 0xBFC01400u, 0xBFC01FE8u, 0xBFC02018u, 0xBFC02758u, 0xBFC02788u,
                        0xBFC02A80u, 0xBFC02C54u, 0xBFC0238Cu, 0xBFC01A1Cu, 0xBFC00694u})
        EXPECT_TRUE(switched_.count(pc)) << "no switch at 0x" << std::hex << pc;
}

}  // namespace
}  // namespace Tamarind::test
