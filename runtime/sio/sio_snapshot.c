/* The serial port's block in the machine-state image: 790 little-endian
 * bytes without padding, recognised by length (four older, shorter layouts
 * are still read). One field walk serves the writer, the counting sink and
 * the reader; a block is parsed and checked whole into a staging record and
 * only then applied, so a refused block changes nothing. */
#include <string.h>

#include "runtime/core/cycle_freeze.h"
#include "runtime/sio/sio_internal.h"

enum { LAYOUT_559 = 559, LAYOUT_599 = 599, LAYOUT_609 = 609, LAYOUT_619 = 619, LAYOUT_790 = 790 };

typedef struct SnapImage {
    uint8_t tx, rx;
    uint16_t stat, mode, ctrl, baud, s1_mode, s1_ctrl, s1_baud;
    uint8_t pad_analog[SIO_PAD_SLOTS];
    uint8_t pad_connected;
    uint32_t pad_state, selected_slot;
    uint8_t response[SIO_PAD_REPLY_MAX];
    uint8_t response_len, response_idx, cmd;
    uint8_t in_config[SIO_PAD_SLOTS];
    uint16_t type_req[SIO_PAD_SLOTS];
    SioCardSlot live;
    uint32_t mc_slot;
    SioCardSlot saved[2];
    uint32_t active_device;
    uint32_t timing, shift_active;
    uint8_t shift_byte;
    uint32_t shift_remaining, tx_buffered;
    uint8_t tx_buffer;
    uint32_t shift_irq_en, buffer_irq_en, pending_ack, ack_remaining, pending_ack_irq_en;
    uint32_t bus_owner, bus_byte_index, irq_pending, irq_countdown, ack_visible_reads;
    uint8_t irq_source, irq_slot, irq_delay, irq_mc_state;
    uint32_t irq_byte_seq;
    uint8_t rumble_map[SIO_PAD_SLOTS][6];
    uint8_t rumble_small[SIO_PAD_SLOTS], rumble_large[SIO_PAD_SLOTS];
    uint8_t jog_last[SIO_PAD_SLOTS], jog_cmd[SIO_PAD_SLOTS];
    uint8_t locked[SIO_PAD_SLOTS], analog_device[SIO_PAD_SLOTS];
    uint8_t kind[SIO_PAD_SLOTS], mouse_buttons[SIO_PAD_SLOTS];
    uint32_t gun_word[SIO_PAD_SLOTS];
    uint16_t gun_y[SIO_PAD_SLOTS];
    uint8_t mouse_pressed[SIO_PAD_SLOTS];
    uint64_t press_cycle[SIO_PAD_SLOTS][2];
    uint16_t motion[SIO_PAD_SLOTS][2];
} SnapImage;

/* ---- Cursor ------------------------------------------------------------------ */

typedef struct Cursor {
    int reading;
    uint8_t* out;       /* writing: null only counts */
    const uint8_t* in;  /* reading */
    uint64_t pos, end;  /* end: bytes available (reading or a bounded write) */
    int failed;
} Cursor;

/* One little-endian field of n bytes (n <= 8) held in *v. */
static void field(Cursor* c, void* v, unsigned n) {
    if (c->failed) return;
    if (c->pos + n > c->end) {
        c->failed = 1;
        return;
    }
    uint64_t x = 0;
    if (c->reading) {
        for (unsigned i = 0; i < n; ++i) x |= (uint64_t)c->in[c->pos + i] << (8 * i);
        if (n == 1) *(uint8_t*)v = (uint8_t)x;
        else if (n == 2) *(uint16_t*)v = (uint16_t)x;
        else if (n == 4) *(uint32_t*)v = (uint32_t)x;
        else *(uint64_t*)v = x;
    } else {
        if (n == 1) x = *(const uint8_t*)v;
        else if (n == 2) x = *(const uint16_t*)v;
        else if (n == 4) x = *(const uint32_t*)v;
        else x = *(const uint64_t*)v;
        if (c->out) {
            for (unsigned i = 0; i < n; ++i) c->out[c->pos + i] = (uint8_t)(x >> (8 * i));
        }
    }
    c->pos += n;
}

static void bytes(Cursor* c, uint8_t* p, unsigned n) {
    for (unsigned i = 0; i < n; ++i) field(c, p + i, 1);
}
static void u8s(Cursor* c, uint8_t* p) { bytes(c, p, SIO_PAD_SLOTS); }
#define F(c, x) field((c), &(x), sizeof(x))

static void card_record(Cursor* c, SioCardSlot* k) {
    F(c, k->state);
    F(c, k->cmd);
    F(c, k->sector);
    F(c, k->sector_msb);
    F(c, k->sector_lsb);
    bytes(c, k->data, MC_SECTOR_BYTES);
    F(c, k->data_idx);
    F(c, k->checksum);
    F(c, k->flag);
}

/* Reading stops at the end of an older layout. */
static int ends_here(const Cursor* c) { return c->reading && !c->failed && c->pos == c->end; }

/* The block in its field order; returns the layout length it covered. */
static uint32_t walk(Cursor* c, SnapImage* s) {
    F(c, s->tx);
    F(c, s->rx);
    F(c, s->stat);
    F(c, s->mode);
    F(c, s->ctrl);
    F(c, s->baud);
    F(c, s->s1_mode);
    F(c, s->s1_ctrl);
    F(c, s->s1_baud);
    /* pads */
    u8s(c, s->pad_analog);
    F(c, s->pad_connected);
    F(c, s->pad_state);
    F(c, s->selected_slot);
    bytes(c, s->response, 8);
    F(c, s->response_len);
    F(c, s->response_idx);
    F(c, s->cmd);
    u8s(c, s->in_config);
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) F(c, s->type_req[i]);
    /* memory card */
    F(c, s->live.state);
    F(c, s->mc_slot);
    F(c, s->live.cmd);
    F(c, s->live.sector);
    F(c, s->live.sector_msb);
    F(c, s->live.sector_lsb);
    bytes(c, s->live.data, MC_SECTOR_BYTES);
    F(c, s->live.data_idx);
    F(c, s->live.checksum);
    F(c, s->live.flag);
    card_record(c, &s->saved[0]);
    card_record(c, &s->saved[1]);
    F(c, s->active_device);
    /* timing */
    F(c, s->timing);
    F(c, s->shift_active);
    F(c, s->shift_byte);
    F(c, s->shift_remaining);
    F(c, s->tx_buffered);
    F(c, s->tx_buffer);
    F(c, s->shift_irq_en);
    F(c, s->buffer_irq_en);
    F(c, s->pending_ack);
    F(c, s->ack_remaining);
    F(c, s->pending_ack_irq_en);
    F(c, s->bus_owner);
    F(c, s->bus_byte_index);
    F(c, s->irq_pending);
    F(c, s->irq_countdown);
    F(c, s->ack_visible_reads);
    /* peripherals */
    F(c, s->irq_source);
    F(c, s->irq_slot);
    F(c, s->irq_delay);
    F(c, s->irq_mc_state);
    F(c, s->irq_byte_seq);
    if (ends_here(c)) return LAYOUT_559;
    bytes(c, &s->rumble_map[0][0], sizeof s->rumble_map);
    u8s(c, s->rumble_small);
    u8s(c, s->rumble_large);
    if (ends_here(c)) return LAYOUT_599;
    u8s(c, s->jog_last);
    u8s(c, s->jog_cmd);
    if (ends_here(c)) return LAYOUT_609;
    u8s(c, s->locked);
    u8s(c, s->analog_device);
    if (ends_here(c)) return LAYOUT_619;
    u8s(c, s->kind);
    u8s(c, s->mouse_buttons);
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        F(c, s->gun_word[i]);
        F(c, s->gun_y[i]);
    }
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        F(c, s->mouse_pressed[i]);
        F(c, s->press_cycle[i][0]);
        F(c, s->press_cycle[i][1]);
        F(c, s->motion[i][0]);
        F(c, s->motion[i][1]);
    }
    bytes(c, s->response + 8, SIO_PAD_REPLY_MAX - 8);
    return LAYOUT_790;
}

/* ---- Capture and apply -------------------------------------------------------- */

static void capture(SnapImage* s) {
    memset(s, 0, sizeof *s);
    s->tx = sio_tx_data;
    s->rx = sio_rx_data;
    s->stat = sio_stat;
    s->mode = sio_mode;
    s->ctrl = sio_ctrl;
    s->baud = sio_baud;
    s->s1_mode = sio1_mode;
    s->s1_ctrl = sio1_ctrl;
    s->s1_baud = sio1_baud;
    memcpy(s->pad_analog, pad_analog, SIO_PAD_SLOTS);
    s->pad_connected = pad_connected;
    s->pad_state = pad_state;
    s->selected_slot = selected_slot;
    memcpy(s->response, pad_response, SIO_PAD_REPLY_MAX);
    s->response_len = pad_response_len;
    s->response_idx = pad_response_idx;
    s->cmd = pad_current_cmd;
    memcpy(s->in_config, pad_in_config, SIO_PAD_SLOTS);
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) s->type_req[i] = (uint16_t)(int16_t)(int8_t)pad_type_req[i];
    mc_live_store(&s->live);
    s->mc_slot = (uint32_t)mc_slot;
    s->saved[0] = mc_slots[0];
    s->saved[1] = mc_slots[1];
    s->active_device = (uint32_t)active_device;
    s->timing = g_sio_timing_active;
    s->shift_active = sio_shift_active;
    s->shift_byte = sio_shift_byte;
    s->shift_remaining = (uint32_t)sio_shift_remaining;
    s->tx_buffered = sio_tx_buffered;
    s->tx_buffer = sio_tx_buffer;
    s->shift_irq_en = sio_shift_ack_irq_en;
    s->buffer_irq_en = sio_tx_buffer_ack_irq_en;
    s->pending_ack = sio_pending_ack;
    s->ack_remaining = (uint32_t)sio_ack_remaining;
    s->pending_ack_irq_en = sio_pending_ack_irq_en;
    s->bus_owner = sio_bus_owner;
    s->bus_byte_index = sio_bus_byte_index;
    s->irq_pending = sio_irq_pending;
    s->irq_countdown = (uint32_t)sio_irq_countdown;
    s->ack_visible_reads = (uint32_t)sio_ack_visible_reads;
    s->irq_source = sio_irq_pending_source;
    s->irq_slot = sio_irq_pending_slot;
    s->irq_delay = sio_irq_pending_delay;
    s->irq_mc_state = sio_irq_pending_mc_state;
    s->irq_byte_seq = sio_irq_pending_byte_seq;
    memcpy(s->rumble_map, pad_rumble_map, sizeof s->rumble_map);
    memcpy(s->rumble_small, pad_rumble_small, SIO_PAD_SLOTS);
    memcpy(s->rumble_large, pad_rumble_large, SIO_PAD_SLOTS);
    memcpy(s->jog_last, pad_jogcon_last_steering, SIO_PAD_SLOTS);
    memcpy(s->jog_cmd, pad_jogcon_motor_command, SIO_PAD_SLOTS);
    memcpy(s->locked, analog_mode_locked, SIO_PAD_SLOTS);
    memcpy(s->analog_device, pad_analog_device, SIO_PAD_SLOTS);
    memcpy(s->kind, pad_device_kind, SIO_PAD_SLOTS);
    memcpy(s->mouse_buttons, mouse_buttons, SIO_PAD_SLOTS);
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        s->gun_word[i] = guncon_data[i].word;
        s->gun_y[i] = guncon_data[i].y;
        s->mouse_pressed[i] = mouse_pressed[i];
        s->press_cycle[i][0] = mouse_press_cycle[i][0];
        s->press_cycle[i][1] = mouse_press_cycle[i][1];
        s->motion[i][0] = (uint16_t)mouse_motion[i][0];
        s->motion[i][1] = (uint16_t)mouse_motion[i][1];
    }
}

static int32_t derive_active_logical(uint32_t port) {
    if (port > 1) return -1;
    if (!sio_multitap_enabled) return (int32_t)(sio_pads_swapped ? port ^ 1u : port);
    if (port == sio_multitap_port) return (int32_t)port;
    return sio_multitap_port ? 0 : 4;
}

static void apply(const SnapImage* s, uint32_t layout) {
    if (!g_psx_render_pass_active) {
        for (int i = 0; i < SIO_PAD_SLOTS; ++i) pad_history_reset(i);
    }
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        mouse_buttons[i] = mouse_pressed[i] = 0;
        mouse_press_cycle[i][0] = mouse_press_cycle[i][1] = 0;
        mouse_motion[i][0] = mouse_motion[i][1] = 0;
        guncon_data[i].word = 0x0001FFFFu;
        guncon_data[i].y = 0x000Au;
    }
    sio_tx_data = s->tx;
    sio_rx_data = s->rx;
    sio_stat = s->stat;
    sio_mode = s->mode;
    sio_ctrl = s->ctrl;
    sio_baud = s->baud;
    sio1_mode = s->s1_mode;
    sio1_ctrl = s->s1_ctrl;
    sio1_baud = s->s1_baud;
    memcpy(pad_analog, s->pad_analog, SIO_PAD_SLOTS);
    pad_connected = s->pad_connected;
    pad_state = s->pad_state;
    selected_slot = s->selected_slot;
    pad_active_logical = derive_active_logical(s->selected_slot);
    memcpy(pad_response, s->response, layout == LAYOUT_790 ? SIO_PAD_REPLY_MAX : 8);
    pad_response_len = s->response_len;
    pad_response_idx = s->response_idx;
    pad_current_cmd = s->cmd;
    if (pad_response_len > SIO_PAD_REPLY_MAX || (layout != LAYOUT_790 && pad_response_len > 8)) {
        pad_transaction_clear();
    }
    memcpy(pad_in_config, s->in_config, SIO_PAD_SLOTS);
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) pad_type_req[i] = (uint8_t)s->type_req[i];
    mc_slot = (int32_t)s->mc_slot;
    mc_live_load(&s->live);
    mc_slots[0] = s->saved[0];
    mc_slots[1] = s->saved[1];
    active_device = (int32_t)s->active_device;
    g_sio_timing_active = s->timing;
    sio_shift_active = s->shift_active;
    sio_shift_byte = s->shift_byte;
    sio_shift_remaining = (int32_t)s->shift_remaining;
    sio_tx_buffered = s->tx_buffered;
    sio_tx_buffer = s->tx_buffer;
    sio_shift_ack_irq_en = s->shift_irq_en;
    sio_tx_buffer_ack_irq_en = s->buffer_irq_en;
    sio_pending_ack = s->pending_ack;
    sio_ack_remaining = (int32_t)s->ack_remaining;
    sio_pending_ack_irq_en = s->pending_ack_irq_en;
    sio_bus_owner = s->bus_owner;
    sio_bus_byte_index = s->bus_byte_index;
    sio_irq_pending = s->irq_pending;
    sio_irq_countdown = (int32_t)s->irq_countdown;
    sio_ack_visible_reads = (int32_t)s->ack_visible_reads;
    sio_irq_pending_source = s->irq_source;
    sio_irq_pending_slot = s->irq_slot;
    sio_irq_pending_delay = s->irq_delay;
    sio_irq_pending_mc_state = s->irq_mc_state;
    sio_irq_pending_byte_seq = s->irq_byte_seq;
    sio_trace_seq = s->irq_byte_seq;

    /* What older layouts did not keep takes the values a pad had then. */
    if (layout == LAYOUT_559) {
        for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
            static const uint8_t standard_map[6] = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
            memcpy(pad_rumble_map[i], standard_map, 6);
            pad_rumble_small[i] = pad_rumble_large[i] = 0;
        }
    } else {
        memcpy(pad_rumble_map, s->rumble_map, sizeof pad_rumble_map);
        memcpy(pad_rumble_small, s->rumble_small, SIO_PAD_SLOTS);
        memcpy(pad_rumble_large, s->rumble_large, SIO_PAD_SLOTS);
    }
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        /* The strength is not in the block; the layouts that kept no
         * JogCon state at all start it from 0. */
        if (layout < LAYOUT_609) pad_jogcon_motor_strength[i] = 0;
        pad_jogcon_last_steering[i] = layout >= LAYOUT_609 ? (int8_t)s->jog_last[i] : 0;
        pad_jogcon_motor_command[i] = layout >= LAYOUT_609 ? s->jog_cmd[i] : 0;
        if (layout >= LAYOUT_619) {
            analog_mode_locked[i] = s->locked[i] != 0;
            pad_analog_device[i] = s->analog_device[i] == SIO_PAD_JOGCON ? SIO_PAD_JOGCON : SIO_PAD_ANALOG;
        } else {
            analog_mode_locked[i] = 0;
            pad_analog_device[i] = pad_analog[i] == SIO_PAD_JOGCON ? SIO_PAD_JOGCON : SIO_PAD_ANALOG;
        }
    }
    if (layout < LAYOUT_790) return;
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        const uint8_t k = s->kind[i];
        pad_device_kind[i] = (k == SIO_DEVICE_MOUSE || k == SIO_DEVICE_GUNCON) ? k : SIO_DEVICE_PAD;
        mouse_buttons[i] = s->mouse_buttons[i];
        guncon_data[i].word = s->gun_word[i];
        guncon_data[i].y = s->gun_y[i];
        mouse_pressed[i] = s->mouse_pressed[i];
        mouse_press_cycle[i][0] = s->press_cycle[i][0];
        mouse_press_cycle[i][1] = s->press_cycle[i][1];
        mouse_motion[i][0] = (int16_t)s->motion[i][0];
        mouse_motion[i][1] = (int16_t)s->motion[i][1];
    }
}

/* ---- Validation ----------------------------------------------------------------- */

static const char* s_last_error;

static int is_layout_length(uint32_t len) {
    return len == LAYOUT_559 || len == LAYOUT_599 || len == LAYOUT_609 || len == LAYOUT_619 || len == LAYOUT_790;
}

static int flag_ok(uint32_t v) { return v <= 1; }

static const char* check_card(const SioCardSlot* k) {
    if (k->state > 22) return "card protocol state out of range";
    if ((uint32_t)k->data_idx > MC_SECTOR_BYTES) return "card data index outside the sector";
    return 0;
}

/* Every field that steers the running machine must be one it can produce:
 * an index into a buffer, a state of a state machine, a flag. */
static const char* check(const SnapImage* s) {
    const char* why;
    if ((why = check_card(&s->live)) || (why = check_card(&s->saved[0])) || (why = check_card(&s->saved[1]))) {
        return why;
    }
    if (s->mc_slot > 1) return "card port out of range";
    if (s->active_device > 2) return "selected device out of range";
    if (s->selected_slot > 1) return "port out of range";
    if (s->pad_state > 2) return "controller transaction state out of range";
    if (s->response_idx > SIO_PAD_REPLY_MAX) return "controller reply position past the reply buffer";
    for (int i = 0; i < SIO_PAD_SLOTS; ++i) {
        if (s->pad_analog[i] > SIO_PAD_NEGCON) return "pad type out of range";
        const uint8_t req = (uint8_t)s->type_req[i];
        if (req > SIO_PAD_NEGCON && req < 0xFE) return "queued pad type out of range";
        if (s->in_config[i] > 1) return "configuration mode flag not 0 or 1";
    }
    if (!flag_ok(s->timing) || !flag_ok(s->shift_active) || !flag_ok(s->tx_buffered) || !flag_ok(s->pending_ack) ||
        !flag_ok(s->irq_pending) || !flag_ok(s->shift_irq_en) || !flag_ok(s->buffer_irq_en) ||
        !flag_ok(s->pending_ack_irq_en)) {
        return "pipeline flag not 0 or 1";
    }
    if (s->bus_owner > 3) return "bus owner out of range";
    return 0;
}

static int parse(const uint8_t* buf, uint32_t len, SnapImage* s, uint32_t* layout) {
    s_last_error = 0;
    if (!buf || !is_layout_length(len)) {
        s_last_error = "length is not a serial-port block length";
        return 0;
    }
    memset(s, 0, sizeof *s);
    Cursor c = {1, 0, buf, 0, len, 0};
    *layout = walk(&c, s);
    if (c.failed || c.pos != len) {
        s_last_error = "block does not end where its layout does";
        return 0;
    }
    s_last_error = check(s);
    return s_last_error == 0;
}

/* ---- Interface -------------------------------------------------------------------- */

uint32_t sio_snapshot_bytes(void) {
    SnapImage s;
    capture(&s);
    Cursor c = {0, 0, 0, 0, UINT64_MAX, 0};
    walk(&c, &s);
    return (uint32_t)c.pos;
}

void sio_snapshot_write(uint8_t* buf) {
    if (!buf) return;
    SnapImage s;
    capture(&s);
    Cursor c = {0, buf, 0, 0, LAYOUT_790, 0};
    walk(&c, &s);
}

int sio_snapshot_validate(const uint8_t* buf, uint32_t len) {
    SnapImage s;
    uint32_t layout;
    return parse(buf, len, &s, &layout);
}

int sio_snapshot_read(const uint8_t* buf, uint32_t len) {
    SnapImage s;
    uint32_t layout;
    if (!parse(buf, len, &s, &layout)) return 0;
    apply(&s, layout);
    return 1;
}

int sio_snapshot_card_transfer_active(const uint8_t* buf, uint32_t len) {
    SnapImage s;
    uint32_t layout;
    if (!parse(buf, len, &s, &layout)) return 0;
    return s.live.state != 0 || s.saved[0].state != 0 || s.saved[1].state != 0;
}

const char* sio_snapshot_last_error(void) { return s_last_error; }

void sio_snapshot_section_ends(uint32_t out[5]) {
    out[0] = 16;
    out[1] = 56;
    out[2] = 493;
    out[3] = 551;
    out[4] = LAYOUT_790;
}
