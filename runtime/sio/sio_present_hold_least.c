/* Smallest form of the serial port's present hold: no memory-card transfer
 * ever asks the host to wait with a present. */
int sio_hold_present_for_card(void) { return 0; }
