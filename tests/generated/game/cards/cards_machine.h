// A machine for the card screens and the card menu's save states: the
// screen machine with the engine's card routines as a scripted card (check
// results from a queue, one save file of any bytes, free blocks, create,
// write and format results; the write keeps its bytes for the read), the
// message box and its answers as stand-ins (the box keeps the message
// shown last, the answers come from a queue), the text and panel routines
// logged, and the message switch's case table and the save states'
// handler table laid down as the game's data holds them.
#pragma once

#include <deque>
#include <vector>

#include "generated/game/screens/screen_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kWork = 0x80160000u;  // the screen work record
inline constexpr uint32_t kMenu = 0x80161000u;  // the card menu's record (state word +0x78)
inline constexpr uint32_t kSaveName = 0x80077C08u, kLoadBlock = 0x800DE87Cu, kSaveImage = 0x800DEAFCu;
inline constexpr uint32_t kSettings = 0x800DAFE4u, kTemplate = 0x800DB060u, kCardMask = kPlay + 0x1C6A;
inline constexpr uint32_t kMessageShown = kPlay + 0x1CE1, kCursor = kPlay + 0x1CE4;
inline constexpr uint32_t kSaveStates = 0x8007944Cu, kStepWord = 0x800CE63Cu;
inline constexpr uint32_t entry_of(uint32_t i) { return 0x800DCCFCu + 24u * i; }

// Callees of the card code.
inline constexpr uint32_t kCardCheck = 0x80019A7Cu, kDirectory = 0x800197C0u, kFind = 0x800198C0u;
inline constexpr uint32_t kFree = 0x8001986Cu, kCreate = 0x80019944u, kRead = 0x80019984u, kWrite = 0x80019A00u;
inline constexpr uint32_t kFormat = 0x80019D28u, kChecksum = 0x80019E40u, kMessageBox = 0x80051A60u;
inline constexpr uint32_t kAnswer = 0x80051D4Cu, kTextRender = 0x80018D84u, kTextDraw = 0x80019084u;
inline constexpr uint32_t kTextPart = 0x80019224u, kBigFont = 0x80024610u, kSmallFont = 0x80024A94u;
inline constexpr uint32_t kPanels = 0x80047A50u, kPanel0 = 0x80047828u, kTypeImage = 0x800462F8u;
inline constexpr uint32_t kTaskParams = 0x80023C20u;

// The card sequence's routines.
inline constexpr uint32_t kSequence = 0x8004BA24u, kMessageText = 0x8004BC0Cu, kErrorBox = 0x8004BD84u;
inline constexpr uint32_t kMultiLoad = 0x80049D3Cu, kSingleLoad = 0x8004B74Cu;

class CardsMachine : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        install_card();
        // The message switch's cases, in the table's order of codes -5..-1.
        const uint32_t cases[5] = {0x8004BC48u, 0x8004BC80u, 0x8004BCB8u, 0x8004BCECu, 0x8004BD38u};
        for (uint32_t k = 0; k < 5; ++k) set_word(0x80010B80u + 4 * k, cases[k]);
        // States 1..12 (state 0 is the card menu's own).
        const uint32_t states[12] = {0x8004BFB8u, 0x8004BFD0u, 0x8004C0DCu, 0x8004C1B8u, 0x8004C228u, 0x8004C29Cu,
                                     0x8004C36Cu, 0x8004C3D8u, 0x8004C498u, 0x8004C4F0u, 0x8004C514u, 0x8004C52Cu};
        for (uint32_t k = 0; k < 12; ++k) set_word(kSaveStates + 4 * (k + 1), states[k]);
        const char name[] = "bu00:RUCKUS-SAVE";
        for (uint32_t k = 0; k < sizeof name; ++k) set_byte(kSaveName + k, static_cast<uint8_t>(name[k]));
        const char title[10] = {'P', 'L', 'A', 'Y', 'E', 'R', ' ', '?', ' ', 0};
        for (uint32_t k = 0; k < 10; ++k) set_byte(0x80010B74u + k, static_cast<uint8_t>(title[k]));
        set_word(kResultNode, kWork);
    }

    // ---- The scripted card ---------------------------------------------------

    struct Card {
        std::deque<uint32_t> checks;  // results of the card check, then `check`
        uint32_t check = 1;
        bool has_file = false;
        std::vector<uint8_t> file;     // the save file's bytes
        uint32_t files = 1;            // directory entries
        int32_t free_blocks = 14;
        bool read_fails = false, create_fails = false;
        uint32_t write_result = 0, format_result = 1;
        std::vector<uint32_t> name_digits;  // port and slot digits at each directory read
    } card;
    std::deque<uint32_t> answers;  // the message box's answers, then -1

    void install_card() {
        fake(kCardCheck, [this](CPUState& c) {
            uint32_t v = card.check;
            if (!card.checks.empty()) {
                v = card.checks.front();
                card.checks.pop_front();
            }
            c.gpr[PSX_REG_V0] = v;
        });
        fake(kDirectory, [this](CPUState& c) {
            card.name_digits.push_back(byte(kSaveName + 2) << 8 | byte(kSaveName + 3));
            c.gpr[PSX_REG_V0] = card.files;
        });
        fake(kFind, [this](CPUState& c) { c.gpr[PSX_REG_V0] = card.has_file && c.gpr[PSX_REG_A1] == kSaveName; });
        fake(kFree, [this](CPUState& c) { c.gpr[PSX_REG_V0] = static_cast<uint32_t>(card.free_blocks); });
        fake(kCreate, [this](CPUState& c) {
            const int32_t blocks = static_cast<int32_t>(c.gpr[PSX_REG_A1]);
            if (card.has_file || card.free_blocks < blocks || card.create_fails) {
                c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
                return;
            }
            card.has_file = true;
            card.file.assign(8192u * static_cast<uint32_t>(blocks), 0);
            card.free_blocks -= blocks;
            ++card.files;
            c.gpr[PSX_REG_V0] = 0;
        });
        fake(kRead, [this](CPUState& c) {
            if (!card.has_file || card.read_fails) {
                c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
                return;
            }
            const uint32_t n = std::min<uint32_t>(c.gpr[PSX_REG_A2], static_cast<uint32_t>(card.file.size()));
            for (uint32_t k = 0; k < n; ++k) set_byte(c.gpr[PSX_REG_A1] + k, card.file[k]);
            c.gpr[PSX_REG_V0] = 0;
        });
        fake(kWrite, [this](CPUState& c) {
            if (!card.has_file || card.write_result != 0) {
                c.gpr[PSX_REG_V0] = card.has_file ? card.write_result : 0xFFFFFFFFu;
                return;
            }
            const uint32_t n = c.gpr[PSX_REG_A2];
            if (card.file.size() < n) card.file.resize(n);
            for (uint32_t k = 0; k < n; ++k) card.file[k] = byte(c.gpr[PSX_REG_A1] + k);
            c.gpr[PSX_REG_V0] = 0;
        });
        fake(kFormat, [this](CPUState& c) {
            if (card.format_result == 1) {
                card.has_file = false;
                card.files = 0;
                card.free_blocks = 15;
            }
            c.gpr[PSX_REG_V0] = card.format_result;
        });
        fake(kChecksum, [this](CPUState& c) {
            uint32_t sum = 0;
            for (uint32_t k = 0; k < c.gpr[PSX_REG_A1]; ++k) sum += byte(c.gpr[PSX_REG_A0] + k);
            c.gpr[PSX_REG_V0] = sum & 0xFFu;
        });
        fake(kMessageBox, [this](CPUState& c) {
            set_byte(kMessageShown, static_cast<uint8_t>(c.gpr[PSX_REG_A0]));
            set_byte(kMessageShown + 1, static_cast<uint8_t>(c.gpr[PSX_REG_A1]));
        });
        fake(kAnswer, [this](CPUState& c) {
            uint32_t v = 0xFFFFFFFFu;
            if (!answers.empty()) {
                v = answers.front();
                answers.pop_front();
            }
            c.gpr[PSX_REG_V0] = v;
        });
        for (uint32_t t : {kTextPart, kBigFont, kSmallFont, kPanels, kTypeImage}) fake(t);
        fake_value(kPanel0, 5);
    }

    // A save file of 512 bytes holding entry as its collection entry, its
    // check byte made good.
    static std::vector<uint8_t> save_file(const std::vector<uint8_t>& entry) {
        std::vector<uint8_t> f(512);
        for (uint32_t k = 0; k < 512; ++k) f[k] = static_cast<uint8_t>(k * 7 + 3);
        for (uint32_t k = 0; k < 24 && k < entry.size(); ++k) f[0x194 + k] = entry[k];
        uint32_t sum = 0;
        for (uint32_t k = 0; k < 0x1FF; ++k) sum += f[k];
        f[0x1FF] = static_cast<uint8_t>(sum);
        return f;
    }
    std::vector<uint8_t> bytes(uint32_t a, uint32_t n) const {
        std::vector<uint8_t> out(n);
        for (uint32_t k = 0; k < n; ++k) out[k] = byte(a + k);
        return out;
    }
    void set_bytes(uint32_t a, const std::vector<uint8_t>& v) {
        for (uint32_t k = 0; k < v.size(); ++k) set_byte(a + k, v[k]);
    }

    // One step of the load sequence for player i (its pad index byte pad).
    uint32_t sequence_step() { return call_routine(kSequence, kWork); }
    void start_sequence(uint32_t player, uint8_t pad) {
        set_word(kWork + 0x58, player);
        set_half(kWork + 0x42, 0);
        set_byte(kPorts + player, pad);
    }

    // One frame of the save sequence: the handler of the menu's state.
    uint32_t save_frame() {
        const uint32_t state = word(kMenu + 0x78);
        return call_routine(word(kSaveStates + 4 * state), kPlay, kMenu);
    }
    // Frames of the save sequence from state s until it gives a result or
    // n frames passed; the messages shown, in order.
    uint32_t run_save(uint32_t s, int n = 40) {
        set_word(kMenu + 0x78, s);
        for (int k = 0; k < n; ++k) {
            const uint32_t r = save_frame();
            if (r != 0) return r;
            if (word(kMenu + 0x78) == 0) return 0;  // the menu's own state: again from its message
        }
        return 0x7FFFFFFFu;
    }
    std::vector<uint32_t> messages() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kMessageBox)) out.push_back(c.a0);
        return out;
    }
};

}  // namespace Tamarind::test
