// The launcher's Mods view: the page shell with its two tabs, the banner of
// packages that could not be loaded, the Installed packages tab with its
// search and detail pane, the author line with links, and the ROM patch
// section of hosts that offer patching. Everything goes through the host's
// mod provider table; the page keeps only the model's tab, selections,
// search text and status line. UI thread only, inside an ImGui frame.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/ui/theme.h"

#include <vector>

struct LauncherModel;

void draw_mods(LauncherModel* model, const LauncherTheme& theme);
void draw_mod_catalog_diagnostics(LauncherModel* model, const LauncherTheme& theme);
void draw_mod_packages(LauncherModel* model, const LauncherTheme& theme);
void draw_rom_patch(LauncherModel* model, const LauncherTheme& theme);
// "by: " and the author text, the links' labels in it drawn as links.
void draw_linkified_mod_author(const char* text, const RecompLauncherCModAuthorLink* links, int count,
                               const LauncherTheme& theme);
// "Source: " and a link to url named label (or "Project page").
void draw_mod_source_line(const char* label, const char* url, const LauncherTheme& theme);
// The package search: the whole query, case-folded, within name, id,
// author and description joined by spaces.
bool mod_text_matches(const char* query, const RecompLauncherCModPackage& package);

// ---- Shared by both tabs ----
// The provider works with features: slots 14, 15, 16, 18 and 19 are set.
bool mod_provider_has_features(const RecompLauncherCModProvider* provider);
// The package belongs to a settings page, never to the Mods view.
bool mod_settings_group_package(const char* package_id);
// The platform is the reduced "ps2" layout.
bool mod_ps2_layout(const LauncherModel* model);
// The Install button and its picker (only with slot 7 and off "ps2").
void draw_mod_install_button(LauncherModel* model);
// A link in the link colour, opened with the system browser for http and
// https addresses only. True when clicked.
bool mod_text_link(const char* label, const char* url);
// Whether a link address may be handed to the system browser.
bool mod_link_url_allowed(const char* url);
// Where the author line's links fall: each piece of text and, for a link,
// its index; pieces in the order of the text.
struct ModAuthorPiece {
    int start = 0, length = 0;
    int link = -1;  // -1: plain text
};
std::vector<ModAuthorPiece> mod_author_pieces(const char* text, const RecompLauncherCModAuthorLink* links, int count);

// Lends the option controls and the synchronous commit what the launcher's
// pages own (layout, pickers, the error note, the BIOS re-check); the frame
// loop calls it once at its start.
void launcher_mods_install_hooks();
