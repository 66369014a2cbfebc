/* Shorthands shared by the kernel's CD-ROM, controller and memory-card
 * drivers: guest registers by name, the I/O registers they reach and the
 * kernel calls they make. */
#pragma once

#include "zovirarodu_routines.h"

#include "guest_registers.h"
/* I/O page as the drivers address it: physical and uncached views. */
#define IO_BASE 0x1F800000u
#define IO_K1 0xBF800000u
#define I_STAT 0x1F801070u
#define I_MASK 0x1F801074u
#define I_STAT_K1 0xBF801070u
#define I_MASK_K1 0xBF801074u

/* CD-ROM drive registers and the driver's state words. */
#define CD_INDEX 0x1F801800u
#define CD_CMD 0x1F801801u    /* write: command; read: response byte */
#define CD_PARAM 0x1F801802u  /* bank 0: parameter; bank 1: interrupt enable */
#define CD_FLAGS 0x1F801803u  /* bank 0: request; bank 1: flags / acknowledge */
#define CD_IRQ_AUTO_END 0x5ED8u
#define CD_IRQ_FLAGS 0x5EE0u
#define CD_FIRST_TRACK 0x5EE1u
#define CD_LAST_TRACK 0x5EE2u
#define CD_NEXT_TRACK 0x5EE3u
#define CD_INIT_RESULT 0x5EE4u
#define CD_RESET_ACTIVE 0x5EE8u
#define CD_ERROR_CODE 0x5EECu
#define CD_ERROR_STATUS 0x5EEDu
#define CD_READ_MODE 0x5EF0u
#define CD_DMA_ADDRESS 0x5EF4u
#define CD_DMA_PENDING 0x5EF8u
#define CD_SECTORS_LEFT 0x5EFCu
#define CD_STATUS_DEST 0x5F00u
#define CD_SECTOR_WORDS 0x5F04u
#define CD_READ_ACKED 0x5F08u
#define CD_SAVED_STATE 0x5F0Cu
#define CD_STATE 0x5F10u
#define CD_REPORT 0x4BE8u
#define CD_IDLE 0xFFFFu
#define CD_EVENT_CLASS 0xF0000003u

/* Serial port and the card and pad service words. */
#define SIO_DATA 0x1F801040u
#define SIO_STAT 0x1F801044u
#define SIO_MODE 0x1F801048u
#define SIO_CTRL 0x1F80104Au
#define SIO_BAUD 0x1F80104Eu
#define SIO_ACK_ISTAT 0xFFFFFF7Fu /* I_STAT value that clears bit 7 alone */
#define CARD_PROBE_QUIET 0x4BFCu
#define CARD_IRQ_DELAY 0x4C04u
#define CARD_SECTOR 0x4C08u
#define CARD_PORT_CODE 0x4C10u
#define CARD_HANDLER 0x4C18u
#define CARD_CHECKSUM 0x4C20u
#define CARD_BUFFER 0x4C28u
#define CARD_FAST_COUNT 0x4C30u
#define CARD_FAST_CHECKSUM_PTR 0x4C34u
#define CARD_FAST_CURSOR 0x4C38u
#define CARD_FAST_STATE_PTR 0x4C3Cu
#define CARD_FAST_ACTIVE 0x4C40u
#define CARD_FLAG_IGNORE 0x4C44u
#define CARD_STEP 0x4C48u
#define CARD_STATE 0x4C4Cu
#define CARD_EVENT_SENT 0x4C50u
#define CARD_EVENT_PORT 0x4C54u
#define CARD_PORT 0x4C58u
#define CARD_EXCHANGE_STARTED 0x4C5Cu
#define CARD_PORT_SELECT 0x4C60u
#define PAD_WORD_PTR 0x4C64u
#define CARD_WRITE_FLAG 0xAE94u
#define CARD_READ_INDEX 0xAE98u
#define CARD_INIT_DONE 0xAEACu
#define CARD_IRQ_ELEMENT 0xAEB0u
#define PAD_OUTPUT_PTR 0xAEC0u
#define PAD_VBLANK_ACK 0xAEC8u
#define PAD_VBLANK_ELEMENT 0xAECCu
#define PAD_BUFFER_PTR 0xAEDCu
#define CARD_POLL_ENABLED 0xAEE4u
#define PAD_POLL_ENABLED 0xAEE8u
#define PAD_OUTPUT_RAW 0xAEECu
#define PAD_SELECT_PULSE 0xAEF0u
#define PAD_NO_VBLANK_ACK 0xAEF4u
#define PAD_BUFFER1 0xAEF8u
#define PAD_BUFFER0 0xAF1Cu
#define CARD_EVENT_CLASS 0xF0000011u

/* Kernel calls: t1 = the function number, then a call (or a tail jump) to
 * the table's vector. */
#define KCALL(table, fn, ret) PSX_KERNEL_CALL((table), (fn), (ret))
#define KJUMP(table, fn) PSX_KERNEL_JUMP((table), (fn))
