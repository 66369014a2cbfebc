// The audio settings: the "audio" panel and the Audio card of the
// PlayStation settings page, ending with the audio buffer row that edits an
// option of the low-latency audio mod feature. UI thread only.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

void draw_audio_controls(LauncherModel* model, const LauncherTheme& theme);
// Whether the audio rows have anything to show: the high-quality SPU switch,
// an output device or a language.
bool audio_settings_have_content(const LauncherModel* model);
void draw_audio_buffer_setting(LauncherModel* model, const LauncherTheme& theme);
