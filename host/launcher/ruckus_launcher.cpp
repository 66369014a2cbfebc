// What the launcher shows of this game in particular: its memory-card save,
// the simple home's texts and options, the built-in complete-game save and
// the default keyboard bindings written on first use.
#include "host/launcher/launcher_host.h"

#include "config/atomic_file.h"
#include "host/startup/standalone.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kCardSize = 131072;
constexpr uint32_t kFrameSize = 128;
constexpr uint32_t kBlockSize = 8192;
constexpr char kSaveName[] = "BASLUS-99999Ruckus";  // 18 characters
constexpr int kGloveCount = 74;
const char* const kClass[] = {"JUNIOR", "SENIOR", "MASTER", "KING"};

uint32_t u32_at(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint8_t save_checksum(const uint8_t* block) {
    uint32_t sum = 0;
    for (int i = 0; i < 0x1FF; ++i) sum += block[i];
    return static_cast<uint8_t>(sum);
}

// Decimal with a comma before every group of three digits from the right.
std::string grouped(uint64_t v) {
    std::string digits = std::to_string(v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out.substr(0, 45);
}

// The complete game: class KING, 9,667 thousand, every glove.
std::array<uint8_t, kCardSize> make_complete_save() {
    std::array<uint8_t, kCardSize> card{};
    const auto frame_checksum = [&](uint32_t frame) {
        uint8_t x = 0;
        for (uint32_t i = 0; i < kFrameSize - 1; ++i) x ^= card[frame * kFrameSize + i];
        card[frame * kFrameSize + kFrameSize - 1] = x;
    };
    card[0] = 'M';
    card[1] = 'C';
    frame_checksum(0);
    for (uint32_t n = 1; n <= 15; ++n) {
        uint8_t* f = &card[n * kFrameSize];
        f[0] = n == 1 ? 0x51 : 0xA0;
        if (n == 1) {
            f[4] = 0x00;  // one block in use
            f[5] = 0x20;
            f[8] = 0xFF;
            f[9] = 0xFF;
            for (int i = 0; i < 18; ++i) f[10 + i] = static_cast<uint8_t>(kSaveName[i]);
        } else {
            f[8] = 0xFF;
            f[9] = 0xFF;
        }
        frame_checksum(n);
    }
    uint8_t* b = &card[kBlockSize];
    b[0] = 'S';
    b[1] = 'C';
    b[0x194] = 9667 & 0xFF;
    b[0x195] = 9667 >> 8;
    b[0x198] = 3;
    for (int g = 0; g < 6; ++g) {
        const uint16_t mask = g < 5 ? 0x3FFF : 0x000F;
        b[0x19A + 2 * g] = mask & 0xFF;
        b[0x19B + 2 * g] = static_cast<uint8_t>(mask >> 8);
    }
    b[0x1FF] = save_checksum(b);
    return card;
}

const char* const kActions[16] = {"Move; choose in menus",
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  "Jump; carrying: glove special",
                                  "Jump; carrying: backward throw",
                                  "Pick up, throw, duck; confirm",
                                  "Jump; carrying: slam",
                                  nullptr,
                                  nullptr,
                                  "Carrying: glove special",
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  "Pause; start on the title screen",
                                  "Camera; with Start: back to title"};

const char* const kQualityLabels[] = {"Original", "Sharp", "Sharper", "Sharpest"};
const char* const kQualityValues[] = {"1x", "2x", "4x", "8x"};
const char* const kDiveLabels[] = {"Off (original)", "A little easier", "Much easier"};
const char* const kDiveValues[] = {nullptr, "mild", "generous"};
const char* const kBarLabels[] = {"Off (original)", "On"};
const char* const kBarValues[] = {nullptr, "humans"};
const char* const kLayoutLabels[] = {"Original", "Separate buttons"};
const char* const kLayoutValues[] = {nullptr, "revival"};

const RecompLauncherCGameOption kOptions[] = {
    {"PICTURE", "Picture quality",
     "How finely the 3D picture is drawn. Sharper is right for most computers; choose Sharp or Original if the game "
     "runs slowly, Sharpest for a very large screen.",
     "psx.runtime.settings", "display", "video.internal_resolution", kQualityLabels, kQualityValues, 4},
    {"GAME OPTIONS", "Easier dive",
     "The dive (a direction and jump together) needs exact timing in the original game. This gives your fingers a "
     "little more time.",
     "ruckus.revival", "easier-dive", "window", kDiveLabels, kDiveValues, 3},
    {"GAME OPTIONS", "Throw power bar",
     "Shows a bar that fills while you hold the throw button: the fuller, the farther the throw.", "ruckus.revival",
     "charge-indicator", "players", kBarLabels, kBarValues, 2},
    {"GAME OPTIONS", "Button layout",
     "Separate buttons: Cross picks up and throws, Circle throws backwards, Triangle jumps, Square slams, R1 uses the "
     "glove.",
     "ruckus.revival", "button-layout", "preset", kLayoutLabels, kLayoutValues, 2},
};

const char* const kHotkeys[] = {
    "Pause menu (resume, fullscreen, volume, back to this start screen, quit):  Esc  -  on a controller: press both "
    "sticks in together, or the Home / Guide button",
    "Fullscreen or window:  F11  or  Alt+Enter",
    "Volume:  + and - on the number pad",
    "A controller's buttons all belong to the game (Select is the camera; Select + Start goes back to the title "
    "screen), so the keys above are on the keyboard only.",
};

// Without the standalone presentation the hotkey map keeps the framework's
// keys: the menu is not on Esc and fullscreen not on F11 (those two are added
// for a standalone game only), so the lines name the keys that work.
const char* const kFrameworkHotkeys[] = {
    "Game menu (fullscreen, window size, volume):  Ctrl+L  or  F10",
    "Fullscreen or window:  Alt+Enter  or  Ctrl+F",
    kHotkeys[2],
    kHotkeys[3],
};

RecompLauncherCBundledSave g_bundled = {
    "Complete game (100%)", nullptr,
    "The finished game: class KING and every glove. Add it to try everything; your own saves are not touched.",
    nullptr, 0};

RecompLauncherCSimpleHome g_home = {
    ruckus_describe_card,
    &g_bundled,
    1,
    kActions,
    16,
    "The game loads the marked save by itself when it starts. To save your progress, use the computer terminal in the "
    "Ruckus Cup lobby.",
    "Ruckus uses the D-pad and the buttons only (no analog sticks); the left stick of a controller works as the "
    "D-pad. Three and four players each need a controller.",
    "Choose your Ruckus (USA) disc image",
    "Pick the .cue or .bin file of your Ruckus (USA) disc (keep the two together in one folder), or a .chd file.",
    1,
    "Ruckus",
    nullptr,
    {"player", ".sav", "profiles", ".mcd", "gamedata"},
    "ruckus.chd",
    kOptions,
    4,
    kHotkeys,
    4,
    "Game button",
    nullptr,
};

const char kDefaultKeybinds[] =
    "# Keyboard bindings, one section per player. Each line names an input and\n"
    "# the key for it, optionally a second key after a comma; None leaves the\n"
    "# input unbound. Two players never share a key: a player's keys are added\n"
    "# to whatever device that player uses.\n"
    "# Player 1 plays on the arrows or WASD, player 2 on the number pad.\n"
    "\n[player1]\n"
    "up = Up, W\ndown = Down, S\nleft = Left, A\nright = Right, D\n"
    "cross = K, X\ncircle = L, C\nsquare = J, Z\ntriangle = I, V\n"
    "l1 = Q\nr1 = E\nl2 = 1\nr2 = 3\nl3 = T\nr3 = Y\n"
    "start = Return, Space\nselect = Backspace, Right Shift\n"
    "ls_up = Up\nls_down = Down\nls_left = Left\nls_right = Right\n"
    "rs_up = None\nrs_down = None\nrs_left = None\nrs_right = None\n"
    "\n[player2]\n"
    "up = Keypad 8\ndown = Keypad 5\nleft = Keypad 4\nright = Keypad 6\n"
    "cross = Keypad 1\ncircle = Keypad 2\nsquare = Keypad 0\ntriangle = Keypad 3\n"
    "l1 = Keypad 7\nr1 = Keypad 9\nl2 = Keypad /\nr2 = Keypad *\nl3 = None\nr3 = None\n"
    "start = Keypad Enter\nselect = Keypad .\n"
    "ls_up = None\nls_down = None\nls_left = None\nls_right = None\n"
    "rs_up = None\nrs_down = None\nrs_left = None\nrs_right = None\n"
#define UNBOUND_PLAYER(n)                                                                                  \
    "\n[player" #n "]\n"                                                                                   \
    "up = None\ndown = None\nleft = None\nright = None\n"                                                  \
    "cross = None\ncircle = None\nsquare = None\ntriangle = None\n"                                        \
    "l1 = None\nr1 = None\nl2 = None\nr2 = None\nl3 = None\nr3 = None\n"                                   \
    "start = None\nselect = None\n"                                                                        \
    "ls_up = None\nls_down = None\nls_left = None\nls_right = None\n"                                      \
    "rs_up = F24\nrs_down = None\nrs_left = None\nrs_right = None\n"
    UNBOUND_PLAYER(3) UNBOUND_PLAYER(4) UNBOUND_PLAYER(5)
#undef UNBOUND_PLAYER
    "\n[guncon]\n"
    "trigger = Mouse1\na = Mouse3, A\nb = Mouse2, D\nno_light = Mouse4\noffscreen_shot = W\n";

}  // namespace

const uint8_t* ruckus_complete_save() {
    static const std::array<uint8_t, kCardSize> card = make_complete_save();
    return card.data();
}

const char* ruckus_default_keybinds() { return kDefaultKeybinds; }

int ruckus_describe_card(const uint8_t* card, uint32_t size, char* out, uint32_t out_size) {
    if (!card || size != kCardSize || card[0] != 'M' || card[1] != 'C') return 0;
    const uint8_t* block = nullptr;
    for (uint32_t n = 1; n <= 15 && !block; ++n) {
        const uint8_t* f = card + n * kFrameSize;
        if (f[0] == 0x51 && std::equal(kSaveName, kSaveName + 18, f + 10)) block = card + n * kBlockSize;
    }
    if (!block) return 0;
    std::string text;
    if (block[0] != 'S' || block[1] != 'C') {
        text = "Ruckus save (damaged)";
    } else if (block[0x1FF] != save_checksum(block)) {
        text = "Ruckus save (damaged: the game will refuse to load it)";
    } else {
        unsigned gloves = 0;
        for (int g = 0; g < 6; ++g) gloves += __builtin_popcount(u16_at(block + 0x19A + 2 * g) & 0x3FFF);
        char line[160];
        std::snprintf(line, sizeof line, "Class %s  -  $%s  -  %u of %d gloves", kClass[u32_at(block + 0x198) & 3],
                      grouped(uint64_t(u32_at(block + 0x194)) * 1000).c_str(), gloves, kGloveCount);
        text = line;
    }
    if (out && out_size) std::snprintf(out, out_size, "%s", text.c_str());
    return 1;
}

void psx_game_launcher_setup(RecompLauncherCGameInfo* info) {
    if (!info) return;
    if (info->keybinds_path && info->keybinds_path[0]) {
        // Whatever is there is the player's (it is never opened here: a pipe
        // would block), a link to a file not there now too; only a path with
        // nothing at it gets the defaults.
        std::error_code ec;
        if (std::filesystem::symlink_status(info->keybinds_path, ec).type() == std::filesystem::file_type::not_found)
            psx::atomic_write_file(info->keybinds_path, kDefaultKeybinds, nullptr);
    }
    g_bundled.data = ruckus_complete_save();
    g_bundled.size = kCardSize;
    g_home.standalone = psx_standalone_mode();
    g_home.help_lines = g_home.standalone ? kHotkeys : kFrameworkHotkeys;
    info->simple_home = &g_home;
}
