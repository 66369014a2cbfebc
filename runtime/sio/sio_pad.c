/* The controller side of the serial port: the byte protocol after the
 * address byte 0x01 for digital and analog pads (with the DualShock
 * configuration mode and rumble), the mouse, GunCon, NeGcon and JogCon, the
 * multitap, and the host interface that sets and reads the five pad slots. */
#include <string.h>

#include "psx_cycles.h"
#include "runtime/sio/sio_internal.h"

uint8_t pad_connected;
uint16_t pad_buttons[SIO_PAD_SLOTS];
uint32_t pad_stick[SIO_PAD_SLOTS];
uint8_t pad_analog[SIO_PAD_SLOTS];
uint8_t pad_analog_device[SIO_PAD_SLOTS];
uint8_t pad_supports_config[SIO_PAD_SLOTS];
uint8_t pad_in_config[SIO_PAD_SLOTS];
uint8_t analog_mode_locked[SIO_PAD_SLOTS];
uint8_t pad_type_req[SIO_PAD_SLOTS];
uint8_t pad_rumble_map[SIO_PAD_SLOTS][6];
uint8_t pad_rumble_small[SIO_PAD_SLOTS];
uint8_t pad_rumble_large[SIO_PAD_SLOTS];
SioPadHistory pad_input_history[SIO_PAD_SLOTS];
uint32_t pad_state;
uint8_t pad_current_cmd;
uint8_t pad_response[SIO_PAD_REPLY_MAX];
uint8_t pad_response_len, pad_response_idx;
int32_t pad_active_logical;
uint32_t g_pad_legacy_cfg;
uint64_t pad_host_type_generation;

uint8_t pad_device_kind[SIO_PAD_SLOTS];
uint8_t mouse_buttons[SIO_PAD_SLOTS];
uint8_t mouse_pressed[SIO_PAD_SLOTS];
uint64_t mouse_press_cycle[SIO_PAD_SLOTS][2];
int16_t mouse_motion[SIO_PAD_SLOTS][2];
SioGuncon guncon_data[SIO_PAD_SLOTS];
uint8_t pad_negcon_analog[SIO_PAD_SLOTS][3];
int8_t pad_jogcon_last_steering[SIO_PAD_SLOTS];
uint8_t pad_jogcon_motor_command[SIO_PAD_SLOTS];
uint8_t pad_jogcon_motor_strength[SIO_PAD_SLOTS];
uint32_t sio_multitap_enabled, sio_multitap_port, sio_multitap_analog_hack, sio_pads_swapped;
uint8_t pad_mtap_addr = 1;
int32_t mtap_req_this[2], mtap_returned[2], mtap_next_mode[2];

#define REQ_NONE 0xFFu
#define REQ_TOGGLE 0xFEu
#define MOUSE_CLICK_HOLD_CYCLES 8467200u /* a quarter second */
#define GUNCON_OFF_SCREEN_WORD 0x0001FFFFu
#define GUNCON_OFF_SCREEN_Y 0x000Au

static int bad_slot(int slot) { return slot < 0 || slot >= SIO_PAD_SLOTS; }
static int connected(int slot) { return !bad_slot(slot) && (pad_connected >> slot) & 1u; }
static uint8_t stick_byte(int slot, int i) { return (uint8_t)(pad_stick[slot] >> (8 * i)); }

/* ---- Slot state helpers -------------------------------------------------- */

void pad_history_reset(int slot) {
    SioPadHistory* h = &pad_input_history[slot];
    h->generation++;
    if (h->generation == 0) h->generation = 1;
    memset(h->presses, 0, sizeof h->presses);
    h->last_pressed = (uint32_t)(~pad_buttons[slot] & 0xFFFFu);
}

static void jogcon_clear(int slot) {
    pad_jogcon_last_steering[slot] = 0;
    pad_jogcon_motor_command[slot] = 0;
    pad_jogcon_motor_strength[slot] = 0;
}

static void motors_off(int slot) {
    memset(pad_rumble_map[slot], 0xFF, sizeof pad_rumble_map[slot]);
    pad_rumble_small[slot] = 0;
    pad_rumble_large[slot] = 0;
}

static void mouse_clear(int slot) {
    mouse_buttons[slot] = 0;
    mouse_pressed[slot] = 0;
    mouse_press_cycle[slot][0] = mouse_press_cycle[slot][1] = 0;
    mouse_motion[slot][0] = mouse_motion[slot][1] = 0;
}

static void guncon_default(int slot) {
    guncon_data[slot].word = GUNCON_OFF_SCREEN_WORD;
    guncon_data[slot].y = GUNCON_OFF_SCREEN_Y;
}

static uint32_t direct_slot_beside_multitap(void) { return sio_multitap_port ? 0u : 4u; }

int sio_pad_on_multitap(unsigned slot) {
    return sio_multitap_enabled && slot < SIO_PAD_SLOTS && slot != direct_slot_beside_multitap();
}

/* A multitap seat is a plain digital pad unless the analog override is on. */
static int seat_forced_digital(int slot) { return sio_pad_on_multitap((unsigned)slot) && !sio_multitap_analog_hack; }

void pad_commit_type(int slot, unsigned type) {
    const unsigned old = pad_analog[slot];
    if (type != old) {
        pad_history_reset(slot);
        jogcon_clear(slot);
        if ((old == SIO_PAD_NEGCON) != (type == SIO_PAD_NEGCON)) {
            pad_in_config[slot] = 0;
            analog_mode_locked[slot] = 0;
            motors_off(slot);
        }
    }
    if (type == SIO_PAD_ANALOG || type == SIO_PAD_JOGCON) pad_analog_device[slot] = (uint8_t)type;
    pad_analog[slot] = (uint8_t)type;
}

void pad_commit_pending_requests(void) {
    for (int s = 0; s < SIO_PAD_SLOTS; ++s) {
        const uint8_t req = pad_type_req[s];
        if (req == REQ_TOGGLE) {
            if (!analog_mode_locked[s]) pad_commit_type(s, pad_analog[s] ^ 1u);
            pad_type_req[s] = REQ_NONE;
        } else if (req <= 0x7F) {
            const int negcon_move = (req == SIO_PAD_NEGCON) != (pad_analog[s] == SIO_PAD_NEGCON);
            if (!pad_in_config[s] && (!analog_mode_locked[s] || negcon_move)) {
                pad_commit_type(s, req);
                pad_type_req[s] = REQ_NONE;
            }
        }
    }
}

void pad_transaction_clear(void) {
    pad_state = 0;
    pad_response_len = 0;
    pad_response_idx = 0;
    pad_current_cmd = 0;
}

void pad_power_on(void) {
    for (int s = 0; s < SIO_PAD_SLOTS; ++s) {
        pad_buttons[s] = 0xFFFF;
        pad_stick[s] = 0x80808080u;
        pad_analog[s] = 0;
        pad_analog_device[s] = 1;
        pad_supports_config[s] = 1;
        pad_in_config[s] = 0;
        analog_mode_locked[s] = 0;
        pad_type_req[s] = REQ_NONE;
        motors_off(s);
        pad_history_reset(s);
        mouse_clear(s);
        guncon_default(s);
        memset(pad_negcon_analog[s], 0, 3);
        jogcon_clear(s);
    }
    pad_connected = 0;
    pad_active_logical = 0;
    pad_mtap_addr = 1;
    memset(pad_response, 0, sizeof pad_response);
}

void pad_settings_reset(void) {
    sio_multitap_enabled = sio_multitap_port = sio_multitap_analog_hack = sio_pads_swapped = 0;
    g_pad_legacy_cfg = 0;
    pad_host_type_generation = 0;
    memset(pad_device_kind, 0, sizeof pad_device_kind);
    memset(pad_input_history, 0, sizeof pad_input_history);
    memset(mtap_req_this, 0, sizeof mtap_req_this);
    memset(mtap_returned, 0, sizeof mtap_returned);
    memset(mtap_next_mode, 0, sizeof mtap_next_mode);
}

/* ---- Reports -------------------------------------------------------------- */

static uint8_t pad_id(int slot) {
    if (pad_in_config[slot]) return 0xF3;
    switch (pad_analog[slot]) {
    case SIO_PAD_JOGCON: return 0xE3;
    case SIO_PAD_ANALOG: return 0x73;
    case SIO_PAD_NEGCON: return 0x23;
    default: return 0x41;
    }
}

/* The mouse's four report bytes; reporting consumes latched clicks and up to
 * one byte of motion per axis. */
static void mouse_bytes(int slot, uint8_t out[4]) {
    uint8_t held = mouse_buttons[slot];
    if (mouse_pressed[slot]) {
        const uint64_t now = psx_get_cycle_count();
        for (int i = 0; i < 2; ++i) {
            if ((mouse_pressed[slot] >> i) & 1u && now - mouse_press_cycle[slot][i] < MOUSE_CLICK_HOLD_CYCLES) {
                held |= (uint8_t)(1u << i);
            }
        }
        mouse_pressed[slot] = 0;
        mouse_press_cycle[slot][0] = mouse_press_cycle[slot][1] = 0;
    }
    out[0] = 0xFF;
    out[1] = (uint8_t)(0xF0u + ((held & 1u) ? 0u : 0x08u) + ((held & 2u) ? 0u : 0x04u));
    for (int axis = 0; axis < 2; ++axis) {
        int v = mouse_motion[slot][axis];
        int d = v < -128 ? -128 : v > 127 ? 127 : v;
        mouse_motion[slot][axis] = (int16_t)(v - d);
        out[2 + axis] = (uint8_t)(int8_t)d;
    }
}

/* The JogCon's four bytes: steering, direction of turn and motor command. */
static void jogcon_bytes(int slot, uint8_t out[4]) {
    const int8_t s = (int8_t)(uint8_t)(stick_byte(slot, 0) - 0x80u);
    const int16_t wide = s;
    out[0] = (uint8_t)(uint16_t)wide;
    out[1] = (uint8_t)((uint16_t)wide >> 8);
    const int8_t last = pad_jogcon_last_steering[slot];
    const unsigned turn = s > last ? 1u : s < last ? 2u : 0u;
    out[2] = (uint8_t)((pad_jogcon_motor_command[slot] << 4) + turn);
    out[3] = 0;
    pad_jogcon_last_steering[slot] = s;
}

static void guncon_bytes(int slot, uint8_t out[6]) {
    const uint32_t w = guncon_data[slot].word;
    for (int i = 0; i < 4; ++i) out[i] = (uint8_t)(w >> (8 * i));
    out[4] = (uint8_t)guncon_data[slot].y;
    out[5] = (uint8_t)(guncon_data[slot].y >> 8);
}

void pad_fill_status8(int slot, uint8_t out[8]) {
    memset(out, 0xFF, 8);
    if (!connected(slot)) return;
    if (pad_device_kind[slot] == SIO_DEVICE_MOUSE) {
        out[0] = 0x12;
        out[1] = 0x5A;
        mouse_bytes(slot, out + 2);
        return;
    }
    if (pad_device_kind[slot] == SIO_DEVICE_GUNCON) {
        out[0] = 0x63;
        out[1] = 0x5A;
        guncon_bytes(slot, out + 2);
        return;
    }
    const int negcon = pad_analog[slot] == SIO_PAD_NEGCON;
    out[0] = negcon ? 0x23 : pad_id(slot);
    out[1] = 0x5A;
    out[2] = (uint8_t)pad_buttons[slot];
    out[3] = (uint8_t)(pad_buttons[slot] >> 8);
    if (pad_analog[slot] == SIO_PAD_JOGCON) {
        jogcon_bytes(slot, out + 4);
    } else if (negcon) {
        out[4] = stick_byte(slot, 0);
        memcpy(out + 5, pad_negcon_analog[slot], 3);
    } else if (pad_analog[slot] == SIO_PAD_ANALOG || pad_in_config[slot]) {
        out[4] = stick_byte(slot, 2);
        out[5] = stick_byte(slot, 3);
        out[6] = stick_byte(slot, 0);
        out[7] = stick_byte(slot, 1);
    }
}

static int seat_slot(int seat) { return sio_multitap_port ? seat + 1 : seat; }

uint32_t sio_read_pad_packet(unsigned port, uint8_t* buf) {
    if (!buf || port > 1) return 0;
    if (pad_state == 0) pad_commit_pending_requests();
    buf[0] = 0xFF;
    if (sio_multitap_enabled && port == sio_multitap_port) {
        buf[0] = 0x00;
        buf[1] = 0x80;
        for (int seat = 0; seat < 4; ++seat) pad_fill_status8(seat_slot(seat), buf + 2 + 8 * seat);
        return 34;
    }
    int slot = sio_multitap_enabled ? (int)direct_slot_beside_multitap() : sio_pads_swapped ? (int)(port ^ 1u) : (int)port;
    if (!connected(slot)) return 1;
    uint8_t report[8];
    pad_fill_status8(slot, report);
    const uint32_t n = (uint32_t)(report[0] & 0x0Fu) * 2u;
    if (n == 0 || n > 6) return 0;
    buf[0] = 0x00;
    buf[1] = report[0];
    memcpy(buf + 2, report + 2, n);
    return n + 2;
}

/* ---- Byte processor --------------------------------------------------------- */

static void end_transaction(void) { pad_transaction_clear(); }

static void refuse(uint8_t rx) {
    end_transaction();
    sio_reply_no_ack(rx);
}

static void start_reply(uint8_t len) {
    pad_response_len = len;
    pad_state = 2;
    sio_reply_ack(pad_response[0]);
}

static void reply8(const uint8_t bytes[8]) {
    memcpy(pad_response, bytes, 8);
    start_reply(8);
}

static int multitap_port_here(void) { return sio_multitap_enabled && selected_slot == sio_multitap_port; }

static void accept_address(int slot, uint8_t sub_address) {
    pad_active_logical = slot;
    pad_mtap_addr = sub_address;
    pad_state = 1;
    sio_reply_ack(0xFF);
}

static void address_byte(uint8_t b) {
    pad_commit_pending_requests();
    const uint32_t port = selected_slot;
    if (sio_multitap_enabled) {
        if (port == sio_multitap_port) {
            if (b == 0x01) accept_address(seat_slot(0), 1);
            else if (b >= 0x02 && b <= 0x04) accept_address(seat_slot(b - 1), b);
            else sio_reply_no_ack(0xFF);
        } else {
            const int slot = (int)direct_slot_beside_multitap();
            if (b == 0x01 && connected(slot)) accept_address(slot, 1);
            else sio_reply_no_ack(0xFF);
        }
        return;
    }
    const int slot = sio_pads_swapped ? (int)(port ^ 1u) : (int)port;
    if (b == 0x01 && port <= 1 && connected(slot)) accept_address(slot, 1);
    else sio_reply_no_ack(0xFF);
}

/* The tap's request byte (the one after 0x42) chooses what the next poll
 * gets: the four seats for 0x01, seat A alone otherwise. A driver that asks
 * every time gets the four seats every time. */
static void mtap_finish_42(void) {
    const uint32_t p = selected_slot;
    if (multitap_port_here() && pad_current_cmd == 0x42 && pad_mtap_addr == 1 && p <= 1) {
        mtap_next_mode[p] = mtap_req_this[p] ? 1 : 0;
    }
}

/* The multitap answers a poll to sub-address 1 itself when its last poll
 * asked for it. 1 when it did. */
static int multitap_command(uint8_t b) {
    const uint32_t p = selected_slot;
    if (p <= 1) mtap_req_this[p] = 0;
    if (!multitap_port_here() || pad_mtap_addr != 1 || b != 0x42) return 0;
    const int mode = mtap_next_mode[p];
    if (mode == 0) {
        mtap_returned[p] = 0;
        return 0;
    }
    pad_response[0] = 0x80;
    pad_response[1] = 0x5A;
    for (int seat = 0; seat < 4; ++seat) pad_fill_status8(seat_slot(seat), pad_response + 2 + 8 * seat);
    mtap_returned[p] = 1;
    start_reply(SIO_PAD_REPLY_MAX);
    return 1;
}

static void header(uint8_t id, int slot) {
    pad_response[0] = id;
    pad_response[1] = 0x5A;
    pad_response[2] = (uint8_t)pad_buttons[slot];
    pad_response[3] = (uint8_t)(pad_buttons[slot] >> 8);
}

/* Buttons, then the JogCon bytes, nothing (digital) or the sticks. */
static uint8_t pad_report_reply(int slot, uint8_t id) {
    header(id, slot);
    if (pad_analog[slot] == SIO_PAD_JOGCON) {
        jogcon_bytes(slot, pad_response + 4);
        return 8;
    }
    if (pad_analog[slot] == SIO_PAD_DIGITAL && !pad_in_config[slot]) return 4;
    pad_response[4] = stick_byte(slot, 2);
    pad_response[5] = stick_byte(slot, 3);
    pad_response[6] = stick_byte(slot, 0);
    pad_response[7] = stick_byte(slot, 1);
    return 8;
}

static void device_command(int slot, uint8_t b) {
    const int kind = pad_device_kind[slot];
    if (b != 0x42) {
        refuse(0xFF);
        return;
    }
    if (kind == SIO_DEVICE_MOUSE) {
        pad_response[0] = 0x12;
        pad_response[1] = 0x5A;
        mouse_bytes(slot, pad_response + 2);
        start_reply(6);
    } else {
        pad_response[0] = 0x63;
        pad_response[1] = 0x5A;
        guncon_bytes(slot, pad_response + 2);
        start_reply(8);
    }
}

static void negcon_command(int slot, uint8_t b) {
    header(0x23, slot);
    pad_response[4] = stick_byte(slot, 0);
    memcpy(pad_response + 5, pad_negcon_analog[slot], 3);
    if (b == 0x42) start_reply(8);
    else refuse(0x23);
}

static void config_command(int slot, uint8_t b, uint8_t led) {
    static const uint8_t zeros[8] = {0xF3, 0x5A, 0, 0, 0, 0, 0, 0};
    uint8_t r[8];
    memcpy(r, zeros, 8);
    const int jog = pad_analog[slot] == SIO_PAD_JOGCON;
    switch (b) {
    case 0x44: case 0x4F: break;
    case 0x45: {
        const uint8_t pad[6] = {0x01, 0x02, led, 0x02, 0x01, 0x00};
        const uint8_t jogcon[6] = {0x01, 0x02, 0x01, 0x01, 0x01, 0x00};
        memcpy(r + 2, jog ? jogcon : pad, 6);
        break;
    }
    case 0x46:
        if (!jog) r[4] = 0x01, r[5] = 0x02, r[7] = 0x0A;
        break;
    case 0x47: r[4] = 0x02; r[6] = 0x01; break;
    case 0x4C:
        if (!jog) r[5] = 0x04;
        break;
    case 0x4D: memcpy(r + 2, pad_rumble_map[slot], 6); break;
    default: refuse(0xFF); return;
    }
    reply8(r);
}

static void legacy_command(int slot, uint8_t b) {
    uint8_t r[8] = {0xF3, 0x5A, 0, 0, 0, 0, 0, 0};
    switch (b) {
    case 0x45: r[2] = 0x03; r[3] = pad_analog[slot] != SIO_PAD_DIGITAL; r[4] = 0x01; r[5] = 0x02; r[6] = 0x01; break;
    case 0x46: r[4] = 0x01; r[5] = 0x02; r[7] = 0x0A; break;
    case 0x47: r[4] = 0x02; r[6] = 0x01; break;
    case 0x4C: r[5] = 0x04; break;
    case 0x4D: break;
    default: refuse(0xFF); return;
    }
    reply8(r);
}

static void command_byte(uint8_t b) {
    pad_current_cmd = b;
    pad_response_idx = 1;
    if (multitap_command(b)) return;
    const int slot = pad_active_logical;
    if (slot > 4 || slot < 0 || !connected(slot)) {
        refuse(0xFF);
        return;
    }
    if (pad_device_kind[slot] != SIO_DEVICE_PAD) {
        device_command(slot, b);
        return;
    }
    if (pad_analog[slot] == SIO_PAD_NEGCON) {
        negcon_command(slot, b);
        return;
    }
    const uint8_t id = pad_id(slot);
    const int type = pad_analog[slot];
    if (b == 0x42) {
        start_reply(pad_report_reply(slot, id));
        return;
    }
    if (!pad_supports_config[slot]) {
        refuse(type != SIO_PAD_DIGITAL || multitap_port_here() ? 0xFF : id);
        return;
    }
    if (b == 0x43) {
        if (g_pad_legacy_cfg || pad_in_config[slot]) {
            uint8_t r[8] = {g_pad_legacy_cfg ? (uint8_t)0xF3 : id, 0x5A, 0, 0, 0, 0, 0, 0};
            reply8(r);
        } else {
            start_reply(pad_report_reply(slot, id));
        }
        return;
    }
    if (g_pad_legacy_cfg) {
        legacy_command(slot, b);
    } else if (pad_in_config[slot]) {
        config_command(slot, b, type != SIO_PAD_DIGITAL);
    } else if ((b >= 0x44 && b <= 0x47) || b == 0x4C || b == 0x4D) {
        refuse(type == SIO_PAD_JOGCON ? 0xFF : id);
    } else {
        refuse(0xFF);
    }
}

/* What a host byte of the data phase does to the slot. */
static void host_byte(int slot, unsigned pos, uint8_t b) {
    const uint8_t cmd = pad_current_cmd;
    const int jog = pad_analog[slot] == SIO_PAD_JOGCON;
    if (cmd == 0x42 && pos >= 2 && pos <= 7 && pad_analog[slot] != SIO_PAD_NEGCON) {
        const uint8_t motor = pad_rumble_map[slot][pos - 2];
        if (motor == 0x00) {
            if (jog) {
                pad_jogcon_motor_command[slot] = b >> 4;
                pad_jogcon_motor_strength[slot] = b & 0x0F;
            } else {
                pad_rumble_small[slot] = b;
            }
        } else if (motor == 0x01) {
            pad_rumble_large[slot] = b;
        }
    }
    if (cmd == 0x4D && pos >= 2 && pos <= 7) pad_rumble_map[slot][pos - 2] = b;
    if (pos != 2 && !(cmd == 0x44 && pos == 3)) return;
    /* Argument rewrites of the configuration replies. */
    if (jog && (g_pad_legacy_cfg || pad_in_config[slot])) {
        if (cmd == 0x46 && b <= 1) {
            static const uint8_t by_arg[2][4] = {{0x01, 0x02, 0x00, 0x0A}, {0x01, 0x01, 0x01, 0x14}};
            memcpy(pad_response + 4, by_arg[b], 4);
        } else if (cmd == 0x47 && b != 0) {
            memset(pad_response + 4, 0, 4);
        } else if (cmd == 0x4C && b == 0) {
            pad_response[5] = 0x04;
        } else if (cmd == 0x4C && b == 1) {
            pad_response[4] = 0x03;
        }
    } else if (!g_pad_legacy_cfg && pad_in_config[slot] && pos == 2 && b != 0) {
        if (cmd == 0x46) {
            static const uint8_t one[5] = {0x00, 0x01, 0x01, 0x01, 0x14};
            if (b == 1) memcpy(pad_response + 3, one, 5);
            else memset(pad_response + 3, 0, 5);
        } else if (cmd == 0x47) {
            memset(pad_response + 3, 0, 5);
        } else if (cmd == 0x4C) {
            static const uint8_t one[5] = {0x00, 0x00, 0x07, 0x00, 0x00};
            if (b == 1) memcpy(pad_response + 3, one, 5);
            else memset(pad_response + 3, 0, 5);
        }
    }
    if (g_pad_legacy_cfg) return;
    if (cmd == 0x43 && pos == 2) pad_in_config[slot] = b == 0x01;
    if (cmd == 0x44 && pad_in_config[slot]) {
        if (pos == 2) {
            pad_commit_type(slot, b == 0x01 ? pad_analog_device[slot] : SIO_PAD_DIGITAL);
            pad_type_req[slot] = REQ_NONE;
        } else if (b == 0x03) {
            analog_mode_locked[slot] = 1;
        } else if (b == 0x02) {
            analog_mode_locked[slot] = 0;
        }
    }
}

static void data_byte(uint8_t b) {
    const unsigned pos = pad_response_idx;
    const uint32_t port = selected_slot;
    if (multitap_port_here() && pad_current_cmd == 0x42 && pad_mtap_addr == 1 && pos == 1) {
        mtap_req_this[port] = b == 0x01;
    }
    const int slot = pad_active_logical > 4 ? (int)port : pad_active_logical;
    if (!bad_slot(slot)) host_byte(slot, pos, b);
    if (pos >= pad_response_len || pos >= SIO_PAD_REPLY_MAX) {
        mtap_finish_42();
        refuse(0xFF);
        return;
    }
    const uint8_t r = pad_response[pos];
    pad_response_idx = (uint8_t)(pos + 1);
    if (pad_response_idx < pad_response_len) {
        sio_reply_ack(r);
    } else {
        sio_reply_no_ack(r);
        mtap_finish_42();
        end_transaction();
    }
}

void pad_process_byte(unsigned byte) {
    const uint8_t b = (uint8_t)byte;
    switch (pad_state) {
    case 0: address_byte(b); break;
    case 1: command_byte(b); break;
    default: data_byte(b); break;
    }
}

/* ---- Host interface ----------------------------------------------------- */

uint32_t sio_set_pad_state_slot(int slot, uint32_t buttons) {
    if (bad_slot(slot)) return 0;
    SioPadHistory* h = &pad_input_history[slot];
    const uint32_t pressed = ~buttons & 0xFFFFu;
    const uint32_t newly = pressed & ~h->last_pressed & 0xFFFFu;
    for (int i = 0; i < 16; ++i) {
        if ((newly >> i) & 1u) h->presses[i]++;
    }
    h->last_pressed = pressed;
    pad_buttons[slot] = (uint16_t)buttons;
    return newly;
}
uint32_t sio_set_pad_state(uint32_t buttons) { return sio_set_pad_state_slot(0, buttons); }
uint32_t sio_get_pad_buttons(void) { return pad_buttons[0]; }
int32_t sio_get_pad_buttons_slot(int slot) { return bad_slot(slot) ? -1 : pad_buttons[slot]; }

void sio_set_pad_sticks(int slot, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    if (bad_slot(slot)) return;
    pad_stick[slot] = (uint32_t)a | ((uint32_t)b << 8) | ((uint32_t)c << 16) | ((uint32_t)d << 24);
}

void sio_get_pad_sticks(int slot, uint8_t out[4]) {
    if (!out) return;
    for (int i = 0; i < 4; ++i) out[i] = bad_slot(slot) ? 0x80 : stick_byte(slot, i);
}

static void count_host_change(int slot, unsigned type) {
    if (slot <= 1 && (type != pad_analog[slot] || pad_type_req[slot] != REQ_NONE)) pad_host_type_generation++;
}

void sio_set_pad_type(int slot, unsigned type, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    if (bad_slot(slot)) return;
    if (seat_forced_digital(slot)) {
        type = SIO_PAD_DIGITAL;
        a = b = c = d = 0x80;
    } else {
        if (type > 3) type = SIO_PAD_DIGITAL;
        if (type == SIO_PAD_JOGCON) pad_supports_config[slot] = 1;
    }
    count_host_change(slot, type);
    pad_commit_type(slot, type);
    pad_type_req[slot] = REQ_NONE;
    sio_set_pad_sticks(slot, a, b, c, d);
}

void sio_set_pad_analog(int slot, int analog, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    if (bad_slot(slot)) return;
    unsigned type = analog ? SIO_PAD_ANALOG : SIO_PAD_DIGITAL;
    if (seat_forced_digital(slot)) {
        type = SIO_PAD_DIGITAL;
        a = b = c = d = 0x80;
    }
    count_host_change(slot, type);
    const unsigned old = pad_analog[slot];
    if (type != old) {
        pad_history_reset(slot);
        jogcon_clear(slot);
        if (old == SIO_PAD_NEGCON) {
            pad_in_config[slot] = 0;
            analog_mode_locked[slot] = 0;
            motors_off(slot);
        }
    }
    if (type == SIO_PAD_ANALOG) pad_analog_device[slot] = SIO_PAD_ANALOG;
    pad_analog[slot] = (uint8_t)type;
    pad_type_req[slot] = REQ_NONE;
    sio_set_pad_sticks(slot, a, b, c, d);
}

void sio_request_pad_type(int slot, unsigned type) {
    if (bad_slot(slot)) return;
    if (seat_forced_digital(slot) || type > 3) type = SIO_PAD_DIGITAL;
    if (type == SIO_PAD_JOGCON) pad_supports_config[slot] = 1;
    if (type == pad_analog[slot]) {
        pad_type_req[slot] = REQ_NONE;
        return;
    }
    if (slot <= 1 && pad_type_req[slot] != type) pad_host_type_generation++;
    pad_type_req[slot] = (uint8_t)type;
}

int sio_toggle_pad_mode(int slot) {
    if (!connected(slot) || !pad_supports_config[slot] || analog_mode_locked[slot] || seat_forced_digital(slot) ||
        pad_analog_device[slot] != SIO_PAD_ANALOG || pad_analog[slot] > SIO_PAD_ANALOG) {
        return 0;
    }
    pad_type_req[slot] = pad_type_req[slot] == REQ_TOGGLE ? REQ_NONE : REQ_TOGGLE;
    if (slot <= 1) pad_host_type_generation++;
    return 1;
}

void sio_reset_dualshock(int slot) {
    if (bad_slot(slot)) return;
    pad_analog_device[slot] = SIO_PAD_ANALOG;
    pad_in_config[slot] = 0;
    analog_mode_locked[slot] = 0;
    motors_off(slot);
    memset(pad_negcon_analog[slot], 0, 3);
    jogcon_clear(slot);
    pad_buttons[slot] = 0xFFFF;
    pad_supports_config[slot] = !seat_forced_digital(slot);
    sio_set_pad_type(slot, SIO_PAD_DIGITAL, 0x80, 0x80, 0x80, 0x80);
}

void sio_set_pad_connected(int slot, int on) {
    if (bad_slot(slot)) return;
    if (connected(slot) != (on != 0)) pad_history_reset(slot);
    if (on) {
        pad_connected |= (uint8_t)(1u << slot);
        return;
    }
    pad_connected &= (uint8_t)~(1u << slot);
    mouse_pressed[slot] = 0;
    mouse_press_cycle[slot][0] = mouse_press_cycle[slot][1] = 0;
    pad_rumble_small[slot] = pad_rumble_large[slot] = 0;
    jogcon_clear(slot);
}

void sio_connect_pad(unsigned slot) {
    if (slot < SIO_PAD_SLOTS) pad_connected |= (uint8_t)(1u << slot);
}
int sio_get_pad_connected(unsigned slot) { return slot < SIO_PAD_SLOTS && connected((int)slot); }

void sio_set_pad_config_capable(int slot, int capable) {
    if (bad_slot(slot)) return;
    if (seat_forced_digital(slot)) capable = 0;
    pad_supports_config[slot] = capable != 0;
    if (!capable) {
        pad_in_config[slot] = 0;
        pad_rumble_small[slot] = pad_rumble_large[slot] = 0;
    }
}

int sio_get_pad_config_capable(int slot) { return bad_slot(slot) ? 0 : pad_supports_config[slot]; }
int sio_get_pad_analog(int slot) { return bad_slot(slot) ? 0 : pad_analog[slot]; }
int sio_get_pad_config_mode(int slot) { return bad_slot(slot) ? 0 : pad_in_config[slot]; }
int sio_get_pad_mode_locked(int slot) { return bad_slot(slot) ? 0 : analog_mode_locked[slot]; }

uint8_t sio_get_pad_rumble(int slot, uint8_t* small_motor, uint8_t* large_motor) {
    const int on = connected(slot);
    const uint8_t s = on ? pad_rumble_small[slot] : 0, l = on ? pad_rumble_large[slot] : 0;
    if (small_motor) *small_motor = s;
    if (large_motor) *large_motor = l;
    return l;
}

uint64_t sio_pad_host_type_generation(void) { return pad_host_type_generation; }

int sio_get_resolved_digital_pad(int slot, SioPadHistory* out) {
    if (!connected(slot) || pad_analog[slot] != SIO_PAD_DIGITAL || !out) return 0;
    *out = pad_input_history[slot];
    return 1;
}

void sio_set_legacy_cfg(int on) {
    g_pad_legacy_cfg = on != 0;
    memset(pad_in_config, 0, sizeof pad_in_config);
}
int sio_get_legacy_cfg(void) { return (int)g_pad_legacy_cfg; }

/* ---- Other controllers ----------------------------------------------------- */

void sio_set_port_device(int slot, int kind) {
    if (bad_slot(slot)) return;
    const uint8_t k = (kind == SIO_DEVICE_MOUSE || kind == SIO_DEVICE_GUNCON) ? (uint8_t)kind : SIO_DEVICE_PAD;
    if (k != pad_device_kind[slot]) {
        mouse_clear(slot);
        guncon_default(slot);
        pad_in_config[slot] = 0;
        analog_mode_locked[slot] = 0;
        pad_type_req[slot] = REQ_NONE;
        motors_off(slot);
    }
    pad_device_kind[slot] = k;
}

int sio_get_port_device(int slot) { return bad_slot(slot) ? 0 : pad_device_kind[slot]; }

static int is_mouse(int slot) { return !bad_slot(slot) && pad_device_kind[slot] == SIO_DEVICE_MOUSE; }

static int16_t clamp_motion(int v) { return (int16_t)(v < -1024 ? -1024 : v > 1024 ? 1024 : v); }

void sio_mouse_add_motion(int slot, int dx, int dy) {
    if (!is_mouse(slot)) return;
    mouse_motion[slot][0] = clamp_motion(mouse_motion[slot][0] + dx);
    mouse_motion[slot][1] = clamp_motion(mouse_motion[slot][1] + dy);
}

void sio_set_mouse_buttons(int slot, int left, int right) {
    if (is_mouse(slot)) mouse_buttons[slot] = (uint8_t)((right ? 2 : 0) + (left ? 1 : 0));
}

void sio_mouse_latch_press(int slot, int left, int right) {
    if (!is_mouse(slot) || !connected(slot)) return;
    const uint64_t now = psx_get_cycle_count();
    if (left) mouse_pressed[slot] |= 1u, mouse_press_cycle[slot][0] = now;
    if (right) mouse_pressed[slot] |= 2u, mouse_press_cycle[slot][1] = now;
}

void sio_mouse_clear_motion(int slot) {
    if (!bad_slot(slot)) mouse_motion[slot][0] = mouse_motion[slot][1] = 0;
}

void sio_mouse_clear_input(int slot) {
    if (!bad_slot(slot)) mouse_clear(slot);
}

void sio_set_guncon_state(int slot, unsigned buttons, unsigned x, int y) {
    if (bad_slot(slot) || pad_device_kind[slot] != SIO_DEVICE_GUNCON) return;
    guncon_data[slot].word = ((buttons | 0x9FF7u) & 0xFFFFu) + ((x & 0xFFFFu) << 16);
    guncon_data[slot].y = (uint16_t)y;
}

void sio_set_pad_negcon(int slot, uint8_t b0, uint8_t b1, uint8_t b2) {
    if (bad_slot(slot)) return;
    pad_negcon_analog[slot][0] = b0;
    pad_negcon_analog[slot][1] = b1;
    pad_negcon_analog[slot][2] = b2;
}

void sio_get_pad_negcon(int slot, uint8_t out[3]) {
    if (!out) return;
    for (int i = 0; i < 3; ++i) out[i] = bad_slot(slot) ? 0 : pad_negcon_analog[slot][i];
}

uint8_t sio_get_pad_jogcon_motor(int slot, uint8_t* command, uint8_t* strength) {
    const int on = connected(slot) && pad_analog[slot] == SIO_PAD_JOGCON;
    const uint8_t c = on ? pad_jogcon_motor_command[slot] : 0, s = on ? pad_jogcon_motor_strength[slot] : 0;
    if (command) *command = c;
    if (strength) *strength = s;
    return s;
}

/* ---- Multitap and port swap ------------------------------------------------ */

static void multitap_clear(void) {
    memset(mtap_req_this, 0, sizeof mtap_req_this);
    memset(mtap_returned, 0, sizeof mtap_returned);
    memset(mtap_next_mode, 0, sizeof mtap_next_mode);
}

void sio_set_multitap(int on) {
    sio_multitap_enabled = on != 0;
    if (!on) multitap_clear();
}
int sio_get_multitap(void) { return (int)sio_multitap_enabled; }
void sio_set_multitap_port(int port) {
    multitap_clear();
    sio_multitap_port = port == 1;
}
int sio_get_multitap_port(void) { return (int)sio_multitap_port; }
void sio_set_multitap_analog(int on) { sio_multitap_analog_hack = on != 0; }
int sio_get_multitap_analog(void) { return (int)sio_multitap_analog_hack; }
void sio_set_pads_swapped(int on) { sio_pads_swapped = on != 0; }
int sio_get_pads_swapped(void) { return (int)sio_pads_swapped; }

/* ---- Netplay ---------------------------------------------------------------- */

void sio_netplay_canonicalize_session_pads(int players) {
    const int n = players < 2 ? 2 : players > 5 ? 5 : players;
    sio_multitap_enabled = n > 2;
    sio_pads_swapped = 0;
    pad_transaction_clear();
    selected_slot = 0;
    pad_active_logical = 0;
    pad_mtap_addr = 1;
    memset(pad_response, 0, sizeof pad_response);
    multitap_clear();
    if (active_device == 1) active_device = 0;
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        if (pad_device_kind[i] != SIO_DEVICE_PAD) {
            pad_device_kind[i] = SIO_DEVICE_PAD;
            mouse_clear(i);
            guncon_default(i);
            pad_in_config[i] = 0;
            pad_type_req[i] = REQ_NONE;
            analog_mode_locked[i] = 0;
            motors_off(i);
        }
        if (i < n) {
            pad_connected |= (uint8_t)(1u << i);
            sio_set_pad_type(i, SIO_PAD_DIGITAL, 0x80, 0x80, 0x80, 0x80);
            pad_input_history[i].last_pressed = 0;
            pad_buttons[i] = 0xFFFF;
            pad_supports_config[i] = !seat_forced_digital(i);
            pad_type_req[i] = REQ_NONE;
            analog_mode_locked[i] = 0;
            pad_in_config[i] = 0;
            pad_analog_device[i] = SIO_PAD_ANALOG;
            motors_off(i);
        } else {
            if (connected(i)) pad_history_reset(i);
            pad_connected &= (uint8_t)~(1u << i);
            pad_rumble_small[i] = pad_rumble_large[i] = 0;
            mouse_pressed[i] = 0;
            mouse_press_cycle[i][0] = mouse_press_cycle[i][1] = 0;
            jogcon_clear(i);
            sio_set_pad_type(i, SIO_PAD_DIGITAL, 0x80, 0x80, 0x80, 0x80);
            pad_type_req[i] = REQ_NONE;
            pad_buttons[i] = 0xFFFF;
            pad_input_history[i].last_pressed = 0;
            pad_in_config[i] = 0;
        }
    }
}
