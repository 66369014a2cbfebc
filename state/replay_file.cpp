// Replay files: the writer, the whole-file reader and the RAM checkpoint.
// A replay comes from outside, so the reader checks every length against
// what is left before it reads, refuses what it does not know when the tag
// says it matters, and reports a short lower-case reason.
#include "state/replay_file.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/disc/digest.h"

namespace {

static_assert(sizeof(ReplayCheckpoint) == REPLAY_CHECKPOINT_BYTES, "the checkpoint is stored as it is in memory");

constexpr char kMagic[8] = {'T', 'M', 'R', 'D', 'T', 'I', '3', '\0'};
constexpr uint32_t kEndMarkerKind = 3;

uint32_t pad4(uint64_t n) { return static_cast<uint32_t>((4 - (n & 3)) & 3); }

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

size_t text_len(const char* s) { return s ? std::strlen(s) : 0; }

// Printable ASCII or line feed throughout.
bool text_ok(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c != '\n' && (c < 0x20 || c > 0x7E)) return false;
    }
    return true;
}

bool printable(const uint8_t* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (s[i] < 0x20 || s[i] > 0x7E) return false;
    }
    return true;
}

bool put_bytes(FILE* f, const void* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }

bool put_entry(FILE* f, uint32_t tag, const void* payload, uint32_t length) {
    uint8_t head[8];
    put32(head, tag);
    put32(head + 4, length);
    static const uint8_t zeros[4] = {};
    return put_bytes(f, head, 8) && put_bytes(f, payload, length) && put_bytes(f, zeros, pad4(length));
}

bool put_entry32(FILE* f, uint32_t tag, uint32_t value, const void* payload, uint32_t length) {
    uint8_t head[12];
    put32(head, tag);
    put32(head + 4, length + 4);
    put32(head + 8, value);
    return put_bytes(f, head, 12) && put_bytes(f, payload, length);
}

uint64_t entry_bytes(uint64_t length) { return 8 + length + pad4(length); }

const char* const kBootModes[] = {"hle", "lle", "hle-calls", "hle-boot"};

bool boot_mode_ok(const char* s, size_t n) {
    for (const char* m : kBootModes) {
        if (std::strlen(m) == n && std::memcmp(m, s, n) == 0) return true;
    }
    return false;
}

// The reader's view of the stream: offsets from the replay's start.
struct Stream {
    FILE* f;
    off_t start;
    bool read(void* p, size_t n) { return n == 0 || std::fread(p, 1, n, f) == n; }
    bool skip(uint64_t n) { return n == 0 || fseeko(f, static_cast<off_t>(n), SEEK_CUR) == 0; }
    uint32_t offset() { return static_cast<uint32_t>(ftello(f) - start); }
};

struct Reading {
    ReplayFileInfo info;
    bool seen_anchor = false, seen_settings = false, seen_digests = false, seen_power_on = false;
    bool seen_cards = false, seen_thumb = false, seen_name = false, seen_product = false, seen_code_set = false;
    bool seen_code_log = false;
    uint32_t identity_seen = 0;  // bits 0..4: build, serial, disc, BIOS, boot mode
    uint32_t markers = 0, last_marker_frame = 0, last_marker_kind = 0;
    uint32_t checkpoints = 0;
};

// A text entry into field (NUL-terminated); the reason, or null.
const char* read_text(Stream& s, uint32_t length, uint32_t max, char* field, const char* reason) {
    if (length < 1 || length > max || !s.read(field, length)) return reason;
    field[length] = '\0';
    return text_ok(field, length) ? nullptr : reason;
}

const char* read_identity(Stream& s, Reading& r, uint32_t tag, uint32_t length) {
    const int bit = tag == REPLAY_TAG_BUILD ? 0 : tag == REPLAY_TAG_SERIAL ? 1 : tag == REPLAY_TAG_DISC ? 2
                    : tag == REPLAY_TAG_BIOS ? 3 : 4;
    if (r.identity_seen & (1u << bit)) return "duplicate identity tag";
    r.identity_seen |= 1u << bit;
    ReplayIdentity& id = r.info.identity;
    if (tag == REPLAY_TAG_DISC) {
        uint8_t b[36];
        if (length != 36 || !s.read(b, 36)) return "disc digest length";
        if ((b[0] != 1 && b[0] != 2) || b[1] || b[2] || b[3]) return "disc digest kind";
        id.disc_kind = b[0];
        std::memcpy(id.disc_digest, b + 4, 32);
        return nullptr;
    }
    if (length < 1 || length > 127) return "identity text length";
    char* field = tag == REPLAY_TAG_BUILD ? id.build : tag == REPLAY_TAG_SERIAL ? id.serial
                  : tag == REPLAY_TAG_BIOS ? id.bios : id.boot_mode;
    if (!s.read(field, length)) return "short identity text";
    field[length] = '\0';
    if (!printable(reinterpret_cast<const uint8_t*>(field), length)) return "identity text byte";
    if (tag == REPLAY_TAG_BUILD) {
        if (length != 40) return "build length";
        for (uint32_t i = 0; i < 40; ++i) {
            const char c = field[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "build hex";
        }
    }
    if (tag == REPLAY_TAG_BOOT_MODE && !boot_mode_ok(field, length)) return "boot mode";
    return nullptr;
}

const char* read_entry(Stream& s, Reading& r, uint32_t tag, uint32_t length, uint32_t frames) {
    ReplayFileInfo& info = r.info;
    switch (tag) {
    case REPLAY_TAG_ANCHOR:
        if (r.seen_anchor) return "duplicate replay anchor";
        r.seen_anchor = true;
        if (length == 0) return "replay anchor length";
        info.anchor_present = 1;
        info.anchor_offset = s.offset();
        info.anchor_size = length;
        return s.skip(length) ? nullptr : "short replay anchor";
    case REPLAY_TAG_SETTINGS:
        if (r.seen_settings) return "duplicate replay settings";
        r.seen_settings = true;
        return read_text(s, length, REPLAY_SETTINGS_MAX, info.settings, "replay settings");
    case REPLAY_TAG_DIGESTS: {
        if (r.seen_digests) return "duplicate replay digests";
        r.seen_digests = true;
        uint8_t b[4];
        if (length < 4 || !s.read(b, 4)) return "replay digests length";
        const uint32_t count = replay_file_le32(b);
        if (count > frames + 1u || static_cast<uint64_t>(length) != 20ull * count + 4) return "replay digests length";
        info.digest_count = count;
        info.digest_offset = s.offset();
        return s.skip(20ull * count) ? nullptr : "short replay digests";
    }
    case REPLAY_TAG_POWER_ON: {
        if (r.seen_power_on) return "duplicate replay power-on";
        r.seen_power_on = true;
        uint8_t b[4];
        if (length != 4 || !s.read(b, 4)) return "replay power-on length";
        if (replay_file_le32(b) != 0) return "replay power-on vblank";
        info.power_on = 1;
        return nullptr;
    }
    case REPLAY_TAG_CARDS: {
        if (r.seen_cards) return "duplicate replay cards";
        r.seen_cards = true;
        uint8_t b[4];
        if (length < 4 || !s.read(b, 4)) return "replay cards length";
        const uint32_t mask = replay_file_le32(b);
        const uint32_t n = (mask & 1) + (mask >> 1 & 1);
        if (mask > 3 || length != 4 + static_cast<uint64_t>(REPLAY_CARD_BYTES) * n) return "replay cards length";
        info.card_mask = mask;
        info.card_offset = s.offset();
        return s.skip(static_cast<uint64_t>(REPLAY_CARD_BYTES) * n) ? nullptr : "short replay cards";
    }
    case REPLAY_TAG_BUILD:
    case REPLAY_TAG_SERIAL:
    case REPLAY_TAG_DISC:
    case REPLAY_TAG_BIOS:
    case REPLAY_TAG_BOOT_MODE:
        return read_identity(s, r, tag, length);
    case REPLAY_TAG_MARKER: {
        uint8_t b[8];
        if (length != 8 || !s.read(b, 8)) return "marker length";
        const uint32_t frame = replay_file_le32(b);
        if (b[4] < 1 || b[4] > 3 || b[5] || b[6] || b[7]) return "marker kind";
        if (frame > frames) return "marker frame";
        if (r.markers && frame <= r.last_marker_frame) return "marker order";
        if (r.markers == REPLAY_MAX_MARKERS) return "marker capacity";
        ++r.markers;
        r.last_marker_frame = frame;
        r.last_marker_kind = b[4];
        return nullptr;
    }
    case REPLAY_TAG_CHECKPOINT: {
        if (length != REPLAY_CHECKPOINT_BYTES) return "checkpoint length";
        if (r.checkpoints == REPLAY_MAX_MARKERS) return "checkpoint capacity";
        ReplayCheckpoint cp;
        if (!s.read(&cp, sizeof cp)) return "short checkpoint";
        if (cp.reserved != 0) return "checkpoint reserved";
        if (cp.frame > frames) return "checkpoint frame";
        if (r.checkpoints && cp.frame <= info.checkpoint.frame) return "checkpoint order";
        if (!r.markers || cp.frame != r.last_marker_frame) return "checkpoint without marker";
        ++r.checkpoints;
        info.checkpoint = cp;
        return nullptr;
    }
    case REPLAY_TAG_THUMBNAIL: {
        if (r.seen_thumb) return "duplicate replay thumbnail";
        r.seen_thumb = true;
        uint8_t b[4];
        if (length < 4 || length - 4 > 262144 || !s.read(b, 4)) return "replay thumbnail length";
        const uint32_t w = le16(b), h = le16(b + 2);
        if (!w || !h || static_cast<uint64_t>(length) != 4ull * w * h + 4) return "replay thumbnail length";
        info.thumbnail_w = w;
        info.thumbnail_h = h;
        info.thumbnail_offset = s.offset();
        return s.skip(4ull * w * h) ? nullptr : "short replay thumbnail";
    }
    case REPLAY_TAG_NAME:
        if (r.seen_name) return "duplicate replay name";
        r.seen_name = true;
        if (length < 1 || length > REPLAY_NAME_MAX || !s.read(info.name, length)) return "replay name length";
        info.name[length] = '\0';
        return replay_file_name_ok(info.name, length) ? nullptr : "replay name byte";
    case REPLAY_TAG_PRODUCT:
        if (r.seen_product) return "replay product";
        r.seen_product = true;
        return read_text(s, length, REPLAY_PRODUCT_MAX, info.product, "replay product");
    case REPLAY_TAG_CODE_SET:
        if (r.seen_code_set) return "replay code set";
        r.seen_code_set = true;
        return read_text(s, length, REPLAY_CODE_SET_MAX, info.code_set, "replay code set");
    case REPLAY_TAG_CODE_LOG:
        if (r.seen_code_log) return "duplicate replay code log";
        r.seen_code_log = true;
        if (length < 1 || length > REPLAY_CODE_LOG_MAX) return "replay code log length";
        info.code_log_offset = s.offset();
        info.code_log_size = length;
        return s.skip(length) ? nullptr : "short replay code log";
    default:
        if (!(tag & 0x80000000u)) return "unsupported mandatory extension tag";
        if ((tag & 0xFFFFFF00u) == 0x80000100u) return "unsupported identity or marker tag";
        return s.skip(length) ? nullptr : "short extension payload";
    }
}

const char* read_all(Stream& s, Reading& r, ReplayStep* steps, uint32_t capacity) {
    ReplayFileInfo& info = r.info;
    uint8_t h[REPLAY_HEADER_BYTES];
    if (!s.read(h, sizeof h)) return "short header";
    if (std::memcmp(h, kMagic, 8) != 0 || replay_file_le32(h + 8) != REPLAY_VERSION) return "not a replay file";
    if (replay_file_le32(h + 12) != REPLAY_RECORD_BYTES) return "record size";
    const uint32_t frames = replay_file_le32(h + 16);
    if (frames < 1 || frames > REPLAY_MAX_FRAMES) return "frame count";
    if (replay_file_le32(h + 20) != 0) return "flags";
    const uint32_t ext = replay_file_le32(h + 24);
    if ((ext & 3) || ext > REPLAY_MAX_EXTENSION) return "extension size";
    const off_t here = ftello(s.f);
    if (here < 0 || fseeko(s.f, 0, SEEK_END) != 0) return "unseekable replay";
    const off_t end = ftello(s.f);
    if (end < 0 || fseeko(s.f, here, SEEK_SET) != 0) return "unseekable replay";
    const uint64_t want = REPLAY_HEADER_BYTES + static_cast<uint64_t>(ext) + 12ull * frames;
    if (static_cast<uint64_t>(end - s.start) != want) return "file size";
    if (ext == 0) return "replay identity missing";
    if (ext < 8) return "short extension entry";
    info.frame_count = frames;

    uint64_t left = ext;
    while (left >= 8) {
        uint8_t e[8];
        if (!s.read(e, 8)) return "short extension entry";
        left -= 8;
        const uint32_t tag = replay_file_le32(e), length = replay_file_le32(e + 4);
        const uint64_t padded = static_cast<uint64_t>(length) + pad4(length);
        if (padded > left) return "extension length";
        left -= padded;
        if (const char* why = read_entry(s, r, tag, length, frames)) return why;
        uint8_t pad[4] = {};
        if (!s.read(pad, pad4(length)) || pad[0] || pad[1] || pad[2]) return "extension padding";
    }
    if (left) return "short extension entry";

    if (r.identity_seen == 0) return "replay identity missing";
    if (r.identity_seen != 0x1F) return "partial identity";
    if (r.seen_anchor && info.power_on) return "replay has an anchor and a power-on start";
    if (!r.seen_anchor && !info.power_on) return "replay anchor missing";
    if (info.power_on && !r.seen_cards) return "replay cards missing";
    if (!r.markers || r.last_marker_kind != kEndMarkerKind || r.last_marker_frame != frames) {
        return "replay END marker missing";
    }
    if (!r.checkpoints || info.checkpoint.frame != frames) return "replay END checkpoint missing";

    uint32_t used = 0;
    for (uint32_t i = 1; i <= frames; ++i) {
        uint8_t rec[REPLAY_RECORD_BYTES];
        if (!s.read(rec, sizeof rec)) return "short record";
        if (replay_file_le32(rec) != i || rec[10] > 1 || rec[11] != 0) return "record sequence/button/reserved";
        const ReplayStep step = {1, le16(rec + 4), le16(rec + 6), le16(rec + 8), rec[10], 0};
        if (used) {
            ReplayStep& last = steps[used - 1];
            if (last.buttons == step.buttons && last.pair_a == step.pair_a && last.pair_b == step.pair_b &&
                last.flag == step.flag) {
                ++last.frames;
                continue;
            }
        }
        if (used == capacity) return "step capacity";
        steps[used++] = step;
    }
    info.step_count = used;
    uint8_t extra;
    if (std::fread(&extra, 1, 1, s.f) != 0 || std::ferror(s.f)) return "trailing bytes or read error";
    return nullptr;
}

}  // namespace

extern "C" {

uint32_t replay_file_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int replay_file_name_ok(const char* name, size_t length) {
    if (!name || length < 1 || length > REPLAY_NAME_MAX) return 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return 0;
    }
    return 1;
}

void replay_file_checkpoint(uint32_t frame, const uint8_t* ram, uint64_t cycle, ReplayCheckpoint* out) {
    if (!out) return;
    out->frame = frame;
    out->cycle = cycle;
    if (!ram) return;
    psx_sha256_compute(ram, REPLAY_CHECKPOINT_RAM, out->ram_sha256);
    for (int page = 0; page < 512; ++page) {
        uint64_t h = 0xCBF29CE484222325ull;
        for (const uint8_t* p = ram + 4096 * page; p < ram + 4096 * (page + 1); ++p) h = (h ^ *p) * 0x100000001B3ull;
        out->page_fnv[page] = h;
    }
}

const char* replay_file_write(FILE* f, const ReplayFileParts* parts) {
    if (!parts || !f || !parts->identity || !parts->input || !parts->end_checkpoint) return "missing replay parts";
    const ReplayFileParts& p = *parts;
    if (p.frame_count < 1 || p.frame_count > REPLAY_MAX_FRAMES) return "frame count";
    if (p.frame_count != p.end_checkpoint->frame) return "END checkpoint frame";
    if ((p.anchor != nullptr) == (p.power_on != 0)) return "replay needs exactly one of an anchor and a power-on start";
    if (p.anchor && p.anchor_size == 0) return "replay anchor length";
    if (p.card_mask > 3 || (p.card_mask && !p.cards)) return "replay cards";
    const size_t settings = text_len(p.settings), product = text_len(p.product), code_set = text_len(p.code_set),
                 code_log = text_len(p.code_log), name = text_len(p.name);
    if (settings > REPLAY_SETTINGS_MAX || !text_ok(p.settings, settings)) return "replay settings";
    if (product > REPLAY_PRODUCT_MAX || !text_ok(p.product, product)) return "replay product";
    if (code_set > REPLAY_CODE_SET_MAX || !text_ok(p.code_set, code_set)) return "replay code set";
    if (code_log > REPLAY_CODE_LOG_MAX || !text_ok(p.code_log, code_log)) return "replay code log";
    if (name && !replay_file_name_ok(p.name, name)) return "replay name";
    const uint64_t thumb_size = static_cast<uint64_t>(p.thumbnail_w) * p.thumbnail_h;
    if (thumb_size > 65536) return "replay thumbnail size";
    const uint64_t thumb_px = p.thumbnail ? thumb_size : 0;
    if (p.digest_count > p.frame_count + 1u) return "replay digests";
    for (uint32_t i = 0; i < p.digest_count; ++i) {
        if (!p.digests || p.digests[i].frame > p.frame_count || (i && p.digests[i].frame <= p.digests[i - 1].frame)) {
            return "replay digest order";
        }
    }
    const ReplayIdentity& id = *p.identity;
    const char* texts[] = {id.build, id.serial, id.bios, id.boot_mode};
    size_t lens[4];
    for (int i = 0; i < 4; ++i) {
        lens[i] = strnlen(texts[i], 128);
        if (lens[i] == 0 || lens[i] >= 128) return "identity text";
    }
    if (lens[0] != 40) return "build length";
    const uint32_t cards = (p.card_mask & 1) + (p.card_mask >> 1 & 1);
    const bool write_cards = p.power_on || cards;
    uint64_t ext = entry_bytes(40) + entry_bytes(lens[1]) + entry_bytes(lens[2]) + entry_bytes(lens[3]) +
                   entry_bytes(36) + 16 + 8 + REPLAY_CHECKPOINT_BYTES;
    if (p.anchor) ext += entry_bytes(p.anchor_size);
    if (p.power_on) ext += entry_bytes(4);
    if (write_cards) ext += entry_bytes(4 + static_cast<uint64_t>(REPLAY_CARD_BYTES) * cards);
    for (size_t n : {product, code_set, code_log, settings, name}) {
        if (n) ext += entry_bytes(n);
    }
    if (p.digest_count) ext += entry_bytes(4 + 20ull * p.digest_count);
    if (thumb_px) ext += entry_bytes(4 + 4 * thumb_px);
    if (ext > REPLAY_MAX_EXTENSION) return "extension size";

    uint8_t h[REPLAY_HEADER_BYTES];
    std::memcpy(h, kMagic, 8);
    put32(h + 8, REPLAY_VERSION);
    put32(h + 12, REPLAY_RECORD_BYTES);
    put32(h + 16, p.frame_count);
    put32(h + 20, 0);
    put32(h + 24, static_cast<uint32_t>(ext));
    if (!put_bytes(f, h, sizeof h)) return "write header";
    uint8_t disc[36] = {static_cast<uint8_t>(id.disc_kind)};
    std::memcpy(disc + 4, id.disc_digest, 32);
    if (!put_entry(f, REPLAY_TAG_BUILD, id.build, 40) ||
        !put_entry(f, REPLAY_TAG_SERIAL, id.serial, static_cast<uint32_t>(lens[1])) ||
        !put_entry(f, REPLAY_TAG_BIOS, id.bios, static_cast<uint32_t>(lens[2])) ||
        !put_entry(f, REPLAY_TAG_BOOT_MODE, id.boot_mode, static_cast<uint32_t>(lens[3])) ||
        !put_entry(f, REPLAY_TAG_DISC, disc, sizeof disc)) {
        return "write identity";
    }
    if (p.anchor && !put_entry(f, REPLAY_TAG_ANCHOR, p.anchor, p.anchor_size)) return "write replay anchor";
    if (p.power_on && !put_entry32(f, REPLAY_TAG_POWER_ON, 0, nullptr, 0)) return "write replay power-on";
    if (write_cards && !put_entry32(f, REPLAY_TAG_CARDS, p.card_mask, p.cards, REPLAY_CARD_BYTES * cards)) {
        return "write replay cards";
    }
    struct Text {
        uint32_t tag;
        const char* s;
        size_t n;
        const char* fail;
    };
    const Text texts_out[] = {{REPLAY_TAG_PRODUCT, p.product, product, "write replay product"},
                              {REPLAY_TAG_CODE_SET, p.code_set, code_set, "write replay code set"},
                              {REPLAY_TAG_CODE_LOG, p.code_log, code_log, "write replay code log"},
                              {REPLAY_TAG_SETTINGS, p.settings, settings, "write replay settings"}};
    for (const Text& t : texts_out) {
        if (t.n && !put_entry(f, t.tag, t.s, static_cast<uint32_t>(t.n))) return t.fail;
    }
    // Digests and pixels go out a record at a time, in the file's byte order.
    if (p.digest_count) {
        uint8_t head[12];
        put32(head, REPLAY_TAG_DIGESTS);
        put32(head + 4, 4 + 20 * p.digest_count);
        put32(head + 8, p.digest_count);
        bool ok = put_bytes(f, head, sizeof head);
        for (uint32_t i = 0; ok && i < p.digest_count; ++i) {
            const ReplayDigestRecord& r = p.digests[i];
            const uint32_t w[5] = {r.frame, r.core, r.av, r.aux, r.ext};
            uint8_t d[20];
            for (int k = 0; k < 5; ++k) put32(d + 4 * k, w[k]);
            ok = put_bytes(f, d, sizeof d);
        }
        if (!ok) return "write replay digests";
    }
    if (thumb_px) {
        uint8_t head[12];
        put32(head, REPLAY_TAG_THUMBNAIL);
        put32(head + 4, static_cast<uint32_t>(4 + 4 * thumb_px));
        put16(head + 8, p.thumbnail_w);
        put16(head + 10, p.thumbnail_h);
        bool ok = put_bytes(f, head, sizeof head);
        for (uint64_t i = 0; ok && i < thumb_px; ++i) {
            uint8_t px[4];
            put32(px, p.thumbnail[i]);
            ok = put_bytes(f, px, sizeof px);
        }
        if (!ok) return "write replay thumbnail";
    }
    if (name && !put_entry(f, REPLAY_TAG_NAME, p.name, static_cast<uint32_t>(name))) return "write replay name";
    uint8_t marker[8] = {};
    put32(marker, p.frame_count);
    marker[4] = kEndMarkerKind;
    if (!put_entry(f, REPLAY_TAG_MARKER, marker, sizeof marker)) return "write marker";
    std::unique_ptr<ReplayCheckpoint> cp(new (std::nothrow) ReplayCheckpoint(*p.end_checkpoint));
    if (!cp) return "out of memory";
    if (!put_entry(f, REPLAY_TAG_CHECKPOINT, cp.get(), REPLAY_CHECKPOINT_BYTES)) return "write checkpoint";
    for (uint32_t i = 0; i < p.frame_count; ++i) {
        uint8_t rec[REPLAY_RECORD_BYTES] = {};
        put32(rec, i + 1);
        put16(rec + 4, p.input[3 * i]);
        put16(rec + 6, p.input[3 * i + 1]);
        put16(rec + 8, p.input[3 * i + 2]);
        if (!put_bytes(f, rec, sizeof rec)) return "write record";
    }
    if (std::fflush(f) != 0 || std::ferror(f)) return "write error";
    return nullptr;
}

const char* replay_file_read(FILE* f, ReplayFileInfo* out, ReplayStep* steps, uint32_t capacity) {
    if (!out || !steps || !f) return "unseekable replay";
    const off_t start = ftello(f);
    if (start < 0) return "unseekable replay";
    std::unique_ptr<Reading> r(new (std::nothrow) Reading());
    if (!r) return "out of memory";
    Stream s{f, start};
    if (const char* why = read_all(s, *r, steps, capacity)) return why;
    *out = r->info;
    return nullptr;
}

}  // extern "C"
