// Cue sheets: the parser, then the image the sheet describes, opened and read.
// Two small image files lie beside the sheet (a data track of raw Mode 2
// sectors and an audio track), so FILE lines naming them build real layouts.
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/disc_fixture.h"
#include "runtime/disc/iso_reader.h"

namespace {

void make_images() {
    static bool made = false;
    if (made) return;
    made = true;
    std::vector<uint8_t> data;
    uint8_t user[2048] = {};
    for (uint32_t lba = 0; lba < 24; ++lba) {
        user[0] = uint8_t(lba);
        const std::vector<uint8_t> s = Tamarind::disc_test::mode2_form1_sector(lba, user);
        data.insert(data.end(), s.begin(), s.end());
    }
    Tamarind::fuzz::put("data.bin", data.data(), data.size());
    const std::vector<uint8_t> audio = Tamarind::disc_test::audio_sectors(12, 1);
    Tamarind::fuzz::put("audio.bin", audio.data(), audio.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    make_images();
    const auto cue = Tamarind::fuzz::put("sheet.cue", data, size);
    const TamarindV4::CueSheet sheet = TamarindV4::parse_cue_sheet(cue);
    (void)sheet.usable();
    (void)sheet.data_file_index();
    bool raw = false;
    PS1::ISOReader::FirstFileIsRaw(cue.string(), &raw);
    PS1::ISOReader reader;
    if (reader.Open(cue.string())) Tamarind::fuzz::read_around(reader);
    return 0;
}
