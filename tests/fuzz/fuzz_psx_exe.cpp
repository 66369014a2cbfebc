// PS-X EXE files: the header checks and the program split, from a buffer and
// from a file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/boot/ps1_exe_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    const auto exe = Tamarind::PS1ExeParser::parse_buffer(bytes, error);
    if (exe) {
        // An accepted image loads wholly inside main RAM.
        const uint32_t load = exe->header.load_address(), text = exe->header.text_size();
        if ((uint64_t(load) & 0x1FFFFFFFu) + text > 0x800000u || text == 0) {
            std::fprintf(stderr, "accepted an image that does not fit in RAM\n");
            std::abort();
        }
    } else if (error.empty()) {
        std::fprintf(stderr, "refused an image without a reason\n");
        std::abort();
    }
    const auto path = Tamarind::fuzz::put("game.exe", data, size);
    std::string file_error;
    const auto from_file = Tamarind::PS1ExeParser::parse_file(path, file_error);
    if (bool(from_file) != bool(exe)) {
        std::fprintf(stderr, "the file and the buffer disagree\n");
        std::abort();
    }
    return 0;
}
