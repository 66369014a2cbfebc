/* Freestanding reference program for a MIPS I CPU (built with
 * -march=r3000 and run under qemu-mipsel). Without arguments it prints the
 * results of LWL/LWR/SWL/SWR at every byte offset; with a case number it
 * runs one ADD/SUB from the table below and prints the result, or dies of
 * the overflow trap. */
typedef unsigned int u32;

static long sys3(long n, long a, long b, long c) {
    register long v0 __asm__("$2") = n;
    register long a0 __asm__("$4") = a;
    register long a1 __asm__("$5") = b;
    register long a2 __asm__("$6") = c;
    register long a3 __asm__("$7");
    __asm__ volatile("syscall"
                     : "+r"(v0), "=r"(a3)
                     : "r"(a0), "r"(a1), "r"(a2)
                     : "memory", "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25",
                       "hi", "lo");
    return v0;
}

static void put_hex(u32 v) {
    char b[9];
    for (int i = 0; i < 8; ++i) b[i] = "0123456789abcdef"[(v >> (28 - 4 * i)) & 15];
    b[8] = '\n';
    sys3(4004, 1, (long)b, 9);
}

#define MEM0 0x44332211u
#define MEM1 0x88776655u
#define REG 0xAABBCCDDu

static u32 lwl_at(u32* m, int off) {
    u32 r = REG;
    char* p = (char*)m + off;
    __asm__ volatile("lwl %0, 0(%1)" : "+r"(r) : "r"(p) : "memory");
    return r;
}
static u32 lwr_at(u32* m, int off) {
    u32 r = REG;
    char* p = (char*)m + off;
    __asm__ volatile("lwr %0, 0(%1)" : "+r"(r) : "r"(p) : "memory");
    return r;
}
static u32 swl_at(u32* m, int off) {
    m[0] = MEM0;
    char* p = (char*)m + off;
    __asm__ volatile("swl %0, 0(%1)" : : "r"(REG), "r"(p) : "memory");
    return m[0];
}
static u32 swr_at(u32* m, int off) {
    m[0] = MEM0;
    char* p = (char*)m + off;
    __asm__ volatile("swr %0, 0(%1)" : : "r"(REG), "r"(p) : "memory");
    return m[0];
}

/* Keep in step with the table in mips_reference_test.cpp. */
static const u32 k_cases[][3] = {
    {0, 0x7FFFFFFFu, 1}, {0, 0xFFFFFFFFu, 1}, {0, 0x80000000u, 0xFFFFFFFFu}, {0, 0x40000000u, 0x40000000u},
    {1, 0x80000000u, 1}, {1, 0x7FFFFFFFu, 0xFFFFFFFFu}, {1, 5, 7}, {1, 0, 0x80000000u},
};

void cmain(long* sp) {
    long argc = sp[0];
    char** argv = (char**)(sp + 1);
    volatile u32 m[2] = {MEM0, MEM1};
    if (argc < 2) {
        for (int off = 0; off < 4; ++off) {
            m[0] = MEM0;
            put_hex(lwl_at((u32*)m, off));
            put_hex(lwr_at((u32*)m, off));
            put_hex(swl_at((u32*)m, off));
            put_hex(swr_at((u32*)m, off));
        }
    } else {
        int i = argv[1][0] - '0';
        u32 a = k_cases[i][1], b = k_cases[i][2], r;
        if (k_cases[i][0] == 0) {
            __asm__ volatile("add %0, %1, %2" : "=r"(r) : "r"(a), "r"(b));
        } else {
            __asm__ volatile("sub %0, %1, %2" : "=r"(r) : "r"(a), "r"(b));
        }
        put_hex(r);
    }
    sys3(4001, 0, 0, 0);
}

__asm__(".text\n.globl __start\n.set noreorder\n__start:\n move $4, $29\n addiu $29, $29, -32\n jal cmain\n nop\n");
