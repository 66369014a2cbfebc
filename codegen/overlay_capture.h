/* Capture of code the game loads at run time, told of every DMA load into
 * guest RAM through the load observer it hands DMA (runtime/dma/dma.h).
 * Addresses are physical.
 *
 * A capture file is a JSON array of windows over runs of executed 4 KiB
 * pages: their raw bytes and the executed and entered PCs. Each commit also
 * lands in an additive history folder beside the latest file (P.d, named by
 * the content's signature) and, with the durable history on, one line of an
 * append-only addendum. */
#ifndef TAMARIND_CODEGEN_OVERLAY_CAPTURE_H
#define TAMARIND_CODEGEN_OVERLAY_CAPTURE_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Before a DMA overwrites length bytes at address. */
void overlay_capture_before_dma(uint32_t address, uint32_t length);
/* After a CD-ROM or host load wrote length bytes at address (data: the host
 * copy in RAM). */
void overlay_capture_on_dma(uint32_t address, uint32_t length, const uint8_t* data);
/* Hands the two above to DMA as its load observer (start-up calls it). */
void overlay_capture_install(void);

/* A frozen copy of guest RAM with its execution evidence; freed as a whole
 * with capture_snapshot_free. */
typedef struct CaptureSnapshot {
    uint8_t* ram;          /* g_psx_ram_size bytes */
    uint8_t* dispatch;     /* 256 KiB: entered words */
    uint8_t* segments;     /* 3 x 256 KiB: entered through KUSEG, KSEG0, KSEG1 */
    uint8_t* exec;         /* 256 KiB: executed words */
    uint32_t* pages;       /* one bit per executed 4 KiB page */
    uint32_t page_words;
    uint32_t ram_size;
    uint64_t result;       /* signature of the commit, 0 = not committed */
    uint64_t seq;
    uint64_t due_frame;
    uint64_t due_ms;
    uint32_t attempts;
} CaptureSnapshot;

/* The niceness the capture writer threads run at: as low as a thread goes,
 * so that writing a capture never takes time from the emulation. */
#define CAPTURE_WRITER_NICE 19

/* The capture signature: FNV-1a 64 over the bytes from this basis. */
#define CAPTURE_SIG_BASIS 0x14650FB0739D0383ull
uint64_t capture_sig_update(uint64_t state, const void* data, size_t size);

void capture_executed_pages(uint32_t* out, uint32_t word_count, const uint8_t* exec_bits, uint32_t from,
                            uint32_t to, int widen);
/* first_flag: in/out, 1 until the first record of the file is written. */
int write_json_window(FILE* file, uint32_t first_page, uint32_t end_page, int* first_flag, const uint32_t* pages,
                      const uint8_t* dispatch_bits, const uint8_t* segment_bits, const uint8_t* exec_bits,
                      const uint8_t* ram);
int write_json_snapshot(const char* path, uint32_t word_count, const uint32_t* pages, const uint8_t* dispatch_bits,
                        const uint8_t* segment_bits, const uint8_t* exec_bits, const uint8_t* ram);
uint64_t capture_file_sig(const char* path);
int capture_files_equal(const char* a, const char* b);
int copy_file_atomic(const char* src, const char* dst);
int capture_copy_file(const char* src, const char* dst);
/* Commits a written capture temp: its signature, or 0 when nothing durable
 * was written. */
uint64_t capture_commit_temp(const char* temp_path, const char* reason, uint64_t seq);
uint64_t write_and_commit_snapshot(uint32_t word_count, const uint32_t* pages, const uint8_t* dispatch_bits,
                                   const uint8_t* segment_bits, const uint8_t* exec_bits, const uint8_t* ram,
                                   const char* reason, uint64_t seq);
/* The text of the last failed commit step ("" when none). */
const char* capture_commit_failure(void);
/* Preserve captures stop replacing the latest file while this is set. */
void capture_set_latest_autocap_only(int on);
uint64_t capture_next_seq(void);

int overlay_capture_init(const char* dir);
int overlay_capture_set_out_dir(const char* dir);
const char* overlay_capture_path(void);
int overlay_capture_active(void);
uint32_t overlay_capture_count(void);
uint32_t overlay_capture_get_region_crc(uint32_t addr, uint32_t size);

CaptureSnapshot* capture_snapshot_create(uint32_t from, uint32_t to);
void capture_snapshot_free(CaptureSnapshot* snapshot);
int preserve_writer_start(void);
/* Takes the snapshot (1) or leaves it with the caller (0). */
int preserve_snapshot_enqueue_owned(CaptureSnapshot* snapshot);
/* Ends the evidence epoch of [from, to): executed, entered and segment bits
 * and the executed-page bits. */
void capture_clear_evidence(uint32_t from, uint32_t to);

typedef struct OverlayCaptureStats {
    uint32_t enqueued, held, held_peak, sync_commits, lost, write_failures, abandoned;
} OverlayCaptureStats;
void overlay_capture_get_stats(OverlayCaptureStats* out);

/* The autocapture writer's job, handed over at teardown. */
typedef struct CaptureAutocapHandoff {
    /* Joins the writer, clears its job and answers it (null when none);
     * committed: whether the job was committed. */
    CaptureSnapshot* (*take_job)(int* committed);
} CaptureAutocapHandoff;
void overlay_capture_set_autocap_handoff(const CaptureAutocapHandoff* handoff);

/* Tests: while held, the writer takes nothing from the queue. */
void overlay_capture_hold_writer_for_test(int hold);
/* Tests: while set, the writer thread cannot be started. */
void overlay_capture_refuse_writer_for_test(int refuse);
/* Tests: the folders whose entries were forced to disk after a file was
 * moved into them, in order, since the last reset. */
const char* overlay_capture_synced_folder_for_test(unsigned index);
/* Back to program start (tests): stops the writer, clears every table. */
void overlay_capture_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
