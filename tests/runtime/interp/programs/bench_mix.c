/* A compute mix for measuring interpreter speed: table-driven CRC, an
 * insertion sort and a sieve, repeated. */
#include "rt.h"

static u32 crc_table[256];
static u32 data[256];
static u8 sieve[4096];

int main(void) {
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
    u32 total = 0;
    for (u32 round = 0; round < OPAQUE(40u); round++) {
        u32 seed = round * 2654435761u;
        for (u32 i = 0; i < 256; i++) {
            seed = seed * 1103515245u + 12345u;
            data[i] = seed >> 8;
        }
        for (u32 i = 1; i < 256; i++) {
            u32 v = data[i], j = i;
            while (j && data[j - 1] > v) {
                data[j] = data[j - 1];
                j--;
            }
            data[j] = v;
        }
        u32 crc = 0xFFFFFFFFu;
        const u8* p = (const u8*)data;
        for (u32 i = 0; i < sizeof data; i++) crc = crc_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
        for (u32 i = 0; i < sizeof sieve; i++) sieve[i] = 1;
        u32 primes = 0;
        for (u32 i = 2; i < sizeof sieve; i++)
            if (sieve[i]) {
                primes++;
                for (u32 j = i * 2; j < sizeof sieve; j += i) sieve[j] = 0;
            }
        total = total * 17 + crc + primes;
    }
    out("mix", total);
    flush();
    return 0;
}
