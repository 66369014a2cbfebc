// The decode worker, its cache and preload, over packs of tool-made and
// hand-made images.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <webp/encode.h>

#include "runtime/gpu/textures/hdpack_test_support.h"
#include "runtime/gpu/textures/hd_preload_run.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

using hdpack_test::PackHandle;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::string c16_name(unsigned n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "texupload-C16-%016X-64x64-0-0-64x64", n);
    return buf;
}

// A lossless WebP of w x h in one colour.
std::string webp(int w, int h, uint8_t seed) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(seed + i % 4 * 40);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
    std::string s(reinterpret_cast<char*>(out), n);
    WebPFree(out);
    return s;
}

// Asks until the worker has answered (ready or failed); a minute is room
// enough for a 64 MiB decode under the sanitizers on a loaded machine.
int settle(DuckTexturePack* p, uint64_t handle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const int r = duck_texture_pack_request_decode(p, handle);
        if (r != 0) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

int32_t state_of(DuckTexturePack* p, uint64_t handle) {
    std::lock_guard<std::mutex> lock(p->worker.mutex);
    const auto f = p->worker.decodes.find(handle);
    return f == p->worker.decodes.end() ? -1 : f->second->state;
}

TEST(DuckTextureDecode, RequestAcquireReleaseAndEviction) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r);
    write_file(r / (c16_name(1) + ".webp"), webp(8, 8, 10));
    write_file(r / (c16_name(2) + ".webp"), webp(8, 8, 20));
    write_file(r / (c16_name(3) + ".png"), "");                              // zero bytes
    write_file(r / (c16_name(4) + ".png"), std::string(65u << 20, '\x89'));  // 65 MiB
    PackHandle p(dir.path());
    ASSERT_EQ(p->entries.size(), 4u);
    EXPECT_EQ(duck_texture_pack_request_decode(p, 0), -1);
    EXPECT_EQ(duck_texture_pack_request_decode(p, 5), -1);
    EXPECT_EQ(duck_texture_pack_request_decode(p, 1), 0);
    EXPECT_EQ(settle(p, 1), 1);
    EXPECT_EQ(settle(p, 3), -1);
    EXPECT_EQ(settle(p, 4), -1);
    EXPECT_EQ(state_of(p, 3), 3) << "a failed record stays and answers at once";
    DuckTexturePixels px{};
    ASSERT_EQ(duck_texture_pack_acquire_decoded(p, 1, &px), 1);
    EXPECT_EQ(px.width, 8u);
    EXPECT_EQ(px.pitch, 32u);
    EXPECT_EQ(px.data[0], 10);
    DuckTexturePixels none{};
    none.width = 99;
    EXPECT_EQ(duck_texture_pack_acquire_decoded(p, 2, &none), 0) << "never requested";
    EXPECT_EQ(none.width, 0u) << "the record is cleared first";
    EXPECT_EQ(settle(p, 2), 1);
    DuckTexturePackInfo info{};
    duck_texture_pack_get_info(p, &info);
    EXPECT_EQ(info.decoded_images, 2u);
    EXPECT_EQ(info.decoded_bytes, 2u * 8 * 8 * 4);
    // Lowering the budget evicts the least recently used first; a held view stays readable.
    duck_texture_pack_set_decode_budget(p, 8 * 8 * 4);
    duck_texture_pack_get_info(p, &info);
    EXPECT_EQ(info.decode_evictions, 1u);
    EXPECT_EQ(state_of(p, 1), -1);
    EXPECT_EQ(state_of(p, 2), 2);
    EXPECT_EQ(px.data[0], 10);
    EXPECT_EQ(px.data[8 * 8 * 4 - 1], static_cast<uint8_t>(10 + 3 * 40));
    duck_texture_pixels_release(&px);
    EXPECT_EQ(px.holder, nullptr);
    duck_texture_pixels_release(nullptr);
    // Budget 0: no new decodes, old records still answer.
    duck_texture_pack_set_decode_budget(p, 0);
    EXPECT_EQ(duck_texture_pack_request_decode(p, 1), -1);
    EXPECT_EQ(duck_texture_pack_request_decode(p, 3), -1);
}

// The niceness of each thread of this process, by thread id.
std::map<std::string, int> thread_niceness() {
    std::map<std::string, int> out;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // Field 19 of stat, counted after the parenthesised name.
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 19 && rest >> field; ++i) {
        }
        out[task.path().filename().string()] = std::atoi(field.c_str());
    }
    return out;
}

// The worker the first request starts runs below the priority of the thread
// that asked: decoding must not compete with emulation.
TEST(DuckTextureDecode, TheWorkerRunsBelowTheCallersPriority) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r);
    write_file(r / (c16_name(1) + ".webp"), webp(8, 8, 10));
    const int caller = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    if (caller >= 19) GTEST_SKIP() << "the test already runs at the lowest priority";
    PackHandle p(dir.path());
    const std::map<std::string, int> before = thread_niceness();
    ASSERT_EQ(settle(p, 1), 1);  // the worker has started and decoded
    std::vector<int> started;
    for (const auto& [tid, nice] : thread_niceness())
        if (!before.count(tid)) started.push_back(nice);
    ASSERT_FALSE(started.empty()) << "the worker thread";
    EXPECT_TRUE(std::any_of(started.begin(), started.end(), [&](int nice) { return nice > caller; }))
        << "started at " << started[0] << ", the caller at " << caller;
}

TEST(DuckTextureDecode, AmbiguousAndQueueLimit) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r / "b");
    for (unsigned i = 0; i <= 40; ++i) write_file(r / (c16_name(i) + ".png"), "x");
    write_file(r / "b" / (c16_name(40) + ".png"), "x");
    PackHandle p(dir.path());
    ASSERT_EQ(p->entries.size(), 41u);
    const uint64_t amb = p->entry_by_name.at(c16_name(40)) + 1;
    EXPECT_EQ(duck_texture_pack_request_decode(p, amb), -1);
    EXPECT_EQ(state_of(p, amb), -1) << "no record for an ambiguous entry";
    // The worker is held, so the queue holds still.
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        p->worker.hold_decodes = true;
    }
    std::vector<uint64_t> handles;
    for (unsigned i = 1; i <= 33; ++i) handles.push_back(p->entry_by_name.at(c16_name(i)) + 1);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(duck_texture_pack_request_decode(p, handles[i]), 0);
    EXPECT_EQ(duck_texture_pack_request_decode(p, handles[0]), 0) << "asked twice, queued once";
    EXPECT_EQ(duck_texture_pack_request_decode(p, handles[32]), 0);
    EXPECT_EQ(state_of(p, handles[32]), -1) << "the 33rd waits outside";
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        EXPECT_EQ(p->worker.decode_queue.size(), 32u);
        p->worker.hold_decodes = false;
    }
    p->worker.wake.notify_all();
    EXPECT_EQ(settle(p, handles[31]), -1) << "one byte is no image";
}

// An image turned into a named pipe fails at once: the worker never waits
// for a writer, so neither the decodes behind it nor the pack's destruction
// hang on it.
TEST(DuckTextureDecode, APipeInAnImagesPlaceFailsAtOnce) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r);
    write_file(r / (c16_name(0) + ".png"), "x");
    write_file(r / (c16_name(1) + ".webp"), webp(8, 8, 10));
    auto p = std::make_unique<PackHandle>(dir.path());
    fs::remove(r / (c16_name(0) + ".png"));
    ASSERT_EQ(::mkfifo((r / (c16_name(0) + ".png")).c_str(), 0600), 0);
    // Should the worker block after all, a writer lets it go at the end.
    struct Unblock {
        fs::path fifo;
        ~Unblock() {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    } unblock{r / (c16_name(0) + ".png")};
    const uint64_t pipe = (*p)->entry_by_name.at(c16_name(0)) + 1;
    const uint64_t image = (*p)->entry_by_name.at(c16_name(1)) + 1;
    EXPECT_EQ(duck_texture_pack_request_decode(*p, pipe), 0);
    EXPECT_EQ(duck_texture_pack_request_decode(*p, image), 0);
    EXPECT_EQ(settle(*p, image), 1) << "the decode behind the pipe was done";
    EXPECT_EQ(settle(*p, pipe), -1);
    p.reset();
}

TEST(DuckTextureDecode, FailedRecordsLeaveByTheRecordLimit) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r);
    for (unsigned i = 1; i <= 513; ++i) write_file(r / (c16_name(i) + ".png"), "x");
    PackHandle p(dir.path());
    ASSERT_EQ(p->entries.size(), 513u);
    for (uint64_t h = 1; h <= 512; ++h) ASSERT_EQ(settle(p, h), -1) << h;
    EXPECT_EQ(duck_texture_pack_request_decode(p, 1), -1) << "a failed record answers at once";
    for (uint64_t h = 2; h <= 512; ++h) duck_texture_pack_request_decode(p, h);  // 1 is now the least recent
    EXPECT_EQ(duck_texture_pack_request_decode(p, 513), 0);
    EXPECT_EQ(state_of(p, 1), -1) << "the oldest finished record made room";
    EXPECT_EQ(state_of(p, 2), 3);
    std::lock_guard<std::mutex> lock(p->worker.mutex);
    EXPECT_EQ(p->worker.decodes.size(), 512u);
    EXPECT_EQ(p->worker.decode_evictions, 0u) << "the record limit is not an eviction";
}

TEST(DuckTextureDecode, BudgetSizedImagesFitOneMoreFails) {
    if (!Tamarind::test::have_tool("convert")) GTEST_SKIP() << "imagemagick is not installed";
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r);
    ASSERT_TRUE(Tamarind::test::run_tool({"convert", "-size", "4096x4096", "xc:#102030", "PNG32:" + (r / (c16_name(1) + ".png")).string()}));
    ASSERT_TRUE(Tamarind::test::run_tool({"convert", "-size", "4097x4096", "xc:#102030", "PNG32:" + (r / (c16_name(2) + ".png")).string()}));
    PackHandle p(dir.path());
    ASSERT_EQ(p->entries.size(), 2u);
    EXPECT_EQ(settle(p, 1), 1) << "4096 x 4096 is exactly 64 MiB";
    EXPECT_EQ(settle(p, 2), -1);
    DuckTexturePixels px{};
    ASSERT_EQ(duck_texture_pack_acquire_decoded(p, 1, &px), 1);
    EXPECT_EQ(px.data[0], 0x10);
    EXPECT_EQ(px.data[3], 0xFF);
    duck_texture_pixels_release(&px);
}

TEST(DuckTexturePreload, CapPinsAndSecondCall) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r / "b");
    for (unsigned i = 1; i <= 5; ++i) write_file(r / (c16_name(i) + ".webp"), webp(16, 16, static_cast<uint8_t>(i)));
    write_file(r / (c16_name(6) + ".png"), "not an image");
    write_file(r / "b" / (c16_name(5) + ".webp"), webp(16, 16, 9));  // makes entry 5 ambiguous
    PackHandle p(dir.path());
    ASSERT_EQ(p->entries.size(), 6u);
    const uint64_t one = 16 * 16 * 4;
    DuckTexturePreloadReport rep{};
    EXPECT_EQ(duck_texture_pack_preload(p, 3 * one, 0, &rep), 0);
    EXPECT_EQ(rep.candidates, 5u);
    EXPECT_EQ(rep.loaded, 3u);
    EXPECT_EQ(rep.over_cap, 1u);
    EXPECT_EQ(rep.not_loaded, 1u);
    EXPECT_EQ(rep.loaded_bytes, 3 * one);
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        EXPECT_EQ(p->worker.preloaded_count, 3u);
        EXPECT_EQ(p->worker.decoded_bytes, 0u) << "pinned images do not count against the budget";
    }
    // Pinned records survive any budget.
    duck_texture_pack_set_decode_budget(p, 0);
    DuckTexturePixels px{};
    EXPECT_EQ(duck_texture_pack_acquire_decoded(p, p->entry_by_name.at(c16_name(1)) + 1, &px), 1);
    duck_texture_pixels_release(&px);
    EXPECT_EQ(duck_texture_pack_acquire_decoded(p, p->entry_by_name.at(c16_name(5)) + 1, &px), 0)
        << "ambiguous entries are not preloaded";
    duck_texture_pack_set_decode_budget(p, 64u << 20);  // preload probes against the budget
    // A second call only works on the rest; the cap counts what is held.
    EXPECT_EQ(duck_texture_pack_preload(p, 2 * one, 4, &rep), -1);
    EXPECT_EQ(rep.not_loaded, 2u);
    EXPECT_EQ(duck_texture_pack_preload(p, 64 * one, 4, &rep), 0);
    EXPECT_EQ(rep.loaded, 4u);
    EXPECT_EQ(rep.over_cap, 0u);
    EXPECT_EQ(rep.not_loaded, 1u);
    EXPECT_EQ(rep.loaded_bytes, 4 * one);
    EXPECT_EQ(duck_texture_pack_preload(nullptr, 1, 1, &rep), -1);
}

// A named pipe in an image's place is one item that fails at once: the
// preload, which blocks its caller, never waits for a writer.
TEST(DuckTexturePreload, APipeInAnImagesPlaceIsNotLoadedAndNeverWaitedOn) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r);
    const fs::path fifo = r / (c16_name(0) + ".png");
    write_file(fifo, "x");
    write_file(r / (c16_name(1) + ".webp"), webp(8, 8, 10));
    PackHandle p(dir.path());
    ASSERT_EQ(p->entries.size(), 2u);
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DuckTexturePreloadReport rep{};
    auto done = std::async(std::launch::async, [&] { return duck_texture_pack_preload(p, 64u << 20, 2, &rep); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Let the blocked open go so that the test ends as a failure, not a hang.
        for (;;) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done.wait();
        FAIL() << "the preload waited on the pipe";
    }
    EXPECT_EQ(done.get(), 0);
    EXPECT_EQ(rep.candidates, 2u);
    EXPECT_EQ(rep.loaded, 1u);
    EXPECT_EQ(rep.over_cap, 0u);
    EXPECT_EQ(rep.not_loaded, 1u);
}

// What the on-demand worker holds meets the preload's copies: a queued
// record stays the worker's (the copy is dropped, the entry not loaded); a
// ready one is taken over as pinned and leaves the budget's count.
TEST(DuckTexturePreload, TheWorkersQueuedRecordStaysAndAReadyOneIsPinned) {
    TempDir dir;
    const fs::path r = dir / "replacements";
    fs::create_directories(r);
    for (unsigned i = 1; i <= 3; ++i) write_file(r / (c16_name(i) + ".webp"), webp(8, 8, static_cast<uint8_t>(i)));
    PackHandle p(dir.path());
    ASSERT_EQ(p->entries.size(), 3u);
    const uint64_t ready = p->entry_by_name.at(c16_name(1)) + 1;
    const uint64_t queued = p->entry_by_name.at(c16_name(2)) + 1;
    const uint64_t one = 8 * 8 * 4;
    ASSERT_EQ(settle(p, ready), 1);
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        EXPECT_EQ(p->worker.decoded_bytes, one);
        p->worker.hold_decodes = true;
    }
    ASSERT_EQ(duck_texture_pack_request_decode(p, queued), 0);
    ASSERT_EQ(state_of(p, queued), 0);

    DuckTexturePreloadReport rep{};
    EXPECT_EQ(duck_texture_pack_preload(p, 64 * one, 2, &rep), 0);
    EXPECT_EQ(rep.candidates, 3u);
    EXPECT_EQ(rep.loaded, 2u);
    EXPECT_EQ(rep.over_cap, 0u);
    EXPECT_EQ(rep.not_loaded, 1u) << "the queued entry";
    EXPECT_EQ(rep.loaded_bytes, 2 * one);
    {
        std::lock_guard<std::mutex> lock(p->worker.mutex);
        const duck_pack::Decode& q = *p->worker.decodes.at(queued);
        EXPECT_EQ(q.state, 0);
        EXPECT_FALSE(q.preloaded);
        EXPECT_FALSE(q.image);
        const duck_pack::Decode& d = *p->worker.decodes.at(ready);
        EXPECT_EQ(d.state, 2);
        EXPECT_TRUE(d.preloaded);
        EXPECT_EQ(p->worker.decoded_bytes, 0u) << "the ready image's bytes left the budget's count";
        EXPECT_EQ(p->worker.preloaded_count, 2u);
        EXPECT_EQ(p->worker.decoded_images, 3u);
        p->worker.hold_decodes = false;
    }
    p->worker.wake.notify_all();
}

TEST(DuckTexturePreload, ThreadRoutineRunsEveryIndexOnce) {
    std::vector<std::atomic<int>> seen(1000);
    const uint64_t errors = psx_texpreload::run(seen.size(), 8, [&](uint64_t i) {
        seen[i].fetch_add(1);
        if (i % 100 == 7) throw std::runtime_error("item");
    });
    EXPECT_EQ(errors, 10u);
    for (auto& s : seen) EXPECT_EQ(s.load(), 1);
    EXPECT_EQ(psx_texpreload::run(0, 4, [](uint64_t) { FAIL(); }), 0u);
}

}  // namespace
