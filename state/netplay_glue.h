/* What the start-up reports of a netplay session that could not start. */
#ifndef TAMARIND_STATE_NETPLAY_GLUE_H
#define TAMARIND_STATE_NETPLAY_GLUE_H

#include <stdint.h>

#include "state/netplay_config.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The player's text for a refused session start (a static buffer of 192
 * bytes), also logged on standard error with the seat and addresses. */
const char* netplay_start_failure(int code, const PsxNetplayConfig* config);

/* The display aspect code a title profile is fixed to for a picture of
 * width x height: 2 for exactly 21:9, 1 for exactly 16:9, else 0 (also for
 * sizes that are not positive). */
uint32_t netplay_aspect_code(int width, int height);

/* Where the commit reads the current video aspect; the host's video settings
 * install it at start (null: no aspect, code 0). */
void netplay_glue_set_video_aspect_probe(void (*probe)(int* num, int* den));

/* Whether a match negotiates mod content: the game configuration asks for
 * it, or the title profile carries a settings package. Passed on to the mod
 * runtime. */
void netplay_set_content_negotiation(int config_wants);

#ifdef __cplusplus
}

#include <filesystem>
#include <string>

/* The mod commit at the start of a netplay session: with a title profile its
 * aspect is fixed first and the title commit runs; otherwise the own-view
 * commit without content negotiation, the lobby commit in a valid match, else
 * the direct one. The mod runtime's result, with its reason in *error. */
int netplay_commit_mods(const std::filesystem::path& disc, std::string* error);
#endif

#endif
