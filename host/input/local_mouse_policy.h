// The local mouse policy's state machine: a mod's contract for using the
// host mouse as player 1's right stick while a controller plays. The SDL
// glue (host/input/local_mouse_policy.cpp) feeds it host facts, events and frames
// and carries out its capture, suppression and notice requests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "host/input/mod_input.h"

namespace Tamarind::psx {

// Controls the policy watches.
enum MouseControl : int { kLeft = 1, kHoldRight = 3, kEscape = 6, kLeftAlt = 7 };

struct LocalMouseHost {
    uint32_t buttons = 0xFFFF;
    bool game_active = false;
    bool window_focused = false;
    bool pad_valid = false;
    bool pad_analog = false;
    bool stick_moved = false;
    bool start_held = false;
    bool hold_bound = false;
};

class LocalMousePolicy {
public:
    struct Callbacks {
        bool (*capture)(void* user, bool on);
        void (*suppress)(void* user, int control);
        void (*notice)(void* user, const char* text);
        void* user;
    };

    explicit LocalMousePolicy(const Callbacks& cb) : cb_(cb) {}

    bool installed() const { return installed_; }

    int install(const PSXModMousePolicy* p) {
        if (installed_ || !p || p->size != sizeof(PSXModMousePolicy) || p->hold_mode > 2 || !p->predicate || !p->sink ||
            !p->sampler) {
            std::fprintf(stderr,
                         "tamarind: local mouse policy rejected (null/invalid, struct_size %u expected %u, or one is "
                         "already registered)\n",
                         p ? p->size : 0u, static_cast<unsigned>(sizeof(PSXModMousePolicy)));
            return 0;
        }
        policy_ = *p;
        installed_ = true;
        drop();
        return 1;
    }

    int persistent_capture(unsigned on) { return set_flag(persistent_, on); }
    int capture_across_transitions(unsigned on) { return set_flag(across_, on); }

    void clear() {
        drop();
        installed_ = false;
        policy_ = PSXModMousePolicy{};
        host_ = LocalMouseHost{};
        persistent_ = across_ = false;
        bound_notice_ = fail_notice_ = false;
        updated_ = false;
        last_update_ = last_accepted_ = floor_ = 0;
        left_down_ = hold_held_ = hold_latched_ = left_pending_ = false;
    }

    void reset() {
        drop();
        host_.pad_valid = host_.pad_analog = false;
    }

    LocalMouseHost& host() { return host_; }

    void update(uint64_t now) {
        if (!installed_) return;
        const bool stall = updated_ && (now < last_update_ || now - last_update_ > kStaleNs);
        last_update_ = now;
        updated_ = true;
        if (!(persistent_ && across_) || !captured_) {
            if (!eligible() || stall) drop();
        } else if (!ready() || !host_.pad_analog || host_.stick_moved) {
            drop();
        } else if (stall || host_.start_held || !predicate()) {
            suspend(now);
        } else if (suspended_) {
            floor_ = now;
            event_seen_ = false;
            suspended_ = false;
        }
        if (!host_.hold_bound) {
            bound_notice_ = false;
            return;
        }
        if (!bound_notice_) {
            bound_notice_ = true;
            notice("Mouse hold disabled: control is bound to P1");
        }
        if (captured_ && !hold_latched_) {
            hold_latched_ = true;
            if (hold_active_) end_hold(now);
        }
    }

    // A control went down or up; t is the event time (0: none). True when
    // the policy consumed it.
    bool control(uint64_t t, uint64_t now, int control, bool down, bool repeat) {
        if (!installed_) return false;
        if (control == kLeft) return down ? left_press(t, now, repeat) : left_release(t, now);
        if (control == hold_control() && control != 0) {
            if (down) {
                const bool fresh = !hold_held_ && !repeat;
                hold_held_ = true;
                if (captured_ && eligible() && fresh && !host_.hold_bound && !hold_latched_ && accept(t, now)) {
                    hold_active_ = true;
                    dispatch(3, t, 0, 0);
                }
            } else {
                hold_held_ = hold_latched_ = false;
                if (captured_ && hold_active_) {
                    const uint64_t tt = (t > now || now - t > kStaleNs) ? last_update_ : t;
                    end_hold(tt);
                }
            }
            return false;
        }
        if (control == kEscape && down && captured_) {
            suppress(kEscape);
            drop();
            return true;
        }
        return false;
    }

    void sync_left(uint64_t now, bool left_physically_down) {
        if (left_down_ && !left_physically_down) control(0, now, kLeft, false, false);
    }

    void motion(uint64_t t, uint64_t now, double dx, double dy) {
        if (!captured_) return;
        if (!eligible()) {
            back_off();
            return;
        }
        if (across_ && t < floor_) return;
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e9 || std::fabs(dy) > 1e9) {
            drop();
            return;
        }
        if (!accept(t, now)) return;
        if (dx == 0 && dy == 0) return;
        dispatch(2, t, dx, dy);
    }

    bool wheel(uint64_t t, uint64_t now, double dx, double dy) {
        if (!captured_ || !eligible()) return false;
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e6 || std::fabs(dy) > 1e6) return false;
        if (dx == 0 && dy == 0) return false;
        if (!accept(t, now)) return false;
        dispatch(5, t, dx, dy);
        return true;
    }

    void sample(uint64_t now, uint8_t& x, uint8_t& y) {
        if (!captured_) return;
        if (!eligible()) {
            back_off();
            return;
        }
        PSXModMouseStick stick{sizeof(PSXModMouseStick), 0, 128, 128};
        policy_.sampler(now, &stick);
        if (stick.size != sizeof(PSXModMouseStick) || stick.active > 1 || stick.x > 255 || stick.y > 255) return;
        if (stick.active) {
            x = static_cast<uint8_t>(stick.x);
            y = static_cast<uint8_t>(stick.y);
        }
    }

    int hold_control() const { return policy_.hold_mode == 1 ? kHoldRight : policy_.hold_mode == 2 ? kLeftAlt : 0; }
    bool captured() const { return captured_; }

private:
    static constexpr uint64_t kStaleNs = 250000000ull;

    bool ready() const { return installed_ && host_.game_active && host_.window_focused && host_.pad_valid; }
    bool predicate() const { return policy_.predicate && policy_.predicate(host_.buttons) != 0; }
    bool eligible() const {
        return ready() && host_.pad_analog && !host_.stick_moved && !host_.start_held && predicate();
    }
    bool keepable() const { return ready() && host_.pad_analog && !host_.stick_moved; }

    int set_flag(bool& flag, unsigned on) {
        if (on > 1 || !installed_) return 0;
        drop();
        flag = on != 0;
        return 1;
    }

    void dispatch(uint32_t kind, uint64_t t, double x, double y) {
        const PSXModMouseEvent e{sizeof(PSXModMouseEvent), kind, t, x, y};
        if (policy_.sink) policy_.sink(&e);
    }

    void drop() {
        if (captured_) capture(false);
        floor_ = last_update_;
        suspended_ = event_seen_ = captured_ = hold_active_ = false;
        hold_latched_ = hold_held_;
        if (installed_) dispatch(0, 0, 0, 0);
    }

    void suspend(uint64_t at) {
        floor_ = at;
        event_seen_ = hold_active_ = false;
        hold_latched_ = hold_held_;
        if (!suspended_) dispatch(0, 0, 0, 0);
        suspended_ = true;
    }

    // Ineligible while captured: keep the capture suspended when both capture
    // modes allow it, else end it.
    void back_off() {
        if (persistent_ && across_ && keepable()) suspend(last_update_);
        else drop();
    }

    bool fresh(uint64_t t, uint64_t now) const {
        return t <= now && t >= floor_ && now - t <= kStaleNs && (!event_seen_ || t >= last_accepted_);
    }

    bool accept(uint64_t t, uint64_t now) {
        if (!fresh(t, now)) {
            drop();
            return false;
        }
        last_accepted_ = t;
        event_seen_ = true;
        return true;
    }

    void end_hold(uint64_t t) {
        hold_active_ = false;
        dispatch(4, t, 0, 0);
        event_seen_ = true;
        last_accepted_ = std::max(last_accepted_, t);
    }

    bool left_press(uint64_t t, uint64_t now, bool repeat) {
        const bool was_down = left_down_;
        left_down_ = true;
        if (was_down || repeat || captured_) return false;
        if (!eligible() || !accept(t, now)) return false;
        suppress(kLeft);
        left_pending_ = true;
        if (capture(true)) {
            captured_ = true;
            hold_latched_ = hold_held_;
            dispatch(1, t, 0, 0);
            return true;
        }
        capture(false);
        drop();
        if (!fail_notice_) {
            fail_notice_ = true;
            notice("Mouse capture failed; native controls remain active");
        }
        return true;
    }

    bool left_release(uint64_t t, uint64_t now) {
        left_down_ = false;
        const bool pending = left_pending_;
        if (captured_ && persistent_ && (eligible() || (across_ && keepable()))) {
            left_pending_ = false;
            if (t != 0 && !(across_ && t < floor_)) accept(t, now);
            return pending;
        }
        if (captured_) {
            left_pending_ = false;
            const bool valid = t != 0 && eligible() && fresh(t, now) && now - last_update_ <= kStaleNs;
            capture(false);
            drop();
            if (valid) floor_ = t;
            return pending;
        }
        if (pending) {
            left_pending_ = false;
            drop();
            return true;
        }
        return false;
    }

    bool capture(bool on) { return cb_.capture && cb_.capture(cb_.user, on); }
    void suppress(int control) {
        if (cb_.suppress) cb_.suppress(cb_.user, control);
    }
    void notice(const char* text) {
        if (cb_.notice) cb_.notice(cb_.user, text);
    }

    Callbacks cb_;
    PSXModMousePolicy policy_{};
    LocalMouseHost host_;
    bool installed_ = false;
    uint64_t last_update_ = 0, last_accepted_ = 0, floor_ = 0;
    bool updated_ = false, event_seen_ = false, captured_ = false, hold_held_ = false, hold_latched_ = false;
    bool left_down_ = false, left_pending_ = false, hold_active_ = false, bound_notice_ = false, fail_notice_ = false;
    bool persistent_ = false, across_ = false, suspended_ = false;
};

}  // namespace Tamarind::psx
