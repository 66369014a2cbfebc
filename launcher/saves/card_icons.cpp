#include "launcher/saves/card_icons.h"
#include "launcher/model/setup_files.h"

#include "platform/atomic_file.h"
#include "runtime/disc/digest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kCardBytes = 131072;
constexpr int kIcoSides[4] = {16, 32, 48, 256};
constexpr size_t kIcoBytes = 285478;

// Letters upper-cased and digits kept: "slus-99999" and "SLUS99999" agree.
std::string product_code(const char* text, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalpha(c)) out.push_back(static_cast<char>(std::toupper(c)));
        else if (std::isdigit(c)) out.push_back(static_cast<char>(c));
    }
    return out;
}

bool read_card(const char* path, std::vector<uint8_t>& card) {
    std::FILE* f = lm_open_for_reading(path);
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // Raw, or behind one of the two header forms card tools write.
    ok = size == 131072 || size == 131136 || size == 134976;
    if (ok) ok = std::fseek(f, size - static_cast<long>(kCardBytes), SEEK_SET) == 0;
    if (ok) {
        card.resize(kCardBytes);
        ok = std::fread(card.data(), 1, kCardBytes, f) == kCardBytes;
    }
    std::fclose(f);
    return ok;
}

uint8_t expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

void decode_icon(const uint8_t* block, uint8_t* out, int frame = 0) {
    uint16_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<uint16_t>(block[96 + 2 * i] | (block[97 + 2 * i] << 8));
    for (int p = 0; p < 256; ++p) {
        const uint8_t pair = block[128 * (1 + frame) + p / 2];
        const uint16_t c = palette[(p & 1) ? pair >> 4 : pair & 0x0F];
        uint8_t* px = out + 4 * p;
        if (c == 0) {
            px[0] = px[1] = px[2] = px[3] = 0;
            continue;
        }
        px[0] = expand5(c & 0x1F);
        px[1] = expand5((c >> 5) & 0x1F);
        px[2] = expand5((c >> 10) & 0x1F);
        px[3] = 255;
    }
}

void add(IconColorSum& sum, const uint8_t* px, double weight) {
    const double a = px[3] * weight;
    sum.r += px[0] * a;
    sum.g += px[1] * a;
    sum.b += px[2] * a;
    sum.a += a;
    sum.weight += weight;
}

void put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void append32be(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A chunk is its length, its type, the data the caller appends, and the CRC
// over type and data.
size_t png_chunk_begin(std::vector<uint8_t>& file, const char type[4], size_t size) {
    append32be(file, static_cast<uint32_t>(size));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    return start;
}
void png_chunk_end(std::vector<uint8_t>& file, size_t start) {
    append32be(file, tamui_crc32_compute(file.data() + start, file.size() - start));
}

size_t ico_image_bytes(int side) {
    const size_t mask_row = static_cast<size_t>((side + 31) / 32) * 4;
    return 40 + static_cast<size_t>(side) * side * 4 + mask_row * side;
}

}  // namespace

extern "C" {

void launcher_card_icon_frame(const uint8_t* first_block, int frame, uint8_t* out) {
    if (first_block && out && frame >= 0 && frame <= 2) decode_icon(first_block, out, frame);
}

int launcher_icon_from_memcard(const char* card_path, const char* const* codes, int code_count, uint8_t* out,
                               int* block) {
    if (!card_path || !*card_path || !codes || code_count <= 0 || !out) return 0;
    std::vector<uint8_t> card;
    if (!read_card(card_path, card) || card[0] != 'M' || card[1] != 'C') return 0;
    for (int k = 1; k <= 15; ++k) {
        const uint8_t* frame = card.data() + 128 * k;
        if (frame[0] != 0x51 || frame[1] || frame[2] || frame[3]) continue;
        const char* name = reinterpret_cast<const char*>(frame + 10);
        if (std::memchr(name, 0, 12)) continue;
        const std::string code = product_code(name + 2, 10);
        if (code.empty()) continue;
        for (int i = 0; i < code_count; ++i) {
            if (!codes[i]) continue;
            const std::string wanted = product_code(codes[i], std::strlen(codes[i]));
            if (wanted.empty() || wanted.size() > 15 || wanted != code) continue;
            const uint8_t* save = card.data() + 8192 * static_cast<size_t>(k);
            if (save[0] != 'S' || save[1] != 'C' || save[2] < 0x11 || save[2] > 0x13) break;
            decode_icon(save, out);
            if (block) *block = k;
            return 1;
        }
    }
    return 0;
}

void icon_sum_store(const IconColorSum* sum, uint8_t* out) {
    if (!sum || !out) return;
    if (sum->a <= 0 || sum->weight <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const auto unorm = [](double v) -> uint8_t {
        if (!(v > 0)) return 0;
        if (v >= 255) return 255;
        return static_cast<uint8_t>(v + 0.5);
    };
    out[0] = unorm(sum->r / sum->a);
    out[1] = unorm(sum->g / sum->a);
    out[2] = unorm(sum->b / sum->a);
    out[3] = unorm(sum->a / sum->weight);
}

void launcher_icon_square(const uint8_t* source, int w, int h, int s, int nearest, uint8_t* out) {
    if (!out || s <= 0) return;
    std::memset(out, 0, static_cast<size_t>(s) * s * 4);
    if (w < 1 || h < 1 || !source) return;
    const int64_t S = s, W = w, H = h;
    int fw, fh;
    if (w < h) {
        fh = s;
        fw = static_cast<int>((S * W + H / 2) / H);
    } else {
        fw = s;
        fh = static_cast<int>((S * H + W / 2) / W);
    }
    fw = std::max(fw, 1);
    fh = std::max(fh, 1);
    const int top = (s - fh) / 2, left = (s - fw) / 2;
    const auto src = [&](int x, int y) { return source + (static_cast<size_t>(y) * w + x) * 4; };
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            uint8_t* px = out + (static_cast<size_t>(top + y) * s + (left + x)) * 4;
            if (nearest) {
                const int sx = static_cast<int>((W * (2 * x + 1)) / (2 * int64_t{fw}));
                const int sy = static_cast<int>((H * (2 * y + 1)) / (2 * int64_t{fh}));
                std::memcpy(px, src(std::min(sx, w - 1), std::min(sy, h - 1)), 4);
                continue;
            }
            IconColorSum sum;
            if (fw < w || fh < h) {
                // Every source pixel the output pixel covers, by the area it covers.
                const double x0 = double(x) * w / fw, x1 = double(x + 1) * w / fw;
                const double y0 = double(y) * h / fh, y1 = double(y + 1) * h / fh;
                for (int sy = static_cast<int>(y0); sy < h && sy < y1; ++sy) {
                    const double oy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                    if (oy <= 0) continue;
                    for (int sx = static_cast<int>(x0); sx < w && sx < x1; ++sx) {
                        const double ox = std::min(x1, sx + 1.0) - std::max(x0, double(sx));
                        if (ox > 0) add(sum, src(sx, sy), ox * oy);
                    }
                }
            } else {
                const double sx = std::clamp(double(w) * (x + 0.5) / fw - 0.5, 0.0, double(w - 1));
                const double sy = std::clamp(double(h) * (y + 0.5) / fh - 0.5, 0.0, double(h - 1));
                const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
                const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
                const double fx = sx - x0, fy = sy - y0;
                add(sum, src(x0, y0), (1 - fx) * (1 - fy));
                add(sum, src(x1, y0), fx * (1 - fy));
                add(sum, src(x0, y1), (1 - fx) * fy);
                add(sum, src(x1, y1), fx * fy);
            }
            icon_sum_store(&sum, px);
        }
    }
}

int icon_save(const char* path, const uint8_t* bytes, size_t count) {
    if (!path || !*path || std::strlen(path) >= 1100 || (!bytes && count)) return 0;
    const std::string_view part(reinterpret_cast<const char*>(bytes), count);
    return Tamarind::platform::atomic_replace_file(std::filesystem::u8path(path), {&part, 1}, nullptr) ? 1 : 0;
}

int launcher_icon_write_ico(const char* path, const uint8_t* source, int w, int h, int nearest) {
    if (!path || !*path || !source || w <= 0 || h <= 0) return 0;
    std::vector<uint8_t> file(kIcoBytes, 0);
    std::vector<uint8_t> work(256 * 256 * 4);
    put16(file, 2, 1);
    put16(file, 4, 4);
    size_t offset = 70;
    for (int i = 0; i < 4; ++i) {
        const int s = kIcoSides[i];
        const size_t size = ico_image_bytes(s);
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        file[entry] = file[entry + 1] = static_cast<uint8_t>(s == 256 ? 0 : s);
        put16(file, entry + 4, 1);
        put16(file, entry + 6, 32);
        put32(file, entry + 8, static_cast<uint32_t>(size));
        put32(file, entry + 12, static_cast<uint32_t>(offset));

        launcher_icon_square(source, w, h, s, nearest, work.data());
        put32(file, offset, 40);
        put32(file, offset + 4, static_cast<uint32_t>(s));
        put32(file, offset + 8, static_cast<uint32_t>(2 * s));
        put16(file, offset + 12, 1);
        put16(file, offset + 14, 32);
        put32(file, offset + 20, static_cast<uint32_t>(size - 40));
        size_t at = offset + 40;
        // Bottom row first, B, G, R, A.
        for (int y = s - 1; y >= 0; --y) {
            for (int x = 0; x < s; ++x) {
                const uint8_t* px = work.data() + (static_cast<size_t>(y) * s + x) * 4;
                file[at++] = px[2];
                file[at++] = px[1];
                file[at++] = px[0];
                file[at++] = px[3];
            }
        }
        const size_t mask_row = static_cast<size_t>((s + 31) / 32) * 4;
        for (int y = s - 1; y >= 0; --y, at += mask_row) {
            for (int x = 0; x < s; ++x) {
                if (work[(static_cast<size_t>(y) * s + x) * 4 + 3] == 0) {
                    file[at + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
                }
            }
        }
        offset += size;
    }
    return icon_save(path, file.data(), file.size());
}

int launcher_icon_write_png(const char* path, const uint8_t* source, int w, int h, int s, int nearest) {
    if (!path || !*path || !source || w <= 0 || h <= 0 || s <= 0 || s > 1024) return 0;
    const size_t row = static_cast<size_t>(s) * 4;
    std::vector<uint8_t> raw;
    {
        std::vector<uint8_t> picture(static_cast<size_t>(s) * s * 4);
        launcher_icon_square(source, w, h, s, nearest, picture.data());
        raw.reserve(static_cast<size_t>(s) * (row + 1));
        for (int y = 0; y < s; ++y) {
            raw.push_back(0);
            raw.insert(raw.end(), picture.begin() + static_cast<std::ptrdiff_t>(y * row),
                       picture.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
        }
    }
    // The file is laid out straight into one buffer of its exact size: at
    // side 1,024 the scanlines are 4 MB, and every extra copy (or a buffer
    // doubling as it grows) would be another 4 to 8 MB.
    const size_t blocks = (raw.size() + 65534) / 65535;
    const size_t idat = 2 + raw.size() + 5 * blocks + 4;
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    file.reserve(8 + (12 + 13) + (12 + idat) + 12);

    size_t start = png_chunk_begin(file, "IHDR", 13);
    append32be(file, static_cast<uint32_t>(s));
    append32be(file, static_cast<uint32_t>(s));
    file.insert(file.end(), {8, 6, 0, 0, 0});
    png_chunk_end(file, start);

    start = png_chunk_begin(file, "IDAT", idat);
    file.push_back(0x78);
    file.push_back(0x01);
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        file.push_back(at + n == raw.size() ? 1 : 0);
        file.push_back(static_cast<uint8_t>(n));
        file.push_back(static_cast<uint8_t>(n >> 8));
        file.push_back(static_cast<uint8_t>(~n));
        file.push_back(static_cast<uint8_t>(~n >> 8));
        file.insert(file.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    append32be(file, (b << 16) | a);
    png_chunk_end(file, start);

    start = png_chunk_begin(file, "IEND", 0);
    png_chunk_end(file, start);
    return icon_save(path, file.data(), file.size());
}

}  // extern "C"
