// The savestate slot menu as a 640 x 480 ARGB image the host lays over the
// frozen picture: three slot cards of the twelve numbered slots with their
// thumbnails, dates and discs, and a footer of pad pictograms and key help.
// Redrawn only when something changed, since a redraw reads every slot's
// files.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "state/host_frame_state.h"
#include "state/menu_canvas.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kSlots = 12;
constexpr int kThumbPixels = SAVESTATE_THUMB_W * SAVESTATE_THUMB_H;
constexpr int kMenuKeyAction = 6;

constexpr uint32_t kBackground = 0xFF0F1118u, kBar = 0xFF171B25u, kHighlight = 0xFFFFD24Du;
constexpr uint32_t kKeyText = 0xFFB8BDC8u, kPageText = 0xFF7F8796u;
constexpr uint32_t kBodySelected = 0xFF2B2830u, kBodyOther = 0xFF191D27u, kBorderOther = 0xFF303746u;
constexpr uint32_t kSlotOther = 0xFFE2E5EBu, kDateSelected = 0xFFFFFFFFu, kDateOther = 0xFFB2B8C2u;
constexpr uint32_t kEmptyFill = 0xFF242A35u, kEmptyBorder = 0xFF3A4352u, kDim = 0xFF707887u;
constexpr uint32_t kLabel = 0xFFE2E5EBu, kDpad = 0xFFD7DCE6u, kCross = 0xFF5FA8FFu, kSquare = 0xFFFF7EB6u;
constexpr uint32_t kCircle = 0xFFFF6B6Bu;

int s_open = 0;
int s_selected = 0;
char s_unavailable[96] = "";
int s_dirty = 1;
uint32_t s_panel[kW * kH];
uint32_t s_thumbs[kSlots][kThumbPixels];
int s_have_thumb[kSlots];

const MenuCanvas kCanvas{s_panel, kW, kH};

void card(int k, int slot) {
    const int b = 114 * k;
    const bool selected = slot == s_selected;
    kCanvas.fill(28, b + 58, 611, b + 165, selected ? kBodySelected : kBodyOther);
    kCanvas.frame(28, b + 58, 611, b + 165, selected ? kHighlight : kBorderOther);
    char text[48];
    std::snprintf(text, sizeof text, "SLOT %02d", slot + 1);
    kCanvas.text(46, b + 76, text, selected ? kHighlight : kSlotOther);
    if (s_have_thumb[slot]) {
        for (int r = 0; r < 102; ++r) {
            for (int c = 0; c < 136; ++c) {
                const uint32_t src = s_thumbs[slot][(r * 96 / 102) * SAVESTATE_THUMB_W + c * 128 / 136];
                kCanvas.put(146 + c, b + 61 + r, src | 0xFF000000u);
            }
        }
    } else {
        kCanvas.fill(146, b + 61, 281, b + 162, kEmptyFill);
        kCanvas.frame(146, b + 61, 281, b + 162, kEmptyBorder);
        kCanvas.text(197, b + 104, "NEW", kDim);
    }
    const uint32_t date_colour = selected ? kDateSelected : kDateOther;
    int64_t mtime = 0;
    std::strcpy(text, "NEW SLOT");
    if (savestate_slot_mtime(slot, &mtime)) {
        const time_t t = static_cast<time_t>(mtime);
        struct tm local;
        if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    }
    kCanvas.text(306, b + 100, text, date_colour);
    const int disc = savestate_slot_disc(static_cast<unsigned>(slot));
    if (disc > 0 && disc != savestate_disc_scope()) {
        std::snprintf(text, sizeof text, "DISC %d", disc);
        kCanvas.text(306, b + 120, text, date_colour);
    }
    if (selected) kCanvas.text(524, b + 140, "SELECT", kHighlight);
}

void redraw() {
    kCanvas.fill(0, 0, kW - 1, kH - 1, kBackground);
    kCanvas.fill(0, 0, kW - 1, 45, kBar);
    kCanvas.text(24, 14, "SAVE STATES", kHighlight, 2);
    char key[64] = "";
    const SavestateFrontendHooks* hooks = savestate_frontend_hooks();
    const char* label = hooks->key_label ? hooks->key_label(kMenuKeyAction, key, sizeof key) : nullptr;
    char text[96];
    std::snprintf(text, sizeof text, "%s MENU", label && *label ? label : "F7");
    kCanvas.text(432, 18, text, kKeyText);
    for (int slot = 0; slot < kSlots; ++slot) {
        s_have_thumb[slot] = savestate_read_thumb(slot, s_thumbs[slot], SAVESTATE_THUMB_W, SAVESTATE_THUMB_H);
    }
    int first = s_selected - 1;
    first = first < 0 ? 0 : first > kSlots - 3 ? kSlots - 3 : first;
    std::snprintf(text, sizeof text, "%02d-%02d / %02d", first + 1, first + 3, kSlots);
    kCanvas.text(24, 42, text, kPageText);
    for (int k = 0; k < 3; ++k) card(k, first + k);

    kCanvas.fill(0, 410, kW - 1, kH - 1, kBar);
    const bool notice = s_unavailable[0] != '\0';
    kCanvas.dpad(32, 0, kDpad);
    kCanvas.text(56, 428, "SLOT", kLabel);
    kCanvas.cross(132, 0, kCross);
    kCanvas.text(156, 428, "LOAD", notice ? kDim : kLabel);
    kCanvas.square(230, 0, kSquare);
    kCanvas.text(254, 428, "SAVE", notice ? kDim : kLabel);
    kCanvas.circle(328, 0, kCircle, kBar);
    kCanvas.text(352, 428, "BACK", kLabel);
    if (notice) kCanvas.text(32, 454, s_unavailable, kHighlight);
    else kCanvas.text(32, 454, "KEYS: ARROWS SLOT  ENTER/L LOAD  SHIFT+ENTER/S SAVE  ESC BACK", kKeyText);
    s_dirty = 0;
}

}  // namespace

extern "C" {

int psx_savestate_menu_set_state(int open, int selected) {
    open = open ? 1 : 0;
    selected = selected < 0 ? 0 : selected > kSlots - 1 ? kSlots - 1 : selected;
    if (open != s_open || selected != s_selected) s_dirty = 1;
    s_open = open;
    s_selected = selected;
    return s_open;
}

int psx_savestate_menu_set_unavailable(const char* text) {
    if (!text) text = "";
    if (std::strcmp(text, s_unavailable) == 0) return 0;
    std::snprintf(s_unavailable, sizeof s_unavailable, "%s", text);
    s_dirty = 1;
    return static_cast<int>(std::strlen(text));
}

void psx_savestate_menu_get_state(int* open, int* selected, int* has_notice) {
    if (open) *open = s_open;
    if (selected) *selected = s_selected;
    if (has_notice) *has_notice = s_unavailable[0] != '\0';
}

void psx_savestate_menu_note_slots_changed(void) { s_dirty = 1; }

int psx_savestate_menu_needs_present(void) { return s_open; }

int psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height) {
    if (s_open && s_dirty) redraw();
    return menu_canvas_serve(s_open ? &kCanvas : nullptr, pixels, width, height);
}

}  // extern "C"
