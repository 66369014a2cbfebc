// The start-failure report of a netplay session.
#include "state/netplay_glue.h"

#include <cstdio>

#include "state/netplay_start.h"

extern "C" const char* netplay_start_failure(int code, const PsxNetplayConfig* config) {
    static char text[192];
    const char* bind = config ? config->bind : "";
    const char* peer = config ? config->peer : "";
    // The netplay library is not part of this build; no socket was opened.
    const char* system_text = "";
    netplay_start_failure_text(code, 0, bind, peer, -1, 0, system_text, text, sizeof text);
    const bool system = system_text[0] != '\0';
    std::fprintf(stderr, "tamarind: netplay start failed (%d) \xE2\x80\x94 %s%s%s%s (slot=%d bind=%s peer=%s)\n", code,
                 text, system ? " [system: " : "", system_text, system ? "]" : "", config ? config->slot : 0, bind,
                 peer);
    return text;
}
