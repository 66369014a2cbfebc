#include "mods/mod_revival.h"

#include "mods/mod_guest_hooks.h"
#include "mods/mod_guest_memory.h"
#include "mods/mod_hooks.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_plugin_services.h"
#include "runtime/core/mod_arena.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace TamarindV4::revival {

namespace {

// The game's data this mod reads and writes.
constexpr uint32_t kButtonTable = 0x800DB090u;  // + 8 * row + 2 * player
constexpr uint32_t kJumpRow = 3;
constexpr uint32_t kGamePhase = 0x800DB0CCu;
constexpr uint32_t kPlayerRecords = 0x800DB164u;  // + 0x80 * player
constexpr uint32_t kPlayerRecordSize = 0x80u;
constexpr uint32_t kCharacterPointers = 0x800DB1B8u;  // the records' +0x54
constexpr uint32_t kHumanFlags = 0x800DCC8Au;         // + 20 * player
constexpr uint32_t kPadAngles = 0x80010904u;
constexpr uint32_t kReferenceAngle = 0x800CE4CCu;
constexpr uint32_t kOrderingTableHeads = 0x8010E9D8u;  // + 20 * buffer
constexpr uint32_t kListEnd = 0x00FFFFFFu;

int16_t read_s16(uint32_t address) { return static_cast<int16_t>(psx_mod_read_half(address)); }
bool human(int p) { return psx_mod_read_half(kHumanFlags + 20u * uint32_t(p)) == 0xFFFFu; }

// The option of the running plugin's own feature, or the default.
std::string option(const char* name, const char* fallback) {
    char buffer[32] = {};
    return psx_mod_current_option_value(name, buffer, sizeof buffer) ? std::string(buffer) : std::string(fallback);
}

// ---- Buttons ---------------------------------------------------------------

struct Layout {
    const char* name;
    int rewrite;
    uint16_t rows[7];
};
constexpr Layout RUK_LAYOUTS[2] = {
    {"stock", 0, {0x4000, 0x4000, 0x0040, 0x00B0, 0x0080, 0x0018, 0x0020}},
    {"revival", 1, {0x4000, 0x4000, 0x0040, 0x0010, 0x0080, 0x0008, 0x0020}},
};
const Layout* s_layout = nullptr;

// ---- Throw-power bars --------------------------------------------------------

constexpr uint32_t kHalfBytes = 256;
uint32_t s_arena[2] = {};
uint32_t s_arena_next[2] = {kListEnd, kListEnd};
bool s_all_players = false;

// ---- Easier dive ---------------------------------------------------------------

struct DiveRecord {
    uint32_t tick;
    uint32_t last_direction;
    uint32_t change_tick;
    bool turn_pending;
    uint32_t facing_at_change;
    uint32_t press_tick;
    bool jump_pending;
    bool jump_started;
};
DiveRecord s_dive[4] = {};
int s_dive_jump_first = 0;
int s_dive_dir_first = 0;

// Which arena half a 24-bit packet pointer lies in, or -1.
int arena_half(uint32_t pointer) {
    for (int h = 0; h < 2; ++h) {
        const uint32_t base = s_arena[h] & 0xFFFFFFu;
        if (s_arena[h] && pointer >= base && pointer < base + kHalfBytes) return h;
    }
    return -1;
}

void link_packet(uint32_t packet, uint32_t next) {
    const uint32_t address = 0x80000000u | packet;
    psx_mod_write_word(address, (psx_mod_read_word(address) & 0xFF000000u) | (next & 0xFFFFFFu));
}

void put_word(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v), at[1] = uint8_t(v >> 8), at[2] = uint8_t(v >> 16), at[3] = uint8_t(v >> 24);
}

uint32_t fill_colour(int level) {
    if (level <= 12) return 0x6020D020u;
    if (level <= 23) return 0x6000C8FFu;
    return (level & 2) ? 0x60FFFFFFu : 0x602020FFu;
}

// The facing written back by both dive assists: never equal to the stick,
// so the game still sees the turn while it takes the jump.
void write_facing(uint32_t record, uint32_t facing, uint32_t angle) {
    psx_mod_write_half(record + 0x5A, facing == angle ? (facing + 1) & 0xFFFu : facing);
}

}  // namespace

void buttons_activate() {
    s_layout = nullptr;
    const std::string preset = option("preset", "stock");
    if (preset == "stock") s_layout = &RUK_LAYOUTS[0];
    if (preset == "revival") s_layout = &RUK_LAYOUTS[1];
    const char* suffix = !s_layout ? " is unknown; using stock"
                         : s_layout->rewrite ? ""
                                             : " (stock rows, nothing rewritten)";
    std::fprintf(stderr, "ruckus.revival: button layout preset '%s'%s\n", preset.c_str(), suffix);
}

void buttons_reset() { s_layout = nullptr; }

void buttons_rows_filled(CPUState* cpu, uint32_t) {
    if (!s_layout || !s_layout->rewrite) return;
    if (cpu->gpr[4] != kButtonTable) {
        psx_mod_counter_add("ruckus.buttons.unexpected_base", 1);
        return;
    }
    for (int p = 0; p < 4; ++p) {
        if (!human(p)) continue;
        for (uint32_t row = 0; row < 7; ++row) {
            psx_mod_write_half(kButtonTable + 8u * row + 2u * uint32_t(p), s_layout->rows[row]);
        }
        psx_mod_counter_add("ruckus.buttons.applied", 1);
    }
}

void charge_activate() {
    s_all_players = option("players", "humans") == "all";
    const uint32_t arena = psx_mod_alloc_gpu_dma_memory(2 * kHalfBytes, 16);
    s_arena[0] = arena;
    s_arena[1] = arena ? arena + kHalfBytes : 0;
    s_arena_next[0] = s_arena_next[1] = kListEnd;
    std::fprintf(stderr, "ruckus.revival: charge indicator %s (arena 0x%08X, %s)\n",
                 arena ? "on" : "FAILED to allocate packet memory", arena, s_all_players ? "all players" : "human players");
}

void charge_reset() {
    s_arena[0] = s_arena[1] = 0;
    s_all_players = false;
}

void charge_before_draw(CPUState* cpu, uint32_t) {
    if (!s_arena[0] || psx_mod_read_half(kGamePhase) != 1) return;
    int levels[4];
    int bars = 0;
    for (int p = 0; p < 4; ++p) {
        levels[p] = -1;
        if (!human(p) && !s_all_players) continue;
        const uint32_t character = psx_mod_read_word(kCharacterPointers + kPlayerRecordSize * uint32_t(p));
        if ((character & 3u) || character < 0x80010000u || character > 0x801FFFFFu) continue;
        if (psx_mod_read_half(character + 0x42) != 4) continue;
        const int power = read_s16(character + 0x50);
        levels[p] = power < 0 ? -1 : power;
        bars += levels[p] >= 0;
    }

    // The end of this buffer's ordering table, stepping over bars that an
    // earlier frame linked in.
    const int k = int(psx_mod_read_word(cpu->gpr[16] + 0x398) & 1u);
    uint32_t pointer = psx_mod_read_word(kOrderingTableHeads + 20u * uint32_t(k)) & 0xFFFFFFu;
    uint32_t previous = 0;
    bool have_previous = false;
    bool ended = false;
    for (int step = 0; step < 60000; ++step) {
        const int half = arena_half(pointer);
        if (half >= 0) {
            pointer = s_arena_next[half];
            continue;
        }
        if (pointer == kListEnd) {
            ended = true;
            break;
        }
        if (pointer > 0x1FFFFFu || (pointer & 3u)) return;
        previous = pointer;
        have_previous = true;
        pointer = psx_mod_read_word(0x80000000u | pointer) & 0xFFFFFFu;
    }
    if (!ended || !have_previous) return;
    const uint32_t last = pointer;

    if (bars == 0) {
        if ((psx_mod_read_word(0x80000000u | previous) & 0xFFFFFFu) != last) link_packet(previous, last);
        return;
    }

    uint8_t packets[kHalfBytes] = {};
    const uint32_t base = s_arena[k];
    uint32_t at = 0;
    const uint32_t total = uint32_t(bars) * 4;
    uint32_t made = 0;
    for (int p = 0; p < 4; ++p) {
        if (levels[p] < 0) continue;
        const int level = levels[p];
        const int x = 22 + 128 * p;
        const int width = std::max(1, (std::min(std::max(level, 2), 24) - 2) * 80 / 22);
        const struct {
            uint32_t colour;
            int x, y, w, h;
        } rects[4] = {
            {0x60F0F0F0u, x, 186, 84, 9},
            {0x60101010u, x + 1, 187, 82, 7},
            {0x60404040u, x + 2, 188, 80, 5},
            {fill_colour(level), x + 2, 188, width, 5},
        };
        for (const auto& r : rects) {
            ++made;
            const uint32_t next = made == total ? last : ((base + at + 16) & 0xFFFFFFu);
            put_word(packets + at, 3u << 24 | next);
            put_word(packets + at + 4, r.colour);
            put_word(packets + at + 8, uint32_t(r.y) << 16 | uint32_t(r.x));
            put_word(packets + at + 12, uint32_t(r.h) << 16 | uint32_t(r.w));
            at += 16;
        }
    }
    if (!psx_mod_write_gpu_draw_memory(base, packets, at)) {
        psx_mod_counter_add("ruckus.charge.write_failed", 1);
        return;
    }
    s_arena_next[k] = last;
    link_packet(previous, base);
    psx_mod_counter_add("ruckus.charge.bars", bars);
}

void dive_activate() {
    const std::string window = option("window", "mild");
    const bool generous = window == "generous";
    s_dive_jump_first = generous ? 3 : 2;
    s_dive_dir_first = generous ? 6 : 3;
    std::memset(s_dive, 0, sizeof s_dive);
    std::fprintf(stderr, "ruckus.revival: easier dive '%s' (direction first %d ticks, jump first %d ticks)\n",
                 window.c_str(), s_dive_dir_first, s_dive_jump_first);
}

void dive_reset() {
    s_dive_jump_first = s_dive_dir_first = 0;
    std::memset(s_dive, 0, sizeof s_dive);
}

void dive_windows(int* direction_first, int* jump_first) {
    if (direction_first) *direction_first = s_dive_dir_first;
    if (jump_first) *jump_first = s_dive_jump_first;
}

void dive_before_state(CPUState* cpu, uint32_t) {
    if (s_dive_jump_first == 0 && s_dive_dir_first == 0) return;
    const uint32_t character = cpu->gpr[19], record = cpu->gpr[20], held = cpu->gpr[16];
    const uint32_t offset = record - kPlayerRecords;
    if (offset % kPlayerRecordSize != 0 || offset >= 4 * kPlayerRecordSize) return;
    const int p = int(offset / kPlayerRecordSize);
    if (psx_mod_read_byte(record + 0x60) != uint32_t(p) || psx_mod_read_word(record + 0x54) != character ||
        !human(p)) {
        return;
    }
    DiveRecord& d = s_dive[p];
    const uint32_t state = psx_mod_read_half(character + 0x42);
    const uint32_t flags = psx_mod_read_half(character + 0x0E);
    const uint32_t stage = psx_mod_read_half(character + 0x44);
    const uint32_t facing = psx_mod_read_half(record + 0x5A);
    const uint32_t jump_mask = psx_mod_read_half(kButtonTable + 8u * kJumpRow + 2u * uint32_t(p));
    const uint32_t direction = held & 0xF000u;
    const int16_t table_angle = read_s16(kPadAngles + 2u * ((held >> 12) & 15u));
    const bool has_angle = direction != 0 && table_angle >= 0;
    const uint32_t angle = has_angle ? uint32_t(table_angle - read_s16(kReferenceAngle)) & 0xFFFu : 0;

    ++d.tick;
    if (psx_mod_read_half(kGamePhase) != 1 || (flags & 0x300u)) {
        d.jump_pending = d.jump_started = d.turn_pending = false;
        d.last_direction = direction;
        return;
    }
    bool turned = false;
    if (has_angle && direction != d.last_direction) {
        turned = true;
        d.facing_at_change = facing;
        d.turn_pending = true;
        d.change_tick = d.tick;
    }
    d.last_direction = direction;

    bool jump_state = state == 14;
    if (d.jump_pending) {
        d.jump_pending = false;
        if (jump_state) d.jump_started = d.tick - d.press_tick == 1;
    }
    if (!jump_state) {
        d.jump_started = false;
        if (state != 0 || !(cpu->gpr[17] & jump_mask)) return;
        const auto mark_press = [&] {
            d.jump_pending = true;
            d.press_tick = d.tick;
        };
        if (!has_angle) return mark_press();
        if (angle != facing) return;
        if (d.turn_pending && s_dive_dir_first != 0 && d.tick - d.change_tick <= uint32_t(s_dive_dir_first)) {
            psx_mod_counter_add("ruckus.dive.direction_first", 1);
            write_facing(record, d.facing_at_change, angle);
            d.jump_started = d.turn_pending = false;
            return;
        }
        return mark_press();
    }
    if (d.jump_started && turned && s_dive_jump_first != 0 && d.tick - d.press_tick <= uint32_t(s_dive_jump_first) &&
        stage <= 2) {
        psx_mod_write_half(character + 0x42, 0);
        cpu->gpr[17] |= jump_mask & (~jump_mask + 1);  // the press is seen again
        psx_mod_counter_add("ruckus.dive.jump_first", 1);
        write_facing(record, d.facing_at_change, angle);
        d.jump_started = d.turn_pending = false;
    }
}

}  // namespace TamarindV4::revival

namespace TamarindV4 {

void register_ruckus_revival() {
    using namespace revival;
    mod_register_activation_plugin("ruckus.revival.buttons", buttons_activate);
    mod_register_session_reset_plugin("ruckus.revival.buttons", buttons_reset);
    mod_register_instruction_plugin("ruckus.revival.buttons", 0x8004B21Cu, 0xA0801CDFu, buttons_rows_filled);
    mod_register_activation_plugin("ruckus.revival.charge", charge_activate);
    mod_register_session_reset_plugin("ruckus.revival.charge", charge_reset);
    mod_register_instruction_plugin("ruckus.revival.charge", 0x80011D58u, 0x0C016895u, charge_before_draw);
    mod_register_activation_plugin("ruckus.revival.dive", dive_activate);
    mod_register_session_reset_plugin("ruckus.revival.dive", dive_reset);
    mod_register_instruction_plugin("ruckus.revival.dive", 0x8002985Cu, 0x86620042u, dive_before_state);
}

}  // namespace TamarindV4
