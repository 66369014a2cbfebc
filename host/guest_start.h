// The guest's start, run and exit report: the GPU's vertical blank reaches
// the host frame, the guest CPU context is created and filled, the native
// kernel boot is prepared, the guest runs until it returns (or its frame
// limit is reached), and the exit trace and diagnostic lines are written.
#pragma once

#include "host/start_state.h"

#include <filesystem>
#include <string>

// -1 after a normal run (or a return to the lobby), else the exit status.
int guest_start_and_run(StartState& st, const char* argv0);

// The guest CPU context as the guest start makes it: zero, no load in
// flight, the instruction cache model reset, the bus's six entries.
void guest_cpu_context_create(CPUState& ctx);

// The exit trace's JSON text for the context after the run.
std::string exit_trace_json(const CPUState& ctx);
// Writes it (temporary file and rename); false when it could not be written.
bool write_exit_trace(const CPUState& ctx, const std::filesystem::path& file);
