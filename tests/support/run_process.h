// Runs an external program as an argument vector (never through a shell)
// and collects what it writes to standard output.
#pragma once

#include <string>
#include <vector>

namespace tamarind::test {

struct ProcessResult {
    int status = -1;  // exit status, or -1 when it could not run or was killed
    std::string out;
};

// argv[0] is looked up on PATH.
ProcessResult run_process(const std::vector<std::string>& argv);

}  // namespace tamarind::test
