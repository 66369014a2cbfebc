// The launcher's one background job at a time: disc preparation, rebuild,
// build tools, the two optimisation builds, BIOS preparation and mod content
// import run on a detached worker thread while the window keeps drawing; the
// user interface polls the shared record once per frame. There is no
// cancellation: a started job runs until the host's callback returns.
#pragma once

#include "launcher/model/c_api.h"

#include <cstddef>

struct LauncherModel;

enum PrepJobKind {
    PREP_DISC = 0,
    PREP_REBUILD = 1,
    PREP_TOOLCHAIN = 2,
    PREP_PGO = 3,
    PREP_FMV_TIMING = 4,
    PREP_BIOS = 5,
    PREP_MOD_IMPORT = 6
};

// The host operations a job may call, taken when it starts, so the worker
// never reads the model (which a closing launcher abandons).
struct PrepJobCalls {
    RecompLauncherCJob job;  // kinds 0 (with progress), 1, 3, 4
    int (*prepare_plain)(const char* image, char* out_path, size_t out_path_size, char* message, size_t message_size);
    int (*toolchain_ensure)(int mode, const char* archive, char* message, size_t message_size,
                            RecompLauncherCProgress progress, void* job);
    int (*bios_prepare)(const char* bios_path, char* message, size_t message_size, RecompLauncherCProgress progress,
                        void* job);
    decltype(RecompLauncherCModProvider::import_resource) import_resource;
    void* provider_user;
};

struct PrepJob {
    LauncherModel* model;  // null when the record is free
    // As wide as the settings' paths: a path of a deep folder reaches the
    // host's job whole.
    char input_path[RECOMP_LAUNCHER_PATH_BYTES];
    // The path a job answers with (a prepared disc, the rebuild script, the
    // built program), as wide: cut, it would name another file.
    char output[RECOMP_LAUNCHER_PATH_BYTES];
    char message[640];
    char progress_text[256];
    char toolchain_archive[RECOMP_LAUNCHER_PATH_BYTES];
    char package_id[96];
    char feature_id[96];
    char resource_id[96];
    char source_file[1024];
    float progress;  // 0..1, negative unknown
    int kind;
    int toolchain_mode;  // 1 install by download, 2 update by download, else 0
    int result;
    int import_pending;
    int done;
    int progress_changed;
    PrepJobCalls calls;
};

extern PrepJob g_prep_job;

extern "C" {

int prep_thread_main(PrepJob* job);
void prep_progress_cb(void* job, float progress, const char* text);
void launcher_model_poll_prepare_disc(LauncherModel* model);
void launcher_model_start_pending_mod_import(LauncherModel* model);

}  // extern "C"

// The common start of every job: takes the record, marks the model busy and
// starts the worker. title null keeps the model's job title; status is the
// first status line. The record's kind-specific fields are filled by fill,
// called after the record is cleared. False when the thread could not start.
bool prep_start(LauncherModel* model, int kind, const char* input, const char* title, const char* status,
                void (*fill)(PrepJob& job, const LauncherModel& model) = nullptr);
// Clears the record and gives it to the model; false while a worker (maybe
// of an abandoned job) still runs on it.
bool prep_claim(LauncherModel* model);
// The host operations of a kind, as the model offers them.
PrepJobCalls prep_calls_of(const LauncherModel& model);
// Whether the worker has finished (read under the record's lock).
bool prep_job_done();

// Tests: make the next thread starts fail.
void launcher_worker_fail_thread_start(bool fail);
