// The CD-ROM library's streaming reader on the interrupt manager's machine:
// the library's words laid out, stream sectors made to order (a 32-byte
// header and a payload whose every byte names its frame, sector and place),
// the ring armed as the game's loader arms it, sectors handed to the
// data-ready handler from a buffer in guest memory (the library's memory
// source, its data query answered "data ready"), and the game's side that
// takes each ready frame out of the ring and gives it back.
#pragma once

#include "generated/game/sdkirq/cd_library_layout.h"
#include "generated/game/sdkirq/irq_machine.h"

#include <vector>

namespace Tamarind::test {

namespace cdstream {
constexpr uint32_t kRingWord = 0x8012B294u, kCountWord = 0x8012B364u, kWriteIx = 0x80129E98u;
constexpr uint32_t kFrameIx = 0x80129E9Cu, kReadIx = 0x8012A964u, kEntryWord = 0x8009E0ECu;
constexpr uint32_t kPending = 0x8010D56Cu, kSearch = 0x8012B28Cu, kStartFrame = 0x800EB0FCu;
constexpr uint32_t kEndFrame = 0x8012B284u, kModeBit = 0x800DCD88u, kDataOnly = 0x800DCD8Cu;
constexpr uint32_t kFrameCb = 0x800DE6F0u, kEndCb = 0x800DE6F8u, kChannel = 0x8010D540u;
constexpr uint32_t kExpected = 0x800DB08Cu, kFrameNo = 0x800CEF88u, kDeferred = 0x800DE760u;
constexpr uint32_t kSource = 0x8012B278u, kSourceIx = 0x8010EBA4u, kOutcome = 0x8009C0ECu;
constexpr uint32_t kDriveStart = 0x80067784u, kParams = 0x80067818u, kHandler = 0x800678A0u;
constexpr uint32_t kDmaStart = 0x8006824Cu, kCopy = 0x80068218u, kClear = 0x800683D8u;
constexpr uint32_t kRingReset = 0x80068438u, kTake = 0x800684C8u, kGive = 0x800685F4u;
constexpr uint32_t kFrameDone = 0x8006858Cu, kDataQuery = 0x80064DA4u;
constexpr uint32_t kRing = 0x80140000u, kSectors = 0x801A0000u;  // sectors: up to 64
constexpr uint32_t kPayloadWord = 0x801F0000u, kHeaderWord = 0x801F0004u;
constexpr uint32_t kFrameCallback = 0x80FE5000u, kEndCallback = 0x80FE5010u;
constexpr uint32_t kStreamMark = 0x0160u;

inline uint8_t payload_byte(uint32_t frame, uint32_t sector, uint32_t i) {
    return static_cast<uint8_t>(frame * 7u + sector * 13u + i);
}
// One stream sector: the header fields the reader uses, the game's bytes
// 10..31, then the payload.
inline std::vector<uint8_t> stream_sector(uint16_t frame, uint16_t n, uint16_t count, uint16_t channel = 0,
                                          uint16_t mark = kStreamMark) {
    std::vector<uint8_t> s(2048);
    const uint16_t fields[5] = {mark, static_cast<uint16_t>(channel << 10 | 0x0001u), n, count, frame};
    for (int k = 0; k < 5; ++k) {
        s[size_t(2 * k)] = static_cast<uint8_t>(fields[k]);
        s[size_t(2 * k + 1)] = static_cast<uint8_t>(fields[k] >> 8);
    }
    for (uint32_t i = 10; i < 32; ++i) s[i] = static_cast<uint8_t>(0xA0u + i + frame);
    for (uint32_t i = 0; i < 2016; ++i) s[32 + i] = payload_byte(frame, n, i);
    return s;
}
// Whole frames (number, sector count) one after the other.
inline std::vector<uint8_t> stream_of(std::initializer_list<std::pair<uint16_t, uint16_t>> frames) {
    std::vector<uint8_t> out;
    for (auto [frame, count] : frames)
        for (uint16_t n = 0; n < count; ++n) {
            const auto s = stream_sector(frame, n, count);
            out.insert(out.end(), s.begin(), s.end());
        }
    return out;
}
}  // namespace cdstream

template <class Base>
class WithCdStream : public Base {
protected:
    // A frame the game took: its entry, header and payload.
    struct Taken {
        uint32_t entry;
        std::vector<uint8_t> header;  // bytes 2..27 (0..1 is the status, 28..31 the raw sector's)
        std::vector<uint8_t> payload;
        bool operator==(const Taken&) const = default;
    };

    void lay_out_stream() {
        lay_out_cd_library([this](uint32_t a, uint32_t v) { this->set_word(a, v); });
        this->stub(cdlib::kDeliverEvent, [](CPUState&) {});
        this->stub(cdstream::kFrameCallback, [this](CPUState&) { frame_calls.push_back(this->word(cdstream::kFrameIx)); });
        this->stub(cdstream::kEndCallback, [this](CPUState&) { ++end_calls; });
    }

    // The ring reset and the stream parameters, as the game's loader makes them.
    void arm(uint32_t entries, uint32_t mode, uint32_t start_frame, uint32_t end_frame) {
        using namespace cdstream;
        this->call_in_ram(kRingReset, kRing, entries);
        this->set_word(this->ctx.gpr[PSX_REG_SP] + 16, kEndCallback);
        this->call_in_ram(kParams, mode, start_frame, end_frame, kFrameCallback);
    }
    // Sectors from guest memory instead of the drive, 2048 data bytes each.
    void from_memory(const std::vector<uint8_t>& sectors) {
        using namespace cdstream;
        for (size_t i = 0; i < sectors.size(); ++i) this->set_byte(kSectors + uint32_t(i), sectors[i]);
        this->set_word(kSource, kSectors);
        this->set_word(kSourceIx, 0);
        this->set_word(kDataOnly, 1);
        this->stub(kDataQuery, [this](CPUState& c) {
            for (uint32_t i = 0; i < 8; ++i) this->set_byte(c.gpr[PSX_REG_A1] + i, uint8_t(i == 0 ? 0x22 : 0));
            c.gpr[PSX_REG_V0] = 1;
        });
    }
    // One data-ready event; the outcome code it left.
    uint32_t event() {
        this->call_in_ram(cdstream::kHandler);
        return this->word(cdstream::kOutcome);
    }
    // Every ready frame taken and given back.
    void consume() {
        using namespace cdstream;
        while (this->call_in_ram(kTake, kPayloadWord, kHeaderWord) == 0) {
            const uint32_t q = this->word(kHeaderWord), p = this->word(kPayloadWord);
            Taken t{(q - kRing) / 32, {}, {}};
            for (uint32_t i = 2; i < 28; ++i) t.header.push_back(this->byte(q + i));
            const uint32_t count = this->half(q + 6);
            for (uint32_t i = 0; i < 2016 * count; ++i) t.payload.push_back(this->byte(p + i));
            tails.push_back(this->word(q + 28));
            if (this->half(q) != 4) ADD_FAILURE() << "a taken frame's entry is not marked taken";
            if (this->call_in_ram(kGive, p) != 0) ADD_FAILURE() << "a taken frame was not given back";
            taken.push_back(std::move(t));
        }
    }
    // What the game should take for frame f of n sectors stored from entry e.
    static Taken expected(uint32_t e, uint16_t f, uint16_t n) {
        const auto s = cdstream::stream_sector(f, 0, n);
        Taken t{e, std::vector<uint8_t>(s.begin() + 2, s.begin() + 28), {}};
        for (uint16_t k = 0; k < n; ++k)
            for (uint32_t i = 0; i < 2016; ++i) t.payload.push_back(cdstream::payload_byte(f, k, i));
        return t;
    }

    std::vector<Taken> taken;
    std::vector<uint32_t> tails;  // bytes 28..31 of each taken frame's entry
    std::vector<uint32_t> frame_calls;  // the frame start index each frame callback saw
    int end_calls = 0;
};

class CdStreamMachine : public WithCdStream<IrqMachine> {
protected:
    void SetUp() override {
        IrqMachine::SetUp();
        lay_out_stream();
    }
};

}  // namespace Tamarind::test
