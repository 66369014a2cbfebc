// Save imports over the six layouts: the first byte picks a layout's frame
// (a raw card, a card behind a header, a directory frame, a VSP header, a
// 54-byte header, a bare save) and a length in blocks; the rest fills the
// file. Whatever comes in, an import either refuses or leaves exactly one
// 128 KiB card in the saves folder, never a temporary file, and the source
// file keeps its bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "launcher/saves/save_profiles.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "save import: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    const uint8_t shape = in.u8();
    const unsigned layout = shape % 7;  // 6: free length
    const size_t blocks = (shape >> 3) % 17;
    static const size_t kHeader[] = {0, 4096, 128, 132, 54, 0};
    size_t length;
    if (layout == 0) length = 131072;
    else if (layout == 1) length = 131072 + 1 + in.u16() % 4097;  // one past the limit included
    else if (layout < 6) length = kHeader[layout] + blocks * 8192;
    else length = in.u16() % 140000;
    std::vector<uint8_t> file(length, 0);
    for (size_t i = 0; i < length && in.left(); ++i) file[i] = in.u8();
    // Lay the layout's marks over the bytes half of the time, so that the
    // single-save paths are reached and not only refused.
    if (shape & 0x80 && length >= 2) {
        auto mark = [&](size_t at, const char* text) {
            for (size_t i = 0; text[i] && at + i < length; ++i) file[at + i] = uint8_t(text[i]);
        };
        if (layout == 0) mark(0, "MC");
        if (layout == 1 && length >= 131072) mark(length - 131072, "MC");
        if (layout == 2) file[0] = 0x51, mark(128, "SC");
        if (layout == 3) file[0] = 0, mark(1, "VSP"), mark(132, "SC");
        if (layout == 4) mark(54, "SC");
        if (layout == 5) mark(0, "SC");
    }
    const fs::path saves = Tamarind::fuzz::scratch() / "saves";
    std::error_code ec;
    fs::remove_all(saves, ec);
    const char* name = (shape & 0x40) ? "in/BASLUS-99999Ruckus.bin" : "in/save.bin";
    fs::create_directories(Tamarind::fuzz::scratch() / "in");
    const fs::path source = Tamarind::fuzz::put(name, file.data(), file.size());

    const rui_saves::Result r = rui_saves::import_file(saves.string(), source.string());
    const std::string after = Tamarind::test::read_file(source);
    check(after.size() == file.size() && (file.empty() || std::memcmp(after.data(), file.data(), file.size()) == 0),
          "the source file changed");
    check(!r.message.empty(), "no message");
    std::vector<fs::path> made;
    for (fs::directory_iterator it(saves, ec), end; !ec && it != end; it.increment(ec)) made.push_back(it->path());
    if (!r.ok) {
        check(r.path.empty() && made.empty(), "a refused import left a file");
        return 0;
    }
    check(made.size() == 1 && made[0] == fs::path(r.path), "not exactly one card made");
    rui_saves::Profile p;
    check(rui_saves::inspect(r.path, nullptr, p) && p.is_card && p.blocks_used <= 15, "the card made is not a card");
    check(rui_saves::list(saves.string(), nullptr).size() == 1, "the card made is not listed");
    return 0;
}
