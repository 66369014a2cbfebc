/* The disc tray: the one place every disc change of a multi-disc game goes
 * through, whoever asks (the in-game menu, a hotkey, the debug server, an
 * automatic request from a mod). It checks the request, refuses changes
 * during netplay, changes or reinserts the disc, drops rewind history that no
 * longer fits, tells the save-state menu and the host, and logs every attempt
 * in a ring of 32 entries. Emulation thread only (the in-game menu posts its
 * request to the menu service, which calls the tray there). */
#ifndef TAMARIND_HOST_DISC_TRAY_H
#define TAMARIND_HOST_DISC_TRAY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PSX_DISC_TRAY_OK = 0,
    PSX_DISC_TRAY_NO_ROSTER = 1,
    PSX_DISC_TRAY_OUT_OF_RANGE = 2,
    PSX_DISC_TRAY_NETPLAY = 3,
    PSX_DISC_TRAY_OPEN_FAILED = 4
};

enum {
    PSX_DISC_TRAY_ORIGIN_UNKNOWN = 0,
    PSX_DISC_TRAY_ORIGIN_MENU = 1,
    PSX_DISC_TRAY_ORIGIN_HOTKEY_REINSERT = 2,
    PSX_DISC_TRAY_ORIGIN_DEBUG_SELECT = 3,
    PSX_DISC_TRAY_ORIGIN_DEBUG_REINSERT = 4,
    PSX_DISC_TRAY_ORIGIN_DEBUG_MENU = 5,
    PSX_DISC_TRAY_ORIGIN_AUTO = 6
};

enum { PSX_DISC_TRAY_LOG_ENTRIES = 32 };

typedef struct PsxDiscTrayLogEntry {
    uint64_t seq;
    uint64_t cycle;
    int32_t origin;
    int32_t requested;
    int32_t before;
    int32_t after;
    int32_t result;
    int32_t rewind_dropped;
} PsxDiscTrayLogEntry;

/* Called after a change to another disc: context, disc number, its path. */
typedef void (*PsxDiscTrayHook)(void* context, int disc, const char* path);

int psx_disc_tray_disc_count(void);
int psx_disc_tray_mounted_disc(void);
const char* psx_disc_tray_disc_path(int index);
/* disc 0 reinserts the current disc, n >= 1 changes to disc n; the result
 * code. */
int psx_disc_tray_cycle(int disc, int origin);
/* Once per host frame with the disc a mod asks for: -1 when nothing was
 * attempted, else the change's result. Each requested disc is tried once. */
int psx_disc_tray_auto_poll(int disc, int enabled);
void psx_disc_tray_set_host_hook(PsxDiscTrayHook hook, void* context);
void psx_disc_tray_reset_session(void);
/* The ring through ring_out (when not null); the number of entries ever
 * written. */
uint64_t psx_disc_tray_log(const PsxDiscTrayLogEntry** ring_out);
const char* psx_disc_tray_result_name(int code);
const char* psx_disc_tray_origin_name(int code);

/* Everything back to program start (tests). */
void psx_disc_tray_reset(void);

#ifdef __cplusplus
}
#endif

#endif
