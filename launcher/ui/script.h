/* The launcher's automation script (DUD_SCRIPT): commands between ";" that
 * switch views, inject keyboard, text, mouse and gamepad input as SDL
 * events, attach virtual gamepads, resize the window, wait and write PNG
 * screenshots. The frame loop runs one step a frame; each step runs at most
 * one command. Status lines go to standard error with "[dbg] ".
 * User-interface thread only. */
#ifndef TAMARIND_LAUNCHER_SCRIPT_H
#define TAMARIND_LAUNCHER_SCRIPT_H

#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

#ifdef __cplusplus
extern "C" {
#endif

struct LauncherModel;

enum { LAUNCHER_SCRIPT_MAX_COMMANDS = 256, LAUNCHER_SCRIPT_MAX_TEXT = 8191 };

/* What the script needs of the model, installed by the model's side; a
 * missing operation makes its commands do nothing. */
typedef struct LauncherScriptModelOps {
    int (*exit_request)(struct LauncherModel* model);
    void (*set_exit_request)(struct LauncherModel* model, int state);
    /* Non-zero while a background preparation job runs, the preparation of
     * a launch asked for among them. */
    int (*job_running)(struct LauncherModel* model);
    void (*set_view)(struct LauncherModel* model, int view, int clear_netplay_entry);
    /* The model's own commands ("mod-select", "resource-import", "player",
     * "tab", "start", "disc", "cardtab", "capbtn", "cappad", "caphk",
     * "capassist"): the name without its colon and the text after it. */
    void (*command)(struct LauncherModel* model, const char* name, const char* argument);
    /* Non-zero when the frame just drawn showed PLAY enabled and holding the
     * keyboard focus, so one activate key press starts the game. */
    int (*play_ready)(struct LauncherModel* model);
} LauncherScriptModelOps;

void launcher_debug_set_model_ops(const LauncherScriptModelOps* ops);

void launcher_debug_init(void);
void launcher_debug_init_script(const char* text);
/* The clock "wait-play" bounds its wait by (null: the steady clock). */
void launcher_debug_set_clock_for_test(double (*now_seconds)(void));
int launcher_debug_active(void);
// Called right after the platform's new frame: while a script runs, every
// frame lasts a sixtieth of a second to the interface.
void launcher_debug_frame_time(void);
/* While a script runs it owns the pointer (the desktop's pointer may be moved
 * by anything): 1 with where its last click put it, in window units, or
 * -FLT_MAX for both when it has not placed it yet; 0 without a script. */
int launcher_debug_pointer(float* x, float* y);
/* 1 once the loaded script has resized the window: that size is the
 * script's, not the player's, and is not remembered. */
int launcher_debug_resized(void);
/* The number of commands loaded. */
int launcher_debug_command_count(void);
/* One step with the model (the end of the script sets its launch state to
 * 2); 1 at the end of the script, else 0. A null model runs the model-free
 * step. */
int launcher_debug_step(LauncherPlatform* platform, struct LauncherModel* model);
int launcher_debug_step_pending(LauncherPlatform* platform);
const char* launcher_debug_take_dump(void);
int launcher_debug_take_scroll(void);
/* Writes the current framebuffer (width x height from the bottom-left) as
 * an RGB PNG; 1 on success. */
int launcher_capture_png(const char* path, int width, int height);
void synth_key(LauncherPlatform* platform, int key);
/* Detaches the virtual gamepads the script attached. */
void launcher_debug_shutdown(void);

/* The launcher's frame loop (launcher/ui/frame_loop.cpp): draws the shell over
 * the model, runs one script step a frame and presents, until the player
 * plays or quits, the script ends or DUD_SMOKE_FRAMES frames have run.
 * Answers the model's end: 1 play, 2 quit, 3 restart, 0 when a setup job
 * still ran. A null model draws only the background and answers 2. */
int launcher_backend_run(LauncherPlatform* platform, struct LauncherModel* model, const LauncherTheme* theme);
/* Opens the window, runs the frame loop with the DUD_SCRIPT script and
 * closes; -1 when the window cannot open. */
int launcher_run_window_with_script(const char* title, int logical_width, int logical_height,
                                    struct LauncherModel* model, const char* platform_key);

#ifdef __cplusplus
}
#endif

#endif
