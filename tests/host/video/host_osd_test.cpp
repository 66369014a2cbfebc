// The on-screen display: timing of notices, plain-game wording, the text
// layouts (wrapping, label form, diagnostics), the volume bar, when a present
// is needed, and where the SDL drawing puts everything.
#include <gtest/gtest.h>

#include <SDL.h>

#include <limits>
#include <string>
#include <vector>

#include "host/video/host_osd.h"
#include "host/audio/host_volume.h"
#include "host/video/osd_font8x8.h"
#include "host/video/sw_present.h"

namespace {

uint32_t g_now = 1000;
uint32_t fake_ticks() { return g_now; }

class Osd : public testing::Test {
protected:
    void SetUp() override {
        host_osd_reset();
        g_now = 1000;
        host_osd_set_ticks_source(fake_ticks);
    }
    void TearDown() override {
        host_osd_set_ticks_source(nullptr);
        host_osd_reset();
    }
    struct Image {
        int ok = 0, w = 0, h = 0;
        const uint32_t* px = nullptr;
        uint32_t at(int x, int y) const { return px[y * w + x]; }
    };
    static Image text_image() {
        Image i;
        i.ok = host_osd_image(&i.px, &i.w, &i.h);
        return i;
    }
    // The characters drawn on line l (pitch p) of the text image, read back
    // through the font: the glyph whose pixels match each 16-pixel cell.
    static std::string line_text(const Image& img, int line, int pitch, int columns) {
        std::string s;
        for (int c = 0; c < columns; ++c) {
            char found = '\0';
            for (int g = 32; g < 127 && !found; ++g) {
                bool same = true;
                for (int r = 0; r < 8 && same; ++r) {
                    for (int b = 0; b < 8 && same; ++b) {
                        const int x = 4 + 16 * c + 2 * b, y = 4 + pitch * line + 2 * r;
                        if (x >= img.w || y >= img.h) continue;
                        const bool lit = img.at(x, y) == 0xFFFFFFFFu;
                        same = lit == ((FONT8X8[g - 32][r] >> b) & 1);
                    }
                }
                if (same) found = static_cast<char>(g);
            }
            s += found ? found : '#';
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(Osd, NoticeLastsItsDurationAndANewOneReplacesIt) {
    host_osd_push("first", 0);
    EXPECT_EQ(host_osd_needs_present(), 1);
    g_now += 1999;
    EXPECT_TRUE(text_image().ok) << "a duration of 0 shows the notice for 2000 ms";
    host_osd_push("second", 500);
    g_now += 499;
    Image img = text_image();
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(line_text(img, 0, 20, 6), "second");
    g_now += 1;
    EXPECT_FALSE(text_image().ok) << "the second push restarted the timer";
    host_osd_push("", 1000);
    host_osd_push(nullptr, 1000);
    EXPECT_FALSE(text_image().ok);
}

TEST_F(Osd, NoticeAndVolumeExpireAcrossTheTickWraps) {
    // Expiries that pass 2^31 (the signed limit of the sum) and 2^32 (the
    // tick counter's own wrap) come due after their duration like any other.
    for (uint32_t start : {0x7FFFFE00u, 0xFFFFFE00u}) {
        host_osd_reset();
        g_now = start;
        host_osd_push("wrap", 1000);
        host_osd_show_volume(40, 1500);
        g_now = start + 999;
        EXPECT_TRUE(text_image().ok) << std::hex << start;
        EXPECT_STREQ(host_osd_notice(), "wrap");
        g_now = start + 1000;
        EXPECT_STREQ(host_osd_notice(), "") << std::hex << start;
        g_now = start + 1499;
        EXPECT_EQ(host_osd_needs_present(), 1);
        host_osd_present_done();
        EXPECT_EQ(host_osd_needs_present(), 1) << "the volume bar is still up";
        g_now = start + 1500;
        EXPECT_EQ(host_osd_needs_present(), 1) << "expired: one present to clear it";
        host_osd_present_done();
        EXPECT_EQ(host_osd_needs_present(), 0) << std::hex << start;
    }
}

TEST_F(Osd, NeedsOneMorePresentAfterTheLastElementGoes) {
    host_osd_show_volume(30, 100);
    EXPECT_EQ(host_osd_needs_present(), 1);
    g_now += 100;
    EXPECT_EQ(host_osd_needs_present(), 1) << "expired now: switched off, one present to clear it";
    EXPECT_EQ(host_osd_needs_present(), 1);
    EXPECT_EQ(host_osd_present_done(), 0);
    EXPECT_EQ(host_osd_needs_present(), 0);
    host_osd_set_status("ready");
    EXPECT_EQ(host_osd_needs_present(), 1);
    host_osd_set_status(nullptr);
    EXPECT_EQ(host_osd_needs_present(), 1);
    host_osd_present_done();
    EXPECT_EQ(host_osd_needs_present(), 0);
}

TEST_F(Osd, PlainGameKeepsTechnicalWordsOff) {
    EXPECT_EQ(host_osd_plain_banned("Saved to MEMORY CARD 1"), 1);
    EXPECT_EQ(host_osd_plain_banned("Savestate loaded"), 1);
    EXPECT_EQ(host_osd_plain_banned("cd player ready"), 0) << "\" cd \" needs blanks on both sides";
    EXPECT_EQ(host_osd_plain_banned("the cdrom"), 0);
    EXPECT_EQ(host_osd_plain_banned("insert a cd now"), 1);
    EXPECT_EQ(host_osd_plain_banned("Welcome back"), 0);
    EXPECT_EQ(host_osd_plain_banned(nullptr), 0);
    const std::string late = std::string(255, 'x') + "bios";
    EXPECT_EQ(host_osd_plain_banned(late.c_str()), 0) << "only the first 255 characters count";

    host_osd_set_plain(1);
    testing::internal::CaptureStderr();
    host_osd_push("Netplay peer joined", 1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: notice not shown (plain game): Netplay peer joined\n");
    EXPECT_FALSE(text_image().ok);
    testing::internal::CaptureStderr();
    host_osd_set_status("rewind ready");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a status line is dropped without a log";
    EXPECT_FALSE(text_image().ok);
    host_osd_push("Welcome back", 1000);
    EXPECT_TRUE(text_image().ok);
}

TEST_F(Osd, PlainLayoutWrapsIntoAtMostThreeLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string word100(100, 'w');
    const Case cases[] = {
        {std::string(38, 'a'), {std::string(38, 'a')}},
        {std::string(19, 'a') + " " + std::string(19, 'b'), {std::string(19, 'a'), std::string(19, 'b')}},
        {"Memory card 1: the save was written and checked twice",
         {"Memory card 1:", "the save was written and checked twice"}},
        {word100, {word100.substr(0, 38), word100.substr(38, 38), word100.substr(76)}},
        {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
         "seventeen eighteen nineteen twenty",
         {"one two three four five six seven", "eight nine ten eleven twelve thirteen",
          "fourteen fifteen sixteen seventeen..."}},
        // A label whose rest is only blanks stands alone.
        {"Status report for the slot number one:      ", {"Status report for the slot number one:"}},
        // A rest that needs more than two lines gives the label form up.
        {"Note: alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau",
         {"Note: alpha beta gamma delta epsilon", "zeta eta theta iota kappa lambda mu nu", "xi omicron pi rho sigma tau"}},
        // A ": " past offset 37 is no label.
        {"This notice has no label near its start at all: it wraps whole",
         {"This notice has no label near its", "start at all: it wraps whole"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host_osd_push(c.text.c_str(), 1000);
        const Image img = text_image();
        ASSERT_TRUE(img.ok);
        size_t longest = 0;
        for (const std::string& l : c.lines) longest = std::max(longest, l.size());
        EXPECT_EQ(img.w, static_cast<int>(16 * longest + 8));
        EXPECT_EQ(img.h, static_cast<int>(20 * c.lines.size() + 4));
        for (size_t l = 0; l < c.lines.size(); ++l) {
            EXPECT_EQ(line_text(img, static_cast<int>(l), 20, 38), c.lines[l]) << "line " << l;
        }
        EXPECT_EQ(img.at(0, 0), 0xFF202020u);
    }
    // A long message of blanks only is an empty one-line image.
    host_osd_push(std::string(60, ' ').c_str(), 1000);
    const Image blank = text_image();
    ASSERT_TRUE(blank.ok);
    EXPECT_EQ(blank.w, 8);
    EXPECT_EQ(blank.h, 24);
    for (int i = 0; i < blank.w * blank.h; ++i) EXPECT_EQ(blank.px[i], 0xFF202020u) << i;
}

// Every character of the program's own notices is drawn as itself: the
// rewind notice's dash is one dash, not one question mark per byte.
TEST_F(Osd, NoticesDrawTheirTypographicCharacters) {
    // Reads one cell back through every glyph the OSD has, as UTF-8.
    const auto cell = [](const Image& img, int column) {
        const auto matches = [&](const uint8_t* rows) {
            for (int r = 0; r < 8; ++r)
                for (int b = 0; b < 8; ++b) {
                    const int x = 4 + 16 * column + 2 * b, y = 4 + 2 * r;
                    if (x >= img.w || y >= img.h) continue;
                    if ((img.at(x, y) == 0xFFFFFFFFu) != (((rows[r] >> b) & 1) != 0)) return false;
                }
            return true;
        };
        for (int g = 33; g < 127; ++g)
            if (matches(FONT8X8[g - 32])) return std::string(1, static_cast<char>(g));
        static const char* const kUtf8[] = {"\xE2\x80\x94", "\xE2\x80\x93", "\xE2\x80\xA6", "\xC3\x97",
                                            "\xC2\xB0",     "\xE2\x80\xA2", "\xE2\x86\x92", "\xE2\x86\x90"};
        static_assert(std::size(kUtf8) == std::size(kOsdExtraGlyphs));
        for (size_t g = 0; g < std::size(kOsdExtraGlyphs); ++g)
            if (matches(kOsdExtraGlyphs[g].rows)) return std::string(kUtf8[g]);
        return std::string(" ");
    };
    const std::string cases[] = {
        "Rewind is off \xE2\x80\x94 enable it in Settings",
        "Saving\xE2\x80\xA6 2\xC3\x97 40\xC2\xB0 \xE2\x80\xA2 \xE2\x86\x90 \xE2\x86\x92 1\xE2\x80\x93" "2",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        host_osd_push(text.c_str(), 1000);
        const Image img = text_image();
        ASSERT_TRUE(img.ok);
        EXPECT_EQ(img.h, 24) << "one line";
        std::string drawn;
        for (int c = 0; c * 16 + 8 < img.w; ++c) drawn += cell(img, c);
        EXPECT_EQ(drawn, text);
    }
    EXPECT_EQ(osd_glyphs("caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D \xFF"), "caf? \"ok\" ?")
        << "a character without a glyph is one question mark";
}

TEST_F(Osd, DiagnosticLinesJoinTheMessage) {
    EXPECT_EQ(host_osd_set_diagnostics("", "frame 12.0 ms"), 1);
    Image img = text_image();
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.h, 24) << "one line: line 2 alone";
    EXPECT_EQ(line_text(img, 0, 16, 13), "frame 12.0 ms");
    EXPECT_EQ(host_osd_set_diagnostics("", "frame 12.0 ms"), 0) << "unchanged";
    host_osd_push("Paused", 1000);
    img = text_image();
    EXPECT_EQ(img.h, 40);
    EXPECT_EQ(line_text(img, 0, 16, 6), "Paused");
    EXPECT_EQ(line_text(img, 1, 16, 13), "frame 12.0 ms");
    EXPECT_EQ(host_osd_set_diagnostics(nullptr, nullptr), 1) << "the lines were active";
    host_osd_present_done();
}

TEST_F(Osd, VolumeBarFillsInProportion) {
    for (const auto& [level, rows] : {std::pair{0, 0}, {50, 116}, {100, 232}, {150, 232}}) {
        SCOPED_TRACE(level);
        host_osd_show_volume(level, 1000);
        const uint32_t* px = nullptr;
        int w = 0, h = 0;
        ASSERT_EQ(host_osd_volume_image(&px, &w, &h), 1);
        ASSERT_EQ(w, 32);
        ASSERT_EQ(h, 240);
        int filled = 0;
        for (int y = 4; y < 236; ++y) filled += px[y * 32 + 10] == 0xFFFFFFFFu;
        EXPECT_EQ(filled, rows);
        EXPECT_EQ(px[0], 0xFFE0E0E0u);
        EXPECT_EQ(px[239 * 32 + 31], 0xFFE0E0E0u);
    }
    host_volume_set(95);
    EXPECT_EQ(host_volume_adjust(10), 100);
    EXPECT_EQ(host_volume_adjust(-150), 0);
    // Deltas at an int's ends still clamp the sum.
    EXPECT_EQ(host_volume_adjust(std::numeric_limits<int>::max()), 100);
    EXPECT_EQ(host_volume_adjust(std::numeric_limits<int>::min()), 0);
    host_volume_set(3);
    EXPECT_EQ(host_volume_adjust(std::numeric_limits<int>::max() - 1), 100);
}

// Where the SDL drawing puts the text and the volume bar for an output size.
TEST_F(Osd, DrawingScalesWithTheOutputHeight) {
    struct Case {
        int w, h, scale, margin;
    };
    for (const Case c : {Case{1280, 720, 1, 8}, Case{2560, 1440, 3, 24}, Case{640, 400, 1, 8}}) {
        SCOPED_TRACE(c.h);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(target, nullptr);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(r, nullptr);
        host_osd_push("Hi", 1000);
        host_osd_show_volume(100, 1000);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        host_osd_draw_sdl(r);
        SDL_RenderPresent(r);
        const auto* px = static_cast<const uint32_t*>(target->pixels);
        const int pitch = target->pitch / 4;
        const int k = c.scale, m = c.margin;
        EXPECT_EQ(px[m * pitch + m] & 0xFFFFFF, 0x202020u) << "text image at the margin";
        EXPECT_EQ(px[(m - 1) * pitch + m - 1] & 0xFFFFFF, 0u);
        const int tw = k * (16 * 2 + 8), th = k * 24;
        EXPECT_EQ(px[(m + th - 1) * pitch + m + tw - 1] & 0xFFFFFF, 0x202020u);
        EXPECT_EQ(px[(m + th) * pitch + m + tw] & 0xFFFFFF, 0u);
        const int vx = c.w - k * 32 - m, vy = (c.h - k * 240) / 2;
        EXPECT_EQ(px[vy * pitch + vx] & 0xFFFFFF, 0xE0E0E0u) << "volume frame corner";
        EXPECT_EQ(px[vy * pitch + vx - 1] & 0xFFFFFF, 0u);
        EXPECT_EQ(px[(vy + k * 120) * pitch + vx + k * 16] & 0xFFFFFF, 0xFFFFFFu) << "bar filled";
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(target);
        host_osd_reset();
        host_osd_set_ticks_source(fake_ticks);
    }
}

// A texture cached for a renderer that has since been destroyed went with
// it: the next renderer (which may get the same address) gets a texture of
// its own and shows the notice, and the gone one is never handed back to SDL
// (a sanitizer build or memcheck sees any use).
TEST_F(Osd, ANewRendererGetsItsOwnTexturesAfterTheOldOneIsGone) {
    host_osd_push("Hi", 1000);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 400, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(target, nullptr);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(r, nullptr);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        host_osd_draw_sdl(r);
        SDL_RenderPresent(r);
        const auto* px = static_cast<const uint32_t*>(target->pixels);
        EXPECT_EQ(px[8 * (target->pitch / 4) + 8] & 0xFFFFFF, 0x202020u) << "the notice on this renderer";
        host_osd_renderer_gone(r);  // as the presenter does before destroying it
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(target);
    }
}

// A renderer at a freed renderer's address must not find the old one's
// textures: the notice of its end, and the presenter's release of its
// renderer, forget every texture made on it.
TEST_F(Osd, TexturesOfARendererThatGoesAreForgotten) {
    host_osd_push("Hi", 1000);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 400, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(r, nullptr);
    host_osd_draw_sdl(r);
    ASSERT_GE(host_osd_cached_textures_for(r), 1);
    host_osd_renderer_gone(r);
    EXPECT_EQ(host_osd_cached_textures_for(r), 0);

    // The presenter's release tells the display before the renderer goes.
    SDL_Renderer* const saved = sdl_renderer;
    sdl_renderer = r;
    host_osd_draw_sdl(r);
    ASSERT_GE(host_osd_cached_textures_for(r), 1);
    sw_present_release_renderer();
    EXPECT_EQ(sdl_renderer, nullptr);
    EXPECT_EQ(host_osd_cached_textures_for(r), 0) << "r is only compared, never used";
    sdl_renderer = saved;
    SDL_FreeSurface(target);
}

}  // namespace
