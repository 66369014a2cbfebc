// The loading tasks on real guest threads, frames in the order the tasks
// rely on (handler, loader byte, task pass, posted request, disc ticks,
// closing pass): the starter and the task status; the start-up task's
// images and requests; the character data tasks' passes, records and
// slots; the character audio tasks' codes and the one-frame gap between a
// slot's request and its set's.
#include <gtest/gtest.h>

#include "generated/game/screens/after_match_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kStartUpTask = 0x80023AD4u, kCharacterTask = 0x80023C54u, kExtraTask = 0x80023D44u;
constexpr uint32_t kAudioAll = 0x80023F7Cu, kAudioFlagged = 0x80023FC0u, kAudioType14 = 0x8002420Cu;
constexpr uint32_t kAudioByType = 0x80024274u;
constexpr uint32_t kLoadedType = kPlay + 0x1CCD, kAudioCode = kPlay + 0x1CD1, kKeys = 0x80078CF0u;
constexpr uint32_t kSetRequests = 0x80080284u, kSlotRequests = 0x80010134u;

class Tasks : public AfterMatch {
protected:
    void SetUp() override {
        AfterMatch::SetUp();
        unstub(kTaskStarter);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(side(i) + 0x15, static_cast<uint8_t>(i));
            set_byte(kLoadedType + i, static_cast<uint8_t>(i));
            set_byte(kAudioCode + i, 0xFF);
            set_word(kSlotRequests + 4 * i, 0x2100u + i);
        }
        for (uint32_t c = 0; c < 0x50; ++c) set_half(kSetRequests + 2 * c, static_cast<uint16_t>(0x3000 + c));
    }
    // A task started as a screen starts it with task start (a1 = a2 = 0).
    uint32_t start(uint32_t body) { return call_routine(kTaskStart, body, 0, 0); }
    // Frames until the task at index k has ended (at most `limit`); the
    // number of frames.
    int run_until_ended(uint32_t k, int limit = 200) {
        int n = 0;
        while (half(kTaskStatus + 2 * k) != 0x11 && n < limit) {
            task_frame([] {});
            ++n;
            frame_posts.push_back(posted.size());
        }
        return n;
    }
    std::vector<size_t> frame_posts;  // requests made so far, after each frame
};

TEST_F(Tasks, TheStarterKeepsTheIndexAndTheStatusGoesOneThenSixteenThenSeventeen) {
    const uint32_t k = call_routine(kTaskStarter, kCharacterTask);
    EXPECT_EQ(half(kTaskIndex), k);
    EXPECT_EQ(half(kTaskStatus + 2 * k), 1u);
    EXPECT_EQ(word(kTaskRecords + 0x424 * k + 0x14), 0u);
    EXPECT_EQ(word(kTaskRecords + 0x424 * k + 0x18), 0u) << "the done mask starts at 0";
    EXPECT_EQ(started, (std::vector<uint32_t>{kCharacterTask}));
    // Every slot already loaded: one pass, its yield, then the finish.
    task_pass();
    EXPECT_EQ(half(kTaskStatus + 2 * k), 1u);
    task_pass();
    EXPECT_EQ(half(kTaskStatus + 2 * k), 0x10u) << "finished, not yet closed";
    close_tasks();
    EXPECT_EQ(half(kTaskStatus + 2 * k), 0x11u);
    // With every record in use the start fails: -1 kept as 0xFFFF, and
    // the screen would wait on the halfword below the first.
    for (int n = 0; n < 4; ++n) start(kStartUpTask);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call_routine(kTaskStarter, kCharacterTask), 0xFFFFFFFFu);
    EXPECT_EQ(half(kTaskIndex), 0xFFFFu);
    call_routine(kTaskStarter, kCharacterTask);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no free task record"), std::string::npos) << log;
    EXPECT_EQ(log.find("no free task record"), log.rfind("no free task record")) << "noted once";
}

// n images: n syncs and n uploads with their palettes, in list order; then
// the second file; 0xF001 made in the frame of its posting, 0xF06F posted
// only in a frame whose loader byte read 0 after a yield.
TEST_F(Tasks, TheStartUpTaskUploadsItsImagesAndWaitsOutBothRequests) {
    for (uint32_t n : {0u, 1u, 3u}) {
        SCOPED_TRACE(n);
        calls.clear();
        posted.clear();
        discs.clear();
        for (uint32_t k = 0; k < n; ++k) set_word(0x80148000u + 4 * k, 0x80190000u + 0x800 * k);
        set_word(0x80148000u + 4 * n, 0);
        disc_ticks = 1;
        const uint32_t k = start(kStartUpTask);
        std::vector<uint8_t> busy_at_post;
        int frames = 0;
        loader_busy = 0;
        while (half(kTaskStatus + 2 * k) != 0x11 && frames < 50) {
            const size_t before = posted.size();
            task_frame([] {});
            if (posted.size() > before) busy_at_post.push_back(byte(kLoaderByte));
            if (posted.size() == 1 && before == 0) {  // the loader works a few frames on 0xF001
                loader_busy = 1;
                loader_ticks = 3;
            }
            ++frames;
        }
        EXPECT_EQ(of(kGpuSync).size(), n);
        const std::vector<Call> ups = of(kUnpack);
        ASSERT_EQ(ups.size(), n);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(ups[i].a0, 0x80190000u + 0x800 * i);
            EXPECT_EQ(ups[i].a1, 1u);
        }
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].target == kUnpack) {
                EXPECT_EQ(calls[i - 1].target, kGpuSync) << "a sync before each";
            }
        const std::vector<Call> files = of(kLoadQueue);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0].a0, 0x800780B8u);
        EXPECT_EQ(files[1].a0, 0x80077D70u);
        EXPECT_EQ(posted, (std::vector<uint32_t>{0xF001, 0xF06F}));
        EXPECT_EQ(busy_at_post.at(1), 0u) << "0xF06F follows an idle loader";
    }
}

// A slot without a type keeps the mask at 0xB and the task yielding every
// frame; once slot 2 has a type the next pass loads it and the task ends.
TEST_F(Tasks, TheCharacterTaskWaitsForEverySlotToHaveAType) {
    set_byte(side(2) + 0x15, 0xFF);
    set_byte(side(1) + 0x15, 13);  // a new type for slot 1: loaded
    set_word(0x80078B7Cu + 4 * 13, 0x40);
    set_word(0x801B0040u, 0x5EED5EEDu);  // the data block after the image
    const uint32_t k = call_routine(kTaskStarter, kCharacterTask);
    const uint32_t mask = kTaskRecords + 0x424 * k + 0x18;
    for (int n = 0; n < 6; ++n) task_frame([] {});
    EXPECT_EQ(word(mask), 0xBu);
    EXPECT_EQ(half(kTaskStatus + 2 * k), 1u);
    const std::vector<Call> queued = of(kLoadQueue);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].a0, 0x80077D7Cu + 48 * 13 + 12 * 1);
    EXPECT_EQ(byte(kLoadedType + 1), 13u);
    EXPECT_EQ(of(kSlotUpload).at(0).a0, 0x801B0000u);
    EXPECT_EQ(of(kSlotUpload).at(0).a1, 1u);
    const Call copy = of(kWordCopy).at(0);
    EXPECT_EQ(copy.a0, 0x80130000u + 0x6000u);
    EXPECT_EQ(copy.a1, 0x801B0040u);
    EXPECT_EQ(copy.a2, 0x1800u);
    EXPECT_EQ(word(0x80136000u), 0x5EED5EEDu);
    set_byte(side(2) + 0x15, 14);  // type 14: its one record, no image
    EXPECT_LE(run_until_ended(k), 4);
    EXPECT_EQ(of(kLoadQueue).at(1).a0, 0x8007801Cu);
    EXPECT_EQ(of(kGpuSync).size(), 1u) << "no image for type 14";
    EXPECT_EQ(of(kWordCopy).at(1).a1, 0x801B0000u);
    EXPECT_EQ(byte(kLoadedType + 2), 14u);
}

TEST_F(Tasks, TheExtraFileComesBeforeAnySlot) {
    set_byte(side(3) + 0x15, 13);
    disc_ticks = 3;
    const uint32_t k = call_routine(kTaskStarter, kExtraTask);
    run_until_ended(k);
    const std::vector<Call> queued = of(kLoadQueue);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].a0, 0x800780C4u);
    EXPECT_EQ(queued[1].a0, 0x80077D7Cu + 48 * 13 + 36);
}

// The worker's code: type 0xE gives 0x4B and 0xF06E at every call; a sound
// key found at index 0 with variant 3 gives 3, at index 14 0x46; a code the
// slot already holds posts nothing.
TEST_F(Tasks, TheAudioWorkerCodes) {
    struct Case {
        uint8_t type, key_index, variant, code_before;
        uint8_t code;
        uint32_t set;
        bool posts;
    } cases[] = {
        {2, 0, 3, 0xFF, 3, 0x3003, true},
        {2, 14, 1, 0xFF, 0x46, 0x3046, true},
        {0xE, 0, 0, 0x4B, 0x4B, 0xF06E, true},  // reset to 0xFF first: always requested
        {2, 0, 3, 3, 3, 0, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        posted.clear();
        // The other slots' key (0) sits at index 20 of the key table and
        // they already hold its code, 0x4C: they post nothing.
        for (uint32_t k = 0; k < 20; ++k) set_byte(kKeys + k, static_cast<uint8_t>(0x70 + k));
        set_byte(kKeys + 20, 0);
        for (uint32_t i : {0u, 2u, 3u}) set_byte(kAudioCode + i, 0x4C);
        set_byte(kKeys + c.key_index, 0x5A);
        set_byte(side(1) + 0x15, c.type);
        set_byte(side(1) + 0x16, 0x5A);
        set_byte(side(1) + 0x17, c.variant);
        set_byte(kAudioCode + 1, c.code_before);
        const uint32_t k = start(kAudioAll);
        run_until_ended(k);
        if (c.posts) {
            EXPECT_EQ(posted, (std::vector<uint32_t>{0x2101u, c.set}));
        } else {
            EXPECT_TRUE(posted.empty());
            EXPECT_EQ(frame_posts.size(), 1u) << "no yield: it ends in its first turn";
        }
        EXPECT_EQ(byte(kAudioCode + 1), c.code);
        frame_posts.clear();
    }
}

// A slot's request goes out a frame before its set's; the code byte is
// written once the loader read idle after the set's.
TEST_F(Tasks, TheSlotsRequestIsMadeAFrameBeforeTheSets) {
    for (uint32_t i = 0; i < 4; ++i) {
        set_byte(side(i) + 0x16, 0x5A);
        set_byte(side(i) + 0x17, static_cast<uint8_t>(i));
    }
    set_byte(kKeys, 0x5A);
    const uint32_t k = start(kAudioAll);
    loader_busy = 1;
    loader_ticks = 5;
    const int frames = run_until_ended(k);
    EXPECT_EQ(posted, (std::vector<uint32_t>{0x2100, 0x3000, 0x2101, 0x3001, 0x2102, 0x3002, 0x2103, 0x3003}));
    // Each request in a frame of its own.
    for (size_t f = 1; f < frame_posts.size(); ++f) EXPECT_LE(frame_posts[f] - frame_posts[f - 1], 1u);
    EXPECT_GE(frames, 8);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(byte(kAudioCode + i), i);
}

// Slot 1 flagged by the result node, no slot of type 0xE: slot 1 is handled
// in the first pass and the task then yields every frame without ending.
TEST_F(Tasks, TheFlaggedAudioTaskWaitsForEverySlot) {
    set_word(kResultNodeWord, 0x80150000u);
    for (uint32_t i = 0; i < 4; ++i) set_word(0x80150000u + 0x58 + 4 * i, i == 1 ? 0xFFFFFFFFu : 0);
    set_byte(side(1) + 0x16, 0x5A);
    set_byte(kKeys, 0x5A);
    const uint32_t k = start(kAudioFlagged);
    for (int n = 0; n < 8; ++n) task_frame([] {});
    EXPECT_EQ(posted, (std::vector<uint32_t>{0x2101, 0x3000}));
    EXPECT_EQ(half(kTaskStatus + 2 * k), 1u);
    set_byte(side(0) + 0x15, 0xE);
    set_byte(side(2) + 0x15, 0xE);
    set_word(0x80150000u + 0x58 + 12, 0x80000000u);
    EXPECT_LT(run_until_ended(k), 20);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 0xF06Eu), 2);
}

TEST_F(Tasks, TheType14AndByTypeTasksResetTheCodes) {
    set_byte(kAudioCode + 1, 0x4B);
    uint32_t k = start(kAudioType14);
    int frames = run_until_ended(k);
    EXPECT_EQ(posted, (std::vector<uint32_t>{0x39, 0xF06E}));
    EXPECT_EQ(byte(kAudioCode + 1), 0xFFu);
    EXPECT_GE(frames, 2);
    posted.clear();
    for (uint32_t t = 0; t < 4; ++t) set_half(0x80080440u + 2 * t, static_cast<uint16_t>(0x0F10 + t));
    for (uint32_t i = 0; i < 4; ++i) set_byte(kAudioCode + i, static_cast<uint8_t>(i));
    k = start(kAudioByType);
    frames = run_until_ended(k);
    EXPECT_EQ(posted, (std::vector<uint32_t>{0x0F10, 0x0F11, 0x0F12, 0x0F13}));
    EXPECT_GE(frames, 4);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(byte(kAudioCode + i), 0xFFu);
}

}  // namespace
}  // namespace Tamarind::test
