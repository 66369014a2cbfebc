// A reference sequencer written from the sequencer's description, not from
// its translation: sequence open, play request, and the per-tick pass over
// records of one sequence each with the interpreter, the event decoder and
// its handlers (notes, program changes, controllers through a table of case
// kinds, pitch bend, tempo and end of data), the stop, play-state and reset
// handlers. It keeps the fields of each record by name and logs the calls
// the sequencer makes of its neighbours in the order it makes them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace Tamarind::test {

class SequencerModel {
public:
    enum class Case { None, Bank, Volume, Pan, ProgramByte, Envelope, Reverb, LoopValue, Selector, Param1, Param2,
                      Stub };
    struct Call {
        uint32_t target, a0, a1, a2, a3, s16, s20;
    };
    struct Record {
        uint32_t pos = 0, start = 0, saved = 0;
        uint8_t loop_set = 0, status = 0, channel = 0, param1 = 0, param2 = 0, func = 0, selector = 0;
        std::array<uint8_t, 16> pan{}, program{};
        uint8_t loop_start = 0, loop_count = 0, param_count = 0, func_count = 0, play_state = 0;
        uint8_t chain_slot = 0xFF, chain_seq = 0;
        uint16_t play_count = 0, passes = 0, resolution = 0, bank = 0;
        std::array<uint16_t, 16> volume{};
        uint16_t countdown = 0, step = 0, step0 = 0, vol_l = 0x7F, vol_r = 0x7F, fade_l = 0x7F, fade_r = 0x7F;
        uint16_t velocity = 0;
        uint32_t delta0 = 0, elapsed = 0, tempo0 = 0, delta = 0, tempo = 0, flags = 0;
        bool open = false;
    };

    // Guest bytes the sequencer reads; the tick rate word; the controller
    // table's kinds (numbers from 0x7A on take no action); the call of a
    // routine through a callback word of slot s and sequence 0.
    std::function<uint8_t(uint32_t)> byte;
    uint32_t tick_rate = 60;
    std::array<Case, 0x7A> cases{};
    std::array<uint32_t, 16> callback{};
    std::array<Record, 16> rec{};
    std::vector<Call> calls;
    // Decoder calls left before the model gives up (the guest would loop).
    uint64_t budget = 1000000;

    // Sequence open: the lowest closed slot (every slot here holds one
    // record); v0 as the open returns it.
    uint32_t open(uint32_t data, uint16_t bank) {
        uint32_t slot = 0;
        while (slot < 16 && rec[slot].open) ++slot;
        Record& r = rec[slot];
        const uint8_t keep_chain = r.chain_slot, keep_seq = r.chain_seq;
        const uint32_t keep_flags = r.flags;
        const uint16_t keep_l = r.vol_l, keep_r = r.vol_r, keep_fl = r.fade_l, keep_fr = r.fade_r;
        const uint16_t keep_count = r.play_count;
        r = Record{};
        r.open = true;
        r.chain_slot = keep_chain;
        r.chain_seq = keep_seq;
        r.flags = keep_flags;
        r.vol_l = keep_l;
        r.vol_r = keep_r;
        r.fade_l = keep_fl;
        r.fade_r = keep_fr;
        r.play_count = keep_count;
        r.bank = bank;
        r.velocity = 127;
        for (uint32_t c = 0; c < 16; ++c) {
            r.program[c] = static_cast<uint8_t>(c);
            r.pan[c] = 64;
            r.volume[c] = 127;
        }
        r.countdown = 1;
        r.pos = data;
        const uint8_t format = byte(data);
        if (format != 0x53 && format != 0x70) return slot;
        r.pos = data + 8;
        if (byte(data + 7) != 1) return 0xFFFFFFFFu;
        r.resolution = static_cast<uint16_t>(byte(data + 8) << 8 | byte(data + 9));
        const uint32_t t = static_cast<uint32_t>(byte(data + 10) << 16 | byte(data + 11) << 8 | byte(data + 12));
        r.pos = data + 13;
        const uint32_t q = div_s(60000000u, t), rem = rem_s(60000000u, t);
        r.tempo0 = static_cast<int32_t>(t >> 1) < static_cast<int32_t>(rem) ? q + 1 : q;
        r.tempo = r.tempo0;
        r.pos += 2;
        const uint32_t d = read_delta(r);
        r.saved = r.start = r.pos;
        r.delta0 = r.delta = d;
        set_step(r, r.tempo0);
        r.step0 = r.step;
        return slot;
    }

    // The play request of slot s, sequence 0, mode 1.
    void play(uint32_t s, uint16_t count) {
        Record& r = rec[s];
        r.flags &= ~0x204u;
        r.play_count = count;
        r.flags |= 1;
        r.passes = 0;
        r.play_state = 1;
        calls.push_back({0x8006CA60u, s, r.vol_l, r.vol_r, 0, 0, 0});
    }

    // One per-tick pass (the busy word is 0).
    void pass() {
        calls.push_back({0x8006BD5Cu, 0, 0, 0, 0, 0, 0});
        for (uint32_t s = 0; s < 16; ++s) {
            if (!rec[s].open) continue;
            Record& r = rec[s];
            if (r.flags & 1) interpret(s);
            if (r.flags & 2) {
                release(s);
                r.play_state = 0;
                r.flags &= ~2u;
            }
            if (r.flags & 8) {
                r.play_state = 1;
                r.flags &= ~8u;
            }
            if (r.flags & 4) {
                reset(s);
                r.flags = 0;
            }
        }
    }

    bool out_of_budget() const { return budget == 0; }

private:
    static uint32_t div_s(uint32_t a, uint32_t b) {
        if (b == 0) return static_cast<int32_t>(a) < 0 ? 1u : 0xFFFFFFFFu;
        return static_cast<uint32_t>(static_cast<int32_t>(a) / static_cast<int32_t>(b));
    }
    static uint32_t rem_s(uint32_t a, uint32_t b) {
        if (b == 0) return a;
        return static_cast<uint32_t>(static_cast<int32_t>(a) % static_cast<int32_t>(b));
    }
    static uint32_t div_u(uint32_t a, uint32_t b) { return b ? a / b : 0xFFFFFFFFu; }
    static uint32_t rem_u(uint32_t a, uint32_t b) { return b ? a % b : a; }
    static uint32_t key(uint32_t s) { return s; }

    // The tempo (beats per minute) as the tick step for the tick rate.
    void set_step(Record& r, uint32_t tempo) {
        const uint32_t p = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.resolution)) *
                                                 static_cast<int64_t>(static_cast<int32_t>(tempo)));
        const uint32_t s = tick_rate;
        if (10u * p < 60u * s) {
            r.countdown = r.step = static_cast<uint16_t>(div_u(600u * s, p));
        } else {
            const uint32_t q = div_u(10u * p, 60u * s), rem = rem_u(10u * p, 60u * s);
            r.countdown = 0xFFFF;
            r.step = static_cast<uint16_t>(30u * s < rem ? q + 1 : q);
        }
    }

    uint32_t read_delta(Record& r) {
        uint32_t a = byte(r.pos++);
        if (a == 0) return 0;
        if (a & 0x80) {
            a &= 0x7F;
            uint32_t b;
            do {
                b = byte(r.pos++);
                a = (a << 7) + (b & 0x7F);
            } while (b & 0x80);
        }
        const uint32_t v = a * 10u;
        r.elapsed += v;
        return v;
    }

    void release(uint32_t s) { calls.push_back({0x8006CCF8u, key(s), 0, 0, 0, 0, 0}); }

    void reset(uint32_t s) {
        Record& r = rec[s];
        r.flags = (r.flags & ~0xBu) | 4u;
        release(s);
        r.play_state = 0;
        r.elapsed = 0;
        r.loop_start = r.param1 = r.param2 = r.param_count = r.func = r.selector = r.func_count = r.channel = 0;
        r.passes = 0;
        r.loop_count = r.loop_set = r.status = 0;
        r.delta = r.delta0;
        r.tempo = r.tempo0;
        r.step = r.step0;
        r.pos = r.saved = r.start;
        for (uint32_t c = 0; c < 16; ++c) {
            r.program[c] = static_cast<uint8_t>(c);
            r.pan[c] = 0x40;
            r.volume[c] = 0x7F;
        }
        r.fade_l = r.fade_r = 0x7F;
    }

    void interpret(uint32_t s) {
        Record& r = rec[s];
        const uint32_t t = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.step)));
        const uint32_t d = r.delta;
        if (static_cast<int32_t>(d - t) > 0) {
            const int16_t cd = static_cast<int16_t>(r.countdown);
            if (cd > 0)
                r.countdown = static_cast<uint16_t>(cd - 1);
            else if (cd == 0) {
                r.countdown = static_cast<uint16_t>(t);
                r.delta = d - 1;
            } else
                r.delta = d - t;
            return;
        }
        uint32_t carry = d;
        if (static_cast<int32_t>(t) < static_cast<int32_t>(d)) return;
        for (;;) {
            if (budget == 0) return;
            --budget;
            decode(s);
            const uint32_t v = r.delta;
            if (v == 0) continue;
            const uint32_t st = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.step)));
            carry += v;
            if (static_cast<int32_t>(carry) < static_cast<int32_t>(st)) continue;
            r.delta = carry - st;
            return;
        }
    }

    void decode(uint32_t s) {
        Record& r = rec[s];
        const uint32_t p = r.pos++;
        const uint8_t b = byte(p);
        if (b & 0x80) {
            r.channel = b & 0x0F;
            switch (b & 0xF0) {
                case 0xC0:
                    r.status = 0xC0;
                    program_change(s, byte(r.pos++));
                    return;
                case 0x90: {
                    r.status = 0x90;
                    const uint8_t note = byte(r.pos++);
                    const uint8_t velocity = byte(r.pos++);
                    r.delta = read_delta(r);
                    note_event(s, note, velocity);
                    return;
                }
                case 0xB0:
                    r.status = 0xB0;
                    controller(s, byte(r.pos++));
                    return;
                case 0xE0:
                    r.status = 0xE0;
                    r.pos++;
                    bend(s);
                    return;
                case 0xF0:
                    r.status = 0xFF;
                    meta(s, byte(r.pos++));
                    return;
                default:
                    return;
            }
        }
        switch (r.status) {
            case 0xC0:
                program_change(s, b);
                return;
            case 0x90: {
                const uint8_t velocity = byte(p + 1);
                r.pos = p + 2;
                r.delta = read_delta(r);
                note_event(s, b, velocity);
                return;
            }
            case 0xB0:
                controller(s, b);
                return;
            case 0xE0:
                bend(s);
                return;
            case 0xFF:
                meta(s, b);
                return;
            default:
                return;
        }
    }

    void note_event(uint32_t s, uint8_t note, uint8_t velocity) {
        Record& r = rec[s];
        const uint32_t c = r.channel;
        const int32_t volume = static_cast<int16_t>(r.volume[c]);
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(velocity) * volume / 127);
        if (r.vol_l == 0) return;
        const uint32_t bank = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.bank)));
        if (velocity != 0) {
            calls.push_back({0x8006C120u, key(s), bank, r.program[c], note, v & 0xFFFF, r.pan[c]});
            r.velocity = velocity;
        } else {
            calls.push_back({0x8006C72Cu, key(s), bank, r.program[c], note, 0, 0});
        }
    }

    void program_change(uint32_t s, uint8_t program) {
        Record& r = rec[s];
        r.program[r.channel] = program;
        r.delta = read_delta(r);
    }

    void bend(uint32_t s) {
        Record& r = rec[s];
        const uint8_t data = byte(r.pos++);
        const uint32_t bank = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.bank)));
        calls.push_back({0x8006BC6Cu, key(s), bank, r.program[r.channel], data, 0, 0});
        r.delta = read_delta(r);
    }

    void controller(uint32_t s, uint8_t number) {
        Record& r = rec[s];
        const uint32_t c = r.channel;
        const uint8_t v = byte(r.pos++);
        const Case kind = number < 0x7A ? cases[number] : Case::None;
        const uint32_t bank = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.bank)));
        const uint32_t vol = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.volume[c])));
        switch (kind) {
            case Case::Bank:
                r.bank = v;
                break;
            case Case::Volume:
                calls.push_back({0x8006CFDCu, key(s), bank, r.program[c], v, r.pan[c], 0});
                r.volume[c] = v;
                break;
            case Case::Pan:
                calls.push_back({0x8006CFDCu, key(s), bank, r.program[c], vol, v, 0});
                r.pan[c] = v;
                break;
            case Case::ProgramByte:
                calls.push_back({0x8006CE4Cu, bank, r.program[c], v, 0, 0, 0});
                calls.push_back({0x8006CFDCu, key(s), bank, r.program[c], vol, r.pan[c], 0});
                break;
            case Case::Envelope:
                calls.push_back({v < 64 ? 0x800722F8u : 0x800720D0u, 0, 0, 0, 0, 0, 0});
                break;
            case Case::Reverb:
                calls.push_back({0x8006F360u, v, v, 0, 0, 0, 0});
                break;
            case Case::Param1:
            case Case::Param2:
                (kind == Case::Param1 ? r.param1 : r.param2) = v;
                r.param_count++;
                break;
            case Case::LoopValue:
                loop_value(s, v);
                return;
            case Case::Selector:
                selector(s, v);
                return;
            case Case::Stub:
                calls.push_back({0, s, 0, v, 0, 0, 0});
                return;
            case Case::None:
                break;
        }
        r.delta = read_delta(r);
    }

    void loop_value(uint32_t s, uint8_t v) {
        Record& r = rec[s];
        if (r.loop_start == 1 && r.loop_set == 0) {
            r.loop_count = v;
            r.loop_set = 1;
        } else if (r.selector != 30 && r.selector != 20) {
            r.func = v;
            r.func_count++;
        }
        if (r.selector == 40 && callback[s] != 0) calls.push_back({callback[s], s, 0, v, 0, 0, 0});
        r.delta = read_delta(r);
    }

    void selector(uint32_t s, uint8_t v) {
        Record& r = rec[s];
        r.selector = v;
        if (v == 20) {
            r.loop_start = 1;
            r.delta = read_delta(r);
            r.saved = r.pos;
        } else if (v == 30) {
            if (r.loop_count == 0) {
                r.loop_set = 0;
                r.delta = read_delta(r);
            } else if (r.loop_count >= 127) {
                read_delta(r);
                r.delta = 0;
                r.pos = r.saved;
            } else {
                r.loop_count--;
                r.delta = read_delta(r);
                if (r.loop_count != 0)
                    r.pos = r.saved;
                else
                    r.loop_set = 0;
            }
        } else {
            r.func_count++;
            r.delta = read_delta(r);
        }
    }

    void meta(uint32_t s, uint8_t type) {
        Record& r = rec[s];
        if (type == 0x51) {
            const uint32_t t = static_cast<uint32_t>(byte(r.pos) << 16 | byte(r.pos + 1) << 8 | byte(r.pos + 2));
            r.pos += 3;
            r.tempo = div_s(60000000u, t);
            set_step(r, r.tempo);
            r.delta = read_delta(r);
        } else if (type == 0x2F) {
            r.passes++;
            const int16_t count = static_cast<int16_t>(r.play_count);
            if (count == 0 || static_cast<int16_t>(r.passes) < count) {
                r.elapsed = 0;
                r.loop_start = 0;
                r.delta = 0;
                r.pos = r.start;
                if (count != 0) r.saved = r.start;
                return;
            }
            r.flags = (r.flags & ~0xBu) | 0x204u;
            r.play_state = 0;
            r.saved = r.start;
            release(s);
            r.delta = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.step)));
        }
    }
};

}  // namespace Tamarind::test
