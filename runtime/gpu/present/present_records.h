// What the presenter keeps of every drawn picture and every timed present:
// the presentation ring, the frame profile ring with its averages, and the
// four-deep rotation of GPU timer queries that reads each result three
// presents after it was issued, so that reading never waits on the GPU.
// Nothing here touches OpenGL: the queries are reached through PerfQueries.
#pragma once

#include <cstdint>

namespace Tamarind::gl {

// One presentation (36 bytes, the layout the diagnostics copy unchanged).
struct PresEntry {
    uint32_t frame = 0;        // guest frame, low 32 bits
    uint32_t ms = 0;           // milliseconds since start
    uint8_t kind = 0;          // present kind
    uint8_t win_rgb[3] = {};   // window pixel at the box centre (probing)
    uint16_t gl_error = 0;     // GL error at recording (probing)
    uint16_t rect[8] = {};     // source x, y, w, h, then display box x, y, w, h
    uint8_t vram_rgb[3] = {};  // surface pixel at the source centre
    uint8_t vram_taken = 0;
};
static_assert(sizeof(PresEntry) == 36, "presentation entries are 36 bytes");

class PresRing {
public:
    static constexpr uint64_t kSize = 4096;
    void push(const PresEntry& e) { ring_[seq_++ % kSize] = e; }
    uint64_t total() const { return seq_; }
    // Entry n when it is among the newest kSize.
    bool get(uint64_t n, PresEntry* out) const;
    void reset() { seq_ = 0; }

private:
    PresEntry ring_[kSize];
    uint64_t seq_ = 0;
};

// One timed present (120 bytes): values 0..11 are frame-to-frame ms,
// present wall ms, scene GPU ms, present GPU ms, mirror GPU ms, primitives,
// mirror pairs, batch-flush ms, wide-surface ms, batches, wide-target sets,
// framebuffer creations.
struct PerfRecord {
    double v[12] = {};
    uint32_t wide = 0;
    uint64_t perf_frame = 0;
    uint64_t guest_frame = 0;
};
static_assert(sizeof(PerfRecord) == 120, "profile records are 120 bytes");

class PerfRing {
public:
    static constexpr uint64_t kSize = 256;
    void push(const PerfRecord& r) { ring_[seq_++ % kSize] = r; }
    uint64_t total() const { return seq_; }
    void reset() { seq_ = 0; }
    // Averages and maxima over the kept records whose wide flag equals
    // filter (all for a negative filter): out[0] the count, then the sums
    // (as averages) and maxima; answers the count.
    int aggregate(int filter, double out[18]) const;
    // The newest record's scene and present GPU ms and how many frames ago
    // it was (0 when not older than now, -1 when too far); false when empty.
    bool latest_gpu(uint64_t now_frame, double* scene_ms, double* present_ms, int64_t* frames_ago) const;

private:
    PerfRecord ring_[kSize];
    uint64_t seq_ = 0;
};

// The GPU side of present timing, per buffer 0..3.
class PerfQueries {
public:
    virtual ~PerfQueries() = default;
    virtual void scene_begin(int b) = 0;
    virtual void scene_end(int b) = 0;
    virtual void present_begin(int b) = 0;
    virtual void present_end(int b) = 0;
    virtual uint64_t scene_ns(int b) = 0;
    virtual uint64_t present_ns(int b) = 0;
    // Sum of end - start over the buffer's mirror pairs ending after they
    // began.
    virtual uint64_t mirror_ns(int b, int pairs) = 0;
};

// The work counters of a frame the host side hands in at enter.
struct PerfWork {
    uint64_t primitives = 0;  // the scene primitive counter (running)
    double flush_ms = 0, wide_ms = 0, batches = 0, wide_sets = 0, fbo_creations = 0;
};

class PerfFrames {
public:
    static constexpr int kMirrorPairs = 1024;
    void reset();
    // ticks/freq from the performance counter.
    void enter(PerfQueries& q, uint64_t ticks, uint64_t freq, const PerfWork& work);
    void exit(PerfQueries& q, PerfRing& ring, uint64_t ticks, uint64_t freq, int wide, uint64_t guest_frame);
    // A mirror pair may begin in the current buffer (else it is counted
    // as overflow); the caller issues the begin query at the index given.
    bool mirror_begin(int* buffer, int* index);
    // Ends the scene query when it is open (another query is to begin).
    void end_scene(PerfQueries& q);
    int buffer() const { return b_; }
    uint64_t count() const { return count_; }

private:
    struct Pending {
        double frame_ms = 0, present_ms = 0, prims = 0;
        double flush_ms = 0, wide_ms = 0, batches = 0, wide_sets = 0, fbo_creations = 0;
        uint32_t wide = 0;
        uint64_t perf_frame = 0, guest_frame = 0;
        int mirror_n = 0, mirror_over = 0;
    };
    Pending buf_[4];
    Pending cur_;  // gathered at enter
    int b_ = 0;
    uint64_t count_ = 0;
    uint64_t last_enter_ = 0, enter_ticks_ = 0;
    uint64_t last_prims_ = 0;
    bool scene_open_ = false, any_enter_ = false;
};

// A present recorded for the render thread (command kinds 31 and 32): this
// 128-byte header, then the pixels of the overlay images it carries (B, G,
// R, A, in index order: OSD text, volume, rewind overlay, menu overlay).
struct PresentRecordHeader {
    uint64_t latency_frame = 0;
    uint64_t cycle = 0;
    uint64_t timing[4] = {};  // frame start ns, frame end ns, display period ns, epoch
    uint32_t osd_needs_present = 0;
    uint32_t image_flags = 0;  // bit i: image i carried
    uint32_t image_w[4] = {};
    uint32_t image_h[4] = {};
    float rewind_slide = 0.0f;
    uint32_t args[8] = {};
    uint32_t argc = 0;
};
static_assert(sizeof(PresentRecordHeader) == 128, "present record headers are 128 bytes");

struct OverlayImage {
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
};

// The block size for these images (those with pixels and a size carried);
// 0 when it would not fit a command (4 GiB).
uint64_t present_record_bytes(const OverlayImage images[4]);
// Writes the header (its flags and sizes from the images) and the carried
// pixels into a block of present_record_bytes.
void present_record_write(void* block, PresentRecordHeader header, const OverlayImage images[4]);

// What a replayed present reads of its record instead of asking the owners.
struct OverlaySnapshot {
    bool valid = false;
    int osd_needs_present = 0;
    OverlayImage images[4];
    float rewind_slide = 0.0f;
};
// Reads a block back; false (nothing filled) when it is shorter than its
// header says.
bool present_record_read(const void* block, uint64_t bytes, PresentRecordHeader* header, OverlaySnapshot* snapshot);

// The render thread drops a present record when it is two or more frames
// behind, but never two records in a row.
class PresentDropRule {
public:
    bool drop(uint64_t frames_ahead) {
        last_dropped_ = frames_ahead >= 2 && !last_dropped_;
        return last_dropped_;
    }

private:
    bool last_dropped_ = false;
};

}  // namespace Tamarind::gl
