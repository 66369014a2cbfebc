// The fuzz targets linked into one program: each row names a target and its
// entry point (the file's LLVMFuzzerTestOneInput, renamed as it is compiled).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tamarind::fuzz {

struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const Target kTargets[];
extern const size_t kTargetCount;

}  // namespace Tamarind::fuzz
