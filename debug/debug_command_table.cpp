// The command table: every command name of the debug server and its handler,
// looked up by exact, case-sensitive name in table order. Commands whose
// subject is not built in this program answer with a "not available" error.
#include "debug/debug_commands.h"

#include "debug/debug_server.h"

#include <cstring>

void cmd_call_focus_dump(uint32_t id, const char* line);
void cmd_call_focus_reset(uint32_t id, const char* line);
void cmd_call_focus_stats(uint32_t id, const char* line);
void cmd_capture_freeze(uint32_t id, const char* line);
void cmd_capture_mark(uint32_t id, const char* line);
void cmd_continue(uint32_t id, const char* line);
void cmd_cycles_to_next_event(uint32_t id, const char* line);
void cmd_d44_ring(uint32_t id, const char* line);
void cmd_devtrace_ctl(uint32_t id, const char* line);
void cmd_devtrace_dump(uint32_t id, const char* line);
void cmd_direct_memory_stats(uint32_t id, const char* line);
void cmd_dirty_block_dump_file(uint32_t id, const char* line);
void cmd_dirty_block_log(uint32_t id, const char* line);
void cmd_dirty_break_clear(uint32_t id, const char* line);
void cmd_dirty_break_range(uint32_t id, const char* line);
void cmd_dirty_break_state(uint32_t id, const char* line);
void cmd_dirty_flow_log(uint32_t id, const char* line);
void cmd_dirty_insn_dump_file(uint32_t id, const char* line);
void cmd_dirty_insn_gate(uint32_t id, const char* line);
void cmd_dirty_insn_log(uint32_t id, const char* line);
void cmd_dirty_ram_stats(uint32_t id, const char* line);
void cmd_dirty_ram_unsupported(uint32_t id, const char* line);
void cmd_dispatch_check(uint32_t id, const char* line);
void cmd_dispatch_stats(uint32_t id, const char* line);
void cmd_dispatch_tail(uint32_t id, const char* line);
void cmd_dma_cdrom_history(uint32_t id, const char* line);
void cmd_dma_hold_ring(uint32_t id, const char* line);
void cmd_dma_hold_stats(uint32_t id, const char* line);
void cmd_dma_state(uint32_t id, const char* line);
void cmd_dma_trace_clear(uint32_t id, const char* line);
void cmd_dma_trace_dump(uint32_t id, const char* line);
void cmd_event_ring_clear(uint32_t id, const char* line);
void cmd_event_ring_dump(uint32_t id, const char* line);
void cmd_event_ring_tail(uint32_t id, const char* line);
void cmd_first_failure(uint32_t id, const char* line);
void cmd_fn_clear(uint32_t id, const char* line);
void cmd_fn_disable(uint32_t id, const char* line);
void cmd_fn_entry_dump(uint32_t id, const char* line);
void cmd_fn_entry_tail(uint32_t id, const char* line);
void cmd_fn_exit_dump(uint32_t id, const char* line);
void cmd_fn_filter(uint32_t id, const char* line);
void cmd_fn_stats(uint32_t id, const char* line);
void cmd_fntrace_arm(uint32_t id, const char* line);
void cmd_fntrace_arm_clear(uint32_t id, const char* line);
void cmd_fntrace_armed(uint32_t id, const char* line);
void cmd_fntrace_clear(uint32_t id, const char* line);
void cmd_fntrace_dump(uint32_t id, const char* line);
void cmd_frame(uint32_t id, const char* line);
void cmd_frame_range(uint32_t id, const char* line);
void cmd_frame_timeseries(uint32_t id, const char* line);
void cmd_frame_wall_ring(uint32_t id, const char* line);
void cmd_func_override(uint32_t id, const char* line);
void cmd_get_frame(uint32_t id, const char* line);
void cmd_get_registers(uint32_t id, const char* line);
void cmd_get_snapshots(uint32_t id, const char* line);
void cmd_gte_frame_stats(uint32_t id, const char* line);
void cmd_gte_intpl_dump(uint32_t id, const char* line);
void cmd_gte_latch_dump(uint32_t id, const char* line);
void cmd_gte_ring_dump(uint32_t id, const char* line);
void cmd_gte_state(uint32_t id, const char* line);
void cmd_history(uint32_t id, const char* line);
void cmd_host_profile(uint32_t id, const char* line);
void cmd_host_span_ring(uint32_t id, const char* line);
void cmd_hr_counters(uint32_t id, const char* line);
void cmd_hr_profile_dump(uint32_t id, const char* line);
void cmd_imask_trace(uint32_t id, const char* line);
void cmd_insn_freeze(uint32_t id, const char* line);
void cmd_insn_freeze_snapshot(uint32_t id, const char* line);
void cmd_insn_freeze_status(uint32_t id, const char* line);
void cmd_insn_freeze_target(uint32_t id, const char* line);
void cmd_irq_exc_stats(uint32_t id, const char* line);
void cmd_irq_state(uint32_t id, const char* line);
void cmd_irqctx_ring(uint32_t id, const char* line);
void cmd_mdec_state(uint32_t id, const char* line);
void cmd_mdec_trace(uint32_t id, const char* line);
void cmd_mdec_trace_clear(uint32_t id, const char* line);
void cmd_mem_words(uint32_t id, const char* line);
void cmd_mmio_clear(uint32_t id, const char* line);
void cmd_mmio_dump(uint32_t id, const char* line);
void cmd_parity_ctl(uint32_t id, const char* line);
void cmd_parity_dump(uint32_t id, const char* line);
void cmd_pause(uint32_t id, const char* line);
void cmd_ping(uint32_t id, const char* line);
void cmd_quit(uint32_t id, const char* line);
void cmd_read_frame_ram(uint32_t id, const char* line);
void cmd_read_ram(uint32_t id, const char* line);
void cmd_record_frame(uint32_t id, const char* line);
void cmd_record_frame_dump(uint32_t id, const char* line);
void cmd_record_reads_dump(uint32_t id, const char* line);
void cmd_restore_trace(uint32_t id, const char* line);
void cmd_restore_trace_clear(uint32_t id, const char* line);
void cmd_restore_trace_window(uint32_t id, const char* line);
void cmd_rtrace_arm(uint32_t id, const char* line);
void cmd_rtrace_clear(uint32_t id, const char* line);
void cmd_rtrace_dump(uint32_t id, const char* line);
void cmd_rtrace_ranges(uint32_t id, const char* line);
void cmd_rtrace_stats(uint32_t id, const char* line);
void cmd_run_to_frame(uint32_t id, const char* line);
void cmd_segment_misses(uint32_t id, const char* line);
void cmd_set_snapshot(uint32_t id, const char* line);
void cmd_static_call_stats(uint32_t id, const char* line);
void cmd_step(uint32_t id, const char* line);
void cmd_synth_recurse(uint32_t id, const char* line);
void cmd_thread_ctx_ring(uint32_t id, const char* line);
void cmd_thread_trace(uint32_t id, const char* line);
void cmd_thread_trace_clear(uint32_t id, const char* line);
void cmd_timers_state(uint32_t id, const char* line);
void cmd_unknown_dispatch_log(uint32_t id, const char* line);
void cmd_unwatch(uint32_t id, const char* line);
void cmd_vblank_rate(uint32_t id, const char* line);
void cmd_watch(uint32_t id, const char* line);
void cmd_write_bulk(uint32_t id, const char* line);
void cmd_write_ram(uint32_t id, const char* line);
void cmd_wtrace_add(uint32_t id, const char* line);
void cmd_wtrace_all_dump(uint32_t id, const char* line);
void cmd_wtrace_all_reset(uint32_t id, const char* line);
void cmd_wtrace_all_stats(uint32_t id, const char* line);
void cmd_wtrace_boot_dump(uint32_t id, const char* line);
void cmd_wtrace_boot_reset(uint32_t id, const char* line);
void cmd_wtrace_boot_stats(uint32_t id, const char* line);
void cmd_wtrace_boot_summary(uint32_t id, const char* line);
void cmd_wtrace_clear(uint32_t id, const char* line);
void cmd_wtrace_del(uint32_t id, const char* line);
void cmd_wtrace_disarm_all(uint32_t id, const char* line);
void cmd_wtrace_dump(uint32_t id, const char* line);
void cmd_wtrace_range(uint32_t id, const char* line);
void cmd_wtrace_ranges(uint32_t id, const char* line);
void cmd_wtrace_stats(uint32_t id, const char* line);
void cmd_wtrace_trans_dump(uint32_t id, const char* line);
void cmd_wtrace_trans_reset(uint32_t id, const char* line);
void cmd_wtrace_trans_stats(uint32_t id, const char* line);

namespace {

void not_available(uint32_t id, const char* what) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"not available: %s\"}", static_cast<int>(id), what);
}

void na_cdrom(uint32_t id, const char*) { not_available(id, "the CD-ROM and disc commands are not built yet"); }
void na_sio(uint32_t id, const char*) { not_available(id, "the serial port, pads and memory cards are not built yet"); }
void na_pads(uint32_t id, const char*) { not_available(id, "pad input overrides need the pads, which are not built yet"); }
void na_spu(uint32_t id, const char*) { not_available(id, "the sound and audio commands are not built yet"); }
void na_host(uint32_t id, const char*) {
    not_available(id, "the menus, savestates and mods these commands steer are not built yet");
}
void na_kernel(uint32_t id, const char*) { not_available(id, "the kernel services and translated BIOS are not built yet"); }
void na_other(uint32_t id, const char*) { not_available(id, "this command family is not built yet"); }
void na_unbuilt(uint32_t id, const char*) { not_available(id, "this command is not built yet"); }

const DebugCommand s_commands[] = {
    // server
    {"ping", cmd_ping},
    {"pause", cmd_pause},
    {"continue", cmd_continue},
    {"step", cmd_step},
    {"run_to_frame", cmd_run_to_frame},
    {"quit", cmd_quit},
    // CPU and memory
    {"get_registers", cmd_get_registers},
    {"read_ram", cmd_read_ram},
    {"dump_ram", cmd_read_ram},
    {"write_ram", cmd_write_ram},
    {"write_bulk", cmd_write_bulk},
    {"mem_words", cmd_mem_words},
    {"watch", cmd_watch},
    {"unwatch", cmd_unwatch},
    {"dirty_break_range", cmd_dirty_break_range},
    {"dirty_break_clear", cmd_dirty_break_clear},
    {"dirty_break_state", cmd_dirty_break_state},
    {"frame", cmd_frame},
    {"record_frame", cmd_record_frame},
    {"record_frame_dump", cmd_record_frame_dump},
    {"record_reads_dump", cmd_record_reads_dump},
    {"capture_freeze", cmd_capture_freeze},
    {"history", cmd_history},
    {"get_frame", cmd_get_frame},
    {"frame_range", cmd_frame_range},
    {"frame_timeseries", cmd_frame_timeseries},
    {"first_failure", cmd_first_failure},
    {"read_frame_ram", cmd_read_frame_ram},
    {"set_snapshot", cmd_set_snapshot},
    {"get_snapshots", cmd_get_snapshots},
    {"debug_key", na_pads},
    {"host_pause", na_pads},
    {"host_key", na_pads},
    {"host_button", na_pads},
    {"host_mouse", na_pads},
    {"set_input", na_pads},
    {"press", na_pads},
    {"pad_status", na_pads},
    {"clear_input", na_pads},
    {"input_route_clear", na_pads},
    {"input_route_append", na_pads},
    {"input_route_start", na_pads},
    {"input_route_stop", na_pads},
    {"input_route_status", na_pads},
    {"xlate", na_host},
    {"game_options", na_host},
    {"mod_counters", na_host},
    {"mod_cmd", na_host},
    {"host_launch_timings", na_host},
    {"resident_status", na_host},
    {"netplay_status", na_host},
    {"resident_events", na_host},
    {"window_size", na_host},
    {"menu_host", na_host},
    {"rewind_status", na_host},
    {"savestate", na_host},
    {"savestate_status", na_host},
    {"snapshot_status", na_host},
    {"turbo", na_host},
    {"turbo_state", na_host},
    {"runtime_menu", na_host},
    {"turbo_loads", na_host},
    {"turbo_audio_sink", na_host},
    {"capture_mark", cmd_capture_mark},
    {"capture_quads", na_unbuilt},
    {"get_quads", na_unbuilt},
    {"restore_trace", cmd_restore_trace},
    {"restore_trace_window", cmd_restore_trace_window},
    {"restore_trace_clear", cmd_restore_trace_clear},
    {"thread_trace", cmd_thread_trace},
    {"thread_trace_clear", cmd_thread_trace_clear},
    {"thread_ctx_ring", cmd_thread_ctx_ring},
    {"frame_trace", na_unbuilt},
    {"frame_fingerprint", na_other},
    {"gpu_state", na_other},
    {"vram_peek", na_other},
    {"gpu_timeline", na_other},
    {"batch_sites", na_other},
    {"gl_fbo_peek", na_other},
    {"gl_vram_diff", na_other},
    {"gp1_dump", na_other},
    {"gpu_opcodes", na_other},
    {"gpu_ring_stats", na_other},
    {"gpu_frame_dump", na_other},
    {"present_image_ring_stats", na_other},
    {"present_image_ring_get", na_other},
    {"screenshot", na_other},
    {"screenshot_file", na_other},
    {"screenshot_hires", na_other},
    {"present_shot", na_other},
    {"present_shot_seq", na_other},
    {"host_osd_shot", na_other},
    {"display_ring_get", na_other},
    {"display_ring_aux", na_other},
    {"display_ring_stats", na_other},
    {"dump_buffer", na_other},
    {"wide_full", na_other},
    {"screenshot_wide_hires", na_other},
    {"wide_shot", na_other},
    {"vk_perf", na_other},
    {"render_thread", na_other},
    {"frame_gen", na_other},
    {"display_aspect", na_other},
    {"perf", na_other},
    {"hd_uploads", na_other},
    {"fmv_hd", na_other},
    {"scanline", na_other},
    {"frame_perf", na_other},
    {"post_aa", na_other},
    {"post_shader", na_other},
    {"fmv_chroma", na_other},
    {"texture_lod", na_other},
    {"accurate_blending", na_other},
    {"texture_filter", na_other},
    {"bloom", na_other},
    {"dithering", na_other},
    {"gl_ws_ablate", na_other},
    {"gl_interp", na_other},
    {"gl_wide_fast", na_other},
    {"gl_texwin_batch", na_other},
    {"video_info", na_other},
    {"video_set", na_other},
    {"display_timing", na_other},
    {"hd_textures", na_other},
    {"dynres", na_other},
    {"dynres_force", na_other},
    {"dynres_check", na_other},
    {"render_pass_stats", na_other},
    {"openxr_stats", na_other},
    {"openxr_views", na_other},
    {"openxr_control", na_other},
    {"openxr_input", na_other},
    {"openxr_hands", na_other},
    {"stereo_stats", na_other},
    {"stereo_dump", na_other},
    {"render_pass_dump", na_other},
    {"render_pass_refuse", na_other},
    {"gl_coh_ring", na_other},
    {"gl_present_ring", na_other},
    {"present_ring", na_other},
    {"wtrace_arm", cmd_wtrace_add},
    {"wtrace_disarm", cmd_wtrace_del},
    {"wtrace_disarm_all", cmd_wtrace_disarm_all},
    {"wtrace_reset", cmd_wtrace_clear},
    {"wtrace_ranges", cmd_wtrace_ranges},
    {"wtrace_dump", cmd_wtrace_dump},
    {"wtrace_stats", cmd_wtrace_stats},
    {"wtrace_range", cmd_wtrace_range},
    {"wtrace_add", cmd_wtrace_add},
    {"wtrace_del", cmd_wtrace_del},
    {"wtrace_clear", cmd_wtrace_clear},
    {"wtrace_boot_dump", cmd_wtrace_boot_dump},
    {"wtrace_boot_summary", cmd_wtrace_boot_summary},
    {"wtrace_boot_stats", cmd_wtrace_boot_stats},
    {"wtrace_boot_reset", cmd_wtrace_boot_reset},
    {"wtrace_all_dump", cmd_wtrace_all_dump},
    {"wtrace_all_stats", cmd_wtrace_all_stats},
    {"wtrace_all_reset", cmd_wtrace_all_reset},
    {"wtrace_trans_dump", cmd_wtrace_trans_dump},
    {"wtrace_trans_stats", cmd_wtrace_trans_stats},
    {"wtrace_trans_reset", cmd_wtrace_trans_reset},
    {"call_focus_dump", cmd_call_focus_dump},
    {"call_focus_stats", cmd_call_focus_stats},
    {"call_focus_reset", cmd_call_focus_reset},
    {"mmio_dump", cmd_mmio_dump},
    {"mmio_clear", cmd_mmio_clear},
    {"rtrace_dump", cmd_rtrace_dump},
    {"rtrace_clear", cmd_rtrace_clear},
    {"rtrace_arm", cmd_rtrace_arm},
    {"rtrace_ranges", cmd_rtrace_ranges},
    {"rtrace_stats", cmd_rtrace_stats},
    {"sreg_trace_dump", na_unbuilt},
    {"sreg_trace_find", na_unbuilt},
    {"sreg_trace_stats", na_unbuilt},
    {"sreg_trace_clear", na_unbuilt},
    {"probe_trace", na_unbuilt},
    {"probe_clear", na_unbuilt},
    {"xprobe", na_unbuilt},
    {"xprobe_arm", na_unbuilt},
    {"xprobe_watch", na_unbuilt},
    {"sp_ring", na_unbuilt},
    {"disp_ring", na_unbuilt},
    {"s3_smear_watch", na_unbuilt},
    {"callret_watch", na_unbuilt},
    {"ra_load_watch", na_unbuilt},
    {"cyc_watch", na_unbuilt},
    {"cyc_watch_dump", na_unbuilt},
    {"cyc_watch_clear", na_unbuilt},
    {"pc_probe_arm", na_unbuilt},
    {"pc_probe_dump", na_unbuilt},
    {"pc_probe_clear", na_unbuilt},
    {"parity_dump", cmd_parity_dump},
    {"parity_ctl", cmd_parity_ctl},
    {"devtrace_dump", cmd_devtrace_dump},
    {"devtrace_ctl", cmd_devtrace_ctl},
    {"phase_profile", na_unbuilt},
    {"starv_ring", na_unbuilt},
    {"vsync_query_hle", na_unbuilt},
    {"phase_hot", na_unbuilt},
    {"gcp_ring", na_unbuilt},
    {"idle_skip", na_unbuilt},
    {"lockstep", na_unbuilt},
    {"lockstep_func", na_unbuilt},
    {"latency", na_unbuilt},
    {"ce_profile", na_unbuilt},
    {"host_profile", cmd_host_profile},
    {"hr_profile_dump", cmd_hr_profile_dump},
    {"hr_counters", cmd_hr_counters},
    {"host_span_ring", cmd_host_span_ring},
    {"frame_wall_ring", cmd_frame_wall_ring},
    {"data_shards", na_other},
    {"overlay_status", na_other},
    {"overlay_image", na_other},
    {"overlay_dump", na_other},
    {"overlay_loader_status", na_other},
    {"overlay_candidates", na_other},
    {"overlay_static_entries", na_other},
    {"overlay_native_ring", na_other},
    {"overlay_irq_suppress_on", na_other},
    {"overlay_irq_suppress_off", na_other},
    {"overlay_irq_ratelimit", na_other},
    {"overlay_native_event_granularity", na_other},
    {"event_ring_dump", cmd_event_ring_dump},
    {"event_ring_tail", cmd_event_ring_tail},
    {"event_ring_clear", cmd_event_ring_clear},
    {"overlay_diff_on", na_other},
    {"overlay_diff_off", na_other},
    {"overlay_shadow_dump", na_other},
    {"overlay_shadow_detail", na_other},
    {"overlay_fp_dump", na_other},
    {"overlay_native_on", na_other},
    {"overlay_native_off", na_other},
    {"overlay_native_block", na_other},
    {"overlay_cps_probe", na_other},
    {"overlay_capture_dump", na_other},
    {"autocompile_status", na_other},
    {"autocompile_run", na_other},
    {"overlay_rescan", na_other},
    {"static_call_stats", cmd_static_call_stats},
    {"direct_memory_stats", cmd_direct_memory_stats},
    {"dirty_ram_stats", cmd_dirty_ram_stats},
    {"dirty_ram_unsupported", cmd_dirty_ram_unsupported},
    {"dirty_block_log", cmd_dirty_block_log},
    {"dirty_flow_log", cmd_dirty_flow_log},
    {"dirty_insn_log", cmd_dirty_insn_log},
    {"dirty_insn_dump_file", cmd_dirty_insn_dump_file},
    {"dirty_block_dump_file", cmd_dirty_block_dump_file},
    {"dirty_insn_gate", cmd_dirty_insn_gate},
    {"insn_freeze", cmd_insn_freeze},
    {"insn_freeze_status", cmd_insn_freeze_status},
    {"insn_freeze_target", cmd_insn_freeze_target},
    {"insn_freeze_snapshot", cmd_insn_freeze_snapshot},
    {"func_override", cmd_func_override},
    {"synth_recurse", cmd_synth_recurse},
    {"fntrace_arm", cmd_fntrace_arm},
    {"fntrace_arm_clear", cmd_fntrace_arm_clear},
    {"fntrace_armed", cmd_fntrace_armed},
    {"fntrace_clear", cmd_fntrace_clear},
    {"fntrace_dump", cmd_fntrace_dump},
    {"unknown_dispatch_log", cmd_unknown_dispatch_log},
    {"dispatch_stats", cmd_dispatch_stats},
    {"segment_misses", cmd_segment_misses},
    {"dispatch_check", cmd_dispatch_check},
    {"dispatch_tail", cmd_dispatch_tail},
    {"fn_filter", cmd_fn_filter},
    {"fn_disable", cmd_fn_disable},
    {"fn_clear", cmd_fn_clear},
    {"fn_stats", cmd_fn_stats},
    {"fn_entry_dump", cmd_fn_entry_dump},
    {"fn_entry_tail", cmd_fn_entry_tail},
    {"fn_exit_dump", cmd_fn_exit_dump},
    {"ws_aspect_cone_site", na_other},
    {"ws_margin", na_other},
    {"ws_hud_mode", na_other},
    {"ws_tag_stats", na_other},
    {"ws_aspect", na_other},
    {"ws_nw", na_other},
    {"ws_backdrop_ring", na_other},
    {"ws_ui_groups", na_other},
    {"ws_backdrop_margin", na_other},
    {"ws_backdrop_stretch", na_other},
    {"ws_dbg_stretch", na_other},
    {"ws_far_threshold", na_other},
    {"ws_dome", na_other},
    {"ws_dome_probe", na_other},
    {"ws_census", na_other},
    {"brin_freshfix", na_other},
    {"geom_correction", na_unbuilt},
    {"pgxp", na_unbuilt},
    {"pgxp_tri_ring", na_unbuilt},
    {"pgxp_store_ring", na_unbuilt},
    {"pgxp_shadow", na_unbuilt},
    {"pgxp_miss_ring", na_unbuilt},
    {"nclip_stats", na_unbuilt},
    {"pgxp_hook_stats", na_unbuilt},
    {"gte_state", cmd_gte_state},
    {"gte_ring_dump", cmd_gte_ring_dump},
    {"gte_intpl_dump", cmd_gte_intpl_dump},
    {"gte_frame_stats", cmd_gte_frame_stats},
    {"gte_latch_dump", cmd_gte_latch_dump},
    {"warm_cd_route", na_cdrom},
    {"cdrom_state", na_cdrom},
    {"cdrom_sector_dump", na_cdrom},
    {"cdrom_sector_history", na_cdrom},
    {"cdrom_sector_history_clear", na_cdrom},
    {"cdrom_command_history", na_cdrom},
    {"cdrom_command_history_clear", na_cdrom},
    {"cdrom_trace_dump", na_cdrom},
    {"cdrom_trace_clear", na_cdrom},
    {"cdrom_timing_dump", na_cdrom},
    {"cd_read_log", na_cdrom},
    {"disc_tray_log", na_cdrom},
    {"disc_select", na_cdrom},
    {"cd_reinsert", na_cdrom},
    {"cdrom_instant_rate", na_cdrom},
    {"cd_overwrite", na_cdrom},
    {"cdrom_bursts", na_cdrom},
    {"cdrom_timing", na_cdrom},
    {"load_transitions", na_cdrom},
    {"sio_state", na_sio},
    {"mc_status", na_sio},
    {"card_buffer_dump", na_sio},
    {"sio_arm_audit", na_sio},
    {"sio_burst_stats", na_sio},
    {"pace_state", na_sio},
    {"chain_trace", na_sio},
    {"sio_trace", na_sio},
    {"sio_trace_window", na_sio},
    {"sio_pc_trace", na_sio},
    {"sio_pc_window", na_sio},
    {"sio_ctrl_reg_trace", na_sio},
    {"sio_ctrl_reg_window", na_sio},
    {"sio_ctrl_reg_clear", na_sio},
    {"card_trace_dump", na_sio},
    {"card_txn_dump", na_sio},
    {"card_read_summary", na_sio},
    {"card_read_summary_reset", na_sio},
    {"card_data_writes", na_sio},
    {"card_data_writes_reset", na_sio},
    {"sio_irq_dump", na_sio},
    {"sio_irq_window", na_sio},
    {"card_handoff", na_sio},
    {"card_mgr_trace", na_sio},
    {"card_mgr_clear", na_sio},
    {"irq_state", cmd_irq_state},
    {"vblank_rate", cmd_vblank_rate},
    {"cycles_to_next_event", cmd_cycles_to_next_event},
    {"timers_state", cmd_timers_state},
    {"dma_state", cmd_dma_state},
    {"dma_trace_dump", cmd_dma_trace_dump},
    {"dma_trace_clear", cmd_dma_trace_clear},
    {"dma_cdrom_history", cmd_dma_cdrom_history},
    {"imask_trace", cmd_imask_trace},
    {"d44_ring", cmd_d44_ring},
    {"irqctx_ring", cmd_irqctx_ring},
    {"irq_exc_stats", cmd_irq_exc_stats},
    {"dma_hold_stats", cmd_dma_hold_stats},
    {"dma_hold_ring", cmd_dma_hold_ring},
    {"spu_status", na_spu},
    {"spu_voices", na_spu},
    {"spu_ram", na_spu},
    {"spu_events", na_spu},
    {"spu_events_reset", na_spu},
    {"audio_stats", na_spu},
    {"audio_wav", na_spu},
    {"audio_events", na_spu},
    {"mdec_state", cmd_mdec_state},
    {"mdec_trace", cmd_mdec_trace},
    {"fmv_state", na_unbuilt},
    {"mdec_trace_clear", cmd_mdec_trace_clear},
    {"stack_profile", na_kernel},
    {"kernel_bless", na_kernel},
    {"bioscall_dump", na_kernel},
    {"guest_tty_dump", na_kernel},
    {"bios_info", na_kernel},
    {"hle_dump", na_kernel},
    {"evcb_snapshot", na_kernel},
    {"evcb_walk_dump", na_kernel},
    {"evcb_walk_stats", na_kernel},
    {"freeze_check", na_kernel},
    {"a0_history", na_kernel},
    {"c0_history", na_kernel},
    {nullptr, nullptr},
};

}  // namespace

extern "C" const DebugCommand* debug_command_table(void) { return s_commands; }

extern "C" size_t debug_command_count(void) { return sizeof s_commands / sizeof s_commands[0] - 1; }

extern "C" void debug_command_dispatch(const char* name, uint32_t id, const char* line) {
    for (const DebugCommand* c = s_commands; c->name; ++c) {
        if (std::strcmp(c->name, name) == 0) {
            c->handler(id, line);
            return;
        }
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"unknown command\"}", static_cast<int>(id));
}
