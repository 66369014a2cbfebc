// The pause stack: any component may push a named reason to freeze the
// guest; while the stack is not empty the host frame runs the host pause
// loop, which keeps the window alive (events, menu requests, the frozen
// frame) without returning to the guest. Also the steps every nested menu
// loop takes on entry and exit, and the frozen-frame present. Emulation
// thread only.
#pragma once

// Refuses a push while it answers non-zero for the reason name.
typedef int (*PsxPauseRefuseProbe)(const char* name);

inline constexpr int kPauseStackDepth = 8;

// 1 when pushed; 0 when refused or the stack is full. A null name is "host".
int psx_host_pause_push(const char* name);
void psx_host_pause_pop();
// Removes the topmost entry of that name (others above it stay).
void psx_host_pause_pop_reason(const char* name);
int psx_host_pause_depth();
const char* psx_host_pause_reason();
void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe);
PsxPauseRefuseProbe psx_host_pause_refuse_probe();

// Runs while the stack is not empty.
void host_pause_loop();
// Presents the frozen frame once.
void rewind_pause_present();

// The common steps of the nested loops. audio: the loop also pauses the host
// audio (the host pause loop and the runtime menu loop).
// Once in every pass of a nested loop: the starvation watchdog's heartbeat.
void nested_loop_pass();
void nested_loop_enter(bool audio);
// Leaving the host pause loop or the runtime menu loop: audio, heartbeat,
// pacing, mouse, then the input guard.
void nested_loop_leave_with_pacing();
// Leaving the save-state or rewind loop: heartbeat, mouse, input guard.
void nested_loop_leave();

// Tests: called once per pass of the host pause loop with the pass number.
void host_pause_set_pass_observer(void (*observer)(int pass));
// Stack and probe back to program start (tests).
void pause_stack_reset();
