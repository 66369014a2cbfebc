/* Post-effect chains: the "pfx 1" preset text, its shader loaders, the
 * built-in presets and shaders, and the four chain slots the presenter runs
 * (bloom, the user's preset, fxaa, fxaa_hq). No OpenGL here: the runner that
 * draws the loaded chains is gl_post_chain.cpp. */
#ifndef TAMARIND_GPU_PFX_CHAIN_H
#define TAMARIND_GPU_PFX_CHAIN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PFX_MAX_PASSES = 16,
    PFX_MAX_INPUTS = 4,
    PFX_MAX_UNIFORMS = 8,
    PFX_NAME_MAX = 31,
    PFX_SLOTS = 4,
};

/* Input sources other than an earlier pass (0..15). */
enum {
    PFX_SRC_SOURCE = -1,
    PFX_SRC_MASK = -2,
    PFX_SRC_SOURCE_DOWN = -3,
    PFX_SRC_DEPTH = -4,
    PFX_SRC_HISTORY = -5,
};

typedef struct PfxInput {
    char sampler[PFX_NAME_MAX + 1];
    int source;
} PfxInput;

typedef struct PfxUniform {
    char name[PFX_NAME_MAX + 1];
    int count; /* 1..4 */
    float values[4];
} PfxUniform;

typedef struct PfxPass {
    char name[PFX_NAME_MAX + 1];
    char* shader;    /* owned fragment body */
    float scale;     /* 0 < scale <= 4; 1 for the last pass */
    int format;      /* 0 rgba8, 1 rgba16f */
    int filter;      /* 0 linear, 1 nearest */
    int generated;   /* 0 run, 1 reuse */
    int blend;       /* 0 replace, 1 screen (last pass only) */
    int uses_history;
    int input_count;
    PfxInput inputs[PFX_MAX_INPUTS];
    int uniform_count;
    PfxUniform uniforms[PFX_MAX_UNIFORMS];
} PfxPass;

typedef struct PfxChain {
    char name[PFX_NAME_MAX + 1];
    int pass_count;
    int uses_mask;
    int uses_depth;
    PfxPass passes[PFX_MAX_PASSES];
} PfxChain;

/* Turns a "shader" argument into an owned fragment body (free()), or null
 * with a message. */
typedef char* (*PfxShaderLoader)(const char* argument, const char* base, char* error, size_t error_size);

/* Parses preset text into `out` (emptied first): 1, or 0 with the chain
 * empty and "line N: ..." (or a pass message) in `error`. */
int pfx_chain_parse(const char* text, const char* name, PfxShaderLoader loader, const char* base, PfxChain* out,
                    char* error, size_t error_size);
/* Reads a preset file (at most 1 MiB) and parses it; its shader files are
 * looked for in the preset's own folder only. */
int pfx_chain_load_file(const char* path, PfxChain* out, char* error, size_t error_size);
/* "bloom", "fxaa" or "fxaa_hq". */
int pfx_chain_builtin(const char* name, PfxChain* out, char* error, size_t error_size);
void pfx_chain_free(PfxChain* chain);
/* Built-in fragment bodies: "fxaa", "bloom_bright", "blur",
 * "bloom_composite"; null for another name. */
const char* pfx_builtin_shader(const char* name);
/* The built-in presets' texts. */
extern const char* const BLOOM_PFX;
extern const char* const FXAA_PFX;
extern const char* const FXAA_HQ_PFX;
char* pfx_builtin_only(const char* argument, const char* base, char* error, size_t error_size);
char* pfx_file_loader(const char* argument, const char* base, char* error, size_t error_size);
char* pfx_read_file(const char* path, char* error, size_t error_size);
/* Sets every uniform of that name in every pass; answers how many. */
int pfx_chain_set_uniform(PfxChain* chain, const char* name, int count, const float* values);

/* Live uniform overrides (16 names), shared across threads. */
void psx_host_set_post_uniform(const char* name, float a, float b, float c, float d);
/* 1 with the four values when the table holds the name. */
int pfx_live_uniform(const char* name, float out[4]);
void pfx_live_uniforms_clear(void);
#ifdef __cplusplus
}
#include <functional>
/* Every live uniform in table order (first set for the first), under the
 * table's lock. */
void pfx_live_uniforms_each(const std::function<void(const char* name, const float v[4], bool first)>& visit);
extern "C" {
#endif

/* The four chain slots: 0 bloom, 1 user preset, 2 fxaa, 3 fxaa_hq. */
typedef struct PfxSlot {
    PfxChain chain;
    int loaded;
    int failed;
} PfxSlot;
PfxSlot* pfx_slot(int index);
/* Loads a slot once: 1 when it is usable. */
int pfx_stage_load(int slot);
/* Empties the user slot and stores the path (loaded at its next use). */
void pfx_user_reset(const char* path);
const char* pfx_user_path(void);
/* The user preset's status text ("parsed: N passes", "not loaded: ..."). */
const char* pfx_status(void);
void pfx_set_status(const char* text);
/* Empties every slot (renderer shutdown). */
void pfx_slots_reset(void);

#ifdef __cplusplus
}
#endif

#endif
