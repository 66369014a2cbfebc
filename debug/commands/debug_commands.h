/* The debug server's command table and the services its command families
 * share. Handlers run on the emulation thread inside a command and write
 * their reply with debug_server_send_line / debug_server_send_fmt. */
#ifndef TAMARIND_DEBUG_DEBUG_COMMANDS_H
#define TAMARIND_DEBUG_DEBUG_COMMANDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*DebugCommandHandler)(uint32_t id, const char* line);
typedef struct DebugCommand {
    const char* name;
    DebugCommandHandler handler;
} DebugCommand;

/* The table, ended by a row of nulls; its named rows. */
const DebugCommand* debug_command_table(void);
size_t debug_command_count(void);
/* Runs the command called name, or replies "unknown command". */
void debug_command_dispatch(const char* name, uint32_t id, const char* line);

/* One-time set-up of the stores the command families keep (rings, windows). */
void debug_command_families_init(void);

#ifdef __cplusplus
}

#include <string>

/* "quit" asks the server to end the run once its reply is out. */
void debug_server_request_quit();
/* The cold-boot pad override of PSX_DEBUG_INITIAL_PAD_TYPE. */
void debug_input_arm_cold_boot_pad(int pad_type);
/* PSX_READ_WATCH arms the RAM read watch at server start. */
void io_trace_read_watch_from_switch();
/* Watchpoints: cleared at server start; their change events travel as extra
 * lines after the reply of the next request. */
void debug_watch_reset();
void debug_watch_flush_events();
/* Starts the phase sampler thread with the server (once per process). */
void debug_phase_sampler_start();
/* An error reply {"id":N,"ok":false,"error":"text"} (text is escaped). */
void debug_reply_error(uint32_t id, const char* text);
/* {"id":N,"ok":true} */
void debug_reply_ok(uint32_t id);
/* The renderer's widescreen composition of the displayed frame as a PNG
 * under a bare name in the diagnostics folder (make the CPU copy of VRAM
 * current first); empty on success with the size stored, else why not. */
std::string write_wide_png(const std::string& path, uint32_t* width, uint32_t* height);
#endif

#endif
