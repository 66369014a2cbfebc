// What the memory card manager last learned about each of its two card
// slots: plain values that own all their texts and lists, so a whole slot can
// be copied when an operation must outlive the frame that asked for it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cardview {

struct Save {
    std::string file;       // the 20-character directory name
    std::string title;      // readable
    std::string region;
    std::string game_id;
    std::string raw_title;  // as stored (Shift-JIS)
    uint64_t size = 0;
    std::vector<int32_t> blocks;  // one entry per 8 KiB block; only the count is read
    // 0 to 3 frames of 16 x 16 colours, red in the low byte, alpha high.
    std::vector<std::array<uint32_t, 256>> icon_frames;
};

struct Card {
    std::vector<Save> saves;  // directory order
    std::vector<std::string> problems;
    std::vector<std::string> notes;
};

struct View {
    std::filesystem::path path;  // empty: no card chosen
    bool read_only = false;      // always !writable
    Card card;
    std::array<bool, 15> block_used{};
    int32_t free_blocks = 0;
    bool valid = false;
    bool structure_valid = false;
    std::string unavailable;  // not empty: the slot shows only this
    int32_t selected = -1;
    uint64_t revision = 0;
    bool open = false;
    bool dirty = false;
    bool writable = false;

    // After a refresh: a selection past the saves is none.
    void keep_selection_in_range() {
        if (selected < 0 || static_cast<size_t>(selected) >= card.saves.size()) selected = -1;
    }
    void set_writable(bool on) {
        writable = on;
        read_only = !on;
    }
};

// The path's text in UTF-8 for showing; throws for a path that has none.
std::string utf8_bytes(const std::filesystem::path& path);
// "Size: %zu bytes | %zu blocks | %zu icon frames", its wording through
// `lookup` when one is given (the launcher's text lookup, for showing).
std::string size_line(const Save& save, const char* (*lookup)(const char*) = nullptr);

}  // namespace cardview
