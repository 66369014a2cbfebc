/* The serial port driven register by register, as a game's own pad and card
 * drivers do: a pad poll on port 1, then a sector of memory card 1 written
 * and read back with the card protocol. Every byte waits on the port's
 * status: RX ready for the answer, then the acknowledge interrupt bit (with
 * the acknowledge interrupt enabled), which the driver clears again. */
#include "kernel.h"

#define SIO_DATA (*(volatile unsigned char*)0x1F801040)
#define SIO_STAT (*(volatile unsigned short*)0x1F801044)
#define SIO_MODE (*(volatile unsigned short*)0x1F801048)
#define SIO_CTRL (*(volatile unsigned short*)0x1F80104A)
#define SIO_BAUD (*(volatile unsigned short*)0x1F80104E)

enum { TX_ENABLE = 0x0001, SELECT = 0x0002, ACK = 0x0010, RESET = 0x0040, ACK_IRQ = 0x1000 };
enum { RX_READY = 0x0002, IRQ = 0x0200 };
#define POLLS 4000

static unsigned char answer[160];
static int acks;

/* One byte out, its answer back; 1 when the device acknowledged it. */
static int exchange(unsigned char out, unsigned char* in) {
    SIO_DATA = out;
    int n = 0;
    while (!(SIO_STAT & RX_READY) && n < POLLS) n++;
    *in = SIO_DATA;
    for (n = 0; n < POLLS; ++n) {
        if (SIO_STAT & IRQ) {
            SIO_CTRL = TX_ENABLE | SELECT | ACK_IRQ | ACK;
            acks++;
            return 1;
        }
    }
    return 0;
}

static void select_port1(void) {
    SIO_CTRL = 0;
    SIO_CTRL = TX_ENABLE | SELECT | ACK_IRQ;
}

static int transfer(const unsigned char* out, int count) {
    acks = 0;
    select_port1();
    for (int i = 0; i < count; ++i) exchange(out[i], &answer[i]);
    SIO_CTRL = 0;
    return acks;
}

static unsigned char request[160];

int main(void) {
    SIO_CTRL = RESET;
    SIO_MODE = 0x000D;
    SIO_BAUD = 0x0088;

    static const unsigned char poll[5] = {0x01, 0x42, 0x00, 0x00, 0x00};
    int n = transfer(poll, 5);
    k_printf("pad: %x %x %x %x %x acks %d\n", answer[0], answer[1], answer[2], answer[3], answer[4], n);

    /* Write sector 0x0123: 81 57 00 00 MSB LSB, 128 data bytes, checksum,
     * then three bytes that fetch 5C 5D and the end status. */
    unsigned char sum = 0x01 ^ 0x23;
    request[0] = 0x81;
    request[1] = 0x57;
    request[2] = request[3] = 0;
    request[4] = 0x01;
    request[5] = 0x23;
    for (int i = 0; i < 128; ++i) {
        request[6 + i] = (unsigned char)(i * 3 + 7);
        sum ^= request[6 + i];
    }
    request[134] = sum;
    request[135] = request[136] = request[137] = 0;
    n = transfer(request, 138);
    k_printf("card write: flag %x end %x %x %x acks %d\n", answer[1], answer[135], answer[136], answer[137], n);

    /* Read it back: 81 52 00 00 MSB LSB and 134 more bytes. */
    for (int i = 0; i < 140; ++i) request[i] = 0;
    request[0] = 0x81;
    request[1] = 0x52;
    request[4] = 0x01;
    request[5] = 0x23;
    n = transfer(request, 140);
    int same = 1;
    for (int i = 0; i < 128; ++i)
        if (answer[10 + i] != (unsigned char)(i * 3 + 7)) same = 0;
    k_printf("card read: flag %x head %x %x %x %x sector %x %x same %d sum %d end %x acks %d\n", answer[1],
             answer[2], answer[3], answer[6], answer[7], answer[8], answer[9], same, answer[138] == sum, answer[139],
             n);
    finish(0);
}
