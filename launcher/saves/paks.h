// The cartridge consoles' save and pak controls: the battery save and
// password row, the accessory pak of a controller port (its kind picker and,
// for a Transfer Pak, a card with the Game Boy cartridge and its save) and
// the panel of every port's Transfer Pak. The PlayStation profile keeps its
// saves on memory cards and has no pak ports, so none of these shows there.
// UI thread only.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

// The pak kinds in picker order; only the Transfer Pak has a card body.
struct PakKind {
    int id;
    const char* label;
    void (*body)(LauncherModel* model, const LauncherTheme& theme, int port);
};
extern const PakKind kPakKinds[3];

// The Transfer Pak panel's layout: columns and card width for a number of
// cards over the available width.
struct PakGrid {
    int columns;
    float card_width;
};
PakGrid pak_grid(int cards, float avail, float gap);

// Whether the pak picker lists the kind (the host's mask of offered kinds).
bool pak_kind_offered(const LauncherModel* model, int kind);
// The two parts of the cartridge save row and the password row's label (the
// host's first label, else its second, else "Password").
bool password_offered(const LauncherModel* model);
bool battery_save_offered(const LauncherModel* model);
const char* password_label(const LauncherModel* model);
void draw_save_row(LauncherModel* model, const LauncherTheme& theme);
void draw_pak_card(LauncherModel* model, const LauncherTheme& theme, int port, float width);
void pak_kind_picker(LauncherModel* model, int port, float width);
void pak_body_transfer(LauncherModel* model, const LauncherTheme& theme, int port);
