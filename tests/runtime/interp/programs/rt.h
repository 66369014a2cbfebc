/* Freestanding runtime of the test programs: the two Linux o32 system calls
 * they use (write, exit) and hex printing of results. */
#ifndef TEST_PROGRAM_RT_H
#define TEST_PROGRAM_RT_H

typedef unsigned int u32;
typedef int s32;
typedef unsigned short u16;
typedef short s16;
typedef unsigned char u8;
typedef signed char s8;

static inline long sys_write(int fd, const void* buf, unsigned long n) {
    register long v0 __asm__("$2") = 4004;
    register long a0 __asm__("$4") = fd;
    register long a1 __asm__("$5") = (long)buf;
    register long a2 __asm__("$6") = (long)n;
    register long a3 __asm__("$7");
    __asm__ volatile("syscall"
                     : "+r"(v0), "=r"(a3)
                     : "r"(a0), "r"(a1), "r"(a2)
                     : "memory", "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25",
                       "hi", "lo");
    return v0;
}

static char out_buf[512];
static unsigned out_len;

static void flush(void) {
    if (out_len) sys_write(1, out_buf, out_len);
    out_len = 0;
}

static void put_char(char c) {
    if (out_len == sizeof out_buf) flush();
    out_buf[out_len++] = c;
}

static void put_str(const char* s) {
    while (*s) put_char(*s++);
}

static void put_hex(u32 v) {
    for (int i = 7; i >= 0; i--) put_char("0123456789abcdef"[(v >> (i * 4)) & 15]);
}

/* One result line: "name value\n". */
static void out(const char* name, u32 v) {
    put_str(name);
    put_char(' ');
    put_hex(v);
    put_char('\n');
}

/* The compiler may call these for struct copies even when freestanding. */
void* memcpy(void* d, const void* s, unsigned long n) {
    u8* dp = d;
    const u8* sp = s;
    while (n--) *dp++ = *sp++;
    return d;
}
void* memset(void* d, int c, unsigned long n) {
    u8* dp = d;
    while (n--) *dp++ = (u8)c;
    return d;
}

/* Keeps the optimiser from folding test inputs into constants. */
#define OPAQUE(x) ({ __typeof__((x) + 0) v_ = (x); __asm__ volatile("" : "+r"(v_)); v_; })

#endif
