// Single disc images (.bin, .iso and any other name): raw-sector detection,
// sector reads, the file system, and the identity a launcher shows for it.
#include <cstdint>

#include "harness.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the file name: the reader treats .iso and .bin
    // alike, but the identity check looks at the name.
    const char* const names[] = {"image.bin", "image.iso", "image.img"};
    const char* name = names[size ? data[0] % 3 : 0];
    const auto path = Tamarind::fuzz::put(name, size ? data + 1 : data, size ? size - 1 : 0);
    bool raw = false;
    PS1::ISOReader::FirstFileIsRaw(path.string(), &raw);
    PS1::ISOReader reader;
    if (reader.Open(path.string())) Tamarind::fuzz::read_around(reader);
    (void)TamarindV4::identify_disc(path, "SLUS_999.99", 0x12345678u, true, true);
    return 0;
}
