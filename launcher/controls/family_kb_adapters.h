// The keyboard-profile adapters of the console families other than the
// PlayStation: each bridges the profile store (launcher/controls/kb_profiles.h) to
// the family's own key store. NES, Genesis and Game Boy have fixed
// adapters; the N64 adapter and the generic one (every family without a
// store of its own, over launcher/controls/keybinds.h) are filled from the family's
// profile on each call. Launcher thread only.
#pragma once

#include "launcher/controls/kb_profiles.h"

struct LauncherSystemProfile;

extern const RuiKbpAdapter kKbNes;
extern const RuiKbpAdapter kKbGenesis;
extern const RuiKbpAdapter kKbGb;
extern const RuiKbpAdapter kKbGbc;

// The generic store's button of each of a family's buttons: the default
// order (up, down, left, right, a, b, x, y, l, r, start, select), the 3DO's
// (11) and the GAME BOY ADVANCE's (10).
extern const int kKbIndexSnes[12];
extern const int k3doKbIndex[11];
extern const int kGbaKbIndex[10];

// The index table of a family key and its length.
const int* launcher_generic_kb_index(const char* key, int* count);

// The adapter of a family other than "psx" and "ps2"; null for those two,
// for a null profile or key, and for a generic family without buttons. The
// filled adapters stay valid until the next call.
const RuiKbpAdapter* launcher_family_kb_adapter(const LauncherSystemProfile* profile);

// The file a family's key store works on: path, or the family's default
// name when path is null or empty.
const char* launcher_family_bindings_file(const char* key, const char* path);
