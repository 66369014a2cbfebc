// Small operations of the footer, the play action, the audio and hotkey
// pages and the netplay lobby: whether PLAY may be pressed, the skip-the-
// launcher switch with its confirmation, the audio output device, and fixed
// label texts. User-interface thread only.
#pragma once

struct LauncherModel;

extern "C" {

// 1 when PLAY may be pressed now.
int launcher_model_can_launch(const LauncherModel* model);
// Switching the skip off is immediate; switching it on asks first.
void launcher_model_request_skip_toggle(LauncherModel* model);
void launcher_model_skip_confirm(LauncherModel* model);
void launcher_model_skip_cancel(LauncherModel* model);
void launcher_model_set_audio_device(LauncherModel* model, const char* name);
const char* launcher_model_audio_device_label(const LauncherModel* model);
// Formatted labels live in static buffers the next call overwrites.
const char* launcher_model_scale_label(const LauncherModel* model);
const char* launcher_model_freq_label(const LauncherModel* model);
const char* launcher_button_name(int index);
const char* launcher_hotkey_name(int index);
const char* launcher_view_name(int index);
// The explanation of a netplay start error the host's client reported, or
// null when the caller shows the client's own message.
const char* launcher_model_relay_error_text(const char* code, int flag);

}  // extern "C"
