// A settings.toml record with every kind of line (the writer's tests know
// the exact file it gives; the fuzz seeds start from it).
#pragma once

#include "config/user_settings.h"

#include <filesystem>

namespace Tamarind::test {

// Paths are made inside folder.
inline TamarindV4::UserSettings full_record(const std::filesystem::path& folder) {
    TamarindV4::UserSettings s;
    s.legacy_builtin_settings_migrated = true;
    s.settings_format = 2;
    s.has_renderer = true, s.renderer = 1;
    s.has_window_width = true, s.window_width = 1920;
    s.has_fov_scale = true, s.fov_scale = 1.25;
    s.has_auto_skip_fmv = true, s.auto_skip_fmv = false;
    s.has_turbo_loads = false;
    s.has_fast_boot = true, s.fast_boot = true;
    s.has_bios_hle = true, s.bios_hle = false;
    s.has_fullscreen = true, s.fullscreen = 2;
    s.has_low_latency_input = true, s.low_latency_input = false;
    s.has_render_thread = true, s.render_thread = true;
    s.has_present_thread = true, s.present_thread = false;
    s.has_frame_generation = true, s.frame_generation = true;
    s.has_vsync = true, s.vsync = -1;
    s.has_frame_interpolation = true, s.frame_interpolation = false;
    s.has_frame_interpolation_fps = true, s.frame_interpolation_fps = 120;
    s.has_aspect_ratio = true, s.aspect_width = 16, s.aspect_height = 9;
    s.has_adaptive_view = true, s.adaptive_view = true;
    s.extra_settings = {{"video.scanline_strength", "0.5"}, {"video.bloom", "1.5"},
                        {"video.post_shader", "fx/a \"b\".pfx"}, {"video.dithering", "fine"},
                        {"video.internal_resolution", "1080p"}, {"runtime.bios_hle_keep_intro", "true"},
                        {"audio.buffer_ms", "64"}, {"audio.spu_hq", "false"},
                        {"controller.anti_deadzone", "1200"}};
    s.has_volume = true, s.volume = 80;
    s.has_rewind_pad = true, s.rewind_pad = 1272;
    s.has_save_state_menu_pad = true, s.save_state_menu_pad = 2040;
    s.has_fast_forward_speed = true, s.fast_forward_speed = 2.5;
    s.has_fast_forward_mode = true, s.fast_forward_toggle = true;
    s.has_fast_forward_pad = true, s.fast_forward_pad = 1528;
    s.has_fast_forward_toggle_pad = true, s.fast_forward_toggle_pad = 0;
    s.has_skip_launcher = true, s.skip_launcher = true;
    s.has_plain_defaults = true, s.plain_defaults = 1;
    s.has_player_name = true, s.player_name = "Bob \"The\" \\ Builder\t\x01\x7f \xc3\xa9";
    s.has_lobby_url = true, s.lobby_url = "https://lobby.example/x";
    s.has_bios_path = true, s.bios_path = folder / "bios" / "scph-1001.bin";
    s.has_disc_path = true, s.disc_path = "/elsewhere/game.cue";
    s.has_disc_selected = true, s.disc_selected = 2;
    s.has_memcard_dir = true, s.memcard_dir = folder / "cards";
    s.has_card1 = true, s.card1 = folder / "cards" / "a.mcd";
    s.has_enable1 = true, s.enable1 = true;
    s.has_enable2 = true, s.enable2 = false;
    s.has_pad_device = {true, true, false, false, false};
    s.pad_device = {"keyboard", "pad:Xbox Controller", "none", "none", "none"};
    s.has_pad_mode = {true, true, false, false, true};
    s.pad_mode = {1, 2, 1, 1, 3};
    s.has_pad_deadzone = {true, true, true, true, true};
    s.pad_deadzone = {5000, 100, 5000, 5000, 5000};
    s.has_deadzone = true, s.deadzone = 5000;
    s.has_multitap = true, s.multitap = false;
    s.has_multitap_analog = true, s.multitap_analog = true;
    s.has_mouse_sensitivity = true, s.mouse_sensitivity = 0.5;
    s.has_mouse_capture = true, s.mouse_capture = false;
    s.has_jogcon_force_feedback = true, s.jogcon_force_feedback = true;
    s.has_language = true, s.language = "fr";
    s.has_timing_mode = true, s.timing_mode = "medium";
    s.has_timing_extra_early = true, s.timing_extra_early = 3;
    s.has_timing_extra_late = true, s.timing_extra_late = 4;
    return s;
}

}  // namespace Tamarind::test
