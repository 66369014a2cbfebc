// The thread pool both texture pack formats preload with.
#pragma once

#include <cstdint>
#include <functional>

namespace psx_texpreload {
// Runs job(i) for every i below count on up to `workers` threads, the
// caller's included; returns how many jobs ended with an exception.
uint64_t run(uint64_t count, uint32_t workers, const std::function<void(uint64_t)>& job);
}  // namespace psx_texpreload
