// The dashboard's "START FROM" list: power-on, then the save states and the
// replays the start-from scan found, each a radio row with an optional
// thumbnail. The choice lives in the model. UI thread.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/platform.h"
#include "launcher/model/start_from.h"
#include "launcher/ui/theme.h"

void draw_start_from(LauncherModel* model, const LauncherTheme& theme, float width, float height);
bool start_row(const char* id, bool selected, bool with_thumb, const LauncherTexture* texture, const char* title,
               const char* subtitle, const char* badge, const LauncherTheme& theme, float width);
// Read once per key (path and offset), failures included; null when none.
const LauncherTexture* start_thumb(const LauncherStartEntry& row);
// Frees every cached thumbnail; the UI loop calls it as it ends.
void start_thumbs_clear();
// Keys in the cache, for tests.
int start_thumbs_cached();
