/* Cover art: a picture for the game fetched from a host-given https URL
 * template holding "{serial}", downloaded by the system's curl on a worker
 * thread, checked to be a PNG or JPEG of sensible size and moved into the
 * game folder. One job at a time; the game panel polls it every frame. */
#ifndef TAMARIND_LAUNCHER_COVER_ART_H
#define TAMARIND_LAUNCHER_COVER_ART_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What one download answers. */
enum { COVER_FETCH_OK = 0, COVER_FETCH_NOT_FOUND = 1, COVER_FETCH_FAILED = 2, COVER_FETCH_NO_TOOL = 3 };

/* The state codes shown to the player (launcher_cover_state_text). */
enum {
    COVER_STATE_FETCHING = 1,
    COVER_STATE_SAVED = 2,
    COVER_STATE_NO_COVER = 3,
    COVER_STATE_NETWORK = 4,
    COVER_STATE_NOT_PICTURE = 5,
    COVER_STATE_NO_SERIAL = 6,
    COVER_STATE_NO_TOOL = 7,
    COVER_STATE_NOT_SAVED = 8,
    COVER_STATE_NO_SOURCE = 9
};

enum { COVER_SERIAL_BYTES = 16, COVER_TEMPLATE_MAX = 400, COVER_DESTINATION_MAX = 1024 };

/* Downloads url into the file at out_path; a COVER_FETCH_* code. */
typedef int (*LauncherCoverFetchFn)(void* user, const char* url, const char* out_path);

int launcher_cover_fetch_offered(const char* url_template, int suppress);
int launcher_cover_template_ok(const char* url_template);
/* "SLUS-99999" from "slus_999.99", "SLUS99999", ...: 1, else 0. */
int launcher_cover_serial(const char* raw, char out[COVER_SERIAL_BYTES]);
/* The template with every "{serial}" replaced: 1, or 0 with out emptied. */
int launcher_cover_url(const char* url_template, const char* raw_serial, char* out, size_t out_size);
/* 1 when /usr/bin/curl is a regular file. */
int launcher_cover_tool_available(void);
/* One download with curl (user is not used). */
int launcher_cover_fetch_curl(void* user, const char* url, const char* out_path);
/* 1 and the size when the file is a PNG or JPEG of 1 KiB to 8 MiB whose
 * sides are 64..4096 pixels; otherwise 0 and the sizes 0. */
int launcher_cover_check_file(const char* path, int* width, int* height);
/* The same check over bytes in memory. */
int launcher_cover_check_bytes(const uint8_t* data, size_t size, int* width, int* height);
/* One whole fetch over the serials in order; a COVER_STATE_* code 2..9 and,
 * after COVER_STATE_SAVED, the serial whose cover was saved. A null fetch
 * function means launcher_cover_fetch_curl. */
int launcher_cover_fetch_sync(const char* url_template, const char* const* serials, int count,
                              const char* destination, LauncherCoverFetchFn fetch, void* user,
                              char saved_serial[COVER_SERIAL_BYTES]);
/* Starts launcher_cover_fetch_sync on a worker thread: 1, or 0 when the
 * destination is unusable, a job is running or no thread could start. */
int launcher_cover_job_start(const char* url_template, const char* const* serials, int count,
                             const char* destination, LauncherCoverFetchFn fetch, void* user);
/* 0 idle, 1 running, else the finished job's state code (and its serial). */
int launcher_cover_job_poll(char serial_out[COVER_SERIAL_BYTES]);
/* Whether a job finished since the last call. */
int launcher_cover_job_take_finished(void);
const char* launcher_cover_state_text(int code);

/* Tests: the curl program to run (null: /usr/bin/curl) and arguments put
 * before the URL (a loopback server's address and certificate). */
void launcher_cover_set_tool_for_test(const char* tool, const char* const* extra_args, int extra_count);

#ifdef __cplusplus
}
#endif

#endif
