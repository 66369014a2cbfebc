/* The serial port (SIO0): registers, the byte pipeline with the console's
 * byte time and ACK delay, the choice of the device that answers, and the
 * second port's storage registers. The device byte protocols are in
 * sio_pad.c and sio_card.c. */
#include <string.h>

#include "psx_irq.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio_internal.h"

uint8_t sio_tx_data, sio_rx_data = 0xFF;
uint16_t sio_stat = 5, sio_mode, sio_ctrl, sio_baud, sio1_mode, sio1_ctrl, sio1_baud;
uint32_t sio_shift_active;
uint8_t sio_shift_byte;
int32_t sio_shift_remaining;
uint32_t sio_shift_ack_irq_en;
uint32_t sio_tx_buffered;
uint8_t sio_tx_buffer;
uint32_t sio_tx_buffer_ack_irq_en;
uint32_t sio_pending_ack;
int32_t sio_ack_remaining;
uint32_t sio_pending_ack_irq_en;
int32_t sio_ack_visible_reads;
uint32_t g_sio_timing_active;
uint32_t sio_bus_owner, sio_bus_byte_index;
uint8_t sio_irq_pending_source, sio_irq_pending_slot, sio_irq_pending_delay, sio_irq_pending_mc_state;
uint32_t sio_irq_pending_byte_seq;
int32_t active_device;
uint32_t selected_slot;
uint32_t sio_irq_pending;
int32_t sio_irq_countdown;

static uint32_t sio_debug_poll_counter;
static SioContextHooks s_hooks;
/* PSX_SIO_PAD_SYNC_RX, read on the first enabled TX write: -1 not read yet. */
static int s_pad_sync_rx = -1;
/* The status value the guest last read, -1 before the first read. */
static int32_t s_last_stat_read = -1;

/* ---- Guest context ------------------------------------------------------ */

void sio_set_context_hooks(const SioContextHooks* hooks) {
    if (hooks) s_hooks = *hooks;
    else memset(&s_hooks, 0, sizeof s_hooks);
}
uint32_t sio_ctx_current_func(void) { return s_hooks.current_func ? s_hooks.current_func() : 0; }
uint32_t sio_ctx_last_store_pc(void) { return s_hooks.last_store_pc ? s_hooks.last_store_pc() : 0; }
void sio_ctx_event(int kind, uint32_t detail, uint32_t value) {
    if (s_hooks.event) s_hooks.event(kind, detail, value);
}

/* The port's trace events go to the machine core's starvation trace with the
 * control register: 1 TX write, 2 RX read, 3 a status value other than the
 * last one read, 4 control, 5 mode and 6 baud writes, 7 shift started,
 * 8 byte buffered, 9 byte dropped, 10 shift completed, 11 ACK visible,
 * 12 select rising, 13 select falling, 14 reset. */
enum {
    SIO_EV_TX = 1, SIO_EV_RX, SIO_EV_STAT, SIO_EV_CTRL, SIO_EV_MODE, SIO_EV_BAUD, SIO_EV_SHIFT, SIO_EV_BUFFERED,
    SIO_EV_DROPPED, SIO_EV_SHIFT_DONE, SIO_EV_ACK, SIO_EV_SELECT_RISING, SIO_EV_SELECT_FALLING, SIO_EV_RESET
};
static void trace_event(uint8_t kind, uint8_t byte, uint8_t aux) { starvation_ring_record(kind, byte, aux, sio_ctrl); }

static int pad_sync_rx(void) {
    if (s_pad_sync_rx < 0) {
        const char* v = psx_switch(PSX_SW_SIO_PAD_SYNC_RX);
        s_pad_sync_rx = v && v[0] == '1';
    }
    return s_pad_sync_rx;
}

/* ---- Pipeline helpers --------------------------------------------------- */

static void pipeline_empty(void) {
    sio_shift_active = 0;
    sio_shift_remaining = 0;
    sio_shift_ack_irq_en = 0;
    sio_tx_buffered = 0;
    sio_tx_buffer_ack_irq_en = 0;
    sio_pending_ack = 0;
    sio_ack_remaining = 0;
    sio_pending_ack_irq_en = 0;
}

static int in_flight(void) { return sio_shift_active || sio_pending_ack || sio_tx_buffered; }

static void bus_reset(void) {
    sio_bus_owner = 0;
    sio_bus_byte_index = 0;
}

static void set_attribution(uint8_t source) {
    sio_irq_pending_source = source;
    sio_irq_pending_slot = (uint8_t)selected_slot;
    sio_irq_pending_delay = SIO_ACK_CYCLES;
    sio_irq_pending_mc_state = (uint8_t)mc_state;
    sio_irq_pending_byte_seq = sio_trace_seq - 1u;
}

static void raise_irq(int note) {
    uint32_t before = i_stat;
    psx_irq_raise(7, note);
    sio_ctx_event(10, 28, (uint32_t)note);
    sio_irq_record(before);
}

static void deferred_fire(void) {
    sio_irq_pending = 0;
    sio_ack_visible_reads = 2;
    if (sio_stat & SIO_STAT_IRQ) {
        sio_stat |= 0x85u;
    } else {
        sio_stat |= 0x285u;
        raise_irq(1);
    }
}

static void countdown_step(void) {
    if (sio_irq_pending && sio_irq_countdown > 0 && --sio_irq_countdown == 0) deferred_fire();
}

static void access_bookkeeping(void) {
    if ((++sio_debug_poll_counter & 0x3FFu) == 0 && s_hooks.debug_poll) s_hooks.debug_poll();
}

/* ---- Byte exchange -------------------------------------------------------- */

static void nobody_answers(void) {
    sio_rx_data = 0xFF;
    sio_stat |= 5u;
}

static void start_controller(uint8_t address) {
    mc_save_live();
    active_device = 1;
    pad_process_byte(address);
}

/* The multitap's seats B-D are addressed by 0x02..0x04 on its port. */
static int multitap_seat_address(uint8_t b) {
    return b >= 0x02 && b <= 0x04 && sio_multitap_enabled && selected_slot == sio_multitap_port;
}

void sio_process_byte(unsigned byte) {
    const uint8_t b = (uint8_t)byte;
    const uint8_t mc_before = (uint8_t)mc_state;
    const int32_t device_before = active_device;
    const uint32_t aborts_before = mc_abort_count();
    switch (active_device) {
    case 0:
        selected_slot = (sio_ctrl & SIO_CTRL_PORT) ? 1u : 0u;
        if (b == 0x01 || multitap_seat_address(b)) {
            start_controller(b);
            break;
        }
        mc_load_slot((int)selected_slot);
        if (b == 0x81) {
            mc_card_select();
        } else if (mc_state != 0 && mc_slot == (int32_t)selected_slot) {
            mc_continue(b);
        } else {
            mc_refuse_other_port();
            nobody_answers();
        }
        break;
    case 1:
        pad_process_byte(b);
        break;
    default:
        if (mc_state != 0) {
            mc_continue(b);
        } else if (b == 0x81) {
            mc_next_command(b);
        } else {
            active_device = 0;
            selected_slot = (sio_ctrl & SIO_CTRL_PORT) ? 1u : 0u;
            if (b == 0x01 || multitap_seat_address(b)) start_controller(b);
            else nobody_answers();
        }
        break;
    }
    sio_trace_record(b, mc_before, device_before, mc_abort_count() != aborts_before);
}

/* ---- Pipeline walk ------------------------------------------------------ */

static void shift_complete(void) {
    trace_event(SIO_EV_SHIFT_DONE, sio_shift_byte, (uint8_t)active_device);
    if (sio_shift_byte == 0x01 && mc_state >= 10 && mc_state <= 12) s_pace_pad_byte_processed_in_card_data++;
    sio_process_byte(sio_shift_byte);
    s_pace_shift_completes++;
    sio_shift_active = 0;
    set_attribution(active_device == 2 ? 1 : 2);
    if (sio_stat & SIO_STAT_ACK) {
        sio_pending_ack = 1;
        sio_ack_remaining = SIO_ACK_CYCLES;
        sio_pending_ack_irq_en = sio_shift_ack_irq_en;
    }
    sio_stat &= (uint16_t)~SIO_STAT_ACK;
    if (sio_tx_buffered) {
        sio_shift_active = 1;
        sio_shift_byte = sio_tx_buffer;
        sio_shift_remaining = SIO_BYTE_CYCLES;
        sio_shift_ack_irq_en = sio_tx_buffer_ack_irq_en;
        sio_tx_buffered = 0;
        trace_event(SIO_EV_SHIFT, sio_shift_byte, (uint8_t)sio_shift_ack_irq_en);
        sio_stat |= 6u;
        sio_bus_byte_index++;
        s_pace_tx_buffer_promoted++;
        if (sio_bus_owner == 1) s_pace_tx_buffer_promoted_during_card++;
    } else {
        sio_stat |= 7u;
        if (!sio_pending_ack) g_sio_timing_active = 0;
    }
}

static void ack_due(void) {
    sio_pending_ack = 0;
    sio_stat |= SIO_STAT_ACK;
    sio_ack_visible_reads = 2;
    trace_event(SIO_EV_ACK, sio_rx_data, (uint8_t)sio_pending_ack_irq_en);
    if (sio_pending_ack_irq_en || (sio_ctrl & SIO_CTRL_ACK_IRQ)) {
        sio_pending_ack_irq_en = 0;
        if (!(sio_stat & SIO_STAT_IRQ)) {
            sio_stat |= SIO_STAT_IRQ;
            if (mc_card_handoff_is_armed() && (sio_irq_pending_source == 1 || active_device == 2)) {
                card_handoff_push(5, 0);
            }
            raise_irq(0);
            s_pace_ack_fires++;
        }
    }
    if (!in_flight()) g_sio_timing_active = 0;
}

void sio_pace_walk(int32_t budget) {
    int64_t left = budget > 0 ? budget : 0;
    while (sio_shift_active || sio_pending_ack) {
        int64_t ts = sio_shift_active ? sio_shift_remaining : INT64_MAX;
        int64_t ta = sio_pending_ack ? sio_ack_remaining : INT64_MAX;
        int64_t due = ts <= ta ? ts : ta;
        if (due < 0) due = 0;
        if (due > left) {
            if (sio_shift_active) sio_shift_remaining -= (int32_t)left;
            if (sio_pending_ack) sio_ack_remaining -= (int32_t)left;
            return;
        }
        left -= due;
        if (sio_shift_active) sio_shift_remaining -= (int32_t)due;
        if (sio_pending_ack) sio_ack_remaining -= (int32_t)due;
        if (ts <= ta) shift_complete();
        else ack_due();
    }
}

void sio_advance(uint32_t n) {
    if (n == 0) return;
    s_sio_advance_called++;
    if (!g_sio_timing_active) return;
    s_sio_advance_with_work++;
    sio_pace_walk(n > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)n);
}

void sio_tick(uint32_t cycles) {
    if ((int32_t)cycles > 0) sio_pace_walk((int32_t)cycles);
    countdown_step();
}

void sio_tick_quantum(void) { sio_tick(64); }

uint32_t sio_cycles_to_irq(uint32_t mask) {
    if (!(mask & 0x80u)) return 0xFFFFFFFFu;
    uint32_t best = 0xFFFFFFFFu;
    if (sio_irq_pending && sio_irq_countdown > 0) best = (uint32_t)sio_irq_countdown;
    if (g_sio_timing_active) {
        if (sio_pending_ack && sio_ack_remaining > 0 && (uint32_t)sio_ack_remaining < best) {
            best = (uint32_t)sio_ack_remaining;
        }
        if (sio_shift_active && sio_shift_remaining > 0 && (uint32_t)sio_shift_remaining < best) {
            best = (uint32_t)sio_shift_remaining;
        }
    }
    return best;
}

/* ---- Register writes ---------------------------------------------------- */

static void tx_write(uint8_t b) {
    sio_tx_writes++;
    sio_tx_data = b;
    sio_last_ctrl_on_tx = sio_ctrl;
    mc_card_handoff_on_tx(b);
    trace_event(SIO_EV_TX, b, (uint8_t)sio_bus_byte_index);
    if (!(sio_ctrl & SIO_CTRL_TX_ENABLE)) {
        sio_tx_gated++;
        return;
    }
    if (pad_sync_rx() && active_device != 2 && (active_device == 1 || sio_bus_owner == 2 || b == 0x01)) {
        /* Synchronous controller mode: the answer is there at once, the ACK
         * follows a whole byte time later. */
        const uint16_t stat_before = sio_stat;
        sio_bus_byte_index++;
        pipeline_empty();
        sio_bus_owner = 2;
        g_sio_timing_active = 0;
        sio_process_byte(b);
        int armed = 0;
        if ((sio_stat & SIO_STAT_ACK) && (sio_ctrl & SIO_CTRL_ACK_IRQ)) {
            sio_stat &= (uint16_t)~0x85u;
            sio_pending_ack = 1;
            sio_ack_remaining = SIO_SYNC_ACK_CYCLES;
            sio_pending_ack_irq_en = 1;
            g_sio_timing_active = 1;
            sio_ctx_event(9, 28, SIO_SYNC_ACK_CYCLES);
            set_attribution(2);
            armed = 1;
        } else {
            sio_stat |= 5u;
        }
        sio_arm_audit(active_device, stat_before, armed);
        return;
    }
    if (sio_bus_byte_index == 0) sio_bus_owner = b == 0x81 ? 1u : b == 0x01 ? 2u : 3u;
    sio_bus_byte_index++;
    const uint32_t irq_en = (sio_ctrl & SIO_CTRL_ACK_IRQ) ? 1u : 0u;
    if (!sio_shift_active) {
        sio_stat &= (uint16_t)~5u;
        sio_shift_active = 1;
        sio_shift_byte = b;
        sio_shift_remaining = SIO_BYTE_CYCLES;
        sio_shift_ack_irq_en = irq_en;
        g_sio_timing_active = 1;
        trace_event(SIO_EV_SHIFT, b, (uint8_t)irq_en);
    } else if (sio_tx_buffered) {
        s_pace_tx_writes_dropped_busy++;
        trace_event(SIO_EV_DROPPED, b, sio_tx_buffer);
    } else {
        sio_stat &= (uint16_t)~4u;
        sio_tx_buffered = 1;
        sio_tx_buffer = b;
        sio_tx_buffer_ack_irq_en = irq_en;
        s_pace_tx_writes_buffered++;
        trace_event(SIO_EV_BUFFERED, b, sio_shift_byte);
    }
}

static void port_reset(void) {
    mc_port_reset();
    sio_stat = 5;
    sio_mode = sio_ctrl = sio_baud = 0;
    pad_transaction_clear();
    active_device = 0;
    sio_irq_pending = 0;
    sio_ack_visible_reads = 0;
    pipeline_empty();
    bus_reset();
    g_sio_timing_active = 0;
}

/* TX enable dropped while a byte was in flight: the byte and its ACK are
 * lost. */
static void drop_in_flight(int end_bus) {
    pipeline_empty();
    sio_stat |= 5u;
    g_sio_timing_active = 0;
    if (end_bus) bus_reset();
}

static void ctrl_write(uint16_t v) {
    const uint16_t old = sio_ctrl;
    sio_ctrl = v;
    trace_event(SIO_EV_CTRL, (uint8_t)v, (uint8_t)old);
    if (v & SIO_CTRL_ACK) {
        sio_stat &= 0xFD7Fu;
        sio_ack_visible_reads = 0;
    }
    if (v & SIO_CTRL_RESET) {
        port_reset();
        trace_event(SIO_EV_RESET, (uint8_t)v, (uint8_t)(v >> 8));
        return;
    }
    const int was_selected = (old & SIO_CTRL_SELECT) != 0;
    const int selected = (v & SIO_CTRL_SELECT) != 0;
    const int tx_gated_off = (old & SIO_CTRL_TX_ENABLE) && !(v & SIO_CTRL_TX_ENABLE) && in_flight();
    if (was_selected) {
        if (tx_gated_off) drop_in_flight(!selected);
        if (selected) return;
        /* Select falling: every device transaction ends. */
        trace_event(SIO_EV_SELECT_FALLING, (uint8_t)v, (uint8_t)active_device);
        mc_select_falling(active_device == 2);
        sio_stat |= 5u;
        pad_transaction_clear();
        active_device = 0;
        pipeline_empty();
        bus_reset();
        g_sio_timing_active = 0;
    } else {
        if (selected) {
            trace_event(SIO_EV_SELECT_RISING, (uint8_t)v, (uint8_t)active_device);
            bus_reset();
        }
        if (tx_gated_off) drop_in_flight(!selected);
    }
}

uint32_t sio_read(uint32_t address) {
    access_bookkeeping();
    countdown_step();
    switch (address) {
    case 0x1F801040u: {
        const uint8_t v = sio_rx_data;
        sio_stat &= (uint16_t)~SIO_STAT_RX_READY;
        trace_event(SIO_EV_RX, v, (uint8_t)active_device);
        if (active_device == 2 && mc_state >= 10 && mc_state <= 12) {
            card_data_writes_arm(v, (uint16_t)mc_state, (uint8_t)mc_data_idx, (uint8_t)mc_slot);
        }
        return v;
    }
    case 0x1F801044u: {
        const uint16_t v = sio_stat;
        if ((int32_t)v != s_last_stat_read) {
            s_last_stat_read = v;
            trace_event(SIO_EV_STAT, (uint8_t)v, (uint8_t)(v >> 8));
        }
        if (sio_ack_visible_reads > 0 && --sio_ack_visible_reads == 0) sio_stat &= (uint16_t)~SIO_STAT_ACK;
        return v;
    }
    default: return sio_read_register(address);
    }
}

void sio_write(uint32_t address, uint32_t value) {
    access_bookkeeping();
    const uint16_t v = (uint16_t)value;
    switch (address) {
    case 0x1F801040u: tx_write((uint8_t)value); break;
    case 0x1F801048u:
        sio_mode = v;
        trace_event(SIO_EV_MODE, (uint8_t)v, (uint8_t)(v >> 8));
        break;
    case 0x1F80104Au: ctrl_write(v); break;
    case 0x1F80104Eu:
        sio_baud = v;
        trace_event(SIO_EV_BAUD, (uint8_t)v, (uint8_t)(v >> 8));
        break;
    case 0x1F801058u: sio1_mode = v; break;
    case 0x1F80105Au: sio1_ctrl = v & 0xFFAFu; break;
    case 0x1F80105Eu: sio1_baud = v; break;
    default: break;
    }
    countdown_step();
}

uint32_t sio_read_register(uint32_t address) {
    switch (address) {
    case 0x1F801040u: return sio_rx_data;
    case 0x1F801044u: return sio_stat;
    case 0x1F801048u: return sio_mode;
    case 0x1F80104Au: return sio_ctrl;
    case 0x1F80104Eu: return sio_baud;
    case 0x1F801058u: return sio1_mode;
    case 0x1F80105Au: return sio1_ctrl;
    case 0x1F80105Eu: return sio1_baud;
    default: return 0;
    }
}

uint16_t sio_peek_stat(void) { return sio_stat; }
uint16_t sio_peek_ctrl(void) { return sio_ctrl; }
uint8_t sio_peek_rx_data(void) { return sio_rx_data; }
int32_t sio_peek_ack_visible_reads(void) { return sio_ack_visible_reads; }

/* ---- Lifecycle ------------------------------------------------------------ */

int sio_init(void) {
    sio_tx_data = 0;
    sio_rx_data = 0xFF;
    sio_mode = sio_ctrl = sio_baud = 0;
    sio1_mode = sio1_ctrl = sio1_baud = 0;
    sio_stat = 5;
    pad_transaction_clear();
    pad_power_on();
    mc_power_on();
    active_device = 0;
    selected_slot = 0;
    sio_irq_pending = 0;
    sio_irq_countdown = 0;
    sio_ack_visible_reads = 0;
    pipeline_empty();
    bus_reset();
    g_sio_timing_active = 0;
    return 0;
}

void sio_reset_all(void) {
    pad_settings_reset();
    sio_diag_reset();
    mc_diag_reset();
    card_read_summary_reset();
    card_data_writes_reset();
    sio_debug_poll_counter = 0;
    s_pad_sync_rx = -1;
    s_last_stat_read = -1;
    sio_irq_pending_source = sio_irq_pending_slot = sio_irq_pending_delay = sio_irq_pending_mc_state = 0;
    sio_irq_pending_byte_seq = 0;
    sio_init();
}
