// Cue sheets: the parser, then the image the sheet describes, opened and read.
// Two small image files lie beside the sheet (a data track of raw Mode 2
// sectors and an audio track), so FILE lines naming them build real layouts.
#include <cstdint>
#include <string>

#include "harness.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/iso_reader.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::put_track_files();
    const auto cue = Tamarind::fuzz::put("sheet.cue", data, size);
    const TamarindV4::CueSheet sheet = TamarindV4::parse_cue_sheet(cue);
    (void)sheet.usable();
    (void)sheet.data_file_index();
    (void)TamarindV4::cue_sheet_doubts(cue);
    bool raw = false;
    PS1::ISOReader::FirstFileIsRaw(cue.string(), &raw);
    PS1::ISOReader reader;
    if (reader.Open(cue.string())) Tamarind::fuzz::read_around(reader);
    return 0;
}
