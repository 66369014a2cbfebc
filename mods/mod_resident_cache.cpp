// Resident pack cache files ("PSXRES01"): the key, where they live, writing
// one through a synced temporary file and a rename, reading and checking
// one back, and pruning old ones.
#include "mods/mod_resident_pack.h"
#include "mods/mod_runtime_state.h"

#include "platform/atomic_file.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace TamarindV4::resident {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'P', 'S', 'X', 'R', 'E', 'S', '0', '1'};
constexpr uint64_t kHeader = 64;
constexpr uint64_t kFileRec = 20, kDerivedRec = 28, kBlobRec = 48, kDigest = 32;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

void key_item(PsxSha256Ctx& ctx, std::string_view item) {
    static const uint8_t zero = 0;
    psx_sha256_update(&ctx, item.data(), item.size());
    psx_sha256_update(&ctx, &zero, 1);
}

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool write_zeros(int fd, uint64_t count) {
    static const uint8_t zeros[16] = {};
    return count <= sizeof zeros && write_all(fd, zeros, size_t(count));
}

// Where the bytes of a cache file come from: a file or a buffer.
struct Source {
    int fd = -1;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    bool read(uint64_t offset, void* dst, uint64_t count) const {
        if (offset > size || count > size - offset) return false;
        if (bytes) {
            if (count) std::memcpy(dst, bytes + offset, size_t(count));
            return true;
        }
        auto* out = static_cast<uint8_t*>(dst);
        while (count > 0) {
            const ssize_t n = ::pread(fd, out, size_t(std::min<uint64_t>(count, 1u << 30)), off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out += n;
            offset += uint64_t(n);
            count -= uint64_t(n);
        }
        return true;
    }
};

std::unique_ptr<PSXResidentPack> parse(const Source& src, const ResidentDigest& key, uint32_t expected_files) {
    if (src.size < kHeader || src.size > kPackLimit) return nullptr;
    uint8_t h[kHeader];
    if (!src.read(0, h, kHeader)) return nullptr;
    if (std::memcmp(h, kMagic, 8) != 0 || get32(h + 8) != 1) return nullptr;
    const uint64_t F = get32(h + 12), D = get32(h + 16), B = get32(h + 20);
    if (F != expected_files || std::memcmp(h + 24, key.data(), key.size()) != 0) return nullptr;
    const uint64_t S = get64(h + 56);
    const uint64_t records = kFileRec * F + kDerivedRec * D + kBlobRec * B;
    if (S > kPackLimit || kHeader + records + kDigest + S != src.size) return nullptr;

    std::vector<uint8_t> index(size_t(kHeader + records + kDigest));
    std::memcpy(index.data(), h, kHeader);
    if (!src.read(kHeader, index.data() + kHeader, records + kDigest)) return nullptr;
    const ResidentDigest digest = sha(index.data(), kHeader + records);
    if (std::memcmp(digest.data(), index.data() + kHeader + records, kDigest) != 0) return nullptr;

    auto pack = std::make_unique<PSXResidentPack>();
    pack->built = false;
    const uint8_t* p = index.data() + kHeader;
    pack->files.resize(size_t(F));
    for (auto& f : pack->files) {
        f = {get32(p), get32(p + 4), get32(p + 8), get32(p + 12), get32(p + 16)};
        p += kFileRec;
    }
    pack->derived.resize(size_t(D));
    for (auto& d : pack->derived) {
        d.file = get32(p);
        d.tag = get32(p + 4);
        std::memcpy(d.param.data(), p + 8, 16);
        d.blob = get32(p + 24);
        p += kDerivedRec;
    }
    pack->blobs.resize(size_t(B));
    for (auto& b : pack->blobs) {
        b.offset = get64(p);
        b.size = get32(p + 8);
        std::memcpy(b.digest.data(), p + 16, 32);
        p += kBlobRec;
        if (b.offset > S || b.size > S - b.offset) return nullptr;
    }
    for (const auto& f : pack->files) {
        if (f.blob >= B || f.stored_size != pack->blobs[f.blob].size || f.stored_size % 2048 != 0 ||
            f.size > f.stored_size || f.stored_size - f.size > 2047) {
            return nullptr;
        }
    }
    for (const auto& d : pack->derived) {
        if (d.blob >= B || d.file >= expected_files) return nullptr;
    }
    pack->data.resize(size_t(S));
    if (!src.read(kHeader + records + kDigest, pack->data.data(), S)) return nullptr;
    for (const auto& b : pack->blobs) {
        if (sha(pack->data.data() + b.offset, b.size) != b.digest) return nullptr;
    }
    index_lba(*pack);
    return pack;
}

fs::file_time_type write_time(const fs::path& p) {
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(p, ec);
    return ec ? fs::file_time_type::min() : t;
}

}  // namespace

ResidentDigest cache_key(const PSXResidentSpec& request, const std::string& fingerprint) {
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    key_item(ctx, "PSXRES01");
    key_item(ctx, fingerprint);
    key_item(ctx, request.title);
    key_item(ctx, request.format);
    key_item(ctx, std::to_string(request.strict) + "/" + std::to_string(request.max_file_bytes));
    for (uint32_t i = 0; i < request.file_count; ++i) {
        const PSXResidentFile& f = request.files[i];
        key_item(ctx, f.name);
        key_item(ctx, std::to_string(f.size));
        key_item(ctx, f.sha256 ? f.sha256 : "");
    }
    ResidentDigest key{};
    psx_sha256_final(&ctx, key.data());
    return key;
}

fs::path cache_path(const PSXResidentSpec& request, const ResidentDigest& key) {
    fs::path folder;
    const char* chosen = psx_switch(PSX_SW_RESIDENT_CACHE);
    if (chosen && *chosen) {
        folder = fs::u8path(chosen) / fs::u8path(request.title);
    } else {
        const fs::path base = mod_local_data_folder();
        if (base.empty()) throw std::runtime_error("no cache directory");
        folder = base / fs::u8path(request.title) / "seamless";
    }
    return folder / fs::u8path(std::string(request.format) + "-" + hex(key.data(), 16) + ".pack");
}

void publish(const fs::path& path, const PSXResidentPack& pack, const ResidentDigest& key) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error(ec.message());
    const fs::path temp = fs::path(path.native() + "." + std::to_string(::getpid()) + ".tmp");

    std::vector<uint8_t> head(kMagic, kMagic + 8);
    put32(head, 1);
    put32(head, uint32_t(pack.files.size()));
    put32(head, uint32_t(pack.derived.size()));
    put32(head, uint32_t(pack.blobs.size()));
    head.insert(head.end(), key.begin(), key.end());
    put64(head, pack.built_bytes);
    for (const auto& f : pack.files) {
        for (uint32_t v : {f.lba, f.size, f.stored_size, f.stock, f.blob}) put32(head, v);
    }
    for (const auto& d : pack.derived) {
        put32(head, d.file);
        put32(head, d.tag);
        head.insert(head.end(), d.param.begin(), d.param.end());
        put32(head, d.blob);
    }
    for (const auto& b : pack.blobs) {
        put64(head, b.offset);
        put32(head, b.size);
        put32(head, 0);
        head.insert(head.end(), b.digest.begin(), b.digest.end());
    }
    const ResidentDigest digest = sha(head.data(), head.size());
    head.insert(head.end(), digest.begin(), digest.end());

    // Whatever stands at the temporary name (a stale file of an earlier run,
    // a link, a pipe) is replaced, never written through: a link's target
    // would be truncated and overwritten, and a pipe's open waits for a
    // reader.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write_all(fd, head.data(), head.size());
    uint64_t at = 0;
    for (size_t i = 0; ok && i < pack.blobs.size(); ++i) {
        const auto& b = pack.blobs[i];
        ok = b.offset >= at && write_zeros(fd, b.offset - at) &&
             (b.size == 0 || (i < pack.blob_buffers.size() && write_all(fd, pack.blob_buffers[i].data(), b.size)));
        at = b.offset + b.size;
    }
    if (fd >= 0) {
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write " + temp.string());
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot publish " + path.string());
    }
    // The rename itself reaches the disk with the folder's entry.
    Tamarind::platform::sync_folder_of(path);
}

std::unique_ptr<PSXResidentPack> load(const fs::path& path, const ResidentDigest& key, uint32_t expected_file_count) {
    // Non-blocking open of a regular file only: a pipe or device named like
    // a cache file must not stall the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st{};
    std::unique_ptr<PSXResidentPack> pack;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        Source src;
        src.fd = fd;
        src.size = uint64_t(st.st_size);
        try {
            pack = parse(src, key, expected_file_count);
        } catch (const std::exception&) {
            pack.reset();
        }
    }
    ::close(fd);
    return pack;
}

std::unique_ptr<PSXResidentPack> load_bytes(const uint8_t* bytes, uint64_t size, const ResidentDigest& key,
                                            uint32_t expected_file_count) {
    Source src;
    src.bytes = bytes;
    src.size = bytes ? size : 0;
    try {
        return parse(src, key, expected_file_count);
    } catch (const std::exception&) {
        return nullptr;
    }
}

namespace {

// A cache file name of this format: the format, "-", 32 lowercase hex
// digits, ".pack". A bare prefix test would also take the files of a
// format that begins with this one and a "-" ("a" would prune "a-b").
bool cache_file_of(const std::string& name, const std::string& format) {
    const size_t digits = 32;
    if (name.size() != format.size() + 1 + digits + 5 || name.compare(0, format.size(), format) != 0 ||
        name[format.size()] != '-' || name.compare(name.size() - 5, 5, ".pack") != 0) {
        return false;
    }
    for (size_t i = format.size() + 1; i < format.size() + 1 + digits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

void prune(const fs::path& path, const std::string& format, uint32_t keep) {
    std::vector<std::pair<fs::file_time_type, fs::path>> candidates;
    std::error_code ec;
    fs::directory_iterator it(path.parent_path(), ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::path& p = it->path();
        if (p == path || !cache_file_of(p.filename().string(), format)) continue;
        candidates.emplace_back(write_time(p), p);
    }
    if (candidates.size() <= keep) return;
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = keep; i < candidates.size(); ++i) fs::remove(candidates[i].second, ec);
}

}  // namespace TamarindV4::resident
