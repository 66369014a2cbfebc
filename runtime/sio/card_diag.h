/* Two recorders that follow memory-card data from the card protocol into
 * guest RAM, for the debug server: a summary of the first 32 sector reads
 * after a reset, and a verifier that records the first guest store whose low
 * byte equals the card data byte the guest just read from the port. */
#ifndef TAMARIND_SIO_CARD_DIAG_H
#define TAMARIND_SIO_CARD_DIAG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CARD_READ_SUMMARY_CAP 32
#define CARD_DATA_WRITES_CAP 4096

typedef struct CardReadSummaryEntry {
    uint64_t seq;
    uint64_t cyc;
    uint32_t current_func;
    uint32_t last_store_pc;
    uint16_t sector;
    uint8_t slot;
    uint8_t cmd;
    uint8_t checksum;
    uint8_t data_idx;
    uint32_t dest_ram;
    uint8_t data_peek[16];
} CardReadSummaryEntry;

typedef struct CardDataWriteEntry {
    uint64_t seq;
    uint64_t cyc;
    uint32_t addr;
    uint32_t store_pc;
    uint32_t func;
    uint32_t value;
    uint16_t mc_state;
    uint8_t mc_idx;
    uint8_t width;
    uint8_t slot;
} CardDataWriteEntry;

/* Armed flag of the verifier: the store path tests it first. */
extern uint32_t g_card_data_write_armed;

void card_read_summary_record(int slot, int cmd, int sector, int checksum, int data_idx, const uint8_t* data_peek);
uint32_t card_read_summary_get(const CardReadSummaryEntry** entries);
void card_read_summary_reset(void);
void card_read_summary_set_dest(uint32_t dest);

void card_data_writes_arm(uint8_t value, uint16_t state, uint8_t idx, uint8_t slot);
/* Called for every guest byte, halfword and word store; 1 when recorded. */
int card_data_writes_check(uint32_t address, uint32_t value, int width);
uint32_t card_data_writes_get(const CardDataWriteEntry** ring, uint64_t* total, uint32_t* head);
void card_data_writes_reset(void);

#ifdef __cplusplus
}
#endif

#endif
