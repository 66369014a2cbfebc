// The post-load probe (PSX_POST_LOAD_PROBE "1..."): after a state load the
// first 300 vblanks each write one line to standard error with what the CPU,
// the interrupt path, the CD drive, the GPU and the presentation did since
// the last, stretches without GPU commands are detected, and the guest
// program counters seen in such a stretch are listed at its end.
#pragma once

// At a state load: armed when the switch starts with "1", else unarmed.
void post_load_probe_arm();
// At the exit step of every host frame: the frame's load-turbo flag and
// whether it reached the present step.
void post_load_probe_on_vblank(int turbo, int reached);
// Vblanks still to probe (0 unarmed).
int post_load_probe_left();
void post_load_probe_reset();
