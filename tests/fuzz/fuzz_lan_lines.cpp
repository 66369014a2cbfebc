// LAN announcements and BIOS CRC texts as peers send them: the version line
// stays printable ASCII, the game line holds no control byte, both fit the
// buffer, and a parsed CRC prints back to the digits it came from.
#include <cstdint>
#include <cstring>
#include <string>

#include "state/netplay_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cap = size ? 1 + data[0] % 64 : 1;
    char version[64], game[64];
    netplay_lan_join_version(text.c_str(), version, cap);
    netplay_lan_join_game(text.c_str(), game, cap);
    if (std::strlen(version) >= cap || std::strlen(game) >= cap) __builtin_trap();
    for (const char* c = version; *c; ++c) {
        if (*c < 0x20 || *c > 0x7E) __builtin_trap();
    }
    for (const char* c = game; *c; ++c) {
        if ((static_cast<unsigned char>(*c) < 0x20) || *c == 0x7F) __builtin_trap();
    }
    netplay_lan_version_ok(version, text.c_str());
    netplay_lan_game_ok(game, text.c_str());
    if (const uint32_t crc = netplay_bios_parse_crc(text.c_str())) {
        char hex[9];
        netplay_bios_format_crc(crc, hex, sizeof hex);
        if (netplay_bios_parse_crc(hex) != crc) __builtin_trap();
    }
    return 0;
}
