// Smallest working form of the host frame loop's and host input's services
// the start-up and teardown call: no mouse state is kept and the plain
// presentation knows a short list of technical words.
#include "host/host_services.h"

#include <cctype>
#include <string>

namespace {
PsxPauseRefuseProbe s_refuse_probe = nullptr;

const char* const kTechnicalWords[] = {
    "bios", "crc", "toml", "json", "sha", "cue", "chd", "iso", "exe", ".bin", "errno", "overlay", "shard",
    "backend", "opengl", "vulkan", "sdl", "gpu", "spu", "gte", "pgxp", "hle", "dll", "0x", "cache", "config",
};
}  // namespace

bool host_osd_plain_banned(const char* text) {
    if (!text) return false;
    std::string lower;
    for (size_t i = 0; text[i] && i < 255; ++i) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    for (const char* word : kTechnicalWords) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe) { s_refuse_probe = probe; }
PsxPauseRefuseProbe psx_host_pause_refuse_probe() { return s_refuse_probe; }

void psx_local_mouse_clear() {}
