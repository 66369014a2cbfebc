#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "psx_irq.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/disc/disc_fixture.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"
#include "support/temp_dir.h"

namespace Tamarind::fuzz {

const std::filesystem::path& scratch() {
    static const std::unique_ptr<Tamarind::test::TempDir> dir = std::make_unique<Tamarind::test::TempDir>();
    return dir->path();
}

std::filesystem::path put(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path p = scratch() / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p;
}

std::filesystem::path put(const std::string& name, const std::string& text) {
    return put(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void put_track_files() {
    static bool made = false;
    if (made) return;
    made = true;
    std::vector<uint8_t> data;
    uint8_t user[2048] = {};
    for (uint32_t lba = 0; lba < 24; ++lba) {
        user[0] = uint8_t(lba);
        const std::vector<uint8_t> s = disc_test::mode2_form1_sector(lba, user);
        data.insert(data.end(), s.begin(), s.end());
    }
    put("data.bin", data.data(), data.size());
    const std::vector<uint8_t> audio = disc_test::audio_sectors(12, 1);
    put("audio.bin", audio.data(), audio.size());
}

bool pick(const uint8_t* data, size_t size, unsigned choices, Pick& out) {
    if (size == 0 || choices == 0) return false;
    out = Pick{data[0] % choices, data + 1, size - 1};
    return true;
}

bool reset_core_once() {
    static bool whole = true;
    if (whole) {
        Tamarind::test::reset_machine_core();
        whole = false;
        return true;
    }
    psx_irq_controller_reset();
    psx_scheduler_reset();
    return false;
}

void expect_settled(const char* device, size_t bytes, const std::function<void(uint8_t*)>& write,
                    const std::function<bool(const uint8_t*, size_t)>& read) {
    std::vector<uint8_t> back(bytes), again(bytes);
    write(back.data());
    if (!read(back.data(), back.size())) {
        std::fprintf(stderr, "the %s refuses its own block\n", device);
        std::abort();
    }
    write(again.data());
    const auto diff = std::mismatch(again.begin(), again.end(), back.begin());
    if (diff.first != again.end()) {
        std::fprintf(stderr, "the %s's written block does not read back unchanged: byte %zu\n", device,
                     size_t(diff.first - again.begin()));
        std::abort();
    }
}

void Cursor::bytes(void* out, size_t n) {
    auto* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) o[i] = u8();
}

void read_around(PS1::ISOReader& r) {
    const uint32_t count = r.GetSectorCount();
    std::vector<uint32_t> lbas = {0, 1, 16, 17, count ? count - 1 : 0, count, count + 1, 0xFFFFFFFFu};
    for (const PS1::CDTrack& t : r.Tracks()) {
        lbas.push_back(t.pregap_lba);
        lbas.push_back(t.start_lba);
        if (t.start_lba) lbas.push_back(t.start_lba - 1);
    }
    if (lbas.size() > 48) lbas.resize(48);
    uint8_t sector[2352];
    uint8_t subq[12];
    for (uint32_t lba : lbas) {
        r.ReadSector(lba, sector);
        r.ReadRawSector(lba, sector);
        bool valid = false;
        r.ReadSubChannelQ(lba, subq, &valid);
        r.SpanForLBA(lba);
    }
    for (int32_t n = 0; n <= r.TrackCount() + 1 && n < 8; ++n) {
        r.TrackStartLBA(n);
        r.TrackPregapLBA(n);
        r.TrackIsAudio(n);
        r.TrackIsRaw(n);
    }
    (void)TamarindV4::disc_toc_fingerprint(r);

    // The file system as the start-up and the mods read it.
    const std::vector<PS1::ISOFileEntry> root = r.ListFiles("");
    int listed = 0;
    for (const PS1::ISOFileEntry& e : root) {
        if (e.is_directory && listed++ < 4) r.ListFiles(e.name);
    }
    std::vector<uint8_t> buf(64 * 1024);
    PS1::ISOFileEntry e;
    if (r.FindFile("SYSTEM.CNF", e)) {
        const uint64_t got = r.ReadFile(e, 0, buf.data(), buf.size());
        // Every name SYSTEM.CNF mentions after "cdrom:" is looked up too.
        const std::string text(reinterpret_cast<const char*>(buf.data()), size_t(got));
        for (size_t at = text.find("cdrom:"); at != std::string::npos; at = text.find("cdrom:", at + 1)) {
            std::string name = text.substr(at + 6, 32);
            name = name.substr(0, name.find_first_of(";\r\n "));
            while (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
            r.GetFileSize(name);
            r.ReadFile(name, buf.data(), 4096);
        }
    }
    for (const PS1::ISOFileEntry& f : root) {
        if (!f.is_directory) {
            r.ReadFile(f, 0, buf.data(), 4096);
            r.ReadFile(f, f.size ? f.size - 1 : 0, buf.data(), 4096);
            break;
        }
    }
}

}  // namespace Tamarind::fuzz
