// Sound processor, audio path and movie-skip commands. The sound and audio
// commands report failures under "error" like every other command, and under
// "err" as well, the key their older clients read.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/host_controls.h"
#include "debug/reply_text.h"
#include "psx_irq.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio_pads.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using ull = unsigned long long;


void reply_err(uint32_t id, const char* text) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"%s\",\"err\":\"%s\"}", static_cast<int>(id), text,
                          text);
}

const char* spu_event_name(uint8_t kind) {
    static const char* const kNames[] = {"?", "KEYON", "KEYOFF", "END_STOP", "END_LOOP", "IRQ"};
    return kind >= 1 && kind <= 5 ? kNames[kind] : "?";
}

const char* audio_event_name(uint16_t kind) {
    static const char* const kNames[] = {"?",      "REG",     "RENDER", "SKIP", "UNDERRUN", "MUTE",
                                         "UNMUTE", "CD_PUSH", "DMA",    "XA_ZERO", "SINK_DROP"};
    return kind >= 1 && kind <= 10 ? kNames[kind] : "?";
}

// These replies answer "alloc" under "err", as their clients read it, when
// their memory cannot be had.
void send_or_alloc(uint32_t id, const ReplyText& r) {
    if (r.failed()) return reply_err(id, "alloc");
    r.send();
}

template <typename Body>
void answer_alloc_failure(uint32_t id, Body body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        reply_err(id, "alloc");
    }
}

}  // namespace

void cmd_spu_status(uint32_t id, const char*) {
    SpuDebugInfo d{};
    spu_debug_info(&d);
    SpuGlobalState g{};
    spu_get_global_state(&g);
    ReplyText(id)
        .add(",\"ctrl\":\"0x%04X\",\"active_mask\":\"0x%06X\",\"main_l\":%d,\"main_r\":%d,\"cd_l\":%d,\"cd_r\":%d,"
             "\"key_on_count\":%u,\"render_frames\":%llu,\"nonzero_frames\":%llu,\"render_blocks\":%llu,"
             "\"sample_queries\":%llu,\"sample_checks\":%llu,\"sample_pumps\":%llu,\"last_peak\":%d,\"peak\":%d,"
             "\"cd_frames\":%u,\"cd_push_frames\":%llu,\"cd_overflow_frames\":%llu,\"cd_underflow_frames\":%llu,",
             d.spucnt & 0xFFFFu, d.active_mask & 0xFFFFFFu, d.main_l, d.main_r, static_cast<int16_t>(d.cd_l),
             static_cast<int16_t>(d.cd_r), d.key_on_count, (ull)d.render_frames, (ull)d.nonzero_frames,
             (ull)g_spu_render_blocks, (ull)g_spu_sample_deadline_queries, (ull)g_spu_sample_service_checks,
             (ull)g_spu_sample_service_pumps, static_cast<int32_t>(d.last_peak), static_cast<int32_t>(d.peak),
             d.cd_frames, (ull)d.cd_push_frames, (ull)d.cd_overflow_frames, (ull)d.cd_underflow_frames)
        .add("\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"endx\":\"0x%06X\",\"irq_flag\":%u,"
             "\"irq_addr\":\"0x%05X\",\"reverb_on\":%u,\"reverb_mbase\":\"0x%05X\",\"reverb_cur\":\"0x%05X\","
             "\"capture_pos\":\"0x%03X\",\"noise_lfsr\":\"0x%04X\",\"sweep_l_mask\":\"0x%06X\","
             "\"sweep_r_mask\":\"0x%06X\",\"sweep_main\":%u}",
             g.pmon & 0xFFFFFFu, g.non & 0xFFFFFFu, g.eon & 0xFFFFFFu, g.endx & 0xFFFFFFu, g.irq_flag,
             g.irq_addr & 0xFFFFFu, g.reverb_on, g.reverb_mbase & 0xFFFFFu, g.reverb_cur & 0xFFFFFu,
             g.capture_pos & 0xFFFu, g.noise_lfsr, g.sweep_l_mask & 0xFFFFFFu, g.sweep_r_mask & 0xFFFFFFu,
             g.sweep_main)
        .send();
}

static void spu_voices_reply(uint32_t id, const char*) {
    SpuGlobalState g{};
    spu_get_global_state(&g);
    ReplyText r(id);
    r.add(",\"ctrl\":\"0x%04X\",\"main_l\":\"0x%04X\",\"main_r\":\"0x%04X\",\"kon\":\"0x%06X\",\"koff\":\"0x%06X\","
          "\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"noise_lfsr\":\"0x%04X\",\"endx\":\"0x%06X\","
          "\"active_mask\":\"0x%06X\",\"voices\":[",
          g.spucnt, g.main_vol_l, g.main_vol_r, g.kon & 0xFFFFFFu, g.koff & 0xFFFFFFu, g.pmon & 0xFFFFFFu,
          g.non & 0xFFFFFFu, g.eon & 0xFFFFFFu, g.noise_lfsr, g.endx & 0xFFFFFFu, g.active_mask & 0xFFFFFFu);
    for (int v = 0; v < 24; ++v) {
        SpuVoiceState s{};
        spu_get_voice_state(v, &s);
        r.add("%s{\"v\":%d,\"active\":%d,\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\",\"pitch\":\"0x%04X\","
              "\"start\":\"0x%05X\",\"loop\":\"0x%05X\",\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\","
              "\"cur_addr\":\"0x%05X\",\"repeat_addr\":\"0x%05X\",\"flags\":\"0x%02X\",\"sample_idx\":%u,"
              "\"phase\":\"0x%04X\",\"env\":\"0x%04X\",\"env_phase\":%u,\"vol_cur_l\":%d,\"vol_cur_r\":%d}",
              v ? "," : "", v, s.active, s.vol_l, s.vol_r, s.pitch, (static_cast<uint32_t>(s.start) * 8) & 0xFFFFFu,
              (static_cast<uint32_t>(s.loop) * 8) & 0xFFFFFu, s.adsr_lo, s.adsr_hi, s.cur_addr & 0xFFFFFu,
              s.repeat_addr & 0xFFFFFu, s.flags_and_index & 0xFFu, s.flags_and_index >> 8, s.phase_and_env & 0xFFFFu,
              s.phase_and_env >> 16, s.env_phase, s.vol_cur_l, s.vol_cur_r);
    }
    r.add("]}");
    send_or_alloc(id, r);
}

static void spu_ram_reply(uint32_t id, const char* line) {
    // An unsigned 32-bit number is taken as given; anything else is the
    // integer reader's value (0 for no number, a negative or saturated value
    // otherwise), which names no SPU RAM. A value longer than a number value
    // holds is read whole by the integer reader: cut, "0x" and zeros before
    // 10 would name address 0.
    uint32_t addr = 0;
    char given[2];
    if (json_get_str(line, "addr", given, sizeof given) && !debug_request_auto_u32(line, "addr", &addr)) {
        addr = static_cast<uint32_t>(json_get_int(line, "addr", 0));
    }
    const int len = request_int_clamped(line, "len", 16, 1, 4096);
    std::vector<uint8_t> bytes(static_cast<size_t>(len));
    const uint32_t got = spu_ram_peek(addr, bytes.data(), static_cast<uint32_t>(len));
    ReplyText r(id);
    r.add(",\"addr\":\"0x%05X\",\"len\":%u,\"hex\":\"", addr, got);
    for (uint32_t i = 0; i < got; ++i) r.add("%02X", bytes[i]);
    r.add("\"}");
    send_or_alloc(id, r);
}

static void spu_events_reply(uint32_t id, const char* line) {
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 256, 1, 4096));
    std::vector<SpuEvent> events(count);
    const uint32_t n = spu_event_get(events.data(), count);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"count\":%u,\"events\":[", (ull)spu_event_total(), n);
    for (uint32_t i = 0; i < n; ++i) {
        const SpuEvent& e = events[i];
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"v\":%u,\"pitch\":\"0x%04X\",\"addr\":\"0x%05X\","
              "\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\",\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\"}",
              i ? "," : "", (ull)e.seq, e.frame, spu_event_name(e.kind), e.v, e.pitch, e.addr & 0xFFFFFu, e.adsr_lo,
              e.adsr_hi, e.vol_l, e.vol_r);
    }
    r.add("]}");
    send_or_alloc(id, r);
}

void cmd_spu_events_reset(uint32_t id, const char*) {
    spu_event_reset();
    debug_reply_ok(id);
}

void cmd_audio_stats(uint32_t id, const char*) {
    AudioTraceStats s{};
    audio_trace_get_stats(&s);
    ReplyText r(id);
    r.add(",\"taps\":[");
    const char* const kNames[3] = {"spu_out", "cd_in", "host"};
    for (int t = 0; t < 3; ++t) {
        r.add("%s{\"name\":\"%s\",\"frames\":%llu,\"nonzero\":%llu,\"audible\":%llu,\"peak\":%d,\"rate\":%u}",
              t ? "," : "", kNames[t], (ull)s.total[t], (ull)s.nonsilent[t], (ull)s.audible[t], s.peak[t],
              audio_trace_tap_rate(t));
    }
    double fill_ms = 0, target_ms = 0, adjust = 0;
    uint64_t underruns = 0, overflow = 0;
    int legacy = 0, host_rate = 0;
    const int active = debug_host_controls().audio_out_stats(&fill_ms, &target_ms, &underruns, &overflow, &adjust,
                                                             &legacy, &host_rate);
    r.add(
        "],\"pump_calls\":%llu,\"pump_skips\":%llu,\"underruns\":%llu,\"queue_hiwater\":%u,\"queue_lowater\":%u,"
        "\"mutes\":%llu,\"unmutes\":%llu,\"events_total\":%llu,\"out\":{\"active\":%d,\"mode\":\"%s\","
        "\"host_rate\":%d,\"fill_ms\":%.1f,\"target_ms\":%.1f,\"underruns\":%llu,\"overflow_drops\":%llu,"
        "\"correction\":%.5f},\"spu_out\":{\"queued\":%u,\"drops\":%llu}}",
        (ull)s.pump_calls, (ull)s.pump_skips, (ull)s.underruns, s.queue_hiwater, s.queue_lowater, (ull)s.mute_events,
        (ull)s.unmute_events, (ull)s.events_total, active, legacy ? "legacy-push" : "bridge-pull", host_rate, fill_ms,
        target_ms, (ull)underruns, (ull)overflow, adjust, spu_output_available(), (ull)spu_output_overflow_drops());
    r.send();
}

// "path" names a bare file in the diagnostics folder.
void cmd_audio_wav(uint32_t id, const char* line) {
    char path[512];
    if (!json_get_str(line, "path", path, sizeof path)) return reply_err(id, "missing path");
    const int tap = json_get_int(line, "tap", 0);
    int64_t start = -1, count = 0;
    debug_request_i64(line, "start", &start);
    debug_request_i64(line, "count", &count);
    const char* failed = "dump failed (bad tap/path or empty ring)";
    // A refused name says why, whatever the tap holds.
    if (const char* why = diag_file_name_error(path)) return reply_err(id, why);
    if (tap < 0 || tap >= AUDIO_TAPS || !path[0] || audio_trace_tap_total(tap) == 0) return reply_err(id, failed);
    DiagFile f;
    std::string error;
    if (!f.open(path, &error)) return reply_err(id, failed);
    const int64_t frames =
        audio_trace_dump_wav(tap, f.writer_path().c_str(), start, count > 0 ? static_cast<uint64_t>(count) : 0);
    if (frames < 0 || !f.commit(&error)) return reply_err(id, failed);
    ReplyText(id)
        .add(",\"tap\":%d,\"frames\":%lld,\"rate\":%u,\"tap_total\":%llu}", tap, (long long)frames,
             audio_trace_tap_rate(tap), (ull)audio_trace_tap_total(tap))
        .send();
}

static void audio_events_reply(uint32_t id, const char* line) {
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 256, 1, 8192));
    std::vector<AudioTraceEvent> events(count);
    const uint32_t n = audio_trace_events_get(events.data(), count);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"count\":%u,\"events\":[", (ull)audio_trace_events_total(), n);
    for (uint32_t i = 0; i < n; ++i) {
        const AudioTraceEvent& e = events[i];
        r.add("%s{\"seq\":%llu,\"smp\":%llu,\"frame\":%u,\"kind\":\"%s\",\"a\":\"0x%X\",\"b\":\"0x%X\"}", i ? "," : "",
              (ull)e.seq, (ull)e.smp, e.frame, audio_event_name(e.kind), e.a, e.b);
    }
    r.add("]}");
    send_or_alloc(id, r);
}

void cmd_fmv_state(uint32_t id, const char*) {
    int auto_skip = 0, total_table = 0, movie_id = 0, no_xa_hold = 0;
    const char* config_path = nullptr;
    debug_host_controls().fmv_config(&auto_skip, &total_table, &movie_id, &no_xa_hold, &config_path);
    char clipped[1024];
    std::snprintf(clipped, sizeof clipped, "%s", config_path ? config_path : "(null)");
    char escaped[2 * sizeof clipped];
    json_escape_string(escaped, sizeof escaped, clipped);
    MdecDebugState m{};
    mdec_debug_get_state(&m);
    ReplyText(id)
        .add(",\"config_path\":\"%s\",\"auto_skip_fmv\":%d,\"fmv_skip_no_xa_hold\":%d,\"fmv_skip_total_table\":%d,"
             "\"fmv_skip_movie_id\":\"0x%08X\",\"mdec_decode_count\":%u,\"mdec_decode_macroblocks\":%u,"
             "\"mdec_dma_out_words\":%u,\"xa_stream_active\":%d,\"cd_dataready_fires\":%llu,"
             "\"cd_irq_delivered\":%llu,\"pad1\":\"0x%04X\"}",
             escaped, auto_skip, no_xa_hold, total_table, static_cast<uint32_t>(movie_id), mdec_get_decode_count(),
             m.decode_macroblocks, m.dma_out_words, cdrom_xa_mode_enabled(), (ull)cdrom_get_dataready_fires(),
             (ull)g_cdrom_deliver_count, sio_get_pad_buttons() & 0xFFFFu)
        .send();
}

void cmd_spu_voices(uint32_t id, const char* line) {
    answer_alloc_failure(id, [&] { spu_voices_reply(id, line); });
}

void cmd_spu_ram(uint32_t id, const char* line) {
    answer_alloc_failure(id, [&] { spu_ram_reply(id, line); });
}

void cmd_spu_events(uint32_t id, const char* line) {
    answer_alloc_failure(id, [&] { spu_events_reply(id, line); });
}

void cmd_audio_events(uint32_t id, const char* line) {
    answer_alloc_failure(id, [&] { audio_events_reply(id, line); });
}
