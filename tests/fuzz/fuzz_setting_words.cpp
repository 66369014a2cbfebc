// Settings written as words, from settings.toml, game.toml, the launcher's
// pages and environment switches: every small text reader over one text.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "config/c_number.h"
#include "config/config_toml.h"
#include "config/host_enhancements.h"
#include "config/player_settings_table.h"
#include "config/value_words.h"
#include "harness.h"
#include "host/startup/command_line.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/core/switches.h"
#include "state/netplay_config.h"

namespace {

// The numbers a target list holds whole, read apart from the list's own
// reader: a word of digits between separators, "0x" hex, a leading 0 octal,
// 32 bits at most. A number cut short by a reader would not be among them.
std::vector<uint32_t> whole_numbers(std::string_view text) {
    std::vector<uint32_t> numbers;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of(" \t\r\n,;", at), text.size());
        std::string_view word = text.substr(at, end - at);
        at = end + 1;
        int base = 10;
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            word.remove_prefix(2);
            base = 16;
        } else if (word.size() > 1 && word[0] == '0') {
            word.remove_prefix(1);
            base = 8;
        }
        if (word.empty() || !std::isxdigit(static_cast<unsigned char>(word[0]))) continue;
        uint32_t value = 0;
        const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
        if (ec == std::errc() && ptr == word.data() + word.size()) numbers.push_back(value);
    }
    return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();  // the C readers see it up to its first NUL
    int v = 0, w = 0, h = 0;
    (void)psx_ir_parse(c, &v);
    (void)TamarindV4::parse_aspect_ratio(text, w, h);
    (void)TamarindV4::pad_mode_from_settings_string(text, 1);
    try {
        (void)TamarindV4::pad_mode_from_string(text, 1);
    } catch (const std::exception&) {
    }
    try {
        (void)TamarindV4::parse_hex(text, "fuzz");
    } catch (const std::exception&) {
    }
    (void)TamarindV4::utf8_fault(text);
    for (int (*parse)(const char*) :
         {psx_host_enh_parse_screen_kind, psx_host_enh_parse_tristate, psx_host_enh_parse_strength,
          psx_host_enh_parse_smoothing, psx_host_enh_parse_dithering, psx_host_enh_parse_texture_filter,
          psx_host_enh_parse_fmv_filter, psx_host_enh_parse_rewind_depth, psx_host_enh_parse_rewind_interval,
          psx_host_enh_parse_internal_resolution, psx_host_enh_parse_resolution_min, psx_host_enh_parse_supersample,
          psx_host_enh_parse_post_aa}) {
        (void)parse(c);
    }
    (void)dirty_ram_recursion_limit_parse(c);
    (void)interp_mixed_stack_kb_parse(c);
    // The boundary probe's watch list and trip settings (PSX_XPROBE_*, and
    // the list a debug request sets).
    dirty_ram_xprobe_watch_set(c);
    const int watched = dirty_ram_xprobe_watch_count();
    for (int i = 0; i <= watched; ++i) {
        uint32_t address = 0;
        if (dirty_ram_xprobe_watch_get(i, &address) != (i < watched ? 1 : 0) || (address & ~0x1FFFFFFFu) != 0 ||
            watched > XPROBE_WATCH_CAP) {
            std::fprintf(stderr, "watch list of %d: entry %d wrong\n", watched, i);
            std::abort();
        }
    }
    (void)dirty_ram_xprobe_switch_int(c, 0);
    // The function trace's targets (PSX_FNTRACE_ARM, and the list a debug
    // request arms): every target armed is a number the text held whole.
    fntrace_arm_clear();
    fntrace_arm_from_text(c);
    const std::vector<uint32_t> whole = whole_numbers(c);
    for (uint32_t i = 0; i < fntrace_arm_count(); ++i) {
        const uint32_t target = fntrace_arm_get(i);
        if (fntrace_arm_count() > FNTRACE_MAX_ARMED || target == 0 || target == 0xFFFFFFFFu ||
            std::find(whole.begin(), whole.end(), target) == whole.end()) {
            std::fprintf(stderr, "function trace target %u of %u wrong\n", i, fntrace_arm_count());
            std::abort();
        }
    }
    fntrace_arm_clear();
    long long number = 0;
    (void)TamarindV4::c_integer_in_range(text, -1, UINT32_MAX, number);
    psx_host_enh_player_clear();
    for (const TamarindV4::PlayerSettingSpec& row : TamarindV4::kExtraPlayerSettings) {
        if (TamarindV4::player_setting_valid(row, text)) psx_host_enh_player_set(row.full_key().c_str(), c);
    }
    PsxHostEnhRequests requests;
    psx_host_enh_reset();
    psx_host_enh_requests(&requests);
    // The netplay switches, every one given the text: the addresses stay
    // terminated within their fields.
    for (PsxSwitchId id : {PSX_SW_NETPLAY, PSX_SW_NET_SLOT, PSX_SW_NET_SLOTS, PSX_SW_NET_INPUT_PLAYER, PSX_SW_NET_DELAY,
                           PSX_SW_NET_PREDICTION, PSX_SW_NET_SESSION_ID, PSX_SW_NET_BIND, PSX_SW_NET_PEER,
                           PSX_SW_NET_TRANSPORT, PSX_SW_NET_FORCE_TURN, PSX_SW_NET_MODE, PSX_SW_NET_GUEST_MEMCARD,
                           PSX_SW_NET_HOST_SPECTATES})
        psx_switch_set(id, c);
    PsxNetplayConfig netplay;
    psx_netplay_config_defaults(&netplay);
    psx_netplay_apply_env(&netplay);
    psx_switches_clear();
    if (netplay.bind[sizeof netplay.bind - 1] != 0 || netplay.peer[sizeof netplay.peer - 1] != 0) {
        std::fprintf(stderr, "netplay address not terminated\n");
        std::abort();
    }
    return 0;
}
