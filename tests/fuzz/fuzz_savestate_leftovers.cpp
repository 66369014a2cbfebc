// Names in the savestate slot folder, as the start's sweep of interrupted
// writes reads them: any bytes up to the first NUL as a file name. A name
// taken as a temporary is a slot file's name with a writer's suffix, which
// ends in the digits of a counter or of the owner's pid.
#include <cstdint>
#include <cstring>
#include <string>

#include "state/savestate_slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::string name(text, strnlen(text, size));
    if (savestate_temporary_owner(name.c_str()) == 0) return 0;
    if (name.compare(0, 6, "state_") != 0 || name.find(".tmp") == std::string::npos) __builtin_trap();
    if (name.back() < '0' || name.back() > '9') __builtin_trap();
    return 0;
}
