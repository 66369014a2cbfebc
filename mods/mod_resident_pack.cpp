// Resident packs: request checks, the content-addressed blob store and the
// build that reads every listed file through the mod runtime's disc view.
#include "mods/mod_resident_pack.h"

#include "mods/mod_disc_view.h"
#include "runtime/disc/digest.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

const uint8_t* PSXResidentPack::blob_bytes(uint32_t index) const {
    if (index >= blobs.size()) return nullptr;
    if (built) return index < blob_buffers.size() ? blob_buffers[index].data() : nullptr;
    return data.data() + blobs[index].offset;
}

namespace TamarindV4::resident {

ResidentDigest sha(const uint8_t* data, uint64_t length) {
    ResidentDigest d{};
    psx_sha256_compute(data, length, d.data());
    return d;
}

std::string hex(const uint8_t* digest, size_t size) {
    std::string text(size * 2 + 1, '\0');
    psx_digest_hex(digest, size, text.data());
    text.pop_back();
    return text;
}

uint32_t add_blob(PSXResidentSink& sink, const uint8_t* data, uint32_t length, const ResidentDigest* digest,
                  std::vector<uint8_t>* buffer) {
    const ResidentDigest key = digest ? *digest : sha(data, length);
    if (const auto it = sink.by_digest.find(key); it != sink.by_digest.end()) return it->second;
    PSXResidentPack& pack = *sink.pack;
    const uint64_t offset = (pack.built_bytes + 15) & ~uint64_t(15);
    if (offset + length > kPackLimit) throw std::runtime_error("pack size limit");
    if (length == 0) {
        pack.blob_buffers.emplace_back(1, uint8_t(0));  // never a null address
    } else if (buffer) {
        pack.blob_buffers.push_back(std::move(*buffer));
    } else {
        pack.blob_buffers.emplace_back(data, data + length);
    }
    pack.built_bytes = offset + length;
    pack.blobs.push_back({offset, length, key});
    const uint32_t index = uint32_t(pack.blobs.size() - 1);
    sink.by_digest.emplace(key, index);
    return index;
}

bool request_valid(const PSXResidentSpec* request) {
    if (!request || request->size < kSpecSize) return false;
    if (!request->title || !*request->title || std::strpbrk(request->title, "./:\\")) return false;
    if (!request->format || !*request->format) return false;
    for (const char* p = request->format; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    if (!request->files || request->file_count == 0 || request->strict > 1) return false;
    for (uint32_t i = 0; i < request->file_count; ++i) {
        const PSXResidentFile& f = request->files[i];
        if (!f.name || !*f.name) return false;
        if (f.sha256 && std::strlen(f.sha256) != 64) return false;
    }
    return true;
}

void index_lba(PSXResidentPack& pack) {
    pack.lba_order.resize(pack.files.size());
    for (uint32_t i = 0; i < pack.lba_order.size(); ++i) pack.lba_order[i] = i;
    // Files starting on one sector keep their request order.
    std::stable_sort(pack.lba_order.begin(), pack.lba_order.end(),
                     [&](uint32_t a, uint32_t b) { return pack.files[a].lba < pack.files[b].lba; });
    pack.modified = uint32_t(std::count_if(pack.files.begin(), pack.files.end(),
                                           [](const PSXResidentPack::FileRec& f) { return f.stock == 0; }));
}

std::unique_ptr<PSXResidentPack> build(const PSXResidentSpec& request, std::string& error) {
    auto pack = std::make_unique<PSXResidentPack>();
    pack->built = true;
    PSXResidentSink sink;
    sink.pack = pack.get();
    sink.file_count = request.file_count;
    const uint32_t limit = request.max_file_bytes ? request.max_file_bytes : kLargestFile;
    for (uint32_t k = 0; k < request.file_count; ++k) {
        const PSXResidentFile& entry = request.files[k];
        const std::string name = entry.name;
        std::vector<uint8_t> bytes;
        uint32_t lba = 0, size = 0;
        if (!mod_runtime_read_disc_file_sectors(name, limit, bytes, lba, size, &error)) return nullptr;
        const uint32_t length = uint32_t(bytes.size());
        const ResidentDigest digest = sha(bytes.data(), length);
        uint32_t stock = 0;
        if (entry.sha256) {
            if ((entry.size == 0 || entry.size == size) && hex(digest.data(), digest.size()) == entry.sha256) {
                stock = 1;
            } else if (request.strict == 1) {
                error = name + ": differs from the original disc";
                return nullptr;
            }
        }
        const uint32_t blob = add_blob(sink, bytes.data(), length, &digest, &bytes);
        pack->files.push_back({lba, size, length, stock, blob});
        if (!request.derive) continue;
        const size_t before = pack->derived.size();
        const uint8_t* held = pack->blob_bytes(blob);
        if (!request.derive(&sink, k, held, length, int(stock), request.derive_user)) {
            error = !sink.error.empty() ? sink.error : name + ": derive failed";
            return nullptr;
        }
        for (size_t i = before; i < pack->derived.size(); ++i) {
            if (pack->derived[i].file != k) {
                error = name + ": derived blob names another file";
                return nullptr;
            }
        }
    }
    index_lba(*pack);
    return pack;
}

}  // namespace TamarindV4::resident

using namespace TamarindV4::resident;

extern "C" int psx_resident_emit(PSXResidentSink* sink, uint32_t file_index, uint32_t tag, const uint8_t* param,
                                 const uint8_t* data, uint32_t length) {
    if (!sink || !sink->pack || file_index >= sink->file_count || (!data && length != 0)) return 0;
    try {
        const uint32_t blob = add_blob(*sink, data, length, nullptr, nullptr);
        PSXResidentPack::DerivedRec rec;
        rec.file = file_index;
        rec.tag = tag;
        if (param) std::memcpy(rec.param.data(), param, rec.param.size());
        rec.blob = blob;
        sink->pack->derived.push_back(rec);
        return 1;
    } catch (const std::exception& e) {
        sink->error = e.what();
        return 0;
    }
}
