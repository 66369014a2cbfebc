// Replay files for the tests and the fuzz seeds: parts that make a valid
// replay (a power-on start with card 1, or an anchor) and the bytes the
// writer makes of them.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "state/replay_file.h"

namespace Tamarind::test {

struct ReplayFixture {
    ReplayIdentity id{};
    ReplayCheckpoint end{};
    std::vector<uint16_t> input;
    std::vector<uint8_t> card = std::vector<uint8_t>(REPLAY_CARD_BYTES, 0x5A);
    std::vector<uint8_t> anchor;
    ReplayFileParts parts{};

    explicit ReplayFixture(uint32_t frames = 1) {
        std::snprintf(id.build, sizeof id.build, "%s", "0123456789abcdef0123456789abcdef01234567");
        std::snprintf(id.serial, sizeof id.serial, "%s", "SLUS-99999");
        std::snprintf(id.bios, sizeof id.bios, "%s", "zovirarodu");
        std::snprintf(id.boot_mode, sizeof id.boot_mode, "%s", "hle");
        id.disc_kind = 1;
        for (int i = 0; i < 32; ++i) id.disc_digest[i] = static_cast<uint8_t>(i * 9);
        end.frame = frames;
        end.cycle = 12345;
        for (uint32_t f = 0; f < frames; ++f) {
            input.push_back(0xFFFF);
            input.push_back(0x8080);
            input.push_back(0x8080);
        }
        parts.identity = &id;
        parts.input = input.data();
        parts.frame_count = frames;
        parts.end_checkpoint = &end;
        parts.power_on = 1;
        parts.cards = card.data();
        parts.card_mask = 1;
    }
    void set_frames(uint32_t frames) {
        input.assign(3 * frames, 0x8080);
        for (uint32_t f = 0; f < frames; ++f) input[3 * f] = 0xFFFF;
        parts.input = input.data();
        parts.frame_count = frames;
        end.frame = frames;
    }
    void use_anchor(size_t size) {
        anchor.assign(size, 0xA5);
        parts.anchor = anchor.data();
        parts.anchor_size = static_cast<uint32_t>(size);
        parts.power_on = 0;
        parts.cards = nullptr;
        parts.card_mask = 0;
    }
    // The writer's bytes; empty with why when it refused.
    std::vector<uint8_t> bytes(const char** why = nullptr) const {
        std::FILE* f = std::tmpfile();
        const char* err = replay_file_write(f, &parts);
        if (why) *why = err;
        std::vector<uint8_t> out;
        if (!err) {
            out.resize(static_cast<size_t>(std::ftell(f)));
            std::rewind(f);
            if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
        }
        std::fclose(f);
        return out;
    }
};

}  // namespace Tamarind::test
