// What this build is: the execution kind and the identity of the generated
// sources it was made from (the start-up names them on its first log lines,
// the run report and replays record them), and the digest of the running
// executable.
#pragma once

#include <cstdint>

// The release number ("major.minor.patch").
const char* build_version();
const char* build_execution_label();
// 64 hexadecimal digits.
const char* build_identity();

// SHA-256 of the running executable's file, read once; 0 when it cannot be
// read (or digest is null).
extern "C" int psx_running_executable_sha256(uint8_t digest[32]);
