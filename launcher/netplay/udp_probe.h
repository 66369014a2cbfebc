/* Free local UDP ports for netplay rooms, found by binding a throw-away
 * socket on all interfaces, and the port part of "host:port" endpoint
 * texts. User-interface thread; each probe is a few system calls. */
#ifndef TAMARIND_LAUNCHER_UDP_PROBE_H
#define TAMARIND_LAUNCHER_UDP_PROBE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The socket layer needs no start-up here: 0 on the first call, 1 after. */
int dud_net_startup(void);
/* 1 when a UDP socket binds to 0.0.0.0 on port (1..65535), else 0. */
int launcher_udp_port_available(int port);
/* The first bindable port in [first, first + count - 1] (never above
 * 65535), or -1; a first port of 0 or above 65535 means 7777, a count of 0
 * or less means 32. */
int launcher_udp_find_free_port(int first, int count);
/* "0.0.0.0:<port>" with the first bindable port of 7778..7809: 0, or -1
 * with no buffer of at least 16 bytes, no free port, or a cut text. */
int launcher_udp_prepare_guest_bind(char* out, size_t out_size);
/* The port after the last ":" when it is 1..65535, else 7777. */
int launcher_endpoint_port(const char* endpoint);
/* Rewrites text as "<host>:<port>" keeping its host part (at most 63
 * characters; empty becomes "0.0.0.0"): 0, or -1 on refusal or a cut. */
int launcher_endpoint_set_port(char* text, size_t text_size, int port);

#ifdef __cplusplus
}
#endif

#endif
