// The small ISO9660 reader of ISOReader: the primary volume descriptor,
// directory listings, look-ups one directory deep and file reads.
#include <cstring>

#include "runtime/disc/iso_reader.h"

namespace PS1 {
namespace {

constexpr uint32_t kSector = 2048;

std::string upper_copy(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

}  // namespace

uint32_t ISOReader::Read733(const uint8_t* field) const {
    return uint32_t(field[0]) | (uint32_t(field[1]) << 8) | (uint32_t(field[2]) << 16) | (uint32_t(field[3]) << 24);
}

bool ISOReader::ParseVolumeDescriptor() {
    uint8_t pvd[kSector];
    if (!ReadSector(16, pvd)) return false;
    if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) return false;
    volume_id.clear();
    for (int i = 40; i < 72; ++i)
        if (pvd[i] != 0x00 && pvd[i] != 0x20) volume_id.push_back(char(pvd[i]));
    root_directory = uint64_t(Read733(pvd + 158)) | (uint64_t(Read733(pvd + 166)) << 32);
    return true;
}

bool ISOReader::ParseDirectoryRecord(const uint8_t* record, ISOFileEntry& entry) const {
    if (record[0] <= 32) return false;
    entry.lba = Read733(record + 2);
    entry.size = Read733(record + 10);
    entry.is_directory = (record[25] & 0x02) != 0;
    const uint8_t id_len = record[32];
    if (id_len == 0) return false;
    // The caller guarantees the record's `record[0]` bytes are readable; an
    // identifier claiming more than that is cut at the record's end.
    const size_t avail = size_t(record[0]) - 33;
    const size_t n = std::min<size_t>(id_len, avail);
    if (n == 0) return false;
    if (id_len == 1 && record[33] == 0x00) {
        entry.name.assign(1, '.');
    } else if (id_len == 1 && record[33] == 0x01) {
        entry.name.assign(2, '.');
    } else {
        const char* id = reinterpret_cast<const char*>(record + 33);
        size_t len = 0;
        while (len < n && id[len] != ';') ++len;
        entry.name.assign(id, len);
    }
    return true;
}

std::vector<ISOFileEntry> ISOReader::ListFilesByLBA(uint32_t lba, uint32_t size) {
    std::vector<ISOFileEntry> out;
    if (!open || lba == 0 || size == 0 || size > 0xFFFFF800u) return out;
    const uint32_t sectors = (size + kSector - 1) / kSector;
    // The size comes from the disc: a directory that does not fit on the
    // disc is damaged, and must not size the buffer.
    const uint32_t disc_sectors = GetSectorCount();
    if (lba >= disc_sectors || sectors > disc_sectors - lba) return out;
    std::vector<uint8_t> buf(size_t(sectors) * kSector);
    for (uint32_t i = 0; i < sectors; ++i)
        if (!ReadSector(lba + i, buf.data() + size_t(i) * kSector)) return {};
    size_t pos = 0;
    while (pos < size) {
        const uint8_t len = buf[pos];
        if (len == 0) {
            if (pos % kSector == 0) break;
            pos = (pos / kSector + 1) * kSector;
            continue;
        }
        if (pos + len > buf.size()) break;
        ISOFileEntry e;
        if (ParseDirectoryRecord(&buf[pos], e) && e.name != "." && e.name != "..") out.push_back(std::move(e));
        pos += len;
    }
    return out;
}

std::vector<ISOFileEntry> ISOReader::ListFiles(const std::string& dir) {
    if (!open) return {};
    const uint32_t root_lba = uint32_t(root_directory);
    const uint32_t root_size = uint32_t(root_directory >> 32);
    std::vector<ISOFileEntry> root = ListFilesByLBA(root_lba, root_size);
    if (dir.empty()) return root;
    const std::string want = upper_copy(dir);
    for (const ISOFileEntry& e : root)
        if (e.is_directory && upper_copy(e.name) == want) return ListFilesByLBA(e.lba, e.size ? e.size : kSector);
    return {};
}

bool ISOReader::FindFile(const std::string& path, ISOFileEntry& entry) {
    if (!open) return false;
    size_t sep = path.find('/');
    if (sep == std::string::npos) sep = path.find('\\');
    std::vector<ISOFileEntry> list;
    std::string name;
    if (sep == std::string::npos) {
        list = ListFiles("");
        name = path;
    } else {
        list = ListFiles(path.substr(0, sep));
        name = path.substr(sep + 1);
    }
    const std::string want = upper_copy(name);
    for (const ISOFileEntry& e : list) {
        if (upper_copy(e.name) == want) {
            entry = e;
            return true;
        }
    }
    return false;
}

uint64_t ISOReader::ReadFile(const ISOFileEntry& entry, uint32_t offset, uint8_t* buffer, uint64_t length) {
    if (!buffer || entry.is_directory || offset >= entry.size) return 0;
    const uint64_t first = uint64_t(entry.lba) + offset / kSector;
    if (first > 0xFFFFFFFFu) return 0;
    length = std::min<uint64_t>(length, entry.size - offset);
    if (length == 0) return 0;
    uint64_t done = 0;
    uint64_t sector = first;
    uint32_t in_sector = offset % kSector;
    uint8_t scratch[kSector];
    while (done < length) {
        if (sector > 0xFFFFFFFFu) break;
        const uint64_t piece = std::min<uint64_t>(kSector - in_sector, length - done);
        if (piece == kSector) {
            if (!ReadSector(uint32_t(sector), buffer + done)) break;
        } else {
            if (!ReadSector(uint32_t(sector), scratch)) break;
            std::memcpy(buffer + done, scratch + in_sector, size_t(piece));
        }
        done += piece;
        in_sector = 0;
        ++sector;
    }
    return done;
}

uint64_t ISOReader::ReadFile(const std::string& path, uint8_t* buffer, uint64_t length) {
    ISOFileEntry e;
    if (!buffer || !FindFile(path, e)) return 0;
    return ReadFile(e, 0, buffer, length);
}

uint32_t ISOReader::GetFileSize(const std::string& path) {
    ISOFileEntry e;
    return FindFile(path, e) ? e.size : 0;
}

}  // namespace PS1
