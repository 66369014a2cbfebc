// Presentation commands: the presented-image ring (its span and a held
// image as PNG) and the FMV replacement state.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/reply_text.h"
#include "runtime/gpu/present/fmv_hd.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/present/png_writer.h"
#include "runtime/gpu/present/present_image_ring.h"
#include "runtime/gpu/gl/gl_renderer.h"

namespace {

// The ring is pushed from the presenting thread: readers hold the render
// thread as every other reader does, to the frame's end. A hold of its own,
// released here, would also give back a hold the renderer took earlier.
void ring_sync() { gl_renderer_render_thread_sync("present_image_ring"); }

}  // namespace

void cmd_present_image_ring_stats(uint32_t id, const char*) {
    ring_sync();
    uint32_t oldest = 0, newest = 0, count = 0, oldest_seq = 0, newest_seq = 0;
    present_image_ring_span(&oldest, &newest, &count);
    present_image_ring_sequence_span(&oldest_seq, &newest_seq);
    ReplyText(id)
        .add(",\"oldest\":%u,\"newest\":%u,\"count\":%u,\"oldest_sequence\":%u,\"newest_sequence\":%u,"
             "\"frozen\":%d,\"capacity\":%d,\"height\":%d}",
             oldest, newest, count, oldest_seq, newest_seq, present_image_ring_frozen(),
             PRESENT_IMAGE_RING_CAPACITY, PRESENT_IMAGE_RING_HEIGHT)
        .send();
}

// "path" names a bare file in the diagnostics folder.
void cmd_present_image_ring_get(uint32_t id, const char* line) {
    char path[1024];
    uint64_t frame = 0, sequence = 0;
    // A sequence number names one present exactly, so it wins over a frame.
    const bool by_sequence = debug_request_u64(line, "sequence", &sequence);
    const bool by_frame = !by_sequence && debug_request_u64(line, "frame", &frame);
    if ((!by_frame && !by_sequence) || !json_get_str(line, "path", path, sizeof path)) {
        return debug_reply_error(id, "need frame or sequence and path");
    }
    // The ring numbers its images in 32 bits: a larger number names none of
    // them (cut to 32 bits it would name another).
    if ((by_sequence && sequence > UINT32_MAX) || (by_frame && frame > UINT32_MAX)) {
        return debug_reply_error(id, "image not in presented-image ring");
    }
    uint8_t* rgb = nullptr;
    int w = 0, h = 0;
    uint32_t shown_frame = static_cast<uint32_t>(frame);
    int found = 0;
    {
        ring_sync();
        found = by_frame ? present_image_ring_get_rgb(shown_frame, &rgb, &w, &h)
                         : present_image_ring_get_sequence_rgb(static_cast<uint32_t>(sequence), &rgb, &w, &h,
                                                               &shown_frame);
    }
    if (!found) return debug_reply_error(id, "image not in presented-image ring");
    DiagFile f;
    std::string error;
    const bool opened = f.open(path, &error);
    const bool ok = opened && png_write_channels(f.stream(), rgb, static_cast<uint32_t>(w), static_cast<uint32_t>(h)) &&
                    f.commit(&error);
    std::free(rgb);
    if (!ok) return debug_reply_error(id, opened ? "png write failed" : diag_open_failure(path, "png write failed"));
    ReplyText(id)
        .add(",\"frame\":%u,\"sequence\":%lld,\"width\":%d,\"height\":%d}", shown_frame,
             by_sequence ? static_cast<long long>(sequence) : -1LL, w, h)
        .send();
}

void cmd_fmv_hd(uint32_t id, const char*) {
    char fragment[512];
    gl_renderer_fmv_hd_debug_json(fragment, sizeof fragment);
    ReplyText(id).add(",%s}", fragment).send();
}
