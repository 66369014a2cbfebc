// Post-effect preset text: parsed with a loader that accepts any shader name
// and with the built-in-only loader, then as a preset file whose shader
// files are looked for beside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "runtime/gpu/present/pfx_chain.h"

namespace {

char* any_loader(const char* argument, const char*, char*, size_t) {
    const size_t n = std::strlen(argument);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (out) std::memcpy(out, argument, n + 1);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    char error[256];
    PfxChain chain;
    for (PfxShaderLoader loader : {any_loader, pfx_builtin_only}) {
        if (pfx_chain_parse(text.c_str(), "fuzz", loader, "", &chain, error, sizeof error)) {
            if (chain.pass_count < 1 || chain.pass_count > PFX_MAX_PASSES) std::abort();
            pfx_chain_free(&chain);
        } else if (chain.pass_count != 0 || std::strlen(error) >= sizeof error) {
            std::abort();
        }
    }
    Tamarind::fuzz::put("shader.glsl", reinterpret_cast<const uint8_t*>("void main() {}"), 14);
    const auto preset = Tamarind::fuzz::put("preset.pfx", data, size);
    if (pfx_chain_load_file(preset.string().c_str(), &chain, error, sizeof error)) pfx_chain_free(&chain);
    return 0;
}
