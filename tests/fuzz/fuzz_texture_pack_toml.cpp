// A texture pack's texture-pack.toml as the installation check reads it:
// any bytes give the targets or the reader's own error, never a crash.
#include <cstdint>
#include <exception>
#include <string>

#include "mods/texture_pack_install.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Tamarind::test::TempDir dir;
    const auto file = dir / "texture-pack.toml";
    Tamarind::test::write_file(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        for (const std::string& id : hdinstall::pack_game_ids(file)) (void)hdinstall::normalized(id);
    } catch (const std::exception&) {
    }
    return 0;
}
