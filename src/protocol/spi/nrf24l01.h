#pragma once
// nRF24L01 (and compatible BK2421) driver, shared by every protocol on this
// chip: command framing, registers, payloads, modes, bit rate and power, the
// BK2421 bank-1 set-up, and an XN297 transmitter/receiver emulated by building
// the XN297 frame in software. Each function is one or more whole
// transactions (select, bytes, release); the first byte clocked back is the
// chip's STATUS, returned by the functions that say "status".
#include <stdint.h>
#include "protocol/spi/bus.h"     // TXRX_State

// Registers, with the address in the name.
enum NRF24L01_Register : uint8_t {
    NRF24L01_00_CONFIG = 0x00,
    NRF24L01_01_EN_AA = 0x01,
    NRF24L01_02_EN_RXADDR = 0x02,
    NRF24L01_03_SETUP_AW = 0x03,
    NRF24L01_04_SETUP_RETR = 0x04,
    NRF24L01_05_RF_CH = 0x05,
    NRF24L01_06_RF_SETUP = 0x06,
    NRF24L01_07_STATUS = 0x07,
    NRF24L01_08_OBSERVE_TX = 0x08,
    NRF24L01_09_CD = 0x09,
    NRF24L01_0A_RX_ADDR_P0 = 0x0A,
    NRF24L01_0B_RX_ADDR_P1 = 0x0B,
    NRF24L01_0C_RX_ADDR_P2 = 0x0C,
    NRF24L01_0D_RX_ADDR_P3 = 0x0D,
    NRF24L01_0E_RX_ADDR_P4 = 0x0E,
    NRF24L01_0F_RX_ADDR_P5 = 0x0F,
    NRF24L01_10_TX_ADDR = 0x10,
    NRF24L01_11_RX_PW_P0 = 0x11,
    NRF24L01_12_RX_PW_P1 = 0x12,
    NRF24L01_13_RX_PW_P2 = 0x13,
    NRF24L01_14_RX_PW_P3 = 0x14,
    NRF24L01_15_RX_PW_P4 = 0x15,
    NRF24L01_16_RX_PW_P5 = 0x16,
    NRF24L01_17_FIFO_STATUS = 0x17,
    NRF24L01_1C_DYNPD = 0x1C,
    NRF24L01_1D_FEATURE = 0x1D,
};

// CONFIG bits.
#define NRF24L01_CONFIG_MASK_RX_DR  0x40
#define NRF24L01_CONFIG_MASK_TX_DS  0x20
#define NRF24L01_CONFIG_MASK_MAX_RT 0x10
#define NRF24L01_CONFIG_EN_CRC      0x08
#define NRF24L01_CONFIG_CRCO        0x04    // 2-byte CRC
#define NRF24L01_CONFIG_PWR_UP      0x02
#define NRF24L01_CONFIG_PRIM_RX     0x01

// STATUS bits; writing NRF24L01_STATUS_IRQS back clears the three flags.
#define NRF24L01_STATUS_BANK1  0x80          // BK2421 only: register bank 1 is active
#define NRF24L01_STATUS_RX_DR  0x40          // data received
#define NRF24L01_STATUS_TX_DS  0x20          // data sent
#define NRF24L01_STATUS_MAX_RT 0x10          // retries used up
#define NRF24L01_STATUS_IRQS   0x70

// Command bytes.
enum NRF24L01_Command : uint8_t {
    NRF24L01_R_REGISTER = 0x00,              // + register (5 bits)
    NRF24L01_W_REGISTER = 0x20,              // + register
    NRF24L01_ACTIVATE = 0x50,                // then one code byte
    NRF24L01_R_RX_PL_WID = 0x60,
    NRF24L01_R_RX_PAYLOAD = 0x61,
    NRF24L01_W_TX_PAYLOAD = 0xA0,
    NRF24L01_FLUSH_TX = 0xE1,
    NRF24L01_FLUSH_RX = 0xE2,
    NRF24L01_NOP = 0xFF,                     // answers the status
};
#define NRF24L01_REGISTER_MASK 0x1F

// Codes for NRF24L01_Activate.
#define NRF24L01_ACTIVATE_FEATURES 0x73      // unlocks DYNPD and FEATURE
#define NRF24L01_ACTIVATE_BANK     0x53      // BK2421: toggles register bank 1

#define NRF24L01_MAX_PAYLOAD 32              // the chip's FIFO width in bytes
#define NRF24L01_ADDR_LEN    5               // widest address

// NRF24L01_SetBitrate.
enum NRF24L01_Bitrate { NRF24L01_BR_1M = 0, NRF24L01_BR_2M = 1, NRF24L01_BR_250K = 2 };

// First call of every protocol's start-up: RF_SETUP shadow 0x0F (2 Mbps,
// highest power, LNA on) and XN297 whitening on. No bus traffic.
void NRF24L01_Initialize();

uint8_t NRF24L01_WriteReg(uint8_t reg, uint8_t data);                          // status
uint8_t NRF24L01_WriteRegisterMulti(uint8_t reg, const uint8_t *data, uint8_t length);
uint8_t NRF24L01_ReadReg(uint8_t reg);                                         // the value
uint8_t NRF24L01_ReadRegisterMulti(uint8_t reg, uint8_t *data, uint8_t length);   // status
// Payloads move at most NRF24L01_MAX_PAYLOAD bytes; a longer length is cut.
uint8_t NRF24L01_WritePayload(const uint8_t *data, uint8_t length);
uint8_t NRF24L01_ReadPayload(uint8_t *data, uint8_t length);
uint8_t NRF24L01_Strobe(uint8_t command);    // a one-byte command; status
void NRF24L01_FlushTx();
void NRF24L01_FlushRx();
uint8_t NRF24L01_GetStatus();
// Width the chip reports for the received payload: not bounded here, so a
// caller copying that many bytes bounds it by its own buffer first.
uint8_t NRF24L01_GetDynamicPayloadSize();
uint8_t NRF24L01_Activate(uint8_t code);
void NRF24L01_SetBitrate(uint8_t bitrate);   // NRF24L01_Bitrate; writes RF_SETUP
void NRF24L01_SetPower(uint8_t power);       // the model's TxPower; writes RF_SETUP
// Chip enable, CONFIG and the interrupt flags for off, transmit or receive.
void NRF24L01_SetTxRxMode(enum TXRX_State mode);
// Flushes both FIFOs, reads the status and powers the chip down. Always
// returns 1: nothing this chip answers tells a fitted module from a missing
// one, so the module check counts it as present.
int NRF24L01_Reset();

// BK2421 bank-1 register sets: a set number (registers 3, 4 and 5 and the
// closing pair of register-4 writes) and the optional registers written with
// it. BK2421_SET_2 and BK2421_SET_3 include their usual optional registers;
// add or remove flags for a protocol that differs, e.g.
// BK2421_SET_3 | BK2421_REGS_6_11, or BK2421_SET_2 & ~BK2421_REG_14.
#define BK2421_REGS_6_11 0x0100              // registers 6 to 11 <- 00 00 00 00
#define BK2421_REG_8     0x0200              // register 8 alone <- 00 00 00 00
#define BK2421_REG_14    0x0400              // the 11-byte register 14
#define BK2421_SET_1 0x0001
#define BK2421_SET_2 (0x0002 | BK2421_REGS_6_11 | BK2421_REG_14)
#define BK2421_SET_3 (0x0003 | BK2421_REG_14)
#define BK2421_SET_4 0x0004

// What NRF24L01_DetectBK2421 prints.
enum BK2421_Report {
    BK2421_QUIET = 0,                        // nothing
    BK2421_REPORT_BK = 1,                    // "Trying to switch banks", "BK2421 detected"
    BK2421_REPORT_BOTH = 2,                  // also "nRF24L01 detected" when no BK2421 answers
};

// The bank switch that ends a protocol's register set-up: switches to bank 1,
// writes the bank-1 set when a BK2421 answers, switches back. tag (may be
// null) goes before each line printed. Returns 1 when a BK2421 answered.
int NRF24L01_DetectBK2421(uint16_t bank1, uint8_t report, const char *tag);

// CRC-16/CCITT (polynomial 0x1021, most significant bit first) over the top
// bits of byte, as the XN297 frames use it; protocols that frame another
// chip's packets in software use it too.
uint16_t NRF24L01_Crc16Update(uint16_t crc, uint8_t byte, uint8_t bits);

// ------------------------------------------------------------ XN297 emulation
// The nRF24L01 sends the XN297 preamble and sync pattern as its own address;
// the XN297 address, the bit-reversed and whitened payload and the XN297 CRC
// travel inside the nRF24L01 payload (the chip's own CRC is switched off).
// XN297_SetTXAddr fixes the address length (3 to 5) every other call uses.

#define XN297_CRC_LEN 2
// Longest payloads that still fit one nRF24L01 payload (5-byte address).
#define XN297_MAX_PAYLOAD          25
#define XN297_MAX_ENHANCED_PAYLOAD 23

void XN297_SetTXAddr(const uint8_t *addr, uint8_t len);    // len clamped to 3..5
void XN297_SetRXAddr(const uint8_t *addr, uint8_t len);
// CONFIG <- flags without its CRC bits; flags' CRC bit (0x08) switches the
// software XN297 CRC on or off for the frames written after it.
void XN297_Configure(uint8_t flags);
void XN297_SetScrambledMode(uint8_t mode);                 // whitening on (1) or off (0)
// One XN297 frame of len payload bytes (cut to what fits); status.
uint8_t XN297_WritePayload(const uint8_t *msg, uint8_t len);
// The enhanced (acknowledged) frame: 9-bit packet control field with the
// length, a packet id advancing 0-3 per frame and the no-acknowledge flag;
// always carries the CRC, XORed with crc_xorout. Status.
uint8_t XN297_WriteEnhancedPayload(const uint8_t *msg, uint8_t len, uint8_t noack, uint16_t crc_xorout);
// Reads len payload bytes (at most what the FIFO and the whitening table
// hold) and undoes bit order and whitening; no CRC is checked. Status.
uint8_t XN297_ReadPayload(uint8_t *msg, uint8_t len);
// Reads an enhanced frame's len payload bytes; returns the length field the
// frame carries, which the caller compares with what it expects.
uint8_t XN297_ReadEnhancedPayload(uint8_t *msg, uint8_t len);
