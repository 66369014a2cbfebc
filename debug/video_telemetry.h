/* Video present telemetry: every present reports its outcome, the interval
 * between successful presents goes into a ring of 4,096, and readers get
 * frame-pacing statistics over a time window. Presenters (more than one
 * thread may present) take turns on one lock; readers take none, version
 * counters tell them when a present was under way. */
#ifndef TAMARIND_DEBUG_VIDEO_TELEMETRY_H
#define TAMARIND_DEBUG_VIDEO_TELEMETRY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxVideoCadence {
    uint32_t valid, count, mean, p50, p95, p99, max, hitches;
    double span_ms, fps;
} PsxVideoCadence;

typedef struct PsxVideoTelemetrySnapshot {
    uint64_t presents, errors;
    uint32_t composition_valid;
    uint32_t backend, scale;
    uint32_t status_available;
    uint32_t fields[6]; /* composition values 2 to 7 */
} PsxVideoTelemetrySnapshot;

void psx_video_telemetry_present_at(int ok, uint64_t now_us);
void psx_video_telemetry_cadence(int window_ms, int reset, PsxVideoCadence* out);
/* The statistics as JSON members without braces; the length written. */
int psx_video_telemetry_cadence_json(int window_ms, int reset, char* buffer, int size);
void psx_video_telemetry_snapshot(PsxVideoTelemetrySnapshot* out);
/* Tests: called inside each successful present's update (null: none). */
void psx_video_telemetry_set_present_hook_for_test(void (*hook)(void));
/* Tests: no present, no interval, no composition. */
void psx_video_telemetry_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
