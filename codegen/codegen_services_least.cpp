// Smallest working form of native code production at start: this build has
// no code-generation host, so its self-check reports that.
#include "codegen/codegen_services.h"

#include <cstdio>
#include <cstring>

int psx_game_codegen_forward_if_built(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--setup-selfcheck") == 0) {
            std::printf("{\"selfcheck\": \"fail\", \"reason\": \"no code-generation host in this build\"}\n");
            std::fflush(stdout);
            return 1;
        }
    }
    return -1;
}
