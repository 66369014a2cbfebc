// When the launcher's frame loop draws. While something moves (an event, a
// changed picture, a job, the automation script, an animated background) it
// draws every frame and waits at most a frame's time for the next event.
// Once nothing has moved for a settling second it waits for events, laying a
// frame out four times a second to see what changed without one (a worker's
// result, a timed line, a quit signal), and presents only a picture that
// changed. An idle launcher then costs almost nothing; a player's input is
// answered at once.
#pragma once

#include <cstdint>

struct ImDrawData;

constexpr int kLauncherFrameMs = 16;
constexpr int kLauncherIdleFrameMs = 250;
constexpr uint64_t kLauncherSettleMs = 1000;

struct LauncherFramePacing {
    uint64_t last_motion_ms = 0;  // when something last moved
    uint64_t picture = 0;         // the hash of the picture last presented
    bool presented = false;
};

// How long the loop waits for an event before its next frame; `busy` while
// something moves that brings no event.
int launcher_pacing_wait_ms(const LauncherFramePacing& pacing, uint64_t now_ms, bool busy);

// After a frame is laid out: whether it is rendered and presented. `events`
// came in before it; `picture` is the hash of what it draws.
bool launcher_pacing_present(LauncherFramePacing& pacing, uint64_t now_ms, bool events, bool busy, uint64_t picture);

// A hash of Dear ImGui's draw data: the display, every list's vertices and
// indices and every command's clip rectangle, texture and element range.
uint64_t launcher_picture_hash(const ImDrawData* data);
