// The conversion thread of the software window: each band is converted off
// the calling thread, in order, and uploaded on the calling thread only once
// it is converted; a refused band stops the uploads and is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/video/sw_bands.h"

namespace {

TEST(SwBands, EachBandIsConvertedOffTheCallerAndUploadedOnItOnceDone) {
    constexpr int kBands = 8;
    sw_bands_stop();
    const int threads = sw_bands_threads_started();
    std::vector<int> converted(kBands, 0), uploaded;
    std::atomic<bool> converted_here{false}, uploaded_elsewhere{false}, early{false};
    const std::thread::id caller = std::this_thread::get_id();
    for (int run = 0; run < 3; ++run) {
        std::fill(converted.begin(), converted.end(), 0);
        uploaded.clear();
        const bool ok = sw_bands_run(
            kBands,
            [&](int k) {
                if (std::this_thread::get_id() == caller) converted_here = true;
                // Slow enough that an upload not waiting for its band would
                // find it unconverted.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                converted[static_cast<size_t>(k)] = 1;
                return true;
            },
            [&](int k) {
                if (std::this_thread::get_id() != caller) uploaded_elsewhere = true;
                if (!converted[static_cast<size_t>(k)]) early = true;
                uploaded.push_back(k);
            });
        EXPECT_TRUE(ok);
        EXPECT_EQ(uploaded, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    }
    EXPECT_FALSE(converted_here) << "the conversion runs on its own thread";
    EXPECT_FALSE(uploaded_elsewhere) << "uploads stay on the renderer's thread";
    EXPECT_FALSE(early) << "no band is uploaded before it is converted";
    EXPECT_EQ(sw_bands_threads_started(), threads + 1) << "one thread serves every run";
    sw_bands_stop();
}

TEST(SwBands, ARefusedBandStopsTheUploadsAndIsReported) {
    std::vector<int> asked, uploaded;
    const bool ok = sw_bands_run(
        6,
        [&](int k) {
            asked.push_back(k);
            return k != 2;
        },
        [&](int k) { uploaded.push_back(k); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2})) << "nothing is converted after the refusal";
    EXPECT_LE(uploaded.size(), 2u);
    for (size_t i = 0; i < uploaded.size(); ++i) EXPECT_EQ(uploaded[i], static_cast<int>(i));
    // The next run starts afresh.
    uploaded.clear();
    EXPECT_TRUE(sw_bands_run(2, [](int) { return true; }, [&](int k) { uploaded.push_back(k); }));
    EXPECT_EQ(uploaded, (std::vector<int>{0, 1}));
    sw_bands_stop();
}

}  // namespace
