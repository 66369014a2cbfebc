// Memory-card files: the launcher's summary of a file, then the card loaded
// from it, a sector written and the card written back. A file the program
// cannot write back safely stays exactly as it was; one it writes back keeps
// its trailer and gains the sector.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/sio/memcard.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the file's length: short of an image, an image,
    // or an image with a trailer (up to a bit more than a card's worth); the
    // rest of the input is the start of the file (the header and directory
    // frames), zeros after it.
    Tamarind::fuzz::Cursor in(data, size);
    const uint8_t shape = in.u8();
    size_t length = MEMCARD_IMAGE_BYTES;
    if (shape < 32) length = size_t(shape) * 4096;
    else if (shape >= 128) length += size_t(shape - 128) * 1040 + in.u8();
    std::vector<uint8_t> file(length, 0);
    for (size_t i = 0; i < length && in.left(); ++i) file[i] = in.u8();

    memcard_reset_all();
    const std::string dir = (Tamarind::fuzz::scratch() / "cards").string();
    std::filesystem::create_directories(dir);
    const auto path = Tamarind::fuzz::put("cards/card1.mcd", file.data(), file.size());
    MemcardSummary summary;
    if (memcard_summary_path(path.c_str(), &summary) != 0 || summary.used_blocks > summary.total_blocks) {
        std::fprintf(stderr, "a summary out of range\n");
        std::abort();
    }
    MemcardSlotConfig config{nullptr, 1, nullptr, 0};
    memcard_init_slots(dir.c_str(), &config);
    uint8_t sector[MEMCARD_SECTOR_BYTES];
    for (int s : {0, 1, 15, 16, 1023, 1024, -1}) memcard_read_sector(0, s, sector);
    if (memcard_is_present(0)) {
        for (uint8_t& b : sector) b = 0xA5;
        memcard_write_sector(0, 7, sector);
        memcard_flush(0);
        const std::string after = Tamarind::test::read_file(path);
        const std::string before(file.begin(), file.end());
        bool kept;
        if (memcard_last_flush_result(0) == 0) {
            kept = after.size() == before.size() && after.substr(7 * 128, 128) == std::string(128, char(0xA5)) &&
                   after.substr(MEMCARD_IMAGE_BYTES) == before.substr(MEMCARD_IMAGE_BYTES);
        } else {
            kept = after == before;
        }
        if (!kept) {
            std::fprintf(stderr, "a card write-back lost or changed what it should keep\n");
            std::abort();
        }
    }
    memcard_reset_all();
    return 0;
}
