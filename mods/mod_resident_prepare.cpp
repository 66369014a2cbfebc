// Resident pack preparation: the cached pack when it still matches the disc
// as the committed plan presents it, else a fresh build that is cached; one
// status record per title and format for the debug server's report.
#include "mods/mod_debug.h"
#include "mods/mod_disc_files.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_hooks.h"
#include "mods/mod_resident_pack.h"
#include "mods/mod_services.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <system_error>

namespace TamarindV4::resident {
namespace {

namespace fs = std::filesystem;

struct Record {
    std::string title;
    std::string format;
    std::string state;
    std::string error;
    std::string path;
    std::unique_ptr<PSXResidentPack> pack;
    double ms = 0;
    bool busy = false;  // a preparation of this pair is running
};

// Each record is its own allocation, so a derive callback that prepares
// another pair (and grows the list) leaves the outer call's record in place.
std::vector<std::unique_ptr<Record>>& records() {
    static std::vector<std::unique_ptr<Record>> list;
    return list;
}

Record& record_for(const PSXResidentSpec& request) {
    for (const auto& r : records()) {
        if (r->title == request.title && r->format == request.format) return *r;
    }
    auto r = std::make_unique<Record>();
    r->title = request.title;
    r->format = request.format;
    records().push_back(std::move(r));
    return *records().back();
}

// The cached pack names the same sectors and sizes the disc shows now.
bool matches_disc(const PSXResidentSpec& request, const PSXResidentPack& pack) {
    for (uint32_t i = 0; i < request.file_count; ++i) {
        uint32_t lba = 0, size = 0;
        if (!psx_mod_disc_file_extent(request.files[i].name, &lba, &size)) return false;
        if (lba != pack.files[i].lba || size != pack.files[i].size) return false;
    }
    return true;
}

bool something_at(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

const PSXResidentPack* prepare(const PSXResidentSpec& request, Record& rec) {
    const ModDiscReadSession scope;
    rec.pack.reset();
    rec.error.clear();
    rec.path.clear();
    const auto started = std::chrono::steady_clock::now();
    const std::string fingerprint = mod_runtime_fingerprint();
    const ResidentDigest key = cache_key(request, fingerprint);
    const uint32_t keep = request.keep ? request.keep : 3;
    bool cached = !fingerprint.empty();
    std::string cache_error;
    fs::path path;
    std::unique_ptr<PSXResidentPack> pack;
    bool done = false;

    if (cached) {
        try {
            path = cache_path(request, key);
            rec.path = path.string();
        } catch (const std::exception& e) {
            cache_error = e.what();
            cached = false;
        }
    }
    if (cached) {
        pack = load(path, key, request.file_count);
        if (pack && !matches_disc(request, *pack)) pack.reset();
        if (pack) {
            rec.state = "verified";
            std::error_code ec;
            fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
            prune(path, request.format, keep);
            psx_mod_counter_add("resident.verified", 1);
            done = true;
        } else if (something_at(path)) {
            psx_mod_counter_add("resident.cache_rejected", 1);
        }
    }
    if (!done) {
        try {
            pack = build(request, rec.error);
        } catch (const std::exception& e) {
            pack.reset();
            rec.error = e.what();
        }
        if (pack) {
            if (cached) {
                try {
                    publish(path, *pack, key);
                    prune(path, request.format, keep);
                } catch (const std::exception& e) {
                    cache_error = e.what();
                }
            }
            const char* base = cached ? "prepared" : fingerprint.empty() ? "prepared (uncached: no mod plan)" : "";
            if (!cache_error.empty()) {
                rec.state = "prepared (memory only: " + cache_error + ")";
                psx_mod_counter_add("resident.cache_write_failed", 1);
            } else {
                rec.state = base;
            }
            psx_mod_counter_add("resident.prepared", 1);
        } else {
            rec.state = "failed";
            psx_mod_counter_add("resident.prepare_failed", 1);
        }
    }
    rec.pack = std::move(pack);
    rec.ms = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                        .count()) /
             1e6;
    return rec.pack.get();
}

}  // namespace
}  // namespace TamarindV4::resident

using namespace TamarindV4::resident;

extern "C" {

const PSXResidentPack* psx_resident_prepare(const PSXResidentSpec* request) {
    if (!request_valid(request)) {
        psx_mod_counter_add("resident.invalid_spec", 1);
        return nullptr;
    }
    Record& rec = record_for(*request);
    // A derive callback preparing the very pair being built would free the
    // pack under construction's record; it is refused and changes nothing.
    if (rec.busy) {
        psx_mod_counter_add("resident.prepare_failed", 1);
        return nullptr;
    }
    rec.busy = true;
    const PSXResidentPack* pack = nullptr;
    try {
        pack = prepare(*request, rec);
    } catch (const std::exception& e) {
        rec.pack.reset();
        rec.state = "failed";
        rec.error = e.what();
        psx_mod_counter_add("resident.prepare_failed", 1);
    }
    rec.busy = false;
    return pack;
}

int psx_resident_status_json(char* buf, uint32_t cap) {
    std::string out = "[";
    bool first = true;
    for (const auto& r : records()) {
        if (!first) out += ',';
        first = false;
        out += "{\"title\":";
        json_string(out, r->title.c_str());
        out += ",\"format\":";
        json_string(out, r->format.c_str());
        out += ",\"state\":";
        json_string(out, r->state.c_str());
        out += ",\"error\":";
        json_string(out, r->error.c_str());
        out += ",\"path\":";
        json_string(out, r->path.c_str());
        const PSXResidentPack* p = r->pack.get();
        const uint64_t bytes = !p ? 0 : p->built ? p->built_bytes : p->data.size();
        // One decimal, whatever the process locale says.
        char ms[64];
        const auto written = std::to_chars(ms, ms + sizeof ms - 1, r->ms, std::chars_format::fixed, 1);
        *written.ptr = '\0';
        out += ",\"files\":" + std::to_string(p ? p->files.size() : 0) +
               ",\"modified\":" + std::to_string(p ? p->modified : 0) +
               ",\"derived\":" + std::to_string(p ? p->derived.size() : 0) +
               ",\"blobs\":" + std::to_string(p ? p->blobs.size() : 0) + ",\"bytes\":" + std::to_string(bytes) +
               ",\"ms\":" + ms + "}";
    }
    out += "]";
    return copy_report(out, buf, cap);
}

}  // extern "C"
