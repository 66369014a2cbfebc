// The netplay network settings file: whatever it holds, the values stay
// within their fields, and what is saved is three lines that read back as
// the same values.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "harness.h"
#include "launcher/model/model.h"
#include "launcher/netplay/netplay_entry.h"

namespace {

template <size_t N>
void check_field(const char (&field)[N]) {
    if (std::memchr(field, '\0', N) == nullptr) __builtin_trap();
    if (std::strpbrk(field, "\r\n")) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path root = Tamarind::fuzz::scratch() / "network_settings";
    std::filesystem::create_directories(root / "saves" / "netplay");
    Tamarind::fuzz::put("network_settings/saves/netplay/network settings", data, size);
    static LauncherModel m;
    std::memset(&m.np, 0, sizeof m.np);
    if (!np_read_network_settings(&m, root.string())) __builtin_trap();
    check_field(m.np.lobby_url);
    check_field(m.np.preferred_ip);
    check_field(m.np.advertised_ip);
    check_field(m.np.preferred_port);
    const LauncherNetplayState read = m.np;
    if (np_save_network_settings_in(&m, root.string()) != 1) return 0;
    std::memset(&m.np, 0, sizeof m.np);
    if (!np_read_network_settings(&m, root.string())) __builtin_trap();
    // An empty value is not written back as one: it stays empty either way.
    if (std::strcmp(m.np.lobby_url, read.lobby_url) != 0) __builtin_trap();
    if (std::strcmp(m.np.preferred_port, read.preferred_port) != 0) __builtin_trap();
    if (std::strcmp(m.np.preferred_ip, read.preferred_ip[0] ? read.preferred_ip : read.advertised_ip) != 0)
        __builtin_trap();
    return 0;
}
