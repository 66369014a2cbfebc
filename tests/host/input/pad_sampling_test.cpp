// The frame's pad sampling as the serial port sees it: how many ports a
// frame writes, the port swap and when it is refused, how a resolved pad is
// written by its type, the adapter's road through a mod source, the local
// capture and a pad transform, the host facts a transform is given, and
// the pad netplay sends.
#include "host/input/input_fixture.h"

#include "debug/debug_reply.h"
#include "debug/input_override.h"

#include "host/video/host_osd.h"
#include "runtime/sio/sio_pads.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Tamarind::test;

constexpr uint16_t kCross = 0x4000, kUp = 0x0010, kStart = 0x0008;

uint32_t s_now = 0;

class PadSampling : public HostInputTest {
protected:
    void TearDown() override {
        input_guard_set_ticks_for_test(nullptr);
        sio_set_multitap(0);
        sio_set_multitap_analog(0);
        HostInputTest::TearDown();
    }
    static std::array<uint8_t, 4> sticks(int port) {
        std::array<uint8_t, 4> s{};
        sio_get_pad_sticks(port, s.data());
        return s;
    }
    static std::array<uint8_t, 3> negcon(int port) {
        std::array<uint8_t, 3> n{};
        sio_get_pad_negcon(port, n.data());
        return n;
    }
};

// ---- Ports of a frame ----

// Keyboard players on ports 1 to 4 can all be captured; which of them a
// frame writes is the port count's doing. A frame writes at least one port,
// at least two while any player's device is the mouse, at most five.
TEST_F(PadSampling, AFrameWritesAtLeastOnePortTwoForAMousePlayerAndAtMostFive) {
    struct Case {
        int count;
        const char* fifth;  // player 5's device
        int written;
    };
    const Case cases[] = {
        {0, "none", 1},  {1, "none", 1},  {3, "none", 3},     {0, "mouse", 2},
        {1, "mouse", 2}, {3, "mouse", 3}, {9, "keyboard", 5},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) set_player(i, "keyboard");
        set_player(4, c.fifth);
        g_offline_pad_count = c.count;
        for (int p = 0; p < 5; ++p) sio_set_pad_state_slot(p, 0x1234);
        sample_pad_into_sio(-1);
        for (int p = 0; p < 5; ++p) {
            const bool written = sio_get_pad_buttons_slot(p) == 0xFFFF;
            if (p == 4 && std::string(c.fifth) == "mouse") continue;  // the mouse step's own port
            EXPECT_EQ(written, p < c.written) << "count " << c.count << ", player 5 " << c.fifth << ", port " << p;
        }
    }
}

// A capture that fails (a port whose player has no device) leaves the port
// as the last frame wrote it.
TEST_F(PadSampling, APortWhosePlayerHasNoDeviceKeepsWhatItHad) {
    set_player(0, "keyboard");
    set_player(1, "none");
    sio_set_pad_state_slot(1, 0xBFFF);
    sio_set_pad_sticks(1, 1, 2, 3, 4);
    sample_pad_into_sio(-1);
    EXPECT_EQ(sio_get_pad_buttons_slot(1), 0xBFFF);
    EXPECT_EQ(sticks(1), (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFF);
}

// ---- Port swap ----

int source_cross(PSXModControllerState* s) {
    *s = {28, 0xFFFFu & ~kCross, 128, 128, 128, 128, 1};
    return 1;
}

TEST_F(PadSampling, ThePortSwapNeedsTwoPlainPortsAndGuardsTheHandOver) {
    s_now = 10000;
    input_guard_set_ticks_for_test([] { return s_now; });
    set_player(0, "keyboard");
    set_player(1, "keyboard");

    controller_port_swap_toggle();
    EXPECT_TRUE(g_controller_ports_swapped);
    EXPECT_EQ(sio_get_pads_swapped(), 1);
    EXPECT_STREQ(host_osd_notice(), "Controller 1 is in console port 2");
    EXPECT_EQ(g_savestate_input_guard_min_until, 10090u);
    EXPECT_EQ(g_savestate_input_guard_max_until, 10700u);

    // A multitap takes the swap away, frame by frame, and refuses the toggle.
    sio_set_multitap(1);
    sample_pad_into_sio(-1);
    EXPECT_EQ(sio_get_pads_swapped(), 0) << "not with a multitap";
    controller_port_swap_toggle();
    EXPECT_TRUE(g_controller_ports_swapped) << "the refused toggle changes nothing";
    EXPECT_STREQ(host_osd_notice(), "Port swap is unavailable with this input setup");
    sio_set_multitap(0);
    sample_pad_into_sio(-1);
    EXPECT_EQ(sio_get_pads_swapped(), 1) << "the player's choice is back";

    // So does a mod feeding either console port.
    for (unsigned port : {0u, 1u}) {
        ASSERT_EQ(psx_mod_set_controller_source(port, source_cross), 1);
        mod_controller_source_begin_frame();
        sample_pad_into_sio(-1);
        EXPECT_EQ(sio_get_pads_swapped(), 0) << "a mod source on port " << port;
        host_osd_push("", 1);
        controller_port_swap_toggle();
        EXPECT_TRUE(g_controller_ports_swapped) << port;
        EXPECT_STREQ(host_osd_notice(), "Port swap is unavailable with this input setup") << port;
        ASSERT_EQ(psx_mod_set_controller_source(port, nullptr), 1);
        mod_controller_source_begin_frame();
        sample_pad_into_sio(-1);  // the removed source's neutral frame
        mod_controller_source_begin_frame();
    }

    g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
    controller_port_swap_toggle();
    EXPECT_FALSE(g_controller_ports_swapped);
    EXPECT_EQ(sio_get_pads_swapped(), 0);
    EXPECT_STREQ(host_osd_notice(), "Controller 1 is in console port 1");
    EXPECT_EQ(g_savestate_input_guard_max_until, 10700u) << "the swap back is guarded too";
}

// ---- Writing a resolved pad ----

TEST_F(PadSampling, APadIsWrittenByItsType) {
    struct Case {
        uint8_t type;
        std::array<uint8_t, 4> sticks;
        std::array<uint8_t, 3> negcon;  // I, II, L
    };
    const Case cases[] = {
        {3, {10, 128, 128, 128}, {30, 40, 20}},  // steering, L, I, II
        {1, {10, 20, 30, 40}, {0, 0, 0}},
        {2, {10, 20, 30, 40}, {0, 0, 0}},
        {0, {10, 20, 30, 40}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int live = 0; live < 2; ++live) {
            sio_set_pad_negcon(0, 9, 9, 9);
            const PsxNetPad pad{static_cast<uint16_t>(0xFFFF & ~kStart), {10, 20, 30, 40}, c.type, 1};
            if (live) psx_pad_update_input(0, &pad);
            else psx_pad_apply_to_sio(0, &pad);
            EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFF & ~kStart) << int(c.type) << " live " << live;
            EXPECT_EQ(sticks(0), c.sticks) << int(c.type) << " live " << live;
            EXPECT_EQ(negcon(0), c.negcon) << int(c.type) << " live " << live;
        }
    }
    sio_set_pad_state_slot(4, 0xBFFF);
    const PsxNetPad pad{0x0000, {1, 2, 3, 4}, 1, 1};
    psx_pad_apply_to_sio(5, &pad);
    psx_pad_update_input(5, &pad);
    psx_pad_apply_to_sio(0, nullptr);
    psx_pad_update_input(0, nullptr);
    EXPECT_EQ(sio_get_pad_buttons_slot(4), 0xBFFF) << "no port 6";
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFF & ~kStart) << "no record, nothing written";
}

// A seat of a multitap without analog support is a pad that cannot be
// configured, also when it could be before the multitap went in; the
// console ports and an analog multitap keep theirs.
TEST_F(PadSampling, AMultitapSeatWithoutAnalogCannotBeConfigured) {
    struct Case {
        int multitap, analog;
        unsigned port;
        int capable;
    };
    const Case cases[] = {{1, 0, 2, 0}, {1, 1, 2, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        sio_set_multitap(0);
        sio_set_pad_config_capable(static_cast<int>(c.port), 1);
        sio_set_multitap(c.multitap);
        sio_set_multitap_analog(c.analog);
        ASSERT_EQ(sio_pad_on_multitap(c.port), c.multitap) << c.port;
        ASSERT_EQ(sio_get_pad_config_capable(static_cast<int>(c.port)), 1);
        const PsxNetPad pad{0xFFFF, {128, 128, 128, 128}, 0, 1};
        psx_pad_apply_to_sio(c.port, &pad);
        EXPECT_EQ(sio_get_pad_config_capable(static_cast<int>(c.port)), c.capable)
            << "multitap " << c.multitap << " analog " << c.analog << " port " << c.port;
    }
}

// ---- The adapter ----

// What the adapter's callbacks were asked, and what they answer.
struct Road {
    int guard = 0;
    int capture_ok = 1;
    PsxNetPad local{static_cast<uint16_t>(0xFFFF & ~kCross), {11, 22, 33, 44}, 1, 1};
    int source = 0, released = 0;
    uint32_t source_buttons = 0xFFFF & ~kUp;
    uint8_t source_type = 1;
    int transform = 0;  // 0 none, else its answer
    PSXModPadOutput answer{40, 0xFFFF & ~kStart, 3, {1, 2, 3, 4}, 5, 6, 7};
    int host_view = 1;
    // Seen.
    int captures = 0, capture_neutral = -1, resolves = 0, resolve_guard = -1, mouse_resets = 0, folds = 0,
        host_views = 0;
    int fold_valid = -1, fold_type = -1;
    uint16_t fold_buttons = 0;
    std::vector<PSXModPadFrame> frames;
};

Road& road(void* user) { return *static_cast<Road*>(user); }

PadExtOps road_ops(Road& r) {
    PadExtOps ops{};
    ops.user = &r;
    ops.guard_active = [](void* u) { return road(u).guard; };
    ops.capture_local = [](void* u, int, PsxNetPad* out, int neutral) {
        Road& r = road(u);
        r.captures++;
        r.capture_neutral = neutral;
        if (!r.capture_ok) return 0;
        *out = r.local;
        return 1;
    };
    ops.source_sample = [](void* u, int, PSXModControllerState* s, int* released) {
        Road& r = road(u);
        if (!r.source) return 0;
        *s = {28, r.source_buttons, 50, 60, 70, 80, 1};
        *released = r.released;
        return 1;
    };
    ops.source_release = [](void*, int, PsxNetPad* out) { *out = PsxNetPad{0xFFFF, {128, 128, 128, 128}, 1, 1}; };
    ops.source_resolve = [](void* u, int, const PSXModControllerState* s, int guard, PsxNetPad* out) {
        Road& r = road(u);
        r.resolves++;
        r.resolve_guard = guard;
        out->type = r.source_type;
        out->valid = 1;
        out->axis[0] = static_cast<uint8_t>(s->lx);
    };
    ops.mouse_reset = [](void* u) { road(u).mouse_resets++; };
    ops.mouse_fold = [](void* u, int valid, int type, uint16_t buttons, uint8_t* a2, uint8_t* a3) {
        Road& r = road(u);
        r.folds++;
        r.fold_valid = valid;
        r.fold_type = type;
        r.fold_buttons = buttons;
        *a2 = 200;
        *a3 = 201;
    };
    ops.host_extras = [](void*, int, uint32_t* flags, uint32_t* lt, uint32_t* rt) {
        *flags = 7;
        *lt = 90;
        *rt = 91;
    };
    ops.pad_transform = [](void* u, int, const PSXModPadFrame* f, const PSXModPadOutput*, PSXModPadOutput* out) {
        Road& r = road(u);
        r.frames.push_back(*f);
        if (r.transform <= 0) return 0;
        *out = r.answer;
        return 1;
    };
    ops.host_pad = [](void* u, int, uint16_t* buttons, uint8_t axes[4]) {
        Road& r = road(u);
        r.host_views++;
        if (!r.host_view) return 0;
        *buttons = 0xFFFF & ~kStart;
        for (int i = 0; i < 4; ++i) axes[i] = static_cast<uint8_t>(100 + i);
        return 1;
    };
    return ops;
}

TEST_F(PadSampling, AFailedCaptureWritesNothingAndResetsTheMouseOnPlayerOnesPort) {
    for (int port : {0, 1}) {
        Road r;
        r.capture_ok = 0;
        const PadExtOps ops = road_ops(r);
        PsxNetPad out{};
        EXPECT_EQ(pad_ext_resolve(&ops, port, &out), 0) << port;
        EXPECT_EQ(r.mouse_resets, port == 0 ? 1 : 0) << port;
        EXPECT_TRUE(r.frames.empty()) << "no transform for a port not written";
    }
}

TEST_F(PadSampling, AModSourceAndThePlayerBothPressAndTheTransformIsToldSo) {
    for (int guard : {0, 1}) {
        Road r;
        r.source = 1;
        r.guard = guard;
        r.source_type = 0;  // a digital pad
        const PadExtOps ops = road_ops(r);
        PsxNetPad out{};
        ASSERT_EQ(pad_ext_resolve(&ops, 1, &out), 1);
        EXPECT_EQ(r.capture_neutral, guard) << "the local pad is neutral under the guard";
        EXPECT_EQ(out.buttons, 0xFFFF & ~(kUp | kCross)) << guard;
        EXPECT_EQ(r.resolves, 1);
        EXPECT_EQ(r.resolve_guard, guard);
        EXPECT_EQ(out.axis[0], 50) << "the source completes the pad";
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_EQ(r.frames[0].host_flags, 7u | 8u) << "sourced";
        EXPECT_EQ(r.host_views, 0) << "a sourced pad is not replaced by the host's view";
    }
    // The local capture failing leaves the source's buttons alone.
    Road r;
    r.source = 1;
    r.capture_ok = 0;
    const PadExtOps ops = road_ops(r);
    PsxNetPad out{};
    ASSERT_EQ(pad_ext_resolve(&ops, 1, &out), 1);
    EXPECT_EQ(out.buttons, 0xFFFF & ~kUp);
}

TEST_F(PadSampling, AStoppedSourceGivesTheReleasedPadAndResetsTheMouseOnPlayerOnesPort) {
    for (int port : {0, 1}) {
        Road r;
        r.source = 1;
        r.released = 1;
        r.transform = 1;
        const PadExtOps ops = road_ops(r);
        PsxNetPad out{};
        ASSERT_EQ(pad_ext_resolve(&ops, port, &out), 1);
        EXPECT_EQ(out.buttons, 0xFFFF);
        EXPECT_EQ(out.type, 1);
        EXPECT_EQ(r.captures, 0);
        EXPECT_TRUE(r.frames.empty()) << "the released frame is not transformed";
        EXPECT_EQ(r.mouse_resets, port == 0 ? 1 : 0);
        EXPECT_EQ(r.folds, 0);
    }
}

// A digital pad shows a transform the host's full view of the port (its
// sticks too); the guard keeps the triggers from it and lets it press
// nothing.
TEST_F(PadSampling, TheTransformSeesTheHostsViewAndUnderTheGuardPressesNothing) {
    {
        Road r;
        r.local.type = 0;
        r.transform = -1;  // declines
        const PadExtOps ops = road_ops(r);
        PsxNetPad out{};
        ASSERT_EQ(pad_ext_resolve(&ops, 1, &out), 1);
        ASSERT_EQ(r.frames.size(), 1u);
        const PSXModPadFrame& f = r.frames[0];
        EXPECT_EQ(f.size, 44u);
        EXPECT_EQ(f.port, 1u);
        EXPECT_EQ(f.buttons, 0xFFFFu & ~kStart) << "the host's view";
        EXPECT_EQ((std::vector<uint32_t>{f.axis[0], f.axis[1], f.axis[2], f.axis[3]}),
                  (std::vector<uint32_t>{100, 101, 102, 103}));
        EXPECT_EQ(f.host_flags, 7u);
        EXPECT_EQ(f.left_trigger, 90u);
        EXPECT_EQ(f.right_trigger, 91u);
        EXPECT_EQ(out.buttons, r.local.buttons) << "a declining transform leaves the captured pad";
        EXPECT_EQ(out.axis[0], 11);
    }
    {
        Road r;  // an analog pad keeps its own reading
        r.transform = -1;
        const PadExtOps ops = road_ops(r);
        PsxNetPad out{};
        ASSERT_EQ(pad_ext_resolve(&ops, 1, &out), 1);
        EXPECT_EQ(r.host_views, 0);
        EXPECT_EQ(r.frames.at(0).buttons, r.local.buttons);
        EXPECT_EQ(r.frames.at(0).axis[0], 11u);
    }
    for (int answers : {1, -1}) {
        Road r;
        r.guard = 1;
        r.local.type = 0;  // a digital pad: still no host view under the guard
        r.transform = answers;
        const PadExtOps ops = road_ops(r);
        PsxNetPad out{};
        ASSERT_EQ(pad_ext_resolve(&ops, 0, &out), 1);
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_EQ(r.frames[0].left_trigger, 0u);
        EXPECT_EQ(r.frames[0].right_trigger, 0u);
        EXPECT_EQ(r.host_views, 0) << "not under the guard";
        EXPECT_EQ(r.mouse_resets, 1);
        EXPECT_EQ(r.folds, 0);
        if (answers > 0) {
            EXPECT_EQ(out.buttons, 0xFFFF) << "the transform's press is dropped";
            EXPECT_EQ(out.type, 3) << "its type is kept";
            EXPECT_EQ((std::vector<int>{out.axis[0], out.axis[1], out.axis[2], out.axis[3]}),
                      (std::vector<int>{128, 0, 0, 0}))
                << "a NeGcon's neutral";
        } else {
            EXPECT_EQ(out.buttons, r.local.buttons) << "declined: as captured (the capture was neutral)";
            EXPECT_EQ(r.capture_neutral, 1);
        }
    }
}

// On player 1's port the local mouse folds into the right stick of a pad
// that has one; a NeGcon resets the mouse policy instead.
TEST_F(PadSampling, TheMouseFoldsIntoPlayerOnesRightStick) {
    struct Case {
        int port;
        uint8_t type;
        int folds, resets;
    };
    const Case cases[] = {{0, 1, 1, 0}, {0, 0, 1, 0}, {0, 3, 0, 1}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        Road r;
        r.local.type = c.type;
        PadExtOps ops = road_ops(r);
        ops.pad_transform = nullptr;
        PsxNetPad out{};
        ASSERT_EQ(pad_ext_resolve(&ops, c.port, &out), 1);
        EXPECT_EQ(r.folds, c.folds) << c.port << " type " << int(c.type);
        EXPECT_EQ(r.mouse_resets, c.resets) << c.port << " type " << int(c.type);
        if (c.folds) {
            EXPECT_EQ(r.fold_valid, 1);
            EXPECT_EQ(r.fold_type, c.type != 0 ? 1 : 0);
            EXPECT_EQ(r.fold_buttons, r.local.buttons);
            EXPECT_EQ(out.axis[2], 200);
            EXPECT_EQ(out.axis[3], 201);
        } else {
            EXPECT_EQ(out.axis[2], 33);
        }
    }
}

// ---- Host facts for a transform ----

TEST_F(PadSampling, AGamepadPlayersTriggersReachTheTransformAsBytes) {
    VirtualPad& pad = attach();
    set_player(0, "gamepad");
    set_player(1, "keyboard");
    refresh_player_devices();
    ASSERT_EQ(g_players[0].device, kDeviceGamepad);
    ASSERT_NE(g_players[0].gamepad, nullptr);
    // The virtual stick's axis (-32768..32767) is the trigger's 0..32767.
    struct Trigger {
        int16_t stick;
        int value;
        uint32_t byte;
    };
    const Trigger triggers[] = {{-32768, 0, 0}, {32767, 32767, 255}, {0, 16383, 127}, {1, 16384, 128}, {-16384, 8191, 64}};
    for (size_t i = 0; i < std::size(triggers); ++i) {
        const Trigger& l = triggers[i];
        const Trigger& r = triggers[std::size(triggers) - 1 - i];
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, l.stick);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, r.stick);
        SDL_GameControllerUpdate();
        ASSERT_EQ(SDL_GameControllerGetAxis(g_players[0].gamepad, SDL_CONTROLLER_AXIS_TRIGGERLEFT), l.value);
        ASSERT_EQ(SDL_GameControllerGetAxis(g_players[0].gamepad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), r.value);
        uint32_t flags = 99, lt = 99, rt = 99;
        pad_ext_host_extras(nullptr, 0, &flags, &lt, &rt);
        EXPECT_EQ(flags, 7u);
        EXPECT_EQ(lt, l.byte) << l.value;
        EXPECT_EQ(rt, r.byte) << r.value;
    }
    for (int port : {1, 2}) {  // a keyboard player, a player without a device
        uint32_t flags = 99, lt = 99, rt = 99;
        pad_ext_host_extras(nullptr, port, &flags, &lt, &rt);
        EXPECT_EQ(flags, 0u) << port;
        EXPECT_EQ(lt, 0u) << port;
        EXPECT_EQ(rt, 0u) << port;
    }
}

// A headless run's player 1 has the debug tool's host pad when it gives one:
// a gamepad with both triggers, at the values the tool set.
TEST_F(PadSampling, AHeadlessPlayerOneHasTheDebugToolsTriggers) {
    struct Restore {
        ~Restore() {
            debug_input_override_reset_for_test();
            g_headless = 0;
        }
    } restore;
    set_player(0, "keyboard");
    set_player(1, "keyboard");
    g_headless = 1;
    uint32_t flags = 99, lt = 99, rt = 99;
    pad_ext_host_extras(nullptr, 0, &flags, &lt, &rt);
    EXPECT_EQ(flags + lt + rt, 0u) << "no host pad yet: a keyboard player";
    run_debug_command(R"({"cmd":"set_input","layer":"host","lt":40,"rt":200})");
    pad_ext_host_extras(nullptr, 0, &flags, &lt, &rt);
    EXPECT_EQ(flags, 7u);
    EXPECT_EQ(lt, 40u);
    EXPECT_EQ(rt, 200u);
    pad_ext_host_extras(nullptr, 1, &flags, &lt, &rt);
    EXPECT_EQ(flags + lt + rt, 0u) << "player 2 is not the tool's";
    g_headless = 0;
    pad_ext_host_extras(nullptr, 0, &flags, &lt, &rt);
    EXPECT_EQ(flags + lt + rt, 0u) << "a windowed run reads the player's own device";
}

// No caller passes these; each is refused without reading or writing
// through what it was given.
TEST_F(PadSampling, WhatNoCallerPassesIsRefused) {
    Road r;
    const PadExtOps ops = road_ops(r);
    PsxNetPad out{};
    EXPECT_EQ(pad_ext_resolve(nullptr, 0, &out), 0);
    EXPECT_EQ(pad_ext_resolve(&ops, 0, nullptr), 0);
    EXPECT_EQ(r.captures, 0);
    EXPECT_EQ(r.mouse_resets, 0);

    set_player(0, "keyboard");
    uint32_t flags = 99;
    pad_ext_host_extras(nullptr, 0, &flags, nullptr, nullptr);
    EXPECT_EQ(flags, 99u) << "nothing is written without all three outputs";
    for (int port : {5, -1}) {
        uint32_t f = 99, lt = 99, rt = 99;
        pad_ext_host_extras(nullptr, port, &f, &lt, &rt);
        EXPECT_EQ(f + lt + rt, 0u) << port;
        const uint16_t both = 0xFFFF & ~(kUp | 0x0040);  // Up and Down
        EXPECT_EQ(pad_resolve_opposites(port, both), both) << port;
        EXPECT_EQ(pad_resolve_opposites(port, both), both) << port;
    }
}

// ---- Live local input ----

TEST_F(PadSampling, LiveLocalInputNeedsEveryFlagClear) {
    EXPECT_EQ(pad_ext_live(nullptr), 0);
    LocalInputState s{};
    EXPECT_EQ(pad_ext_live(&s), 1);
    uint32_t* flags = &s.override_pending;
    static_assert(sizeof(LocalInputState) == 11 * sizeof(uint32_t));
    for (int i = 0; i < 11; ++i) {
        s = LocalInputState{};
        flags[i] = 1;
        EXPECT_EQ(pad_ext_live(&s), 0) << "flag " << i;
    }
}

// ---- Netplay ----

TEST_F(PadSampling, ANetplayPadIsValidAndCentredWhereItsTypeReadsNoStick) {
    struct Case {
        PsxNetPad in;
        PsxNetPad out;
    };
    const Case cases[] = {
        {{0x1234, {0, 50, 200, 255}, 0, 0}, {0x1234, {128, 128, 128, 128}, 0, 1}},
        {{0x1234, {104, 105, 151, 152}, 1, 0}, {0x1234, {104, 128, 128, 152}, 1, 1}},
        {{0x1234, {104, 105, 151, 152}, 2, 1}, {0x1234, {104, 128, 128, 152}, 2, 1}},
        {{0x1234, {110, 110, 110, 110}, 3, 0}, {0x1234, {128, 110, 110, 110}, 3, 1}},
        {{0x1234, {110, 20, 30, 40}, 7, 0}, {0x1234, {128, 128, 128, 128}, 0, 1}},
    };
    for (const Case& c : cases) {
        PsxNetPad p = c.in;
        psx_netplay_normalize_pad(&p);
        EXPECT_EQ(std::memcmp(&p, &c.out, sizeof p), 0)
            << "type " << int(c.in.type) << ": " << int(p.axis[0]) << "," << int(p.axis[1]) << "," << int(p.axis[2])
            << "," << int(p.axis[3]) << " type " << int(p.type) << " valid " << int(p.valid);
    }
    psx_netplay_normalize_pad(nullptr);
}

}  // namespace
