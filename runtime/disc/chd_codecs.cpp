#include "runtime/disc/chd_codecs.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>

#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/chd_file.h"

namespace PS1 {
namespace {

constexpr uint32_t kSectorBytes = 2352;
constexpr uint32_t kSubcodeBytes = 96;

// Client state of one FLAC decode: a made-up stream header (the hunk stores
// bare frames) followed by the hunk's bytes, decoded into big-endian 16-bit
// stereo samples.
struct FlacRun {
    uint8_t header[42];
    const uint8_t* data = nullptr;
    size_t data_len = 0;
    size_t served = 0;
    uint8_t* out = nullptr;
    size_t samples_wanted = 0;
    size_t samples_done = 0;
    bool failed = false;
};

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client) {
    auto* run = static_cast<FlacRun*>(client);
    const size_t total = sizeof(run->header) + run->data_len;
    if (run->served >= total) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    size_t n = std::min(*bytes, total - run->served);
    for (size_t i = 0; i < n; ++i) {
        size_t at = run->served + i;
        buffer[i] = at < sizeof(run->header) ? run->header[at] : run->data[at - sizeof(run->header)];
    }
    run->served += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus flac_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client) {
    *offset = static_cast<FlacRun*>(client)->served;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* client) {
    auto* run = static_cast<FlacRun*>(client);
    const uint32_t block = frame->header.blocksize;
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
        block > run->samples_wanted - run->samples_done) {
        run->failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    uint8_t* p = run->out + run->samples_done * 4;
    for (uint32_t i = 0; i < block; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            FLAC__int32 s = buffer[ch][i];
            *p++ = uint8_t(uint32_t(s) >> 8);
            *p++ = uint8_t(s);
        }
    }
    run->samples_done += block;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<FlacRun*>(client)->failed = true;
}

}  // namespace

struct CdCodecSet::Impl {
    z_stream zs{};
    bool zs_ready = false;
    lzma_stream lz = LZMA_STREAM_INIT;
    ZSTD_DCtx* zstd = nullptr;
    FLAC__StreamDecoder* flac = nullptr;
    std::vector<uint8_t> scratch;

    ~Impl() {
        if (zs_ready) inflateEnd(&zs);
        lzma_end(&lz);
        if (zstd) ZSTD_freeDCtx(zstd);
        if (flac) FLAC__stream_decoder_delete(flac);
    }

    bool Inflate(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t dlen, std::string* error) {
        int r = zs_ready ? inflateReset(&zs) : inflateInit2(&zs, -MAX_WBITS);
        if (r != Z_OK) {
            *error = "deflate decoder could not start";
            return false;
        }
        zs_ready = true;
        zs.next_in = const_cast<Bytef*>(src);
        zs.avail_in = len;
        zs.next_out = dst;
        zs.avail_out = dlen;
        r = inflate(&zs, Z_FINISH);
        if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) {
            *error = "deflate data is damaged";
            return false;
        }
        if (zs.total_out != dlen) {
            *error = "deflate data ends early";
            return false;
        }
        return true;
    }

    bool Lzma(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t dlen, std::string* error) {
        // The hunk holds a bare LZMA stream (no properties header, no end
        // marker) made with lc 3, lp 0, pb 2; its size is the sector area.
        lzma_options_lzma opt;
        lzma_lzma_preset(&opt, 6);
        opt.dict_size = std::max<uint32_t>(dlen, LZMA_DICT_SIZE_MIN);
        opt.lc = 3;
        opt.lp = 0;
        opt.pb = 2;
        opt.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        opt.ext_size_low = dlen;
        opt.ext_size_high = 0;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_decoder(&lz, filters) != LZMA_OK) {
            *error = "LZMA decoder could not start";
            return false;
        }
        lz.next_in = src;
        lz.avail_in = len;
        lz.next_out = dst;
        lz.avail_out = dlen;
        lzma_ret r = lzma_code(&lz, LZMA_FINISH);
        if ((r != LZMA_STREAM_END && r != LZMA_OK) || lz.avail_out != 0) {
            *error = "LZMA data is damaged or ends early";
            return false;
        }
        return true;
    }

    bool Zstd(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t dlen, std::string* error) {
        if (!zstd) zstd = ZSTD_createDCtx();
        if (!zstd) {
            *error = "zstd decoder could not start";
            return false;
        }
        ZSTD_DCtx_reset(zstd, ZSTD_reset_session_only);
        ZSTD_inBuffer in{src, len, 0};
        ZSTD_outBuffer out{dst, dlen, 0};
        while (out.pos < out.size) {
            size_t before_in = in.pos, before_out = out.pos;
            size_t r = ZSTD_decompressStream(zstd, &out, &in);
            if (ZSTD_isError(r)) {
                *error = std::string("zstd data is damaged (") + ZSTD_getErrorName(r) + ")";
                return false;
            }
            if (r == 0 || (in.pos == before_in && out.pos == before_out)) break;
        }
        if (out.pos != dlen) {
            *error = "zstd data ends early";
            return false;
        }
        return true;
    }

    // Decodes the FLAC part at the start of `src` into `samples` stereo
    // samples; `consumed` receives the number of bytes the frames took.
    bool Flac(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t dlen, uint32_t* consumed, std::string* error) {
        if (!flac) flac = FLAC__stream_decoder_new();
        if (!flac) {
            *error = "FLAC decoder could not start";
            return false;
        }
        // Block size as the writer chose it: a quarter of the bytes, halved
        // until it is at most one sector.
        uint32_t block = dlen / 4;
        while (block > kSectorBytes) block /= 2;
        FlacRun run;
        static const uint8_t kTemplate[42] = {
            'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22,  // last metadata block: STREAMINFO, 34 bytes
            0, 0, 0, 0,                                  // min and max block size
            0, 0, 0, 0, 0, 0,                            // frame sizes unknown
            0x0A, 0xC4, 0x42, 0xF0, 0, 0, 0, 0,          // 44100 Hz, 2 channels, 16 bits, length unknown
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // no MD5
        std::memcpy(run.header, kTemplate, sizeof(run.header));
        run.header[8] = run.header[10] = uint8_t(block >> 8);
        run.header[9] = run.header[11] = uint8_t(block);
        run.data = src;
        run.data_len = len;
        run.out = dst;
        run.samples_wanted = dlen / 4;
        if (FLAC__stream_decoder_init_stream(flac, flac_read, nullptr, flac_tell, nullptr, nullptr, flac_write,
                                             nullptr, flac_error, &run) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            *error = "FLAC decoder could not start";
            return false;
        }
        bool ok = FLAC__stream_decoder_process_until_end_of_metadata(flac) && !run.failed;
        while (ok && run.samples_done < run.samples_wanted) {
            size_t before = run.samples_done;
            if (!FLAC__stream_decoder_process_single(flac) || run.failed) ok = false;
            else if (run.samples_done == before &&
                     FLAC__stream_decoder_get_state(flac) == FLAC__STREAM_DECODER_END_OF_STREAM)
                ok = false;
        }
        FLAC__uint64 position = 0;
        if (ok && (!FLAC__stream_decoder_get_decode_position(flac, &position) || position < sizeof(run.header) ||
                   position - sizeof(run.header) > len))
            ok = false;
        FLAC__stream_decoder_finish(flac);
        if (!ok) {
            *error = "FLAC data is damaged or ends early";
            return false;
        }
        *consumed = uint32_t(position - sizeof(run.header));
        return true;
    }
};

CdCodecSet::CdCodecSet() : impl_(std::make_unique<Impl>()) {}
CdCodecSet::~CdCodecSet() = default;

bool CdCodecSet::Decompress(uint32_t codec, const uint8_t* src, uint32_t src_len, uint8_t* dest, uint32_t hunk_bytes,
                            std::string* error) {
    const uint32_t frames = hunk_bytes / kChdFrameBytes;
    if (frames == 0 || hunk_bytes % kChdFrameBytes != 0) {
        *error = "hunk size is not a whole number of CD frames";
        return false;
    }
    const uint32_t base_bytes = frames * kSectorBytes;
    const uint32_t sub_bytes = frames * kSubcodeBytes;
    Impl& m = *impl_;
    if (m.scratch.size() < hunk_bytes) m.scratch.resize(hunk_bytes);
    uint8_t* base = m.scratch.data();
    uint8_t* sub = base + base_bytes;

    const uint8_t* ecc_map = nullptr;
    if (codec == kChdCodecCdFlac) {
        // FLAC frames first, the deflated sub-code right after them.
        uint32_t used = 0;
        if (!m.Flac(src, src_len, base, base_bytes, &used, error)) return false;
        if (!m.Inflate(src + used, src_len - used, sub, sub_bytes, error)) return false;
    } else {
        // Header: one bit per frame whose sync and parity were dropped, then
        // the byte length of the sector stream.
        const uint32_t ecc_bytes = (frames + 7) / 8;
        const uint32_t len_bytes = hunk_bytes < 65536 ? 2 : 3;
        const uint32_t header = ecc_bytes + len_bytes;
        if (src_len < header) {
            *error = "compressed hunk is shorter than its header";
            return false;
        }
        uint32_t base_len = 0;
        for (uint32_t i = 0; i < len_bytes; ++i) base_len = (base_len << 8) | src[ecc_bytes + i];
        if (base_len > src_len - header) {
            *error = "compressed hunk is shorter than its header says";
            return false;
        }
        const uint8_t* base_src = src + header;
        const uint8_t* sub_src = base_src + base_len;
        const uint32_t sub_len = src_len - header - base_len;
        bool ok;
        if (codec == kChdCodecCdZlib)
            ok = m.Inflate(base_src, base_len, base, base_bytes, error) && m.Inflate(sub_src, sub_len, sub, sub_bytes, error);
        else if (codec == kChdCodecCdLzma)
            ok = m.Lzma(base_src, base_len, base, base_bytes, error) && m.Inflate(sub_src, sub_len, sub, sub_bytes, error);
        else if (codec == kChdCodecCdZstd)
            ok = m.Zstd(base_src, base_len, base, base_bytes, error) && m.Zstd(sub_src, sub_len, sub, sub_bytes, error);
        else {
            *error = "codec is not supported";
            ok = false;
        }
        if (!ok) return false;
        ecc_map = src;
    }

    for (uint32_t f = 0; f < frames; ++f) {
        uint8_t* frame = dest + size_t(f) * kChdFrameBytes;
        std::memcpy(frame, base + size_t(f) * kSectorBytes, kSectorBytes);
        std::memcpy(frame + kSectorBytes, sub + size_t(f) * kSubcodeBytes, kSubcodeBytes);
        if (ecc_map && (ecc_map[f / 8] & (1u << (f % 8)))) {
            std::memcpy(frame, kCdSync, sizeof(kCdSync));
            cd_ecc_generate(frame);
        }
    }
    return true;
}

}  // namespace PS1
