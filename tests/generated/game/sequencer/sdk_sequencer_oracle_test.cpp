// Random sequences played by the translated sequencer and by the reference
// sequencer of sequencer_model.h: the same calls of the voice layer and the
// other neighbours, in the same order, and the same record fields after
// every per-tick pass.
#include <random>
#include <string>

#include "sequencer_machine.h"
#include "sequencer_model.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kData = 0x80180000u;

// A sequence of random events: notes (with status and in running status),
// program changes, controllers of every mapped kind and beyond the table,
// pitch bends, tempo changes, statuses without data, unknown meta types,
// loops, and the end of the data.
class SequenceMaker {
public:
    explicit SequenceMaker(uint32_t seed) : rng_(seed) {}

    std::vector<uint8_t> make() {
        static const uint16_t resolutions[] = {24, 48, 96, 120, 192, 240, 384, 480, 960};
        out_ = seq::header(resolutions[pick(9)], 250000 + pick(1750000), pick(2) ? 0x53 : 0x70);
        delta(true);
        const int events = 8 + static_cast<int>(pick(40));
        for (int i = 0; i < events; ++i) event();
        out_.insert(out_.end(), {0xFF, 0x2F});
        return out_;
    }

private:
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    void delta(bool nonzero = false) {
        uint32_t v = pick(4) == 0 && !nonzero ? 0 : 1 + pick(pick(8) == 0 ? 400 : 12);
        if (v >= 0x80) out_.push_back(static_cast<uint8_t>(0x80 | v >> 7));
        out_.push_back(static_cast<uint8_t>(v & 0x7F));
    }
    void status(uint8_t s) {
        out_.push_back(s);
        running_ = s & 0xF0;
    }
    void note() {
        if (running_ == 0x90 && pick(2))
            out_.push_back(static_cast<uint8_t>(pick(128)));
        else {
            status(static_cast<uint8_t>(0x90 | pick(16)));
            out_.push_back(static_cast<uint8_t>(pick(128)));
        }
        out_.push_back(pick(3) == 0 ? 0 : static_cast<uint8_t>(1 + pick(127)));
        delta();
    }
    void controller(uint8_t number, uint8_t value) {
        status(static_cast<uint8_t>(0xB0 | pick(16)));
        out_.insert(out_.end(), {number, value});
        delta();
    }
    void event() {
        static const uint8_t numbers[] = {seq::kCtlBank,   seq::kCtlVolume,  seq::kCtlPan,    seq::kCtlProgramByte,
                                          seq::kCtlEnvelope, seq::kCtlReverb, seq::kCtlParam1, seq::kCtlParam2,
                                          seq::kCtlSelector, seq::kCtlLoopValue, 50, 0x7A, 0xFF};
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
                note();
                break;
            case 3:
                if (running_ == 0xC0 && pick(2))
                    out_.push_back(static_cast<uint8_t>(pick(128)));
                else {
                    status(static_cast<uint8_t>(0xC0 | pick(16)));
                    out_.push_back(static_cast<uint8_t>(pick(128)));
                }
                delta();
                break;
            case 4: {
                const uint8_t number = numbers[pick(13)];
                // Selector values that start or end no loop here.
                const uint8_t value = number == seq::kCtlSelector ? static_cast<uint8_t>(pick(2) ? 40 : 7)
                                                                  : static_cast<uint8_t>(pick(256));
                controller(number, value);
                break;
            }
            case 5:
                status(static_cast<uint8_t>(0xE0 | pick(16)));
                out_.insert(out_.end(), {static_cast<uint8_t>(pick(128)), static_cast<uint8_t>(pick(128))});
                delta();
                break;
            case 6: {
                const uint32_t tempo = 250000 + pick(1750000);
                status(0xFF);
                out_.insert(out_.end(), {0x51, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                                         static_cast<uint8_t>(tempo)});
                delta();
                break;
            }
            case 7: {
                static const uint8_t bare[] = {0x80, 0xA0, 0xD0};
                status(static_cast<uint8_t>(bare[pick(3)] | pick(16)));
                if (pick(2)) {
                    status(0xFF);
                    out_.push_back(0x58);  // a meta type that reads nothing
                }
                break;
            }
            case 8: {
                // A loop whose body takes time: 20, its count, notes, 30.
                controller(seq::kCtlSelector, 20);
                controller(seq::kCtlLoopValue, static_cast<uint8_t>(pick(4) == 0 ? 127 : 1 + pick(3)));
                status(static_cast<uint8_t>(0x90 | pick(16)));
                out_.insert(out_.end(), {static_cast<uint8_t>(pick(128)), 100});
                delta(true);
                for (uint32_t n = pick(3); n > 0; --n) note();
                controller(seq::kCtlSelector, 30);
                break;
            }
            default:
                note();
                break;
        }
    }

    std::mt19937 rng_;
    std::vector<uint8_t> out_;
    uint8_t running_ = 0;
};

class SequencerOracle : public SequencerMachine {
protected:
    void SetUp() override {
        SequencerMachine::SetUp();
        write_controller_table();
        fresh();
    }

    // Every record and the sequence area cleared, the slots laid out again,
    // no slot open, and a new reference sequencer.
    void fresh() {
        for (uint32_t a = seq::kWorkArea; a < seq::kWorkArea + 16 * seq::kRecordBytes; a += 4) set_word(a, 0);
        for (uint32_t a = kData; a < kData + 0x4000; a += 4) set_word(a, 0);
        set_word(seq::kOpenMask, 0);
        set_word(seq::kBusy, 0);
        call_routine(0x8006EAD8u, seq::kWorkArea, 16, 1);
        calls.clear();
        model = SequencerModel{};
        using Case = SequencerModel::Case;
        model.cases.fill(Case::None);
        model.cases[seq::kCtlBank] = Case::Bank;
        model.cases[seq::kCtlVolume] = Case::Volume;
        model.cases[seq::kCtlPan] = Case::Pan;
        model.cases[seq::kCtlProgramByte] = Case::ProgramByte;
        model.cases[seq::kCtlEnvelope] = Case::Envelope;
        model.cases[seq::kCtlReverb] = Case::Reverb;
        model.cases[seq::kCtlLoopValue] = Case::LoopValue;
        model.cases[seq::kCtlSelector] = Case::Selector;
        model.cases[seq::kCtlParam1] = Case::Param1;
        model.cases[seq::kCtlParam2] = Case::Param2;
        model.byte = [this](uint32_t a) { return byte(a); };
    }

    // The calls both make, with the arguments each callee reads.
    static std::vector<std::string> comparable(const std::vector<Call>& in) {
        std::vector<std::string> out;
        for (const Call& c : in) {
            std::string s = std::to_string(c.target);
            auto add = [&](uint32_t v) { s += " " + std::to_string(v); };
            switch (c.target) {
                case seq::kKeyOn:
                    add(c.a0), add(c.a1), add(c.a2), add(c.a3), add(c.s16), add(c.s20);
                    break;
                case seq::kVoicesVolume:
                    add(c.a0), add(c.a1), add(c.a2), add(c.a3), add(c.s16);
                    break;
                case seq::kKeyOff:
                case seq::kBend:
                case seq::kVolumeSet:
                    add(c.a0), add(c.a1), add(c.a2), add(c.a3);
                    break;
                case seq::kProgramVolume:
                    add(c.a0), add(c.a1), add(c.a2);
                    break;
                case seq::kReverbDepth:
                    add(c.a0), add(c.a1);
                    break;
                case seq::kRelease:
                    add(c.a0);
                    break;
                default:
                    break;
            }
            out.push_back(s);
        }
        return out;
    }
    static std::vector<SequencerMachine::Call> as_calls(const std::vector<SequencerModel::Call>& in) {
        std::vector<SequencerMachine::Call> out;
        for (const auto& c : in) out.push_back({c.target, c.a0, c.a1, c.a2, c.a3, c.s16, c.s20});
        return out;
    }

    void expect_record(uint32_t s, const std::string& at) {
        const SequencerModel::Record& m = model.rec[s];
        const uint32_t r = seq::record(s);
        EXPECT_EQ(word(r + seq::kPos), m.pos) << at;
        EXPECT_EQ(word(r + seq::kSaved), m.saved) << at;
        EXPECT_EQ(word(r + seq::kDelta), m.delta) << at;
        EXPECT_EQ(word(r + seq::kElapsed), m.elapsed) << at;
        EXPECT_EQ(word(r + seq::kTempo), m.tempo) << at;
        EXPECT_EQ(word(r + seq::kFlags), m.flags) << at;
        EXPECT_EQ(half(r + seq::kCountdown), m.countdown) << at;
        EXPECT_EQ(half(r + seq::kStep), m.step) << at;
        EXPECT_EQ(half(r + seq::kBank), m.bank) << at;
        EXPECT_EQ(half(r + seq::kPasses), m.passes) << at;
        EXPECT_EQ(half(r + seq::kVelocity), m.velocity) << at;
        const uint8_t bytes[] = {m.loop_set, m.status,   m.channel,     m.param1,     m.param2,
                                 m.func,     m.selector, m.loop_start, m.loop_count, m.param_count,
                                 m.func_count, m.play_state};
        const uint32_t offsets[] = {seq::kLoopSet,   seq::kStatus,     seq::kChannel,    seq::kParam1,
                                    seq::kParam2,    seq::kFunc,       seq::kSelector,   seq::kLoopStart,
                                    seq::kLoopCount, seq::kParamCount, seq::kFuncCount, seq::kPlayState};
        for (size_t i = 0; i < sizeof bytes; ++i) EXPECT_EQ(byte(r + offsets[i]), bytes[i]) << at << " +" << offsets[i];
        for (uint32_t c = 0; c < 16; ++c) {
            EXPECT_EQ(byte(r + seq::kProgram + c), m.program[c]) << at << " channel " << c;
            EXPECT_EQ(byte(r + seq::kPan + c), m.pan[c]) << at << " channel " << c;
            EXPECT_EQ(half(r + seq::kVolume + 2 * c), m.volume[c]) << at << " channel " << c;
        }
    }

    SequencerModel model;
};

TEST_F(SequencerOracle, RandomSequencesPlayAsTheReferenceSequencer) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        if (seed > 1) fresh();
        std::mt19937 rng(seed * 7919u);
        const uint32_t sequences = 1 + rng() % 4;
        uint32_t a = kData;
        for (uint32_t i = 0; i < sequences; ++i) {
            const std::vector<uint8_t> data = SequenceMaker(seed * 100 + i).make();
            put_bytes(a, data);
            const uint32_t rate = (rng() % 3 == 0) ? 240 : 60;
            set_word(seq::kTickRate, rate);
            model.tick_rate = rate;
            ASSERT_EQ(call_routine(seq::kOpen, a, 3), i);
            ASSERT_EQ(model.open(a, 3), i);
            const uint16_t count = static_cast<uint16_t>(rng() % 3);
            call_routine(seq::kPlaySlot, i, 1, count);
            model.play(i, count);
            a += (static_cast<uint32_t>(data.size()) + 0x40) & ~0xFu;
        }
        const std::string where = "seed " + std::to_string(seed);
        for (int tick = 0; tick < 600; ++tick) {
            const Outcome o = call(seq::kPass);
            ASSERT_TRUE(o.returned) << where << " tick " << tick;
            model.pass();
            ASSERT_FALSE(model.out_of_budget()) << where;
            ASSERT_EQ(comparable(calls), comparable(as_calls(model.calls))) << where << " tick " << tick;
            for (uint32_t s = 0; s < sequences; ++s) expect_record(s, where + " tick " + std::to_string(tick));
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace Tamarind::test
