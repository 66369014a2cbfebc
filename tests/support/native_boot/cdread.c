/* One sector read through the CD-ROM controller's own registers, as a
 * game's CD library reads: Setloc to sector 16 (the volume descriptor),
 * ReadN, the sector's 2,048 bytes out of the data FIFO, Pause. Prints
 * "cd: " and the eight bytes at offset 1024 of the sector in hexadecimal,
 * then ends the run. Interrupts stay off: the program polls the drive's
 * interrupt flags. */
#include "kernel.h"

#define CD_STATUS (*(volatile unsigned char*)0x1F801800)
#define CD_REG1 (*(volatile unsigned char*)0x1F801801)
#define CD_REG2 (*(volatile unsigned char*)0x1F801802)
#define CD_REG3 (*(volatile unsigned char*)0x1F801803)

static unsigned char sector[2048];

/* The next interrupt the drive raises (1..5), -1 when none comes. */
static int wait_int(void) {
    CD_STATUS = 1;
    for (u32 spins = 0; spins < 50000000u; ++spins) {
        int flag = CD_REG3 & 7;
        if (flag) return flag;
    }
    return -1;
}

/* Responses read and the interrupt acknowledged. */
static void ack(void) {
    CD_STATUS = 1;
    while (CD_STATUS & 0x20) (void)CD_REG1;
    CD_REG3 = 0x07;
}

static int command(int cmd, const unsigned char* params, int count) {
    CD_STATUS = 0;
    for (int i = 0; i < count; ++i) CD_REG2 = params[i];
    CD_REG1 = (unsigned char)cmd;
    int got = wait_int();
    ack();
    return got;
}

int main(void) {
    static const unsigned char location[3] = {0x00, 0x02, 0x16}; /* 00:02:16 is sector 16 */
    k_EnterCriticalSection();
    CD_STATUS = 1;
    CD_REG2 = 0x1F;
    CD_REG3 = 0x1F;
    int stat = command(0x01, 0, 0);
    int setloc = command(0x02, location, 3);
    int readn = command(0x06, 0, 0);
    int ready = wait_int();
    CD_STATUS = 0;
    CD_REG3 = 0x80; /* the sector's data into the FIFO */
    int got = 0;
    for (u32 spins = 0; got < 2048 && spins < 50000000u; ++spins) {
        if (CD_STATUS & 0x40) sector[got++] = CD_REG2;
    }
    ack();
    int pause = command(0x09, 0, 0);
    int paused = wait_int();
    ack();
    k_printf("cd ints: %d %d %d %d %d %d bytes %d\n", stat, setloc, readn, ready, pause, paused, got);
    k_printf("cd: %02x%02x%02x%02x%02x%02x%02x%02x\n", sector[1024], sector[1025], sector[1026], sector[1027],
             sector[1028], sector[1029], sector[1030], sector[1031]);
    finish(0);
}
