// The FMV replacement folder's files, picked by the first byte:
// 0: a liste.txt text and an index.bin (after a u16 length of the text),
//    read through the folder and matched against a grey source picture;
// 1: a frame image (JPEG or PNG) decoded to RGBA.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/fmv_hd.h"

namespace {

int count_names(void* user, const char*) {
    ++*static_cast<int*>(user);
    return 1;
}

void folder(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor c(data, size);
    const size_t list_len = std::min<size_t>(c.u16(), c.left());
    const std::string list(reinterpret_cast<const char*>(c.here()), list_len);
    const uint8_t* index = c.here() + list_len;
    const size_t rest = c.left() - list_len;
    int names = 0;
    gpu_fmv_hd_parse_list(list.data(), list.size(), count_names, &names);
    FmvHdIndex ix{};
    for (int legacy = 0; legacy < 2; ++legacy) {
        if (gpu_fmv_hd_parse_index(index, rest, legacy, &ix) &&
            (ix.frame_count == 0 || ix.sig_w * ix.sig_h == 0 || ix.data_bytes > rest)) {
            std::fprintf(stderr, "an accepted index does not fit its file\n");
            std::abort();
        }
    }
    // Through the folder: the list names "m" among its own lines.
    std::filesystem::create_directories(Tamarind::fuzz::scratch() / "fmv" / "m");
    Tamarind::fuzz::put("fmv/liste.txt", list + "\nm\n");
    Tamarind::fuzz::put("fmv/m/index.bin", index, rest);
    psx_switch_set(PSX_SW_FMV_HD_DIR, (Tamarind::fuzz::scratch() / "fmv").string().c_str());
    psx_switch_set(PSX_SW_FMV_HD_LEGACY, "1");
    gpu_fmv_hd_shutdown();
    std::vector<uint8_t> src(64 * 48 * 4, 0x60);
    const FmvTimeline tl{1000, 1, 0, 1, 0, 0, 1};
    FmvHdFrame out{};
    for (int content : {64, 40}) (void)gpu_fmv_hd_lookup(src.data(), 64, 48, content, &tl, &out);
    gpu_fmv_hd_shutdown();
}

void image(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    uint8_t* px = gpu_fmv_hd_decode_image(data, size, &w, &h);
    if (px && (w < 1 || w > 8192 || h < 1 || h > 8192)) {
        std::fprintf(stderr, "a decoded frame has a size out of range\n");
        std::abort();
    }
    std::free(px);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Pick in;
    if (!Tamarind::fuzz::pick(data, size, 2, in)) return 0;
    if (in.choice == 0) folder(in.data, in.size);
    else image(in.data, in.size);
    return 0;
}
