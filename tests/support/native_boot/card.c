/* A save on memory card 1 through the kernel's card services: the file is
 * created, written, read back and found by a directory search, and one
 * low-level card request is completed by the vertical-blank work. */
#include "kernel.h"

static const char save_text[] = "saved by the guest through the native card services";
static char buffer[256];
static char readback[256];
static u32 sector[32];
static struct {
    char name[20];
    u32 attr, size, next, head;
    char system[4];
} dirent;

int main(void) {
    k_InitCARD(0);
    k_StartCARD();
    k_bu_init();
    for (int i = 0; i < 256; ++i) buffer[i] = i < (int)sizeof save_text ? save_text[i] : (char)i;

    int fd = k_open("bu00:TESTSAVE", 0x200 | (1 << 16));
    k_printf("card create: %d\n", fd >= 2);
    int wrote = k_write(fd, buffer, 256);
    k_close(fd);
    fd = k_open("bu00:TESTSAVE", 1);
    int read = k_read(fd, readback, 256);
    k_close(fd);
    int same = 1;
    for (int i = 0; i < 256; ++i)
        if (readback[i] != buffer[i]) same = 0;
    k_printf("card file: wrote %d read %d same %d\n", wrote, read, same);

    void* found = k_firstfile("bu00:TEST*", &dirent);
    k_printf("card search: %s %d\n", found ? dirent.name : "-", found ? (int)dirent.size : 0);

    u32 done = k_OpenEvent(0xF0000011, 0x0004, 0x2000, 0);
    k_EnableEvent(done);
    int queued = k_card_read(0x00, 0, sector);
    int finished = k_WaitEvent(done);
    k_printf("card sector: %d %d %c%c\n", queued, finished, ((char*)sector)[0], ((char*)sector)[1]);
    k_StopCARD();
    return 0;
}
