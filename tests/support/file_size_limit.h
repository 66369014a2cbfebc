#pragma once
// Runs a block on a "disk" that takes files of at most `bytes`: a write past
// it fails with EFBIG (the signal it would raise is ignored meanwhile). The
// process's own limit and signal handling are put back afterwards.
#include <sys/resource.h>

#include <csignal>

namespace Tamarind::test {

template <typename Block>
bool with_file_size_limit(rlim_t bytes, Block&& block) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, old_handler);
        return false;
    }
    block();
    const bool restored = ::setrlimit(RLIMIT_FSIZE, &saved) == 0;
    std::signal(SIGXFSZ, old_handler);
    return restored;
}

}  // namespace Tamarind::test
