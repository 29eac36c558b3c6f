#pragma once
#include <stdint.h>
#include "config/tx_record.h"     // mcu_pin

// Programs an AVR microcontroller on the module bus with the AVR serial
// programming instructions (four bytes each, the answer clocked back during
// the last). The bytes go out without a module's chip select: the AVR listens
// while its reset line, AVR_RESET_PIN, is held low by SPI_AVRProgramInit.
// Main loop only (the waits sleep). Addresses are flash word addresses.

extern const struct mcu_pin AVR_RESET_PIN;

// Enters programming mode (up to five attempts). 0 when the device never
// answered; else 0x53 in bits 0-7 and the three signature bytes above it.
uint32_t AVR_StartProgram();
// Chip erase; 1 when the first 32 words then read back blank (0xFF).
int AVR_Erase();
// Loads pagesize bytes (low byte of each word first) into the page buffer,
// writes the page at word address, reads it back; 1 when it matches.
int AVR_Program(uint32_t address, const uint8_t *data, uint16_t pagesize);
// 1 when flash from word 0 holds the size bytes of data.
int AVR_Verify(const uint8_t *data, uint16_t size);
// Low fuse: back to the factory value 0x62 / to 0xE2 (from 0x62 only) / is it 0xE2.
int AVR_ResetFuses();
int AVR_SetFuses();
int AVR_VerifyFuses();
