// The command table: every command name of the debug server and its handler,
// looked up by exact, case-sensitive name in table order.
#include "debug/commands/debug_commands.h"

#include "config/game_options.h"
#include "debug/debug_server.h"

#include <cstring>
#include <string>

void cmd_call_focus_dump(uint32_t id, const char* line);
void cmd_host_osd_shot(uint32_t id, const char* line);
void cmd_present_shot(uint32_t id, const char* line);
void cmd_present_shot_seq(uint32_t id, const char* line);
void cmd_display_timing(uint32_t id, const char* line);
void cmd_dynres(uint32_t id, const char* line);
void cmd_dynres_force(uint32_t id, const char* line);
void cmd_scanline(uint32_t id, const char* line);
void cmd_screenshot_hires(uint32_t id, const char* line);
void cmd_display_ring_aux(uint32_t id, const char* line);
void cmd_display_ring_get(uint32_t id, const char* line);
void cmd_display_ring_stats(uint32_t id, const char* line);
void cmd_accurate_blending(uint32_t id, const char* line);
void cmd_bloom(uint32_t id, const char* line);
void cmd_fmv_chroma(uint32_t id, const char* line);
void cmd_gl_wide_fast(uint32_t id, const char* line);
void cmd_gl_ws_ablate(uint32_t id, const char* line);
void cmd_post_aa(uint32_t id, const char* line);
void cmd_render_thread(uint32_t id, const char* line);
void cmd_texture_filter(uint32_t id, const char* line);
void cmd_texture_lod(uint32_t id, const char* line);
void cmd_batch_sites(uint32_t id, const char* line);
void cmd_dump_buffer(uint32_t id, const char* line);
void cmd_dynres_check(uint32_t id, const char* line);
void cmd_openxr_stats(uint32_t id, const char* line);
void cmd_openxr_views(uint32_t id, const char* line);
void cmd_openxr_control(uint32_t id, const char* line);
void cmd_openxr_input(uint32_t id, const char* line);
void cmd_openxr_hands(uint32_t id, const char* line);
void cmd_frame_gen(uint32_t id, const char* line);
void cmd_gl_coh_ring(uint32_t id, const char* line);
void cmd_gl_fbo_peek(uint32_t id, const char* line);
void cmd_gl_interp(uint32_t id, const char* line);
void cmd_gl_present_ring(uint32_t id, const char* line);
void cmd_gl_vram_diff(uint32_t id, const char* line);
void cmd_gl_work(uint32_t id, const char* line);
void cmd_gpu_frame_dump(uint32_t id, const char* line);
void cmd_gpu_opcodes(uint32_t id, const char* line);
void cmd_gpu_ring_stats(uint32_t id, const char* line);
void cmd_gpu_timeline(uint32_t id, const char* line);
void cmd_hd_textures(uint32_t id, const char* line);
void cmd_hd_uploads(uint32_t id, const char* line);
void cmd_present_ring(uint32_t id, const char* line);
void cmd_screenshot(uint32_t id, const char* line);
void cmd_screenshot_file(uint32_t id, const char* line);
void cmd_vk_perf(uint32_t id, const char* line);
void cmd_wide_shot(uint32_t id, const char* line);
void cmd_wide_full(uint32_t id, const char* line);
void cmd_screenshot_wide_hires(uint32_t id, const char* line);
void cmd_video_info(uint32_t id, const char* line);
void cmd_video_set(uint32_t id, const char* line);
void cmd_display_aspect(uint32_t id, const char* line);
void cmd_gpu_state(uint32_t id, const char* line);
void cmd_gp1_dump(uint32_t id, const char* line);
void cmd_frame_fingerprint(uint32_t id, const char* line);
void cmd_render_pass_stats(uint32_t id, const char* line);
void cmd_render_pass_refuse(uint32_t id, const char* line);
void cmd_render_pass_dump(uint32_t id, const char* line);
void cmd_stereo_dump(uint32_t id, const char* line);
void cmd_stereo_stats(uint32_t id, const char* line);
void cmd_dithering(uint32_t id, const char* line);
void cmd_gl_texwin_batch(uint32_t id, const char* line);
void cmd_post_shader(uint32_t id, const char* line);
void cmd_perf(uint32_t id, const char* line);
void cmd_frame_perf(uint32_t id, const char* line);
void cmd_vram_peek(uint32_t id, const char* line);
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
void cmd_ws_aspect(uint32_t id, const char* line);
void cmd_ws_aspect_cone_site(uint32_t id, const char* line);
void cmd_ws_backdrop_margin(uint32_t id, const char* line);
void cmd_ws_backdrop_ring(uint32_t id, const char* line);
void cmd_ws_census(uint32_t id, const char* line);
void cmd_ws_margin(uint32_t id, const char* line);
void cmd_brin_freshfix(uint32_t id, const char* line);
void cmd_ws_ui_groups(uint32_t id, const char* line);
void cmd_ws_hud_mode(uint32_t id, const char* line);
void cmd_ws_nw(uint32_t id, const char* line);
void cmd_ws_tag_stats(uint32_t id, const char* line);
void cmd_ws_backdrop_stretch(uint32_t id, const char* line);
void cmd_ws_dbg_stretch(uint32_t id, const char* line);
void cmd_ws_far_threshold(uint32_t id, const char* line);
void cmd_ws_dome(uint32_t id, const char* line);
void cmd_ws_dome_probe(uint32_t id, const char* line);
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

void cmd_sio_state(uint32_t id, const char* line);
void cmd_mc_status(uint32_t id, const char* line);
void cmd_card_buffer_dump(uint32_t id, const char* line);
void cmd_sio_arm_audit(uint32_t id, const char* line);
void cmd_sio_burst_stats(uint32_t id, const char* line);
void cmd_pace_state(uint32_t id, const char* line);
void cmd_chain_trace(uint32_t id, const char* line);
void cmd_sio_trace(uint32_t id, const char* line);
void cmd_sio_trace_window(uint32_t id, const char* line);
void cmd_sio_pc_trace(uint32_t id, const char* line);
void cmd_sio_pc_window(uint32_t id, const char* line);
void cmd_sio_ctrl_reg_trace(uint32_t id, const char* line);
void cmd_sio_ctrl_reg_window(uint32_t id, const char* line);
void cmd_sio_ctrl_reg_clear(uint32_t id, const char* line);
void cmd_card_trace_dump(uint32_t id, const char* line);
void cmd_card_txn_dump(uint32_t id, const char* line);
void cmd_card_read_summary(uint32_t id, const char* line);
void cmd_card_read_summary_reset(uint32_t id, const char* line);
void cmd_card_data_writes(uint32_t id, const char* line);
void cmd_card_data_writes_reset(uint32_t id, const char* line);
void cmd_sio_irq_dump(uint32_t id, const char* line);
void cmd_sio_irq_window(uint32_t id, const char* line);
void cmd_card_handoff(uint32_t id, const char* line);
void cmd_card_mgr_trace(uint32_t id, const char* line);
void cmd_card_mgr_clear(uint32_t id, const char* line);
void cmd_warm_cd_route(uint32_t id, const char* line);
void cmd_cdrom_state(uint32_t id, const char* line);
void cmd_cdrom_sector_dump(uint32_t id, const char* line);
void cmd_cdrom_sector_history(uint32_t id, const char* line);
void cmd_cdrom_sector_history_clear(uint32_t id, const char* line);
void cmd_cdrom_command_history(uint32_t id, const char* line);
void cmd_cdrom_command_history_clear(uint32_t id, const char* line);
void cmd_cdrom_trace_dump(uint32_t id, const char* line);
void cmd_cdrom_trace_clear(uint32_t id, const char* line);
void cmd_cdrom_timing_dump(uint32_t id, const char* line);
void cmd_cd_read_log(uint32_t id, const char* line);
void cmd_disc_select(uint32_t id, const char* line);
void cmd_disc_tray_log(uint32_t id, const char* line);
void cmd_cd_reinsert(uint32_t id, const char* line);
void cmd_cdrom_instant_rate(uint32_t id, const char* line);
void cmd_cd_overwrite(uint32_t id, const char* line);
void cmd_cdrom_bursts(uint32_t id, const char* line);
void cmd_cdrom_timing(uint32_t id, const char* line);
void cmd_spu_status(uint32_t id, const char* line);
void cmd_spu_voices(uint32_t id, const char* line);
void cmd_spu_ram(uint32_t id, const char* line);
void cmd_spu_events(uint32_t id, const char* line);
void cmd_spu_events_reset(uint32_t id, const char* line);
void cmd_audio_stats(uint32_t id, const char* line);
void cmd_audio_wav(uint32_t id, const char* line);
void cmd_audio_events(uint32_t id, const char* line);
void cmd_fmv_state(uint32_t id, const char* line);
void cmd_debug_key(uint32_t id, const char* line);
void cmd_host_pause(uint32_t id, const char* line);
void cmd_host_key(uint32_t id, const char* line);
void cmd_host_button(uint32_t id, const char* line);
void cmd_host_mouse(uint32_t id, const char* line);
void cmd_set_input(uint32_t id, const char* line);
void cmd_press(uint32_t id, const char* line);
void cmd_pad_status(uint32_t id, const char* line);
void cmd_clear_input(uint32_t id, const char* line);
void cmd_input_route_clear(uint32_t id, const char* line);
void cmd_input_route_append(uint32_t id, const char* line);
void cmd_input_route_start(uint32_t id, const char* line);
void cmd_input_route_stop(uint32_t id, const char* line);
void cmd_input_route_status(uint32_t id, const char* line);
void cmd_phase_profile(uint32_t id, const char* line);
void cmd_starv_ring(uint32_t id, const char* line);
void cmd_vsync_query_hle(uint32_t id, const char* line);
void cmd_phase_hot(uint32_t id, const char* line);
void cmd_gcp_ring(uint32_t id, const char* line);
void cmd_idle_skip(uint32_t id, const char* line);
void cmd_latency(uint32_t id, const char* line);
void cmd_ce_profile(uint32_t id, const char* line);
void cmd_kernel_bless(uint32_t id, const char* line);
void cmd_bioscall_dump(uint32_t id, const char* line);
void cmd_guest_tty_dump(uint32_t id, const char* line);
void cmd_bios_info(uint32_t id, const char* line);
void cmd_hle_dump(uint32_t id, const char* line);
void cmd_evcb_snapshot(uint32_t id, const char* line);
void cmd_evcb_walk_dump(uint32_t id, const char* line);
void cmd_evcb_walk_stats(uint32_t id, const char* line);
void cmd_freeze_check(uint32_t id, const char* line);
void cmd_sreg_trace_dump(uint32_t id, const char* line);
void cmd_sreg_trace_find(uint32_t id, const char* line);
void cmd_sreg_trace_stats(uint32_t id, const char* line);
void cmd_sreg_trace_clear(uint32_t id, const char* line);
void cmd_probe_trace(uint32_t id, const char* line);
void cmd_probe_clear(uint32_t id, const char* line);
void cmd_sp_ring(uint32_t id, const char* line);
void cmd_disp_ring(uint32_t id, const char* line);
void cmd_s3_smear_watch(uint32_t id, const char* line);
void cmd_callret_watch(uint32_t id, const char* line);
void cmd_ra_load_watch(uint32_t id, const char* line);
void cmd_cyc_watch(uint32_t id, const char* line);
void cmd_cyc_watch_dump(uint32_t id, const char* line);
void cmd_cyc_watch_clear(uint32_t id, const char* line);
void cmd_pc_probe_arm(uint32_t id, const char* line);
void cmd_pc_probe_dump(uint32_t id, const char* line);
void cmd_pc_probe_clear(uint32_t id, const char* line);
void cmd_geom_correction(uint32_t id, const char* line);
void cmd_pgxp(uint32_t id, const char* line);
void cmd_pgxp_tri_ring(uint32_t id, const char* line);
void cmd_pgxp_store_ring(uint32_t id, const char* line);
void cmd_pgxp_shadow(uint32_t id, const char* line);
void cmd_pgxp_miss_ring(uint32_t id, const char* line);
void cmd_nclip_stats(uint32_t id, const char* line);
void cmd_pgxp_hook_stats(uint32_t id, const char* line);
void cmd_savestate(uint32_t id, const char* line);
void cmd_rewind_status(uint32_t id, const char* line);
void cmd_snapshot_status(uint32_t id, const char* line);
void cmd_turbo(uint32_t id, const char* line);
void cmd_turbo_state(uint32_t id, const char* line);
void cmd_turbo_audio_sink(uint32_t id, const char* line);
void cmd_turbo_loads(uint32_t id, const char* line);
void cmd_load_transitions(uint32_t id, const char* line);
void cmd_stack_profile(uint32_t id, const char* line);
void cmd_host_launch_timings(uint32_t id, const char* line);
void cmd_runtime_menu(uint32_t id, const char* line);
void cmd_menu_host(uint32_t id, const char* line);
void cmd_overlay_loader_status(uint32_t id, const char* line);
void cmd_overlay_candidates(uint32_t id, const char* line);
void cmd_overlay_native_ring(uint32_t id, const char* line);
void cmd_overlay_shadow_dump(uint32_t id, const char* line);
void cmd_overlay_shadow_detail(uint32_t id, const char* line);
void cmd_overlay_native_on(uint32_t id, const char* line);
void cmd_overlay_native_off(uint32_t id, const char* line);
void cmd_overlay_diff_on(uint32_t id, const char* line);
void cmd_overlay_diff_off(uint32_t id, const char* line);
void cmd_overlay_native_block(uint32_t id, const char* line);
void cmd_overlay_cps_probe(uint32_t id, const char* line);
void cmd_overlay_fp_dump(uint32_t id, const char* line);
void cmd_overlay_irq_suppress_on(uint32_t id, const char* line);
void cmd_overlay_irq_ratelimit(uint32_t id, const char* line);
void cmd_overlay_irq_suppress_off(uint32_t id, const char* line);
void cmd_overlay_native_event_granularity(uint32_t id, const char* line);
void cmd_overlay_static_entries(uint32_t id, const char* line);
void cmd_overlay_rescan(uint32_t id, const char* line);
void cmd_overlay_capture_dump(uint32_t id, const char* line);
void cmd_autocompile_status(uint32_t id, const char* line);
void cmd_autocompile_run(uint32_t id, const char* line);
void cmd_data_shards(uint32_t id, const char* line);
void cmd_overlay_status(uint32_t id, const char* line);
void cmd_overlay_image(uint32_t id, const char* line);
void cmd_present_image_ring_stats(uint32_t id, const char* line);
void cmd_present_image_ring_get(uint32_t id, const char* line);
void cmd_fmv_hd(uint32_t id, const char* line);
void cmd_overlay_dump(uint32_t id, const char* line);
void cmd_a0_history(uint32_t id, const char* line);
void cmd_c0_history(uint32_t id, const char* line);
void cmd_window_size(uint32_t id, const char* line);
void cmd_mod_cmd(uint32_t id, const char* line);
void cmd_mod_counters(uint32_t id, const char* line);
void cmd_resident_status(uint32_t id, const char* line);
void cmd_resident_events(uint32_t id, const char* line);
void cmd_xlate(uint32_t id, const char* line);
void cmd_savestate_status(uint32_t id, const char* line);
void cmd_netplay_status(uint32_t id, const char* line);
void cmd_capture_quads(uint32_t id, const char* line);
void cmd_get_quads(uint32_t id, const char* line);
void cmd_xprobe(uint32_t id, const char* line);
void cmd_xprobe_arm(uint32_t id, const char* line);
void cmd_xprobe_watch(uint32_t id, const char* line);
void cmd_lockstep(uint32_t id, const char* line);
void cmd_lockstep_func(uint32_t id, const char* line);
void cmd_frame_trace(uint32_t id, const char* line);

namespace {

// The per-game options table as armed at start and its current values.
void cmd_game_options(uint32_t id, const char*) {
    std::string json(1024, '\0');
    int n = game_options_debug_json(json.data(), json.size());
    if (n >= static_cast<int>(json.size())) {
        json.assign(static_cast<size_t>(n) + 1, '\0');
        n = game_options_debug_json(json.data(), json.size());
    }
    json.resize(static_cast<size_t>(n));
    const std::string line = "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"go\":" + json + "}";
    debug_server_send_line(line.c_str());
}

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
    {"debug_key", cmd_debug_key},
    {"host_pause", cmd_host_pause},
    {"host_key", cmd_host_key},
    {"host_button", cmd_host_button},
    {"host_mouse", cmd_host_mouse},
    {"set_input", cmd_set_input},
    {"press", cmd_press},
    {"pad_status", cmd_pad_status},
    {"clear_input", cmd_clear_input},
    {"input_route_clear", cmd_input_route_clear},
    {"input_route_append", cmd_input_route_append},
    {"input_route_start", cmd_input_route_start},
    {"input_route_stop", cmd_input_route_stop},
    {"input_route_status", cmd_input_route_status},
    {"xlate", cmd_xlate},
    {"game_options", cmd_game_options},
    {"mod_counters", cmd_mod_counters},
    {"mod_cmd", cmd_mod_cmd},
    {"host_launch_timings", cmd_host_launch_timings},
    {"resident_status", cmd_resident_status},
    {"netplay_status", cmd_netplay_status},
    {"resident_events", cmd_resident_events},
    {"window_size", cmd_window_size},
    {"menu_host", cmd_menu_host},
    {"rewind_status", cmd_rewind_status},
    {"savestate", cmd_savestate},
    {"savestate_status", cmd_savestate_status},
    {"snapshot_status", cmd_snapshot_status},
    {"turbo", cmd_turbo},
    {"turbo_state", cmd_turbo_state},
    {"runtime_menu", cmd_runtime_menu},
    {"turbo_loads", cmd_turbo_loads},
    {"turbo_audio_sink", cmd_turbo_audio_sink},
    {"capture_mark", cmd_capture_mark},
    {"capture_quads", cmd_capture_quads},
    {"get_quads", cmd_get_quads},
    {"restore_trace", cmd_restore_trace},
    {"restore_trace_window", cmd_restore_trace_window},
    {"restore_trace_clear", cmd_restore_trace_clear},
    {"thread_trace", cmd_thread_trace},
    {"thread_trace_clear", cmd_thread_trace_clear},
    {"thread_ctx_ring", cmd_thread_ctx_ring},
    {"frame_trace", cmd_frame_trace},
    {"frame_fingerprint", cmd_frame_fingerprint},
    {"gpu_state", cmd_gpu_state},
    {"vram_peek", cmd_vram_peek},
    {"gpu_timeline", cmd_gpu_timeline},
    {"batch_sites", cmd_batch_sites},
    {"gl_fbo_peek", cmd_gl_fbo_peek},
    {"gl_vram_diff", cmd_gl_vram_diff},
    {"gl_work", cmd_gl_work},
    {"gp1_dump", cmd_gp1_dump},
    {"gpu_opcodes", cmd_gpu_opcodes},
    {"gpu_ring_stats", cmd_gpu_ring_stats},
    {"gpu_frame_dump", cmd_gpu_frame_dump},
    {"present_image_ring_stats", cmd_present_image_ring_stats},
    {"present_image_ring_get", cmd_present_image_ring_get},
    {"screenshot", cmd_screenshot},
    {"screenshot_file", cmd_screenshot_file},
    {"screenshot_hires", cmd_screenshot_hires},
    {"present_shot", cmd_present_shot},
    {"present_shot_seq", cmd_present_shot_seq},
    {"host_osd_shot", cmd_host_osd_shot},
    {"display_ring_get", cmd_display_ring_get},
    {"display_ring_aux", cmd_display_ring_aux},
    {"display_ring_stats", cmd_display_ring_stats},
    {"dump_buffer", cmd_dump_buffer},
    {"wide_full", cmd_wide_full},
    {"screenshot_wide_hires", cmd_screenshot_wide_hires},
    {"wide_shot", cmd_wide_shot},
    {"vk_perf", cmd_vk_perf},
    {"render_thread", cmd_render_thread},
    {"frame_gen", cmd_frame_gen},
    {"display_aspect", cmd_display_aspect},
    {"perf", cmd_perf},
    {"hd_uploads", cmd_hd_uploads},
    {"fmv_hd", cmd_fmv_hd},
    {"scanline", cmd_scanline},
    {"frame_perf", cmd_frame_perf},
    {"post_aa", cmd_post_aa},
    {"post_shader", cmd_post_shader},
    {"fmv_chroma", cmd_fmv_chroma},
    {"texture_lod", cmd_texture_lod},
    {"accurate_blending", cmd_accurate_blending},
    {"texture_filter", cmd_texture_filter},
    {"bloom", cmd_bloom},
    {"dithering", cmd_dithering},
    {"gl_ws_ablate", cmd_gl_ws_ablate},
    {"gl_interp", cmd_gl_interp},
    {"gl_wide_fast", cmd_gl_wide_fast},
    {"gl_texwin_batch", cmd_gl_texwin_batch},
    {"video_info", cmd_video_info},
    {"video_set", cmd_video_set},
    {"display_timing", cmd_display_timing},
    {"hd_textures", cmd_hd_textures},
    {"dynres", cmd_dynres},
    {"dynres_force", cmd_dynres_force},
    {"dynres_check", cmd_dynres_check},
    {"render_pass_stats", cmd_render_pass_stats},
    {"openxr_stats", cmd_openxr_stats},
    {"openxr_views", cmd_openxr_views},
    {"openxr_control", cmd_openxr_control},
    {"openxr_input", cmd_openxr_input},
    {"openxr_hands", cmd_openxr_hands},
    {"stereo_stats", cmd_stereo_stats},
    {"stereo_dump", cmd_stereo_dump},
    {"render_pass_dump", cmd_render_pass_dump},
    {"render_pass_refuse", cmd_render_pass_refuse},
    {"gl_coh_ring", cmd_gl_coh_ring},
    {"gl_present_ring", cmd_gl_present_ring},
    {"present_ring", cmd_present_ring},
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
    {"sreg_trace_dump", cmd_sreg_trace_dump},
    {"sreg_trace_find", cmd_sreg_trace_find},
    {"sreg_trace_stats", cmd_sreg_trace_stats},
    {"sreg_trace_clear", cmd_sreg_trace_clear},
    {"probe_trace", cmd_probe_trace},
    {"probe_clear", cmd_probe_clear},
    {"xprobe", cmd_xprobe},
    {"xprobe_arm", cmd_xprobe_arm},
    {"xprobe_watch", cmd_xprobe_watch},
    {"sp_ring", cmd_sp_ring},
    {"disp_ring", cmd_disp_ring},
    {"s3_smear_watch", cmd_s3_smear_watch},
    {"callret_watch", cmd_callret_watch},
    {"ra_load_watch", cmd_ra_load_watch},
    {"cyc_watch", cmd_cyc_watch},
    {"cyc_watch_dump", cmd_cyc_watch_dump},
    {"cyc_watch_clear", cmd_cyc_watch_clear},
    {"pc_probe_arm", cmd_pc_probe_arm},
    {"pc_probe_dump", cmd_pc_probe_dump},
    {"pc_probe_clear", cmd_pc_probe_clear},
    {"parity_dump", cmd_parity_dump},
    {"parity_ctl", cmd_parity_ctl},
    {"devtrace_dump", cmd_devtrace_dump},
    {"devtrace_ctl", cmd_devtrace_ctl},
    {"phase_profile", cmd_phase_profile},
    {"starv_ring", cmd_starv_ring},
    {"vsync_query_hle", cmd_vsync_query_hle},
    {"phase_hot", cmd_phase_hot},
    {"gcp_ring", cmd_gcp_ring},
    {"idle_skip", cmd_idle_skip},
    {"lockstep", cmd_lockstep},
    {"lockstep_func", cmd_lockstep_func},
    {"latency", cmd_latency},
    {"ce_profile", cmd_ce_profile},
    {"host_profile", cmd_host_profile},
    {"hr_profile_dump", cmd_hr_profile_dump},
    {"hr_counters", cmd_hr_counters},
    {"host_span_ring", cmd_host_span_ring},
    {"frame_wall_ring", cmd_frame_wall_ring},
    {"data_shards", cmd_data_shards},
    {"overlay_status", cmd_overlay_status},
    {"overlay_image", cmd_overlay_image},
    {"overlay_dump", cmd_overlay_dump},
    {"overlay_loader_status", cmd_overlay_loader_status},
    {"overlay_candidates", cmd_overlay_candidates},
    {"overlay_static_entries", cmd_overlay_static_entries},
    {"overlay_native_ring", cmd_overlay_native_ring},
    {"overlay_irq_suppress_on", cmd_overlay_irq_suppress_on},
    {"overlay_irq_suppress_off", cmd_overlay_irq_suppress_off},
    {"overlay_irq_ratelimit", cmd_overlay_irq_ratelimit},
    {"overlay_native_event_granularity", cmd_overlay_native_event_granularity},
    {"event_ring_dump", cmd_event_ring_dump},
    {"event_ring_tail", cmd_event_ring_tail},
    {"event_ring_clear", cmd_event_ring_clear},
    {"overlay_diff_on", cmd_overlay_diff_on},
    {"overlay_diff_off", cmd_overlay_diff_off},
    {"overlay_shadow_dump", cmd_overlay_shadow_dump},
    {"overlay_shadow_detail", cmd_overlay_shadow_detail},
    {"overlay_fp_dump", cmd_overlay_fp_dump},
    {"overlay_native_on", cmd_overlay_native_on},
    {"overlay_native_off", cmd_overlay_native_off},
    {"overlay_native_block", cmd_overlay_native_block},
    {"overlay_cps_probe", cmd_overlay_cps_probe},
    {"overlay_capture_dump", cmd_overlay_capture_dump},
    {"autocompile_status", cmd_autocompile_status},
    {"autocompile_run", cmd_autocompile_run},
    {"overlay_rescan", cmd_overlay_rescan},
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
    {"ws_aspect_cone_site", cmd_ws_aspect_cone_site},
    {"ws_margin", cmd_ws_margin},
    {"ws_hud_mode", cmd_ws_hud_mode},
    {"ws_tag_stats", cmd_ws_tag_stats},
    {"ws_aspect", cmd_ws_aspect},
    {"ws_nw", cmd_ws_nw},
    {"ws_backdrop_ring", cmd_ws_backdrop_ring},
    {"ws_ui_groups", cmd_ws_ui_groups},
    {"ws_backdrop_margin", cmd_ws_backdrop_margin},
    {"ws_backdrop_stretch", cmd_ws_backdrop_stretch},
    {"ws_dbg_stretch", cmd_ws_dbg_stretch},
    {"ws_far_threshold", cmd_ws_far_threshold},
    {"ws_dome", cmd_ws_dome},
    {"ws_dome_probe", cmd_ws_dome_probe},
    {"ws_census", cmd_ws_census},
    {"brin_freshfix", cmd_brin_freshfix},
    {"geom_correction", cmd_geom_correction},
    {"pgxp", cmd_pgxp},
    {"pgxp_tri_ring", cmd_pgxp_tri_ring},
    {"pgxp_store_ring", cmd_pgxp_store_ring},
    {"pgxp_shadow", cmd_pgxp_shadow},
    {"pgxp_miss_ring", cmd_pgxp_miss_ring},
    {"nclip_stats", cmd_nclip_stats},
    {"pgxp_hook_stats", cmd_pgxp_hook_stats},
    {"gte_state", cmd_gte_state},
    {"gte_ring_dump", cmd_gte_ring_dump},
    {"gte_intpl_dump", cmd_gte_intpl_dump},
    {"gte_frame_stats", cmd_gte_frame_stats},
    {"gte_latch_dump", cmd_gte_latch_dump},
    {"warm_cd_route", cmd_warm_cd_route},
    {"cdrom_state", cmd_cdrom_state},
    {"cdrom_sector_dump", cmd_cdrom_sector_dump},
    {"cdrom_sector_history", cmd_cdrom_sector_history},
    {"cdrom_sector_history_clear", cmd_cdrom_sector_history_clear},
    {"cdrom_command_history", cmd_cdrom_command_history},
    {"cdrom_command_history_clear", cmd_cdrom_command_history_clear},
    {"cdrom_trace_dump", cmd_cdrom_trace_dump},
    {"cdrom_trace_clear", cmd_cdrom_trace_clear},
    {"cdrom_timing_dump", cmd_cdrom_timing_dump},
    {"cd_read_log", cmd_cd_read_log},
    {"disc_tray_log", cmd_disc_tray_log},
    {"disc_select", cmd_disc_select},
    {"cd_reinsert", cmd_cd_reinsert},
    {"cdrom_instant_rate", cmd_cdrom_instant_rate},
    {"cd_overwrite", cmd_cd_overwrite},
    {"cdrom_bursts", cmd_cdrom_bursts},
    {"cdrom_timing", cmd_cdrom_timing},
    {"load_transitions", cmd_load_transitions},
    {"sio_state", cmd_sio_state},
    {"mc_status", cmd_mc_status},
    {"card_buffer_dump", cmd_card_buffer_dump},
    {"sio_arm_audit", cmd_sio_arm_audit},
    {"sio_burst_stats", cmd_sio_burst_stats},
    {"pace_state", cmd_pace_state},
    {"chain_trace", cmd_chain_trace},
    {"sio_trace", cmd_sio_trace},
    {"sio_trace_window", cmd_sio_trace_window},
    {"sio_pc_trace", cmd_sio_pc_trace},
    {"sio_pc_window", cmd_sio_pc_window},
    {"sio_ctrl_reg_trace", cmd_sio_ctrl_reg_trace},
    {"sio_ctrl_reg_window", cmd_sio_ctrl_reg_window},
    {"sio_ctrl_reg_clear", cmd_sio_ctrl_reg_clear},
    {"card_trace_dump", cmd_card_trace_dump},
    {"card_txn_dump", cmd_card_txn_dump},
    {"card_read_summary", cmd_card_read_summary},
    {"card_read_summary_reset", cmd_card_read_summary_reset},
    {"card_data_writes", cmd_card_data_writes},
    {"card_data_writes_reset", cmd_card_data_writes_reset},
    {"sio_irq_dump", cmd_sio_irq_dump},
    {"sio_irq_window", cmd_sio_irq_window},
    {"card_handoff", cmd_card_handoff},
    {"card_mgr_trace", cmd_card_mgr_trace},
    {"card_mgr_clear", cmd_card_mgr_clear},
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
    {"spu_status", cmd_spu_status},
    {"spu_voices", cmd_spu_voices},
    {"spu_ram", cmd_spu_ram},
    {"spu_events", cmd_spu_events},
    {"spu_events_reset", cmd_spu_events_reset},
    {"audio_stats", cmd_audio_stats},
    {"audio_wav", cmd_audio_wav},
    {"audio_events", cmd_audio_events},
    {"mdec_state", cmd_mdec_state},
    {"mdec_trace", cmd_mdec_trace},
    {"fmv_state", cmd_fmv_state},
    {"mdec_trace_clear", cmd_mdec_trace_clear},
    {"stack_profile", cmd_stack_profile},
    {"kernel_bless", cmd_kernel_bless},
    {"bioscall_dump", cmd_bioscall_dump},
    {"guest_tty_dump", cmd_guest_tty_dump},
    {"bios_info", cmd_bios_info},
    {"hle_dump", cmd_hle_dump},
    {"evcb_snapshot", cmd_evcb_snapshot},
    {"evcb_walk_dump", cmd_evcb_walk_dump},
    {"evcb_walk_stats", cmd_evcb_walk_stats},
    {"freeze_check", cmd_freeze_check},
    {"a0_history", cmd_a0_history},
    {"c0_history", cmd_c0_history},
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
