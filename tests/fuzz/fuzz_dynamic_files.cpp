// The dynamic-code cache's files and names, picked by the first byte: a
// ".ranges" manifest, a ".dss" data shard (checked against the key it names),
// a shard library's file name and cache path, a unit name recorded on
// another platform (into an output of the size the next byte gives), and a
// shared object's export table read before anything of it is loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/dynlib.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/dynamic/overlay_loader.h"

namespace {

void manifest(const uint8_t* data, size_t size) {
    int count = -1, has_pair = 0, kind = 0;
    uint64_t pair = 0;
    uint32_t segment = 0;
    OvlManEntry* e = parse_manifest_bytes(data, size, &count, &pair, &has_pair, &kind, &segment);
    if (e) {
        if (count <= 0) {
            std::fprintf(stderr, "a manifest accepted with %d entries\n", count);
            std::abort();
        }
        for (int i = 0; i < count; ++i) (void)man_structurally_valid(&e[i]);
    }
    std::free(e);
}

void shard(const uint8_t* data, size_t size) {
    uint32_t key = 0;
    if (size >= 8) std::memcpy(&key, data + 4, 4);
    DsShard s;
    if (ds_shard_parse(data, size, key, &s)) {
        // Every range lies inside the bytes the shard holds.
        uint64_t in = 0, out = 0;
        for (uint32_t i = 0; i < s.n_in; ++i) in += s.in[i].len;
        for (uint32_t i = 0; i < s.n_out; ++i) out += s.out[i].len;
        if (in > s.len_in || out > s.len_out) {
            std::fprintf(stderr, "a shard's ranges claim more bytes than it holds\n");
            std::abort();
        }
        ds_shard_free(&s);
    }
}

void names(const std::string& text) {
    uint32_t region = 0, tag = 0;
    (void)psx_overlay_cache_name_parse(text.c_str(), &region, &tag);
    (void)cache_seg_from_path(text.c_str());
    (void)cache_path_has_root(text.c_str(), "/cache/");
    uint32_t entry = 0;
    if (ovl_export_entry(text.c_str(), &entry) && entry == 0) {
        std::fprintf(stderr, "an export name taken for entry 0\n");
        std::abort();
    }
}

void unit(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const size_t room = data[0];
    const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<char> out(room + 1, '\x7F');
    if (overlay_loader_unit_local(name.c_str(), room ? out.data() : nullptr, room) && std::strlen(out.data()) >= room) {
        std::fprintf(stderr, "a unit name longer than its output\n");
        std::abort();
    }
    if (out[room] != '\x7F') {
        std::fprintf(stderr, "a unit name written past its output\n");
        std::abort();
    }
}

void exports(const uint8_t* data, size_t size) {
    const std::string path = Tamarind::fuzz::put("lib.so", data, size).string();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    size_t names_seen = 0;
    auto count = [](void* user, const char* name) {
        if (!name || !*name) std::abort();
        ++*static_cast<size_t*>(user);
    };
    const int n = psx_dynlib_read_exports(fd, count, &names_seen);
    close(fd);
    if (n >= 0 && size_t(n) != names_seen) {
        std::fprintf(stderr, "the export count differs from the names handed out\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Pick in;
    if (!Tamarind::fuzz::pick(data, size, 5, in)) return 0;
    const uint8_t* rest = in.data;
    const size_t n = in.size;
    switch (in.choice) {
    case 0: manifest(rest, n); break;
    case 1: shard(rest, n); break;
    case 2: names(std::string(reinterpret_cast<const char*>(rest), n)); break;
    case 3: unit(rest, n); break;
    default: exports(rest, n); break;
    }
    return 0;
}
