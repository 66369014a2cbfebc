#include "platform/exit_handlers.h"

#include <stdio.h>
#include <stdlib.h>

static void flush_streams(void) { fflush(NULL); }

int psx_register_exit_handler(void (*fn)(void)) {
    static int s_flush_registered = 0;
    /* Registered first, so it runs after every other handler. */
    if (!s_flush_registered) {
        if (at_quick_exit(flush_streams) != 0) return -1;
        s_flush_registered = 1;
    }
    if (atexit(fn) != 0) return -1;
    return at_quick_exit(fn) != 0 ? -1 : 0;
}

void psx_exit_from_any_thread(int status) {
    quick_exit(status);
}
