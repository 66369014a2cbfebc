/* What the start-up reports of a netplay session that could not start. */
#ifndef TAMARIND_STATE_NETPLAY_GLUE_H
#define TAMARIND_STATE_NETPLAY_GLUE_H

#include "state/netplay_config.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The player's text for a refused session start (a static buffer of 192
 * bytes), also logged on standard error with the seat and addresses. */
const char* netplay_start_failure(int code, const PsxNetplayConfig* config);

#ifdef __cplusplus
}
#endif

#endif
