/* The local debug server: a TCP listener on 127.0.0.1 whose I/O thread
 * takes one request line per connection and hands it to the emulation
 * thread, which runs the command at its next debug_server_poll and hands the
 * reply lines back. A line holding the quoted "ping" is answered by the I/O
 * thread itself, so it works while the emulation thread is stuck. */
#ifndef TAMARIND_DEBUG_DEBUG_SERVER_H
#define TAMARIND_DEBUG_DEBUG_SERVER_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { DEBUG_SERVER_DEFAULT_PORT = 4370 };

/* The builtin debug-server mod's wish (normalised to 0 or 1); returns it. */
int debug_server_request(int flag);
/* The effective wish: PSX_DEBUG_SERVER "0" or "1" when so, else the mod's. */
int debug_server_requested(void);
/* Starts or stops the server by that wish, with the port start-up chose.
 * The port alone never starts the server. */
void debug_server_apply_request(int port);
/* Starts the server (nothing when it listens already); port <= 0 keeps the
 * previous port (4370 at first). */
void debug_server_init(int port);
/* Stops the I/O thread and closes the sockets; safe when never started. */
int debug_server_shutdown(void);
/* Emulation thread only: serves at most one pending request. */
void debug_server_poll(void);
/* Each pointer may be null. */
void debug_server_get_status(int* listening, unsigned* port, int* last_error);
int debug_server_is_connected(void);
uint64_t debug_server_get_tcp_stall_ms(void);
uint64_t debug_server_get_tcp_drops(void);
/* Pauses the I/O thread took after a failed wait or accept. */
uint64_t debug_server_io_backoffs(void);
/* What "quit" calls to end the run (the runtime teardown). */
void debug_server_set_shutdown_callback(void (*fn)(void));
void debug_server_set_cpu(CPUState* cpu);
void debug_server_history_init(void);
uint32_t debug_guest_ra(void);
uint32_t debug_guest_sp(void);
void debug_server_log_call_entry_fn(unsigned addr);

/* Byte watchpoints: compares the watched bytes (each debug poll does). */
void debug_server_check_watchpoints(void);
/* One-shot break on the first dispatch into the armed window: 1 when it
 * fired (records the registers; nothing is paused). */
int debug_server_dirty_break_maybe_pause(unsigned addr, CPUState* cpu);

/* Hooks the runtime calls on hot paths; they do nothing. */
void debug_server_log_probe(void);
void debug_server_log_sio_write(uint64_t a, uint64_t b, uint64_t c);
void debug_server_trace_dispatch(uint64_t target);
void debug_server_log_call_entry_cpu(void);
void debug_server_wait_if_paused(void);

/* Reply lines of the command that runs now (ignored outside a command). */
void debug_server_send_line(const char* text);
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void debug_server_send_fmt(const char* format, ...);

/* The reply of the command that ran last, for tests that call commands
 * in-process through debug_server_run_command. */
const char* debug_server_reply_text(void);
/* For a command whose answer comes when its work is done (a savestate save
 * waits for a safe point): called inside the command in place of a reply,
 * it answers a token (0 outside a command). The request's client gets the
 * line given to debug_server_finish_deferred with that token, at the poll
 * after it; the server runs no other request until then (a client that waits
 * longer than 30 s gets the busy line). */
uint64_t debug_server_defer_reply(void);
/* The longest a deferred answer is waited for (a paused game reaches no safe
 * point): then on_timeout runs, which may give the answer (with the reason);
 * otherwise the client is told the work was not done in time. */
#define DEBUG_SERVER_DEFER_LIMIT_MS 10000
void debug_server_set_defer_timeout(uint64_t token, void (*on_timeout)(void));
/* The deferred answer (one JSON line without its line feed); a token not
 * awaited any more is ignored. Emulation thread. */
void debug_server_finish_deferred(uint64_t token, const char* line);
/* Runs one request line as the emulation thread would (no socket needed);
 * the reply is then in debug_server_reply_text(). */
void debug_server_run_command(const char* line);

#ifdef __cplusplus
}
#endif

#endif
