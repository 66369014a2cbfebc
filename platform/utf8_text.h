/* UTF-8 text as the files, switches and replies of the program meet it. */
#ifndef TAMARIND_PLATFORM_UTF8_TEXT_H
#define TAMARIND_PLATFORM_UTF8_TEXT_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Tamarind::platform {

/* Length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no
 * surrogates, nothing above U+10FFFF), or 0 when the bytes there are not one. */
size_t utf8_length(std::string_view text, size_t i);

/* A path's text as UTF-8 bytes and back: paths cross the program's files,
 * switches and replies as UTF-8 whatever the host's own path text is. */
std::string path_utf8(const std::filesystem::path& path);
std::filesystem::path utf8_path(std::string_view text);

}  // namespace Tamarind::platform

#endif
