/* The kernel calls of the test programs (kernel.S). */
#pragma once

typedef unsigned int u32;

int k_setjmp(u32* buffer) __attribute__((returns_twice));
void k_longjmp(u32* buffer, int value) __attribute__((noreturn));
int k_strcmp(const char* a, const char* b);
int k_strlen(const char* s);
void* k_memcpy(void* dst, const void* src, int n);
void* k_memset(void* dst, int c, int n);
int k_rand(void);
void k_srand(u32 seed);
void* k_malloc(u32 n);
void k_free(void* p);
void* k_calloc(u32 n, u32 size);
void* k_realloc(void* p, u32 n);
void k_InitHeap(void* area, u32 size);
int k_printf(const char* format, ...);
void k_FlushCache(void);
int k_GPU_cw(u32 command);
void k_GPU_cwp(const u32* words, int count);
void k_SendGP1Command(u32 command);
u32 k_GetGPUStatus(void);
int k_bu_init(void);
u32 k_GetSystemInfo(int index);
int k_LoadExec(const char* name, u32 stack_base, u32 stack_offset);

int k_DeliverEvent(u32 cls, u32 spec);
u32 k_OpenEvent(u32 cls, u32 spec, u32 mode, void (*handler)(void));
int k_CloseEvent(u32 event);
int k_WaitEvent(u32 event);
int k_TestEvent(u32 event);
int k_EnableEvent(u32 event);
int k_DisableEvent(u32 event);
int k_InitPad(void* buf1, int size1, void* buf2, int size2);
int k_StartPad(void);
int k_StopPad(void);
int k_UnDeliverEvent(u32 cls, u32 spec);
int k_open(const char* name, u32 mode);
int k_lseek(int fd, int offset, int whence);
int k_read(int fd, void* buf, int n);
int k_write(int fd, const void* buf, int n);
int k_close(int fd);
void k_putchar(int c);
void k_puts(const char* s);
void* k_firstfile(const char* pattern, void* dirent);
void* k_nextfile(void* dirent);
int k_InitCARD(int pad_enable);
int k_StartCARD(void);
int k_StopCARD(void);
int k_card_info(int device);
int k_card_write(int device, int sector, const void* src);
int k_card_read(int device, int sector, void* dst);
u32 k_GetC0Table(void);
u32 k_GetB0Table(void);

int k_SysEnqIntRP(int priority, void* node);
void* k_SysDeqIntRP(int priority, void* node);
int k_ChangeClearRCnt(int counter, int flag);

int k_EnterCriticalSection(void);
void k_ExitCriticalSection(void);

/* A 320x240 15-bit display at VRAM 0, 0 with drawing allowed there; the
 * display stays off until GP1 0x03 turns it on. */
void display_setup(void);

#define REG32(a) (*(volatile u32*)(a))
#define I_STAT REG32(0x1F801070)
#define I_MASK REG32(0x1F801074)

/* Reports the result, turns interrupts off and ends the run: the
 * dispatcher stops at guest PC 0 when no guest call is in progress, so this
 * is reached by a jump from the start code. */
static inline void __attribute__((noreturn)) finish(int code) {
    k_printf("exit %d\n", code);
    k_EnterCriticalSection();
    __asm__ volatile(".set push\n.set noreorder\njr $zero\nnop\n.set pop");
    __builtin_unreachable();
}
