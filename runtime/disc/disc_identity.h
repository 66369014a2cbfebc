// What the chosen disc image is: mountable or not, its volume, boot serial
// and region, whole-image check value, table-of-contents fingerprint and
// whether it meets a netplay session's disc requirements. Never fails: every
// problem becomes a flag and one sentence. Any thread may call it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace PS1 {
class ISOReader;
}

namespace TamarindV4 {

struct NetplayDiscExpect {
    bool require_cue = false;  // a complete multi-track dump (a full cue sheet or a CHD)
    int32_t required_tracks = 0;
    bool check_leadout = false;
    uint32_t required_leadout_lba = 0;
    std::string fingerprint;
};

struct DiscIdentity {
    bool image_opened = false;
    bool iso_header_found = false;
    std::string volume_id;
    std::string serial;
    std::string region;
    bool expected_serial_given = false;
    bool serial_matches = false;
    bool crc_computed = false;
    uint32_t image_crc32 = 0;  // the whole data file, or every 2352-byte sector of a CHD
    bool crc_check = false;
    bool crc_matches = false;
    bool is_cue = false;
    bool fell_back = false;
    bool substituted = false;
    bool toc_opened = false;
    uint32_t track_count = 0;
    uint32_t leadout_lba = 0;
    std::string toc_fingerprint;
    bool netplay_ok = true;
    std::string netplay_message;
    std::string message;
    bool is_chd = false;  // mounted from a CHD, which holds every track
};

DiscIdentity identify_disc(const std::filesystem::path& disc, const std::string& expected_serial = {},
                           uint32_t expected_crc = 0, bool compare_crc = false, bool compute_crc = false,
                           const NetplayDiscExpect* netplay = nullptr);

// SHA-256 (64 lowercase hex digits) of the versioned TOC text.
std::string disc_toc_fingerprint(const PS1::ISOReader& reader);
// The TOC text itself.
std::string disc_toc_text(const PS1::ISOReader& reader);

// What tells two images apart when their boot serial and tracks are the
// same: SHA-256 (64 lowercase hex digits) of the user data of the first data
// sectors and of the boot file SYSTEM.CNF names (PSX.EXE without one). Empty
// when the image cannot be opened.
std::string disc_content_digest(const std::filesystem::path& disc);

void apply_netplay_disc_expect(DiscIdentity& identity, const NetplayDiscExpect& expect);

}  // namespace TamarindV4
