// Scripted capture: its command-line options and its input script, then a
// short run of frames that plays the script. The input is the options, each
// ended by a NUL, then an empty one, then the script's text. Options naming
// files get files in the target's own folder; no frames are written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"program"};
    size_t at = 0;
    while (at < in.size()) {
        const size_t end = in.find('\0', at);
        if (end == std::string::npos || end == at) {
            at = end == std::string::npos ? in.size() : end + 1;
            break;
        }
        args.push_back(in.substr(at, end - at));
        at = end + 1;
    }
    const std::string script = in.substr(at);
    const std::string script_path = Tamarind::fuzz::put("input.txt", script).string();
    const std::string wav_path = (Tamarind::fuzz::scratch() / "sound.wav").string();
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--input-script") args[i + 1] = script_path;
        else if (args[i] == "--capture-wav") args[i + 1] = wav_path;
        else if (args[i] == "--capture-out") args[i] = "--capture-from";  // no frame files
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const int argc = int(argv.size());
    for (int i = 1; i < argc; ++i) (void)psx_capture_parse_arg(argc, argv.data(), &i);

    psx_capture_begin();
    const int16_t sound[2 * 64] = {};
    for (int frame = 0; frame < 64; ++frame) {
        int port1 = 0, port2 = 0;
        (void)psx_capture_input(&port1, &port2);
        if (port1 < 0 || port1 > 0xFFFF || port2 < -1 || port2 > 0xFFFF) {
            std::fprintf(stderr, "a scripted pad state out of range: %d %d\n", port1, port2);
            std::abort();
        }
        psx_capture_audio(sound, 64);
        if (psx_capture_vblank()) break;
    }
    psx_capture_finish();
    psx_capture_reset_for_test();
    return 0;
}
