/* The emulated controllers as the host sees them: five pad slots whose
 * buttons, sticks, type and devices host input, replays, netplay and the
 * debug server set, and whose rumble the host reads back. Slot numbering:
 * without a multitap slot 0 is port 1 and slot 1 port 2 (swapped when the
 * ports are swapped); with a multitap on port 1 its seats A-D are slots 0-3
 * and port 2 is slot 4; with it on port 2 port 1 is slot 0 and the seats are
 * slots 1-4. Setters ignore slots outside 0..4. Emulation thread only. */
#ifndef TAMARIND_SIO_PADS_H
#define TAMARIND_SIO_PADS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIO_PAD_SLOTS 5

/* Pad types (sio_set_pad_type, sio_get_pad_analog). */
enum { SIO_PAD_DIGITAL = 0, SIO_PAD_ANALOG = 1, SIO_PAD_JOGCON = 2, SIO_PAD_NEGCON = 3 };
/* Port device kinds (sio_set_port_device). */
enum { SIO_DEVICE_PAD = 0, SIO_DEVICE_MOUSE = 1, SIO_DEVICE_GUNCON = 3 };

/* Press history of a slot: 72 bytes. */
typedef struct SioPadHistory {
    uint32_t last_pressed;  /* button word inverted, 16 bits */
    uint32_t generation;    /* +1 at every reset, never 0 */
    uint32_t presses[16];   /* released-to-pressed edges per button bit */
} SioPadHistory;

/* Buttons: the console's 16-bit word, active low (a clear bit is pressed).
 * Both return the mask of buttons newly pressed. */
uint32_t sio_set_pad_state(uint32_t buttons);
uint32_t sio_set_pad_state_slot(int slot, uint32_t buttons);
uint32_t sio_get_pad_buttons(void);
int32_t sio_get_pad_buttons_slot(int slot); /* -1 for a bad slot */

/* Stick bytes: a left X, b left Y, c right X, d right Y; 0x80 is centre. */
void sio_set_pad_sticks(int slot, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
void sio_get_pad_sticks(int slot, uint8_t out[4]);

/* Type and mode. */
void sio_set_pad_type(int slot, unsigned type, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
void sio_set_pad_analog(int slot, int analog, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
void sio_request_pad_type(int slot, unsigned type);
int sio_toggle_pad_mode(int slot); /* the host's analog button; 1 when queued or cancelled */
void sio_reset_dualshock(int slot);
void sio_set_pad_connected(int slot, int connected);
void sio_connect_pad(unsigned slot);
int sio_get_pad_connected(unsigned slot);
void sio_set_pad_config_capable(int slot, int capable);
int sio_get_pad_config_capable(int slot);
int sio_get_pad_analog(int slot);
int sio_get_pad_config_mode(int slot);
int sio_get_pad_mode_locked(int slot);
/* Motor values of a connected pad (0 otherwise); returns the large one. */
uint8_t sio_get_pad_rumble(int slot, uint8_t* small_motor, uint8_t* large_motor);
uint64_t sio_pad_host_type_generation(void);
int sio_get_resolved_digital_pad(int slot, SioPadHistory* out);
void sio_set_legacy_cfg(int on);
int sio_get_legacy_cfg(void);

/* Other controllers. */
void sio_set_port_device(int slot, int kind);
int sio_get_port_device(int slot);
void sio_mouse_add_motion(int slot, int dx, int dy);
void sio_set_mouse_buttons(int slot, int left, int right);
void sio_mouse_latch_press(int slot, int left, int right);
void sio_mouse_clear_motion(int slot);
void sio_mouse_clear_input(int slot);
void sio_set_guncon_state(int slot, unsigned buttons, unsigned x, int y);
void sio_set_pad_negcon(int slot, uint8_t b0, uint8_t b1, uint8_t b2);
void sio_get_pad_negcon(int slot, uint8_t out[3]);
uint8_t sio_get_pad_jogcon_motor(int slot, uint8_t* command, uint8_t* strength);

/* Multitap and port swap. */
void sio_set_multitap(int on);
int sio_get_multitap(void);
void sio_set_multitap_port(int port);
int sio_get_multitap_port(void);
void sio_set_multitap_analog(int on);
int sio_get_multitap_analog(void);
void sio_set_pads_swapped(int on);
int sio_get_pads_swapped(void);
int sio_pad_on_multitap(unsigned slot);

/* The slot's 8-byte report and the pad buffer the native BIOS pad service
 * reads (returns its length; 0 for a null buffer or a port above 1). */
void pad_fill_status8(int slot, uint8_t out[8]);
uint32_t sio_read_pad_packet(unsigned port, uint8_t* buf);

/* Puts the controller side into one state on every netplay peer: players
 * (2..5) digital pads, the multitap on for more than two. */
void sio_netplay_canonicalize_session_pads(int players);

#ifdef __cplusplus
}
#endif

#endif
