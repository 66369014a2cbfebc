// Replay code logs: any bytes read as the code log of a replay whose frame
// count is the first byte; an accepted log has one event per line.
#include <cstdint>
#include <cstring>

#include "harness.h"
#include "state/replay_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint32_t frames = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const long events = replay_code_log_events(text, size - 1, frames);
    if (events < 0) return 0;
    long lines = 0;
    for (size_t i = 0; i + 1 < size; ++i) lines += text[i] == '\n';
    if (events != lines || text[size - 2] != '\n') __builtin_trap();
    return 0;
}
