// The in-memory resident pack, its blob store and build, and the cache file
// operations the preparation ties together. Only the mod runtime includes it.
#pragma once

#include "mods/mod_resident.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ResidentDigest = std::array<uint8_t, 32>;

struct PSXResidentPack {
    struct FileRec {
        uint32_t lba = 0;
        uint32_t size = 0;
        uint32_t stored_size = 0;
        uint32_t stock = 0;
        uint32_t blob = 0;
    };
    struct DerivedRec {
        uint32_t file = 0;
        uint32_t tag = 0;
        std::array<uint8_t, 16> param{};
        uint32_t blob = 0;
    };
    struct Blob {
        uint64_t offset = 0;
        uint32_t size = 0;
        ResidentDigest digest{};
    };
    std::vector<uint8_t> data;                       // a loaded pack's data area
    std::vector<std::vector<uint8_t>> blob_buffers;  // a built pack's blobs
    uint64_t built_bytes = 0;
    bool built = false;
    std::vector<FileRec> files;
    std::vector<DerivedRec> derived;
    std::vector<Blob> blobs;
    std::vector<uint32_t> lba_order;
    uint32_t modified = 0;

    // A blob's bytes: its own buffer when built, inside the data area when loaded.
    const uint8_t* blob_bytes(uint32_t index) const;
};

struct PSXResidentSink {
    PSXResidentPack* pack = nullptr;
    std::map<ResidentDigest, uint32_t> by_digest;
    uint32_t file_count = 0;
    std::string error;
};

namespace TamarindV4::resident {

constexpr uint64_t kPackLimit = uint64_t(1) << 31;
constexpr uint32_t kLargestFile = 737280000u;
constexpr uint32_t kSpecSize = 72;

ResidentDigest sha(const uint8_t* data, uint64_t length);
std::string hex(const uint8_t* digest, size_t size);
// The blob holding these bytes, added unless the same contents are there;
// throws "pack size limit" past 2 GiB.
uint32_t add_blob(PSXResidentSink& sink, const uint8_t* data, uint32_t length, const ResidentDigest* digest,
                  std::vector<uint8_t>* buffer);
bool request_valid(const PSXResidentSpec* request);
std::unique_ptr<PSXResidentPack> build(const PSXResidentSpec& request, std::string& error);
void index_lba(PSXResidentPack& pack);

ResidentDigest cache_key(const PSXResidentSpec& request, const std::string& fingerprint);
// <cache folder>/<format>-<32 hex digits of the key>.pack; throws "no cache
// directory" when neither PSX_RESIDENT_CACHE nor a user cache folder is set.
std::filesystem::path cache_path(const PSXResidentSpec& request, const ResidentDigest& key);
void publish(const std::filesystem::path& path, const PSXResidentPack& pack, const ResidentDigest& key);
std::unique_ptr<PSXResidentPack> load(const std::filesystem::path& path, const ResidentDigest& key,
                                      uint32_t expected_file_count);
// The same from bytes in memory (the fuzz target's entry).
std::unique_ptr<PSXResidentPack> load_bytes(const uint8_t* bytes, uint64_t size, const ResidentDigest& key,
                                            uint32_t expected_file_count);
void prune(const std::filesystem::path& path, const std::string& format, uint32_t keep);

// Appends text as a JSON string literal.
void json_string(std::string& out, const char* text);
// Copies the report into dst when it fits with its terminator: 1, else 0.
int copy_report(const std::string& text, char* dst, uint32_t dst_size);

}  // namespace TamarindV4::resident
