// Input a debug client gives in place of a player: forced pad words for the
// two ports and the multitap seats (timed or until cleared), a scripted
// route of button words played frame by frame, analog axes and triggers, a
// host-gamepad layer, synthetic host events and the host pause. The
// commands only store state; the host frame reads it once per frame through
// the getters of debug/host_frame_diag.h.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/frame_history.h"
#include "debug/host_controls.h"
#include "debug/host_frame_diag.h"
#include "debug/input_override.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/sio/sio_pads.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kSeats = 6;           // seats 2..7
constexpr uint32_t kRouteSteps = 4096;

struct RouteStep {
    uint32_t frames;
    uint16_t buttons;
};

struct OverrideState {
    int port1 = -1, port2 = -1;
    int seat[kSeats] = {-1, -1, -1, -1, -1, -1};
    int port1_frames = 0, port2_frames = 0;
    int seat_frames[kSeats] = {};
    int connected[2] = {-1, -1};
    int pad_type = -1;
    bool axis_on = false;
    uint8_t axes[4] = {0x80, 0x80, 0x80, 0x80};
    bool trigger_on = false;
    uint8_t lt = 0, rt = 0;
    bool host_layer = false;
    uint16_t host_buttons = 0xFFFF;
    uint8_t host_axes[4] = {0x80, 0x80, 0x80, 0x80};
    uint8_t host_lt = 0, host_rt = 0;
    RouteStep route[kRouteSteps] = {};
    uint32_t route_count = 0;
    uint32_t route_port = 1;
    bool route_active = false;
    bool route_wait_load = false;
    uint64_t route_start_frame = 0;
    uint32_t route_index = 0;
    uint32_t route_remaining = 0;
};

OverrideState s;

uint8_t clamp_axis(int v, uint8_t absent) {
    if (v < 0) return absent;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// The route's word for port when it drives it this frame (and counts down).
bool route_word(uint32_t port, int* word) {
    if (!s.route_active || s.route_port != port || s.route_wait_load || s.route_index >= s.route_count ||
        s_frame_count < s.route_start_frame) {
        return false;
    }
    *word = s.route[s.route_index].buttons;
    if (s.route_remaining > 0) --s.route_remaining;
    if (s.route_remaining == 0) {
        ++s.route_index;
        if (s.route_index < s.route_count) {
            s.route_remaining = s.route[s.route_index].frames;
        } else {
            s.route_active = false;
        }
    }
    return true;
}

// The override word of one slot with its frame countdown: the last timed
// frame still returns the word, then the override ends.
int counted(int& word, int& frames) {
    const int w = word;
    if (w >= 0 && frames > 0 && --frames == 0) word = -1;
    return w;
}

// Port 0 clears everything; another port stops the route only when the
// route drives it (a port below 0 drives none).
void stop_route_for(int port) {
    if (port == 0 || (port > 0 && static_cast<uint32_t>(port) == s.route_port)) {
        s.route_active = false;
        s.route_wait_load = false;
    }
}

void clear_host_layer() {
    s.host_layer = false;
    s.host_buttons = 0xFFFF;
    std::memset(s.host_axes, 0x80, sizeof s.host_axes);
    s.host_lt = s.host_rt = 0;
}

// The axis values stay as they were (pad_status still shows them); only
// the override ends. Turning it on again sets all four.
void clear_port1() {
    s.port1 = -1;
    s.port1_frames = 0;
    s.connected[0] = -1;
    s.pad_type = -1;
    s.axis_on = false;
    s.trigger_on = false;
    s.lt = s.rt = 0;
}

// The keys set_input and press share; false with the error sent.
bool read_pad_keys(uint32_t id, const char* line, int* pad_type, int* connected) {
    *connected = json_get_int(line, "connected", -1);
    if (*connected < -1 || *connected > 1) {
        debug_reply_error(id, "connected must be -1 (automatic), 0, or 1");
        return false;
    }
    *pad_type = json_get_int(line, "pad_type", -1);
    return true;
}

bool check_pad_type(uint32_t id, int pad_type) {
    if (pad_type < -1 || pad_type > 2) {
        debug_reply_error(id, "pad_type must be -1 (automatic), 0, 1, or 2");
        return false;
    }
    return true;
}

// Stores a word on port (1, 2, or 3..8 for the seats) for frames (0: until
// cleared); port 1 also takes the pad type, connected and axis keys.
void store_word(const char* line, int port, int word, int frames, int pad_type, int connected, bool triggers) {
    if (port == 2) {
        s.connected[1] = connected;
        s.port2 = word & 0xFFFF;
        s.port2_frames = frames;
        return;
    }
    if (port >= 3 && port <= 8) {
        s.seat[port - 3] = word & 0xFFFF;
        s.seat_frames[port - 3] = frames;
        return;
    }
    s.pad_type = pad_type;
    s.connected[0] = connected;
    s.port1 = word;
    s.port1_frames = frames;
    const char* const kAxes[4] = {"lx", "ly", "rx", "ry"};
    int given[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        given[i] = json_get_int(line, kAxes[i], -1);
        any = any || given[i] >= 0;
    }
    if (any) {
        s.axis_on = true;
        for (int i = 0; i < 4; ++i) s.axes[i] = clamp_axis(given[i], 0x80);
    }
    if (!triggers) return;
    const int lt = json_get_int(line, "lt", -1);
    const int rt = json_get_int(line, "rt", -1);
    if (lt >= 0 || rt >= 0) {
        s.trigger_on = true;
        s.lt = clamp_axis(lt, 0);
        s.rt = clamp_axis(rt, 0);
    }
}

}  // namespace

extern "C" {

int debug_server_get_input_override(void) {
    int word = 0;
    if (route_word(1, &word)) return word;
    return counted(s.port1, s.port1_frames);
}

int debug_server_get_input_override_port2(void) {
    int word = 0;
    if (route_word(2, &word)) return word;
    return counted(s.port2, s.port2_frames);
}

int debug_server_get_input_override_seat(int seat) {
    if (seat < 2 || seat > 7) return -1;
    return counted(s.seat[seat - 2], s.seat_frames[seat - 2]);
}

int debug_server_input_override_active(void) {
    return s.port1 >= 0 || s.axis_on || s.host_layer || (s.route_active && s.route_port == 1);
}

int debug_server_get_host_pad(uint16_t* buttons, uint8_t* axes, uint8_t* lt, uint8_t* rt) {
    if (!s.host_layer) return 0;
    if (buttons) *buttons = s.host_buttons;
    if (axes) std::memcpy(axes, s.host_axes, sizeof s.host_axes);
    if (lt) *lt = s.host_lt;
    if (rt) *rt = s.host_rt;
    return 1;
}

int debug_server_get_axis_override(uint32_t* axes) {
    if (!s.axis_on) return 0;
    if (axes) *axes = s.axes[0] | s.axes[1] << 8 | s.axes[2] << 16 | static_cast<uint32_t>(s.axes[3]) << 24;
    return 1;
}

int debug_server_get_trigger_override(int* lt, int* rt) {
    if (!s.trigger_on) return 0;
    if (lt) *lt = s.lt;
    if (rt) *rt = s.rt;
    return 1;
}

int debug_server_get_pad_type_override(void) { return s.pad_type; }

int debug_server_get_pad_connected_override(int port) { return port == 0 || port == 1 ? s.connected[port] : -1; }

int debug_server_note_savestate_loaded(void) {
    if (s.route_active && s.route_wait_load) {
        s.route_wait_load = false;
        s.route_start_frame = s_frame_count;
    }
    return debug_fingerprint_reset_if_requested();
}

}  // extern "C"

void debug_input_arm_cold_boot_pad(int pad_type) {
    s.pad_type = pad_type;
    s.port1 = 0xFFFF;
    s.port1_frames = 0;
    s.axis_on = true;
    std::memset(s.axes, 0x80, sizeof s.axes);
}

void debug_input_override_reset_for_test() { s = OverrideState{}; }

void cmd_set_input(uint32_t id, const char* line) {
    char layer[16] = "";
    json_get_str(line, "layer", layer, sizeof layer);
    char text[32];
    const bool has_buttons = json_get_str(line, "buttons", text, sizeof text) != nullptr;
    uint32_t buttons = 0xFFFF;
    // A value that holds no hexadecimal number is no pad word.
    const bool readable = !has_buttons || debug_request_hex(line, "buttons", &buttons);
    if (std::strcmp(layer, "host") == 0) {
        if (!readable) return debug_reply_error(id, "missing buttons");
        s.host_layer = true;
        s.host_buttons = static_cast<uint16_t>(has_buttons ? buttons : 0xFFFF);
        const char* const kAxes[4] = {"lx", "ly", "rx", "ry"};
        for (int i = 0; i < 4; ++i) s.host_axes[i] = clamp_axis(json_get_int(line, kAxes[i], -1), 0x80);
        s.host_lt = clamp_axis(json_get_int(line, "lt", -1), 0);
        s.host_rt = clamp_axis(json_get_int(line, "rt", -1), 0);
        return debug_reply_ok(id);
    }
    int pad_type = -1, connected = -1;
    if (!read_pad_keys(id, line, &pad_type, &connected)) return;
    if (!has_buttons || !readable) return debug_reply_error(id, "missing buttons");
    if (!check_pad_type(id, pad_type)) return;
    // Every pad takes 16 bits: a wider word, kept whole, would read as a
    // negative word (no override) once its top bit is set.
    store_word(line, json_get_int(line, "port", 1), static_cast<int>(buttons & 0xFFFFu), 0, pad_type, connected, true);
    debug_reply_ok(id);
}

void cmd_press(uint32_t id, const char* line) {
    int pad_type = -1, connected = -1;
    if (!read_pad_keys(id, line, &pad_type, &connected)) return;
    const int buttons = json_get_int(line, "buttons", -1);
    if (buttons < 0) return debug_reply_error(id, "missing buttons");
    if (!check_pad_type(id, pad_type)) return;
    // A count below 1 holds the word until it is cleared; it is kept (and
    // reported) as given.
    const int frames = json_get_int(line, "frames", 2);
    store_word(line, json_get_int(line, "port", 1), buttons, frames, pad_type, connected, false);
    debug_reply_ok(id);
}

void cmd_clear_input(uint32_t id, const char* line) {
    const int port = json_get_int(line, "port", 0);
    stop_route_for(port);
    if (port == 0) {
        clear_port1();
        clear_host_layer();
        s.port2 = -1;
        s.port2_frames = 0;
        s.connected[1] = -1;
        for (int i = 0; i < kSeats; ++i) s.seat[i] = -1, s.seat_frames[i] = 0;
    } else if (port == 2) {
        s.port2 = -1;
        s.port2_frames = 0;
        s.connected[1] = -1;
    } else if (port >= 3 && port <= 8) {
        s.seat[port - 3] = -1;
        s.seat_frames[port - 3] = 0;
    } else if (port <= 1) {
        clear_port1();
        clear_host_layer();
    }
    debug_reply_ok(id);
}

void cmd_input_route_append(uint32_t id, const char* line) {
    if (s.route_active) return debug_reply_error(id, "input route is active");
    const int frames = json_get_int(line, "frames", 0);
    if (frames <= 0) return debug_reply_error(id, "frames must be positive");
    const int buttons = json_get_int(line, "buttons", -1);
    if (buttons < 0 || buttons > 0xFFFF) return debug_reply_error(id, "buttons must be a 16-bit pad word");
    if (s.route_count >= kRouteSteps) return debug_reply_error(id, "input route is full");
    s.route[s.route_count++] = {static_cast<uint32_t>(frames), static_cast<uint16_t>(buttons)};
    ReplyText(id).add(",\"steps\":%u}", s.route_count).send();
}

void cmd_input_route_start(uint32_t id, const char* line) {
    if (s.route_count == 0) return debug_reply_error(id, "input route is empty");
    const int port = json_get_int(line, "port", 1);
    if (port != 1 && port != 2) return debug_reply_error(id, "port must be 1 or 2");
    const int at_frame = json_get_int(line, "at_frame", 0);
    const int after_load = json_get_int(line, "after_load", 0);
    if ((after_load != 0 && after_load != 1) || (after_load == 1 && at_frame > 0)) {
        return debug_reply_error(id, "after_load must be 0 or 1 and cannot combine with at_frame");
    }
    s.route_port = static_cast<uint32_t>(port);
    if (port == 1) {
        s.port1 = -1;
        s.port1_frames = 0;
        s.axis_on = false;
        s.pad_type = -1;
        s.connected[0] = -1;
    } else {
        s.port2 = -1;
        s.port2_frames = 0;
        s.connected[1] = -1;
    }
    s.route_index = 0;
    s.route_remaining = s.route[0].frames;
    s.route_active = true;
    s.route_wait_load = false;
    if (at_frame > 0 && static_cast<uint64_t>(at_frame) > s_frame_count) {
        s.route_start_frame = static_cast<uint64_t>(at_frame);
    } else if (after_load == 1) {
        s.route_wait_load = true;
        s.route_start_frame = 0;
    } else {
        s.route_start_frame = s_frame_count;
    }
    ReplyText(id)
        .add(",\"steps\":%u,\"port\":%d,\"waiting_for_load\":%s,\"start_frame\":%llu}", s.route_count, port,
             s.route_wait_load ? "true" : "false", static_cast<unsigned long long>(s.route_start_frame))
        .send();
}

void cmd_input_route_stop(uint32_t id, const char*) {
    s.route_active = false;
    s.route_wait_load = false;
    debug_reply_ok(id);
}

void cmd_input_route_clear(uint32_t id, const char*) {
    s.route_active = false;
    s.route_wait_load = false;
    s.route_count = 0;
    s.route_index = 0;
    s.route_remaining = 0;
    debug_reply_ok(id);
}

void cmd_input_route_status(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"active\":%s,\"steps\":%u,\"port\":%u,\"waiting_for_load\":%s,\"index\":%u,\"remaining\":%u}",
             s.route_active ? "true" : "false", s.route_count, s.route_port, s.route_wait_load ? "true" : "false",
             s.route_index, s.route_remaining)
        .send();
}

void cmd_pad_status(uint32_t id, const char*) {
    ReplyText r(id);
    r.add(",\"pad\":\"0x%04X\"", sio_get_pad_buttons() & 0xFFFFu);
    for (int slot = 0; slot < 2; ++slot) {
        uint8_t sticks[4] = {};
        uint8_t negcon[3] = {};
        sio_get_pad_sticks(slot, sticks);
        sio_get_pad_negcon(slot, negcon);
        const int analog = sio_get_pad_analog(slot);
        r.add(",\"slot%d\":{\"buttons\":\"0x%04X\",\"connected\":%s,\"analog\":%s,\"type\":%d,\"sticks\":[%u,%u,%u,%u],"
              "\"negcon\":[%u,%u,%u],\"mode_locked\":%s}",
              slot, static_cast<uint32_t>(sio_get_pad_buttons_slot(slot)) & 0xFFFFu,
              sio_get_pad_connected(static_cast<unsigned>(slot)) ? "true" : "false", analog ? "true" : "false", analog,
              sticks[0], sticks[1], sticks[2], sticks[3], negcon[0], negcon[1], negcon[2],
              sio_get_pad_mode_locked(slot) ? "true" : "false");
    }
    r.add(",\"override\":%d,\"override_frames\":%d,\"override_pad_type\":%d,\"override_p2\":%d,"
          "\"override_p2_frames\":%d,\"override_axes\":[%u,%u,%u,%u],\"override_axes_valid\":%s,\"host_layer\":%s,"
          "\"host_buttons\":\"0x%04X\",\"host_axes\":[%u,%u,%u,%u],\"host_lt\":%u,\"host_rt\":%u}",
          s.port1, s.port1_frames, s.pad_type, s.port2, s.port2_frames, s.axes[0], s.axes[1], s.axes[2], s.axes[3],
          s.axis_on ? "true" : "false", s.host_layer ? "true" : "false", s.host_buttons, s.host_axes[0],
          s.host_axes[1], s.host_axes[2], s.host_axes[3], s.host_lt, s.host_rt)
        .send();
}

namespace {

void reply_queued(uint32_t id, bool ok) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s}", static_cast<int>(id), ok ? "true" : "false");
}

}  // namespace

void cmd_host_key(uint32_t id, const char* line) {
    char name[64] = "";
    json_get_str(line, "name", name, sizeof name);
    const int down = json_get_int(line, "down", -1);
    const int mod = json_get_int(line, "mod", 0);
    bool ok;
    if (down == -1) {
        ok = debug_host_controls().push_host_key(name, 1, mod) != 0;
        ok = debug_host_controls().push_host_key(name, 0, mod) != 0 && ok;
    } else {
        ok = debug_host_controls().push_host_key(name, down != 0, mod) != 0;
    }
    reply_queued(id, ok);
}

void cmd_host_button(uint32_t id, const char* line) {
    char name[64] = "";
    json_get_str(line, "name", name, sizeof name);
    const int down = json_get_int(line, "down", -1);
    bool ok;
    if (down == -1) {
        ok = debug_host_controls().push_host_button(name, 1) != 0;
        ok = debug_host_controls().push_host_button(name, 0) != 0 && ok;
    } else {
        ok = debug_host_controls().push_host_button(name, down != 0) != 0;
    }
    reply_queued(id, ok);
}

void cmd_host_mouse(uint32_t id, const char* line) {
    const int x = json_get_int(line, "x", 0);
    const int y = json_get_int(line, "y", 0);
    const int wheel = json_get_int(line, "wheel", 0);
    reply_queued(id, debug_host_controls().push_host_mouse(static_cast<float>(x), static_cast<float>(y), wheel) != 0);
}

void cmd_host_pause(uint32_t id, const char* line) {
    const int on = json_get_int(line, "on", -1);
    bool ok = true;
    if (on == 1) {
        ok = debug_host_controls().pause_push("debug") != 0;
    } else if (on == 0) {
        debug_host_controls().pause_pop();
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"depth\":%d}", static_cast<int>(id), ok ? "true" : "false",
                          debug_host_controls().pause_depth());
}

void cmd_debug_key(uint32_t id, const char* line) {
    const int key = json_get_int(line, "key", -1);
    int code = -1;
    if (key >= 0 && key <= 9) code = 0x30 + key;
    if (key >= 110 && key <= 112) code = key - 12;
    char state[256] = "";
    bool ok = false;
    if (code >= 0) {
        ok = debug_host_controls().toggle_debug_key(&code, state, sizeof state) != 0;
        for (char* p = state; *p; ++p) {
            if (*p == '"' || *p == '\\') *p = '\'';
        }
    }
    char escaped[1024];
    json_escape_string(escaped, sizeof escaped, state);
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"state\":\"%s\"}", static_cast<int>(id), ok ? "true" : "false",
                          escaped);
}
