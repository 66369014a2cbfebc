#include "host/startup/text_image_guard.h"

#include "host/startup/start_seams.h"
#include "runtime/boot/boot_services.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kExeHeaderSize = 2048;
// Nothing past guest RAM's 8 MiB window can be loaded or compared.
constexpr size_t kRamWindow = 0x800000;

// The reference image stays alive for the rest of the process.
std::vector<uint8_t> s_reference_image;

// The bytes after the 2048-byte header of a local executable, at most the
// RAM window's worth (the file may be anything the configuration names);
// false when the file cannot be read or holds nothing after its header.
bool read_local_text(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = Tamarind::platform::open_regular_stream(path.c_str(), nullptr);
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size > static_cast<long>(kExeHeaderSize) && std::fseek(f, kExeHeaderSize, SEEK_SET) == 0;
    if (ok) {
        out.resize(std::min(static_cast<size_t>(size) - kExeHeaderSize, kRamWindow));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

}  // namespace

uint32_t note_text_source_image_with_table(const uint8_t* image, uint32_t physical, uint32_t length,
                                           const char* description, const uint32_t* crcs, uint32_t count,
                                           uint32_t base, uint32_t span) {
    if (!crcs || count == 0) return 0;
    uint32_t first = 0;
    const uint32_t foreign =
        dirty_ram_text_note_source_image(image, physical, length, crcs, count, base, span, &first);
    if (foreign != 0) {
        std::printf("tamarind: text image guard: %u page(s) of the %s differ from the executable this build was "
                    "generated from (first 0x%08X); code on those pages runs from RAM\n",
                    foreign, description ? description : "", first | 0x80000000u);
    }
    return foreign;
}

void note_text_source_image(const uint8_t* image, uint32_t physical, uint32_t length, const char* description) {
    uint32_t count = 0, base = 0, span = 0;
    const uint32_t* crcs = psx_game_source_page_crc32(&count, &base, &span);
    note_text_source_image_with_table(image, physical, length, description, crcs, count, base, span);
}

void arm_text_image_guard(const std::string& exe_path, uint32_t load_address, const std::string& disc_path) {
    uint32_t disc_length = 0;
    std::string disc_name;
    uint8_t* disc_image = psx_read_disc_boot_image(exe_path, disc_path, disc_length, disc_name, nullptr, nullptr);
    const char* disc_description = disc_name.c_str();
    const uint32_t physical = load_address & 0x1FFFFFFFu;
    std::vector<uint8_t> local;
    if (!exe_path.empty() && read_local_text(exe_path, local)) {
        s_reference_image = std::move(local);
        const uint32_t length = static_cast<uint32_t>(s_reference_image.size());
        dirty_ram_register_text_image(physical, s_reference_image.data(), length);
        std::printf("tamarind: text image guard armed (0x%08X..0x%08X, local EXE)\n", load_address,
                    load_address + length);
        if (disc_image) {
            note_text_source_image(disc_image, physical, disc_length, "mounted disc's boot executable");
        } else {
            note_text_source_image(s_reference_image.data(), physical, length, "local boot executable");
        }
        std::free(disc_image);
        return;
    }
    if (disc_image) {
        s_reference_image.assign(disc_image, disc_image + disc_length);
        std::free(disc_image);
        dirty_ram_register_text_image(physical, s_reference_image.data(), disc_length);
        std::printf("tamarind: text image guard armed (0x%08X..0x%08X, disc %s)\n", load_address,
                    load_address + disc_length, disc_description ? disc_description : "");
        note_text_source_image(s_reference_image.data(), physical, disc_length, "mounted disc's boot executable");
        return;
    }
    std::printf("tamarind: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) \xE2\x80\x94 no "
                "statically compiled game function will run; the game's own code is interpreted\n");
}
