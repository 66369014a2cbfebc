/* Small services the launcher's screens share: the folder that really holds
 * the launcher's images, fonts and theme file; the registry of mod text
 * options that are file paths (they get a "Browse" button) and the setter
 * that stores a chosen path through the mod provider; which mods the mod
 * pages list; the language service
 * every shown text passes through. Launcher thread only. */
#ifndef TAMARIND_LAUNCHER_ASSETS_H
#define TAMARIND_LAUNCHER_ASSETS_H

#include <stddef.h>
#include <stdint.h>

#include "launcher/model/c_api.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { LAUNCHER_MOD_TEXT_PATHS_MAX = 128, LAUNCHER_MOD_TEXT_PATH_PATTERNS = 8 };

/* What a registration says about a path option: the picker's description of
 * the accepted files and up to eight patterns. */
typedef struct RecompLauncherCModTextPath {
    char filter_description[128];
    int32_t pattern_count;
    char patterns[LAUNCHER_MOD_TEXT_PATH_PATTERNS][64];
} RecompLauncherCModTextPath;

/* "<base>/assets" when that folder exists, else the base, trailing slashes
 * stripped; the length written, or 0 when out is missing, the base is empty
 * or too long, or the result does not fit. Remembers the last base. */
size_t launcher_assets_dir_resolve(const char* base, char* out, size_t out_size);

/* 1 on success, 0 on refusal; a null descriptor removes the entry. */
int recomp_launcher_register_mod_text_path_v1(const RecompLauncherCModProvider* owner, const char* package_id,
                                              const char* feature_id, const char* option_id,
                                              const RecompLauncherCModTextPath* descriptor);
/* 1 when registered (the descriptor copied out), else 0. */
int recomp_launcher_get_mod_text_path_v1(const RecompLauncherCModProvider* owner, const char* package_id,
                                         const char* feature_id, const char* option_id,
                                         RecompLauncherCModTextPath* out);
void recomp_launcher_unregister_mod_text_paths(const RecompLauncherCModProvider* owner);
/* Stores a chosen path through the provider's feature or package option
 * setter; 1 when the provider accepted it. */
int launcher_mod_text_path_set(const RecompLauncherCModProvider* provider, const char* package_id,
                               const char* feature_id, const char* option_id, const char* path);

/* Which mod features and packages the mod pages list; the mod runtime's
 * own settings package is never shown as a mod. */
int launcher_mod_feature_concealed(const RecompLauncherCModProvider* provider,
                                   const RecompLauncherCModFeature* feature);
int launcher_mod_feature_listed(const RecompLauncherCModProvider* provider, const RecompLauncherCModFeature* feature);
int launcher_mod_package_listed(const RecompLauncherCModProvider* provider, const char* package_id);
int launcher_mod_listed_feature_count(const RecompLauncherCModProvider* provider);

const char* launcher_i18n_language(void);
/* The text to show for text (never null; "" for null). */
const char* launcher_i18n_text(const char* text);

#ifdef __cplusplus
}
#endif

#endif
