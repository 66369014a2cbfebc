#include "config/host_enhancements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

PsxHostEnhRequests after(std::initializer_list<std::pair<const char*, const char*>> settings) {
    psx_host_enh_player_clear();
    for (const auto& [k, v] : settings) EXPECT_EQ(psx_host_enh_player_set(k, v), 1) << k;
    psx_host_enh_reset();
    PsxHostEnhRequests r;
    psx_host_enh_requests(&r);
    return r;
}

PsxHostEnhRequests defaults() {
    PsxHostEnhRequests d;
    std::memset(&d, 0, sizeof d);
    d.scanline_strength = 50;
    d.rewind_depth = 50;
    d.rewind_interval = 15;
    d.internal_res_present = 1;
    d.internal_res = -104;
    return d;
}

bool same(const PsxHostEnhRequests& a, const PsxHostEnhRequests& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(HostEnhancements, ResetWithoutSettingsGivesTheDefaults) {
    psx_host_enh_player_clear();
    psx_host_enh_reset();
    PsxHostEnhRequests r;
    std::memset(&r, 0x5A, sizeof r);
    psx_host_enh_requests(&r);
    EXPECT_TRUE(same(r, defaults()));
    psx_host_enh_requests(nullptr);
}

TEST(HostEnhancements, GroupsOpenOnFirstTouch) {
    PsxHostEnhRequests r = after({{"video.scanlines", "true"}});
    EXPECT_EQ(r.screen_present, 1);
    EXPECT_EQ(r.screen_model, -1);
    EXPECT_EQ(r.scanlines, 1);
    EXPECT_EQ(r.scanline_strength, 50);
    EXPECT_EQ(r.image_present, 0);

    r = after({{"video.texture_filtering", "xbr"}});
    EXPECT_EQ(r.image_present, 1);
    EXPECT_EQ(r.texture_filter, 3);
    EXPECT_EQ(r.smooth_scaling, -1);
    EXPECT_EQ(r.fmv_filter, -1);
    EXPECT_EQ(r.dithering, -1);

    r = after({{"video.antialiasing_mode", "fxaa"}});
    EXPECT_EQ(r.post_present, 1);
    EXPECT_EQ(r.post_aa, 1);
    EXPECT_EQ(r.bloom_enabled, -1);
    EXPECT_EQ(r.bloom_strength, 25);
    EXPECT_EQ(r.post_shader_enabled, -1);
}

struct SetCase {
    const char* key;
    const char* text;
    int32_t PsxHostEnhRequests::*field;
    int32_t value;
};

TEST(HostEnhancements, EachRequest) {
    using R = PsxHostEnhRequests;
    const SetCase cases[] = {
        {"video.scanline_strength", "1.5", &R::scanline_strength, 50},
        {"video.scanline_strength", "0.333", &R::scanline_strength, 33},
        {"video.scanline_strength", "0.995", &R::scanline_strength, 100},
        {"video.bloom", "0", &R::bloom_enabled, 0},
        {"video.bloom", "0", &R::bloom_strength, 25},
        {"video.bloom", "2.5", &R::bloom_enabled, 1},
        {"video.bloom", "2.5", &R::bloom_strength, 200},
        {"video.bloom", "0.001", &R::bloom_strength, 1},
        {"video.dithering", "on", &R::dithering, 1},
        {"video.dithering", "native", &R::dithering, 1},
        {"video.dithering", "fine", &R::dithering, 2},
        {"video.internal_resolution", "4X", &R::internal_res, -104},
        {"video.internal_resolution", "1080p", &R::internal_res, 1080},
        {"video.internal_resolution", "default", &R::internal_res, 0},
        {"video.internal_resolution", "1x", &R::internal_res, -101},
        {"video.dynamic_resolution", "true", &R::dynamic_resolution, 2},
        {"video.dynamic_resolution", "false", &R::dynamic_resolution, 1},
        {"video.dynamic_resolution_min", "720P", &R::resolution_min, 720},
        {"video.supersample", "1.5", &R::supersample_milli, 1500},
        {"video.crt_filter", "trinitron", &R::screen_model, 3},
        {"video.antialiasing", "true", &R::smooth_scaling, 1},
        {"video.fmv_filter", "bicubic", &R::fmv_filter, 3},
        {"audio.spu_hq", "true", &R::spu_hq, 1},
        {"audio.spu_hq", "false", &R::spu_hq, 2},
        {"video.rewind", "true", &R::rewind, 1},
        {"video.rewind_depth", "200", &R::rewind_depth, 200},
        {"video.rewind_interval", "12", &R::rewind_interval, 12},
        {"video.post_shader", "", &R::post_shader_enabled, 0},
        {"video.post_shader", "crt.pfx", &R::post_shader_enabled, 1},
    };
    for (const SetCase& c : cases) {
        const PsxHostEnhRequests r = after({{c.key, c.text}});
        EXPECT_EQ(r.*c.field, c.value) << c.key << " = " << c.text;
    }
    psx_host_enh_player_clear();
    EXPECT_EQ(psx_host_enh_player_set("video.bloomx", "1"), 0);
    EXPECT_EQ(psx_host_enh_player_set(nullptr, "1"), 0);
    EXPECT_EQ(psx_host_enh_player_set("video.bloom", nullptr), 0);
}

TEST(HostEnhancements, ShaderPathIsCut) {
    const std::string path(5000, 'p');
    const PsxHostEnhRequests r = after({{"video.post_shader", path.c_str()}});
    EXPECT_EQ(std::string(r.post_shader), path.substr(0, 4095));
}

TEST(HostEnhancements, RequestsChangeOnlyAtReset) {
    after({{"video.rewind", "true"}});
    psx_host_enh_player_set("video.rewind", "false");
    PsxHostEnhRequests r;
    psx_host_enh_requests(&r);
    EXPECT_EQ(r.rewind, 1);
    psx_host_enh_reset();
    psx_host_enh_requests(&r);
    EXPECT_EQ(r.rewind, 0);
}

struct ParseCase {
    int (*parse)(const char*);
    const char* text;
    int value;
};

TEST(HostEnhancements, WordParsers) {
    const ParseCase cases[] = {
        {psx_host_enh_parse_screen_kind, "composite", 2}, {psx_host_enh_parse_screen_kind, "CRT", -1},
        {psx_host_enh_parse_screen_kind, nullptr, -1},    {psx_host_enh_parse_tristate, "on", 1},
        {psx_host_enh_parse_tristate, "off", 0},          {psx_host_enh_parse_tristate, "auto", -1},
        {psx_host_enh_parse_strength, "100", 100},        {psx_host_enh_parse_strength, "101", 50},
        {psx_host_enh_parse_strength, "", 50},            {psx_host_enh_parse_strength, " 7", 7},
        {psx_host_enh_parse_strength, "7x", 50},          {psx_host_enh_parse_strength, nullptr, 50},
        {psx_host_enh_parse_smoothing, "smooth", 1},      {psx_host_enh_parse_smoothing, "sharp", 0},
        {psx_host_enh_parse_dithering, "on", -1},         {psx_host_enh_parse_texture_filter, "stable", 2},
        {psx_host_enh_parse_fmv_filter, "sharp", 2},      {psx_host_enh_parse_fmv_filter, nullptr, -1},
        {psx_host_enh_parse_rewind_depth, "150", 150},    {psx_host_enh_parse_rewind_depth, "120", 50},
        {psx_host_enh_parse_rewind_depth, "", 50},        {psx_host_enh_parse_rewind_interval, "12", 12},
        {psx_host_enh_parse_rewind_interval, "13", 15},   {psx_host_enh_parse_rewind_interval, "15", 15},
        {psx_host_enh_parse_rewind_interval, "", 15},     {psx_host_enh_parse_internal_resolution, "auto", -2},
        {psx_host_enh_parse_internal_resolution, nullptr, -104},
        {psx_host_enh_parse_resolution_min, "720P", 720}, {psx_host_enh_parse_resolution_min, "AUTO", 0},
        {psx_host_enh_parse_resolution_min, "8640", 8640}, {psx_host_enh_parse_resolution_min, "8641", 0},
        {psx_host_enh_parse_resolution_min, "1", 0},      {psx_host_enh_parse_resolution_min, "12a", 0},
        {psx_host_enh_parse_resolution_min, "", 0},       {psx_host_enh_parse_resolution_min, "display", -1},
        {psx_host_enh_parse_supersample, "2.0004", 2000}, {psx_host_enh_parse_supersample, "4", 4000},
        {psx_host_enh_parse_supersample, "4.01", 0},      {psx_host_enh_parse_supersample, "default", 0},
        {psx_host_enh_parse_supersample, "", 0},          {psx_host_enh_parse_supersample, "nan", 0},
        {psx_host_enh_parse_post_aa, "fxaa_hq", 2},       {psx_host_enh_parse_post_aa, "FXAA", -1},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(c.parse(c.text), c.value) << (c.text ? c.text : "(null)");
    }
}

}  // namespace
