// Replacement names of Duck-format texture packs: what an image replaces,
// spelled in its file name, in parsed form and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct DuckTextureKey {
    uint64_t texture_hash;
    uint64_t palette_hash;  // 0 for C16
    uint16_t source_width;  // hashed VRAM area, in 16-bit words
    uint16_t source_height;
    uint16_t offset_x;  // replaced region, in texels from the area's left edge
    uint16_t offset_y;
    uint16_t width;
    uint16_t height;
    uint8_t kind;    // 0 texupload, 1 texpage
    uint8_t format;  // 0 P4, 1 P8, 2 C16
    uint8_t semi_transparent;
    uint8_t palette_min;
    uint8_t palette_max;
};

extern "C" {
// 1 and the key for a valid name (with or without an image extension); 0
// otherwise, leaving *out untouched.
int duck_texture_parse_name(const char* name, DuckTextureKey* out);
// 1 when the key is valid and its canonical name fits with its NUL; 0 for
// bad arguments or an invalid key (nothing written) and for a cut name.
int duck_texture_format_name(const DuckTextureKey* key, char* buffer, size_t size);
}

namespace duck_pack {

// Texels per VRAM word: 4 for P4, 2 for P8, 1 for C16.
inline unsigned texels_per_word(uint8_t format) { return format == 0 ? 4u : format == 1 ? 2u : 1u; }

bool valid_key(const DuckTextureKey& key);
// The canonical name, or "" for an invalid key or one of 192 characters or more.
std::string stem(const DuckTextureKey& key);
// The file name's extension is .png, .jpg, .jpeg or .webp in any ASCII case.
bool image_extension(const std::filesystem::path& path);
bool image_extension_text(std::string_view name);

// Whole-text number readers: digits only, no sign or prefix, overflow fails.
template <typename T>
std::optional<T> number(std::string_view text);
template <>
std::optional<uint64_t> number<uint64_t>(std::string_view text);  // hexadecimal, either case
template <>
std::optional<uint16_t> number<uint16_t>(std::string_view text);  // decimal
template <>
std::optional<uint32_t> number<uint32_t>(std::string_view text);  // decimal
bool dimensions(std::string_view text, uint16_t& w, uint16_t& h);

}  // namespace duck_pack
