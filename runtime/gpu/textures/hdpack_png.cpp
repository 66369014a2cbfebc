// Texture dumps: the pack's own small PNG encoder (8-bit RGBA, filter 0 on
// every row, one IDAT of stored deflate blocks) and the exclusive, never
// replacing way a dump reaches its name.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "runtime/gpu/textures/hdpack_pack.h"

namespace fs = std::filesystem;

namespace duck_pack {

namespace {

std::atomic<uint64_t> dump_sequence{0};
std::mutex png_writer_mutex;
uint32_t s_png_crc_tbl[256];
bool s_png_crc_init = false;
std::function<void(const fs::path&)> s_publish_hook;

void build_crc_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_png_crc_tbl[n] = c;
    }
    s_png_crc_init = true;
}

uint32_t crc_update(uint32_t crc, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = s_png_crc_tbl[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void chunk(FILE* f, const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[8];
    put_be32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    std::fwrite(head, 1, 8, f);
    if (size) std::fwrite(data, 1, size, f);
    uint32_t crc = crc_update(0xFFFFFFFFu, head + 4, 4);
    crc = crc_update(crc, data, size) ^ 0xFFFFFFFFu;
    uint8_t tail[4];
    put_be32(tail, crc);
    std::fwrite(tail, 1, 4, f);
}

// The caller holds png_writer_mutex with the CRC table built. False when a
// buffer cannot be had; stream errors show in the stream's error flag.
bool png_write_channels(FILE* f, const uint8_t* rgba, uint32_t width, uint32_t height) {
    const size_t row = size_t{width} * 4 + 1;
    const size_t raw_size = row * height;
    const size_t blocks = (raw_size + 65534) / 65535;
    std::vector<uint8_t> raw, z;
    try {
        raw.resize(raw_size);
        z.resize(2 + 5 * blocks + raw_size + 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        raw[y * row] = 0;
        std::memcpy(&raw[y * row + 1], rgba + size_t{y} * width * 4, size_t{width} * 4);
    }
    size_t at = 0;
    z[at++] = 0x78;
    z[at++] = 0x01;
    for (size_t done = 0; done < raw_size;) {
        const size_t len = raw_size - done < 65535 ? raw_size - done : 65535;
        z[at++] = done + len == raw_size ? 1 : 0;
        z[at++] = static_cast<uint8_t>(len);
        z[at++] = static_cast<uint8_t>(len >> 8);
        z[at++] = static_cast<uint8_t>(~len);
        z[at++] = static_cast<uint8_t>(~len >> 8);
        std::memcpy(&z[at], &raw[done], len);
        at += len;
        done += len;
    }
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < raw_size;) {
        const size_t run = raw_size - i < 5552 ? raw_size - i : 5552;
        for (size_t k = 0; k < run; ++k, ++i) {
            a += raw[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    put_be32(&z[at], b << 16 | a);
    at += 4;

    static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::fwrite(kSignature, 1, 8, f);
    uint8_t ihdr[13];
    put_be32(ihdr, width);
    put_be32(ihdr + 4, height);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 6;  // RGBA
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    chunk(f, "IHDR", ihdr, sizeof ihdr);
    chunk(f, "IDAT", z.data(), at);
    chunk(f, "IEND", nullptr, 0);
    return true;
}

// Moves tmp to target unless target exists; EEXIST is reported as such.
int rename_noreplace(const fs::path& tmp, const fs::path& target) {
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(tmp.c_str(), target.c_str()) != 0) return errno;
    return 0;
}

// tmp is the job's numbered temporary name; made says whether this job
// created a file under it.
std::string write_dump_file(const Dump& job, fs::path& tmp, bool& made) {
    std::error_code ec;
    const fs::path parent = job.path.parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) return "cannot create texture dump directory: " + ec.message();
    }
    std::error_code st;
    if (fs::symlink_status(job.path, st).type() != fs::file_type::not_found && !st) return {};
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A name already taken (left by a run that ended while writing it, or
    // another writer's) is never touched: the job draws the next number.
    while (fd < 0 && errno == EEXIST) {
        tmp = job.path;
        tmp += ".partial-" + std::to_string(++dump_sequence);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    if (fd < 0) return "cannot create temporary texture dump PNG";
    made = true;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return "cannot create temporary texture dump PNG";
    }
    bool ok;
    {
        std::lock_guard<std::mutex> lock(png_writer_mutex);
        if (!s_png_crc_init) build_crc_table();
        const Image& im = *job.image;
        ok = im.pixels.size() == size_t{im.width} * im.height * 4 &&
             png_write_channels(f, im.pixels.data(), im.width, im.height);
        ok = ok && !std::ferror(f);
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return "cannot write texture dump PNG";
    }
    if (s_publish_hook) s_publish_hook(tmp);
    const int err = rename_noreplace(tmp, job.path);
    ::unlink(tmp.c_str());  // gone after a rename; the leftover after a link or a refusal
    if (err && err != EEXIST) return "cannot publish texture dump PNG";
    return {};
}

}  // namespace

uint64_t last_dump_number() { return dump_sequence.load(); }

void set_dump_publish_hook_for_test(std::function<void(const fs::path&)> hook) { s_publish_hook = std::move(hook); }

std::string write_dump(const Dump& job) {
    const uint64_t n = ++dump_sequence;
    fs::path tmp = job.path;
    tmp += ".partial-" + std::to_string(n);
    bool made = false;
    try {
        if (!job.image) return "texture dump allocation failed";
        return write_dump_file(job, tmp, made);
    } catch (...) {
        std::error_code ec;
        if (made) fs::remove(tmp, ec);
        return "texture dump allocation failed";
    }
}

}  // namespace duck_pack
