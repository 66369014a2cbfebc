// Host input against SDL's dummy video driver: events pushed into SDL's
// queue, virtual game controllers attached to SDL's joystick layer (their
// rumble calls recorded), and the emulated serial port polled the way a
// guest driver polls it.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/frame/host_frame.h"
#include "host/input/host_input.h"
#include "host/input/psx_keybinds.h"
#include "host/startup/start_flags.h"
#include "host/video/window.h"
#include "runtime/sio/sio_guest.h"

namespace Tamarind::test {

// A virtual controller with SDL's standard gamepad layout (21 buttons, six
// axes); every rumble SDL is asked for is recorded.
class VirtualPad {
public:
    struct Rumble {
        uint16_t low, high;
    };

    explicit VirtualPad(const char* name = "Virtual Pad", uint16_t vendor = 0x045E, uint16_t product = 0x028E) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.vendor_id = vendor;
        d.product_id = product;
        d.name = name;
        d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        d.userdata = this;
        d.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualPad*>(self)->rumbles.push_back({low, high});
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index_, 0) << SDL_GetError();
        id_ = SDL_JoystickGetDeviceInstanceID(index_);
        joystick_ = SDL_JoystickOpen(index_);  // our handle to set its state
    }
    ~VirtualPad() { detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void axis(int a, int16_t v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
    void detach() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // The device index may have moved since attaching.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        }
    }
    SDL_JoystickID id() const { return id_; }

    std::vector<Rumble> rumbles;

private:
    int index_ = -1;
    SDL_JoystickID id_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

class HostInputTest : public SioTest {
protected:
    void SetUp() override {
        SioTest::SetUp();
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver) saved_driver_ = driver;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        host_input_reset_all();
        // A start reads the game's player count into this; the tests sample
        // the two ports of an offline game whatever an earlier test started.
        g_offline_pad_count = 2;
        g_headless = 0;
        g_standalone = false;
        sdl_window = nullptr;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        host_input_reset_all();
        pads_.clear();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        g_standalone = false;  // a test that switched it on leaves the next test's start as it found it
        if (saved_driver_) setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
        SioTest::TearDown();
    }

    VirtualPad& attach(const char* name = "Virtual Pad", uint16_t vendor = 0x045E, uint16_t product = 0x028E) {
        pads_.push_back(std::make_unique<VirtualPad>(name, vendor, product));
        return *pads_.back();
    }

    // Player i's device by its settings name, and the serial port's profile.
    static void set_player(int i, const char* device, int mode = kModeAnalog) {
        set_player_device(g_players[i], device, mode);
    }

    static void push_key(SDL_Scancode sc, bool down, Uint16 mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.timestamp = SDL_GetTicks();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // One host frame's input steps: events, then sampling into the ports.
    static void frame() {
        drain_host_events();
        sample_pad_into_sio(-1);
    }

    // A digital poll of a port: the pad word as the guest reads it (0xFFFF
    // for a port that does not answer).
    uint16_t poll_word(int port) {
        const auto a = answers(guest.exchange(port, {0x01, 0x42, 0, 0, 0}));
        if (a.size() < 5 || a[2] != 0x5A) return 0xFFFF;
        return static_cast<uint16_t>(a[3] | (a[4] << 8));
    }
    // An analog poll: id, buttons and sticks (right X, right Y, left X,
    // left Y as the pad sends them).
    std::vector<uint8_t> poll_analog(int port) {
        return answers(guest.exchange(port, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}));
    }

private:
    std::optional<std::string> saved_driver_;
    std::vector<std::unique_ptr<VirtualPad>> pads_;
};

}  // namespace Tamarind::test
