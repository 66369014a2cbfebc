// The launcher names and checks content by the same digests as the rest of
// the program, so it uses the one implementation rather than a copy.
#include "launcher/model/hashes.h"

#include "runtime/disc/digest.h"

extern "C" {

uint8_t* tamui_sha256_compute(const void* data, uint64_t size, uint8_t out[32]) {
    static const uint8_t kEmpty = 0;
    psx_sha256_compute(data ? data : &kEmpty, data ? size : 0, out);
    return out;
}

void tamui_sha1_compute(const void* data, uint64_t size, uint8_t out[20]) {
    static const uint8_t kEmpty = 0;
    psx_sha1_compute(data ? data : &kEmpty, data ? size : 0, out);
}

void tamui_sha1_hex(const uint8_t digest[20], char out[41]) { psx_digest_hex(digest, 20, out); }

}  // extern "C"
