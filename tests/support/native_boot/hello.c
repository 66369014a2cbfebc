/* The native kernel's main roads as a game walks them: console output, the
 * heap, events, an interrupt handler chain, a root counter, the jump buffer,
 * the GPU and the pads. Each step prints one line the test reads back. With
 * FOREVER defined the program keeps drawing and waiting for vertical blanks
 * instead of ending the run; FRAME_WORK=n makes it count to n in every
 * frame before it waits; PAD_SUM makes it fold each frame's player-1
 * buttons into a running sum, so that one changed input shows in RAM for
 * the rest of the run. SPIN makes it spin for ever in a two-instruction loop
 * after its first frames, as a wait for the vertical blank does, with
 * interrupts still taken. GP0_WORD=w makes it write w to the GPU's drawing
 * port after its drawing and say so. */
#include "kernel.h"

static u32 heap_area[0x4000 / 4];
static u32 jump_buffer[12];
static volatile int handler_calls;
static volatile int chain_calls;

struct irq_node {
    struct irq_node* next;
    int (*second)(int);
    int (*first)(void);
    int unused;
};

static void event_handler(void) { handler_calls++; }

/* Priority-0 handler: counts root counter 2 interrupts and leaves them to
 * the kernel's own counter handler. */
static int count_timer2(void) {
    if (I_STAT & I_MASK & 0x40) chain_calls++;
    return 0;
}

static struct irq_node timer_node = {0, 0, count_timer2, 0};

static int heap_checks(void) {
    k_InitHeap(heap_area, sizeof heap_area);
    char* a = k_malloc(100);
    char* b = k_malloc(200);
    if (!a || !b || a == b) return 1;
    for (int i = 0; i < 200; ++i) b[i] = (char)i;
    k_free(a);
    u32* c = k_calloc(10, 4);
    if (!c) return 2;
    for (int i = 0; i < 10; ++i)
        if (c[i] != 0) return 3;
    char* d = k_realloc(b, 400);
    if (!d) return 4;
    for (int i = 0; i < 200; ++i)
        if (d[i] != (char)i) return 5;
    k_free(c);
    k_free(d);
    return 0;
}

static u32 rcnt_event;

static int timer_checks(int* waited, void** dequeued) {
    rcnt_event = k_OpenEvent(0xF2000002, 2, 0x2000, 0);
    k_EnableEvent(rcnt_event);
    k_SysEnqIntRP(0, &timer_node);
    int previous = k_ChangeClearRCnt(2, 1);
    REG32(0x1F801124) = 0;
    REG32(0x1F801128) = 0x800;
    REG32(0x1F801124) = (1 << 3) | (1 << 4) | (1 << 6);
    I_MASK |= 0x40;
    k_ExitCriticalSection();
    *waited = k_WaitEvent(rcnt_event);
    k_EnterCriticalSection();
    I_MASK &= ~0x40u;
    REG32(0x1F801124) = 0;
    *dequeued = k_SysDeqIntRP(0, &timer_node);
    k_CloseEvent(rcnt_event);
    return previous;
}

static void draw(u32 colour) {
    static u32 fill[3];
    fill[0] = 0x02000000 | colour;
    fill[1] = 0;
    fill[2] = (240 << 16) | 320;
    k_GPU_cwp(fill, 3);
}

static void display_on(void) {
    display_setup();
    k_SendGP1Command(0x03000000); /* display enabled */
}

static unsigned char pad1[34], pad2[34];
#ifdef PAD_SUM
static volatile u32 pad_sum;
#endif

int main(void) {
    k_printf("hello from the guest\n");
    k_printf("printf: %d %x %s [%5s|%-5s] %p %c%%\n", -42, 0xBEEF, "abc", "ab", "cd", (void*)0x1234, 'z');
    k_puts("puts line\n");
    k_printf("strings: %d %d\n", k_strlen("native"), k_strcmp("abc", "abd") < 0);
    k_srand(1);
    k_printf("rand: %x\n", k_rand());
    k_printf("heap: %d\n", heap_checks());

    u32 marked = k_OpenEvent(0xF4000100, 0x0001, 0x2000, 0);
    u32 called = k_OpenEvent(0xF4000101, 0x0002, 0x1000, event_handler);
    k_EnableEvent(marked);
    k_EnableEvent(called);
    k_DeliverEvent(0xF4000100, 0x0001);
    k_DeliverEvent(0xF4000101, 0x0002);
    int first = k_TestEvent(marked);
    int second = k_TestEvent(marked);
    k_CloseEvent(marked);
    k_CloseEvent(called);
    k_printf("events: %d %d %d\n", first, second, handler_calls);

    int waited = 0;
    void* dequeued = 0;
    int previous = timer_checks(&waited, &dequeued);
    k_printf("rcnt: wait=%d chain=%d clear=%d deq=%d\n", waited, chain_calls > 0, previous, dequeued == &timer_node);

    int jumped = k_setjmp(jump_buffer);
    if (jumped == 0) k_longjmp(jump_buffer, 7);
    k_printf("longjmp: %d\n", jumped);

    display_on();
    draw(0x0000FF);
    k_printf("gpu: %x\n", (k_GetGPUStatus() >> 26) & 1);
#ifdef GP0_WORD
    *(volatile u32*)0x1F801810 = GP0_WORD;
    k_printf("gp0 word taken\n");
#endif

    k_InitPad(pad1, 34, pad2, 34);
    k_StartPad();
    u32 vblank = k_OpenEvent(0xF2000003, 2, 0x2000, 0);
    k_EnableEvent(vblank);
    for (int i = 0; i < 3; ++i) k_WaitEvent(vblank);
    k_printf("pad: %x %x\n", pad1[0], pad1[1]);
#ifdef SPIN
    for (;;) {
    }
#endif
#ifdef FOREVER
    for (u32 frame = 0;; ++frame) {
        draw(frame & 0x40 ? 0x00FF00 : 0x0000FF);
#ifdef FRAME_WORK
        /* Busy for part of each frame, as a game is between its vertical
         * blanks. */
        for (volatile u32 i = 0; i < FRAME_WORK; ++i) {
        }
#endif
        k_WaitEvent(vblank);
#ifdef PAD_SUM
        pad_sum = pad_sum * 33u + (u32)(pad1[2] | pad1[3] << 8);
#endif
    }
#endif
    k_StopPad();
    k_CloseEvent(vblank);
    return 3;
}
