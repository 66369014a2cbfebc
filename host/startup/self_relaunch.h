// Starting a fresh copy of the program (back to the launcher, or into the
// game again with other settings) with exactly the arguments this process
// received plus extra ones, then ending this process. Runs on the emulation
// thread after the runtime was shut down.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes arg quoted for a Windows command line into buf (at most len - 1
// characters and a NUL) and returns the length the whole quoted form needs.
// A null buf only measures; a null arg is an empty argument.
size_t psx_win_cmdline_quote(const char* arg, char* buf, size_t len);
// The quoted arguments separated by single spaces, allocated for the caller
// (free()); "" for argc <= 0; null when memory runs out.
char* psx_win_cmdline_join(int argc, const char* const* argv);

// Starts the new process and ends this one with _exit(0); returns 0 (errno
// set) when it cannot be started. extra is ignored when null or n_extra < 0.
int psx_relaunch_self_with(int argc, char** argv, const char* const* extra, int n_extra);
int psx_relaunch_self(int argc, char** argv);
// The child's environment then holds name with an empty value (so a
// relaunch neither loads a state nor plays a replay again).
void psx_relaunch_empty_env_for_child(const char* name);

// This process's arguments as the system holds them, else argc/argv.
std::vector<std::string> psx_relaunch_own_arguments(int argc, char** argv);

// Tests: the program started (empty: this program) and the arguments used in
// place of this process's own (null: its own).
void psx_relaunch_set_program_for_test(const char* path);
void psx_relaunch_set_arguments_for_test(const std::vector<std::string>* args);
void self_relaunch_reset();
