/* The controller driver: its set-up, start and stop, the serial-port reset
 * and busy-wait, the port reader (one complete byte exchange with a single
 * device or a multi-tap's four slots) and the vertical-blank check and
 * handler the kernel calls through the driver's interrupt-queue element.
 * The driver reaches the serial port and the interrupt controller only
 * through the two pointer words of its data. */
#include "generated/game/sdk_frame.h"

#define SIO_PTR 0x8009DCB0u   /* the serial port's register block */
#define ISTAT_PTR 0x8009DCB4u /* I_STAT; I_MASK is the word after it */
#define BANNER_ARG 0x8009DC88u
#define BANNER_FORMAT 0x8009DCB8u
#define PORT_SELECT 0x8009DDE8u
#define ELEMENT 0x8009DDF0u
#define READ_ENABLE 0x8009DE00u
#define PORT_RESET_WORD 0x8009DE08u
#define KERNEL_READ 0x8009DE0Cu
#define RX_BUFFERS 0x8009DE10u
#define TX_BUFFERS 0x8009DE18u
#define RX_LENGTHS 0x8009DE20u
#define TX_LENGTHS 0x8009DE28u
#define ACK_FLAG 0x8009DE30u

#define F_ACK_FLAG 0x80076998u
#define F_PORT_RESET 0x800769B0u
#define F_WAIT 0x80076A24u
#define F_PORT_READ 0x80076A60u
#define F_HANDLER 0x800778C4u
#define F_CHECK 0x80077938u
#define F_BUILD 0x80077980u
#define F_INIT 0x800779B4u
#define F_TX_SET 0x80077A5Cu
#define F_START 0x80077A7Cu
#define F_STOP 0x80077AFCu
#define F_READ_ON 0x80077B40u
#define F_READ_OFF 0x80077B50u
#define K_PAD_READ 0x80077BC8u     /* B0:16 */
#define K_DEQUEUE 0x80077BD8u      /* C0:03 */
#define K_ENQUEUE 0x80077BE8u      /* C0:02 */
#define K_TIMER_ACK 0x80068DE4u    /* C0:0A */
#define K_CRITICAL_ENTER 0x80058408u
#define K_CRITICAL_LEAVE 0x80058678u
#define K_BZERO 0x800586A8u

/* Serial port registers from the base in s0. */
#define SIO_DATA (S0)
#define SIO_STAT (S0 + 4u)
#define SIO_MODE (S0 + 8u)
#define SIO_CTRL (S0 + 0xAu)
#define SIO_BAUD (S0 + 0xEu)
/* The port reader's poll counter and receive-buffer word slot. */
#define POLLS (SP + 0x48u)
#define RX_SLOT (SP + 0x40u)

enum {
    C_76998 = PSX_KSPAN(0x76998, 0x769B0, 1),
    C_769B0 = PSX_KSPAN(0x769B0, 0x769E8, 1),
    C_769E8 = PSX_KSPAN(0x769E8, 0x769F8, 0),
    C_769F8 = PSX_KSPAN(0x769F8, 0x76A08, 0),
    C_76A08 = PSX_KSPAN(0x76A08, 0x76A24, 2),
    C_76A24 = PSX_KSPAN(0x76A24, 0x76A40, 2),
    C_76A40 = PSX_KSPAN(0x76A40, 0x76A58, 2),
    C_76A58 = PSX_KSPAN(0x76A58, 0x76A60, 0),
    C_76A60 = PSX_KSPAN(0x76A60, 0x76AC0, 2),
    C_76AC0 = PSX_KSPAN(0x76AC0, 0x76AC8, 0),
    C_76AC8 = PSX_KSPAN(0x76AC8, 0x76ACC, 0),
    C_76ACC = PSX_KSPAN(0x76ACC, 0x76AF8, 3),
    C_76AF8 = PSX_KSPAN(0x76AF8, 0x76B00, 0),
    C_76B00 = PSX_KSPAN(0x76B00, 0x76B04, 0),
    C_76B04 = PSX_KSPAN(0x76B04, 0x76B18, 1),
    C_76B18 = PSX_KSPAN(0x76B18, 0x76B3C, 1),
    C_76B3C = PSX_KSPAN(0x76B3C, 0x76B50, 1),
    C_76B50 = PSX_KSPAN(0x76B50, 0x76B54, 0),
    C_76B54 = PSX_KSPAN(0x76B54, 0x76B60, 0),
    C_76B60 = PSX_KSPAN(0x76B60, 0x76B94, 3),
    C_76B94 = PSX_KSPAN(0x76B94, 0x76BA8, 1),
    C_76BA8 = PSX_KSPAN(0x76BA8, 0x76BB4, 1),
    C_76BB4 = PSX_KSPAN(0x76BB4, 0x76BC8, 1),
    C_76BC8 = PSX_KSPAN(0x76BC8, 0x76BCC, 1),
    C_76BCC = PSX_KSPAN(0x76BCC, 0x76BE4, 1),
    C_76BE4 = PSX_KSPAN(0x76BE4, 0x76BF8, 2),
    C_76BF8 = PSX_KSPAN(0x76BF8, 0x76C10, 1),
    C_76C10 = PSX_KSPAN(0x76C10, 0x76C14, 1),
    C_76C14 = PSX_KSPAN(0x76C14, 0x76C2C, 1),
    C_76C2C = PSX_KSPAN(0x76C2C, 0x76C40, 2),
    C_76C40 = PSX_KSPAN(0x76C40, 0x76C44, 0),
    C_76C44 = PSX_KSPAN(0x76C44, 0x76C50, 0),
    C_76C50 = PSX_KSPAN(0x76C50, 0x76C7C, 2),
    C_76C7C = PSX_KSPAN(0x76C7C, 0x76C90, 1),
    C_76C90 = PSX_KSPAN(0x76C90, 0x76CC8, 1),
    C_76CC8 = PSX_KSPAN(0x76CC8, 0x76CCC, 0),
    C_76CCC = PSX_KSPAN(0x76CCC, 0x76CE4, 0),
    C_76CE4 = PSX_KSPAN(0x76CE4, 0x76CEC, 0),
    C_76CEC = PSX_KSPAN(0x76CEC, 0x76D00, 1),
    C_76D00 = PSX_KSPAN(0x76D00, 0x76D04, 1),
    C_76D04 = PSX_KSPAN(0x76D04, 0x76D1C, 1),
    C_76D1C = PSX_KSPAN(0x76D1C, 0x76D30, 2),
    C_76D30 = PSX_KSPAN(0x76D30, 0x76D48, 1),
    C_76D48 = PSX_KSPAN(0x76D48, 0x76D4C, 1),
    C_76D4C = PSX_KSPAN(0x76D4C, 0x76D64, 1),
    C_76D64 = PSX_KSPAN(0x76D64, 0x76D78, 2),
    C_76D78 = PSX_KSPAN(0x76D78, 0x76D7C, 0),
    C_76D7C = PSX_KSPAN(0x76D7C, 0x76D84, 0),
    C_76D84 = PSX_KSPAN(0x76D84, 0x76D90, 0),
    C_76D90 = PSX_KSPAN(0x76D90, 0x76D98, 1),
    C_76D98 = PSX_KSPAN(0x76D98, 0x76DC4, 2),
    C_76DC4 = PSX_KSPAN(0x76DC4, 0x76DD8, 1),
    C_76DD8 = PSX_KSPAN(0x76DD8, 0x76DF0, 2),
    C_76DF0 = PSX_KSPAN(0x76DF0, 0x76DFC, 0),
    C_76DFC = PSX_KSPAN(0x76DFC, 0x76E04, 1),
    C_76E04 = PSX_KSPAN(0x76E04, 0x76E18, 1),
    C_76E18 = PSX_KSPAN(0x76E18, 0x76E1C, 1),
    C_76E1C = PSX_KSPAN(0x76E1C, 0x76E34, 1),
    C_76E34 = PSX_KSPAN(0x76E34, 0x76E48, 2),
    C_76E48 = PSX_KSPAN(0x76E48, 0x76E60, 1),
    C_76E60 = PSX_KSPAN(0x76E60, 0x76E64, 1),
    C_76E64 = PSX_KSPAN(0x76E64, 0x76E7C, 1),
    C_76E7C = PSX_KSPAN(0x76E7C, 0x76E90, 2),
    C_76E90 = PSX_KSPAN(0x76E90, 0x76EA8, 1),
    C_76EA8 = PSX_KSPAN(0x76EA8, 0x76ED4, 2),
    C_76ED4 = PSX_KSPAN(0x76ED4, 0x76EE8, 1),
    C_76EE8 = PSX_KSPAN(0x76EE8, 0x76EFC, 1),
    C_76EFC = PSX_KSPAN(0x76EFC, 0x76F10, 1),
    C_76F10 = PSX_KSPAN(0x76F10, 0x76F1C, 2),
    C_76F1C = PSX_KSPAN(0x76F1C, 0x76F30, 1),
    C_76F30 = PSX_KSPAN(0x76F30, 0x76F58, 2),
    C_76F58 = PSX_KSPAN(0x76F58, 0x76F5C, 1),
    C_76F5C = PSX_KSPAN(0x76F5C, 0x76F74, 1),
    C_76F74 = PSX_KSPAN(0x76F74, 0x76F88, 2),
    C_76F88 = PSX_KSPAN(0x76F88, 0x76FA0, 1),
    C_76FA0 = PSX_KSPAN(0x76FA0, 0x76FA4, 1),
    C_76FA4 = PSX_KSPAN(0x76FA4, 0x76FBC, 1),
    C_76FBC = PSX_KSPAN(0x76FBC, 0x76FD0, 2),
    C_76FD0 = PSX_KSPAN(0x76FD0, 0x76FE8, 1),
    C_76FE8 = PSX_KSPAN(0x76FE8, 0x77014, 2),
    C_77014 = PSX_KSPAN(0x77014, 0x77028, 1),
    C_77028 = PSX_KSPAN(0x77028, 0x7704C, 1),
    C_7704C = PSX_KSPAN(0x7704C, 0x77054, 1),
    C_77054 = PSX_KSPAN(0x77054, 0x77058, 0),
    C_77058 = PSX_KSPAN(0x77058, 0x77068, 0),
    C_77068 = PSX_KSPAN(0x77068, 0x7707C, 1),
    C_7707C = PSX_KSPAN(0x7707C, 0x77080, 1),
    C_77080 = PSX_KSPAN(0x77080, 0x77098, 1),
    C_77098 = PSX_KSPAN(0x77098, 0x770AC, 2),
    C_770AC = PSX_KSPAN(0x770AC, 0x770C4, 1),
    C_770C4 = PSX_KSPAN(0x770C4, 0x770C8, 1),
    C_770C8 = PSX_KSPAN(0x770C8, 0x770E0, 1),
    C_770E0 = PSX_KSPAN(0x770E0, 0x770F4, 2),
    C_770F4 = PSX_KSPAN(0x770F4, 0x770F8, 0),
    C_770F8 = PSX_KSPAN(0x770F8, 0x77104, 0),
    C_77104 = PSX_KSPAN(0x77104, 0x77134, 2),
    C_77134 = PSX_KSPAN(0x77134, 0x77148, 1),
    C_77148 = PSX_KSPAN(0x77148, 0x77170, 2),
    C_77170 = PSX_KSPAN(0x77170, 0x77174, 1),
    C_77174 = PSX_KSPAN(0x77174, 0x7718C, 1),
    C_7718C = PSX_KSPAN(0x7718C, 0x771A0, 2),
    C_771A0 = PSX_KSPAN(0x771A0, 0x771B8, 1),
    C_771B8 = PSX_KSPAN(0x771B8, 0x771BC, 1),
    C_771BC = PSX_KSPAN(0x771BC, 0x771D4, 1),
    C_771D4 = PSX_KSPAN(0x771D4, 0x771E8, 2),
    C_771E8 = PSX_KSPAN(0x771E8, 0x771F4, 0),
    C_771F4 = PSX_KSPAN(0x771F4, 0x77220, 2),
    C_77220 = PSX_KSPAN(0x77220, 0x77234, 1),
    C_77234 = PSX_KSPAN(0x77234, 0x7724C, 1),
    C_7724C = PSX_KSPAN(0x7724C, 0x77254, 0),
    C_77254 = PSX_KSPAN(0x77254, 0x77268, 1),
    C_77268 = PSX_KSPAN(0x77268, 0x7726C, 1),
    C_7726C = PSX_KSPAN(0x7726C, 0x77284, 1),
    C_77284 = PSX_KSPAN(0x77284, 0x77298, 2),
    C_77298 = PSX_KSPAN(0x77298, 0x772B0, 1),
    C_772B0 = PSX_KSPAN(0x772B0, 0x772B4, 1),
    C_772B4 = PSX_KSPAN(0x772B4, 0x772CC, 1),
    C_772CC = PSX_KSPAN(0x772CC, 0x772E0, 2),
    C_772E0 = PSX_KSPAN(0x772E0, 0x772F8, 1),
    C_772F8 = PSX_KSPAN(0x772F8, 0x77324, 2),
    C_77324 = PSX_KSPAN(0x77324, 0x77338, 1),
    C_77338 = PSX_KSPAN(0x77338, 0x77360, 2),
    C_77360 = PSX_KSPAN(0x77360, 0x77364, 1),
    C_77364 = PSX_KSPAN(0x77364, 0x7737C, 1),
    C_7737C = PSX_KSPAN(0x7737C, 0x77390, 2),
    C_77390 = PSX_KSPAN(0x77390, 0x773A8, 1),
    C_773A8 = PSX_KSPAN(0x773A8, 0x773AC, 1),
    C_773AC = PSX_KSPAN(0x773AC, 0x773C4, 1),
    C_773C4 = PSX_KSPAN(0x773C4, 0x773D8, 2),
    C_773D8 = PSX_KSPAN(0x773D8, 0x773F0, 1),
    C_773F0 = PSX_KSPAN(0x773F0, 0x7741C, 2),
    C_7741C = PSX_KSPAN(0x7741C, 0x77430, 1),
    C_77430 = PSX_KSPAN(0x77430, 0x77458, 2),
    C_77458 = PSX_KSPAN(0x77458, 0x7745C, 1),
    C_7745C = PSX_KSPAN(0x7745C, 0x77474, 1),
    C_77474 = PSX_KSPAN(0x77474, 0x77488, 2),
    C_77488 = PSX_KSPAN(0x77488, 0x774A0, 1),
    C_774A0 = PSX_KSPAN(0x774A0, 0x774A4, 1),
    C_774A4 = PSX_KSPAN(0x774A4, 0x774BC, 1),
    C_774BC = PSX_KSPAN(0x774BC, 0x774D0, 2),
    C_774D0 = PSX_KSPAN(0x774D0, 0x774E8, 1),
    C_774E8 = PSX_KSPAN(0x774E8, 0x77514, 2),
    C_77514 = PSX_KSPAN(0x77514, 0x77528, 1),
    C_77528 = PSX_KSPAN(0x77528, 0x77550, 2),
    C_77550 = PSX_KSPAN(0x77550, 0x77554, 1),
    C_77554 = PSX_KSPAN(0x77554, 0x7756C, 1),
    C_7756C = PSX_KSPAN(0x7756C, 0x77580, 2),
    C_77580 = PSX_KSPAN(0x77580, 0x77598, 1),
    C_77598 = PSX_KSPAN(0x77598, 0x7759C, 1),
    C_7759C = PSX_KSPAN(0x7759C, 0x775B4, 1),
    C_775B4 = PSX_KSPAN(0x775B4, 0x775C8, 2),
    C_775C8 = PSX_KSPAN(0x775C8, 0x775E0, 1),
    C_775E0 = PSX_KSPAN(0x775E0, 0x7760C, 2),
    C_7760C = PSX_KSPAN(0x7760C, 0x77620, 1),
    C_77620 = PSX_KSPAN(0x77620, 0x77648, 2),
    C_77648 = PSX_KSPAN(0x77648, 0x7764C, 1),
    C_7764C = PSX_KSPAN(0x7764C, 0x77664, 1),
    C_77664 = PSX_KSPAN(0x77664, 0x77678, 2),
    C_77678 = PSX_KSPAN(0x77678, 0x77690, 1),
    C_77690 = PSX_KSPAN(0x77690, 0x77694, 1),
    C_77694 = PSX_KSPAN(0x77694, 0x776AC, 1),
    C_776AC = PSX_KSPAN(0x776AC, 0x776C0, 2),
    C_776C0 = PSX_KSPAN(0x776C0, 0x776D8, 1),
    C_776D8 = PSX_KSPAN(0x776D8, 0x77704, 2),
    C_77704 = PSX_KSPAN(0x77704, 0x77718, 1),
    C_77718 = PSX_KSPAN(0x77718, 0x77740, 2),
    C_77740 = PSX_KSPAN(0x77740, 0x77744, 1),
    C_77744 = PSX_KSPAN(0x77744, 0x7775C, 1),
    C_7775C = PSX_KSPAN(0x7775C, 0x77770, 2),
    C_77770 = PSX_KSPAN(0x77770, 0x77788, 1),
    C_77788 = PSX_KSPAN(0x77788, 0x7778C, 1),
    C_7778C = PSX_KSPAN(0x7778C, 0x777A4, 1),
    C_777A4 = PSX_KSPAN(0x777A4, 0x777B8, 2),
    C_777B8 = PSX_KSPAN(0x777B8, 0x777D0, 1),
    C_777D0 = PSX_KSPAN(0x777D0, 0x777FC, 2),
    C_777FC = PSX_KSPAN(0x777FC, 0x77810, 1),
    C_77810 = PSX_KSPAN(0x77810, 0x77830, 2),
    C_77830 = PSX_KSPAN(0x77830, 0x7783C, 0),
    C_7783C = PSX_KSPAN(0x7783C, 0x77850, 0),
    C_77850 = PSX_KSPAN(0x77850, 0x77854, 1),
    C_77854 = PSX_KSPAN(0x77854, 0x77870, 1),
    C_77870 = PSX_KSPAN(0x77870, 0x77874, 1),
    C_77874 = PSX_KSPAN(0x77874, 0x77888, 1),
    C_77888 = PSX_KSPAN(0x77888, 0x77898, 0),
    C_77898 = PSX_KSPAN(0x77898, 0x778C4, 9),
    C_778C4 = PSX_KSPAN(0x778C4, 0x778D8, 1),
    C_778D8 = PSX_KSPAN(0x778D8, 0x778E0, 0),
    C_778E0 = PSX_KSPAN(0x778E0, 0x778E8, 0),
    C_778E8 = PSX_KSPAN(0x778E8, 0x778FC, 1),
    C_778FC = PSX_KSPAN(0x778FC, 0x77904, 0),
    C_77904 = PSX_KSPAN(0x77904, 0x77918, 2),
    C_77918 = PSX_KSPAN(0x77918, 0x7792C, 2),
    C_7792C = PSX_KSPAN(0x7792C, 0x77938, 0),
    C_77938 = PSX_KSPAN(0x77938, 0x77958, 2),
    C_77958 = PSX_KSPAN(0x77958, 0x7796C, 1),
    C_7796C = PSX_KSPAN(0x7796C, 0x77974, 0),
    C_77974 = PSX_KSPAN(0x77974, 0x77978, 0),
    C_77978 = PSX_KSPAN(0x77978, 0x77980, 0),
    C_77980 = PSX_KSPAN(0x77980, 0x779B4, 0),
    C_779B4 = PSX_KSPAN(0x779B4, 0x779E0, 1),
    C_779E0 = PSX_KSPAN(0x779E0, 0x779EC, 0),
    C_779EC = PSX_KSPAN(0x779EC, 0x77A00, 0),
    C_77A00 = PSX_KSPAN(0x77A00, 0x77A2C, 4),
    C_77A2C = PSX_KSPAN(0x77A2C, 0x77A3C, 2),
    C_77A3C = PSX_KSPAN(0x77A3C, 0x77A44, 0),
    C_77A44 = PSX_KSPAN(0x77A44, 0x77A4C, 0),
    C_77A4C = PSX_KSPAN(0x77A4C, 0x77A5C, 1),
    C_77A5C = PSX_KSPAN(0x77A5C, 0x77A7C, 0),
    C_77A7C = PSX_KSPAN(0x77A7C, 0x77A8C, 0),
    C_77A8C = PSX_KSPAN(0x77A8C, 0x77A94, 0),
    C_77A94 = PSX_KSPAN(0x77A94, 0x77AA4, 0),
    C_77AA4 = PSX_KSPAN(0x77AA4, 0x77AB4, 0),
    C_77AB4 = PSX_KSPAN(0x77AB4, 0x77AD8, 2),
    C_77AD8 = PSX_KSPAN(0x77AD8, 0x77AE4, 0),
    C_77AE4 = PSX_KSPAN(0x77AE4, 0x77AEC, 0),
    C_77AEC = PSX_KSPAN(0x77AEC, 0x77AFC, 1),
    C_77AFC = PSX_KSPAN(0x77AFC, 0x77B0C, 0),
    C_77B0C = PSX_KSPAN(0x77B0C, 0x77B18, 0),
    C_77B18 = PSX_KSPAN(0x77B18, 0x77B28, 0),
    C_77B28 = PSX_KSPAN(0x77B28, 0x77B30, 0),
    C_77B30 = PSX_KSPAN(0x77B30, 0x77B40, 1),
    C_77B40 = PSX_KSPAN(0x77B40, 0x77B50, 0),
    C_77B50 = PSX_KSPAN(0x77B50, 0x77B5C, 0),
    C_77B5C = PSX_KSPAN(0x77B5C, 0x77B6C, 0),
    C_77B6C = PSX_KSPAN(0x77B6C, 0x77B7C, 1),
    C_77B7C = PSX_KSPAN(0x77B7C, 0x77B8C, 0),
    C_77B8C = PSX_KSPAN(0x77B8C, 0x77B9C, 1),
    C_77B9C = PSX_KSPAN(0x77B9C, 0x77BAC, 0),
    C_77BAC = PSX_KSPAN(0x77BAC, 0x77BBC, 1),
};

/* ---- Acknowledge flag, port reset, busy-wait ------------------------------- */

/* a0 = the new vertical-blank acknowledge flag; v0 = the previous one. */
PSX_ROUTINE(func_80076998) {
    PSX_ENTER(func_80076998);
    BLOCK(76998);
    V1 = LW(ACK_FLAG);
    AT = 0x800A0000u;
    SW(ACK_FLAG, A0, 769A4);
    V0 = V1;
    RETURN();
}

/* Resets the port, then 250 kHz, 8-bit characters, each select step paced. */
PSX_ROUTINE(func_800769B0) {
    PSX_ENTER(func_800769B0);
    BLOCK(769B0);
    SP -= 0x20u;
    SW(SP + 0x18u, S0, 769B4);
    S0 = LW(SIO_PTR);
    SW(SP + 0x1Cu, RA, 769C0);
    T6 = 0x40u;
    T7 = 0x88u;
    T8 = 0x0Du;
    SH(SIO_CTRL, T6, 769CC);
    SH(SIO_BAUD, T7, 769D4);
    SH(SIO_MODE, T8, 769D8);
    A0 = 10u;
    SH(SIO_CTRL, 0, 769E4);
    RCALL(F_WAIT, 769E8);
    T9 = 2u;
    SH(SIO_CTRL, T9, 769EC);
    A0 = 10u;
    RCALL(F_WAIT, 769F8);
    T0 = 0x2002u;
    SH(SIO_CTRL, T0, 769FC);
    A0 = 10u;
    RCALL(F_WAIT, 76A08);
    SH(SIO_CTRL, 0, 76A08);
    RA = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    AT = 0x800A0000u;
    SW(PORT_RESET_WORD, 0, 76A18);
    SP += 0x20u;
    RETURN();
}

/* Counts a0 (unsigned) down in the caller's first argument word, reading
 * it twice per step; every pass is a back-edge, so interrupts are taken. */
PSX_ROUTINE(func_80076A24) {
    PSX_ENTER(func_80076A24);
    BLOCK(76A24);
    SW(SP, A0, 76A24);
    V0 = LW(SP);
    T6 = LW(SP);
    T7 = T6 - 1u;
    SW(SP, T7, 76A3C);
    RIF(V0 == 0, 76A58, 76A40);
    RBLOCK(76A40);
    V0 = LW(SP);
    T8 = LW(SP);
    T9 = T8 - 1u;
    SW(SP, T9, 76A54);
    RIF(V0 != 0, 76A40, 76A58);
    RBLOCK(76A58);
    RETURN();
}

/* ---- Port reader ---------------------------------------------------------------- */

/* The four exchange patterns. W80 waits at most 82 reads of I_STAT for the
 * acknowledge interrupt, W15 at most 17 reads of the status register for
 * the acknowledge line to go high again; both leave through the time-out
 * exit. ACK acknowledges the port and its interrupt and waits, without
 * limit, for the received byte. */
#define W80_FIRST(fc, rl, cont, Ta, Tb) \
    RBLOCK(fc);                         \
    Ta = LW(S1);                        \
    Tb = Ta & 0x80u;                    \
    RIF(Tb != 0, cont, rl)
#define W80_REST(rl, ct, rc, cont, Ta, Tb, Tc, Td)      \
    RBLOCK(rl);                                         \
    V0 = LW(POLLS);                                     \
    RBLOCK(ct);                                         \
    Ta = LW(POLLS);                                     \
    V0 = SLT(80, V0) ? 1u : 0u;                         \
    Tb = Ta + 1u;                                       \
    SW_AT(POLLS, Tb, G(ct) + 0x14u);                    \
    RIF(V0 != 0, 77870, rc);                            \
    RBLOCK(rc);                                         \
    Tc = LW(S1);                                        \
    Td = Tc & 0x80u;                                    \
    V0 = LW(POLLS);                                     \
    RIF(Td == 0, ct, cont)
#define W15(st, extras, sexit, rl, ct, rc, rexit, Ta, Tb, Tc, Td, Te, Tf) \
    RBLOCK(st);                                                           \
    SW(POLLS, 0, st);                                                     \
    Ta = LHU(SIO_STAT);                                                   \
    Tb = Ta & 0x80u;                                                      \
    extras;                                                               \
    RIF(Tb != S2, sexit, rl);                                             \
    RBLOCK(rl);                                                           \
    V0 = LW(POLLS);                                                       \
    RBLOCK(ct);                                                           \
    Tc = LW(POLLS);                                                       \
    V0 = SLT(15, V0) ? 1u : 0u;                                           \
    Td = Tc + 1u;                                                         \
    SW_AT(POLLS, Td, G(ct) + 0x14u);                                      \
    RIF(V0 != 0, 77870, rc);                                              \
    RBLOCK(rc);                                                           \
    Te = LHU(SIO_STAT);                                                   \
    Tf = Te & 0x80u;                                                      \
    V0 = LW(POLLS);                                                       \
    RIF(Tf == S2, ct, rexit)
#define ACK_ARM(arm, Ta, Tb)                     \
    Ta = LHU(SIO_CTRL);                          \
    Tb = Ta | 0x10u;                             \
    SH_AT(SIO_CTRL, Tb, G(arm) + 0x0Cu);         \
    SW_AT(S1, S6, G(arm) + 0x10u);               \
    SW_AT(POLLS, 0, G(arm) + 0x14u)
#define ACK_WAIT(wt, rd, Ta, Tb) \
    RBLOCK(wt);                  \
    Ta = LHU(SIO_STAT);          \
    Tb = Ta & 2u;                \
    RIF(Tb == 0, wt, rd)
#define ACK(arm, wt, rd, Ta, Tb, Tc, Td, Te, Tf) \
    RBLOCK(arm);                                 \
    ACK_ARM(arm, Ta, Tb);                        \
    Tc = LHU(SIO_STAT);                          \
    Td = Tc & 2u;                                \
    RIF(Td != 0, rd, wt);                        \
    ACK_WAIT(wt, rd, Te, Tf)
/* The next transmit-buffer byte, masked, then a pause of n. */
#define SEND_DATA(snd, n, next, Ta, Tb)     \
    RBLOCK(snd);                            \
    Ta = LB(S4);                            \
    S4 += 1u;                               \
    Tb = Ta & S7;                           \
    SB_AT(SIO_DATA, Tb, G(snd) + 0x0Cu);    \
    A0 = (n);                               \
    PSX_CALL(F_WAIT, G(next))
/* One data byte of a multi-tap slot: received and stored, then the next
 * transmit byte sent. */
#define SLOT_BYTE(b, wt, rd, rl, ct, rc, st, rl2, ct2, rc2, snd, next) \
    ACK(b, wt, rd, T8, T9, T0, T1, T2, T3);                             \
    RBLOCK(rd);                                                         \
    V0 = LB(SIO_DATA);                                                  \
    SB_AT(S3, V0, G(b) + 0x50u);                                        \
    S3 += 1u;                                                           \
    T4 = LW(S1);                                                        \
    T5 = T4 & 0x80u;                                                    \
    RIF(T5 != 0, st, rl);                                               \
    W80_REST(rl, ct, rc, st, T6, T7, T8, T9);                           \
    W15(st, (void)0, snd, rl2, ct2, rc2, snd, T0, T1, T2, T3, T4, T5);  \
    SEND_DATA(snd, S5, next, T6, T7)

/* a0 = port (0 or 1): one exchange with whatever answers there, into the
 * port's receive buffer; v0 = 0, or 0xFFFF on a time-out or a wrong
 * acknowledgement byte. */
PSX_ROUTINE(func_80076A60) {
    PSX_ENTER(func_80076A60);
    BLOCK(76A60);
    SP -= 0x70u;
    SW(SP + 0x1Cu, S0, 76A64);
    SW(SP + 0x3Cu, RA, 76A68);
    SW(SP + 0x38u, S7, 76A6C);
    SW(SP + 0x34u, S6, 76A70);
    SW(SP + 0x30u, S5, 76A74);
    SW(SP + 0x2Cu, S4, 76A78);
    S0 = LW(SIO_PTR);
    T8 = 0x800A0000u;
    SW(SP + 0x28u, S3, 76A88);
    SW(SP + 0x24u, S2, 76A8C);
    SW(SP + 0x20u, S1, 76A90);
    SW(POLLS, 0, 76A94);
    T6 = 0x88u;
    T8 = RX_BUFFERS;
    T7 = A0 << 2;
    V0 = T8 + T7;
    SH(SIO_BAUD, T6, 76AA8);
    T0 = LW(V0);
    S7 = 0;
    T9 = 0xFFu;
    SB(T0, T9, 76ABC);
    RIF(A0 != 0, 76AC8, 76AC0);
    RBLOCK(76AC0);
    S1 = 0;
    RGOTO(76ACC);
    RBLOCK(76AC8);
    S1 = 0x2000u;
    RBLOCK(76ACC);
    S4 = 0x800A0000u;
    T1 = S1 | 2u;
    T2 = A0 << 2;
    SH(SIO_CTRL, T1, 76AD8);
    S4 = LW(TX_BUFFERS + T2);
    S3 = LW(V0);
    T3 = LB(S4);
    S3 += 1u;
    RIF(T3 == 0, 76B04, 76AF8);
    RBLOCK(76AF8);
    RIF(S4 == 0, 76B04, 76B00);
    RBLOCK(76B00);
    S7 = 0xFFFFFFFFu;
    RBLOCK(76B04);
    (void)LBU(SIO_DATA);
    S4 += 1u;
    SW(RX_SLOT, V0, 76B0C);
    A0 = 0x28u;
    RCALL(F_WAIT, 76B18);
    T4 = S1 | 0x1003u;
    SH(SIO_CTRL, T4, 76B1C);
    AT = 0x800A0000u;
    SW(PORT_SELECT, S1, 76B24);
    T5 = LHU(SIO_STAT);
    T6 = T5 & 1u;
    T9 = 1u;
    RIF(T6 != 0, 76B54, 76B3C);
    RBLOCK(76B3C); /* the transmitter, without limit */
    T7 = LHU(SIO_STAT);
    T8 = T7 & 1u;
    RIF(T8 == 0, 76B3C, 76B50);
    RBLOCK(76B50);
    T9 = 1u;
    RBLOCK(76B54); /* 0x01: anything comes back */
    SB(SIO_DATA, T9, 76B54);
    A0 = 0x14u;
    RCALL(F_WAIT, 76B60);
    T0 = LHU(SIO_CTRL);
    S1 = LW(ISTAT_PTR);
    S6 = 0xFFFFFF7Fu;
    T1 = T0 | 0x10u;
    SH(SIO_CTRL, T1, 76B74);
    SW(S1, S6, 76B78);
    SW(POLLS, 0, 76B7C);
    T2 = LHU(SIO_STAT);
    T3 = T2 & 2u;
    RIF(T3 != 0, 76BA8, 76B94);
    ACK_WAIT(76B94, 76BA8, T4, T5);
    RBLOCK(76BA8);
    (void)LBU(SIO_DATA);
    A0 = 0x28u;
    PSX_CALL(F_WAIT, G(76BB4));
    W80_FIRST(76BB4, 76BC8, 76BF8, T6, T7);
    W80_REST(76BC8, 76BCC, 76BE4, 76BF8, T8, T9, T0, T1);
    W15(76BF8, (S2 = 0x80u, T8 = 0x42u), 76C44, 76C10, 76C14, 76C2C, 76C40, T2, T3, T4, T5, T6, T7);
    RBLOCK(76C40);
    T8 = 0x42u;
    RBLOCK(76C44); /* 0x42: the identification comes back */
    SB(SIO_DATA, T8, 76C44);
    A0 = 0x19u;
    PSX_CALL(F_WAIT, G(76C50));
    ACK(76C50, 76C7C, 76C90, T9, T0, T1, T2, T3, T4);
    RBLOCK(76C90);
    V0 = LB(SIO_DATA);
    A0 = V0 & 0xF0u;
    V1 = V0 & 0x0Fu;
    A2 = (uint32_t)(int32_t)(int8_t)A0;
    T5 = V1 << 24;
    S5 = (uint32_t)((int32_t)T5 >> 24);
    T6 = V1;
    SB(S3, V0, 76CB8);
    S3 += 1u;
    RIF(T6 != 0, 76CCC, 76CC8);
    RBLOCK(76CC8);
    S5 = 0x10u;
    RBLOCK(76CCC);
    A1 = 0x80u;
    V1 = A2 & 0x80u;
    RIF(V1 == 0, 76CEC, 76CE4);
    RBLOCK(76CE4); /* a multi-tap: the fast rate */
    T7 = 0x22u;
    SH(SIO_BAUD, T7, 76CE8);
    W80_FIRST(76CEC, 76D00, 76D30, T8, T9);
    W80_REST(76D00, 76D04, 76D1C, 76D30, T0, T1, T2, T3);
    W15(76D30, (T0 = 1u), 76D7C, 76D48, 76D4C, 76D64, 76D78, T4, T5, T6, T7, T8, T9);
    RBLOCK(76D78);
    T0 = 1u;
    RBLOCK(76D7C); /* 0x01: 0x5A comes back */
    SB(SIO_DATA, T0, 76D80);
    RIF(V1 == A1, 76D98, 76D84);
    RBLOCK(76D84);
    A0 = 0x14u;
    SB(SP + 0x68u, A2, 76D8C);
    RCALL(F_WAIT, 76D90);
    A2 = LB(SP + 0x68u);
    A1 = 0x80u;
    ACK(76D98, 76DC4, 76DD8, T1, T2, T3, T4, T5, T6);
    RBLOCK(76DD8);
    V0 = LB(SIO_DATA);
    AT = 0x5Au;
    T9 = LW(RX_SLOT);
    RIF(V0 != 0x5Au, 77874, 76DF0);
    RBLOCK(76DF0);
    T4 = 0x88u;
    T7 = A2 & 0x80u;
    RIF(T7 == A1, 77058, 76DFC);
    RBLOCK(76DFC);
    T5 = LW(RX_SLOT);
    RIF(!SLT(0, S5), 77854, 76E04);

    /* A single device: s5 halfwords, each byte's reply stored. */
    W80_FIRST(76E04, 76E18, 76E48, T8, T9);
    W80_REST(76E18, 76E1C, 76E34, 76E48, T0, T1, T2, T3);
    W15(76E48, (void)0, 76E90, 76E60, 76E64, 76E7C, 76E90, T4, T5, T6, T7, T8, T9);
    SEND_DATA(76E90, 0xAu, 76EA8, T0, T1);
    RBLOCK(76EA8);
    ACK_ARM(76EA8, T2, T3);
    T4 = LHU(SIO_STAT);
    T5 = T4 & 2u;
    RIF(T5 != 0, 76F30, 76ED4);
    RBLOCK(76ED4); /* an acknowledge before the byte is a failure */
    T6 = LW(S1);
    T7 = T6 & 0x80u;
    RIF(T7 == 0, 76F1C, 76EE8);
    RBLOCK(76EE8);
    T8 = LHU(SIO_STAT);
    T9 = T8 & 2u;
    RIF(T9 != 0, 76F10, 76EFC);
    RBLOCK(76EFC);
    T0 = LHU(SIO_STAT);
    T1 = T0 & 2u;
    RIF(T1 == 0, 76EFC, 76F10);
    RBLOCK(76F10);
    (void)LBU(SIO_DATA);
    T9 = LW(RX_SLOT);
    RGOTO(77874);
    RBLOCK(76F1C);
    T2 = LHU(SIO_STAT);
    T3 = T2 & 2u;
    RIF(T3 == 0, 76ED4, 76F30);
    RBLOCK(76F30);
    V0 = LB(SIO_DATA);
    SB(S3, V0, 76F40);
    S3 += 1u;
    T4 = LW(S1);
    T5 = T4 & 0x80u;
    RIF(T5 != 0, 76F88, 76F58);
    W80_REST(76F58, 76F5C, 76F74, 76F88, T6, T7, T8, T9);
    W15(76F88, (void)0, 76FD0, 76FA0, 76FA4, 76FBC, 76FD0, T0, T1, T2, T3, T4, T5);
    SEND_DATA(76FD0, 0xAu, 76FE8, T6, T7);
    ACK(76FE8, 77014, 77028, T8, T9, T0, T1, T2, T3);
    RBLOCK(77028);
    V0 = LB(SIO_DATA);
    S5 = (uint32_t)(int32_t)(int8_t)(S5 - 1u);
    SB(S3, V0, 77040);
    S3 += 1u;
    RIF(SLT(0, S5), 76E04, 7704C);
    RBLOCK(7704C);
    T5 = LW(RX_SLOT);
    RGOTO(77854);

    /* A multi-tap: four slot records, the first at the normal rate with
     * pauses of 10, the others fast without pauses. */
    RBLOCK(77054);
    T4 = 0x88u;
    RBLOCK(77058);
    SH(SIO_BAUD, T4, 77058);
    T5 = 4u;
    SB(SP + 0x60u, T5, 77060);
    S5 = 0xAu;
    W80_FIRST(77068, 7707C, 770AC, T6, T7);
    W80_REST(7707C, 77080, 77098, 770AC, T8, T9, T0, T1);
    W15(770AC, (T8 = 0x42u), 770F8, 770C4, 770C8, 770E0, 770F4, T2, T3, T4, T5, T6, T7);
    RBLOCK(770F4);
    T8 = 0x42u;
    RBLOCK(770F8);
    SB(SIO_DATA, T8, 770F8);
    A0 = S5;
    RCALL(F_WAIT, 77104);
    S3 += 1u;
    ACK_ARM(77104, T9, T0);
    SB(S3 - 1u, 0, 7711C); /* the slot is read */
    T1 = LHU(SIO_STAT);
    T2 = T1 & 2u;
    RIF(T2 != 0, 77148, 77134);
    ACK_WAIT(77134, 77148, T3, T4);
    RBLOCK(77148);
    V0 = LB(SIO_DATA);
    SB(S3, V0, 77158);
    S3 += 1u;
    T5 = LW(S1);
    T6 = T5 & 0x80u;
    RIF(T6 != 0, 771A0, 77170);
    W80_REST(77170, 77174, 7718C, 771A0, T7, T8, T9, T0);
    W15(771A0, (void)0, 771E8, 771B8, 771BC, 771D4, 771E8, T1, T2, T3, T4, T5, T6);
    RBLOCK(771E8);
    SB(SIO_DATA, 0, 771E8);
    A0 = S5;
    PSX_CALL(F_WAIT, G(771F4));
    ACK(771F4, 77220, 77234, T7, T8, T9, T0, T1, T2);
    RBLOCK(77234);
    V0 = LB(SIO_DATA);
    AT = 0x5Au;
    RIF(V0 == 0x5Au, 77254, 7724C);
    RBLOCK(7724C); /* an empty slot: exchanged on all the same */
    T3 = 0xFFu;
    SB(S3 - 2u, T3, 77250);
    W80_FIRST(77254, 77268, 77298, T4, T5);
    W80_REST(77268, 7726C, 77284, 77298, T6, T7, T8, T9);
    W15(77298, (void)0, 772E0, 772B0, 772B4, 772CC, 772E0, T0, T1, T2, T3, T4, T5);
    SEND_DATA(772E0, S5, 772F8, T6, T7);
    SLOT_BYTE(772F8, 77324, 77338, 77360, 77364, 7737C, 77390, 773A8, 773AC, 773C4, 773D8, 773F0);
    SLOT_BYTE(773F0, 7741C, 77430, 77458, 7745C, 77474, 77488, 774A0, 774A4, 774BC, 774D0, 774E8);
    SLOT_BYTE(774E8, 77514, 77528, 77550, 77554, 7756C, 77580, 77598, 7759C, 775B4, 775C8, 775E0);
    SLOT_BYTE(775E0, 7760C, 77620, 77648, 7764C, 77664, 77678, 77690, 77694, 776AC, 776C0, 776D8);
    SLOT_BYTE(776D8, 77704, 77718, 77740, 77744, 7775C, 77770, 77788, 7778C, 777A4, 777B8, 777D0);
    ACK(777D0, 777FC, 77810, T8, T9, T0, T1, T2, T3);
    RBLOCK(77810);
    V0 = LB(SIO_DATA);
    V1 = LB(SP + 0x60u);
    AT = 4u;
    SB(S3, V0, 77824);
    S3 += 1u;
    RIF(V1 != 4u, 7783C, 77830);
    RBLOCK(77830);
    T4 = 0x22u;
    SH(SIO_BAUD, T4, 77834);
    S5 = 0;
    RBLOCK(7783C);
    V1 = (uint32_t)(int32_t)(int8_t)(V1 - 1u);
    SB(SP + 0x60u, V1, 7784C);
    RIF(SLT(0, V1), 77068, 77850);
    RBLOCK(77850);
    T5 = LW(RX_SLOT);

    RBLOCK(77854); /* success */
    T7 = 0x88u;
    T6 = LW(T5);
    V0 = 0;
    SB(T6, 0, 77860);
    SH(SIO_BAUD, T7, 77864);
    SH(SIO_CTRL, 0, 7786C);
    RGOTO(77898);
    RBLOCK(77870); /* time-out */
    T9 = LW(RX_SLOT);
    RBLOCK(77874); /* failure */
    T8 = 0xFFu;
    T0 = LW(T9);
    A0 = 0xAu;
    SB(T0, T8, 77884);
    RCALL(F_WAIT, 77888);
    T1 = 0x88u;
    SH(SIO_BAUD, T1, 7788C);
    SH(SIO_CTRL, 0, 77890);
    V0 = 0xFFFFu;
    RBLOCK(77898);
    RA = LW(SP + 0x3Cu);
    S0 = LW(SP + 0x1Cu);
    S1 = LW(SP + 0x20u);
    S2 = LW(SP + 0x24u);
    S3 = LW(SP + 0x28u);
    S4 = LW(SP + 0x2Cu);
    S5 = LW(SP + 0x30u);
    S6 = LW(SP + 0x34u);
    S7 = LW(SP + 0x38u);
    SP += 0x70u;
    RETURN();
}

/* ---- Vertical-blank check and handler --------------------------------------- */

/* The kernel's call at every interrupt: v0 = 1 when the vertical blank is
 * both enabled and pending. */
PSX_ROUTINE(func_80077938) {
    PSX_ENTER(func_80077938);
    BLOCK(77938);
    V0 = 0x800A0000u;
    V0 = LW(ISTAT_PTR);
    T6 = LW(V0 + 4u);
    T7 = T6 & 1u;
    RIF(T7 == 0, 7796C, 77958);
    RBLOCK(77958);
    T8 = LW(V0);
    T9 = T8 & 1u;
    V0 = 1u;
    RIF_OUT(T9 != 0, F_CHECK + 0x40u, 7796C);
    RBLOCK(7796C);
    V0 = 0;
    RETURN();
}

PSX_ROUTINE(func_80077974) {
    PSX_ENTER(func_80077974);
    BLOCK(77974);
    V0 = 1u;
    PSX_FALL_THROUGH(func_80077978);
}

PSX_ROUTINE(func_80077978) {
    PSX_ENTER(func_80077978);
    BLOCK(77978);
    RETURN();
}

/* Reads port 0, then port 1 while reading is on; the kernel's own pad read
 * and the acknowledge of the blank when their flags ask. */
PSX_ROUTINE(func_800778C4) {
    PSX_ENTER(func_800778C4);
    BLOCK(778C4);
    T6 = 0x800A0000u;
    T6 = LW(READ_ENABLE);
    SP -= 0x18u;
    SW(SP + 0x14u, RA, 778D4);
    RIF(T6 == 0, 77904, 778D8);
    RBLOCK(778D8);
    A0 = 0;
    RCALL(F_PORT_READ, 778E0);
    A0 = 1u;
    RCALL(F_PORT_READ, 778E8);
    T7 = LW(KERNEL_READ);
    RIF(T7 == 0, 77904, 778FC);
    RBLOCK(778FC);
    RCALL(K_PAD_READ, 77904);
    T8 = LW(ACK_FLAG);
    RA = LW(SP + 0x14u);
    RIF(T8 == 0, 7792C, 77918);
    RBLOCK(77918);
    T0 = LW(ISTAT_PTR);
    T9 = 0xFFFFFFFEu;
    SW(T0, T9, 77924);
    RA = LW(SP + 0x14u);
    RBLOCK(7792C);
    SP += 0x18u;
    V0 = 0;
    RETURN();
}

/* ---- Set-up, start and stop --------------------------------------------------------- */

/* The interrupt-queue element: its link cleared, the handler and check. */
PSX_ROUTINE(func_80077980) {
    PSX_ENTER(func_80077980);
    BLOCK(77980);
    T6 = F_HANDLER;
    AT = 0x800A0000u;
    SW(ELEMENT + 4u, T6, 7798C);
    T7 = F_CHECK;
    SW(ELEMENT + 8u, T7, 7799C);
    SW(ELEMENT, 0, 779A4);
    SW(ELEMENT + 12u, 0, 779B0);
    RETURN();
}

/* a0, a1 = port 0's receive buffer and length; a2, a3 = port 1's. The
 * banner, reading off while the buffers change, no transmit buffers, both
 * buffers zero-filled, the element built (not linked), reading on. v0 = 1. */
PSX_ROUTINE(func_800779B4) {
    PSX_ENTER(func_800779B4);
    BLOCK(779B4);
    SP -= 0x20u;
    SW(SP + 0x24u, A1, 779B8);
    SW(SP + 0x20u, A0, 779BC);
    A1 = 0x800A0000u;
    SW(SP + 0x1Cu, RA, 779C4);
    A1 = LW(BANNER_ARG);
    SW(SP + 0x28u, A2, 779D0);
    SW(SP + 0x2Cu, A3, 779D4);
    A0 = BANNER_FORMAT;
    RCALL(K_PRINTF, 779E0);
    AT = 0x800A0000u;
    SW(KERNEL_READ, 0, 779E8);
    RCALL(F_READ_OFF, 779EC);
    A0 = 0;
    A1 = 0;
    A2 = 0;
    A3 = 0;
    RCALL(F_TX_SET, 77A00);
    A0 = LW(SP + 0x20u);
    T6 = LW(SP + 0x28u);
    A1 = LW(SP + 0x24u);
    T7 = LW(SP + 0x2Cu);
    AT = 0x800A0000u;
    SW(RX_BUFFERS, A0, 77A14);
    SW(RX_BUFFERS + 4u, T6, 77A18);
    AT = 0x800A0000u;
    SW(RX_LENGTHS, A1, 77A20);
    SW(RX_LENGTHS + 4u, T7, 77A28);
    RCALL(K_BZERO, 77A2C);
    A0 = LW(SP + 0x28u);
    A1 = LW(SP + 0x2Cu);
    RCALL(K_BZERO, 77A3C);
    RCALL(F_BUILD, 77A44);
    RCALL(F_READ_ON, 77A4C);
    RA = LW(SP + 0x1Cu);
    SP += 0x20u;
    V0 = 1u;
    RETURN();
}

/* a0, a1 = port 0's transmit buffer and length; a2, a3 = port 1's. */
PSX_ROUTINE(func_80077A5C) {
    PSX_ENTER(func_80077A5C);
    BLOCK(77A5C);
    AT = 0x800A0000u;
    SW(TX_BUFFERS, A0, 77A60);
    SW(TX_BUFFERS + 4u, A2, 77A64);
    AT = 0x800A0000u;
    SW(TX_LENGTHS, A1, 77A6C);
    SW(TX_LENGTHS + 4u, A3, 77A70);
    V0 = 1u;
    RETURN();
}

/* The port reset, then in a critical section the element linked once at
 * priority 1, the vertical blank acknowledged and unmasked, the driver's
 * own acknowledge off and the kernel's root-counter 3 acknowledge off. */
PSX_ROUTINE(func_80077A7C) {
    PSX_ENTER(func_80077A7C);
    BLOCK(77A7C);
    SP -= 0x18u;
    SW(SP + 0x14u, RA, 77A80);
    RCALL(F_PORT_RESET, 77A8C);
    RCALL(K_CRITICAL_ENTER, 77A94);
    A0 = 1u;
    A1 = ELEMENT;
    RCALL(K_DEQUEUE, 77AA4);
    A0 = 1u;
    A1 = ELEMENT;
    RCALL(K_ENQUEUE, 77AB4);
    V0 = 0x800A0000u;
    V0 = LW(ISTAT_PTR);
    T6 = 0xFFFFFFFEu;
    SW(V0, T6, 77AC0);
    T7 = LW(V0 + 4u);
    A0 = 0;
    T8 = T7 | 1u;
    SW(V0 + 4u, T8, 77AD4);
    RCALL(F_ACK_FLAG, 77AD8);
    A0 = 3u;
    A1 = 0;
    RCALL(K_TIMER_ACK, 77AE4);
    RCALL(K_CRITICAL_LEAVE, 77AEC);
    RA = LW(SP + 0x14u);
    SP += 0x18u;
    V0 = 1u;
    RETURN();
}

/* The element unlinked and the kernel's root-counter 3 acknowledge back. */
PSX_ROUTINE(func_80077AFC) {
    PSX_ENTER(func_80077AFC);
    BLOCK(77AFC);
    SP -= 0x18u;
    SW(SP + 0x14u, RA, 77B00);
    RCALL(K_CRITICAL_ENTER, 77B0C);
    A0 = 3u;
    A1 = 1u;
    RCALL(K_TIMER_ACK, 77B18);
    A0 = 1u;
    A1 = ELEMENT;
    RCALL(K_DEQUEUE, 77B28);
    RCALL(K_CRITICAL_LEAVE, 77B30);
    RA = LW(SP + 0x14u);
    SP += 0x18u;
    RETURN();
}

PSX_ROUTINE(func_80077B40) {
    PSX_ENTER(func_80077B40);
    BLOCK(77B40);
    T6 = 1u;
    AT = 0x800A0000u;
    SW(READ_ENABLE, T6, 77B4C);
    RETURN();
}

PSX_ROUTINE(func_80077B50) {
    PSX_ENTER(func_80077B50);
    BLOCK(77B50);
    AT = 0x800A0000u;
    SW(READ_ENABLE, 0, 77B58);
    RETURN();
}

/* The entry wrappers: a frame around one call, everything passed through. */
#define WRAPPER_BODY(name, entry, back, target) \
    PSX_ENTER(name);                            \
    BLOCK(entry);                               \
    SP -= 0x18u;                                \
    SW_AT(SP + 0x14u, RA, G(entry) + 4u);       \
    RCALL(target, back);                        \
    RA = LW(SP + 0x14u);                        \
    SP += 0x18u;                                \
    RETURN();
PSX_ROUTINE(func_80077B5C) { WRAPPER_BODY(func_80077B5C, 77B5C, 77B6C, F_INIT) }
PSX_ROUTINE(func_80077B7C) { WRAPPER_BODY(func_80077B7C, 77B7C, 77B8C, F_START) }
PSX_ROUTINE(func_80077B9C) { WRAPPER_BODY(func_80077B9C, 77B9C, 77BAC, F_STOP) }
