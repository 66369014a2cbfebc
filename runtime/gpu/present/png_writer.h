/* The PNG writer of screenshots, the scripted capture and the debug server: 8-bit RGB,
 * no interlace, filter None on every row, and a zlib stream of stored
 * (uncompressed) deflate blocks, so it needs no compression library and its
 * sizes are exact. */
#ifndef TAMARIND_GPU_PNG_WRITER_H
#define TAMARIND_GPU_PNG_WRITER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* CRC-32 of PNG and zlib (reflected 0xEDB88320), continued from crc. Start
 * with 0 for a fresh sum. */
uint32_t png_crc32(uint32_t crc, const uint8_t* data, size_t length);
uint32_t png_adler32(const uint8_t* data, size_t length);
/* One chunk: length, type, data, CRC over type and data. The result of the
 * last write: the CRC bytes written, 4 on success. */
int png_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length);
/* A whole PNG of height rows of width RGB pixels (3 bytes each, rows packed,
 * top row first) to an open binary stream. 1 when the stream reports no
 * error, 0 on allocation failure, a stream error, or an empty image. */
int png_write_channels(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height);
/* The same picture deflated (zlib, filter Sub on every row): the form for
 * files a player keeps, such as the scripted capture's frames. Same results
 * as png_write_channels; its size depends on the picture. */
int png_write_channels_compressed(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height);
/* The exact file size png_write_channels produces. */
uint64_t png_file_size(uint32_t width, uint32_t height);

#ifdef __cplusplus
}
#endif

#endif
