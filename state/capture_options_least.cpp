// The capture option reader of the scripted capture, until scripted capture
// itself exists: it records the options so that the start-up can see that a
// capture was asked for, and finishing a capture has nothing to write yet.
#include "state/session_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct CaptureOptions {
    bool requested = false;
    std::string out;
    int width = 0;
    int height = 0;
    int from = 0;
    int to = 0;
    int every = 1;
    bool ppm = false;
    std::string wav;
    std::string input_script;
    std::string load_state;
    int exit_at_frame = 0;
};

CaptureOptions s_capture;

const char* const kValueOptions[] = {
    "--capture-out", "--capture-size", "--capture-from", "--capture-to", "--capture-every",
    "--capture-format", "--capture-wav", "--input-script", "--load-state", "--exit-at-frame",
};

bool known_option(const char* arg) {
    for (const char* name : kValueOptions) {
        if (std::strcmp(arg, name) == 0) return true;
    }
    return false;
}

// Applies an accepted option; false when its value is malformed.
bool apply(const char* name, const char* value) {
    CaptureOptions& c = s_capture;
    if (std::strcmp(name, "--capture-size") == 0) {
        int w = 0, h = 0;
        if (std::sscanf(value, "%dx%d", &w, &h) != 2 || w < 64 || w > 16384 || h < 64 || h > 16384) {
            std::fprintf(stderr, "tamarind capture: bad --capture-size '%s' (want WxH)\n", value);
            return false;
        }
        c.width = w;
        c.height = h;
    } else if (std::strcmp(name, "--capture-out") == 0) {
        c.out = value;
    } else if (std::strcmp(name, "--capture-from") == 0) {
        c.from = std::atoi(value);
    } else if (std::strcmp(name, "--capture-to") == 0) {
        c.to = std::atoi(value);
    } else if (std::strcmp(name, "--capture-every") == 0) {
        c.every = std::atoi(value);
        if (c.every == 0) c.every = 1;
    } else if (std::strcmp(name, "--capture-format") == 0) {
        c.ppm = std::strcmp(value, "ppm") == 0;
    } else if (std::strcmp(name, "--capture-wav") == 0) {
        c.wav = value;
    } else if (std::strcmp(name, "--input-script") == 0) {
        c.input_script = value;
    } else if (std::strcmp(name, "--load-state") == 0) {
        c.load_state = value;
    } else {
        c.exit_at_frame = std::atoi(value);
    }
    return true;
}

}  // namespace

extern "C" {

int psx_capture_parse_arg(int argc, char** argv, int* index) {
    if (!argv || !index || *index < 0 || *index >= argc) return 0;
    const char* arg = argv[*index];
    const bool known = known_option(arg);
    if (!known && std::strncmp(arg, "--capture-", 10) != 0) return 0;
    if (*index + 1 >= argc) {
        if (known) std::fprintf(stderr, "tamarind capture: %s needs a value\n", arg);
        return 0;
    }
    if (!known) {
        std::fprintf(stderr, "tamarind capture: unknown option %s\n", arg);
        return 0;
    }
    if (!apply(arg, argv[*index + 1])) return 0;
    ++*index;
    s_capture.requested = true;
    return 1;
}

int psx_capture_requested(void) { return s_capture.requested ? 1 : 0; }

void psx_capture_size(int* width, int* height) {
    if (width) *width = s_capture.width;
    if (height) *height = s_capture.height;
}

const char* psx_capture_load_state_path(void) {
    return s_capture.load_state.empty() ? nullptr : s_capture.load_state.c_str();
}

void psx_capture_finish(void) {}

void psx_capture_reset_for_test(void) { s_capture = CaptureOptions{}; }

}  // extern "C"
